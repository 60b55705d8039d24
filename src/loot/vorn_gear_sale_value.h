#pragma once
// The fixed gold value of a gear item: rarity, item level and counted affixes.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/record.h"

namespace vg {

class VornGearSaleValue {
 public:
  static constexpr int FORMULA_VERSION = 1;
  static constexpr std::int64_t MAX_ITEM_LEVEL = 100;

  struct Row {
    std::string_view rarity;
    std::int64_t base;
    std::int64_t level_step;
    std::int64_t affix_value;
    std::int64_t affix_cap;
  };
  static constexpr std::array<Row, 5> ROWS = {{
      {"common", 8, 1, 2, 1},
      {"uncommon", 18, 2, 4, 2},
      {"rare", 40, 3, 7, 3},
      {"epic", 90, 5, 11, 4},
      {"legendary", 200, 8, 17, 5},
  }};

  // {formula_version, rarity, item_level, affix_count, sale_value}. Reads only the item.
  static Record preview(const Record& item);
  static std::int64_t sale_value(const Record& item);
};

}  // namespace vg
