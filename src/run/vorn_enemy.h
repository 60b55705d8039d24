#pragma once
// One enemy of a run: a frost frog (kind 0, spits a slowing tongue from range
// and keeps its distance), a beetle (kind 1, a chaser that charges every few
// seconds) or a lantern moth (kind 2, fast and frail), as a normal or elite
// enemy; the vanguard is a reinforced elite beetle. The chapter boss uses the
// same body with its own update.
//
// The run controller creates it, is its parent and keeps it in the enemy
// registry under its object id. Its `position` is in world units (the
// controller sits at the world origin). It reaches the controller only through
// the nullable `owner`; without one it falls back to local behaviour.
//
// Three modes: local (offline, or online without the shared world), the
// shared-world host (runs as local, hands damage, attacks and slows to the
// owner's authority hooks) and the replica (`world_replica`: only glides to
// the host's motion rows).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/scene/node_2d.h"
#include "run/enemy_hot_state.h"

namespace vg {

class ActorOwner;
class BossPatterns;
class EnemyAnimationSprite;
class Pcg32;
class VornHero;

// What the sprite shows; the batched renderer and the sprite node read it.
struct EnemySpriteState {
  int kind = 1;
  float display_height = 70.0f;
  float lift = 9.0f;         // drawn this far above the enemy's position
  float scale = 1.0f;        // 1.22 for a vanguard
  bool facing_left = false;
  int frame = 0;             // walk frame 0..5
  int attack_frame = -1;     // -1 walking, else 0..5
  Color tint;
  bool hidden = false;       // the batched renderer draws this enemy itself
  int interpolation_resets = 0;
};

class VornEnemy : public Node2D {
  // Declared first: the fields kept in the dense arrays are bound through it.
  std::uint32_t hot_slot_ = EnemyHotState::shared().acquire();
  // Next to it what the tick and the presentation sync read of every enemy
  // first: one cache line for most of a crowd's visits.
  bool tick_enabled_ = true;
  EnemyAnimationSprite* _visual = nullptr;

 public:
  // World units; kept in the dense arrays (the scene transform reads it there).
  Vec2& position = EnemyHotState::shared().position(hot_slot_);
  float& health = EnemyHotState::shared().health(hot_slot_);
  // Set on death, or by the run controller when it removes the enemy; a dead
  // enemy does nothing more and every query skips it.
  bool& dead = EnemyHotState::shared().dead(hot_slot_);
  int enemy_kind = 1;
  bool elite = false;
  bool boss = false;
  bool world_replica = false;
  static constexpr float WORLD_TELEPORT_DISTANCE = 300.0f;
  static constexpr float NEAR_STEERING_INTERVAL = 1.0f / 15.0f;
  static constexpr float FAR_STEERING_INTERVAL = 1.0f / 5.0f;
  static constexpr float NEAR_STEERING_DISTANCE = 420.0f;
  static constexpr float SPECIAL_DURATION = 0.72f;
  static constexpr float CONTACT_COOLDOWN = 0.72f;
  static constexpr float WALK_FRAME_PERIOD = 0.105f;
  static constexpr float CHARGE_FRAME_PERIOD = 0.058f;
  static constexpr float FROG_HOVER_DISTANCE = 105.0f;
  static constexpr float FROG_SLOW_STRENGTH = 0.42f;
  static constexpr float FROG_SLOW_DURATION = 2.0f;
  static constexpr float VANGUARD_SPRITE_SCALE = 1.22f;
  static constexpr int VANGUARD_ESSENCE = 16;
  static constexpr Color ELITE_TINT{1.0f, 0.73f, 0.92f};
  static constexpr Color HIT_TINT{1.8f, 1.5f, 1.2f};
  static constexpr Color ELITE_CHARGE_TINT{1.0f, 0.62f, 0.84f};
  static constexpr Color CHARGE_TINT{1.0f, 0.78f, 0.36f};
  static constexpr Color REPLICA_SLOW_TINT = Color::from_rgba8(0x8b, 0xd8, 0xff);
  static constexpr Color HEALTH_BAR_COLOR = Color::from_rgba8(0xef, 0x64, 0x8f);
  static constexpr Color SLOW_RING_COLOR = Color::from_rgba8(0x79, 0xd9, 0xff);
  static constexpr Color BOSS_RING_COLOR = Color::from_rgba8(0xff, 0xcf, 0x5c);

  // Attack kinds handed to the owner.
  static const std::string ATTACK_CONTACT;
  static const std::string ATTACK_FROSTFROG;

  VornEnemy();
  ~VornEnemy() override;
  // A crowd's enemies live side by side in one pool; a subclass of another
  // size (and a build under the address sanitizer) uses the heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);
  // Building in given memory stays as usual.
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  // --- notification: (enemy, death position, essence, was elite); once, at death by damage ---
  Signal<VornEnemy*, Vec2, int, bool> died;

  // --- public fields ---
  // `position`, `health`, `dead`, `enemy_kind`, `elite`, `boss` and
  // `world_replica` are declared at the top.
  float speed = 72.0f;
  float max_health = 42.0f;
  float contact_damage = 11.0f;
  int essence = 1;
  std::string boss_name;
  // The boss's attack rotation (none for mobs); made by setup_boss.
  std::unique_ptr<BossPatterns> boss_patterns;
  // Older name of `enemy_kind`.
  int& kind = enemy_kind;
  std::string world_enemy_id;
  bool world_registered = false;
  Vec2 world_target_position;
  int world_attack_frame = -1;
  bool world_charging = false;
  bool world_facing_left = false;

  // --- wiring (set by the run controller before setup; all optional) ---
  ActorOwner* owner = nullptr;
  // The process-wide generator; without one a generator of the enemy class is used.
  Pcg32* rng = nullptr;

  // Plays a world sound at a position ("hit"); none means silence.
  std::function<void(std::string_view key, Vec2 at)> world_sound_player;

  // Class-wide: +1 per setup; staggers the separation refreshes.
  static std::int64_t _steering_serial;

  // --- operations ---
  void setup(int kind, double elapsed_seconds, bool is_elite = false, int chapter = 0);
  // The vanguard's reinforcement, applied by its spawner after setup.
  void make_vanguard();
  // ---- the boss (vorn_boss.cpp) ----
  // Turns a fresh enemy into the chapter's boss.
  void setup_boss(int kind, double elapsed_seconds, int dungeon_index, const std::string& title);
  // The pattern snapshot at the current position; empty without a pattern.
  Record boss_snapshot() const;
  // A device that does not run the pattern takes the runner's state over.
  void apply_boss_snapshot(const Record& snapshot);
  // The fixed-rate boss update, in place of the mob update.
  void boss_update(float delta);
  Color boss_accent() const { return _boss_accent; }
  void draw_boss_telegraph(Canvas& canvas) const;
  // Damage intake; the damage applied here, 0 when dead, refused or handed over.
  float take_damage(float amount, VornHero* source = nullptr);
  void apply_slow(float strength, float duration, VornHero* source = nullptr);
  void apply_authoritative_slow(float strength, float duration);
  void set_world_motion(Vec2 world_position, int attack_frame, bool charging, bool facing_left, bool initial = false);
  bool consume_batch_relocation();
  // Drops the cached steering so the next tick plans from the new position.
  virtual void invalidate_steering();
  // A teleport: the drawn position jumps instead of gliding.
  virtual void reset_motion_interpolation();
  // True when health / max health is at most `fraction`; never for a body
  // without a positive, finite maximum.
  bool health_fraction_at_most(float fraction) const;

  // The controller hides a host enemy the service has not confirmed and stops its tick.
  void set_tick_enabled(bool enabled) { tick_enabled_ = enabled; }
  bool tick_enabled() const { return tick_enabled_; }

  // One fixed-rate tick (the scene calls it; tests may call it directly).
  void physics_process(double delta) override;
  void tick(float delta);
  void draw(Canvas& canvas) override;

  // --- read by the controller's position rows, the renderer and tests ---
  float special_time_left() const { return std::max(0.0f, _special_timer); }
  bool charging() const { return enemy_kind == 1 && _special_timer > 0.0f; }
  bool slowed() const { return _slow_timer > 0.0f; }
  float slow_multiplier() const { return _slow_multiplier; }
  float slow_time_left() const { return _slow_timer; }
  float special_cooldown() const { return _special_cooldown; }
  float contact_cooldown() const { return _contact_timer; }
  float hit_flash_left() const { return _hit_timer; }
  float recycle_time_left() const { return _recycle_timer; }
  float separation_time_left() const { return _separation_timer; }
  float steering_interval() const { return _steering_interval; }
  Vec2 cached_separation() const { return _cached_separation; }
  Vec2 movement_direction() const { return _movement_direction; }
  Vec2 steering_direction() const { return _steering_direction; }
  bool steering_ready() const { return _steering_ready; }
  float separation_radius() const { return elite ? 66.0f : 48.0f; }
  float environment_radius() const { return elite ? 28.0f : 18.0f; }
  float contact_range() const { return elite ? 50.0f : 34.0f; }
  float tongue_range() const { return elite ? 205.0f : 170.0f; }
  EnemySpriteState& sprite() { return _sprite; }
  const EnemySpriteState& sprite() const { return _sprite; }
  // The animated body ("EnemySprite"), made by the first setup. It shows `sprite()`
  // after every tick and every hit; call sync_visual after changing `sprite()` directly.
  EnemyAnimationSprite* visual() const { return _visual; }
  void sync_visual();
  Vec2 previous_position() const { return previous_position_; }
  int steering_invalidations() const { return steering_invalidations_; }
  // The enemy's slot in the dense arrays, and the slot's generation while this enemy holds it.
  std::uint32_t hot_slot() const { return hot_slot_; }
  std::uint32_t hot_generation() const { return EnemyHotState::shared().generation(hot_slot_); }
  int interpolation_resets() const { return interpolation_resets_; }

  // Rotates the neighbours the separation push samples (advanced by the grid).
  std::int64_t _separation_sample = 0;

  // Timers a scripted test may set directly.
  float _special_cooldown = 2.2f;
  float _special_timer = 0.0f;
  float _contact_timer = 0.0f;
  float _recycle_timer = 0.0f;
  float _wander_phase = 0.0f;
  float _wander_bias = 0.0f;

 protected:
  Vec2 previous_position_;
  int steering_invalidations_ = 0;
  int interpolation_resets_ = 0;

 private:
  Pcg32& random();
  VornHero* find_target();
  void replica_update(float delta);
  void mob_update(float delta);
  // Returns true when the enemy died during its own attack (thorns).
  bool frog_update(float delta, VornHero& target, float d, Vec2 direction);
  void beetle_update(float delta, Vec2 direction);
  // True when the attack was handed over to the owner.
  bool attack_hero(VornHero& target, float damage, const std::string& attack_kind);
  void set_walk_frame(float period);

  float _hit_timer = 0.0f;
  float _walk_timer = 0.0f;
  float _slow_timer = 0.0f;
  float _slow_multiplier = 1.0f;
  bool _special_hit = false;
  EnemySpriteState _sprite;
  Vec2 _visual_base_scale{1.0f, 1.0f};
  float _visual_height = -1.0f;
  Color _base_tint;
  float _separation_timer = 0.0f;
  Vec2 _cached_separation;
  float _steering_interval = FAR_STEERING_INTERVAL;
  const VornHero* _steering_target = nullptr;  // compared only, never followed
  Vec2 _steering_direction;
  Vec2 _movement_direction;
  bool _steering_ready = false;
  Vec2 _batch_position = INFINITE_POINT;
  Color _boss_accent = BOSS_RING_COLOR;
  std::vector<VornHero*> boss_heroes() const;
};

}  // namespace vg
