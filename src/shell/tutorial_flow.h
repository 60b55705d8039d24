#pragma once
// The run controller's tutorial operations: the identity progress is kept
// under, the offer to a new player in the idle camp, starting it, recording
// its dismissal and following a change of sign-in.
#include <memory>
#include <string>

#include "platform/core/signal.h"
#include "shell/tutorial_progress.h"

namespace vg {

class RunController;
class TutorialOverlay;

class TutorialFlow {
 public:
  explicit TutorialFlow(RunController& controller);
  ~TutorialFlow();

  TutorialOverlay* build();
  std::string identity() const;
  // Every frame: one evaluation per arming.
  void offer_if_ready();
  // False when refused (not in the idle menu, online, or already open).
  bool start();
  void on_dismissed(bool completed);
  void on_auth_state_changed();
  bool is_open() const;

  TutorialProgress& progress() { return *progress_; }
  TutorialOverlay* overlay = nullptr;

 private:
  void restore_pause();

  RunController& rc_;
  std::unique_ptr<TutorialProgress> progress_;
  ConnectionSet connections_;
};

}  // namespace vg
