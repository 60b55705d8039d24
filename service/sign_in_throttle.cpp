/*
 * Failures are kept in one map under three kinds of key: account with address, address alone and
 * account alone. failed() raises these counts, wait_seconds() turns them into the longest wait
 * that applies, and succeeded() removes only the combined one. The public calls take the mutex,
 * and the private helpers rely on it being held.
 */
#include "service/sign_in_throttle.h"

#include <algorithm>

namespace vg::service {
namespace {

// The two kinds of key never meet: an address key holds no '\n'.
std::string pair_key(const std::string& account_key, const std::string& address_key) {
  return "a\n" + account_key + "\n" + address_key;
}
std::string address_only(const std::string& address_key) { return "s\n" + address_key; }
std::string account_only(const std::string& account_key) { return "c\n" + account_key; }

}  // namespace

SignInThrottle::SignInThrottle(SignInThrottleSettings settings) : settings_(settings) {}

void SignInThrottle::set_now_for_testing(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  fixed_now_ = true;
  now_ = now;
}

SignInThrottle::Clock::time_point SignInThrottle::now() const { return fixed_now_ ? now_ : Clock::now(); }

SignInThrottle::Clock::time_point SignInThrottle::next_allowed(const Count& c, int free) const {
  if (c.failures <= free) return c.last;
  // With 5 free, the 6th failure waits 1 s, the 9th 8 s, and the 12th would wait 64 s but is held
  // to 60 s. The cap of 20 doublings keeps the shift in range.
  const int doublings = std::min(c.failures - free - 1, 20);
  const auto wait = std::min<std::chrono::milliseconds>(settings_.first_wait * (1LL << doublings), settings_.longest_wait);
  return c.last + wait;
}

int SignInThrottle::wait_seconds(const std::string& account_key, const std::string& address_key) {
  std::lock_guard lock(mutex_);
  const auto t = now();
  Clock::time_point until = t;
  auto consider = [&](const std::string& key, int free) {
    const auto it = counts_.find(key);
    if (it == counts_.end()) return;
    if (t - it->second.last >= settings_.forget_after) {
      counts_.erase(it);
      return;
    }
    until = std::max(until, next_allowed(it->second, free));
  };
  if (!account_key.empty()) {
    const std::string pair = pair_key(account_key, address_key);
    // This runs first because it may erase an expired pair, and the account-wide count must then
    // no longer apply to this address.
    consider(pair, settings_.free_per_account);
    // The account's own count holds back only addresses that failed on it.
    if (counts_.count(pair) != 0) consider(account_only(account_key), settings_.free_account_wide);
  }
  consider(address_only(address_key), settings_.free_per_address);
  if (until <= t) return 0;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - t).count();
  // Rounds up, so 1001 ms gives 2; the floor of 1 covers a remainder below a millisecond, which
  // the cast cuts to 0.
  return static_cast<int>(std::max<long long>(1, (ms + 999) / 1000));
}

void SignInThrottle::note(const std::string& key, Clock::time_point t) {
  auto it = counts_.find(key);
  if (it == counts_.end()) {
    if (counts_.size() >= settings_.max_entries) {
      // A full map is swept at most once a second, so a flood of new keys does not scan it each
      // time. If it stays full the new key goes uncounted, while known keys still count.
      if (t - last_sweep_ >= std::chrono::seconds(1)) {
        last_sweep_ = t;
        sweep(t);
      }
      if (counts_.size() >= settings_.max_entries) return;
    }
    it = counts_.emplace(key, Count{}).first;
  }
  Count& c = it->second;
  if (t - c.last >= settings_.forget_after) c.failures = 0;
  c.failures = std::min(c.failures + 1, 1'000'000);
  c.last = t;
}

void SignInThrottle::failed(const std::string& account_key, const std::string& address_key) {
  std::lock_guard lock(mutex_);
  const auto t = now();
  if (!account_key.empty()) {
    note(pair_key(account_key, address_key), t);
    note(account_only(account_key), t);
  }
  note(address_only(address_key), t);
}

void SignInThrottle::succeeded(const std::string& account_key, const std::string& address_key) {
  std::lock_guard lock(mutex_);
  counts_.erase(pair_key(account_key, address_key));
}

void SignInThrottle::sweep(Clock::time_point t) {
  for (auto it = counts_.begin(); it != counts_.end();) {
    it = t - it->second.last >= settings_.forget_after ? counts_.erase(it) : std::next(it);
  }
}

}  // namespace vg::service
