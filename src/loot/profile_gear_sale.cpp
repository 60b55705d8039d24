// Gear sales, their receipts and durable requests, and the item locks of the
// market: ProfileStore operations on `gear_sale_receipts`,
// `gear_sale_requests` and `economy_item_locks`.
#include <algorithm>
#include <unordered_set>

#include "loot/profile_store.h"
#include "loot/vorn_gear_sale_value.h"
#include "platform/core/secure_random.h"

namespace vg {

namespace {

// A missing field and a null one both read as "", and a value of another type comes back through
// dump_record instead of failing, so callers can compare ids and statuses without checking types
// first.
std::string text_field(const Record& record, std::string_view key) {
  const Record* f = find_field(record, key);
  if (!f || f->is_null()) return "";
  return f->is_string() ? f->get<std::string>() : dump_record(*f);
}

// The length is last - first + 1 because both positions are inclusive: " ab " gives first 1 and
// last 2, so two characters are kept. Inner spaces stay, and text that is only whitespace becomes
// "".
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The fallback applies whenever ProfileStore::whole yields no value for the field.
std::int64_t whole_field(const Record& record, std::string_view key, std::int64_t fallback) {
  return ProfileStore::whole(find_field(record, key)).value_or(fallback);
}

Record failure(std::string_view item_id, std::string_view request_id, std::string_view reason) {
  return Record{{"ok", false},
                {"item_id", std::string(item_id)},
                {"request_id", std::string(request_id)},
                {"reason", std::string(reason)}};
}

// A receipt whose status is missing or not a string is not pending, so it neither counts towards
// the pending limit nor appears in pending_gear_sales.
bool is_pending(const Record& receipt) {
  const Record* status = find_field(receipt, "status");
  return status && status->is_string() && status->get_ref<const std::string&>() == "pending_sync";
}

}  // namespace

bool ProfileStore::valid_lock_kind(std::string_view kind) {
  return kind == "auction" || kind == "trade" || kind == "friend_trade";
}

// The sale figures come from the receipt but the profile is the current data_, so a replayed
// request reports the original value next to today's profile.
Record ProfileStore::_local_sale_result(const Record& receipt, bool idempotent) const {
  return Record{{"ok", true},
                {"item_id", text_field(receipt, "item_id")},
                {"request_id", text_field(receipt, "request_id")},
                {"sale_value", whole_field(receipt, "sale_value", 0)},
                {"idempotent", idempotent},
                {"formula_version", whole_field(receipt, "formula_version", VornGearSaleValue::FORMULA_VERSION)},
                {"profile", data_}};
}

// Sells an item against the local profile and leaves a pending_sync receipt, keyed by request id,
// for acknowledge_gear_sales to settle later. The checks run in a fixed order: id, replay, pending
// limit, then preview. Nothing is written until all of them pass.
Record ProfileStore::sell_gear_local(std::string_view item_id_in, std::string_view request_id_in) {
  const std::string item_id(item_id_in);
  std::string request_id = trimmed(request_id_in);
  // A blank id is replaced by a new one on each call, so only a caller that passes the same id
  // again gets the replay handling below.
  if (request_id.empty()) request_id = new_sale_request_id_ ? new_sale_request_id_() : secure_hex(16);
  if (!valid_sale_request_id(request_id)) return failure(item_id, request_id, "Invalid sale request ID.");

  const Record* receipts = get_object(data_, "gear_sale_receipts");
  if (receipts) {
    // The replay check has to come before the limit and the preview. After a successful sale the
    // item has left the inventory, and a retry must still get its earlier result rather than a
    // refusal or a second payment.
    if (const Record* earlier = find_field(*receipts, request_id); earlier && earlier->is_object()) {
      if (text_field(*earlier, "item_id") != item_id)
        return failure(item_id, request_id, "Sale request ID was already used for another item.");
      return _local_sale_result(*earlier, true);
    }
    // Only pending receipts count; synced and rejected ones stay in the map without using up the
    // limit.
    const auto pending = std::count_if(receipts->begin(), receipts->end(),
                                       [](const Record& r) { return r.is_object() && is_pending(r); });
    if (pending >= MAX_PENDING_GEAR_SALES) return failure(item_id, request_id, "Reconnect before selling more gear.");
  }

  const Record preview = get_gear_sale_preview(item_id);
  if (!bool_or(preview, "ok", false) || !bool_or(preview, "can_sell", false))
    return failure(item_id, request_id, text_field(preview, "reason"));

  // A sale pays at least 1 gold, even if the preview's value is 0 or missing.
  const std::int64_t value = std::max<std::int64_t>(1, whole_field(preview, "sale_value", 1));
  // The receipt is built before the transaction because find_item must run while the item is still
  // in the inventory. The copy kept under "item" is what a later rejection puts back.
  Record receipt{{"request_id", request_id},
                 {"item_id", item_id},
                 {"sale_value", value},
                 {"formula_version", whole_field(preview, "formula_version", VornGearSaleValue::FORMULA_VERSION)},
                 {"sold_at", clock_.unix_ms()},
                 {"status", "pending_sync"},
                 {"item", find_item(item_id)}};
  // Only the keys a sale writes are copied to be put back, not the whole profile.
  const bool saved = transact_keys({"inventory", "gold", "gear_sale_receipts", "economy_item_locks", "gear_sale_requests",
                                    "quarantined_gear_sales", "guest_profile_archives"},
                                   [&](Record& d) {
    // Any further key written in this callback must also be added to the list given to
    // transact_keys, or a failed save would not restore it.
    Record& inventory = d["inventory"];
    if (inventory.is_array()) {
      // erase returns the next position, so the iterator advances only when nothing was removed.
      // The loop does not stop at the first match, so duplicates with the same id go too.
      for (auto it = inventory.begin(); it != inventory.end();) {
        if (it->is_object() && text_field(*it, "id") == item_id) {
          it = inventory.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Missing gold counts as 0 and the sum is held within 0 and MAX_WHOLE: 250 gold and a value of
    // 40 give 290.
    d["gold"] = std::clamp<std::int64_t>(add_whole(whole_field(d, "gold", 0), value), 0, MAX_WHOLE);
    if (!d["gear_sale_receipts"].is_object()) d["gear_sale_receipts"] = Record::object();
    d["gear_sale_receipts"][request_id] = receipt;
    // The lock goes with the item, so none is left behind for an id that has been sold.
    if (d["economy_item_locks"].is_object()) d["economy_item_locks"].erase(item_id);
    sanitise_gear_sale_state();
    return true;
  });
  if (!saved) return failure(item_id, request_id, "The sale could not be saved safely. Nothing was changed.");
  return _local_sale_result(receipt, false);
}

Record ProfileStore::pending_gear_sales() const {
  Record rows = Record::array();
  const Record* receipts = get_object(data_, "gear_sale_receipts");
  if (!receipts) return rows;
  for (auto it = receipts->begin(); it != receipts->end(); ++it) {
    if (!it->is_object() || !is_pending(*it)) continue;
    const Record* item = find_field(*it, "item");
    // The request id is taken from the map key, the same key acknowledge_gear_sales looks up. A
    // receipt without a formula version is reported as version 1, not as the current one.
    rows.push_back(Record{{"request_id", it.key()},
                          {"item_id", text_field(*it, "item_id")},
                          {"sale_value", whole_field(*it, "sale_value", 0)},
                          {"formula_version", whole_field(*it, "formula_version", 1)},
                          {"item", item ? *item : Record::object()}});
    // Receipts beyond the limit are left for a later call, once earlier ones have been
    // acknowledged.
    if (static_cast<std::int64_t>(rows.size()) >= MAX_PENDING_GEAR_SALES) break;
  }
  return rows;
}

// Settles receipts from the service's answers. A row takes effect only if both its request id and
// its item id match a stored receipt; other rows are skipped. All changes are saved once, at the
// end.
void ProfileStore::acknowledge_gear_sales(const Record& acknowledgements, bool authoritative_profile_applied) {
  if (!acknowledgements.is_array() || !data_["gear_sale_receipts"].is_object()) return;
  bool changed = false;
  for (const Record& row : acknowledgements) {
    if (!row.is_object()) continue;
    const std::string request_id = text_field(row, "request_id");
    Record& receipts = data_["gear_sale_receipts"];
    auto found = receipts.find(request_id);
    if (found == receipts.end() || !found->is_object()) continue;
    Record& receipt = *found;
    if (text_field(receipt, "item_id") != text_field(row, "item_id")) continue;
    // With no status in the row, "sold" is assumed and the "ok" flag alone decides.
    const std::string status = find_field(row, "status") ? text_field(row, "status") : "sold";
    const bool accepted = bool_or(row, "ok", false) && status != "rejected";
    if (!accepted) {
      const std::string item_id = text_field(receipt, "item_id");
      const Record* item = get_object(receipt, "item");
      // The item is put back only if find_item finds none with that id, so a repeated rejection,
      // or a profile that already holds it, does not create a second copy.
      if (item && find_item(item_id).empty()) {
        if (!data_["inventory"].is_array()) data_["inventory"] = Record::array();
        data_["inventory"].push_back(*item);
      }
      // A rejection reported before the service's profile arrived takes the
      // gold back here; with the profile applied, the gold is the profile's.
      if (!authoritative_profile_applied && text_field(receipt, "status") != "rejected") {
        // A receipt already marked rejected does not get here, so the gold is taken back once. The
        // result stops at 0: 30 gold less a sale of 40 leaves 0, not -10.
        data_["gold"] = std::max<std::int64_t>(
            0, add_whole(whole_field(data_, "gold", 0), -whole_field(receipt, "sale_value", 0)));
      }
    }
    // The status is overwritten only after the gold check above, which needs the old one. The
    // receipt itself stays, so its request id remains known.
    receipt["status"] = accepted ? "synced" : "rejected";
    receipt["server_reason"] = text_field(row, "reason");
    changed = true;
  }
  if (changed) save();
}

// A stored id that fails validation reads as no reservation, which lets
// begin_online_gear_sale_request replace it.
std::string ProfileStore::online_gear_sale_request(std::string_view item_id) const {
  if (const Record* requests = get_object(data_, "gear_sale_requests"))
    if (const Record* request = get_object(*requests, item_id)) {
      const std::string id = text_field(*request, "request_id");
      if (valid_sale_request_id(id)) return id;
    }
  return "";
}

// Saves the request id for an item so that a retry can reuse it. Repeating the same id succeeds
// without another write.
Record ProfileStore::begin_online_gear_sale_request(std::string_view item_id_in, std::string_view request_id_in) {
  const std::string item_id(item_id_in);
  const std::string request_id(request_id_in);
  if (find_item(item_id).empty() || !valid_sale_request_id(request_id))
    return failure(item_id, request_id, "Invalid gear sale request.");
  const std::string reserved = online_gear_sale_request(item_id);
  if (!reserved.empty()) {
    // The failure carries the reserved id, not the one passed in: if "A" is stored and "B" is
    // asked for, the caller gets "A" back and can continue with it.
    if (reserved != request_id) return failure(item_id, reserved, "This item already has a pending sale request.");
    return Record{{"ok", true}, {"item_id", item_id}, {"request_id", request_id}, {"idempotent", true}};
  }
  const std::int64_t now = clock_.unix_ms();
  const bool saved = transact([&](Record& d) {
    if (!d["gear_sale_requests"].is_object()) d["gear_sale_requests"] = Record::object();
    // Requests are keyed by item id, so an item has at most one at a time.
    d["gear_sale_requests"][item_id] = Record{{"item_id", item_id}, {"request_id", request_id}, {"created_at", now}};
    return true;
  });
  if (!saved) return failure(item_id, request_id, "The retry-safe sale request could not be saved.");
  return Record{{"ok", true}, {"item_id", item_id}, {"request_id", request_id}, {"idempotent", false}};
}

void ProfileStore::complete_online_gear_sale_request(std::string_view item_id, std::string_view request_id) {
  // The empty check matters because an item without a request yields "", which would otherwise
  // equal an empty request_id and reach the erase.
  if (online_gear_sale_request(item_id) != request_id || request_id.empty()) return;
  data_["gear_sale_requests"].erase(std::string(item_id));
  save();
}

// A new lock replaces any earlier one on the item, whatever its kind or reference. An empty
// reference is refused here, as clear_economy_item_lock takes it to mean any lock.
void ProfileStore::set_economy_item_lock(std::string_view item_id, std::string_view kind,
                                         std::string_view reference_id) {
  if (find_item(item_id).empty() || !valid_lock_kind(kind) || reference_id.empty()) return;
  if (!data_["economy_item_locks"].is_object()) data_["economy_item_locks"] = Record::object();
  data_["economy_item_locks"][std::string(item_id)] =
      Record{{"kind", std::string(kind)}, {"reference_id", std::string(reference_id)}};
  save();
}

void ProfileStore::clear_economy_item_lock(std::string_view item_id, std::string_view reference_id) {
  Record& locks = data_["economy_item_locks"];
  if (!locks.is_object()) return;
  auto lock = locks.find(std::string(item_id));
  if (lock == locks.end()) return;
  // With a reference given, a lock held under a different one stays; an empty reference removes
  // the lock regardless of its holder.
  if (!reference_id.empty() && lock->is_object() && text_field(*lock, "reference_id") != reference_id) return;
  locks.erase(lock);
  save();
}

// The kind is not compared, so every item locked under this reference is released, whichever kind
// of lock it has.
void ProfileStore::clear_economy_locks_for_reference(std::string_view reference_id) {
  Record& locks = data_["economy_item_locks"];
  if (!locks.is_object()) return;
  bool removed = false;
  for (auto it = locks.begin(); it != locks.end();) {
    if (it->is_object() && text_field(*it, "reference_id") == reference_id) {
      it = locks.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  if (removed) save();
}

// Drops locks of one kind whose reference is no longer active and leaves other kinds alone. The
// list must be complete: with "a1" active, an auction lock on "a2" is removed, and an empty or
// non-array list releases every lock of that kind.
void ProfileStore::reconcile_economy_locks(std::string_view kind, const Record& active_reference_ids) {
  if (!valid_lock_kind(kind)) return;
  Record& locks = data_["economy_item_locks"];
  if (!locks.is_object()) return;
  // Empty ids are kept out of the set, so a lock without a reference, which reads as "", never
  // counts as active.
  std::unordered_set<std::string> active;
  if (active_reference_ids.is_array())
    for (const Record& id : active_reference_ids)
      if (id.is_string() && !id.get_ref<const std::string&>().empty()) active.insert(id.get<std::string>());
  bool removed = false;
  for (auto it = locks.begin(); it != locks.end();) {
    if (it->is_object() && text_field(*it, "kind") == kind && !active.count(text_field(*it, "reference_id"))) {
      it = locks.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  if (removed) save();
}

}  // namespace vg
