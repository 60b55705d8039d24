/*
 * Runs the debug match from two overlays: a setup card that chooses a starter ability, and an
 * in-run panel that levels, heals and grants fusions. Both are built on first use and then hidden
 * and shown again, so the widgets and their signal connections persist while the texts and lists
 * are refilled on each opening. The setup path ends in the run controller's start call. The in-run
 * path goes from the corner button to a paused tree, and each action there finds its hero afresh
 * from the selected target. The game state is kept in the run controller, and this code changes it
 * directly.
 */
#include "shell/debug_sandbox.h"

#include <algorithm>
#include <cstdio>

#include "abilities/ability_catalog.h"
#include "platform/scene/canvas_layer.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/flow_grid.h"
#include "platform/ui/grid_container.h"
#include "platform/ui/label.h"
#include "platform/ui/option_list.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "presentation/menu_theme.h"
#include "presentation/menu_ui_kit.h"
#include "run/run_controller.h"
#include "run/run_director.h"
#include "run/vorn_class_registry.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

// Changes only an ASCII lowercase first letter, so "rare" becomes "Rare"; an empty word or any
// other first character comes back as it was.
std::string capitalised(std::string word) {
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

// The caller takes ownership and normally hands the label straight to add_child, whose result it
// uses to set the name.
std::unique_ptr<Label> line(const std::string& text, int size, Color color) {
  auto label = std::make_unique<Label>(text);
  label->set_font_size(size);
  label->set_color(color);
  label->set_autowrap(true);
  return label;
}

// An out-of-range kind gives an empty name instead of indexing past the table, which open_setup
// relies on when it looks up the companion.
std::string hero_name(int kind) {
  const auto& rows = RunController::HERO_DATA();
  if (kind < 0 || kind >= static_cast<int>(rows.size())) return "";
  return string_or(rows[static_cast<std::size_t>(kind)], "name", "");
}

// Same bounds rule as hero_name, but it reads the stable "id" field that code compares against,
// not the displayed name.
std::string hero_id(int kind) {
  const auto& rows = RunController::HERO_DATA();
  if (kind < 0 || kind >= static_cast<int>(rows.size())) return "";
  return string_or(rows[static_cast<std::size_t>(kind)], "id", "");
}

}  // namespace

// Keeps a reference to the controller, which must therefore outlive this object. No overlay is
// made here; open_setup and on_run_start do that when first needed.
DebugSandbox::DebugSandbox(RunController& controller) : rc_(controller) {}
DebugSandbox::~DebugSandbox() = default;

// Builds a hidden full-screen layer on its own canvas, at `depth` above the interface layer, and
// returns it for the caller to fill. Needs an existing UI root. The name is reused for the parts,
// so "DebugSetupLayer" also yields "DebugSetupLayerStack" and "DebugSetupLayerPointerBlock".
UiLayer* DebugSandbox::add_overlay(const char* name, int depth) {
  auto* stack = rc_.ui_root()->emplace_child<CanvasLayer>(std::string(name) + "Stack",
                                                           RunController::INTERFACE_DRAW_LAYER + depth);
  auto* layer = stack->emplace_child<UiLayer>();
  layer->set_name(name);
  layer->set_anchors_preset(AnchorPreset::FullRect);
  // The controls overlay is used while the tree is paused, so it has to keep processing then;
  // otherwise its own RESUME button could not respond.
  layer->set_pause_mode(PauseMode::Always);
  MenuUiKit::_screen_backdrop(*layer, 0.86f);
  // Added before the caller's card, so the card comes later in child order and lies above this
  // full-screen control.
  auto* blocker = layer->add_named<Control>(std::string(name) + "PointerBlock");
  blocker->set_anchors_preset(AnchorPreset::FullRect);
  layer->hide();
  return layer;
}

// ---------------------------------------------------------------- setup

std::vector<std::pair<std::string, std::string>> DebugSandbox::starter_entries(int hero_kind) {
  // Each entry is a caption paired with the ability id that start_match later passes on. The
  // signature goes first because open_setup preselects index 0.
  std::vector<std::pair<std::string, std::string>> entries;
  const std::string id = hero_id(hero_kind);
  entries.emplace_back(std::string(id == "rivuvovu" ? "Spore Bloom" : "Signature Shot") + " \u00b7 default",
                       AbilityCatalog::SIGNATURE_ID);
  const std::string class_id = VornClassRegistry::class_id_for_hero(hero_kind);
  const auto& actives = AbilityCatalog::ACTIVE_IDS();
  for (const Record& row : AbilityCatalog::UPGRADES()) {
    const std::string ability = string_or(row, "id", "");
    // The signature already has its entry at the top, so its catalogue row is skipped to avoid
    // listing it twice.
    if (ability.empty() || ability == AbilityCatalog::SIGNATURE_ID) continue;
    // The upgrade table is wider than what a starter may be: a row must also be among the active
    // ids and be allowed for the hero's class.
    if (std::find(actives.begin(), actives.end(), ability) == actives.end()) continue;
    if (!AbilityCatalog::allowed_for_class(ability, class_id)) continue;
    entries.emplace_back(string_or(row, "name", ability) + " \u00b7 " + capitalised(string_or(row, "rarity", "")),
                         ability);
  }
  return entries;
}

// Runs once, from the first open_setup. The hero line and the ability list stay empty here because
// they depend on the selected hero, and open_setup fills them each time. The portrait sizes are
// read now and are not updated on later openings.
void DebugSandbox::build_setup() {
  setup_layer = add_overlay("DebugSetupLayer", SETUP_DEPTH);
  rc_.debug_setup_layer = setup_layer;
  const bool portrait = rc_.portrait_phone_layout;
  auto* center = setup_layer->add_named<CenterBox>("DebugSetupCenter");
  center->set_anchors_preset(AnchorPreset::FullRect);
  center->set_pointer_filter(PointerFilter::Ignore);
  auto* card = center->add_named<PanelBox>("DebugSetupCard");
  card->set_style(MenuTheme::surface(MenuTheme::INK, MenuTheme::LILAC, 28, 24));
  card->set_custom_minimum_size(Vec2(portrait ? 640 : 620, 0));
  auto* column = card->add_named<VBox>("DebugSetupColumn");
  column->set_separation(14);
  auto* title = static_cast<Label*>(column->add_child(line("DEBUG SANDBOX", 34, MenuTheme::GOLD)));
  title->set_name("DebugSetupTitle");
  column->add_child(line("Chapter I at the ten-minute threat level\n10 mixed mobs + final boss \u00b7 AI companion "
                         "\u00b7 no saved rewards",
                         18, MenuTheme::AQUA))
      ->set_name("DebugSetupNote");
  setup_hero_label = static_cast<Label*>(column->add_child(line("", 22, MenuTheme::CREAM)));
  setup_hero_label->set_name("DebugSetupHero");
  column->add_child(MenuUiKit::_section_label("STARTER ACTIVE", MenuTheme::LILAC));
  starter_select = column->add_named<OptionList>("DebugStarterAbility");
  starter_select->set_custom_minimum_size(Vec2(0, portrait ? 62 : 50));
  starter_select->set_font_size(portrait ? 20 : 18);
  starter_select->set_focus_mode(FocusMode::All);
  column->add_child(line("Choose your hero's signature or one active ability. Only your selected attack fires in "
                         "this debug match.",
                         17, MenuTheme::CREAM))
      ->set_name("DebugStarterNote");
  auto* row = column->add_named<HBox>("DebugSetupButtons");
  row->set_separation(14);
  row->set_alignment(BoxAlign::End);
  auto start = MenuUiKit::_make_button("START DEBUG MATCH", true);
  start->set_name("DebugStartMatch");
  start_button = static_cast<Button*>(row->add_child(std::move(start)));
  auto cancel = MenuUiKit::_make_button("CANCEL");
  cancel->set_name("DebugSetupCancel");
  Button* cancel_button = static_cast<Button*>(row->add_child(std::move(cancel)));
  connections_ += start_button->pressed.connect([this] { start_match(); });
  connections_ += cancel_button->pressed.connect([this] { close_setup(); });
  // Keyboard focus cycles through these three controls, so it does not wander to the camp behind
  // the overlay.
  UiRoot::link_focus_ring({starter_select, start_button, cancel_button});
}

bool DebugSandbox::setup_open() const { return setup_layer && setup_layer->visible(); }

void DebugSandbox::open_setup() {
  if (!setup_layer) build_setup();
  const int kind = rc_.selected_hero_kind;
  // Picks the other of the first two heroes: kind 0 gives 1 and kind 1 gives 0. A kind of 2 gives
  // -1, clamped to 0. With a single hero the upper bound is 0, so the companion is that same hero.
  const int other = std::clamp(1 - kind, 0, std::max(0, static_cast<int>(RunController::HERO_DATA().size()) - 1));
  const std::string class_label = VornClassRegistry::class_label(VornClassRegistry::class_id_for_hero(kind));
  char text[256];
  // snprintf cuts an overlong caption at the buffer size instead of writing past it.
  std::snprintf(text, sizeof text, "%s \u00b7 %s\nAI companion: %s", hero_name(kind).c_str(), class_label.c_str(),
                hero_name(other).c_str());
  setup_hero_label->set_text(text);
  starter_select->clear_items();
  for (auto& [caption, id] : starter_entries(kind)) starter_select->add_item(caption, id);
  // The no-signal setter makes this a silent default; -1 means no selection when the list is
  // empty.
  starter_select->set_selected_no_signal(starter_select->item_count() > 0 ? 0 : -1);
  UiRoot* ui = rc_.ui_root();
  // Must be read before focus moves to the starter list below, or closing would return to the
  // overlay's own control instead of the one that had focus.
  setup_return_focus_ = ControlRef(ui ? ui->focus_owner() : nullptr);
  setup_layer->show();
  if (ui) {
    ui->layout();
    ui->set_focus(starter_select);
  }
}

// Focus goes back only if the remembered control still exists and is visible in the tree. The
// reference is then cleared, so a later close cannot reuse it.
void DebugSandbox::close_setup() {
  if (!setup_open()) return;
  setup_layer->hide();
  if (UiRoot* ui = rc_.ui_root()) {
    Control* back = setup_return_focus_.get();
    if (back && back->is_visible_in_tree()) ui->restore_focus(setup_return_focus_);
  }
  setup_return_focus_ = ControlRef();
}

// Reads the choice, hides the card and hands over to the controller. When runs are not allowed it
// returns before touching anything, so the card stays open. The remembered focus is dropped
// without being restored, since a run replaces the camp.
void DebugSandbox::start_match() {
  if (!rc_._runs_allowed()) return;  // the camp says why
  const std::string starter = starter_select ? starter_select->selected_value() : std::string();
  if (setup_layer) setup_layer->hide();
  setup_return_focus_ = ControlRef();
  // The first chapter, shown as chosen in the camp afterwards (never stored).
  rc_.selected_dungeon = 0;
  // Comes after the chapter is set, so the summary is redrawn with the new choice.
  rc_._refresh_menu_summary();
  rc_._start_game(2, rc_.selected_hero_kind, true, starter);
}

// ---------------------------------------------------------------- debug controls

void DebugSandbox::build_controls() {
  // Runs once, from the first sandbox run. The corner button is made only if there is a HUD layer
  // to hold it, so other code must check controls_button before use; the overlay itself is built
  // either way.
  const bool portrait = rc_.portrait_phone_layout;
  if (rc_.hud_layer) {
    auto button = MenuUiKit::_make_button("DEBUG");
    button->set_name("DebugControlsButton");
    button->set_tooltip_text("Pause and grant levels or evolutions");
    button->set_custom_minimum_size(Vec2(150, 52));
    button->set_focus_mode(FocusMode::All);
    controls_button = static_cast<Button*>(rc_.hud_layer->add_child(std::move(button)));
    // The offsets count from the top right corner: left -188 and right -12 make a button 176 wide.
    // Both layouts give it a height of 52, and in landscape its top at 158 leaves a gap of 12
    // below OPTIONS.
    controls_button->set_anchors_preset(AnchorPreset::TopRight);
    // Below the HUD's OPTIONS button (landscape: 98 to 146 from the top), never over it.
    controls_button->set_offsets(-12 - 176, portrait ? 150 : 158, -12, portrait ? 202 : 210);
    controls_button->set_pointer_filter(PointerFilter::Stop);
    controls_button->hide();
    connections_ += controls_button->pressed.connect([this] { open_controls(); });
  }

  controls_layer = add_overlay("DebugControlsLayer", CONTROLS_DEPTH);
  rc_.debug_controls_layer = controls_layer;
  auto* center = controls_layer->add_named<CenterBox>("DebugControlsCenter");
  center->set_anchors_preset(AnchorPreset::FullRect);
  center->set_pointer_filter(PointerFilter::Ignore);
  auto* card = center->add_named<PanelBox>("DebugControlsCard");
  card->set_style(MenuTheme::surface(MenuTheme::INK, MenuTheme::LILAC, 24, 24));
  card->set_custom_minimum_size(Vec2(portrait ? 640 : 900, 0));
  auto* column = card->add_named<VBox>("DebugControlsColumn");
  column->set_separation(12);
  column->add_child(line("DEBUG CONTROLS", 32, MenuTheme::GOLD))->set_name("DebugControlsTitle");
  column->add_child(MenuUiKit::_section_label("TARGET", MenuTheme::LILAC));
  target_select = column->add_named<OptionList>("DebugTarget");
  target_select->set_custom_minimum_size(Vec2(0, portrait ? 62 : 50));
  target_select->set_font_size(portrait ? 20 : 18);
  target_select->set_focus_mode(FocusMode::All);
  // Class limits and owned fusions differ between heroes, so a new target needs a new grant list.
  connections_ += target_select->item_selected.connect([this](int) { refresh_fusions(); });
  auto* row = column->add_named<HBox>("DebugControlsActions");
  row->set_separation(14);
  auto level = MenuUiKit::_make_button("LEVEL UP TARGET", true);
  level->set_name("DebugLevelUpTarget");
  level_up_button = static_cast<Button*>(row->add_child(std::move(level)));
  auto heal = MenuUiKit::_make_button("HEAL PARTY");
  heal->set_name("DebugHealParty");
  Button* heal_button = static_cast<Button*>(row->add_child(std::move(heal)));
  connections_ += level_up_button->pressed.connect([this] { level_up_target(); });
  connections_ += heal_button->pressed.connect([this] { heal_party(); });
  column->add_child(MenuUiKit::_section_label("GRANT EVOLUTION", MenuTheme::LILAC));
  fusion_scroll_ = column->add_named<ScrollArea>("DebugFusionScroll");
  fusion_scroll_->set_follow_focus(true);
  fusion_scroll_->set_custom_minimum_size(Vec2(0, portrait ? 520 : 250));
  // Portrait stacks the grants in one column. Landscape uses three; at the 270 minimum width set
  // in refresh_fusions they take 810 of the card's 900, before spacing. Both containers sit behind
  // the same fusion_list pointer, so the refill code need not know which one it has.
  if (portrait) {
    auto* list = fusion_scroll_->add_named<VBox>("DebugFusionList");
    list->set_separation(10);
    fusion_list = list;
  } else {
    auto* grid = fusion_scroll_->add_named<GridContainer>("DebugFusionList");
    grid->set_columns(3);
    fusion_list = grid;
  }
  status_label = static_cast<Label*>(column->add_child(line("", 18, MenuTheme::AQUA)));
  status_label->set_name("DebugStatus");
  auto resume = MenuUiKit::_make_button("RESUME", true);
  resume->set_name("DebugResume");
  resume->set_h_size_flags(kSizeShrinkEnd);
  resume_button = static_cast<Button*>(column->add_child(std::move(resume)));
  connections_ += resume_button->pressed.connect([this] { close_controls(); });
}

// Call at the start of every run, sandbox or not: a normal run after a sandbox one must hide the
// corner button and any panel left open. A normal run does not build the controls.
void DebugSandbox::on_run_start(bool sandbox) {
  if (sandbox && !controls_layer) build_controls();
  if (controls_button) controls_button->set_visible(sandbox);
  if (controls_layer) controls_layer->hide();
}

bool DebugSandbox::controls_open() const { return controls_layer && controls_layer->visible(); }

// Opens only during active play in a debug run, so it cannot cover another state such as the
// level-up choice. The tree is paused before the lists are filled, and the target list is rebuilt
// each time from the current heroes.
void DebugSandbox::open_controls() {
  if (!controls_layer || !rc_.debug_mode || rc_.game_state != GameState::Playing) return;
  rc_._disable_touch_movement();
  if (rc_.tree()) rc_.tree()->set_paused(true);
  target_select->clear_items();
  for (VornHero* hero : rc_.heroes) {
    if (!hero) continue;
    char text[128];
    std::snprintf(text, sizeof text, "P%d \u00b7 %s%s", hero->player_id, hero->hero_name.c_str(),
                  hero->debug_ai_controlled ? " \u00b7 AI" : "");
    // The player id is stored as text beside the caption; target_hero finds the hero again by
    // comparing that text, so no hero pointer is kept between presses.
    target_select->add_item(text, std::to_string(hero->player_id));
  }
  // Set without a signal because refresh_fusions is called explicitly just below; a signal would
  // build the list twice.
  target_select->set_selected_no_signal(target_select->item_count() > 0 ? 0 : -1);
  status_label->set_text(PAUSED_STATUS);
  refresh_fusions();
  controls_layer->show();
  if (UiRoot* ui = rc_.ui_root()) {
    ui->layout();
    ui->set_focus(target_select);
  }
  // The overlay holds the focus: Tab and the arrows cycle inside it.
  MenuTheme::trap_focus(controls_layer);
}

// Does nothing if the panel is not showing. The tree is resumed only when the debug run is still
// in play, so a pause belonging to another state is left in place.
void DebugSandbox::close_controls() {
  if (!controls_open()) return;
  controls_layer->hide();
  if (rc_.debug_mode && rc_.game_state == GameState::Playing && rc_.tree()) rc_.tree()->set_paused(false);
}

// Returns null when nothing is selected or no current hero has the chosen id, so callers must
// check. If ids were repeated, the first match would win.
VornHero* DebugSandbox::target_hero() const {
  if (!target_select || target_select->selected() < 0) return nullptr;
  const std::string wanted = target_select->selected_value();
  for (VornHero* hero : rc_.heroes)
    if (hero && std::to_string(hero->player_id) == wanted) return hero;
  return nullptr;
}

void DebugSandbox::link_controls_focus() {
  // The ring follows the order on screen: target, level up, heal, open grants, resume. Owned
  // fusions are disabled and left out. Buttons queued for deletion are skipped too, because they
  // remain children of the list until the frame ends.
  std::vector<Control*> ring = {target_select, level_up_button};
  if (Control* heal = controls_layer->find<Button>("DebugHealParty")) ring.push_back(heal);
  for (Control* c : fusion_list->child_controls(false))
    if (auto* b = dynamic_cast<Button*>(c); b && !b->is_disabled() && !b->is_queued_for_deletion()) ring.push_back(b);
  ring.push_back(resume_button);
  UiRoot::link_focus_ring(ring);
}

// Rebuilds the grant buttons for the current target in catalogue order, then relinks the focus
// ring, which would otherwise still point at the old buttons. With no target the list ends up
// empty. Called on opening, on a target change and after each grant attempt.
void DebugSandbox::refresh_fusions() {
  if (!fusion_list) return;
  // A grant by keyboard rebuilds the list under the focus: it comes back to
  // the same place in the list afterwards, not nowhere.
  UiRoot* ui = rc_.ui_root();
  Control* had_focus = ui ? ui->focus_owner() : nullptr;
  // Position of the focused button among the live children, or -1 when focus is outside the list,
  // in which case it is left alone.
  int focused_at = -1;
  if (had_focus && fusion_list->is_ancestor_of(had_focus)) {
    int i = 0;
    for (Control* c : fusion_list->child_controls(false)) {
      if (c->is_queued_for_deletion()) continue;
      if (c == had_focus || c->is_ancestor_of(had_focus)) focused_at = i;
      ++i;
    }
  }
  for (Control* old : fusion_list->child_controls(false)) {
    if (old->is_queued_for_deletion()) continue;
    // A pressed button may be the caller: it goes at the end of the frame.
    old->set_name("");
    // Deletion is deferred, so the old button must leave view at once. Its name was cleared
    // because the replacement takes the same "DebugFusion_" name while both are still children.
    old->hide();
    old->queue_free();
  }
  VornHero* hero = target_hero();
  if (hero) {
    for (const Record& row : AbilityCatalog::FUSIONS()) {
      const std::string id = string_or(row, "id", "");
      if (id.empty() || !AbilityCatalog::allowed_for_class(id, hero->class_id)) continue;
      const bool owned = hero->has_fusion(id);
      const std::string name = string_or(row, "name", id);
      // An owned fusion stays listed with a tick but is disabled, so the list shows what the hero
      // has without offering it twice.
      auto button = MenuUiKit::_make_button(owned ? "\u2713 " + name : name, !owned);
      button->set_name("DebugFusion_" + id);
      button->set_tooltip_text(string_or(row, "description", ""));
      button->set_custom_minimum_size(Vec2(rc_.portrait_phone_layout ? 0 : 270, 52));
      button->set_font_size(19);
      button->set_disabled(owned);
      Button* added = static_cast<Button*>(fusion_list->add_child(std::move(button)));
      // The id is captured by value because `id` ends with this loop pass, long before the press.
      connections_ += added->pressed.connect([this, id] { grant_fusion(id); });
    }
  }
  link_controls_focus();
  // Say the third of five grants was pressed: focused_at is 2 and that button is now disabled, so
  // the search tries 3 and 4, then 1 and 0. If none is open, focus falls to the level-up button,
  // which also serves as the "not found yet" mark in both loops.
  if (focused_at >= 0 && ui) {
    std::vector<Button*> fresh;
    for (Control* c : fusion_list->child_controls(false))
      if (auto* b = dynamic_cast<Button*>(c); b && !b->is_queued_for_deletion()) fresh.push_back(b);
    Control* next = level_up_button;
    // The same place, else the nearest grant still open after it, else before it.
    for (int i = focused_at; i < static_cast<int>(fresh.size()) && next == level_up_button; ++i)
      if (!fresh[std::size_t(i)]->is_disabled()) next = fresh[std::size_t(i)];
    // Clamping to the new length keeps the index valid if the rebuilt list is shorter than the old
    // one.
    for (int i = std::min(focused_at, static_cast<int>(fresh.size())) - 1; i >= 0 && next == level_up_button; --i)
      if (!fresh[std::size_t(i)]->is_disabled()) next = fresh[std::size_t(i)];
    // The new buttons have had no layout yet, so they are placed before one of them takes focus.
    ui->layout();
    ui->set_focus(next);
  }
}

// Checks the id and class again rather than relying on the button, then asks the hero to unlock
// the fusion. Each outcome past those checks writes the status line and rebuilds the list.
DebugSandbox::Grant DebugSandbox::grant_fusion(const std::string& fusion_id) {
  VornHero* hero = target_hero();
  if (!hero || !AbilityCatalog::is_fusion(fusion_id) || !AbilityCatalog::allowed_for_class(fusion_id, hero->class_id))
    return Grant::Refused;
  const Record& row = AbilityCatalog::definition(fusion_id);
  const std::string name = string_or(row, "name", fusion_id);
  char text[256];
  // Taken before the unlock, because afterwards a new fusion and an old one look the same. It also
  // stops the unlock from being called for an owned fusion.
  const bool owned_before = hero->has_fusion(fusion_id);
  const Record requirements = row.contains("requirements") ? row["requirements"] : Record::object();
  const bool unlocked = !owned_before && hero->debug_unlock_fusion(fusion_id, requirements);
  // Only a union the hero gained just now earns its rarity bonus and the word "granted".
  if (owned_before || !unlocked || !hero->has_fusion(fusion_id)) {
    std::snprintf(text, sizeof text, "%s could not be granted to %s.", name.c_str(), hero->hero_name.c_str());
    status_label->set_text(text);
    refresh_fusions();
    // The status text is the same in both cases; only the return value tells them apart.
    return owned_before ? Grant::AlreadyOwned : Grant::Refused;
  }
  // A fifth of the power above 1 becomes the bonus: a power of 1.5 gives 0.1, and a power of 1
  // gives none.
  const double bonus = (AbilityCatalog::power_for(fusion_id) - 1.0) * 0.2;
  for (const FusionRequirement& part : AbilityCatalog::fusion_requirements(fusion_id)) {
    if (!AbilityCatalog::is_active(part.id)) continue;
    hero->fusion_rarity_bonus[part.id] = static_cast<float>(bonus);
    // The signature part also scales the hero's damage, so a bonus of 0.1 multiplies it by 1.1.
    // This compounds, which is why an already owned fusion must not reach this point.
    if (part.id == AbilityCatalog::SIGNATURE_ID) hero->damage *= static_cast<float>(1.0 + bonus);
  }
  std::snprintf(text, sizeof text, "%s granted to %s.", name.c_str(), hero->hero_name.c_str());
  status_label->set_text(text);
  rc_._update_hud();
  refresh_fusions();
  return Grant::Granted;
}

// Sends the target through the ordinary upgrade choice, as if the team had just levelled. The
// panel is hidden directly, not through close_controls, which would resume the tree while the
// state is still Playing.
void DebugSandbox::level_up_target() {
  VornHero* hero = target_hero();
  if (!hero) return;
  controls_layer->hide();  // the world stays paused
  rc_.team_level += 1;
  // Computed from the level just raised, and the essence restarts at zero, so going from 4 to 5
  // leaves an empty bar sized for level 5.
  rc_.essence_needed = RunDirector::xp_needed(rc_.team_level);
  rc_.team_essence = 0.0;
  if (AudioDirector* audio = rc_.services().audio.get()) audio->play_sfx("level_up");
  rc_._set_game_state(GameState::LevelUp);
  if (rc_.hud_layer) rc_.hud_layer->hide();
  // Replaces whatever was queued, so only the target hero gets a choice. It must be set before
  // _show_upgrade_choices runs.
  rc_.upgrade_queue.assign(1, hero);
  if (rc_.tree()) rc_.tree()->set_paused(true);
  if (rc_.level_layer) rc_.level_layer->show();
  rc_._show_upgrade_choices();
}

// Applies to the whole party whatever the target is. Inactive heroes are revived first, then
// everyone is healed to full; the panel stays open and the tree stays paused.
void DebugSandbox::heal_party() {
  for (VornHero* hero : rc_.heroes) {
    if (!hero) continue;
    if (!hero->active) hero->revive(1.0f);
    hero->heal_full();
  }
  status_label->set_text(HEALED_STATUS);
  rc_._update_hud();
}

}  // namespace vg
