#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace vg {

// Next code point of UTF-8 text at `index` (advanced past it); malformed bytes give U+FFFD.
char32_t next_code_point(std::string_view text, size_t& index);

// Text measurement for layout. Sizes are font pixel sizes.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // Width of one line (a newline ends the measured part).
  virtual float measure_width(std::string_view utf8, int size) const = 0;
  // Distance between the tops of two lines.
  virtual float line_height(int size) const = 0;
  // Distance from a line's top to its baseline.
  virtual float ascent(int size) const { return line_height(size) * 0.8f; }

  // Widest line by number of lines times the line height.
  Vec2 measure(std::string_view utf8, int size) const;
  // Breaks text into lines no wider than `max_width`: at spaces where possible,
  // inside a word only when the word alone is too wide. Newlines always break.
  std::vector<std::string> wrap(std::string_view utf8, int size, float max_width) const;
};

// Every code point is `advance × size` wide; for headless layout tests.
class FixedTextMetrics : public TextMetrics {
 public:
  explicit FixedTextMetrics(float advance = 0.5f, float line = 1.25f) : advance_(advance), line_(line) {}
  float measure_width(std::string_view utf8, int size) const override;
  float line_height(int size) const override { return line_ * static_cast<float>(size); }

 private:
  float advance_;
  float line_;
};

}  // namespace vg
