/*
 * Splits a text into lines, measures them for layout and paints them aligned. With wrapping on,
 * visible_lines() breaks the text at the current width and keeps the result in a mutable cache;
 * otherwise it splits at newlines and may shorten each line to fit. content_minimum_size() and
 * draw_control() compute the text height with the same formula, so the height asked for matches
 * the height drawn.
 */
#include "platform/ui/label.h"

#include <algorithm>

#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_text.h"

namespace vg {

Label::Label(std::string text) : text_(std::move(text)) { set_pointer_filter(PointerFilter::Ignore); }

std::vector<std::string> Label::visible_lines() const {
  const int fs = font_size();
  const TextMetrics* m = metrics();
  if (wrap_) {
    // Before the first layout the width is still 0, so the custom minimum width stands in for it.
    const float w = size().x > 0 ? size().x : custom_minimum_size().x;
    Wrapped& c = wrapped_;
    // The key holds every input of the wrap, so a setter or theme change needs no explicit reset:
    // a mismatch here rebuilds the lines.
    if (!c.valid || c.size != fs || c.width != w || c.metrics != m || c.text != text_) {
      c.lines = ui_wrap_text(m, text_, fs, w);
      c.text = text_;
      c.size = fs;
      c.width = w;
      c.metrics = m;
      c.valid = true;
    }
    return c.lines;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text_.find('\n', start);
    // Empty text still gives one empty line, and a trailing newline adds one: "a\n" becomes "a"
    // and "".
    lines.push_back(text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  if (ellipsis_) {
    for (auto& l : lines) l = ui_ellipsize(m, l, fs, size().x);
  }
  return lines;
}

void Label::set_text(std::string t) {
  if (t == text_) return;  // the HUD sets its texts every tick
  text_ = std::move(t);
  queue_layout();
}

Vec2 Label::content_minimum_size() const {
  const int fs = font_size();
  const TextMetrics* m = metrics();
  const float lh = ui_line_height(m, fs);
  const float spacing = get_constant("line_spacing");
  if (wrap_) {
    const auto lines = visible_lines();
    const float n = static_cast<float>(lines.size());
    // Wrapped text asks for no width, only the height at its present width. Three lines of 20 with
    // spacing 4 need 3 * 20 + 2 * 4 = 68.
    return Vec2(0, n * lh + (n - 1) * spacing);
  }
  float w = 0;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text_.find('\n', start);
    const std::string_view line = std::string_view(text_).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    w = std::max(w, ui_text_width(m, line, fs));
    ++count;
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  const float n = static_cast<float>(count);
  // With an ellipsis the width asked for is 0, so a parent may make the label narrower than its
  // text.
  return Vec2(ellipsis_ ? 0 : w, n * lh + (n - 1) * spacing);
}

void Label::draw_control(Canvas& canvas) {
  if (text_.empty()) return;
  const int fs = font_size();
  const TextMetrics* m = metrics();
  const float lh = ui_line_height(m, fs);
  const float spacing = get_constant("line_spacing");
  const auto lines = visible_lines();
  const Rect2 r = global_rect();
  const float n = static_cast<float>(lines.size());
  const float text_h = n * lh + (n - 1) * spacing;
  float y = r.position.y;
  // Text taller than the rectangle makes this offset negative and sticks out equally above and
  // below.
  if (v_align_ == VAlign::Center) y += (r.size.y - text_h) / 2;
  if (v_align_ == VAlign::Bottom) y += r.size.y - text_h;
  const Color color = get_color("font_color");
  const float outline = get_constant("outline_size");
  const Color outline_color = get_color("outline_color");
  for (const auto& line : lines) {
    const float w = ui_text_width(m, line, fs);
    float x = r.position.x;
    if (h_align_ == HAlign::Center) x += (r.size.x - w) / 2;
    if (h_align_ == HAlign::Right) x += r.size.x - w;
    ui_paint_text(canvas, Vec2(x, y), line, fs, color, outline, outline_color);
    y += lh + spacing;
  }
}

}  // namespace vg
