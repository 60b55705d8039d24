#pragma once
// Live trades between friends as rows: who invited whom, the state, each
// side's offer (item ids, at most 12) and whether each side confirmed the
// offers as they stand. While a trade is open the pair's key is set and
// unique, so two friends never hold two open trades at once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vg::service {

enum class WriteResult;

struct LiveTradeRow {
  std::string id;
  std::string invited_by;  // account ids
  std::string invitee;
  std::string status;  // "invited", "active", then "completed", "cancelled" or "declined"
  std::vector<std::string> inviter_offer;
  std::vector<std::string> invitee_offer;
  bool inviter_confirmed = false;
  bool invitee_confirmed = false;
  std::int64_t created_at_ms = 0;
  std::int64_t updated_at_ms = 0;

  bool open() const { return status == "invited" || status == "active"; }
};

// The key two accounts share while a trade between them is open.
std::string live_trade_pair_key(std::string_view a, std::string_view b);

// Reads return nullopt (or an empty list) both for "not there" and for a
// storage failure; the owning transaction's failed() tells them apart.
class LiveTradeRows {
 public:
  virtual ~LiveTradeRows() = default;
  virtual std::optional<LiveTradeRow> trade(std::string_view id) = 0;
  // The account's open trades and those closed since `closed_since_ms`,
  // the open ones first, each group newest first, at most `limit`.
  virtual std::vector<LiveTradeRow> trades_of(std::string_view account_id, std::int64_t closed_since_ms, int limit) = 0;
  // -1 on failure.
  virtual int count_open(std::string_view account_id) = 0;
  // duplicate when the two already hold an open trade.
  virtual WriteResult insert(const LiveTradeRow& row) = 0;
  // Writes the state, the offers, the confirmations and updated_at.
  virtual bool update(const LiveTradeRow& row) = 0;
};

}  // namespace vg::service
