#pragma once
#include <cstdint>

namespace vg {

// Turns variable frame times into whole fixed-rate steps. Frame time
// accumulates; each frame runs at most max_steps steps and drops whatever time
// is still owed beyond that, so one slow frame cannot start a long burst.
class FixedStepDriver {
 public:
  explicit FixedStepDriver(int ticks_per_second = 60, int max_steps = 8);

  // Rates below 1 become 1; so do step limits.
  void set_rate(int ticks_per_second, int max_steps);
  int ticks_per_second() const { return ticks_per_second_; }
  int max_steps() const { return max_steps_; }
  double step_seconds() const { return step_; }

  // Adds a frame's time and returns how many steps to run now. Negative or
  // non-finite frame times add nothing.
  int advance(double frame_seconds);
  // Time carried to the next frame, less than one step after advance().
  double accumulated() const { return accumulated_; }
  // Position between the last step and the next one, in [0, 1).
  double fraction() const { return accumulated_ / step_; }
  // Steps given up so far because a frame owed more than max_steps.
  std::uint64_t dropped_steps() const { return dropped_; }
  void reset() { accumulated_ = 0.0; }

 private:
  int ticks_per_second_;
  int max_steps_;
  double step_;
  double accumulated_ = 0.0;
  std::uint64_t dropped_ = 0;
};

}  // namespace vg
