// The market of the online client: the auction house and direct trades.
// Listing an item or offering it in a trade locks it in the local profile
// (it can be neither sold nor equipped); the lists reconcile those locks
// with what the service holds.
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/net/url.h"

namespace vg {

namespace {

// Runs auctions and device-to-device trades against the service and mirrors their state as item
// locks in profile_. Requests pass _require_account first and leave the profile alone; locks are
// set or cleared when _handle_market_answer receives the matching kind. Each lock carries a type,
// "auction" or "trade", and the listing or trade id as its reference, by which it is cleared
// later. Answers that bring a profile hand it to _accept_canonical_profile, and a refusal there
// changes the message of a purchase or accepted trade, not its success.
constexpr const char* DONE = "Request completed.";
constexpr const char* BOUGHT = "Auction purchase complete.";
constexpr const char* TRADED = "Trade completed.";
// The leading blank is needed because this is appended to BOUGHT or TRADED, giving "Trade
// completed. Your armory updates at the next sync."
constexpr const char* LATER = " Your armory updates at the next sync.";

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  // The length counts both ends: for " sw-1" followed by a newline, first is 1 and the last kept
  // index is 4, so 4 - 1 + 1 = 4 characters remain.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A missing field and one of another type both read as "", so callers have a single empty() test;
// a numeric id therefore counts as absent.
std::string text_field(const Record& record, std::string_view key) {
  const Record* value = find_field(record, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

// False means that the guard refused or that the request did not start; true says nothing yet
// about the answer.
bool OnlineClient::fetch_auction() {
  if (!_require_account("economy", "auction_list")) return false;
  return _start_request("auction_list", "GET", "/auction?limit=" + std::to_string(AUCTION_LIST_LIMIT));
}

// The item is not locked here. The lock comes with the auction_sell answer, because the listing id
// it refers to is not known before.
void OnlineClient::create_auction_listing(const std::string& item_id, std::int64_t price) {
  if (!_require_account("economy", "auction_sell")) return;
  _start_request("auction_sell", "POST", "/auction/list",
                 Record{{"device_id", _device_id()}, {"item_id", trimmed(item_id)}, {"price", price}});
}

void OnlineClient::buy_auction_listing(const std::string& listing_id) {
  if (!_require_account("economy", "auction_buy")) return;
  _start_request("auction_buy", "POST", "/auction/buy",
                 Record{{"device_id", _device_id()}, {"listing_id", trimmed(listing_id)}});
}

void OnlineClient::cancel_auction_listing(const std::string& listing_id) {
  if (!_require_account("economy", "auction_cancel")) return;
  _start_request("auction_cancel", "POST", "/auction/cancel",
                 Record{{"device_id", _device_id()}, {"listing_id", trimmed(listing_id)}});
}

void OnlineClient::fetch_trades() {
  if (!_require_account("economy", "trade_list")) return;
  // The device id becomes part of the URL here, not of a JSON body, so it has to be encoded.
  _start_request("trade_list", "GET", "/trades?device_id=" + uri_encode(_device_id()));
}

void OnlineClient::create_trade_offer(const std::string& target_device_id, const std::string& item_id,
                                      const std::string& requested_item_id) {
  if (!_require_account("economy", "trade_create")) return;
  std::string target = trimmed(target_device_id);
  // Lower-cases the letters A to Z and leaves other bytes alone, independent of the locale:
  // "AB-12" becomes "ab-12".
  for (char& c : target)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // A blank requested item is sent as an empty string; the trade_list branch likewise accepts
  // trades that request nothing.
  _start_request("trade_create", "POST", "/trades",
                 Record{{"device_id", _device_id()},
                        {"target_device_id", target},
                        {"item_id", trimmed(item_id)},
                        {"requested_item_id", trimmed(requested_item_id)}});
}

void OnlineClient::accept_trade_offer(const std::string& trade_id) {
  if (!_require_account("economy", "trade_accept")) return;
  _start_request("trade_accept", "POST", "/trades/accept",
                 Record{{"device_id", _device_id()}, {"trade_id", trimmed(trade_id)}});
}

void OnlineClient::cancel_trade_offer(const std::string& trade_id) {
  if (!_require_account("economy", "trade_cancel")) return;
  _start_request("trade_cancel", "POST", "/trades/cancel",
                 Record{{"device_id", _device_id()}, {"trade_id", trimmed(trade_id)}});
}

// Returns true on every path, also for a kind it does not know. Without a profile store the answer
// is dropped before any signal, since the branches below use profile_ unchecked.
bool OnlineClient::_handle_market_answer(const std::string& kind, const Record& answer) {
  if (!profile_) return true;
  const std::int64_t generation = answered_.economy_generation;
  if (kind == "auction_list") {
    const Record* list = get_array(answer, "listings");
    Record rows = list ? *list : Record::array();
    Record own_ids = Record::array();
    for (const Record& row : rows) {
      // Other players' listings are shown but must not lock anything here, and a row without
      // is_own counts as theirs.
      if (!row.is_object() || !bool_or(row, "is_own", false)) continue;
      const std::string id = text_field(row, "id");
      own_ids.push_back(id);
      profile_->set_economy_item_lock(text_field(row, "item_id"), "auction", id);
    }
    // Runs after the loop because it needs the full set of own listing ids; called earlier, it
    // would compare the locks with a partial list.
    profile_->reconcile_economy_locks("auction", own_ids);
    // The rows are moved away, so this has to stay behind the last use of them.
    auction_list_received.emit(std::move(rows));
    return true;
  }
  if (kind == "auction_sell") {
    const Record* listing = get_object(answer, "listing");
    // The service's own listing supplies both ids for the lock. An answer without one still
    // completes the action, but sets no lock.
    if (listing)
      profile_->set_economy_item_lock(text_field(*listing, "item_id"), "auction", text_field(*listing, "id"));
    economy_action_completed.emit(kind, DONE, true);
    return true;
  }
  if (kind == "auction_buy") {
    // A missing or empty buyer profile is no failure: the purchase is reported as complete and
    // nothing is merged.
    if (const Record* profile = get_object(answer, "buyer_profile"); profile && !profile->empty()) {
      if (!_accept_canonical_profile(*profile, generation)) {
        // The purchase is done on the service; the queued sync brings the item.
        economy_action_completed.emit(kind, std::string(BOUGHT) + LATER, true);
        return true;
      }
    }
    economy_action_completed.emit(kind, BOUGHT, true);
    return true;
  }
  if (kind == "auction_cancel") {
    const std::string listing_id = text_field(answer, "listing_id");
    const std::string item_id = text_field(answer, "item_id");
    // With both ids, just that item's lock for this listing is cleared. With the listing id alone,
    // the locks are found by their reference instead, and without a listing id none is touched.
    if (item_id.empty()) {
      if (!listing_id.empty()) profile_->clear_economy_locks_for_reference(listing_id);
    } else if (!listing_id.empty()) {
      profile_->clear_economy_item_lock(item_id, listing_id);
    }
    economy_action_completed.emit(kind, DONE, true);
    return true;
  }
  if (kind == "trade_list") {
    // The profile comes before the locks so that they are set on the updated inventory. Its result
    // is not looked at: the rows are processed and announced either way.
    if (const Record* profile = get_object(answer, "profile"); profile && !profile->empty())
      _accept_canonical_profile(*profile, -1);
    const Record* list = get_array(answer, "trades");
    Record rows = list ? *list : Record::array();
    for (const Record& row : rows) {
      if (!row.is_object()) continue;
      const std::string id = text_field(row, "id");
      // A trade ties up an item on each side: the sender's offered item and, if one is named, the
      // receiver's requested item. A row that asks this device for "x" therefore locks "x" here
      // and leaves the offered item alone.
      if (_is_this_device(text_field(row, "from_device_id")))
        profile_->set_economy_item_lock(text_field(row, "offered_item_id"), "trade", id);
      const std::string requested = text_field(row, "requested_item_id");
      if (_is_this_device(text_field(row, "to_device_id")) && !requested.empty())
        profile_->set_economy_item_lock(requested, "trade", id);
    }
    trade_list_received.emit(std::move(rows));
    return true;
  }
  if (kind == "trade_create") {
    if (const Record* trade = get_object(answer, "trade"))
      profile_->set_economy_item_lock(text_field(*trade, "offered_item_id"), "trade", text_field(*trade, "id"));
    economy_action_completed.emit(kind, DONE, true);
    return true;
  }
  if (kind == "trade_accept") {
    if (const Record* profiles = get_object(answer, "profiles")) {
      for (const auto& [key, profile] : profiles->items()) {
        // The answer may hold the profiles of both sides; entries of another device must not be
        // installed here.
        if (!profile.is_object() || !_is_this_device(text_field(profile, "device_id"))) continue;
        if (!_accept_canonical_profile(profile, generation)) {
          economy_action_completed.emit(kind, std::string(TRADED) + LATER, true);
          return true;
        }
      }
    }
    economy_action_completed.emit(kind, TRADED, true);
    return true;
  }
  if (kind == "trade_cancel") {
    const std::string trade_id = text_field(answer, "trade_id");
    // A trade is released by its id, so the answer need not name the items.
    if (!trade_id.empty()) profile_->clear_economy_locks_for_reference(trade_id);
    economy_action_completed.emit(kind, DONE, true);
    return true;
  }
  return true;
}

}  // namespace vg
