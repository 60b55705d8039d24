/*
 * Holds the economy tables and the typed reads and writes over them: profiles, items, market
 * listings, item trades, sales and boss receipts. Each method prepares a statement, binds its
 * arguments in the order of the placeholders and turns result columns into a row struct by
 * position, so the SQL text and the indexes must change together. Structured values are stored as
 * text and pass through dump_record and object_of. A storage error is recorded in the flag shared
 * with the transaction, so an empty or short result means "nothing there" only while that flag is
 * clear. The rules between calls, such as moving the item when a listing is bought, are left to
 * the caller.
 */
#include "service/sqlite_economy.h"

#include <string>

#include "service/service_log.h"
#include "service/sqlite_rows.h"
#include "service/storage.h"

namespace vg::service {

// With foreign keys enforced, deleting an account takes its profile, listings, trades, sales and
// receipts with it, but its items stay with a NULL owner. An item row cannot be deleted while a
// listing or a trade offer still refers to it.
const char* economy_schema_sql() {
  // The UNIQUE item columns let an item be in at most one listing, be offered in at most one trade
  // and be sold at most once. requested_item_id has no such limit and no foreign key, as '' is its
  // default and many trades may ask for the same item.
  return R"sql(
CREATE TABLE econ_profiles (
  account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL DEFAULT '',
  hero INTEGER NOT NULL DEFAULT 0,
  gold INTEGER NOT NULL DEFAULT 0 CHECK (gold >= 0),
  gold_earned_total INTEGER NOT NULL DEFAULT 0,
  equipped TEXT NOT NULL DEFAULT '{}',
  equipped_revision INTEGER NOT NULL DEFAULT 0,
  dungeon_progress TEXT NOT NULL DEFAULT '{}',
  total_runs INTEGER NOT NULL DEFAULT 0,
  victories INTEGER NOT NULL DEFAULT 0,
  lifetime_kills INTEGER NOT NULL DEFAULT 0,
  lifetime_damage INTEGER NOT NULL DEFAULT 0,
  best_level INTEGER NOT NULL DEFAULT 1,
  longest_run REAL NOT NULL DEFAULT 0,
  updated_at_ms INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX econ_profiles_by_device ON econ_profiles(device_id, updated_at_ms);
CREATE TABLE econ_items (
  item_id TEXT PRIMARY KEY,
  owner_id TEXT REFERENCES accounts(id) ON DELETE SET NULL,
  body TEXT NOT NULL,
  seq INTEGER NOT NULL
);
CREATE INDEX econ_items_by_owner ON econ_items(owner_id, seq);
CREATE INDEX econ_items_by_seq ON econ_items(seq);
CREATE TABLE econ_listings (
  id TEXT PRIMARY KEY,
  item_id TEXT NOT NULL UNIQUE REFERENCES econ_items(item_id),
  seller_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  price INTEGER NOT NULL CHECK (price > 0),
  created_at_ms INTEGER NOT NULL
);
CREATE INDEX econ_listings_newest ON econ_listings(created_at_ms DESC);
CREATE TABLE econ_trades (
  id TEXT PRIMARY KEY,
  from_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  to_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  offered_item_id TEXT NOT NULL UNIQUE REFERENCES econ_items(item_id),
  requested_item_id TEXT NOT NULL DEFAULT '',
  created_at_ms INTEGER NOT NULL
);
CREATE INDEX econ_trades_from ON econ_trades(from_id);
CREATE INDEX econ_trades_to ON econ_trades(to_id);
CREATE INDEX econ_trades_requested ON econ_trades(requested_item_id);
CREATE TABLE econ_sales (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  request_id TEXT NOT NULL,
  item_id TEXT NOT NULL UNIQUE,
  sale_value INTEGER NOT NULL,
  formula_version INTEGER NOT NULL,
  sold_at_ms INTEGER NOT NULL,
  PRIMARY KEY (account_id, request_id)
);
CREATE TABLE econ_boss_receipts (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  receipt_id TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at_ms INTEGER NOT NULL,
  PRIMARY KEY (account_id, receipt_id)
);
)sql";
}

namespace {

// Text that does not parse as an object reads as an empty one, so one bad body does not fail the
// whole read or drop its row from a list.
Record object_of(const std::string& text) {
  auto parsed = parse_object(text);
  return parsed ? std::move(*parsed) : Record::object();
}

// This order is shared by the column indexes in profile() and the bind chain in put_profile(). A
// new column must be added at the same place in all three, with one more placeholder and one more
// line in the update list.
constexpr const char* kProfileColumns =
    "account_id, device_id, hero, gold, gold_earned_total, equipped, equipped_revision, dungeon_progress, "
    "total_runs, victories, lifetime_kills, lifetime_damage, best_level, longest_run, updated_at_ms";

class SqliteEconomyRows final : public EconomyRows, private SqliteRows {
 public:
  SqliteEconomyRows(sqlite3* db, std::function<sqlite3_stmt*(const char*)> prepare, bool& failed)
      : SqliteRows(db, std::move(prepare), failed) {}

  std::optional<EconomyProfileRow> profile(std::string_view account_id) override {
    static const std::string sql = std::string("SELECT ") + kProfileColumns + " FROM econ_profiles WHERE account_id = ?";
    Stmt st = stmt(sql.c_str());
    st.text(account_id);
    // No row and a failed read both end here as nullopt; the transaction's flag tells them apart.
    if (!row(st, "reading an economy profile")) return std::nullopt;
    EconomyProfileRow p;
    p.account_id = st.col_text(0);
    p.device_id = st.col_text(1);
    p.hero = st.col_int(2);
    p.gold = st.col_int(3);
    p.gold_earned_total = st.col_int(4);
    p.equipped = object_of(st.col_text(5));
    p.equipped_revision = st.col_int(6);
    p.dungeon_progress = object_of(st.col_text(7));
    p.total_runs = st.col_int(8);
    p.victories = st.col_int(9);
    p.lifetime_kills = st.col_int(10);
    p.lifetime_damage = st.col_int(11);
    p.best_level = st.col_int(12);
    p.longest_run = st.col_real(13);
    p.updated_at_ms = st.col_int(14);
    return p;
  }

  bool put_profile(const EconomyProfileRow& p) override {
    // An upsert on account_id: a first write inserts, a later one overwrites every other column
    // with the values in `p`. The caller therefore has to pass a complete row, normally one read
    // by profile() and then changed, or the fields it left at their defaults replace the stored
    // ones. A negative gold still breaks the CHECK, since the conflict clause covers only the key.
    static const std::string sql = std::string("INSERT INTO econ_profiles (") + kProfileColumns +
                                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                   "ON CONFLICT(account_id) DO UPDATE SET device_id = excluded.device_id, "
                                   "hero = excluded.hero, gold = excluded.gold, "
                                   "gold_earned_total = excluded.gold_earned_total, equipped = excluded.equipped, "
                                   "equipped_revision = excluded.equipped_revision, "
                                   "dungeon_progress = excluded.dungeon_progress, total_runs = excluded.total_runs, "
                                   "victories = excluded.victories, lifetime_kills = excluded.lifetime_kills, "
                                   "lifetime_damage = excluded.lifetime_damage, best_level = excluded.best_level, "
                                   "longest_run = excluded.longest_run, updated_at_ms = excluded.updated_at_ms";
    Stmt st = stmt(sql.c_str());
    st.text(p.account_id).text(p.device_id).integer(p.hero).integer(p.gold).integer(p.gold_earned_total)
        .text(dump_record(p.equipped)).integer(p.equipped_revision).text(dump_record(p.dungeon_progress))
        .integer(p.total_runs).integer(p.victories).integer(p.lifetime_kills).integer(p.lifetime_damage)
        .integer(p.best_level).real(p.longest_run).integer(p.updated_at_ms);
    return done(st, "writing an economy profile");
  }

  std::optional<std::string> account_for_device(std::string_view device_id) override {
    // Several accounts may have used one device, as device_id is not unique; the profile written
    // last wins. The index on (device_id, updated_at_ms) answers this without a sort.
    Stmt st = stmt("SELECT account_id FROM econ_profiles WHERE device_id = ? ORDER BY updated_at_ms DESC LIMIT 1");
    st.text(device_id);
    if (!row(st, "finding a device's account")) return std::nullopt;
    return st.col_text(0);
  }

  std::vector<EconomyItemRow> items_of(std::string_view account_id) override {
    std::vector<EconomyItemRow> out;
    // seq grows with each insert and each change of owner, so this lists items in the order in
    // which the account got them.
    Stmt st = stmt("SELECT item_id, body FROM econ_items WHERE owner_id = ? ORDER BY seq");
    st.text(account_id);
    while (true) {
      const int rc = st.step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        // The rows read so far are still returned, so a caller must not take the list as complete
        // once the transaction has failed.
        fail("reading items");
        break;
      }
      EconomyItemRow r;
      r.item_id = st.col_text(0);
      r.owner_id = std::string(account_id);
      r.body = object_of(st.col_text(1));
      out.push_back(std::move(r));
    }
    return out;
  }

  std::optional<EconomyItemRow> item(std::string_view item_id) override {
    // An item without an owner is stored as NULL and comes back with an empty owner_id, which
    // spares callers a separate null case.
    Stmt st = stmt("SELECT item_id, COALESCE(owner_id, ''), body FROM econ_items WHERE item_id = ?");
    st.text(item_id);
    if (!row(st, "reading an item")) return std::nullopt;
    EconomyItemRow r;
    r.item_id = st.col_text(0);
    r.owner_id = st.col_text(1);
    r.body = object_of(st.col_text(2));
    return r;
  }

  WriteResult insert_item(const EconomyItemRow& r) override {
    // The next seq is taken inside the statement: 1 for an empty table, 42 when the highest is 41.
    // MAX can use the index on seq, so this does not scan the table.
    Stmt st = stmt(
        "INSERT INTO econ_items (item_id, owner_id, body, seq) "
        "VALUES (?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM econ_items))");
    // An ownerless item needs NULL here, because '' would be checked against accounts as if it
    // were an id.
    st.text(r.item_id).text_or_null(r.owner_id).text(dump_record(r.body));
    return write_result(st.step(), "writing an item");
  }

  bool set_item_owner(std::string_view item_id, std::string_view owner_id) override {
    // A fresh seq puts the item at the end of its new owner's list. With items at 3, 7 and 9,
    // moving the one at 3 gives it 10.
    Stmt st = stmt(
        "UPDATE econ_items SET owner_id = ?, seq = (SELECT COALESCE(MAX(seq), 0) + 1 FROM econ_items) "
        "WHERE item_id = ?");
    st.text_or_null(owner_id).text(item_id);
    // An update that matches no row is still a success to SQLite, so the change count is what
    // reveals an unknown item_id. It has to be read before another write runs on this connection.
    return done(st, "moving an item") && sqlite3_changes(db_) == 1;
  }

  std::vector<ListingRow> newest_listings(int limit) override {
    std::vector<ListingRow> out;
    // The seller's name is the username, or the display name when the username is empty or NULL,
    // or '' when both are missing. The rowid settles the order of listings made in the same
    // millisecond, so the newer insert comes first.
    Stmt st = stmt(
        "SELECT l.id, l.item_id, l.seller_id, COALESCE(NULLIF(a.username, ''), a.display_name, ''), l.price, "
        "l.created_at_ms, i.body FROM econ_listings l JOIN accounts a ON a.id = l.seller_id "
        "JOIN econ_items i ON i.item_id = l.item_id ORDER BY l.created_at_ms DESC, l.rowid DESC LIMIT ?");
    st.integer(limit);
    while (true) {
      const int rc = st.step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        fail("reading listings");
        break;
      }
      ListingRow r;
      r.id = st.col_text(0);
      r.item_id = st.col_text(1);
      r.seller_id = st.col_text(2);
      r.seller_name = st.col_text(3);
      r.price = st.col_int(4);
      r.created_at_ms = st.col_int(5);
      r.item = object_of(st.col_text(6));
      out.push_back(std::move(r));
    }
    return out;
  }

  std::optional<ListingRow> listing(std::string_view listing_id) override {
    // The lookups by id and by item leave seller_name and item unfilled; only newest_listings()
    // joins the tables that hold them.
    return read_listing("SELECT id, item_id, seller_id, price, created_at_ms FROM econ_listings WHERE id = ?",
                        listing_id);
  }
  std::optional<ListingRow> listing_for_item(std::string_view item_id) override {
    // item_id is UNIQUE in this table, so at most one row can match.
    return read_listing("SELECT id, item_id, seller_id, price, created_at_ms FROM econ_listings WHERE item_id = ?",
                        item_id);
  }

  WriteResult insert_listing(const ListingRow& r) override {
    // A second listing for the same item is refused by the UNIQUE item_id, even under a new
    // listing id. seller_name and item are not stored, as they are joined in on reading.
    Stmt st = stmt("INSERT INTO econ_listings (id, item_id, seller_id, price, created_at_ms) VALUES (?, ?, ?, ?, ?)");
    st.text(r.id).text(r.item_id).text(r.seller_id).integer(r.price).integer(r.created_at_ms);
    return write_result(st.step(), "writing a listing");
  }

  bool delete_listing(std::string_view listing_id) override {
    Stmt st = stmt("DELETE FROM econ_listings WHERE id = ?");
    st.text(listing_id);
    // Unlike set_item_owner(), this does not check the change count, so true does not prove that
    // the listing existed.
    return done(st, "removing a listing");
  }

  std::vector<TradeRow> trades_of(std::string_view account_id) override {
    std::vector<TradeRow> out;
    // ?1 stands in both places, so one bind covers trades sent and received. Only the newest 200
    // are returned, and anything that must find an older trade has to look it up by id or by
    // offered item.
    Stmt st = stmt(
        "SELECT id, from_id, to_id, offered_item_id, requested_item_id, created_at_ms FROM econ_trades "
        "WHERE from_id = ?1 OR to_id = ?1 ORDER BY created_at_ms DESC, rowid DESC LIMIT 200");
    st.text(account_id);
    while (true) {
      const int rc = st.step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        fail("reading trades");
        break;
      }
      out.push_back(trade_row(st));
    }
    return out;
  }

  std::optional<TradeRow> trade(std::string_view trade_id) override {
    return read_trade(
        "SELECT id, from_id, to_id, offered_item_id, requested_item_id, created_at_ms FROM econ_trades WHERE id = ?",
        trade_id);
  }
  std::optional<TradeRow> trade_offering(std::string_view item_id) override {
    // Finds the item only on the offered side; a trade that merely requests it is not returned.
    return read_trade(
        "SELECT id, from_id, to_id, offered_item_id, requested_item_id, created_at_ms FROM econ_trades "
        "WHERE offered_item_id = ?",
        item_id);
  }

  WriteResult insert_trade(const TradeRow& r) override {
    Stmt st = stmt(
        "INSERT INTO econ_trades (id, from_id, to_id, offered_item_id, requested_item_id, created_at_ms) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    // requested_item_id is bound as it stands, so '' is stored for a trade that names no requested
    // item, since the column is NOT NULL.
    st.text(r.id).text(r.from_id).text(r.to_id).text(r.offered_item_id).text(r.requested_item_id)
        .integer(r.created_at_ms);
    return write_result(st.step(), "writing a trade");
  }

  bool delete_trade(std::string_view trade_id) override {
    Stmt st = stmt("DELETE FROM econ_trades WHERE id = ?");
    st.text(trade_id);
    return done(st, "removing a trade");
  }

  bool delete_trades_with_item(std::string_view item_id) override {
    // Covers both sides: if an item is offered in one trade and requested in two others, all three
    // rows go.
    Stmt st = stmt("DELETE FROM econ_trades WHERE offered_item_id = ?1 OR requested_item_id = ?1");
    st.text(item_id);
    return done(st, "removing trades");
  }

  std::optional<SaleRow> sale(std::string_view account_id, std::string_view request_id) override {
    // The key is the account together with the request id, so a repeated request can find its
    // first sale and its recorded value, while another account may use the same request id.
    Stmt st = stmt(
        "SELECT account_id, request_id, item_id, sale_value, formula_version, sold_at_ms FROM econ_sales "
        "WHERE account_id = ? AND request_id = ?");
    st.text(account_id).text(request_id);
    if (!row(st, "reading a sale")) return std::nullopt;
    SaleRow r;
    r.account_id = st.col_text(0);
    r.request_id = st.col_text(1);
    r.item_id = st.col_text(2);
    r.sale_value = st.col_int(3);
    r.formula_version = st.col_int(4);
    r.sold_at_ms = st.col_int(5);
    return r;
  }

  WriteResult insert_sale(const SaleRow& r) override {
    // Two keys guard this insert: a repeated (account_id, request_id), and an item_id already sold
    // under any request or account. The item_id here has no foreign key, so a sale record does not
    // depend on the item row still being there.
    Stmt st = stmt(
        "INSERT INTO econ_sales (account_id, request_id, item_id, sale_value, formula_version, sold_at_ms) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    st.text(r.account_id).text(r.request_id).text(r.item_id).integer(r.sale_value).integer(r.formula_version)
        .integer(r.sold_at_ms);
    return write_result(st.step(), "writing a sale");
  }

  Record boss_receipts(std::string_view account_id) override {
    Record out = Record::array();
    // Oldest first, with rowid keeping insertion order among receipts of the same millisecond.
    Stmt st = stmt("SELECT body FROM econ_boss_receipts WHERE account_id = ? ORDER BY created_at_ms, rowid");
    st.text(account_id);
    while (true) {
      const int rc = st.step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        fail("reading boss receipts");
        break;
      }
      out.push_back(object_of(st.col_text(0)));
    }
    return out;
  }

  WriteResult insert_boss_receipt(std::string_view account_id, std::string_view receipt_id, const Record& receipt,
                                  std::int64_t now_ms) override {
    // The primary key stops one account from recording the same receipt twice; a different account
    // can still record that receipt_id.
    Stmt st = stmt("INSERT INTO econ_boss_receipts (account_id, receipt_id, body, created_at_ms) VALUES (?, ?, ?, ?)");
    st.text(account_id).text(receipt_id).text(dump_record(receipt)).integer(now_ms);
    return write_result(st.step(), "writing a boss receipt");
  }

 private:
  // Any query passed in must select id, item_id, seller_id, price and created_at_ms in that order
  // and take a single text key.
  std::optional<ListingRow> read_listing(const char* sql, std::string_view key) {
    Stmt st = stmt(sql);
    st.text(key);
    if (!row(st, "reading a listing")) return std::nullopt;
    ListingRow r;
    r.id = st.col_text(0);
    r.item_id = st.col_text(1);
    r.seller_id = st.col_text(2);
    r.price = st.col_int(3);
    r.created_at_ms = st.col_int(4);
    return r;
  }
  // Shared by trades_of() and read_trade(), so all three trade queries must keep the same six
  // columns in the same order.
  static TradeRow trade_row(const Stmt& st) {
    TradeRow r;
    r.id = st.col_text(0);
    r.from_id = st.col_text(1);
    r.to_id = st.col_text(2);
    r.offered_item_id = st.col_text(3);
    r.requested_item_id = st.col_text(4);
    r.created_at_ms = st.col_int(5);
    return r;
  }
  std::optional<TradeRow> read_trade(const char* sql, std::string_view key) {
    Stmt st = stmt(sql);
    st.text(key);
    if (!row(st, "reading a trade")) return std::nullopt;
    return trade_row(st);
  }
};

}  // namespace

// `failed` is passed by reference so that an error in these rows reaches the transaction that owns
// the flag.
std::unique_ptr<EconomyRows> make_sqlite_economy_rows(sqlite3* db, std::function<sqlite3_stmt*(const char*)> prepare,
                                                      bool& failed) {
  return std::make_unique<SqliteEconomyRows>(db, std::move(prepare), failed);
}

}  // namespace vg::service
