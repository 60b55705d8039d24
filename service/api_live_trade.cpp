// Live trades between friends: one friend invites, the other accepts, both
// put up to 12 of their items on offer, both confirm, and the items change
// hands. Every request acts for the bearer's account alone, and only
// between friends; a body only names the trade, the friend and the items.
//
// The exchange is one write transaction: it checks, for every offered
// item, that its owner still holds it and that it is not worn, listed at
// auction or offered in a direct trade, and only then moves all of them
// and closes the trade. A confirmation that arrives for a completed trade
// (the same request sent again after its answer was lost, or both players
// confirming at once) finds the trade closed and moves nothing a second time.
#include <algorithm>
#include <set>

#include "service/api.h"
#include "service/api_fields.h"
#include "service/live_trade_fields.h"

namespace vg::service {
namespace {

constexpr int kMaxOpenTrades = 10;
constexpr int kListLimit = 20;
// Closed trades stay in the list this long, so the partner sees how it ended.
constexpr std::int64_t kClosedShownMs = 10LL * 60 * 1000;

namespace text {
constexpr const char* kTarget = "The friend to trade with is missing or invalid.";
constexpr const char* kTradeId = "The trade id is missing or invalid.";
constexpr const char* kNotFriends = "Live trades are only possible with friends.";
constexpr const char* kOffline = "That friend is not online.";
constexpr const char* kTooMany = "Too many live trades are open.";
constexpr const char* kAlreadyOpen = "A live trade with this friend is already open.";
constexpr const char* kNoTrade = "This live trade was not found.";
constexpr const char* kClosed = "This live trade is closed.";
constexpr const char* kNotActive = "This live trade has not been accepted yet.";
constexpr const char* kNotInvitee = "Only the invited friend can answer this trade.";
constexpr const char* kAnswer = "Answer a live trade with accept true or false.";
constexpr const char* kItems = "Offer at most 12 items, named by their ids.";
constexpr const char* kNothingOffered = "Nothing is offered yet.";
constexpr const char* kNotOwned = "Item not found in inventory.";
constexpr const char* kOtherTrade = "This item is already offered in another live trade.";
constexpr const char* kItemGone = "An offered item is no longer available. Review both offers again.";
}  // namespace text

std::string shown_name(const Account& account) {
  return account.username.empty() ? account.display_name : account.username;
}

bool takes_part(const LiveTradeRow& row, const std::string& account_id) {
  return row.invited_by == account_id || row.invitee == account_id;
}
std::vector<std::string>& offer_of(LiveTradeRow& row, const std::string& account_id) {
  return row.invited_by == account_id ? row.inviter_offer : row.invitee_offer;
}
bool& confirmed_of(LiveTradeRow& row, const std::string& account_id) {
  return row.invited_by == account_id ? row.inviter_confirmed : row.invitee_confirmed;
}
const std::string& partner_of(const LiveTradeRow& row, const std::string& account_id) {
  return row.invited_by == account_id ? row.invitee : row.invited_by;
}

// The trade as both players see it.
Record trade_record(StorageTransaction& tx, const LiveTradeRow& row) {
  Record out = Record::object();
  out["id"] = row.id;
  out["status"] = row.status;
  out["invited_by"] = row.invited_by;
  out["created_at"] = row.created_at_ms;
  out["updated_at"] = row.updated_at_ms;
  Record participants = Record::array();
  Record offers = Record::object();
  Record confirmed = Record::object();
  for (const auto& [account_id, ids, done] :
       {std::tuple{row.invited_by, &row.inviter_offer, row.inviter_confirmed},
        std::tuple{row.invitee, &row.invitee_offer, row.invitee_confirmed}}) {
    const auto account = tx.account_by_id(account_id);
    participants.push_back(Record{{"account_id", account_id}, {"username", account ? shown_name(*account) : ""}});
    Record items = Record::array();
    for (const std::string& item_id : *ids) {
      if (auto item = tx.economy().item(item_id)) items.push_back(item->body);
    }
    offers[account_id] = std::move(items);
    confirmed[account_id] = done;
  }
  out["participants"] = std::move(participants);
  out["offers"] = std::move(offers);
  out["confirmed"] = std::move(confirmed);
  return out;
}

// The trade `id` when `me` takes part in it; nothing once the refusal is
// given.
std::optional<LiveTradeRow> trade_of(StorageTransaction& tx, const std::string& id, const std::string& me,
                                     Reply& reply) {
  auto row = tx.live_trades().trade(id);
  if (tx.failed()) {
    reply(storage_failure());
    return std::nullopt;
  }
  if (!row || !takes_part(*row, me)) {
    reply(error_answer(404, text::kNoTrade));
    return std::nullopt;
  }
  return row;
}

// Whether the two are still friends; false once the refusal is given.
bool friends_still(StorageTransaction& tx, const std::string& me, const std::string& other, Reply& reply) {
  const bool friends = tx.are_friends(me, other);
  if (tx.failed()) {
    reply(storage_failure());
    return false;
  }
  if (!friends) reply(error_answer(403, text::kNotFriends));
  return friends;
}

// Writes the changed trade, commits and answers with it.
void save_and_answer(StorageTransaction& tx, const LiveTradeRow& row, Reply& reply) {
  if (!tx.live_trades().update(row)) return reply(storage_failure());
  commit_and_answer(tx, Record{{"trade", trade_record(tx, row)}}, reply);
}

}  // namespace

// Why this account may not put the item into a live trade ("" when it may).
std::string Api::live_trade_item_block(StorageTransaction& tx, const EconomyProfileRow& owner,
                                       const std::string& item_id) {
  auto item = tx.economy().item(item_id);
  if (!item || item->owner_id != owner.account_id) return text::kNotOwned;
  return economy_offer_block(tx.economy(), owner, item_id);
}

void Api::live_trade_list(const ApiRequest& request, const Record&, Reply& reply) {
  auto tx = storage_.begin(false);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  const std::int64_t now = unix_ms();
  Record trades = Record::array();
  for (const LiveTradeRow& row : tx->live_trades().trades_of(auth->account.id, now - kClosedShownMs, kListLimit))
    trades.push_back(trade_record(*tx, row));
  Record answer{{"trades", std::move(trades)}};
  if (auto profile = economy_profile_answer(*tx, auth->account)) answer["profile"] = std::move(*profile);
  if (tx->failed()) return reply(storage_failure());
  reply(ok_answer(std::move(answer)));
}

void Api::live_trade_invite(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  const auto target = get_string(body, "target");
  const std::string wanted = target ? fields::trim(*target) : "";
  if (wanted.empty() || wanted.size() > 128) return reply(error_answer(400, text::kTarget));
  const std::string id = new_account_id();
  if (id.rfind("acc-", 0) != 0) return reply(error_answer(500, errors::kInternal));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  const std::string& me = auth->account.id;
  // The target is an account id, else a username.
  std::optional<Account> other = tx->account_by_id(wanted);
  if (!other && !tx->failed()) other = tx->account_by_username(fields::lower_ascii(wanted));
  if (tx->failed()) return reply(storage_failure());
  if (!other || other->id == me) return reply(error_answer(404, text::kNotFriends));
  if (!friends_still(*tx, me, other->id, reply)) return;
  if (!presence_.online(other->id, other->last_seen_s, now / 1000)) return reply(error_answer(409, text::kOffline));

  // Asking again while a trade between the two is open gives that trade.
  for (const LiveTradeRow& row : tx->live_trades().trades_of(me, now, kListLimit)) {
    if (row.open() && partner_of(row, me) == other->id) return reply(ok_answer(Record{{"trade", trade_record(*tx, row)}}));
  }
  for (const std::string& side : {me, other->id}) {
    const int open = tx->live_trades().count_open(side);
    if (open < 0) return reply(storage_failure());
    if (open >= kMaxOpenTrades) return reply(error_answer(409, text::kTooMany));
  }
  LiveTradeRow row;
  row.id = "ltr-" + id.substr(4);
  row.invited_by = me;
  row.invitee = other->id;
  row.status = "invited";
  row.created_at_ms = now;
  row.updated_at_ms = now;
  const WriteResult written = tx->live_trades().insert(row);
  if (written == WriteResult::duplicate) return reply(error_answer(409, text::kAlreadyOpen));
  if (written != WriteResult::ok) return reply(storage_failure());
  Record answer{{"trade", trade_record(*tx, row)}};
  commit_and_answer(*tx, std::move(answer), reply);
}

void Api::live_trade_respond(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  const auto trade_id = fields::plain_id_field(body, "trade_id");
  if (!trade_id) return reply(error_answer(400, text::kTradeId));
  const auto accept = get_bool(body, "accept");
  if (!accept) return reply(error_answer(400, text::kAnswer));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  const std::string& me = auth->account.id;
  auto row = trade_of(*tx, *trade_id, me, reply);
  if (!row) return;
  if (row->invitee != me) return reply(error_answer(403, text::kNotInvitee));
  // The same answer given twice is the same answer.
  if ((*accept && row->status == "active") || (!*accept && row->status == "declined"))
    return reply(ok_answer(Record{{"trade", trade_record(*tx, *row)}}));
  if (row->status != "invited") return reply(error_answer(409, text::kClosed));
  if (*accept && !friends_still(*tx, me, row->invited_by, reply)) return;
  row->status = *accept ? "active" : "declined";
  row->updated_at_ms = now;
  save_and_answer(*tx, *row, reply);
}

void Api::live_trade_offer(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  const auto trade_id = fields::plain_id_field(body, "trade_id");
  if (!trade_id) return reply(error_answer(400, text::kTradeId));
  const auto ids = live_trade_offer_ids(body);
  if (!ids) return reply(error_answer(400, text::kItems));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  const std::string& me = auth->account.id;
  auto row = trade_of(*tx, *trade_id, me, reply);
  if (!row) return;
  if (row->status == "invited") return reply(error_answer(409, text::kNotActive));
  if (row->status != "active") return reply(error_answer(409, text::kClosed));
  if (!friends_still(*tx, me, partner_of(*row, me), reply)) return;

  if (!ids->empty()) {
    auto owner = economy_row_for(*tx, auth->account, now);
    if (!owner) return reply(storage_failure());
    // Items this player has put into their other open trades.
    std::set<std::string> elsewhere;
    for (LiveTradeRow& other : tx->live_trades().trades_of(me, now, kListLimit))
      if (other.open() && other.id != row->id)
        for (const std::string& id : offer_of(other, me)) elsewhere.insert(id);
    for (const std::string& item_id : *ids) {
      const std::string blocked = live_trade_item_block(*tx, *owner, item_id);
      if (tx->failed()) return reply(storage_failure());
      if (!blocked.empty()) return reply(error_answer(409, blocked));
      if (elsewhere.count(item_id)) return reply(error_answer(409, text::kOtherTrade));
    }
  }
  // Any change of an offer asks both players to confirm again.
  offer_of(*row, me) = *ids;
  row->inviter_confirmed = false;
  row->invitee_confirmed = false;
  row->updated_at_ms = now;
  save_and_answer(*tx, *row, reply);
}

void Api::live_trade_confirm(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  const auto trade_id = fields::plain_id_field(body, "trade_id");
  if (!trade_id) return reply(error_answer(400, text::kTradeId));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  const std::string& me = auth->account.id;
  auto row = trade_of(*tx, *trade_id, me, reply);
  if (!row) return;

  auto answer_with_profile = [&](const LiveTradeRow& trade) -> std::optional<Record> {
    Record answer{{"trade", trade_record(*tx, trade)}};
    if (auto profile = economy_profile_answer(*tx, auth->account)) {
      answer["profiles"] = Record{{me, *profile}};
      answer["profile"] = std::move(*profile);
    }
    if (tx->failed()) return std::nullopt;
    return answer;
  };
  // Done already (this confirmation again, or the partner's that came
  // first): the items moved once, and the answer says so again.
  if (row->status == "completed") {
    auto answer = answer_with_profile(*row);
    if (!answer) return reply(storage_failure());
    return reply(ok_answer(std::move(*answer)));
  }
  if (row->status == "invited") return reply(error_answer(409, text::kNotActive));
  if (row->status != "active") return reply(error_answer(409, text::kClosed));
  if (!friends_still(*tx, me, partner_of(*row, me), reply)) return;
  if (row->inviter_offer.empty() && row->invitee_offer.empty())
    return reply(error_answer(409, text::kNothingOffered));

  confirmed_of(*row, me) = true;
  row->updated_at_ms = now;
  if (row->inviter_confirmed && row->invitee_confirmed) {
    // The exchange: every item checked, then all of them moved, or none.
    const auto inviter = tx->account_by_id(row->invited_by);
    const auto invitee = tx->account_by_id(row->invitee);
    if (tx->failed()) return reply(storage_failure());
    if (!inviter || !invitee) return reply(error_answer(409, text::kClosed));
    auto inviter_row = economy_row_for(*tx, *inviter, now);
    auto invitee_row = economy_row_for(*tx, *invitee, now);
    if (!inviter_row || !invitee_row) return reply(storage_failure());
    bool all_free = true;
    for (auto [offer, owner] : {std::pair{&row->inviter_offer, &*inviter_row}, std::pair{&row->invitee_offer, &*invitee_row}}) {
      std::vector<std::string> still_free;
      for (const std::string& item_id : *offer) {
        const std::string blocked = live_trade_item_block(*tx, *owner, item_id);
        if (tx->failed()) return reply(storage_failure());
        if (blocked.empty()) still_free.push_back(item_id);
        else all_free = false;
      }
      *offer = std::move(still_free);
    }
    if (!all_free) {
      // What can no longer move leaves the offers; both look again.
      row->inviter_confirmed = false;
      row->invitee_confirmed = false;
      if (!tx->live_trades().update(*row) || tx->failed() || !tx->commit()) return reply(storage_failure());
      return reply(error_answer(409, text::kItemGone));
    }
    EconomyRows& rows = tx->economy();
    for (const std::string& item_id : row->inviter_offer)
      if (!rows.delete_trades_with_item(item_id) || !rows.set_item_owner(item_id, row->invitee))
        return reply(storage_failure());
    for (const std::string& item_id : row->invitee_offer)
      if (!rows.delete_trades_with_item(item_id) || !rows.set_item_owner(item_id, row->invited_by))
        return reply(storage_failure());
    inviter_row->updated_at_ms = now;
    invitee_row->updated_at_ms = now;
    if (!rows.put_profile(*inviter_row) || !rows.put_profile(*invitee_row)) return reply(storage_failure());
    row->status = "completed";
  }
  if (!tx->live_trades().update(*row)) return reply(storage_failure());
  auto answer = answer_with_profile(*row);
  if (!answer || !tx->commit()) return reply(storage_failure());
  reply(ok_answer(std::move(*answer)));
}

void Api::live_trade_cancel(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  const auto trade_id = fields::plain_id_field(body, "trade_id");
  if (!trade_id) return reply(error_answer(400, text::kTradeId));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  const std::string& me = auth->account.id;
  auto row = trade_of(*tx, *trade_id, me, reply);
  if (!row) return;
  if (row->status == "cancelled" || row->status == "declined")
    return reply(ok_answer(Record{{"trade", trade_record(*tx, *row)}}));
  if (!row->open()) return reply(error_answer(409, text::kClosed));
  row->status = "cancelled";
  row->inviter_confirmed = false;
  row->invitee_confirmed = false;
  row->updated_at_ms = now;
  save_and_answer(*tx, *row, reply);
}

}  // namespace vg::service
