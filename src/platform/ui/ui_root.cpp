/*
 * Runs a tree of controls: layout, input routing, focus, hover, tooltips, one popup and a stack of
 * modal windows. Pointer events are tied to a Press per finger or mouse, while keys go to the
 * focused control and its parents before they move the focus. An open popup takes input ahead of
 * the controls, and the top modal narrows both hit testing and focus search. update() drops stale
 * references, times the tooltip and then lays out. Handlers may remove controls, so controls are
 * remembered as ControlRef, whose get() gives null once they are gone.
 */
#include "platform/ui/ui_root.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_input_bridge.h"
#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_text.h"

namespace vg {

UiLayer::UiLayer() {
  set_name("UiLayer");
  set_anchors_preset(AnchorPreset::FullRect);
  // The layer covers the whole viewport, so without Ignore it would catch every press meant for
  // what lies below; its children can still be hit.
  set_pointer_filter(PointerFilter::Ignore);
}

// Puts the tooltip below the anchor, or above it when it would cross the bottom margin. With a gap
// of 8, a viewport 600 high, an anchor from 560 to 590 and a tooltip 40 high, y = 598 does not fit
// and becomes 560 - 8 - 40 = 512.
Rect2 place_tooltip(Rect2 anchor, Vec2 pointer, Vec2 size, Vec2 viewport, float gap) {
  float x = anchor.position.x;
  if (pointer.x >= anchor.position.x && pointer.x <= anchor.position.x + anchor.size.x) x = pointer.x;
  float y = anchor.position.y + anchor.size.y + gap;
  if (y + size.y > viewport.y - gap) y = anchor.position.y - gap - size.y;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. A tooltip wider than the viewport then starts at the gap and runs off the right
  // side.
  x = std::clamp(x, gap, std::max(gap, viewport.x - size.x - gap));
  y = std::clamp(y, gap, std::max(gap, viewport.y - size.y - gap));
  return Rect2(x, y, size.x, size.y);
}

namespace {
// Paints the root's overlay from a canvas layer above every other.
class UiOverlay : public Node {
 public:
  explicit UiOverlay(UiRoot* root) : Node("UiOverlayPainter"), root_(root) {}
  void draw(Canvas& canvas) override { root_->draw_overlay(canvas); }

 private:
  // Not owned: the root's constructor adds this painter beneath itself.
  UiRoot* root_;
};
}  // namespace

UiRoot::UiRoot() : Node("UiRoot") {
  set_pause_mode(PauseMode::Always);
  auto* layer = emplace_child<CanvasLayer>("UiOverlay", kOverlayLayer);
  layer->add_child(std::make_unique<UiOverlay>(this));
}
UiRoot::~UiRoot() = default;

// Goes down through plain nodes, such as canvas layers, and stops at the first Control on each
// branch, because a control's own children are reached through it.
void UiRoot::collect_top_level(std::vector<Control*>& out) const {
  // Depth first in child order.
  std::function<void(const Node*)> walk = [&](const Node* n) {
    for (const auto& ch : n->children()) {
      if (auto* c = dynamic_cast<Control*>(ch.get())) {
        out.push_back(c);
      } else {
        walk(ch.get());
      }
    }
  };
  walk(this);
}

std::vector<Control*> UiRoot::top_level_controls() const {
  std::vector<Control*> out;
  collect_top_level(out);
  // The sort must be stable: controls on the same layer keep their tree order, which drawing
  // follows forwards and hit testing backwards.
  std::stable_sort(out.begin(), out.end(), [](Control* a, Control* b) {
    // The canvas layer's number, as the scene renderer stacks them.
    auto layer = [](Control* c) {
      const CanvasLayer* cl = CanvasLayer::of(c);
      return cl ? cl->layer : 0;
    };
    return layer(a) < layer(b);
  });
  return out;
}

// Cheap to call often: it returns early while the layout requests, both theme counters and the
// viewport still match the last pass.
void UiRoot::layout() {
  if (laying_out_) return;  // a control shown during layout is placed by this pass
  const bool theme_changed = laid_theme_content_ != Theme::content_generation();
  if (!theme_changed && laid_requests_ == Control::layout_requests() && laid_lookups_ == Theme::lookup_generation() &&
      viewport_ == laid_viewport_) {
    // set_focus() scrolls at once, perhaps with outdated rectangles, and leaves the control here
    // to be scrolled to once more when positions are settled.
    if (Control* f = pending_follow_.get()) {
      pending_follow_ = ControlRef();
      follow_focus(f);
    }
    return;
  }
  laid_tops_.clear();
  collect_top_level(laid_tops_);
  if (theme_changed) {
    // A theme edit changes sizes without any control asking for layout, so each tree has to be
    // marked by hand.
    for (Control* c : laid_tops_) c->queue_layout_subtree();
  }
  // Noted before the passes run, so a theme change made during layout is still seen as new by the
  // next call.
  laid_theme_content_ = Theme::content_generation();
  laid_lookups_ = Theme::lookup_generation();
  laid_viewport_ = viewport_;
  laying_out_ = true;
  // Up to twice, so that heights depending on widths (wrapped text, flow
  // grids) settle; what is still asked for after that waits for the next call.
  for (int pass = 0; pass < 2; ++pass) {
    const std::uint64_t before = Control::layout_requests();
    laid_requests_ = before;
    for (Control* c : laid_tops_) {
      // An anchor is a fraction of the viewport and the offset is added to it: anchor 1 and offset
      // -20 in a viewport 800 wide give 780.
      float x0 = c->anchor(kSideLeft) * viewport_.x + c->offset(kSideLeft);
      float y0 = c->anchor(kSideTop) * viewport_.y + c->offset(kSideTop);
      float x1 = c->anchor(kSideRight) * viewport_.x + c->offset(kSideRight);
      float y1 = c->anchor(kSideBottom) * viewport_.y + c->offset(kSideBottom);
      const Vec2 m = c->minimum_size();
      // A rectangle below the minimum size grows to the right and downwards; its top left corner
      // stays, even for a control anchored to the right.
      if (x1 - x0 < m.x) x1 = x0 + m.x;
      if (y1 - y0 < m.y) y1 = y0 + m.y;
      c->apply_rect(Rect2(x0, y0, x1 - x0, y1 - y0));
    }
    // An unchanged counter means nobody asked for layout during this pass, so the rectangles are
    // final.
    if (Control::layout_requests() == before) break;
    // Leaves a number that does not match the counter, so the next call lays out again instead of
    // returning early.
    if (pass == 1) laid_requests_ = before - 1;  // still unsettled
  }
  laying_out_ = false;
  if (Control* f = pending_follow_.get()) {
    pending_follow_ = ControlRef();
    follow_focus(f);
  }
}

void UiRoot::update(double dt) {
  // A negative, infinite or NaN step is ignored, so the clock cannot run backwards or be spoiled
  // for good.
  if (std::isfinite(dt) && dt > 0) time_ += dt;
  if (Control* f = focus_.get(); f && !f->is_visible_in_tree()) set_focus(nullptr);
  // A focused control that was destroyed leaves an empty reference without passing through
  // set_focus(), so text input has to be stopped here.
  if (!focus_.get() && text_input_active_) sync_text_input();
  modals_.erase(std::remove_if(modals_.begin(), modals_.end(), [](const ControlRef& r) { return !r.get(); }),
                modals_.end());
  Control* h = hovered_.get();
  if (h && !h->is_visible_in_tree()) {
    hovered_ = ControlRef();
    h = nullptr;
    hide_tooltip();
  }
  const bool pressing = !presses_.empty();
  // Hover time stands still while a press is held or a popup is open; hide_tooltip() is what sets
  // it back to zero.
  if (h && !h->tooltip_text().empty() && !pressing && !popup()) {
    hover_time_ += std::isfinite(dt) && dt > 0 ? dt : 0;
    // An owner whose text changes while its tooltip shows gets a new box at once, since the hover
    // time is already past the delay.
    if ((!tooltip_shown_ || tooltip_owner_.get() != h || tooltip_text_ != h->tooltip_text()) &&
        hover_time_ >= tooltip_delay_) {
      const StyleBox* box = theme_ ? theme_->style("Tooltip", "panel") : nullptr;
      if (!box) box = Theme::fallback().style("Tooltip", "panel");
      auto size_opt = theme_ ? theme_->font_size("Tooltip", "font_size") : std::nullopt;
      if (!size_opt) size_opt = Theme::fallback().font_size("Tooltip", "font_size");
      const int fs = size_opt.value_or(18);
      const Vec2 pad = box ? box->minimum_size() : Vec2();
      // The limit covers the padding too: a viewport 400 wide with 28 of padding leaves min(460,
      // 384) - 28 = 356 for the text.
      const float max_w = std::min(460.0f, viewport_.x - 16) - pad.x;
      const auto lines = ui_wrap_text(metrics_, h->tooltip_text(), fs, max_w);
      float w = 0;
      // The widest wrapped line sets the width, so a short text gets a narrow box.
      for (const auto& l : lines) w = std::max(w, ui_text_width(metrics_, l, fs));
      const Vec2 size(w + pad.x, ui_line_height(metrics_, fs) * static_cast<float>(lines.size()) + pad.y);
      tooltip_text_ = h->tooltip_text();
      tooltip_owner_ = ControlRef(h);
      tooltip_rect_ = place_tooltip(h->global_rect(), pointer_, size, viewport_);
      tooltip_shown_ = true;
    }
  } else if (tooltip_shown_ && (!h || h->tooltip_text().empty())) {
    hide_tooltip();
  }
  layout();
}

void UiRoot::hide_tooltip() {
  tooltip_shown_ = false;
  // The next tooltip has to wait the full delay again.
  hover_time_ = 0;
  tooltip_owner_ = ControlRef();
}

// Draws a control, then its child controls in order, so later siblings lie on top. The clip
// surrounds the children alone: the control's own drawing and draw_after_children() fall outside
// it. A hidden control hides its whole subtree.
void UiRoot::draw_subtree(Canvas& canvas, Control* c) {
  if (!c->visible()) return;
  c->draw(canvas);
  const bool clip = c->clip_contents();
  if (clip) ui_push_clip(canvas, c->global_rect());
  for (const auto& n : c->children()) {
    if (auto* k = dynamic_cast<Control*>(n.get())) draw_subtree(canvas, k);
  }
  if (clip) ui_pop_clip(canvas);
  if (c->draws_after_children()) c->draw_after_children(canvas);
}

void UiRoot::layout_before_draw() { layout(); }

CursorShape UiRoot::cursor_shape() const {
  if (popup()) return CursorShape::PointingHand;
  Control* h = hovered_.get();
  return h ? h->cursor_shape() : CursorShape::Arrow;
}

// Draws the whole interface without the scene's renderer. The UiOverlay node also calls
// draw_overlay(), so using both ways in one frame would paint the popup and tooltip twice.
void UiRoot::draw_ui(Canvas& canvas) {
  layout();
  for (Control* c : top_level_controls()) draw_subtree(canvas, c);
  draw_overlay(canvas);
}

void UiRoot::draw_overlay(Canvas& canvas) {
  // The popup is held weakly; the lock keeps it alive for the length of this call.
  if (auto p = popup_.lock()) p->draw_popup(canvas);
  if (tooltip_shown_) {
    const StyleBox* box = theme_ ? theme_->style("Tooltip", "panel") : nullptr;
    if (!box) box = Theme::fallback().style("Tooltip", "panel");
    auto fs_opt = theme_ ? theme_->font_size("Tooltip", "font_size") : std::nullopt;
    if (!fs_opt) fs_opt = Theme::fallback().font_size("Tooltip", "font_size");
    auto col = theme_ ? theme_->color("Tooltip", "font_color") : std::nullopt;
    if (!col) col = Theme::fallback().color("Tooltip", "font_color");
    const int fs = fs_opt.value_or(18);
    if (box) ui_paint_style(canvas, *box, tooltip_rect_);
    const Rect2 inner = box ? box->content_rect(tooltip_rect_) : tooltip_rect_;
    // The inner width is exactly that of the widest line, so the extra half unit keeps rounding
    // from wrapping a line again and overflowing the measured box.
    const auto lines = ui_wrap_text(metrics_, tooltip_text_, fs, inner.size.x + 0.5f);
    float y = inner.position.y;
    for (const auto& l : lines) {
      ui_paint_text(canvas, Vec2(inner.position.x, y), l, fs, col.value_or(Color(1, 1, 1)));
      y += ui_line_height(metrics_, fs);
    }
  }
}

// Finds the topmost control at a point by trying children from last to first before the control
// itself. A child sticking out of its parent can be hit there unless the parent clips. Ignore
// excludes the control but not its children.
Control* UiRoot::hit(Control* c, Vec2 p) const {
  if (!c->visible()) return nullptr;
  const bool inside = c->has_point(p);
  if (c->clip_contents() && !inside) return nullptr;
  const auto& kids = c->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (auto* k = dynamic_cast<Control*>(it->get())) {
      if (Control* r = hit(k, p)) return r;
    }
  }
  return inside && c->pointer_filter() != PointerFilter::Ignore ? c : nullptr;
}

Control* UiRoot::control_at(Vec2 p) const {
  // Nothing beneath an open popup counts as hit, so hover does not show through it.
  if (auto pop = popup_.lock(); pop && pop->popup_rect().contains(p)) return nullptr;
  if (Control* m = top_modal()) {
    Control* r = hit(m, p);
    // A point outside the modal still yields the modal itself, which keeps presses from reaching
    // the controls behind it.
    return r ? r : m;
  }
  const auto tops = top_level_controls();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (Control* r = hit(*it, p)) return r;
  }
  return nullptr;
}

// Offers the event to the target and then to its parents until one handles it. Meeting a Stop
// control makes the result true even if nobody handled the event. Wheel events pass
// `bubble_through_stop`, so that a wheel turned over a button can still reach the scroll area
// around it.
bool UiRoot::deliver(Control* target, const UiEvent& e, bool bubble_through_stop) {
  bool stopped = false;
  for (Control* c = target; c; c = c->parent_control()) {
    if (c != target && c->pointer_filter() == PointerFilter::Ignore) continue;
    // Watches the control during its handler: if it was removed, its parent pointer must not be
    // read, and the event counts as handled.
    ControlRef alive(c);
    if (c->gui_input(e)) return true;
    if (!alive.get()) return true;  // the handler removed it
    if (c->pointer_filter() == PointerFilter::Stop) {
      stopped = true;
      if (!bubble_through_stop) break;
    }
  }
  return stopped;
}

void UiRoot::update_hover(Vec2 p) {
  Control* h = control_at(p);
  Control* old = hovered_.get();
  if (h == old) return;
  // Stored before the callbacks, so that handlers asking for the hovered control get the new one.
  hovered_ = ControlRef(h);
  hide_tooltip();
  if (old) {
    old->hovered_ = false;
    old->on_hover_changed(false);
    old->pointer_exited.emit();
  }
  if (h) {
    h->hovered_ = true;
    h->on_hover_changed(true);
    h->pointer_entered.emit();
  }
}

void UiRoot::cancel_all_presses() {
  // The table is moved out first because a Cancel handler may start or end presses, which would
  // disturb a loop over the live map.
  auto presses = std::move(presses_);
  // A moved-from map has unspecified contents, so it is emptied explicitly.
  presses_.clear();
  UiEvent cancel;
  cancel.type = UiEvent::Type::Cancel;
  for (auto& [finger, p] : presses) {
    if (Control* t = p.target.get()) t->gui_input(cancel);
    if (Control* s = p.scroll.get()) s->gui_input(cancel);
  }
}

bool UiRoot::handle_event(const UiEvent& e) {
  using T = UiEvent::Type;
  // Observers see every event, including those dropped or left unhandled below.
  event_observed.emit(e);
  if (e.type == T::FocusLost) {
    // The releases may never arrive once the window has lost focus, so held controls are told to
    // let go now.
    cancel_all_presses();
    hide_tooltip();
    close_popup();
    if (pre_handler_) pre_handler_(e);
    return false;
  }
  // Touches arrive as touch events; the mouse copies the platform makes of them are dropped.
  if (e.from_touch && (e.type == T::PointerMove || e.type == T::PointerDown || e.type == T::PointerUp)) return true;
  if (e.is_pointer()) return route_pointer(e);
  return route_key(e);
}

bool UiRoot::handle_input(const InputEvent& e) {
  UiEvent u;
  return ui_event_from_input(e, u) && handle_event(u);
}

// Decides who gets a pointer event, in this order: the owner of a press the pre-handler took, the
// pre-handler, the popup, then the controls. The control hit by a press stays the target of that
// finger's moves and release, wherever the pointer goes, until a scroll area takes over.
bool UiRoot::route_pointer(const UiEvent& e) {
  using T = UiEvent::Type;
  const bool touch = e.type == T::TouchDown || e.type == T::TouchMove || e.type == T::TouchUp;
  // The mouse shares the table with the fingers under the key -1.
  const std::int64_t finger = touch ? e.finger : -1;
  if (!touch) pointer_ = e.position;

  auto it = presses_.find(finger);
  // Having taken the press, the pre-handler gets the rest of it up to the release, whatever it
  // returns.
  if (it != presses_.end() && it->second.to_pre_handler) {
    if (pre_handler_) pre_handler_(e);
    if (e.is_release()) presses_.erase(it);
    return true;
  }
  // Asked only when no press is held, so it cannot take over a drag that a control has already
  // begun.
  if (it == presses_.end() && pre_handler_ && pre_handler_(e)) {
    if (e.is_press()) presses_[finger] = Press{ControlRef(), e.position, touch, true, ControlRef()};
    return true;
  }

  if (auto pop = popup_.lock()) {
    if (!touch && e.is_motion()) update_hover(e.position);
    if (!pop->popup_input(e)) close_popup();
    // A press that closed the popup must not also press what lies below.
    if (e.is_press()) presses_[finger] = Press{ControlRef(), e.position, touch, false, ControlRef()};
    if (e.is_release()) presses_.erase(finger);
    return true;
  }

  if (e.type == T::Wheel) {
    hide_tooltip();
    Control* t = control_at(e.position);
    return t ? deliver(t, e, true) : false;
  }

  if (e.is_press()) {
    hide_tooltip();
    Control* t = control_at(e.position);
    if (!t) return false;
    // Focus moves before the press is delivered, so the control is already focused when it handles
    // it. A disabled control gets the press but not the focus.
    if ((t->focus_mode() == FocusMode::Click || t->focus_mode() == FocusMode::All) && !t->is_disabled()) {
      set_focus(t);
    }
    // Recorded before delivery, so a handler that cancels all presses also cancels this one.
    presses_[finger] = Press{ControlRef(t), e.position, touch, false, ControlRef()};
    return deliver(t, e, false);
  }

  if (e.is_motion()) {
    if (!touch) update_hover(e.position);
    if (it == presses_.end()) {
      Control* t = control_at(e.position);
      if (t) deliver(t, e, false);
      return t != nullptr;
    }
    Press& p = it->second;
    // After the takeover the scroll area alone receives the moves.
    if (Control* s = p.scroll.get()) {
      s->gui_input(e);
      return true;
    }
    Control* t = p.target.get();
    // The pressed control is gone; its moves are swallowed so that nothing else reacts to them.
    if (!t) return true;
    const float dx = e.position.x - p.origin.x;
    const float dy = e.position.y - p.origin.y;
    // Only mainly vertical movement starts a scroll. With a threshold of 8, moving 10 down and 6
    // across does, while 10 down and 12 across stays with the control.
    if (std::fabs(dy) > drag_threshold_ && std::fabs(dy) >= std::fabs(dx)) {
      for (Control* c = t; c; c = c->parent_control()) {
        auto* sa = dynamic_cast<ScrollArea*>(c);
        if (!sa || !sa->can_drag(p.touch)) continue;
        // The drag becomes a scroll: the control that was pressed lets go without acting.
        UiEvent cancel;
        cancel.type = T::Cancel;
        if (sa != t) t->gui_input(cancel);
        p.scroll = ControlRef(sa);
        // Starts from where the press began, so the distance covered before the threshold is not
        // lost.
        sa->begin_drag(p.origin);
        sa->drag_to(e.position);
        return true;
      }
    }
    t->gui_input(e);
    return true;
  }

  if (e.is_release()) {
    // A release without a known press still counts as used when it lies over a control.
    if (it == presses_.end()) return control_at(e.position) != nullptr;
    // Copied and erased before the handler runs, because the handler may change the table.
    Press p = it->second;
    presses_.erase(it);
    if (Control* s = p.scroll.get()) {
      s->gui_input(e);
    } else if (Control* t = p.target.get()) {
      t->gui_input(e);
    }
    // The release may have hidden or moved controls, so the one under the pointer is looked up
    // again.
    if (!touch) update_hover(e.position);
    return true;
  }
  return false;
}

bool UiRoot::route_key(const UiEvent& e) {
  using T = UiEvent::Type;
  if (auto pop = popup_.lock()) {
    // Noted before the popup sees the key, since handling it may close the popup.
    if (e.is_key(UiKey::Escape) || e.is_key(UiKey::PadBack)) popup_took_back_ = true;
    if (!pop->popup_input(e)) close_popup();
    return true;
  }
  if (e.type == T::KeyDown) hide_tooltip();
  Control* f = focus_.get();
  if (f && !f->is_visible_in_tree()) {
    set_focus(nullptr);
    f = nullptr;
  }
  if (f) {
    // Keys climb through every parent; unlike pointer events, they are not held back by pointer
    // filters.
    for (Control* c = f; c; c = c->parent_control()) {
      ControlRef alive(c);
      if (c->gui_input(e)) return true;
      if (!alive.get()) return true;
    }
  }
  // Repeats are not filtered out, so holding an arrow key keeps moving the focus.
  if (e.type != T::KeyDown) return false;
  FocusDir dir;
  switch (e.key) {
    case UiKey::Tab: dir = e.shift ? FocusDir::Previous : FocusDir::Next; break;
    case UiKey::PadNext: dir = FocusDir::Next; break;
    case UiKey::PadPrevious: dir = FocusDir::Previous; break;
    case UiKey::Left:
    case UiKey::PadLeft: dir = FocusDir::Left; break;
    case UiKey::Right:
    case UiKey::PadRight: dir = FocusDir::Right; break;
    case UiKey::Up:
    case UiKey::PadUp: dir = FocusDir::Up; break;
    case UiKey::Down:
    case UiKey::PadDown: dir = FocusDir::Down; break;
    default: return false;
  }
  if (!focus_.get()) {
    // Nothing focused yet (at launch, or after the mouse was used): the first
    // press gives focus to the first control instead of being lost.
    if (!navigation_focuses_first_) return false;
    Control* first = first_focus_candidate();
    if (!first) return false;
    set_focus(first);
    return true;
  }
  move_focus(dir);
  // True even when there was nowhere to go, so a navigation key pressed at the edge of a menu is
  // still used up.
  return true;
}

Control* UiRoot::first_focus_candidate() const {
  if (Control* m = top_modal()) {
    const auto cands = focus_candidates(m);
    return cands.empty() ? nullptr : cands.front();
  }
  const auto tops = top_level_controls();
  // From the topmost tree down, so a menu on a higher layer gets the focus before what it covers.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (!(*it)->is_visible_in_tree()) continue;
    const auto cands = focus_candidates(*it);
    for (Control* c : cands)
      if (c->can_take_keyboard_focus()) return c;
  }
  return nullptr;
}

// Brings the text input service in line with the focus: starts it once, stops it once, and in
// between only moves the caret rectangle. The active flag is kept even when no host is set.
void UiRoot::sync_text_input() {
  Control* f = focus_.get();
  const bool want = f && f->wants_text_input();
  if (want && !text_input_active_) {
    if (text_input_) text_input_->start_text_input(f->text_input_rect());
    text_input_active_ = true;
  } else if (!want && text_input_active_) {
    if (text_input_) text_input_->stop_text_input();
    text_input_active_ = false;
  } else if (want && text_input_) {
    text_input_->set_text_input_rect(f->text_input_rect());
  }
}

void UiRoot::set_focus(Control* c) {
  Control* old = focus_.get();
  if (old == c) return;
  // A control that takes no focus leaves the old focus untouched, whereas null clears it.
  if (c && c->focus_mode() == FocusMode::None) return;
  // Stored before anyone is told, so a handler of the old control may itself move the focus; the
  // check further down then skips the outdated notifications.
  focus_ = ControlRef(c);
  if (old) old->focus_ring_shown_ = false;
  if (c) c->focus_ring_shown_ = true;
  ControlRef cref(c);
  if (old) {
    old->on_focus_changed(false);
    old->focus_exited.emit();
  }
  sync_text_input();
  if (Control* now = cref.get(); now && focus_.get() == now) {
    now->on_focus_changed(true);
    now->focus_entered.emit();
    follow_focus(now);
    pending_follow_ = ControlRef(now);
  }
  // Reports the focus as it is now, which need not be `c` if a handler moved it.
  focus_changed.emit(focus_.get());
}

// Returns false when the control is gone, hidden, unfocusable or under another root, so the caller
// can choose another target.
bool UiRoot::restore_focus(const ControlRef& ref) {
  Control* c = ref.get();
  if (!c || !c->is_visible_in_tree() || c->focus_mode() == FocusMode::None || c->ui_root() != this) return false;
  set_focus(c);
  return focus_.get() == c;
}

void UiRoot::follow_focus(Control* c) {
  // Continues past the first scroll area, because with nested ones each has to bring the control
  // into its own view.
  for (Control* p = c->parent_control(); p; p = p->parent_control()) {
    if (auto* sa = dynamic_cast<ScrollArea*>(p); sa && sa->follow_focus()) sa->ensure_visible(c);
  }
}

// Lists the keyboard stops under `scope` in tree order. Hidden branches and nested windows are
// left out. `keep` is listed even if it could not take focus, which lets the caller find its place
// in the order.
std::vector<Control*> UiRoot::focus_candidates(const Control* scope, const Control* keep) {
  std::vector<Control*> out;
  if (!scope || !scope->is_visible_in_tree()) return out;
  std::function<void(Control*)> walk = [&](Control* c) {
    if (!c->visible()) return;
    if (c != scope && c->is_window()) return;
    if ((c->focus_mode() == FocusMode::All && !c->is_disabled()) || c == keep) out.push_back(c);
    for (const auto& n : c->children()) {
      if (auto* k = dynamic_cast<Control*>(n.get())) walk(k);
    }
  };
  walk(const_cast<Control*>(scope));
  return out;
}

// Picks the group that focus may move within: the top modal, else the enclosing window, else the
// control's own tree. Top-level controls that share a parent node other than the root count as one
// group.
std::vector<Control*> UiRoot::scope_candidates(Control* from, bool keep_from) const {
  const Control* keep = keep_from ? from : nullptr;
  if (Control* m = top_modal()) return focus_candidates(m, keep);
  Control* top = from;
  for (Control* c = from; c; c = c->parent_control()) {
    if (c->is_window()) return focus_candidates(c, keep);
    top = c;
  }
  Node* holder = top->parent();
  if (!holder || holder == this || dynamic_cast<UiLayer*>(top)) return focus_candidates(top, keep);
  std::vector<Control*> out;
  for (const auto& n : holder->children()) {
    if (auto* c = dynamic_cast<Control*>(n.get())) {
      const auto part = focus_candidates(c, keep);
      out.insert(out.end(), part.begin(), part.end());
    }
  }
  return out;
}

void UiRoot::link_focus_ring(const std::vector<Control*>& ring) {
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n first avoids unsigned underflow: in a ring of 3, index 0 gives (0 + 3 - 1) % 3 = 2.
    Control* prev = ring[(i + n - 1) % n];
    Control* next = ring[(i + 1) % n];
    for (FocusDir d : {FocusDir::Previous, FocusDir::Up, FocusDir::Left}) ring[i]->set_focus_neighbor(d, prev);
    for (FocusDir d : {FocusDir::Next, FocusDir::Down, FocusDir::Right}) ring[i]->set_focus_neighbor(d, next);
  }
}

namespace {
// Distance between two ranges, 0 when they touch or overlap: 0..10 and 15..20 are 5 apart.
float interval_gap(float a0, float a1, float b0, float b1) {
  if (b1 < a0) return a0 - b1;
  if (b0 > a1) return b0 - a1;
  return 0;
}
}  // namespace

Control* UiRoot::focus_target(Control* from, FocusDir dir) const {
  if (!from) return nullptr;
  // A neighbour set by hand wins, but one that cannot take focus now is passed over for the
  // automatic search.
  if (Control* n = from->focus_neighbor(dir); n && n->can_take_keyboard_focus()) return n;
  if (dir == FocusDir::Next || dir == FocusDir::Previous) {
    // `from` keeps its place in the order even when it just became disabled.
    auto order = scope_candidates(from, true);
    auto it = std::find(order.begin(), order.end(), from);
    // `from` lies outside the current group, for example behind a modal, so the focus enters at
    // the first or last stop.
    if (it == order.end()) {
      const auto cands = scope_candidates(from);
      if (cands.empty()) return nullptr;
      return dir == FocusDir::Next ? cands.front() : cands.back();
    }
    const std::size_t n = order.size();
    const std::size_t i = static_cast<std::size_t>(it - order.begin());
    for (std::size_t step = 1; step <= n; ++step) {
      // With n = 4 and i = 1, Previous visits (5 - 1) % 4 = 0 and then (5 - 2) % 4 = 3. The last
      // step comes back to `from` itself.
      Control* c = order[dir == FocusDir::Next ? (i + step) % n : (i + n - step % n) % n];
      if (c->can_take_keyboard_focus()) return c;
    }
    return nullptr;
  }
  const auto cands = scope_candidates(from);
  if (cands.empty()) return nullptr;
  const Rect2 a = from->global_rect();
  const float ax0 = a.position.x, ax1 = a.position.x + a.size.x, ay0 = a.position.y, ay1 = a.position.y + a.size.y;
  Control* best = nullptr;
  float best_score = 0;
  for (Control* c : cands) {
    if (c == from) continue;
    const Rect2 b = c->global_rect();
    const float bx0 = b.position.x, bx1 = b.position.x + b.size.x, by0 = b.position.y, by1 = b.position.y + b.size.y;
    float along = 0, cross = 0;
    switch (dir) {
      case FocusDir::Right:
        // A candidate must start beyond the middle of `from` and have its own middle further on.
        // From 0..100, a control at 60..200 qualifies with a distance of 0, but one at 40..200
        // does not.
        if (bx0 < (ax0 + ax1) / 2 || (bx0 + bx1) / 2 <= (ax0 + ax1) / 2) continue;
        along = std::max(0.0f, bx0 - ax1);
        cross = interval_gap(ay0, ay1, by0, by1);
        break;
      case FocusDir::Left:
        if (bx1 > (ax0 + ax1) / 2 || (bx0 + bx1) / 2 >= (ax0 + ax1) / 2) continue;
        along = std::max(0.0f, ax0 - bx1);
        cross = interval_gap(ay0, ay1, by0, by1);
        break;
      case FocusDir::Down:
        if (by0 < (ay0 + ay1) / 2 || (by0 + by1) / 2 <= (ay0 + ay1) / 2) continue;
        along = std::max(0.0f, by0 - ay1);
        cross = interval_gap(ax0, ax1, bx0, bx1);
        break;
      case FocusDir::Up:
        if (by1 > (ay0 + ay1) / 2 || (by0 + by1) / 2 >= (ay0 + ay1) / 2) continue;
        along = std::max(0.0f, ay0 - by1);
        cross = interval_gap(ax0, ax1, bx0, bx1);
        break;
      default: continue;
    }
    // Prefer what lies straight ahead, then the nearest; among controls that
    // overlap on the cross axis the first in tree order (reading order) wins.
    const float centre = (dir == FocusDir::Left || dir == FocusDir::Right)
                             ? std::fabs((by0 + by1) / 2 - (ay0 + ay1) / 2)
                             : std::fabs((bx0 + bx1) / 2 - (ax0 + ax1) / 2);
    // Sideways distance weighs four times as much: 100 straight ahead scores 100, while 10 ahead
    // and 30 aside with centres 60 apart scores 10 + 120 + 3 = 133.
    const float score = along + cross * 4 + (cross > 0 ? centre * 0.05f : 0.0f);
    if (!best || score < best_score) {
      best = c;
      best_score = score;
    }
  }
  return best;
}

bool UiRoot::move_focus(FocusDir dir) {
  Control* f = focus_.get();
  if (!f) return false;
  Control* t = focus_target(f, dir);
  if (!t) return false;
  set_focus(t);
  return true;
}

void UiRoot::open_popup(std::shared_ptr<UiPopup> p) {
  // The previous popup hears popup_closed() before the new one is stored.
  close_popup();
  popup_ = p;
  hide_tooltip();
}

void UiRoot::close_popup() {
  if (auto p = popup_.lock()) {
    // Cleared before the callback, so a nested close_popup() finds nothing and the popup is not
    // told twice.
    popup_.reset();
    p->popup_closed();
  }
  popup_.reset();
}

void UiRoot::push_modal(Control* window) {
  // Pushing a window already on the stack moves it to the top instead of listing it twice.
  remove_modal(window);
  modals_.push_back(ControlRef(window));
}

void UiRoot::remove_modal(Control* window) {
  modals_.erase(std::remove_if(modals_.begin(), modals_.end(),
                               [&](const ControlRef& r) { return !r.get() || r.get() == window; }),
                modals_.end());
}

// Hidden modals are passed over but keep their place, so one that is shown again blocks the rest
// as before.
Control* UiRoot::top_modal() const {
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) {
    if (Control* c = it->get(); c && c->is_visible_in_tree()) return c;
  }
  return nullptr;
}

}  // namespace vg
