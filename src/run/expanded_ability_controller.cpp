/*
 * Casts one hero's abilities as they come off cooldown and runs the timed fields those casts leave
 * behind. A step advances the stored fields first and casts afterwards, so a field placed by a
 * cast loses no time until the next step. Instant abilities hit within cast() itself; the others
 * store a copy of their shape and stats, which update_field() turns into pulses, ticks, a pull or
 * a final strike. Enemy lookups, hits, slows and visuals go through the ability controller, so
 * configure() has to run before anything is cast.
 */
#include "run/expanded_ability_controller.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "abilities/ability_expansion.h"
#include "platform/render/canvas.h"
#include "platform/scene/scene_tree.h"
#include "presentation/ability_vfx.h"
#include "run/ability_controller.h"
#include "run/actor_owner.h"
#include "run/timer_allowance.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {
// Rounding dust of the tick counts as run out.
bool run_out(float timer) { return timer <= TIMER_ALLOWANCE_F; }
}  // namespace

ExpandedAbilityController::ExpandedAbilityController() : Node2D("ExpandedAbilityController") {}

// Only a plain pointer is kept, so the owner must stay alive for as long as it is set here. While
// it is null, tick and draw return at once.
void ExpandedAbilityController::configure(AbilityController& owner) {
  controller = &owner;
  set_pause_mode(PauseMode::Stop);
}

// ---------------------------------------------------------------- queries

std::vector<VornEnemy*> ExpandedAbilityController::_targets(Vec2 origin, float radius, int limit) const {
  // Without a controller the list is empty, which _target in turn reports as nullptr.
  return controller ? controller->_nearby(origin, radius, limit) : std::vector<VornEnemy*>{};
}

// Compares squared distances over what _targets returns with its default limit. On a tie the enemy
// listed first wins.
VornEnemy* ExpandedAbilityController::_target(Vec2 origin, float radius) const {
  VornEnemy* best = nullptr;
  float best_d2 = 0.0f;
  for (VornEnemy* e : _targets(origin, radius)) {
    if (e->dead) continue;
    const float d2 = origin.distance_squared_to(e->position);
    if (!best || d2 < best_d2) {
      best = e;
      best_d2 = d2;
    }
  }
  return best;
}

// Works in two stages: a circle query wide enough for the shape, then the exact shape test on each
// enemy found. An amount of 0 gives a pure slow, as the ticks of time_bloom use it.
void ExpandedAbilityController::_damage(const std::string& source_id, Vec2 origin, const AbilityShape& shape,
                                        float amount, float slow, float slow_duration) {
  VornHero* hero = controller->hero;
  for (VornEnemy* e : _targets(origin, AbilityGeometry::query_radius(shape))) {
    // The list was taken before the first hit, so the dead flag is read again for each enemy.
    if (e->dead || !AbilityGeometry::contains(e->position, origin, shape)) continue;
    // The slow precedes the hit, so it is not put on an enemy that this hit has just killed.
    if (slow > 0.0f) e->apply_slow(slow, slow_duration, hero);
    if (amount > 0.0f) controller->_hit(*e, amount, source_id);
  }
}

// With whole_party set the radius is ignored, which is why starfall_covenant can pass 0.
void ExpandedAbilityController::_heal(Vec2 origin, float radius, float amount, bool whole_party) {
  VornHero* own = controller->hero;
  std::vector<Node*> members;
  if (own && own->tree()) {
    members = own->tree()->nodes_in_group("heroes");
  } else if (own) {
    // A hero outside a scene tree has no group to look up and heals alone.
    members.push_back(own);
  }
  for (Node* node : members) {
    auto* h = dynamic_cast<VornHero*>(node);
    if (!h || !h->active) continue;
    if (!whole_party && h->position.distance_squared_to(origin) > radius * radius) continue;
    // A negative amount counts as 0 and the result is capped: 90 of 100 health plus 25 gives 100.
    h->health = std::min(h->max_health, h->health + std::max(0.0f, amount));
  }
}

void ExpandedAbilityController::_vfx(const std::string& ability_id, Vec2 origin, const AbilityShape& shape,
                                     float duration) {
  controller->_spawn_shape(ability_id, origin, shape, duration);
}

// ---------------------------------------------------------------- step

void ExpandedAbilityController::tick(float delta) {
  if (!controller || !controller->hero) return;
  // Runs on between casts, at about 3.7 seconds a turn, so frost_orbit places its buds from a
  // different angle as time passes.
  phase += 1.7f * delta;
  const bool lived = !fields.empty();
  update_fields(delta);
  // The floor of -delta keeps an idle spell from piling up a debt of redraws. With reduced visuals
  // and steps of 0.016, the timer goes from -0.016 to 0.034 and the next redraw comes three steps
  // later.
  _redraw_timer = std::max(-delta, _redraw_timer - delta);
  // The last field has just ended: one more redraw, whatever the timer says, wipes its outline.
  if (lived && fields.empty()) {
    queue_redraw();
  } else if (!fields.empty() && _redraw_timer <= 0.0f) {
    _redraw_timer += controller->reduced_visuals() ? 0.05f : delta;
    queue_redraw();
  }
  for (const std::string& id : AbilityExpansion::ACTIVE_IDS())
    if (controller->_ready_to_fire(id)) cast(id);
}

void ExpandedAbilityController::cast(const std::string& id) {
  VornHero* hero = controller->hero;
  const AbilityStats s = controller->_stats(id, controller->_level(id));
  // Started before the target search, so a cast that finds nobody spends its cooldown too.
  controller->_start_cooldown(id, s.cooldown);
  const Vec2 origin = hero->position;
  // An attack range of 500 still searches 650 units; one of 800 searches 800.
  const float reach = std::max(hero->attack_range, MIN_REACH);
  VornEnemy* target = _target(origin, reach);
  // With no target the aim is angle 0 and the target position is the hero's own, so mines, wells
  // and meteors land at the hero's feet.
  const float aim = target ? origin.angle_to_point(target->position) : 0.0f;
  const Vec2 target_position = target ? target->position : origin;
  controller->_play_sound(id, origin);

  if (id == "seed_lance") {
    const AbilityShape lane = AbilityShape::line(s.length, s.half_width, aim);
    _vfx(id, origin, lane, 0.32f);
    _damage(id, origin, lane, s.damage);
  } else if (id == "petal_fan") {
    _field(id, origin, AbilityShape::cone(s.radius, s.half_angle, aim), s, false);
  } else if (id == "frost_orbit") {
    const int buds = std::max(0, s.count);
    // Shared by all buds, so an enemy standing where two of them overlap is slowed and hit once
    // per cast.
    std::unordered_set<ObjectId> struck;
    for (int i = 0; i < buds; ++i) {
      const Vec2 point = origin + Vec2::from_angle(phase + TAU * static_cast<float>(i) / static_cast<float>(buds)) *
                                      s.orbit_radius;
      const AbilityShape bud = AbilityShape::circle(s.radius);
      _vfx(id, point, bud, 0.5f);
      for (VornEnemy* e : _targets(point, s.radius)) {
        if (e->dead || struck.count(e->object_id()) || !AbilityGeometry::contains(e->position, point, bud)) continue;
        struck.insert(e->object_id());
        e->apply_slow(s.slow, s.duration, hero);
        controller->_hit(*e, s.damage, id);
      }
    }
  } else if (id == "bramble_mine") {
    _field(id, target_position, AbilityShape::circle(s.radius), s, true);
  } else if (id == "chain_bolt") {
    chain(s, target, origin);
  } else if (id == "healing_rain") {
    _field(id, origin, AbilityShape::circle(s.radius), s, false);
  } else if (id == "gravity_well") {
    _field(id, target_position, AbilityShape::circle(s.radius), s, false);
  } else if (id == "meteor_garden") {
    const int meteors = std::max(0, s.count);
    for (int i = 0; i < meteors; ++i) {
      // Spreads the meteors evenly on a ring around the target, the first one on the far side as
      // seen from the hero. With a radius of 100 and four meteors they fall 85 units out, 90
      // degrees apart. Each takes its own place under MAX_FIELDS.
      const Vec2 at = target_position +
                      Vec2::from_angle(aim + TAU * static_cast<float>(i) / static_cast<float>(meteors)) * (0.85f * s.radius);
      _field(id, at, AbilityShape::circle(s.radius), s, true);
    }
  } else if (id == "sunbeam") {
    _field(id, origin, AbilityShape::line(s.length, s.half_width, aim), s, false);
  } else if (id == "spirit_pack") {
    AbilityStats pack = s;
    // The count becomes the number of leaps and the duration the wait before each: 3 and 0.4 leap
    // at 0.4, 0.8 and 1.2 seconds.
    pack.remaining_strikes = s.count;
    _field(id, origin, AbilityShape::circle(s.radius), pack, true);
  } else if (id == "time_bloom") {
    _field(id, origin, AbilityShape::circle(s.radius), s, false);
  } else if (id == "starfall_covenant") {
    const std::vector<VornEnemy*> marks = _targets(origin, reach, std::max(0, s.count));
    for (std::size_t i = 0; i < marks.size(); ++i) {
      if (marks[i]->dead) continue;  // its slot in the spacing stays
      AbilityStats strike = s;
      // Staggers the strikes: a duration of 0.5 and an interval of 0.2 land at 0.5, 0.7 and 0.9
      // seconds. The spot is fixed now and does not follow the enemy.
      strike.duration = s.duration + static_cast<float>(i) * s.strike_interval;
      _field(id, marks[i]->position, AbilityShape::circle(s.radius), strike, true);
    }
    _heal(origin, 0.0f, s.heal, true);
  }
}

// Jumps from enemy to enemy, searching s.radius around the one just struck. The visited ids keep
// the bolt from returning, and it ends early when no new enemy is near. A null first target does
// nothing.
void ExpandedAbilityController::chain(const AbilityStats& s, VornEnemy* next, Vec2 origin) {
  std::unordered_set<ObjectId> visited;
  Vec2 previous = origin;
  for (int link = 0; link < s.count && next; ++link) {
    // Position and id are taken before the hit, so the search for the next link needs nothing more
    // from the struck enemy.
    const Vec2 point = next->position;
    visited.insert(next->object_id());
    _vfx("chain_bolt", previous, AbilityShape::line(previous.distance_to(point), 4.0f, previous.angle_to_point(point)),
         0.3f);
    controller->_hit(*next, s.damage, "chain_bolt");
    previous = point;
    next = nullptr;
    float best_d2 = 0.0f;
    for (VornEnemy* e : _targets(point, s.radius)) {
      if (e->dead || visited.count(e->object_id())) continue;
      const float d2 = point.distance_squared_to(e->position);
      if (!next || d2 < best_d2) {
        next = e;
        best_d2 = d2;
      }
    }
  }
}

bool ExpandedAbilityController::_field(const std::string& id, Vec2 origin, const AbilityShape& shape,
                                       const AbilityStats& stats, bool delayed) {
  if (static_cast<int>(fields.size()) >= MAX_FIELDS) return false;
  TimedField field;
  field.id = id;
  field.origin = origin;
  field.shape = shape;
  field.stats = stats;
  field.remaining = stats.duration;
  // Zero makes the first pulse or tick due on the field's first update instead of one interval
  // later.
  field.tick = 0.0f;
  field.delayed = delayed;
  field.pulses_left = std::max(0, stats.pulses);
  fields.push_back(field);
  // Delayed fields show where they will strike.
  if (id != "spirit_pack") _vfx(id, origin, shape, field.remaining);
  queue_redraw();
  return true;
}

void ExpandedAbilityController::update_fields(float delta) {
  // Walks backwards, so an erase shifts only fields that were already updated.
  for (std::size_t n = fields.size(); n-- > 0;) {
    if (!update_field(fields[n], delta)) fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

// Catches up after a long step: with a spacing of 0.1, a tick of -0.25 fires three pulses and ends
// at 0.05.
void ExpandedAbilityController::emit_scheduled_pulses(TimedField& f) {
  // The lower bound also guarantees that the loop below moves forward when the tick is 0.
  const float spacing = std::max(0.08f, f.stats.tick);
  // The damage is a total for all pulses: 60 over 4 pulses deals 15 each time.
  const float share = f.stats.pulses > 0 ? f.stats.damage / static_cast<float>(f.stats.pulses) : 0.0f;
  while (f.pulses_left > 0 && run_out(f.tick)) {
    // A pulse slows for the rest of the field's life.
    _damage(f.id, f.origin, f.shape, share, f.stats.slow, std::max(0.1f, f.remaining));
    --f.pulses_left;
    f.tick += spacing;
  }
}

void ExpandedAbilityController::pull(const TimedField& f, float delta) {
  ActorOwner* world = controller->_world();
  const AbilityShape circle = AbilityShape::circle(f.stats.radius);
  for (VornEnemy* e : _targets(f.origin, f.stats.radius)) {
    if (e->boss || e->dead || !AbilityGeometry::contains(e->position, f.origin, circle)) continue;
    // move_toward stops at the centre, so a strong pull cannot fling an enemy past it.
    Vec2 moved = e->position.move_toward(f.origin, f.stats.pull * delta);
    if (world) moved = world->resolve_environment_position(moved, e->elite ? 26.0f : 18.0f);
    e->position = moved;
  }
}

// Both timers drop first, then pulses or ticks fire, then the pull, and only then is the end
// handled, so a pulse due on the last step still lands. A delayed field does nothing before its
// end.
bool ExpandedAbilityController::update_field(TimedField& f, float delta) {
  f.remaining -= delta;
  f.tick -= delta;
  if (!f.delayed && f.stats.pulses > 0) {
    emit_scheduled_pulses(f);
  } else if (!f.delayed && f.remaining >= -TIMER_ALLOWANCE_F && run_out(f.tick)) {
    // Set, not added to, so a long step gives one tick at most, unlike the scheduled pulses. A
    // tick that falls together with the field's end still counts; one past it is dropped.
    f.tick = f.stats.has_tick ? f.stats.tick : 0.5f;
    if (f.id == "healing_rain") {
      _heal(f.origin, f.stats.radius, f.stats.heal);
    } else if (f.id == "time_bloom") {
      // These ticks only slow; the damage of time_bloom comes once, when it ends.
      _damage(f.id, f.origin, f.shape, 0.0f, f.stats.slow, STRIKE_SLOW_SECONDS);
    } else {
      _damage(f.id, f.origin, f.shape, f.stats.damage);
    }
  }
  if (f.id == "gravity_well") pull(f, delta);
  if (!run_out(f.remaining)) return true;

  if (f.id == "spirit_pack") {
    if (VornEnemy* target = _target(f.origin, f.stats.radius)) {
      const Vec2 to = target->position;
      _vfx(f.id, f.origin, AbilityShape::line(f.origin.distance_to(to), 6.0f, f.origin.angle_to_point(to)), 0.25f);
      controller->_hit(*target, f.stats.damage, f.id);
      // The pack now sits where it struck, and its next search starts from there.
      f.origin = to;
    }
    // A leap that finds nobody still uses up its strike.
    if (--f.stats.remaining_strikes > 0) {
      f.remaining = f.stats.duration;
      return true;
    }
    return false;
  }
  if (f.id == "bramble_mine" && f.delayed) {
    const int pulses = std::max(1, f.stats.pulses);
    // The blast is the first of the pulses: 40 damage over 4 pulses deals 10 now and leaves three
    // for the aftermath.
    _damage(f.id, f.origin, f.shape, f.stats.damage / static_cast<float>(pulses), f.stats.slow, STRIKE_SLOW_SECONDS);
    _vfx(f.id, f.origin, f.shape, f.stats.after_duration);
    // Time the step ran past the fuse is charged to the aftermath. An overrun of 0.1 turns an
    // after_duration of 2 into 1.9 and a tick of 0.5 into 0.4.
    const float overshoot = std::max(0.0f, -f.remaining);
    f.delayed = false;
    f.remaining = f.stats.after_duration - overshoot;
    f.tick = f.stats.tick - overshoot;
    f.pulses_left = f.stats.pulses - 1;
    // Needed at once when the overrun was longer than a tick, as a pulse is then already due.
    emit_scheduled_pulses(f);
    return !run_out(f.remaining);
  }
  // A mine whose aftermath is over has delayed cleared, so it passes by here without a second
  // blast.
  if (f.delayed || f.id == "time_bloom") {
    _damage(f.id, f.origin, f.shape, f.stats.damage, f.stats.slow, STRIKE_SLOW_SECONDS);
    _vfx(f.id, f.origin, f.shape, 0.35f);
  }
  return false;
}

// ---------------------------------------------------------------- drawing

void ExpandedAbilityController::draw(Canvas& canvas) {
  if (!controller || !controller->hero) return;
  const Vec2 base = controller->hero->position;
  for (const TimedField& f : fields) {
    // The pack has no standing outline; its leaps show as the short lines spawned in update_field.
    if (f.id == "spirit_pack") continue;
    const Color c = AbilityVfx::telegraph_color(f.id);
    const Color fill(c.r, c.g, c.b, 0.065f);
    const Color rim(c.r, c.g, c.b, 0.65f);
    // Turns the world position into an offset from the hero: a field at (300, 100) with the hero
    // at (200, 100) is drawn at (100, 0).
    const Vec2 o = f.origin - base;
    const AbilityShape& s = f.shape;
    if (s.kind == AbilityShape::Kind::Line) {
      const Vec2 along = Vec2::from_angle(s.direction) * s.length;
      const Vec2 side = Vec2::from_angle(s.direction + PI / 2) * s.half_width.value_or(0.0f);
      // The corners go round the edge in order, so the closed outline does not cross itself.
      const Vec2 quad[] = {o + side, o + along + side, o + along - side, o - side};
      canvas.fill_polygon(quad, fill);
      canvas.polyline(quad, rim, 1.5f, true);
    } else if (s.kind == AbilityShape::Kind::Cone) {
      std::vector<Vec2> sector{o};
      constexpr int ARC_POINTS = 17;
      for (int i = 0; i < ARC_POINTS; ++i) {
        const float half = s.half_angle.value_or(0.5f);
        // Seventeen points make sixteen equal steps from one edge to the other; with a half angle
        // of 0.5 they run from -0.5 to 0.5 around the direction, and point 8 lies on it.
        const float a = s.direction - half + 2.0f * half * static_cast<float>(i) / (ARC_POINTS - 1);
        sector.push_back(o + Vec2::from_angle(a) * s.radius);
      }
      canvas.fill_polygon(sector, fill);
      canvas.polyline(sector, rim, 1.5f, true);
    } else {
      canvas.fill_circle(o, std::max(0.0f, s.radius), fill, 48);
      canvas.stroke_circle(o, std::max(0.0f, s.radius), rim, 1.5f, 48);
    }
  }
}

}  // namespace vg
