#pragma once
// The screens the run routes to: the camp and hero collection, hero details
// and help, the armory, settings, the tutorial, the debug sandbox and the
// version gate. They live above the run (src/game builds them); the run
// reaches them only through this interface. Without screens (these answers)
// the run plays on with no menus.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/record.h"

namespace vg {

class Control;
class UiLayer;

class RunScreens {
 public:
  virtual ~RunScreens() = default;

  // ---- building, in the interface's order ----
  virtual void build_camp(UiLayer&) {}
  virtual void build_hero_collection(UiLayer&) {}
  virtual UiLayer* build_settings() { return nullptr; }
  virtual void build_armory(UiLayer&) {}
  virtual UiLayer* build_version_gate() { return nullptr; }
  virtual UiLayer* build_tutorial() { return nullptr; }
  virtual UiLayer* build_help() { return nullptr; }
  // The hero details layer; the placeholder panel is built with it.
  virtual UiLayer* build_details() { return nullptr; }

  // ---- camp, hero collection, details and help ----
  virtual void show_menu() {}
  virtual void select_dungeon(int) {}
  virtual void refresh_menu_summary() {}
  virtual bool select_hero(int) { return false; }
  virtual void on_hero_portrait_pressed(int) {}
  virtual void show_hero_selection() {}
  virtual void show_hero_details(int, Control*) {}
  // Closes the hero details and the help box.
  virtual void close_details_and_help() {}
  virtual void close_help() {}
  virtual bool close_topmost_overlay() { return false; }
  virtual void trap_overlay_focus() {}

  // ---- version gate ----
  virtual void on_version_status_changed(const Record&) {}
  virtual void show_version_gate_for_online() {}
  virtual void open_client_update() {}
  virtual void replay_pending_version_status() {}
  virtual bool version_gate_open() const { return false; }
  virtual void close_version_gate() {}

  // ---- armory ----
  virtual void show_armory() {}
  virtual void tick_armory_comparison_tooltip(double) {}
  virtual bool armory_comparison_open() const { return false; }
  virtual void dismiss_armory_comparison() {}
  virtual void on_economy_profile_received(const Record&) {}
  // The market's lists, handed over as they came.
  virtual void on_auction_list_received(Record) {}
  virtual void on_trade_list_received(Record) {}
  virtual void on_economy_action_completed(const std::string&, const std::string&, bool) {}
  virtual void on_gear_sale_preview_received(const Record&) {}
  virtual void on_gear_sale_completed(const Record&) {}

  // ---- settings ----
  virtual void open_settings() {}
  virtual void open_account_settings() {}
  virtual void close_settings() {}
  virtual bool settings_open() const { return false; }
  virtual void on_performance_setting_changed(bool) {}

  // ---- tutorial ----
  virtual bool start_tutorial() { return false; }
  virtual std::string tutorial_identity() const { return ""; }
  virtual void offer_tutorial_if_ready() {}
  virtual void on_tutorial_dismissed(bool) {}
  // The account changed; false when no tutorial is built to hear it.
  virtual bool on_auth_state_changed() { return false; }
  virtual void close_tutorial(bool) {}

  // ---- co-op lobby ----
  virtual void build_online_lobby(UiLayer&) {}
  virtual void show_online_lobbies() {}
  virtual void on_lobby_list_received(const Record&) {}
  virtual void on_online_lobby_changed(const Record&, const Record&) {}
  virtual void on_online_status_changed(const std::string&, bool) {}
  // The lobby's hero summary and hosting chapter follow the camp's selection.
  virtual void refresh_lobby_summary() {}

  // ---- friends screen ----
  virtual void build_social(UiLayer&) {}
  virtual void show_social_hub() {}

  // ---- debug sandbox ----
  virtual void on_run_start(bool) {}
  virtual void open_debug_setup() {}
  virtual void close_debug_setup() {}
  virtual void open_debug_controls() {}
  virtual void close_debug_controls() {}
  // Screen controls over the run that the touch stick must leave alone.
  virtual void add_touch_blocked_rects(std::vector<Rect2>&) const {}

  // ---- the persistent party's badge and dialog ----
  virtual void build_persistent_party_panel(UiLayer&) {}
  virtual void on_party_state_changed(const Record&, const Record&) {}
  virtual void on_party_action_completed(const std::string&, const std::string&, bool) {}
  virtual void set_party_menu_available(bool) {}
  // Opens the party dialog while the player is in a persistent party.
  virtual bool open_party_panel() { return false; }
  // Closes an open party dialog; false when none was open.
  virtual bool dismiss_party_panel() { return false; }
};

}  // namespace vg
