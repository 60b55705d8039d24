/*
 * Finds an ability's colour by scanning a fixed table for the exact id, and falls back to one
 * shared colour when no row matches.
 */
#include "abilities/ability_telegraph_colors.h"

#include <utility>

namespace vg {

Color ability_telegraph_color(std::string_view id) {
  static constexpr std::pair<std::string_view, std::string_view> rows[] = {
      {"thorn_halo", "8fe1bd"},   {"root_pulse", "e5a85f"},    {"spore_field", "bd74df"},
      {"moon_boomerang", "cdb6ff"}, {"vorn_nova", "da72ff"},   {"seed_lance", "a7ec83"},
      {"petal_fan", "f8adbc"},    {"frost_orbit", "9eeaff"},   {"starfall_covenant", "ffe1a6"},
      {"bramble_mine", "bece69"}, {"chain_bolt", "ffed90"},    {"healing_rain", "81eac6"},
      {"gravity_well", "b392ee"}, {"meteor_garden", "ffac72"}, {"sunbeam", "ffe4a1"},
      {"spirit_pack", "95efdc"},  {"time_bloom", "d8bcff"},    {"bloom_burst", "bff095"},
  };
  // The first match wins, so ids must stay unique. The hex text is parsed on each call.
  for (const auto& [key, hex] : rows)
    if (key == id) return Color::hex(hex);
  return Color::hex("b8f0d9");
}

}  // namespace vg
