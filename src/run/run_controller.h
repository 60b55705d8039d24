#pragma once
// The root object of the main scene ("Main"): it owns the run, its actors,
// the world objects and the whole interface, and drives everything through
// its per-frame update and its fixed-rate tick.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/signal.h"
#include "platform/scene/canvas_layer.h"
#include "platform/scene/node_2d.h"
#include "platform/render/scrolling_cache.h"
#include "platform/ui/ui_root.h"
#include "presentation/combat_feedback.h"
#include "presentation/mob_batch_renderer.h"
#include "presentation/performance_overlay.h"
#include "presentation/teammate_indicator.h"
#include "run/actor_owner.h"
#include "run/run_screens.h"
#include "run/run_state.h"
#include "run/services.h"

namespace vg {

struct SpriteStyle;
class LootPickup;
class RunLoot;
class RunCheckpointDriver;
class TeamProgression;
class LevelUpRound;
class RunBuildMenu;
class VornTouchMovementController;
class RunEnd;
class BossEncounter;
class BossSettlement;
class ArenaGround;
class CoopSession;
class SharedWorldHandlers;

// A coordinator: the state lives in RunState (run/run_state.h), the fixed
// numbers in RunTuning, and each group of operations in a collaborator.
class RunController : public Node2D, public RunState, public ActorOwner, public MobRoster, public IndicatorWorld {
 public:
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
  void _set_game_state(GameState state);
  // The tree's pause state the table gives for the current run state.
  bool _state_pauses_tree() const;
  std::string _gameplay_word() const;
  AudioDirector::Scene _audio_scene() const;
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
  SharedWorldHandlers& shared_world() { return *shared_world_; }
  CoopSession& coop() { return *coop_; }
  // ---- the boss flow (run_controller_boss.cpp; the work is BossEncounter's and BossSettlement's) ----
  // Enters or stays in "boss_settling" with a status message.
  void _enter_boss_settlement(const std::string& message, bool show_retry = false);
  void _retry_boss_settlement();
  void _complete_boss_settlement(const Record& receipt);
  bool _is_post_boss_phase() const {
    return game_state == GameState::PostBossLoot || game_state == GameState::PostBossSaving;
  }
  void _tick_post_boss_phase(double delta);
  void _request_post_boss_exit();
  void _retry_post_boss_exit();
  void _open_build_menu();
  // The leave-game flow (run_build_menu.cpp).
  bool _active_party_match_needs_exit() const;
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
  void _open_debug_setup();
  void _open_debug_controls();
  void _close_version_gate();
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
  void _show_hero_selection();
  void _show_hero_details(int hero_kind, Control* source);
  void _show_version_gate_for_online();
  void _open_client_update();
  bool _updates_safe_to_present() const;
  void _replay_pending_version_status();
  std::vector<Rect2> _touch_movement_blocked_rects() const;
  bool _back_action();

  // A layer of the interface; one with a depth of its own draws over every layer without one.
  UiLayer* _add_layer(const char* name, int depth = 0);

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

  // The camp, armory, settings, tutorial, sandbox and version gate, built by
  // the game above the run; given before the controller enters the scene.
  void set_screens(std::unique_ptr<RunScreens> screens) { screens_ = std::move(screens); }
  RunScreens& screens() const { return *screens_; }
  std::unique_ptr<RunScreens> screens_ = std::make_unique<RunScreens>();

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
  // The camera's zoom target for the current heroes (before the landscape scale).
  double _camera_zoom_target() const;
  // The world point the camera is told to look at (its target).
  Vec2 camera_target() const;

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

  // ---- run loot and the checkpoint journal (run_controller_loot.cpp) ----
  RunLoot& run_loot() { return *run_loot_; }
  RunCheckpointDriver& checkpoint_driver() { return *checkpoint_driver_; }
  const RunCheckpointDriver& checkpoint_driver() const { return *checkpoint_driver_; }
  LootPickup* _spawn_loot_pickup(const std::string& kind, const Record& payload, Vec2 origin, int owner_player_id = -1);
  bool _on_loot_collected(const std::string& kind, const Record& payload, VornHero* collector);
  void checkpoint_tick();
  bool checkpoint_finalize_loss(const Record& summary = Record::object(), const std::string& outcome = "defeat");
  Record checkpoint_result_summary() const;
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
  void _show_online_level_waiting();
  void _update_online_level_up(double delta);
  void _try_finish_online_level_up();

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

  // Steps of the frame and the tick, in loop order.
  // The local hero's input message of the fixed tick (online; nothing without a local hero).
  void _send_online_input();
  void _rebuild_enemy_grid();
  void _keep_heroes_inside_arena();
  void _maybe_spawn_solo_magnet();
  // The phase of the run clock; entering one shows its name as a toast.
  void _update_director_phase();
  void _run_director_spawns(double delta);
  void _update_camera();
  // After every fixed tick: the enemy batches, and their glide between ticks.
  void _sync_presentation();
  void _reset_run_loot(std::uint64_t seed_value);
  void _reset_online_level_state();
  void _spawn_run_heroes(int player_count, int first_hero_kind, bool sandbox, const std::string& starter);
  void _redraw_reduced_visual_nodes();
  bool _boss_active() const { return boss_spawned && !boss_defeated; }
  bool _overlay_open() const { return build_menu_open || layer_shows(settings_layer); }
  bool _persistent_party_dismiss();

  // Handlers of the online client's notifications. Those whose behaviour
  // belongs to the online and economy systems are empty until they land.
  void _on_online_status_changed(const std::string& message, bool is_error);
  void _on_online_match_started(const Record& players, std::int64_t seed_value, const std::string& host_device_id);
  void _on_boss_profile_received(const Record& value);
  void _on_version_status_changed(const Record& status);
  void _on_main_auth_state_changed(const Record& account);
  void _on_party_action_completed(const std::string& action, const std::string& message, bool success);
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
  std::unique_ptr<SharedWorldHandlers> shared_world_;
  std::unique_ptr<CoopSession> coop_;
  std::unique_ptr<ArenaGround> ground_;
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
