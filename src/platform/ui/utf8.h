#pragma once
// UTF-8 <-> code point conversion for text widgets. Invalid input never fails:
// each malformed byte becomes U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/utf8_append.h"

namespace vg {

std::u32string utf8_decode(std::string_view text);
std::string utf8_encode(std::u32string_view text);
std::size_t utf8_length(std::string_view text);  // in code points
// Byte offset of code point `index` (clamped to the end).
std::size_t utf8_offset(std::string_view text, std::size_t index);

}  // namespace vg
