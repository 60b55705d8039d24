#pragma once
// A screen that stays the same is drawn less often: after STILL_FRAMES
// identical frames in a row (an idle menu, a paused game), one frame every
// IDLE_INTERVAL seconds until a frame differs or input arrives. What is shown
// does not change, only how often the same picture is drawn again.
#include <algorithm>
#include <cstdint>

namespace vg {

class IdlePacer {
 public:
  static constexpr int STILL_FRAMES = 30;
  static constexpr double IDLE_INTERVAL = 0.1;

  // After a frame whose drawing had digest `hash`: the time the frame should
  // take in all, given the display's frame time `budget`. `idle_allowed` false
  // (a live run, whose frame-rate samples must stay true) keeps the full pace.
  double frame_time(std::uint64_t hash, double budget, bool idle_allowed) {
    still_ = (seen_ && hash == last_) ? still_ + 1 : 0;
    last_ = hash;
    seen_ = true;
    idle_ = idle_allowed && still_ >= STILL_FRAMES;
    return idle_ ? std::max(budget, IDLE_INTERVAL) : budget;
  }
  // The last frame was idle: its wait may end early on input.
  bool idle() const { return idle_; }

 private:
  std::uint64_t last_ = 0;
  bool seen_ = false;
  int still_ = 0;
  bool idle_ = false;
};

}  // namespace vg
