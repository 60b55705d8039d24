/*
 * Remembers per identity whether the tutorial was seen and finished. The constructor loads the
 * file into records_, the queries answer from memory, and record() changes memory first and then
 * has save() rewrite the file from records_ alone. load() also sets unreadable_, which keeps
 * save() from replacing a file it could not read.
 */
#include "shell/tutorial_progress.h"

#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/storage/config_file.h"
#include "platform/storage/file_system.h"
#include "platform/storage/storage_paths.h"

namespace vg {

namespace {

// Both directions share this set: escaping keeps these bytes and unescaping refuses any other raw
// byte. '%', brackets and line breaks must stay out of it, or a name could break the section
// syntax.
bool kept_as_is(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
         c == '-' || c == '.';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

TutorialProgress::TutorialProgress(std::string file_path) : path_(std::move(file_path)) { load(); }

std::string TutorialProgress::escape_identity(std::string_view identity) {
  std::string out;
  out.reserve(identity.size());
  for (char ch : identity) {
    // The unsigned value keeps bytes from 0x80 up to two hex digits, which with '%' and the final
    // zero just fill code. "a b" becomes "a%20b".
    const auto c = static_cast<unsigned char>(ch);
    if (kept_as_is(c)) {
      out += ch;
    } else {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    }
  }
  return out;
}

std::optional<std::string> TutorialProgress::unescape_identity(std::string_view section) {
  std::string out;
  out.reserve(section.size());
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char ch = section[i];
    if (ch != '%') {
      if (!kept_as_is(static_cast<unsigned char>(ch))) return std::nullopt;
      out += ch;
      continue;
    }
    // Two characters must follow the '%': "%4" is refused, "%41" gives "A".
    if (i + 2 >= section.size()) return std::nullopt;
    const int hi = hex_digit(section[i + 1]);
    const int lo = hex_digit(section[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

void TutorialProgress::load() {
  records_.clear();
  unreadable_ = false;
  // A file that exists but cannot be read (too large, not a file) is left as it is.
  const FileRead read = FileSystem::read_file(path_, MAX_FILE_BYTES);
  if (!read.ok()) {
    // A missing file is the normal first start and leaves unreadable_ false, so save() may create
    // it.
    if (read.status != FileRead::Status::Missing) {
      unreadable_ = true;
      log_warning("Tutorial progress: " + std::filesystem::path(path_).filename().string() + " could not be read (" +
                  read.error + "); it is left as it is.");
    }
    return;
  }
  ConfigFile file;
  file.parse(read.text);  // lines that do not parse are skipped
  // Linear in the sections: each identity is looked up once by hash.
  std::unordered_map<std::string, std::size_t> at;
  for (const std::string& section : file.sections()) {
    if (section.empty()) continue;
    const std::optional<std::string> identity = unescape_identity(section);
    if (!identity || identity->empty()) continue;
    Entry entry;
    // A section without a version reads as 0, below VERSION, so the tutorial is offered again.
    entry.completed = file.get_bool(section, "completed", false);
    entry.version = file.get_int(section, "version", 0);
    // Different sections can decode to one identity, such as "A" and "%41". The later values win,
    // in the earlier one's place.
    if (const auto known = at.find(*identity); known != at.end()) {
      records_[known->second].second = entry;
    } else {
      at.emplace(*identity, records_.size());
      records_.emplace_back(*identity, entry);
    }
  }
}

bool TutorialProgress::save() const {
  // Never written over a file we could not read; once it is gone, saving works again.
  if (unreadable_ && FileSystem::exists(path_)) return false;
  ConfigFile file;
  for (const auto& [identity, entry] : records_) {
    const std::string section = escape_identity(identity);
    file.set_value(section, "completed", entry.completed);
    file.set_value(section, "version", entry.version);
  }
  const bool saved = file.save(path_);
  if (saved) StoragePaths::flush_user_dir();
  return saved;
}

const TutorialProgress::Entry* TutorialProgress::find(const std::string& identity) const {
  for (const auto& [name, entry] : records_)
    if (name == identity) return &entry;
  return nullptr;
}

// Completion plays no part: a tutorial left early is also recorded at VERSION and not offered
// again.
bool TutorialProgress::should_offer(const std::string& identity) const {
  const Entry* entry = find(identity);
  return !entry || entry->version < VERSION;
}

// A completion from an older version does not count.
bool TutorialProgress::is_completed(const std::string& identity) const {
  const Entry* entry = find(identity);
  return !should_offer(identity) && entry && entry->completed;
}

bool TutorialProgress::record(const std::string& identity, bool completed) {
  // Must be read before the record is replaced, or leaving a repeat early would erase an earlier
  // completion.
  const bool was_completed = is_completed(identity);
  Entry entry{completed || was_completed, VERSION};
  bool found = false;
  for (auto& [name, held] : records_) {
    if (name == identity) {
      held = entry;
      found = true;
    }
  }
  if (!found) records_.emplace_back(identity, entry);
  if (save()) return true;
  log_warning(SAVE_WARNING);
  return false;
}

}  // namespace vg
