#pragma once
// Whether an item is one this game can make: its base in the gear catalogue,
// the rarity its base carries, and every stat inside what its tier can roll.
// The game judges the items of its profile with it, and the online service
// the items it takes in: one library both link, so they never judge apart.
#include <string>

#include "platform/core/record.h"

namespace vg {

class VornItemCheck {
 public:
  // Why the item is refused, as the player may read it; "" for an item of
  // the catalogue. Without a usable catalogue every item is refused.
  static std::string refusal(const Record& item);
  // The catalogue in place can judge items (loaded lazily from the resource folder).
  static bool catalogue_usable();
};

}  // namespace vg
