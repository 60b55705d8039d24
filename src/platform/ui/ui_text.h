#pragma once
// Measuring, wrapping and shortening text through the app's text metrics.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_geometry.h"

namespace vg {

// Without metrics (nothing attached yet) text is estimated at 0.55 em per character.
float ui_text_width(const TextMetrics* metrics, std::string_view text, int size);
float ui_line_height(const TextMetrics* metrics, int size);

// Word wrap at spaces; "\n" always breaks; a word wider than the line is split
// between characters. Never returns an empty list.
std::vector<std::string> ui_wrap_text(const TextMetrics* metrics, std::string_view text, int size, float width);
// The text cut to fit `width`, ending in "…" when something was cut.
std::string ui_ellipsize(const TextMetrics* metrics, std::string_view text, int size, float width);

}  // namespace vg
