/*
 * Connects a TextEditModel to pointer, key and input-method events, and draws its text, selection
 * and caret. Edits go through the model and then edited, which restarts the caret blink and emits
 * text_changed. Text still being composed stays in composition_, outside the model, until a Text
 * event commits it. Hit testing, scrolling and drawing all measure with prefix_width and are
 * offset by scroll_x_, so they have to agree on both.
 */
#include "platform/ui/text_entry.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/utf8.h"

namespace vg {

TextEntry::TextEntry() {
  set_focus_mode(FocusMode::All);
  set_cursor_shape(CursorShape::IBeam);
}

void TextEntry::set_text(std::string_view t) {
  const std::string before = model_.text();
  model_.set_text(t);
  // Compares what the model kept, so input that differs only in dropped characters emits nothing.
  if (model_.text() != before) text_changed.emit(model_.text());
}

std::string TextEntry::display_text() const {
  if (!secret_) return model_.text();
  std::string out;
  // One secret_char_ for each code point, so the masked text follows the length of the real one.
  for (std::size_t i = 0; i < model_.length(); ++i) out += secret_char_;
  return out;
}

Rect2 TextEntry::text_area() const {
  const StyleBox* b = get_style(editable_ ? "normal" : "read_only");
  return b ? b->content_rect(global_rect()) : global_rect();
}

// Model positions count code points but substr needs bytes, hence the utf8_offset conversion.
// Measures the displayed text, so secret fields use the mask's widths.
float TextEntry::prefix_width(std::size_t chars) const {
  const std::string shown = display_text();
  return ui_text_width(metrics(), std::string_view(shown).substr(0, utf8_offset(shown, chars)), font_size());
}

// Tries each caret position and takes the nearest. With prefix widths 0, 10 and 20, a local x of
// 14 gives index 1; a tie goes to the earlier position. Each try measures a prefix from the start,
// so the cost climbs quickly with length.
std::size_t TextEntry::index_at(float x) const {
  const float local = x - text_area().position.x + scroll_x_;
  std::size_t best = 0;
  float best_d = std::fabs(local);
  for (std::size_t i = 1; i <= model_.length(); ++i) {
    const float d = std::fabs(prefix_width(i) - local);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

Rect2 TextEntry::text_input_rect() const {
  const Rect2 a = text_area();
  const float x = a.position.x + prefix_width(model_.caret()) - scroll_x_;
  return Rect2(x, a.position.y, 2, a.size.y);
}

void TextEntry::keep_caret_visible() {
  const float w = text_area().size.x;
  const float cx = prefix_width(model_.caret()) +
                   ui_text_width(metrics(), std::string_view(composition_), font_size());
  // Leaves 2 for the caret bar: with width 100 and the caret at 150, scroll becomes 52 and the bar
  // covers 98 to 100.
  if (cx - scroll_x_ > w - 2) scroll_x_ = cx - w + 2;
  if (cx - scroll_x_ < 0) scroll_x_ = cx;
  const float total = prefix_width(model_.length());
  // Pulls the text back after deletions so no needless gap stays on the right; text that fits gets
  // scroll 0.
  scroll_x_ = std::clamp(scroll_x_, 0.0f, std::max(0.0f, total - w + 2));
}

void TextEntry::edited() {
  last_edit_time_ = ui_time();
  text_changed.emit(model_.text());
}

bool TextEntry::insert_text(std::string_view utf8) {
  std::u32string keep;
  for (char32_t c : utf8_decode(utf8)) {
    // Done before the model sees the text, since it drops control characters: a pasted "a", tab,
    // "b" becomes "a b" instead of "ab".
    if (c == U'\n' || c == U'\r' || c == U'\t') c = U' ';
    if (accept_char(c)) keep.push_back(c);
  }
  if (keep.empty() && !model_.has_selection()) return false;
  if (model_.insert(utf8_encode(keep))) {
    edited();
    return true;
  }
  return false;
}

void TextEntry::on_focus_changed(bool focused) {
  if (!focused) {
    // Unfinished composition is discarded on losing focus, not inserted.
    composition_.clear();
    model_.deselect();
    selecting_ = false;
  }
  last_edit_time_ = ui_time();
}

bool TextEntry::gui_input(const UiEvent& e) {
  using T = UiEvent::Type;
  switch (e.type) {
    case T::PointerDown:
    case T::TouchDown: {
      if (e.type == T::PointerDown && e.button != PointerButton::Left) return false;
      const std::size_t at = index_at(e.position.x);
      if (e.clicks >= 3) {
        model_.select_all();
      } else if (e.clicks == 2) {
        // Passing at + 1 includes the character just after the position. In "foo bar" with at = 4
        // it finds start 4 and end 7, while passing 4 would go back to "foo".
        model_.select(model_.word_start_before(std::min(at + 1, model_.length())), model_.word_end_after(at));
      } else {
        model_.set_caret(at, e.shift);
        // Set only for a single click, so moving after a double click does not disturb the
        // selected word.
        selecting_ = true;
      }
      last_edit_time_ = ui_time();
      return true;
    }
    case T::PointerMove:
    case T::TouchMove:
      if (!selecting_) return false;
      // Extending keeps the anchor in place, so the selection runs from there to the pointer.
      model_.set_caret(index_at(e.position.x), true);
      return true;
    case T::PointerUp:
    case T::TouchUp:
    case T::Cancel:
      selecting_ = false;
      return true;
    case T::Text:
      if (!editable_) return false;
      // The committed text replaces the composition, and an empty composition_ lets key handling
      // resume.
      composition_.clear();
      insert_text(e.text);
      keep_caret_visible();
      return true;
    case T::TextEditing:
      if (!editable_) return false;
      composition_ = e.text;
      composition_cursor_ = e.edit_cursor;
      keep_caret_visible();
      return true;
    case T::KeyDown:
      break;
    default:
      return false;
  }
  // Keys. While an IME composes, it owns the keys.
  if (!composition_.empty()) return true;
  // Restarts the blink, so the caret shows at once after a key press.
  last_edit_time_ = ui_time();
  bool used = true;
  switch (e.key) {
    case UiKey::Left: model_.move_left(e.shift, e.ctrl); break;
    case UiKey::Right: model_.move_right(e.shift, e.ctrl); break;
    case UiKey::Home: model_.move_home(e.shift); break;
    case UiKey::End: model_.move_end(e.shift); break;
    case UiKey::Backspace:
      if (editable_ && model_.backspace(e.ctrl)) edited();
      break;
    case UiKey::Delete:
      if (editable_ && model_.delete_forward(e.ctrl)) edited();
      break;
    case UiKey::Enter: on_submit(); break;
    case UiKey::A:
      // A bare letter is reported as used but does nothing here, because its character comes in a
      // Text event. The other letter shortcuts do the same.
      if (!e.ctrl) return true;
      model_.select_all();
      break;
    case UiKey::C:
    // Cut shares the copy path; in a read-only field it copies and leaves the text alone.
    case UiKey::X: {
      if (!e.ctrl) return true;
      // A secret is never copied out of its field.
      if (secret_ || !model_.has_selection()) break;
      if (Clipboard* cb = ui_root() ? ui_root()->clipboard() : nullptr) cb->set_text(model_.selected_text());
      if (e.key == UiKey::X && editable_ && model_.delete_selection()) edited();
      break;
    }
    case UiKey::V: {
      if (!e.ctrl) return true;
      Clipboard* cb = ui_root() ? ui_root()->clipboard() : nullptr;
      // Pasting takes the same route as typing, so the character filter and length limit apply,
      // and insert_text does the notifying.
      if (cb && editable_) insert_text(cb->get_text());
      break;
    }
    case UiKey::Z:
      if (!e.ctrl) return true;
      if (editable_ && (e.shift ? model_.redo() : model_.undo())) edited();
      break;
    case UiKey::Y:
      if (!e.ctrl) return true;
      if (editable_ && model_.redo()) edited();
      break;
    case UiKey::Space:
    case UiKey::Character: break;  // the character arrives as text
    default: used = false;
  }
  if (used) keep_caret_visible();
  return used;
}

// Does not depend on the text, so typing never changes the minimum size.
Vec2 TextEntry::content_minimum_size() const {
  const StyleBox* b = get_style(editable_ ? "normal" : "read_only");
  const Vec2 pad = b ? b->minimum_size() : Vec2();
  return Vec2(80 + pad.x, ui_line_height(metrics(), font_size()) + pad.y);
}

void TextEntry::draw_control(Canvas& canvas) {
  const Rect2 r = global_rect();
  if (const StyleBox* b = get_style(editable_ ? "normal" : "read_only")) ui_paint_style(canvas, *b, r);
  const Rect2 area = text_area();
  const int fs = font_size();
  const TextMetrics* m = metrics();
  const float lh = ui_line_height(m, fs);
  const float y = area.position.y + (area.size.y - lh) / 2;
  // Scrolled text can reach past the field on both sides. Each path below must get to ui_pop_clip,
  // so do not return early.
  ui_push_clip(canvas, Rect2(area.position.x - 1, r.position.y, area.size.x + 2, r.size.y));
  const float x0 = area.position.x - scroll_x_;
  const bool focused = has_focus();
  if (model_.length() == 0 && composition_.empty()) {
    if (!placeholder_.empty()) ui_paint_text(canvas, Vec2(area.position.x, y), placeholder_, fs, get_color("placeholder_color"));
  } else {
    // Painted before the text so that the glyphs stay on top of the highlight.
    if (focused && model_.has_selection()) {
      const float a = prefix_width(model_.selection_begin());
      const float b = prefix_width(model_.selection_end());
      ui_paint_rect(canvas, Rect2(x0 + a, y, b - a, lh), get_color("selection_color"));
    }
    const std::string shown = display_text();
    // Cut at the caret so the composition can sit between the halves; the second half is shifted
    // by the composition's width.
    const std::size_t split = utf8_offset(shown, model_.caret());
    const std::string before = shown.substr(0, split);
    const std::string after = shown.substr(split);
    std::string comp = composition_;
    if (secret_ && !comp.empty()) {
      comp.clear();
      for (std::size_t i = 0; i < utf8_length(composition_); ++i) comp += secret_char_;
    }
    const Color color = get_color("font_color");
    const float wb = ui_text_width(m, before, fs);
    const float wc = ui_text_width(m, comp, fs);
    ui_paint_text(canvas, Vec2(x0, y), before, fs, color);
    if (!comp.empty()) {
      ui_paint_text(canvas, Vec2(x0 + wb, y), comp, fs, color);
      ui_paint_rect(canvas, Rect2(x0 + wb, y + lh - 2, wc, 2), color);
    }
    ui_paint_text(canvas, Vec2(x0 + wb + wc, y), after, fs, color);
  }
  if (focused && editable_) {
    const double since = ui_time() - last_edit_time_;
    // The caret shows for the first 0.6 of each 1.0 of ui_time. Edits and keys reset
    // last_edit_time_, so it stays visible during steady typing.
    if (std::fmod(since, 1.0) < 0.6) {
      float cx = x0 + prefix_width(model_.caret());
      if (!composition_.empty()) {
        const std::u32string cps = utf8_decode(composition_);
        // Clamps the cursor to the composition: a negative one counts as 0, and one past the end
        // as its length.
        const std::size_t n = std::min<std::size_t>(cps.size(), static_cast<std::size_t>(std::max(0, composition_cursor_)));
        cx += ui_text_width(m, utf8_encode(std::u32string_view(cps).substr(0, n)), fs);
      }
      ui_paint_rect(canvas, Rect2(std::round(cx), y + 2, 2, lh - 4), get_color("caret_color"));
    }
  }
  ui_pop_clip(canvas);
}

}  // namespace vg
