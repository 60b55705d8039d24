#pragma once
#include <cstdint>
#include <string_view>

namespace vg {

// FNV-1a 32-bit over the UTF-8 bytes: the string hash every device shares.
constexpr std::uint32_t string_hash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

}  // namespace vg
