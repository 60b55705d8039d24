/*
 * Gives all children the same rectangle, the box minus its four margins, so they overlap rather
 * than stack. The minimum size adds back the margins that layout takes off.
 */
#pragma once
// Insets every child by fixed margins.
#include <algorithm>

#include "platform/ui/control.h"

namespace vg {

class MarginBox : public Container {
 public:
  MarginBox() = default;
  explicit MarginBox(float all) { set_margins(all, all, all, all); }
  std::string theme_kind() const override { return "MarginBox"; }
  void set_margins(float left, float top, float right, float bottom) {
    m_[kSideLeft] = left;
    m_[kSideTop] = top;
    m_[kSideRight] = right;
    m_[kSideBottom] = bottom;
  }
  float margin(Side s) const { return m_[s]; }
  Vec2 content_minimum_size() const override {
    Vec2 m;
    for (Control* c : child_controls()) {
      const Vec2 cm = c->minimum_size();
      // Width and height are maximised separately: children of 50x10 and 20x40 need 50x40 before
      // the margins.
      m = Vec2(std::max(m.x, cm.x), std::max(m.y, cm.y));
    }
    return Vec2(m.x + m_[kSideLeft] + m_[kSideRight], m.y + m_[kSideTop] + m_[kSideBottom]);
  }
  void layout_children() override {
    // A box smaller than its margins gives an area of size 0, never a negative one.
    const Rect2 area(m_[kSideLeft], m_[kSideTop], std::max(0.0f, size().x - m_[kSideLeft] - m_[kSideRight]),
                     std::max(0.0f, size().y - m_[kSideTop] - m_[kSideBottom]));
    for (Control* c : child_controls()) fit_child(c, area);
  }

 private:
  // Indexed by the kSide constants; margin() does no range check.
  float m_[4] = {0, 0, 0, 0};
};

}  // namespace vg
