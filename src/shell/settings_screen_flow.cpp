/*
 * Runs the settings overlay around the game: it builds the screen on its own canvas layer, routes
 * its buttons to the run controller, and opens and closes it. Opening notes the focus owner and
 * whether gameplay was under way, refreshes the controls, may pause an offline run and moves focus
 * inside; closing works back from those notes. build() has to come first, because open() does
 * nothing while screen is null.
 */
#include "shell/settings_screen_flow.h"

#include "platform/scene/canvas_layer.h"
#include "platform/scene/scene_tree.h"
#include "presentation/menu_theme.h"
#include "run/run_controller.h"
#include "shell/hero_details.h"
#include "shell/menu_help.h"
#include "shell/menu_screens.h"
#include "shell/settings_screen.h"
#include "settings/settings_store.h"
#include "shell/tutorial_flow.h"

namespace vg {

SettingsScreenFlow::SettingsScreenFlow(RunController& controller) : rc_(controller) {}

SettingsScreen* SettingsScreenFlow::build(std::unique_ptr<Control> account_widget) {
  Services& services = rc_.services();
  SettingsScreen::Options options;
  options.portrait = rc_.portrait_phone_layout;
  options.touch = rc_._touch_input_available();
  options.short_device_id = services.profile ? services.profile->short_device_id() : std::string();
  options.settings = services.settings.get();
  auto* stack = rc_.ui_root()->emplace_child<CanvasLayer>("SettingsLayerStack",
                                                           RunController::INTERFACE_DRAW_LAYER + SettingsScreen::DEPTH);
  screen = stack->emplace_child<SettingsScreen>(options, rc_._make_render_quality_setting(), std::move(account_widget));
  rc_.settings_render_quality = screen->render_quality;
  connections_ += screen->done_pressed.connect([this] { close(); });
  connections_ += screen->tutorial_pressed.connect([this] {
    rc_._start_tutorial();
  });
  connections_ += screen->leave_pressed.connect([this] { on_leave_pressed(); });
  return screen;
}

bool SettingsScreenFlow::is_open() const { return screen && screen->visible(); }

void SettingsScreenFlow::open() {
  if (!screen) return;
  rc_.screens().close_details_and_help();
  // A second open while the overlay shows stops here, so the focus source and gameplay flag noted
  // by the first opening are not overwritten.
  if (screen->visible()) return;
  UiRoot* ui = rc_.ui_root();
  return_focus_ = ControlRef(ui ? ui->focus_owner() : nullptr);
  rc_._disable_touch_movement();
  const GameState state = rc_.game_state;
  // Wider than the pause test below: PostBossLoot counts as gameplay but is not paused here.
  // close() needs this flag because by then only the current state can be read.
  settings_was_gameplay = state == GameState::Playing || state == GameState::LevelUp || state == GameState::PostBossLoot;
  const bool active_game = state != GameState::Menu && state != GameState::Result;
  screen->set_leave_state(active_game, rc_.game_leave_pending);
  // Matches the conditions under which TutorialFlow::start() would refuse, so the button is not
  // offered during a run or online.
  screen->set_tutorial_enabled(state == GameState::Menu && !rc_.online_mode);
  screen->sync_from_store();
  if (account_refresh) account_refresh();
  if ((state == GameState::Playing || state == GameState::LevelUp) && !rc_.online_mode && rc_.tree()) rc_.tree()->set_paused(true);
  screen->show();
  MenuTheme::trap_focus(screen);
  if (ui) {
    ui->layout();
    if (Control* primary = screen->primary_control(); primary && primary->can_take_keyboard_focus())
      ui->set_focus(primary);
  }
}

void SettingsScreenFlow::open_account() {
  open();
  // Also works when the overlay was already open: open() returns early and the account section
  // still unfolds.
  if (screen) screen->set_account_open(true);
  if (account_focus) account_focus();
}

void SettingsScreenFlow::close() {
  // Only an open overlay has anything to close; a stale focus source from an
  // earlier opening must not pull focus away from the screen now showing.
  if (!is_open()) return;
  screen->hide();
  if (UiRoot* ui = rc_.ui_root()) {
    Control* back = return_focus_.get();
    // The noted control may have gone or been hidden since the opening, so focus goes back only if
    // it can still be seen.
    if (back && back->is_visible_in_tree()) ui->restore_focus(return_focus_);
  }
  return_focus_ = ControlRef();
  rc_._refresh_menu_summary();
  // The run resumes only if it is in Playing now. Opened and closed during LevelUp, the tree stays
  // paused for the upgrade choice; an open build menu holds the pause as well.
  if (settings_was_gameplay && rc_.game_state == GameState::Playing && !rc_.build_menu_open && rc_.tree())
    rc_.tree()->set_paused(false);
  settings_was_gameplay = false;
}

void SettingsScreenFlow::on_performance_setting_changed(bool enabled) {
  if (screen) screen->set_performance_checked(enabled);
}

void SettingsScreenFlow::on_leave_pressed() {
  // The run's leave confirmation takes it from here (it draws over the overlay).
  rc_._request_leave_game_confirmation();
}

}  // namespace vg
