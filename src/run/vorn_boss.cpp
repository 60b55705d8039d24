// The boss functions of VornEnemy: set-up, the fixed-rate boss update, the
// pattern snapshot and its replay, and the telegraph drawing.
#include <algorithm>
#include <cmath>

#include "platform/render/canvas.h"
#include "platform/scene/scene_tree.h"
#include "presentation/enemy_animation_sprite.h"
#include "run/actor_owner.h"
#include "run/boss_patterns.h"
#include "run/expedition_chapters.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

constexpr float BOSS_SPRITE_SCALE = 1.55f;
constexpr float BOSS_CONTACT_FACTOR = 1.35f;
constexpr int BOSS_ESSENCE = 18;
constexpr float BOSS_ENVIRONMENT_RADIUS = 35.0f;
constexpr float RECOVER_SPEED_FACTOR = 0.85f;
constexpr float BOSS_WALK_FRAME_PERIOD = 0.13f;

}  // namespace

// setup has to run first, because later steps build on its values: contact_damage is scaled in
// place, and max_health is kept when the chapter's boss health is not a finite positive number.
void VornEnemy::setup_boss(int kind_, double elapsed_seconds, int dungeon_index, const std::string& title) {
  // 1.
  const int chapter = ExpeditionChapters::clamp_index(dungeon_index);
  setup(kind_, elapsed_seconds, true, chapter);
  // 2.
  boss = true;
  boss_name = title;
  // 3.
  boss_patterns = std::make_unique<BossPatterns>();
  boss_patterns->configure(chapter);
  // 4.
  const double hp = ExpeditionChapters::boss_health(chapter);
  max_health = std::isfinite(hp) && hp > 0.0 ? static_cast<float>(hp) : max_health;
  health = max_health;
  // 5-6.
  contact_damage *= BOSS_CONTACT_FACTOR;
  essence = BOSS_ESSENCE;
  // 7.
  _sprite.scale = BOSS_SPRITE_SCALE;
  const auto accent = get_string(ExpeditionChapters::definition(chapter), "accent");
  _boss_accent = accent ? Color::hex(*accent, BOSS_RING_COLOR) : BOSS_RING_COLOR;
  // boss_update puts _base_tint back once the hit timer runs out, so the accent must be stored
  // here and not just on the sprite.
  _base_tint = _boss_accent;
  _sprite.tint = _base_tint;
  sync_visual();
  // A crown over the head: a boss reads as the boss at any size.
  if (!find_child("BossCrown")) {
    // Created once per enemy: a repeated setup_boss keeps this crown, with the height and accent
    // its callback copied the first time.
    auto* crown = emplace_child<Node2D>("BossCrown");
    crown->z_index = 1;
    // Up is negative y. A lift of 10 and a display height of 100 give -10 - 100 * 1.55 * 0.24 =
    // -47.2.
    const float top = -_sprite.lift - _sprite.display_height * BOSS_SPRITE_SCALE * 0.24f;
    const Color accent = _boss_accent;
    crown->set_draw_callback([top, accent](Canvas& canvas) {
      const Vec2 base(0.0f, top);
      const Vec2 points[7] = {base + Vec2(-24, 0),  base + Vec2(-28, -24), base + Vec2(-12, -12), base + Vec2(0, -30),
                              base + Vec2(12, -12), base + Vec2(28, -24),  base + Vec2(24, 0)};
      canvas.fill_polygon(points, BOSS_RING_COLOR);
      canvas.polyline(points, Color::from_rgba8(0x2a, 0x1a, 0x08), 2.5f, true);
      canvas.fill_circle(base + Vec2(0, -8), 5.0f, accent, 12);
      canvas.stroke_circle(base + Vec2(0, -8), 5.0f, Color::from_rgba8(0x2a, 0x1a, 0x08), 1.5f, 12);
    });
  }
  queue_redraw();
}

// Gives an empty list outside a scene tree, and skips group members that are not a VornHero.
std::vector<VornHero*> VornEnemy::boss_heroes() const {
  std::vector<VornHero*> out;
  if (SceneTree* t = tree())
    for (Node* node : t->nodes_in_group("heroes"))
      if (auto* hero = dynamic_cast<VornHero*>(node)) out.push_back(hero);
  return out;
}

// One fixed step: advance the pattern, move, apply hits, then animate. On a replica, or without a
// target, this step neither advances the pattern nor moves the boss; a replica gets both from
// apply_boss_snapshot, and the active progress is still worked out for the animation.
void VornEnemy::boss_update(float delta) {
  // 1.
  if (!boss_patterns) {
    sync_visual();
    return;
  }
  BossPatterns& p = *boss_patterns;
  // 2.
  const bool replica = owner && owner->boss_is_replica();
  VornHero* target = find_target();
  // 3.
  float progress = 0.0f;
  if (!replica && target) {
    p.advance(delta, position, target->position);
    const BossPatterns::Phase phase = p.phase();
    if (phase == BossPatterns::Phase::Recover) {
      const Vec2 to = target->position - position;
      const float d = to.length();
      // The step is capped at the remaining distance, so the boss lands on the target and does not
      // overshoot; the d > 0 test avoids dividing by zero. At speed 100 a 1/60 s step covers about
      // 1.42 units.
      if (d > 0.0f) position += to / d * std::min(d, speed * RECOVER_SPEED_FACTOR * delta);
    } else if (phase == BossPatterns::Phase::Active && p.attack == "charge") {
      progress = static_cast<float>(std::clamp((p.elapsed - p.warning_duration()) / p.active_duration(), 0.0, 1.0));
      // Interpolated from the fixed origin, not added up, so rounding does not build up. With a 1
      // s warning and 0.5 s active time, elapsed 1.25 gives progress 0.5, halfway along the
      // charge.
      position = p.origin + (p.target - p.origin) * progress;
    }
    // Runs after both kinds of movement, so the chase and the charge alike end the step at a
    // position the owner has resolved.
    if (owner) position = owner->resolve_environment_position(position, BOSS_ENVIRONMENT_RADIUS);
    _sprite.facing_left = std::cos(p.angle) < 0.0f;
  } else if (p.phase() == BossPatterns::Phase::Active) {
    progress = static_cast<float>(std::clamp((p.elapsed - p.warning_duration()) / p.active_duration(), 0.0, 1.0));
  }
  // 4.
  if (!owner || owner->boss_attacks_allowed()) p.apply_hits(*this, boss_heroes());
  if (dead) return;  // thorns may end it mid-update
  // 5.
  _walk_timer += delta;
  if (enemy_kind == 0 && p.phase() == BossPatterns::Phase::Active) {
    // Progress 0.5 shows frame 3; progress 1 would give 6, which the clamp holds at the last
    // frame, 5.
    _sprite.attack_frame = std::clamp(static_cast<int>(progress * 6.0f), 0, 5);
  } else {
    _sprite.attack_frame = -1;
    const float steps = _walk_timer / BOSS_WALK_FRAME_PERIOD;
    // The range test comes before the cast because converting a NaN or an oversized float to an
    // integer is undefined. A timer of 1.0 s is 7.69 steps, so 7 % 6 shows frame 1.
    _sprite.frame = steps >= 0.0f && steps < 1e9f ? static_cast<int>(static_cast<std::int64_t>(steps) % 6) : 0;
  }
  _hit_timer = std::max(0.0f, _hit_timer - delta);
  if (_hit_timer <= 0.0f) _sprite.tint = _base_tint;
  sync_visual();
  queue_redraw();
}

Record VornEnemy::boss_snapshot() const {
  if (!boss_patterns) return Record::object();
  return boss_patterns->snapshot(position);
}

// A snapshot the patterns refuse leaves position and facing untouched. When the owner allows no
// attacks, the snapshot's hits go to discard_snapshot_hits and are not applied.
void VornEnemy::apply_boss_snapshot(const Record& snapshot) {
  if (!boss_patterns || dead) return;
  // 1.
  if (!boss_patterns->apply_snapshot(snapshot)) return;
  // 2. A coordinate that is not a finite number keeps the current one.
  const auto x = get_number(snapshot, "x");
  const auto y = get_number(snapshot, "y");
  // NaN and infinity fail the comparison, as does any magnitude of 1e7 or more. The axes are
  // judged separately, so a usable x is taken even when y is rejected.
  const Vec2 next{x && std::fabs(*x) < 1e7 ? static_cast<float>(*x) : position.x,
                  y && std::fabs(*y) < 1e7 ? static_cast<float>(*y) : position.y};
  // Set before the hits are applied, since those receive this enemy and should find it where the
  // snapshot puts it.
  position = next;
  _sprite.facing_left = std::cos(boss_patterns->angle) < 0.0f;
  // 3.
  if (owner && !owner->boss_attacks_allowed())
    boss_patterns->discard_snapshot_hits(boss_heroes());
  else
    boss_patterns->apply_snapshot_hits(*this, boss_heroes());
  // 4.
  sync_visual();
  queue_redraw();
}

void VornEnemy::draw_boss_telegraph(Canvas& canvas) const {
  if (boss_patterns) boss_patterns->draw_on(canvas, position, _boss_accent);
}

}  // namespace vg
