#pragma once
// The footprint colour of each area ability: the effect layer's telegraphs
// and the controllers' field outlines share it.
#include <string_view>

#include "platform/core/math.h"

namespace vg {

// #b8f0d9 for an id without a row of its own.
Color ability_telegraph_color(std::string_view ability_id);

}  // namespace vg
