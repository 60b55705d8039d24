#include "platform/storage/atomic_file.h"

#include <functional>
#include <optional>
#include <string_view>
#include <tuple>

#include <unistd.h>

#include "platform/core/clock.h"
#include "platform/storage/file_system.h"

namespace vg {

namespace {

std::int64_t clock_ms(const Clock* clock) {
  if (clock) return clock->unix_ms();
  static const SystemClock system;
  return system.unix_ms();
}

// Gives `backup` the bytes of `main`: a hard link when the file system has
// them, else a flushed copy; then renamed over the old backup in one step.
bool make_backup(const std::filesystem::path& main, const std::string& main_text, const std::filesystem::path& backup,
                 unsigned mode) {
  const std::filesystem::path staging = backup.string() + ".tmp";
  FileSystem::remove(staging);
  bool staged = ::link(main.c_str(), staging.c_str()) == 0;
  if (!staged) staged = FileSystem::write_synced(staging, main_text, mode);
  if (!staged) {
    FileSystem::remove(staging);
    return false;
  }
  if (!FileSystem::replace(staging, backup)) {
    FileSystem::remove(staging);
    return false;
  }
  return true;
}

// Steps 1-3 of every save: a complete, flushed temporary file. A fault at the
// write step leaves half the text behind, as a crash would. Returns the step
// that failed, or nothing; `why` gets the reason.
std::optional<AtomicStep> write_temp(const std::filesystem::path& folder, const std::filesystem::path& temp,
                                     std::string_view text, unsigned mode,
                                     const std::function<bool(AtomicStep)>& fault, std::string& why) {
  if (fault(AtomicStep::OpenTemp) || !FileSystem::ensure_folder(folder)) return AtomicStep::OpenTemp;
  std::optional<std::size_t> torn;
  if (fault(AtomicStep::WriteTemp)) torn = text.size() / 2;
  if (torn || fault(AtomicStep::SyncTemp)) {
    FileSystem::write_synced(temp, text, mode, torn ? torn : std::optional<std::size_t>(text.size()));
    return torn ? AtomicStep::WriteTemp : AtomicStep::SyncTemp;
  }
  if (!FileSystem::write_synced(temp, text, mode, std::nullopt, &why)) return AtomicStep::WriteTemp;
  return std::nullopt;
}

}  // namespace

const char* atomic_step_name(AtomicStep step) {
  switch (step) {
    case AtomicStep::OpenTemp: return "open temporary file";
    case AtomicStep::WriteTemp: return "write temporary file";
    case AtomicStep::SyncTemp: return "flush temporary file";
    case AtomicStep::VerifyTemp: return "verify temporary file";
    case AtomicStep::Backup: return "keep backup";
    case AtomicStep::Replace: return "replace main file";
    case AtomicStep::SyncFolder: return "flush folder";
    case AtomicStep::ReadMain: return "read main file";
    case AtomicStep::ReadBackup: return "read backup file";
    case AtomicStep::ReadTemp: return "read temporary file";
    case AtomicStep::LogAppend: return "append to the write-ahead file";
    case AtomicStep::LogSync: return "flush the write-ahead file";
    case AtomicStep::LogCompact: return "fold the write-ahead file";
    case AtomicStep::LogCompactSync: return "flush the folded write-ahead file";
    case AtomicStep::ReadLog: return "read the write-ahead file";
  }
  return "?";
}

// --- AtomicFile ---

AtomicFile::AtomicFile(std::filesystem::path main_path) : main_(std::move(main_path)) {}

std::int64_t AtomicFile::now_ms() const { return clock_ms(clock_); }

bool AtomicFile::fail(AtomicStep step, const std::string& reason) {
  error_ = std::string("could not ") + atomic_step_name(step) + ": " + main_.filename().string();
  if (!reason.empty()) error_ += " (" + reason + ")";
  return false;
}

bool AtomicFile::save(std::string_view text, bool known_valid) {
  error_.clear();
  warning_.clear();
  set_aside_.clear();
  const std::filesystem::path temp = temp_path();
  const std::filesystem::path folder = main_.parent_path();

  // 0: what is written, the load reads back. A text above the cap, or one the
  // check refuses, would be read as unreadable or damaged: never committed.
  if (text.size() > max_bytes_)
    return fail(AtomicStep::WriteTemp, "the file would be " + FileSystem::too_large_text(max_bytes_) +
                                           " and could not be read back");
  if (write_check_) {
    if (std::string refused = write_check_(text); !refused.empty()) return fail(AtomicStep::WriteTemp, refused);
  }

  // 1-3: a complete, flushed temporary file.
  std::string why;
  if (auto failed = write_temp(folder, temp, text, mode_, [this](AtomicStep st) { return fault(st); }, why))
    return fail(*failed, why);

  // 4: what is on the disk is what we meant, and it passes the check.
  {
    const auto back = FileSystem::read_text(temp, max_bytes_);
    if (fault(AtomicStep::VerifyTemp) || !back || *back != text || (!known_valid && !valid(*back)))
      return fail(AtomicStep::VerifyTemp);
  }

  // 5: the current main file, when good, becomes the backup; a damaged one is
  // set aside so it never replaces the backup and is never lost. A main file
  // that cannot be read at all is not replaced: its content is unknown.
  if (fault(AtomicStep::Backup)) return fail(AtomicStep::Backup);
  if (FileSystem::exists(main_)) {
    FileRead current = FileSystem::read_file(main_, max_bytes_);
    // Unknown content (unreadable, or too large to check) is never replaced or moved.
    if (current.status == FileRead::Status::Unreadable || current.status == FileRead::Status::TooLarge)
      return fail(AtomicStep::Backup, current.error);
    const bool good = current.ok() && ((!known_main_.empty() && current.text == known_main_) || valid(current.text));
    if (good) {
      // The backup about to be replaced was never checked (a load does not
      // look at it behind a good main file): a damaged one is kept aside, an
      // unreadable one is left alone and not replaced.
      bool keep_backup = true;
      if (!backup_known_ && FileSystem::exists(backup_path())) {
        FileRead old = FileSystem::read_file(backup_path(), max_bytes_);
        if (old.status == FileRead::Status::Unreadable || old.status == FileRead::Status::TooLarge) {
          keep_backup = false;
        } else if (old.status != FileRead::Status::Missing && !(old.ok() && valid(old.text))) {
          set_aside_ = FileSystem::set_aside(backup_path(), now_ms());
          if (set_aside_.empty()) return fail(AtomicStep::Backup);
        }
      }
      if (keep_backup) {
        if (!make_backup(main_, current.text, backup_path(), mode_)) return fail(AtomicStep::Backup);
        backup_known_ = true;
      }
    } else if (FileSystem::set_aside(main_, now_ms()).empty()) {
      return fail(AtomicStep::Backup);
    }
  }

  // 6: one rename puts the new file in place. From here on the save is done.
  if (fault(AtomicStep::Replace) || !FileSystem::replace(temp, main_)) return fail(AtomicStep::Replace);
  known_main_.assign(text);

  // 7: the rename reaches the disk. A failure here cannot be undone and
  // undoing it would be wrong: the main file already holds the new text.
  if (fault(AtomicStep::SyncFolder) || !FileSystem::sync_folder(folder))
    warning_ = std::string("could not ") + atomic_step_name(AtomicStep::SyncFolder) + " after saving " +
               main_.filename().string();
  return true;
}

LoadResult AtomicFile::load() {
  LoadResult result;
  known_main_.clear();
  backup_known_ = false;
  const std::tuple<std::filesystem::path, LoadSource, AtomicStep> order[] = {
      {main_, LoadSource::Main, AtomicStep::ReadMain},
      {backup_path(), LoadSource::Backup, AtomicStep::ReadBackup},
      {temp_path(), LoadSource::Temp, AtomicStep::ReadTemp}};
  for (const auto& [file, source, step] : order) {
    if (source == LoadSource::Temp && !validator_) continue;
    if (!FileSystem::exists(file)) continue;
    FileRead read = FileSystem::read_file(file, max_bytes_);
    if (fault(step)) {
      read.status = FileRead::Status::Unreadable;
      read.error = "Input/output error";
      read.text.clear();
    }
    if (read.status == FileRead::Status::Missing) continue;
    // A file above the cap is not damage either: it may be whole, just larger
    // than this build reads. It stays where it is, every time.
    if (read.status == FileRead::Status::Unreadable || read.status == FileRead::Status::TooLarge) {
      result.unreadable.push_back({file, read.error});
      continue;
    }
    if (read.ok() && valid(read.text)) {
      result.source = source;
      result.text = std::move(read.text);
      if (source == LoadSource::Main) known_main_ = result.text;
      return result;
    }
    if (auto aside = FileSystem::set_aside(file, now_ms()); !aside.empty()) result.set_aside.push_back(aside);
  }
  return result;
}

// --- PlainFile ---

PlainFile::PlainFile(std::filesystem::path path) : path_(std::move(path)) {}

bool PlainFile::fail(AtomicStep step, const std::string& reason) {
  error_ = std::string("could not ") + atomic_step_name(step) + ": " + path_.filename().string();
  if (!reason.empty()) error_ += " (" + reason + ")";
  return false;
}

bool PlainFile::exists() const { return FileSystem::exists(path_); }

std::optional<std::string> PlainFile::read() const { return FileSystem::read_text(path_); }

std::filesystem::path PlainFile::set_aside() { return FileSystem::set_aside(path_, clock_ms(clock_)); }

bool PlainFile::save(std::string_view text) {
  error_.clear();
  warning_.clear();
  const std::filesystem::path temp = temp_path();
  const std::filesystem::path folder = path_.parent_path();
  std::string why;
  if (auto failed = write_temp(folder, temp, text, mode_, [this](AtomicStep st) { return fault(st); }, why))
    return fail(*failed, why);
  const auto back = FileSystem::read_text(temp);
  if (fault(AtomicStep::VerifyTemp) || !back || *back != text) return fail(AtomicStep::VerifyTemp);
  if (fault(AtomicStep::Replace) || !FileSystem::replace(temp, path_)) return fail(AtomicStep::Replace);
  // Renamed: the file holds the new text whatever happens next.
  if (fault(AtomicStep::SyncFolder) || !FileSystem::sync_folder(folder))
    warning_ = std::string("could not ") + atomic_step_name(AtomicStep::SyncFolder) + " after saving " +
               path_.filename().string();
  return true;
}

}  // namespace vg
