// The run controller's side of the armory: the layer, its per-frame tick,
// the back action and the economy notifications, forwarded to ArmoryScreen.
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "presentation/menu_ui_kit.h"
#include "run/run_controller.h"
#include "shell/armory_screen.h"
#include "screens/market_screen.h"
#include "shell/hero_details.h"
#include "shell/menu_help.h"
#include "shell/menu_screens.h"

namespace vg {

// Builds the armory layer and wires two screens to it, then relays later calls and service
// notifications to them. The controller hands ArmoryScreen its surroundings as callbacks, so the
// screen reaches menus, settings and the scene tree through these lambdas. Auction and trade lists
// go to the market, while profile, sale and action results go to the armory. Each forwarder tests
// its screen first, so a call that arrives before this method has run does nothing, or reports
// false for the open check.
void RunController::_build_armory_panel() {
  armory_layer = _add_layer("ArmoryLayer");
  armory_layer->set_pause_mode(PauseMode::Always);
  ArmoryScreen::Deps deps;
  deps.layer = armory_layer;
  // Made at the first opening: a run's start-up builds exactly what it built before.
  deps.make_overlay = [this] {
    UiLayer* overlay = _add_layer("ArmoryComparisonLayer", ARMORY_COMPARISON_DEPTH);
    overlay->set_pause_mode(PauseMode::Always);
    return overlay;
  };
  // These are raw pointers taken once, with ownership staying in services_; replacing either
  // object there later would not reach the screens.
  deps.profile = services_.profile.get();
  deps.online = services_.online.get();
  deps.clock = services_.clock;
  deps.portrait = [this] { return portrait_phone_layout; };
  // Evaluated at each call, so menus may be created or replaced after this point; with no menus
  // the screen gets a default context.
  deps.context = [this] { return menus ? menus->context() : MenuUiKit::MenuContext{}; };
  deps.refresh_status_bars = [this] { MenuUiKit::_refresh_status_bars(tree(), services_.profile.get()); };
  deps.refresh_menu_summary = [this] {
    if (menus) menus->refresh_menu_summary();
  };
  deps.show_help = [this](const std::string& title, const std::string& body, Control* source) {
    if (menus && menus->help) menus->help->show_help(title, body, source);
  };
  // Details and help are closed through their own methods, while the layers are only hidden. The
  // armory's own layer is not in the list, and layers not built yet are skipped.
  deps.leave_other_screens = [this] {
    if (menus && menus->details) menus->details->close_details();
    if (menus && menus->help) menus->help->close_help();
    for (UiLayer* layer : {menu_layer, hero_select_layer, online_layer, settings_layer, social_layer})
      if (layer) layer->hide();
  };
  deps.open_settings = [this] { _open_settings(); };
  deps.defer = [this](std::function<void()> fn) {
    if (tree()) {
      tree()->call_deferred(std::move(fn));
    } else {
      // Without a tree there is no queue, so fn runs before defer returns; callers can't count on
      // it running later.
      fn();
    }
  };
  deps.hero_name = [](int kind) {
    const auto& heroes = HERO_DATA();
    // The sign test must come before the cast, since -1 would turn into a huge index. With three
    // heroes, kinds 0 to 2 are looked up and 3 falls through to "Hero".
    if (kind >= 0 && static_cast<std::size_t>(kind) < heroes.size()) return string_or(heroes[kind], "name", "Hero");
    return std::string("Hero");
  };
  deps.hero_class_label = [this](int kind) { return menus ? menus->hero_class_label(kind) : std::string(); };
  // Must exist before the market, whose Deps take armory.get().
  armory = std::make_unique<ArmoryScreen>(std::move(deps));
  market = std::make_unique<MarketScreen>(MarketScreen::Deps{armory.get(), services_.profile.get(), nullptr, services_.online.get(), [this](std::function<void()> fn) { tree() ? tree()->call_deferred(std::move(fn)) : fn(); }, [this] { return game_state; }, [this](const std::string& m) { _enter_boss_settlement(m); }});
  // The armory needs the market too, so this half of the link is set only once both exist.
  armory->set_build_market([this](Control& parent, bool portrait) { portrait ? market->_build_portrait_armory_market(parent) : market->_build_armory_market(parent); });
  armory->set_fetch_auction([this] { return market->_request_auction(); });
  if (ui_root_) {
    ui_root_->event_observed.connect_forever([this](const UiEvent& e) {
      if (armory) armory->observe_input(e);
    });
  }
}

void RunController::_show_armory() {
  if (armory) armory->_show_armory();
}

void RunController::_tick_armory_comparison_tooltip(double delta) {
  if (armory) armory->_tick_armory_comparison_tooltip(delta);
}

bool RunController::_armory_comparison_open() const { return armory && armory->comparison_open(); }

void RunController::_dismiss_armory_comparison() {
  if (armory) armory->_dismiss_armory_comparison();
}

void RunController::_on_economy_profile_received(const Record& profile) {
  if (armory) armory->_on_economy_profile_received(profile);
}

void RunController::_on_auction_list_received(Record listings) {
  if (market) market->_on_auction_list_received(std::move(listings));
}

void RunController::_on_trade_list_received(Record trades) {
  if (market) market->_on_trade_list_received(std::move(trades));
}

void RunController::_on_economy_action_completed(const std::string& action, const std::string& message, bool success) {
  if (armory) armory->_on_economy_action_completed(action, message, success);
}

void RunController::_on_gear_sale_preview_received(const Record& preview) {
  if (armory) armory->_on_gear_sale_preview_received(preview);
}

void RunController::_on_gear_sale_completed(const Record& result) {
  if (armory) armory->_on_gear_sale_completed(result);
}

}  // namespace vg
