#pragma once
// The boss's endless rotation of telegraphed area attacks: one attack per
// cycle, each with a warning (telegraph only), an active phase (the area
// hurts) and a recovery (the boss walks toward the nearest hero). The device
// that runs the pattern records each attack's strike when it turns active;
// a snapshot carries the state and the last two strikes to a device that
// replays it, where the shared hit sets keep every hero at one hit per attack.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/record.h"

namespace vg {

class Canvas;
class VornEnemy;
class VornHero;

class BossPatterns {
 public:
  static constexpr float DEFAULT_HERO_RADIUS = 18.0f;
  static constexpr float LANE_CHARGE_HALF_WIDTH = 35.0f;
  static constexpr float LANE_THIN_HALF_WIDTH = 29.0f;
  static constexpr float STAMP_RADIUS = 155.0f;
  static constexpr float CAPSULE_RADIUS = 65.0f;
  static constexpr float CAPSULE_SPACING = 110.0f;
  static constexpr float RING_INNER = 90.0f;
  static constexpr float RING_OUTER = 310.0f;
  static constexpr float RING_GAP = 0.7853981633974483f;  // 45° to either side of the aim
  static constexpr double STRIKE_LIFETIME = 2.5;
  static constexpr std::size_t MAX_STRIKES = 2;
  static constexpr float STAMP_DAMAGE_FACTOR = 1.2f;
  static constexpr float FROST_SLOW_STRENGTH = 0.3f;
  static constexpr float FROST_SLOW_DURATION = 1.2f;

  // The six attack names, as they travel in snapshots.
  static const std::vector<std::string>& ATTACKS();
  static bool is_attack(std::string_view name);
  // The attack of a cycle (from 1) in a chapter's rotation.
  static std::string attack_for_cycle(int chapter, std::int64_t cycle);
  static double warning_of(std::string_view attack);
  static double active_of(std::string_view attack);
  static double recovery_of(int chapter);

  int chapter = 0;
  std::int64_t cycle = 0;
  double elapsed = 0.0;
  std::string attack;
  Vec2 origin;
  Vec2 target;
  float angle = 0.0f;
  // cycle -> heroes (by object id) already hurt by that cycle's attack
  std::map<std::int64_t, std::set<std::int64_t>> hit_sets;
  Record strikes = Record::array();
  std::int64_t emitted_cycle = 0;
  std::set<std::int64_t> replayed_strikes;

  void configure(int chapter_index);
  double warning_duration() const { return warning_of(attack); }
  double active_duration() const { return active_of(attack); }
  // Where the current attack is: telegraphed, striking, or winding down.
  enum class Phase { Warning, Active, Recover };
  Phase phase() const;
  // The phase's word in snapshots.
  static std::string_view phase_text(Phase phase);
  void begin(Vec2 position, Vec2 aim);
  void advance(double delta, Vec2 position, Vec2 aim);
  std::vector<Vec2> capsule_centers() const;
  bool threatens(Vec2 point, float hero_radius = DEFAULT_HERO_RADIUS) const;
  // Hurts the heroes this device controls inside the shape, once per attack.
  void apply_hits(VornEnemy& boss, const std::vector<VornHero*>& heroes);
  Record snapshot(Vec2 position) const;
  bool apply_snapshot(const Record& snapshot);
  void discard_snapshot_hits(const std::vector<VornHero*>& heroes);
  void apply_snapshot_hits(VornEnemy& boss, const std::vector<VornHero*>& heroes);
  // Draws the telegraph in the boss body's own space (its position is the origin).
  void draw_on(Canvas& canvas, Vec2 body_position, Color accent) const;

 private:
  void drop_old_cycles();
};

}  // namespace vg
