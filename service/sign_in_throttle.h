#pragma once
// Wrong passwords slow their sender down. Failures are counted per account
// and address together, per address over all accounts, and per account over
// all addresses; past a few free ones each further failure doubles the wait
// before the next attempt (up to a ceiling), and a count is forgotten a
// while after its last failure.
//
// Nothing here ever locks an account out: the account's own count slows
// only addresses that have already failed on it (guessers spread over many
// addresses), never one with a clean record for the account, so a guesser
// cannot keep its owner out; and a sign-in that succeeds clears its own
// count at once.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vg::service {

struct SignInThrottleSettings {
  int free_per_account = 5;   // per account and address
  int free_per_address = 20;  // per address, over all accounts
  int free_account_wide = 50;  // per account, over the addresses that failed on it
  std::chrono::milliseconds first_wait{1000};
  std::chrono::milliseconds longest_wait{60'000};
  std::chrono::milliseconds forget_after{15 * 60'000};
  std::size_t max_entries = 200'000;
};

class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SignInThrottle(SignInThrottleSettings settings = {});

  // 0 when an attempt may go ahead now, else the whole seconds (at least 1)
  // to wait. `account_key` is the lower-case username ("" when none was given).
  int wait_seconds(const std::string& account_key, const std::string& address_key);
  void failed(const std::string& account_key, const std::string& address_key);
  void succeeded(const std::string& account_key, const std::string& address_key);

  void set_now_for_testing(Clock::time_point now);

 private:
  struct Count {
    int failures = 0;
    Clock::time_point last{};
  };
  Clock::time_point now() const;
  // Under the lock: the time the next attempt may start.
  Clock::time_point next_allowed(const Count& c, int free) const;
  void note(const std::string& key, Clock::time_point now);
  void sweep(Clock::time_point now);

  SignInThrottleSettings settings_;
  std::mutex mutex_;
  std::unordered_map<std::string, Count> counts_;
  Clock::time_point last_sweep_{};
  bool fixed_now_ = false;
  Clock::time_point now_{};
};

}  // namespace vg::service
