/*
 * Stores two-party live trades, one row each, for use within one SQLite transaction. The open_pair
 * column holds a key made from both account ids while a trade is open and NULL afterwards; it
 * enforces one open trade per pair and also serves as the test for "open" in the queries. Each
 * method gets a cached statement from start(), binds, steps and hands it back through finish().
 * The first error sets the shared failed flag, after which start() gives out no more statements.
 */
#include "service/sqlite_live_trade.h"

#include <string>

#include "platform/core/record.h"
#include "service/live_trade_fields.h"
#include "service/service_log.h"
#include "service/storage.h"

namespace vg::service {

// The smaller id goes first, so ("b", "a") and ("a", "b") both give "a|b" and the pair collides
// whoever sent the invitation.
std::string live_trade_pair_key(std::string_view a, std::string_view b) {
  return a < b ? std::string(a) + "|" + std::string(b) : std::string(b) + "|" + std::string(a);
}

const char* live_trade_schema_sql() {
  // SQLite lets a UNIQUE column hold many NULLs, so two accounts can have any number of closed
  // trades beside their one open trade.
  return R"sql(
CREATE TABLE live_trades (
  id TEXT PRIMARY KEY,
  invited_by TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  invitee TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  status TEXT NOT NULL CHECK (status IN ('invited', 'active', 'completed', 'cancelled', 'declined')),
  open_pair TEXT UNIQUE,
  inviter_offer TEXT NOT NULL DEFAULT '[]',
  invitee_offer TEXT NOT NULL DEFAULT '[]',
  inviter_confirmed INTEGER NOT NULL DEFAULT 0,
  invitee_confirmed INTEGER NOT NULL DEFAULT 0,
  created_at_ms INTEGER NOT NULL,
  updated_at_ms INTEGER NOT NULL
);
CREATE INDEX live_trades_by_inviter ON live_trades(invited_by, updated_at_ms);
CREATE INDEX live_trades_by_invitee ON live_trades(invitee, updated_at_ms);
)sql";
}

namespace {

std::string ids_text(const std::vector<std::string>& ids) {
  Record list = Record::array();
  for (const std::string& id : ids) list.push_back(id);
  return dump_record(list);
}

class SqliteLiveTradeRows final : public LiveTradeRows {
 public:
  SqliteLiveTradeRows(sqlite3* db, std::function<sqlite3_stmt*(const char*)> prepare, bool& failed)
      : db_(db), prepare_(std::move(prepare)), failed_(failed) {}

  std::optional<LiveTradeRow> trade(std::string_view id) override {
    static const std::string sql = std::string("SELECT ") + kColumns + " FROM live_trades WHERE id = ?";
    sqlite3_stmt* st = start(sql.c_str());
    // finish() accepts a null statement, so this one exit serves both a failed start and a failed
    // bind.
    if (!st || !bind(st, 1, id)) return finish(st), std::nullopt;
    std::optional<LiveTradeRow> out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) out = read(st);
    else if (rc != SQLITE_DONE) fail("reading a live trade");
    finish(st);
    return out;
  }

  std::vector<LiveTradeRow> trades_of(std::string_view account_id, std::int64_t closed_since_ms, int limit) override {
    // Open trades are listed whatever their age, closed ones only if updated at or after ?2: with
    // ?2 = 1000, a trade last updated at 900 appears only if open. Open trades sort first, so the
    // limit cuts closed ones before them.
    static const std::string sql = std::string("SELECT ") + kColumns +
                                   " FROM live_trades WHERE (invited_by = ?1 OR invitee = ?1) AND "
                                   "(open_pair IS NOT NULL OR updated_at_ms >= ?2) "
                                   "ORDER BY CASE WHEN open_pair IS NULL THEN 1 ELSE 0 END, updated_at_ms DESC, id LIMIT ?3";
    std::vector<LiveTradeRow> out;
    sqlite3_stmt* st = start(sql.c_str());
    if (!st || !bind(st, 1, account_id) || sqlite3_bind_int64(st, 2, closed_since_ms) != SQLITE_OK ||
        sqlite3_bind_int(st, 3, limit) != SQLITE_OK) {
      fail("listing live trades");
      finish(st);
      return out;
    }
    while (true) {
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        fail("listing live trades");
        break;
      }
      out.push_back(read(st));
    }
    finish(st);
    return out;
  }

  int count_open(std::string_view account_id) override {
    sqlite3_stmt* st =
        start("SELECT COUNT(*) FROM live_trades WHERE (invited_by = ?1 OR invitee = ?1) AND open_pair IS NOT NULL");
    // -1 marks a failed count, so an error cannot be mistaken for an account with no open trades.
    int out = -1;
    if (st && bind(st, 1, account_id) && sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int(st, 0);
    else fail("counting live trades");
    finish(st);
    return out;
  }

  WriteResult insert(const LiveTradeRow& r) override {
    sqlite3_stmt* st = start(
        "INSERT INTO live_trades (id, invited_by, invitee, status, open_pair, inviter_offer, invitee_offer, "
        "inviter_confirmed, invitee_confirmed, created_at_ms, updated_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st || !bind_row(st, r)) {
      fail("writing a live trade");
      finish(st);
      return WriteResult::failed;
    }
    const int rc = sqlite3_step(st);
    WriteResult out = WriteResult::ok;
    if (rc != SQLITE_DONE) {
      // The plain result code is the same for every constraint, so the extended one is needed,
      // read before another call on the connection can replace it. A reused id or a pair that
      // already has an open trade gives duplicate and leaves the transaction usable; a broken
      // CHECK or foreign key spoils it.
      const int ext = sqlite3_extended_errcode(db_);
      if (rc == SQLITE_CONSTRAINT && (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)) {
        out = WriteResult::duplicate;
      } else {
        fail("writing a live trade");
        out = WriteResult::failed;
      }
    }
    finish(st);
    return out;
  }

  bool update(const LiveTradeRow& r) override {
    // The two parties and the creation time are not written, so they stay as inserted.
    sqlite3_stmt* st = start(
        "UPDATE live_trades SET status = ?2, open_pair = ?3, inviter_offer = ?4, invitee_offer = ?5, "
        "inviter_confirmed = ?6, invitee_confirmed = ?7, updated_at_ms = ?8 WHERE id = ?1");
    // Recomputed on every update, so the write that closes a trade also sets open_pair to NULL and
    // frees the pair for a new one. Reopening a trade while the pair has another open one breaks
    // the UNIQUE rule, which here fails the transaction instead of reporting a duplicate.
    const std::string pair = r.open() ? live_trade_pair_key(r.invited_by, r.invitee) : std::string();
    const std::string a = ids_text(r.inviter_offer), b = ids_text(r.invitee_offer);
    const bool bound = st && bind(st, 1, r.id) && bind(st, 2, r.status) &&
                       (pair.empty() ? sqlite3_bind_null(st, 3) == SQLITE_OK : bind(st, 3, pair)) && bind(st, 4, a) &&
                       bind(st, 5, b) && sqlite3_bind_int(st, 6, r.inviter_confirmed ? 1 : 0) == SQLITE_OK &&
                       sqlite3_bind_int(st, 7, r.invitee_confirmed ? 1 : 0) == SQLITE_OK &&
                       sqlite3_bind_int64(st, 8, r.updated_at_ms) == SQLITE_OK;
    bool ok = bound && !failed_ && sqlite3_step(st) == SQLITE_DONE;
    if (!ok) fail("updating a live trade");
    finish(st);
    return ok;
  }

 private:
  // read() depends on this order. open_pair is left out because writers derive it from the row
  // itself.
  static constexpr const char* kColumns =
      "id, invited_by, invitee, status, inviter_offer, invitee_offer, inviter_confirmed, invitee_confirmed, "
      "created_at_ms, updated_at_ms";

  static std::string col(sqlite3_stmt* st, int i) {
    const unsigned char* p = sqlite3_column_text(st, i);
    // The byte count is asked for after the text, since fetching the text may convert the value.
    // Using it also keeps text with embedded zero bytes whole.
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
             : std::string();
  }
  static LiveTradeRow read(sqlite3_stmt* st) {
    LiveTradeRow r;
    r.id = col(st, 0);
    r.invited_by = col(st, 1);
    r.invitee = col(st, 2);
    r.status = col(st, 3);
    r.inviter_offer = live_trade_stored_ids(col(st, 4));
    r.invitee_offer = live_trade_stored_ids(col(st, 5));
    r.inviter_confirmed = sqlite3_column_int(st, 6) != 0;
    r.invitee_confirmed = sqlite3_column_int(st, 7) != 0;
    r.created_at_ms = sqlite3_column_int64(st, 8);
    r.updated_at_ms = sqlite3_column_int64(st, 9);
    return r;
  }
  static bool bind(sqlite3_stmt* st, int index, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the text. bind_row() needs this, as its local strings are
    // gone before insert() steps the statement.
    return sqlite3_bind_text(st, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool bind_row(sqlite3_stmt* st, const LiveTradeRow& r) {
    const std::string pair = r.open() ? live_trade_pair_key(r.invited_by, r.invitee) : std::string();
    const std::string a = ids_text(r.inviter_offer), b = ids_text(r.invitee_offer);
    // The positions follow the column list in insert(), which has open_pair fifth; update()
    // numbers its parameters differently and cannot share this.
    return bind(st, 1, r.id) && bind(st, 2, r.invited_by) && bind(st, 3, r.invitee) && bind(st, 4, r.status) &&
           (pair.empty() ? sqlite3_bind_null(st, 5) == SQLITE_OK : bind(st, 5, pair)) && bind(st, 6, a) &&
           bind(st, 7, b) && sqlite3_bind_int(st, 8, r.inviter_confirmed ? 1 : 0) == SQLITE_OK &&
           sqlite3_bind_int(st, 9, r.invitee_confirmed ? 1 : 0) == SQLITE_OK &&
           sqlite3_bind_int64(st, 10, r.created_at_ms) == SQLITE_OK &&
           sqlite3_bind_int64(st, 11, r.updated_at_ms) == SQLITE_OK;
  }
  // A cached statement of the transaction's connection; nullptr (and the
  // transaction spoiled) when it cannot be had or the transaction already failed.
  sqlite3_stmt* start(const char* sql) {
    if (failed_) return nullptr;
    sqlite3_stmt* st = prepare_(sql);
    if (!st) fail("preparing a live trade statement");
    return st;
  }
  static void finish(sqlite3_stmt* st) {
    if (!st) return;
    // The statement is cached and will be used again: without the reset it could keep a read open,
    // and without the clearing old values would stay bound.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  void fail(const char* what) {
    // Only the first error is logged, as later ones tend to follow from it. Call this before
    // finish(), while the connection still holds the message of the failed call.
    if (!failed_) log_line(std::string("storage: ") + what + " failed: " + sqlite3_errmsg(db_));
    failed_ = true;
  }

  sqlite3* db_;
  std::function<sqlite3_stmt*(const char*)> prepare_;
  // A reference to the transaction's own flag, which must outlive this object; errors set
  // elsewhere in the transaction stop this class too.
  bool& failed_;
};

}  // namespace

std::unique_ptr<LiveTradeRows> make_sqlite_live_trade_rows(sqlite3* db,
                                                           std::function<sqlite3_stmt*(const char*)> prepare,
                                                           bool& failed) {
  return std::make_unique<SqliteLiveTradeRows>(db, std::move(prepare), failed);
}

}  // namespace vg::service
