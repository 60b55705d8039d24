/*
 * Drives an expedition from the camp menu to the result screen, solo or online. start_up builds
 * world, interface and signal handlers in a fixed order; after that frame_update serves menus,
 * overlays and input gating per drawn frame, while fixed_tick advances the simulation. Most work
 * is delegated to helpers built with a reference to this controller, whose public fields are the
 * state they share. game_state decides which part of each loop runs and, through _set_game_state,
 * whether the tree is paused. A new run goes through _start_game, which clears the old world
 * before it resets counters, seeds loot and spawns heroes.
 */
#include "run/run_controller.h"
#include "run/run_build_menu.h"
#include "run/run_checkpoint_driver.h"
#include "run/run_loot.h"
#include "run/run_director.h"
#include "run/hero_ability_hooks.h"
#include "run/vorn_hero.h"
#include "run/vorn_touch_movement_controller.h"
#include "run/run_end.h"
#include "run/boss_encounter.h"
#include "run/boss_settlement.h"
#include "run/arena_ground.h"
#include "run/coop_session.h"
#include "run/shared_world_handlers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "abilities/ability_catalog.h"
#include "loot/vorn_item_factory.h"
#include "online/online_client.h"
#include "platform/core/hash.h"
#include "platform/core/log.h"
#include "platform/render/canvas.h"
#include "platform/render/world_view.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/label.h"
#include "platform/ui/option_list.h"
#include "platform/ui/panel.h"
#include "platform/ui/style_box.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/ability_vfx.h"
#include "presentation/missing_art.h"
#include "presentation/run_hud.h"
#include "run/arena_environment.h"
#include "run/canvas_decision.h"
#include "run/expedition_chapters.h"
#include "run/level_up_round.h"
#include "run/render_quality_policy.h"
#include "run/team_progression.h"
#include "run/vorn_class_registry.h"
#include "run/world_camera_node.h"
#include "loot/vorn_item_catalog.h"
#include "presentation/menu_theme.h"

namespace vg {
namespace {

// Mark left on a control once its font has been enlarged. Without it a second sweep over the same
// subtree would multiply the size again.
constexpr const char* PHONE_TEXT_SCALED = "phone_text_scaled";

// Labels, every kind of button (check boxes, switches and selectors are
// buttons too), single-line text fields and number fields.
bool is_text_control(const Node* node) {
  // Labels and buttons are matched by dynamic_cast, so derived widgets count as well. The two
  // entry fields are matched by the exact theme kind string, so a field with another kind is not
  // enlarged.
  auto* c = dynamic_cast<const Control*>(node);
  if (!c) return false;
  if (dynamic_cast<const Label*>(c) || dynamic_cast<const Button*>(c)) return true;
  const std::string kind = c->theme_kind();
  return kind == "TextEntry" || kind == "NumberField";
}

// Reads a chapter colour written as hex text. A missing key returns the fallback directly, and the
// parser is handed the same fallback for text it has to judge itself.
Color chapter_color(const Record& row, const char* key, Color fallback) {
  auto text = get_string(row, key);
  if (!text) return fallback;
  return Color::hex(*text, fallback);
}

}  // namespace

// ---------------------------------------------------------------- tables

std::vector<Record> RunTuning::_chapter_definitions() {
  // Works on a copy of each row, because the chapter table is shared and the texture entry belongs
  // only to the list built here.
  std::vector<Record> out;
  for (const auto& row : ExpeditionChapters::rows()) {
    Record copy = row;
    // The ground index is forced into 0 to 2: a row with 7 gets picture 2, one with -1 or no entry
    // gets picture 0. _apply_dungeon_visual clamps the same way, so a new ground picture needs
    // both places changed.
    const int ground = static_cast<int>(std::clamp<std::int64_t>(int_or(row, "ground", 0), 0, 2));
    copy["texture"] = std::string(ArenaGround::picture(ground));
    out.push_back(std::move(copy));
  }
  return out;
}

// Built on the first call and kept for the life of the process. The returned reference stays
// valid, but a chapter table that changes after that first call is not picked up here.
const Record& RunTuning::DUNGEONS() {
  static const Record rows = [] {
    Record r = Record::array();
    for (auto& row : _chapter_definitions()) r.push_back(std::move(row));
    return r;
  }();
  return rows;
}

const std::vector<Record>& RunTuning::HERO_DATA() {
  static const std::vector<Record> rows = VornClassRegistry::hero_definitions();
  return rows;
}

const std::vector<std::string>& RunTuning::ACTIVE_ABILITY_IDS() { return AbilityCatalog::ACTIVE_IDS(); }
const std::vector<Record>& RunTuning::UPGRADES() { return AbilityCatalog::UPGRADES(); }
const std::vector<Record>& RunTuning::FUSIONS() { return AbilityCatalog::FUSIONS(); }

// ---------------------------------------------------------------- life

RunController::RunController(Services& services)
    : Node2D("Main"),
      services_(services),
      run_loot_(std::make_unique<RunLoot>(*this, services)),
      checkpoint_driver_(std::make_unique<RunCheckpointDriver>(*this, services)),
      team_progression_(std::make_unique<TeamProgression>(*this)),
      level_up_round_(std::make_unique<LevelUpRound>(*this)),
      run_end_(std::make_unique<RunEnd>(*this, services)),
      boss_encounter_(std::make_unique<BossEncounter>(*this, services)),
      boss_settlement_(std::make_unique<BossSettlement>(*this, services)),
      shared_world_(std::make_unique<SharedWorldHandlers>(*this)),
      coop_(std::make_unique<CoopSession>(*this)),
      ground_(std::make_unique<ArenaGround>(*this)),
      build_menu_(std::make_unique<RunBuildMenu>(*this)) {}

// Defined in this source file because the helpers held by unique_ptr are complete types here,
// through the includes above; deleting them needs that.
RunController::~RunController() = default;

// started_ keeps the world and interface from being built twice when start_up was already called
// directly or when ready runs again.
void RunController::ready() {
  if (!started_) start_up();
}

void RunController::process(double delta) {
  frame_update(delta);
  if (teammate_indicator && ui_root_) teammate_indicator->area_size = ui_root_->viewport_size();
  // The batches glide by where the frame stands between two ticks, once this frame's ticks have run.
  if (tree() && mob_batch_renderer) {
    // Deferred work can run after this node has left the tree, so the inner lambda asks for tree()
    // again instead of relying on the check outside.
    tree()->call_deferred(*this, [this] {
      if (tree()) mob_batch_renderer->set_interpolation_fraction(static_cast<float>(tree()->fixed_step().fraction()));
    });
  }
}

// The simulation step comes first, so the presentation is synchronised with the state of this tick
// and not the one before.
void RunController::physics_process(double delta) {
  fixed_tick(delta);
  _sync_presentation();
}

bool RunController::tree_paused() const { return tree() && tree()->paused(); }

// One-time setup whose numbered steps depend on each other: the layout is decided before anything
// reads portrait_phone_layout, the world and interface exist before signals can reach them, and
// the menu is shown once its handlers are connected.
void RunController::start_up() {
  started_ = true;
  // 1. The controller keeps running while the tree is paused.
  set_pause_mode(PauseMode::Always);
  // 2. Solo runs are not reproducible: the process-wide generator follows the clock.
  if (services_.clock) {
    // The shift binds tighter than the exclusive or, so the wall clock is moved up 20 bits before
    // mixing. With a monotonic value of 5 and a wall clock of 1 the seed is 1048576 xor 5, which
    // is 1048581.
    const std::uint64_t now = static_cast<std::uint64_t>(services_.clock->monotonic_us()) ^
                              static_cast<std::uint64_t>(services_.clock->unix_ms()) << 20;
    services_.random.seed(now);
    // The offer generator gets a seed that differs from the main one by a constant, so level-up
    // offers do not start from the same seed as the rest of the run's random draws.
    offer_rng.seed(now ^ 0x6f666665ULL);
  }
  // A table that failed to load but gives no summary is still reported, by its path.
  // data_problems_ is only a list of messages; whether a run may start is worked out afresh in
  // _runs_refused_reason.
  for (const auto* report : {&ExpeditionChapters::last_report(), &VornClassRegistry::last_report()}) {
    if (!report->ok) data_problems_.push_back(report->summary().empty() ? report->path + ": not loaded" : report->summary());
  }
  // Without a sound gear catalogue and ability scopes a run would make items
  // and builds that nothing can check: say so, and runs stay off.
  if (!VornItemCatalog::usable())
    for (const auto& problem : VornItemCatalog::problems()) data_problems_.push_back("Gear catalogue: " + problem);
  // Without its pictures a run plays with invisible sprites: say so beside the data problems.
  if (!services_.resource_dir.empty()) {
    const std::string art = MissingArt::report(services_.resource_dir);
    if (!art.empty()) data_problems_.push_back(art);
  }
  if (const std::string scopes = AbilityCatalog::scopes_problem(); !scopes.empty())
    data_problems_.push_back("Ability scopes: " + scopes);
  if (services_.profile) {
    // Counting at least one hero keeps the upper bound at 0 or more, since std::clamp is undefined
    // when the upper bound lies below the lower. With 5 heroes a saved selection of 9 becomes 4;
    // with an empty hero table the selection is 0.
    const int heroes_known = std::max(1, static_cast<int>(HERO_DATA().size()));
    selected_hero_kind = static_cast<int>(std::clamp<std::int64_t>(services_.profile->selected_hero(), 0, heroes_known - 1));
  }
  // 3. The canvas comes before every builder: they read the layout.
  _configure_phone_canvas();
  // 4. Render quality, then its notification (before the game root connects its own).
  _apply_render_quality();
  if (services_.settings)
    link(services_.settings->setting_changed, "setting_changed", "_on_render_setting_changed",
         [this](std::string key, Record value) { _on_render_setting_changed(key, value); });
  // 5-6.
  _build_world();
  _build_interface();
  _connect_run_handlers();
  // 7. Phones: enlarge the built interface's text, and everything added later.
  if (portrait_phone_layout) {
    // Sweeps what the builders have already made. The handler for later nodes is connected after
    // this, so the nodes of the initial build are not each queued for a deferred visit as well.
    _apply_phone_text_readability(ui_root_);
    if (tree()) {
      link(tree()->node_added, "node_added", "_on_phone_ui_node_added",
           [this](Node* node) { _on_phone_ui_node_added(node); });
    }
  }
  // 8.
  _connect_online_client();
  // 9.
  if (services_.settings)
    link(services_.settings->show_performance_monitor_changed, "show_performance_monitor_changed",
         "_on_performance_setting_changed", [this](bool enabled) { _on_performance_setting_changed(enabled); });
  // 10.
  _install_pwa_update_bridge();
  // 11.
  performance_visible = services_.settings && services_.settings->is_performance_monitor_enabled();
  // 12.
  show_menu();
  // 13. Last, so the answer finds every handler connected.
  if (services_.online) services_.online->check_client_version();
}

// ---------------------------------------------------------------- canvas and quality

void RunController::_configure_phone_canvas() {
  // Decides portrait or landscape from the feature tag, the environment override and the pixel
  // size, with 0 by 0 standing in when there is no display. The scaling chosen here holds only
  // until _apply_render_quality sets the one from its policy, which start_up does right after.
  const auto& platform = services_.platform;
  const int w = services_.display ? services_.display->pixel_width() : 0;
  const int h = services_.display ? services_.display->pixel_height() : 0;
  portrait_phone_layout = CanvasDecision::portrait(platform.has_feature(CanvasDecision::PORTRAIT_FEATURE_TAG),
                                                   platform.env(CanvasDecision::FORCE_PORTRAIT_ENV), w, h);
  if (portrait_phone_layout && services_.display) {
    services_.display->set_canvas(CanvasDecision::PORTRAIT_WIDTH, CanvasDecision::PORTRAIT_HEIGHT);
    services_.display->set_content_scaling(ContentScaling::Drawing);
  }
}

// Platform tags are asked first, so a phone or a phone browser counts as touch even without a
// display object. Other platforms depend on the display reporting a touch screen.
bool RunController::_touch_input_available() const {
  const auto& p = services_.platform;
  for (const char* tag : {"android", "ios", "web_android", "web_ios"})
    if (p.has_feature(tag)) return true;
  return services_.display && services_.display->touch_screen_present();
}

// Turns the stored quality choice and the presence of touch into one policy, then spreads it to
// the visuals flag, the display and the tick rate. It runs at start and again whenever the quality
// setting changes, so each step here has to be repeatable.
void RunController::_apply_render_quality() {
  std::string quality = "auto";
  if (services_.settings) {
    Record value = services_.settings->get_setting(SettingsStore::KEY_RENDER_QUALITY, "auto");
    // A stored value that is not text is not read as text, which would throw; it is passed on as
    // an empty name. The auto default covers a missing entry and a missing settings store.
    quality = value.is_string() ? value.get<std::string>() : std::string();
  }
  const bool touch = _touch_input_available();
  const auto policy = RenderQualityPolicy::for_quality(quality, touch);
  // This flag is static. The mob batches, combat feedback and ability effects are given its
  // address in _build_world, so a change here reaches them without another call.
  SettingsStore::reduced_visuals = policy.reduced_visuals;
  if (services_.display) {
    services_.display->set_content_scaling(policy.content_scaling == RenderQualityPolicy::ContentScaling::Image
                                               ? ContentScaling::Image
                                               : ContentScaling::Drawing);
    if (touch) services_.display->set_frame_cap(60);  // never lifted again
  }
  // Enemies and loot are asked to redraw after the flag has changed, so that what they have
  // already drawn is replaced by the new level of detail.
  _redraw_reduced_visual_nodes();
  // The numbers are kept in members even when there is no tree yet; the tree, if present, receives
  // the same pair.
  fixed_ticks_per_second = policy.ticks_per_second;
  fixed_max_catch_up_steps = policy.max_catch_up_steps;
  if (tree()) tree()->set_physics_rate(policy.ticks_per_second, policy.max_catch_up_steps);
}

void RunController::_redraw_reduced_visual_nodes() {
  if (!tree()) return;
  for (const char* group : {"enemies", "loot"}) {
    tree()->call_group(group, [](Node& n) {
      if (auto* n2 = n.as_node_2d()) n2->queue_redraw();
    });
  }
}

void RunController::_on_render_setting_changed(const std::string& key, const Record&) {
  if (key == SettingsStore::KEY_RENDER_QUALITY) _apply_render_quality();
}

// Guards against a portrait layout whose display still reports a wide size. In portrait, 1280 by
// 720 is replaced by PORTRAIT_CANVAS_SIZE while 720 by 1280 is returned as it is; in landscape the
// visible size is returned untouched.
Vec2 RunController::_portrait_view_size() const {
  Vec2 size = services_.display ? services_.display->visible_size() : Vec2(1280, 720);
  if (portrait_phone_layout && size.x > size.y) return PORTRAIT_CANVAS_SIZE;
  return size;
}

// ---------------------------------------------------------------- world

void RunController::_build_world() {
  _build_arena_environment();

  mob_batch_renderer = emplace_child<MobBatchRenderer>();
  mob_batch_renderer->world = this;
  mob_batch_renderer->set_reduced_visuals_source(&SettingsStore::reduced_visuals);

  combat_feedback = emplace_child<CombatFeedback>();
  combat_feedback->z_index = CombatFeedback::Z;
  // The controller itself keeps running through a pause, so this child is told to stop with the
  // tree; hit feedback then freezes together with the fight.
  combat_feedback->set_pause_mode(PauseMode::Stop);
  combat_feedback->rng = &services_.random;
  combat_feedback->set_reduced_visuals_source(&SettingsStore::reduced_visuals);
  AbilityVfx::set_reduced_visuals_source(&SettingsStore::reduced_visuals);

  world_background = emplace_child<Node2D>("WorldBackground");
  // The background at -100 lies under the veil at -90, and both lie under nodes left at the
  // default depth. Keep that order when adding another ground layer.
  world_background->z_index = -100;
  world_background->set_draw_callback([this](Canvas& canvas) { ground_->draw(canvas); });
  // Has to follow the creation of world_background: without that node the function returns before
  // it sets ground, tint and audio.
  _apply_dungeon_visual();

  world_veil = emplace_child<Node2D>("Veil");
  world_veil->z_index = -90;
  world_veil->set_draw_callback([this](Canvas& canvas) { ground_->draw_veil(canvas); });

  auto* camera = emplace_child<WorldCameraNode>("WorldCamera");
  // The zoom is fixed from the layout when the world is built, so portrait_phone_layout must be
  // settled by then. Landscape divides by its view scale, so a scale above 1 shows more of the
  // arena than portrait does.
  camera_zoom = portrait_phone_layout ? 1.03 : 1.03 / LANDSCAPE_VIEW_SCALE;
  camera->camera().set_smoothing(true, 6.0f);
  camera->camera().set_zoom(static_cast<float>(camera_zoom));
  world_camera = camera;
}

// Brings environment, ground, tint and audio in line with selected_dungeon. The index is clamped
// before use, so an out-of-range selection still yields a valid chapter. It is called while
// building the world and again at each _start_game, because the selection may have changed in the
// menu.
void RunController::_apply_dungeon_visual() {
  if (arena_environment) arena_environment->set_chapter(ExpeditionChapters::clamp_index(selected_dungeon));
  if (!world_background) return;
  const int chapter = ExpeditionChapters::clamp_index(selected_dungeon);
  const Record& row = ExpeditionChapters::definition(chapter);
  ground_index = static_cast<int>(std::clamp<std::int64_t>(int_or(row, "ground", 0), 0, 2));
  ground_tint = chapter_color(row, "tint", Color(1, 1, 1, 1));
  // The ground is painted by a draw callback, so changing the fields above shows nothing until a
  // redraw is queued.
  world_background->queue_redraw();
  if (services_.audio) services_.audio->set_chapter(chapter);
}

void RunController::_select_dungeon(int chapter) { screens_->select_dungeon(chapter); }

// ---------------------------------------------------------------- interface

UiLayer* RunController::_add_layer(const char* name, int depth) {
  // A layer with a depth of its own sits in its own drawing layer above the
  // interface's, so it draws over every layer without one and gets the pointer first.
  Node* parent = ui_root_;
  // With a depth of 110, the layer is placed under a new canvas layer at INTERFACE_DRAW_LAYER +
  // 110. layer_depth subtracts the same base to get 110 back, so both must use one formula.
  if (depth != 0) parent = ui_root_->emplace_child<CanvasLayer>(std::string(name) + "Stack", INTERFACE_DRAW_LAYER + depth);
  auto* layer = parent->emplace_child<UiLayer>();
  layer->set_name(name);
  layer->set_anchors_preset(AnchorPreset::FullRect);
  layer->hide();  // shown by the run state and by navigation
  return layer;
}

void RunController::_build_interface() {
  // Runs while the tree is paused, because menus, the level-up choice and the result screen are
  // used exactly then.
  interface_layer_ = emplace_child<CanvasLayer>("InterfaceLayer", INTERFACE_DRAW_LAYER);
  interface_layer_->set_pause_mode(PauseMode::Always);
  ui_root_ = interface_layer_->emplace_child<UiRoot>();
  ui_root_->set_name("UiRoot");
  ui_root_->set_viewport_size(services_.display ? services_.display->visible_size() : Vec2(1280, 720));
  if (services_.display) {
    ui_root_->set_clipboard(services_.display->clipboard());
    ui_root_->set_text_input_host(services_.display->text_input_host());
  }
  auto theme = Theme::make_default();
  theme->default_font_size = 20;
  for (const char* kind : {"Label", "Button", "TextEntry", "NumberField"}) theme->set_color(kind, "font_color", CREAM);
  theme->set_color("Button", "font_disabled_color", Color::hex("6f8d8a"));
  for (const char* kind : {"TextEntry", "NumberField"}) {
    theme->set_color(kind, "placeholder_color", Color::hex("72948f"));
    StyleBox field(Color::hex("071f29e8"));
    field.set_border(1, Color::hex("55998788")).set_corner_radius_all(9).set_content_margin_all(10);
    theme->set_style(kind, "normal", field);
    StyleBox focused(Color::hex("0b2934f8"));
    focused.set_border(2, GOLD).set_corner_radius_all(9).set_content_margin_all(10);
    theme->set_style(kind, "focus", focused);
  }
  MenuTheme::install_tooltips(*theme);
  // Set on the root before the first screen is built beneath it, so the builders below already
  // work under the finished theme.
  ui_root_->set_theme(theme);

  _build_menu();
  _build_hero_selection();
  _build_online_lobby();
  _build_hud();
  // Lives inside hud_layer and so must come after _build_hud. The size given here is only the
  // first value; process refreshes it each frame from the viewport.
  teammate_indicator = hud_layer->emplace_child<TeammateIndicator>("TeammateDirection");
  teammate_indicator->world = this;
  teammate_indicator->area_size = ui_root_->viewport_size();
  _build_level_panel();
  _build_build_menu();
  _build_result_panel();
  _build_performance_overlay();
  _build_settings_panel();
  _build_armory_panel();
  _build_social_panel();
  _build_persistent_party_panel();
  _build_party_abandon_dialog();
  _build_version_gate();
  _build_touch_movement_controller();
  _build_tutorial();
  _build_menu_help();
  _build_hero_details();
}

void RunController::_build_menu() {
  menu_layer = _add_layer("MenuLayer");
  // _add_layer returns its layers hidden, so the camp is shown explicitly.
  menu_layer->show();
  // What happened to the profile at load is told once: on this first camp,
  // until the player starts a run.
  if (services_.profile) {
    // The text is copied before the notice is marked as shown; in the other order the shown flag
    // would already be set and the message would be lost. From here it lives in profile_notice_
    // until a run is started.
    profile_notice_ = services_.profile->load_notice().shown ? "" : services_.profile->load_notice().text;
    services_.profile->mark_load_notice_shown();
  }
  screens_->build_camp(*menu_layer);
}

void RunController::_build_hero_selection() {
  hero_select_layer = _add_layer("HeroSelectLayer");
  screens_->build_hero_collection(*hero_select_layer);
}
void RunController::_build_online_lobby() {
  online_layer = _add_layer("OnlineLayer");
  screens_->build_online_lobby(*online_layer);
}
void RunController::_build_hud() {
  hud_layer = _add_layer("HudLayer");
  // The HUD layer covers the whole screen, so the layer itself must let the pointer through to
  // what lies behind it.
  hud_layer->set_pointer_filter(PointerFilter::Ignore);
  hud = std::make_unique<RunHud>();
  hud->build(*hud_layer, portrait_phone_layout);
  // These two shortcuts refer to labels that hud creates in build, so they can only be taken after
  // that call.
  loot_toast_label = hud->loot_toast;
  boss_label = hud->boss_label;  // the boss flow writes its line here
  connections_ += hud->settings_requested.connect([this] { _open_settings(); });
  // The dock's sweeps: each hero's ability controller knows its timers.
  hud->cooldown_of = [this](const std::string& id) {
    // Looks the hero up at each call instead of capturing one, since heroes are replaced with each
    // run. With no hero in the dock, or one without ability hooks, the sweep reads 0.
    const auto dock = _hud_build_heroes();
    return !dock.empty() && dock.front()->ability_hooks ? dock.front()->ability_hooks->cooldown_fraction(id) : 0.0;
  };
}
void RunController::_build_build_menu() { build_layer = _add_layer("BuildLayer"); }

// Picks the hero whose build the dock shows, so the result holds at most one entry. Online it is
// the first locally controlled hero; in solo it is the first in the list. An empty result means
// there is nothing to show, and callers must allow for that.
std::vector<VornHero*> RunController::_hud_build_heroes() const {
  if (online_mode) {
    for (VornHero* hero : heroes)
      if (hero && hero->locally_controlled) return {hero};
    return {};
  }
  if (!heroes.empty() && heroes.front()) return {heroes.front()};
  return {};
}

// Copies the run's numbers into a plain state object and hands it over in one call, so the HUD
// does not have to reach into the controller. During a run it is called at HUD_PERIOD, and once
// directly by _start_game so the first frame is filled.
void RunController::_update_hud() {
  if (!hud) return;
  RunHudState s;
  s.chapter_duration = RunDirector::duration(selected_dungeon);
  s.finale_grace = FINALE_GRACE;
  s.boss_spawned = boss_spawned;
  s.online = online_mode;
  s.match_clock = online_authoritative_elapsed;
  s.boss_remaining = boss_server_remaining;
  // After the boss the clock counts down the loot window.
  s.post_boss = _is_post_boss_phase() || boss_defeated;
  s.post_boss_remaining = post_boss_remaining;
  s.elapsed = elapsed;
  s.team_level = team_level;
  // The phase index counts from 0 and the displayed threat from 1, so phase 0 shows as threat 1.
  s.threat = RunDirector::phase_index(elapsed, selected_dungeon) + 1;
  s.gold = run_gold_collected;
  s.essence = team_essence;
  s.essence_needed = essence_needed;
  s.focus = focus_energy;
  s.xp_multiplier = party_xp_multiplier();
  // An empty object means that no special is active; _clear_run resets the field to that value, so
  // the type check alone would not be enough.
  s.party_special = active_party_special.is_object() && !active_party_special.empty();
  const auto active = _active_heroes();
  // True only with exactly two active heroes whose hitboxes meet within 1.5 units of slack. With
  // radii of 20 and 20 they touch at a distance of 41.5 or less; a third active hero makes this
  // false.
  s.heroes_touching = active.size() == 2 && active[0]->position.distance_to(active[1]->position) <=
                                               active[0]->get_hero_hitbox_radius() + active[1]->get_hero_hitbox_radius() + 1.5f;
  // Inactive heroes are listed too, together with their active flag, so a fallen teammate keeps an
  // entry. Only null entries are skipped.
  for (const VornHero* hero : heroes)
    if (hero) s.heroes.push_back({hero->player_id, hero->active, hero->health, hero->max_health});
  hud->update(s);
  _update_ability_hud();
}

// Rebuilds the dock only when its content has changed. The signature is cheap text made from the
// shown heroes' abilities, and hud compares it with the last one before any badge is created.
void RunController::_update_ability_hud() {
  if (!hud || !hud->ability_rows) return;
  const auto dock = _hud_build_heroes();
  // Player 1 with one upgrade a at level 2 and no fusion gives "1:a=2,:". Anything new that a
  // badge displays must also go into this text, or the dock keeps showing the old value.
  std::string signature;
  for (const VornHero* hero : dock) {
    if (!signature.empty()) signature += "|";
    signature += std::to_string(hero->player_id) + ":";
    for (const auto& [id, level] : hero->upgrade_levels) signature += id + "=" + std::to_string(level) + ",";
    signature += ":";
    for (const auto& [id, level] : hero->fusion_levels) signature += id + "=" + std::to_string(level) + ",";
  }
  if (!hud->dock_stale(signature)) return;
  std::vector<RunHudDockRow> rows;
  const auto& active_ids = ACTIVE_ABILITY_IDS();
  for (const VornHero* hero : dock) {
    RunHudDockRow row;
    auto badge = [&](const std::string& id, RunHudBadge::Kind kind) {
      const Record definition = RunHud::ability_definition(id);
      RunHudBadge b;
      b.id = id;
      b.kind = kind;
      b.icon_id = MenuUiKit::_ability_icon_id(id, hero);
      b.tooltip = string_or(definition, "name", id) + " \u2014 " + string_or(definition, "description", "");
      // A fusion stored under this id supplies the level; otherwise the level comes from the
      // upgrade list.
      const auto fusion = hero->fusion_levels.find(id);
      b.level = fusion != hero->fusion_levels.end() ? fusion->second : hero->get_upgrade_level(id);
      return b;
    };
    for (const std::string& id : hero->active_inventory(active_ids))
      row.actives.push_back(badge(id, hero->has_fusion(id) ? RunHudBadge::Kind::Fusion : RunHudBadge::Kind::Active));
    for (const std::string& id : hero->passive_inventory(active_ids)) row.passives.push_back(badge(id, RunHudBadge::Kind::Passive));
    rows.push_back(std::move(row));
  }
  hud->rebuild_dock(signature, rows);
}
// Builds the graphics block for the settings screen and returns ownership to the caller. The
// selector only writes the choice to the store; _apply_render_quality follows from the
// setting_changed signal, so a change made elsewhere takes the same path.
std::unique_ptr<Control> RunController::_make_render_quality_setting() {
  auto block = std::make_unique<VBox>();
  block->set_name("GraphicsBlock");
  block->set_separation(10);
  auto* caption = block->add_named<Label>("GraphicsCaption", "GRAPHICS");
  caption->set_font_size(16);
  caption->set_color(GOLD);
  auto* selector = block->add_named<OptionList>("RenderQuality");
  selector->add_item("Auto (adapts on phones)", "auto");
  selector->add_item("Performance", "performance");
  selector->add_item("High quality", "quality");
  selector->set_custom_minimum_size(Vec2(0, portrait_phone_layout ? 58.0f : 48.0f));
  selector->set_font_size(portrait_phone_layout ? 18 : 16);
  selector->set_focus_mode(FocusMode::All);
  std::string current = "auto";
  if (services_.settings) {
    Record value = services_.settings->get_setting(SettingsStore::KEY_RENDER_QUALITY, "auto");
    current = value.is_string() ? value.get<std::string>() : std::string();
  }
  // An unknown stored value shows the first entry, but without a signal, so merely building the
  // selector does not overwrite what is stored.
  if (!selector->select_value(current)) selector->set_selected_no_signal(0);
  // The index is checked against the list because it is used to fetch an item, and a selector can
  // report a position with no item behind it.
  connections_ += selector->item_selected.connect([this, selector](int index) {
    if (services_.settings && index >= 0 && index < selector->item_count())
      services_.settings->set_render_quality(selector->item(index).value);
  });
  settings_render_quality = selector;
  char line[64];
  std::snprintf(line, sizeof line, "v%s \u00b7 build %d", OnlineClient::CLIENT_VERSION, OnlineClient::CLIENT_BUILD);
  auto* build = block->add_named<Label>("BuildLine", line);
  build->set_font_size(18);
  build->set_color(MUTED);
  return block;
}

void RunController::_build_settings_panel() {
  settings_layer = screens_->build_settings();
}
void RunController::_build_social_panel() {
  social_layer = _add_layer("SocialLayer");
  screens_->build_social(*social_layer);
}
void RunController::_build_persistent_party_panel() {
  // At a depth of 450 this panel draws over the leave dialog at 110 and over the layers without a
  // depth of their own.
  persistent_party_panel = _add_layer("PersistentPartyPanel", 450);
  screens_->build_persistent_party_panel(*persistent_party_panel);
}
void RunController::_build_party_abandon_dialog() {
  // Over the settings screen, whose LEAVE GAME also asks here.
  party_abandon_dialog = _add_layer("PartyAbandonConfirmation", 110);
  build_menu_->build_dialog();
}
void RunController::_build_version_gate() { version_gate_layer = screens_->build_version_gate(); }

void RunController::_build_touch_movement_controller() {
  // Touch availability and viewport size are passed as functions, so the stick asks for the
  // current answer instead of keeping the one from build time. The viewport function copes with a
  // missing ui_root_.
  touch_movement_controller_ = emplace_child<VornTouchMovementController>(
      services_.input, [this] { return _touch_input_available(); },
      [this] { return ui_root_ ? ui_root_->viewport_size() : Vec2(1280, 720); }, TOUCH_DRAW_LAYER);
  // Every touch reaches the stick before any widget.
  VornTouchMovementController* stick = touch_movement_controller_;
  // The handler keeps a plain pointer, so the stick must exist for as long as the interface root
  // can still deliver events. Its return value tells the root what the stick made of the event.
  ui_root_->set_pre_handler([stick](const UiEvent& e) { return stick->handle_event(e); });
}

CanvasLayer* RunController::touch_movement_controller() const { return touch_movement_controller_; }

void RunController::_build_tutorial() {
  tutorial_layer = screens_->build_tutorial();
}
void RunController::_build_menu_help() { menu_help = screens_->build_help(); }
void RunController::_build_hero_details() { hero_details = screens_->build_details(); }

// Walks a subtree and enlarges each text control once. It does nothing outside the portrait
// layout, for a node about to be deleted, or before the interface root exists. Nodes outside the
// interface are walked but not changed.
void RunController::_apply_phone_text_readability(Node* root) {
  if (!portrait_phone_layout || !root || root->is_queued_for_deletion() || !ui_root_) return;
  const bool under_ui = root == ui_root_ || ui_root_->is_ancestor_of(root);
  if (under_ui && is_text_control(root)) {
    auto* control = static_cast<Control*>(root);
    if (!control->has_mark(PHONE_TEXT_SCALED)) {
      const bool in_hud = hud_layer && (root == hud_layer || hud_layer->is_ancestor_of(root));
      const int limit = in_hud ? 22 : 24;
      // Despite its name, limit is the smallest size allowed. A font of 16 grows to 18.88, rounds
      // up to 19 and is then lifted to 24, or to 22 inside the HUD; a font of 24 becomes 29. The
      // tiny subtraction stops rounding noise from turning an exact 59, from a font of 50, into
      // 60.
      const int grown = static_cast<int>(std::ceil(control->font_size() * 1.18 - 1e-9));
      control->set_font_size(std::max(limit, grown));
      control->set_mark(PHONE_TEXT_SCALED);
    }
  }
  // Children are visited even when the parent is already marked, so a widget added later inside a
  // finished panel is still reached.
  for (const auto& child : root->children()) _apply_phone_text_readability(child.get());
}

void RunController::_on_phone_ui_node_added(Node* node) {
  if (!portrait_phone_layout || !node || !tree() || !ui_root_) return;
  if (!ui_root_->is_ancestor_of(node)) return;
  // At the end of the frame, so the builder has set its own sizes first.
  NodeRef<Node> ref(node);
  // The node may be deleted between now and the end of the frame. The reference then gives null
  // and the sweep is skipped, where a raw pointer would dangle.
  tree()->call_deferred(*node, [this, ref] {
    if (Node* n = ref.get()) _apply_phone_text_readability(n);
  });
}

// ---------------------------------------------------------------- online client

void RunController::_connect_online_client() {
  // Without an online client there is nothing to listen to, and solo play goes on; other code in
  // this class tests services_.online for the same reason.
  if (!services_.online) return;
  OnlineClient& o = *services_.online;
  link(o.lobby_list_received, "lobby_list_received", "_on_lobby_list_received",
       [this](Record r) { screens_->on_lobby_list_received(r); });
  link(o.lobby_changed, "lobby_changed", "_on_online_lobby_changed",
       [this](Record l, Record p) { screens_->on_online_lobby_changed(l, p); });
  link(o.connection_status_changed, "connection_status_changed", "_on_online_status_changed",
       [this](std::string m, bool e) { _on_online_status_changed(m, e); });
  link(o.match_started, "match_started", "_on_online_match_started",
       [this](Record p, std::int64_t s, std::string h) { _on_online_match_started(p, s, h); });
  link(o.match_resumed, "match_resumed", "_on_online_match_resumed", [this](Record r) { boss_encounter_->on_match_resumed(r); });
  link(o.boss_state_received, "boss_state_received", "_on_boss_state_received",
       [this](Record r) { boss_encounter_->on_boss_state(r); });
  link(o.boss_victory_received, "boss_victory_received", "_on_boss_victory_received",
       [this](Record r) { boss_encounter_->on_victory(r); });
  link(o.boss_defeat_received, "boss_defeat_received", "_on_boss_defeat_received",
       [this](Record r) { boss_encounter_->on_defeat(r); });
  link(o.match_connection_changed, "match_connection_changed", "_on_match_connection_changed",
       [this](bool c) { boss_encounter_->on_connection_changed(c); });
  // This signal is connected twice: here for the boss rewards and again below for the screens.
  // Both handlers see each profile, so neither may rely on being the only one.
  link(o.economy_profile_received, "economy_profile_received", "_on_boss_profile_received",
       [this](Record r) { _on_boss_profile_received(r); });
  link(o.boss_loot_state_received, "boss_loot_state_received", "_on_post_boss_loot_state",
       [this](Record r) { boss_settlement_->on_post_boss_loot_state(r); });
  link(o.remote_input_received, "remote_input_received", "_on_remote_input_received",
       [this](std::string d, Vec2 m, Vec2 p, double h) { shared_world_->_on_remote_input_received(d, m, p, h); });
  link(o.remote_view_received, "remote_view_received", "_on_remote_view_received",
       [this](std::string d, Vec2 c, Vec2 h) { shared_world_->_on_remote_view_received(d, c, h); });
  link(o.local_position_corrected, "local_position_corrected", "_on_local_position_corrected",
       [this](Vec2 p) { shared_world_->_on_local_position_corrected(p); });
  link(o.local_position_reconciled, "local_position_reconciled", "_on_local_position_reconciled",
       [this](Vec2 p) { shared_world_->_on_local_position_reconciled(p); });
  link(o.revive_approved, "revive_approved", "_on_revive_approved",
       [this](std::string s, std::string t) { coop_->_on_revive_approved(s, t); });
  link(o.remote_level_up_started, "remote_level_up_started", "_on_remote_level_up_started",
       [this](std::string d, int r) { level_up_round_->on_remote_level_up_started(d, r); });
  link(o.remote_upgrade_received, "remote_upgrade_received", "_on_remote_upgrade_received",
       [this](std::string d, std::string u, int r, std::string q) { level_up_round_->on_remote_upgrade_received(d, u, r, q); });
  link(o.remote_gold_collected, "remote_gold_collected", "_on_remote_gold_collected",
       [this](std::string d, std::string e, std::int64_t a) { run_loot_->on_remote_gold_collected(d, e, a); });
  link(o.remote_burst_received, "remote_burst_received", "_on_remote_burst_received",
       [this](std::string d) { coop_->_on_remote_burst_received(d); });
  link(o.economy_profile_received, "economy_profile_received", "_on_economy_profile_received",
       [this](Record r) { screens_->on_economy_profile_received(r); });
  link(o.auction_list_received, "auction_list_received", "_on_auction_list_received",
       [this](Record r) { screens_->on_auction_list_received(std::move(r)); });
  link(o.trade_list_received, "trade_list_received", "_on_trade_list_received",
       [this](Record r) { screens_->on_trade_list_received(std::move(r)); });
  link(o.economy_action_completed, "economy_action_completed", "_on_economy_action_completed",
       [this](std::string a, std::string m, bool s) { screens_->on_economy_action_completed(a, m, s); });
  link(o.gear_sale_preview_received, "gear_sale_preview_received", "_on_gear_sale_preview_received",
       [this](Record r) { screens_->on_gear_sale_preview_received(r); });
  link(o.gear_sale_completed, "gear_sale_completed", "_on_gear_sale_completed",
       [this](Record r) { screens_->on_gear_sale_completed(r); });
  link(o.version_status_changed, "version_status_changed", "_on_version_status_changed",
       [this](Record r) { _on_version_status_changed(r); });
  link(o.auth_state_changed, "auth_state_changed", "_on_main_auth_state_changed",
       [this](bool, Record account) { _on_main_auth_state_changed(account); });
  link(o.party_state_changed, "party_state_changed", "_on_party_state_changed",
       [this](Record party, Record invitations) {
         // The party state is given to coop_ before the screens, so the run side is already up to
         // date when the panels are refreshed.
         coop_->_on_party_state_changed(party);
         screens_->on_party_state_changed(party, invitations);
       });
  link(o.party_action_completed, "party_action_completed", "_on_party_action_completed",
       [this](std::string a, std::string m, bool s) { _on_party_action_completed(a, m, s); });
  link(o.loot_staged, "loot_staged", "checkpoint_on_stage_ack",
       [this](Record a, Record s) { checkpoint_driver_->on_stage_ack(a, s); });
  link(o.loot_checkpoint_saved, "loot_checkpoint_saved", "checkpoint_on_commit_ack",
       [this](Record r, Record p) { checkpoint_driver_->on_commit_ack(r, p); });
  link(o.loot_checkpoint_state_received, "loot_checkpoint_state_received", "_on_loot_checkpoint_state_received",
       [this](Record s, Record p) { checkpoint_driver_->on_state_received(s, p); });
  link(o.world_enemy_spawned, "world_enemy_spawned", "_on_world_enemy_spawned",
       [this](Record r) { shared_world_->_on_world_enemy_spawned(r); });
  link(o.world_enemy_positions_received, "world_enemy_positions_received", "_on_world_enemy_positions_received",
       [this](Record r) { shared_world_->_on_world_enemy_positions_received(r); });
  link(o.world_enemy_health_received, "world_enemy_health_received", "_on_world_enemy_health_received",
       [this](Record r) { shared_world_->_on_world_enemy_health_received(r); });
  link(o.world_enemy_died, "world_enemy_died", "_on_world_enemy_died",
       [this](Record r) { shared_world_->_on_world_enemy_died(r); });
  link(o.world_pickup_spawned, "world_pickup_spawned", "_on_world_pickup_spawned",
       [this](Record r) { shared_world_->_on_world_pickup_spawned(r); });
  link(o.world_pickup_collected, "world_pickup_collected", "_on_world_pickup_collected",
       [this](Record r) { shared_world_->_on_world_pickup_collected(r); });
  link(o.world_snapshot_received, "world_snapshot_received", "_on_world_snapshot_received",
       [this](Record r) { shared_world_->_on_world_snapshot_received(r); });
  link(o.world_action_rejected, "world_action_rejected", "_on_world_action_rejected",
       [this](Record r) { shared_world_->_on_world_action_rejected(r); });
  link(o.world_enemy_attacked, "world_enemy_attacked", "_on_world_enemy_attacked",
       [this](Record r) { shared_world_->_on_world_enemy_attacked(r); });
  link(o.world_enemy_effect_received, "world_enemy_effect_received", "_on_world_enemy_effect_received",
       [this](Record r) { shared_world_->_on_world_enemy_effect_received(r); });
}

void RunController::_on_online_status_changed(const std::string& message, bool is_error) {
  online_status_message_ = message;
  screens_->on_online_status_changed(message, is_error);
}

void RunController::_on_version_status_changed(const Record& status) {
  version_status = status;
  screens_->on_version_status_changed(status);
}

void RunController::_on_performance_setting_changed(bool enabled) {
  performance_visible = enabled;
  screens_->on_performance_setting_changed(enabled);
  _update_performance_overlay();
}

// ---------------------------------------------------------------- run state

bool RunController::_state_pauses_tree() const {
  // Says whether the current state should freeze the tree. In solo play an open build menu or
  // settings screen pauses the run; online play does not stop for them because the match is
  // shared. Level-up, saving and result pause in both modes, while the loot phase after the boss
  // keeps running so heroes can still move.
  if (game_state == GameState::Playing) return !online_mode && (build_menu_open || layer_shows(settings_layer));
  return game_state == GameState::LevelUp || game_state == GameState::BossSettling || game_state == GameState::PostBossSaving ||
         game_state == GameState::Result;
}

// The state is stored first because both calls below read it: the pause is derived from it, and
// the word for the web page depends on it as well as on the pause. Code that sets game_state
// directly would leave the tree in its old pause state.
void RunController::_set_game_state(GameState state) {
  game_state = state;
  if (tree()) tree()->set_paused(_state_pauses_tree());
  _notify_pwa_gameplay_state();
}

// Only four states have a scene of their own; the loot and saving phases after the boss share the
// Other scene.
AudioDirector::Scene RunController::_audio_scene() const {
  switch (game_state) {
    case GameState::Menu: return AudioDirector::Scene::Menu;
    case GameState::Playing: return AudioDirector::Scene::Playing;
    case GameState::LevelUp: return AudioDirector::Scene::LevelUp;
    case GameState::Result: return AudioDirector::Scene::Result;
    default: return AudioDirector::Scene::Other;
  }
}

// Turns the state into one word for the web page. The order sets the priority while playing: a
// server pause wins over an open menu, that wins over a fallen local hero, and that wins over the
// boss fight. A level-up has no branch of its own and ends at the last line as paused.
std::string RunController::_gameplay_word() const {
  if (game_state == GameState::Menu) return layer_shows(online_layer) ? "lobby" : "camp";
  if (game_state == GameState::Result) return "result";
  if (game_state == GameState::PostBossLoot) return "postbossloot";
  if (game_state == GameState::BossSettling || game_state == GameState::PostBossSaving) return "saving";
  if (game_state == GameState::Playing) {
    if (online_mode && boss_server_paused) return "reconnecting";
    if (tree_paused() || build_menu_open || layer_shows(settings_layer)) return "paused";
    if (online_mode && coop_->_local_hero_down()) return "downed";
    if (boss_spawned) return "bossfight";
    return "playing";
  }
  return "paused";
}

// Called each frame, so it forwards a word only when it differs from the last one sent. The last
// word is remembered only when the bridge is available.
void RunController::_notify_pwa_gameplay_state() {
  if (!services_.web || !services_.web->update_bridge_available()) return;
  const std::string word = _gameplay_word();
  if (word == _pwa_gameplay_state_last) return;
  _pwa_gameplay_state_last = word;
  services_.web->set_gameplay_state(word);
}

void RunController::_install_pwa_update_bridge() {
  if (!services_.web || !services_.web->update_bridge_available()) return;
  // The page may be reloaded to install an update; saving just before keeps the profile's latest
  // state from being lost with it.
  services_.web->set_before_reload([this] {
    services_.save_profile();
  });
  _notify_pwa_gameplay_state();
}

// ---------------------------------------------------------------- menus

int RunController::layer_depth(const Node* layer) const {
  // Gives back the depth that _add_layer was called with. A layer placed directly under the
  // interface has that canvas layer as its stack and yields 0, the same as a null layer or one
  // without a stack. The const_cast is needed because the lookup takes a non-const node.
  const CanvasLayer* stack = layer ? CanvasLayer::of(const_cast<Node*>(layer)) : nullptr;
  return stack ? stack->layer - INTERFACE_DRAW_LAYER : 0;
}

void RunController::_hide_every_layer() {
  // The list is kept by hand: a new screen must be added here or it stays visible over the next
  // one. Entries can be null, such as screens that have not been built.
  for (UiLayer* layer : {menu_layer, hero_select_layer, online_layer, hud_layer, level_layer, build_layer,
                         result_layer, settings_layer, armory_layer, social_layer, persistent_party_panel,
                         version_gate_layer, tutorial_layer, debug_setup_layer, debug_controls_layer, menu_help,
                         hero_details, party_abandon_dialog})
    if (layer) layer->hide();
}

void RunController::show_menu() {
  screens_->show_menu();
  _update_performance_overlay();
}

// Gives keyboard and gamepad users a starting point on a screen that has just opened. The
// preferred control is used only if it is visible and can take focus; otherwise the first usable
// candidate gets it, and with none the focus stays where it was. A hidden layer is ignored.
void RunController::_focus_primary_control(UiLayer* layer, Control* primary) {
  if (!ui_root_ || !layer || !layer->is_visible_in_tree()) return;
  _update_navigation_focus();
  if (primary && primary->is_visible_in_tree() && primary->can_take_keyboard_focus()) {
    ui_root_->set_focus(primary);
    return;
  }
  const auto candidates = UiRoot::focus_candidates(layer);
  for (Control* c : candidates) {
    if (!c->can_take_keyboard_focus()) continue;
    ui_root_->set_focus(c);
    return;
  }
}

void RunController::_update_navigation_focus() {
  // While the arrows and the d-pad move a hero they must not wander into the HUD.
  const bool steering = (game_state == GameState::Playing || game_state == GameState::PostBossLoot) && !build_menu_open &&
                        !layer_shows(level_layer) && !layer_shows(settings_layer);
  if (ui_root_) ui_root_->set_navigation_focuses_first(!steering);
}

void RunController::_refresh_menu_summary() { screens_->refresh_menu_summary(); }
void RunController::_show_hero_selection() { screens_->show_hero_selection(); }
void RunController::_show_hero_details(int hero_kind, Control* source) {
  screens_->show_hero_details(hero_kind, source);
}
void RunController::_show_version_gate_for_online() { screens_->show_version_gate_for_online(); }
void RunController::_open_client_update() { screens_->open_client_update(); }
bool RunController::_updates_safe_to_present() const { return game_state == GameState::Menu || game_state == GameState::Result; }
void RunController::_replay_pending_version_status() { screens_->replay_pending_version_status(); }

// Shows one message at a time, in order of priority: the notice from loading the profile, then a
// save problem, then the account store's notice. A save problem can therefore stay hidden until
// the load notice is cleared by starting a run.
std::string RunController::_camp_profile_notice() const {
  std::string notice = profile_notice_;
  if (notice.empty() && services_.profile) notice = services_.profile->save_problem_text();
  if (notice.empty() && services_.online) notice = services_.online->account_store().load_notice();
  return notice;
}

bool RunController::_runs_allowed() const { return _runs_refused_reason().empty(); }

// Gives the first reason why no run may start, and an empty string when runs are allowed. It asks
// the tables directly instead of reading data_problems_, so missing pictures are reported at start
// but do not block play.
std::string RunController::_runs_refused_reason() const {
  if (!ExpeditionChapters::loaded()) {
    const TableLoadReport& report = ExpeditionChapters::last_report();
    const std::string summary = report.summary();
    // Falls back in steps: the report's summary, else its path with ": not loaded", else
    // "Chapters: not loaded". The result must not be empty here, because an empty reason would
    // count as permission.
    return summary.empty() ? (report.path.empty() ? std::string("Chapters") : report.path) + ": not loaded" : summary;
  }
  if (!VornItemCatalog::usable()) {
    const auto& problems = VornItemCatalog::problems();
    return "Gear catalogue: " + (problems.empty() ? std::string("not loaded") : problems.front());
  }
  if (const std::string scopes = AbilityCatalog::scopes_problem(); !scopes.empty()) return "Ability scopes: " + scopes;
  return "";
}

// Checks in order what stands before a solo run: an unfinished party match, then the party dialog,
// then the state of the data tables. Each of them ends the press, so only a run that really starts
// clears the profile notice.
void RunController::_on_camp_play_pressed() {
  // A party match this player has not left yet: leaving it comes first.
  if (_active_party_match_needs_exit()) {
    _request_leave_game_confirmation();
    return;
  }
  // With a persistent party, its dialog, where the leader starts.
  if (screens_->open_party_panel()) return;
  if (!_runs_allowed()) return;  // no chapter to play, or items nothing can check
  profile_notice_.clear();
  if (screens_->version_gate_open()) screens_->close_version_gate();
  _start_game(1, selected_hero_kind);
}

// The profile's id comes first, then the online one, then a fixed word, so callers always have
// some text. The result goes into both the solo run id and the loot seed.
std::string RunController::_device_id() const {
  if (services_.profile) return services_.profile->device_id();
  return online_local_device_id.empty() ? std::string("local") : online_local_device_id;
}

// Wipes what belongs to one run or match, and must run before anything of the next one is created.
// It also makes the new solo run id, which _start_game passes to the checkpoint driver. A field
// added for a run has to be reset here or in _reset_run_counters, or it leaks into the next run.
void RunController::_clear_run() {
  camera_snap_pending = true;  // the next run's view starts on its heroes
  if (tree()) {
    // The nodes are only queued for deletion, so the hero list, enemy registry and grid are
    // emptied by hand below; they would otherwise still refer to nodes on their way out.
    for (const char* group : {"heroes", "enemies", "projectiles", "essence", "loot", "ability_vfx", "debug_runtime"})
      tree()->call_group(group, [](Node& n) { n.queue_free(); });
  }
  _reset_run_world();
  heroes.clear();
  enemy_registry.clear();
  enemy_grid.clear();
  post_boss_remaining = POST_BOSS_LOOT_SECONDS;
  post_boss_server_time_known = false;
  post_boss_server_revision = -1;
  post_boss_server_finished = false;
  post_boss_exit_sync_started = false;
  post_boss_gold_credited = 0;
  checkpoint_postboss_gold = 0;
  checkpoint_postboss_items = Record::array();
  post_boss_retry_timer = 0.0;
  active_boss.reset();
  online_match_id.clear();
  online_host_device_id.clear();
  boss_server_revision = -1;
  boss_server_status = BossStatus::Pending;
  boss_server_paused = false;
  boss_server_remaining = FINALE_GRACE;
  boss_result_receipt = Record::object();
  boss_pending_receipt = Record::object();
  // Joins two clocks: the wall clock gives whole milliseconds and the monotonic clock the three
  // digits below. A wall clock of 5 ms and a monotonic value of 12345 give 5000 + 345 = 5345.
  // Without a clock this is 0, and the random part alone tells two ids of one device apart.
  const std::int64_t now_us = services_.clock ? services_.clock->unix_ms() * 1000 + services_.clock->monotonic_us() % 1000 : 0;
  // Unique across launches: wall-clock microseconds plus random bits.
  char run_id[128];
  std::snprintf(run_id, sizeof run_id, "solo-%s-%lld%04x", _device_id().c_str(), static_cast<long long>(now_us),
                services_.random.bounded(0x10000));
  boss_solo_run_id = run_id;
  boss_loot_flushed = false;
  boss_local_reward_effects = false;
  boss_damage_credited = 0.0;
  boss_chapter_cleared = false;
  boss_network_timer = boss_motion_timer = boss_settlement_retry = 0.0;
  // Records of the shared world apply to one match only. They are emptied together with their
  // serials and acknowledgement floors, so nothing from the last match is compared with ids of the
  // next.
  world_enemy_by_id.clear();
  world_pickup_by_id.clear();
  world_pending_spawn_since_ms.clear();
  world_last_sent_positions.clear();
  world_peer_views = Record::object();
  world_applied_deaths.clear();
  world_death_pending_items = Record::object();
  world_applied_collections.clear();
  world_collected_pickup_ids.clear();
  world_pending_collections.clear();
  world_claimed_pickups.clear();
  world_pickup_first_elapsed.clear();
  world_complete_collection_seqs.clear();
  world_complete_death_seqs.clear();
  world_applied_attacks.clear();
  world_enemy_serial = world_pickup_serial = world_last_position_seq = 0;
  world_collection_retry_after_msec = world_collection_ack_floor = world_death_ack_floor = 0;
  world_position_timer = world_spawn_reconcile_timer = 0.0;
  online_hero_by_device.clear();
  active_party_special = Record::object();
  _special_contact_was_touching = false;
  personal_item_factories.clear();
  applied_gold_events.clear();
  defeated_elapsed_by_player.clear();
  revive_request_cooldown_by_player.clear();
}

// Resets the counters of a run. Passing false keeps elapsed and the server's time, for a caller
// whose clock must carry on; everything else still starts over.
void RunController::_reset_run_counters(bool reset_clock) {
  if (reset_clock) {
    elapsed = 0.0;
    // A negative value means that no server time is known; _advance_run tests for 0 or more before
    // it follows the server.
    online_authoritative_elapsed = -1.0;
  }
  spawn_timer = 0.0;
  next_elite_at = ELITE_INTERVAL;
  team_level = 1;
  team_essence = 0.0;
  essence_needed = 10;
  focus_energy = 0.0;
  bloom_burst_cooldown = 0.0;
  hud_update_timer = 0.0;
  enemy_grid_timer = 0.0;
  profile_save_timer = PROFILE_SAVE_PERIOD;
  total_enemies_defeated = 0;
  run_gold_collected = run_items_collected = 0;
  director_phase = -1;
  midboss_events.clear();
  completed_level_round = 0;
  team_progression_->reset_for_run();
  // Offers are reseeded per run from the clock. Without a clock the generator simply continues its
  // sequence.
  if (services_.clock) offer_rng.seed(static_cast<std::uint64_t>(services_.clock->monotonic_us()) ^ 0x4f464652ULL);
  boss_spawned = boss_defeated = false;
}

void RunController::_reset_run_loot(std::uint64_t seed_value) { run_loot_->reset(seed_value); }

void RunController::_reset_online_level_state() {
  received_upgrade_rounds.clear();
  online_party_roster = VornPartyRoster();
  online_level_round = 0;
  online_level_elapsed = 0.0;
  online_local_upgrade_selected = online_remote_upgrade_selected = false;
}

// Starts a solo or sandbox run. The order matters: the old run is cleared, mode flags are set
// before the state, and counters, loot and checkpoint are ready before heroes appear. The party
// special and the HUD come after the heroes because they depend on them.
void RunController::_start_game(int player_count, int first_hero_kind, bool sandbox, const std::string& starter) {
  screens_->close_details_and_help();
  if (version_gate_layer) version_gate_layer->hide();
  _clear_run();
  debug_mode = sandbox;
  screens_->on_run_start(sandbox);
  abandoned_party_result = false;
  online_mode = false;
  build_menu_open = false;
  const int hero_count = static_cast<int>(HERO_DATA().size());
  int kind = first_hero_kind;
  // A negative kind means the hero saved in the profile. The first clamp makes the 64-bit value
  // small enough to narrow, the second fits it to the table: with 5 heroes a saved 7 passes the
  // first and becomes 4. An empty table gives 0.
  if (kind < 0) kind = services_.profile ? static_cast<int>(std::clamp<std::int64_t>(services_.profile->selected_hero(), 0, 64)) : 0;
  kind = std::clamp(kind, 0, std::max(0, hero_count - 1));
  // online_mode and build_menu_open are set above this call because the pause is derived from
  // them; an old open build menu would start the new run frozen.
  _set_game_state(GameState::Playing);
  _reset_run_counters(true);
  // Whose rewards this run earns: the owner and identity generation at its start.
  if (services_.profile) {
    boss_owner_generation = services_.profile->economy_identity_generation();
    boss_owner_id = services_.profile->economy_owner();
  }
  _reset_run_loot(RunLoot::offline_loot_seed(_device_id(), services_.solo_loot_seed));
  if (sandbox) {
    checkpoint_driver_->clear();  // the sandbox opens no journal
  } else {
    // Uses the id that _clear_run has just made, so this must not move above that call.
    checkpoint_driver_->begin_run(boss_solo_run_id);
  }
  _reset_online_level_state();
  enemy_registry.clear();
  enemy_grid.clear();
  _apply_dungeon_visual();
  for (UiLayer* layer : {menu_layer, hero_select_layer, result_layer, social_layer})
    if (layer) layer->hide();
  if (hud_layer) hud_layer->show();
  if (hud) {
    // Forgetting the last signature forces the dock to be rebuilt, even if the new run begins with
    // the same build as the one before.
    hud->reset_dock_signature();
    if (hud->boss_label) {
      hud->boss_label->set_text("");
      hud->boss_label->show();
    }
  }
  _spawn_run_heroes(player_count, kind, sandbox, starter);
  coop_->_configure_party_special();
  if (sandbox) _begin_sandbox_run(starter);
  _update_hud();
  _update_performance_overlay();
}

// run_end_ may leave the run in a state other than Result; in that case no result screen is there
// to receive the focus, and the rest is skipped.
void RunController::_end_run(bool victory) {
  run_end_->end_run(victory);
  if (game_state != GameState::Result) return;
  _focus_primary_control(result_layer, result_return_button.get());
  _update_performance_overlay();
}

void RunController::_open_build_menu() { build_menu_->open(); }
bool RunController::_active_party_match_needs_exit() const { return build_menu_->active_party_match_needs_exit(); }
void RunController::_request_leave_game_confirmation() { build_menu_->request_leave_confirmation(); }
void RunController::_confirm_leave_game() { build_menu_->confirm_leave(); }
// The answer to leaving a party match goes to the leave dialog first. Every answer, that one
// included, is then passed on to the screens.
void RunController::_on_party_action_completed(const std::string& action, const std::string& message, bool success) {
  if (action == "abandon") build_menu_->on_abandon_answer(message, success);
  screens_->on_party_action_completed(action, message, success);
}

void RunController::_open_settings() { screens_->open_settings(); }
void RunController::_open_account_settings() { screens_->open_account_settings(); }
void RunController::_close_settings() { screens_->close_settings(); }
bool RunController::_start_tutorial() { return screens_->start_tutorial(); }

// The screens report whether they dealt with the change. If not, the tutorial is noted as pending;
// a positive answer leaves the flag as it was.
void RunController::_on_main_auth_state_changed(const Record&) {
  if (!screens_->on_auth_state_changed()) tutorial_pending = true;
}

void RunController::_close_version_gate() { screens_->close_version_gate(); }
void RunController::_open_debug_setup() { screens_->open_debug_setup(); }
void RunController::_open_debug_controls() { screens_->open_debug_controls(); }

// Switches off the flag and the stick at once, instead of waiting for the next frame_update to
// work the gate out again.
void RunController::_disable_touch_movement() {
  touch_gameplay_active = false;
  if (touch_movement_controller_) touch_movement_controller_->set_gameplay_active(false);
}

bool RunController::_persistent_party_dismiss() { return screens_->dismiss_party_panel(); }

std::vector<Rect2> RunController::_touch_movement_blocked_rects() const {
  std::vector<Rect2> rects;
  // The post-boss panel, the HUD's top panel, the ability dock and the in-run
  // settings button; the sandbox's button joins them when it is built.
  if (auto* panel = dynamic_cast<Control*>(post_boss_panel.get()); panel && panel->is_visible_in_tree())
    rects.push_back(panel->global_rect());
  if (hud)
    for (const Rect2& r : hud->touch_blocked_rects()) rects.push_back(r);
  screens().add_touch_blocked_rects(rects);
  return rects;
}

// ---------------------------------------------------------------- loops

void RunController::frame_update(double delta) {
  // Input may be absent, and fresh then answers false for each action, so the rest of the frame
  // runs without further checks.
  const Input* input = services_.input;
  auto fresh = [input](const char* action) { return input && input->is_action_just_pressed(action); };

  trace("web_gameplay_state");
  _notify_pwa_gameplay_state();
  trace("world_collections_retry");
  // Retries, party availability, boss traffic and audio stand above the tutorial check, so they go
  // on while the tutorial covers the screen.
  shared_world_->_retry_pending_world_collections();
  trace("party_menu_available");
  coop_->_set_party_menu_available(game_state == GameState::Menu);
  screens_->set_party_menu_available(game_state == GameState::Menu);
  trace("armory_tooltip");
  screens_->tick_armory_comparison_tooltip(delta);
  trace("boss_network");
  boss_encounter_->tick_network(delta);
  trace("audio_context");
  if (services_.audio) services_.audio->update_context(_audio_scene(), _boss_active(), _overlay_open());
  trace("tutorial_offer");
  screens_->offer_tutorial_if_ready();
  // An open tutorial takes the rest of the frame. The back key closes it here and does not reach
  // _back_action, which would otherwise act on the same press and could open or close a second
  // screen.
  if (layer_shows(tutorial_layer)) {
    trace("tutorial_focus");
    if (fresh("toggle_build_menu")) {
      screens_->close_tutorial(false);
    } else {
      MenuTheme::trap_focus(tutorial_layer);
    }
    return;
  }
  trace("focus_trap");
  screens_->trap_overlay_focus();
  trace("touch_gating");
  touch_blocked_rects = _touch_movement_blocked_rects();
  // The stick works only while a hero can be steered: in the fight or the loot phase, with no
  // menu, level-up or settings screen open, and online only while the local hero is standing. The
  // blocked rectangles are handed over first, so the stick does not become active with last
  // frame's areas.
  touch_gameplay_active = (game_state == GameState::Playing || game_state == GameState::PostBossLoot) && !build_menu_open &&
                          !layer_shows(level_layer) && !layer_shows(settings_layer) &&
                          (!online_mode || !coop_->_local_hero_down());
  if (touch_movement_controller_) {
    touch_movement_controller_->set_blocked_rects(touch_blocked_rects);
    touch_movement_controller_->set_gameplay_active(touch_gameplay_active);
  }
  _update_navigation_focus();
  // Level-up pauses the tree and fixed_tick returns outside Playing, so the online timer is
  // advanced from the frame, which the controller still receives during a pause.
  if (online_mode && game_state == GameState::LevelUp) {
    trace("online_level_up");
    _update_online_level_up(delta);
  }
  if (game_state == GameState::LevelUp) _autoplay_level_up();
  // Escape already closed the leave dialog by itself this frame: that was the back press.
  if (fresh("toggle_build_menu") && !leave_dialog_took_back_) {
    trace("back_action");
    _back_action();
  }
  // Cleared once per frame after the check, so the flag swallows a single press and the next one
  // works normally.
  leave_dialog_took_back_ = false;
  if (fresh("open_options")) build_menu_->open_options();
  if (fresh("toggle_performance") && services_.settings) {
    trace("performance_toggle");
    services_.settings->toggle_performance_monitor();
  }
  trace("performance_timer");
  if (countdown(performance_update_timer, delta, PERFORMANCE_PERIOD)) _update_performance_overlay();
}

// Closes exactly one thing per press and returns true if it acted. The checks go from what lies on
// top, such as an open dropdown or a dialog, down to the build menu; a new overlay must be placed
// before the screens it covers, or the press closes the one underneath.
bool RunController::_back_action() {
  if (ui_root_ && ui_root_->take_popup_back()) return true;  // the press closed an open dropdown
  if (build_menu_->dismiss_dialog()) return true;
  if (_persistent_party_dismiss()) return true;
  if (layer_shows(debug_controls_layer)) {
    screens_->close_debug_controls();
    return true;
  }
  if (layer_shows(debug_setup_layer)) {
    screens_->close_debug_setup();
    return true;
  }
  if (layer_shows(version_gate_layer)) {
    _close_version_gate();
    return true;
  }
  if (screens_->close_topmost_overlay()) return true;
  if (coop_->_account_dismiss_help()) return true;
  if (coop_->_social_dismiss_help()) return true;
  if (layer_shows(settings_layer)) {
    _close_settings();
    return true;
  }
  if (layer_shows(social_layer)) {
    show_menu();
    return true;
  }
  // The comparison inside the armory is closed before the armory itself, so it takes two presses
  // to get from there back to the menu.
  if (layer_shows(armory_layer) && screens_->armory_comparison_open()) {
    screens_->dismiss_armory_comparison();
    return true;
  }
  if (layer_shows(armory_layer) || layer_shows(hero_select_layer) || layer_shows(online_layer)) {
    show_menu();
    return true;
  }
  if (build_menu_open) {
    build_menu_->close();
    return true;
  }
  // With nothing left to close, the key opens the build menu, but only during play. In other
  // states the press is reported as unused.
  if (game_state == GameState::Playing) {
    _open_build_menu();
    return true;
  }
  return false;
}

// One simulation step. The loot phase after the boss only moves heroes, and every other state
// except Playing does nothing. In play the run advances first; network input, host duties and the
// enemy grid follow on their own timers, and clamping heroes to the arena comes last.
void RunController::fixed_tick(double delta) {
  if (game_state == GameState::PostBossLoot) {
    trace("post_boss_movement");
    boss_settlement_->update_post_boss_movement(delta);
    return;
  }
  if (game_state != GameState::Playing) return;
  // In solo play the open build menu stops the run here even if the tree has not been paused yet;
  // online the match goes on behind the menu.
  if (!online_mode && build_menu_open) return;
  // A paused tree (settings, sandbox controls) freezes the run completely.
  if (tree_paused()) return;
  _advance_run(delta);
  if (!debug_mode) {
    trace("checkpoint_tick");
    checkpoint_tick();
  }
  if (online_mode && countdown(online_input_timer, delta, ONLINE_INPUT_PERIOD)) {
    trace("online_input");
    _send_online_input();
  }
  // The host is the device whose id equals the match's host id, and only when the world rules are
  // enabled. It alone sends enemy positions and expires pending spawns; during a server pause both
  // timers stand still.
  const bool host = online_mode && services_.online && services_.online->world_rules_enabled() &&
                    online_host_device_id == online_local_device_id;
  if (host && !boss_server_paused) {
    if (countdown(world_spawn_reconcile_timer, delta, WORLD_SPAWN_RECONCILE_PERIOD)) {
      trace("world_spawn_reconcile");
      shared_world_->_expire_pending_world_spawns();
    }
    if (countdown(world_position_timer, delta, WORLD_POSITION_PERIOD)) {
      trace("world_positions");
      shared_world_->_send_world_enemy_positions();
    }
  }
  if (countdown(enemy_grid_timer, delta, ENEMY_GRID_PERIOD)) {
    trace("enemy_grid");
    _rebuild_enemy_grid();
  }
  trace("arena_clamp");
  _keep_heroes_inside_arena();
}

void RunController::_advance_run(double delta) {
  if (game_state != GameState::Playing) return;
  // A pause by the server stops the clock, spawns, revives and camera together, since everything
  // below is skipped.
  if (online_mode && boss_server_paused) return;
  trace("run_clock");
  const std::int64_t rules =
      services_.online ? int_or(services_.online->current_match_metadata(), "match_rules", 0) : 0;
  // The local clock runs smoothly between server messages but may lead the last known server time
  // by at most 1.25 seconds. With server time at 60, elapsed 61.24 and a delta of 0.05 the result
  // is 61.25, and a clock at 70 would be pulled back to the same value. Under older match rules,
  // or before the first server time, it runs freely.
  if (online_mode && online_authoritative_elapsed >= 0.0 && rules >= 10) {
    elapsed = std::min(elapsed + delta, online_authoritative_elapsed + 1.25);
  } else {
    elapsed += delta;
  }
  if (!online_mode) {
    trace("solo_magnet");
    _maybe_spawn_solo_magnet();
  }
  bloom_burst_cooldown = std::max(0.0, bloom_burst_cooldown - delta);
  trace("coop_revives");
  coop_->_update_coop_revives(delta);
  trace("director_phase");
  _update_director_phase();
  const bool host = online_mode && services_.online && services_.online->world_rules_enabled() &&
                    online_host_device_id == online_local_device_id;
  // A guest in a shared world must not spawn enemies of its own, because the host does so for
  // everyone. Solo play and online matches without world rules do spawn locally.
  const bool shared_guest = online_mode && services_.online && services_.online->world_rules_enabled() && !host;
  if (!shared_guest) {
    trace("director_spawns");
    _run_director_spawns(delta);
  }
  trace("party_focus");
  coop_->_update_party_focus(delta);
  profile_save_timer -= delta;
  // The small epsilon lets the timer fire on the intended tick even if repeated subtraction leaves
  // a tiny remainder. In the sandbox the profile is not written from here.
  if (profile_save_timer <= COUNTDOWN_EPSILON && !debug_mode) {
    profile_save_timer = PROFILE_SAVE_PERIOD;
    trace("profile_save");
    // Everything a run changes in the profile is in its write-ahead file: the
    // writer folds it in off the frame; the result reaches the store through its pump.
    if (services_.profile) services_.profile->fold_journal_in_background();
  }
  trace("camera");
  _update_camera();
  if (countdown(hud_update_timer, delta, HUD_PERIOD)) {
    trace("hud");
    _update_hud();
  }
  if (!online_mode) {
    // Only solo runs end here; online the outcome arrives through the victory and defeat signals.
    // A defeated boss is tested first, so it wins over a time limit reached in the same tick. With
    // a chapter of 600 seconds and a grace of 60, the run would be lost at 660.
    if (boss_defeated) {
      _end_run(true);
    } else if (elapsed >= ExpeditionChapters::duration(selected_dungeon) + FINALE_GRACE) {
      _end_run(false);
    }
  }
}

}  // namespace vg
