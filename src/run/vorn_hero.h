#pragma once
// One hero of a run: a kinematic circle body that floats (no gravity, no
// floor) and slides along other heroes and the arena's obstacles. It moves by
// the local player's input actions, by an online teammate's messages (a
// replica with extrapolation and glide) or by the sandbox's debug companion.
//
// The run controller creates it, is its parent (its owner) and removes it at
// the next run's reset. `setup` also works on a hero that is not in any world
// (the hero details screen builds a throwaway hero and reads its stats).
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/pcg32.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/physics/kinematic_circle_body.h"
#include "abilities/ability_hero.h"
#include "platform/scene/node_2d.h"
#include "run/hero_attack_cycle.h"

namespace vg {

class ActorOwner;
class HeroAnimationSprite;
class PhysicsSpace;
class VornEnemy;
class HeroAbilityHooks;
class SporeBloomEffects;

class VornHero : public Node2D, public AbilityHero {
 public:
  static constexpr float WALK_FRAME_DURATION = 0.095f;
  static constexpr float HERO_COLLISION_RADIUS = 26.0f;
  static constexpr std::uint32_t HERO_COLLISION_LAYER = 8;
  // The arena's obstacle layer (ArenaEnvironment::COLLISION_LAYER).
  static constexpr std::uint32_t OBSTACLE_COLLISION_LAYER = 16;
  static constexpr Vec2 HITBOX_OFFSET{0.0f, 5.0f};
  static constexpr float REMOTE_SNAP_DISTANCE = 220.0f;
  static constexpr float REMOTE_MAX_EXTRAPOLATION = 0.1f;
  static constexpr float REMOTE_GLIDE_RATE = 16.0f;
  static constexpr float CORRECTION_SNAP_DISTANCE = 150.0f;
  static constexpr float HERO_VISUAL_HEIGHT = 126.0f;
  static constexpr int OVERLAY_DEPTH = 8;

  // How the sprite is posed; the presentation layer reads it.
  enum class Pose { Idle, Walk, Attack };

  VornHero();
  ~VornHero() override;

  // --- notifications ---
  Signal<VornHero*, Vec2, Vec2, float, int, int> projectile_requested;
  Signal<VornHero*> defeated;

  // --- identity and control ---
  int player_id = 1;
  std::string hero_name = "Revorad";
  int hero_kind = 0;
  std::string hero_id = "revorad";
  std::string class_id = "ranger";
  std::string input_prefix = "p1_";
  bool locally_controlled = true;
  Vec2 remote_movement;
  Vec2 remote_position_target;
  bool has_remote_position = false;
  float remote_snapshot_age = 0.0f;
  bool debug_ai_controlled = false;
  Vec2 debug_ai_movement;
  bool basic_attack_enabled = true;
  bool active = true;

  // --- base stats ---
  float speed = 225.0f;
  float max_health = 100.0f;
  float health = 100.0f;
  float damage = 18.0f;
  float attack_cooldown = 0.78f;
  float attack_range = 520.0f;
  int projectile_count = 1;
  float pickup_radius = 85.0f;

  // --- combat modifiers ---
  float armor = 0.0f;
  float regeneration = 0.0f;
  float projectile_speed_multiplier = 1.0f;
  int projectile_pierce = 0;
  float crit_chance = 0.05f;
  float crit_multiplier = 1.75f;
  float dodge_chance = 0.0f;
  float lifesteal = 0.0f;
  float area_multiplier = 1.0f;
  float duration_multiplier = 1.0f;
  float cooldown_multiplier = 1.0f;
  float thorns_damage = 0.0f;
  float execute_threshold = 0.0f;
  float echo_chance = 0.0f;
  float slow_strength = 0.0f;
  float focus_gain_multiplier = 1.0f;
  float damage_reduction = 0.0f;
  float xp_multiplier = 1.0f;
  float close_damage_bonus = 0.0f;
  float gold_find_multiplier = 1.0f;
  float item_find_multiplier = 1.0f;

  // --- run statistics ---
  float damage_done = 0.0f;
  float damage_taken = 0.0f;
  int kills = 0;
  int upgrades_chosen = 0;
  int gold_collected = 0;
  int items_collected = 0;

  // --- build ---
  std::map<std::string, int> upgrade_levels;
  std::vector<std::string> upgrade_order;  // ids in the order first taken
  std::set<std::string> consumed_abilities;
  std::map<std::string, int> fusion_levels;
  std::vector<std::string> fusion_order;  // fusion ids in unlocking order
  std::map<std::string, float> fusion_rarity_bonus;
  float offer_luck = 0.0f;
  float offer_hero_bonus = 0.0f;
  std::string last_offer_rarity = "common";
  int union_ready_offer_misses = 0;
  int union_progress_offer_misses = 0;

  // --- attack state (the attack cycle drives these) ---
  float _attack_timer = 0.25f;
  float _attack_animation = 0.0f;
  bool _attack_fired = false;
  Vec2 _attack_direction{1.0f, 0.0f};
  int projectile_attack_style = 0;
  int projectile_attack_cast_id = 0;
  int _basic_attacks_fired = 0;
  int _attack_stage = 0;
  int _attack_special_style = 0;
  int _rapid_arrows_remaining = 0;
  float _rapid_arrow_timer = 0.0f;
  Vec2 _rapid_arrow_direction{1.0f, 0.0f};
  int _spore_cast_id = 0;
  NodeRef<VornEnemy> _current_target;
  HeroAttackPose attack_pose;

  // --- body and look ---
  float _walk_timer = 0.0f;
  int _walk_frame = 0;
  Vec2 _movement_vector;
  bool _leg_facing_left = false;
  bool _aim_facing_left = false;
  float _hurt_timer = 0.0f;
  float _movement_slow_timer = 0.0f;
  float _movement_slow_multiplier = 1.0f;
  Pose pose = Pose::Idle;
  int pose_frame = 0;
  Color tint;
  std::string revive_indicator_text;
  Color revive_indicator_color = Color::hex("fff6db");
  bool revive_indicator_visible = false;

  // --- wiring (set by the run controller; all optional) ---
  ActorOwner* owner = nullptr;
  // Combined input vector of four actions (left, right, up, down): x from left
  // to right, y from up to down, length at most 1. Without one a local hero
  // stands still.
  std::function<Vec2(const std::string&, const std::string&, const std::string&, const std::string&)>
      movement_reader;
  // Plays a named sound effect ("revive").
  std::function<void(std::string_view)> sfx_player;
  // Plays a combat sound heard from a place in the world ("hurt").
  std::function<void(std::string_view key, Vec2 at)> world_sound_player;
  // Draws of the hero's own combat chances (dodge); none means never.
  Pcg32* combat_rng = nullptr;
  // The ability controller and spore bloom layer; none skips their calls.
  HeroAbilityHooks* ability_hooks = nullptr;
  // The spore caster's lingering effects (its "SporeBloomEffects" child); the hero
  // hands it every signature impact and clears it when the attack is cancelled.
  NodeRef<SporeBloomEffects> spore_bloom;

  // --- operations ---
  // Builds the hero; works outside any world.
  void setup(int id, const std::string& display_name, int sprite_row);
  void configure_online_control(bool is_local);
  void set_remote_state(Vec2 movement, Vec2 target_position, float remote_health = -1.0f);
  void configure_debug_ai(bool enabled);
  void apply_movement_slow(float strength, float duration);
  void apply_server_position_correction(Vec2 target_position);
  void apply_server_position_offset(Vec2 offset);
  void revive(float health_fraction = 0.4f);
  void set_revive_indicator(const std::string& text, bool ready = false);
  float get_pickup_radius() const { return pickup_radius; }
  float get_hero_hitbox_radius() const { return HERO_COLLISION_RADIUS; }
  Vec2 get_hero_hitbox_center() const { return position + HITBOX_OFFSET; }
  bool is_rivuvovu_signature() const { return hero_id == "rivuvovu"; }

  // Damage intake: ignored while fallen, during the grace after a hit, a dodge
  // or a revive, and on a teammate's replica.
  void take_damage(float amount, VornEnemy* attacker = nullptr);
  void heal(float amount);
  void heal_full();
  void record_damage(float amount);
  void record_kill() { ++kills; }
  // Stats and looks of the equipped items (a list of item records), once,
  // right after `setup`; then full health.
  void apply_gear(const Record& items);
  // A teammate's replica shows the looks of its items only.
  void apply_visual_gear(const std::vector<std::string>& base_ids);
  // Base ids of the equipment the sprite shows.
  std::vector<std::string> equipment_visuals;
  // Stops the auto-attack cycle; also clears effects bound to it.
  void cancel_basic_attack();
  void set_basic_attack_enabled(bool enabled);

  // --- attack cycle (vorn_hero_attack.cpp) ---
  // The last step of the fixed-rate tick: rapid arrows, the running animation,
  // recovery and the start of the next attack.
  void _update_basic_attack(float delta);
  void _start_basic_attack();
  void _advance_attack_animation(float delta);
  void _release_basic_attack();
  void _reset_attack_pose();
  // The full cancel: cycle back to attack number 1, timer 0.25 s, spore effects cleared.
  void _reset_attack_cycle();
  VornEnemy* _find_attack_target();
  void _request_shots(Vec2 direction, float shot_damage, int count, int style, int cast_id = 0);
  void spore_bloom_impact(VornEnemy* enemy, int attack_style, int cast_id, Vec2 impact);

  // --- stats and build (vorn_hero_stats.cpp) ---
  bool apply_upgrade(const std::string& upgrade_id, const std::string& rarity = "common");
  bool apply_fusion(const std::string& fusion_id, const Record& requirements);
  bool debug_unlock_fusion(const std::string& fusion_id, const Record& requirements);
  // One projectile hit: close range, execute, then a critical roll from `rng`.
  float calculate_hit_damage(float base_damage, VornEnemy* enemy, Pcg32& rng) const;
  // The same with the hero's own combat generator (no critical roll without one).
  float calculate_hit_damage(float base_damage, VornEnemy* enemy) const;

  // --- what the ability tables read ---
  std::string hero_class_id() const override { return class_id; }
  bool has_rivuvovu_signature() const override { return is_rivuvovu_signature(); }
  int get_upgrade_level(const std::string& upgrade_id) const override;
  bool is_ability_consumed(const std::string& ability_id) const override { return consumed_abilities.count(ability_id) != 0; }
  bool has_fusion(const std::string& fusion_id) const override { return fusion_levels.count(fusion_id) != 0; }
  std::vector<std::string> active_inventory(const std::vector<std::string>& active_ids) const override;
  std::vector<std::string> passive_inventory(const std::vector<std::string>& active_ids) const override;
  // The real-valued stat field of that name, or nullptr.
  static float VornHero::*real_stat_field(std::string_view stat_name);
  // A stat field read by its name (the scalar stats and the base stats); 0 for any other name.
  double stat_value(std::string_view stat_name) const override;
  // Writes a stat field by its name; false for an unknown name or a non-finite value.
  bool set_stat_value(std::string_view stat_name, double value);
  double ability_power(const std::string& ability_id) const override;
  double damage_multiplier() const override { return damage / (is_rivuvovu_signature() ? 24.0 : 18.0); }
  bool has_synergy(const std::string& union_id) const override;

  // The physics body: joins `space` (nullptr leaves it).
  void set_physics_space(PhysicsSpace* space);
  KinematicCircleBody& body() { return body_; }
  const KinematicCircleBody& body() const { return body_; }
  Vec2 velocity() const { return body_.velocity; }

  // A teleport: the drawn position jumps instead of gliding.
  void reset_physics_interpolation();
  Vec2 previous_position() const { return previous_position_; }
  int interpolation_resets() const { return interpolation_resets_; }

  // One fixed-rate tick (the scene calls it; tests may call it directly).
  void physics_process(double delta) override;
  void draw(Canvas& canvas) override;

  // The animated body ("HeroVisual", 35 units above the origin), made by `setup`,
  // and the health bar and revive line drawn above it ("HeroOverlay").
  HeroAnimationSprite* visual() const { return visual_; }
  Node2D* overlay() const { return overlay_; }
  // Shows the current pose, attack twist, tint and worn gear on the body.
  void sync_visual();

 private:
  Vec2 movement_input() const;
  void apply_gear_modifier(const std::string& name, double v);
  void apply_gear_affix(const std::string& id, double v);
  void fall();

  void draw_overlay(Canvas& canvas) const;

  KinematicCircleBody body_;
  HeroAnimationSprite* visual_ = nullptr;
  Node2D* overlay_ = nullptr;
  std::vector<std::string> shown_equipment_;
  bool equipment_shown_ = false;
  Vec2 previous_position_;
  int interpolation_resets_ = 0;
};

}  // namespace vg
