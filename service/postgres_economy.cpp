/*
 * Stores and reads the economy's profiles, items, listings, trades, sales and boss receipts as
 * PostgreSQL rows. A method binds its values in the order of the statement's $ numbers, runs it
 * through s_ with a short label for the operation, and copies the columns out by position. Nested
 * records travel as text, written by dump_record() and read back by object_of(). The class itself
 * takes no lock and opens no transaction: it works on the connection it is given, and the sequence
 * numbers for items rely on the caller holding the storage's write lock.
 */
#include "service/postgres_economy.h"

#include <string>

#include "service/postgres_rows.h"
#include "service/service_log.h"
#include "service/storage.h"

namespace vg::service {
namespace {

// Text that does not parse as an object becomes an empty object, so one bad body does not fail the
// whole read, but the caller cannot tell it from a body that was stored empty.
Record object_of(const std::string& text) {
  auto parsed = parse_object(text);
  return parsed ? std::move(*parsed) : Record::object();
}

// The order is a contract: profile() reads these columns by index and put_profile() binds them by
// position. Indexes count from 0 and parameters from 1, so gold is column 3 in the read and $4 in
// the write. A new column must be added here, in both methods and in the update list; at the end
// it shifts none of the others.
constexpr const char* kProfileColumns =
    "account_id, device_id, hero, gold, gold_earned_total, equipped, equipped_revision, dungeon_progress, "
    "total_runs, victories, lifetime_kills, lifetime_damage, best_level, longest_run, updated_at_ms";

class PostgresEconomyRows final : public EconomyRows {
 public:
  PostgresEconomyRows(pg::Connection& c, bool& failed) : s_(c, failed) {}

  std::optional<EconomyProfileRow> profile(std::string_view account_id) override {
    static const std::string sql = std::string("SELECT ") + kProfileColumns + " FROM econ_profiles WHERE account_id = $1";
    pg::Params p;
    p.text(account_id);
    pg::Result r = s_.query(sql.c_str(), p, "reading an economy profile");
    // A failed statement has no rows either, so an empty answer alone does not prove that the
    // account has no profile.
    if (r.rows() == 0) return std::nullopt;
    EconomyProfileRow row;
    row.account_id = r.text(0, 0);
    row.device_id = r.text(0, 1);
    row.hero = r.integer(0, 2);
    row.gold = r.integer(0, 3);
    row.gold_earned_total = r.integer(0, 4);
    row.equipped = object_of(r.text(0, 5));
    row.equipped_revision = r.integer(0, 6);
    row.dungeon_progress = object_of(r.text(0, 7));
    row.total_runs = r.integer(0, 8);
    row.victories = r.integer(0, 9);
    row.lifetime_kills = r.integer(0, 10);
    row.lifetime_damage = r.integer(0, 11);
    row.best_level = r.integer(0, 12);
    row.longest_run = r.real(0, 13);
    row.updated_at_ms = r.integer(0, 14);
    return row;
  }

  // Inserts the profile or, when the account already has one, overwrites every other column with
  // the value from the row. Nothing is merged or added up, so the caller must pass a complete row:
  // to change the hero of a profile with 500 gold, the row must carry the 500 as well.
  bool put_profile(const EconomyProfileRow& row) override {
    static const std::string sql = std::string("INSERT INTO econ_profiles (") + kProfileColumns +
                                   ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15) "
                                   "ON CONFLICT (account_id) DO UPDATE SET device_id = excluded.device_id, "
                                   "hero = excluded.hero, gold = excluded.gold, "
                                   "gold_earned_total = excluded.gold_earned_total, equipped = excluded.equipped, "
                                   "equipped_revision = excluded.equipped_revision, "
                                   "dungeon_progress = excluded.dungeon_progress, total_runs = excluded.total_runs, "
                                   "victories = excluded.victories, lifetime_kills = excluded.lifetime_kills, "
                                   "lifetime_damage = excluded.lifetime_damage, best_level = excluded.best_level, "
                                   "longest_run = excluded.longest_run, updated_at_ms = excluded.updated_at_ms";
    pg::Params p;
    p.text(row.account_id).text(row.device_id).integer(row.hero).integer(row.gold).integer(row.gold_earned_total)
        .text(dump_record(row.equipped)).integer(row.equipped_revision).text(dump_record(row.dungeon_progress))
        .integer(row.total_runs).integer(row.victories).integer(row.lifetime_kills).integer(row.lifetime_damage)
        .integer(row.best_level).real(row.longest_run).integer(row.updated_at_ms);
    return s_.write(sql.c_str(), p, "writing an economy profile");
  }

  std::optional<std::string> account_for_device(std::string_view device_id) override {
    pg::Params p;
    p.text(device_id);
    // Several profiles may name the same device; the one written with the latest time wins. With
    // profiles updated at 1000 and 2000, the account of the second is returned.
    pg::Result r = s_.query("SELECT account_id FROM econ_profiles WHERE device_id = $1 ORDER BY updated_at_ms DESC LIMIT 1",
                         p, "finding a device's account");
    if (r.rows() == 0) return std::nullopt;
    return r.text(0, 0);
  }

  std::vector<EconomyItemRow> items_of(std::string_view account_id) override {
    pg::Params p;
    p.text(account_id);
    pg::Result r = s_.query("SELECT item_id, body FROM econ_items WHERE owner_id = $1 ORDER BY seq", p, "reading items");
    std::vector<EconomyItemRow> out;
    // The owner is filled in from the argument, since the query already matched on it and does not
    // select it.
    for (int i = 0; i < r.rows(); ++i) out.push_back(EconomyItemRow{r.text(i, 0), std::string(account_id), object_of(r.text(i, 1))});
    return out;
  }

  std::optional<EconomyItemRow> item(std::string_view item_id) override {
    pg::Params p;
    p.text(item_id);
    // An item without an owner holds NULL in the table and comes back with an empty owner_id, the
    // same form insert_item() and set_item_owner() accept for it.
    pg::Result r = s_.query("SELECT item_id, COALESCE(owner_id, ''), body FROM econ_items WHERE item_id = $1", p,
                         "reading an item");
    if (r.rows() == 0) return std::nullopt;
    return EconomyItemRow{r.text(0, 0), r.text(0, 1), object_of(r.text(0, 2))};
  }

  // Writers run one at a time (the storage's write lock), so the next
  // sequence number is the largest plus one, as in the SQLite form.
  WriteResult insert_item(const EconomyItemRow& row) override {
    pg::Params p;
    p.text(row.item_id).text_or_null(row.owner_id).text(dump_record(row.body));
    // COALESCE covers the empty table, where MAX is NULL: the first item gets 1, and after a
    // largest seq of 7 the next gets 8. A duplicate key changes no row instead of raising an
    // error, which inside a PostgreSQL transaction would make the statements after it fail until a
    // rollback.
    return s_.insert(
        "INSERT INTO econ_items (item_id, owner_id, body, seq) "
        "VALUES ($1, $2, $3, (SELECT COALESCE(MAX(seq), 0) + 1 FROM econ_items)) ON CONFLICT DO NOTHING",
        p, "writing an item");
  }

  // Moving an item also gives it a new seq, so it appears last in the new owner's items_of(). With
  // a largest seq of 9 it gets 10, even when it held the 9 itself. An empty owner_id stores NULL,
  // and the item is then in nobody's list.
  bool set_item_owner(std::string_view item_id, std::string_view owner_id) override {
    pg::Params p;
    p.text_or_null(owner_id).text(item_id);
    pg::Result r = s_.query(
        "UPDATE econ_items SET owner_id = $1, seq = (SELECT COALESCE(MAX(seq), 0) + 1 FROM econ_items) "
        "WHERE item_id = $2",
        p, "moving an item");
    // An unknown item_id is no SQL error, it just changes 0 rows; the count turns that into false.
    return !s_.failed() && r.changed() == 1;
  }

  std::vector<ListingRow> newest_listings(int limit) override {
    pg::Params p;
    p.integer(limit);
    // These are inner joins, so a listing whose seller account or item row is gone is left out.
    // The seller's name is the username, or the display name when the username is empty or NULL,
    // or else empty text. For listings created in the same millisecond seq decides the order;
    // insert_listing() leaves that column to the table.
    pg::Result r = s_.query(
        "SELECT l.id, l.item_id, l.seller_id, COALESCE(NULLIF(a.username, ''), a.display_name, ''), l.price, "
        "l.created_at_ms, i.body FROM econ_listings l JOIN accounts a ON a.id = l.seller_id "
        "JOIN econ_items i ON i.item_id = l.item_id ORDER BY l.created_at_ms DESC, l.seq DESC LIMIT $1",
        p, "reading listings");
    std::vector<ListingRow> out;
    for (int i = 0; i < r.rows(); ++i) {
      ListingRow row;
      row.id = r.text(i, 0);
      row.item_id = r.text(i, 1);
      row.seller_id = r.text(i, 2);
      row.seller_name = r.text(i, 3);
      row.price = r.integer(i, 4);
      row.created_at_ms = r.integer(i, 5);
      row.item = object_of(r.text(i, 6));
      out.push_back(std::move(row));
    }
    return out;
  }

  std::optional<ListingRow> listing(std::string_view listing_id) override {
    return read_listing("SELECT id, item_id, seller_id, price, created_at_ms FROM econ_listings WHERE id = $1",
                        listing_id);
  }
  std::optional<ListingRow> listing_for_item(std::string_view item_id) override {
    return read_listing("SELECT id, item_id, seller_id, price, created_at_ms FROM econ_listings WHERE item_id = $1",
                        item_id);
  }

  WriteResult insert_listing(const ListingRow& row) override {
    pg::Params p;
    p.text(row.id).text(row.item_id).text(row.seller_id).integer(row.price).integer(row.created_at_ms);
    // The conflict clause names no column, so a clash on any unique key of the table skips the
    // insert, not just one on id.
    return s_.insert(
        "INSERT INTO econ_listings (id, item_id, seller_id, price, created_at_ms) VALUES ($1, $2, $3, $4, $5) "
        "ON CONFLICT DO NOTHING",
        p, "writing a listing");
  }

  bool delete_listing(std::string_view listing_id) override {
    pg::Params p;
    p.text(listing_id);
    // Deleting an id that does not exist is a successful statement in SQL, and no row count is
    // looked at here, unlike in set_item_owner().
    return s_.write("DELETE FROM econ_listings WHERE id = $1", p, "removing a listing");
  }

  std::vector<TradeRow> trades_of(std::string_view account_id) override {
    pg::Params p;
    p.text(account_id);
    // $1 is bound once and used for both sides, so sent and received trades come in one list. Past
    // 200 trades the oldest are left out, so this is not a complete set to clean up from.
    pg::Result r = s_.query(
        "SELECT id, from_id, to_id, offered_item_id, requested_item_id, created_at_ms FROM econ_trades "
        "WHERE from_id = $1 OR to_id = $1 ORDER BY created_at_ms DESC, seq DESC LIMIT 200",
        p, "reading trades");
    std::vector<TradeRow> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(trade_row(r, i));
    return out;
  }

  std::optional<TradeRow> trade(std::string_view trade_id) override {
    return read_trade(
        "SELECT id, from_id, to_id, offered_item_id, requested_item_id, created_at_ms FROM econ_trades WHERE id = $1",
        trade_id);
  }
  // Looks at the offered side only: an item that is merely requested in a trade is not found here.
  std::optional<TradeRow> trade_offering(std::string_view item_id) override {
    return read_trade(
        "SELECT id, from_id, to_id, offered_item_id, requested_item_id, created_at_ms FROM econ_trades "
        "WHERE offered_item_id = $1",
        item_id);
  }

  WriteResult insert_trade(const TradeRow& row) override {
    pg::Params p;
    p.text(row.id).text(row.from_id).text(row.to_id).text(row.offered_item_id).text(row.requested_item_id)
        .integer(row.created_at_ms);
    return s_.insert(
        "INSERT INTO econ_trades (id, from_id, to_id, offered_item_id, requested_item_id, created_at_ms) "
        "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING",
        p, "writing a trade");
  }

  bool delete_trade(std::string_view trade_id) override {
    pg::Params p;
    p.text(trade_id);
    return s_.write("DELETE FROM econ_trades WHERE id = $1", p, "removing a trade");
  }

  // Covers both sides of a trade, unlike trade_offering(): an item offered in one trade and
  // requested in two others takes all three rows with it.
  bool delete_trades_with_item(std::string_view item_id) override {
    pg::Params p;
    p.text(item_id);
    return s_.write("DELETE FROM econ_trades WHERE offered_item_id = $1 OR requested_item_id = $1", p, "removing trades");
  }

  std::optional<SaleRow> sale(std::string_view account_id, std::string_view request_id) override {
    pg::Params p;
    p.text(account_id).text(request_id);
    // The account is part of the key, so a request_id that another account used does not match. A
    // caller can look up a repeated request here and answer with the sale_value stored the first
    // time.
    pg::Result r = s_.query(
        "SELECT account_id, request_id, item_id, sale_value, formula_version, sold_at_ms FROM econ_sales "
        "WHERE account_id = $1 AND request_id = $2",
        p, "reading a sale");
    if (r.rows() == 0) return std::nullopt;
    // Filled by position, so the SELECT list must keep the order of SaleRow's fields.
    return SaleRow{r.text(0, 0), r.text(0, 1), r.text(0, 2), r.integer(0, 3), r.integer(0, 4), r.integer(0, 5)};
  }

  WriteResult insert_sale(const SaleRow& row) override {
    pg::Params p;
    p.text(row.account_id).text(row.request_id).text(row.item_id).integer(row.sale_value).integer(row.formula_version)
        .integer(row.sold_at_ms);
    return s_.insert(
        "INSERT INTO econ_sales (account_id, request_id, item_id, sale_value, formula_version, sold_at_ms) "
        "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING",
        p, "writing a sale");
  }

  Record boss_receipts(std::string_view account_id) override {
    pg::Params p;
    p.text(account_id);
    pg::Result r = s_.query("SELECT body FROM econ_boss_receipts WHERE account_id = $1 ORDER BY created_at_ms, seq", p,
                         "reading boss receipts");
    // Starts as an array, so an account without receipts gets an empty array rather than null. A
    // body that does not parse still adds an empty object, which keeps one entry per row, oldest
    // first.
    Record out = Record::array();
    for (int i = 0; i < r.rows(); ++i) out.push_back(object_of(r.text(i, 0)));
    return out;
  }

  WriteResult insert_boss_receipt(std::string_view account_id, std::string_view receipt_id, const Record& receipt,
                                  std::int64_t now_ms) override {
    pg::Params p;
    p.text(account_id).text(receipt_id).text(dump_record(receipt)).integer(now_ms);
    return s_.insert(
        "INSERT INTO econ_boss_receipts (account_id, receipt_id, body, created_at_ms) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT DO NOTHING",
        p, "writing a boss receipt");
  }

 private:
  // Shared by the lookups by id and by item. Both statements must select the same five columns in
  // this order. seller_name and item are not read and keep their defaults; newest_listings() is
  // the method that fills them.
  std::optional<ListingRow> read_listing(const char* sql, std::string_view key) {
    pg::Params p;
    p.text(key);
    pg::Result r = s_.query(sql, p, "reading a listing");
    if (r.rows() == 0) return std::nullopt;
    ListingRow row;
    row.id = r.text(0, 0);
    row.item_id = r.text(0, 1);
    row.seller_id = r.text(0, 2);
    row.price = r.integer(0, 3);
    row.created_at_ms = r.integer(0, 4);
    return row;
  }
  // Three SELECT lists depend on this order. The first five columns are all text, so two swapped
  // ids would still compile and run, and the trade would come back with its sides or items
  // exchanged.
  static TradeRow trade_row(const pg::Result& r, int i) {
    return TradeRow{r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4), r.integer(i, 5)};
  }
  std::optional<TradeRow> read_trade(const char* sql, std::string_view key) {
    pg::Params p;
    p.text(key);
    pg::Result r = s_.query(sql, p, "reading a trade");
    if (r.rows() == 0) return std::nullopt;
    return trade_row(r, 0);
  }

  pg::Statements s_;
};

}  // namespace

// The connection and the failure flag are passed on by reference and stay the caller's; the
// returned object does not take the connection over.
std::unique_ptr<EconomyRows> make_postgres_economy_rows(pg::Connection& c, bool& failed) {
  return std::make_unique<PostgresEconomyRows>(c, failed);
}

}  // namespace vg::service
