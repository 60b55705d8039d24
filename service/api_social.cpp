// Friends: the list with presence, requests by username, answers to them and
// removal. Every request acts for the account of its bearer token alone; ids
// and names in a body only say whom the request is about. Live trades with
// friends are in api_live_trade.cpp.
#include <algorithm>

#include "service/api.h"
#include "service/api_fields.h"

namespace vg::service {
namespace {

// Answers the friend calls by reading and writing friendship and request rows, one storage
// transaction per call. The calls that write first check the sign-in and the body, then begin a
// write transaction and authenticate again inside it, so checks and writes rest on the same state.
// An early return leaves without commit(), which is how a refused call changes nothing. A request
// turns into a friendship either when its addressee accepts it or when the addressee asks back.
constexpr int kMaxFriends = 200;
// Checked before a request is inserted and also used as the read limit of the list, as kMaxFriends
// is for friends. Raising the check alone would cut the list short.
constexpr int kMaxOutgoingRequests = 50;
// Bounds only what is listed. Nothing here refuses a request because its addressee has many
// waiting.
constexpr int kMaxIncomingListed = 100;

// The message is the same for every outcome, so the status word is what tells them apart:
// "requested", "friends", "declined" or "removed".
Record updated(std::string_view status) {
  Record out = Record::object();
  out["ok"] = true;
  out["status"] = std::string(status);
  out["message"] = "Friend request updated.";
  return out;
}

// An account without a username is shown by its display name: username "" with display name "Ann"
// gives both fields as "Ann". An empty display name leaves its field out.
Record person(const std::string& account_id, const std::string& username, const std::string& display_name) {
  Record out = Record::object();
  out["account_id"] = account_id;
  out["username"] = username.empty() ? display_name : username;
  if (!display_name.empty()) out["display_name"] = display_name;
  return out;
}

// Borrows the random part of a fresh account id: "acc-" and 32 digits become "fr-" and the same 32
// digits. When the random source failed the id is empty, the prefix test fails too, and the caller
// must treat the empty result as an error.
std::string new_request_id() {
  std::string id = new_account_id();
  if (id.rfind("acc-", 0) != 0) return {};
  return "fr-" + id.substr(4);
}

}  // namespace

void Api::friends_list(const ApiRequest& request, const Record&, Reply& reply) {
  auto tx = storage_.begin(false);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  // A reference into auth, so auth has to stay alive as long as me is used.
  const std::string& me = auth->account.id;
  const auto friends = tx->friends_of(me, kMaxFriends);
  const auto incoming = tx->incoming_friend_requests(me, kMaxIncomingListed);
  const auto outgoing = tx->outgoing_friend_requests(me, kMaxOutgoingRequests);
  // One check covers the three reads above; without it a failed read could pass for an empty list.
  if (tx->failed()) return reply(storage_failure());
  // Presence is judged in whole seconds, the unit of last_seen_s, while created_at below stays in
  // milliseconds.
  const std::int64_t now_s = unix_ms() / 1000;

  Record out = Record::object();
  out["friends"] = Record::array();
  for (const FriendRow& f : friends) {
    Record row = person(f.account_id, f.username, f.display_name);
    row["online"] = presence_.online(f.account_id, f.last_seen_s, now_s);
    out["friends"].push_back(std::move(row));
  }
  out["incoming"] = Record::array();
  for (const FriendRequestRow& r : incoming) {
    Record row = Record::object();
    row["id"] = r.id;
    // The other_ names belong to the far side of the request: its sender here, its addressee in
    // the outgoing list.
    row["from"] = person(r.from_account, r.other_username, r.other_display_name);
    row["created_at"] = r.created_at_ms;
    out["incoming"].push_back(std::move(row));
  }
  out["outgoing"] = Record::array();
  for (const FriendRequestRow& r : outgoing) {
    Record row = Record::object();
    row["id"] = r.id;
    row["to"] = person(r.to_account, r.other_username, r.other_display_name);
    row["created_at"] = r.created_at_ms;
    out["outgoing"].push_back(std::move(row));
  }
  reply(ok_answer(std::move(out)));
}

void Api::friends_request(const ApiRequest& request, const Record& body, Reply& reply) {
  // Comes before the body is looked at and before a write transaction is opened, so a caller who
  // is not signed in costs neither.
  if (!signed_in(request, reply)) return;
  const auto username = fields::username(body);
  if (!username) return reply(error_answer(400, errors::kUsername));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  const std::string& me = auth->account.id;
  // The lookup uses the lower-case form, so "Bob" and "bob" find the same account.
  const auto target = tx->account_by_username(fields::lower_ascii(*username));
  if (tx->failed()) return reply(storage_failure());
  // A player whose kind is not "account" gets the same answer as a name nobody has.
  if (!target || target->kind != "account") return reply(error_answer(404, errors::kNoSuchPlayer));
  if (target->id == me) return reply(error_answer(400, errors::kFriendSelf));
  const bool friends = tx->are_friends(me, target->id);
  // A false from are_friends may also mean that the read failed, so this is settled before the
  // value is used.
  if (tx->failed()) return reply(storage_failure());
  if (friends) return reply(error_answer(409, errors::kAlreadyFriends));

  // They asked first: asking back is saying yes.
  const auto theirs = tx->friend_request_between(target->id, me);
  const auto mine = tx->friend_request_between(me, target->id);
  if (tx->failed()) return reply(storage_failure());
  // Repeating an open request succeeds without writing. It stands before the limit checks, so the
  // repeat works even when the caller's lists are full.
  if (mine) return reply(ok_answer(updated("requested")));
  const int my_friends = tx->count_friends(me);
  // A negative count is a storage failure, not a number of friends. With 199 friends the call goes
  // on, with 200 it is refused.
  if (my_friends < 0) return reply(storage_failure());
  if (my_friends >= kMaxFriends) return reply(error_answer(409, errors::kFriendListFull));
  if (theirs) {
    // A friendship adds an entry to both lists, so the other side needs room as well.
    const int their_friends = tx->count_friends(target->id);
    if (their_friends < 0) return reply(storage_failure());
    if (their_friends >= kMaxFriends) return reply(error_answer(409, errors::kFriendListFull));
    // The chain stops at the first failure and so before commit(): the friendship and the removal
    // of the answered request land together or not at all.
    if (!tx->insert_friendship(me, target->id, now) || !tx->delete_friend_request(theirs->id) || !tx->commit())
      return reply(storage_failure());
    return reply(ok_answer(updated("friends")));
  }
  const int waiting = tx->count_outgoing_friend_requests(me);
  if (waiting < 0) return reply(storage_failure());
  if (waiting >= kMaxOutgoingRequests) return reply(error_answer(409, errors::kTooManyRequests));
  FriendRequestRow row;
  row.id = new_request_id();
  if (row.id.empty()) return reply(error_answer(500, errors::kInternal));
  row.from_account = me;
  row.to_account = target->id;
  row.created_at_ms = now;
  const WriteResult written = tx->insert_friend_request(row);
  // The same request made twice at once: the first one stands.
  if (written == WriteResult::duplicate) return reply(ok_answer(updated("requested")));
  if (written != WriteResult::ok || !tx->commit()) return reply(storage_failure());
  Record out = updated("requested");
  out["request_id"] = row.id;
  reply(ok_answer(std::move(out)));
}

void Api::friends_respond(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  const auto id = fields::printable_id(body, "request_id");
  if (!id) return reply(error_answer(400, errors::kRequestId));
  const auto action = get_string(body, "action");
  // Only these two words pass, so below anything that is not "accept" is a decline.
  if (!action || (*action != "accept" && *action != "decline")) return reply(error_answer(400, errors::kRequestAction));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  const std::string& me = auth->account.id;
  const auto row = tx->friend_request(*id);
  if (tx->failed()) return reply(storage_failure());
  // Only its addressee answers a request; anyone else is told it is not there.
  if (!row || row->to_account != me) return reply(error_answer(404, errors::kNoSuchRequest));
  if (*action == "accept") {
    // Both sides need room for one more friend. A decline skips this, so a player with a full list
    // can still turn requests down.
    for (const std::string& side : {me, row->from_account}) {
      const int count = tx->count_friends(side);
      if (count < 0) return reply(storage_failure());
      if (count >= kMaxFriends) return reply(error_answer(409, errors::kFriendListFull));
    }
    if (!tx->insert_friendship(me, row->from_account, now)) return reply(storage_failure());
    // A request the other way is answered by this too.
    if (const auto back = tx->friend_request_between(me, row->from_account)) {
      if (!tx->delete_friend_request(back->id)) return reply(storage_failure());
    }
  }
  // The failed() test also catches a failed lookup of the reverse request above, which would
  // otherwise look as if there were none.
  if (!tx->delete_friend_request(row->id) || tx->failed() || !tx->commit()) return reply(storage_failure());
  reply(ok_answer(updated(*action == "accept" ? "friends" : "declined")));
}

void Api::friends_remove(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  const auto target = fields::printable_id(body, "target");
  if (!target) return reply(error_answer(400, errors::kTarget));

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  const std::string& me = auth->account.id;
  // The target is an account id, else a username.
  std::optional<Account> other = tx->account_by_id(*target);
  // The name is tried only when the id lookup worked and found nobody; after a storage failure a
  // second lookup would prove nothing.
  if (!other && !tx->failed()) other = tx->account_by_username(fields::lower_ascii(*target));
  if (tx->failed()) return reply(storage_failure());
  // An unknown player, the caller and someone with no tie to the caller all get the same answer.
  if (!other || other->id == me) return reply(error_answer(404, errors::kNotFriends));
  const bool friends = tx->are_friends(me, other->id);
  // Looks only for the caller's own request to the other player. One that came from them is left
  // alone and is answered through friends_respond.
  const auto pending = tx->friend_request_between(me, other->id);
  if (tx->failed()) return reply(storage_failure());
  if (!friends && !pending) return reply(error_answer(404, errors::kNotFriends));
  if (friends && !tx->delete_friendship(me, other->id)) return reply(storage_failure());
  // Removing someone who has not answered yet takes the request back.
  if (pending && !tx->delete_friend_request(pending->id)) return reply(storage_failure());
  if (!tx->commit()) return reply(storage_failure());
  reply(ok_answer(updated("removed")));
}

}  // namespace vg::service
