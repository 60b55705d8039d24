#pragma once
// What one client address may take from the service: open connections, a
// request rate (a token bucket), new guest identities per hour and
// password hashes in progress. Over a limit the client is told to slow down
// (429 with the seconds to wait); nothing here ever blocks.
//
// Addresses are keyed by their IPv4 address, or by the /64 prefix of an
// IPv6 one (one host usually holds a whole /64). The table is bounded: idle
// entries are swept, and when it is full of busy ones a new address is
// refused rather than remembered.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vg::service {

struct AddressLimitSettings {
  int connections_per_address = 64;
  // Requests a second, with bursts of twice as many.
  double requests_per_second = 100.0;
  int guests_per_hour = 20;  // new identities (guests and accounts); 0: no cap
  int hashes_per_address = 2;
  std::size_t max_addresses = 100'000;
};

class AddressLimits {
 public:
  using Clock = std::chrono::steady_clock;

  explicit AddressLimits(AddressLimitSettings settings = {});

  // The key an address is counted under ("" for text that is no address).
  static std::string key_for(std::string_view address);

  // Takes a connection place; false when the address holds its share.
  bool open_connection(const std::string& key);
  void close_connection(const std::string& key);

  // Takes one request from the bucket; 0 when allowed, else the whole
  // seconds (at least 1) until the next request would be.
  int take_request(const std::string& key);

  // Counts a new identity (a guest or an account); 0 when allowed, else the
  // seconds until the address may make one again. A refused attempt is not
  // counted.
  int take_guest(const std::string& key);

  // A password hash for the address starts or ends; false when it already
  // has its share in progress.
  bool begin_hash(const std::string& key);
  void end_hash(const std::string& key);

  const AddressLimitSettings& settings() const { return settings_; }
  std::size_t tracked() const;

  // Tests drive time by hand.
  void set_now_for_testing(Clock::time_point now);

 private:
  struct Entry {
    int connections = 0;
    int hashes = 0;
    double tokens = 0;
    Clock::time_point refilled{};
    Clock::time_point guest_window{};
    int guests = 0;
  };
  Clock::time_point now() const;
  // Under the lock; nullptr when the table is full.
  Entry* entry(const std::string& key, Clock::time_point now);
  void sweep(Clock::time_point now);
  void refill(Entry& e, Clock::time_point now) const;

  AddressLimitSettings settings_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  Clock::time_point last_sweep_{};
  bool fixed_now_ = false;
  Clock::time_point now_{};
};

}  // namespace vg::service
