/*
 * Decides when the tutorial runs and under which identity its outcome is kept. While
 * tutorial_pending is set, offer_if_ready() waits for an idle menu and then decides once; start()
 * pauses the tree and opens the overlay, whose dismissed signal leads back to on_dismissed() to
 * restore the pause state and record the result. A sign-in change closes an overlay opened for
 * another identity and sets the flag again. start() refuses until build() has made the overlay.
 */
#include "shell/tutorial_flow.h"

#include <filesystem>

#include "platform/scene/canvas_layer.h"
#include "platform/scene/scene_tree.h"
#include "platform/storage/storage_paths.h"
#include "run/run_controller.h"
#include "shell/menu_help.h"
#include "shell/menu_screens.h"
#include "shell/settings_screen_flow.h"
#include "shell/tutorial_overlay.h"
#include "shell/tutorial_practice_field.h"
#include "shell/version_gate.h"

namespace vg {

TutorialFlow::TutorialFlow(RunController& controller)
    : rc_(controller) {
  const std::string& folder = controller.services().user_dir;
  const std::filesystem::path file = folder.empty() ? StoragePaths::user_file(TutorialProgress::FILE_NAME)
                                                    : std::filesystem::path(folder) / TutorialProgress::FILE_NAME;
  progress_ = std::make_unique<TutorialProgress>(file.string());
}

TutorialFlow::~TutorialFlow() = default;

TutorialOverlay* TutorialFlow::build() {
  auto* stack = rc_.ui_root()->emplace_child<CanvasLayer>("TutorialStack",
                                                           RunController::INTERFACE_DRAW_LAYER + TutorialOverlay::DEPTH);
  overlay = stack->emplace_child<TutorialOverlay>();
  if (Input* input = rc_.services().input) {
    overlay->field->movement_reader = [input] { return input->get_vector("p1_left", "p1_right", "p1_up", "p1_down"); };
  }
  connections_ += overlay->dismissed.connect([this](bool completed) { on_dismissed(completed); });
  return overlay;
}

bool TutorialFlow::is_open() const { return overlay && overlay->is_open(); }

std::string TutorialFlow::identity() const {
  const Services& services = const_cast<RunController&>(rc_).services();
  if (services.online && services.online->is_signed_in()) {
    const Record account = services.online->account_metadata();
    // Falls back from "account_id" to "id". The "account:" and "guest:" prefixes keep an account
    // and a device with equal ids from sharing progress.
    std::string id = string_or(account, "account_id", "");
    if (id.empty()) id = string_or(account, "id", "");
    return "account:" + id;
  }
  return "guest:" + (services.profile ? services.profile->device_id() : std::string());
}

void TutorialFlow::offer_if_ready() {
  if (!rc_.tutorial_pending || is_open()) return;
  const bool gate_open = rc_.screens().version_gate_open();
  const bool settings_open = rc_.screens().settings_open();
  if (rc_.game_state != GameState::Menu || rc_.online_mode || !rc_.layer_shows(rc_.menu_layer) || settings_open ||
      gate_open)
    return;
  // Cleared only once the menu is idle, so a busy menu postpones the offer instead of losing it.
  // From here the decision is spent, even if the answer below is no.
  rc_.tutorial_pending = false;
  const std::string who = identity();
  if (!progress_->should_offer(who)) return;
  const Services& services = rc_.services();
  const bool signed_in = services.online && services.online->is_signed_in();
  const std::int64_t runs = services.profile ? int_or(services.profile->data(), "total_runs", 0) : 0;
  // A signed-in player is offered the tutorial whatever the local run count; a guest only with no
  // runs recorded. A missing profile counts as zero runs.
  if (signed_in || runs == 0) start();
}

bool TutorialFlow::start() {
  if (!overlay || rc_.game_state != GameState::Menu || rc_.online_mode || is_open()) return false;
  rc_.screens().close_settings();
  rc_.screens().close_help();
  rc_._disable_touch_movement();
  rc_.tutorial_pending = false;
  SceneTree* tree = rc_.tree();
  // Read before pausing, so restore_pause() can put back what was there: a tree that was already
  // paused stays paused after the tutorial.
  rc_.tutorial_was_paused = tree && tree->paused();
  if (tree) tree->set_paused(true);
  overlay->open(identity(), rc_.selected_hero_kind);
  return true;
}

void TutorialFlow::restore_pause() {
  if (SceneTree* tree = rc_.tree()) tree->set_paused(rc_.tutorial_was_paused);
}

void TutorialFlow::on_dismissed(bool completed) {
  restore_pause();
  // Uses the identity the overlay was opened with, not the current one, so the result goes to
  // whoever started it.
  if (overlay) progress_->record(overlay->identity, completed);
}

void TutorialFlow::on_auth_state_changed() {
  rc_._refresh_menu_summary();
  MenuUiKit::_refresh_status_bars(rc_.tree(), rc_.services().profile.get());
  if (is_open() && overlay->identity != identity()) {
    // No dismissed signal follows this, so nothing is recorded for the previous identity and the
    // pause has to be restored by hand on the next line.
    overlay->hide_without_dismissal();
    restore_pause();
  }
  rc_.tutorial_pending = true;
}

}  // namespace vg
