/*
 * Decodes UTF-8 one code point at a time, and measures and wraps text through the virtual
 * measure_width and line_height, so a subclass supplies the font's numbers. Wrapping cuts
 * over-wide words between code points and the fixed-width metrics count them, both by stepping an
 * index with the decoder.
 */
#include "platform/render/text_metrics.h"

#include <algorithm>

namespace vg {

// The index must lie inside the text on entry. It moves on by at least one byte even for bad
// input, so loops over it end. Bytes E2 82 AC build up as 2, 0x82, 0x20AC.
char32_t next_code_point(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text skips one byte only, so a final E2 82 yields U+FFFD
  // twice.
  if (i + static_cast<size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  // Smallest value allowed per number of extra bytes: C0 80 decodes to 0, below 0x80, and is
  // refused as overlong.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

Vec2 TextMetrics::measure(std::string_view text, int size) const {
  float widest = 0;
  int lines = 1;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    widest = std::max(widest, measure_width(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start), size));
    if (nl == std::string_view::npos) break;
    ++lines;
    start = nl + 1;
  }
  return {widest, line_height(size) * static_cast<float>(lines)};
}

std::vector<std::string> TextMetrics::wrap(std::string_view text, int size, float max_width) const {
  std::vector<std::string> out;
  // Moves leading pieces of an over-wide line to the output, one code point at least.
  const auto cut_long = [&](std::string& line) {
    while (line.size() > 1 && measure_width(line, size) > max_width) {
      size_t cut = 0, k = 0;
      while (k < line.size()) {
        size_t next = k;
        next_code_point(line, next);
        if (measure_width(std::string_view(line).substr(0, next), size) > max_width) break;
        cut = k = next;
      }
      // Takes one code point even if it is too wide; with a cut of 0 the loop would never shorten
      // the line.
      if (cut == 0) next_code_point(line, cut);
      if (cut >= line.size()) break;
      out.push_back(line.substr(0, cut));
      line.erase(0, cut);
    }
  };
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string line;
    size_t i = 0;
    while (i < para.size()) {
      size_t ws = i;
      while (ws < para.size() && para[ws] == ' ') ++ws;
      size_t we = ws;
      while (we < para.size() && para[we] != ' ') ++we;
      const std::string_view word = para.substr(ws, we - ws);
      if (line.empty()) {
        line = std::string(para.substr(i, we - i));
      } else {
        std::string candidate = line;
        candidate.append(para.substr(i, we - i));
        if (measure_width(candidate, size) <= max_width) {
          line = std::move(candidate);
        } else {
          out.push_back(line);
          // Spaces before the word are dropped at a break: at 5 units a character and a limit of
          // 25, "aa bb cc" gives "aa bb" and "cc".
          line = std::string(word);
        }
      }
      cut_long(line);
      i = we;
    }
    // Pushed even when empty, so blank lines survive and empty text still gives one line.
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

float FixedTextMetrics::measure_width(std::string_view text, int size) const {
  size_t i = 0;
  int count = 0;
  while (i < text.size() && text[i] != '\n') {
    next_code_point(text, i);
    ++count;
  }
  return static_cast<float>(count) * advance_ * static_cast<float>(size);
}

}  // namespace vg
