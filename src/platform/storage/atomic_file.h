#pragma once
// Crash-safe file writes.
//
// AtomicFile (the profile): save writes "<name>.tmp", flushes it to the disk,
// reads it back and checks it, keeps the current good file as "<name>.bak",
// renames the temporary file over the main one and flushes the folder. The
// main name always holds a whole file: the old one until the rename, the new
// one after it. load takes the first good file of main, backup, temporary;
// a file that exists but is unreadable or fails the check is set aside as
// "<name>.corrupt-<unix ms>", never deleted.
//
// PlainFile (settings, session, tutorial): one file, written to "<name>.tmp"
// and renamed over, so a crash never leaves half a file; no backup.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vg {

class Clock;

enum class AtomicStep { OpenTemp, WriteTemp, SyncTemp, VerifyTemp, Backup, Replace, SyncFolder, VerifyMain };
const char* atomic_step_name(AtomicStep step);

// Test hook: returning true makes that step fail. A failed step never rolls
// anything back, so the files are left exactly as a crash at that point
// would leave them (a failed write leaves half a temporary file).
using FaultHook = std::function<bool(AtomicStep)>;
// True when the text is an acceptable file content.
using FileValidator = std::function<bool(std::string_view)>;

enum class LoadSource { None, Main, Backup, Temp };

struct LoadResult {
  LoadSource source = LoadSource::None;
  std::string text;
  // Damaged files moved aside during this load.
  std::vector<std::filesystem::path> set_aside;
  bool ok() const { return source != LoadSource::None; }
};

class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path main_path);

  const std::filesystem::path& main_path() const { return main_; }
  std::filesystem::path temp_path() const { return main_.string() + ".tmp"; }
  std::filesystem::path backup_path() const { return main_.string() + ".bak"; }

  // Accepts every text until set. Without a validator a temporary file is
  // never loaded: a torn one cannot be told from a whole one.
  void set_validator(FileValidator validator) { validator_ = std::move(validator); }
  void set_fault_hook(FaultHook hook) { fault_ = std::move(hook); }
  // Clock for the set-aside names (the system clock until set).
  void set_clock(const Clock* clock) { clock_ = clock; }
  // Permission bits of written files (0644 until set; 0600 for secrets).
  void set_file_mode(unsigned mode) { mode_ = mode; }

  // True only when the main file holds `text` and reads back valid.
  bool save(std::string_view text);
  LoadResult load();
  // Why the last save failed ("" after a success).
  const std::string& last_error() const { return error_; }

 private:
  bool fault(AtomicStep step) const { return fault_ && fault_(step); }
  bool valid(std::string_view text) const { return !validator_ || validator_(text); }
  bool fail(AtomicStep step);
  std::int64_t now_ms() const;

  std::filesystem::path main_;
  FileValidator validator_;
  FaultHook fault_;
  const Clock* clock_ = nullptr;
  unsigned mode_ = 0644;
  std::string error_;
};

class PlainFile {
 public:
  explicit PlainFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path temp_path() const { return path_.string() + ".tmp"; }
  // Uses the steps OpenTemp, WriteTemp, SyncTemp, VerifyTemp, Replace, SyncFolder.
  void set_fault_hook(FaultHook hook) { fault_ = std::move(hook); }
  void set_clock(const Clock* clock) { clock_ = clock; }
  void set_file_mode(unsigned mode) { mode_ = mode; }

  bool exists() const;
  // The file's text; nothing when missing or unreadable.
  std::optional<std::string> read() const;
  // True when the file now holds `text`.
  bool save(std::string_view text);
  // Moves a damaged file aside ("<name>.corrupt-<unix ms>"); the new path or empty.
  std::filesystem::path set_aside();
  const std::string& last_error() const { return error_; }

 private:
  bool fault(AtomicStep step) const { return fault_ && fault_(step); }
  bool fail(AtomicStep step);

  std::filesystem::path path_;
  FaultHook fault_;
  const Clock* clock_ = nullptr;
  unsigned mode_ = 0644;
  std::string error_;
};

}  // namespace vg
