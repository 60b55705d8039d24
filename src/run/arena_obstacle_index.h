#pragma once
// A coarse map of the arena's solid rectangles: for each cell, the few
// rectangles that come near it. The collision queries test only those
// instead of every rectangle, for every enemy, every tick; where the map
// cannot tell, they test every rectangle as before, so every answer stays
// exactly the plain scan's.
//
// A cell lists every rectangle that comes within REACH of it, with a cell to
// spare on each side; a rectangle it does not list, grown by up to
// MAX_GROWTH, cannot contain a point of the cell, whatever the rounding.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace vg {

class ArenaObstacleIndex {
 public:
  static constexpr int LISTS = 2;
  static constexpr float CELL = 32.0f;
  static constexpr float MAX_GROWTH = 48.0f;
  static constexpr float REACH = MAX_GROWTH + 1.0f;
  // Rectangles with a coordinate beyond this are not mapped (the map stays unusable).
  static constexpr float LIMIT = 1.0e6f;
  // A listed rectangle: its list in the top bit, its index in that list below.
  static constexpr std::uint32_t LIST_BIT = std::uint32_t{1} << 31;

  struct Span {
    const std::uint32_t* begin = nullptr;
    const std::uint32_t* end = nullptr;
  };

  // Maps the lists as they are now; a list changed afterwards needs another build.
  void build(const std::array<const std::vector<Rect2>*, LISTS>& lists);
  // The lists are still the ones mapped (same storage and length).
  bool maps(const std::array<const std::vector<Rect2>*, LISTS>& lists) const {
    for (int l = 0; l < LISTS; ++l) {
      if (lists[l]->data() != data_[l] || lists[l]->size() != sizes_[l]) return false;
    }
    return true;
  }

  // The only rectangles that, grown by `grow` (at most MAX_GROWTH), may
  // contain `point`; false when the map cannot tell.
  bool candidates(Vec2 point, float grow, Span& out) const {
    if (!usable_ || !(grow <= MAX_GROWTH)) return false;
    const float fx = (point.x - origin_.x) * inverse_cell_;
    const float fy = (point.y - origin_.y) * inverse_cell_;
    if (fx >= 0.0f && fy >= 0.0f && fx < columns_f_ && fy < rows_f_) {
      const std::size_t cell = static_cast<std::size_t>(fx) * rows_ + static_cast<std::size_t>(fy);
      out = {ids_.data() + start_[cell], ids_.data() + start_[cell + 1]};
      return true;
    }
    // Beyond the map, which reaches past every rectangle by more than REACH: none.
    out = {};
    return std::isfinite(fx) && std::isfinite(fy);
  }

 private:
  bool usable_ = false;
  Vec2 origin_;
  float cell_ = CELL;
  float inverse_cell_ = 1.0f / CELL;
  std::size_t columns_ = 0, rows_ = 0;
  float columns_f_ = 0.0f, rows_f_ = 0.0f;
  std::vector<std::uint32_t> start_;  // by column, then row; one more for the end
  std::vector<std::uint32_t> ids_;
  std::array<const Rect2*, LISTS> data_{};
  std::array<std::size_t, LISTS> sizes_{};
};

}  // namespace vg
