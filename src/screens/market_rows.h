#pragma once
// What the market shows of a listing, a trade and the selected item: the
// row texts with their defaults, which way a trade goes, and whether an item
// may be put up at all.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/record.h"

namespace vg {

class ProfileStore;

struct MarketRows {
  // Room for the icon tile at the start of each row line.
  static constexpr const char* INDENT = "                     ";
  static constexpr std::int64_t PRICE_MIN = 1;
  static constexpr std::int64_t PRICE_MAX = 1000000;
  static constexpr std::int64_t PRICE_DEFAULT = 100;

  static constexpr const char* NO_LISTABLE = "Select an unequipped item to list.";
  static constexpr const char* NO_OFFERABLE = "Choose an unequipped item in Loadout first.";
  static constexpr const char* LOCKED = "This item is already listed or offered. Cancel that first.";

  static std::string upper(std::string_view text);
  static std::string trimmed(std::string_view text);
  // "", or the text of a string field.
  static std::string text(const Record& record, std::string_view key, std::string_view fallback = "");
  static const Record& item_of(const Record& row, std::string_view key);

  static std::string auction_row_text(const Record& listing);
  // The tall phone layout's form: no indent (the row keeps the icon's room
  // itself) and the source on a line of its own, so its larger text fits.
  static std::string portrait_auction_row_text(const Record& listing);
  static std::string portrait_trade_row_text(const Record& trade, std::string_view device_id);
  static bool is_own(const Record& listing);
  static bool is_incoming(const Record& trade, std::string_view device_id);
  static std::string trade_row_text(const Record& trade, std::string_view device_id);
  // "  •  ASKS FOR <name>" when the trade wants an item of its addressee in return, else "".
  static std::string requested_text(const Record& trade);
  // A price field's value as a whole price in range.
  static std::int64_t price_of(double value);
  // Why this item may not be listed (use == "list") or offered ("offer"); "" when it may:
  // it must be in the inventory, worn by no hero, and neither listed nor offered already.
  static std::string block_reason(const ProfileStore& profile, std::string_view item_id, std::string_view use);
};

}  // namespace vg
