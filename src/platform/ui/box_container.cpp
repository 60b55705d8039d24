/*
 * Measures and places children along one main axis, choosing x or y by vertical_ so rows and
 * columns share the code. The minimum size adds up along that axis and takes the largest child
 * across it. Layout starts from the same child minimums, shares the rest among expanding children,
 * and hands each slot to fit_child, which applies the child's own size flags.
 */
#include "platform/ui/box_container.h"

#include <algorithm>

namespace vg {

Vec2 BoxContainer::content_minimum_size() const {
  Vec2 m;
  const auto kids = child_controls();
  for (Control* c : kids) {
    const Vec2 cm = c->minimum_size();
    if (vertical_) {
      m.y += cm.y;
      m.x = std::max(m.x, cm.x);
    } else {
      m.x += cm.x;
      m.y = std::max(m.y, cm.y);
    }
  }
  // Three children with separation 4 add 8. The test also keeps the unsigned size() - 1 from
  // wrapping when there are no children.
  if (kids.size() > 1) {
    const float gaps = separation() * static_cast<float>(kids.size() - 1);
    (vertical_ ? m.y : m.x) += gaps;
  }
  return m;
}

void BoxContainer::layout_children() {
  const auto kids = child_controls();
  if (kids.empty()) return;
  const float sep = separation();
  const float avail = vertical_ ? size().y : size().x;
  const float cross = vertical_ ? size().x : size().y;

  std::vector<float> mins(kids.size());
  std::vector<float> sizes(kids.size());
  std::vector<bool> expanding(kids.size());
  float fixed = sep * static_cast<float>(kids.size() - 1);
  float ratio_total = 0;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const Vec2 m = kids[i]->minimum_size();
    mins[i] = vertical_ ? m.y : m.x;
    sizes[i] = mins[i];
    const int flags = vertical_ ? kids[i]->v_size_flags() : kids[i]->h_size_flags();
    expanding[i] = (flags & kSizeExpand) != 0;
    if (expanding[i]) {
      ratio_total += kids[i]->stretch_ratio();
    } else {
      fixed += mins[i];
    }
  }
  // Share the space among the expanding children; one whose minimum is larger
  // than its share keeps its minimum and leaves the sharing.
  float stretch = avail - fixed;
  bool again = ratio_total > 0;
  // Example: 100 px, no gaps, two children of ratio 1 with minimums 70 and 10. The share of 50 is
  // too small for the first, so it keeps 70, and the next pass gives the second 30. A restart is
  // needed because shares already written used the old totals; each one removes a child, so the
  // loop ends.
  while (again) {
    again = false;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      if (!expanding[i]) continue;
      const float share = stretch * kids[i]->stretch_ratio() / ratio_total;
      if (share < mins[i]) {
        expanding[i] = false;
        ratio_total -= kids[i]->stretch_ratio();
        stretch -= mins[i];
        sizes[i] = mins[i];
        // The remaining ratio is the divisor of the share, so sharing stops when it runs out.
        again = ratio_total > 0;
        break;
      }
      sizes[i] = share;
    }
  }
  float used = sep * static_cast<float>(kids.size() - 1);
  for (float s : sizes) used += s;
  float pos = 0;
  bool any_expand = false;
  for (std::size_t i = 0; i < kids.size(); ++i) any_expand = any_expand || expanding[i];
  // Alignment matters only when no child is still expanding. With 100 available and 60 used,
  // Center starts at 20 and End at 40; overfull content starts at 0.
  if (!any_expand && used < avail) {
    if (align_ == BoxAlign::Center) pos = (avail - used) / 2;
    if (align_ == BoxAlign::End) pos = avail - used;
  }
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const Rect2 area = vertical_ ? Rect2(0, pos, cross, sizes[i]) : Rect2(pos, 0, sizes[i], cross);
    fit_child(kids[i], area);
    pos += sizes[i] + sep;
  }
}

}  // namespace vg
