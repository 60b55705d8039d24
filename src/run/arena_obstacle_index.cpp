/*
 * Builds a grid over the arena's rectangles by counting sort: one flat array holds the listed ids
 * cell after cell, and start_ says where a cell's ids begin. build() measures the bounds, picks a
 * cell size, then walks the rectangles twice, first to count and then to place. usable_ turns true
 * only at the very end, so an early return leaves candidates() answering false.
 */
#include "run/arena_obstacle_index.h"

#include <algorithm>
#include <cstddef>

namespace vg {

namespace {

// The grid holds about a million cells at most; build() doubles the cell size until it fits.
constexpr std::size_t MAX_CELLS = std::size_t{1} << 20;

bool mappable(const Rect2& r) {
  const float v[4] = {r.left(), r.right(), r.top(), r.bottom()};
  return std::all_of(std::begin(v), std::end(v),
                     [](float c) { return std::isfinite(c) && std::fabs(c) <= ArenaObstacleIndex::LIMIT; });
}

}  // namespace

void ArenaObstacleIndex::build(const std::array<const std::vector<Rect2>*, LISTS>& lists) {
  usable_ = false;
  start_.clear();
  ids_.clear();
  for (int l = 0; l < LISTS; ++l) {
    // Noted before the early returns below, so maps() also recognises lists that turned out to be
    // unmappable.
    data_[l] = lists[l]->data();
    sizes_[l] = lists[l]->size();
  }
  Vec2 lo{0.0f, 0.0f}, hi{0.0f, 0.0f};
  bool any = false;
  for (const auto* list : lists) {
    if (list->size() >= LIST_BIT) return;
    for (const Rect2& r : *list) {
      if (!mappable(r)) return;  // unusable: every query tests every rectangle
      // The ends are sorted, so a rectangle with a negative size still gives a proper box.
      const Vec2 a{std::min(r.left(), r.right()), std::min(r.top(), r.bottom())};
      const Vec2 b{std::max(r.left(), r.right()), std::max(r.top(), r.bottom())};
      lo = any ? Vec2{std::min(lo.x, a.x), std::min(lo.y, a.y)} : a;
      hi = any ? Vec2{std::max(hi.x, b.x), std::max(hi.y, b.y)} : b;
      any = true;
    }
  }
  // The map spans the rectangles, REACH and two cells more on every side.
  const float margin = REACH + 2.0f * CELL;
  lo -= Vec2{margin, margin};
  hi += Vec2{margin, margin};
  cell_ = CELL;
  while (static_cast<double>((hi.x - lo.x) / cell_ + 1.0f) * ((hi.y - lo.y) / cell_ + 1.0f) > MAX_CELLS) cell_ *= 2.0f;
  inverse_cell_ = 1.0f / cell_;
  origin_ = lo;
  // A single rectangle from (0, 0) to (100, 50) gets a margin of 113: 326 / 32 gives 11 columns
  // and 276 / 32 gives 9 rows. With no rectangles the map is still usable, and its cells are
  // empty.
  columns_ = static_cast<std::size_t>((hi.x - lo.x) / cell_) + 1;
  rows_ = static_cast<std::size_t>((hi.y - lo.y) / cell_) + 1;
  columns_f_ = static_cast<float>(columns_);
  rows_f_ = static_cast<float>(rows_);
  const std::size_t cells = columns_ * rows_;
  start_.assign(cells + 1, 0);
  const auto cell_at = [&](float v, float o, std::size_t count) {
    const float c = (v - o) / cell_;
    return static_cast<std::ptrdiff_t>(std::clamp(c, 0.0f, static_cast<float>(count - 1)));
  };
  // Counted first, then placed: each cell keeps the list order, obstacles first.
  for (int pass = 0; pass < 2; ++pass) {
    for (int l = 0; l < LISTS; ++l) {
      const std::vector<Rect2>& list = *lists[l];
      for (std::uint32_t i = 0; i < list.size(); ++i) {
        const Rect2& r = list[i];
        const float x0 = std::min(r.left(), r.right()) - REACH, x1 = std::max(r.left(), r.right()) + REACH;
        const float y0 = std::min(r.top(), r.bottom()) - REACH, y1 = std::max(r.top(), r.bottom()) + REACH;
        // One cell more on each side than the reach needs, for the rounding.
        const std::ptrdiff_t last_x = static_cast<std::ptrdiff_t>(columns_) - 1;
        const std::ptrdiff_t last_y = static_cast<std::ptrdiff_t>(rows_) - 1;
        const std::ptrdiff_t cx0 = std::max<std::ptrdiff_t>(cell_at(x0, origin_.x, columns_) - 1, 0);
        const std::ptrdiff_t cx1 = std::min<std::ptrdiff_t>(cell_at(x1, origin_.x, columns_) + 1, last_x);
        const std::ptrdiff_t cy0 = std::max<std::ptrdiff_t>(cell_at(y0, origin_.y, rows_) - 1, 0);
        const std::ptrdiff_t cy1 = std::min<std::ptrdiff_t>(cell_at(y1, origin_.y, rows_) + 1, last_y);
        const std::uint32_t id = (l == 0 ? 0u : LIST_BIT) | i;
        for (std::ptrdiff_t x = cx0; x <= cx1; ++x) {
          for (std::ptrdiff_t y = cy0; y <= cy1; ++y) {
            const std::size_t cell = static_cast<std::size_t>(x) * rows_ + static_cast<std::size_t>(y);
            if (pass == 0) ++start_[cell + 1];
            else ids_[start_[cell]++] = id;
          }
        }
      }
    }
    if (pass == 0) {
      // With counts 2, 0, 1 the slots 0, 2, 0, 1 add up to 0, 2, 2, 3: cell c owns the ids from
      // start_[c] up to start_[c + 1].
      for (std::size_t c = 1; c <= cells; ++c) start_[c] += start_[c - 1];
      ids_.resize(start_[cells]);
    } else {
      // Placing moved every start to its cell's end; shift back.
      for (std::size_t c = cells; c > 0; --c) start_[c] = start_[c - 1];
      start_[0] = 0;
    }
  }
  usable_ = true;
}

}  // namespace vg
