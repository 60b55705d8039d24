#pragma once
// The root object of the main scene ("Main"): it owns the run, its actors,
// the world objects and the whole interface, and drives everything through
// its per-frame update and its fixed-rate tick.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/pcg32.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/scene/canvas_layer.h"
#include "platform/scene/node_2d.h"
#include "platform/physics/physics_space.h"
#include "platform/render/scrolling_cache.h"
#include "platform/ui/ui_root.h"
#include "presentation/combat_feedback.h"
#include "presentation/mob_batch_renderer.h"
#include "presentation/performance_overlay.h"
#include "presentation/run_palette.h"
#include "presentation/teammate_indicator.h"
#include "online/vorn_party_roster.h"
#include "run/actor_owner.h"
#include "loot/vorn_item_factory.h"
#include "run/enemy_grid.h"
#include "run/services.h"
#include "run/timer_allowance.h"

namespace vg {

struct SpriteStyle;
class OptionList;
class LootPickup;
class RunLoot;
class RunCheckpointDriver;
class VornHero;
class VornEnemy;
class CampScreen;
class MenuScreens;
class ArmoryScreen;
class MarketScreen;
class SettingsScreenFlow;
class TutorialFlow;
class DebugSandbox;
class ArenaEnvironment;
class BoxContainer;
class Label;
class TeamProgression;
class LevelUpRound;
class RunHud;
class RunBuildMenu;
class VornTouchMovementController;
class RunEnd;
class BossEncounter;
class BossSettlement;
class Button;

class RunController : public Node2D, public ActorOwner, public MobRoster, public IndicatorWorld {
 public:
  // ---- constants ----
  static constexpr Rect2 ARENA_BOUNDS{-1100.0f, -1800.0f, 2200.0f, 3600.0f};
  static constexpr float ARENA_HERO_INSET = 35.0f;
  static constexpr double LANDSCAPE_VIEW_SCALE = 1.12;
  static constexpr double POST_BOSS_LOOT_SECONDS = 60.0;
  static constexpr double ENEMY_GRID_CELL_SIZE = 180.0;
  static constexpr double ENEMY_SPAWN_MARGIN = 90.0;
  static constexpr int MAX_ESSENCE_DROPS = 120;
  static constexpr double ONLINE_LEVEL_UP_TIMEOUT = 30.0;
  static constexpr double COOP_REVIVE_DELAY = 30.0;
  static constexpr double COOP_REVIVE_TOUCH_DISTANCE = 64.0;
  static constexpr Vec2 PORTRAIT_CANVAS_SIZE{720.0f, 1280.0f};
  static constexpr double PORTRAIT_SIDE_MARGIN = 20.0;
  static constexpr int MAX_ACTIVE_ABILITIES = 5;
  static constexpr int MAX_PASSIVE_ABILITIES = 5;
  static constexpr double ARMORY_TOOLTIP_HANDOFF_DELAY = 0.4;
  // Seconds between a chapter's boss time and an offline loss.
  static constexpr double FINALE_GRACE = 90.0;
  static constexpr double ELITE_INTERVAL = 55.0;
  // Drawing layers: the touch stick under the interface.
  static constexpr int INTERFACE_DRAW_LAYER = 20;
  static constexpr int TOUCH_DRAW_LAYER = 19;

  // Loop periods.
  static constexpr double PERFORMANCE_PERIOD = 0.5;
  static constexpr double HUD_PERIOD = 0.1;
  static constexpr double PROFILE_SAVE_PERIOD = 10.0;
  static constexpr double ONLINE_INPUT_PERIOD = 0.05;
  static constexpr double WORLD_SPAWN_RECONCILE_PERIOD = 0.5;
  static constexpr double WORLD_POSITION_PERIOD = 0.12;
  static constexpr double ENEMY_GRID_PERIOD = 0.05;

  // Palette: the run's colours (RunPalette), by their short names here.
  static constexpr Color GOLD = RunPalette::GOLD;
  static constexpr Color CREAM = RunPalette::CREAM;
  static constexpr Color INK = RunPalette::INK;
  static constexpr Color MINT = RunPalette::MINT;
  static constexpr Color PANEL_DARK = RunPalette::PANEL_DARK;
  static constexpr Color PANEL_MID = RunPalette::PANEL_MID;
  static constexpr Color PANEL_LIGHT = RunPalette::PANEL_LIGHT;
  static constexpr Color MUTED = RunPalette::MUTED;
  static constexpr Color CORAL = RunPalette::CORAL;
  static constexpr Color VIOLET = RunPalette::VIOLET;
  static constexpr Color SKY = RunPalette::SKY;
  static constexpr Color LIME = RunPalette::LIME;
  static constexpr Color TANGERINE = RunPalette::TANGERINE;

  // A countdown field: counts down by `delta` and, at 0 or less, is re-armed
  // to `period` and answers true. Rounding dust counts as zero, so six ticks
  // of 1/60 s use up a 0.1 s period.
  static constexpr double COUNTDOWN_EPSILON = TIMER_ALLOWANCE;
  static bool countdown(double& timer, double delta, double period) {
    timer -= delta;
    if (timer > COUNTDOWN_EPSILON) return false;
    timer = period;
    return true;
  }

  // The chapter rows with their ground picture added, built once per process.
  static const Record& DUNGEONS();
  static std::vector<Record> _chapter_definitions();
  // The hero rows; a hero's kind is its position.
  static const std::vector<Record>& HERO_DATA();
  static const std::vector<std::string>& ACTIVE_ABILITY_IDS();
  static const std::vector<Record>& UPGRADES();
  static const std::vector<Record>& FUSIONS();

  explicit RunController(Services& services);
  ~RunController() override;

  // ---- scene hooks ----
  void ready() override;
  void process(double delta) override;
  void physics_process(double delta) override;

  // The numbered start-up; ready() runs it once when the root adds the scene.
  void start_up();
  // The per-frame update and the fixed-rate tick.
  void frame_update(double delta);
  void fixed_tick(double delta);
  void _advance_run(double delta);

  // ---- canvas and render quality ----
  void _configure_phone_canvas();
  bool is_portrait_phone_layout() const { return portrait_phone_layout; }
  bool _touch_input_available() const;
  void _apply_render_quality();
  void _on_render_setting_changed(const std::string& key, const Record& value);
  Vec2 _portrait_view_size() const;
  // The graphics block both settings panels insert: caption, quality selector, build line.
  std::unique_ptr<Control> _make_render_quality_setting();

  // ---- run state ----
  // Sets the run state, pauses or runs the tree as the state table says and
  // tells the web page the new gameplay word.
  void _set_game_state(const std::string& state);
  // The tree's pause state the table gives for the current run state.
  bool _state_pauses_tree() const;
  std::string _gameplay_word() const;
  void _notify_pwa_gameplay_state();
  void _install_pwa_update_bridge();

  // ---- menus and overlays ----
  void show_menu();
  // Opens the armory on the selected hero.
  void _show_armory();
  void _on_camp_play_pressed();
  void _start_game(int player_count, int first_hero_kind = -1, bool sandbox = false,
                   const std::string& starter_ability_id = "");
  void _end_run(bool victory);
  RunEnd& run_end() { return *run_end_; }
  BossEncounter& boss_encounter() { return *boss_encounter_; }
  BossSettlement& boss_settlement() { return *boss_settlement_; }
  // ---- the boss flow (run_controller_boss.cpp; the work is BossEncounter's and BossSettlement's) ----
  // Enters or stays in "boss_settling" with a status message.
  void _enter_boss_settlement(const std::string& message, bool show_retry = false);
  void _begin_solo_boss_victory(VornEnemy* boss);
  void _retry_boss_settlement();
  void _complete_boss_settlement(const Record& receipt);
  bool _is_post_boss_phase() const { return game_state == "post_boss_loot" || game_state == "post_boss_saving"; }
  void _tick_post_boss_phase(double delta);
  void _request_post_boss_exit();
  void _retry_post_boss_exit();
  void _apply_online_clock(const Record& raw_elapsed);
  Record _latest_server_checkpoint_summary(const std::string& match_id) const;
  // The boss line under the HUD clock.
  NodeRef<Node> boss_label;
  void _open_build_menu();
  void _close_build_menu();
  // The leave-game flow (run_build_menu.cpp).
  bool _active_party_match_needs_exit() const;
  bool _has_active_game_to_leave() const;
  void _request_leave_game_confirmation();
  void _confirm_leave_game();
  RunBuildMenu& build_menu() { return *build_menu_; }
  // The HUD's refresh and its extra pieces.
  void _update_hud();
  void _update_ability_hud();
  std::vector<VornHero*> _hud_build_heroes() const;
  void _open_settings();
  void _open_account_settings();
  void _close_settings();
  bool _start_tutorial();
  std::string _tutorial_identity() const;
  void _open_debug_setup();
  void _open_debug_controls();
  void _close_version_gate();
  void _close_debug_controls();
  void _disable_touch_movement();
  void _update_performance_overlay();
  void _apply_dungeon_visual();
  void _select_dungeon(int chapter);
  // Chapters, gear catalogue and ability scopes are all sound.
  bool _runs_allowed() const;
  // Why no run may start, in the camp's words ("" when runs are allowed).
  std::string _runs_refused_reason() const;
  // What the camp tells about the profile: the load notice until the first
  // run, else a save that keeps failing ("" for none).
  std::string _camp_profile_notice() const;
  // The menu operations live in MenuScreens; these keep their names.
  void _refresh_menu_summary();
  bool _select_hero(int hero_kind);
  void _on_hero_portrait_pressed(int hero_kind);
  void _show_hero_selection();
  void _show_hero_details(int hero_kind, Control* source);
  void _show_version_gate_for_online();
  void _open_client_update();
  bool _updates_safe_to_present() const;
  void _replay_pending_version_status();
  std::vector<Rect2> _touch_movement_blocked_rects() const;
  bool _back_action();

  // ---- queries used by the game root and the tests ----
  Services& services() { return services_; }
  CanvasLayer* interface_layer() const { return interface_layer_; }
  UiRoot* ui_root() const { return ui_root_; }
  CanvasLayer* touch_movement_controller() const;
  VornTouchMovementController* touch_movement() const { return touch_movement_controller_; }
  bool tree_paused() const;
  bool layer_shows(const Node* layer) const { return layer && layer->visible(); }
  // A layer's own depth over the interface (0 for layers drawn in building order).
  int layer_depth(const Node* layer) const;
  // "notification -> handler" for every connection made at start-up, in order.
  const std::vector<std::string>& connected_notifications() const { return connected_notifications_; }
  // Problems with the data tables found at start-up, for the player to see.
  const std::vector<std::string>& data_problems() const { return data_problems_; }
  // The online client's last status line, or the refusal of a party's start.
  const std::string& online_status_message() const { return online_status_message_; }
  // Reports each loop step by name as it runs (tests, diagnostics).
  std::function<void(std::string_view)> step_observer;

  // ---- state fields ----
  // run
  std::string game_state = "menu";
  std::vector<VornHero*> heroes;
  double elapsed = 0.0;
  double spawn_timer = 0.0;
  double next_elite_at = ELITE_INTERVAL;
  int director_phase = -1;
  std::map<double, bool> midboss_events;
  int selected_dungeon = 0;
  bool debug_mode = false;
  bool online_mode = false;
  bool build_menu_open = false;
  int total_enemies_defeated = 0;
  // team progression
  int team_level = 1;
  double team_essence = 0.0;
  int essence_needed = 10;
  std::vector<VornHero*> upgrade_queue;
  Record current_upgrade_choices = Record::array();
  Pcg32 offer_rng;
  int completed_level_round = 0;
  std::map<std::string, bool> received_upgrade_rounds;
  // `--autoplay`: every level-up takes its first ability card (else its first card).
  bool autoplay_first_card = false;
  // party special
  double focus_energy = 0.0;
  double bloom_burst_cooldown = 0.0;
  Record active_party_special = Record::object();
  bool _special_contact_was_touching = false;
  // enemies
  // The registry and the grid live in one object; both names reach it.
  EnemyGrid enemy_grid;
  EnemyGrid& enemy_registry = enemy_grid;
  // shared world
  std::map<std::string, VornEnemy*> world_enemy_by_id;
  std::map<std::string, NodeRef<Node>> world_pickup_by_id;
  std::map<std::string, std::int64_t> world_pending_spawn_since_ms;
  std::map<std::string, std::int64_t> world_last_sent_positions;
  Record world_peer_views = Record::object();
  std::map<std::string, std::int64_t> world_applied_deaths;
  Record world_death_pending_items = Record::object();
  std::map<std::string, bool> world_applied_collections;
  std::map<std::string, bool> world_collected_pickup_ids;
  std::map<std::int64_t, Record> world_pending_collections;
  std::map<std::string, std::int64_t> world_claimed_pickups;
  std::map<std::string, double> world_pickup_first_elapsed;
  std::map<std::int64_t, bool> world_complete_collection_seqs;
  std::map<std::int64_t, bool> world_complete_death_seqs;
  std::map<std::string, bool> world_applied_attacks;
  std::int64_t world_enemy_serial = 0;
  std::int64_t world_pickup_serial = 0;
  std::int64_t world_last_position_seq = 0;
  std::int64_t world_collection_retry_after_msec = 0;
  std::int64_t world_collection_ack_floor = 0;
  std::int64_t world_death_ack_floor = 0;
  double world_position_timer = 0.0;
  double world_spawn_reconcile_timer = 0.0;
  // run loot
  std::int64_t run_gold_collected = 0;
  std::int64_t run_items_collected = 0;
  std::int64_t checkpoint_last_saved_index = 0;
  std::int64_t checkpoint_retry_after_msec = 0;
  std::int64_t checkpoint_postboss_gold = 0;
  Record checkpoint_postboss_items = Record::array();
  std::unique_ptr<VornItemFactory> item_factory;  // none until a run makes one
  std::map<std::string, VornItemFactory> personal_item_factories;
  std::uint64_t run_loot_seed = 1;
  Pcg32 magnet_rng;
  double magnet_next_at = std::numeric_limits<double>::infinity();
  std::int64_t gold_event_serial = 0;
  std::string gold_event_nonce;
  std::map<std::string, bool> applied_gold_events;
  // boss
  bool boss_spawned = false;
  bool boss_defeated = false;
  NodeRef<Node> active_boss;
  std::string online_match_id;
  double online_authoritative_elapsed = -1.0;
  std::string online_host_device_id;
  std::int64_t boss_server_revision = -1;
  std::string boss_server_status = "pending";
  bool boss_server_paused = false;
  double boss_server_remaining = FINALE_GRACE;
  std::int64_t boss_owner_generation = -1;
  std::string boss_owner_id;
  double boss_network_timer = 0.0;
  double boss_motion_timer = 0.0;
  Record boss_result_receipt = Record::object();
  Record boss_pending_receipt = Record::object();
  std::string boss_solo_run_id;
  double boss_settlement_retry = 0.0;
  NodeRef<Node> boss_settlement_label;
  bool boss_loot_flushed = false;
  bool boss_local_reward_effects = false;
  double boss_damage_credited = 0.0;
  // The solo settlement cleared the chapter in the same save as its reward.
  bool boss_chapter_cleared = false;
  // The result screen's way back (relabelled by a party abandon).
  NodeRef<Button> result_return_button;
  // post-boss
  double post_boss_remaining = POST_BOSS_LOOT_SECONDS;
  bool post_boss_server_time_known = false;
  std::int64_t post_boss_server_revision = -1;
  bool post_boss_server_finished = false;
  bool post_boss_exit_sync_started = false;
  std::int64_t post_boss_gold_credited = 0;
  NodeRef<Node> post_boss_panel;
  NodeRef<Node> post_boss_countdown;
  NodeRef<Node> post_boss_feedback;
  double post_boss_retry_timer = 0.0;
  // co-op
  std::map<std::string, double> defeated_elapsed_by_player;
  std::map<std::string, double> revive_request_cooldown_by_player;
  // online
  std::string online_local_device_id;
  std::map<std::string, VornHero*> online_hero_by_device;
  double online_input_timer = 0.0;
  int online_level_round = 0;
  double online_level_elapsed = 0.0;
  bool online_local_upgrade_selected = false;
  bool online_remote_upgrade_selected = false;
  VornPartyRoster online_party_roster;
  bool party_match_active = false;
  bool game_leave_pending = false;
  bool abandoned_party_result = false;
  // timers
  double hud_update_timer = 0.0;
  double enemy_grid_timer = 0.0;
  double profile_save_timer = PROFILE_SAVE_PERIOD;
  double performance_update_timer = 0.0;
  bool performance_visible = false;
  // world objects
  Node2D* environment = nullptr;
  MobBatchRenderer* mob_batch_renderer = nullptr;
  CombatFeedback* combat_feedback = nullptr;
  Node2D* world_background = nullptr;
  Node2D* world_veil = nullptr;
  Node2D* world_camera = nullptr;
  double camera_zoom = 1.03;
  Color ground_tint{1, 1, 1, 1};
  int ground_index = 0;
  // interface
  UiLayer* menu_layer = nullptr;
  UiLayer* hero_select_layer = nullptr;
  UiLayer* online_layer = nullptr;
  UiLayer* hud_layer = nullptr;
  UiLayer* level_layer = nullptr;
  UiLayer* build_layer = nullptr;
  UiLayer* result_layer = nullptr;
  UiLayer* settings_layer = nullptr;
  UiLayer* armory_layer = nullptr;
  UiLayer* social_layer = nullptr;
  UiLayer* persistent_party_panel = nullptr;
  UiLayer* version_gate_layer = nullptr;
  UiLayer* tutorial_layer = nullptr;
  UiLayer* debug_setup_layer = nullptr;
  UiLayer* debug_controls_layer = nullptr;
  UiLayer* menu_help = nullptr;
  UiLayer* hero_details = nullptr;
  UiLayer* party_abandon_dialog = nullptr;
  Control* performance_label = nullptr;
  // The level-up frame's title, wait line and card box.
  Label* level_title = nullptr;
  Label* level_wait_label = nullptr;
  BoxContainer* choice_box = nullptr;
  // The HUD's elements and its refresh (presentation/run_hud.h).
  std::unique_ptr<RunHud> hud;
  TeammateIndicator* teammate_indicator = nullptr;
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
  bool tutorial_pending = true;
  bool tutorial_was_paused = false;
  int selected_hero_kind = 0;
  bool portrait_phone_layout = false;
  OptionList* settings_render_quality = nullptr;
  Record version_status = Record::object();
  Record held_version_status;
  std::string _pwa_gameplay_state_last;
  bool touch_gameplay_active = false;
  std::vector<Rect2> touch_blocked_rects;
  int fixed_ticks_per_second = 60;
  int fixed_max_catch_up_steps = 8;

  // ---- arena, hero bodies and spatial queries ----
  ArenaEnvironment* arena_environment = nullptr;
  PhysicsSpace physics_space;
  // Combat chance rolls of this device's heroes (dodge); seeded per run from the clock.
  Pcg32 combat_rng;
  // Teammates' views from `world_peer_views`, read before each spawn search.
  std::map<std::string, ViewRecord> world_peer_view_records;

  // Owner hooks.
  VornEnemy* find_nearest_enemy(Vec2 origin, float radius) override;
  std::vector<VornEnemy*> find_enemies_near(Vec2 origin, float radius, int limit = 999) override;
  VornEnemy* find_projectile_hit(Vec2 origin, float radius, const std::unordered_set<std::int64_t>& excluded_ids,
                                 Vec2 previous) override;
  Vec2 enemy_separation_vector(VornEnemy& subject, float radius) override;
  bool recycle_enemy_if_outside_views(VornEnemy& enemy) override;
  VornHero* find_nearest_active_hero(Vec2 origin) override;
  VornHero* find_personal_loot_hero(Vec2 origin, int owner_player_id) override;
  VornHero* find_nearest_linked_hero(Vec2 origin) override;
  Vec2 resolve_environment_position(Vec2 point, float radius) override;
  bool environment_blocks(Vec2 point) override;
  void show_combat_hit(Vec2 at, float amount, bool hurt = false) override;
  float party_xp_multiplier() override;
  double run_elapsed_seconds() override { return elapsed; }
  bool online_mode_active() override { return online_mode; }
  bool submit_world_enemy_damage(VornEnemy& enemy, float amount, VornHero* source) override;
  bool submit_world_enemy_attack(VornEnemy& enemy, VornHero& target, float damage,
                                 const std::string& attack_kind) override;
  bool submit_world_enemy_slow(VornEnemy& enemy, float strength, float duration, VornHero* source) override;
  bool submit_boss_damage(VornEnemy& boss, float amount, VornHero* source) override;
  bool boss_is_replica() override;
  bool boss_attacks_allowed() override;

  // ---- presentation (run_controller_presentation.cpp) ----
  // The enemy registry as the batched renderer reads it: a snapshot taken each tick.
  std::size_t mob_count() const override { return mob_snapshot_.size(); }
  bool mob_at(std::size_t index, MobRecord& out) override;
  bool consume_batch_relocation(std::size_t index) override;
  // What the partner marker reads: the run state, the heroes and world → interface.
  void fill_indicator_state(IndicatorWorldState& out) const override;
  // The ground picture of the current chapter (by its `ground` index).
  static std::string_view ground_picture(int ground);
  // The camera's zoom target for the current heroes (before the landscape scale).
  double _camera_zoom_target() const;
  // The world point the camera is told to look at (its target).
  Vec2 camera_target() const;
  // The next camera update jumps instead of gliding (run start, teleports).
  bool camera_snap_pending = true;

  // Controller-side spatial helpers.
  ViewRecord _local_world_view() const;
  Vec2 _hidden_spawn_half_size() const;
  bool _inside_any_gameplay_view(Vec2 point);
  Vec2 _find_hidden_spawn_position(float radius);
  std::vector<VornHero*> _active_heroes() const;
  Vec2 _party_center() const;
  bool _online_local_hero_is_active() const;
  void _register_hero(VornHero* hero);
  void _on_hero_defeated(VornHero* hero);
  void _on_projectile_requested(VornHero* hero, Vec2 origin, Vec2 direction, float projectile_damage, int count,
                                int kind);

  // ---- director spawning (run_controller_spawning.cpp) ----
  // Every spawned enemy's `died`, relayed: kill counting and loot listen here.
  Signal<VornEnemy*, Vec2, int, bool> enemy_died;
  // The chapter's time is up and no boss stands: sent on every director tick
  // until a listener has placed the boss and set `boss_spawned`.
  Signal<> boss_spawn_due;
  // A host enemy of the shared world, to be published (hidden and frozen until confirmed).
  Signal<VornEnemy*> world_enemy_spawned_by_host;
  // A notice for the run's toast line: text and colour.
  Signal<std::string, Color> toast_requested;
  double _frog_spawn_chance(double run_elapsed, int dungeon_index) const;
  bool _spawn_enemy(bool elite);
  void _spawn_vanguard();
  void _spawn_debug_enemy(int kind, int index);
  bool _spawn_boss();
  void _start_debug_scenario();

  // ---- run lifecycle (run_controller_lifecycle.cpp) ----
  // A locally simulated enemy's death: removed once, counted, then its loot.
  void _on_enemy_died(VornEnemy* enemy, Vec2 death_position, int essence, bool was_elite);
  // This device's personal item ids of a shared-world death (empty for local deaths).
  std::vector<std::string> _generate_enemy_loot(int enemy_kind, Vec2 death_position, int essence, bool was_elite,
                                                const std::string& world_death_id = "");
  // A sticky toast stays until another one replaces it.
  void _show_loot_toast(const std::string& message, Color color = GOLD, bool sticky = false);
  bool _loot_toast_visible() const;
  Control* loot_toast_label = nullptr;

  // ---- run loot and the checkpoint journal (run_controller_loot.cpp) ----
  RunLoot& run_loot() { return *run_loot_; }
  RunCheckpointDriver& checkpoint_driver() { return *checkpoint_driver_; }
  const RunCheckpointDriver& checkpoint_driver() const { return *checkpoint_driver_; }
  LootPickup* _spawn_loot_pickup(const std::string& kind, const Record& payload, Vec2 origin, int owner_player_id = -1);
  bool _on_loot_collected(const std::string& kind, const Record& payload, VornHero* collector);
  bool _apply_shared_gold(const std::string& event_id, std::int64_t amount, bool broadcast);
  bool checkpoint_begin_run(const std::string& match_id);
  void checkpoint_tick();
  Record checkpoint_on_boss_victory(const Record& summary = Record::object());
  bool checkpoint_finalize_loss(const Record& summary = Record::object(), const std::string& outcome = "defeat");
  Record checkpoint_result_summary() const;
  void checkpoint_abandon_and_leave(const Record& summary);
  // The boss reward of this online match was persisted by the service (not locally).
  bool _boss_receipt_persisted_by_service() const;
  // ---- essence, team level and level-ups (run_controller_panels.cpp) ----
  // `--autoplay`: an open level-up takes its first ability card, else its first card.
  void _autoplay_level_up();
  // `--autoplay`: a solo run starts from the camp as if PLAY were pressed, and
  // every level-up of the process takes its first ability card (else its first card).
  void start_autoplay();
  // Essence from a pickup or magnet sweep (shared false) or confirmed by the
  // service (shared true); raises the team level and opens level-ups.
  void _on_essence_collected(int value, bool authoritative_shared = false);
  void _begin_level_up(bool broadcast_online = true, int forced_round = 0);
  void _show_upgrade_choices();
  // A card was picked; true when it was applied to the choosing hero.
  bool _choose_upgrade(const std::string& upgrade_id);
  bool _apply_upgrade_or_fusion(VornHero* hero, const std::string& upgrade_id, const std::string& rarity = "common");
  bool _upgrade_is_available(const VornHero* hero, const Record& row) const;
  void _mark_online_local_upgrade_selected(const std::string& upgrade_id);
  void _sync_online_party_ready();
  void _show_online_level_waiting();
  void _update_online_level_up(double delta);
  void _try_finish_online_level_up();
  void _on_remote_level_up_started(const std::string& device_id, int round_id);
  void _on_remote_upgrade_received(const std::string& device_id, const std::string& upgrade_id, int round_id,
                                   const std::string& rarity);

 private:
  friend class TeamProgression;
  friend class DebugSandbox;
  friend class LevelUpRound;
  friend class RunEnd;
  friend class BossEncounter;
  friend class BossSettlement;
  // The performance line's measurements.
  PerformanceSample _performance_sample() const;
  bool _world_spawning_blocked();
  bool _world_shared();
  VornEnemy* _add_enemy(Vec2 at);
  void _register_spawned_enemy(VornEnemy& enemy, bool publish);
  void _connect_run_handlers();
  void _begin_sandbox_run(const std::string& starter_ability_id);
  void _build_arena_environment();
  void _reset_run_world();
  void _sync_spatial_views();
  VornHero* _create_hero(int player_id, int kind, Vec2 at);

  void trace(std::string_view step) {
    if (step_observer) step_observer(step);
  }
  template <class... A, class F>
  void link(Signal<A...>& signal, const char* notification, const char* handler, F fn) {
    connections_ += signal.connect(std::move(fn));
    connected_notifications_.push_back(std::string(notification) + " -> " + handler);
  }

  void _build_world();
  void _build_interface();
  UiLayer* _add_layer(const char* name, int depth = 0);
  void _build_menu();
  void _build_hero_selection();
  void _build_online_lobby();
  void _build_hud();
  void _build_level_panel();
  void _build_build_menu();
  void _build_result_panel();
  // Removes whatever a previous filling left in the result layer.
  void _clear_result_layer();
  void _build_performance_overlay();
  void _build_settings_panel();
  void _build_armory_panel();
  void _build_social_panel();
  void _build_persistent_party_panel();
  void _build_party_abandon_dialog();
  void _build_version_gate();
  void _build_touch_movement_controller();
  void _build_tutorial();
  void _build_menu_help();
  void _build_hero_details();
  void _connect_online_client();
  void _apply_phone_text_readability(Node* root);
  void _on_phone_ui_node_added(Node* node);
  void _hide_every_layer();
  void _clear_run();
  std::string _device_id() const;
  void _reset_run_counters(bool reset_clock);
  // Gives keyboard focus to a screen that just opened: its primary control,
  // else its first control.
  void _focus_primary_control(UiLayer* layer, Control* primary);
  void _update_navigation_focus();

  // Hooks of the later systems, called in loop order. Empty until those land.
  void _retry_pending_world_collections() {}
  void _set_party_menu_available(bool) {}
  void _tick_armory_comparison_tooltip(double delta);
  void _tick_boss_network(double delta);
  void _offer_tutorial_if_ready();
  void _trap_overlay_focus();
  void _update_post_boss_movement(double delta);
  // The local hero's input message of the fixed tick (online; nothing without a local hero).
  void _send_online_input();
  void _expire_pending_world_spawns() {}
  void _send_world_enemy_positions() {}
  void _rebuild_enemy_grid();
  void _keep_heroes_inside_arena();
  void _maybe_spawn_solo_magnet();
  void _update_coop_revives(double) {}
  // The phase of the run clock; entering one shows its name as a toast.
  void _update_director_phase();
  void _run_director_spawns(double delta);
  void _update_party_focus(double) {}
  void _update_camera();
  // After every fixed tick: the enemy batches, and their glide between ticks.
  void _sync_presentation();
  void _draw_ground(Canvas& canvas);
  void _draw_ground_detail(Canvas& canvas, const Rect2& area, const Texture& detail, const SpriteStyle& style);
  void _paint_ground(Canvas& canvas, const Texture& texture, const Texture* veiled, const Texture* detail,
                     const Texture* veiled_detail);
  // The ground under the view, kept in a picture redrawn only when the view leaves it.
  ScrollingCache ground_cache_;
  void _draw_veil(Canvas& canvas);
  // The veil over the arena's ground; baked into the ground's pictures when they load.
  static constexpr Color VEIL_COLOR{0.02f, 0.12f, 0.15f, 0.12f};
  bool ground_veiled_ = false;
  void _reset_run_loot(std::uint64_t seed_value);
  void _reset_online_level_state();
  void _spawn_run_heroes(int player_count, int first_hero_kind, bool sandbox, const std::string& starter);
  void _configure_party_special() {}
  void _redraw_reduced_visual_nodes();
  bool _boss_active() const { return boss_spawned && !boss_defeated; }
  bool _overlay_open() const { return build_menu_open || layer_shows(settings_layer); }
  bool _local_hero_down() const { return false; }
  bool _persistent_party_dismiss();
  bool _account_dismiss_help() { return false; }
  bool _social_dismiss_help() { return false; }
  bool _armory_comparison_open() const;
  void _dismiss_armory_comparison();
  void _close_tutorial(bool completed);
  // The tutorial's dismissed notification.
  void _on_tutorial_dismissed(bool completed);

  // Handlers of the online client's notifications. Those whose behaviour
  // belongs to the online and economy systems are empty until they land.
  void _on_lobby_list_received(const Record&) {}
  void _on_online_lobby_changed(const Record&) {}
  void _on_online_status_changed(const std::string& message, bool is_error);
  void _on_online_match_started(const Record& players, std::int64_t seed_value, const std::string& host_device_id);
  void _on_online_match_resumed(const Record& value);
  void _on_boss_state_received(const Record& value);
  void _on_boss_victory_received(const Record& value);
  void _on_boss_defeat_received(const Record& value);
  void _on_match_connection_changed(bool value);
  void _on_boss_profile_received(const Record& value);
  void _on_post_boss_loot_state(const Record& value);
  void _on_remote_input_received(const std::string&, Vec2, Vec2, double) {}
  void _on_remote_view_received(const std::string&, Vec2, Vec2) {}
  void _on_local_position_corrected(Vec2) {}
  void _on_local_position_reconciled(Vec2) {}
  void _on_revive_approved(const std::string&, const std::string&) {}
  void _on_remote_gold_collected(const std::string& device_id, const std::string& event_id, std::int64_t amount);
  void _on_remote_burst_received(const std::string&) {}
  void _on_economy_profile_received(const Record& profile);
  void _on_auction_list_received(Record listings);  // to the market (run_controller_armory.cpp)
  void _on_trade_list_received(Record trades);
  void _on_economy_action_completed(const std::string& action, const std::string& message, bool success);
  void _on_gear_sale_preview_received(const Record& preview);
  void _on_gear_sale_completed(const Record& result);
  void _on_version_status_changed(const Record& status);
  void _on_main_auth_state_changed(const Record& account);
  void _on_party_state_changed(const Record&) {}
  void _on_party_action_completed(const std::string& action, const std::string& message, bool success);
  void checkpoint_on_stage_ack(const Record& accepted_event_ids, const Record& statuses);
  void checkpoint_on_commit_ack(const Record& receipt, const Record& profile);
  void _on_loot_checkpoint_state_received(const Record& summary, const Record& profile);
  void _on_world_enemy_spawned(const Record&) {}
  void _on_world_enemy_positions_received(const Record&) {}
  void _on_world_enemy_health_received(const Record&) {}
  void _on_world_enemy_died(const Record&) {}
  void _on_world_pickup_spawned(const Record&) {}
  void _on_world_pickup_collected(const Record&) {}
  void _on_world_snapshot_received(const Record&) {}
  void _on_world_action_rejected(const Record&) {}
  void _on_world_enemy_attacked(const Record&) {}
  void _on_world_enemy_effect_received(const Record&) {}
  void _on_performance_setting_changed(bool enabled);

  friend class RunLoot;
  friend class RunCheckpointDriver;
  friend class RunBuildMenu;

  Services& services_;
  std::unique_ptr<RunLoot> run_loot_;
  std::unique_ptr<RunCheckpointDriver> checkpoint_driver_;
  std::unique_ptr<TeamProgression> team_progression_;
  std::unique_ptr<LevelUpRound> level_up_round_;
  std::unique_ptr<RunEnd> run_end_;
  std::unique_ptr<BossEncounter> boss_encounter_;
  std::unique_ptr<BossSettlement> boss_settlement_;
  ConnectionSet connections_;
  std::vector<std::string> connected_notifications_;
  std::vector<std::string> data_problems_;
  // The profile's load notice while it is on show (the first camp).
  std::string profile_notice_;
  CanvasLayer* interface_layer_ = nullptr;
  UiRoot* ui_root_ = nullptr;
  VornTouchMovementController* touch_movement_controller_ = nullptr;
  std::unique_ptr<RunBuildMenu> build_menu_;
  // The leave dialog took this frame's back press (Escape closes it by itself).
  bool leave_dialog_took_back_ = false;
  bool started_ = false;
  std::vector<VornEnemy*> mob_snapshot_;
  Vec2 camera_followed_;
  bool camera_following_ = false;
  bool tutorial_back_pressed_ = false;
  std::string online_status_message_;
};

}  // namespace vg
