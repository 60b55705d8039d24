#pragma once
// The page's account session object ("VorngladeSession" on the page's
// window; web builds only): one record text with a revision. Writes are
// asynchronous commits: `write` hands back a ticket, and a later `status`
// names that ticket with its outcome ("committed", "conflict" or "failed").
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vg {

class PageSessionObject {
 public:
  virtual ~PageSessionObject() = default;
  // The stored record text, "" when none; nothing when it cannot be read now.
  virtual std::optional<std::string> read() = 0;
  // Starts a commit of `text` against `expected_revision`; the ticket (> 0), or 0 when refused.
  virtual std::int64_t write(const std::string& text, std::int64_t expected_revision) = 0;
  // JSON text of {"ready", "pending", "failed", "revision", "operation", "outcome"}.
  virtual std::string status() = 0;
  virtual void retry() = 0;
};

// The page's object in a web build whose page offers it; nullptr elsewhere.
std::unique_ptr<PageSessionObject> find_page_session_object();

}  // namespace vg
