/*
 * Implements the layout, theme lookup, focus and tint rules that controls share. A change marks
 * the control and its ancestors dirty; a later pass goes down through apply_rect and
 * layout_children, skipping branches that are clean and have not moved. Tree links and resolved
 * theme values are kept per control and rebuilt when Theme's lookup generation differs, so changes
 * to the tree or a theme have to be announced to Theme. Minimum sizes have their own cache, which
 * queue_layout clears.
 */
#include "platform/ui/control.h"

#include <algorithm>

#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_root.h"

namespace vg {

Control::Control() : Node("Control") { ++layout_requests_; }

void Control::set_anchors(float left, float top, float right, float bottom) {
  if (anchors_[kSideLeft] == left && anchors_[kSideTop] == top && anchors_[kSideRight] == right &&
      anchors_[kSideBottom] == bottom)
    return;  // placing again where it already is asks for no layout
  anchors_[kSideLeft] = left;
  anchors_[kSideTop] = top;
  anchors_[kSideRight] = right;
  anchors_[kSideBottom] = bottom;
  queue_layout();
}

void Control::set_offsets(float left, float top, float right, float bottom) {
  if (offsets_[kSideLeft] == left && offsets_[kSideTop] == top && offsets_[kSideRight] == right &&
      offsets_[kSideBottom] == bottom)
    return;
  offsets_[kSideLeft] = left;
  offsets_[kSideTop] = top;
  offsets_[kSideRight] = right;
  offsets_[kSideBottom] = bottom;
  queue_layout();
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
  // Different anchors mean a wide axis, equal ones a single point. With anchor 1, extent 100 and
  // margin 8, the offsets are -108 and -8; with anchor 0.5 they are -50 and 50 and the margin is
  // not used.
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
  // Needed even after set_anchors, which asks for no layout when the anchors were already the
  // same.
  queue_layout();
}

void Control::set_position(Vec2 p) {
  if (p == rect_.position) return;
  const float dx = p.x - rect_.position.x;
  const float dy = p.y - rect_.position.y;
  // Both sides move by the same amount, which keeps the size. The offsets are what the default
  // layout reads; a parent that places children with fit_child ignores them and overrides the
  // position.
  offsets_[kSideLeft] += dx;
  offsets_[kSideRight] += dx;
  offsets_[kSideTop] += dy;
  offsets_[kSideBottom] += dy;
  rect_.position = p;
  queue_layout();
}

void Control::set_size(Vec2 s) {
  if (s == rect_.size) return;
  // Moving only the right and bottom offsets holds the top left corner in place.
  offsets_[kSideRight] += s.x - rect_.size.x;
  offsets_[kSideBottom] += s.y - rect_.size.y;
  rect_.size = s;
  queue_layout();
}

void Control::queue_layout() {
  ++layout_requests_;
  // Ancestors are marked too: their minimum sizes may depend on this one, and apply_rect returns
  // early at a clean, unmoved control, so the pass would not get down here.
  for (Control* c = this; c; c = c->parent_control()) {
    c->layout_dirty_ = true;
    c->min_valid_ = false;
  }
}

void Control::queue_layout_subtree() {
  queue_layout();
  // A copy, because a rebuild of lookups_ during the recursion would clear the list being walked.
  const std::vector<Control*> kids = lookups().kids;
  for (Control* c : kids) c->queue_layout_subtree();
}

void Control::set_theme(std::shared_ptr<Theme> t) {
  theme_ = std::move(t);
  Theme::content_changed();
  // Descendants resolve values through this theme, so their minimum sizes may change as well.
  queue_layout_subtree();
}

void Control::set_theme_variation(std::string v) {
  if (v == theme_variation_) return;
  theme_variation_ = std::move(v);
  Theme::lookups_changed();
  // Descendants search with their own variation, so the subtree need not be queued.
  queue_layout();
}

const Control::Lookups& Control::lookups() const {
  const std::uint64_t g = Theme::lookup_generation();
  // The generation is shared by all controls: after a change anywhere, each control rebuilds on
  // its next lookup.
  if (lookups_.generation == g) return lookups_;
  lookups_.generation = g;
  lookups_.kind = theme_kind();
  // Null when the direct parent is a plain Node, so walks over parent_control stop there. The
  // search for the root below passes through plain nodes.
  lookups_.parent = dynamic_cast<Control*>(parent());
  lookups_.root = nullptr;
  for (Node* n = parent(); n; n = n->parent()) {
    if (auto* r = dynamic_cast<UiRoot*>(n)) {
      lookups_.root = r;
      break;
    }
  }
  lookups_.kids.clear();
  for (const auto& n : children()) {
    // These are raw pointers that own nothing. children_changed must announce the change to Theme,
    // or a removed child would stay in the list.
    if (auto* c = dynamic_cast<Control*>(n.get())) lookups_.kids.push_back(c);
  }
  // Resolved values depend on the themes of ancestors, so they go together with the tree links.
  lookups_.styles.clear();
  lookups_.colors.clear();
  lookups_.font_sizes.clear();
  lookups_.constants.clear();
  return lookups_;
}

// Makes the kept parent and root pointers stale once the control has left the tree.
void Control::exit_tree() { Theme::lookups_changed(); }

void Control::visibility_changed() { queue_layout(); }

void Control::children_changed() {
  Theme::lookups_changed();
  queue_layout();
}

Vec2 Control::global_position() const {
  Vec2 p = rect_.position;
  for (Control* c = parent_control(); c; c = c->parent_control()) p = p + c->rect_.position;
  return p;
}

Vec2 Control::minimum_size() const {
  if (min_valid_) return min_cache_;
  const Vec2 c = content_minimum_size();
  // Each axis takes the larger value: content 80x20 with a custom minimum of 100x10 gives 100x20.
  min_cache_ = Vec2(std::max(c.x, custom_minimum_size_.x), std::max(c.y, custom_minimum_size_.y));
  min_valid_ = true;
  return min_cache_;
}

Control* Control::parent_control() const { return lookups().parent; }

Control* Control::find_control(const std::string& name) const { return dynamic_cast<Control*>(find_child(name, true)); }

bool Control::can_take_keyboard_focus() const {
  return focus_mode_ == FocusMode::All && !is_disabled() && is_visible_in_tree();
}

void Control::clear_focus_neighbors() {
  for (auto& n : neighbors_) n = ControlRef();
}

UiRoot* Control::ui_root() const { return lookups().root; }

bool Control::has_focus() const {
  UiRoot* r = ui_root();
  return r && r->focus_owner() == this;
}

void Control::grab_focus() {
  // Looser than can_take_keyboard_focus: only FocusMode::None is turned away here.
  if (focus_mode_ == FocusMode::None) return;
  if (UiRoot* r = ui_root()) r->set_focus(this);
}

void Control::release_focus() {
  // The owner is compared first so that a control cannot drop focus held by another.
  if (UiRoot* r = ui_root(); r && r->focus_owner() == this) r->set_focus(nullptr);
}

namespace {
// The nearest theme up the tree (a control's, else a root's) that has the
// value, else the fallback's; `look` asks one theme for the variation, then the kind.
template <class T, class Look>
std::optional<T> search_themes(const Node* self, Look look) {
  // Each theme is asked for both variation and kind before moving up, so a nearer theme's entry
  // for the kind wins over a farther theme's entry for the variation.
  for (const Node* n = self; n; n = n->parent()) {
    const Theme* t = nullptr;
    if (auto* c = dynamic_cast<const Control*>(n)) {
      t = c->theme().get();
    } else if (auto* r = dynamic_cast<const UiRoot*>(n)) {
      t = r->theme().get();
    }
    if (t) {
      if (auto v = look(*t)) return v;
    }
  }
  return look(Theme::fallback());
}

// Stops at the first theme found, whatever entries it has; get_font_size needs that theme's
// default size.
const Theme* nearest_theme(const Control* self) {
  for (const Node* n = self; n; n = n->parent()) {
    if (auto* c = dynamic_cast<const Control*>(n); c && c->theme()) return c->theme().get();
    if (auto* r = dynamic_cast<const UiRoot*>(n); r && r->theme()) return r->theme().get();
  }
  return &Theme::fallback();
}

template <class V>
const V* find_kept(const std::vector<std::pair<std::string, V>>& list, const std::string& name) {
  for (const auto& [k, v] : list) {
    if (k.size() == name.size() && k == name) return &v;
  }
  return nullptr;
}
}  // namespace

const StyleBox* Control::get_style(const std::string& name) const {
  // Overrides are checked before the kept values, so changing one needs no rebuild of the cache.
  // The returned pointer is borrowed and should not be held across style or theme changes.
  if (auto it = style_overrides_.find(name); it != style_overrides_.end()) return &it->second;
  const Lookups& l = lookups();
  if (auto* kept = find_kept(l.styles, name)) return *kept;
  auto found = search_themes<const StyleBox*>(this, [&](const Theme& t) -> std::optional<const StyleBox*> {
    if (!theme_variation_.empty()) {
      if (const StyleBox* b = t.style(theme_variation_, name)) return b;
    }
    if (const StyleBox* b = t.style(l.kind, name)) return b;
    return std::nullopt;
  });
  const StyleBox* box = found.value_or(nullptr);
  // A null result is kept too, so a missing style is searched for once per generation.
  lookups_.styles.emplace_back(name, box);
  return box;
}

Color Control::get_color(const std::string& name) const {
  if (auto it = color_overrides_.find(name); it != color_overrides_.end()) return it->second;
  const Lookups& l = lookups();
  if (auto* kept = find_kept(l.colors, name)) return *kept;
  // The result is white when neither an override nor a theme names the colour.
  const Color c = search_themes<Color>(this, [&](const Theme& t) -> std::optional<Color> {
                    if (!theme_variation_.empty()) {
                      if (auto v = t.color(theme_variation_, name)) return v;
                    }
                    return t.color(l.kind, name);
                  }).value_or(Color(1, 1, 1, 1));
  lookups_.colors.emplace_back(name, c);
  return c;
}

int Control::get_font_size(const std::string& name) const {
  if (auto it = font_size_overrides_.find(name); it != font_size_overrides_.end()) return it->second;
  const Lookups& l = lookups();
  if (auto* kept = find_kept(l.font_sizes, name)) return *kept;
  // Used last: an entry for the kind in the fallback theme still wins over the nearest theme's
  // default size.
  const int dflt = nearest_theme(this)->default_font_size;
  const int v = search_themes<int>(this, [&](const Theme& t) -> std::optional<int> {
                  if (!theme_variation_.empty()) {
                    if (auto f = t.font_size(theme_variation_, name)) return f;
                  }
                  return t.font_size(l.kind, name);
                }).value_or(dflt);
  lookups_.font_sizes.emplace_back(name, v);
  return v;
}

float Control::get_constant(const std::string& name) const {
  if (auto it = constant_overrides_.find(name); it != constant_overrides_.end()) return it->second;
  const Lookups& l = lookups();
  if (auto* kept = find_kept(l.constants, name)) return *kept;
  // A constant that is defined nowhere reads as 0, so a missing separation simply closes the gap.
  const float v = search_themes<float>(this, [&](const Theme& t) -> std::optional<float> {
                    if (!theme_variation_.empty()) {
                      if (auto f = t.constant(theme_variation_, name)) return f;
                    }
                    return t.constant(l.kind, name);
                  }).value_or(0.0f);
  lookups_.constants.emplace_back(name, v);
  return v;
}

void Control::draw(Canvas& canvas) {
  // Comes before the drawing because draw_control reads rectangles that pending layout may still
  // move.
  if (UiRoot* r = ui_root()) r->layout_before_draw();
  const Color m = effective_modulate();
  const bool tinted = !(m == Color(1, 1, 1, 1));
  // The tint is popped before children draw, so each control has to push the full product of its
  // ancestors' tints itself.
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

void Control::draw_after_children(Canvas& canvas) {
  if (!has_focus() || !is_visible_in_tree()) return;
  const Color m = effective_modulate();
  const bool tinted = !(m == Color(1, 1, 1, 1));
  if (tinted) canvas.push_modulate(m);
  // Drawn after the children so that they do not cover the ring. The tint is pushed again because
  // draw has already popped it.
  draw_focus(canvas);
  if (tinted) canvas.pop_modulate();
}

void Control::draw_focus(Canvas& canvas) {
  if (const StyleBox* ring = get_style("focus")) {
    Rect2 r = global_rect();
    const float e = ring->expand_margin;
    // A margin of 3 turns a 100x40 control into a 106x46 ring starting 3 px further up and left.
    r = Rect2(r.position.x - e, r.position.y - e, r.size.x + 2 * e, r.size.y + 2 * e);
    ui_paint_style(canvas, *ring, r);
  }
}

void Control::apply_rect(Rect2 r) {
  Control* p = parent_control();
  // The sum of positions down the parent chain. It reveals a moved ancestor: if the parent goes
  // from x 10 to 30, a child at 5 goes from 15 to 35 and is laid out again although its own
  // rectangle is the same.
  const Vec2 origin = (p ? p->laid_origin_ : Vec2()) + r.position;
  const bool changed = !(r.size == rect_.size);
  if (!layout_dirty_ && !changed && r.position == rect_.position && origin == laid_origin_) return;
  rect_ = r;
  laid_origin_ = origin;
  // Cleared before the children are placed, so a request made during their layout sets it again
  // and survives for the next pass.
  layout_dirty_ = false;
  if (changed && min_valid_) {
    // A minimum that follows the width (wrapped text, flow grids) may have
    // moved with it: then the parent places its children again.
    const Vec2 before = min_cache_;
    // Example: text narrowed from 200 to 100 wraps to a second line and its minimum height grows
    // from 20 to 40. The old value has to be copied first, since minimum_size overwrites the
    // cache.
    min_valid_ = false;
    if (!(minimum_size() == before) && p) p->queue_layout();
  }
  // Runs after rect_ and laid_origin_ are set, because children read both from here.
  layout_children();
  // Sent last, so listeners find the children already placed; a move alone does not send it.
  if (changed) resized.emit();
}

void Control::layout_children() {
  const Vec2 s = rect_.size;
  // By index: a child's layout may add children here (the list is then rebuilt).
  for (std::size_t i = 0; i < lookups().kids.size(); ++i) {
    Control* c = lookups().kids[i];
    // Anchors are fractions of this control's size and offsets are pixels: in a width of 400,
    // anchors of 0.5 with offsets -50 and 50 give 150 to 250.
    float x0 = c->anchors_[kSideLeft] * s.x + c->offsets_[kSideLeft];
    float y0 = c->anchors_[kSideTop] * s.y + c->offsets_[kSideTop];
    float x1 = c->anchors_[kSideRight] * s.x + c->offsets_[kSideRight];
    float y1 = c->anchors_[kSideBottom] * s.y + c->offsets_[kSideBottom];
    const Vec2 m = c->minimum_size();
    // The minimum wins over the anchors, and the extra size goes to the right and, below,
    // downward.
    if (x1 - x0 < m.x) x1 = x0 + m.x;
    if (y1 - y0 < m.y) y1 = y0 + m.y;
    c->apply_rect(Rect2(x0, y0, x1 - x0, y1 - y0));
  }
}

void Control::fit_child(Control* child, Rect2 area) {
  const Vec2 m = child->minimum_size();
  auto axis = [](int flags, float pos, float extent, float min, float& out_pos, float& out_size) {
    // Fill is tested first and wins over the shrink flags; with none of them set the child sits at
    // the start. For a slot of 100 and a minimum of 40, fill gives size 100, centre gives position
    // 30 and end gives 60. A minimum above the slot is kept, so the child then overflows.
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
  const auto& kids = lookups().kids;
  // Returned by value, so callers can keep looping while a child's layout causes lookups_ to be
  // rebuilt.
  if (!visible_only) return kids;
  std::vector<Control*> out;
  out.reserve(kids.size());
  for (Control* c : kids) {
    if (c->visible()) out.push_back(c);
  }
  return out;
}

void Control::enter_tree() {
  // Has to come before tree_entered, whose listeners may ask for the root or for theme values that
  // were looked up before the control joined.
  Theme::lookups_changed();
  queue_layout();
  tree_entered.emit();
}

const TextMetrics* Control::metrics() const {
  UiRoot* r = ui_root();
  // Null outside a root, so text measured before the control is in a tree has no metrics to work
  // from.
  return r ? r->text_metrics() : nullptr;
}

double Control::ui_time() const {
  UiRoot* r = ui_root();
  return r ? r->time() : 0.0;
}

}  // namespace vg
