// The run controller's side of the armory: the layer, its per-frame tick,
// the back action and the economy notifications, forwarded to the screens.
#include "platform/ui/ui_root.h"
#include "run/run_controller.h"

namespace vg {

void RunController::_build_armory_panel() {
  armory_layer = _add_layer("ArmoryLayer");
  armory_layer->set_pause_mode(PauseMode::Always);
  screens_->build_armory(*armory_layer);
}

void RunController::_show_armory() { screens_->show_armory(); }

void RunController::_tick_armory_comparison_tooltip(double delta) { screens_->tick_armory_comparison_tooltip(delta); }

bool RunController::_armory_comparison_open() const { return screens_->armory_comparison_open(); }

void RunController::_dismiss_armory_comparison() { screens_->dismiss_armory_comparison(); }

void RunController::_on_economy_profile_received(const Record& profile) {
  screens_->on_economy_profile_received(profile);
}

void RunController::_on_economy_action_completed(const std::string& action, const std::string& message, bool success) {
  screens_->on_economy_action_completed(action, message, success);
}

void RunController::_on_gear_sale_preview_received(const Record& preview) {
  screens_->on_gear_sale_preview_received(preview);
}

void RunController::_on_gear_sale_completed(const Record& result) { screens_->on_gear_sale_completed(result); }

}  // namespace vg
