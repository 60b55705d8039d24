/*
 * Plays the hero by turning the scene around it into movement actions once per frame. process()
 * first yields to a person's input, then breaks out of a stuck spot, and only then gathers enemies
 * and pickups for steer(), which scores a ring of directions. press() turns the winner into action
 * strengths, and release() lets go of them whenever the pilot must not steer. pressing_ links the
 * frames: it tells whether the pilot itself holds the actions.
 */
#include "run/autoplay_pilot.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/scene/scene_tree.h"
#include "run/arena_environment.h"
#include "run/loot_pickup.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

// The order matches the strengths in press(): left, right, up, down.
constexpr const char* AXES[4] = {"p1_left", "p1_right", "p1_up", "p1_down"};
constexpr float FULL_TURN = 6.2831853f;
// Enemies looked at per frame: the nearest ones decide where to go.
constexpr int NEAR_LIMIT = 96;

float sq(float v) { return v * v; }

// How much a point near enemies hurts: nothing beyond the danger radius,
// steeply more inside the panic radius.
float danger_at(Vec2 point, const std::vector<Vec2>& enemies) {
  // An enemy 150 away adds (150 / 300)² = 0.25; one 55 away adds about 0.67 and, inside the panic
  // radius, 3 × 0.5² = 0.75 more.
  float danger = 0.0f;
  for (const Vec2 e : enemies) {
    const float d = point.distance_to(e);
    if (d >= AutoplayPilot::DANGER_RADIUS) continue;
    danger += sq((AutoplayPilot::DANGER_RADIUS - d) / AutoplayPilot::DANGER_RADIUS);
    if (d < AutoplayPilot::PANIC_RADIUS) danger += 3.0f * sq((AutoplayPilot::PANIC_RADIUS - d) / AutoplayPilot::PANIC_RADIUS);
  }
  return danger;
}

// 0 well inside the arena, rising to 1 at its edge and beyond.
float edge_at(Vec2 point, const Rect2& arena) {
  const Vec2 lo = arena.position, hi = arena.end();
  // The gap to the nearest side, negative outside the arena. A gap of 160 gives 0.5, the value
  // above which steer() ignores a pickup.
  const float gap = std::min({point.x - lo.x, hi.x - point.x, point.y - lo.y, hi.y - point.y});
  return std::clamp((AutoplayPilot::EDGE_MARGIN - gap) / AutoplayPilot::EDGE_MARGIN, 0.0f, 1.0f);
}

// The walk round the middle: along an ellipse fitted to the arena, pulled
// back onto it from inside or outside.
Vec2 orbit_direction(Vec2 hero, const Rect2& arena, float sign) {
  const Vec2 centre = arena.center();
  const Vec2 half = arena.size * 0.5f;
  const float rx = std::max(200.0f, std::min(AutoplayPilot::ORBIT_RADIUS, half.x - AutoplayPilot::WALL_MARGIN * 1.5f));
  const float ry = std::max(200.0f, std::min(AutoplayPilot::ORBIT_RADIUS * 1.6f, half.y - AutoplayPilot::WALL_MARGIN * 1.5f));
  const Vec2 off = hero - centre;
  const float len = off.length();
  const Vec2 radial = len > 1e-3f ? off / len : Vec2(1.0f, 0.0f);
  // The ellipse's own radius in the hero's direction from the centre. Below, a hero 110 inside it
  // gets an outward pull of 0.5; from 220 on the pull stays at 1, which is 45 degrees off the
  // tangent.
  const float want = 1.0f / std::sqrt(sq(radial.x / rx) + sq(radial.y / ry));
  const Vec2 tangent = Vec2(-radial.y, radial.x) * sign;
  return (tangent + radial * std::clamp((want - len) / 220.0f, -1.0f, 1.0f)).normalized();
}

}  // namespace

// Starts from the current input serial, so input made before the pilot existed does not count as a
// person taking over.
AutoplayPilot::AutoplayPilot(RunController& run, Input& input)
    : Node("AutoplayPilot"), run_(run), input_(input), rng_(0x50494C4FULL), seen_player_input_(input.player_input_serial()) {}

Vec2 AutoplayPilot::steer(Vec2 hero, const std::vector<Vec2>& enemies, const std::vector<Pickup>& pickups,
                          const Rect2& arena, float orbit_sign, const std::function<bool(Vec2)>& blocked,
                          float caution) {
  // What the player wants: the best pickup in reach, else the walk round.
  Vec2 want = orbit_direction(hero, arena, orbit_sign);
  float best = 0.0f;
  for (const Pickup& p : pickups) {
    const float d = hero.distance_to(p.position);
    // Skipping pickups closer than 1 also keeps the division by d below well defined.
    if (d > PICKUP_REACH || d < 1.0f || edge_at(p.position, arena) > 0.5f) continue;
    bool crowded = false;
    for (const Vec2 e : enemies)
      if (e.distance_to(p.position) < PICKUP_CROWD * caution) {
        crowded = true;
        break;
      }
    if (crowded) continue;
    // Worth against distance: a worth of 4 at 400 scores 0.0077 and beats a worth of 1 at 100,
    // which scores 0.0045.
    const float score = p.worth / (d + 120.0f);
    if (score > best) {
      best = score;
      want = (p.position - hero) / d;
    }
  }
  // Every direction is weighed: what it gives, the enemies it runs into, the
  // arena's edge and the scenery ahead. Standing still is a choice too.
  Vec2 chosen;
  float chosen_score = -1e30f;
  for (int i = 0; i < DIRECTIONS; ++i) {
    const float angle = FULL_TURN * static_cast<float>(i) / static_cast<float>(DIRECTIONS);
    const Vec2 dir(std::cos(angle), std::sin(angle));
    const Vec2 near = hero + dir * LOOK_AHEAD;
    const Vec2 far = hero + dir * (LOOK_AHEAD * 2.0f);
    float score = dir.dot(want) * 1.0f;
    // The wish counts for at most 1, so threats outweigh it: an enemy exactly on the near point
    // costs 2.2 × 4 = 8.8 at caution 1, a little more than scenery there.
    score -= caution * (2.2f * danger_at(near, enemies) + 1.0f * danger_at(far, enemies));
    score -= 6.0f * (edge_at(near, arena) + edge_at(far, arena));
    if (blocked) {
      if (blocked(near)) score -= 8.0f;
      if (blocked(far)) score -= 2.0f;
    }
    if (score > chosen_score) {
      chosen_score = score;
      chosen = dir;
    }
  }
  return chosen;
}

// Online, only a hero controlled on this device qualifies, so the partner's hero is not steered
// from here.
VornHero* AutoplayPilot::pilot_hero() const {
  for (VornHero* hero : run_.heroes)
    if (hero && hero->active && (!run_.online_mode || hero->locally_controlled)) return hero;
  return nullptr;
}

void AutoplayPilot::process(double delta) {
  if (input_.player_input_serial() != seen_player_input_) {
    seen_player_input_ = input_.player_input_serial();
    hands_off_ = HANDS_OFF_SECONDS;
  }
  if (hands_off_ > 0.0) {
    hands_off_ -= delta;
    release();
    return;
  }
  const bool walking = run_.game_state == GameState::Playing || run_.game_state == GameState::PostBossLoot;
  VornHero* hero = walking ? pilot_hero() : nullptr;
  if (!hero || !hero->position.is_finite()) {
    release();
    return;
  }
  // Stuck against something for a while: a short walk elsewhere, and the
  // other way round the arena.
  if (pressing_ && hero->position.distance_to(last_position_) < 40.0f * static_cast<float>(delta)) {
    // The limit is a speed of 40 units a second, about 0.67 units in a frame of 1/60 s. It counts
    // only while the pilot presses, so after a release() the old last_position_ cannot pass for
    // being stuck.
    still_for_ += delta;
  } else {
    still_for_ = 0.0;
  }
  last_position_ = hero->position;
  if (still_for_ > STUCK_SECONDS && unstick_left_ <= 0.0) {
    const float angle = static_cast<float>(rng_.randd()) * FULL_TURN;
    unstick_direction_ = Vec2(std::cos(angle), std::sin(angle));
    unstick_left_ = 0.5;
    orbit_sign_ = -orbit_sign_;
    still_for_ = 0.0;
  }
  if (unstick_left_ > 0.0) {
    unstick_left_ -= delta;
    press(unstick_direction_);
    return;
  }

  // Gathered out to 450, beyond the danger radius, because steer() measures danger 90 and 180
  // ahead of the hero.
  std::vector<Vec2> enemies;
  for (VornEnemy* enemy : run_.enemy_registry.find_enemies_near(hero->position, DANGER_RADIUS * 1.5f, NEAR_LIMIT))
    if (enemy && !enemy->dead) enemies.push_back(enemy->position);

  std::vector<Pickup> pickups;
  // The share of health left, 1 when unhurt; without a maximum the hero counts as unhurt.
  const float hurt = hero->max_health > 0.0f ? hero->health / hero->max_health : 1.0f;
  if (SceneTree* tree = run_.tree()) {
    for (const char* group : {"essence", "loot"}) {
      for (Node* node : tree->nodes_in_group(group)) {
        auto* pickup = dynamic_cast<LootPickup*>(node);
        if (!pickup || pickup->is_queued_for_deletion() || pickup->_collected || !pickup->visible()) continue;
        float worth = 1.0f;
        const std::string& kind = pickup->pickup_kind;
        if (kind == "heart") {
          if (hurt > 0.7f) continue;
          // At a quarter of full health a heart is worth 4 × 0.75 + 1 = 4.
          worth = 4.0f * (1.0f - hurt) + 1.0f;
        } else if (kind == "magnet") {
          worth = 4.0f;
        } else if (kind == "item") {
          worth = 2.5f;
        } else if (kind == "gold") {
          worth = 1.6f;
        }
        pickups.push_back({pickup->position, worth});
      }
    }
  }
  ArenaEnvironment* arena = run_.arena_environment;
  const std::function<bool(Vec2)> blocked = [arena](Vec2 p) { return arena && arena->blocked(p, 26.0f); };
  // Runs from 1 at full health to 2.5 at none; half health gives 1.75.
  const float caution = 1.0f + 1.5f * std::clamp(1.0f - hurt, 0.0f, 1.0f);
  press(steer(hero->position, enemies, pickups, RunController::ARENA_BOUNDS, orbit_sign_, blocked, caution));
}

void AutoplayPilot::press(Vec2 direction) {
  const Vec2 d = direction.limit_length(1.0f);
  last_direction_ = d;
  // A direction of (-0.6, 0.8) presses left at 0.6 and down at 0.8, and releases right and up.
  const float strengths[4] = {std::max(0.0f, -d.x), std::max(0.0f, d.x), std::max(0.0f, -d.y), std::max(0.0f, d.y)};
  for (int i = 0; i < 4; ++i) {
    if (strengths[i] > 0.01f)
      input_.action_press(AXES[i], strengths[i]);
    else
      input_.action_release(AXES[i]);
  }
  pressing_ = d.length() > 0.01f;
}

void AutoplayPilot::release() {
  // Lets go once only. process() calls this on every frame of the hands-off time, and without the
  // check it would keep releasing actions that the person is holding.
  if (!pressing_) return;
  for (const char* action : AXES) input_.action_release(action);
  pressing_ = false;
  last_direction_ = Vec2{};
}

void AutoplayPilot::exit_tree() {
  release();
}

}  // namespace vg
