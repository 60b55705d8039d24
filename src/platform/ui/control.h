#pragma once
// The base of every widget: a rectangle placed by anchors and offsets, with a
// minimum size, size flags for containers, a pointer filter, focus settings
// and theme lookups. Controls live on the scene tree; a UiRoot above them runs
// layout, drawing, focus and event routing.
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
  void set_theme_variation(std::string v) { theme_variation_ = std::move(v); }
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

  void set_custom_minimum_size(Vec2 s) { custom_minimum_size_ = s; }
  Vec2 custom_minimum_size() const { return custom_minimum_size_; }
  // Kept for the rest of a layout pass once computed.
  Vec2 minimum_size() const;

  void set_h_size_flags(int f) { h_flags_ = f; }
  void set_v_size_flags(int f) { v_flags_ = f; }
  int h_size_flags() const { return h_flags_; }
  int v_size_flags() const { return v_flags_; }
  void set_stretch_ratio(float r) { stretch_ratio_ = r > 0 ? r : 1; }
  float stretch_ratio() const { return stretch_ratio_; }

  void set_clip_contents(bool c) { clip_contents_ = c; }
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
  void set_theme(std::shared_ptr<Theme> t) { theme_ = std::move(t); }
  const std::shared_ptr<Theme>& theme() const { return theme_; }
  void set_style_override(const std::string& name, StyleBox box) { style_overrides_[name] = box; }
  void set_color_override(const std::string& name, Color c) { color_overrides_[name] = c; }
  void set_font_size_override(const std::string& name, int size) { font_size_overrides_[name] = size; }
  void set_constant_override(const std::string& name, float v) { constant_overrides_[name] = v; }
  void clear_style_override(const std::string& name) { style_overrides_.erase(name); }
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
  // The focus ring, drawn by the UiRoot above every layer while focused.
  virtual void draw_focus(Canvas& canvas);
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

  const TextMetrics* metrics() const;
  double ui_time() const;  // seconds since the root started, for blinking carets

 private:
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
  mutable Vec2 min_cache_;
  mutable std::uint64_t min_cache_pass_ = 0;
  static std::uint64_t layout_pass_;  // nonzero while a UiRoot lays out
};

// Containers lay children out; they ignore the pointer unless told otherwise.
class Container : public Control {
 public:
  Container() { set_pointer_filter(PointerFilter::Pass); }
};

}  // namespace vg
