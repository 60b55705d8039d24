/*
 * Shows a window onto its first child by placing that child at y = -scroll_. layout_children()
 * measures the child and stores content_height_, from which max_scroll() derives the limit that
 * the other methods rely on. Wheel, keys, drags and ensure_visible() all end in set_scroll(),
 * which clamps, moves the child and emits scrolled. Layout may also pull the offset back, but
 * without that signal.
 */
#include "platform/ui/scroll_area.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_paint.h"

namespace vg {

ScrollArea::ScrollArea() {
  set_clip_contents(true);
  set_pointer_filter(PointerFilter::Pass);
}

Control* ScrollArea::content() const {
  const auto kids = child_controls();
  // Further children are neither laid out nor scrolled.
  return kids.empty() ? nullptr : kids.front();
}

float ScrollArea::max_scroll() const { return std::max(0.0f, content_height_ - size().y); }

void ScrollArea::set_scroll(float y) {
  const float v = std::clamp(y, 0.0f, max_scroll());
  if (v == scroll_) return;
  scroll_ = v;
  // Moves the child directly, with no new layout, and before the signal, so listeners see the new
  // position.
  if (Control* c = content()) {
    Rect2 r = c->rect();
    r.position.y = -scroll_;
    c->apply_rect(r);
  }
  scrolled.emit(scroll_);
}

Vec2 ScrollArea::content_minimum_size() const {
  // Only the width is needed; the height scrolls. The bar's gutter is kept
  // beside the content's width, so the content never runs under the bar.
  Control* c = content();
  return c ? Vec2(c->minimum_size().x + kGutter, 0) : Vec2();
}

void ScrollArea::layout_children() {
  Control* c = content();
  if (!c) {
    content_height_ = 0;
    scroll_ = 0;
    return;
  }
  const Vec2 m = c->minimum_size();
  // When the content is taller than the view, keep a gutter free for the scroll bar.
  const bool bar = m.y > size().y;
  // With the bar the content is never wider than the room beside its gutter.
  const float w = bar ? std::max(0.0f, size().x - kGutter) : std::max(m.x, size().x);
  float h = m.y;
  // Short content that asks to fill is stretched to the view's height; this adds no scrolling.
  if (c->v_size_flags() & kSizeFill) h = std::max(h, size().y);
  content_height_ = h;
  // Needs content_height_ set just above, since max_scroll() reads it. If content shrinks from
  // 1000 to 500 in a view of 300, an offset of 600 drops to 200.
  scroll_ = std::clamp(scroll_, 0.0f, max_scroll());
  c->apply_rect(Rect2(0, -scroll_, w, h));
}

void ScrollArea::ensure_visible(const Control* c) {
  Control* body = content();
  if (!body || !c) return;
  // Subtracting the body's position cancels the current scroll, which leaves the place within the
  // content.
  const float top = c->global_position().y - body->global_position().y;
  const float bottom = top + c->size().y;
  float s = scroll_;
  // With a view of 300, margin 8 and no scroll, a control from 400 to 440 gives 440 + 8 - 300 =
  // 148.
  if (bottom + follow_margin_ > s + size().y) s = bottom + follow_margin_ - size().y;
  // Tested last so that the top wins when the control is taller than the view.
  if (top - follow_margin_ < s) s = top - follow_margin_;
  set_scroll(s);
}

void ScrollArea::begin_drag(Vec2 at) {
  dragging_ = true;
  drag_origin_ = at;
  drag_start_scroll_ = scroll_;
}

void ScrollArea::drag_to(Vec2 at) {
  // Measured from the start of the drag, not the last event, so clamping at an end adds no drift.
  // From offset 100, a finger 30 px higher gives 130.
  if (dragging_) set_scroll(drag_start_scroll_ - (at.y - drag_origin_.y));
}

bool ScrollArea::gui_input(const UiEvent& e) {
  using T = UiEvent::Type;
  switch (e.type) {
    case T::Wheel: {
      if (max_scroll() <= 0 || e.wheel.y == 0) return false;
      const float before = scroll_;
      // A positive wheel value moves towards the top.
      set_scroll(scroll_ - e.wheel.y * wheel_step_);
      // At either end the wheel goes on to an outer scroll area.
      return scroll_ != before;
    }
    case T::PointerMove:
    case T::TouchMove:
      // Only carries on a drag that begin_drag() has started; otherwise the event is left to
      // others.
      if (dragging_) {
        drag_to(e.position);
        return true;
      }
      return false;
    case T::PointerUp:
    case T::TouchUp:
    case T::Cancel:
      if (dragging_) {
        end_drag();
        return true;
      }
      return false;
    case T::KeyDown: {
      if (!has_focus()) return false;
      const float page = std::floor(size().y * page_fraction_);
      float delta = 0;
      if (e.key == UiKey::Up || e.key == UiKey::PadUp) delta = -key_step_;
      if (e.key == UiKey::Down || e.key == UiKey::PadDown) delta = key_step_;
      if (e.key == UiKey::PageUp) delta = -page;
      if (e.key == UiKey::PageDown) delta = page;
      if (e.key == UiKey::Home) delta = -scroll_;
      // Home and End are expressed as the distance to the end, so they share the set_scroll() call
      // with the other keys.
      if (e.key == UiKey::End) delta = max_scroll() - scroll_;
      const bool scroll_key = e.key == UiKey::Up || e.key == UiKey::Down || e.key == UiKey::PadUp ||
                              e.key == UiKey::PadDown || e.key == UiKey::PageUp || e.key == UiKey::PageDown ||
                              e.key == UiKey::Home || e.key == UiKey::End;
      if (!scroll_key) return false;
      const float before = scroll_;
      set_scroll(scroll_ + delta);
      return consume_at_ends_ || scroll_ != before;
    }
    default:
      return false;
  }
}

void ScrollArea::draw_control(Canvas& canvas) {
  if (const StyleBox* b = get_style("panel")) ui_paint_style(canvas, *b, global_rect());
  // The bar sits in the gutter the content leaves free.
  if (max_scroll() <= 0) return;
  const Rect2 r = global_rect();
  const float track_w = kGutter - 6;
  const Rect2 track(r.position.x + r.size.x - track_w - 1, r.position.y + 4, track_w, r.size.y - 8);
  const float view = r.size.y / content_height_;
  // The grabber's share of the track equals the view's share of the content, but at least 24 px. A
  // view of 300 over 1200 has a track of 292 and a grabber of 73.
  const float gh = std::max(24.0f, track.size.y * view);
  // Only the track left over by the grabber is travel: 292 - 73 = 219 here, so halfway down the
  // grabber sits 109.5 below the track's top. The early return above keeps max_scroll() from being
  // a zero divisor.
  const float gy = track.position.y + (track.size.y - gh) * (scroll_ / max_scroll());
  if (const StyleBox* b = get_style("scrollbar")) ui_paint_style(canvas, *b, track);
  if (const StyleBox* b = get_style("grabber")) ui_paint_style(canvas, *b, Rect2(track.position.x, gy, track_w, gh));
}

}  // namespace vg
