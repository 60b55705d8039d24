#include "platform/scene/fixed_step_driver.h"

#include <cmath>

namespace vg {

namespace {
// Frame times are sums of rounded values; a frame that is short of a whole
// step by less than this still counts as one.
constexpr double kStepSlack = 1e-7;
}  // namespace

FixedStepDriver::FixedStepDriver(int ticks_per_second, int max_steps) { set_rate(ticks_per_second, max_steps); }

void FixedStepDriver::set_rate(int ticks_per_second, int max_steps) {
  ticks_per_second_ = ticks_per_second < 1 ? 1 : ticks_per_second;
  max_steps_ = max_steps < 1 ? 1 : max_steps;
  step_ = 1.0 / ticks_per_second_;
  if (accumulated_ >= step_) accumulated_ = std::fmod(accumulated_, step_);
}

int FixedStepDriver::advance(double frame_seconds) {
  if (std::isfinite(frame_seconds) && frame_seconds > 0.0) accumulated_ += frame_seconds;
  int steps = 0;
  while (steps < max_steps_ && accumulated_ + kStepSlack >= step_) {
    accumulated_ -= step_;
    ++steps;
  }
  if (accumulated_ < 0.0) accumulated_ = 0.0;
  if (accumulated_ + kStepSlack >= step_) {
    const double owed = std::floor((accumulated_ + kStepSlack) / step_);
    dropped_ += owed > 0 ? static_cast<std::uint64_t>(owed) : 0;
    accumulated_ = std::fmod(accumulated_, step_);
    if (accumulated_ + kStepSlack >= step_ || accumulated_ < 0.0) accumulated_ = 0.0;
  }
  return steps;
}

}  // namespace vg
