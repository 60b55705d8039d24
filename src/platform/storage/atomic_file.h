#pragma once
// Crash-safe file writes.
//
// AtomicFile (the profile): save writes "<name>.tmp", flushes it to the disk,
// reads it back and checks it, keeps the current good file as "<name>.bak"
// (a hard link), renames the temporary file over the main one and flushes the
// folder. The main name always holds a whole file: the old one until the
// rename, the new one after it. Once the rename has happened the save is
// committed: a failure to flush the folder afterwards is a warning, not a
// failed save. load takes the first good file of main, backup, temporary; a
// file that was read and fails the check is set aside as
// "<name>.corrupt-<unix ms>", never deleted. A file that could not be read
// (no permission, an I/O error, not a regular file, above the size cap) is
// left alone and reported. A save refuses a text its own load would not take.
//
// PlainFile (settings, session, tutorial): one file, written to "<name>.tmp"
// and renamed over, so a crash never leaves half a file; no backup.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vg {

class Clock;

// The steps of a save, then the reads of a load, then the steps of the
// write-ahead log (AppendLog).
enum class AtomicStep {
  OpenTemp, WriteTemp, SyncTemp, VerifyTemp, Backup, Replace, SyncFolder,
  ReadMain, ReadBackup, ReadTemp,
  LogAppend, LogSync, LogCompact, LogCompactSync, ReadLog,
};
const char* atomic_step_name(AtomicStep step);

// Test hook: returning true makes that step fail. A failed step never rolls
// anything back, so the files are left exactly as a crash at that point
// would leave them (a failed write leaves half a temporary file).
using FaultHook = std::function<bool(AtomicStep)>;
// True when the text is an acceptable file content.
using FileValidator = std::function<bool(std::string_view)>;
// Why a text about to be saved would not be accepted by the load, or "".
using WriteCheck = std::function<std::string(std::string_view)>;

enum class LoadSource { None, Main, Backup, Temp };

struct LoadResult {
  struct Unreadable {
    std::filesystem::path path;
    std::string reason;
  };
  LoadSource source = LoadSource::None;
  std::string text;
  // Damaged files moved aside during this load.
  std::vector<std::filesystem::path> set_aside;
  // Files that exist but could not be read; nothing was done to them.
  std::vector<Unreadable> unreadable;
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
  // Files above this size are not read: they count as unreadable, are left
  // where they are, and a save never writes one (unlimited until set).
  void set_max_bytes(std::size_t max_bytes) { max_bytes_ = max_bytes; }
  // Asked before every save, with the size cap: a text the load would refuse
  // is never written, and the save fails with the check's reason.
  void set_write_check(WriteCheck check) { write_check_ = std::move(check); }

  // True once the main file holds `text` (the rename happened). `known_valid`
  // says the caller built `text` from a checked document, so the read-back
  // only compares bytes instead of running the validator again.
  bool save(std::string_view text, bool known_valid = false);
  LoadResult load();
  // Why the last save failed ("" after a success).
  const std::string& last_error() const { return error_; }
  // What went wrong after the last save was committed ("" when nothing did).
  const std::string& last_warning() const { return warning_; }
  // A damaged backup the last save moved aside instead of replacing ("" when none).
  const std::filesystem::path& last_set_aside() const { return set_aside_; }

 private:
  bool fault(AtomicStep step) const { return fault_ && fault_(step); }
  bool valid(std::string_view text) const { return !validator_ || validator_(text); }
  bool fail(AtomicStep step, const std::string& reason = "");
  std::int64_t now_ms() const;

  std::filesystem::path main_;
  FileValidator validator_;
  WriteCheck write_check_;
  FaultHook fault_;
  const Clock* clock_ = nullptr;
  unsigned mode_ = 0644;
  std::size_t max_bytes_ = SIZE_MAX;
  std::string error_;
  std::string warning_;
  std::filesystem::path set_aside_;
  // The main file's bytes as this object last loaded or wrote them: the same
  // bytes need no second check.
  std::string known_main_;
  // The backup was made by this object (or checked) since the last load.
  bool backup_known_ = false;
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
  // True when the file now holds `text` (the rename happened; a failed flush
  // of the folder afterwards is only a warning).
  bool save(std::string_view text);
  const std::string& last_warning() const { return warning_; }
  // Moves a damaged file aside ("<name>.corrupt-<unix ms>"); the new path or empty.
  std::filesystem::path set_aside();
  const std::string& last_error() const { return error_; }

 private:
  bool fault(AtomicStep step) const { return fault_ && fault_(step); }
  bool fail(AtomicStep step, const std::string& reason = "");

  std::filesystem::path path_;
  FaultHook fault_;
  const Clock* clock_ = nullptr;
  unsigned mode_ = 0644;
  std::string error_;
  std::string warning_;
};

}  // namespace vg
