/*
 * Checks the price of an item and the inputs it was worked out from by feeding hand-made records
 * to the preview. Items here are partial or malformed on purpose, since the formula must give a
 * price for whatever a profile holds. No catalogue is needed, because rarity, level and affixes
 * are read from the item itself.
 */
#include <gtest/gtest.h>

#include "loot/vorn_gear_sale_value.h"

using namespace vg;

namespace {
Record affixes(std::initializer_list<const char*> ids) {
  Record list = Record::array();
  for (const char* id : ids) list.push_back(Record{{"id", id}, {"value", 1.0}});
  return list;
}
}  // namespace

TEST(GearSaleValue, Formula) {
  struct Case {
    const char* what;
    Record item;
    const char* rarity;
    // Expected after clamping to 1 through 100 and dropping the fraction: 0 gives 1, 250 gives 100
    // and 12.9 gives 12.
    std::int64_t level;
    // Distinct ids after trimming, up to a limit set by the rarity. " a " and "a" count once;
    // blank ids and the bare 4 count not at all.
    std::int64_t counted;
    // The first case adds up as 40 for rare, 14 levels above the first at 3 each and 3 affixes at
    // 7 each: 40 + 42 + 21 = 103.
    std::int64_t value;
  };
  const std::vector<Case> cases = {
      {"rare, shared id, cap 3", {{"rarity", "rare"}, {"item_level", 15}, {"affixes", affixes({"a", "b", "b", "c"})}},
       "rare", 15, 3, 103},
      {"legendary at the top", {{"rarity", "legendary"}, {"item_level", 100},
                                {"affixes", affixes({"a", "b", "c", "d", "e", "f"})}}, "legendary", 100, 5, 1077},
      {"plain common", {{"rarity", "common"}, {"item_level", 1}}, "common", 1, 0, 8},
      {"upper-case rarity", {{"rarity", "Rare"}, {"item_level", 1}}, "rare", 1, 0, 40},
      {"unknown rarity", {{"rarity", "mythic"}, {"item_level", 1}}, "common", 1, 0, 8},
      {"missing everything", Record::object(), "common", 1, 0, 8},
      {"level 0", {{"rarity", "epic"}, {"item_level", 0}}, "epic", 1, 0, 90},
      {"level 250", {{"rarity", "epic"}, {"item_level", 250}}, "epic", 100, 0, 90 + 99 * 5},
      {"level after JSON", {{"rarity", "epic"}, {"item_level", 12.9}}, "epic", 12, 0, 90 + 11 * 5},
      {"affixes not a list", {{"rarity", "rare"}, {"affixes", Record{{"id", "a"}}}}, "rare", 1, 0, 40},
      {"blank ids", {{"rarity", "rare"}, {"affixes", Record{{{"id", "  "}}, {{"id", ""}}, 4, {{"id", " a "}}, {{"id", "a"}}}}},
       "rare", 1, 1, 47},
      {"uncommon with three", {{"rarity", "uncommon"}, {"affixes", affixes({"a", "b", "c"})}}, "uncommon", 1, 2, 26},
  };
  for (const auto& c : cases) {
    const Record p = VornGearSaleValue::preview(c.item);
    EXPECT_EQ(p, (Record{{"formula_version", 1}, {"rarity", c.rarity}, {"item_level", c.level},
                         {"affix_count", c.counted}, {"sale_value", c.value}}))
        << c.what;
  }
}
