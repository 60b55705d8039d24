#pragma once
// The layout check of every screen test: what a player sees must be usable.
//  - No two visible interactive controls overlap; none is covered by another
//    control that would take its clicks, and the focused control by nothing
//    at all (a full-screen backdrop of a screen above is no cover: what lies
//    under it is simply not on show).
//  - Every visible text fits its box: a label's text inside the label's
//    rectangle, a button's caption inside the button, and both inside the
//    window (a scrolling list may hide what is scrolled away); a text keeps
//    clear of the border of the card it sits on, and nothing that takes the
//    pointer lies over it.
//  - The focus is on show: a dialog's backdrop or a screen above hides the
//    screen below, and the focus (with its ring) never stays behind on it.
// Returns one line per problem; an empty list is a sound layout.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/base_button.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/option_list.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/ui_root.h"

namespace vg::test {

namespace layout_detail {

inline std::string describe(const Control* c) {
  std::ostringstream out;
  const Rect2 r = c->global_rect();
  out << "'" << c->name() << "'";
  if (const auto* label = dynamic_cast<const Label*>(c)) out << " \"" << label->text().substr(0, 40) << "\"";
  if (const auto* button = dynamic_cast<const Button*>(c)) out << " \"" << button->text().substr(0, 40) << "\"";
  out << " at " << r.position.x << "," << r.position.y << " " << r.size.x << "x" << r.size.y;
  return out.str();
}

inline bool interactive(const Control* c) {
  if (const auto* b = dynamic_cast<const BaseButton*>(c)) return !b->is_disabled();
  return dynamic_cast<const Slider*>(c) || dynamic_cast<const OptionList*>(c) || dynamic_cast<const TextEntry*>(c);
}

inline bool related(const Control* a, const Control* b) { return a == b || a->is_ancestor_of(b) || b->is_ancestor_of(a); }

// Cut off by a clipping ancestor (a scroll area), wholly or in part.
inline bool clipped(const Control* c) {
  const Rect2 r = c->global_rect();
  for (const Control* up = c->parent_control(); up; up = up->parent_control())
    if (up->clip_contents() && !up->global_rect().encloses(r)) return true;
  return false;
}

inline bool fully_transparent(const Control* c) {
  for (const Node* n = c; n; n = n->parent())
    if (const auto* control = dynamic_cast<const Control*>(n); control && control->modulate().a <= 0.01f) return true;
  return false;
}

inline void collect(Control* c, std::vector<Control*>& out) {
  if (!c->visible()) return;
  out.push_back(c);
  for (Control* child : c->child_controls(true)) collect(child, out);
}

// A screen that hides what lies under it: a (mostly) opaque backdrop over
// the whole window, a little way down its tree.
inline bool hides_below(const Control* c, Vec2 view, int depth = 0) {
  if (!c->visible()) return false;
  if (c->is_window()) {
    const Rect2 r = c->global_rect();
    if (r.size.x >= view.x - 1.0f && r.size.y >= view.y - 1.0f) return true;
  }
  if (const auto* dim = dynamic_cast<const ColorRect*>(c)) {
    const Rect2 r = dim->global_rect();
    if (dim->color().a >= 0.5f && r.size.x >= view.x - 1.0f && r.size.y >= view.y - 1.0f) return true;
  }
  if (depth >= 3) return false;
  for (const Control* child : c->child_controls(true))
    if (hides_below(child, view, depth + 1)) return true;
  return false;
}

inline float overlap(const Rect2& a, const Rect2& b, int axis) {
  const float lo = std::max(axis ? a.position.y : a.position.x, axis ? b.position.y : b.position.x);
  const float hi = std::min(axis ? a.end().y : a.end().x, axis ? b.end().y : b.end().x);
  return hi - lo;
}

// What the player's pointer would reach at `p`: `c` itself (or a part of it),
// something else that takes the click, or a full-screen backdrop above.
enum class Reach { Own, Covered, Backdrop };
inline Reach reach_at(const UiRoot& root, const Control* c, Vec2 p, const Control** by) {
  const Control* hit = root.control_at(p);
  *by = hit;
  if (!hit || related(hit, c)) return Reach::Own;
  const Vec2 view = root.viewport_size();
  const Rect2 h = hit->global_rect();
  if (h.size.x >= view.x - 1.0f && h.size.y >= view.y - 1.0f) return Reach::Backdrop;
  return Reach::Covered;
}

// The card a text sits on: its nearest framed ancestor (a panel or a button
// with a visible border) and that frame's style.
inline const Control* card_of(const Control* c, const StyleBox** style) {
  for (const Control* up = c->parent_control(); up; up = up->parent_control()) {
    if (up->clip_contents()) return nullptr;
    const StyleBox* box = nullptr;
    if (dynamic_cast<const PanelBox*>(up)) box = up->get_style("panel");
    else if (dynamic_cast<const BaseButton*>(up)) box = up->get_style("normal");
    if (!box) continue;
    const auto& w = box->border_width;
    if (w[0] + w[1] + w[2] + w[3] <= 0.0f) continue;
    *style = box;
    return up;
  }
  return nullptr;
}

// The open dialog or hiding screen the focus must be in, if any.
inline const Control* topmost_window(Control* c, Vec2 view, int depth = 0) {
  if (!c->visible()) return nullptr;
  if (c->is_window()) return c;
  if (depth >= 3) return nullptr;
  const Control* found = nullptr;
  for (Control* child : c->child_controls(true))
    if (const Control* w = topmost_window(child, view, depth + 1)) found = w;
  return found;
}

}  // namespace layout_detail

inline std::vector<std::string> layout_problems(UiRoot& root) {
  using namespace layout_detail;
  root.layout();
  std::vector<Control*> all;
  const Vec2 view = root.viewport_size();
  // Only the screens from the topmost hiding one up are on show.
  const std::vector<Control*> tops = root.top_level_controls();
  std::size_t first = 0;
  for (std::size_t i = 0; i < tops.size(); ++i)
    if (hides_below(tops[i], view)) first = i;
  for (std::size_t i = first; i < tops.size(); ++i) collect(tops[i], all);
  const Rect2 window(Vec2(0, 0), view);
  std::vector<std::string> problems;

  // The focus lies on the screens on show, inside the topmost open dialog.
  if (Control* f = root.focus_owner(); f && f->is_visible_in_tree()) {
    bool on_show = false;
    for (std::size_t i = first; i < tops.size(); ++i) on_show = on_show || tops[i] == f || tops[i]->is_ancestor_of(f);
    const Control* dialog = nullptr;
    for (std::size_t i = first; i < tops.size(); ++i)
      if (const Control* w = topmost_window(tops[i], view)) dialog = w;
    if (!on_show) problems.push_back("the focus " + describe(f) + " stays on a screen hidden below");
    else if (dialog && dialog != f && !dialog->is_ancestor_of(f))
      problems.push_back("the focus " + describe(f) + " stays outside the open dialog " + describe(dialog));
  }

  // Interactive controls on show: reachable at their centre.
  std::vector<Control*> shown;
  for (Control* c : all) {
    if (!interactive(c) || !c->is_visible_in_tree() || fully_transparent(c) || clipped(c)) continue;
    const Rect2 r = c->global_rect();
    if (r.size.x < 1.0f || r.size.y < 1.0f) continue;
    const Control* by = nullptr;
    switch (reach_at(root, c, r.center(), &by)) {
      case Reach::Backdrop:
        continue;  // under a screen above: not on show
      case Reach::Covered:
        // A floating panel over the controls it explains is fine, unless it
        // hides the control in focus or takes clicks itself.
        if (interactive(by) || c == root.focus_owner() || c->is_ancestor_of(root.focus_owner())) {
          problems.push_back(describe(c) + " is covered by " + describe(by));
          continue;
        }
        break;
      case Reach::Own:
        break;
    }
    if (!window.encloses(r)) problems.push_back(describe(c) + " is cut off by the window edge");
    shown.push_back(c);
  }
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const Rect2 a = shown[i]->global_rect(), b = shown[j]->global_rect();
      if (related(shown[i], shown[j])) continue;
      if (overlap(a, b, 0) > 1.0f && overlap(a, b, 1) > 1.0f)
        problems.push_back(describe(shown[i]) + " overlaps " + describe(shown[j]));
    }

  // Texts on show fit their boxes and the window.
  for (Control* c : all) {
    auto* label = dynamic_cast<Label*>(c);
    auto* button = dynamic_cast<Button*>(c);
    if (!label && !button) continue;
    if (label && label->text().empty()) continue;
    if (button && button->text().empty()) continue;
    if (!c->is_visible_in_tree() || fully_transparent(c) || clipped(c)) continue;
    const Rect2 r = c->global_rect();
    if (r.size.x < 1.0f || r.size.y < 1.0f) continue;
    const Control* by = nullptr;
    if (reach_at(root, c, r.center(), &by) == Reach::Backdrop) continue;
    const Vec2 need = c->content_minimum_size();
    if (need.x > r.size.x + 1.0f || need.y > r.size.y + 1.0f) {
      std::ostringstream out;
      out << describe(c) << " needs " << need.x << "x" << need.y;
      problems.push_back(out.str() + ": its text does not fit");
    }
    // A label grows to its text: it must still sit inside the box that holds it.
    if (const Control* box = c->parent_control(); label && box) {
      const Rect2 b = box->global_rect();
      const Rect2 grown(b.position - Vec2(1, 1), b.size + Vec2(2, 2));
      if (b.size.x >= 1.0f && b.size.y >= 1.0f && !grown.encloses(r))
        problems.push_back(describe(c) + " spills out of " + describe(box));
    }
    if (!window.encloses(r) && !interactive(c)) problems.push_back(describe(c) + " is cut off by the window edge");
    // Clear of the scroll bar of the list it scrolls in.
    for (const Control* up = c->parent_control(); up; up = up->parent_control())
      if (const auto* area = dynamic_cast<const ScrollArea*>(up); area && area->max_scroll() > 0.0f) {
        const float bar = area->global_rect().right() - ScrollArea::kGutter;
        if (r.right() > bar + 0.5f) problems.push_back(describe(c) + " runs under the scroll bar of " + describe(area));
        break;
      }
    if (!label) continue;
    // Clear of its card's border at the sides: the frame's line plus room to
    // breathe between it and the words as they are drawn.
    const StyleBox* style = nullptr;
    if (const Control* card = card_of(c, &style)) {
      const Rect2 k = card->global_rect();
      // A small badge holds its few letters tight; a card keeps them clear.
      const float ROOM = k.size.y < 40.0f ? 3.0f : 8.0f;
      float text_w = 0;
      for (const std::string& line : label->visible_lines())
        text_w = std::max(text_w, ui_text_width(root.text_metrics(), line, label->font_size()));
      text_w = std::min(text_w, r.size.x);
      float left = r.left();
      if (label->h_align() == HAlign::Center) left = r.center().x - text_w * 0.5f;
      if (label->h_align() == HAlign::Right) left = r.right() - text_w;
      const auto& w = style->border_width;
      const float gaps[2] = {left - (k.left() + w[kSideLeft]), (k.right() - w[kSideRight]) - (left + text_w)};
      for (float gap : gaps)
        if (text_w > 0.0f && gap < ROOM - 0.5f) {
          std::ostringstream out;
          out << describe(c) << " touches the border of " << describe(card) << " (" << gap << " px clear)";
          problems.push_back(out.str());
          break;
        }
    }
    // Nothing that takes the pointer lies over any part of it.
    const float y = r.center().y;
    for (const Vec2 p : {r.center(), Vec2(r.left() + 3.0f, y), Vec2(r.right() - 3.0f, y)}) {
      if (!window.contains(p)) continue;
      if (reach_at(root, c, p, &by) == Reach::Covered && !by->is_ancestor_of(c)) {
        problems.push_back(describe(c) + " lies under " + describe(by));
        break;
      }
    }
  }
  return problems;
}

// For tests: every problem as one message.
inline std::string layout_report(UiRoot& root) {
  std::string out;
  for (const std::string& line : layout_problems(root)) out += "\n  " + line;
  return out;
}

}  // namespace vg::test
