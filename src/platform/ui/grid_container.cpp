/*
 * Assigns visible children to cells row by row, in child order. measure finds the minimum column
 * widths and row heights, which content_minimum_size sums with the gaps and layout_children
 * enlarges before placing. Both go through measure, so they agree on the number of tracks.
 */
#include "platform/ui/grid_container.h"

#include <algorithm>

namespace vg {

void GridContainer::measure(std::vector<float>& widths, std::vector<float>& heights) const {
  const auto kids = child_controls();
  const std::size_t cols = static_cast<std::size_t>(columns_);
  // columns_ is kept at 1 or more by its setters, so the divisions below are defined. Rows round
  // up: 7 children in 3 columns give 3 rows.
  const std::size_t rows = (kids.size() + cols - 1) / cols;
  // With fewer children than columns, the unused columns get no entry and so add no separation.
  widths.assign(std::min(cols, kids.size()), 0);
  heights.assign(rows, 0);
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const Vec2 m = kids[i]->minimum_size();
    widths[i % cols] = std::max(widths[i % cols], m.x);
    heights[i / cols] = std::max(heights[i / cols], m.y);
  }
}

Vec2 GridContainer::content_minimum_size() const {
  std::vector<float> w, h;
  measure(w, h);
  Vec2 m;
  for (float x : w) m.x += x;
  for (float y : h) m.y += y;
  if (w.size() > 1) m.x += get_constant("h_separation") * static_cast<float>(w.size() - 1);
  if (h.size() > 1) m.y += get_constant("v_separation") * static_cast<float>(h.size() - 1);
  return m;
}

void GridContainer::layout_children() {
  const auto kids = child_controls();
  if (kids.empty()) return;
  std::vector<float> w, h;
  measure(w, h);
  const std::size_t cols = static_cast<std::size_t>(columns_);
  std::vector<bool> col_expand(w.size(), false), row_expand(h.size(), false);
  // One expanding child is enough to make its whole column or row grow.
  for (std::size_t i = 0; i < kids.size(); ++i) {
    if (kids[i]->h_size_flags() & kSizeExpand) col_expand[i % cols] = true;
    if (kids[i]->v_size_flags() & kSizeExpand) row_expand[i / cols] = true;
  }
  const float hs = get_constant("h_separation");
  const float vs = get_constant("v_separation");
  // Splits the free space evenly among expanding tracks, ignoring stretch ratios. Sizes 50 and 80
  // with gap 10 use 140; with 200 available and only the second expanding, it becomes 140. When
  // nothing is left over, tracks keep their minimum and may run past the rect.
  auto share = [](std::vector<float>& sizes, const std::vector<bool>& expand, float avail, float sep) {
    float used = sep * static_cast<float>(sizes.size() > 0 ? sizes.size() - 1 : 0);
    int n = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      used += sizes[i];
      n += expand[i] ? 1 : 0;
    }
    if (n == 0 || used >= avail) return;
    const float extra = (avail - used) / static_cast<float>(n);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (expand[i]) sizes[i] += extra;
    }
  };
  share(w, col_expand, size().x, hs);
  share(h, row_expand, size().y, vs);
  float y = 0;
  for (std::size_t r = 0; r < h.size(); ++r) {
    float x = 0;
    for (std::size_t c = 0; c < w.size(); ++c) {
      const std::size_t i = r * cols + c;
      // The last row may be partly filled.
      if (i >= kids.size()) break;
      fit_child(kids[i], Rect2(x, y, w[c], h[r]));
      x += w[c] + hs;
    }
    y += h[r] + vs;
  }
}

}  // namespace vg
