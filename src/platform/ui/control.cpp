#include "platform/ui/control.h"

#include <algorithm>

#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_root.h"

namespace vg {

Control::Control() : Node("Control") {}

void Control::set_anchors(float left, float top, float right, float bottom) {
  anchors_[kSideLeft] = left;
  anchors_[kSideTop] = top;
  anchors_[kSideRight] = right;
  anchors_[kSideBottom] = bottom;
}

void Control::set_offsets(float left, float top, float right, float bottom) {
  offsets_[kSideLeft] = left;
  offsets_[kSideTop] = top;
  offsets_[kSideRight] = right;
  offsets_[kSideBottom] = bottom;
}

void Control::set_anchors_preset(AnchorPreset preset, float margin) {
  float l = 0, t = 0, r = 0, b = 0;
  switch (preset) {
    case AnchorPreset::TopLeft: break;
    case AnchorPreset::TopRight: l = r = 1; break;
    case AnchorPreset::BottomLeft: t = b = 1; break;
    case AnchorPreset::BottomRight: l = r = t = b = 1; break;
    case AnchorPreset::CenterLeft: t = b = 0.5f; break;
    case AnchorPreset::CenterTop: l = r = 0.5f; break;
    case AnchorPreset::CenterRight: l = r = 1, t = b = 0.5f; break;
    case AnchorPreset::CenterBottom: l = r = 0.5f, t = b = 1; break;
    case AnchorPreset::Center: l = r = t = b = 0.5f; break;
    case AnchorPreset::LeftWide: b = 1; break;
    case AnchorPreset::TopWide: r = 1; break;
    case AnchorPreset::RightWide: l = r = 1, b = 1; break;
    case AnchorPreset::BottomWide: t = b = 1, r = 1; break;
    case AnchorPreset::VCenterWide: t = b = 0.5f, r = 1; break;
    case AnchorPreset::HCenterWide: l = r = 0.5f, b = 1; break;
    case AnchorPreset::FullRect: r = b = 1; break;
  }
  set_anchors(l, t, r, b);
  // Offsets keep the current size around the anchor point; a wide axis gets the margin.
  const Vec2 s = size();
  auto axis = [&](float a0, float a1, float extent, float& o0, float& o1) {
    if (a0 != a1) {
      o0 = margin;
      o1 = -margin;
    } else if (a0 == 0) {
      o0 = margin;
      o1 = margin + extent;
    } else if (a0 == 1) {
      o0 = -margin - extent;
      o1 = -margin;
    } else {
      o0 = -extent / 2;
      o1 = extent / 2;
    }
  };
  axis(l, r, s.x, offsets_[kSideLeft], offsets_[kSideRight]);
  axis(t, b, s.y, offsets_[kSideTop], offsets_[kSideBottom]);
}

void Control::set_position(Vec2 p) {
  const float dx = p.x - rect_.position.x;
  const float dy = p.y - rect_.position.y;
  offsets_[kSideLeft] += dx;
  offsets_[kSideRight] += dx;
  offsets_[kSideTop] += dy;
  offsets_[kSideBottom] += dy;
  rect_.position = p;
}

void Control::set_size(Vec2 s) {
  offsets_[kSideRight] += s.x - rect_.size.x;
  offsets_[kSideBottom] += s.y - rect_.size.y;
  rect_.size = s;
}

Vec2 Control::global_position() const {
  Vec2 p = rect_.position;
  for (Control* c = parent_control(); c; c = c->parent_control()) p = p + c->rect_.position;
  return p;
}

std::uint64_t Control::layout_pass_ = 0;

Vec2 Control::minimum_size() const {
  if (layout_pass_ != 0 && min_cache_pass_ == layout_pass_) return min_cache_;
  const Vec2 c = content_minimum_size();
  const Vec2 m(std::max(c.x, custom_minimum_size_.x), std::max(c.y, custom_minimum_size_.y));
  if (layout_pass_ != 0) {
    min_cache_ = m;
    min_cache_pass_ = layout_pass_;
  }
  return m;
}

Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

Control* Control::find_control(const std::string& name) const { return dynamic_cast<Control*>(find_child(name, true)); }

bool Control::can_take_keyboard_focus() const {
  return focus_mode_ == FocusMode::All && !is_disabled() && is_visible_in_tree();
}

void Control::clear_focus_neighbors() {
  for (auto& n : neighbors_) n = ControlRef();
}

UiRoot* Control::ui_root() const {
  for (Node* n = parent(); n; n = n->parent()) {
    if (auto* r = dynamic_cast<UiRoot*>(n)) return r;
  }
  return nullptr;
}

bool Control::has_focus() const {
  UiRoot* r = ui_root();
  return r && r->focus_owner() == this;
}

void Control::grab_focus() {
  if (focus_mode_ == FocusMode::None) return;
  if (UiRoot* r = ui_root()) r->set_focus(this);
}

void Control::release_focus() {
  if (UiRoot* r = ui_root(); r && r->focus_owner() == this) r->set_focus(nullptr);
}

const StyleBox* Control::get_style(const std::string& name) const {
  if (auto it = style_overrides_.find(name); it != style_overrides_.end()) return &it->second;
  const std::string kind = theme_kind();
  auto look = [&](const Theme& t) -> const StyleBox* {
    if (!theme_variation_.empty()) {
      if (const StyleBox* b = t.style(theme_variation_, name)) return b;
    }
    return t.style(kind, name);
  };
  for (const Node* n = this; n; n = n->parent()) {
    if (auto* c = dynamic_cast<const Control*>(n); c && c->theme_) {
      if (const StyleBox* b = look(*c->theme_)) return b;
    }
    if (auto* r = dynamic_cast<const UiRoot*>(n); r && r->theme()) {
      if (const StyleBox* b = look(*r->theme())) return b;
    }
  }
  return look(Theme::fallback());
}

namespace {
template <class T, class Get>
T theme_lookup(const Control* self, const std::string& variation, const std::string& kind, Get get, T fallback) {
  auto look = [&](const Theme& t) -> std::optional<T> {
    if (!variation.empty()) {
      if (auto v = get(t, variation)) return v;
    }
    return get(t, kind);
  };
  for (const Node* n = self; n; n = n->parent()) {
    if (auto* c = dynamic_cast<const Control*>(n); c && c->theme()) {
      if (auto v = look(*c->theme())) return *v;
    }
    if (auto* r = dynamic_cast<const UiRoot*>(n); r && r->theme()) {
      if (auto v = look(*r->theme())) return *v;
    }
  }
  if (auto v = look(Theme::fallback())) return *v;
  return fallback;
}

const Theme* nearest_theme(const Control* self) {
  for (const Node* n = self; n; n = n->parent()) {
    if (auto* c = dynamic_cast<const Control*>(n); c && c->theme()) return c->theme().get();
    if (auto* r = dynamic_cast<const UiRoot*>(n); r && r->theme()) return r->theme().get();
  }
  return &Theme::fallback();
}
}  // namespace

Color Control::get_color(const std::string& name) const {
  if (auto it = color_overrides_.find(name); it != color_overrides_.end()) return it->second;
  return theme_lookup<Color>(
      this, theme_variation_, theme_kind(), [&](const Theme& t, const std::string& k) { return t.color(k, name); },
      Color(1, 1, 1, 1));
}

int Control::get_font_size(const std::string& name) const {
  if (auto it = font_size_overrides_.find(name); it != font_size_overrides_.end()) return it->second;
  const int dflt = nearest_theme(this)->default_font_size;
  return theme_lookup<int>(
      this, theme_variation_, theme_kind(), [&](const Theme& t, const std::string& k) { return t.font_size(k, name); },
      dflt);
}

float Control::get_constant(const std::string& name) const {
  if (auto it = constant_overrides_.find(name); it != constant_overrides_.end()) return it->second;
  return theme_lookup<float>(
      this, theme_variation_, theme_kind(), [&](const Theme& t, const std::string& k) { return t.constant(k, name); },
      0.0f);
}

void Control::draw(Canvas& canvas) {
  if (UiRoot* r = ui_root()) r->layout_before_draw();
  const Color m = effective_modulate();
  const bool tinted = !(m == Color(1, 1, 1, 1));
  if (tinted) canvas.push_modulate(m);
  draw_control(canvas);
  if (tinted) canvas.pop_modulate();
}

Color Control::effective_modulate() const {
  Color m = modulate_;
  for (Control* c = parent_control(); c; c = c->parent_control()) m = m * c->modulate_;
  return m;
}

std::optional<Rect2> Control::child_clip_rect() const {
  if (!clip_contents_) return std::nullopt;
  return global_rect();
}

void Control::draw_control(Canvas&) {}

void Control::draw_focus(Canvas& canvas) {
  if (const StyleBox* ring = get_style("focus")) {
    Rect2 r = global_rect();
    const float e = ring->expand_margin;
    r = Rect2(r.position.x - e, r.position.y - e, r.size.x + 2 * e, r.size.y + 2 * e);
    ui_paint_style(canvas, *ring, r);
  }
}

void Control::apply_rect(Rect2 r) {
  const bool changed = !(r.size == rect_.size);
  rect_ = r;
  layout_children();
  if (changed) resized.emit();
}

void Control::layout_children() {
  const Vec2 s = rect_.size;
  for (Control* c : child_controls(false)) {
    float x0 = c->anchors_[kSideLeft] * s.x + c->offsets_[kSideLeft];
    float y0 = c->anchors_[kSideTop] * s.y + c->offsets_[kSideTop];
    float x1 = c->anchors_[kSideRight] * s.x + c->offsets_[kSideRight];
    float y1 = c->anchors_[kSideBottom] * s.y + c->offsets_[kSideBottom];
    const Vec2 m = c->minimum_size();
    if (x1 - x0 < m.x) x1 = x0 + m.x;
    if (y1 - y0 < m.y) y1 = y0 + m.y;
    c->apply_rect(Rect2(x0, y0, x1 - x0, y1 - y0));
  }
}

void Control::fit_child(Control* child, Rect2 area) {
  const Vec2 m = child->minimum_size();
  auto axis = [](int flags, float pos, float extent, float min, float& out_pos, float& out_size) {
    if (flags & kSizeFill) {
      out_pos = pos;
      out_size = std::max(extent, min);
    } else {
      out_size = min;
      if (flags & kSizeShrinkCenter) {
        out_pos = pos + (extent - min) / 2;
      } else if (flags & kSizeShrinkEnd) {
        out_pos = pos + extent - min;
      } else {
        out_pos = pos;
      }
    }
  };
  Rect2 r;
  axis(child->h_flags_, area.position.x, area.size.x, m.x, r.position.x, r.size.x);
  axis(child->v_flags_, area.position.y, area.size.y, m.y, r.position.y, r.size.y);
  child->apply_rect(r);
}

std::vector<Control*> Control::child_controls(bool visible_only) const {
  std::vector<Control*> out;
  for (const auto& n : children()) {
    if (auto* c = dynamic_cast<Control*>(n.get())) {
      if (!visible_only || c->visible()) out.push_back(c);
    }
  }
  return out;
}

void Control::enter_tree() { tree_entered.emit(); }

const TextMetrics* Control::metrics() const {
  UiRoot* r = ui_root();
  return r ? r->text_metrics() : nullptr;
}

double Control::ui_time() const {
  UiRoot* r = ui_root();
  return r ? r->time() : 0.0;
}

}  // namespace vg
