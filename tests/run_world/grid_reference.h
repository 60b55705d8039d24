/*
 * Queries read a registry that the caller fills and a cell map that rebuild() derives from it.
 * They share scan(), which visits the occupied cells of a range by column, then row, until the
 * callback returns false; this order and the registration order within a cell decide ties and cut
 * lists. Entries are references checked again at query time, so an enemy that moved is measured
 * where it stands but found through its old cell. Only nearest() falls back to the registry.
 */
#pragma once
// A literal, slow enemy grid: a map from cell to list, built and scanned cell
// by cell exactly as the rules read. Tests and the benchmark compare the real
// grid with it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/node.h"
#include "run/vorn_enemy.h"

namespace vg::testing {

class GridReference {
 public:
  // The registry, in registration order.
  std::vector<NodeRef<VornEnemy>> registry;

  // Rounds down, not towards zero: -50 falls in cell -1, where truncation would merge it with cell
  // 0. The cast needs a finite value, so rebuild() skips lost enemies.
  static std::pair<long long, long long> cell(Vec2 p) {
    return {static_cast<long long>(std::floor(p.x / 180.0f)), static_cast<long long>(std::floor(p.y / 180.0f))};
  }

  void rebuild() {
    grid.clear();
    for (const auto& ref : registry) {
      VornEnemy* e = ref.get();
      if (!e || e->dead || e->is_queued_for_deletion() || !e->position.is_finite()) continue;
      grid[cell(e->position)].push_back(ref);
    }
  }

  template <class Fn>
  void scan(Vec2 lo, Vec2 hi, Fn&& fn) const {
    const auto a = cell(lo), b = cell(hi);
    // Walk the occupied cells in (x, y) order: the same as x outer, y inner.
    for (const auto& [c, list] : grid) {
      // Both corner cells are included.
      if (c.first < a.first || c.first > b.first || c.second < a.second || c.second > b.second) continue;
      if (!fn(c, list)) return;
    }
  }

  VornEnemy* nearest(Vec2 origin, float radius) const {
    // Written as a negation so that NaN is rejected too; `radius <= 0` would let it through.
    if (!(radius > 0) || !std::isfinite(radius)) return nullptr;
    float best = radius * radius;
    VornEnemy* found = nullptr;
    scan(origin - Vec2{radius, radius}, origin + Vec2{radius, radius}, [&](auto, const auto& list) {
      for (const auto& ref : list) {
        VornEnemy* e = ref.get();
        if (!e || e->dead) continue;
        const float d2 = e->position.distance_squared_to(origin);
        // Starting from the squared radius with a strict comparison excludes an enemy exactly at
        // the radius and keeps the first of equals.
        if (d2 < best) best = d2, found = e;
      }
      return true;
    });
    if (found) return found;
    // Reached only when no cell entry was in range, so `best` is still the squared radius. It
    // finds enemies registered since the rebuild, or moved here from a cell outside the range.
    for (const auto& ref : registry) {
      VornEnemy* e = ref.get();
      if (!e || e->dead || e->is_queued_for_deletion()) continue;
      const float d2 = e->position.distance_squared_to(origin);
      if (d2 < best) best = d2, found = e;
    }
    return found;
  }

  std::vector<VornEnemy*> near(Vec2 origin, float radius, int limit) const {
    std::vector<VornEnemy*> out;
    if (!(radius > 0) || !std::isfinite(radius) || limit <= 0) return out;
    scan(origin - Vec2{radius, radius}, origin + Vec2{radius, radius}, [&](auto, const auto& list) {
      for (const auto& ref : list) {
        VornEnemy* e = ref.get();
        if (!e || e->dead) continue;
        if (e->position.distance_squared_to(origin) <= radius * radius) {
          out.push_back(e);
          // Returning false ends the whole scan, not just this cell.
          if (static_cast<int>(out.size()) >= limit) return false;
        }
      }
      return true;
    });
    return out;
  }

  VornEnemy* projectile_hit(Vec2 origin, float radius, const std::unordered_set<std::int64_t>& excluded, Vec2 previous) const {
    if (!(radius > 0) || !std::isfinite(radius)) return nullptr;
    const Vec2 start = previous.is_finite() ? previous : origin;
    const Vec2 lo{std::min(start.x, origin.x) - radius, std::min(start.y, origin.y) - radius};
    const Vec2 hi{std::max(start.x, origin.x) + radius, std::max(start.y, origin.y) + radius};
    float best = std::numeric_limits<float>::infinity();
    VornEnemy* found = nullptr;
    scan(lo, hi, [&](auto, const auto& list) {
      for (const auto& ref : list) {
        VornEnemy* e = ref.get();
        if (!e || e->dead || excluded.count(e->object_id())) continue;
        const Vec2 seg = origin - start;
        const float len2 = seg.length_squared();
        // The point of the step closest to the enemy, clamped to its ends. From (0, 0) to (100, 0)
        // an enemy at (10, 3) gives t = 1000 / 10000 = 0.1. A step of length zero uses its start
        // and avoids dividing by zero.
        const float t = len2 > 0 ? std::clamp((e->position - start).dot(seg) / len2, 0.0f, 1.0f) : 0.0f;
        const Vec2 q = start + seg * t;
        if (e->position.distance_squared_to(q) < radius * radius) {
          // Ranks hits by how far along the step they happen, not by how close the enemy is.
          const float key = q.distance_squared_to(start);
          if (key < best) best = key, found = e;
        }
      }
      return true;
    });
    return found;
  }

  // Does not advance the subject's sample counter: pass the value the real
  // grid used (after its increment).
  Vec2 separation(const VornEnemy& subject, float radius, std::int64_t sample) const {
    if (!(radius > 0)) return {};
    const Vec2 p = subject.position;
    if (!p.is_finite()) return {};  // no cell to look in
    // The extra 24 widens only the cells searched: an enemy that has come into range since the
    // rebuild may still be filed next door.
    const Vec2 e{radius + 24, radius + 24};
    const auto a = cell(p - e), b = cell(p + e);
    const long long c = (b.first - a.first + 1) * (b.second - a.second + 1);
    // About eight samples are shared between the cells, at least two each: one cell gets 8, two
    // get 4, four or more get 2.
    const long long s = std::max<long long>(2, static_cast<long long>(8.0 / static_cast<double>(c)));
    Vec2 sum;
    int count = 0;
    scan(p - e, p + e, [&](auto, const auto& list) {
      const long long n = static_cast<long long>(list.size());
      const long long k = std::min(s, n);
      const long long stride = (n + k - 1) / k;
      // The counter shifts the start by one per call, so successive calls look at different
      // entries of a crowded cell.
      const long long offset = (subject.hot_slot() + sample) % n;
      for (long long i = 0; i < k; ++i) {
        VornEnemy* other = list[static_cast<std::size_t>((offset + i * stride) % n)].get();
        if (!other || other == &subject || other->dead) continue;
        Vec2 d = p - other->position;
        float d2 = d.length_squared();
        if (d2 >= radius * radius) continue;
        float len;
        if (d2 < 0.01f) {
          d = Vec2::from_angle(static_cast<float>(subject.hot_slot() % 628) / 100.0f);
          len = 1;
        } else {
          len = std::sqrt(d2);
        }
        // The push has length 1 - len / radius: at 24 of 48 it is 0.5, and it fades to zero at the
        // radius.
        sum += d * (1.0f / len - 1.0f / radius);
        ++count;
      }
      return true;
    });
    if (count == 0) return {};
    return (sum / static_cast<float>(count)).limit_length(1.0f);
  }

 private:
  std::map<std::pair<long long, long long>, std::vector<NodeRef<VornEnemy>>> grid;
};

}  // namespace vg::testing
