/*
 * Turns raw market records into the texts and decisions the market screen shows, without keeping
 * any state. The row text methods read fields through text and item_of, which replace missing or
 * wrongly typed data with defaults, so a malformed record still gives a readable row. price_of and
 * block_reason do the checks made before an item is listed or offered.
 */
#include "screens/market_rows.h"

#include <cctype>
#include <cmath>

#include "loot/profile_store.h"

namespace vg {

std::string MarketRows::upper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, which a plain char of a UTF-8 name can hold, hence
  // the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string MarketRows::trimmed(std::string_view text) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // For "  ab " first is 2 and the last non-blank is at 3, so 3 - 2 + 1 = 2 characters are kept.
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string MarketRows::text(const Record& record, std::string_view key, std::string_view fallback) {
  const Record* value = record.is_object() ? find_field(record, key) : nullptr;
  // An empty string counts as missing, so the fallback replaces it too.
  if (value && value->is_string() && !value->get_ref<const std::string&>().empty()) return value->get<std::string>();
  return std::string(fallback);
}

const Record& MarketRows::item_of(const Record& row, std::string_view key) {
  // Static because the method returns a reference, which must stay valid after the call.
  static const Record none = Record::object();
  const Record* item = row.is_object() ? find_field(row, key) : nullptr;
  return item && item->is_object() ? *item : none;
}

std::string MarketRows::auction_row_text(const Record& listing) {
  const Record& item = item_of(listing, "item");
  // A listing that is no object, or whose price get_int does not deliver, is shown with a price of
  // 0.
  const std::int64_t price = listing.is_object() ? get_int(listing, "price", 0, PRICE_MAX).value_or(0) : 0;
  const std::string source = text(item, "source_name");
  std::string out = std::string(INDENT) + text(item, "name", "Unknown item") + "  \u2022  " + std::to_string(price) +
                    " GOLD\n" + INDENT + "SELLER " + upper(text(listing, "seller_name", "Wanderer"));
  if (!source.empty()) out += "  \u2022  DROPPED BY " + upper(source);
  // Indented like the other lines, clear of the icon tile.
  if (is_own(listing)) out += std::string("\n") + INDENT + "YOUR LISTING \u2014 CLICK TO CANCEL";
  return out;
}

std::string MarketRows::portrait_auction_row_text(const Record& listing) {
  const Record& item = item_of(listing, "item");
  const std::int64_t price = listing.is_object() ? get_int(listing, "price", 0, PRICE_MAX).value_or(0) : 0;
  const std::string source = text(item, "source_name");
  std::string out = text(item, "name", "Unknown item") + "  \u2022  " + std::to_string(price) + " GOLD\nSELLER " +
                    upper(text(listing, "seller_name", "Wanderer"));
  if (!source.empty()) out += "\nDROPPED BY " + upper(source);
  if (is_own(listing)) out += "\nYOUR LISTING \u2014 CLICK TO CANCEL";
  return out;
}

std::string MarketRows::requested_text(const Record& trade) {
  const Record& wanted = item_of(trade, "requested_item");
  if (!wanted.empty()) return "  \u2022  ASKS FOR " + text(wanted, "name", "an item");
  // The trade may name the wanted item by ID alone; it is then announced without a name.
  return text(trade, "requested_item_id").empty() ? "" : "  \u2022  ASKS FOR an item";
}

std::string MarketRows::portrait_trade_row_text(const Record& trade, std::string_view device_id) {
  return std::string(is_incoming(trade, device_id) ? "INCOMING" : "OUTGOING") + "  \u2022  " +
         upper(text(trade, "from_name", "Wanderer")) + "\n" + text(item_of(trade, "offered_item"), "name", "item") +
         requested_text(trade);
}

bool MarketRows::is_own(const Record& listing) { return listing.is_object() && bool_or(listing, "is_own", false); }

bool MarketRows::is_incoming(const Record& trade, std::string_view device_id) {
  // Without a device ID no trade is incoming, even one whose own to_device_id is missing and reads
  // as "".
  return !device_id.empty() && text(trade, "to_device_id") == device_id;
}

std::string MarketRows::trade_row_text(const Record& trade, std::string_view device_id) {
  return std::string(INDENT) + (is_incoming(trade, device_id) ? "INCOMING" : "OUTGOING") + "  \u2022  " +
         upper(text(trade, "from_name", "Wanderer")) + "\n" + INDENT +
         text(item_of(trade, "offered_item"), "name", "item") + requested_text(trade);
}

std::int64_t MarketRows::price_of(double value) {
  if (!std::isfinite(value)) return PRICE_DEFAULT;
  // Rounding precedes the range checks, and those precede the cast, which is undefined for a
  // double beyond the integer's range. So 0.4 rounds to 0 and becomes 1, 2.5 becomes 3, and NaN
  // has already left as 100.
  const double rounded = std::round(value);
  if (rounded < static_cast<double>(PRICE_MIN)) return PRICE_MIN;
  if (rounded > static_cast<double>(PRICE_MAX)) return PRICE_MAX;
  return static_cast<std::int64_t>(rounded);
}

std::string MarketRows::block_reason(const ProfileStore& profile, std::string_view item_id, std::string_view use) {
  const char* unusable = use == "list" ? NO_LISTABLE : NO_OFFERABLE;
  if (item_id.empty() || profile.find_item(item_id).empty()) return unusable;
  const std::string reason = profile.gear_sale_block_reason(item_id);
  if (reason.empty()) return "";
  // The store's reason is matched by its exact wording. If that sentence changes there, equipped
  // items get the LOCKED text instead.
  return reason == "Equipped items cannot be sold." ? unusable : LOCKED;
}

}  // namespace vg
