// Server profiles applied to the local profile: the gate every server
// profile passes, and the merge that takes the service's economy (gold,
// inventory, loadouts, progress) while counters never go down and the
// device's own records stay.
#include <algorithm>
#include <cmath>

#include "loot/profile_store.h"

namespace vg {

namespace {

// An absent field, a value that is not a string and a string of blanks all come back as "", so a
// caller that must tell them apart has to look for the field itself. Just the letters A to Z are
// folded: " AB12 " becomes "ab12".
std::string lower_trimmed_text(const Record& record, std::string_view key) {
  const Record* value = find_field(record, key);
  if (!value || !value->is_string()) return "";
  std::string text = value->get<std::string>();
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string plain_text(const Record& record, std::string_view key) {
  const Record* value = find_field(record, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

// Answers without changing anything, so a refused profile leaves the document and the boss receipt
// guard as they were.
bool ProfileStore::_can_apply_online_boss_snapshot(const Record& server, std::int64_t expected_generation) const {
  if (!server.is_object()) return false;
  // A negative number skips this test. load() raises the generation, so a number taken before a
  // reload no longer matches and that merge is refused.
  if (expected_generation >= 0 && expected_generation != economy_identity_generation_) return false;
  const std::string owner = economy_owner();
  // Presence is tested apart from the text: a profile with no device_id may pass here, while one
  // whose device_id is blank or not a string reads as "" and fails to match the owner.
  const bool has_device = find_field(server, "device_id") != nullptr;
  const std::string device = lower_trimmed_text(server, "device_id");
  if (has_device && device != owner) return false;
  const Record guard = boss_receipt_guard();
  // With a guard in place an absent device_id is no longer enough: the profile must name the
  // owner, and its receipts must include the guarded one. Otherwise a snapshot from before that
  // reward could replace the local economy.
  if (guard.empty()) return true;
  if (device != owner || int_or(guard, "generation", -1) != economy_identity_generation_) return false;
  const Record* receipts = get_array(server, "boss_reward_receipts");
  if (!receipts) return false;
  const std::string id = plain_text(guard, "id");
  const std::string match_id = plain_text(guard, "match_id");
  return std::any_of(receipts->begin(), receipts->end(), [&](const Record& r) {
    return r.is_object() && lower_trimmed_text(r, "profile_device_id") == owner && plain_text(r, "id") == id &&
           (match_id.empty() || plain_text(r, "match_id") == match_id);
  });
}

bool ProfileStore::merge_online_profile(const Record& server, std::int64_t expected_generation) {
  if (!_can_apply_online_boss_snapshot(server, expected_generation)) return false;
  // Only the keys the merge writes are kept to be put back: a deep copy of
  // the whole document would cost the frame for a large bag.
  static const char* const written[] = {"gold",        "gold_earned_total", "inventory",      "equipped",
                                        "equipped_revision", "dungeon_progress", "total_runs", "victories",
                                        "lifetime_kills", "lifetime_damage", "best_level",  "longest_run",
                                        "boss_reward_receipts", "boss_reward_receipts_by_profile",
                                        "equipped_dirty", "economy_item_locks", "gear_sale_requests",
                                        "gear_sale_receipts", SET_ASIDE_ITEMS_KEY};
  // What the service replaces is moved aside rather than copied.
  const Record* inventory = get_array(server, "inventory");
  Record before = Record::object();
  for (const char* key : written) {
    // contains() comes first because data_[key] would create an absent key, and the undo below
    // could then not tell absent from null.
    Record* value = data_.is_object() && data_.contains(key) ? &data_[key] : nullptr;
    if (!value) continue;
    if (inventory && std::string_view(key) == "inventory") {
      // The inventory may be moved out because the same pointer decides that it is replaced below,
      // before anything reads it.
      before[key] = std::move(*value);
    } else {
      before[key] = *value;
    }
  }

  // The service's economy.
  for (const char* key : {"gold", "gold_earned_total", "equipped_revision"})
    if (auto value = whole(find_field(server, key))) data_[key] = std::max<std::int64_t>(0, *value);
  if (inventory) data_["inventory"] = *inventory;
  if (const Record* equipped = get_object(server, "equipped")) data_["equipped"] = *equipped;
  if (const Record* progress = get_object(server, "dungeon_progress")) data_["dungeon_progress"] = *progress;
  // Counters that never go down.
  for (const char* key : {"total_runs", "victories", "lifetime_kills", "lifetime_damage", "best_level"}) {
    // A counter that is absent or not a number leaves the local one alone. With 40 here and 35
    // there, 40 stays.
    const auto theirs = whole(find_field(server, key));
    if (!theirs) continue;
    const std::int64_t ours = whole(find_field(data_, key)).value_or(0);
    data_[key] = std::max(ours, *theirs);
  }
  if (auto theirs = get_number(server, "longest_run")) {
    const double ours = number_or(data_, "longest_run", 0.0);
    data_["longest_run"] = std::max(ours, *theirs);
  }
  // Boss receipts: the device's, then the service's, filed under the owner.
  const std::string owner = economy_owner();
  // A copy, so the list being read is not part of the document handed over for change in the same
  // call.
  const Record local_receipts = data_.value("boss_reward_receipts", Record::array());
  _remember_boss_receipts(data_, local_receipts, owner);
  if (const Record* theirs = get_array(server, "boss_reward_receipts")) _remember_boss_receipts(data_, *theirs, owner);
  data_["boss_reward_receipts"] = _boss_receipts_for_owner(data_, owner);

  // Runs after the inventory and the loadouts are both in place, since loadouts, locks and sale
  // requests are checked against the items held.
  sanitise_economy();
  data_["equipped_dirty"] = false;
  if (!save()) {
    // Keys that had a value get it back and keys that were absent are erased. A later retry from
    // pump() then writes the document without the merge.
    for (const char* key : written) {
      if (Record* value = before.contains(key) ? &before[key] : nullptr) {
        data_[key] = std::move(*value);
      } else {
        data_.erase(key);
      }
    }
    return false;
  }
  // Dropped after the save has succeeded; after a failed one the next server profile must still
  // show the guarded receipt.
  _clear_boss_receipt_guard();
  return true;
}

}  // namespace vg
