#pragma once
// The base of every widget: a rectangle placed by anchors and offsets, with a
// minimum size, size flags for containers, a pointer filter, focus settings
// and theme lookups. Controls live on the scene tree; a UiRoot above them runs
// layout, drawing, focus and event routing.
//
// Layout runs only where something changed: every change of placement, size,
// text, visibility, theme or children marks the control and its ancestors
// (queue_layout), and a layout pass passes over clean subtrees whose rect and
// screen position stayed the same (a hidden control placed by anchors keeps
// its place up to date, so it is where it belongs the moment it is shown;
// containers leave hidden children out). Theme values are looked up once per control and kept until a theme
// changes or the control moves in the tree.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/signal.h"
#include "platform/render/scene_renderer.h"
#include "platform/ui/style_box.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_geometry.h"

namespace vg {

class Control;
class UiRoot;

// A handle that turns null when its control is destroyed.
using ControlRef = NodeRef<Control>;

enum class PointerFilter { Stop, Pass, Ignore };
enum class FocusMode { None, Click, All };
enum class CursorShape { Arrow, PointingHand, IBeam };
enum class FocusDir { Left, Up, Right, Down, Next, Previous };

enum SizeFlag : int {
  kSizeShrinkBegin = 0,
  kSizeFill = 1,
  kSizeExpand = 2,
  kSizeExpandFill = 3,
  kSizeShrinkCenter = 4,
  kSizeShrinkEnd = 8,
};

enum class AnchorPreset {
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
  CenterLeft,
  CenterTop,
  CenterRight,
  CenterBottom,
  Center,
  LeftWide,
  TopWide,
  RightWide,
  BottomWide,
  VCenterWide,
  HCenterWide,
  FullRect,
};

class Control : public Node, public ClipsChildren {
 public:
  Control();

  // Adds a new child control and returns it, e.g. `auto* b = box->add<Button>("Play")`.
  template <class T, class... Args>
  T* add(Args&&... args) {
    auto child = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = child.get();
    add_child(std::move(child));
    return raw;
  }
  // The same with a node name.
  template <class T, class... Args>
  T* add_named(std::string name, Args&&... args) {
    T* c = add<T>(std::forward<Args>(args)...);
    c->set_name(std::move(name));
    return c;
  }

  // The kind under which the theme is searched ("Button"); a variation, when
  // set, is searched first ("PrimaryButton").
  virtual std::string theme_kind() const { return "Control"; }
  void set_theme_variation(std::string v);
  const std::string& theme_variation() const { return theme_variation_; }

  // ---- placement ----
  void set_anchors(float left, float top, float right, float bottom);
  void set_offsets(float left, float top, float right, float bottom);
  // Anchors for the preset; the offsets keep the current size (or fill, for wide presets).
  void set_anchors_preset(AnchorPreset preset, float margin = 0);
  float anchor(Side s) const { return anchors_[s]; }
  float offset(Side s) const { return offsets_[s]; }
  // Moves/resizes by changing the offsets, as anchors stay.
  void set_position(Vec2 p);
  void set_size(Vec2 s);
  Vec2 position() const { return rect_.position; }  // inside the parent control
  Vec2 size() const { return rect_.size; }
  Rect2 rect() const { return rect_; }
  Vec2 global_position() const;
  Rect2 global_rect() const { return Rect2(global_position(), rect_.size); }
  Rect2 local_rect() const { return Rect2(Vec2(), rect_.size); }

  void set_custom_minimum_size(Vec2 s) {
    if (s == custom_minimum_size_) return;
    custom_minimum_size_ = s;
    queue_layout();
  }
  Vec2 custom_minimum_size() const { return custom_minimum_size_; }
  // Kept until the control or something below it changes.
  Vec2 minimum_size() const;

  void set_h_size_flags(int f) {
    h_flags_ = f;
    queue_layout();
  }
  void set_v_size_flags(int f) {
    v_flags_ = f;
    queue_layout();
  }
  int h_size_flags() const { return h_flags_; }
  int v_size_flags() const { return v_flags_; }
  void set_stretch_ratio(float r) {
    stretch_ratio_ = r > 0 ? r : 1;
    queue_layout();
  }
  float stretch_ratio() const { return stretch_ratio_; }

  void set_clip_contents(bool c) { clip_contents_ = c; }
  // Marks this control and its ancestors for the next layout pass; every
  // setter that changes what layout reads calls it (a widget's own state
  // that changes its minimum size or its children's places calls it too).
  void queue_layout();
  bool layout_queued() const { return layout_dirty_; }
  // Marks this control and everything below it (a theme changed).
  void queue_layout_subtree();
  // How many layouts were asked for so far, by any control.
  static std::uint64_t layout_requests() { return layout_requests_; }
  bool clip_contents() const { return clip_contents_; }
  void set_modulate(Color c) { modulate_ = c; }
  Color modulate() const { return modulate_; }

  Control* parent_control() const;

  // ---- names, groups, marks ----
  Control* find_control(const std::string& name) const;  // depth first, any depth
  template <class T>
  T* find(const std::string& name) const {
    return dynamic_cast<T*>(find_control(name));
  }
  template <class T>
  T* at(const std::string& path) const {
    return dynamic_cast<T*>(get_node(path));
  }

  // ---- pointer and focus ----
  void set_pointer_filter(PointerFilter f) { pointer_filter_ = f; }
  PointerFilter pointer_filter() const { return pointer_filter_; }
  void set_focus_mode(FocusMode m) { focus_mode_ = m; }
  FocusMode focus_mode() const { return focus_mode_; }
  // Whether Tab and arrows may land here now: All mode, visible, enabled.
  bool can_take_keyboard_focus() const;
  virtual bool is_disabled() const { return false; }
  // Popups and dialogs are windows: focus rings of the screen below skip them.
  virtual bool is_window() const { return false; }

  void set_focus_neighbor(FocusDir d, Control* target) { neighbors_[static_cast<int>(d)] = ControlRef(target); }
  Control* focus_neighbor(FocusDir d) const { return neighbors_[static_cast<int>(d)].get(); }
  void clear_focus_neighbors();

  bool has_focus() const;
  void grab_focus();
  void release_focus();
  UiRoot* ui_root() const;

  void set_cursor_shape(CursorShape s) { cursor_ = s; }
  CursorShape cursor_shape() const { return cursor_; }

  void set_tooltip_text(std::string t) { tooltip_ = std::move(t); }
  const std::string& tooltip_text() const { return tooltip_; }
  bool is_hovered() const { return hovered_; }

  // ---- theme ----
  void set_theme(std::shared_ptr<Theme> t);
  const std::shared_ptr<Theme>& theme() const { return theme_; }
  void set_style_override(const std::string& name, StyleBox box) {
    style_overrides_[name] = box;
    queue_layout();
  }
  void set_color_override(const std::string& name, Color c) { color_overrides_[name] = c; }
  void set_font_size_override(const std::string& name, int size) {
    auto [it, added] = font_size_overrides_.try_emplace(name, size);
    if (!added && it->second == size) return;
    it->second = size;
    queue_layout();
  }
  void set_constant_override(const std::string& name, float v) {
    auto [it, added] = constant_overrides_.try_emplace(name, v);
    if (!added && it->second == v) return;
    it->second = v;
    queue_layout();
  }
  void clear_style_override(const std::string& name) {
    if (style_overrides_.erase(name)) queue_layout();
  }
  // Shorthand for the "font_size" override used by every text widget.
  void set_font_size(int size) { set_font_size_override("font_size", size); }
  int font_size() const { return get_font_size("font_size"); }
  // Looks at the overrides, then the nearest theme up the tree, then the root's theme, then the fallback.
  const StyleBox* get_style(const std::string& name) const;
  Color get_color(const std::string& name) const;
  int get_font_size(const std::string& name) const;
  float get_constant(const std::string& name) const;

  // ---- notifications ----
  Signal<> focus_entered;
  Signal<> focus_exited;
  Signal<> pointer_entered;
  Signal<> pointer_exited;
  Signal<> resized;
  Signal<> tree_entered;

  // ---- for UiRoot and subclasses ----
  // Handles an event aimed at this control; returns true when it was used.
  virtual bool gui_input(const UiEvent&) { return false; }
  // The scene renderer draws each control through draw(): its own look (not
  // its children) in canvas coordinates, tinted by the controls' modulate.
  void draw(Canvas& canvas) override;
  virtual void draw_control(Canvas& canvas);
  // The focus ring of the focus owner, drawn over its own subtree.
  virtual void draw_focus(Canvas& canvas);
  // The ring is drawn right over the control's own subtree, in its layer:
  // a panel, dialog or screen drawn later covers it like anything else.
  bool draws_after_children() const override { return focus_ring_shown_; }
  void draw_after_children(Canvas& canvas) override;
  std::optional<Rect2> child_clip_rect() const override;
  // This control's tint times its ancestors'.
  Color effective_modulate() const;
  // Places the children inside this control's rect; containers override it.
  virtual void layout_children();
  // What the content needs, before custom_minimum_size is applied.
  virtual Vec2 content_minimum_size() const { return Vec2(); }
  // Whether the point (in screen coordinates) is on this control.
  virtual bool has_point(Vec2 p) const { return global_rect().contains(p); }
  // Called by UiRoot on focus changes and hover changes.
  virtual void on_focus_changed(bool) {}
  virtual void on_hover_changed(bool) {}
  // Text entries ask for the platform's text input (and IME) while focused.
  virtual bool wants_text_input() const { return false; }
  virtual Rect2 text_input_rect() const { return global_rect(); }

  // Lays out this control into `r` (in parent coordinates) and then its subtree.
  void apply_rect(Rect2 r);
  // Places a child inside `area` (parent coordinates) honouring its size flags.
  static void fit_child(Control* child, Rect2 area);
  std::vector<Control*> child_controls(bool visible_only = true) const;
  void enter_tree() override;
  void exit_tree() override;
  void visibility_changed() override;
  void children_changed() override;

  const TextMetrics* metrics() const;
  double ui_time() const;  // seconds since the root started, for blinking carets

 private:
  bool focus_ring_shown_ = false;  // set by the UiRoot on the focus owner
  friend class UiRoot;
  std::string theme_variation_;
  float anchors_[4] = {0, 0, 0, 0};
  float offsets_[4] = {0, 0, 0, 0};
  Rect2 rect_;
  Vec2 custom_minimum_size_;
  int h_flags_ = kSizeFill;
  int v_flags_ = kSizeFill;
  float stretch_ratio_ = 1;
  bool clip_contents_ = false;
  Color modulate_{1, 1, 1, 1};
  PointerFilter pointer_filter_ = PointerFilter::Stop;
  FocusMode focus_mode_ = FocusMode::None;
  ControlRef neighbors_[6];
  std::string tooltip_;
  CursorShape cursor_ = CursorShape::Arrow;
  bool hovered_ = false;
  std::shared_ptr<Theme> theme_;
  std::map<std::string, StyleBox> style_overrides_;
  std::map<std::string, Color> color_overrides_;
  std::map<std::string, int> font_size_overrides_;
  std::map<std::string, float> constant_overrides_;
  // Layout state: what the last pass placed, and whether it must run again.
  bool layout_dirty_ = true;
  mutable bool min_valid_ = false;
  mutable Vec2 min_cache_;
  Vec2 laid_origin_;  // screen position at the last layout
  static inline std::uint64_t layout_requests_ = 0;
  // Looked-up values, good while Theme::lookup_generation() stays the same.
  template <class V>
  using LookupList = std::vector<std::pair<std::string, V>>;
  struct Lookups {
    std::uint64_t generation = 0;
    std::string kind;
    Control* parent = nullptr;
    UiRoot* root = nullptr;
    std::vector<Control*> kids;
    LookupList<const StyleBox*> styles;
    LookupList<Color> colors;
    LookupList<int> font_sizes;
    LookupList<float> constants;
  };
  mutable Lookups lookups_;
  const Lookups& lookups() const;
};

// Containers lay children out; they ignore the pointer unless told otherwise.
class Container : public Control {
 public:
  Container() { set_pointer_filter(PointerFilter::Pass); }
};

}  // namespace vg
