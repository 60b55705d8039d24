#pragma once
// What a run knows, by group: the run, team progression, enemies, the shared
// world, run loot, the boss and the post-boss phase, co-op and online, the
// loop timers, the world objects and the interface's layers. The run
// controller holds it; its collaborators read and write it through the
// controller.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "loot/vorn_item_factory.h"
#include "online/vorn_party_roster.h"
#include "platform/core/math.h"
#include "platform/core/pcg32.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/physics/physics_space.h"
#include "platform/scene/node.h"
#include "run/enemy_grid.h"
#include "run/game_state.h"
#include "run/run_tuning.h"

namespace vg {

class ArenaEnvironment;
class BoxContainer;
class Button;
class CombatFeedback;
class Control;
class Label;
class MobBatchRenderer;
class Node2D;
class OptionList;
class RunHud;
class TeammateIndicator;
class UiLayer;
class VornEnemy;
class VornHero;

struct RunState : RunTuning {
  // run
  GameState game_state = GameState::Menu;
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
  BossStatus boss_server_status = BossStatus::Pending;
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
  // camera and toasts
  // The next camera update jumps instead of gliding (run start, teleports).
  bool camera_snap_pending = true;
  // The boss line under the HUD clock.
  NodeRef<Node> boss_label;
  Control* loot_toast_label = nullptr;

  // ---- the run's notifications ----
  // Every spawned enemy's `died`, relayed: kill counting and loot listen here.
  Signal<VornEnemy*, Vec2, int, bool> enemy_died;
  // The chapter's time is up and no boss stands: sent on every director tick
  // until a listener has placed the boss and set `boss_spawned`.
  Signal<> boss_spawn_due;
  // A host enemy of the shared world, to be published (hidden and frozen until confirmed).
  Signal<VornEnemy*> world_enemy_spawned_by_host;
  // A notice for the run's toast line: text and colour.
  Signal<std::string, Color> toast_requested;
};

}  // namespace vg
