/*
 * A button whose caption is the selected item's text and whose press opens a ListPopup through the
 * UiRoot. The popup holds just the highlight and the pressed row; items, selection, styles and
 * geometry are read from the owning list, so drawing and hit testing share list_rect() and
 * row_rect(). A pick goes back through set_selected(), which updates the caption before emitting
 * item_selected.
 */
#include "platform/ui/option_list.h"

#include <algorithm>

#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_text.h"

namespace vg {

// Reaches its list through a ControlRef, and each use of owner() allows for null, since the root
// can hold the popup too.
class OptionList::ListPopup : public UiPopup {
 public:
  explicit ListPopup(OptionList* owner) : owner_(owner) {}
  Rect2 popup_rect() const override {
    auto* o = owner();
    return o ? o->list_rect() : Rect2();
  }
  void draw_popup(Canvas& canvas) override {
    OptionList* o = owner();
    if (!o) return;
    if (const StyleBox* b = o->get_style("popup")) ui_paint_style(canvas, *b, o->list_rect());
    const int fs = o->font_size();
    const TextMetrics* m = o->metrics();
    for (int i = 0; i < o->item_count(); ++i) {
      const Rect2 row = o->row_rect(i);
      if (i == highlight) {
        if (const StyleBox* h = o->get_style("item_hover")) ui_paint_style(canvas, *h, row);
      }
      // A check_color with alpha 0 counts as unset: the selected row then falls back to font_color
      // below.
      const Color c = i == o->selected() ? o->get_color("check_color") : o->get_color("font_color");
      const float th = ui_line_height(m, fs);
      ui_paint_text(canvas, Vec2(row.position.x + 12, row.position.y + (row.size.y - th) / 2), o->item(i).text, fs,
                    i == o->selected() && c.a > 0 ? c : o->get_color("font_color"));
    }
  }
  // Returns false when the list is finished with: after a choice, a press outside, Escape, Back or
  // Tab, or without an owner. Otherwise it returns true, even for events it does nothing with.
  bool popup_input(const UiEvent& e) override {
    OptionList* o = owner();
    if (!o) return false;
    using T = UiEvent::Type;
    auto row_at = [&](Vec2 p) {
      for (int i = 0; i < o->item_count(); ++i) {
        if (o->row_rect(i).contains(p)) return i;
      }
      return -1;
    };
    switch (e.type) {
      case T::PointerMove:
      case T::TouchMove:
        // Off the rows the last highlight stays, so the keys carry on from there.
        if (int r = row_at(e.position); r >= 0) highlight = r;
        return true;
      case T::PointerDown:
      case T::TouchDown:
        if (!o->list_rect().contains(e.position)) return false;
        // A press on the list's padding gives -1: it is consumed but can't lead to a choice.
        press_row = row_at(e.position);
        if (press_row >= 0) highlight = press_row;
        return true;
      case T::PointerUp:
      case T::TouchUp: {
        const int r = row_at(e.position);
        // A choice needs press and release on the same row. The release of the press that opened
        // the list finds press_row at -1 and so picks nothing.
        if (r >= 0 && r == press_row) {
          choose(r);
          return false;
        }
        press_row = -1;
        return true;
      }
      case T::Wheel: return true;
      case T::KeyDown:
        switch (e.key) {
          case UiKey::Up:
          // Movement stops at the ends instead of wrapping round.
          case UiKey::PadUp: highlight = std::max(0, highlight - 1); return true;
          case UiKey::Down:
          case UiKey::PadDown: highlight = std::min(o->item_count() - 1, highlight + 1); return true;
          case UiKey::Enter:
          case UiKey::Space:
          case UiKey::PadAccept: choose(highlight); return false;
          case UiKey::Escape:
          case UiKey::PadBack:
          case UiKey::Tab: return false;
          default: return true;
        }
      default: return true;
    }
  }
  void popup_closed() override { press_row = -1; }

  OptionList* owner() const { return static_cast<OptionList*>(owner_.get()); }
  int highlight = 0;
  int press_row = -1;

 private:
  void choose(int r) {
    OptionList* o = owner();
    // The index is checked again because the items may have changed while the list was open.
    if (o && r >= 0 && r < o->item_count()) o->set_selected(r);
  }
  ControlRef owner_;
};

OptionList::OptionList() { set_content_align(HAlign::Left); }

OptionList::~OptionList() = default;

void OptionList::add_item(std::string text, std::string value) {
  items_.push_back(Item{std::move(text), std::move(value)});
  // The first item added becomes the selection without emitting item_selected.
  if (selected_ < 0) selected_ = 0;
  sync_caption();
}

void OptionList::clear_items() {
  items_.clear();
  // Has to go with the clearing: sync_caption() indexes items_ with any selected_ that isn't
  // negative.
  selected_ = -1;
  sync_caption();
}

std::string OptionList::selected_value() const {
  return selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)].value : std::string();
}

void OptionList::set_selected(int index) {
  // Picking the current item again, or an index out of range, emits nothing.
  if (index < 0 || index >= item_count() || index == selected_) return;
  selected_ = index;
  sync_caption();
  item_selected.emit(index);
}

void OptionList::set_selected_no_signal(int index) {
  if (index < 0 || index >= item_count()) return;
  selected_ = index;
  sync_caption();
}

bool OptionList::select_value(const std::string& value, bool notify) {
  for (int i = 0; i < item_count(); ++i) {
    // With duplicate values the first match wins. The result is true even if that item was already
    // selected.
    if (items_[static_cast<std::size_t>(i)].value == value) {
      if (notify) {
        set_selected(i);
      } else {
        set_selected_no_signal(i);
      }
      return true;
    }
  }
  return false;
}

// Must follow each change to items_ or selected_, as the caption is a copy of the item's text.
void OptionList::sync_caption() {
  queue_layout();  // the widest item sets the width
  set_text(selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)].text : "");
}

float OptionList::row_height() const { return ui_line_height(metrics(), font_size()) + 16; }

Rect2 OptionList::list_rect() const {
  const Rect2 r = global_rect();
  const StyleBox* b = get_style("popup");
  // The style's padding is added to the height of the rows, so the frame doesn't eat into them.
  const Vec2 pad = b ? b->minimum_size() : Vec2();
  const float h = row_height() * static_cast<float>(item_count()) + pad.y;
  float y = r.position.y + r.size.y + 4;
  UiRoot* root = ui_root();
  // Without a root there is no screen limit, and the list stays below the button.
  const float vh = root ? root->viewport_size().y : 1e9f;
  // Flips above only if the list fits there. On a screen 600 high, a button at y 500, 40 high,
  // with a list of 200 would end at 744, so the list goes to 500 - 4 - 200 = 296.
  if (y + h > vh && r.position.y - 4 - h >= 0) y = r.position.y - 4 - h;
  // Neither below nor above fits: as low as the screen allows.
  if (y + h > vh) y = std::max(0.0f, vh - h);
  return Rect2(r.position.x, y, r.size.x, h);
}

Rect2 OptionList::row_rect(int index) const {
  const Rect2 l = list_rect();
  const StyleBox* b = get_style("popup");
  const Rect2 inner = b ? b->content_rect(l) : l;
  // Rows are placed by index alone with no bounds check; callers loop up to item_count().
  return Rect2(inner.position.x, inner.position.y + row_height() * static_cast<float>(index), inner.size.x,
               row_height());
}

bool OptionList::is_open() const {
  UiRoot* root = ui_root();
  // Compares identity, since the root's current popup may belong to another control.
  return root && popup_ && root->popup() == popup_.get();
}

void OptionList::open_list() {
  UiRoot* root = ui_root();
  if (!root || items_.empty()) return;
  // The popup is made on first use and kept, so the highlight has to be set afresh at each
  // opening.
  if (!popup_) popup_ = std::make_shared<ListPopup>(this);
  popup_->highlight = std::max(0, selected_);
  root->open_popup(popup_);
}

void OptionList::close_list() {
  // The is_open() test keeps this from closing another control's popup, and also ensures that
  // ui_root() isn't null.
  if (is_open()) ui_root()->close_popup();
}

void OptionList::activate() {
  // Emitted before open_list() looks at items_, so a handler that fills the list on press is in
  // time.
  pressed.emit();
  open_list();
}

Vec2 OptionList::content_minimum_size() const {
  const int fs = font_size();
  float w = 0;
  for (const auto& it : items_) w = std::max(w, ui_text_width(metrics(), it.text, fs));
  // The extra 28 covers the arrow, which takes up the last 16 px of the content area, and a gap
  // beside the text.
  Vec2 c(w + 28, ui_line_height(metrics(), fs));
  if (const StyleBox* b = get_style("normal")) c = c + b->minimum_size();
  return c;
}

void OptionList::draw_control(Canvas& canvas) {
  const Rect2 r = global_rect();
  const StyleBox* normal = get_style("normal");
  const Rect2 area = normal ? normal->content_rect(r) : r;
  // The button paints first so that the arrow lies on top of its background.
  Button::draw_control(canvas);
  // The drop-down arrow at the right end.
  const float s = 7;
  const Vec2 c(area.position.x + area.size.x - s - 2, area.position.y + area.size.y / 2);
  const Vec2 tri[3] = {Vec2(c.x - s, c.y - s / 2), Vec2(c.x + s, c.y - s / 2), Vec2(c.x, c.y + s / 2 + 1)};
  canvas.fill_polygon(tri, get_color(state_color_name()));
}

}  // namespace vg
