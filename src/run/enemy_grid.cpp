/*
 * Holds a registry of enemies and a spatial index over them, and answers proximity, hit, crowding
 * and spawn-place queries. Registering only appends to the registry; tick runs rebuild when its
 * timer is up, and rebuild files the living enemies by cell into parallel arrays. Queries turn a
 * circle or path into a cell range, walk it with for_each_cell or for_each_run, and measure
 * through pointers into EnemyHotState, so cell membership dates from the last rebuild while
 * positions are read at query time. The hero and view helpers at the end decide where an enemy may
 * appear unseen.
 */
#include "run/enemy_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/prefetch.h"
#include "run/arena_environment.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

// Bounds each cell coordinate to plus or minus 2^30, so the cast from float to int stays in range
// and a neighbouring coordinate such as x + 1 cannot overflow.
constexpr int CELL_LIMIT = 1 << 30;

// Puts x in the high 32 bits and y, shifted up by 2^31 to be non-negative, in the low ones, so
// keys sort by x and then y even for negative y. In column 1, y = -2 stores 2147483646 and y = 3
// stores 2147483651. key_x and key_y undo this, and a change to the bias has to be made in both
// directions.
std::int64_t cell_key(int x, int y) {
  return (static_cast<std::int64_t>(x) << 32) + (static_cast<std::int64_t>(y) + (std::int64_t{1} << 31));
}
int key_x(std::int64_t key) { return static_cast<int>(key >> 32); }
int key_y(std::int64_t key) { return static_cast<int>((key & 0xffffffffLL) - (std::int64_t{1} << 31)); }

// Entries a query measures at a time before looking at any of them.
constexpr std::uint32_t SCAN_BLOCK = 64;

#if defined(__GNUC__)
using Float4 = float __attribute__((vector_size(16)));
using Index4 = std::uint32_t __attribute__((vector_size(16)));
#endif

// d2[i] = the squared distance from origin to *pos[i], for i < n: exactly
// Vec2::distance_squared_to, four at a time where the compiler offers vectors.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void measure_block(const Vec2* const* pos, std::uint32_t n, Vec2 origin, float* d2) {
  // The index is shared by both loops: with n = 10 the vector loop covers 0 to 7 and the plain
  // loop finishes 8 and 9. The memcpy avoids demanding 16-byte alignment of d2.
  std::uint32_t i = 0;
#if defined(__GNUC__)
  const Float4 ox = {origin.x, origin.x, origin.x, origin.x};
  const Float4 oy = {origin.y, origin.y, origin.y, origin.y};
  for (; i + 4 <= n; i += 4) {
    const Vec2 a = *pos[i], b = *pos[i + 1], c = *pos[i + 2], d = *pos[i + 3];
    const Float4 dx = ox - Float4{a.x, b.x, c.x, d.x};
    const Float4 dy = oy - Float4{a.y, b.y, c.y, d.y};
    const Float4 r = dx * dx + dy * dy;
    std::memcpy(d2 + i, &r, sizeof r);
  }
#endif
  for (; i < n; ++i) d2[i] = pos[i]->distance_squared_to(origin);
}

// Also turns away NaN and infinity, which would otherwise spoil the squared radius and the cell
// range.
bool usable_radius(float radius) { return is_finite(radius) && radius > 0.0f; }

}  // namespace

EnemyGrid::EnemyGrid() = default;
EnemyGrid::~EnemyGrid() = default;

// ---------------------------------------------------------------- registry

bool EnemyGrid::register_enemy(VornEnemy* enemy) {
  if (!enemy) return false;
  const ObjectId id = enemy->object_id();
  if (index_of_.count(id)) return false;
  // The size is read before the push, so it is the index the new entry is about to take. The
  // sorted arrays are untouched; until the next rebuild the enemy can be found only through the
  // registry.
  index_of_.emplace(id, static_cast<std::uint32_t>(entries_.size()));
  EnemyHotState& hot = EnemyHotState::shared();
  entries_.push_back({NodeRef<VornEnemy>(enemy), id, true, enemy, hot.generation_ptr(enemy->hot_slot()),
                      enemy->hot_generation(), enemy->hot_slot()});
  return true;
}

bool EnemyGrid::unregister_enemy(ObjectId id) {
  const auto it = index_of_.find(id);
  if (it == index_of_.end()) return false;
  // The entry stays in place (the grid may still point at it) until the next rebuild.
  entries_[it->second].registered = false;
  // Counted so that compact can return at once when nothing was removed. Erasing the id right away
  // lets the same enemy register again before the rebuild, as a second entry beside the
  // unregistered one.
  ++tombstones_;
  index_of_.erase(it);
  return true;
}

VornEnemy* EnemyGrid::get(ObjectId id) const {
  const auto it = index_of_.find(id);
  if (it == index_of_.end()) return nullptr;
  const Entry& e = entries_[it->second];
  return entry_exists(e) ? e.enemy : nullptr;
}

std::vector<VornEnemy*> EnemyGrid::enemies() const {
  std::vector<VornEnemy*> out;
  out.reserve(index_of_.size());
  for_each_enemy([&](VornEnemy& e) { out.push_back(&e); });
  return out;
}

void EnemyGrid::clear() {
  entries_.clear();
  index_of_.clear();
  tombstones_ = 0;
  clear_grid();
}

// Leaves a maximum below the minimum, which is an empty range, and occupied_ false, so the walkers
// return before they index the emptied cell_start_.
void EnemyGrid::clear_grid() {
  sorted_.clear();
  sorted_position_.clear();
  sorted_keys_.clear();
  cell_start_.clear();
  occupied_ = false;
  dense_ = true;
  min_x_ = min_y_ = 0;
  max_x_ = max_y_ = -1;
  rows_ = 0;
}

// Closes the gaps in place and keeps registry order. With A, B, C registered and B removed, C
// moves from index 2 to 1, index_of_ is updated to match, and the list shrinks to two. The order
// matters because rebuild keeps it inside each cell.
void EnemyGrid::compact() {
  if (tombstones_ == 0) return;
  std::size_t out = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].registered) continue;
    if (out != i) entries_[out] = std::move(entries_[i]);
    index_of_[entries_[out].id] = static_cast<std::uint32_t>(out);
    ++out;
  }
  entries_.resize(out);
  tombstones_ = 0;
}

// ---------------------------------------------------------------- grid

int EnemyGrid::cell_coord(float v) {
  // Floor rather than truncation keeps -0.5 and 0.5 cells on different sides of zero instead of
  // merging both into cell 0. The negated comparisons are deliberate in form: NaN fails the first
  // and lands on -CELL_LIMIT, so it never reaches the cast.
  const float c = std::floor(v / ENEMY_GRID_CELL_SIZE);
  if (!(c > -static_cast<float>(CELL_LIMIT))) return -CELL_LIMIT;
  if (!(c < static_cast<float>(CELL_LIMIT))) return CELL_LIMIT;
  return static_cast<int>(c);
}

EnemyCell EnemyGrid::cell_of(Vec2 point) { return {cell_coord(point.x), cell_coord(point.y)}; }

EnemyGrid::CellRange EnemyGrid::range_of(Vec2 lo, Vec2 hi) const {
  return {cell_coord(lo.x), cell_coord(lo.y), cell_coord(hi.x), cell_coord(hi.y)};
}

// Returns true on the ticks that rebuilt. The timer is set to the full period rather than
// increased by it, so a long delta causes one rebuild and no backlog. A non-finite delta leaves
// the timer as it was.
bool EnemyGrid::tick(float delta) {
  if (is_finite(delta)) rebuild_timer -= delta;
  if (rebuild_timer > 0.0f) return false;
  rebuild_timer = REBUILD_PERIOD;
  rebuild();
  return true;
}

// Works in two stages: the first collects the registry index and cell of each enemy that can be
// filed, along with the bounds; the second orders them by one of two methods, chosen by how widely
// they are spread. The three scratch arrays run in parallel and have to be pushed to together.
void EnemyGrid::rebuild() {
  compact();
  scratch_live_.clear();
  scratch_cx_.clear();
  scratch_cy_.clear();
  int min_x = std::numeric_limits<int>::max(), min_y = std::numeric_limits<int>::max();
  int max_x = std::numeric_limits<int>::min(), max_y = std::numeric_limits<int>::min();
  EnemyHotState& hot = EnemyHotState::shared();
  const std::size_t count = entries_.size();
  constexpr std::size_t AHEAD = 8;  // the enemies lie scattered in memory: ask for them early
  for (std::size_t i = 0; i < count; ++i) {
    if (i + AHEAD < count) prefetch_read(entries_[i + AHEAD].enemy);
    const Entry& e = entries_[i];
    if (!entry_exists(e)) continue;
    // Dead flag and position from the dense arrays; the freeing mark from the node.
    if (hot.dead(e.slot) || e.enemy->is_queued_for_deletion()) continue;
    const Vec2 p = hot.position(e.slot);
    if (!p.is_finite()) continue;  // never reaches a cell
    const int cx = cell_coord(p.x), cy = cell_coord(p.y);
    scratch_live_.push_back(static_cast<std::uint32_t>(i));
    scratch_cx_.push_back(cx);
    scratch_cy_.push_back(cy);
    min_x = std::min(min_x, cx);
    max_x = std::max(max_x, cx);
    min_y = std::min(min_y, cy);
    max_y = std::max(max_y, cy);
  }
  const std::size_t n = scratch_live_.size();
  sorted_.resize(n);
  sorted_position_.resize(n);
  // Writes both parallel arrays at the same index, so entry k of sorted_position_ and of sorted_
  // describe the same enemy. It stores the address of the position, not a copy, which is why
  // queries between rebuilds measure from what the slot holds at that moment.
  const auto place = [&](std::size_t at, std::uint32_t entry) {
    const Entry& e = entries_[entry];
    const std::uint32_t slot = e.slot;
    sorted_position_[at] = &hot.position(slot);
    sorted_[at] = Hot{e.enemy, &hot.dead(slot), e.slot_generation, e.generation};
  };
  sorted_keys_.clear();
  occupied_ = n > 0;
  if (!occupied_) {
    cell_start_.clear();
    min_x_ = min_y_ = 0;
    max_x_ = max_y_ = -1;
    rows_ = 0;
    dense_ = true;
    return;
  }
  min_x_ = min_x;
  min_y_ = min_y;
  max_x_ = max_x;
  max_y_ = max_y;
  // Widened before subtracting because the extent can reach 2^31 + 1, too large for int. The
  // product of two such extents still fits in 64 bits.
  const std::int64_t columns = static_cast<std::int64_t>(max_x) - min_x + 1;
  const std::int64_t rows = static_cast<std::int64_t>(max_y) - min_y + 1;
  const std::int64_t cells = columns * rows;
  // The table may have 4096 cells or four per enemy, whichever is more. 100 enemies over 60 by 60
  // cells (3600) stay dense, while 2000 enemies may cover up to 8000 cells. Beyond that, clearing
  // and summing mostly empty cells would outweigh the sort.
  dense_ = cells <= std::max<std::int64_t>(4096, 4 * static_cast<std::int64_t>(n));
  if (dense_) {
    // Counting sort by cell; stable, so each cell keeps registry order.
    rows_ = static_cast<int>(rows);
    // Room to spare, so a crowd drifting into new cells does not reallocate.
    const std::size_t needed = static_cast<std::size_t>(cells) + 1;
    if (cell_start_.capacity() < needed) cell_start_.reserve(std::max<std::size_t>(2 * needed, 1024));
    cell_start_.assign(needed, 0);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t idx = static_cast<std::size_t>(scratch_cx_[k] - min_x) * rows_ + (scratch_cy_[k] - min_y);
      ++cell_start_[idx + 1];
    }
    // Turns counts into start offsets. Cells holding 2, 0 and 1 enemies were counted as [0, 2, 0,
    // 1] and become [0, 2, 2, 3], so cell c spans start[c] to start[c + 1]. Placing advances this
    // to [2, 2, 3, 3], and the shift below restores [0, 2, 2, 3]. The extra last element gives the
    // final cell its end.
    for (std::size_t c = 1; c < cell_start_.size(); ++c) cell_start_[c] += cell_start_[c - 1];
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t idx = static_cast<std::size_t>(scratch_cx_[k] - min_x) * rows_ + (scratch_cy_[k] - min_y);
      // cell_start_[idx] is the next free slot of the cell while placing.
      place(cell_start_[idx]++, scratch_live_[k]);
    }
    // Placing moved every start to its cell's end; shift back.
    for (std::size_t c = cell_start_.size() - 1; c > 0; --c) cell_start_[c] = cell_start_[c - 1];
    cell_start_[0] = 0;
  } else {
    // Enemies spread over a huge area: sort by cell key instead.
    rows_ = 0;
    cell_start_.clear();
    scratch_pairs_.resize(n);
    for (std::size_t k = 0; k < n; ++k) scratch_pairs_[k] = {cell_key(scratch_cx_[k], scratch_cy_[k]), scratch_live_[k]};
    // Pairs compare by key and then by registry index, so enemies in one cell keep registry order
    // and columns follow one another, the same scan order the dense layout gives.
    std::sort(scratch_pairs_.begin(), scratch_pairs_.end());
    sorted_keys_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      sorted_keys_[k] = scratch_pairs_[k].first;
      place(k, scratch_pairs_[k].second);
    }
  }
}

// Calls fn once per non-empty cell in the range, column by column, until fn returns false.
// Clamping to the occupied bounds keeps the dense indexing inside the table and stops a huge
// radius from walking empty cells.
template <class Fn>
void EnemyGrid::for_each_cell(const CellRange& range, Fn&& fn) const {
  if (!occupied_) return;
  const int x0 = std::max(range.x0, min_x_), x1 = std::min(range.x1, max_x_);
  const int y0 = std::max(range.y0, min_y_), y1 = std::min(range.y1, max_y_);
  if (x0 > x1 || y0 > y1) return;
  if (dense_) {
    for (int x = x0; x <= x1; ++x) {
      const std::size_t base = static_cast<std::size_t>(x - min_x_) * rows_;
      const std::uint32_t* start = cell_start_.data() + base;
      for (int y = y0 - min_y_, ye = y1 - min_y_; y <= ye; ++y) {
        const Span span{start[y], start[y + 1]};
        if (span.begin != span.end && !fn(span)) return;
      }
    }
    return;
  }
  const auto keys_begin = sorted_keys_.begin(), keys_end = sorted_keys_.end();
  // The sparse walk jumps between keys instead of visiting every cell. For x 0 to 2 and y 5 to 7,
  // meeting cell (0, 9) jumps to the first key at or after (1, 5), and meeting (1, 2) also jumps
  // to (1, 5).
  auto it = std::lower_bound(keys_begin, keys_end, cell_key(x0, y0));
  while (it != keys_end) {
    const int x = key_x(*it), y = key_y(*it);
    if (x > x1) return;
    if (y < y0) {
      it = std::lower_bound(it, keys_end, cell_key(x, y0));
      continue;
    }
    if (y > y1) {
      if (x == std::numeric_limits<int>::max()) return;
      it = std::lower_bound(it, keys_end, cell_key(x + 1, y0));
      continue;
    }
    const auto run_end = std::upper_bound(it, keys_end, *it);
    const Span span{static_cast<std::uint32_t>(it - keys_begin), static_cast<std::uint32_t>(run_end - keys_begin)};
    if (!fn(span)) return;
    it = run_end;
  }
}

// Like for_each_cell, but a dense column arrives as a single span, so fn must not take a span for
// one cell. Queries that test each entry on its own use this; sampling per cell needs
// for_each_cell.
template <class Fn>
void EnemyGrid::for_each_run(const CellRange& range, Fn&& fn) const {
  if (!dense_) {
    for_each_cell(range, fn);
    return;
  }
  if (!occupied_) return;
  const int x0 = std::max(range.x0, min_x_), x1 = std::min(range.x1, max_x_);
  const int y0 = std::max(range.y0, min_y_), y1 = std::min(range.y1, max_y_);
  if (x0 > x1 || y0 > y1) return;
  // The cells of one column lie next to each other in scan order: one run each.
  for (int x = x0; x <= x1; ++x) {
    const std::uint32_t* start = cell_start_.data() + static_cast<std::size_t>(x - min_x_) * rows_;
    // The end is the start of the cell after y1. For the last cell of the table that reads the
    // extra element rebuild appended.
    const Span span{start[y0 - min_y_], start[y1 - min_y_ + 1]};
    if (span.begin != span.end && !fn(span)) return;
  }
}

VornEnemy* EnemyGrid::entry_enemy(std::uint32_t sorted_index) const {
  const Hot& h = sorted_[sorted_index];
  return h.exists() ? h.enemy : nullptr;
}

// An entry whose enemy no longer exists yields a null in the list rather than being skipped, so
// callers have to check each pointer.
std::vector<VornEnemy*> EnemyGrid::cell_entries(EnemyCell cell) const {
  std::vector<VornEnemy*> out;
  for_each_cell({cell.x, cell.y, cell.x, cell.y}, [&](Span s) {
    for (std::uint32_t k = s.begin; k < s.end; ++k) out.push_back(entry_enemy(k));
    return true;
  });
  return out;
}

// ---------------------------------------------------------------- enemy queries

VornEnemy* EnemyGrid::find_nearest_enemy(Vec2 origin, float radius) const {
  // Tries three sources in turn: a pass over distances alone, a second pass that also tests for
  // life if the first winner turns out not to be live, and the registry if the grid gave nobody.
  // Returns null when all three fail.
  if (!origin.is_finite() || !usable_radius(radius)) return nullptr;
  const float r2 = radius * radius;
  // Starting at the squared radius makes the strict comparisons below double as the range test, so
  // an enemy exactly at the radius is not found here.
  float best = r2;
  VornEnemy* best_enemy = nullptr;
  const Vec2 r{radius, radius};
  const CellRange range = range_of(origin - r, origin + r);
  const Vec2* const* pos = sorted_position_.data();
  const Hot* hot = sorted_.data();
  float d2[SCAN_BLOCK];
  // The nearest entry in scan order (the sorted index is the scan order),
  // first by distances alone, which touch nothing but the dense positions (a
  // released slot's position stays readable).
  constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t nearest = NONE;
#if defined(__GNUC__)
  // Four running minima (entry i goes to lane i mod 4 of its block), each
  // keeping its first index at its distance; merged below by distance, then index.
  Float4 lane_best = {r2, r2, r2, r2};
  Index4 lane_at = {NONE, NONE, NONE, NONE};
#endif
  for_each_run(range, [&](Span s) {
    float b = best;
    std::uint32_t at = nearest;
    for (std::uint32_t k0 = s.begin; k0 < s.end; k0 += SCAN_BLOCK) {
      const std::uint32_t n = std::min<std::uint32_t>(SCAN_BLOCK, s.end - k0);
      measure_block(pos + k0, n, origin, d2);
      std::uint32_t i = 0;
#if defined(__GNUC__)
      for (; i + 4 <= n; i += 4) {
        Float4 d;
        std::memcpy(&d, d2 + i, sizeof d);
        // The comparison gives a mask per lane, and each selection below takes the new value only
        // where its lane was closer. Strict less-than keeps the earlier index on a tie within a
        // lane.
        const Index4 closer = d < lane_best;
        lane_best = closer ? d : lane_best;
        const std::uint32_t k = k0 + i;
        lane_at = closer ? Index4{k, k + 1, k + 2, k + 3} : lane_at;
      }
#endif
      for (; i < n; ++i) {
        const bool closer = d2[i] < b;
        b = closer ? d2[i] : b;
        at = closer ? k0 + i : at;
      }
    }
    best = b;
    nearest = at;
    return true;
  });
#if defined(__GNUC__)
  // Lanes advance independently, so equal distances can sit in different lanes and need the index
  // to settle them. In a span starting at 0, entries 6 and 9 at the same distance fall in lanes 2
  // and 1; lane 1 offers 9 first, then lane 2 replaces it with 6, the earlier in scan order.
  for (int lane = 0; lane < 4; ++lane) {
    if (lane_at[lane] == NONE) continue;
    if (lane_best[lane] < best || (lane_best[lane] == best && lane_at[lane] < nearest)) {
      best = lane_best[lane];
      nearest = lane_at[lane];
    }
  }
#endif
  if (nearest != NONE) {
    // Live: no live entry can beat it or come before it at the same distance.
    if (hot[nearest].live()) return hot[nearest].enemy;
    // A dead or freed enemy came nearest: look again, checking each better candidate.
    best = r2;
    for_each_run(range, [&](Span s) {
      for (std::uint32_t k = s.begin; k < s.end; ++k) {
        const float d = pos[k]->distance_squared_to(origin);
        if (d < best && hot[k].live()) {
          best = d;
          best_enemy = hot[k].enemy;
        }
      }
      return true;
    });
    if (best_enemy) return best_enemy;
  }
  // Enemies registered since the last rebuild are only in the registry.
  for (const Entry& entry : entries_) {
    if (!entry.registered || !entry_exists(entry)) continue;
    VornEnemy* e = entry.enemy;
    if (e->dead || e->is_queued_for_deletion()) continue;
    const float d2 = e->position.distance_squared_to(origin);
    // best equals the squared radius when this loop starts: either no grid entry was inside it, or
    // the second pass reset it and found nobody live.
    if (d2 < best) {
      best = d2;
      best_enemy = e;
    }
  }
  return best_enemy;
}

// Results come in scan order, not by distance, so a limit keeps the first ones met rather than the
// nearest. An enemy exactly at the radius counts, and one registered since the last rebuild is not
// seen.
std::vector<VornEnemy*> EnemyGrid::find_enemies_near(Vec2 origin, float radius, int limit) const {
  std::vector<VornEnemy*> out;
  if (!origin.is_finite() || !usable_radius(radius) || limit <= 0) return out;
  const float r2 = radius * radius;
  const std::size_t cap = static_cast<std::size_t>(limit);
  const Vec2 r{radius, radius};
  const Vec2* const* pos = sorted_position_.data();
  const Hot* hot = sorted_.data();
  float d2[SCAN_BLOCK];
  std::uint32_t inside[SCAN_BLOCK];
  for_each_run(range_of(origin - r, origin + r), [&](Span s) {
    for (std::uint32_t k0 = s.begin; k0 < s.end; k0 += SCAN_BLOCK) {
      const std::uint32_t n = std::min<std::uint32_t>(SCAN_BLOCK, s.end - k0);
      // The entries in range, in order, picked without branches.
      measure_block(pos + k0, n, origin, d2);
      std::uint32_t m = 0;
      // Each index is written, but m moves on only for those in range, so the next write covers a
      // rejected one. Squared distances 4, 30 and 9 against 25 leave entries 0 and 2 with m = 2. m
      // never exceeds i, so the writes stay inside the block.
      for (std::uint32_t i = 0; i < n; ++i) {
        inside[m] = k0 + i;
        m += d2[i] <= r2 ? 1u : 0u;
      }
      for (std::uint32_t j = 0; j < m; ++j) {
        const std::uint32_t k = inside[j];
        if (!hot[k].live()) continue;
        out.push_back(hot[k].enemy);
        if (out.size() >= cap) return false;
      }
    }
    return true;
  });
  return out;
}

// Tests the whole path from previous to origin, so a fast shot cannot skip over an enemy between
// two ticks, and returns the enemy met earliest along it. A non-finite previous reduces the path
// to a point; all keys are then zero and the first match in scan order wins.
VornEnemy* EnemyGrid::find_projectile_hit(Vec2 origin, float radius, const std::unordered_set<std::int64_t>& excluded_ids,
                                          Vec2 previous) const {
  if (!origin.is_finite() || !usable_radius(radius)) return nullptr;
  const Vec2 start = previous.is_finite() ? previous : origin;
  const Vec2 seg = origin - start;
  const float seg2 = seg.length_squared();
  const float r2 = radius * radius;
  const Vec2 lo{std::min(start.x, origin.x) - radius, std::min(start.y, origin.y) - radius};
  const Vec2 hi{std::max(start.x, origin.x) + radius, std::max(start.y, origin.y) + radius};
  float best = std::numeric_limits<float>::infinity();
  VornEnemy* best_enemy = nullptr;
  for_each_run(range_of(lo, hi), [&](Span s) {
    for (std::uint32_t k = s.begin; k < s.end; ++k) {
      const Vec2 p = *sorted_position_[k];
      // Projects the enemy onto the path and clamps to its ends. For a path from (0, 0) to (10, 0)
      // and an enemy at (4, 3), t is 0.4, the closest point is (4, 0), the squared gap is 9 and
      // the key is 16. The zero-length test avoids dividing by zero.
      float t = seg2 > 0.0f ? (p - start).dot(seg) / seg2 : 0.0f;
      t = clampf(t, 0.0f, 1.0f);
      const Vec2 closest = start + seg * t;
      if (p.distance_squared_to(closest) >= r2) continue;
      const float key = closest.distance_squared_to(start);
      if (!(key < best) || !sorted_[k].live()) continue;
      VornEnemy* e = sorted_[k].enemy;
      if (!excluded_ids.empty() && excluded_ids.count(e->object_id())) continue;
      best = key;
      best_enemy = e;
    }
    return true;
  });
  return best_enemy;
}

Vec2 EnemyGrid::enemy_separation_vector(VornEnemy* subject, float radius) const {
  if (!subject || !usable_radius(radius)) return {};
  // Raised on each call so that the rotation below starts from another neighbour next time.
  subject->_separation_sample += 1;
  const Vec2 p = subject->position;
  if (!p.is_finite()) return {};
  const Vec2 e{radius + 24.0f, radius + 24.0f};
  const CellRange range = range_of(p - e, p + e);
  const double cells = (static_cast<double>(range.x1) - range.x0 + 1) * (static_cast<double>(range.y1) - range.y0 + 1);
  // Shares about eight samples among the cells, with a floor of two per cell: one cell gets 8, two
  // get 4 each, and nine still get 2 each. This bounds the cost in a dense crowd.
  const std::uint32_t samples = static_cast<std::uint32_t>(std::max(2.0, std::floor(8.0 / cells)));
  const float r2 = radius * radius;
  const float inv_radius = 1.0f / radius;
  // The spread follows the enemy's own slot, not its node id: how many other
  // nodes (the interface's among them) came before must not move the horde.
  const std::uint64_t rotation =
      static_cast<std::uint64_t>(subject->hot_slot()) + static_cast<std::uint64_t>(subject->_separation_sample);
  Vec2 sum;
  int count = 0;
  for_each_cell(range, [&](Span s) {
    const std::uint32_t n = s.end - s.begin;
    const std::uint32_t k = std::min(samples, n);
    // Rounds up to spread the picks over the cell. With n = 10 and k = 4 the stride is 3, and an
    // offset of 7 picks positions 7, 0, 3 and 6.
    const std::uint32_t stride = (n + k - 1) / k;
    const std::uint64_t offset = rotation % n;
    for (std::uint32_t i = 0; i < k; ++i) {
      const std::uint32_t at = s.begin + static_cast<std::uint32_t>((offset + static_cast<std::uint64_t>(i) * stride) % n);
      Vec2 d = p - *sorted_position_[at];
      float d2 = d.length_squared();
      if (!(d2 < r2)) continue;
      const Hot& other = sorted_[at];
      if (other.enemy == subject || !other.live()) continue;
      float len;
      // Enemies on the same spot have no direction between them, and dividing by their distance
      // would blow up. An angle of 0 to 6.27 radians taken from the slot lets stacked enemies with
      // different slots usually part in different directions.
      if (d2 < 0.01f) {
        const float angle = static_cast<float>(subject->hot_slot() % 628) / 100.0f;
        d = Vec2::from_angle(angle);
        len = 1.0f;
      } else {
        len = std::sqrt(d2);
      }
      // Multiplying the offset by this gives a push of 1 - len / radius, fading to zero at the
      // edge. With radius 40 and a neighbour 10 away, 10 * (0.1 - 0.025) is 0.75.
      sum += d * (1.0f / len - inv_radius);
      ++count;
    }
    return true;
  });
  if (count == 0) return {};
  // Averaging keeps the strength independent of how many neighbours were sampled; opposing pushes
  // still cancel.
  return (sum / static_cast<float>(count)).limit_length(1.0f);
}

// Moves a living enemy that no player can see to a hidden place nearer play, and returns true only
// if it moved. The same LocalViewOnce serves both the check and the search, so the local view is
// fetched at most once. When no place is found the enemy is left untouched.
bool EnemyGrid::recycle_enemy_if_outside_views(VornEnemy* enemy) {
  if (!enemy || enemy->dead) return false;
  if (active_heroes().empty()) return false;
  // An enemy lost at a non-finite position is unseen and comes back into play.
  LocalViewOnce local;
  if (seen_by_any_player(enemy->position, local)) return false;
  const Vec2 spot = find_hidden_spawn_position(RECYCLE_RADIUS, local);
  if (!spot.is_finite()) return false;
  enemy->position = spot;
  enemy->reset_motion_interpolation();
  enemy->invalidate_steering();
  return true;
}

// ---------------------------------------------------------------- heroes

std::vector<VornHero*> EnemyGrid::active_heroes() const {
  std::vector<VornHero*> out;
  for (const auto& ref : heroes) {
    VornHero* h = ref.get();
    if (h && h->active) out.push_back(h);
  }
  return out;
}

VornHero* EnemyGrid::find_nearest_active_hero(Vec2 origin) const {
  float best = std::numeric_limits<float>::infinity();
  VornHero* best_hero = nullptr;
  for (const auto& ref : heroes) {
    VornHero* h = ref.get();
    if (!h || !h->active) continue;
    const float d2 = h->position.distance_squared_to(origin);
    if (d2 < best) {
      best = d2;
      best_hero = h;
    }
  }
  return best_hero;
}

VornHero* EnemyGrid::find_personal_loot_hero(Vec2 /*origin*/, int owner_player_id) const {
  for (const auto& ref : heroes) {
    VornHero* h = ref.get();
    if (h && h->active && h->player_id == owner_player_id) return h;
  }
  return nullptr;
}

Vec2 EnemyGrid::party_center() const {
  const auto active = active_heroes();
  if (active.empty()) return {};
  Vec2 sum;
  for (const VornHero* h : active) sum += h->position;
  return sum / static_cast<float>(active.size());
}

// Passes the hero count and the widest gap between two of them to the callback: heroes at 0, 300
// and 500 on a line give 3 and 500. A lone hero, or no callback, gives 1.
float EnemyGrid::party_xp_multiplier() const {
  const auto active = active_heroes();
  if (active.size() <= 1) return 1.0f;
  float furthest = 0.0f;
  for (std::size_t i = 0; i < active.size(); ++i) {
    for (std::size_t j = i + 1; j < active.size(); ++j) {
      furthest = std::max(furthest, active[i]->position.distance_to(active[j]->position));
    }
  }
  if (!coop_xp_multiplier) return 1.0f;
  return coop_xp_multiplier(static_cast<int>(active.size()), furthest);
}

std::string EnemyGrid::device_id_for_hero(const VornHero* hero) const {
  if (!hero_by_device || !hero) return {};
  for (const auto& [device, mapped] : *hero_by_device) {
    if (mapped == hero) return device;
  }
  return {};
}

bool EnemyGrid::online_local_hero_is_active() const {
  if (!hero_by_device) return false;
  const auto it = hero_by_device->find(local_device_id);
  if (it == hero_by_device->end()) return false;
  const VornHero* h = it->second;
  return h && h->active;
}

// ---------------------------------------------------------------- views and spawning

ViewRecord EnemyGrid::local_world_view() const { return local_view ? local_view() : ViewRecord{}; }

Vec2 EnemyGrid::hidden_spawn_half_size() const {
  return local_world_view().half + Vec2{ENEMY_SPAWN_MARGIN, ENEMY_SPAWN_MARGIN};
}

bool EnemyGrid::inside_any_gameplay_view(Vec2 point) const {
  LocalViewOnce local;
  return seen_by_any_player(point, local);
}

// Leans towards answering yes: online, a teammate without usable view data counts as seeing the
// point, so nothing appears in front of them. Only active heroes are considered. The local view is
// widened by the spawn margin here, while a peer's half size is used as stored.
bool EnemyGrid::seen_by_any_player(Vec2 point, LocalViewOnce& local) const {
  const auto local_view_once = [&]() -> const ViewRecord& {
    if (!local.known) {
      local.view = local_world_view();
      local.known = true;
    }
    return local.view;
  };
  auto holds = [&](Vec2 center, Vec2 half) {
    return std::fabs(point.x - center.x) <= half.x && std::fabs(point.y - center.y) <= half.y;
  };
  const Vec2 margin{ENEMY_SPAWN_MARGIN, ENEMY_SPAWN_MARGIN};
  if (!online_mode) {
    const ViewRecord& v = local_view_once();
    return holds(v.center, v.half + margin);
  }
  for (const VornHero* hero : active_heroes()) {
    const std::string device = device_id_for_hero(hero);
    if (device == local_device_id) {
      const ViewRecord& v = local_view_once();
      if (holds(v.center, v.half + margin)) return true;
      continue;
    }
    if (!peer_views) return true;
    const auto it = peer_views->find(device);
    // A teammate whose view is unknown (or unusable) might see anything.
    if (it == peer_views->end() || !it->second.center.is_finite() || !it->second.half.is_finite()) return true;
    if (holds(it->second.center, it->second.half)) return true;
  }
  return false;
}

Vec2 EnemyGrid::resolve_environment_position(Vec2 point, float radius) const {
  return environment ? environment->resolve(point, radius) : point;
}

bool EnemyGrid::environment_blocks(Vec2 point) const { return environment && environment->blocked(point, 3.0f); }

Vec2 EnemyGrid::find_hidden_spawn_position(float radius) {
  LocalViewOnce local;
  return find_hidden_spawn_position(radius, local);
}

// Tries random spots around randomly chosen heroes first, then a fixed scan of the arena, and
// returns INFINITE_POINT if neither finds one, so callers have to test the result with is_finite.
// Without a generator only the scan runs.
Vec2 EnemyGrid::find_hidden_spawn_position(float radius, LocalViewOnce& local) {
  const auto active = active_heroes();
  if (active.empty() || !is_finite(radius)) return INFINITE_POINT;
  // Shrunk by the body radius plus 12 so that the whole body stays inside the arena.
  const Rect2 area = arena_bounds.grow(-(radius + 12.0f));
  auto acceptable = [&](Vec2 candidate) { return area.contains(candidate) && !seen_by_any_player(candidate, local); };
  if (rng) {
    for (int attempt = 0; attempt < SPAWN_TRIES; ++attempt) {
      // Each attempt draws hero, angle and distance in this order; reordering the draws would
      // change the places a given generator state produces.
      const VornHero* anchor = active[rng->bounded(static_cast<std::uint32_t>(active.size()))];
      const float angle = rng->randf() * TAU;
      const float distance = rng->range_float(SPAWN_DISTANCE_MIN, SPAWN_DISTANCE_MAX);
      Vec2 candidate = anchor->position + Vec2::from_angle(angle) * distance;
      // Clamping comes before the environment moves the point, which may push it back out, so
      // acceptable tests the area again.
      candidate = resolve_environment_position(area.clamp(candidate), radius);
      if (acceptable(candidate)) return candidate;
    }
  }
  // Walks tile centres from the top row down, left to right, and takes the first hidden one, so
  // the result depends on no random draw.
  for (int row = 0; row < SPAWN_SCAN_ROWS; ++row) {
    for (int column = 0; column < SPAWN_SCAN_COLUMNS; ++column) {
      Vec2 candidate{area.left() + area.width() * (static_cast<float>(column) + 0.5f) / SPAWN_SCAN_COLUMNS,
                     area.top() + area.height() * (static_cast<float>(row) + 0.5f) / SPAWN_SCAN_ROWS};
      candidate = resolve_environment_position(candidate, radius);
      if (acceptable(candidate)) return candidate;
    }
  }
  return INFINITE_POINT;
}

}  // namespace vg
