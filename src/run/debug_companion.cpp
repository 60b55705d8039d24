/*
 * Produces one movement vector of at most unit length per tick, blending a pull towards the leader
 * with a fighting move around the nearest enemy. configure has to supply the hero first, since
 * step returns at once without one, and exit_tree switches the hero's debug steering off.
 */
#include "run/debug_companion.h"

#include "run/actor_owner.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

bool alive(const Node* node) { return node && !node->is_queued_for_deletion(); }

}  // namespace

VornDebugCompanionAI::VornDebugCompanionAI() : Node("DebugCompanionAI") {}
VornDebugCompanionAI::~VornDebugCompanionAI() = default;

void VornDebugCompanionAI::configure(VornHero* ai_hero, VornHero* player_hero, ActorOwner* arena) {
  hero_ = ai_hero;
  leader_ = player_hero;
  world_ = arena;
  set_pause_mode(PauseMode::Stop);
  // Even player ids get -1 and odd ones 1, but the zeroed timer makes the first active step flip
  // the sign, so an even id begins strafing with 1.
  strafe_sign_ = ai_hero && ai_hero->player_id % 2 == 0 ? -1.0f : 1.0f;
  decision_timer_ = 0.0;
}

void VornDebugCompanionAI::exit_tree() {
  if (VornHero* hero = hero_.get(); alive(hero)) hero->configure_debug_ai(false);
}

void VornDebugCompanionAI::step(double delta) {
  VornHero* hero = hero_.get();
  if (!alive(hero) || !hero->active) return;  // it keeps its last steering

  decision_timer_ -= delta;
  if (decision_timer_ <= 0.0) {
    decision_timer_ = STRAFE_PERIOD;
    strafe_sign_ = -strafe_sign_;
  }

  Vec2 movement;
  VornHero* leader = leader_.get();
  if (alive(leader) && leader->active && hero->position.distance_to(leader->position) > FOLLOW_DISTANCE)
    movement = hero->position.direction_to(leader->position);

  VornEnemy* target = world_ ? world_->find_nearest_enemy(hero->position, SEARCH_RADIUS) : nullptr;
  if (alive(target) && !target->dead) {
    const Vec2 offset = target->position - hero->position;
    const float d = offset.length();
    const Vec2 dir = d <= 0.01f ? Vec2{1.0f, 0.0f} : offset / d;
    Vec2 combat;
    if (d < MIN_FIGHT_DISTANCE) {
      combat = -dir;
    } else if (d > MAX_FIGHT_DISTANCE) {
      combat = dir;
    } else {
      combat = Vec2{dir.y, -dir.x} * strafe_sign_;
    }
    if (movement.length_squared() == 0.0f) {
      movement = combat;
    } else {
      // Following outweighs fighting three to one: a pull of (1, 0) and a strafe of (0, 1) give
      // (1.35, 0.45), about (0.95, 0.32) once normalized.
      movement = (movement * FOLLOW_WEIGHT + combat * FIGHT_WEIGHT).normalized();
    }
  }
  hero->debug_ai_movement = movement.limit_length(1.0f);
}

}  // namespace vg
