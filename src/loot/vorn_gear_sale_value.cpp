/*
 * Prices a gear item from its rarity, item level and number of distinct affixes. preview()
 * normalises these inputs, picks a price row and returns them with the value; sale_value() takes
 * its result from preview(), so the two cannot disagree. No state is kept between calls.
 */
#include "loot/vorn_gear_sale_value.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>


namespace vg {

namespace {

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::string as_text(const Record& v) { return v.is_string() ? v.get<std::string>() : dump_record(v); }

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

Record VornGearSaleValue::preview(const Record& item) {
  std::string rarity = lower(string_or(item, "rarity", "common"));
  // An unknown rarity keeps this first row, common, and the returned record then names the row
  // used, not the item's own text.
  const Row* row = &ROWS[0];
  for (const auto& r : ROWS)
    if (r.rarity == rarity) row = &r;
  rarity = std::string(row->rarity);

  std::int64_t level = 1;
  if (auto n = get_number(item, "item_level")) {
    // Clamped while still a double, so a huge number cannot overflow the cast: 12.9 gives 12, 0
    // gives 1 and 250 gives 100.
    const double clamped = std::clamp(std::trunc(*n), 1.0, static_cast<double>(MAX_ITEM_LEVEL));
    level = static_cast<std::int64_t>(clamped);
  }

  std::int64_t affixes = 0;
  if (const Record* list = get_array(item, "affixes")) {
    std::vector<std::string> ids;
    for (const auto& affix : *list) {
      const Record* id = find_field(affix, "id");
      if (!id || id->is_null()) continue;
      const std::string text = trimmed(as_text(*id));
      if (text.empty() || std::find(ids.begin(), ids.end(), text) != ids.end()) continue;
      ids.push_back(text);
    }
    affixes = std::min<std::int64_t>(static_cast<std::int64_t>(ids.size()), row->affix_cap);
  }

  // A rare level 10 item with five distinct affixes counts three of them: 40 + 9 * 3 + 3 * 7 = 88.
  const std::int64_t value =
      std::max<std::int64_t>(1, row->base + (level - 1) * row->level_step + affixes * row->affix_value);
  return Record{{"formula_version", FORMULA_VERSION},
                {"rarity", rarity},
                {"item_level", level},
                {"affix_count", affixes},
                {"sale_value", value}};
}

std::int64_t VornGearSaleValue::sale_value(const Record& item) { return preview(item)["sale_value"].get<std::int64_t>(); }

}  // namespace vg
