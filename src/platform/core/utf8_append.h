#pragma once
#include <string>

namespace vg {

// Appends the UTF-8 bytes of `cp`; a surrogate or a value above U+10FFFF
// becomes U+FFFD.
void utf8_append(std::string& out, char32_t cp);

}  // namespace vg
