#pragma once
// The one way the service reads JSON from the network: depth-limited, no
// exceptions, numbers and strings checked by the field readers of Record.
#include <optional>
#include <string_view>

#include "platform/core/record.h"

namespace vg::service {

// Every JSON input is refused beyond this nesting depth.
inline constexpr int kMaxJsonDepth = 64;

// True when no array or object in the text nests deeper than max_depth.
// Looks only at brackets outside strings; the text need not be valid JSON.
bool within_json_depth(std::string_view text, int max_depth = kMaxJsonDepth);

// Parses the text when it is valid JSON within the depth limit.
std::optional<Record> parse_json(std::string_view text);

}  // namespace vg::service
