/*
 * Runs one enemy from spawn to death. setup derives its stats from kind, elapsed time and chapter
 * and creates the sprite node, so it comes before the first tick. Each tick takes one of three
 * paths, boss patterns, replica glide or mob update; the mob update picks a target, steers, moves
 * by kind and attacks. These paths write their look into _sprite, which sync_visual copies to the
 * child node. Where an owner is set, damage, attacks and slows are offered to it first and take
 * local effect only if it declines.
 */
#include "run/vorn_enemy.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object_pool.h"
#include "platform/core/pcg32.h"
#include "platform/render/canvas.h"
#include "platform/scene/scene_tree.h"
#include "presentation/enemy_animation_sprite.h"
#include "run/actor_owner.h"
#include "run/boss_patterns.h"
#include "run/run_director.h"
#include "run/vorn_hero.h"
#include "settings/settings_store.h"

namespace vg {

const std::string VornEnemy::ATTACK_CONTACT = "contact";
const std::string VornEnemy::ATTACK_FROSTFROG = "frostfrog";
std::int64_t VornEnemy::_steering_serial = 0;

namespace {

// One generator serves every enemy that has no rng of its own. Its seed is fixed, so the same
// order of draws gives the same values in each process.
Pcg32& class_generator() {
  static Pcg32 generator(0x76656e656d79ULL);
  return generator;
}

// Walk frame for a running timer: integer part of (timer / period) mod 6.
int walk_frame(float timer, float period) {
  const float steps = timer / period;
  // The negated comparison also catches NaN, and the upper bound keeps the integer cast defined,
  // so a zero period gives frame 0. With a period of 0.105, a timer of 0.75 makes 7.14 steps,
  // which is frame 1.
  if (!(steps >= 0.0f) || steps > 1e9f) return 0;
  return static_cast<int>(static_cast<std::int64_t>(steps) % 6);
}

}  // namespace

// An actor pauses with the world from birth, whatever its parent does.
VornEnemy::VornEnemy() : Node2D("VornEnemy") {
  bind_position(&position);
  // health refers into the shared arrays, so its declaration binds it without giving a value. 42
  // matches the default max_health, which makes a body without setup count as undamaged.
  health = 42.0f;
  set_pause_mode(PauseMode::Stop);
}

// position, health and dead are references into this slot, so they must not be used once it is
// released.
VornEnemy::~VornEnemy() { EnemyHotState::shared().release(hot_slot_); }

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool POOLED = false;  // the sanitizer watches each enemy's own heap block
#else
constexpr bool POOLED = true;
#endif
ObjectPool& enemy_pool() {
  // Never destroyed: enemies freed during static destruction still give their room back.
  static ObjectPool* pool = new ObjectPool(sizeof(VornEnemy), 256);
  return *pool;
}
}  // namespace

void* VornEnemy::operator new(std::size_t size) {
  if (POOLED && size == sizeof(VornEnemy)) return enemy_pool().allocate();
  return ::operator new(size);
}

void VornEnemy::operator delete(void* block, std::size_t size) {
  // The test has to mirror operator new, because a block must return to the allocator it came
  // from. The virtual destructor makes delete pass the size of the real object, even through a
  // base pointer.
  if (POOLED && size == sizeof(VornEnemy)) {
    enemy_pool().release(block);
  } else {
    ::operator delete(block);
  }
}

Pcg32& VornEnemy::random() { return rng ? *rng : class_generator(); }

// The draws come in a fixed order: speed jitter, wander phase, wander bias, recycle timer. Adding
// or moving one shifts every later value taken from the same generator.
void VornEnemy::setup(int kind_, double elapsed_seconds, bool is_elite, int chapter) {
  // 1.
  set_pause_mode(PauseMode::Stop);
  enemy_kind = std::clamp(kind_, 0, 2);
  elite = is_elite;
  // std::clamp does not stop a NaN, so a non-finite time becomes 0 before it can spread into
  // health, speed and damage.
  if (!std::isfinite(elapsed_seconds)) elapsed_seconds = 0.0;
  // 2. Stats; the speed jitter is the first draw.
  Pcg32& g = random();
  const double p = std::clamp(elapsed_seconds / RunDirector::duration(chapter), 0.0, 1.15);
  const double u = g.range_float(-7.0f, 10.0f);
  double hp = RunDirector::health(elapsed_seconds, chapter);
  // With p = 1 and no jitter the base is 62 + 34 = 96 before the chapter factor. Kind 2 raises
  // that to 126.7, and an elite of that kind drops to 98.8.
  double spd = (62.0 + u + 34.0 * p) * RunDirector::speed_factor(chapter);
  double dmg = RunDirector::contact_damage(elapsed_seconds, chapter);
  essence = 1;
  // Kind 1 has no branch and keeps the base figures. The elite factors multiply on top, so an
  // elite of kind 2 has 0.62 × 4.5 = 2.79 times the base health.
  if (enemy_kind == 2) {
    hp *= 0.62;
    spd *= 1.32;
    dmg *= 0.72;
  } else if (enemy_kind == 0) {
    hp *= 1.2;
    spd *= 0.9;
  }
  if (elite) {
    hp *= 4.5;
    spd *= 0.78;
    dmg *= 1.7;
    essence = 5;
  }
  max_health = static_cast<float>(hp);
  health = max_health;
  speed = static_cast<float>(spd);
  contact_damage = static_cast<float>(dmg);
  // 3. Sprite.
  _sprite.kind = enemy_kind;
  _sprite.display_height = elite ? 112.0f : (enemy_kind == 0 ? 76.0f : 70.0f);
  _sprite.lift = enemy_kind == 0 ? 16.0f : 9.0f;
  // Kept apart from _sprite.tint because hit, charge and slow colours overwrite that one; the
  // updates return to this value when the effect ends.
  _base_tint = elite ? ELITE_TINT : Color();
  _sprite.tint = _base_tint;
  _sprite.frame = 0;
  _sprite.attack_frame = -1;
  if (!_visual) _visual = emplace_child<EnemyAnimationSprite>("EnemySprite");
  _visual_height = -1.0f;  // configured afresh by the sync
  sync_visual();
  reset_motion_interpolation();
  // 4.
  add_to_group("enemies");
  // Random starting points keep enemies that spawn together from weaving in step or asking to be
  // recycled in the same tick.
  _wander_phase = g.range_float(0.0f, TAU);
  _wander_bias = g.range_float(-1.0f, 1.0f);
  _recycle_timer = g.range_float(0.35f, 1.55f);
  // 5. Twelve staggered separation slots.
  ++_steering_serial;
  // The third enemy waits 0.2 × 3 / 12 = 0.05 s and the twelfth 0 s, so a wave spawned at once
  // spreads its neighbour searches over several ticks.
  _separation_timer = FAR_STEERING_INTERVAL * static_cast<float>(_steering_serial % 12) / 12.0f;
  queue_redraw();
}

// Builds on the values setup left, so an elite ends at 4.5 × 2 = 9 times the base health while
// speed and damage stay. A second call would double the health again.
void VornEnemy::make_vanguard() {
  max_health *= 2.0f;
  health = max_health;
  essence = VANGUARD_ESSENCE;
  _sprite.scale = VANGUARD_SPRITE_SCALE;
  sync_visual();
}

bool VornEnemy::health_fraction_at_most(float fraction) const {
  if (!(max_health > 0.0f) || !std::isfinite(max_health) || !std::isfinite(health)) return false;
  return health / max_health <= fraction;
}

// ---------------------------------------------------------------- tick

void VornEnemy::physics_process(double delta) { tick(static_cast<float>(delta)); }

void VornEnemy::tick(float delta) {
  if (dead || !tick_enabled_) return;
  // Written as a negation so that NaN is refused along with zero and negative steps, none of which
  // may reach the timers.
  if (!(delta > 0.0f) || !std::isfinite(delta)) return;
  // The boss body runs its patterns instead of the mob update.
  if (boss) {
    // The boss flag is tested before world_replica, and this path returns without reaching the
    // sync at the end of the method.
    boss_update(delta);
    return;
  }
  if (world_replica) {
    replica_update(delta);
  } else {
    mob_update(delta);
  }
  sync_visual();
}

void VornEnemy::sync_visual() {
  if (!_visual) return;
  // A new kind or size (the boss body) needs the sheet and cell scale again.
  if (_visual->kind() != _sprite.kind || _visual_height != _sprite.display_height) {
    _visual->configure(_sprite.kind, _sprite.display_height);
    // The scale left by configure is kept as the base and multiplied afresh on each call.
    // Multiplying the node's own scale in place would compound a vanguard's 1.22 tick after tick.
    _visual_base_scale = _visual->scale;
    _visual_height = _sprite.display_height;
  }
  _visual->show_pose(_sprite.frame, _sprite.attack_frame, _sprite.facing_left);
  _visual->modulate = _sprite.tint;
  _visual->position = {0.0f, -_sprite.lift};
  const float s = is_finite(_sprite.scale) && _sprite.scale > 0.0f ? _sprite.scale : 1.0f;
  _visual->scale = _visual_base_scale * s;
}

void VornEnemy::replica_update(float delta) {
  // The exponential makes the glide independent of tick length: at 1/60 s it covers 1 − e^−0.2,
  // about 18 % of the gap. The factor cannot exceed 1, so the replica does not overshoot.
  position += (world_target_position - position) * (1.0f - std::exp(-12.0f * delta));
  _sprite.facing_left = world_facing_left;
  _walk_timer += delta;
  if (world_attack_frame >= 0) {
    _sprite.attack_frame = world_attack_frame;
  } else {
    _sprite.attack_frame = -1;
    _sprite.frame = walk_frame(_walk_timer, world_charging ? CHARGE_FRAME_PERIOD : WALK_FRAME_PERIOD);
  }
  // A slow only colours a replica. Its movement comes from the received target position, which is
  // not scaled here.
  _slow_timer = std::max(0.0f, _slow_timer - delta);
  _sprite.tint = _slow_timer > 0.0f ? REPLICA_SLOW_TINT : _base_tint;
}

// With an owner, the owner's answer is final. Otherwise the heroes group is scanned by squared
// distance, the first of two equally near heroes wins, and null means no tree or no active hero.
VornHero* VornEnemy::find_target() {
  if (owner) return owner->find_nearest_active_hero(position);
  SceneTree* t = tree();
  if (!t) return nullptr;
  VornHero* best = nullptr;
  float best_d2 = std::numeric_limits<float>::infinity();
  for (Node* node : t->nodes_in_group("heroes")) {
    auto* hero = dynamic_cast<VornHero*>(node);
    if (!hero || !hero->active) continue;
    const float d2 = position.distance_squared_to(hero->position);
    if (d2 < best_d2) {
      best_d2 = d2;
      best = hero;
    }
  }
  return best;
}

void VornEnemy::mob_update(float delta) {
  // 1. Target.
  VornHero* target = find_target();
  // Without a target nothing below advances, so cooldowns, slow and hit flash keep their values
  // until a hero can be found again.
  if (!target) return;
  // 2. Recycling out of every view.
  _recycle_timer -= delta;
  if (_recycle_timer <= 0.0f && owner) {
    // Checks come 1.1 to 1.6 s apart, and the random part keeps a crowd from asking together. The
    // timer is rearmed before the call, since a successful recycle ends the tick at once.
    _recycle_timer = 1.1f + 0.5f * random().randf();
    if (owner->recycle_enemy_if_outside_views(*this)) return;
  }
  // 3. Distance for the whole tick and the steering interval.
  const Vec2 to_target = target->position - position;
  const float d = to_target.length();
  const float interval = d < NEAR_STEERING_DISTANCE ? NEAR_STEERING_INTERVAL : FAR_STEERING_INTERVAL;
  if (interval != _steering_interval) {
    // The remaining wait is scaled with the interval to keep the stagger: 0.1 s left of 0.2 s
    // becomes 0.033 s of 1/15 s when a hero comes within 420.
    _separation_timer *= interval / _steering_interval;
    _steering_interval = interval;
  }
  // 4. Separation refresh.
  _separation_timer -= delta;
  const bool refresh = _separation_timer <= 0.0f;
  if (refresh) {
    // Adding the interval, not assigning it, keeps the enemy's phase. After a long tick one
    // refresh covers all the missed ones: a timer of −0.5 with interval 0.2 becomes −0.3, then
    // wraps to 0.1 and ends at 0.3.
    _separation_timer += interval;
    if (_separation_timer <= 0.0f) {
      float r = std::fmod(_separation_timer, interval);
      if (r < 0.0f) r += interval;
      _separation_timer = r + interval;
    }
    _cached_separation = owner ? owner->enemy_separation_vector(*this, separation_radius()) : Vec2{};
  }
  // 5. Wander.
  const float bias = std::fabs(_wander_bias);
  _wander_phase += delta * (0.7f + 0.35f * bias);
  if (_wander_phase >= TAU) _wander_phase -= TAU;  // same sine, no precision lost over a long run
  // 6. Steering, recomputed on a refresh or a new target.
  if (refresh || !_steering_ready || target != _steering_target) {
    // An enemy exactly on its hero has no direction to seek; the zero vector avoids dividing by
    // zero.
    const Vec2 seek = d > 0.0f ? to_target / d : Vec2{};
    // A sideways sway at right angles to the hero's direction, swinging with a strength of 0.18 to
    // 0.30. Only the size of the bias counts, not its sign.
    const Vec2 tangent = Vec2{-seek.y, seek.x} * (std::sin(_wander_phase) * (0.18f + 0.12f * bias));
    _steering_direction = (seek + _cached_separation * 1.15f + tangent).normalized();
    _steering_target = target;
    // The first direction is taken over whole; blending from the zero vector would make a new or
    // relocated enemy creep at first.
    if (!_steering_ready) _movement_direction = _steering_direction;
    _steering_ready = true;
  }
  // 7. Blend towards the steering (not renormalised).
  _movement_direction = _movement_direction.lerp(_steering_direction, std::min(1.0f, 24.0f * delta));
  // While the blend is still turning, this vector is shorter than 1, so an enemy slows a little in
  // a turn and regains full speed on its new course.
  const Vec2 direction = _movement_direction;
  // 8. Slow and special timers.
  _slow_timer = std::max(0.0f, _slow_timer - delta);
  _special_cooldown -= delta;
  if (_slow_timer > 0.0f || _hit_timer > 0.0f) queue_redraw();
  // Slows combine by minimum, so without this reset the strongest one ever received would stay in
  // force.
  if (_slow_timer <= 0.0f) _slow_multiplier = 1.0f;
  // 9. Facing.
  _sprite.facing_left = direction.x < 0.0f;
  // 10. Kind behaviour.
  if (enemy_kind == 0) {
    // True means thorns killed the enemy during its own attack; the environment push and the tint
    // must then not touch the dead body.
    if (frog_update(delta, *target, d, direction)) return;
  } else {
    beetle_update(delta, direction);
  }
  // 11. Environment push.
  if (owner) position = owner->resolve_environment_position(position, environment_radius());
  // 12. Hit flash and contact timers; tint.
  _hit_timer = std::max(0.0f, _hit_timer - delta);
  _contact_timer = std::max(0.0f, _contact_timer - delta);
  if (_hit_timer <= 0.0f) {
    if (enemy_kind == 1 && _special_timer > 0.0f)
      _sprite.tint = elite ? ELITE_CHARGE_TINT : CHARGE_TINT;
    else
      _sprite.tint = _base_tint;
  }
  // 13. Contact attack (beetles and moths).
  if (enemy_kind != 0 && d < contact_range() && _contact_timer <= 0.0f) {
    // beetle_update starts the special for kind 2 as well, so its contact also deals 1.35 times
    // damage then, although only kind 1 gains speed from it.
    const float scale = _special_timer > 0.0f ? 1.35f : 1.0f;
    _contact_timer = CONTACT_COOLDOWN;
    attack_hero(*target, contact_damage * scale, ATTACK_CONTACT);
  }
}

bool VornEnemy::frog_update(float delta, VornHero& target, float d, Vec2 direction) {
  // 1. A tongue in progress: the frog stands still.
  if (_special_timer > 0.0f) {
    _special_timer -= delta;
    // Six frames share 0.72 s, 0.12 s each. The strike falls on frame 3, 0.36 s after the start;
    // testing for 3 or more still catches it when a long tick skips that frame, and _special_hit
    // limits it to one.
    const float progress = 1.0f - std::max(_special_timer, 0.0f) / SPECIAL_DURATION;
    const int frame = std::clamp(static_cast<int>(progress * 6.0f), 0, 5);
    _sprite.attack_frame = frame;
    if (frame >= 3 && !_special_hit) {
      _special_hit = true;
      // Range is tested again at the strike, so a hero who stepped away during the first half is
      // missed.
      if (d <= tongue_range()) {
        const bool handed_over = attack_hero(target, contact_damage * 0.8f, ATTACK_FROSTFROG);
        if (!handed_over) target.apply_movement_slow(FROG_SLOW_STRENGTH, FROG_SLOW_DURATION);
        if (dead) return true;
      }
    }
    return false;
  }
  // 2. Start a tongue.
  if (d <= tongue_range() && _special_cooldown <= 0.0f) {
    _special_timer = SPECIAL_DURATION;
    // The cooldown counts from the start of the tongue and runs on during it, so 0.72 s of the 3.2
    // to 4.2 s is spent standing still.
    _special_cooldown = random().range_float(3.2f, 4.2f);
    _special_hit = false;
    _sprite.attack_frame = 0;
    return false;
  }
  // 3. Walk: close to about 105 and hover there between tongues.
  const Vec2 step = d < FROG_HOVER_DISTANCE ? -direction : direction;
  position += step * (speed * _slow_multiplier * delta);
  _walk_timer += delta;
  set_walk_frame(WALK_FRAME_PERIOD);
  return false;
}

void VornEnemy::beetle_update(float delta, Vec2 direction) {
  if (_special_timer > 0.0f) {
    _special_timer -= delta;
  } else if (_special_cooldown <= 0.0f) {
    _special_timer = SPECIAL_DURATION;
    _special_cooldown = random().range_float(3.2f, 4.4f);
  }
  const bool is_charging = _special_timer > 0.0f && enemy_kind == 1;
  position += direction * (speed * _slow_multiplier * (is_charging ? 2.05f : 1.0f) * delta);
  // Charging legs run 1.8 times faster, 0.105 / 1.8 = 0.058 s a frame, which matches the
  // CHARGE_FRAME_PERIOD used by replicas.
  _walk_timer += delta * (is_charging ? 1.8f : 1.0f);
  set_walk_frame(WALK_FRAME_PERIOD);
}

void VornEnemy::set_walk_frame(float period) {
  _sprite.attack_frame = -1;
  _sprite.frame = walk_frame(_walk_timer, period);
}

bool VornEnemy::attack_hero(VornHero& target, float damage, const std::string& attack_kind) {
  if (owner && owner->submit_world_enemy_attack(*this, target, damage, attack_kind)) return true;
  // Passing this enemy lets the hero's thorns answer at once, so dead may be set by the time the
  // call returns.
  target.take_damage(damage, this);
  return false;
}

// ---------------------------------------------------------------- damage and slows

float VornEnemy::take_damage(float amount, VornHero* source) {
  if (dead) return 0.0f;
  // A hit that is not a positive, finite amount changes nothing.
  if (!(amount > 0.0f) || !std::isfinite(amount)) return 0.0f;
  if (owner) {
    const bool handed_over = boss ? owner->submit_boss_damage(*this, amount, source)
                                  : owner->submit_world_enemy_damage(*this, amount, source);
    if (handed_over) return 0.0f;
  }
  // Capped at the health left, so overkill is not credited: a hit of 50 on 12 health applies and
  // records 12.
  const float applied = std::max(0.0f, std::min(health, amount));
  health -= applied;
  if (applied > 0.0f && world_sound_player) world_sound_player("hit", position);
  if (source) source->record_damage(applied);
  _hit_timer = 0.1f;
  _sprite.tint = HIT_TINT;
  sync_visual();
  if (owner) owner->show_combat_hit(position, applied);
  if (health <= 0.0f) {
    // dead is set before the signal, so a listener that hits this enemy again gets 0 and died is
    // emitted once. The removal is queued because callers up the stack, such as a frog hurt by
    // thorns, still read this object.
    dead = true;
    if (source) source->record_kill();
    died.emit(this, position, essence, elite);
    queue_free();
  }
  queue_redraw();
  return applied;
}

void VornEnemy::apply_slow(float strength, float duration, VornHero* source) {
  if (owner && owner->submit_world_enemy_slow(*this, strength, duration, source)) return;
  apply_authoritative_slow(strength, duration);
}

void VornEnemy::apply_authoritative_slow(float strength, float duration) {
  if (!std::isfinite(strength) || !std::isfinite(duration) || duration <= 0.0f) return;
  // Strength and time are kept separately. A slow of 0.42 for 2 s followed by 0.2 for 3 s leaves
  // 0.58 of the speed for 3 s. The cap of 0.8 always leaves a fifth.
  _slow_multiplier = std::min(_slow_multiplier, 1.0f - clampf(strength, 0.0f, 0.8f));
  _slow_timer = std::max(_slow_timer, duration);
  queue_redraw();
}

// ---------------------------------------------------------------- shared world

void VornEnemy::set_world_motion(Vec2 world_position, int attack_frame, bool is_charging, bool facing_left,
                                 bool initial) {
  if (!world_position.is_finite()) return;
  const float limit = WORLD_TELEPORT_DISTANCE * WORLD_TELEPORT_DISTANCE;
  // The new target is compared with the previous target, not with the drawn position, so a replica
  // lagging in its glide is not mistaken for a teleport.
  const bool relocation = initial || world_position.distance_squared_to(world_target_position) > limit;
  world_target_position = world_position;
  world_attack_frame = std::clamp(attack_frame, -1, 5);
  world_charging = is_charging;
  world_facing_left = facing_left;
  if (relocation) {
    position = world_position;
    reset_motion_interpolation();
    invalidate_steering();
  }
}

// Measures the jump since the last call and then stores the position, so each relocation is
// reported once. The stored point starts at infinity, which makes the first call return true.
bool VornEnemy::consume_batch_relocation() {
  const float limit = WORLD_TELEPORT_DISTANCE * WORLD_TELEPORT_DISTANCE;
  const bool jumped = is_infinite_point(_batch_position) || _batch_position.distance_squared_to(position) > limit;
  _batch_position = position;
  return jumped;
}

void VornEnemy::invalidate_steering() {
  _cached_separation = Vec2{};
  _steering_target = nullptr;
  _steering_ready = false;
  _movement_direction = Vec2{};
  ++steering_invalidations_;
}

void VornEnemy::reset_motion_interpolation() {
  previous_position_ = position;
  ++_sprite.interpolation_resets;
  ++interpolation_resets_;
}

// ---------------------------------------------------------------- drawing

void VornEnemy::draw(Canvas& canvas) {
  if (dead) return;
  // Drawn in the enemy's own space: its position is the origin.
  const Vec2 at{};
  if (elite || !SettingsStore::reduced_visuals) {
    const Vec2 radii = elite ? Vec2{34.0f, 12.0f} : Vec2{22.0f, 8.0f};
    // A unit circle under this scale becomes the flat shadow, 34 × 12 for elites and 22 × 8 for
    // the others.
    canvas.push_transform(Transform2D::from_parts(at + Vec2{0.0f, 15.0f}, 0.0f, radii));
    canvas.fill_circle({}, 1.0f, Color(0.0f, 0.0f, 0.0f, 0.28f), 20);
    canvas.pop_transform();
  }
  const bool damaged = health < max_health;
  if (elite || (damaged && !SettingsStore::reduced_visuals)) {
    const float width = elite ? 66.0f : 43.0f;
    const float lift = elite ? 58.0f : 44.0f;
    const Rect2 back{at.x - width * 0.5f, at.y - lift, width, 5.0f};
    canvas.fill_rect(back, Color(0.05f, 0.1f, 0.12f, 0.75f));
    const float fill = max_health > 0.0f ? clampf(health / max_health, 0.0f, 1.0f) : 0.0f;
    canvas.fill_rect({back.position, {width * fill, back.height()}}, HEALTH_BAR_COLOR);
  }
  if (_slow_timer > 0.0f) canvas.stroke_circle(at, 24.0f, SLOW_RING_COLOR, 2.0f);
  if (boss) {
    canvas.stroke_circle(at, 61.0f, BOSS_RING_COLOR, 3.0f);
    draw_boss_telegraph(canvas);
  }
}

}  // namespace vg
