/*
 * Decides whether an item agrees with the gear catalogue and, if not, says why in one sentence.
 * refusal() runs its tests from general to specific and returns at the first failure; an empty
 * string means the item passed. Later tests rely on earlier ones, so their order matters.
 */
#include "loot/vorn_item_check.h"

#include <algorithm>

#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"

namespace vg {

namespace {

constexpr std::size_t SHOWN_TEXT = 48;

// A text of the item for a message: cut short, only plain characters.
std::string shown(const Record* value) {
  if (!value || !value->is_string()) return "?";
  std::string out;
  for (const char c : value->get_ref<const std::string&>()) {
    if (out.size() >= SHOWN_TEXT) break;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '.' || c == ' ';
    // Replacement is per byte, so one non-ASCII UTF-8 character shows as several question marks.
    out.push_back(plain ? c : '?');
  }
  return out;
}

}  // namespace

bool VornItemCheck::catalogue_usable() { return VornItemCatalog::usable(); }

std::string VornItemCheck::refusal(const Record& item) {
  if (!catalogue_usable()) return "The gear catalogue is not available.";
  if (!item.is_object()) return "An item must be a map.";
  const Record* base_id = find_field(item, "base_id");
  // A missing or non-text base_id becomes empty here and is refused as unknown below.
  const std::string base = base_id && base_id->is_string() ? base_id->get<std::string>() : std::string();
  if (base.empty() || VornItemFactory::canonical_rarity_for_base(base).empty())
    return "Unknown base item \"" + shown(base_id) + "\".";
  const Record* rarity = find_field(item, "rarity");
  const bool known_rarity =
      rarity && rarity->is_string() &&
      std::any_of(VornItemFactory::RARITIES.begin(), VornItemFactory::RARITIES.end(),
                  [&](const auto& row) { return row.id == rarity->get_ref<const std::string&>(); });
  if (!known_rarity) return "Unknown rarity \"" + shown(rarity) + "\".";
  // Reading the text directly is fine here because known_rarity has established that it is a
  // string. The comparison is exact, including case.
  if (rarity->get_ref<const std::string&>() != VornItemFactory::canonical_rarity_for_base(base))
    return "The rarity \"" + shown(rarity) + "\" is not the rarity of \"" + shown(base_id) + "\".";
  // Tested before the general validation so that a stat out of range gets its own message.
  if (!VornItemFactory::affixes_within_catalogue(item)) return "A stat of the item is outside the range its tier can roll.";
  if (!VornItemFactory::validate_item(item)) return "The item does not match the gear catalogue.";
  return "";
}

}  // namespace vg
