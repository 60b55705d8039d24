/*
 * Builds a one-line summary of a table's load defects, reads a file in one go and parses hex
 * colours; both readers write their output only on success, so a caller's default survives a
 * failure.
 */
#include "run/table_load_report.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vg {

std::string TableLoadReport::summary() const {
  if (ok || problems.empty()) return {};
  std::string text = path + ": " + problems.front();
  if (problems.size() > 1) text += " (and " + std::to_string(problems.size() - 1) + " more)";
  return text;
}

bool read_text_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // An empty file sets failbit on buffer, not badbit on in, so it still counts as read and yields
  // an empty string.
  if (in.bad()) return false;
  out = buffer.str();
  return true;
}

bool parse_hex_color(const std::string& text, unsigned& rgba) {
  std::string digits = text;
  if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
  if (digits.size() != 6 && digits.size() != 8) return false;
  unsigned value = 0;
  for (char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    value = (value << 4) | d;
  }
  // Six digits get an opaque alpha byte: "#ff8000" gives 0xff8000, then 0xff8000ff. Eight digits
  // already fill the 32 bits.
  rgba = digits.size() == 6 ? (value << 8) | 0xffu : value;
  return true;
}

}  // namespace vg
