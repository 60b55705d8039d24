#pragma once
// The browser's journal of the post-boss gold outbox: one JSON record kept by
// the page around the game, written only as a compare-and-swap on the whole
// record, and the authority over the outbox whenever it exists. Desktop
// builds have none; tests hand in a storage of their own.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/record.h"

namespace vg {

class PageJournalObject;

// The page object of web builds ("VorngladeBossLootJournal").
class BossLootJournalStorage {
 public:
  virtual ~BossLootJournalStorage() = default;
  // The record text; "" when there is none yet; nothing when it cannot be read now.
  virtual std::optional<std::string> read() = 0;
  // Stores `text` only when the stored record equals `expected` ("" = no record yet).
  virtual bool write(const std::string& text, const std::string& expected) = 0;
  // JSON text of {"ready", "pending", "failed"}.
  virtual std::string status() = 0;
  // Retries a failed write.
  virtual void retry() = 0;
};

class BossLootJournal {
 public:
  static constexpr int SCHEMA_VERSION = 1;
  static constexpr const char* STORAGE_KEY = "vornglade.boss-loot-journal.v1";

  explicit BossLootJournal(BossLootJournalStorage* storage = nullptr) : storage_(storage) {}
  ~BossLootJournal();
  BossLootJournal(const BossLootJournal&) = delete;
  BossLootJournal& operator=(const BossLootJournal&) = delete;

  // The journal of a web build: its storage is the page's object, kept by the
  // journal. A page that offers none gives a journal that cannot be read, so
  // no post-boss gold of a server-banked reward can be queued.
  static std::unique_ptr<BossLootJournal> on_page(std::unique_ptr<PageJournalObject> page);

  // {ok false} when unreadable or invalid; {ok, found false, record ""} for no
  // record; else {ok, found, record, outbox, finished, committed_events}.
  Record read_snapshot() const;
  bool is_async() const { return storage_ != nullptr; }
  Record status() const;
  bool is_pending() const;
  void retry_failed();
  // 1 when a committed event matches the intent exactly, -1 when it conflicts, 0 when none.
  int committed_event(const Record& intent) const;
  void accept_snapshot(const Record& snapshot);
  bool write_snapshot(const Record& outbox, const Record& finished);
  static bool _valid_snapshot(const Record& snapshot);

  bool read_done = false;

 private:
  BossLootJournalStorage* storage_;
  std::unique_ptr<BossLootJournalStorage> owned_storage_;
  std::string expected_record_;
};

}  // namespace vg
