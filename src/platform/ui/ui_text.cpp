/*
 * Measures text through the given metrics, or by a fixed estimate without them, and builds
 * wrapping and shortening on those measurements. Wrapping works a paragraph at a time and hands
 * over-long words to a splitter. Cuts inside a word are made on decoded code points, which are
 * encoded again for measuring, so a multi-byte character is not torn apart.
 */
#include "platform/ui/ui_text.h"

#include "platform/ui/utf8.h"

namespace vg {

float ui_text_width(const TextMetrics* metrics, std::string_view text, int size) {
  if (metrics) return metrics->measure_width(text, size);
  // Counts code points, not bytes: four characters at size 20 give 4 * 20 * 0.55 = 44.
  return static_cast<float>(utf8_length(text)) * static_cast<float>(size) * 0.55f;
}

float ui_line_height(const TextMetrics* metrics, int size) {
  if (metrics) return metrics->line_height(size);
  return static_cast<float>(size) * 1.25f;
}

namespace {
// Splits one over-long word into pieces that fit, by code point.
void split_word(const TextMetrics* m, const std::string& word, int size, float width, std::vector<std::string>& out,
                std::string& line) {
  const std::u32string cps = utf8_decode(word);
  std::u32string piece;
  for (char32_t c : cps) {
    std::u32string next = piece + c;
    // A piece keeps at least one character, even one wider than the line, so no empty piece is
    // pushed.
    if (!piece.empty() && ui_text_width(m, utf8_encode(next), size) > width) {
      out.push_back(utf8_encode(piece));
      piece.assign(1, c);
    } else {
      piece = next;
    }
  }
  // The last piece stays open as the caller's current line, so the next word can still join it.
  line = utf8_encode(piece);
}
}  // namespace

std::vector<std::string> ui_wrap_text(const TextMetrics* m, std::string_view text, int size, float width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string line;
    std::size_t i = 0;
    bool any = false;
    while (i <= para.size()) {
      std::size_t sp = para.find(' ', i);
      if (sp == std::string_view::npos) sp = para.size();
      const std::string word(para.substr(i, sp - i));
      i = sp + 1;
      // Leading spaces are dropped, since nothing is on the line yet. An empty last word falls
      // through, which keeps a trailing space.
      if (word.empty() && sp < para.size()) {
        // keep runs of spaces inside a line
        if (any) line += ' ';
        continue;
      }
      const std::string candidate = any ? line + " " + word : word;
      // A width of zero or less turns wrapping off; only newlines break then.
      if (width <= 0 || ui_text_width(m, candidate, size) <= width) {
        line = candidate;
        any = true;
      } else if (any) {
        lines.push_back(line);
        if (ui_text_width(m, word, size) > width) {
          split_word(m, word, size, width, lines, line);
        } else {
          line = word;
        }
      } else {
        split_word(m, word, size, width, lines, line);
        any = true;
      }
      if (sp >= para.size()) break;
    }
    // Also runs for an empty paragraph: "a\n\nb" gives three lines, the middle one empty.
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string ui_ellipsize(const TextMetrics* m, std::string_view text, int size, float width) {
  if (ui_text_width(m, text, size) <= width) return std::string(text);
  static const std::string kDots = "\xE2\x80\xA6";
  std::u32string cps = utf8_decode(text);
  while (!cps.empty()) {
    cps.pop_back();
    while (!cps.empty() && cps.back() == U' ') cps.pop_back();
    std::string s = utf8_encode(cps) + kDots;
    if (ui_text_width(m, s, size) <= width) return s;
  }
  // An empty result means that not even the dots fit.
  return ui_text_width(m, kDots, size) <= width ? kDots : std::string();
}

}  // namespace vg
