// VornHero's auto-attack cycle: wind-up, release, recovery, the specials and
// the cancel. The tables live in HeroAttackCycle.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/scene/scene_tree.h"
#include "run/actor_owner.h"
#include "run/hero_ability_hooks.h"
#include "run/spore_bloom_effects.h"
#include "run/shot_style.h"
#include "run/timer_allowance.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

// The comparison uses the squared length, so the threshold is an input longer than 0.1. A slight
// drift such as (0.05, 0.05) gives 0.005 and counts as standing still.
bool moving_input(Vec2 m) { return m.length_squared() > 0.01f; }

// Unit vector from `from` to `to`; the fallback when they coincide.
Vec2 aim_toward(Vec2 from, Vec2 to, Vec2 fallback) {
  const Vec2 d = (to - from).normalized();
  return d.length_squared() > 0.0f ? d : fallback;
}

}  // namespace

void VornHero::_update_basic_attack(float delta) {
  if (!basic_attack_enabled || !active) return;
  if (!is_finite(delta) || delta < 0.0f) return;

  // The queue of rapid arrows is served before the animation branch returns, so the arrows keep
  // leaving at their own interval while the animation still runs. Adding the interval to the
  // timer, rather than setting it, keeps the remainder: a long tick releases several arrows and
  // the spacing does not drift.
  if (_rapid_arrows_remaining > 0) {
    _rapid_arrow_timer -= delta;
    while (_rapid_arrow_timer <= TIMER_ALLOWANCE_F && _rapid_arrows_remaining > 0) {
      _request_shots(_rapid_arrow_direction, damage, 1, shot_style::RAPID);
      --_rapid_arrows_remaining;
      _rapid_arrow_timer += HeroAttackCycle::REVORAD_RAPID_INTERVAL;
    }
  }
  if (_attack_animation > 0.0f) {
    _advance_attack_animation(delta);
    return;
  }
  // The cooldown stands still during the animation and while arrows are queued. The gap between
  // two attacks is therefore the animation plus the recovery time, not the longer of the two.
  if (_rapid_arrows_remaining > 0) return;
  _attack_timer -= delta;
  if (_attack_timer > TIMER_ALLOWANCE_F) return;
  _start_basic_attack();
}

VornEnemy* VornHero::_find_attack_target() {
  if (owner) return owner->find_nearest_enemy(position, attack_range);
  SceneTree* t = tree();
  if (!t) return nullptr;
  VornEnemy* best = nullptr;
  // Starting from the squared range lets one comparison do both the range test and the nearest
  // search. It is strict, so an enemy exactly at attack_range is not picked, and of two equally
  // near enemies the first in group order stays.
  float best_d2 = attack_range * attack_range;
  for (Node* node : t->nodes_in_group("enemies")) {
    auto* enemy = dynamic_cast<VornEnemy*>(node);
    if (!enemy || enemy->dead || enemy->is_queued_for_deletion()) continue;
    const float d2 = position.distance_squared_to(enemy->position);
    if (d2 < best_d2) {
      best_d2 = d2;
      best = enemy;
    }
  }
  return best;
}

void VornHero::_start_basic_attack() {
  VornEnemy* target = _find_attack_target();
  if (!target) {
    // The retry delay spaces out the searches while nobody is in range. The attack count and the
    // stage are untouched, so the waiting costs no place in the cycle.
    _attack_timer = HeroAttackCycle::NO_TARGET_RETRY;
    return;
  }
  _current_target = target;
  _attack_direction = aim_toward(position, target->position, _attack_direction);
  // A nearly vertical aim keeps the previous facing; otherwise an enemy straight above or below
  // could flip the hero from one attack to the next.
  if (std::fabs(_attack_direction.x) > 0.05f) _aim_facing_left = _attack_direction.x < 0.0f;

  const bool rivuvovu = is_rivuvovu_signature();
  // The stage is looked up by the attacks already released and the special by the number of the
  // attack now starting: after 4 releases the calls receive 4 and 5. The counter itself rises in
  // _release_basic_attack.
  _attack_stage = HeroAttackCycle::stage_for(_basic_attacks_fired, rivuvovu);
  _attack_special_style = HeroAttackCycle::special_style_for(_basic_attacks_fired + 1, hero_id == "revorad");
  // This is loaded at the wind-up but starts to run down after the animation, because
  // _update_basic_attack returns early until then.
  _attack_timer = attack_cooldown * HeroAttackCycle::recovery_multiplier(_attack_stage, rivuvovu);
  _attack_animation = HeroAttackCycle::ATTACK_ANIMATION_DURATION;
  _attack_fired = false;
  queue_redraw();
}

void VornHero::_advance_attack_animation(float delta) {
  _attack_animation -= delta;
  const float p = HeroAttackCycle::progress(_attack_animation);
  const int step = HeroAttackCycle::animation_step(p);
  const bool rivuvovu = is_rivuvovu_signature();
  const AttackStageInfo info =
      HeroAttackCycle::stage_info(_attack_stage, _attack_special_style, rivuvovu, hero_id == "revorad");

  const bool moving = moving_input(_movement_vector);
  // The two sides differ for a steep aim. With the hero facing left and an aim x of 0.03, Rivuvovu
  // keeps -1 from the remembered facing while the others switch to 1.
  float side;
  if (rivuvovu) {
    side = _aim_facing_left ? -1.0f : 1.0f;
  } else {
    side = _attack_direction.x < 0.0f ? -1.0f : 1.0f;
  }
  attack_pose = HeroAttackCycle::pose(info, p, step, side, moving, rivuvovu);
  pose = Pose::Attack;
  pose_frame = attack_pose.frame;
  queue_redraw();

  // Testing with >= still releases when a long tick jumps past the release step, and _attack_fired
  // keeps later ticks of the same animation from releasing again.
  if (step >= info.release_step && !_attack_fired) {
    _release_basic_attack();
    // An abandoned attack has already put the body back.
    if (_attack_animation <= 0.0f && !_attack_fired) return;
  }
  if (_attack_animation <= TIMER_ALLOWANCE_F) {
    _attack_animation = 0.0f;
    _current_target.reset();
    _reset_attack_pose();
    _attack_stage = 0;
    _attack_special_style = 0;
  }
}

void VornHero::_reset_attack_pose() {
  attack_pose = HeroAttackPose{};
  // The pose follows the input of this moment, not that of the wind-up, and a walking hero resumes
  // at the stored walk frame.
  if (moving_input(_movement_vector)) {
    pose = Pose::Walk;
    pose_frame = _walk_frame;
  } else {
    pose = Pose::Idle;
    pose_frame = 0;
  }
}

void VornHero::_release_basic_attack() {
  _attack_fired = true;

  VornEnemy* target = _find_attack_target();
  if (!target) {
    // The search is repeated at release because enemies move and die during the wind-up. The enemy
    // chosen then is a fallback, used if the new search finds nobody and it is still alive and
    // within range.
    VornEnemy* remembered = _current_target.get();
    if (remembered && !remembered->is_queued_for_deletion() && !remembered->dead &&
        position.distance_squared_to(remembered->position) <= attack_range * attack_range) {
      target = remembered;
    }
  }
  if (!target) {
    // Nothing was counted: the next attack repeats this stage and special.
    _attack_animation = 0.0f;
    _attack_timer = HeroAttackCycle::ABANDON_RETRY;
    // An ended animation together with a cleared _attack_fired is how _advance_attack_animation
    // recognises the abandoned attack.
    _attack_fired = false;
    _current_target.reset();
    _reset_attack_pose();
    _attack_stage = 0;
    _attack_special_style = 0;
    return;
  }
  _attack_direction = aim_toward(position, target->position, _attack_direction);
  if (std::fabs(_attack_direction.x) > 0.05f) _aim_facing_left = _attack_direction.x < 0.0f;

  const bool revorad = hero_id == "revorad";
  int bonus = 0;
  if (revorad && has_fusion("bloom_barrage")) bonus += HeroAttackCycle::BLOOM_BARRAGE_ARROWS;
  // With a generator present, one number is drawn for each released attack, whatever echo_chance
  // is. Moving the draw or making it conditional would shift all later results of that generator.
  if (combat_rng && combat_rng->randf() < echo_chance) bonus += 1;
  ++_basic_attacks_fired;

  const int pc = projectile_count;
  const int extra = std::max(0, pc - 1);
  if (is_rivuvovu_signature()) {
    // One id is shared by all spores of this release, which lets the impact handlers tell casts
    // apart.
    ++_spore_cast_id;
    // Stage 1 gives style 5 and stage 3 gives style 7. The third stage is a single stronger shot,
    // so projectile_count and the bonus add nothing to it.
    const int style = 4 + _attack_stage;
    if (_attack_stage == 3) {
      _request_shots(_attack_direction, damage * HeroAttackCycle::FINISHER_DAMAGE, 1, style, _spore_cast_id);
    } else {
      _request_shots(_attack_direction, damage, pc + bonus, style, _spore_cast_id);
    }
  } else if (_attack_special_style == shot_style::RAPID) {
    // One arrow leaves now and the rest are queued. With projectile_count 2 and a bonus of 1 the
    // queue holds 2 + 1 + 1 = 4, which makes 5 in all, the same as the volley's 3 + 1 + 1.
    _rapid_arrows_remaining = 2 + extra + bonus;
    _rapid_arrow_timer = HeroAttackCycle::REVORAD_RAPID_INTERVAL;
    _rapid_arrow_direction = _attack_direction;
    _request_shots(_attack_direction, damage, 1, shot_style::RAPID);
  } else if (_attack_special_style == shot_style::VOLLEY) {
    _request_shots(_attack_direction, damage, 3 + extra + bonus, shot_style::VOLLEY);
  } else {
    // Stages wrap into styles 1 to 3: stage 3 gives 3 and stage 4 gives 1 again.
    const int style = revorad ? (_attack_stage - 1) % 3 + 1 : shot_style::PLAIN;
    _request_shots(_attack_direction, damage, pc + bonus, style);
  }
  queue_redraw();
}

void VornHero::_request_shots(Vec2 direction, float shot_damage, int count, int style, int cast_id) {
  // The signal does not carry the style or the cast id; VornProjectile reads both from the hero.
  // They are valid just during the emission, so a handler that defers its work would see 0.
  projectile_attack_style = style;
  projectile_attack_cast_id = cast_id;
  projectile_requested.emit(this, position + direction * HeroAttackCycle::MUZZLE_DISTANCE, direction, shot_damage,
                            count, hero_kind);
  projectile_attack_style = 0;
  projectile_attack_cast_id = 0;
}

void VornHero::_reset_attack_cycle() {
  _attack_animation = 0.0f;
  _attack_timer = HeroAttackCycle::START_DELAY;
  _attack_fired = false;
  // A zero count restarts the cycle from its first stage. _spore_cast_id is left alone, so a new
  // cast does not reuse the id of a spore still in flight.
  _basic_attacks_fired = 0;
  projectile_attack_cast_id = 0;
  _rapid_arrows_remaining = 0;
  _rapid_arrow_timer = 0.0f;
  projectile_attack_style = 0;
  if (is_rivuvovu_signature()) {
    if (SporeBloomEffects* layer = spore_bloom.get()) layer->clear_effects();
    if (ability_hooks) ability_hooks->clear_effects();
  }
  _current_target.reset();
  _reset_attack_pose();
  _attack_stage = 0;
  _attack_special_style = 0;
}

void VornHero::spore_bloom_impact(VornEnemy* enemy, int attack_style, int cast_id, Vec2 impact) {
  if (!is_rivuvovu_signature()) return;
  // The enemy is null when a capsule opens at a wall or at the end of its lifetime, and it is
  // passed on as null to both receivers.
  if (SporeBloomEffects* layer = spore_bloom.get()) layer->on_projectile_hit(enemy, attack_style, cast_id, impact);
  if (ability_hooks) ability_hooks->on_projectile_hit(enemy, attack_style, cast_id, impact);
}

}  // namespace vg
