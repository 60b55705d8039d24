#pragma once
#include <cstdint>

namespace vg {

// Every piece of game logic takes its time from a Clock so tests can script it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t monotonic_ms() const = 0;
  virtual std::int64_t monotonic_us() const = 0;
  virtual std::int64_t unix_ms() const = 0;
  std::int64_t unix_seconds() const { return unix_ms() / 1000; }
};

class SystemClock final : public Clock {
 public:
  SystemClock();
  std::int64_t monotonic_ms() const override;
  std::int64_t monotonic_us() const override;
  std::int64_t unix_ms() const override;

 private:
  std::int64_t start_ns_;
};

// A clock that moves only when told to.
class ScriptedClock final : public Clock {
 public:
  explicit ScriptedClock(std::int64_t unix_ms = 1767225600000LL) : unix_ms_(unix_ms) {}
  std::int64_t monotonic_ms() const override { return us_ / 1000; }
  std::int64_t monotonic_us() const override { return us_; }
  std::int64_t unix_ms() const override { return unix_ms_ + us_ / 1000; }
  void advance_ms(std::int64_t ms) { us_ += ms * 1000; }
  void advance_us(std::int64_t us) { us_ += us; }
  void set_unix_ms(std::int64_t ms) { unix_ms_ = ms - us_ / 1000; }

 private:
  std::int64_t us_ = 0;
  std::int64_t unix_ms_;
};

}  // namespace vg
