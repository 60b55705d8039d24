#pragma once
// The root of an interface: it lays out every control below it, draws them in
// layer order, owns keyboard focus and the tooltip, and routes input: first to
// a registered pre-handler, then to the control under the pointer from the top
// layer down, or to the focused control for keys and text.
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/input/input_event.h"
#include "platform/ui/control.h"

namespace vg {

class ScrollArea;

// A full-screen control that groups one screen; it lets the pointer through.
// Screens and overlays are stacked by the canvas layers that hold them: a
// higher layer draws over a lower one and gets the pointer first; within a
// layer, later in the tree is on top.
class UiLayer : public Control {
 public:
  UiLayer();
  std::string theme_kind() const override { return "UiLayer"; }
};

// Something drawn above every layer that takes all input while open (the list
// of an option list). Owned by whoever opens it.
class UiPopup {
 public:
  virtual ~UiPopup() = default;
  virtual Rect2 popup_rect() const = 0;
  virtual void draw_popup(Canvas& canvas) = 0;
  // Gets every pointer and key event while open; returns false to close.
  virtual bool popup_input(const UiEvent& e) = 0;
  virtual void popup_closed() {}
};

// Where a tooltip of `size` goes for a control at `anchor`: below it, starting
// at the pointer's x; above it when there is no room below; always on screen.
Rect2 place_tooltip(Rect2 anchor, Vec2 pointer, Vec2 size, Vec2 viewport, float gap = 8);

class UiRoot : public Node {
 public:
  UiRoot();
  ~UiRoot() override;

  void set_viewport_size(Vec2 s) { viewport_ = s; }
  Vec2 viewport_size() const { return viewport_; }
  void set_theme(std::shared_ptr<Theme> t) {
    theme_ = std::move(t);
    Theme::content_changed();
  }
  const std::shared_ptr<Theme>& theme() const { return theme_; }
  void set_text_metrics(const TextMetrics* m) {
    if (m != metrics_) Theme::content_changed();  // every text is measured again
    metrics_ = m;
  }
  const TextMetrics* text_metrics() const { return metrics_; }
  void set_clipboard(Clipboard* c) { clipboard_ = c; }
  Clipboard* clipboard() const { return clipboard_; }
  void set_text_input_host(TextInputHost* h) { text_input_ = h; }
  TextInputHost* text_input_host() const { return text_input_; }

  // Per frame: advance time and tooltips, then lay everything out. Inside a
  // scene tree this runs from process() (also while the tree is paused), so
  // the app only calls it itself when the root lives outside a tree.
  void update(double dt);
  void process(double delta) override { update(delta); }
  void children_changed() override { Theme::lookups_changed(); }
  // Lays out what changed since the last layout (nothing, most frames).
  void layout();
  // The scene renderer draws the controls (each through its draw()) and, from
  // the root's own top canvas layer, the focus ring, an open popup and the
  // tooltip. Without a scene renderer, draw_ui paints all of it in the same
  // order.
  void draw_ui(Canvas& canvas);
  void draw_overlay(Canvas& canvas);
  // Lays out what changed after update() before the first control is drawn,
  // so texts set then are measured.
  void layout_before_draw();
  static constexpr int kOverlayLayer = 1 << 20;

  // Returns true when the interface used the event (the game should not).
  bool handle_event(const UiEvent& e);
  // The same for a platform input event (false for kinds the interface ignores).
  bool handle_input(const InputEvent& e);
  // Sees every pointer and touch event first; returning true claims it (and,
  // for a press, every later event of that finger until it lifts).
  void set_pre_handler(std::function<bool(const UiEvent&)> fn) { pre_handler_ = std::move(fn); }
  // Every event handed to handle_event, before anything routes it (a screen
  // that follows the player's input modality listens here).
  Signal<UiEvent> event_observed;

  // ---- focus ----
  Control* focus_owner() const { return focus_.get(); }
  void set_focus(Control* c);
  // Gives focus back to a remembered control, only if it still exists and is visible.
  bool restore_focus(const ControlRef& ref);
  // What Tab/Shift-Tab/arrows would reach from `from`; nullptr for none.
  Control* focus_target(Control* from, FocusDir dir) const;
  bool move_focus(FocusDir dir);
  // The first control a keyboard or pad can reach now: in the open modal
  // window, else in the topmost shown layer that has one. nullptr for none.
  Control* first_focus_candidate() const;
  // Whether Tab, arrows and the d-pad, pressed while nothing has focus, focus
  // the first control (on by default; off while those keys steer the game).
  void set_navigation_focuses_first(bool on) { navigation_focuses_first_ = on; }
  bool navigation_focuses_first() const { return navigation_focuses_first_; }
  // The controls Tab cycles through inside `scope`, in tree order.
  // `keep`, when given, is listed in its place even if it cannot take focus now.
  static std::vector<Control*> focus_candidates(const Control* scope, const Control* keep = nullptr);
  // What Tab cycles through from `from`: an open modal window, else the window
  // holding `from`, else every control of its layer (the top-level controls that
  // share its canvas layer, or its own UiLayer).
  std::vector<Control*> scope_candidates(Control* from, bool keep_from = false) const;
  // Links the controls into a ring in this order: next/down/right go to the
  // following one, previous/up/left to the one before, wrapping at both ends.
  static void link_focus_ring(const std::vector<Control*>& ring);
  Signal<Control*> focus_changed;

  // ---- pointer ----
  // The control that would get a press at `p` (nullptr: nothing, the game gets it).
  Control* control_at(Vec2 p) const;
  Control* hovered() const { return hovered_.get(); }
  // What the app should show as the mouse cursor now.
  CursorShape cursor_shape() const;
  void set_drag_threshold(float px) { drag_threshold_ = px; }

  // ---- popups and windows ----
  void open_popup(std::shared_ptr<UiPopup> p);
  void close_popup();
  UiPopup* popup() const { return popup_.lock().get(); }
  // True once after an open popup took a back key (Escape, pad back): the
  // game's back action of the same press then closes nothing else.
  bool take_popup_back() { return std::exchange(popup_took_back_, false); }
  // Modal windows register while shown; the newest one gets focus and pointer.
  void push_modal(Control* window);
  void remove_modal(Control* window);
  Control* top_modal() const;

  // ---- tooltip ----
  void set_tooltip_delay(double s) { tooltip_delay_ = s; }
  bool tooltip_visible() const { return tooltip_shown_; }
  const std::string& tooltip_text() const { return tooltip_text_; }
  Rect2 tooltip_rect() const { return tooltip_rect_; }

  double time() const { return time_; }
  // Controls whose parent is not a control, lowest layer first.
  std::vector<Control*> top_level_controls() const;

 private:
  struct Press {
    ControlRef target;
    Vec2 origin;
    bool touch = false;
    bool to_pre_handler = false;
    ControlRef scroll;  // set once a drag became a scroll
  };
  bool route_pointer(const UiEvent& e);
  bool route_key(const UiEvent& e);
  bool deliver(Control* target, const UiEvent& e, bool bubble_through_stop);
  void update_hover(Vec2 p);
  void follow_focus(Control* c);
  void draw_subtree(Canvas& canvas, Control* c);
  Control* hit(Control* c, Vec2 p) const;
  void hide_tooltip();
  void cancel_all_presses();
  void sync_text_input();

  Vec2 viewport_{1280, 720};
  std::shared_ptr<Theme> theme_;
  const TextMetrics* metrics_ = nullptr;
  Clipboard* clipboard_ = nullptr;
  TextInputHost* text_input_ = nullptr;
  std::function<bool(const UiEvent&)> pre_handler_;
  ControlRef focus_;
  bool navigation_focuses_first_ = true;
  ControlRef hovered_;
  ControlRef pending_follow_;
  std::map<std::int64_t, Press> presses_;
  std::vector<ControlRef> modals_;
  std::weak_ptr<UiPopup> popup_;
  bool popup_took_back_ = false;
  void collect_top_level(std::vector<Control*>& out) const;
  // What the last layout saw: when none of it moved, there is nothing to do.
  std::uint64_t laid_requests_ = static_cast<std::uint64_t>(-1);
  std::uint64_t laid_lookups_ = 0;
  std::uint64_t laid_theme_content_ = 0;
  Vec2 laid_viewport_;
  std::vector<Control*> laid_tops_;
  bool laying_out_ = false;
  bool text_input_active_ = false;
  float drag_threshold_ = 10;
  double time_ = 0;
  Vec2 pointer_;
  double tooltip_delay_ = 0.6;
  double hover_time_ = 0;
  bool tooltip_shown_ = false;
  std::string tooltip_text_;
  Rect2 tooltip_rect_;
  ControlRef tooltip_owner_;
};

}  // namespace vg
