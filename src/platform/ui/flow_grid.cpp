/*
 * Fills rows greedily, starting a new one when the next child would pass the width. Measuring and
 * placing share the same routine, so the reported height follows the same row breaks as the
 * layout.
 */
#include "platform/ui/flow_grid.h"

#include <algorithm>

namespace vg {

float FlowGrid::flow(float width, bool apply) const {
  const auto kids = child_controls();
  const float hs = get_constant("h_separation");
  const float vs = get_constant("v_separation");
  float y = 0;
  std::size_t i = 0;
  bool first_row = true;
  while (i < kids.size()) {
    // Gather one row.
    std::size_t j = i;
    float row_w = 0, row_h = 0;
    while (j < kids.size()) {
      const Vec2 m = kids[j]->minimum_size();
      const float next = row_w + (j > i ? hs : 0) + m.x;
      // The first child of a row is taken even when too wide; otherwise j would stay at i and the
      // outer loop would never end. With width 100, gap 10 and children 40, 40, 30, the row stops
      // at 90 since 130 is too much.
      if (j > i && next > width) break;
      row_w = next;
      row_h = std::max(row_h, m.y);
      ++j;
    }
    if (!first_row) y += vs;
    first_row = false;
    if (apply) {
      float x = 0;
      if (align_ == BoxAlign::Center) x = std::max(0.0f, (width - row_w) / 2);
      if (align_ == BoxAlign::End) x = std::max(0.0f, width - row_w);
      for (std::size_t k = i; k < j; ++k) {
        const Vec2 m = kids[k]->minimum_size();
        fit_child(kids[k], Rect2(x, y, m.x, row_h));
        x += m.x + hs;
      }
    }
    y += row_h;
    i = j;
  }
  return y;
}

Vec2 FlowGrid::content_minimum_size() const {
  float widest = 0;
  for (Control* c : child_controls()) widest = std::max(widest, c->minimum_size().x);
  // Height depends on the width last laid out; the widest child stands in while that is smaller.
  const float width = std::max(widest, size().x);
  return Vec2(widest, flow(width, false));
}

void FlowGrid::layout_children() { flow(size().x, true); }

}  // namespace vg
