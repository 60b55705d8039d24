/*
 * Connects the menu screens and their overlays to the run controller. The build functions create
 * each screen and route its signals back here; handlers then change the controller's selection,
 * save it where needed and call refresh_menu_summary(), which rebuilds the camp's view from the
 * controller and the profile. Screens and overlays are held as plain pointers that stay null until
 * built, so most methods test them first. Version statuses can arrive at any time and are kept
 * until the game is in the menu or on the result screen.
 */
#include "shell/menu_screens.h"

#include <algorithm>

#include "abilities/ability_catalog.h"
#include "platform/scene/canvas_layer.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_root.h"
#include "presentation/menu_theme.h"
#include "run/expedition_chapters.h"
#include "run/run_controller.h"
#include "run/vorn_class_registry.h"
#include "shell/camp_screen.h"
#include "shell/hero_collection.h"
#include "shell/hero_details.h"
#include "shell/menu_help.h"
#include "shell/placeholder_panel.h"
#include "shell/version_gate.h"

namespace vg {

namespace {

// The party special of the pair of hero kinds 0 and 1.
Record bloom_burst() {
  // These values are used only as text on the details sheet, which receives this record as its
  // co-op special.
  return Record{{"id", "bloom_burst"},
                {"name", "Bloom Burst"},
                {"damage_base", 28},
                {"damage_per_team_level", 1.8},
                {"damage_radius", 340}};
}

struct PlaceholderText {
  const char* key;
  const char* title;
  const char* body;
};

// open_placeholder() searches this table by key. open_section() handles "armory" and "social"
// itself, so those two entries are reached only by a direct call to open_placeholder().
constexpr PlaceholderText PLACEHOLDERS[] = {
    {"armory", "Armory",
     "Equip and compare the gear your heroes bring home. The armory opens in a coming update; your gear is kept safe "
     "until then."},
    {"social", "Friends",
     "Add friends, see who is online and trade equipment. The friends screen opens in a coming update."},
    {"party", "Party", "Keep a party between expeditions. The party panel opens in a coming update."},
    {"account", "Profile & account",
     "Sign in to keep your progress across devices. Accounts open in a coming update; your local profile keeps "
     "everything you earn."},
    {"debug", "Debug sandbox",
     "A practice match with an AI companion, endgame mobs and the Chapter I boss. It opens in a coming update."},
};

}  // namespace

MenuScreens::MenuScreens(RunController& controller) : rc_(controller) {}
MenuScreens::~MenuScreens() = default;

// The callbacks test help when they run, not when the context is made, so a screen built before
// build_help() still gets working help buttons. The layout flag and the profile pointer, however,
// are taken at the time of the call. The callbacks capture this, so a context must not be used
// after this object is gone.
MenuUiKit::MenuContext MenuScreens::context() {
  MenuUiKit::MenuContext c;
  c.portrait = rc_.portrait_phone_layout;
  c.profile = rc_.services().profile.get();
  c.show_help = [this](const std::string& title, const std::string& body, Control* source) {
    if (help) help->show_help(title, body, source);
  };
  c.close_help = [this] {
    if (help) help->close_help();
  };
  c.open_settings = [this] { rc_._open_settings(); };
  c.open_section = [this](const std::string& key) { open_section(key); };
  return c;
}

template <class T>
T* MenuScreens::add_overlay(const char* name, int depth) {
  // Each overlay gets a canvas layer of its own, so the stacking follows the depth and not the
  // order of building: the hero details at 220 lie above the help card at 200. The interface tree
  // owns both objects, and the returned pointer is borrowed.
  auto* stack = rc_.ui_root()->emplace_child<CanvasLayer>(std::string(name) + "Stack",
                                                           RunController::INTERFACE_DRAW_LAYER + depth);
  return stack->emplace_child<T>();
}

// Never less than 1, so that hero_count() - 1 is a valid upper bound for the clamps even with an
// empty hero table.
int MenuScreens::hero_count() const { return std::max(1, static_cast<int>(RunController::HERO_DATA().size())); }

// ---------------------------------------------------------------- building

void MenuScreens::build_camp(UiLayer& layer) {
  camp = CampScreen::build(layer, context());
  connections_ += camp->play_pressed.connect([this] { rc_._on_camp_play_pressed(); });
  connections_ += camp->coop_pressed.connect([this] { open_section("online"); });
  connections_ += camp->debug_pressed.connect([this] { rc_._open_debug_setup(); });
  connections_ += camp->change_hero_pressed.connect([this] { show_hero_selection(); });
  connections_ += camp->account_pressed.connect([this] { rc_._open_account_settings(); });
  connections_ += camp->chapter_chosen.connect([this](int chapter) { select_dungeon(chapter); });
  // Fills the new camp with its first data. It has to come after camp is assigned, because the
  // refresh skips the camp while that pointer is null.
  refresh_menu_summary();
}

void MenuScreens::build_hero_collection(UiLayer& layer) {
  heroes = HeroCollection::build(
      layer, context(), VornClassRegistry::class_definitions(),
      [](const std::string& class_id) { return VornClassRegistry::heroes_for_class(class_id); }, hero_count());
  connections_ += heroes->portrait_pressed.connect([this](int kind) { on_hero_portrait_pressed(kind); });
  // The stored selection comes back as it was saved.
  const ProfileStore* profile = rc_.services().profile.get();
  const std::int64_t stored = profile ? profile->selected_hero() : 0;
  // Clamped while still 64 bits wide, so a huge stored value cannot wrap in the cast to int. With
  // two heroes, a stored 7 becomes 1 and -3 becomes 0. The profile itself is not rewritten here.
  rc_.selected_hero_kind = static_cast<int>(std::clamp<std::int64_t>(stored, 0, hero_count() - 1));
  heroes->show_selected(rc_.selected_hero_kind);
  refresh_menu_summary();
}

MenuHelp* MenuScreens::build_help() {
  help = add_overlay<MenuHelp>("MenuHelp", MenuHelp::DEPTH);
  return help;
}

HeroDetails* MenuScreens::build_details() {
  details = add_overlay<HeroDetails>("HeroDetails", HeroDetails::DEPTH);
  return details;
}

PlaceholderPanel* MenuScreens::build_placeholder() {
  placeholder = add_overlay<PlaceholderPanel>("PlaceholderPanel", PlaceholderPanel::DEPTH);
  return placeholder;
}

VersionGate* MenuScreens::build_version_gate() {
  auto* stack = rc_.ui_root()->emplace_child<CanvasLayer>("VersionGateLayerStack",
                                                           RunController::INTERFACE_DRAW_LAYER + VersionGate::DEPTH);
  gate = stack->emplace_child<VersionGate>(rc_.portrait_phone_layout);
  // Asks for the primary control at the moment it is needed, so the answer fits the screen that is
  // showing then.
  gate->fallback_focus = [this] { return primary_control(); };
  connections_ += gate->update_pressed.connect([this] { open_client_update(); });
  connections_ += gate->retry_pressed.connect([this] {
    if (rc_.services().online) rc_.services().online->check_client_version();
  });
  connections_ += gate->continue_pressed.connect([this] { rc_._close_version_gate(); });
  // A status that arrived before the gate existed is applied now.
  const Record current = rc_.services().online ? rc_.services().online->version_status() : pending_version_status_;
  // If the online service has no status record yet, the one kept from an earlier
  // on_version_status_changed() call is used.
  on_version_status_changed(current.is_object() ? current : pending_version_status_);
  return gate;
}

// ---------------------------------------------------------------- camp

void MenuScreens::refresh_status_bars() {
  MenuUiKit::_refresh_status_bars(rc_.tree(), rc_.services().profile.get());
}

void MenuScreens::refresh_menu_summary() {
  const ProfileStore* profile = rc_.services().profile.get();
  const Record& rows = ExpeditionChapters::rows();
  const int count = static_cast<int>(rows.size());
  // The unlocked chapter is kept inside the table: with five chapters, a stored 9 becomes 4.
  // Without a profile, or with an empty table, it is 0.
  const int unlocked = static_cast<int>(
      std::clamp<std::int64_t>(profile ? profile->unlocked_dungeon() : 0, 0, std::max(0, count - 1)));
  // The selection is corrected before the lobby summary and the camp are refreshed, so neither
  // shows a chapter that is locked. The lobby part runs even when there is no camp yet.
  rc_.selected_dungeon = std::clamp(rc_.selected_dungeon, 0, unlocked);
  rc_.screens().refresh_lobby_summary();
  if (!camp) return;
  CampScreen::View view;
  const auto& hero_rows = RunController::HERO_DATA();
  // With an empty hero table the index becomes 0, which the next line rejects, so hero_row keeps
  // its default.
  view.hero_kind = std::clamp(rc_.selected_hero_kind, 0, std::max(0, int(hero_rows.size()) - 1));
  if (view.hero_kind < int(hero_rows.size())) view.hero_row = hero_rows[std::size_t(view.hero_kind)];
  view.chapters = rows;
  view.selected_chapter = rc_.selected_dungeon;
  view.unlocked_chapter = unlocked;
  if (profile) {
    // The floors keep odd profile values off the screen: counts never show below 0 and the best
    // level never below 1.
    view.total_runs = std::max<std::int64_t>(0, int_or(profile->data(), "total_runs", 0));
    view.victories = std::max<std::int64_t>(0, int_or(profile->data(), "victories", 0));
    view.best_level = std::max<std::int64_t>(1, int_or(profile->data(), "best_level", 1));
  }
  view.problems = rc_.data_problems();
  // The service's own policy message is never shown; the client's offline line is.
  view.status = bool_or(rc_.version_status, "reachable", false) ? "" : string_or(rc_.version_status, "message", "");
  view.profile_notice = rc_._camp_profile_notice();
  view.runs_allowed = rc_._runs_allowed();
  camp->refresh(view);
}

void MenuScreens::select_dungeon(int chapter) {
  const ProfileStore* profile = rc_.services().profile.get();
  const std::int64_t unlocked = profile ? profile->unlocked_dungeon() : 0;
  if (chapter < 0 || chapter > unlocked) return;  // a locked chapter is never selected
  // The test above compares only with the profile's unlocked number, which may lie beyond the last
  // chapter; clamp_index() brings the choice back into the table.
  rc_.selected_dungeon = ExpeditionChapters::clamp_index(chapter);
  rc_._apply_dungeon_visual();
  refresh_menu_summary();
}

// Returns to the camp from any screen: closes the overlays, saves the profile, clears the run
// flags, unpauses the tree and leaves only the menu layer showing. Later steps depend on earlier
// ones, so keep the order when adding to it.
void MenuScreens::show_menu() {
  // While a party match is running this call does nothing at all; it goes through only from the
  // menu or the result screen.
  if (rc_.party_match_active && rc_.game_state != GameState::Menu && rc_.game_state != GameState::Result) return;
  if (details) details->close_details();
  if (help) help->close_help();
  if (placeholder) placeholder->close();
  rc_._disable_touch_movement();
  rc_.services().save_profile();
  refresh_status_bars();
  refresh_menu_summary();
  // Must come before replay_pending_version_status() below, which does nothing unless the state is
  // Menu or Result.
  rc_._set_game_state(GameState::Menu);
  rc_.abandoned_party_result = false;
  rc_.build_menu_open = false;
  rc_.debug_mode = false;
  rc_.online_mode = false;
  rc_.party_match_active = false;
  if (rc_.tree()) rc_.tree()->set_paused(false);
  for (UiLayer* layer : {rc_.hero_select_layer, rc_.online_layer, rc_.armory_layer, rc_.settings_layer,
                         rc_.build_layer, rc_.debug_setup_layer, rc_.debug_controls_layer, rc_.hud_layer,
                         rc_.level_layer, rc_.result_layer, rc_.social_layer})
    if (layer) layer->hide();
  if (rc_.menu_layer) rc_.menu_layer->show();
  // A status that came in during a run is applied now and may open the gate. In that case the
  // focus belongs to the gate, so the camp's play button does not take it.
  replay_pending_version_status();
  if (!gate || !gate->is_open()) focus_primary();
}

// Only swaps layers within the menu. Unlike show_menu(), it neither saves the profile nor touches
// the game state or the run flags.
void MenuScreens::show_hero_selection() {
  if (details) details->close_details();
  if (help) help->close_help();
  if (placeholder) placeholder->close();
  refresh_status_bars();
  for (UiLayer* layer : {rc_.menu_layer, rc_.online_layer, rc_.armory_layer, rc_.settings_layer, rc_.social_layer})
    if (layer) layer->hide();
  // The layer has to be visible before focus_primary(), because primary_control() picks its target
  // by which layer shows.
  if (rc_.hero_select_layer) rc_.hero_select_layer->show();
  focus_primary();
}

void MenuScreens::open_section(const std::string& key) {
  if (key == "camp") {
    rc_.show_menu();
  } else if (key == "heroes") {
    show_hero_selection();
  } else if (key == "online") {
    rc_.screens().show_online_lobbies();
  } else if (key == "armory") {
    rc_._show_armory();
  } else if (key == "social") {
    rc_.screens().show_social_hub();
  } else {
    // Any other key is looked up in the placeholder table, and a key that is not there has no
    // effect.
    open_placeholder(key, nullptr);
  }
}

void MenuScreens::open_placeholder(const std::string& key, Control* source) {
  if (!placeholder) return;
  // Without a given source, the control that has the focus now is passed on. It is read before the
  // help card closes, since closing can move the focus.
  if (!source && rc_.ui_root()) source = rc_.ui_root()->focus_owner();
  for (const PlaceholderText& text : PLACEHOLDERS) {
    if (key == text.key) {
      if (help) help->close_help();
      placeholder->open(text.title, text.body, source);
      return;
    }
  }
}

// ---------------------------------------------------------------- heroes

std::string MenuScreens::hero_class_label(int kind) const {
  return VornClassRegistry::class_label(VornClassRegistry::class_id_for_hero(kind));
}

// The first press on a card selects its hero, and a press on the card already selected opens the
// details. The comparison uses the controller's selection and not the card's toggle state, which
// the press itself has just changed.
void MenuScreens::on_hero_portrait_pressed(int kind) {
  if (kind == rc_.selected_hero_kind) {
    // The toggle press must not release the selected card.
    Button* card = heroes ? heroes->card(kind) : nullptr;
    if (card) card->set_pressed_no_signal(true);
    show_hero_details(kind, card);
    return;
  }
  select_hero(kind);
}

// Saves first and changes the selection in memory only after the save worked, so the screens and
// the profile cannot disagree. Returns false only when the save fails. Without a profile the
// choice is kept in memory alone and counts as a success. A kind out of range is clamped to the
// nearest hero.
bool MenuScreens::select_hero(int kind) {
  const int k = std::clamp(kind, 0, hero_count() - 1);
  ProfileStore* profile = rc_.services().profile.get();
  if (profile) {
    const bool saved = profile->transact([k](Record& data) {
      data["selected_hero"] = k;
      return true;
    });
    if (!saved) {
      // The profile kept the old hero; so does every view of it.
      if (heroes) heroes->show_selected(rc_.selected_hero_kind);
      // The press has already toggled the new card, so the views are refreshed on failure too, to
      // go back to the old hero.
      refresh_menu_summary();
      return false;
    }
  }
  rc_.selected_hero_kind = k;
  if (heroes) heroes->show_selected(k);
  refresh_menu_summary();
  return true;
}

// Works out a new snapshot at each opening, so gear changed since the last time is included. The
// gear is that of the hero shown, who need not be the selected one. A kind outside the table gives
// an empty row, and the snapshot then uses its default names.
void MenuScreens::show_hero_details(int kind, Control* source) {
  if (!details) return;
  const auto& rows = RunController::HERO_DATA();
  const Record row = kind >= 0 && kind < int(rows.size()) ? rows[std::size_t(kind)] : Record::object();
  const ProfileStore* profile = rc_.services().profile.get();
  const Record items = profile ? profile->equipped_items_for_hero(kind) : Record::array();
  const Record snapshot = HeroDetails::hero_snapshot(kind, row, items);
  const auto abilities = AbilityCatalog::active_for_class(VornClassRegistry::class_id_for_hero(kind));
  details->show_hero(snapshot, MenuUiKit::_hero_portrait_texture(kind), abilities, bloom_burst(), source);
}

// ---------------------------------------------------------------- version gate

bool MenuScreens::updates_safe_to_present() const {
  // In every other state a run may be going on, which an update notice must not interrupt.
  return rc_.game_state == GameState::Menu || rc_.game_state == GameState::Result;
}

void MenuScreens::on_version_status_changed(const Record& status) {
  // Stored before the test for the gate, so that a status which comes too early can still be
  // applied by build_version_gate() or by a later replay.
  pending_version_status_ = status;
  if (!gate) return;
  gate->apply_status(status, OnlineClient::CLIENT_VERSION, updates_safe_to_present());
}

void MenuScreens::show_version_gate_for_online() {
  if (!gate || !updates_safe_to_present()) return;
  // Read before the status is applied and the gate opens, as both can move the focus. The gate is
  // thus given the control the player came from.
  Control* focused = rc_.ui_root() ? rc_.ui_root()->focus_owner() : nullptr;
  const Record status = rc_.services().online ? rc_.services().online->version_status() : pending_version_status_;
  on_version_status_changed(status);
  gate->open(focused);
}

void MenuScreens::close_version_gate() {
  if (gate) gate->close();
}

void MenuScreens::open_client_update() {
  if (!updates_safe_to_present()) return;
  Services& services = rc_.services();
  // Saved first, because the reload requested below replaces the running page and whatever was
  // held only in memory would be lost.
  services.save_profile();
  if (services.web && services.web->update_bridge_available()) {
    services.web->request_update_reload();
    return;
  }
  const std::string link = gate ? gate->update_link() : std::string();
  // Only an absolute https link is handed to the system's link handler; never a shell.
  if (VersionGate::safe_update_link(link) && services.open_url) services.open_url(link);
}

void MenuScreens::replay_pending_version_status() {
  // A status that is not an object means that none has arrived yet, so there is nothing to replay.
  if (!updates_safe_to_present() || !pending_version_status_.is_object()) return;
  on_version_status_changed(pending_version_status_);
}

// ---------------------------------------------------------------- focus

Control* MenuScreens::primary_control() const {
  // The hero screen is tested first, and without a card for the selected hero the search goes on
  // to the camp. When neither layer shows, as during a run, the result is null and the focus stays
  // where it is.
  if (rc_.hero_select_layer && rc_.hero_select_layer->visible() && heroes) {
    if (Button* card = heroes->card(rc_.selected_hero_kind)) return card;
  }
  if (rc_.menu_layer && rc_.menu_layer->visible() && camp) return camp->play_button;
  return nullptr;
}

void MenuScreens::focus_primary() {
  Control* primary = primary_control();
  if (primary && rc_.ui_root()) {
    // A screen that has just been shown may not have its positions yet. Laying it out first lets
    // the hero list, which follows the focus, scroll to the right card.
    rc_.ui_root()->layout();
    rc_.ui_root()->set_focus(primary);
  }
}

void MenuScreens::trap_overlay_focus() {
  // A dialog opened over the screens (the leave confirmation) holds the focus
  // itself: the screen below never takes it back while the dialog shows.
  if (UiRoot* ui = rc_.ui_root()) {
    // Walks from the focused control up through its parents and stops the whole method at the
    // first visible window.
    for (Control* c = ui->focus_owner(); c; c = c->parent_control())
      if (c->is_window() && c->is_visible_in_tree()) return;
  }
  // Only the first open overlay in this chain is trapped. The help card needs no branch, as its
  // "Got it" button is its own neighbour in each direction; the settings branch steps aside while
  // help is open, so that it does not pull the focus out of the card.
  if (details && details->is_open()) {
    MenuTheme::trap_focus(details);
  } else if (placeholder && placeholder->is_open()) {
    MenuTheme::trap_focus(placeholder);
  } else if (gate && gate->is_open()) {
    MenuTheme::trap_focus(gate);
  } else if (rc_.settings_layer && rc_.settings_layer->visible() && !(help && help->is_open())) {
    MenuTheme::trap_focus(rc_.settings_layer);
  }
}

// Closes at most one overlay per call, in a fixed order: gate, details, placeholder, help. The
// result tells the caller whether an open overlay was found, so a back press can be passed on when
// it was not. The settings layer is not handled here.
bool MenuScreens::close_topmost_overlay() {
  if (gate && gate->is_open()) {
    rc_._close_version_gate();
    return true;
  }
  if (details && details->is_open()) {
    details->close_details();
    return true;
  }
  if (placeholder && placeholder->is_open()) {
    placeholder->close();
    return true;
  }
  if (help && help->is_open()) {
    help->close_help();
    return true;
  }
  return false;
}

}  // namespace vg
