// Friends and friend trades: one operation per service request, each behind
// the identity guard, and the handling of their answers.
#include <set>

#include "loot/profile_store.h"
#include "online/online_client.h"

namespace vg {

namespace {

// Sends friend and trade requests and turns their answers into signals and profile merges. An
// operation first asks _require_account and returns without sending when that refuses. The kind
// string given to _start_request is the one _handle_friends_answer compares and cuts its action
// name from, so a kind must change in both places together. A profile found in a trade answer goes
// through _accept_trade_profile, which either merges it into the shared profile_ or queues a sync
// instead.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  // Text made of blanks alone ends here; going on would call substr with npos as its start, which
  // throws.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Gives listeners an array even when the answer lacks the key or holds another type there, so the
// signals below never carry a missing list.
Record list_copy(const Record& answer, const char* key) {
  const Record* list = get_array(answer, key);
  return list ? *list : Record::array();
}

}  // namespace

// ---------------------------------------------------------------- friends

void OnlineClient::fetch_friends() {
  if (!_require_account("friends", "list")) return;
  _start_request("friends_list", "GET", "/friends");
}

// Blanks around a typed name are cut before sending, so " Ann " goes out as "Ann"; a name of
// blanks alone goes out as an empty string.
void OnlineClient::send_friend_request(const std::string& username) {
  if (!_require_account("friends", "request")) return;
  _start_request("friends_request", "POST", "/friends/request", Record{{"username", trimmed(username)}});
}

// The choice travels as the word "accept" or "decline" in the action field, unlike
// respond_friend_trade, which sends a boolean.
void OnlineClient::respond_friend_request(const std::string& request_id, bool accept) {
  if (!_require_account("friends", "respond")) return;
  _start_request("friends_respond", "POST", "/friends/respond",
                 Record{{"request_id", request_id}, {"action", accept ? "accept" : "decline"}});
}

// One target field carries either form of the name, passed on untouched, so nothing on this side
// tells an account id from a username.
void OnlineClient::remove_friend(const std::string& account_id_or_username) {
  if (!_require_account("friends", "remove")) return;
  _start_request("friends_remove", "POST", "/friends/remove", Record{{"target", account_id_or_username}});
}

// ---------------------------------------------------------------- friend trades

void OnlineClient::fetch_friend_trades() {
  if (!_require_account("friend_trades", "list")) return;
  _start_request("friend_trades_list", "GET", "/friend-trades");
}

void OnlineClient::invite_friend_trade(const std::string& account_id_or_username) {
  if (!_require_account("friend_trades", "invite")) return;
  _start_request("friend_trades_invite", "POST", "/friend-trades/invite", Record{{"target", account_id_or_username}});
}

void OnlineClient::respond_friend_trade(const std::string& trade_id, bool accept) {
  if (!_require_account("friend_trades", "respond")) return;
  _start_request("friend_trades_respond", "POST", "/friend-trades/respond",
                 Record{{"trade_id", trade_id}, {"accept", accept}});
}

// Turns a loose list into distinct, trimmed, non-empty id strings in their first-seen order. For
// example [" a ", "a", null, "b"] becomes ["a", "b"]: the second entry is a duplicate after
// trimming and the null leaves an empty id. Anything but an array gives an empty array.
Record OnlineClient::friend_trade_offer_ids(const Record& item_ids) {
  Record out = Record::array();
  if (!item_ids.is_array()) return out;
  std::set<std::string> seen;
  std::size_t looked = 0;
  for (const Record& entry : item_ids) {
    // The limit counts entries looked at, not ids kept, so duplicates and blanks use it up too and
    // the work stays bounded for a list of any length.
    if (looked++ >= MAX_TRADE_OFFER_ITEMS) break;
    std::string id;
    if (entry.is_string()) {
      id = entry.get<std::string>();
    } else if (!entry.is_null()) {
      // Values that are neither string nor null are kept in their dumped text form, so they can
      // still serve as ids.
      id = dump_record(entry);
    }
    id = trimmed(id);
    // The insert both tests and records the id; it must come after trimming, or "a" and "a " would
    // count as two items.
    if (id.empty() || !seen.insert(id).second) continue;
    out.push_back(id);
  }
  return out;
}

// The list is normalised just before sending. An empty result is still sent, as an empty item_ids
// array.
void OnlineClient::set_friend_trade_offer(const std::string& trade_id, const Record& item_ids) {
  if (!_require_account("friend_trades", "offer")) return;
  _start_request("friend_trades_offer", "POST", "/friend-trades/offer",
                 Record{{"trade_id", trade_id}, {"item_ids", friend_trade_offer_ids(item_ids)}});
}

void OnlineClient::confirm_friend_trade(const std::string& trade_id) {
  if (!_require_account("friend_trades", "confirm")) return;
  _start_request("friend_trades_confirm", "POST", "/friend-trades/confirm", Record{{"trade_id", trade_id}});
}

void OnlineClient::cancel_friend_trade(const std::string& trade_id) {
  if (!_require_account("friend_trades", "cancel")) return;
  _start_request("friend_trades_cancel", "POST", "/friend-trades/cancel", Record{{"trade_id", trade_id}});
}

// ---------------------------------------------------------------- answers

const Record* OnlineClient::own_trade_profile(const Record& profiles, const Record& account,
                                              const std::string& device_id) {
  // The result points into profiles, so it is usable only while that record lives; null means no
  // entry belongs to this player.
  if (!profiles.is_object()) return nullptr;
  std::string account_id = string_or(account, "account_id", "");
  if (account_id.empty()) account_id = string_or(account, "id", "");
  if (!account_id.empty())
    if (const Record* entry = get_object(profiles, account_id)) return entry;
  // Falls back to the device when the account has no id or its id is no key of the map. An empty
  // device id must stop here, since it would equal the "" that string_or gives for entries without
  // the field.
  if (device_id.empty()) return nullptr;
  for (const auto& [key, entry] : profiles.items())
    if (entry.is_object() && string_or(entry, "device_id", "") == device_id) return &entry;
  return nullptr;
}

void OnlineClient::_accept_trade_profile(const Record& profile) {
  // Trade answers are merged without a generation: the profile must name its
  // owner, which the profile store checks.
  if (!profile_ || !profile.is_object() || profile.empty()) return;
  // The order matters: merging changes the profile, so it is tried last, after the identity is
  // known to be restored and no local equipment change is waiting. If one of the three conditions
  // fails, a sync is queued and listeners hear nothing of this profile.
  if (!canonical_identity_ready_ || bool_or(profile_->data(), "equipped_dirty", false) ||
      !profile_->merge_online_profile(profile, -1)) {
    queue_profile_sync();
    return;
  }
  economy_profile_received.emit(profile);
}

bool OnlineClient::_handle_friends_answer(const std::string& kind, const Record& answer) {
  if (kind == "friends_list") {
    // Three lists leave in one signal, so listeners replace friends, incoming and outgoing
    // requests together.
    friends_received.emit(list_copy(answer, "friends"), list_copy(answer, "incoming"), list_copy(answer, "outgoing"));
    friend_action_completed.emit("list", "Friends updated.", true);
    return true;
  }
  if (kind == "friends_request" || kind == "friends_respond" || kind == "friends_remove") {
    // The prefix "friends_" is 8 characters long, so "friends_remove" is reported as "remove".
    friend_action_completed.emit(kind.substr(8), "Friend request updated.", true);
    return true;
  }
  if (kind == "friend_trades_list") {
    // The profile is taken in before the trades are announced, so listeners of the list already
    // find the merged inventory.
    if (const Record* profile = get_object(answer, "profile"); profile && !profile->empty()) _accept_trade_profile(*profile);
    friend_trades_received.emit(list_copy(answer, "trades"));
    friend_trade_action_completed.emit("list", "Live trades updated.", true);
    return true;
  }
  // What remains must be a kind starting with "friend_trades_", 14 characters:
  // "friend_trades_offer" gives "offer". A kind shorter than that would make substr throw.
  const std::string action = kind.substr(14);
  if (const Record* trade = get_object(answer, "trade"); trade && !trade->empty()) friend_trade_changed.emit(*trade);
  if (action == "confirm") {
    const Record* profiles = get_object(answer, "profiles");
    // A filled profiles map takes precedence, and the single profile is read only when the map is
    // missing or empty. A map without an entry for this player merges nothing.
    if (profiles && !profiles->empty()) {
      if (const Record* own = own_trade_profile(*profiles, account_metadata(), _device_id())) _accept_trade_profile(*own);
    } else if (const Record* profile = get_object(answer, "profile"); profile && !profile->empty()) {
      _accept_trade_profile(*profile);
    }
  }
  friend_trade_action_completed.emit(action, "Live trade updated.", true);
  return true;
}

}  // namespace vg
