#pragma once
// Which identities have seen the tutorial, kept in "vornglade_tutorial.cfg":
// one section per identity with `completed` and `version`. Identities come
// from outside (account ids), so section names are escaped on write and
// unescaped on read; a name cannot end its section or start another.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vg {

class TutorialProgress {
 public:
  static constexpr const char* FILE_NAME = "vornglade_tutorial.cfg";
  static constexpr std::int64_t VERSION = 1;
  static constexpr const char* SAVE_WARNING = "Tutorial progress could not be saved on this device.";
  // A larger file is not read, and not written over.
  static constexpr std::size_t MAX_FILE_BYTES = std::size_t{8} << 20;

  // Reads the file at once; a missing or unreadable file gives no records.
  explicit TutorialProgress(std::string file_path);

  const std::string& file_path() const { return path_; }

  // No record at the current version.
  bool should_offer(const std::string& identity) const;
  bool is_completed(const std::string& identity) const;
  // Stores the outcome (once completed stays completed) at VERSION and
  // rewrites the whole file; false, with a warning, when the file could not
  // be written. The record stays in memory either way.
  bool record(const std::string& identity, bool completed);

  void load();
  bool save() const;

  // Letters, digits and ":_-." stay; every other byte becomes %XX.
  static std::string escape_identity(std::string_view identity);
  // None for a malformed escape.
  static std::optional<std::string> unescape_identity(std::string_view section);

  struct Entry {
    bool completed = false;
    std::int64_t version = 0;
  };
  // The records in file order (tests, diagnostics).
  const std::vector<std::pair<std::string, Entry>>& records() const { return records_; }

 private:
  const Entry* find(const std::string& identity) const;

  std::string path_;
  std::vector<std::pair<std::string, Entry>> records_;
  bool unreadable_ = false;
};

}  // namespace vg
