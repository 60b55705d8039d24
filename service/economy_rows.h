#pragma once
// The economy as rows: each account's server profile (gold, equipment with
// its revision, progress and lifetime counters), items with an owner,
// auction listings, direct trades, gear sales keyed by their request id and
// boss reward receipts. A move of an item or of gold is a few of these
// calls inside one storage transaction, so its checks and its writes commit
// together or not at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/record.h"

namespace vg::service {

enum class WriteResult;

struct EconomyProfileRow {
  std::string account_id;
  std::string device_id;  // the identity's economy owner id, lower case
  std::int64_t hero = 0;
  std::int64_t gold = 0;
  std::int64_t gold_earned_total = 0;
  Record equipped = Record::object();
  std::int64_t equipped_revision = 0;
  Record dungeon_progress = Record::object();
  std::int64_t total_runs = 0;
  std::int64_t victories = 0;
  std::int64_t lifetime_kills = 0;
  std::int64_t lifetime_damage = 0;
  std::int64_t best_level = 1;
  double longest_run = 0.0;
  std::int64_t updated_at_ms = 0;
};

struct EconomyItemRow {
  std::string item_id;
  std::string owner_id;  // "" once sold: the row stays so the id is never minted again
  Record body = Record::object();
};

struct ListingRow {
  std::string id;
  std::string item_id;
  std::string seller_id;
  std::string seller_name;  // filled by reads
  std::int64_t price = 0;
  std::int64_t created_at_ms = 0;
  Record item = Record::object();  // filled by newest_listings
};

struct TradeRow {
  std::string id;
  std::string from_id;
  std::string to_id;
  std::string offered_item_id;
  std::string requested_item_id;  // "" for a gift
  std::int64_t created_at_ms = 0;
};

struct SaleRow {
  std::string account_id;
  std::string request_id;
  std::string item_id;
  std::int64_t sale_value = 0;
  std::int64_t formula_version = 1;
  std::int64_t sold_at_ms = 0;
};

// Reads return nullopt (or an empty list) both for "not there" and for a
// storage failure; the owning transaction's failed() tells them apart.
class EconomyRows {
 public:
  virtual ~EconomyRows() = default;

  virtual std::optional<EconomyProfileRow> profile(std::string_view account_id) = 0;
  virtual bool put_profile(const EconomyProfileRow& row) = 0;
  // The account whose economy owner id this is (the most recently written one).
  virtual std::optional<std::string> account_for_device(std::string_view device_id) = 0;

  // The account's items in the order they came to it.
  virtual std::vector<EconomyItemRow> items_of(std::string_view account_id) = 0;
  virtual std::optional<EconomyItemRow> item(std::string_view item_id) = 0;
  // duplicate when the id was ever known.
  virtual WriteResult insert_item(const EconomyItemRow& row) = 0;
  // Gives the item to `owner_id` ("" = sold) and puts it last in the new owner's order.
  virtual bool set_item_owner(std::string_view item_id, std::string_view owner_id) = 0;

  virtual std::vector<ListingRow> newest_listings(int limit) = 0;
  virtual std::optional<ListingRow> listing(std::string_view listing_id) = 0;
  virtual std::optional<ListingRow> listing_for_item(std::string_view item_id) = 0;
  virtual WriteResult insert_listing(const ListingRow& row) = 0;
  virtual bool delete_listing(std::string_view listing_id) = 0;

  virtual std::vector<TradeRow> trades_of(std::string_view account_id) = 0;
  virtual std::optional<TradeRow> trade(std::string_view trade_id) = 0;
  virtual std::optional<TradeRow> trade_offering(std::string_view item_id) = 0;
  virtual WriteResult insert_trade(const TradeRow& row) = 0;
  virtual bool delete_trade(std::string_view trade_id) = 0;
  // Trades that offer or ask for the item (they can no longer be accepted).
  virtual bool delete_trades_with_item(std::string_view item_id) = 0;

  virtual std::optional<SaleRow> sale(std::string_view account_id, std::string_view request_id) = 0;
  // duplicate when the request id (for the account) or the item was already sold.
  virtual WriteResult insert_sale(const SaleRow& row) = 0;

  virtual Record boss_receipts(std::string_view account_id) = 0;
  virtual WriteResult insert_boss_receipt(std::string_view account_id, std::string_view receipt_id,
                                          const Record& receipt, std::int64_t now_ms) = 0;
};

}  // namespace vg::service
