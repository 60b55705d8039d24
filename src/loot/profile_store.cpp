/*
 * Keeps a player's profile as one JSON document in memory, repairs it on load, and gets changes to
 * the disk either as whole saves or as small journal entries. A load takes the first valid file,
 * fills in defaults, replays the journal over it and saves if that changed something. Whole saves
 * go to a writer thread as text with a ticket, and their results come back through take(), which
 * drives the failure state and the retries in pump(). Journalled changes are appended to disk
 * before they touch memory, and the writer later folds them onto its own copy of the last whole
 * save. The document itself belongs to the main thread; the two threads share the fold state under
 * its mutex.
 */
#include "loot/profile_store.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "loot/vorn_gear_sale_value.h"
#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/log.h"
#include "platform/core/secure_random.h"
#include "platform/storage/file_system.h"

namespace vg {

namespace {

constexpr double WHOLE_LIMIT = 9007199254740991.0;  // 2^53 - 1: every whole number a double holds exactly

// Uses the saturating rules of whole(): a real 3.9 reads as 3, while the string "5" is no number
// and gives the fallback.
std::int64_t whole_or(const Record& record, std::string_view key, std::int64_t fallback) {
  return ProfileStore::whole(find_field(record, key)).value_or(fallback);
}

// Ids are compared in this form, so " AB " and "ab" name the same owner. Text of blanks alone
// gives "", which callers take as no id.
std::string trimmed_lower(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return ascii_lower(text.substr(first, last - first + 1));
}

// Why a file's text is not a profile, for the log.
std::string damage_reason(const FileRead& read) {
  // The tests run from cheap to costly, and the nesting limit is checked before the parse. The
  // last line is reached by a JSON object that parses but fails valid_profile_snapshot(), for
  // instance one without a device_id.
  if (read.status == FileRead::Status::TooLarge) return "the file is " + read.error;
  if (read.text.empty()) return "the file is empty";
  if (!within_nesting_limit(read.text)) return "the file nests too deep";
  auto parsed = parse_record(read.text);
  if (!parsed) return "the file is not valid JSON";
  if (!parsed->is_object()) return "the file does not hold a JSON object";
  return "the file does not hold a valid profile";
}

// Local date and time of a unix time in ms, "2026-12-30 08:54".
std::string local_time_text(std::int64_t unix_ms) {
  const std::time_t t = static_cast<std::time_t>(unix_ms / 1000);
  std::tm tm{};
  // localtime_r fails for a time whose year does not fit. The wording then matches what
  // build_load_notice() uses when the file's time is unknown, so the sentence still reads well.
  if (!localtime_r(&t, &tm)) return "an earlier session";
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", &tm);
  return out;
}

// A value as text: strings as they are, anything else as compact JSON.
std::string text_of(const Record& v) {
  // Strings skip dump_record() because it would add quotes. As a result the number 7 and the
  // string "7" give the same text, and ids compared through this function count as equal.
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  return dump_record(v);
}

}  // namespace

std::optional<std::int64_t> ProfileStore::whole(const Record* v) {
  // Any number saturates at the exact JSON range: a counter beyond it (an
  // unsigned 2^64 - 1, a real like 1e30) is as large as a counter gets, never
  // absent and never wrapped. A real is truncated once it is known to fit.
  if (!v || !v->is_number()) return std::nullopt;
  // Unsigned values go first because is_number_integer() is true for them as well, and reading
  // 2^64 - 1 as signed would wrap. The minimum is taken before the cast for the same reason.
  if (v->is_number_unsigned()) return static_cast<std::int64_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), MAX_WHOLE));
  if (v->is_number_integer()) return std::clamp<std::int64_t>(v->get<std::int64_t>(), -MAX_WHOLE, MAX_WHOLE);
  const double d = v->get<double>();
  // NaN and the infinities count as no number, so callers fall back to their default instead of
  // saturating.
  if (!std::isfinite(d)) return std::nullopt;
  // Truncation goes toward zero, so -2.7 becomes -2. The clamp has to come before the cast, since
  // casting a real outside the integer's range is undefined.
  const double t = std::clamp(std::trunc(d), -WHOLE_LIMIT, WHOLE_LIMIT);
  return static_cast<std::int64_t>(t);
}

// Counters stop at the limit: MAX_WHOLE plus 5 is still MAX_WHOLE. Clamping both inputs first is
// what makes the plain addition below them fit.
std::int64_t ProfileStore::add_whole(std::int64_t a, std::int64_t b) {
  a = std::clamp(a, -MAX_WHOLE, MAX_WHOLE);
  b = std::clamp(b, -MAX_WHOLE, MAX_WHOLE);
  return std::clamp(a + b, -MAX_WHOLE, MAX_WHOLE);  // |a + b| <= 2^54: no overflow
}

namespace {

// An absent field and a null one both read as "", so callers test for empty text where they need a
// real id.
std::string field_text(const Record& record, std::string_view key) {
  const Record* f = find_field(record, key);
  return f ? text_of(*f) : std::string();
}

// The keys are the two texts hero_key() can return; the loops over loadouts use the same pair.
Record default_loadouts() { return Record{{"0", Record::object()}, {"1", Record::object()}}; }
Record default_dungeon_progress() { return Record{{"unlocked", 0}, {"clears", Record{0, 0, 0}}}; }

// Upper case is refused here, so valid_profile_snapshot() lowers the id before it asks.
bool is_hex_device_id(const std::string& id) {
  if (id.size() != 32) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// What the main thread hands the writer for folds, and the writer's own copy
// of the last whole save with the journal entries applied to it so far.
struct ProfileStore::FoldState {
  // One change as the writer needs it. The operation is copied in, so the writer thread never
  // looks into journal_ops_, which belongs to the main thread.
  struct Entry {
    std::uint64_t seq;
    JournalOp op;
    Record args;
  };
  std::mutex mutex;
  // Under mutex: the text of the newest whole save handed to the writer (it
  // holds every journal entry up to next_base_seq), and the entries after it.
  std::shared_ptr<const std::string> next_base;
  // Entries up to this number are already in the text. If it is 6, folding starts with entry 7.
  std::uint64_t next_base_seq = 0;
  std::deque<Entry> entries;
  // Writer thread only (or while the writer is idle).
  std::shared_ptr<const std::string> base_text;  // parsed at the first fold
  // The writer's own document, kept between folds so that each one applies just the new entries
  // instead of parsing the whole profile again. copy_seq is the last journal number it holds.
  std::optional<Record> copy;
  std::uint64_t copy_seq = 0;
  // False until a whole text has been taken over, and again after a fold was refused; in that
  // state folds are refused until the next whole save.
  bool have_base = false;

  // Also clears the fields the writer uses without the lock, so the writer must be idle when this
  // is called. load() waits for it first.
  void reset() {
    std::lock_guard lock(mutex);
    next_base.reset();
    next_base_seq = 0;
    entries.clear();
    base_text.reset();
    copy.reset();
    copy_seq = 0;
    have_base = false;
  }
  // Main thread: a whole save of `text`, holding the journal through `seq`.
  void new_base(std::shared_ptr<const std::string> text, std::uint64_t seq) {
    // Entries the text already holds are dropped here: with 5, 6 and 7 waiting and a text through
    // 6, just 7 stays. The writer picks the new base up at its next fold.
    std::lock_guard lock(mutex);
    next_base = std::move(text);
    next_base_seq = seq;
    while (!entries.empty() && entries.front().seq <= seq) entries.pop_front();
  }
  // Calls must come in rising sequence order, because both places that take entries out look at
  // the front and stop at the first number above their limit.
  void add(std::uint64_t seq, const JournalOp& op, const Record& args) {
    std::lock_guard lock(mutex);
    entries.push_back(Entry{seq, op, args});
  }
};

namespace {
// take() compares a result's error with this text to tell a refused fold from a disk failure, so
// both must go on using this one constant.
constexpr const char* FOLD_NEEDS_WHOLE_SAVE = "the journal could not be folded onto the last whole save";
}

ProfileStore::ProfileStore(const Clock& clock, const std::filesystem::path& storage_dir,
                           std::function<std::string()> new_device_id)
    : clock_(clock),
      file_(storage_dir / PROFILE_FILE),
      journal_(storage_dir / (std::string(PROFILE_FILE) + JOURNAL_SUFFIX)),
      fold_(std::make_shared<FoldState>()),
      new_device_id_(std::move(new_device_id)) {
  // The generator can be passed in, and the default asks for random hex. What it returns must come
  // to 32 hex digits, or the new profile fails the validity check when it is saved.
  if (!new_device_id_) new_device_id_ = [] { return secure_hex(16); };
  file_.set_clock(&clock_);
  file_.set_max_bytes(MAX_FILE_BYTES);
  file_.set_validator([](std::string_view text) { return valid_profile_text(text); });
  // The one rule: what is saved, the load reads back. The size cap is the
  // file's own; the nesting limit is the parser's. The document's shape was
  // checked before it became text.
  file_.set_write_check([](std::string_view text) -> std::string {
    if (!within_nesting_limit(text)) return "the profile would nest deeper than the load reads";
    return "";
  });
  journal_.set_max_bytes(MAX_FILE_BYTES);
  // The operations must be known before load() runs, because replay looks each journal entry up by
  // name and skips the ones it does not find.
  register_builtin_journal_ops();
  // The writer folds the write-ahead file once a save holding its entries is
  // on the disk: that rewrite (and its flushes) stays off the main thread.
  writer_ = std::make_unique<AtomicFileWriter>(file_, [this](std::uint64_t through) {
    // Runs on behalf of the writer after a commit, with the sequence number given at submit. The
    // text it returns is empty on success; otherwise it reaches take() as after_commit_error and
    // is logged there, while the save itself still counts.
    std::string why;
    journal_.drop_through(through, &why);
    return why;
  });
}

// The writer goes first and explicitly: its callback uses journal_ and it writes through file_, so
// both must still exist while it finishes.
ProfileStore::~ProfileStore() {
  // The writer finishes what it holds; its results no longer matter here.
  writer_.reset();
}

// Changes memory alone: nothing is repaired, journalled or saved here. Anything but an object
// becomes an empty object, so later lookups by key still work.
void ProfileStore::restore(Record snapshot) { data_ = snapshot.is_object() ? std::move(snapshot) : Record::object(); }

// ---- validity, defaults ---------------------------------------------------

bool ProfileStore::valid_profile_snapshot(const Record& profile) {
  // Asks for little on purpose of old files: a device_id is required, while inventory and equipped
  // may be absent because migrate_defaults() adds them. If present they must have the right type,
  // so an inventory of null is refused.
  if (!profile.is_object()) return false;
  const Record* id = find_field(profile, "device_id");
  if (!id || !is_hex_device_id(ascii_lower(text_of(*id)))) return false;
  if (const Record* inv = find_field(profile, "inventory"); inv && !inv->is_array()) return false;
  if (const Record* eq = find_field(profile, "equipped"); eq && !eq->is_object()) return false;
  return true;
}

// Doubles as the list of keys every loaded profile gets: migrate_defaults() copies whatever is
// absent from here. A key added here therefore reaches existing profiles at their next load. The
// empty economy_profile_id is replaced there by the device id.
Record ProfileStore::default_profile(const std::string& device_id) {
  return Record{{"device_id", device_id},
                {"selected_hero", 0},
                {"total_runs", 0},
                {"victories", 0},
                {"lifetime_kills", 0},
                {"lifetime_damage", 0},
                {"best_level", 1},
                {"longest_run", 0.0},
                {"gold", 0},
                {"gold_earned_total", 0},
                {"inventory", Record::array()},
                {"equipped", default_loadouts()},
                {"equipped_revision", 0},
                {"equipped_dirty", false},
                {"economy_item_locks", Record::object()},
                {"gear_sale_receipts", Record::object()},
                {"gear_sale_requests", Record::object()},
                {"economy_profile_id", ""},
                {"economy_auth_migrated", false},
                {"quarantined_gear_sales", Record::array()},
                {"guest_profile_archives", Record::array()},
                {"boss_reward_receipts", Record::array()},
                {"boss_reward_receipts_by_profile", Record::object()},
                {"postboss_gold_outbox", Record::object()},
                {"postboss_loot_finished_outbox", Record::object()},
                {"checkpoint_runs", Record::object()},
                {"dungeon_progress", default_dungeon_progress()}};
}

// ---- load -----------------------------------------------------------------

bool ProfileStore::valid_profile_text(std::string_view text) {
  auto parsed = parse_object(text);
  return parsed && valid_profile_snapshot(*parsed);
}

// The order matters: writer idle, files read, defaults filled in, journal replayed, old runs
// folded, notice built, and the save last. A save before the replay would hand the writer a
// document without the journalled changes while naming them as included.
void ProfileStore::load() {
  // Merges that were started under the earlier number are refused from here on, even if the same
  // profile is loaded again.
  economy_identity_generation_ += 1;
  data_ = Record::object();
  notice_ = LoadNotice{};
  read_only_ = false;
  status_ = SaveStatus{};

  // The first valid file of main, backup, temporary; damaged ones on the way
  // are set aside. The check parses each file once; the accepted parse is kept.
  writer_->wait_idle();
  take(writer_->take_results());
  // Needs the idle writer from just above, as it clears fields that the writer otherwise uses
  // without a lock.
  fold_->reset();
  Record accepted;
  std::string accepted_text;
  // This validator writes into locals of load(), so it must not outlive the call; the plain one is
  // put back right after file_.load(). A rejected file leaves `accepted` untouched.
  file_.set_validator([&accepted](std::string_view text) {
    auto parsed = parse_object(text);
    if (!parsed || !valid_profile_snapshot(*parsed)) return false;
    accepted = std::move(*parsed);
    return true;
  });
  LoadResult loaded = file_.load();
  file_.set_validator([](std::string_view text) { return valid_profile_text(text); });
  // The text of the accepted file is kept once (the base of later folds), not copied.
  accepted_text = std::move(loaded.text);
  loaded.text = std::string();
  if (loaded.ok() && accepted.is_object()) data_ = std::move(accepted);
  for (const auto& aside : loaded.set_aside)
    log_warning("Profile: " + aside.filename().string() + " kept aside: " +
                damage_reason(FileSystem::read_file(aside, MAX_FILE_BYTES)) + ".");
  for (const auto& u : loaded.unreadable)
    log_warning("Profile: " + u.path.filename().string() + " could not be read (" + u.reason +
                "); it is left as it is and this session is not saved.");
  // A file we could not read may hold the newest profile: nothing may be written over it.
  if (!loaded.unreadable.empty()) read_only_ = true;

  // True when no file was valid. An empty object counts as fresh too, so the rest of the load
  // always has a document with a device id.
  const bool fresh = !loaded.ok() || !data_.is_object() || data_.empty();
  if (fresh) data_ = default_profile(ascii_lower(new_device_id_()));
  // Comes before the replay so that the journal operations find every default key in place, also
  // in a profile written before a key existed.
  bool needs_save = migrate_defaults();

  // The write-ahead file: entries after the last whole save.
  AppendLog::ReadResult journal = journal_.open();
  std::filesystem::path journal_aside;
  if (journal.status == FileRead::Status::Unreadable || journal.status == FileRead::Status::TooLarge) {
    // Its entries may be the newest changes: left as it is, nothing written over it.
    log_warning("Profile: " + journal_path().filename().string() + " could not be read (" + journal.error +
                "); this session is not saved.");
    read_only_ = true;
    // Left here for build_load_notice(), which uses it as the reason when the profile files
    // themselves were readable.
    if (notice_.kind == LoadNotice::Kind::None) notice_.text = journal.error;
  } else {
    if (journal.torn > 0)
      log_warning("Profile: the unfinished last line of " + journal_path().filename().string() + " was skipped.");
    // Replayed entries ask for a whole save, which lets the writer drop them from the journal once
    // it is on the disk.
    if (replay_journal(journal.entries) > 0) needs_save = true;
    if (journal.damaged > 0) {
      // Not a torn last write: keep the file's bytes for a look, start a clean one.
      const auto aside = journal_.set_aside(clock_.unix_ms());
      journal_aside = aside.empty() ? journal_path() : aside;
      log_warning("Profile: " + std::to_string(journal.damaged) + " damaged line(s) of " +
                  journal_path().filename().string() + " skipped" +
                  (aside.empty() ? std::string(".") : "; the file is kept aside as " + aside.filename().string() + "."));
      needs_save = true;
    }
  }
  // Closed runs that nothing can replay any more fold into their summaries.
  std::unordered_set<std::string> replayed_runs;
  for (const auto& e : journal.entries)
    if (const Record* args = find_field(e.entry, "args"))
      if (const Record* key = find_field(*args, "run_key"); key && key->is_string()) replayed_runs.insert(key->get<std::string>());
  if (fold_closed_checkpoint_runs(data_, replayed_runs, clock_.unix_ms())) needs_save = true;

  // Built before the journal's own notice, so trouble with the main profile takes precedence and
  // the journal text is used only when there is nothing else to tell.
  build_load_notice(loaded, fresh);
  if (!journal_aside.empty() && notice_.kind == LoadNotice::Kind::None) {
    notice_.kind = LoadNotice::Kind::JournalSetAside;
    notice_.set_aside.push_back(journal_aside);
    notice_.text = "Some recent changes to your profile could not be read and were skipped; the file was kept aside as " +
                   journal_aside.filename().string() + ".";
  }
  status_.read_only = read_only_;
  // A profile from the backup or the temporary file puts a valid main file back.
  if (fresh || loaded.source != LoadSource::Main) needs_save = true;
  // A whole save sets the base for later folds itself in submit_save(). Only a main file that
  // needed no change becomes the base directly, with sequence 0, so that every later journal entry
  // counts as new.
  if (needs_save && !read_only_) {
    save();
  } else if (!fresh && loaded.source == LoadSource::Main) {
    // Folds start from the main file as it is on the disk, until a whole save.
    fold_->new_base(std::make_shared<const std::string>(std::move(accepted_text)), 0);
  }
}

void ProfileStore::build_load_notice(const LoadResult& loaded, bool fresh) {
  // Read-only wins over the other notices, since it affects the whole session. The reason comes
  // from the first unreadable profile file, or else from the text load() left for an unreadable
  // journal.
  if (read_only_) {
    std::string reason = loaded.unreadable.empty() ? notice_.text : loaded.unreadable.front().reason;
    notice_.kind = LoadNotice::Kind::Unreadable;
    notice_.text = "Your profile could not be read (" + reason +
                   "). You can play, but nothing is saved until the game is restarted.";
    return;
  }
  notice_.set_aside = loaded.set_aside;
  // Only the main file matters to the player: it is what they last played.
  std::filesystem::path main_aside;
  // The search is limited to position 0, so it tests for a prefix: just a set-aside copy of the
  // main file matches. A damaged backup next to a good main file is listed in the notice but gets
  // no text.
  for (const auto& aside : loaded.set_aside)
    if (aside.filename().string().rfind(file_.main_path().filename().string() + ".corrupt-", 0) == 0) main_aside = aside;
  if (main_aside.empty()) return;
  const std::string head = "Your profile could not be read and was kept aside as " + main_aside.filename().string();
  if (fresh) {
    notice_.kind = LoadNotice::Kind::NewProfile;
    notice_.text = head + "; a new profile was started.";
  } else {
    // The main file was damaged and yet a profile was found, so it came from the backup or the
    // temporary file. That file's modification time tells the player how old the restored state
    // is.
    const auto from = loaded.source == LoadSource::Backup ? file_.backup_path() : file_.temp_path();
    const auto when = FileSystem::modified_unix_ms(from);
    notice_.kind = LoadNotice::Kind::Restored;
    notice_.text = head + "; a backup from " + (when ? local_time_text(*when) : std::string("an earlier session")) +
                   " was restored.";
  }
}

// Applies the entries in the order of the file to the document in memory and returns how many took
// effect. Unknown and refused entries are not counted, so a journal holding just those does not
// cause a save.
std::size_t ProfileStore::replay_journal(const std::vector<AppendLog::Entry>& entries) {
  std::size_t applied = 0;
  for (const auto& e : entries) {
    const Record* name = find_field(e.entry, "op");
    const Record* args = find_field(e.entry, "args");
    // A missing name or one that is not text ends up as "not found" too, so a single test below
    // covers every entry that cannot be applied.
    const auto op = name && name->is_string() ? journal_ops_.find(name->get<std::string>()) : journal_ops_.end();
    if (op == journal_ops_.end() || !args) {
      log_warning("Profile: journal entry " + std::to_string(e.seq) + " names no known change; skipped.");
      continue;
    }
    // A change the document already holds may be refused here; it needs nothing.
    if (op->second.check && !op->second.check(data_, *args)) continue;
    op->second.apply(data_, *args);
    ++applied;
  }
  return applied;
}

// Fills in absent keys and leaves present ones alone, even when their type is wrong;
// sanitise_economy() deals with those it knows. The answer tells load() whether the result should
// be written.
bool ProfileStore::migrate_defaults() {
  bool changed = false;
  const Record defaults = default_profile("");
  for (auto& [key, value] : defaults.items()) {
    if (data_.contains(key)) continue;
    // The defaults were built with an empty id, so a missing device_id gets a newly made one
    // instead of that value.
    data_[key] = key == "device_id" ? Record(ascii_lower(new_device_id_())) : value;
    changed = true;
  }
  // A blank, missing or non-text owner is replaced by the device id, which is also what
  // economy_owner() would fall back to.
  if (const Record* owner = find_field(data_, "economy_profile_id");
      !owner || !owner->is_string() || trimmed_lower(owner->get<std::string>()).empty()) {
    data_["economy_profile_id"] = text_of(data_["device_id"]);
    changed = true;
  }
  if (sanitise_economy()) changed = true;
  return changed;
}

// The inventory is settled first because the loadouts, locks and sale requests are then checked
// against it. The answer covers the inventory alone: the other repairs do not ask for a save, and
// are made again on the next load if none happens.
bool ProfileStore::sanitise_economy() {
  const bool inventory_changed = sanitise_inventory();
  sanitise_loadouts();

  data_["equipped_revision"] = std::max<std::int64_t>(0, whole_or(data_, "equipped_revision", 0));

  Record& progress = data_["dungeon_progress"];
  if (!progress.is_object()) progress = default_dungeon_progress();
  // A list that is too short is padded with zeros to CHAPTER_COUNT, which keeps the counts already
  // there. A longer list is left as it is.
  if (!progress["clears"].is_array()) progress["clears"] = Record{0, 0, 0};
  while (static_cast<std::int64_t>(progress["clears"].size()) < CHAPTER_COUNT) progress["clears"].push_back(0);

  // Negative amounts and values that are not numbers both become 0.
  data_["gold"] = std::max<std::int64_t>(0, whole_or(data_, "gold", 0));
  data_["gold_earned_total"] = std::max<std::int64_t>(0, whole_or(data_, "gold_earned_total", 0));

  sanitise_gear_sale_state();

  if (!data_["boss_reward_receipts"].is_array()) data_["boss_reward_receipts"] = Record::array();
  for (const char* key : {"boss_reward_receipts_by_profile", "postboss_gold_outbox", "postboss_loot_finished_outbox"})
    if (!data_[key].is_object()) data_[key] = Record::object();
  // Bounded lists: the newest entries stay (each list is in the order it was filed).
  const auto keep_newest = [](Record& list, std::size_t cap) {
    // With a cap of 3 and five entries the first two go. Anything that is not a list is passed
    // over, which matters for the per-owner values, whose type is not checked before.
    if (list.is_array() && list.size() > cap)
      list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - cap));
  };
  keep_newest(data_["boss_reward_receipts"], MAX_BOSS_RECEIPTS);
  for (auto& [owner, list] : data_["boss_reward_receipts_by_profile"].items()) {
    (void)owner;
    keep_newest(list, MAX_BOSS_RECEIPTS);
  }
  keep_newest(data_["guest_profile_archives"], MAX_GUEST_ARCHIVES);
  return inventory_changed;
}

bool ProfileStore::sanitise_inventory() {
  // Only item maps, each graded by its base's catalogue rarity. Items that
  // fail validation are kept aside under SET_ASIDE_ITEMS_KEY (never lost,
  // never equipped); of several items with one id the first valid one stays.
  // Without a usable catalogue nothing can be judged: every item stays.
  // Items are moved, not copied; the answer says whether anything changed.
  const bool judge = VornItemCatalog::usable();
  bool changed_aside_form = false;
  if (!data_["inventory"].is_array()) {
    data_["inventory"] = Record::array();
    return true;
  }
  // Until the new list is stored below, the document's inventory is a moved-from value, so nothing
  // in between may read it from data_.
  Record old = std::move(data_["inventory"]);
  Record inventory = Record::array();
  inventory.get_ref<Record::array_t&>().reserve(old.size());
  Record aside = Record::array();
  // The list is rebuilt with just a text and a time per entry. An entry without a time gets 0, and
  // entries that are not maps are dropped.
  if (const Record* kept = get_array(data_, SET_ASIDE_ITEMS_KEY)) {
    // Entries of earlier builds held the item itself: flattened to text.
    for (const Record& k : *kept) {
      if (!k.is_object()) continue;
      if (const Record* item = find_field(k, "item"); item && !find_field(k, "item_text")) {
        aside.push_back(Record{{"item_text", dump_record(*item)}, {"set_aside_at", whole_or(k, "set_aside_at", 0)}});
        changed_aside_form = true;
      } else {
        aside.push_back(Record{{"item_text", field_text(k, "item_text")}, {"set_aside_at", whole_or(k, "set_aside_at", 0)}});
      }
    }
  }
  const std::size_t aside_before = aside.size();
  // Views into the kept items' own id strings (moving an item keeps its fields where they are).
  std::unordered_set<std::string_view> ids;
  ids.reserve(old.size());
  // A deque, because adding at its end leaves the existing strings where they are. In a vector,
  // growth would move short strings and the views held in `ids` would dangle.
  std::deque<std::string> other_ids;  // ids that are not text, as text
  std::size_t duplicates = 0;
  bool changed = changed_aside_form;
  for (auto& entry : old.get_ref<Record::array_t&>()) {
    if (!entry.is_object()) {
      changed = true;
      continue;
    }
    // Comes before validation, so that the item is judged with the rarity its base gives it and is
    // not set aside for a wrong stored one.
    if (VornItemFactory::canonicalize_item_rarity_in_place(entry)) changed = true;
    if (judge && !(VornItemFactory::validate_item(entry) && VornItemFactory::affixes_within_catalogue(entry))) {
      // Kept as text: the item's own depth never adds to the file's.
      aside.push_back(Record{{"item_text", dump_record(entry)}, {"set_aside_at", clock_.unix_ms()}});
      changed = true;
      continue;
    }
    const Record* id = find_field(entry, "id");
    const std::string_view id_text = id && id->is_string()
                                         ? std::string_view(id->get_ref<const std::string&>())
                                         : std::string_view(other_ids.emplace_back(id ? text_of(*id) : std::string()));
    // An id is claimed only by an item that has passed the checks, so an invalid copy earlier in
    // the list cannot push out a valid one behind it.
    if (!ids.insert(id_text).second) {
      ++duplicates;
      changed = true;
      continue;
    }
    inventory.push_back(std::move(entry));
  }
  data_["inventory"] = std::move(inventory);
  if (duplicates > 0)
    log_warning("Profile: " + std::to_string(duplicates) + " later cop" + (duplicates == 1 ? "y" : "ies") +
                " of an item id already in the inventory dropped.");
  if (aside.size() > aside_before)
    log_warning("Profile: " + std::to_string(aside.size() - aside_before) +
                " invalid item(s) kept aside under \"" + SET_ASIDE_ITEMS_KEY + "\"; they cannot be equipped.");
  // New entries were added at the end, so cutting from the front drops the oldest. The warning
  // above counts before the cut.
  if (aside.size() > MAX_SET_ASIDE_ITEMS)
    aside.erase(aside.begin(), aside.begin() + static_cast<std::ptrdiff_t>(aside.size() - MAX_SET_ASIDE_ITEMS));
  if (!aside.empty()) data_[SET_ASIDE_ITEMS_KEY] = std::move(aside);
  return changed;
}

// Works on the inventory as it stands, so it has to follow sanitise_inventory(). It first notes
// the true slot of each equipped item and then removes entries filed under another slot.
void ProfileStore::sanitise_loadouts() {
  if (!data_["equipped"].is_object()) data_["equipped"] = default_loadouts();
  // The slot of each equipped id that the inventory holds (its first copy),
  // found in one pass over the inventory: linear in slots and items, however
  // many slots a file names.
  struct Equipped {
    std::string slot;
    bool owned = false;
  };
  // One entry per id, whichever hero or slot names it; try_emplace leaves an id already noted
  // alone. That keeps `unmatched` equal to the number of different ids still to be found.
  std::unordered_map<std::string, Equipped> equipped;
  for (const char* hero : {"0", "1"})
    if (const Record* loadout = get_object(data_["equipped"], hero))
      for (const auto& id : *loadout) equipped.try_emplace(text_of(id));
  std::size_t unmatched = equipped.size();
  std::string scratch;
  for (const auto& item : data_["inventory"]) {
    // Stops as soon as every equipped id has been found, which usually spares most of a large bag.
    if (unmatched == 0) break;
    const Record* id = find_field(item, "id");
    if (id && id->is_string()) {
      scratch = id->get_ref<const std::string&>();
    } else {
      scratch = id ? text_of(*id) : std::string();
    }
    auto e = equipped.find(scratch);
    // A later item with the same id is ignored, so the first copy decides the slot and `unmatched`
    // is lowered once per id.
    if (e == equipped.end() || e->second.owned) continue;
    e->second.owned = true;
    e->second.slot = field_text(item, "slot");
    --unmatched;
  }
  for (const char* hero : {"0", "1"}) {
    // find() is used because [] would add a loadout for a hero the file does not name.
    auto it = data_["equipped"].find(hero);
    if (it == data_["equipped"].end()) continue;
    if (!it->is_object()) {
      *it = Record::object();
      continue;
    }
    // A slot that names an owned item of another slot is emptied; an id that
    // left the inventory stays (a server profile may bring it back).
    for (auto slot = it->begin(); slot != it->end();) {
      const auto owned = equipped.find(text_of(slot.value()));
      // If item x1 has slot A but is filed under slot B, the entry under B goes. An id without an
      // owned item passes, as its true slot is unknown.
      if (owned != equipped.end() && owned->second.owned && owned->second.slot != slot.key()) {
        // erase() returns the next entry, so the loop must not step forward as well; it would skip
        // one.
        slot = it->erase(slot);
      } else {
        ++slot;
      }
    }
  }
}

// Rebuilds locks, receipts and requests from the entries that pass, so unknown fields in locks and
// requests fall away. It needs the finished inventory, because locks and requests for items no
// longer held are dropped.
void ProfileStore::sanitise_gear_sale_state() {
  for (const char* key : {"economy_item_locks", "gear_sale_receipts", "gear_sale_requests"})
    if (!data_[key].is_object()) data_[key] = Record::object();
  for (const char* key : {"quarantined_gear_sales", "guest_profile_archives"})
    if (!data_[key].is_array()) data_[key] = Record::array();

  std::unordered_set<std::string> owned;
  // Only locks and durable requests name items.
  const bool names_items = !data_["economy_item_locks"].empty() || !data_["gear_sale_requests"].empty();
  // When neither map has entries the set stays empty and the pass over the inventory is saved; the
  // loops that would ask it have nothing to go through.
  if (const Record* inv = names_items ? get_array(data_, "inventory") : nullptr)
    for (const auto& item : *inv)
      if (item.is_object()) owned.insert(field_text(item, "id"));
  auto in_inventory = [&](const std::string& id) { return owned.count(id) > 0; };

  Record locks = Record::object();
  for (auto& [item_id, lock] : data_["economy_item_locks"].items()) {
    if (!in_inventory(item_id) || !lock.is_object()) continue;
    const std::string kind = field_text(lock, "kind");
    const std::string reference = field_text(lock, "reference_id");
    // A lock needs a kind that gear_sale_block_reason() knows and a reference; without either it
    // is dropped and the item becomes free again.
    if ((kind != "auction" && kind != "trade" && kind != "friend_trade") || reference.empty()) continue;
    locks[item_id] = Record{{"kind", kind}, {"reference_id", reference}};
  }
  data_["economy_item_locks"] = std::move(locks);

  Record receipts = Record::object();
  std::vector<std::pair<std::string, const Record*>> settled;
  // A copy that stays unchanged to the end, since `settled` holds pointers into it and the
  // document's own map is replaced below.
  const Record old_receipts = data_["gear_sale_receipts"];
  std::int64_t pending = 0;
  for (auto& [request_id, receipt] : old_receipts.items()) {
    if (!valid_sale_request_id(request_id) || !receipt.is_object()) continue;
    const Record* item = get_object(receipt, "item");
    if (!item || field_text(*item, "id") != field_text(receipt, "item_id")) continue;
    const Record* status = find_field(receipt, "status");
    // A receipt without a status counts as pending. Pending ones are kept however many there are,
    // because their sale still has to be synced.
    if (!status || text_of(*status) == "pending_sync") {
      receipts[request_id] = receipt;
      ++pending;
    } else {
      settled.emplace_back(request_id, &receipt);
    }
  }
  // The newest settled receipts stay: by `sold_at`, then by their place in the map.
  std::stable_sort(settled.begin(), settled.end(), [](const auto& a, const auto& b) {
    return whole_or(*a.second, "sold_at", 0) < whole_or(*b.second, "sold_at", 0);
  });
  // Pending receipts use up the allowance first. Were the cap 5, two pending ones would leave room
  // for three settled, and seven would leave none; the lower bound of 0 stops the subtraction from
  // wrapping in the unsigned type.
  const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(0, MAX_LOCAL_GEAR_SALE_RECEIPTS - pending));
  const std::size_t first = settled.size() > keep ? settled.size() - keep : 0;
  for (std::size_t i = first; i < settled.size(); ++i) {
    // The receipt's own request id becomes its key; the old key serves when the receipt has none.
    std::string key = field_text(*settled[i].second, "request_id");
    if (key.empty()) key = settled[i].first;
    receipts[key] = *settled[i].second;
  }
  data_["gear_sale_receipts"] = std::move(receipts);

  Record requests = Record::object();
  // The result is keyed by item, so there is at most one open request per item and a later one
  // replaces an earlier one. If the item_id field is absent, the map key is taken as the item.
  for (auto& [key, request] : data_["gear_sale_requests"].items()) {
    if (!request.is_object()) continue;
    std::string item_id = field_text(request, "item_id");
    if (!find_field(request, "item_id")) item_id = key;
    const std::string request_id = field_text(request, "request_id");
    if (!in_inventory(item_id) || !valid_sale_request_id(request_id)) continue;
    requests[item_id] = Record{
        {"item_id", item_id}, {"request_id", request_id}, {"created_at", whole_or(request, "created_at", 0)}};
  }
  data_["gear_sale_requests"] = std::move(requests);
}

// ---- save -----------------------------------------------------------------

bool ProfileStore::can_write() const { return !read_only_ && !profile_install_in_progress_; }

// Turns the document into text on the main thread and queues it; the return value is the writer's
// ticket, or 0 if nothing was queued. Callers check read-only and install state beforehand, as
// this method does not.
std::uint64_t ProfileStore::submit_save() {
  // A document that fails the check would fail the read-back of its file too.
  if (!valid_profile_snapshot(data_)) {
    // Recorded like a disk failure, so the player sees the warning and pump() tries again later,
    // by which time the document may be valid.
    on_save_failed("the profile in memory is not valid");
    return 0;
  }
  // Everything the write-ahead file holds so far is in this text.
  const std::uint64_t through = journal_.last_seq();
  auto text = std::make_shared<const std::string>(dump_record(data_));
  // The same text serves as the file's content and as the base for later folds, without a copy.
  // Entries after `through` stay queued for the next fold.
  fold_->new_base(text, through);
  // This save is the whole one that a refused fold asked for, so the request is settled here; if
  // it fails, the normal retry takes over.
  whole_save_wanted_ = false;
  last_ticket_ = writer_->submit(std::move(text), through);
  return last_ticket_;
}

void ProfileStore::fold_journal_in_background() {
  // While saves are failing no fold is queued, because the retry in pump() writes the whole
  // document anyway.
  if (!can_write() || journal_.size() == 0 || status_.failing) return;
  // A waiting whole save holds everything so far.
  if (writer_->complete_save_waiting()) return;
  const std::uint64_t through = journal_.last_seq();
  last_ticket_ = writer_->submit_produced(fold_producer(through), through);
}

// The returned function runs on the writer thread. It holds the fold state by shared pointer and
// never touches the store or data_, so the main thread may go on changing the profile meanwhile.
AtomicFileWriter::Producer ProfileStore::fold_producer(std::uint64_t through) {
  return [fold = fold_, through]() -> AtomicFileWriter::Produced {
    std::vector<FoldState::Entry> batch;
    {
      std::lock_guard lock(fold->mutex);
      // A newer whole save replaces what the writer had: the old copy is dropped and folding
      // starts again from the new text and its sequence number.
      if (fold->next_base) {
        fold->base_text = std::move(fold->next_base);
        fold->copy.reset();
        fold->copy_seq = fold->next_base_seq;
        fold->have_base = true;
      }
      // Takes just the entries up to `through`, the number the journal will be cut to once this
      // save is committed. Later ones wait for the next fold, and the lock is released before the
      // slow parsing and applying.
      while (!fold->entries.empty() && fold->entries.front().seq <= through) {
        batch.push_back(std::move(fold->entries.front()));
        fold->entries.pop_front();
      }
    }
    // Everything is dropped, as the batch has already left the queue and may be half applied. The
    // copy could not catch up from there, so folding stays off until a whole save brings a new
    // base.
    auto refuse = [&] {
      fold->copy.reset();
      fold->base_text.reset();
      fold->have_base = false;
      return AtomicFileWriter::Produced{false, {}, FOLD_NEEDS_WHOLE_SAVE};
    };
    if (!fold->have_base) return refuse();
    if (!fold->copy) {
      // The text is parsed at the first fold after a whole save and then released; later folds go
      // on with the parsed copy.
      auto parsed = fold->base_text ? parse_object(*fold->base_text) : std::nullopt;
      if (!parsed) return refuse();
      fold->copy = std::move(*parsed);
      fold->base_text.reset();
    }
    for (auto& e : batch) {
      // Guards against applying a change twice: with a base through 6, entries 5 and 6 are passed
      // over and 7 is applied.
      if (e.seq <= fold->copy_seq) continue;
      // A change the copy refuses depended on something only memory holds.
      if (!e.op.apply || (e.op.check && !e.op.check(*fold->copy, e.args))) return refuse();
      e.op.apply(*fold->copy, e.args);
      fold->copy_seq = e.seq;
    }
    // The same test submit_save() makes before it writes, so a fold cannot put a document on the
    // disk that the next load would turn down.
    if (!valid_profile_snapshot(*fold->copy)) return refuse();
    return AtomicFileWriter::Produced{true, dump_record(*fold->copy), {}};
  };
}

// Blocks until the writer has finished this save. During an install it answers true without
// writing, so callers carry on and the install writes once at its end; a read-only session answers
// false.
bool ProfileStore::save() {
  if (profile_install_in_progress_) return true;
  if (read_only_) return false;
  const std::uint64_t ticket = submit_save();
  if (ticket == 0) return false;
  return take(writer_->wait(ticket)).committed;
}

// Returns at once; the outcome shows up in a later pump(), and a failure is retried from there.
void ProfileStore::save_in_background() {
  if (!can_write()) return;
  submit_save();
}

// To be called regularly on the main thread: it collects the writer's results and starts follow-up
// saves. Without it, background failures are neither noticed nor retried.
void ProfileStore::pump() {
  take(writer_->take_results());
  // last_result_ below last_ticket_ means that a submitted save is still on its way. With ticket 8
  // out and result 7 in, it waits, so a second save is not piled on before the first has answered.
  if (whole_save_wanted_ && can_write() && !status_.failing && last_result_ >= last_ticket_) {
    submit_save();
    return;
  }
  if (!status_.failing || !can_write() || last_result_ < last_ticket_) return;
  if (clock_.monotonic_ms() >= next_retry_ms_) submit_save();
}

void ProfileStore::wait_for_writes() {
  writer_->wait_idle();
  take(writer_->take_results());
}

// Works through the results in order and updates the failure state. The outcome returned is that
// of the last result, and with no results it keeps its default.
ProfileStore::WriteOutcome ProfileStore::take(std::deque<AtomicFileWriter::Result> results) {
  WriteOutcome outcome;
  for (auto& r : results) {
    last_result_ = std::max(last_result_, r.ticket);
    outcome.committed = r.committed;
    outcome.error = r.error;
    // `produced` marks a fold as opposed to a ready text. A refused fold is not counted as a
    // failed save, so it starts no retry delay and shows the player no warning; pump() sends the
    // whole save.
    if (!r.committed && r.produced && r.error == FOLD_NEEDS_WHOLE_SAVE) {
      // Nothing was written and the disk is fine: a whole save from memory folds instead.
      log_info("Profile: " + r.error + "; saving whole.");
      whole_save_wanted_ = true;
      continue;
    }
    if (!r.committed) {
      on_save_failed(r.error);
      continue;
    }
    if (!r.set_aside.empty())
      log_warning("Profile: " + std::filesystem::path(r.set_aside).filename().string() +
                  " kept aside: the backup did not hold a valid profile.");
    if (status_.failing) log_info("Profile: saved again after " + std::to_string(status_.attempts) + " failed save(s).");
    // One committed save ends the failing state and sets the attempt count back, so a later
    // failure starts again with the short delay.
    status_ = SaveStatus{};
    if (!r.warning.empty()) {
      // The rename may not be on the disk yet: the writer kept the journal
      // entries, which replay harmlessly over the new file, until a save flushes cleanly.
      log_warning("Profile: " + r.warning + ".");
      continue;
    }
    if (!r.after_commit_error.empty()) log_warning("Profile: " + r.after_commit_error + ".");
  }
  return outcome;
}

// The same error is logged once, not at each retry, and failing_since_ms keeps the time of the
// first failure in the series.
void ProfileStore::on_save_failed(const std::string& error) {
  if (!status_.failing || status_.error != error) log_warning("Profile: save failed: " + error + ".");
  if (!status_.failing) status_.failing_since_ms = clock_.unix_ms();
  status_.failing = true;
  status_.error = error;
  status_.attempts += 1;
  // The delay doubles with each failure: the first waits SAVE_RETRY_FIRST_MS, the second twice and
  // the third four times that, up to SAVE_RETRY_MAX_MS. Capping the doublings at 16 keeps the
  // shift small however long the failures last. The monotonic clock is used so that a changed
  // device time cannot stall the retry.
  const int doublings = std::min(status_.attempts - 1, 16);
  next_retry_ms_ = clock_.monotonic_ms() + std::min(SAVE_RETRY_FIRST_MS << doublings, SAVE_RETRY_MAX_MS);
}

// The writer must be idle before the hook is exchanged, since it uses both files. The first call
// gets a copy because the second one moves the hook away.
void ProfileStore::set_fault_hook(FaultHook hook) {
  writer_->wait_idle();
  take(writer_->take_results());
  file_.set_fault_hook(hook);
  journal_.set_fault_hook(std::move(hook));
}

std::string ProfileStore::save_problem_text() const {
  if (read_only_) return "Your profile could not be read: progress is not saved this session.";
  if (status_.failing) return "Could not save your profile (free device storage). Retrying...";
  return "";
}

// The load notice goes first until it is marked as shown; after that, a lasting save problem takes
// its place.
std::string ProfileStore::profile_notice() const {
  if (!notice_.shown && !notice_.text.empty()) return notice_.text;
  return save_problem_text();
}

// Keeps a copy of the whole document, which is simple but costly for a large one; transact_keys()
// copies less. If the change answers false or the save fails, everything is put back, including
// what the change had already done.
bool ProfileStore::transact(const std::function<bool(Record&)>& change) {
  Record before = data_;
  if (!change(data_) || !save()) {
    data_ = std::move(before);
    return false;
  }
  return true;
}

// Only the listed keys are put back on failure, so the change must not touch others. Within that
// limit it behaves like transact().
bool ProfileStore::transact_keys(std::initializer_list<std::string_view> keys,
                                 const std::function<bool(Record&)>& change) {
  if (!data_.is_object()) return transact(change);
  // Each key's value before the change, or nothing when it was absent.
  std::vector<std::pair<std::string, std::optional<Record>>> before;
  before.reserve(keys.size());
  for (std::string_view key : keys) {
    const Record* value = find_field(data_, key);
    before.emplace_back(std::string(key), value ? std::optional<Record>(*value) : std::nullopt);
  }
  if (change(data_) && save()) return true;
  // The change had the whole document in hand and may have replaced it by something else; the keys
  // below can be written only into an object.
  if (!data_.is_object()) data_ = Record::object();
  for (auto& [key, value] : before) {
    if (value) {
      data_[key] = std::move(*value);
    } else {
      data_.erase(key);
    }
  }
  return false;
}

// ---- durable changes --------------------------------------------------------

void ProfileStore::register_journal_op(std::string name, JournalOp op) {
  // A name registered again replaces the earlier operation, for entries already in the journal as
  // well, since replay looks them up by name.
  journal_ops_[std::move(name)] = std::move(op);
}

// Here the record is both: its "op" field names the change and the record itself is passed on as
// the arguments.
bool ProfileStore::commit_journal_op(const Record& op) {
  const Record* name = find_field(op, "op");
  if (!name || !name->is_string()) return false;
  return commit_journal_op(name->get<std::string>(), op);
}

// Makes a small change durable without a whole save. On false nothing was changed; journal_error_
// then has text if storing was the trouble, and is empty if the change was unknown or its check
// refused it.
bool ProfileStore::commit_journal_op(const std::string& name, const Record& args) {
  journal_error_.clear();
  const auto op = journal_ops_.find(name);
  if (op == journal_ops_.end() || !op->second.apply) return false;
  if (op->second.check && !op->second.check(data_, args)) return false;
  if (profile_install_in_progress_) {
    // The install writes everything once at its end.
    op->second.apply(data_, args);
    return true;
  }
  if (read_only_) {
    journal_error_ = "the profile could not be read";
    return false;
  }
  // A full journal refuses the change but starts a whole save, after which the writer cuts the
  // journal; the same change can then be tried again.
  if (journal_.size() >= MAX_JOURNAL_ENTRIES) {
    journal_error_ = "the journal is full until the profile is saved";
    save_in_background();
    return false;
  }
  // Written before memory changes: if the process ends in between, the next load replays the
  // entry. The other way round, the player could see a change that a restart loses.
  if (!journal_.append(Record{{"args", args}, {"op", name}})) {
    journal_error_ = journal_.last_error();
    log_warning("Profile: " + journal_error_ + ".");
    return false;
  }
  op->second.apply(data_, args);
  // The writer gets the same operation and arguments under the number just appended, so its copy
  // follows the journal step by step.
  fold_->add(journal_.last_seq(), op->second, args);
  // Keep the journal short: the writer folds it in, off the main thread.
  if (journal_.size() >= JOURNAL_FOLD_ENTRIES && !status_.failing && last_result_ >= last_ticket_)
    fold_journal_in_background();
  return true;
}

// ---- identity -------------------------------------------------------------

std::string ProfileStore::device_id() const {
  const Record* id = find_field(data_, "device_id");
  return id ? text_of(*id) : "unknown";
}

std::string ProfileStore::economy_owner() const {
  // Only text names an owner: a number or a map in the file is no identity.
  const Record* id = find_field(data_, "economy_profile_id");
  // The text is trimmed and lowered, which is the form merge_online_profile() compares a server's
  // device_id in. A blank owner falls back to the device id below.
  std::string owner = id && id->is_string() ? trimmed_lower(id->get<std::string>()) : "";
  if (owner.empty()) owner = trimmed_lower(device_id());
  return owner;
}

std::string ProfileStore::short_device_id() const {
  std::string id = device_id();
  // The cast to unsigned char is needed because toupper() is undefined for negative values, which
  // a plain char can hold.
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An id starting a1b2c3d4e5f6 shows as A1B2C3-D4E5F6, and "unknown" as UNKNOW-N. The size test
  // avoids substr() past the end of a short id, which would throw.
  return id.substr(0, 6) + "-" + (id.size() > 6 ? id.substr(6, 6) : "");
}

// ---- reads ----------------------------------------------------------------

std::string ProfileStore::hero_key(std::int64_t hero_kind) const {
  // Numbers out of range are clamped, not refused: 5 gives "1" and -3 gives "0", so the key always
  // names an existing kind of loadout.
  return std::to_string(std::clamp<std::int64_t>(hero_kind, 0, 1));
}

std::int64_t ProfileStore::selected_hero() const {
  return std::clamp<std::int64_t>(whole_or(data_, "selected_hero", 0), 0, 1);
}

std::int64_t ProfileStore::gold() const { return whole_or(data_, "gold", 0); }

Record ProfileStore::inventory() const {
  const Record* inv = get_array(data_, "inventory");
  return inv ? *inv : Record::array();
}

// Returns a copy, so changing it does not change the inventory. An empty object means not found,
// which is what callers test with empty().
Record ProfileStore::find_item(std::string_view item_id) const {
  if (const Record* inv = get_array(data_, "inventory"))
    for (const auto& item : *inv)
      if (item.is_object() && field_text(item, "id") == item_id) return item;
  return Record::object();
}

Record ProfileStore::equipped_for_hero(std::int64_t hero_kind) const {
  if (const Record* eq = get_object(data_, "equipped"))
    if (const Record* loadout = get_object(*eq, hero_key(hero_kind))) return *loadout;
  return Record::object();
}

Record ProfileStore::equipped_items_for_hero(std::int64_t hero_kind) const {
  Record items = Record::array();
  const Record loadout = equipped_for_hero(hero_kind);
  // In the gear slot list's order, not the map's sorted key order.
  for (std::string_view slot : VornItemFactory::SLOTS) {
    const Record* id = find_field(loadout, slot);
    if (!id) continue;
    // An equipped id may outlive its item, as sanitise_loadouts() keeps such ids. Those slots are
    // left out here.
    Record item = find_item(text_of(*id));
    if (!item.empty()) items.push_back(std::move(item));
  }
  return items;
}

std::int64_t ProfileStore::unlocked_dungeon() const {
  const Record* progress = get_object(data_, "dungeon_progress");
  if (!progress) return 0;
  std::int64_t result = whole_or(*progress, "unlocked", 0);
  if (const Record* clears = get_array(*progress, "clears")) {
    const auto n = std::min<std::size_t>(clears->size(), static_cast<std::size_t>(CHAPTER_COUNT));
    // A cleared chapter opens the next even if the stored number lags behind: clears of 2, 1, 0
    // with `unlocked` 0 give 2, limited in the end to LAST_CHAPTER.
    for (std::size_t i = 0; i < n; ++i)
      if (whole(&(*clears)[i]).value_or(0) > 0) result = std::max(result, static_cast<std::int64_t>(i) + 1);
  }
  return std::clamp<std::int64_t>(result, 0, LAST_CHAPTER);
}

// Any one sign of play is enough. Counters that are not numbers read as 0 and so do not count.
bool ProfileStore::has_meaningful_guest_progress() const {
  for (const char* key : {"total_runs", "victories", "lifetime_kills", "lifetime_damage", "gold"})
    if (whole_or(data_, key, 0) > 0) return true;
  if (const Record* inv = get_array(data_, "inventory"); inv && !inv->empty()) return true;
  if (const Record* progress = get_object(data_, "dungeon_progress")) {
    if (whole_or(*progress, "unlocked", 0) > 0) return true;
    if (const Record* clears = get_array(*progress, "clears"))
      for (const auto& c : *clears)
        if (whole(&c).value_or(0) > 0) return true;
  }
  return false;
}

// ---- changes --------------------------------------------------------------

bool ProfileStore::set_selected_hero(std::int64_t hero_kind) {
  // Not undone when the save fails: false then means not yet on the disk, while memory keeps the
  // choice and the retries write it.
  data_["selected_hero"] = std::clamp<std::int64_t>(hero_kind, 0, 1);
  return save();
}

bool ProfileStore::record_run(const std::vector<HeroRunTotals>& heroes, double elapsed, std::int64_t level,
                              bool victory) {
  std::int64_t kills = 0;
  std::int64_t damage = 0;
  for (const auto& h : heroes) {
    kills = add_whole(kills, std::max<std::int64_t>(0, h.kills));
    // Damage that is NaN or infinite is left out while the hero's kills still count. Clamping
    // before the cast keeps a huge or negative total within range.
    if (std::isfinite(h.damage_done))
      damage = add_whole(damage, static_cast<std::int64_t>(std::clamp(std::round(h.damage_done), 0.0, WHOLE_LIMIT)));
  }
  data_["total_runs"] = add_whole(whole_or(data_, "total_runs", 0), 1);
  if (victory) data_["victories"] = add_whole(whole_or(data_, "victories", 0), 1);
  data_["best_level"] = std::max(whole_or(data_, "best_level", 1), std::clamp<std::int64_t>(level, 0, MAX_WHOLE));
  const double longest = number_or(data_, "longest_run", 0.0);
  // A NaN or infinite time must not enter the maximum, as it could stick as the record or spoil
  // the comparison.
  data_["longest_run"] = std::isfinite(elapsed) ? std::max(longest, elapsed) : longest;
  data_["lifetime_kills"] = add_whole(whole_or(data_, "lifetime_kills", 0), kills);
  data_["lifetime_damage"] = add_whole(whole_or(data_, "lifetime_damage", 0), damage);
  return save();
}

// Negative amounts count as 0, so this cannot be used to spend. With `persist` false just memory
// changes and the caller has to see to a save.
bool ProfileStore::add_gold(std::int64_t amount, bool persist) {
  const std::int64_t add = std::clamp<std::int64_t>(amount, 0, MAX_WHOLE);
  // Gold saturates at the largest exact JSON whole number instead of wrapping.
  data_["gold"] = std::clamp<std::int64_t>(add_whole(whole_or(data_, "gold", 0), add), 0, MAX_WHOLE);
  data_["gold_earned_total"] =
      std::clamp<std::int64_t>(add_whole(whole_or(data_, "gold_earned_total", 0), add), 0, MAX_WHOLE);
  return persist ? save() : true;
}

bool ProfileStore::add_item(const Record& item) {
  if (!item.is_object()) return false;
  const std::string id = field_text(item, "id");
  // Ids must be unique because loadouts, locks and sales refer to items by id alone. Since an item
  // stays in memory after a failed save, adding it a second time is refused here.
  if (id.empty() || !find_item(id).empty()) return false;
  if (!data_["inventory"].is_array()) data_["inventory"] = Record::array();
  data_["inventory"].push_back(item);
  // Kept in memory when the save fails: the retries write it.
  return save();
}

bool ProfileStore::complete_dungeon(std::int64_t chapter_index) {
  if (chapter_index < 0 || chapter_index > LAST_CHAPTER) return false;
  const auto index = static_cast<std::size_t>(chapter_index);
  Record progress = data_["dungeon_progress"].is_object() ? data_["dungeon_progress"] : default_dungeon_progress();
  Record clears = progress["clears"].is_array() ? progress["clears"] : Record{0, 0, 0};
  while (clears.size() <= index) clears.push_back(0);
  clears[index] = add_whole(std::max<std::int64_t>(0, whole(&clears[index]).value_or(0)), 1);
  progress["clears"] = std::move(clears);
  // Finishing chapter 0 opens chapter 1; finishing the last one opens nothing further. Replaying
  // an early chapter never lowers the number already reached.
  progress["unlocked"] = std::max(whole_or(progress, "unlocked", 0), std::min(LAST_CHAPTER, chapter_index + 1));
  data_["dungeon_progress"] = std::move(progress);
  return save();
}

bool ProfileStore::equip_item(std::string_view item_id, std::int64_t hero_kind) {
  const Record item = find_item(item_id);
  const std::string hero = hero_key(hero_kind);
  if (item.empty() || !VornItemFactory::is_item_compatible_with_hero(item, std::clamp<std::int64_t>(hero_kind, 0, 1)))
    return false;
  // The sale rules serve here too: an item that is already worn by either hero, or locked in an
  // auction or trade, cannot be equipped.
  if (!gear_sale_block_reason(item_id).empty()) return false;
  const std::string slot = field_text(item, "slot");
  if (slot.empty()) return false;
  const std::string id(item_id);
  return transact_keys({"equipped", "equipped_dirty"}, [&](Record& d) {
    if (!d["equipped"].is_object()) d["equipped"] = default_loadouts();
    if (!d["equipped"][hero].is_object()) d["equipped"][hero] = Record::object();
    d["equipped"][hero][slot] = id;
    // Set together with the loadout, so both are saved or both put back. A merged server profile
    // clears the flag.
    d["equipped_dirty"] = true;
    return true;
  });
}

bool ProfileStore::unequip_slot(std::int64_t hero_kind, std::string_view slot) {
  const std::string hero = hero_key(hero_kind);
  Record loadout = equipped_for_hero(hero_kind);
  // Erasing a slot that is not filled does nothing, but the loadout is still written and marked as
  // changed.
  loadout.erase(std::string(slot));
  return transact_keys({"equipped", "equipped_dirty"}, [&](Record& d) {
    if (!d["equipped"].is_object()) d["equipped"] = default_loadouts();
    d["equipped"][hero] = loadout;
    d["equipped_dirty"] = true;
    return true;
  });
}

bool ProfileStore::advance_equipped_revision_after_sync(std::int64_t revision) {
  // An older revision is refused, so a late answer cannot turn the number back; the same revision
  // again is accepted.
  if (revision < whole_or(data_, "equipped_revision", 0)) return false;
  return transact_keys({"equipped_revision"}, [&](Record& d) {
    d["equipped_revision"] = revision;
    return true;
  });
}

// ---- gear sale ------------------------------------------------------------

bool ProfileStore::valid_sale_request_id(std::string_view request_id) {
  // Ids of 16 to 80 characters from letters, digits, "-" and "_" pass. Stored receipts and
  // requests whose id fails this are dropped when the sale state is repaired.
  if (request_id.size() < 16 || request_id.size() > 80) return false;
  return std::all_of(request_id.begin(), request_id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// An empty answer means that nothing blocks the item; other text can be shown to the player. It
// does not check whether the item exists, which get_gear_sale_preview() does first.
std::string ProfileStore::gear_sale_block_reason(std::string_view item_id) const {
  if (const Record* eq = get_object(data_, "equipped")) {
    for (const char* hero : {"0", "1"}) {
      if (const Record* loadout = get_object(*eq, hero))
        for (const auto& id : *loadout)
          if (text_of(id) == item_id) return "Equipped items cannot be sold.";
    }
  }
  if (const Record* locks = get_object(data_, "economy_item_locks")) {
    if (const Record* lock = find_field(*locks, item_id)) {
      const std::string kind = field_text(*lock, "kind");
      if (kind == "auction") return "Auction-listed items cannot be sold.";
      if (kind == "trade" || kind == "friend_trade") return "Trade-offered items cannot be sold.";
    }
  }
  return "";
}

Record ProfileStore::get_gear_sale_preview(std::string_view item_id) const {
  const Record item = find_item(item_id);
  if (item.empty()) {
    return Record{
        {"ok", false}, {"can_sell", false}, {"item_id", std::string(item_id)}, {"reason", "Item not found in inventory."}};
  }
  Record preview = VornGearSaleValue::preview(item);
  const std::string reason = gear_sale_block_reason(item_id);
  // `ok` says that the item was found, and `can_sell` whether it may go: an equipped item gives
  // true and false, with the reason beside them.
  preview["ok"] = true;
  preview["can_sell"] = reason.empty();
  preview["reason"] = reason;
  preview["item_id"] = std::string(item_id);
  return preview;
}

}  // namespace vg
