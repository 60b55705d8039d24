#pragma once
// The page's post-boss gold journal object ("VorngladeBossLootJournal" on
// the page's window; web builds only): one record text, written by a
// compare-and-swap on the whole text, durable once `status` stops reporting
// it pending.
#include <memory>
#include <optional>
#include <string>

namespace vg {

class PageJournalObject {
 public:
  virtual ~PageJournalObject() = default;
  // The record text; "" when there is none; nothing when it cannot be read now.
  virtual std::optional<std::string> read() = 0;
  // Stores `text` only when the stored record equals `expected` ("" = none yet).
  virtual bool write(const std::string& text, const std::string& expected) = 0;
  // JSON text of {"ready", "pending", "failed"}.
  virtual std::string status() = 0;
  virtual void retry() = 0;
};

// The page's object in a web build whose page offers it; nullptr elsewhere.
std::unique_ptr<PageJournalObject> find_page_journal_object();

}  // namespace vg
