/*
 * Spawns the shots of one request as a fan, flies them and settles their hits. setup copies the
 * hero's multipliers, style and cast id into the shot, so later changes to those do not alter it
 * in flight. Each tick then moves it, tests the wall, the lifetime and finally one enemy, in that
 * order. Hit damage, slow and spore effects are asked of the hero at impact, and a shot whose hero
 * is gone still deals its plain damage. attack_style doubles as state: clearing it marks a
 * capsule's cloud as opened.
 */
#include "run/vorn_projectile.h"

#include <algorithm>
#include <cmath>

#include "platform/render/canvas.h"
#include "presentation/projectile_animation_sprite.h"
#include "run/actor_owner.h"
#include "run/shot_style.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

// The packed value holds red, green and blue from the high byte down, with alpha given apart:
// 0xffc776 is 255, 199, 118.
constexpr Color rgb(int hex, float alpha = 1.0f) {
  Color c = Color::from_rgba8((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff);
  c.a = alpha;
  return c;
}

}  // namespace

// An actor pauses with the world from birth, whatever its parent does.
VornProjectile::VornProjectile() : Node2D("VornProjectile") { set_pause_mode(PauseMode::Stop); }

float VornProjectile::fan_offset(int index, int count, int style) {
  // The middle may fall between two pellets, which keeps even fans symmetric: 4 pellets sit at
  // -1.5, -0.5, 0.5 and 1.5 steps, 3 pellets at -1, 0 and 1.
  const float middle = (static_cast<float>(count) - 1.0f) / 2.0f;
  return (static_cast<float>(index) - middle) * shot_style::fan_step(style);
}

std::string_view VornProjectile::request_sound(int kind, int style) {
  if (kind == 0) return "arrow";
  return style == shot_style::SPORE_CAPSULE ? "field" : "spore";
}

std::vector<VornProjectile*> VornProjectile::create_fan(Node& parent, ActorOwner* world, VornHero* hero, Vec2 origin,
                                                        Vec2 direction, float projectile_damage, int count, int kind) {
  std::vector<VornProjectile*> out;
  // A refused request yields an empty list and adds nothing to the parent.
  if (count <= 0 || !origin.is_finite() || !direction.is_finite()) return out;
  const int style = hero ? hero->projectile_attack_style : 0;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto* projectile = parent.emplace_child<VornProjectile>();
    projectile->add_to_group("projectiles");
    projectile->setup(origin, direction.rotated(fan_offset(i, count, style)), projectile_damage, kind, hero, world, i,
                      count);
    // These pointers do not keep the shots alive. Each shot queues itself for removal when it
    // ends, so the list should not be held across frames.
    out.push_back(projectile);
  }
  return out;
}

void VornProjectile::setup(Vec2 origin, Vec2 direction, float projectile_damage, int projectile_kind,
                           VornHero* source_hero, ActorOwner* world, int pellet_index, int pellet_count) {
  // 1. The controller itself keeps running while the tree is paused; its shots must not.
  set_pause_mode(PauseMode::Stop);
  position = origin;
  previous_position_ = origin;
  _world = world;
  _source_hero = source_hero;

  // 2-4.
  kind = projectile_kind;
  damage = is_finite(projectile_damage) ? projectile_damage : 0.0f;
  attack_style = source_hero ? source_hero->projectile_attack_style : 0;
  attack_cast_id = source_hero ? source_hero->projectile_attack_cast_id : 0;
  _pellet_index = pellet_index;
  _pellet_count = std::max(1, pellet_count);
  // Integer division leaves exactly one pellet at full damage, even in an even fan: index 1 for
  // both 3 and 4 pellets. A lone shot is its own middle and is not reduced.
  const int middle = (_pellet_count - 1) / 2;
  if (shot_style::has_side_spores(attack_style) && _pellet_index != middle) damage *= shot_style::SIDE_SPORE_DAMAGE;

  // 5-7. Neutral factors without a hero.
  const float speed_factor = source_hero ? source_hero->projectile_speed_multiplier : 1.0f;
  const int pierce = source_hero ? source_hero->projectile_pierce : 0;
  const float duration_factor = source_hero ? source_hero->duration_multiplier : 1.0f;
  const float area_factor = source_hero ? source_hero->area_multiplier : 1.0f;
  // Normalising first keeps the length of the aim vector out of the speed.
  const Vec2 unit = direction.normalized();
  velocity = unit * shot_style::base_speed(kind, attack_style) * speed_factor;
  // Pierce counts the enemies passed through, so a pierce of 2 allows 3 hits, and a negative value
  // counts as 0. The capsule ignores pierce.
  remaining_hits = attack_style == shot_style::SPORE_CAPSULE ? 1 : 1 + std::max(0, pierce);
  lifetime = BASE_LIFETIME * duration_factor;
  hit_radius = BASE_HIT_RADIUS * area_factor;

  // 8-9.
  rotation = unit.angle();
  z_index = DRAW_DEPTH;
  _sprite.kind = kind;
  _sprite.cell_height = kind == 0 ? REVORAD_VISUAL_HEIGHT : RIVUVOVU_VISUAL_HEIGHT;
  _sprite.scale = area_factor * (attack_style == shot_style::SPORE_CAPSULE ? CAPSULE_SPRITE_SCALE : 1.0f);
  _sprite.frame = 0;
  _sprite.lift = 0.0f;
  if (!_visual) _visual = emplace_child<ProjectileAnimationSprite>("Visual");
  _visual->configure(kind, _sprite.cell_height);
  // The base is taken before sync_visual multiplies it. Later ticks start again from this value,
  // so the factor does not compound.
  _visual_base_scale = _visual->scale;
  sync_visual();
  ++_sprite.interpolation_resets;
  _animation_time = 0.0f;
  _finished = false;
  queue_redraw();
}

void VornProjectile::physics_process(double delta) { tick(static_cast<float>(delta)); }

void VornProjectile::_finish() {
  _finished = true;
  queue_free();
}

void VornProjectile::tick(float delta) {
  // A projectile queued for removal earlier in this frame does nothing more.
  if (_finished || is_queued_for_deletion()) return;
  if (!is_finite(delta) || delta < 0.0f) return;

  // 1.
  const Vec2 previous = position;
  // The start of the step is kept because the hit search further down sweeps from it to the new
  // position.
  previous_position_ = previous;
  position += velocity * delta;
  lifetime -= delta;

  // 2-3.
  if (_world && _world->environment_blocks(position)) {
    _open_capsule();
    _finish();
    return;
  }
  if (lifetime <= 0.0f) {
    _open_capsule();
    _finish();
    return;
  }

  // 4-6.
  _animation_time += delta;
  // At 0.16 s the quotient is 2.13 and frame 2 shows; after 4 * 0.075 = 0.3 s the cycle starts
  // over.
  _sprite.frame = static_cast<int>(_animation_time / FRAME_DURATION) % FRAME_COUNT;
  if (attack_style == shot_style::SPORE_CAPSULE) {
    // Half a sine wave carries the lob: it peaks at LOB_HEIGHT after 0.29 s and is back on the
    // ground at 0.58 s. The clamp holds it there, where the sine would otherwise go negative.
    _sprite.lift = std::sin(std::min(_animation_time / LOB_DURATION, 1.0f) * PI) * LOB_HEIGHT;
  }
  if (attack_style > 0) queue_redraw();
  sync_visual();

  // 7-9. At most one enemy per tick.
  if (!_world) return;
  VornEnemy* enemy = _world->find_projectile_hit(position, hit_radius, _hit_ids, previous);
  if (!enemy) return;
  // The set is handed to the next search, which is what tells a piercing shot's earlier victims
  // apart. Ids are kept rather than pointers, so an entry cannot dangle after an enemy is removed.
  _hit_ids.insert(enemy->object_id());

  // 10.
  VornHero* hero = _source_hero.get();
  // Without the hero there is no close bonus, execute or critical hit, just the damage stored at
  // setup.
  const float hit = hero ? hero->calculate_hit_damage(damage, enemy) : damage;
  enemy->take_damage(hit, hero);

  // 11. The hero may be gone by now if a handler removed it.
  hero = _source_hero.get();
  // The spore impact is reported even if the hit has killed the enemy, whereas the slow below is
  // limited to survivors.
  if (shot_style::is_spore(attack_style) && hero && hero->is_rivuvovu_signature()) {
    hero->spore_bloom_impact(enemy, attack_style, attack_cast_id, position);
    if (attack_style == shot_style::SPORE_CAPSULE) attack_style = 0;  // its cloud is open
  }

  // 12.
  if (hero && hero->slow_strength > 0.0f && !enemy->dead) {
    enemy->apply_slow(hero->slow_strength, SLOW_DURATION, hero);
  }

  // 13.
  remaining_hits -= 1;
  if (remaining_hits <= 0) _finish();
}

void VornProjectile::sync_visual() {
  if (!_visual) return;
  _visual->set_frame_index(_sprite.frame);
  // The node turns with the flight; the lob lifts the picture straight up on screen.
  _visual->position = Vec2{0.0f, -_sprite.lift}.rotated(-rotation);
  // A zero, negative or non-finite scale falls back to 1, so the picture can neither vanish nor
  // turn over.
  const float s = is_finite(_sprite.scale) && _sprite.scale > 0.0f ? _sprite.scale : 1.0f;
  _visual->scale = _visual_base_scale * s;
}

void VornProjectile::_open_capsule() {
  if (attack_style != shot_style::SPORE_CAPSULE) return;
  VornHero* hero = _source_hero.get();
  // The cloud belongs to the hero's effects; if the hero is gone or no longer has the signature,
  // the capsule ends without one.
  if (!hero || !hero->is_rivuvovu_signature()) return;
  // Null stands for an opening without a victim. Clearing the style afterwards keeps a second call
  // from opening another cloud.
  hero->spore_bloom_impact(nullptr, shot_style::SPORE_CAPSULE, attack_cast_id, position);
  attack_style = 0;
}

void VornProjectile::draw(Canvas& canvas) {
  // Local space: +x is the flight direction; the capsule's trail rides its lob.
  const Vec2 lift{};
  const Vec2 back{-1.0f, 0.0f};
  // Trails are drawn at negative x because the node is already turned into the flight.
  switch (attack_style) {
    case shot_style::QUICK:
      canvas.line(lift, back * 26.0f, rgb(0x6feacb, 0.75f), 2.0f);
      break;
    case shot_style::HELD:
      canvas.line(Vec2{0.0f, -2.0f}, Vec2{-30.0f, -2.0f}, rgb(0xb9adff, 0.7f), 1.5f);
      canvas.line(Vec2{0.0f, 2.0f}, Vec2{-24.0f, 2.0f}, rgb(0xeee5ff, 0.6f), 1.0f);
      break;
    case shot_style::SNAP:
      canvas.line(lift, back * 34.0f, rgb(0xffc776, 0.8f), 3.5f);
      canvas.arc(Vec2{-6.0f, 0.0f}, 7.0f, PI * 0.6f, PI * 1.4f, 1.5f, rgb(0xffe2a5, 0.7f), 8);
      break;
    case shot_style::VOLLEY:
      canvas.line(lift, back * 34.0f, rgb(0xffdf78, 0.8f), 3.5f);
      canvas.arc(Vec2{-6.0f, 0.0f}, 7.0f, PI * 0.6f, PI * 1.4f, 1.5f, rgb(0xffe997, 0.7f), 8);
      break;
    case shot_style::SPORE_CAST:
      canvas.arc(Vec2{-8.0f, 0.0f}, 9.0f, PI * 0.65f, PI * 1.35f, 2.0f, rgb(0x8deec6, 0.7f), 8);
      break;
    case shot_style::SPORE_TOSS:
      canvas.arc(Vec2{-8.0f, 0.0f}, 13.0f, PI * 0.6f, PI * 1.4f, 2.5f, rgb(0xbb9cff, 0.7f), 10);
      canvas.fill_circle(Vec2{-16.0f, 0.0f}, 2.5f, rgb(0xc9b8ff, 0.8f), 8);
      break;
    case shot_style::SPORE_CAPSULE: {
      // The node's turn is undone so that the lob rises on screen. With a rotation of PI / 2 and a
      // lift of 38, the local offset is (-38, 0), which the node turns back to straight up.
      const Vec2 up = Vec2{0.0f, -_sprite.lift}.rotated(-rotation);
      canvas.fill_circle(up, 14.0f * _sprite.scale, rgb(0x93f4cb, 0.28f), 16);
      canvas.arc(up + Vec2{-6.0f, 0.0f}, 18.0f * _sprite.scale, PI * 0.55f, PI * 1.45f, 2.5f, rgb(0xd8b9ff, 0.6f), 12);
      break;
    }
    case shot_style::RAPID:
      canvas.line(lift, back * 44.0f, rgb(0xfff1a7, 0.7f), 1.5f);
      canvas.line(Vec2{0.0f, 2.0f}, Vec2{-22.0f, 2.0f}, rgb(0xffcf78, 0.6f), 1.0f);
      break;
    default:
      break;
  }
  if (_visual) return;
  // The body without its animated look: a shaft for an arrow, a spore ball
  // otherwise, carried by the capsule's lob.
  const Vec2 body = Vec2{0.0f, -_sprite.lift}.rotated(-rotation);
  // For an arrow at scale 1, half is 18: the shaft runs from -10.8 to 7.2 and the tip sits at 8.1.
  const float half = _sprite.cell_height * 0.5f * _sprite.scale;
  if (kind == 0) {
    canvas.line(body + Vec2{-half * 0.6f, 0.0f}, body + Vec2{half * 0.4f, 0.0f}, rgb(0xf3e6c4), 2.0f);
    canvas.fill_circle(body + Vec2{half * 0.45f, 0.0f}, 2.5f * _sprite.scale, rgb(0xfff6db), 6);
  } else {
    canvas.fill_circle(body, half * 0.3f, rgb(attack_style == shot_style::SPORE_TOSS ? 0xc0a4ff : 0x8deec6, 0.9f), 12);
  }
}

}  // namespace vg
