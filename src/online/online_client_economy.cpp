// The economy of the online client: the profile sync with its queue, its
// automatic check and spacing, the acceptance of server profiles that come
// with other answers, the reward barrier's hold on merges, and the gear sale
// with its preview and retry-safe request id. Market answers (auction,
// trades) live in online_client_market.cpp.
#include <algorithm>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/core/secure_random.h"
#include "platform/net/url.h"

namespace vg {

namespace {

constexpr const char* SYNCED = "Armory synced with this device.";
constexpr const char* EQUIPMENT_CONFLICT = "Equipment changed on another device. Choose your loadout again.";
constexpr const char* REWARD_SAVE_PENDING = "Your boss rewards are secured. The inventory save is pending; retrying\u2026";
constexpr const char* CHOOSE_ITEM = "Choose an item first.";
constexpr const char* SOLD_LATER = " Your armory updates at the next sync.";

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  // A text of blanks only returns empty here, so the search for the last character below always
  // finds one. For "  ab " first is 2 and last is 3, which gives a length of 2.
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Changes only the letters A to Z and does not depend on the locale; bytes of other characters
// pass through as they are.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string sold_message(std::int64_t value) { return "Gear sold for " + std::to_string(value) + " gold."; }

}  // namespace

// ---------------------------------------------------------------- body and fingerprint

Record OnlineClient::_economy_sync_body(const std::string& player_name) const {
  // Without a profile the result is an empty object, not null.
  Record body = Record::object();
  if (!profile_) return body;
  const Record& d = profile_->data();
  body["device_id"] = profile_->device_id();
  body["name"] = player_name;
  body["hero"] = std::clamp<std::int64_t>(profile_->selected_hero(), 0, 1);
  // Only items the service has not yet confirmed are uploaded. With a, b and c on the device and a
  // and b in canonical_inventory_, just c is sent. An item without a string id cannot be matched
  // and is sent each time.
  Record fresh = Record::array();
  if (const Record* inventory = get_array(d, "inventory")) {
    for (const Record& item : *inventory) {
      const Record* id = item.is_object() ? find_field(item, "id") : nullptr;
      if (id && id->is_string() && canonical_inventory_.count(id->get_ref<const std::string&>())) continue;
      fresh.push_back(item);
    }
  }
  body["inventory"] = std::move(fresh);
  // A missing total, or one that whole() does not accept, is sent as 0, so the field is present in
  // the body either way.
  body["gold_earned_total"] = ProfileStore::whole(find_field(d, "gold_earned_total")).value_or(0);
  body["equipped"] = d.value("equipped", Record::object());
  body["equipped_revision"] = ProfileStore::whole(find_field(d, "equipped_revision")).value_or(0);
  body["dungeon_progress"] = d.value("dungeon_progress", Record::object());
  for (const char* key : {"total_runs", "victories", "lifetime_kills", "lifetime_damage", "best_level"})
    body[key] = ProfileStore::whole(find_field(d, key)).value_or(0);
  body["longest_run"] = number_or(d, "longest_run", 0.0);
  // Sales made on this device alone travel with each sync until _handle_sync_answer acknowledges
  // those the service lists.
  body["pending_gear_sales"] = profile_->pending_gear_sales();
  return body;
}

// The dumped sync body serves as the fingerprint, so whatever would change the upload changes it,
// canonical_inventory_ included. The name is read from the account store, not from sync_economy's
// argument, so two fingerprints always compare the same source. Without a profile it is empty,
// which equals the cleared last_synced_fingerprint_ and queues nothing.
std::string OnlineClient::_profile_fingerprint() const {
  if (!profile_) return "";
  return dump_record(_economy_sync_body(string_or(account_store_->account_metadata(), "username", "")));
}

std::unordered_set<std::string> OnlineClient::_canonical_ids_of(const Record& profile) {
  std::unordered_set<std::string> ids;
  if (const Record* inventory = get_array(profile, "inventory")) {
    ids.reserve(inventory->size());
    for (const Record& item : *inventory)
      if (const Record* id = item.is_object() ? find_field(item, "id") : nullptr; id && id->is_string())
        ids.insert(id->get<std::string>());
  }
  return ids;
}

// Replaces the whole set. Ids missing from the new profile are forgotten, and such an item still
// on the device is uploaded again.
void OnlineClient::_remember_canonical_inventory(const Record& profile) { canonical_inventory_ = _canonical_ids_of(profile); }

// True once a server profile was accepted in this run, or when the stored profile carries the
// migration flag. The gear sale uses it offline to tell a device-only inventory from one the
// service keeps.
bool OnlineClient::_economy_identity_confirmed() const {
  if (economy_confirmed_) return true;
  return profile_ && bool_or(profile_->data(), "economy_auth_migrated", false);
}

// Blanks and letter case in the incoming id do not matter, and either the device id or the
// profile's economy owner counts as a match. An empty id matches nothing.
bool OnlineClient::_is_this_device(const std::string& device_id) const {
  if (!profile_ || device_id.empty()) return false;
  const std::string id = lower(trimmed(device_id));
  return id == lower(profile_->device_id()) || id == profile_->economy_owner();
}

// ---------------------------------------------------------------- identity

void OnlineClient::_on_economy_identity_installed(const Record& profile) {
  _remember_canonical_inventory(profile);
  // Set together with the confirmed ids, so sales made offline from now on are refused instead of
  // being settled on the device.
  economy_confirmed_ = true;
  queue_profile_sync();
  _defer([this] { _try_pending_profile_sync(); });
}

void OnlineClient::_on_economy_signed_out() {
  // Nothing of the old owner may shape the next one's uploads: a leftover id would keep an item
  // out of the sync body. reward_barrier_epoch_ is not reset, because it only counts upward and an
  // old request must not match it by chance. A pending sync needs no clearing, since
  // _try_pending_profile_sync drops it when there is no identity.
  canonical_inventory_.clear();
  economy_confirmed_ = false;
  last_synced_fingerprint_.clear();
  economy_item_id_.clear();
  economy_request_id_.clear();
  reward_barrier_open_ = false;
  reward_barrier_receipt_id_.clear();
}

// ---------------------------------------------------------------- queue and timers

bool OnlineClient::queue_profile_sync() {
  if (!has_online_identity()) return false;
  // Only marks the wish to sync; the request is started by _try_pending_profile_sync.
  // sync_not_before_msec_ is not touched, so the spacing still holds however often this is called.
  profile_sync_pending_ = true;
  auto_sync_timer_ = 0.0;
  return true;
}

void OnlineClient::_update_economy(double dt) {
  // 10. The automatic check.
  if (canonical_identity_ready_) {
    if (!has_online_identity()) {
      // Without an identity the timer is held at the full interval, so the countdown starts only
      // when one is present.
      auto_sync_timer_ = AUTO_PROFILE_SYNC_INTERVAL;
    } else {
      auto_sync_timer_ -= dt;
      if (auto_sync_timer_ <= 0) {
        auto_sync_timer_ = AUTO_PROFILE_SYNC_INTERVAL;
        if (_profile_fingerprint() != last_synced_fingerprint_) queue_profile_sync();
      }
    }
  }
  // 11. The pending sync.
  _try_pending_profile_sync();
}

void OnlineClient::_try_pending_profile_sync() {
  if (!canonical_identity_ready_) return;
  // The barrier is open but the receipt has not arrived. A sync sent now would go without the
  // reward, so it waits for request_boss_reward_sync to supply the id.
  if (reward_barrier_open_ && reward_barrier_receipt_id_.empty()) return;
  if (!profile_sync_pending_) return;
  if (!has_online_identity()) {
    // The wish is dropped, not kept: installing an identity queues a new sync.
    profile_sync_pending_ = false;
    return;
  }
  // The pending mark stays set on this return and on the spacing test below, so the next frame
  // tries again.
  if (!can_use_online() || _busy()) return;
  const std::int64_t now = clock_.monotonic_ms();
  if (now < sync_not_before_msec_) return;
  // Cleared before the start, so that a change queued while the request is in flight can set it
  // anew. A start that fails sets it back.
  profile_sync_pending_ = false;
  if (!sync_economy(string_or(account_store_->account_metadata(), "username", ""))) {
    profile_sync_pending_ = true;
    // Without this delay a refused start would be repeated, and its message emitted, on each
    // frame.
    sync_not_before_msec_ = now + PROFILE_SYNC_MIN_INTERVAL_MSEC;
  }
}

// ---------------------------------------------------------------- sync and fetch

bool OnlineClient::sync_economy(const std::string& player_name) {
  // This guard, the spacing test and the missing profile return false silently; the account guard
  // and _start_request report their refusals.
  if (!canonical_identity_ready_) return false;
  if (!_require_account("economy", "economy_sync")) return false;
  const std::int64_t now = clock_.monotonic_ms();
  if (now < sync_not_before_msec_) return false;
  if (!profile_) return false;
  const Record body = _economy_sync_body(player_name);
  // Taken before sending, from the same profile state as the body, so a later difference means the
  // device changed while the request was in flight.
  const std::string fingerprint = _profile_fingerprint();
  if (!_start_request("economy_sync", "POST", "/profile/sync", body)) return false;
  // Must follow _start_request, which fills tracking_ for the new request; values written earlier
  // would not belong to it. _handle_sync_answer compares both with the state at the time of the
  // answer.
  tracking_.profile_fingerprint = fingerprint;
  tracking_.barrier_epoch = reward_barrier_epoch_;
  sync_not_before_msec_ = now + PROFILE_SYNC_MIN_INTERVAL_MSEC;
  return true;
}

void OnlineClient::fetch_economy_profile() {
  if (!_require_account("economy", "economy_profile")) return;
  // The id is encoded so that its characters cannot alter the query. The result is not needed,
  // because a refused start has already been reported.
  _start_request("economy_profile", "GET", "/profile?device_id=" + uri_encode(_device_id()));
}

// Takes a server profile that came inside another answer, such as a gear sale's. False means
// nothing was merged and a sync was queued to bring the same state later, so the caller must not
// treat the profile as applied.
bool OnlineClient::_accept_canonical_profile(const Record& profile, std::int64_t expected_generation) {
  // The merge stands last in the chain, so it is tried only when nothing forbids it. An open
  // barrier still waits for its own sync, and a dirty loadout has not been uploaded yet and would
  // be overwritten.
  const bool taken = !reward_barrier_open_ && canonical_identity_ready_ && profile_ &&
                     !bool_or(profile_->data(), "equipped_dirty", false) &&
                     profile_->merge_online_profile_saving_in_background(profile, expected_generation);
  if (!taken) {
    queue_profile_sync();
    return false;
  }
  _remember_canonical_inventory(profile);
  economy_confirmed_ = true;
  economy_profile_received.emit(profile);
  return true;
}

// The result goes up to the dispatcher, where false keeps the online status line from being shown.
// Economy kinds not named here are left to the market handler.
bool OnlineClient::_handle_economy_answer(const std::string& kind, const Record& answer) {
  if (kind == "economy_sync" || kind == "economy_profile") return _handle_sync_answer(kind, answer);
  if (kind == "gear_sale_preview" || kind == "gear_sale") return _handle_gear_sale_answer(kind, answer);
  return _handle_market_answer(kind, answer);
}

bool OnlineClient::_handle_sync_answer(const std::string& kind, const Record& answer) {
  const Tracking& captured = answered_;
  const bool sync = kind == "economy_sync";
  // 1.
  if (!canonical_identity_ready_ || !profile_) return false;
  const bool dirty = bool_or(profile_->data(), "equipped_dirty", false);
  // 2.
  if (!sync && dirty) {
    // A fetched profile would overwrite the loadout changed on this device, so the change is
    // uploaded first and the fetched one is discarded.
    queue_profile_sync();
    return false;
  }
  // 3.
  const bool equipped_applied = bool_or(answer, "equipped_applied", false);
  // The loadout was still unsaved on the service and this sync did not apply it. The profile is
  // merged all the same, and the player is told to choose again at the end.
  const bool conflict = sync && !equipped_applied && dirty;
  const bool barrier = reward_barrier_open_;
  // A sync counts for the reward only if it was sent after the receipt arrived. Opening the
  // barrier raises the epoch from 4 to 5 and the receipt raises it to 6, so an answer to a sync
  // sent at 5 is held and one sent at 6 passes.
  const bool fresh_reward_sync =
      sync && captured.barrier_epoch == reward_barrier_epoch_ && !reward_barrier_receipt_id_.empty();
  // An item gained or a loadout changed since sending makes the fingerprints differ. Merging this
  // older answer could undo that change, so it is held and a new sync carries it.
  const bool local_change =
      sync && !captured.profile_fingerprint.empty() && captured.profile_fingerprint != _profile_fingerprint();
  const Record* profile = get_object(answer, "profile");
  // 4. Held: the device changed meanwhile, or the barrier waits for a newer sync.
  if ((barrier && !fresh_reward_sync) || local_change) {
    // The answer is held, yet the service has already applied the loadout it received. Its
    // revision is taken over, otherwise the next upload would carry an outdated one.
    if (local_change && equipped_applied && dirty && profile)
      if (auto revision = get_int(*profile, "equipped_revision", 0, ProfileStore::MAX_WHOLE))
        profile_->advance_equipped_revision_after_sync(*revision);
    profile_sync_pending_ = true;
    // Zero lifts the spacing, so the replacement sync may start at the next try instead of waiting
    // out the interval.
    sync_not_before_msec_ = 0;
    return false;
  }
  // 5. Refused.
  // The frame never waits for the disk: the save is written in the background.
  // The answer's inventory is moved into the profile, not copied; its ids
  // are taken first.
  Record* owned = nullptr;
  // Finds the same profile through the writable pointer set by the dispatcher. If answer_owned_ is
  // not this very record, owned stays null and the profile is copied instead of moved.
  if (profile && answer_owned_ == &answer)
    if (auto it = answer_owned_->find("profile"); it != answer_owned_->end() && &*it == profile) owned = &*it;
  std::unordered_set<std::string> ids;
  if (profile) ids = _canonical_ids_of(*profile);
  // A missing or empty profile counts as refused. The generation captured at sending goes along,
  // so the store can compare it with its current owner.
  const bool merged = profile && !profile->empty() &&
                      (owned ? profile_->merge_online_profile_saving_in_background(std::move(*owned),
                                                                                    captured.economy_generation)
                             : profile_->merge_online_profile_saving_in_background(*profile, captured.economy_generation));
  if (!merged) {
    profile_sync_pending_ = true;
    sync_not_before_msec_ = clock_.monotonic_ms() + PROFILE_SYNC_REFUSED_RETRY_MSEC;
    // Only an open barrier is worth a message here, as the player is waiting for the reward; other
    // refusals retry quietly.
    if (barrier) economy_action_completed.emit("economy_sync", REWARD_SAVE_PENDING, false);
    return false;
  }
  // 6-7.
  canonical_inventory_ = std::move(ids);
  economy_confirmed_ = true;
  // An open barrier at this point means the sync was sent after the receipt, since older ones were
  // held above. The reward is therefore in the merged profile and the hold can end.
  if (reward_barrier_open_) {
    reward_barrier_open_ = false;
    reward_barrier_receipt_id_.clear();
  }
  // 8.
  if (sync)
    if (const Record* sales = get_array(answer, "gear_sales")) profile_->acknowledge_gear_sales(*sales, true);
  // 9.
  if (sync) {
    // Computed anew after the merge, the replaced ids and the acknowledged sales, because each of
    // them changes the sync body. The fingerprint captured at sending would look like a fresh
    // local change at the next automatic check.
    last_synced_fingerprint_ = _profile_fingerprint();
    profile_sync_pending_ = false;
    sync_not_before_msec_ = clock_.monotonic_ms() + PROFILE_SYNC_MIN_INTERVAL_MSEC;
  }
  // 10-11.
  // Its inventory was moved into the local profile: the listeners (none reads
  // it) are not handed a second copy of it.
  economy_profile_received.emit(*profile);
  // Both outcomes return true, since the profile was merged; a conflict only changes the message
  // and its success flag.
  if (conflict) {
    economy_action_completed.emit(kind, EQUIPMENT_CONFLICT, false);
  } else {
    economy_action_completed.emit(kind, SYNCED, true);
  }
  return true;
}

void OnlineClient::_on_economy_request_failed(const std::string& kind) {
  if (kind == "economy_sync") {
    // The lost upload is queued again, but both the spacing and the automatic check wait out the
    // backoff. The constant is in milliseconds and the timer in seconds, so 30000 would become
    // 30.0. A failed economy_profile changes nothing here.
    profile_sync_pending_ = true;
    sync_not_before_msec_ = clock_.monotonic_ms() + PROFILE_SYNC_FAILURE_BACKOFF_MSEC;
    auto_sync_timer_ = PROFILE_SYNC_FAILURE_BACKOFF_MSEC / 1000.0;
  } else if (kind == "gear_sale" || kind == "gear_sale_preview") {
    // The failure was reported with the ids in flight; a sale's durable
    // request stays in the profile for the retry.
    economy_item_id_.clear();
    economy_request_id_.clear();
  }
}

// ---------------------------------------------------------------- reward barrier

void OnlineClient::begin_boss_reward_barrier(const std::string&) {
  reward_barrier_open_ = true;
  reward_barrier_receipt_id_.clear();
  // Makes a sync already in flight too old to close the barrier, since it captured the earlier
  // epoch.
  ++reward_barrier_epoch_;
}

bool OnlineClient::request_boss_reward_sync(const Record& receipt) {
  const std::string id = trimmed(string_or(receipt, "id", ""));
  if (!reward_barrier_open_ || id.empty()) return false;
  // Kept even when the missing identity makes the call return false below. The sync queued once an
  // identity is installed then finds the id and is no longer held back.
  reward_barrier_receipt_id_ = id;
  // Only a sync started from here on can carry the reward.
  ++reward_barrier_epoch_;
  if (!has_online_identity()) return false;
  profile_sync_pending_ = true;
  // The reward does not wait for the normal spacing between syncs.
  sync_not_before_msec_ = 0;
  return true;
}

// ---------------------------------------------------------------- gear sale

bool OnlineClient::request_gear_sale_preview(const std::string& item_id_in) {
  const std::string item_id = trimmed(item_id_in);
  if (item_id.empty()) {
    gear_sale_preview_received.emit(
        Record{{"ok", false}, {"can_sell", false}, {"item_id", ""}, {"reason", CHOOSE_ITEM}});
    return false;
  }
  if (!profile_) {
    gear_sale_preview_received.emit(
        Record{{"ok", false}, {"can_sell", false}, {"item_id", item_id}, {"reason", "Item not found in inventory."}});
    return false;
  }
  Record local = profile_->get_gear_sale_preview(item_id);
  // The device decides alone when there is no identity, or when it is offline and no service
  // inventory was ever confirmed for this profile.
  const bool local_only = !has_online_identity() || (!can_use_online() && !_economy_identity_confirmed());
  if (local_only) {
    gear_sale_preview_received.emit(local);
    return true;
  }
  if (!can_use_online()) {
    // Offline with a confirmed inventory, a sellable item keeps its local details but cannot be
    // sold until the connection is back. A preview that failed locally keeps its own reason.
    if (bool_or(local, "ok", false)) {
      local["can_sell"] = false;
      local["reason"] = RECONNECT_TO_SELL;
    }
    gear_sale_preview_received.emit(local);
    return true;
  }
  // Set before the start, because a refused start reports the failure with this id.
  economy_item_id_ = item_id;
  economy_request_id_.clear();
  if (!_start_request("gear_sale_preview", "POST", "/inventory/sell/preview",
                      Record{{"device_id", profile_->device_id()}, {"item_id", item_id}})) {
    economy_item_id_.clear();
    return false;
  }
  return true;
}

// Returns the request id when the sale was made on the device or sent to the service, and an empty
// string otherwise. A returned id does not mean the service has agreed; that comes with
// gear_sale_completed or the action signal.
std::string OnlineClient::sell_gear(const std::string& item_id_in, const std::string& request_id_in) {
  const std::string item_id = trimmed(item_id_in);
  if (item_id.empty()) {
    gear_sale_completed.emit(Record{{"ok", false}, {"item_id", ""}, {"reason", CHOOSE_ITEM}});
    return "";
  }
  if (!profile_) {
    gear_sale_completed.emit(Record{{"ok", false}, {"item_id", item_id}, {"reason", "Item not found in inventory."}});
    return "";
  }
  // 2. The request id.
  std::string id = trimmed(request_id_in);
  // The id is sought in order: the caller's, the one saved in the profile, the one remembered in
  // this run, and last a new random one. A repeated attempt thus reuses its earlier id and does
  // not look like a second sale.
  if (id.empty()) id = profile_->online_gear_sale_request(item_id);
  if (id.empty()) {
    const auto remembered = remembered_sale_requests_.find(item_id);
    if (remembered != remembered_sale_requests_.end()) id = remembered->second;
  }
  if (id.empty()) id = secure_hex(16);
  // 3. A sale of this device alone, reported to the service later.
  const bool local_only = !has_online_identity() || (!can_use_online() && !_economy_identity_confirmed());
  if (local_only) {
    const Record result = profile_->sell_gear_local(item_id, id);
    const bool ok = bool_or(result, "ok", false);
    std::string message = string_or(result, "reason", "");
    // The result has no text for success, so it is built from the value: 120 gives "Gear sold for
    // 120 gold."
    if (ok) message = sold_message(int_or(result, "sale_value", 0));
    if (message.empty()) message = "Item could not be sold.";
    gear_sale_completed.emit(result);
    economy_action_completed.emit("gear_sale", message, ok);
    return ok ? string_or(result, "request_id", id) : "";
  }
  // 4.
  if (!can_use_online()) {
    gear_sale_completed.emit(
        Record{{"ok", false}, {"item_id", item_id}, {"request_id", id}, {"reason", RECONNECT_TO_SELL}});
    economy_action_completed.emit("gear_sale", RECONNECT_TO_SELL, false);
    return "";
  }
  // 5-6. Durable before the service hears of it, so a repeat after a crash reuses it.
  remembered_sale_requests_[item_id] = id;
  const Record reserved = profile_->begin_online_gear_sale_request(item_id, id);
  // If the request cannot be saved, nothing is sent: a sale the device could forget must not reach
  // the service.
  if (!bool_or(reserved, "ok", false)) {
    gear_sale_completed.emit(reserved);
    economy_action_completed.emit("gear_sale", string_or(reserved, "reason", "The sale request could not be saved."),
                                  false);
    return "";
  }
  // 7-8.
  id = string_or(reserved, "request_id", id);
  // Both ids must be in place before the start, as the failure report reads them. The request id
  // is the one the profile returned, which may differ from the one proposed.
  economy_item_id_ = item_id;
  economy_request_id_ = id;
  if (!_start_request("gear_sale", "POST", "/inventory/sell",
                      Record{{"device_id", profile_->device_id()}, {"item_id", item_id}, {"request_id", id}})) {
    // Only the ids in flight are cleared. The saved request stays in the profile, so the next
    // attempt finds its id again.
    economy_item_id_.clear();
    economy_request_id_.clear();
    return "";
  }
  return id;
}

bool OnlineClient::_handle_gear_sale_answer(const std::string& kind, const Record& answer) {
  // An id missing or empty in the answer is replaced by the one in flight. Both are copied now
  // because the members are cleared before the signals or the return.
  const std::string item_id = string_or(answer, "item_id", "").empty() ? economy_item_id_ : string_or(answer, "item_id", "");
  const std::string request_id =
      string_or(answer, "request_id", "").empty() ? economy_request_id_ : string_or(answer, "request_id", "");
  if (kind == "gear_sale_preview") {
    // Cleared before the signal, so a listener may start the next preview or sale from it without
    // its ids being wiped afterwards.
    economy_item_id_.clear();
    economy_request_id_.clear();
    Record preview = answer;
    preview["item_id"] = item_id;
    preview["ok"] = bool_or(answer, "ok", false);
    preview["can_sell"] = bool_or(answer, "can_sell", false);
    preview["reason"] = string_or(answer, "reason", "");
    if (bool_or(preview, "ok", false)) {
      // A preview that claims to be ok needs a readable value of at least 1. With 0 or a missing
      // value it is turned into a refusal, and the service's own reason is kept if it gave one.
      if (auto value = get_int(answer, "sale_value", 1, ProfileStore::MAX_WHOLE)) {
        preview["sale_value"] = *value;
      } else {
        preview["ok"] = false;
        preview["can_sell"] = false;
        if (preview["reason"] == "") preview["reason"] = "The live value could not be read.";
      }
    }
    gear_sale_preview_received.emit(preview);
    return true;
  }
  // A completed sale may be worth 0, unlike a preview; only a missing or out-of-range value is
  // refused.
  const auto value = get_int(answer, "sale_value", 0, ProfileStore::MAX_WHOLE);
  if (!bool_or(answer, "ok", false) || !value) {
    const std::string reason = string_or(answer, "reason", "The sale could not be completed.");
    gear_sale_completed.emit(Record{{"ok", false}, {"item_id", item_id}, {"request_id", request_id}, {"reason", reason}});
    economy_action_completed.emit("gear_sale", reason, false);
    // The saved request is not completed on a refusal, so a later attempt for the item uses the
    // same id.
    economy_item_id_.clear();
    economy_request_id_.clear();
    return true;
  }
  // 1. The service's profile first; when it cannot be taken now (the
  // loadout changed meanwhile, a reward is being secured) the durable
  // request stays and the sync that was queued brings the sale in.
  if (const Record* profile = get_object(answer, "profile"); profile && !profile->empty()) {
    if (!_accept_canonical_profile(*profile, answered_.economy_generation)) {
      economy_item_id_.clear();
      economy_request_id_.clear();
      economy_action_completed.emit("gear_sale", sold_message(*value) + SOLD_LATER, true);
      return true;
    }
  }
  // 2-4.
  profile_->complete_online_gear_sale_request(item_id, request_id);
  // The sale is settled, so its id must not be picked up again by a later sale.
  remembered_sale_requests_.erase(item_id);
  Record result = answer;
  result["item_id"] = item_id;
  result["request_id"] = request_id;
  gear_sale_completed.emit(result);
  economy_action_completed.emit("gear_sale", sold_message(*value), true);
  economy_item_id_.clear();
  economy_request_id_.clear();
  return true;
}

}  // namespace vg
