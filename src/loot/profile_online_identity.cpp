// The online economy identity of ProfileStore: adopting an identity's owner
// id, installing the service's profile of that identity, releasing it at
// sign-out, the gate every server profile passes, merging and replacing, and
// the guest archive kept before a sign-in to another account.
//
// A server profile is the service's word on the items it holds, but the
// service can only know what it has seen: an item found on this device that
// no server profile ever listed was earned here (offline, or while the
// identity was being set up) and is kept, to be uploaded by the next sync.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "loot/profile_store.h"
#include "platform/core/log.h"

namespace vg {
namespace {

// Upper limit of the list of item ids the service has shown. New ids go on the end and the list is
// cut from the front, so the ids recorded longest ago drop out first.
constexpr std::size_t MAX_CANONICAL_ITEMS = 20000;

// Gives owner ids one spelling before they are compared: " AbC\n" becomes "abc". A missing value,
// a value that is not a string and pure whitespace all give "", which callers treat as no id.
std::string trimmed_lower_text(const Record* value) {
  if (!value || !value->is_string()) return "";
  std::string text = value->get<std::string>();
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return "";
  text = text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// An integer id is turned into its decimal text, so 42 and "42" count as the same item. An empty
// result means the item cannot be identified, and the loops below neither record it nor add it to
// an inventory.
std::string item_id_of(const Record& item) {
  if (!item.is_object()) return "";
  const Record* id = find_field(item, "id");
  if (!id) return "";
  if (id->is_string()) return id->get<std::string>();
  return id->is_number_integer() ? std::to_string(id->get<std::int64_t>()) : std::string();
}

std::int64_t whole_of(const Record& data, const char* key, std::int64_t fallback) {
  return ProfileStore::whole(find_field(data, key)).value_or(fallback);
}

// Owner, receipt id and match id must all agree. Only the receipt's owner is normalised here, so
// the guard has to hold its owner already trimmed and in lower case.
bool receipt_matches_guard(const Record& receipt, const Record& guard) {
  if (!receipt.is_object()) return false;
  return trimmed_lower_text(find_field(receipt, "profile_device_id")) == string_or(guard, "owner", "") &&
         string_or(receipt, "id", "") == string_or(guard, "id", "") &&
         string_or(receipt, "match_id", "") == string_or(guard, "match_id", "");
}

Record empty_loadouts() { return Record{{"0", Record::object()}, {"1", Record::object()}}; }

// The keys an operation may write, kept so that a failed save can put them
// back: only those keys, never the whole profile, and a value the operation
// replaces whole (a local inventory the service's replaces) moved aside
// rather than copied.
class KeyBackup {
 public:
  // Both calls must come before the operation changes the key, because the backup holds whatever
  // value is there at that moment.
  void copy(Record& data, const std::string& key) { _keep(data, key, false); }
  // Leaves a null under the key in the profile, so until a new value is assigned the old one can
  // be read only through kept().
  void move(Record& data, const std::string& key) { _keep(data, key, true); }
  // The pointer leads into this backup: use it before restore() and while the backup is alive.
  const Record* kept(const std::string& key) const { return find_field(kept_, key); }
  // Puts kept values back and erases keys that did not exist before, so a key the operation
  // created disappears again. The backup is empty afterwards, and a second call changes nothing.
  void restore(Record& data) {
    for (auto& [key, value] : kept_.items()) data[key] = std::move(value);
    for (const std::string& key : absent_) data.erase(key);
    kept_ = Record::object();
    absent_.clear();
  }

 private:
  void _keep(Record& data, const std::string& key, bool move) {
    // The first record of a key wins. Key lists may therefore overlap, as the two used by an
    // install do, and a later copy cannot overwrite the original value. A move after a copy of the
    // same key also does nothing.
    if (kept_.contains(key) || std::find(absent_.begin(), absent_.end(), key) != absent_.end()) return;
    const auto it = data.find(key);
    if (it == data.end()) {
      absent_.push_back(key);
    } else {
      kept_[key] = move ? std::move(*it) : *it;
    }
  }
  Record kept_ = Record::object();
  std::vector<std::string> absent_;
};

// What adopting an identity writes.
constexpr const char* ADOPT_KEYS[] = {"gear_sale_receipts", "gear_sale_requests", "economy_item_locks",
                                      "quarantined_gear_sales", "economy_profile_id", "economy_auth_migrated",
                                      "boss_reward_receipts", "boss_reward_receipts_by_profile"};

// What a merge or a replacement of the economy writes (besides the inventory).
constexpr const char* ECONOMY_KEYS[] = {
    "gold", "gold_earned_total", "equipped", "equipped_revision", "dungeon_progress", "total_runs", "victories",
    "lifetime_kills", "lifetime_damage", "best_level", "longest_run", "boss_reward_receipts",
    "boss_reward_receipts_by_profile", "postboss_gold_outbox", "postboss_loot_finished_outbox", "equipped_dirty",
    "economy_item_locks", "gear_sale_requests", "gear_sale_receipts", "selected_hero",
    "quarantined_gear_sales", "guest_profile_archives", ProfileStore::SET_ASIDE_ITEMS_KEY,
    ProfileStore::CANONICAL_ITEMS_KEY};

}  // namespace

std::vector<std::string> ProfileStore::canonical_item_ids() const {
  std::vector<std::string> out;
  if (const Record* ids = get_array(data_, CANONICAL_ITEMS_KEY))
    for (const Record& id : *ids)
      if (id.is_string()) out.push_back(id.get<std::string>());
  return out;
}

// Used when an install is undone. The generation goes up rather than back, so a number handed out
// during the attempt cannot become current again. The guard is stamped with the new number to stay
// in step with it.
void ProfileStore::_raise_generation_keeping_guard(const Record& guard) {
  ++economy_identity_generation_;
  boss_receipt_guard_ = guard;
  if (!boss_receipt_guard_.empty()) boss_receipt_guard_["generation"] = economy_identity_generation_;
}

// ---------------------------------------------------------------- adoption

bool ProfileStore::adopt_online_economy_identity(const std::string& profile_id, bool force_reset) {
  const Record id_value(profile_id);
  const std::string id = trimmed_lower_text(&id_value);
  if (id.empty()) return false;
  // Read before economy_profile_id changes: the old owner is needed for filing its receipts and
  // for labelling its quarantined sales.
  const std::string current = economy_owner();
  // Adopting the identity already in force is a success that writes nothing and leaves guard and
  // generation alone, unless force_reset asks for the full pass.
  if (!force_reset && id == current && bool_or(data_, "economy_auth_migrated", false)) return true;

  KeyBackup before;
  for (const char* key : ADOPT_KEYS) before.copy(data_, key);
  const Record guard = boss_receipt_guard_;
  // Files the active receipts under the outgoing owner before the list is replaced further down.
  // Without this step, receipts not yet filed would be lost when the new owner's list is loaded.
  _remember_boss_receipts(data_, data_.value("boss_reward_receipts", Record::array()), current);

  // Indexing creates a null for a missing key, and this turns it, or any other wrong type, into an
  // empty object, so the emptiness tests below see three objects.
  for (const char* key : {"gear_sale_receipts", "gear_sale_requests", "economy_item_locks"})
    if (!data_[key].is_object()) data_[key] = Record::object();
  if (!data_["gear_sale_receipts"].empty() || !data_["gear_sale_requests"].empty() ||
      !data_["economy_item_locks"].empty()) {
    if (!data_["quarantined_gear_sales"].is_array()) data_["quarantined_gear_sales"] = Record::array();
    Record& quarantine = data_["quarantined_gear_sales"];
    // Sales still open under the old owner are put away as one entry with that owner's id, then
    // the three active objects are emptied so that they do not carry over to the new identity.
    // Past MAX_SALE_QUARANTINE the oldest entry goes first.
    quarantine.push_back(Record{{"from_profile_id", current},
                                {"quarantined_at", clock_.unix_ms()},
                                {"receipts", data_["gear_sale_receipts"]},
                                {"requests", data_["gear_sale_requests"]},
                                {"locks", data_["economy_item_locks"]}});
    while (quarantine.size() > MAX_SALE_QUARANTINE) quarantine.erase(quarantine.begin());
  }
  for (const char* key : {"gear_sale_receipts", "gear_sale_requests", "economy_item_locks"})
    data_[key] = Record::object();
  data_["economy_profile_id"] = id;
  data_["economy_auth_migrated"] = true;
  data_["boss_reward_receipts"] = _boss_receipts_for_owner(data_, id);

  _clear_boss_receipt_guard();
  // Any answer requested under the previous generation now fails the gate, even if it arrives
  // after the change of identity.
  ++economy_identity_generation_;
  if (save()) return true;
  // A failed save brings back keys and guard but not the generation. If it was 4, it stays at 5
  // and the guard is restamped with 5, so answers requested under 4 remain refused.
  before.restore(data_);
  boss_receipt_guard_ = guard;
  if (!boss_receipt_guard_.empty()) boss_receipt_guard_["generation"] = economy_identity_generation_;
  return false;
}

// ---------------------------------------------------------------- install

bool ProfileStore::install_online_identity(const Record& server, bool replace_profile) {
  // The flag refuses a second install while one is running, since both would back up and overwrite
  // the same keys.
  if (!server.is_object() || profile_install_in_progress_) return false;
  const std::string owner = trimmed_lower_text(find_field(server, "device_id"));
  if (owner.empty()) return false;

  // The inner saves write nothing, so only the save at the end can fail,
  // and then every key written here goes back.
  KeyBackup before;
  // Both lists are copied before anything is written. A key that one of the inner steps starts to
  // write must also be added to its list, or a failed install would leave the new value behind.
  for (const char* key : ADOPT_KEYS) before.copy(data_, key);
  for (const char* key : ECONOMY_KEYS) before.copy(data_, key);
  const Record guard = boss_receipt_guard_;
  const bool owner_differs = owner != economy_owner();
  // A different owner forces a replacement even when the caller asked only to add, so one
  // identity's progress is not combined with another's.
  const bool replacing = replace_profile || owner_differs;
  // A replacement takes the service's inventory over the local one: the
  // local one is moved aside (the items earned here are read from there);
  // added to, it is copied for the way back.
  const bool moved = replacing && get_array(server, "inventory") && get_array(data_, "inventory");
  if (moved) {
    before.move(data_, "inventory");
  } else {
    before.copy(data_, "inventory");
  }
  profile_install_in_progress_ = true;
  // Adoption has to come first: the replacement passes -1 as generation, so the gate checks the
  // profile's device_id against the current owner, which is the new one only from here on.
  bool ok = adopt_online_economy_identity(owner);
  if (ok && replacing) {
    ok = moved ? _replace_with_online_profile(server, -1, before.kept("inventory"))
               : _replace_with_online_profile(server, -1, nullptr);
  } else if (ok && !bool_or(data_, "equipped_dirty", false)) {
    // Same owner and no replacement: items are only added, and equipment is taken from the
    // service. When equipped_dirty is set this branch is skipped, and local inventory and
    // equipment stay as they are.
    if (!data_["inventory"].is_array()) data_["inventory"] = Record::array();
    Record& inventory = data_["inventory"];
    std::unordered_set<std::string> local;
    for (const Record& item : inventory) local.insert(item_id_of(item));
    if (const Record* items = get_array(server, "inventory"))
      for (const Record& item : *items) {
        const std::string id = item_id_of(item);
        // The insert doubles as the duplicate test. With a and b held locally and b, c, c from the
        // service, only one c is appended, and the local copy of b stays.
        if (id.empty() || !local.insert(id).second) continue;
        inventory.push_back(item);
      }
    const Record* equipped = get_object(server, "equipped");
    // A profile without equipment gives two empty loadouts, not the local equipment.
    data_["equipped"] = equipped ? *equipped : empty_loadouts();
    data_["equipped_revision"] = std::max<std::int64_t>(0, whole_of(server, "equipped_revision", 0));
    sanitise_economy();
  }
  if (ok) {
    // The service has now shown these items for this identity.
    Record ids = get_array(data_, CANONICAL_ITEMS_KEY) ? data_[CANONICAL_ITEMS_KEY] : Record::array();
    // Holds the ids already listed, so those that a replacement has just recorded are not added
    // twice.
    std::unordered_set<std::string> known;
    for (const Record& id : ids)
      if (id.is_string()) known.insert(id.get<std::string>());
    if (const Record* items = get_array(server, "inventory"))
      for (const Record& item : *items)
        if (const std::string id = item_id_of(item); !id.empty() && known.insert(id).second) ids.push_back(id);
    while (ids.size() > MAX_CANONICAL_ITEMS) ids.erase(ids.begin());
    data_[CANONICAL_ITEMS_KEY] = std::move(ids);
  }
  // Must be cleared before the save below, which is the one meant to reach the disk.
  profile_install_in_progress_ = false;
  if (ok) ok = save();
  if (ok) return true;
  before.restore(data_);
  _clear_boss_receipt_guard();
  // Adoption and replacement may each have raised the generation already. Starting from 4, an
  // install that fails at the last save can pass through 5 and 6 and ends at 7, with the guard
  // stamped 7.
  _raise_generation_keeping_guard(guard);
  return false;
}

// ---------------------------------------------------------------- release

void ProfileStore::leave_online_economy_identity() {
  const Record guard = boss_receipt_guard_;
  _clear_boss_receipt_guard();
  // Happens even when no online identity is in force, so answers still on their way are refused
  // after any sign-out.
  ++economy_identity_generation_;
  if (!bool_or(data_, "economy_auth_migrated", false)) return;
  KeyBackup before;
  for (const char* key : ADOPT_KEYS) before.copy(data_, key);
  const std::string owner = economy_owner();
  // Files the receipts under the identity being left, whose id was read before the keys change.
  // The device's own receipts are loaded in their place below.
  _remember_boss_receipts(data_, data_.value("boss_reward_receipts", Record::array()), owner);
  data_["economy_auth_migrated"] = false;
  const Record device_value(device_id());
  const std::string device = trimmed_lower_text(&device_value);
  data_["economy_profile_id"] = device;
  data_["boss_reward_receipts"] = _boss_receipts_for_owner(data_, device);
  // If the save fails, the online identity stays in force with its receipts and guard, but under
  // the raised generation.
  if (save()) return;
  before.restore(data_);
  boss_receipt_guard_ = guard;
  if (!boss_receipt_guard_.empty()) boss_receipt_guard_["generation"] = economy_identity_generation_;
}

// ---------------------------------------------------------------- gate

bool ProfileStore::_can_apply_online_boss_snapshot(const Record& server, std::int64_t expected_generation) const {
  if (!server.is_object()) return false;
  // A negative number means the caller has no generation to compare. Otherwise it must match
  // exactly: an answer requested at 4 is refused once the identity is at 5.
  if (expected_generation >= 0 && expected_generation != economy_identity_generation_) return false;
  const Record* device = find_field(server, "device_id");
  const std::string named = trimmed_lower_text(device);
  const std::string owner = economy_owner();
  // A profile taken without a generation has nothing else to prove whose it
  // is: it must name its owner.
  if (expected_generation < 0 && named.empty()) return false;
  // With a matching generation the profile may leave out device_id, but one that is present must
  // name the current owner.
  if (device && named != owner) return false;
  const Record guard = boss_receipt_guard();
  if (guard.empty()) return true;
  // While a guard is set, a matching generation is not enough: the profile must name the owner,
  // and the guard must belong to that owner too.
  if (named != owner || string_or(guard, "owner", "") != owner) return false;
  const Record* receipts = get_array(server, "boss_reward_receipts");
  if (!receipts) return false;
  // The profile must already list the guarded boss receipt. One that lacks it is refused whole, so
  // its gold and items cannot overwrite the local ones.
  return std::any_of(receipts->begin(), receipts->end(),
                     [&](const Record& r) { return receipt_matches_guard(r, guard); });
}

// ---------------------------------------------------------------- merge and replace

namespace {

// Takes the service's economy into `data`. The service's inventory replaces
// the local one, except for local items no server profile ever listed (they
// were earned here); `local_inventory` is read for those and may live outside
// `data`.
void take_server_economy(Record& data, const Record& server, const Record* local_inventory,
                         std::unordered_set<std::string> known, Record* movable_items = nullptr) {
  // A field the service leaves out keeps its local value. One that is present wins outright, even
  // when its number is lower.
  for (const char* key : {"gold", "gold_earned_total", "equipped", "equipped_revision", "dungeon_progress"})
    if (const Record* value = find_field(server, key)) data[key] = *value;
  const Record* items = get_array(server, "inventory");
  // Without a list of items nothing can be said about the local ones, so inventory and known ids
  // both stay untouched.
  if (!items) return;
  // The answer's own list, when the caller gives it up, is moved, not copied.
  Record inventory = movable_items && movable_items == items ? std::move(*movable_items) : *items;
  // Marks where the service's items end, because the local items kept below are appended to the
  // same list.
  const std::size_t server_count = inventory.size();
  std::unordered_set<std::string> server_ids;
  for (const Record& item : inventory) server_ids.insert(item_id_of(item));
  std::size_t kept = 0;
  if (local_inventory && local_inventory->is_array())
    for (const Record& item : *local_inventory) {
      const std::string id = item_id_of(item);
      // Example: local A, B, C, with A and B known, and the service lists A and D. B was listed
      // once and is now gone, so it is dropped. C was never listed and is kept. The result is A,
      // D, C.
      if (id.empty() || server_ids.count(id) || known.count(id)) continue;
      inventory.push_back(item);
      // Stops a second local item with the same id from being kept as well.
      server_ids.insert(id);
      ++kept;
    }
  if (kept > 0) log_info("Profile: " + std::to_string(kept) + " item(s) earned on this device kept for the next sync.");
  // Comes after the loop because local_inventory may point at this very value, which the
  // assignment destroys.
  data["inventory"] = std::move(inventory);
  Record ids = get_array(data, ProfileStore::CANONICAL_ITEMS_KEY) ? data[ProfileStore::CANONICAL_ITEMS_KEY]
                                                                  : Record::array();
  const Record& taken = data["inventory"];
  // Only the service's part is recorded as known. If the kept local items were recorded too, the
  // next profile that does not list them yet would remove them.
  for (std::size_t i = 0; i < server_count; ++i)
    if (const std::string id = item_id_of(taken[i]); !id.empty() && known.insert(id).second) ids.push_back(id);
  while (ids.size() > MAX_CANONICAL_ITEMS) ids.erase(ids.begin());
  data[ProfileStore::CANONICAL_ITEMS_KEY] = std::move(ids);
}

std::unordered_set<std::string> id_set(const std::vector<std::string>& ids) {
  return std::unordered_set<std::string>(ids.begin(), ids.end());
}

}  // namespace

// Does only the taking: it passes no gate, keeps no backup and does not save, so those are left to
// the caller.
void ProfileStore::_take_server_economy(const Record& server) {
  take_server_economy(data_, server, get_array(data_, "inventory"), id_set(canonical_item_ids()));
}

// Local receipts are filed first, then the service's, both under the current owner, and the active
// list is rebuilt from the result. Receipts known to only one side are therefore not simply
// overwritten by the other's list.
void ProfileStore::_file_server_boss_receipts(const Record& server) {
  const std::string owner = economy_owner();
  _remember_boss_receipts(data_, data_.value("boss_reward_receipts", Record::array()), owner);
  if (const Record* receipts = get_array(server, "boss_reward_receipts")) _remember_boss_receipts(data_, *receipts, owner);
  data_["boss_reward_receipts"] = _boss_receipts_for_owner(data_, owner);
}

bool ProfileStore::merge_online_profile(const Record& server, std::int64_t expected_generation) {
  return _merge_online_profile(server, expected_generation, true);
}

bool ProfileStore::merge_online_profile_saving_in_background(const Record& server, std::int64_t expected_generation) {
  return _merge_online_profile(server, expected_generation, false);
}

bool ProfileStore::merge_online_profile_saving_in_background(Record&& server, std::int64_t expected_generation) {
  // Indexing adds a null "inventory" when the profile has none. It is erased again just below, so
  // the caller's record does not gain a key. A list of another type is left alone and not offered
  // for moving.
  Record* items = server.is_object() ? &server["inventory"] : nullptr;
  if (items && !items->is_array()) {
    if (items->is_null()) server.erase("inventory");
    items = nullptr;
  }
  // A refused merge may have taken the list too: the answer is not used again then.
  const bool ok = _merge_online_profile(server, expected_generation, false, items);
  // A list that was moved out leaves null behind, and the key is removed. If the gate refused the
  // profile, the list is still an array and stays.
  if (items && items->is_null()) server.erase("inventory");
  return ok;
}

// Without wait_for_disk, true means that the save was accepted for writing, not that it has been
// written.
bool ProfileStore::_merge_online_profile(const Record& server, std::int64_t expected_generation, bool wait_for_disk,
                                         Record* movable_inventory) {
  if (!_can_apply_online_boss_snapshot(server, expected_generation)) return false;
  // The merge runs on the frame: only the keys it can write are kept to be
  // put back, and a local inventory the service replaces is moved aside
  // rather than copied.
  static const char* const written[] = {
      "gold", "gold_earned_total", "inventory", "equipped", "equipped_revision", "dungeon_progress",
      "total_runs", "victories", "lifetime_kills", "lifetime_damage", "best_level", "longest_run",
      "boss_reward_receipts", "boss_reward_receipts_by_profile", "postboss_gold_outbox",
      "postboss_loot_finished_outbox", "equipped_dirty", "economy_item_locks", "gear_sale_requests",
      "gear_sale_receipts", SET_ASIDE_ITEMS_KEY, CANONICAL_ITEMS_KEY};
  if (!data_.is_object()) return false;
  // Asked before the merge, because a movable list is gone from the profile once it has been
  // taken.
  const bool replaces_inventory = get_array(server, "inventory") != nullptr;
  Record before = Record::object();
  std::vector<std::string> absent;
  const auto keep = [&](const std::string& key, bool move) {
    const auto it = data_.find(key);
    if (it == data_.end()) {
      absent.push_back(key);
    } else {
      before[key] = move ? std::move(*it) : *it;
    }
  };
  // From here to the end of the merge, data_ may hold a null inventory while the real one sits in
  // the backup, so no early return may be added in between without putting it back.
  for (const char* key : written) keep(key, replaces_inventory && std::string_view(key) == "inventory");
  // These two are only ever repaired or trimmed here; copied only then.
  if (const Record* list = find_field(data_, "quarantined_gear_sales"); !list || !list->is_array())
    keep("quarantined_gear_sales", false);
  if (const Record* list = find_field(data_, "guest_profile_archives");
      !list || !list->is_array() || list->size() > MAX_GUEST_ARCHIVES)
    keep("guest_profile_archives", false);

  const Record* local_inventory = replaces_inventory ? get_array(before, "inventory") : get_array(data_, "inventory");
  take_server_economy(data_, server, local_inventory, id_set(canonical_item_ids()), movable_inventory);
  // Counters never go down in a merge: 120 kills here against 100 there stays 120, and 150 there
  // gives 150. Gold is different and was taken as the service states it.
  for (const char* key : {"total_runs", "victories", "lifetime_kills", "lifetime_damage", "best_level"})
    if (const auto value = whole(find_field(server, key))) data_[key] = std::max(whole_of(data_, key, 0), *value);
  if (const Record* run = find_field(server, "longest_run"); run && run->is_number()) {
    const double local = data_.value("longest_run", Record(0.0)).is_number() ? data_["longest_run"].get<double>() : 0.0;
    const double theirs = run->get<double>();
    // An infinite or NaN run is ignored, since std::max would let infinity in for good.
    if (std::isfinite(theirs)) data_["longest_run"] = std::max(local, theirs);
  }
  _file_server_boss_receipts(server);
  sanitise_economy();
  data_["equipped_dirty"] = false;
  // During an install the merge counts as saved without writing. Otherwise the background path
  // needs permission to write and a non-zero result from submit_save().
  const bool saved = wait_for_disk ? save() : (profile_install_in_progress_ || (can_write() && submit_save() != 0));
  if (!saved) {
    for (auto& [key, value] : before.items()) data_[key] = std::move(value);
    for (const std::string& key : absent) data_.erase(key);
    return false;
  }
  // The guard goes only after the save succeeded, so a failed merge still waits for its receipt.
  // The generation stays the same, unlike after a replacement, and other answers requested under
  // it remain valid.
  _clear_boss_receipt_guard();
  return true;
}

bool ProfileStore::replace_with_online_profile(const Record& server, std::int64_t expected_generation) {
  return _replace_with_online_profile(server, expected_generation, nullptr);
}

bool ProfileStore::_replace_with_online_profile(const Record& server, std::int64_t expected_generation,
                                                const Record* moved_inventory) {
  if (!_can_apply_online_boss_snapshot(server, expected_generation)) return false;
  // Without an inventory moved aside by the caller, the local one is moved
  // aside here when the service's replaces it.
  KeyBackup before;
  for (const char* key : ECONOMY_KEYS) before.copy(data_, key);
  const Record* local_inventory = moved_inventory;
  // When the caller moved the inventory aside, this backup does not contain it. After a failure
  // the caller has to put it back, as install_online_identity does.
  if (!moved_inventory) {
    if (get_array(server, "inventory")) {
      before.move(data_, "inventory");
      local_inventory = before.kept("inventory");
    } else {
      before.copy(data_, "inventory");
      local_inventory = get_array(data_, "inventory");
    }
  }
  // Unlike a merge, a replacement takes the service's numbers even when they are lower: level 12
  // here and 9 there gives 9. Only the floor is enforced, so 0 becomes 1.
  if (const auto level = whole(find_field(server, "best_level"))) data_["best_level"] = std::max<std::int64_t>(1, *level);
  for (const char* key : {"total_runs", "victories", "lifetime_kills", "lifetime_damage"})
    if (const auto value = whole(find_field(server, key))) data_[key] = std::max<std::int64_t>(0, *value);
  if (const Record* run = find_field(server, "longest_run"); run && run->is_number() && std::isfinite(run->get<double>()))
    data_["longest_run"] = std::max(0.0, run->get<double>());
  take_server_economy(data_, server, local_inventory, id_set(canonical_item_ids()));
  // Values outside the two accepted indexes are pulled to the nearest one, so 3 becomes 1 and -2
  // becomes 0.
  if (const auto hero = whole(find_field(server, "hero"))) data_["selected_hero"] = std::clamp<std::int64_t>(*hero, 0, 1);
  _file_server_boss_receipts(server);
  sanitise_economy();
  data_["equipped_dirty"] = false;
  if (!save()) {
    before.restore(data_);
    return false;
  }
  _clear_boss_receipt_guard();
  // Answers requested before the replacement are now out of date and fail the gate, even though
  // the owner may be the same.
  ++economy_identity_generation_;
  return true;
}

// ---------------------------------------------------------------- guest archive

bool ProfileStore::archive_guest_profile_for_account_switch(const std::string& username) {
  // True also means that there was nothing worth archiving, so a caller can treat false as the
  // archive not having been kept.
  if (!has_meaningful_guest_progress()) return true;
  const Record name_value(username);
  const std::string name = trimmed_lower_text(&name_value);
  return transact_keys({"guest_profile_archives"}, [&](Record& data) {
    Record copy = data;
    // The copy leaves out the earlier archives. Otherwise each new archive would contain all those
    // before it and the profile would grow with every switch.
    copy.erase("guest_profile_archives");
    if (!data["guest_profile_archives"].is_array()) data["guest_profile_archives"] = Record::array();
    Record& archives = data["guest_profile_archives"];
    // New archives go on the end, and the loop below removes from the front, so the most recent
    // MAX_GUEST_ARCHIVES remain.
    archives.push_back(Record{{"archived_at", clock_.unix_ms()},
                              {"reason", "existing_account_login"},
                              {"account_username", name},
                              {"profile", std::move(copy)}});
    while (archives.size() > MAX_GUEST_ARCHIVES) archives.erase(archives.begin());
    return true;
  });
}

}  // namespace vg
