/*
 * Counts bracket nesting in one pass over the raw text and hands the text to the record parser
 * only when the depth is within the limit.
 */
#include "service/json_input.h"

namespace vg::service {

bool within_json_depth(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > max_depth) return false;
        break;
      case ']':
      case '}':
        // A stray closer leaves the depth at zero, so leading closers such as ]]] cannot offset
        // later openers.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

std::optional<Record> parse_json(std::string_view text) {
  if (!within_json_depth(text)) return std::nullopt;
  return vg::parse_record(text);
}

}  // namespace vg::service
