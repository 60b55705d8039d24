/*
 * Builds the in-run build screen anew on each opening, and carries a leave request from the
 * confirmation to the end of the run. The state of the run sits in the controller; this class adds
 * just the dialog pointer and its signal connections. Leaving goes from request to dialog to
 * confirmation, and from there either straight to the end of the run or, for a party match,
 * through an answer from the service. build_dialog has to run first, since without a dialog a
 * request shows nothing.
 */
#include "run/run_build_menu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "abilities/ability_catalog.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/ui_root.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/run_hud.h"
#include "run/run_controller.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

using P = RunPalette;
constexpr const char* DOT = "  \u2022  ";

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 may have. The text is changed byte by byte, not by whole UTF-8 characters.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Rounds up so that a living hero with 0.2 health reads 1 and not 0. NaN and infinity give 0, and
// the clamp keeps the cast in range: -3.5 becomes 0.
long long rounded_up(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<long long>(std::clamp(std::ceil(value), 0.0, 999999999.0));
}

Label* text_label(Control& parent, const char* name, const std::string& text, int size, Color color) {
  auto* label = parent.add_named<Label>(name, text);
  label->set_font_size(size);
  label->set_color(color);
  label->set_pointer_filter(PointerFilter::Ignore);
  return label;
}

}  // namespace

RunBuildMenu::RunBuildMenu(RunController& run) : run_(run) {}
RunBuildMenu::~RunBuildMenu() = default;

// ---------------------------------------------------------------- the menu

void RunBuildMenu::open() {
  RunController& c = run_;
  if (c.game_state != GameState::Playing || c.build_menu_open) return;
  c._disable_touch_movement();
  c.build_menu_open = true;
  // Only an offline run stops; an online match goes on under the menu.
  if (!c.online_mode && c.tree()) c.tree()->set_paused(true);
  UiLayer* layer = c.build_layer;
  if (!layer) return;

  // The cards are rebuilt on each opening, so health, kills and levels are those of that moment
  // and do not follow an online match while the menu stays up.
  for (Control* child : layer->child_controls(false)) layer->remove_child(child);
  auto* dim = layer->add_named<ColorRect>("BuildDim", Color(0.02f, 0.08f, 0.11f, 0.9f));
  dim->set_anchors_preset(AnchorPreset::FullRect);
  auto* center = layer->add_named<CenterBox>("BuildCenter");
  center->set_anchors_preset(AnchorPreset::FullRect);
  auto* panel = center->add_named<PanelBox>("BuildPanel");
  panel->set_style(MenuUiKit::_panel_style(P::PANEL_DARK, P::MINT, 22, 2, c.portrait_phone_layout ? 22 : 28));
  auto* column = panel->add_named<VBox>("BuildColumn");
  column->set_separation(14);
  auto* title = text_label(*column, "BuildTitle", TITLE, 34, P::CREAM);
  title->set_align(HAlign::Center);
  auto* hint = text_label(*column, "BuildHint", c.online_mode ? ONLINE_HINT : OFFLINE_HINT, 17, P::MUTED);
  hint->set_align(HAlign::Center);

  // The casts give both branches of the choice one type. The spacing is then set through
  // BoxContainer, so whatever box is used here must derive from it.
  Control* cards = c.portrait_phone_layout ? static_cast<Control*>(column->add_named<VBox>("BuildCards"))
                                           : static_cast<Control*>(column->add_named<HBox>("BuildCards"));
  static_cast<BoxContainer*>(cards)->set_separation(16);
  for (const VornHero* hero : c.heroes)
    if (hero) cards->add_child(make_build_card(*hero));

  auto* actions = column->add_named<HBox>("BuildActions");
  actions->set_separation(18);
  actions->set_alignment(BoxAlign::Center);
  auto resume = MenuUiKit::_make_button("RESUME", true);
  resume->set_name("BuildResumeButton");
  resume->set_focus_mode(FocusMode::All);
  // The button handlers hold a bare pointer to this object, so it must outlive any press of these
  // buttons.
  resume->pressed.connect_forever([this] { close(); });
  // The unique_ptr is moved away here, so the pointer that add_child returns is kept for the focus
  // call at the end.
  auto* resume_button = static_cast<Button*>(actions->add_child(std::move(resume)));
  // Settings during a run, reachable by keys and pad like every other choice.
  auto options = MenuUiKit::_make_button("OPTIONS");
  options->set_name("BuildOptionsButton");
  options->set_tooltip_text("Settings and account");
  options->set_focus_mode(FocusMode::All);
  options->pressed.connect_forever([this] { open_options(); });
  actions->add_child(std::move(options));
  auto leave = MenuUiKit::_make_button("LEAVE GAME");
  leave->set_name("BuildLeaveGameButton");
  leave->set_tooltip_text(LEAVE_TOOLTIP);
  leave->set_focus_mode(FocusMode::All);
  leave->pressed.connect_forever([this] { request_leave_confirmation(); });
  actions->add_child(std::move(leave));
  // Three choices side by side fit the phone's width only a little narrower.
  if (c.portrait_phone_layout)
    for (Control* action : actions->child_controls(false)) action->set_custom_minimum_size(Vec2(196, 62));

  layer->show();
  c._focus_primary_control(layer, resume_button);
}

// The leaving paths call this without asking whether the menu is open, so each step must also hold
// for a closed menu.
void RunBuildMenu::close() {
  RunController& c = run_;
  c.build_menu_open = false;
  if (c.build_layer) c.build_layer->hide();
  if (UiRoot* root = c.ui_root()) {
    // Focus is dropped only when it lies inside the layer just hidden; otherwise an unseen button
    // could keep it. A focus elsewhere is left alone.
    Control* focus = root->focus_owner();
    if (focus && c.build_layer && c.build_layer->is_ancestor_of(focus)) root->set_focus(nullptr);
  }
  // The pause is worked out again from the state rather than simply switched off, because
  // something other than this menu may still call for it. The open flag is cleared above, before
  // that question is asked.
  if (c.game_state == GameState::Playing && c.tree()) c.tree()->set_paused(c._state_pauses_tree());
}

void RunBuildMenu::open_options() {
  RunController& c = run_;
  if (c.game_state != GameState::Playing && c.game_state != GameState::PostBossLoot) return;
  // With the settings or the leave dialog already up the call is dropped, so no second layer is
  // stacked on them.
  if (c.layer_shows(c.settings_layer) || dialog_open()) return;
  // The menu closes first, so that its focus is released before the settings open.
  if (c.build_menu_open) close();
  c._open_settings();
}

// Reads the hero once and returns a finished card that the caller owns until it is added to a
// parent. Player 1 gets mint, any other id gold.
std::unique_ptr<Control> RunBuildMenu::make_build_card(const VornHero& hero) const {
  const Color accent = hero.player_id == 1 ? P::MINT : P::GOLD;
  auto card = std::make_unique<PanelBox>();
  card->set_name("BuildCard_P" + std::to_string(hero.player_id));
  card->set_style(MenuUiKit::_panel_style(P::PANEL_MID, accent.with_alpha(0.8f), 18, 2, 16));
  auto* column = card->add_named<VBox>("CardColumn");
  column->set_separation(12);
  auto* header = column->add_named<HBox>("CardHeader");
  header->set_separation(14);
  header->add_child(MenuUiKit::_make_hero_portrait(hero.hero_kind, Vec2(62, 62)));
  char title[192];
  // A hero at 41.3 of 120 health reads "42 / 120 HP". snprintf cuts text that exceeds the buffer,
  // and since the name comes before the figures, a very long name would cost the figures first.
  std::snprintf(title, sizeof title, "P%d%s%s\n%lld / %lld HP%s%d KILLS", hero.player_id, DOT,
                upper(hero.hero_name).c_str(), rounded_up(hero.health), rounded_up(hero.max_health), DOT, hero.kills);
  auto* heading = text_label(*header, "CardTitle", title, 19, accent);
  heading->set_v_size_flags(kSizeShrinkCenter);

  // Both inventories are split with this one list, and build_inventory_text consults it again to
  // label the rows.
  const auto& active_ids = RunController::ACTIVE_ABILITY_IDS();
  const auto actives = hero.active_inventory(active_ids);
  const auto passives = hero.passive_inventory(active_ids);
  const bool portrait = run_.portrait_phone_layout;
  char active_heading[96], passive_heading[96];
  // Both formats share the same arguments, so they must take two integers in this order. Both must
  // also begin with ACTIVE, which build_inventory_text tests to tell the columns apart.
  std::snprintf(active_heading, sizeof active_heading,
                portrait ? "ACTIVE  %d/%d" : "ACTIVE ABILITIES  %d/%d  \u2022  SIGNATURE INCLUDED",
                static_cast<int>(actives.size()), RunController::MAX_ACTIVE_ABILITIES);
  std::snprintf(passive_heading, sizeof passive_heading, portrait ? "PASSIVE  %d/%d" : "PASSIVE ABILITIES  %d/%d",
                static_cast<int>(passives.size()), RunController::MAX_PASSIVE_ABILITIES);
  auto* columns = column->add_named<HBox>("CardInventories");
  columns->set_separation(14);
  columns->add_child(build_inventory_text(active_heading, actives, hero));
  columns->add_child(build_inventory_text(passive_heading, passives, hero));
  return card;
}

std::unique_ptr<Control> RunBuildMenu::build_inventory_text(const std::string& heading,
                                                           const std::vector<std::string>& ids,
                                                           const VornHero& hero) const {
  const bool portrait = run_.portrait_phone_layout;
  auto column = std::make_unique<VBox>();
  // The heading also decides the kind of column: rfind from position 0 is a starts-with test, and
  // any heading that does not start with ACTIVE counts as passive.
  column->set_name(heading.rfind("ACTIVE", 0) == 0 ? "ActiveColumn" : "PassiveColumn");
  column->set_separation(8);
  column->set_custom_minimum_size(Vec2(portrait ? 300 : 262, 0));
  column->set_h_size_flags(kSizeExpandFill);
  text_label(*column, "Heading", heading, 14, heading.rfind("ACTIVE", 0) == 0 ? P::MINT : P::GOLD);
  // One placeholder stands for a wholly empty column; beside owned abilities, free slots show only
  // in the heading's count.
  if (ids.empty()) {
    text_label(*column, "EmptySlot", EMPTY_SLOT, 15, P::MUTED);
    return column;
  }
  const auto& active_ids = RunController::ACTIVE_ABILITY_IDS();
  for (const std::string& id : ids) {
    const Record definition = RunHud::ability_definition(id);
    const bool fusion = hero.has_fusion(id);
    const auto level_it = hero.fusion_levels.find(id);
    // A fusion shows its own level when it has an entry in fusion_levels. A fusion without one,
    // like an ordinary ability, shows the upgrade level.
    const int level = fusion && level_it != hero.fusion_levels.end() ? level_it->second : hero.get_upgrade_level(id);
    const bool active = std::find(active_ids.begin(), active_ids.end(), id) != active_ids.end();
    // Fusion outranks the other two kinds, in word and colour alike, so a fused active ability
    // appears in violet within the active column.
    const char* kind = fusion ? "FUSION" : (active ? "ACTIVE" : "PASSIVE");
    const Color color = fusion ? P::VIOLET : (active ? P::MINT : P::GOLD);
    auto* row = column->add_named<PanelBox>("Ability_" + id);
    row->set_style(MenuUiKit::_panel_style(color.with_alpha(0.08f), color.with_alpha(0.72f), 12, 1, 5));
    row->set_tooltip_text(string_or(definition, "description", ""));
    auto* line = row->add_named<HBox>("AbilityLine");
    line->set_separation(10);
    line->add_child(MenuUiKit::_make_icon_tile(MenuUiKit::_ability_icon_id(id, &hero), Vec2(44, 44), color));
    // The signature ability's name depends on the hero, so it does not come from the definition.
    // Other abilities fall back to their id when the definition has no name.
    const std::string name =
        id == AbilityCatalog::SIGNATURE_ID ? AbilityCatalog::signature_name_for(&hero) : string_or(definition, "name", id);
    char text[256];
    std::snprintf(text, sizeof text, "%s\n%s%sLV %d", upper(name).c_str(), kind, DOT, level);
    auto* label = text_label(*line, "AbilityText", text, 15, P::CREAM);
    label->set_ellipsis(true);
    label->set_h_size_flags(kSizeExpandFill);
    label->set_v_size_flags(kSizeShrinkCenter);
  }
  return column;
}

// ---------------------------------------------------------------- leaving

bool RunBuildMenu::active_party_match_needs_exit() const {
  const OnlineClient* online = run_.services().online.get();
  if (!online) return false;
  const Record& party = online->persistent_party();
  if (!party.is_object() || party.empty()) return false;
  // Both signs are needed: a party that still carries a match id under another status does not
  // count.
  if (string_or(party, "active_match_id", "").empty() || string_or(party, "status", "") != "in_match") return false;
  const Record account = online->account_metadata();
  // The account's id may stand under either key; account_id is tried first.
  std::string local = string_or(account, "account_id", "");
  if (local.empty()) local = string_or(account, "id", "");
  const auto members = party.find("members");
  if (members != party.end() && members->is_array()) {
    for (const Record& member : *members) {
      // The first entry with the local id decides. Only a ready flag that is really true means no
      // exit is needed; a false, missing or non-boolean flag means it is.
      if (!member.is_object() || string_or(member, "account_id", "") != local) continue;
      const auto ready = member.find("ready");
      return !(ready != member.end() && ready->is_boolean() && ready->get<bool>());
    }
  }
  // Without a member list, or when the list does not name the local account, the match still
  // counts as open.
  return true;
}

bool RunBuildMenu::has_active_game_to_leave() const {
  const GameState state = run_.game_state;
  // States not listed here, Result among them, count only if the client still has a match id or
  // the party match needs an exit.
  for (GameState s : {GameState::Playing, GameState::LevelUp, GameState::PostBossLoot, GameState::PostBossSaving,
                      GameState::BossSettling})
    if (state == s) return true;
  const OnlineClient* online = run_.services().online.get();
  if (online && !online->current_match_id().empty()) return true;
  return active_party_match_needs_exit();
}

bool RunBuildMenu::shared_game() const {
  const OnlineClient* online = run_.services().online.get();
  return run_.online_mode || (online && !online->current_match_id().empty()) || active_party_match_needs_exit();
}

std::string RunBuildMenu::confirmation_text() const {
  // Either party sign picks the party text; a shared game without one gets the text that does not
  // mention a party.
  if (shared_game()) return run_.party_match_active || active_party_match_needs_exit() ? TEXT_PARTY : TEXT_SHARED;
  return TEXT_SOLO;
}

// Each call adds a dialog to the layer and points dialog_ at it. Without the layer dialog_ stays
// as it was, and the other dialog methods accept a null pointer.
void RunBuildMenu::build_dialog() {
  UiLayer* layer = run_.party_abandon_dialog;
  if (!layer) return;
  auto* dialog = layer->add_named<Dialog>("LeaveGameDialog", "LEAVE GAME", "CANCEL");
  dialog->set_anchors_preset(AnchorPreset::FullRect);
  dialog->hide();
  dialog_ = dialog;
  connections_ += dialog->confirmed.connect([this] {
    // The layer is hidden before confirm_leave, which can fail at once and show the dialog again
    // with the retry text; hiding it afterwards would cover that up.
    if (run_.party_abandon_dialog) run_.party_abandon_dialog->hide();
    confirm_leave();
  });
  connections_ += dialog->canceled.connect([this] {
    if (run_.party_abandon_dialog) run_.party_abandon_dialog->hide();
    run_.leave_dialog_took_back_ = true;
  });
}

bool RunBuildMenu::dialog_open() const { return dialog_ && dialog_->is_open(); }

// The result tells the caller whether there was a dialog to cancel.
bool RunBuildMenu::dismiss_dialog() {
  if (!dialog_open()) return false;
  dialog_->close(false);
  return true;
}

void RunBuildMenu::show_dialog(const std::string& text) {
  if (!dialog_ || !run_.party_abandon_dialog) return;
  run_.party_abandon_dialog->show();
  // Read before popup and grab_focus move the focus; afterwards the control the player came from
  // could no longer be found.
  Control* source = run_.ui_root() ? run_.ui_root()->focus_owner() : nullptr;
  dialog_->popup(DIALOG_TITLE, text, source);
  // The safe choice first: Enter, Enter never leaves the run by accident.
  if (Button* cancel = dialog_->cancel_button()) cancel->grab_focus();
}

void RunBuildMenu::request_leave_confirmation() {
  if (run_.game_leave_pending || !has_active_game_to_leave()) return;
  show_dialog(confirmation_text());
}

void RunBuildMenu::confirm_leave() {
  RunController& c = run_;
  // Checked again because an online game runs on behind the dialog and may have ended since the
  // question was put.
  if (c.game_leave_pending || !has_active_game_to_leave()) return;
  OnlineClient* online = c.services().online.get();
  if (c.party_match_active || active_party_match_needs_exit()) {
    // Pending before the call: a second press while the answer travels does nothing.
    c.game_leave_pending = true;
    // A request that cannot be sent is answered on the spot through the same handler as a real
    // refusal. The pending flag must be set by then, or the handler would ignore the call.
    if (!online || !online->abandon_party_expedition()) {
      on_abandon_answer(c.online_status_message_.empty() ? OnlineClient::OFFLINE_MESSAGE : c.online_status_message_,
                        false);
    }
    return;
  }
  if (c.online_mode && online) online->leave_lobby();
  c._close_settings();
  // Closed before the run ends, because close() works out the pause only while the state is still
  // Playing.
  close();
  c._end_run(false);
}

void RunBuildMenu::on_abandon_answer(const std::string& message, bool success) {
  RunController& c = run_;
  if (!c.game_leave_pending) return;  // not ours, or already answered
  c.game_leave_pending = false;
  // The run goes on after a failure. The pending flag is already cleared, so the player can
  // confirm again.
  if (!success) {
    show_dialog(RETRY_PREFIX + message);
    return;
  }
  // The run may reach its result while the request travels. It must not be ended a second time, so
  // only the button's text changes.
  if (c.game_state == GameState::Result) {
    if (Button* back = c.result_layer ? c.result_layer->find<Button>("ReturnButton") : nullptr)
      back->set_text("RETURN TO PARTY");
    return;
  }
  c._close_settings();
  close();
  // Set before _end_run so that the flag is in place for whatever that call does.
  c.abandoned_party_result = true;
  c._end_run(false);
}

}  // namespace vg
