/*
 * Reads the steady clock as time since the SystemClock was built, and the system clock as time
 * since the Unix epoch.
 */
#include "platform/core/clock.h"

#include <chrono>

namespace vg {

namespace {
std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SystemClock::SystemClock() : start_ns_(steady_ns()) {}

// Division drops the remainder: 1999999 ns reads as 1 ms here and 1999 us below.
std::int64_t SystemClock::monotonic_ms() const { return (steady_ns() - start_ns_) / 1000000; }
std::int64_t SystemClock::monotonic_us() const { return (steady_ns() - start_ns_) / 1000; }
std::int64_t SystemClock::unix_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace vg
