/*
 * Keeps one entry of counters per client address in a table behind a mutex, and answers each
 * attempt with yes or no, or with the seconds to wait. Callers get a key from key_for and must
 * pass the same key to both halves of a pair, such as open_connection and close_connection. Calls
 * that take something go through entry, which creates what is missing; calls that give back only
 * look up. No timer runs: tokens are topped up from elapsed time whenever take_request or a sweep
 * touches an entry.
 */
#include "service/address_limits.h"

#include <algorithm>
#include <cmath>

#include <boost/asio/ip/address.hpp>

namespace vg::service {
namespace {

constexpr auto kGuestWindow = std::chrono::hours(1);

int whole_seconds_until(std::chrono::steady_clock::duration left) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
  // Rounds up so that nobody is told to return too early: 1500 ms gives 2. The result stays
  // between one second and one day.
  return static_cast<int>(std::clamp<long long>((ms + 999) / 1000, 1, 24 * 3600));
}

}  // namespace

AddressLimits::AddressLimits(AddressLimitSettings settings) : settings_(settings) {
  settings_.connections_per_address = std::max(1, settings_.connections_per_address);
  settings_.hashes_per_address = std::max(1, settings_.hashes_per_address);
  // Written as a negation so that NaN is replaced too; the rate is a divisor in take_request.
  if (!(settings_.requests_per_second > 0)) settings_.requests_per_second = 1;
  settings_.max_addresses = std::max<std::size_t>(16, settings_.max_addresses);
}

std::string AddressLimits::key_for(std::string_view address) {
  boost::system::error_code ec;
  const auto ip = boost::asio::ip::make_address(std::string(address), ec);
  if (ec) return {};
  if (ip.is_v4()) return ip.to_string();
  const auto v6 = ip.to_v6();
  // An IPv4 address written in mapped IPv6 form shares the key of its plain form, so it gets no
  // second allowance.
  if (v6.is_v4_mapped()) return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
  auto bytes = v6.to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

void AddressLimits::set_now_for_testing(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  fixed_now_ = true;
  now_ = now;
}

// Takes no lock itself; callers already hold mutex_, which is not recursive.
AddressLimits::Clock::time_point AddressLimits::now() const { return fixed_now_ ? now_ : Clock::now(); }

std::size_t AddressLimits::tracked() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void AddressLimits::refill(Entry& e, Clock::time_point now) const {
  const double burst = settings_.requests_per_second * 2;
  const double seconds = std::chrono::duration<double>(now - e.refilled).count();
  // At 100 requests a second, half a second adds 50 tokens, up to the cap of 200. A clock that
  // stands still or steps back adds none.
  if (seconds > 0) e.tokens = std::min(burst, e.tokens + seconds * settings_.requests_per_second);
  e.refilled = now;
}

void AddressLimits::sweep(Clock::time_point now) {
  const double burst = settings_.requests_per_second * 2;
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& e = it->second;
    refill(e, now);
    // An entry goes only when a fresh one would allow just as much, so being swept never resets a
    // limit. Tokens are refilled first because they are otherwise stale since the last request.
    const bool idle = e.connections == 0 && e.hashes == 0 && e.tokens >= burst &&
                      (e.guests == 0 || now - e.guest_window >= kGuestWindow);
    it = idle ? entries_.erase(it) : std::next(it);
  }
}

AddressLimits::Entry* AddressLimits::entry(const std::string& key, Clock::time_point now) {
  if (const auto it = entries_.find(key); it != entries_.end()) return &it->second;
  if (entries_.size() >= settings_.max_addresses) {
    // At most one sweep a second, so a stream of new addresses cannot make
    // every request walk the table.
    if (now - last_sweep_ >= std::chrono::seconds(1)) {
      last_sweep_ = now;
      sweep(now);
    }
    // Known addresses were found above and are still served when the table is full; only new ones
    // are refused. The returned pointer is valid only under the lock, as a later sweep may erase
    // the entry.
    if (entries_.size() >= settings_.max_addresses) return nullptr;
  }
  Entry fresh;
  fresh.tokens = settings_.requests_per_second * 2;
  fresh.refilled = now;
  return &entries_.emplace(key, fresh).first->second;
}

bool AddressLimits::open_connection(const std::string& key) {
  std::lock_guard lock(mutex_);
  Entry* e = entry(key, now());
  if (!e || e->connections >= settings_.connections_per_address) return false;
  ++e->connections;
  return true;
}

void AddressLimits::close_connection(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  // An entry with open connections is never swept, so a matching close finds it; a surplus close
  // changes nothing.
  if (it != entries_.end() && it->second.connections > 0) --it->second.connections;
}

int AddressLimits::take_request(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto t = now();
  Entry* e = entry(key, t);
  if (!e) return 1;
  refill(*e, t);
  if (e->tokens >= 1) {
    e->tokens -= 1;
    return 0;
  }
  // A refused request costs no token. With 0.25 tokens at 0.5 a second the wait is 1.5 seconds,
  // reported as 2.
  const double wait = (1 - e->tokens) / settings_.requests_per_second;
  return std::max(1, static_cast<int>(std::ceil(wait)));
}

int AddressLimits::take_guest(const std::string& key) {
  if (settings_.guests_per_hour <= 0) return 0;
  std::lock_guard lock(mutex_);
  const auto t = now();
  Entry* e = entry(key, t);
  if (!e) return 60;
  // The hour starts with the first identity counted, not on the clock hour. At the cap, 50 minutes
  // in, the answer is 600 seconds.
  if (e->guests == 0 || t - e->guest_window >= kGuestWindow) {
    e->guest_window = t;
    e->guests = 0;
  }
  if (e->guests >= settings_.guests_per_hour) return whole_seconds_until(e->guest_window + kGuestWindow - t);
  ++e->guests;
  return 0;
}

bool AddressLimits::begin_hash(const std::string& key) {
  std::lock_guard lock(mutex_);
  Entry* e = entry(key, now());
  // Each success must be matched by one end_hash, or the place stays taken and the entry can never
  // be swept.
  if (!e || e->hashes >= settings_.hashes_per_address) return false;
  ++e->hashes;
  return true;
}

void AddressLimits::end_hash(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it != entries_.end() && it->second.hashes > 0) --it->second.hashes;
}

}  // namespace vg::service
