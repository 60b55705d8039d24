/*
 * Stores live trades in the `live_trades` table over one transaction's connection. Callers get the
 * class only through the factory at the end, as a `LiveTradeRows`. Each method binds its values
 * and hands the SQL to `pg::Statements`, which shares the transaction's failed flag, so after one
 * storage error nothing more is sent. A read that comes back empty may therefore mean no row or a
 * failed transaction, and the flag tells which. Offers travel as JSON text in both directions.
 */
#include "service/postgres_live_trade.h"

#include "platform/core/record.h"
#include "service/live_trade_fields.h"
#include "service/postgres_rows.h"

namespace vg::service {
namespace {

// The order is a contract: `row_from` reads these columns by position and `insert` binds $1 to $10
// in the same order. A new column has to be added in all three places, and `open_pair`, which is
// written but not read back, stays after them as $11.
constexpr const char* kColumns =
    "id, invited_by, invitee, status, inviter_offer, invitee_offer, inviter_confirmed, invitee_confirmed, "
    "created_at_ms, updated_at_ms";

// An offer as it is stored: a JSON list of item ids.
std::string ids_text(const std::vector<std::string>& ids) {
  // An empty offer is stored as an empty list, not as NULL, which the column would refuse.
  Record list = Record::array();
  for (const std::string& id : ids) list.push_back(id);
  return dump_record(list);
}

// The pair's key while the trade is open; NULL once it is closed, so any
// number of closed trades of the same two accounts can stand.
std::string open_pair(const LiveTradeRow& r) {
  // The empty string stands for a closed trade here; both writers pass it through `text_or_null`.
  return r.open() ? live_trade_pair_key(r.invited_by, r.invitee) : std::string();
}

class PostgresLiveTradeRows final : public LiveTradeRows {
 public:
  PostgresLiveTradeRows(pg::Connection& c, bool& failed) : s_(c, failed) {}

  std::optional<LiveTradeRow> trade(std::string_view id) override {
    static const std::string sql = std::string("SELECT ") + kColumns + " FROM live_trades WHERE id = $1";
    pg::Params p;
    p.text(id);
    pg::Result r = s_.query(sql.c_str(), p, "reading a live trade");
    if (r.rows() == 0) return std::nullopt;
    return row_from(r, 0);
  }

  // Open trades are returned whatever their age, closed ones only from `closed_since_ms` on. With
  // 1000, a trade closed at 999 is left out, one closed at 1000 is kept, and an open one last
  // touched at 500 is kept too. Open trades sort first, then the newest, so the limit cuts old
  // closed trades before it touches open ones.
  std::vector<LiveTradeRow> trades_of(std::string_view account_id, std::int64_t closed_since_ms, int limit) override {
    static const std::string sql = std::string("SELECT ") + kColumns +
                                   " FROM live_trades WHERE (invited_by = $1 OR invitee = $1) AND "
                                   "(open_pair IS NOT NULL OR updated_at_ms >= $2) "
                                   "ORDER BY CASE WHEN open_pair IS NULL THEN 1 ELSE 0 END, updated_at_ms DESC, "
                                   "id COLLATE \"C\" LIMIT $3";
    pg::Params p;
    p.text(account_id).integer(closed_since_ms).integer(limit);
    pg::Result r = s_.query(sql.c_str(), p, "listing live trades");
    std::vector<LiveTradeRow> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(row_from(r, i));
    return out;
  }

  int count_open(std::string_view account_id) override {
    pg::Params p;
    p.text(account_id);
    pg::Result r = s_.query(
        "SELECT COUNT(*) FROM live_trades WHERE (invited_by = $1 OR invitee = $1) AND open_pair IS NOT NULL", p,
        "counting live trades");
    // -1 keeps a failed count apart from a true zero, so a caller enforcing a limit must test for
    // it first.
    if (s_.failed() || r.rows() == 0) return -1;
    return static_cast<int>(r.integer(0, 0));
  }

  // Answers `duplicate` when the id is taken or when the unique `open_pair` already belongs to
  // another open trade; neither spoils the transaction.
  WriteResult insert(const LiveTradeRow& r) override {
    static const std::string sql =
        std::string("INSERT INTO live_trades (") + kColumns +
        ", open_pair) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) ON CONFLICT DO NOTHING";
    pg::Params p;
    p.text(r.id).text(r.invited_by).text(r.invitee).text(r.status).text(ids_text(r.inviter_offer))
        .text(ids_text(r.invitee_offer)).integer(r.inviter_confirmed ? 1 : 0).integer(r.invitee_confirmed ? 1 : 0)
        .integer(r.created_at_ms).integer(r.updated_at_ms).text_or_null(open_pair(r));
    return s_.insert(sql.c_str(), p, "writing a live trade");
  }

  // The two accounts and the creation time are fixed at insert and not written here. Status and
  // `open_pair` change in one statement, so closing a trade frees the pair at once. Unlike in
  // `insert`, a clash on `open_pair` is a plain error and fails the transaction. True means that
  // no error occurred, not that a row matched.
  bool update(const LiveTradeRow& r) override {
    pg::Params p;
    p.text(r.status).text_or_null(open_pair(r)).text(ids_text(r.inviter_offer)).text(ids_text(r.invitee_offer))
        .integer(r.inviter_confirmed ? 1 : 0).integer(r.invitee_confirmed ? 1 : 0).integer(r.updated_at_ms).text(r.id);
    return s_.write(
        "UPDATE live_trades SET status = $1, open_pair = $2, inviter_offer = $3, invitee_offer = $4, "
        "inviter_confirmed = $5, invitee_confirmed = $6, updated_at_ms = $7 WHERE id = $8",
        p, "updating a live trade");
  }

 private:
  // Positions follow `kColumns`; the confirmations are stored as 0 or 1.
  static LiveTradeRow row_from(const pg::Result& r, int i) {
    LiveTradeRow row;
    row.id = r.text(i, 0);
    row.invited_by = r.text(i, 1);
    row.invitee = r.text(i, 2);
    row.status = r.text(i, 3);
    row.inviter_offer = live_trade_stored_ids(r.text(i, 4));
    row.invitee_offer = live_trade_stored_ids(r.text(i, 5));
    row.inviter_confirmed = r.integer(i, 6) != 0;
    row.invitee_confirmed = r.integer(i, 7) != 0;
    row.created_at_ms = r.integer(i, 8);
    row.updated_at_ms = r.integer(i, 9);
    return row;
  }

  pg::Statements s_;
};

}  // namespace

std::unique_ptr<LiveTradeRows> make_postgres_live_trade_rows(pg::Connection& c, bool& failed) {
  return std::make_unique<PostgresLiveTradeRows>(c, failed);
}

}  // namespace vg::service
