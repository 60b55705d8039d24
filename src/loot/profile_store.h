#pragma once
// The local player profile: one JSON document in memory, mirrored in
// "vornglade_profile.json" in the per-user storage folder.
//
// Saves go through AtomicFile: temporary file, flushed and read back, the last
// good file kept as "<name>.bak", one rename, the folder flushed. Loading takes
// main, backup, then temporary file; a damaged file is set aside, never
// deleted and never replaced by a fresh profile.
//
// Every changing operation follows one pattern: take a deep copy, change,
// save, and put the copy back when the save fails. Reads hand out copies, so a
// caller never holds a reference into a profile that a failed save may have
// put back. The store writes no log lines; callers show the messages.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/storage/atomic_file.h"

namespace vg {

class ProfileStore {
 public:
  static constexpr const char* PROFILE_FILE = "vornglade_profile.json";
  static constexpr std::int64_t MAX_LOCAL_GEAR_SALE_RECEIPTS = 100;
  static constexpr std::int64_t MAX_PENDING_GEAR_SALES = 50;
  static constexpr std::int64_t CHAPTER_COUNT = 5;
  static constexpr std::int64_t LAST_CHAPTER = CHAPTER_COUNT - 1;

  // Per-run totals of one hero that still exists at the end of the run.
  struct HeroRunTotals {
    std::int64_t kills = 0;
    double damage_done = 0.0;
  };

  // `storage_dir` is the per-user folder; the profile file is PROFILE_FILE in it.
  // `new_device_id` draws the id of a new profile (default: 16 secure random bytes).
  ProfileStore(const Clock& clock, const std::filesystem::path& storage_dir,
               std::function<std::string()> new_device_id = {});
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;

  // Start-up hook: loads main, backup, then temporary file; builds a new
  // profile when none is valid. Damaged files are set aside, never replaced.
  void load();

  // The document, to read at once. Keep a snapshot() instead of the reference.
  const Record& data() const { return data_; }
  Record snapshot() const { return data_; }
  // Puts back a snapshot taken before a change whose save failed (no save).
  void restore(Record snapshot);

  const std::filesystem::path& storage_path() const { return file_.main_path(); }
  std::filesystem::path temp_path() const { return file_.temp_path(); }
  std::filesystem::path backup_path() const { return file_.backup_path(); }

  // Writes the document atomically: true when the main file holds it and reads
  // back valid (or during an identity install, when nothing is written).
  bool save();
  // Deep copy, change, save; the copy is put back when the change returns
  // false or the save fails.
  bool transact(const std::function<bool(Record&)>& change);

  std::string device_id() const;
  std::string short_device_id() const;
  std::int64_t economy_identity_generation() const { return economy_identity_generation_; }
  void set_profile_install_in_progress(bool on) { profile_install_in_progress_ = on; }
  bool profile_install_in_progress() const { return profile_install_in_progress_; }

  // Reads (copies).
  std::int64_t selected_hero() const;
  std::int64_t gold() const;
  Record inventory() const;
  Record find_item(std::string_view item_id) const;
  Record equipped_for_hero(std::int64_t hero_kind) const;
  Record equipped_items_for_hero(std::int64_t hero_kind) const;
  std::int64_t unlocked_dungeon() const;
  bool has_meaningful_guest_progress() const;

  // Changes that keep their change in memory when the save fails.
  void set_selected_hero(std::int64_t hero_kind);
  void record_run(const std::vector<HeroRunTotals>& heroes, double elapsed, std::int64_t level, bool victory);
  void add_gold(std::int64_t amount, bool persist = true);
  bool add_item(const Record& item);
  void complete_dungeon(std::int64_t chapter_index);

  // Transactional changes: false leaves the profile exactly as it was.
  bool equip_item(std::string_view item_id, std::int64_t hero_kind);
  bool unequip_slot(std::int64_t hero_kind, std::string_view slot);
  bool advance_equipped_revision_after_sync(std::int64_t revision);

  // Gear sale: value preview and why an item may not be sold (or equipped).
  Record get_gear_sale_preview(std::string_view item_id) const;
  std::string gear_sale_block_reason(std::string_view item_id) const;
  static bool valid_sale_request_id(std::string_view request_id);
  // Drops sale receipts, durable requests and locks that no longer fit the inventory.
  void sanitise_gear_sale_state();

  // A valid snapshot: an object whose device id is 32 hex digits (any case),
  // with a list `inventory` and a map `equipped` when present.
  static bool valid_profile_snapshot(const Record& profile);
  // A profile of every key with its default, for the given device id.
  static Record default_profile(const std::string& device_id);

  // Tests: make chosen save steps fail.
  void set_fault_hook(FaultHook hook) { file_.set_fault_hook(std::move(hook)); }

  // ---- loot checkpoint journal (profile_checkpoint_journal.cpp) ----
  // One entry per run under `checkpoint_runs` ("<owner>/<match id>"). Every
  // change is one journal operation: a pure check and an apply that cannot
  // fail; false (or an empty receipt) leaves the profile exactly as it was.
  // Walks go in `collection_seq` order, never in the map's key order.
  static constexpr double CHECKPOINT_SECONDS = 300.0;
  static constexpr std::int64_t MAX_CHECKPOINT_EVENTS = 12000;
  static constexpr std::int64_t MAX_CHECKPOINT_EVENT_ID = 128;
  static constexpr std::int64_t MAX_PENDING_ROWS = 128;
  // `economy_profile_id` (else the device id), trimmed, in lower case.
  std::string economy_owner() const;
  std::string _checkpoint_run_key(const std::string& match_id) const;
  bool checkpoint_begin(const std::string& match_id);
  bool checkpoint_stage_event(const std::string& match_id, const Record& event, double collection_seconds);
  Record checkpoint_pending_events(const std::string& match_id, std::int64_t limit = MAX_PENDING_ROWS) const;
  bool checkpoint_event_acked(const std::string& match_id, const std::string& event_id) const;
  bool checkpoint_mark_remote_statuses(const std::string& match_id, const Record& statuses);
  bool checkpoint_record_remote_receipt(const std::string& match_id, const Record& receipt);
  bool checkpoint_record_remote_terminal(const std::string& match_id, const Record& summary,
                                         const std::string& outcome);
  // The receipt (a copy), or an empty map on refusal.
  Record checkpoint_commit_local(const std::string& match_id, std::int64_t index, double run_seconds,
                                 bool boss = false);
  bool checkpoint_finish_loss(const std::string& match_id, const std::string& outcome);
  Record checkpoint_summary(const std::string& match_id) const;
  // Why the last refused stage was refused for good (closed run, invalid
  // event, conflicting repeat, full run), or "" when it may succeed later
  // (a failed write) or the last stage succeeded.
  const std::string& checkpoint_stage_refusal() const { return checkpoint_stage_refusal_; }
  // The post-boss loot window: adds one item to the inventory with one
  // durable write; an item already owned is accepted without a change.
  bool add_loot_item_durably(const Record& item);

 private:
  // Check, then apply, made durable; false leaves everything as it was.
  bool _commit_checkpoint_op(const Record& op);
  std::string checkpoint_stage_refusal_;

 private:
  static bool valid_profile_text(std::string_view text);
  // Adds missing keys and repairs; true when that made it save, successfully.
  bool migrate_defaults();
  void sanitise_economy();
  std::string hero_key(std::int64_t hero_kind) const;

  const Clock& clock_;
  AtomicFile file_;
  std::function<std::string()> new_device_id_;
  Record data_ = Record::object();
  std::int64_t economy_identity_generation_ = 0;
  bool profile_install_in_progress_ = false;
  std::string saving_text_;  // the text of the save under way
  std::string main_text_;    // what the main file held after the last load or save
};

}  // namespace vg
