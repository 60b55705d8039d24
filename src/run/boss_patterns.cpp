/*
 * Steps the boss through numbered attack cycles, tests the current attack's area against the
 * heroes and draws its telegraph. Where the pattern runs, advance moves the clock, begin fixes the
 * geometry of a cycle, and a strike is stored once the warning ends. A replaying device calls
 * apply_snapshot and then apply_snapshot_hits, which loads recent strikes into the same live
 * fields so that apply_hits serves both cases. The cycle number ties hit sets, emitted strikes and
 * replayed strikes together.
 */
#include "run/boss_patterns.h"

#include <algorithm>
#include <cmath>

#include "platform/render/canvas.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

constexpr std::int64_t CYCLE_LIMIT = std::int64_t{1} << 40;
constexpr int LAST_CHAPTER = 4;

bool is_lane(std::string_view attack) {
  return attack == "charge" || attack == "frost_tongue" || attack == "vorn_pulse";
}

float lane_half_width(std::string_view attack) {
  return attack == "charge" ? BossPatterns::LANE_CHARGE_HALF_WIDTH : BossPatterns::LANE_THIN_HALF_WIDTH;
}

float distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  // A segment without length has no direction to project on and would divide by zero. Written as a
  // negation, the test sends NaN this way too.
  if (!(len2 > 0.0f)) return p.distance_to(a);
  // The clamp keeps the nearest point on the segment: for a = (0,0), b = (100,0) and p = (130,40),
  // t falls from 1.3 to 1 and the distance is 50.
  const float t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0f, 1.0f);
  return p.distance_to(a + ab * t);
}

// Brings an angle into the range from -PI up to but not including PI. fmod keeps the sign of its
// input, hence the added turn: 3.5 becomes about -2.78.
float wrap_half_turn(float a) {
  a = std::fmod(a + PI, TAU);
  if (a < 0.0f) a += TAU;
  return a - PI;
}

// [x, y] of two finite numbers.
std::optional<Vec2> point_of(const Record* value) {
  if (!value || !value->is_array() || value->size() != 2) return std::nullopt;
  const auto x = as_number((*value)[0]);
  const auto y = as_number((*value)[1]);
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y) || std::fabs(*x) > 1e7 || std::fabs(*y) > 1e7)
    return std::nullopt;
  return Vec2(static_cast<float>(*x), static_cast<float>(*y));
}

Record point_record(Vec2 p) { return Record::array({p.x, p.y}); }

}  // namespace

const std::vector<std::string>& BossPatterns::ATTACKS() {
  static const std::vector<std::string> names = {"charge", "stamp", "frost_tongue", "capsules", "vorn_ring",
                                                 "vorn_pulse"};
  return names;
}

bool BossPatterns::is_attack(std::string_view name) {
  const auto& names = ATTACKS();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string BossPatterns::attack_for_cycle(int chapter_index, std::int64_t c) {
  // Cycles count from 1, so chapter 0 plays charge, charge, stamp and chapter 3 plays charge,
  // stamp, capsules before repeating. The others alternate: vorn_ring then vorn_pulse, or
  // frost_tongue then capsules.
  switch (std::clamp(chapter_index, 0, LAST_CHAPTER)) {
    case 0: return c % 3 == 0 ? "stamp" : "charge";
    case 2: return c % 2 == 0 ? "vorn_pulse" : "vorn_ring";
    case 3: {
      const std::int64_t m = ((c % 3) + 3) % 3;
      return m == 1 ? "charge" : (m == 2 ? "stamp" : "capsules");
    }
    default: return c % 2 == 0 ? "capsules" : "frost_tongue";  // the frost chapters 1 and 4
  }
}

double BossPatterns::warning_of(std::string_view a) {
  if (a == "capsules") return 1.0;
  if (a == "vorn_ring") return 1.15;
  return 0.85;
}

double BossPatterns::active_of(std::string_view a) { return a == "capsules" ? 0.7 : 0.55; }

double BossPatterns::recovery_of(int chapter_index) { return chapter_index >= 3 ? 0.7 : 1.05; }

void BossPatterns::configure(int chapter_index) { chapter = std::clamp(chapter_index, 0, LAST_CHAPTER); }

BossPatterns::Phase BossPatterns::phase() const {
  const double warning = warning_duration();
  if (elapsed < warning) return Phase::Warning;
  if (elapsed < warning + active_duration()) return Phase::Active;
  return Phase::Recover;
}

std::string_view BossPatterns::phase_text(Phase phase) {
  switch (phase) {
    case Phase::Warning: return "warning";
    case Phase::Active: return "active";
    case Phase::Recover: return "recover";
  }
  return "warning";
}

// The aim is taken once here and not followed afterwards, so heroes can walk out of the
// telegraphed area. Capsules keep the aim itself as target, while stamp and ring are tested around
// origin.
void BossPatterns::begin(Vec2 position, Vec2 aim) {
  // 1.
  ++cycle;
  elapsed = 0.0;
  origin = position;
  target = aim;
  const Vec2 to_aim = aim - position;
  angle = to_aim.length_squared() > 0.0f ? to_aim.angle() : 0.0f;
  // 2.
  drop_old_cycles();
  // 3.
  attack = attack_for_cycle(chapter, cycle);
  // 4. The lanes have their own reach.
  const Vec2 unit = Vec2::from_angle(angle);
  // The charge length follows the distance to the aim within limits: an aim 60 away still gives a
  // lane of 130, and one 500 away gives 300.
  if (attack == "charge")
    target = origin + unit * std::clamp(to_aim.length(), 130.0f, 300.0f);
  else if (attack == "frost_tongue")
    target = origin + unit * 245.0f;
  else if (attack == "vorn_pulse")
    target = origin + unit * 420.0f;
}

void BossPatterns::drop_old_cycles() {
  // At cycle 10 the entries for 7 and later stay. Replay looks back one cycle, so this margin is
  // enough.
  const std::int64_t floor = cycle - 3;
  for (auto it = hit_sets.begin(); it != hit_sets.end();) it = it->first < floor ? hit_sets.erase(it) : std::next(it);
  for (auto it = replayed_strikes.begin(); it != replayed_strikes.end();)
    it = *it < floor ? replayed_strikes.erase(it) : std::next(it);
}

void BossPatterns::advance(double delta, Vec2 position, Vec2 aim) {
  if (!(delta >= 0.0) || !std::isfinite(delta)) return;
  // 1. Strikes age; the stale ones go, oldest first.
  Record kept = Record::array();
  for (Record& strike : strikes) {
    const double age = number_or(strike, "age", 0.0) + delta;
    strike["age"] = age;
    if (age <= STRIKE_LIFETIME) kept.push_back(std::move(strike));
  }
  strikes = std::move(kept);
  // 2.
  if (cycle == 0) {
    begin(position, aim);
  } else {
    elapsed += delta;
    // begin resets elapsed to 0, so time beyond the end of the cycle is not carried over, and one
    // call starts at most one cycle.
    if (elapsed >= warning_duration() + active_duration() + recovery_of(chapter)) begin(position, aim);
  }
  // 3. The strike of this cycle, once it turns active.
  if (elapsed >= warning_duration() && emitted_cycle != cycle) {
    // The strike copies the geometry, because begin will overwrite the live fields while another
    // device may still have to replay this attack. emitted_cycle limits it to one strike per
    // cycle.
    strikes.push_back(Record{{"cycle", cycle},
                             {"attack", attack},
                             {"origin", point_record(origin)},
                             {"target", point_record(target)},
                             {"angle", angle},
                             {"age", 0.0}});
    emitted_cycle = cycle;
    while (strikes.size() > MAX_STRIKES) strikes.erase(strikes.begin());
  }
}

std::vector<Vec2> BossPatterns::capsule_centers() const {
  // A quarter turn from the aim gives the sideways direction. Neighbouring circles of radius 65
  // stand 110 apart, so they overlap by 20 along the row.
  const Vec2 side = Vec2::from_angle(angle + PI * 0.5f) * CAPSULE_SPACING;
  return {target, target + side, target - side};
}

// Tests the shape whatever the phase; apply_hits adds the phase check. With the default radius of
// 18 a charge reaches 53 from its centre line.
bool BossPatterns::threatens(Vec2 p, float r) const {
  if (!p.is_finite()) return false;
  if (is_lane(attack)) return distance_to_segment(p, origin, target) <= lane_half_width(attack) + r;
  if (attack == "stamp") return p.distance_to(origin) <= STAMP_RADIUS + r;
  if (attack == "capsules") {
    for (Vec2 c : capsule_centers())
      if (p.distance_to(c) <= CAPSULE_RADIUS + r) return true;
    return false;
  }
  if (attack == "vorn_ring") {
    const float d = p.distance_to(origin);
    // With radius 18 the ring covers distances from 72 to 328. The gap below is measured to the
    // hero's centre, with no radius added.
    if (d < RING_INNER - r || d > RING_OUTER + r) return false;
    const float off = std::fabs(wrap_half_turn((p - origin).angle() - angle));
    return off > RING_GAP;
  }
  return false;
}

void BossPatterns::apply_hits(VornEnemy& boss, const std::vector<VornHero*>& heroes) {
  if (phase() != Phase::Active) return;
  // The set is keyed by cycle, so a strike replayed for a cycle finds the heroes its live phase
  // already hurt, and the other way round.
  auto& hit = hit_sets[cycle];
  for (VornHero* hero : heroes) {
    if (!hero || !hero->active || !hero->locally_controlled) continue;
    if (hit.count(hero->object_id()) || !threatens(hero->position)) continue;
    hit.insert(hero->object_id());
    hero->take_damage(boss.contact_damage * (attack == "stamp" ? STAMP_DAMAGE_FACTOR : 1.0f), &boss);
    if (chapter == 1 || chapter == 4) hero->apply_movement_slow(FROST_SLOW_STRENGTH, FROST_SLOW_DURATION);
  }
}

Record BossPatterns::snapshot(Vec2 position) const {
  return Record{{"x", position.x},
                {"y", position.y},
                {"chapter", chapter},
                {"cycle", cycle},
                {"phase", phase_text(phase())},
                {"elapsed", elapsed},
                {"attack", attack},
                {"origin", point_record(origin)},
                {"target", point_record(target)},
                {"angle", angle},
                {"strikes", strikes}};
}

// Checks everything that can refuse the state before the first assignment, so a false return
// leaves the pattern as it was. With cycle 4 at 1.2 held, the same state is refused as a repeat,
// while cycle 4 at 1.3 or cycle 5 at 0.0 counts as newer.
bool BossPatterns::apply_snapshot(const Record& s) {
  if (!s.is_object()) return false;
  // A present cycle or elapsed that is not a clean number is refused, never read as its default.
  std::int64_t next_cycle = 0;
  if (find_field(s, "cycle")) {
    const auto v = get_int(s, "cycle", 0, CYCLE_LIMIT);
    if (!v) return false;
    next_cycle = *v;
  }
  double next_elapsed = 0.0;
  if (const Record* e = find_field(s, "elapsed")) {
    const auto v = as_number(*e);
    if (!v || !std::isfinite(*v) || *v < 0.0 || *v > 3600.0) return false;
    next_elapsed = *v;
  }
  // 1. Only strictly newer states.
  if (next_cycle < cycle || (next_cycle == cycle && !(next_elapsed > elapsed))) return false;
  // 2.
  const auto next_angle = get_number(s, "angle");
  if (!next_angle || std::fabs(*next_angle) > 1e6) return false;
  // 3.
  const std::string next_attack = string_or(s, "attack", "");
  if (!is_attack(next_attack)) return false;
  // 4.
  const auto o = point_of(find_field(s, "origin"));
  const auto t = point_of(find_field(s, "target"));
  if (!o || !t) return false;
  cycle = next_cycle;
  elapsed = next_elapsed;
  attack = next_attack;
  origin = *o;
  target = *t;
  angle = static_cast<float>(*next_angle);
  if (const auto c = get_int(s, "chapter", INT32_MIN, INT32_MAX)) configure(static_cast<int>(*c));
  Record next_strikes = Record::array();
  if (const Record* list = get_array(s, "strikes"))
    for (const Record& strike : *list) {
      if (next_strikes.size() >= MAX_STRIKES) break;
      if (strike.is_object()) next_strikes.push_back(strike);
    }
  strikes = std::move(next_strikes);
  return true;
}

// For a state that should be shown without hurting: the given heroes count as hit in the current
// cycle and the listed strikes as replayed. It works on the cycle and strikes that apply_snapshot
// stored, so it has to come after it.
void BossPatterns::discard_snapshot_hits(const std::vector<VornHero*>& heroes) {
  auto& hit = hit_sets[cycle];
  for (VornHero* hero : heroes)
    if (hero) hit.insert(hero->object_id());
  for (const Record& strike : strikes)
    if (const auto c = get_int(strike, "cycle", 0, CYCLE_LIMIT)) replayed_strikes.insert(*c);
}

void BossPatterns::apply_snapshot_hits(VornEnemy& boss, const std::vector<VornHero*>& heroes) {
  // 1.
  const std::int64_t keep_cycle = cycle;
  const double keep_elapsed = elapsed;
  const std::string keep_attack = attack;
  const Vec2 keep_origin = origin, keep_target = target;
  const float keep_angle = angle;
  // 2. Strikes need an integer cycle, a known attack and finite geometry.
  for (const Record& strike : strikes) {
    const auto c = get_int(strike, "cycle", 0, CYCLE_LIMIT);
    const auto o = point_of(find_field(strike, "origin"));
    const auto t = point_of(find_field(strike, "target"));
    const auto a = get_number(strike, "angle");
    const std::string name = string_or(strike, "attack", "");
    if (!c || !o || !t || !a || !is_attack(name)) continue;
    // At cycle 9 this replays strikes of 9 and 8 and passes over 7.
    if (*c != keep_cycle && *c != keep_cycle - 1) continue;
    if (replayed_strikes.count(*c)) continue;
    replayed_strikes.insert(*c);
    cycle = *c;
    attack = name;
    origin = *o;
    target = *t;
    angle = static_cast<float>(*a);
    // attack must be set first, because warning_duration reads it. The small extra puts a charge
    // at 0.851, inside the active phase that apply_hits requires.
    elapsed = warning_duration() + 0.001;
    apply_hits(boss, heroes);
  }
  // 3.
  cycle = keep_cycle;
  elapsed = keep_elapsed;
  attack = keep_attack;
  origin = keep_origin;
  target = keep_target;
  angle = keep_angle;
  apply_hits(boss, heroes);
  // 4.
  drop_old_cycles();
}

void BossPatterns::draw_on(Canvas& canvas, Vec2 body, Color accent) const {
  if (cycle == 0 || attack.empty()) return;
  const Phase now = phase();
  if (now == Phase::Recover) return;
  const bool active = now == Phase::Active;
  const Color fill = accent.with_alpha(active ? 0.28f : 0.1f);
  const Color edge = accent.with_alpha(active ? 0.95f : 0.75f);
  const float width = active ? 5.0f : 2.5f;
  const Vec2 o = origin - body;
  const Vec2 t = target - body;
  if (is_lane(attack)) {
    const float half = lane_half_width(attack);
    const Vec2 dir = (t - o).length_squared() > 0.0f ? (t - o).normalized() : Vec2::from_angle(angle);
    const Vec2 side{-dir.y * half, dir.x * half};
    const Vec2 corners[4] = {o + side, t + side, t - side, o - side};
    canvas.fill_polygon(corners, fill);
    canvas.polyline(corners, edge, width, true);
    const float head = std::atan2(dir.y, dir.x) + PI;
    canvas.line(t, t + Vec2::from_angle(head + 0.5f) * 25.0f, edge, width);
    canvas.line(t, t + Vec2::from_angle(head - 0.5f) * 25.0f, edge, width);
  } else if (attack == "stamp") {
    canvas.fill_circle(o, STAMP_RADIUS, fill, 48);
    canvas.stroke_circle(o, STAMP_RADIUS, edge, width, 48);
  } else if (attack == "capsules") {
    for (Vec2 c : capsule_centers()) {
      canvas.fill_circle(c - body, CAPSULE_RADIUS, fill, 32);
      canvas.stroke_circle(c - body, CAPSULE_RADIUS, edge, width, 32);
    }
  } else if (attack == "vorn_ring") {
    // The arc runs the long way round from one edge of the gap to the other, 270° in all. Its fill
    // is a stroke 220 wide at radius 200, which covers 90 to 310.
    const float from = angle + RING_GAP;
    const float to = angle + TAU - RING_GAP;
    const float mid = (RING_INNER + RING_OUTER) * 0.5f;
    canvas.arc(o, mid, from, to, RING_OUTER - RING_INNER, fill, 48);
    canvas.arc(o, RING_INNER, from, to, width, edge, 40);
    canvas.arc(o, RING_OUTER, from, to, width, edge, 56);
    for (float a : {from, to}) canvas.line(o + Vec2::from_angle(a) * RING_INNER, o + Vec2::from_angle(a) * RING_OUTER, edge, width);
  }
  if (!active) {
    // The fuse: a clockwise arc from the top that closes as the attack turns active.
    const double warning = warning_duration();
    const float p = warning > 0.0 ? static_cast<float>(std::clamp(elapsed / warning, 0.0, 1.0)) : 1.0f;
    if (p > 0.0f) canvas.arc(o, 49.0f, -PI * 0.5f, -PI * 0.5f + TAU * p, 4.0f, accent, 32);
  }
}

}  // namespace vg
