// The run controller's side of the armory: its layer and its opening,
// forwarded to the screens (the game layer builds the armory itself).
#include "platform/ui/ui_root.h"
#include "run/run_controller.h"

namespace vg {

void RunController::_build_armory_panel() {
  armory_layer = _add_layer("ArmoryLayer");
  armory_layer->set_pause_mode(PauseMode::Always);
  screens_->build_armory(*armory_layer);
}

void RunController::_show_armory() { screens_->show_armory(); }

}  // namespace vg
