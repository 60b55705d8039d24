/*
 * Builds the game's screens and passes the run controller's calls on to whichever object owns each
 * one. Builders create a screen and hand it callbacks into the run; the show, close and event
 * methods then forward to it and do nothing, or return false, while it has not been built. Rules
 * that span several screens live here: opening one hides the others, a back press closes one
 * overlay at a time, and online screens give way to the version gate. The callbacks capture this
 * object, so it must outlive the screens that hold them.
 */
#include "game/game_screens.h"

#include "game/game_screens_trade.h"

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "presentation/menu_ui_kit.h"
#include "run/expedition_chapters.h"
#include "run/run_controller.h"
#include "run/run_tuning.h"
#include "screens/account_panel.h"
#include "screens/lobby_screen.h"
#include "screens/market_screen.h"
#include "platform/ui/text_entry.h"
#include "screens/social_hub.h"
#include "shell/armory_screen.h"
#include "shell/camp_screen.h"
#include "shell/debug_sandbox.h"
#include "shell/hero_details.h"
#include "shell/menu_help.h"
#include "shell/menu_screens.h"
#include "shell/settings_screen.h"
#include "shell/settings_screen_flow.h"
#include "shell/tutorial_flow.h"
#include "shell/tutorial_overlay.h"
#include "shell/version_gate.h"

namespace vg {

// Only stores the reference; each screen is made by its own builder or at first use.
GameScreens::GameScreens(RunController& run) : run_(run) {}
// Defined here, where the screen headers are included, because the owning pointers need complete
// types to delete what they hold.
GameScreens::~GameScreens() = default;

// ---------------------------------------------------------------- building

void GameScreens::build_camp(UiLayer& layer) {
  // Must run before the builders for the hero collection, version gate, help and details, which
  // use menus without a check. A second call keeps the same object and builds the layer again.
  if (!menus) menus = std::make_unique<MenuScreens>(run_);
  menus->build_camp(layer);
  camp_screen = menus->camp;
}

void GameScreens::build_hero_collection(UiLayer& layer) { menus->build_hero_collection(layer); }

UiLayer* GameScreens::build_settings() {
  // The flow is kept across rebuilds, while the account panel below is made new on each call.
  if (!settings_flow) settings_flow = std::make_unique<SettingsScreenFlow>(run_);
  Services& services = run_.services();
  VornAccountSettings::Deps account;
  account.online = services.online.get();
  account.profile = services.profile.get();
  account.portrait = run_.portrait_phone_layout;
  auto panel = std::make_unique<VornAccountSettings>(account);
  // The address is taken before the panel is moved into the settings screen, which then holds it;
  // this pointer only refers to it.
  account_panel = panel.get();
  SettingsScreen* screen = settings_flow->build(std::move(panel));
  // The dialog host is the finished screen, so it can be set only after build has returned.
  account_panel->set_dialog_host(screen);
  // The callbacks read account_panel when they run, so after a rebuild they reach the new panel.
  settings_flow->account_refresh = [this] {
    if (account_panel) account_panel->refresh();
  };
  settings_flow->account_focus = [this] {
    if (!account_panel) return;
    // The layout is brought up to date first, so the name field has its final place when it takes
    // the focus.
    if (run_.ui_root()) run_.ui_root()->layout();
    account_panel->focus_username();
  };
  return screen;
}

void GameScreens::build_armory(UiLayer& layer) {
  Services& services = run_.services();
  ArmoryScreen::Deps deps;
  deps.layer = &layer;
  // Made at the first opening: a run's start-up builds exactly what it built before.
  deps.make_overlay = [this] {
    UiLayer* overlay = run_._add_layer("ArmoryComparisonLayer", ARMORY_COMPARISON_DEPTH);
    // Keeps the comparison working while the scene tree is paused.
    overlay->set_pause_mode(PauseMode::Always);
    return overlay;
  };
  deps.profile = services.profile.get();
  deps.online = services.online.get();
  deps.clock = services.clock;
  // Asked at each use, so the armory follows a later change of layout; the settings panel above
  // gets a copy fixed at build time.
  deps.portrait = [this] { return run_.portrait_phone_layout; };
  // Without menus the armory gets a default context, not a null one.
  deps.context = [this] { return menus ? menus->context() : MenuUiKit::MenuContext{}; };
  deps.refresh_status_bars = [this] { MenuUiKit::_refresh_status_bars(run_.tree(), run_.services().profile.get()); };
  deps.refresh_menu_summary = [this] {
    if (menus) menus->refresh_menu_summary();
  };
  deps.show_help = [this](const std::string& title, const std::string& body, Control* source) {
    if (menus && menus->help) menus->help->show_help(title, body, source);
  };
  deps.leave_other_screens = [this] {
    // Dialogs are closed before the layers are hidden, so none is left open over the armory. The
    // armory's own layer is not in the list.
    close_details_and_help();
    for (UiLayer* other : {run_.menu_layer, run_.hero_select_layer, run_.online_layer, run_.settings_layer,
                           run_.social_layer})
      if (other) other->hide();
  };
  deps.open_settings = [this] { run_._open_settings(); };
  // With a scene tree the work is put off through call_deferred, so a screen can ask for a rebuild
  // from inside its own event handler. Without a tree it runs at once, and callers must cope with
  // both.
  deps.defer = [this](std::function<void()> fn) {
    if (run_.tree()) {
      run_.tree()->call_deferred(std::move(fn));
    } else {
      fn();
    }
  };
  deps.hero_name = [](int kind) {
    const auto& heroes = RunController::HERO_DATA();
    // A negative kind, one past the end of the table, or a row without a name all give "Hero".
    if (kind >= 0 && static_cast<std::size_t>(kind) < heroes.size()) return string_or(heroes[kind], "name", "Hero");
    return std::string("Hero");
  };
  deps.hero_class_label = [this](int kind) { return menus ? menus->hero_class_label(kind) : std::string(); };
  // Made before the market, whose dependencies hold a raw pointer to it. The link back is set
  // afterwards through set_build_market and set_fetch_auction, so neither constructor needs the
  // other object finished.
  armory = std::make_unique<ArmoryScreen>(std::move(deps));
  MarketScreen::Deps market_deps;
  market_deps.armory = armory.get();
  market_deps.profile = services.profile.get();
  market_deps.online = services.online.get();
  market_deps.defer = [this](std::function<void()> fn) {
    if (run_.tree()) {
      run_.tree()->call_deferred(std::move(fn));
    } else {
      fn();
    }
  };
  market_deps.game_state = [this] { return std::string(game_state_text(run_.game_state)); };
  market_deps.enter_boss_settlement = [this](const std::string& message) { run_._enter_boss_settlement(message); };
  market = std::make_unique<MarketScreen>(std::move(market_deps));
  // The armory decides when the market page is built and in which layout; the market only fills
  // the parent it is given.
  armory->set_build_market([this](Control& parent, bool portrait) {
    portrait ? market->_build_portrait_armory_market(parent) : market->_build_armory_market(parent);
  });
  armory->set_fetch_auction([this] { return market->_request_auction(); });
  if (run_.ui_root()) {
    // No connection is kept, so the handler lasts as long as the interface root. It looks the
    // armory up on each event and so follows a replaced one.
    run_.ui_root()->event_observed.connect_forever([this](const UiEvent& e) {
      if (armory) armory->observe_input(e);
    });
  }
}

UiLayer* GameScreens::build_version_gate() { return menus->build_version_gate(); }

UiLayer* GameScreens::build_tutorial() {
  // Made once and reused; calls such as offer_tutorial_if_ready do nothing before this.
  if (!tutorial_flow) tutorial_flow = std::make_unique<TutorialFlow>(run_);
  return tutorial_flow->build();
}

UiLayer* GameScreens::build_help() { return menus->build_help(); }

UiLayer* GameScreens::build_details() {
  UiLayer* details = menus->build_details();
  // Built along with the details, but only the details layer goes back to the caller.
  menus->build_placeholder();
  return details;
}

// ---------------------------------------------------------------- camp and heroes

void GameScreens::show_menu() {
  if (!menus) return;
  // Both flags are read before menus->show_menu, so a state change made by that call cannot alter
  // them. With a party match active, Playing counts as refused and Result as coming from a party
  // match; in both cases the lobby is kept.
  const bool refused = run_.party_match_active && run_.game_state != GameState::Menu && run_.game_state != GameState::Result;
  const bool from_party_match = run_.game_state == GameState::Result && run_.party_match_active;
  menus->show_menu();
  if (refused || from_party_match) return;
  // Back in camp without a persistent party: any public lobby is left.
  OnlineClient* online = run_.services().online.get();
  // The lobby is left only if it is a non-empty object, so no leave request goes out when there is
  // none.
  if (online && online->persistent_party().empty() && online->current_lobby().is_object() &&
      !online->current_lobby().empty())
    online->leave_lobby();
}
void GameScreens::select_dungeon(int chapter) {
  if (menus) menus->select_dungeon(chapter);
}
void GameScreens::refresh_menu_summary() {
  if (menus) menus->refresh_menu_summary();
}
// False means either that there are no menus yet or that the menus turned the hero down.
bool GameScreens::select_hero(int kind) { return menus && menus->select_hero(kind); }
void GameScreens::on_hero_portrait_pressed(int kind) {
  if (menus) menus->on_hero_portrait_pressed(kind);
}
void GameScreens::show_hero_selection() {
  if (menus) menus->show_hero_selection();
}
void GameScreens::show_hero_details(int kind, Control* source) {
  if (menus) menus->show_hero_details(kind, source);
}
// Details are closed before help, and either may be missing. The armory, lobby and friends screens
// call this before they take over the display.
void GameScreens::close_details_and_help() {
  if (!menus) return;
  if (menus->details) menus->details->close_details();
  if (menus->help) menus->help->close_help();
}
void GameScreens::close_help() {
  if (menus && menus->help) menus->help->close_help();
}
// The order decides what a back press closes: menu overlays, then help of the account panel, then
// help of the Friends screen, then the trade overlay. The first that closes something ends the
// search, so one press removes one thing. Help goes before the trade because its dialogs are shown
// above it.
bool GameScreens::close_topmost_overlay() {
  if (menus && menus->close_topmost_overlay()) return true;
  // A help dialog of the account panel or the Friends screen takes the back press.
  if (account_panel && account_panel->dismiss_help()) return true;
  if (social_hub && social_hub->dismiss_help()) return true;
  // Then the live trade overlay over the Friends screen.
  return social_trade && social_trade->close_overlay();
}
void GameScreens::trap_overlay_focus() {
  if (menus) menus->trap_overlay_focus();
}

// ---------------------------------------------------------------- version gate

void GameScreens::on_version_status_changed(const Record& status) {
  if (!menus) return;
  menus->on_version_status_changed(status);
  // The summary is refreshed after the menus have taken in the new status, so it is drawn from the
  // current one.
  menus->refresh_menu_summary();
}
void GameScreens::show_version_gate_for_online() {
  if (menus) menus->show_version_gate_for_online();
}
void GameScreens::open_client_update() {
  if (menus) menus->open_client_update();
}
void GameScreens::replay_pending_version_status() {
  if (menus) menus->replay_pending_version_status();
}
// The gate can be missing even when the menus exist, so both are checked before it is asked.
bool GameScreens::version_gate_open() const { return menus && menus->gate && menus->gate->is_open(); }
void GameScreens::close_version_gate() {
  if (menus) menus->close_version_gate();
}

// ---------------------------------------------------------------- armory

void GameScreens::show_armory() {
  if (armory) armory->_show_armory();
}
void GameScreens::tick_armory_comparison_tooltip(double delta) {
  if (armory) armory->_tick_armory_comparison_tooltip(delta);
}
bool GameScreens::armory_comparison_open() const { return armory && armory->comparison_open(); }
void GameScreens::dismiss_armory_comparison() {
  if (armory) armory->_dismiss_armory_comparison();
}
// Lists, profiles and sale results that arrive before their screen is built are dropped here, not
// queued.
void GameScreens::on_auction_list_received(Record listings) {
  // The record is this call's own copy, so it is moved on, not copied again.
  if (market) market->_on_auction_list_received(std::move(listings));
}
void GameScreens::on_trade_list_received(Record trades) {
  if (market) market->_on_trade_list_received(std::move(trades));
}
void GameScreens::on_economy_profile_received(const Record& profile) {
  if (armory) armory->_on_economy_profile_received(profile);
}
void GameScreens::on_economy_action_completed(const std::string& action, const std::string& message, bool success) {
  if (armory) armory->_on_economy_action_completed(action, message, success);
}
void GameScreens::on_gear_sale_preview_received(const Record& preview) {
  if (armory) armory->_on_gear_sale_preview_received(preview);
}
void GameScreens::on_gear_sale_completed(const Record& result) {
  if (armory) armory->_on_gear_sale_completed(result);
}

// ---------------------------------------------------------------- settings

void GameScreens::open_settings() {
  if (settings_flow) settings_flow->open();
}
void GameScreens::open_account_settings() {
  if (settings_flow) settings_flow->open_account();
}
void GameScreens::close_settings() {
  if (settings_flow) settings_flow->close();
}
bool GameScreens::settings_open() const { return settings_flow && settings_flow->is_open(); }
void GameScreens::on_performance_setting_changed(bool enabled) {
  if (settings_flow) settings_flow->on_performance_setting_changed(enabled);
}

// ---------------------------------------------------------------- tutorial

bool GameScreens::start_tutorial() { return tutorial_flow && tutorial_flow->start(); }
// Without a tutorial flow the identity is an empty text.
std::string GameScreens::tutorial_identity() const { return tutorial_flow ? tutorial_flow->identity() : ""; }
void GameScreens::offer_tutorial_if_ready() {
  if (tutorial_flow) tutorial_flow->offer_if_ready();
}
void GameScreens::on_tutorial_dismissed(bool completed) {
  if (tutorial_flow) tutorial_flow->on_dismissed(completed);
}
// True means a tutorial flow was there to take the change; false tells the caller that nothing
// here handled it.
bool GameScreens::on_auth_state_changed() {
  if (!tutorial_flow) return false;
  tutorial_flow->on_auth_state_changed();
  return true;
}
void GameScreens::close_tutorial(bool completed) {
  // The flow can exist without its overlay, so both are checked. The flag passes through
  // unchanged: false when the tutorial was declined, as the co-op script does.
  if (tutorial_flow && tutorial_flow->overlay) tutorial_flow->overlay->close(completed);
}

// ---------------------------------------------------------------- debug sandbox

DebugSandbox& GameScreens::sandbox() {
  // Created at first use. Starting a run or opening the setup creates it; the other debug calls
  // only use one that already exists, so closing never builds a sandbox just to close it.
  if (!debug_sandbox) debug_sandbox = std::make_unique<DebugSandbox>(run_);
  return *debug_sandbox;
}
// Called for ordinary runs too, with false, so the sandbox learns of each start and not only of
// its own.
void GameScreens::on_run_start(bool sandbox_run) { sandbox().on_run_start(sandbox_run); }
void GameScreens::open_debug_setup() { sandbox().open_setup(); }
void GameScreens::close_debug_setup() {
  if (debug_sandbox) debug_sandbox->close_setup();
}
void GameScreens::open_debug_controls() {
  if (debug_sandbox) debug_sandbox->open_controls();
}
void GameScreens::close_debug_controls() {
  if (debug_sandbox) debug_sandbox->close_controls();
}

void GameScreens::add_touch_blocked_rects(std::vector<Rect2>& rects) const {
  // The button's area is added only while it is really on screen; a hidden one would otherwise
  // take touches away from the play area.
  if (Control* debug = debug_sandbox ? debug_sandbox->controls_button : nullptr; debug && debug->is_visible_in_tree())
    rects.push_back(debug->global_rect());
}

// ---------------------------------------------------------------- co-op lobby

void GameScreens::build_online_lobby(UiLayer& layer) {
  // The status bar and the navigation need a context even when the menus have not been built, so a
  // default one stands in.
  MenuUiKit::MenuContext context = menus ? menus->context() : MenuUiKit::MenuContext{};
  const bool portrait = run_.portrait_phone_layout;
  MenuUiKit::_screen_backdrop(layer);
  VornLobbyScreen::Deps deps;
  deps.online = run_.services().online.get();
  deps.portrait = portrait;
  deps.layer = &layer;
  if (const ProfileStore* profile = run_.services().profile.get()) deps.short_device_id = profile->short_device_id();
  // The chapter labels are copied once, so the chapter table must be loaded before the lobby is
  // built.
  for (const Record& row : ExpeditionChapters::rows())
    deps.chapters.push_back({CampScreen::chapter_label(row), string_or(row, "name", "")});
  // Hero and chapter are read at the moment of use, since the player can change both after the
  // lobby was built.
  deps.selected_hero_kind = [this] { return run_.selected_hero_kind; };
  deps.selected_chapter = [this] { return run_.selected_dungeon; };
  deps.hero_name = [](int kind) {
    const auto& heroes = RunController::HERO_DATA();
    if (kind >= 0 && static_cast<std::size_t>(kind) < heroes.size()) return string_or(heroes[kind], "name", "Hero");
    return std::string("Hero");
  };
  deps.hero_class_label = [this](int kind) { return menus ? menus->hero_class_label(kind) : std::string(); };
  // The layer owns the screen; lobby_screen only refers to it and must not be used once the layer
  // is gone.
  lobby_screen = layer.emplace_child<VornLobbyScreen>(std::move(deps));
  MenuUiKit::_make_top_status_bar(context, layer, portrait ? "Co-op" : "Co-op Expeditions", "CREATE OR JOIN A PARTY");
  MenuUiKit::_make_bottom_nav(context, layer, "online");
  // Built hidden; show_online_lobbies opens it.
  layer.hide();
}

void GameScreens::show_online_lobbies() {
  // A player in a persistent party never sees the public lobby.
  if (open_party_panel()) return;
  close_details_and_help();
  OnlineClient* online = run_.services().online.get();
  // Checked before anything else is hidden, so a refused player gets the version gate over the
  // screen they were on.
  if (!online || !online->can_use_online()) {
    show_version_gate_for_online();
    return;
  }
  if (!lobby_screen) return;
  MenuUiKit::_refresh_status_bars(run_.tree(), run_.services().profile.get());
  // The online layer is left out because the lobby itself lives in it. The Friends screen is
  // closed through its own method below, not just hidden.
  for (UiLayer* other : {run_.menu_layer, run_.hero_select_layer, run_.armory_layer, run_.settings_layer})
    if (other) other->hide();
  if (social_hub) social_hub->close();
  lobby_screen->open();
  run_._notify_pwa_gameplay_state();
}

// Lobby lists, changes and status messages are ignored until the lobby exists.
void GameScreens::on_lobby_list_received(const Record& rows) {
  if (lobby_screen) lobby_screen->_on_lobby_list_received(rows);
}
void GameScreens::on_online_lobby_changed(const Record& lobby, const Record& players) {
  if (lobby_screen) lobby_screen->_on_online_lobby_changed(lobby, players);
}
void GameScreens::on_online_status_changed(const std::string& message, bool is_error) {
  if (lobby_screen) lobby_screen->_on_online_status_changed(message, is_error);
}
void GameScreens::refresh_lobby_summary() {
  if (lobby_screen) lobby_screen->refresh_summary();
}

// ---------------------------------------------------------------- friends screen

void GameScreens::build_social(UiLayer& layer) {
  MenuUiKit::MenuContext context = menus ? menus->context() : MenuUiKit::MenuContext{};
  MenuUiKit::_screen_backdrop(layer);
  VornSocialHub::Deps deps;
  deps.online = run_.services().online.get();
  deps.portrait = run_.portrait_phone_layout;
  deps.layer = &layer;
  // The trade host is made before the Friends screen, which takes its dialog layer and uses it as
  // delegate. attach then gives the host its way back to the screen.
  SocialTradeHost::Deps trade;
  trade.ui = run_.ui_root();
  trade.online = deps.online;
  trade.profile = run_.services().profile.get();
  trade.portrait = run_.portrait_phone_layout;
  trade.interface_draw_layer = RunTuning::INTERFACE_DRAW_LAYER;
  social_trade = std::make_unique<SocialTradeHost>(trade);
  // Help dialogs show above the trade overlay, whose item details use them too.
  deps.dialog_host = social_trade->dialog_layer() ? static_cast<Control*>(social_trade->dialog_layer()) : &layer;
  // A raw pointer, so social_trade must live as long as the Friends screen uses it.
  deps.delegate = social_trade.get();
  deps.defer = [this](std::function<void()> fn) {
    if (run_.tree()) {
      run_.tree()->call_deferred(std::move(fn));
    } else {
      fn();
    }
  };
  social_hub = layer.emplace_child<VornSocialHub>(std::move(deps));
  social_trade->attach(*social_hub);
  MenuUiKit::_make_top_status_bar(context, layer, "Friends", "PRESENCE \u2022 REQUESTS \u2022 SAFE LIVE TRADING");
  MenuUiKit::_make_bottom_nav(context, layer, "social");
  social_hub->settings_requested.connect_forever([this] { run_._open_settings(); });
  // The invitation goes through invite_to_persistent_party, so the online check there applies to
  // requests from this screen too.
  social_hub->party_invite_requested.connect_forever(
      [this](std::string target) { invite_to_persistent_party(target); });
  layer.hide();
}

void GameScreens::show_social_hub() {
  if (!social_hub) return;
  close_details_and_help();
  MenuUiKit::_refresh_status_bars(run_.tree(), run_.services().profile.get());
  // Every layer listed may be null, as not all screens need to be built; the Friends layer itself
  // is left out.
  for (UiLayer* other : {run_.menu_layer, run_.hero_select_layer, run_.online_layer, run_.armory_layer,
                         run_.settings_layer})
    if (other) other->hide();
  social_hub->open();
  if (social_trade) social_trade->sync_dialog_layer();
  // Opens focused: the add-a-friend entry, else the way to the account settings.
  if (UiRoot* ui = run_.ui_root()) {
    // Laid out first, so the new focus falls on controls that already have their places.
    ui->layout();
    Control* first = social_hub->friend_username_edit;
    if (!first) first = social_hub->find_control("SocialAccountSettings");
    if (first && first->can_take_keyboard_focus()) ui->set_focus(first);
  }
  // Unlike the lobby, the Friends screen opens offline as well; only the request for the party
  // state needs the service.
  if (OnlineClient* online = run_.services().online.get(); online && online->can_use_online())
    online->fetch_party_state();
}

void GameScreens::invite_to_persistent_party(const std::string& target) {
  OnlineClient* online = run_.services().online.get();
  // The version gate comes first, even when there is no Friends screen. Without that screen
  // nothing is sent, since its feedback could not be shown.
  if (!online || !online->can_use_online()) {
    show_version_gate_for_online();
    return;
  }
  if (!social_hub) return;
  // Shown before the request, so a status reported during the call replaces this message and is
  // not overwritten by it.
  social_hub->show_party_feedback("Sending party invitation to @" + target + "\u2026", true);
  online->invite_to_party(target);
}

}  // namespace vg
