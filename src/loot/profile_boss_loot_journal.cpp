/*
 * Keeps the boss loot outbox as one JSON text in a page-side storage, with the text last accepted
 * as the expected content of the next write. A read checks the stored text and returns its parts
 * together with the exact text. accept_snapshot remembers that text, and write_snapshot passes it
 * to the storage beside the new one. Callers therefore read, accept and write, then read and
 * accept again before another write, since writing leaves the remembered text as it was. Refusals
 * come back as false or as a record with ok false, not as exceptions raised here.
 */
#include "loot/boss_loot_journal.h"

#include "platform/web/page_journal_object.h"

namespace vg {
namespace {

// The page's journal object seen as the journal's storage.
class PageJournalStorage final : public BossLootJournalStorage {
 public:
  explicit PageJournalStorage(std::unique_ptr<PageJournalObject> page) : page_(std::move(page)) {}
  std::optional<std::string> read() override { return page_->read(); }
  bool write(const std::string& text, const std::string& expected) override { return page_->write(text, expected); }
  std::string status() override { return page_->status(); }
  void retry() override { page_->retry(); }

 private:
  std::unique_ptr<PageJournalObject> page_;
};

// The upper bound 2^53 - 1 is the largest whole number up to which a double, and so a JavaScript
// number, is exact.
bool whole_at_least_one(const Record& record, const char* key) {
  return get_int(record, key, 1, (std::int64_t{1} << 53) - 1).has_value();
}

}  // namespace

BossLootJournal::~BossLootJournal() = default;

// A null page still gives a journal, one without storage: its reads and writes are refused and its
// status is failed but not pending. storage_ merely points into owned_storage_, so the two must be
// set together.
std::unique_ptr<BossLootJournal> BossLootJournal::on_page(std::unique_ptr<PageJournalObject> page) {
  auto journal = std::make_unique<BossLootJournal>();
  if (page) {
    journal->owned_storage_ = std::make_unique<PageJournalStorage>(std::move(page));
    journal->storage_ = journal->owned_storage_.get();
  }
  return journal;
}

// One bad entry refuses the whole snapshot. The key of each outbox list must equal the
// profile_device_id of its intents exactly, and a finished flag must be true: an unfinished match
// is expressed by having no entry.
bool BossLootJournal::_valid_snapshot(const Record& s) {
  const Record* outbox = get_object(s, "outbox");
  const Record* finished = get_object(s, "finished");
  if (!outbox || !finished) return false;
  for (const auto& [owner, list] : outbox->items()) {
    if (!list.is_array()) return false;
    for (const Record& intent : list) {
      if (!intent.is_object() || string_or(intent, "profile_device_id", "") != owner) return false;
      if (string_or(intent, "match_id", "").empty() || string_or(intent, "event_id", "").empty()) return false;
      if (!whole_at_least_one(intent, "amount") || !whole_at_least_one(intent, "collected_at")) return false;
    }
  }
  for (const auto& [owner, matches] : finished->items()) {
    (void)owner;
    if (!matches.is_object()) return false;
    for (const auto& [match, flag] : matches.items())
      if (match.empty() || !flag.is_boolean() || !flag.get<bool>()) return false;
  }
  return true;
}

Record BossLootJournal::read_snapshot() const {
  const Record refused{{"ok", false}};
  if (!storage_) return refused;
  const auto text = storage_->read();
  if (!text) return refused;
  // An empty text is a good read of a storage that has no record yet. Its empty record then serves
  // as the expected text of the first write.
  if (text->empty()) return Record{{"ok", true}, {"found", false}, {"record", ""}};
  const auto parsed = parse_object(*text);
  if (!parsed || get_int(*parsed, "schema_version", 0, 1 << 20).value_or(0) != SCHEMA_VERSION ||
      !_valid_snapshot(*parsed))
    return refused;
  // The committed list is optional and _valid_snapshot does not look at it, which is why
  // committed_event tests each entry itself.
  const Record* committed = get_array(*parsed, "committed_events");
  return Record{{"ok", true},
                {"found", true},
                {"record", *text},
                {"outbox", (*parsed)["outbox"]},
                {"finished", (*parsed)["finished"]},
                {"committed_events", committed ? *committed : Record::array()}};
}

Record BossLootJournal::status() const {
  if (!storage_) return Record{{"ready", false}, {"pending", false}, {"failed", true}};
  const auto parsed = parse_object(storage_->status());
  if (!parsed) return Record{{"ready", false}, {"pending", true}, {"failed", true}};
  return *parsed;
}

bool BossLootJournal::is_pending() const { return bool_or(status(), "pending", true); }

void BossLootJournal::retry_failed() {
  if (storage_ && bool_or(status(), "failed", false)) storage_->retry();
}

// Answers 1 for an event committed with the same amount and time, -1 for the same ids with other
// values, and 0 when it is not listed or the journal cannot be read. With 30 gold committed, an
// intent of 40 under the same ids gives -1.
int BossLootJournal::committed_event(const Record& intent) const {
  const Record snapshot = read_snapshot();
  const Record* committed = get_array(snapshot, "committed_events");
  if (!committed) return 0;
  for (const Record& event : *committed) {
    if (!event.is_object()) continue;
    if (string_or(event, "profile_device_id", "") != string_or(intent, "profile_device_id", "") ||
        string_or(event, "match_id", "") != string_or(intent, "match_id", "") ||
        string_or(event, "event_id", "") != string_or(intent, "event_id", ""))
      continue;
    const bool same = get_int(event, "amount") == get_int(intent, "amount") &&
                      get_int(event, "collected_at") == get_int(intent, "collected_at");
    return same ? 1 : -1;
  }
  return 0;
}

void BossLootJournal::accept_snapshot(const Record& snapshot) { expected_record_ = string_or(snapshot, "record", ""); }

bool BossLootJournal::write_snapshot(const Record& outbox, const Record& finished) {
  if (!storage_) return false;
  const Record record{{"schema_version", SCHEMA_VERSION}, {"outbox", outbox}, {"finished", finished}};
  if (!_valid_snapshot(record)) return false;
  if (!storage_->write(dump_record(record), expected_record_)) return false;
  // Success also needs the stored text to read back as a sound snapshot.
  return bool_or(read_snapshot(), "ok", false);
}

}  // namespace vg
