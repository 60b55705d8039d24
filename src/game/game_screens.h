#pragma once
// The game's screens, routed for the run: the camp and hero collection
// (MenuScreens), the armory, settings, the tutorial and the debug sandbox.
// The run controller owns this object and reaches it as its RunScreens.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/signal.h"
#include "run/run_screens.h"

namespace vg {

class ArmoryScreen;
class CampScreen;
class DebugSandbox;
class MarketScreen;
class MenuScreens;
class RunController;
class SettingsScreenFlow;
class SocialTradeHost;
class TutorialFlow;
class VornAccountSettings;
class VornLobbyScreen;
class VornSocialHub;
class VornPersistentPartyPanel;

class GameScreens : public RunScreens {
 public:
  explicit GameScreens(RunController& run);
  ~GameScreens() override;

  // ---- building ----
  void build_camp(UiLayer& layer) override;
  void build_hero_collection(UiLayer& layer) override;
  UiLayer* build_settings() override;
  void build_armory(UiLayer& layer) override;
  UiLayer* build_version_gate() override;
  UiLayer* build_tutorial() override;
  UiLayer* build_help() override;
  UiLayer* build_details() override;

  // ---- camp, hero collection, details and help ----
  void show_menu() override;
  void select_dungeon(int chapter) override;
  void refresh_menu_summary() override;
  bool select_hero(int kind) override;
  void on_hero_portrait_pressed(int kind) override;
  void show_hero_selection() override;
  void show_hero_details(int kind, Control* source) override;
  void close_details_and_help() override;
  void close_help() override;
  bool close_topmost_overlay() override;
  void trap_overlay_focus() override;

  // ---- version gate ----
  void on_version_status_changed(const Record& status) override;
  void show_version_gate_for_online() override;
  void open_client_update() override;
  void replay_pending_version_status() override;
  bool version_gate_open() const override;
  void close_version_gate() override;

  // ---- armory ----
  void show_armory() override;
  void tick_armory_comparison_tooltip(double delta) override;
  bool armory_comparison_open() const override;
  void dismiss_armory_comparison() override;
  void on_economy_profile_received(const Record& profile) override;
  void on_auction_list_received(Record listings) override;
  void on_trade_list_received(Record trades) override;
  void on_economy_action_completed(const std::string& action, const std::string& message, bool success) override;
  void on_gear_sale_preview_received(const Record& preview) override;
  void on_gear_sale_completed(const Record& result) override;

  // ---- settings ----
  void open_settings() override;
  void open_account_settings() override;
  void close_settings() override;
  bool settings_open() const override;
  void on_performance_setting_changed(bool enabled) override;

  // ---- tutorial ----
  bool start_tutorial() override;
  std::string tutorial_identity() const override;
  void offer_tutorial_if_ready() override;
  void on_tutorial_dismissed(bool completed) override;
  bool on_auth_state_changed() override;
  void close_tutorial(bool completed) override;

  // ---- co-op lobby ----
  void build_online_lobby(UiLayer& layer) override;
  // The Co-op entry: the party panel for a persistent party, the version gate
  // without the service, else the lobby screen.
  void show_online_lobbies() override;
  void on_lobby_list_received(const Record& rows) override;
  void on_online_lobby_changed(const Record& lobby, const Record& players) override;
  void on_online_status_changed(const std::string& message, bool is_error) override;
  void refresh_lobby_summary() override;
  VornLobbyScreen* lobby_screen = nullptr;

  // ---- friends screen ----
  void build_social(UiLayer& layer) override;
  void show_social_hub() override;
  // The Friends screen's party invitation: without the online service the
  // version gate; else the status line says so and the party channel sends it.
  void invite_to_persistent_party(const std::string& target);

  // ---- debug sandbox ----
  void on_run_start(bool sandbox) override;
  void add_touch_blocked_rects(std::vector<Rect2>& rects) const override;
  void open_debug_setup() override;
  void close_debug_setup() override;
  void open_debug_controls() override;
  void close_debug_controls() override;

  // ---- the persistent party (game_screens_party.cpp) ----
  void build_persistent_party_panel(UiLayer& layer) override;
  void on_party_state_changed(const Record& party, const Record& invitations) override;
  void on_party_action_completed(const std::string& action, const std::string& message, bool success) override;
  void set_party_menu_available(bool available) override;
  bool open_party_panel() override;
  bool dismiss_party_panel() override;
  VornPersistentPartyPanel* persistent_party_panel = nullptr;

  // The screens themselves (tests and the game root look at them).
  CampScreen* camp_screen = nullptr;
  std::unique_ptr<MenuScreens> menus;
  // The armory screen's operations and state (src/shell/armory_*.cpp).
  std::unique_ptr<ArmoryScreen> armory;
  std::unique_ptr<MarketScreen> market;  // the armory's market view (src/screens)
  // The armory's comparison panel floats in a layer of its own, over the screen.
  static constexpr int ARMORY_COMPARISON_DEPTH = 5;
  // Settings overlay, tutorial and debug sandbox operations.
  std::unique_ptr<SettingsScreenFlow> settings_flow;
  std::unique_ptr<TutorialFlow> tutorial_flow;
  std::unique_ptr<DebugSandbox> debug_sandbox;

  // The account section of Settings and the Friends screen (src/screens).
  VornAccountSettings* account_panel = nullptr;
  VornSocialHub* social_hub = nullptr;
  // The live trade overlay over the Friends screen (game_screens_trade.cpp).
  std::unique_ptr<SocialTradeHost> social_trade;

 private:
  void _refresh_camp_party_labels();
  void _sync_party_layer();
  ConnectionSet party_connections_;
  int last_unlocked_chapter_ = -1;
  DebugSandbox& sandbox();
  RunController& run_;
};

}  // namespace vg
