#pragma once
// The local player profile: one JSON document in memory, mirrored in
// "vornglade_profile.json" in the per-user storage folder.
//
// Whole saves go through AtomicFile (temporary file, flushed and read back,
// the last good file kept as "<name>.bak" by a hard link, one rename, the
// folder flushed), written by one background thread; save() waits for its
// result, save_in_background() does not. Small durable changes (a staged
// pickup) go to the write-ahead file "<name>.wal" beside it: one line, flushed,
// before the change is applied in memory. Loading takes main, backup, then
// temporary file and replays the write-ahead file over it; every whole save
// folds the write-ahead file in and empties it.
//
// A file that was read and found damaged is set aside as
// "<name>.corrupt-<unix ms>", never deleted and never overwritten; the player
// is told once (load_notice). A file that could not be read at all (no
// permission, an I/O error) is left alone: the session plays without saving.
// A failed save is retried with back-off; save_status() tells the interface
// until a save succeeds.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/storage/append_log.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/atomic_file_writer.h"

namespace vg {

// One kind of durable change (see ProfileStore::commit_journal_op).
// `args` comes from the caller, or at load from the write-ahead file: check
// sees exactly what apply will get.
struct JournalOp {
  // Pure: would this change be accepted on `profile`? Changes nothing. Also
  // asked before each replay at load; a refusal there skips the entry.
  std::function<bool(const Record& profile, const Record& args)> check;
  // Both may also run on the store's writer thread, over its own copy of the
  // last whole save: they must touch nothing but their arguments.
  // Applies a change that check() accepted. Cannot fail. Idempotent: applying
  // a change whose effect the document already holds changes nothing (a
  // crash between a whole save and the emptying of the write-ahead file
  // replays entries the file already holds).
  std::function<void(Record& profile, const Record& args)> apply;
};

class BossLootJournal;
// Deletes a journal where its type is complete (profile_boss_receipts.cpp).
struct BossLootJournalDeleter {
  void operator()(BossLootJournal* journal) const;
};

class ProfileStore {
 public:
  static constexpr const char* PROFILE_FILE = "vornglade_profile.json";
  static constexpr const char* JOURNAL_SUFFIX = ".wal";
  static constexpr std::int64_t MAX_LOCAL_GEAR_SALE_RECEIPTS = 100;
  static constexpr std::int64_t MAX_PENDING_GEAR_SALES = 50;
  static constexpr std::int64_t CHAPTER_COUNT = 5;
  static constexpr std::int64_t LAST_CHAPTER = CHAPTER_COUNT - 1;
  // Whole numbers saturate here: the largest a JSON number holds exactly.
  static constexpr std::int64_t MAX_WHOLE = (std::int64_t{1} << 53) - 1;
  // A profile or write-ahead file above this size is not read (treated as damaged).
  static constexpr std::size_t MAX_FILE_BYTES = std::size_t{64} << 20;
  // Entries the write-ahead file may hold before a whole save folds them in;
  // further commits are refused until one does.
  static constexpr std::size_t MAX_JOURNAL_ENTRIES = 20000;
  // Past this many entries a commit asks for a whole save in the background.
  static constexpr std::size_t JOURNAL_FOLD_ENTRIES = 256;
  // Items that failed validation at load are kept under this key, at most
  // MAX_SET_ASIDE_ITEMS of them (past that the oldest go first).
  static constexpr const char* SET_ASIDE_ITEMS_KEY = "inventory_set_aside";
  static constexpr std::size_t MAX_SET_ASIDE_ITEMS = 500;
  // Boss reward receipts kept per owner (the newest), and guest profile archives.
  static constexpr std::size_t MAX_BOSS_RECEIPTS = 200;
  static constexpr std::size_t MAX_GUEST_ARCHIVES = 3;
  // Retries of a failed save: the first after this long, doubling up to the cap.
  static constexpr std::int64_t SAVE_RETRY_FIRST_MS = 1000;
  static constexpr std::int64_t SAVE_RETRY_MAX_MS = 5000;

  // Per-run totals of one hero that still exists at the end of the run.
  struct HeroRunTotals {
    std::int64_t kills = 0;
    double damage_done = 0.0;
  };

  // Whether saving works, for the interface.
  struct SaveStatus {
    // The last save failed; the store retries with back-off until one succeeds.
    bool failing = false;
    // The profile could not be read: nothing is written this session.
    bool read_only = false;
    std::string error;
    std::int64_t failing_since_ms = 0;  // unix ms of the first failure of this streak
    int attempts = 0;                   // failed saves in this streak
  };

  // What the player is told once after start-up about a damaged or unreadable profile.
  struct LoadNotice {
    enum class Kind { None, Restored, NewProfile, Unreadable, JournalSetAside };
    Kind kind = Kind::None;
    std::string text;
    std::vector<std::filesystem::path> set_aside;  // damaged files kept aside
    bool shown = false;
  };

  // `storage_dir` is the per-user folder; the profile file is PROFILE_FILE in it.
  // `new_device_id` draws the id of a new profile (default: 16 secure random bytes).
  ProfileStore(const Clock& clock, const std::filesystem::path& storage_dir,
               std::function<std::string()> new_device_id = {});
  ~ProfileStore();
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;

  // Start-up hook: loads main, backup, then temporary file and replays the
  // write-ahead file; builds a new profile when none is valid.
  void load();

  // The document, to read at once. Keep a snapshot() instead of the reference.
  const Record& data() const { return data_; }
  Record snapshot() const { return data_; }
  // Puts back a snapshot taken before a change whose save failed (no save).
  void restore(Record snapshot);

  const std::filesystem::path& storage_path() const { return file_.main_path(); }
  std::filesystem::path temp_path() const { return file_.temp_path(); }
  std::filesystem::path backup_path() const { return file_.backup_path(); }
  std::filesystem::path journal_path() const { return journal_.path(); }

  // Writes the document atomically and folds the write-ahead file in: true
  // once the main file holds it (or during an identity install, when nothing
  // is written). A failed save starts the retries.
  bool save();
  // The same save, written by the background thread: the document is turned
  // into text now, the result arrives through pump().
  void save_in_background();
  // Folds the write-ahead file into the main file without turning the
  // document into text on this thread: the writer applies the entries
  // written since the last whole save to its own copy of that save and
  // writes the result (what a restart would rebuild from the disk). Changes
  // made outside the write-ahead file since the last whole save are not in
  // it; their own save writes them. Nothing when the write-ahead file is empty.
  void fold_journal_in_background();
  // Every frame: takes the background results and retries a failed save when its time has come.
  void pump();
  // Blocks until the background writer is idle and takes its results (tests, exit).
  void wait_for_writes();
  // Deep copy, change, save; the copy is put back when the change returns
  // false or the save fails.
  bool transact(const std::function<bool(Record&)>& change);
  // The same for a change that writes only the top-level `keys`: only those
  // are copied to be put back (a deep copy of a large bag costs frames).
  bool transact_keys(std::initializer_list<std::string_view> keys, const std::function<bool(Record&)>& change);

  // Durable changes without a whole save. Handlers are registered by name in
  // the constructor (register_builtin_journal_ops) or by tests before load().
  void register_journal_op(std::string name, JournalOp op);
  // check → one line {"args": args, "op": name} appended to the write-ahead
  // file and flushed to the disk → apply. False, with nothing changed, when
  // the name is unknown, check refuses, the append fails or the session
  // cannot save. No deep copy of the profile.
  bool commit_journal_op(const std::string& name, const Record& args);
  // The same with op = {"op": name, ...}: the whole record is the arguments.
  bool commit_journal_op(const Record& op);
  // Registers the game's own journal ops (the loot checkpoint journal).
  void register_builtin_journal_ops();
  // Why the last commit_journal_op failed to write ("" when it did not).
  const std::string& journal_error() const { return journal_error_; }
  std::size_t journal_entries() const { return journal_.size(); }

  const SaveStatus& save_status() const { return status_; }
  // The line the interface shows while saving does not work; "" when it does.
  std::string save_problem_text() const;
  const LoadNotice& load_notice() const { return notice_; }
  // The interface showed the notice; it is not shown again.
  void mark_load_notice_shown() { notice_.shown = true; }
  // The one line a start screen shows: the load notice until it was shown,
  // else the "could not save" line while saving fails, else "".
  std::string profile_notice() const;

  std::string device_id() const;
  std::string short_device_id() const;
  // The economy owner: `economy_profile_id` when it is non-empty text, else
  // the device id; trimmed and in lower case.
  std::string economy_owner() const;
  std::int64_t economy_identity_generation() const { return economy_identity_generation_; }
  void set_profile_install_in_progress(bool on) { profile_install_in_progress_ = on; }
  bool profile_install_in_progress() const { return profile_install_in_progress_; }

  // Reads (copies).
  std::int64_t selected_hero() const;
  std::int64_t gold() const;
  Record inventory() const;
  Record find_item(std::string_view item_id) const;
  Record equipped_for_hero(std::int64_t hero_kind) const;
  // The loadout's items in the order of the gear slot list.
  Record equipped_items_for_hero(std::int64_t hero_kind) const;
  std::int64_t unlocked_dungeon() const;
  bool has_meaningful_guest_progress() const;

  // Changes that keep their change in memory when the save fails (the retries
  // write it later). Each answers whether its save succeeded; add_item and
  // complete_dungeon also answer false when they refuse (nothing changed).
  bool set_selected_hero(std::int64_t hero_kind);
  bool record_run(const std::vector<HeroRunTotals>& heroes, double elapsed, std::int64_t level, bool victory);
  // With persist false nothing is saved and the answer is true.
  bool add_gold(std::int64_t amount, bool persist = true);
  bool add_item(const Record& item);
  // Refuses a chapter index outside 0..LAST_CHAPTER.
  bool complete_dungeon(std::int64_t chapter_index);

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
  // A whole number of the file: a signed 64-bit integer (or a finite real,
  // truncated), saturated to ±MAX_WHOLE; nothing for anything else.
  static std::optional<std::int64_t> whole(const Record* value);
  // a + b for whole numbers, saturated to ±MAX_WHOLE.
  static std::int64_t add_whole(std::int64_t a, std::int64_t b);

  // Tests: make chosen save, load and write-ahead steps fail. Waits for the writer first.
  void set_fault_hook(FaultHook hook);

  // ---- online economy identity (profile_online_identity.cpp) ----
  // The economy owner follows the online identity: adopted from the
  // service's profile, released at sign-out. Server profiles pass one gate
  // (generation, owner, the awaited boss receipt) before they are merged or
  // replace the economy keys. Neither ever drops a local item the service has
  // never seen: those stay and go up with the next profile sync. The ids the
  // service has shown for the current identity are kept under
  // CANONICAL_ITEMS_KEY.
  static constexpr const char* CANONICAL_ITEMS_KEY = "economy_canonical_item_ids";
  static constexpr std::size_t MAX_SALE_QUARANTINE = 3;
  bool adopt_online_economy_identity(const std::string& profile_id, bool force_reset = false);
  bool install_online_identity(const Record& server_profile, bool replace_profile);
  void leave_online_economy_identity();
  bool merge_online_profile(const Record& server_profile, std::int64_t expected_generation = -1);
  // The same merge, its save written by the background thread (the frame
  // does not wait for the disk): refused only when the save cannot even
  // start; a write that fails later is retried like any failed save, the
  // merged profile, which holds every local item, staying in memory.
  bool merge_online_profile_saving_in_background(const Record& server_profile, std::int64_t expected_generation);
  // The same, taking the answer's own inventory: moved into the profile, not
  // copied (on success `server_profile` is left without it).
  bool merge_online_profile_saving_in_background(Record&& server_profile, std::int64_t expected_generation);
  bool replace_with_online_profile(const Record& server_profile, std::int64_t expected_generation = -1);
  bool archive_guest_profile_for_account_switch(const std::string& username);
  bool _can_apply_online_boss_snapshot(const Record& server_profile, std::int64_t expected_generation) const;
  // Ids of the items the service holds for this identity, as last seen.
  std::vector<std::string> canonical_item_ids() const;

 private:
  // The economy keys of a server profile into the document (merge and replace share them).
  void _take_server_economy(const Record& server_profile);
  // A replacement whose local inventory the caller already moved aside (to
  // `moved_inventory`), or, with nullptr, one that keeps it itself.
  bool _merge_online_profile(const Record& server_profile, std::int64_t expected_generation, bool wait_for_disk,
                             Record* movable_inventory = nullptr);
  bool _replace_with_online_profile(const Record& server_profile, std::int64_t expected_generation,
                                    const Record* moved_inventory);
  void _file_server_boss_receipts(const Record& server_profile);
  // Marks a failed step: the generation rises and an armed guard follows it.
  void _raise_generation_keeping_guard(const Record& guard);

 public:

  // ---- loot checkpoint journal (profile_checkpoint_journal.cpp) ----
  // One entry per run under `checkpoint_runs` ("<owner>/<match id>"). Every
  // change is one journal operation: a pure check and an apply that cannot
  // fail; false (or an empty receipt) leaves the profile exactly as it was.
  // Walks go in `collection_seq` order, never in the map's key order.
  static constexpr double CHECKPOINT_SECONDS = 300.0;
  static constexpr std::int64_t MAX_CHECKPOINT_EVENTS = 12000;
  static constexpr std::int64_t MAX_CHECKPOINT_EVENT_ID = 128;
  static constexpr std::int64_t MAX_PENDING_ROWS = 128;
  // (economy_owner() is declared with the identity reads above.)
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
  // At load, after the write-ahead file was replayed: each closed run that no
  // replayed entry named keeps only its outcome and totals under "folded"
  // (events and receipts go); past MAX_FOLDED_RUNS the oldest of those folded
  // by an earlier load join the one total "checkpoint_runs_folded". True when
  // anything changed. Why no change can then be counted twice: docs/saving.md.
  static constexpr std::int64_t MAX_FOLDED_RUNS = 2000;
  static bool fold_closed_checkpoint_runs(Record& data, const std::unordered_set<std::string>& replayed_run_keys,
                                          std::int64_t now_ms);
  // Why the last refused stage was refused for good (closed run, invalid
  // event, conflicting repeat, full run), or "" when it may succeed later
  // (a failed write) or the last stage succeeded.
  const std::string& checkpoint_stage_refusal() const { return checkpoint_stage_refusal_; }
  // The post-boss loot window: adds one item to the inventory with one
  // durable write; an item already owned is accepted without a change.
  bool add_loot_item_durably(const Record& item);

  // ---- gear sale and item locks (profile_gear_sale.cpp) ----
  // A local sale: trims the request id (a new 32-hex-digit one when empty),
  // answers the first result again for a repeated id, and otherwise removes
  // the item, adds its value to `gold` and files a "pending_sync" receipt in
  // one transactional save. Failures change nothing.
  Record sell_gear_local(std::string_view item_id, std::string_view request_id = "");
  // Rows of the pending receipts (at most MAX_PENDING_GEAR_SALES), in the map's order.
  Record pending_gear_sales() const;
  // The service's verdicts on reported sales ("gear_sales" rows of an answer).
  void acknowledge_gear_sales(const Record& acknowledgements, bool authoritative_profile_applied = false);
  // The request id reserved for the item's online sale, or "".
  std::string online_gear_sale_request(std::string_view item_id) const;
  // Reserves the request id durably before an online sale is asked for:
  // {ok, item_id, request_id, idempotent | reason}.
  Record begin_online_gear_sale_request(std::string_view item_id, std::string_view request_id);
  void complete_online_gear_sale_request(std::string_view item_id, std::string_view request_id);
  void set_economy_item_lock(std::string_view item_id, std::string_view kind, std::string_view reference_id);
  void clear_economy_item_lock(std::string_view item_id, std::string_view reference_id = "");
  void clear_economy_locks_for_reference(std::string_view reference_id);
  void reconcile_economy_locks(std::string_view kind, const Record& active_reference_ids);
  // Locks that refuse a sale or an equip: "auction", "trade", "friend_trade".
  static bool valid_lock_kind(std::string_view kind);
  // Where new sale request ids come from (default: 16 secure random bytes as hex).
  void set_sale_request_id_source(std::function<std::string()> source) { new_sale_request_id_ = std::move(source); }

 private:
  Record _local_sale_result(const Record& receipt, bool idempotent) const;
  std::function<std::string()> new_sale_request_id_;

 public:

  // ---- boss receipts and the post-boss gold outbox (profile_boss_receipts.cpp) ----
  // The receipt ledger is kept per economy owner: its newest MAX_BOSS_RECEIPTS.
  bool require_boss_receipt(const std::string& owner_id, const std::string& receipt_id, const std::string& match_id);
  bool note_boss_receipt(const std::string& owner_id, const std::string& receipt_id, const std::string& match_id) {
    return require_boss_receipt(owner_id, receipt_id, match_id);
  }
  // The awaited service receipt ({} when none is armed, or it was armed under
  // an earlier identity generation).
  Record boss_receipt_guard() const;
  // Disarms the guard: the run that armed it is over.
  void _clear_boss_receipt_guard();
  bool has_boss_reward_receipt(const std::string& receipt_id, const std::string& match_id = "",
                               const std::string& owner_id = "") const;
  Record boss_receipt(const std::string& receipt_id) const;
  // A solo reward: items and gold added once, the receipt filed, saved in one transaction.
  bool apply_local_boss_reward(const Record& receipt);
  // The solo boss settlement in one transactional save: the run's staged loot
  // banked by its boss checkpoint and the reward of `receipt` (the chapter is
  // cleared later, by the won run's end). Idempotent by the receipt's id;
  // false leaves the profile as it was.
  bool settle_local_boss_reward(const std::string& checkpoint_match_id, const Record& receipt,
                                std::int64_t chapter_index);
  bool queue_boss_loot_gold(const Record& receipt, const std::string& event_id, std::int64_t amount,
                            std::int64_t collected_at);
  bool enqueue_postboss_gold(const Record& intent);
  Record pending_postboss_gold(const std::string& owner = "");
  Record pending_boss_loot_batches();
  bool mark_boss_loot_finished(const std::string& match_id);
  bool acknowledge_boss_loot_sync(const std::string& match_id, const Record& accepted_event_ids, bool finished);
  bool acknowledge_postboss_gold(const std::string& match_id, const Record& event_ids) {
    return acknowledge_boss_loot_sync(match_id, event_ids, false);
  }
  // The service refused an intent for good: it leaves the outbox (with a log line).
  bool drop_rejected_postboss_gold(const std::string& match_id, const std::string& event_id);
  // Web builds: the page's journal becomes the authority over the outbox
  // (desktop builds have none, and the outbox lives in the profile file alone).
  void set_boss_loot_journal(std::unique_ptr<BossLootJournal> journal);
  // Opens the journal now (at start-up), so the outbox the page kept is the
  // profile's from the first frame; false when it cannot be read yet.
  bool open_boss_loot_journal() { return _ensure_boss_loot_journal(); }
  // A journal write is not yet durable (false without a journal).
  bool boss_loot_journal_pending();

 private:
  Record boss_receipt_guard_ = Record::object();
  std::unique_ptr<BossLootJournal, BossLootJournalDeleter> boss_loot_journal_;
  bool _ensure_boss_loot_journal();
  bool _save_boss_loot_outbox();
  void _reload_boss_loot_journal_after_conflict();
  // Change the outbox, save it (and the journal); restored and reread on failure.
  bool _change_boss_loot_outbox(const std::function<void(Record&)>& change);
  Record _boss_receipts_for_owner(const Record& data, const std::string& owner) const;
  void _remember_boss_receipts(Record& data, const Record& receipts, const std::string& owner) const;

 private:
  // Check, then apply, made durable; false leaves everything as it was.
  bool _commit_checkpoint_op(const Record& op);
  // The journal's ops, registered as the store's durable changes.
  void register_checkpoint_journal_ops();
  std::string checkpoint_stage_refusal_;
  // The run key of each journal opened by this process, fixed at its opening:
  // an identity change in the middle of a run still reaches (and closes) it.
  std::map<std::string, std::string, std::less<>> checkpoint_run_keys_;

 private:
  struct FoldState;  // shared with the writer thread
  // The writer's task for a fold through journal entry `through`.
  AtomicFileWriter::Producer fold_producer(std::uint64_t through);
  struct WriteOutcome {
    bool committed = false;
    std::string error;
  };
  static bool valid_profile_text(std::string_view text);
  // Adds missing keys and repairs; true when the file needs a save.
  bool migrate_defaults();
  // True when the inventory changed (the file needs a save).
  bool sanitise_economy();
  bool sanitise_inventory();
  void sanitise_loadouts();
  // Applies the write-ahead entries in order; how many were applied.
  std::size_t replay_journal(const std::vector<AppendLog::Entry>& entries);
  void build_load_notice(const LoadResult& loaded, bool fresh);
  // Turns the document into text and hands it to the writer; its ticket, or 0 when nothing can be written.
  std::uint64_t submit_save();
  std::string hero_key(std::int64_t hero_kind) const;
  // Takes results of the background writer; the last one's outcome.
  WriteOutcome take(std::deque<AtomicFileWriter::Result> results);
  void on_save_failed(const std::string& error);
  bool can_write() const;

  const Clock& clock_;
  AtomicFile file_;
  AppendLog journal_;
  std::shared_ptr<FoldState> fold_;
  std::unique_ptr<AtomicFileWriter> writer_;
  std::function<std::string()> new_device_id_;
  Record data_ = Record::object();
  std::map<std::string, JournalOp, std::less<>> journal_ops_;
  std::int64_t economy_identity_generation_ = 0;
  bool profile_install_in_progress_ = false;
  bool read_only_ = false;
  SaveStatus status_;
  std::int64_t next_retry_ms_ = 0;  // monotonic
  std::uint64_t last_ticket_ = 0;    // the newest save handed to the writer
  std::uint64_t last_result_ = 0;    // the newest save whose result was taken
  bool whole_save_wanted_ = false;    // a fold could not be made: the next pump saves whole
  std::string journal_error_;
  LoadNotice notice_;
};

}  // namespace vg
