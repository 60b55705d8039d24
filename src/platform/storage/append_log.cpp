#include "platform/storage/append_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <cstdio>
#include <optional>
#include <system_error>

#include "platform/core/hash.h"

namespace vg {

namespace {
std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// The checksum rides at the end of the record as its last key:
// {"entry":...,"seq":n,"sum":"xxxxxxxx"}, the sum taken over the text of
// {"entry":...,"seq":n}. Keys stay sorted, so each line is still one compact
// JSON record.
constexpr std::string_view SUM_KEY = ",\"sum\":\"";
constexpr std::size_t SUM_DIGITS = 8;

std::string sum_text(std::string_view body) {
  char out[SUM_DIGITS + 1];
  std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>(string_hash(body)));
  return std::string(out, SUM_DIGITS);
}

std::string sealed_line(std::string body) {
  // body ends in '}': open it for the sum.
  body.pop_back();
  const std::string whole = body + "}";
  body += SUM_KEY;
  body += sum_text(whole);
  body += "\"}\n";
  return body;
}

// The record body of a sealed line, or nothing when the line is torn or its sum is wrong.
std::optional<std::string> unsealed_body(std::string_view line) {
  const std::size_t tail = SUM_KEY.size() + SUM_DIGITS + 2;  // ,"sum":"xxxxxxxx"}
  if (line.size() <= tail || line.substr(line.size() - 2) != "\"}") return std::nullopt;
  const std::size_t at = line.size() - tail;
  if (line.substr(at, SUM_KEY.size()) != SUM_KEY) return std::nullopt;
  std::string body(line.substr(0, at));
  body += '}';
  if (sum_text(body) != line.substr(at + SUM_KEY.size(), SUM_DIGITS)) return std::nullopt;
  return body;
}
}  // namespace

AppendLog::AppendLog(std::filesystem::path path) : path_(std::move(path)) {}

AppendLog::~AppendLog() { close_fd(); }

void AppendLog::close_fd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string AppendLog::message(AtomicStep step, const std::string& reason) const {
  std::string text = std::string("could not ") + atomic_step_name(step) + ": " + path_.filename().string();
  if (!reason.empty()) text += " (" + reason + ")";
  return text;
}

bool AppendLog::fail(AtomicStep step, const std::string& reason) {
  error_ = message(step, reason);
  return false;
}

AppendLog::ReadResult AppendLog::open() {
  std::lock_guard lock(mutex_);
  ++generation_;
  close_fd();
  lines_.clear();
  last_seq_ = 0;
  good_size_ = 0;
  dirty_tail_ = false;
  opened_ = true;
  ReadResult result;
  FileRead read = FileSystem::read_file(path_, max_bytes_);
  if (read.ok() && fault(AtomicStep::ReadLog)) {
    read.status = FileRead::Status::Unreadable;
    read.error = "Input/output error";
  }
  result.status = read.status;
  result.error = read.error;
  usable_ = read.ok() || read.status == FileRead::Status::Missing;
  if (!read.ok()) return result;

  const std::string_view text = read.text;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      // A last line without its newline never finished: cut off at the next append.
      ++result.torn;
      dirty_tail_ = true;
      break;
    }
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    good_size_ = static_cast<long long>(at);
    const auto body = unsealed_body(line);
    auto parsed = body ? parse_object(*body) : std::nullopt;
    const Record* entry = parsed ? find_field(*parsed, "entry") : nullptr;
    const auto seq = parsed ? get_int(*parsed, "seq", 1, INT64_MAX) : std::nullopt;
    if (!entry || !seq || parsed->size() != 2) {
      ++result.damaged;
      continue;
    }
    const auto s = static_cast<std::uint64_t>(*seq);
    if (s > last_seq_) last_seq_ = s;
    lines_.push_back({s, std::string(line) + "\n"});
    result.entries.push_back({s, *entry});
  }
  return result;
}

bool AppendLog::ensure_open() {
  if (fd_ >= 0) return true;
  const bool existed = FileSystem::exists(path_);
  if (!FileSystem::ensure_folder(path_.parent_path())) return fail(AtomicStep::LogAppend, "no folder");
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) return fail(AtomicStep::LogAppend, errno_text(errno));
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_size != good_size_) dirty_tail_ = true;
  // A new file's name must reach the disk too, or a crash could lose the whole file.
  if ((!existed || folder_unsynced_) && !FileSystem::sync_folder(path_.parent_path())) {
    close_fd();
    return fail(AtomicStep::LogSync, "folder");
  }
  folder_unsynced_ = false;
  return true;
}

bool AppendLog::append(const Record& entry) {
  // Never append blind: the file's whole lines must be known to cut a torn tail safely.
  bool opened;
  {
    std::lock_guard lock(mutex_);
    opened = opened_;
  }
  if (!opened) open();
  std::lock_guard lock(mutex_);
  error_.clear();
  if (!usable_) return fail(AtomicStep::LogAppend, "the file could not be read");
  if (!ensure_open()) return false;
  std::string prefix;
  if (dirty_tail_) {
    // Cut off what a failed or torn append left; where that is not possible,
    // end the broken line so the new entry starts on a line of its own.
    if (::ftruncate(fd_, static_cast<off_t>(good_size_)) == 0) {
      dirty_tail_ = false;
    } else {
      prefix = "\n";
    }
  }
  const std::uint64_t seq = last_seq_ + 1;
  std::string line = prefix + sealed_line(dump_record(Record{{"entry", entry}, {"seq", seq}}));
  if (fault(AtomicStep::LogAppend)) {
    FileSystem::write_all(fd_, std::string_view(line).substr(0, line.size() / 2));
    dirty_tail_ = true;
    return fail(AtomicStep::LogAppend, "short write");
  }
  std::string why;
  if (!FileSystem::write_all(fd_, line, &why)) {
    dirty_tail_ = true;
    if (::ftruncate(fd_, static_cast<off_t>(good_size_)) == 0) dirty_tail_ = false;
    return fail(AtomicStep::LogAppend, why);
  }
  if (fault(AtomicStep::LogSync) || ::fdatasync(fd_) != 0) {
    const std::string reason = errno_text(errno);
    // Not on the disk for sure: take it back, so the entry does not surface after a restart.
    dirty_tail_ = true;
    if (::ftruncate(fd_, static_cast<off_t>(good_size_)) == 0) dirty_tail_ = false;
    return fail(AtomicStep::LogSync, reason);
  }
  if (!prefix.empty()) good_size_ += 1;  // the newline that ended a torn line
  good_size_ += static_cast<long long>(line.size() - prefix.size());
  lines_.push_back({seq, line.substr(prefix.size())});
  last_seq_ = seq;
  return true;
}

bool AppendLog::drop_through(std::uint64_t seq, std::string* why) {
  std::unique_lock lock(mutex_);
  std::string reason;
  const auto failed = [&](AtomicStep step, const std::string& text) {
    if (why) *why = message(step, text);
    return false;
  };
  if (!usable_) return failed(AtomicStep::LogCompact, "the file could not be read");
  std::size_t first_kept = 0;
  while (first_kept < lines_.size() && lines_[first_kept].seq <= seq) ++first_kept;
  if (first_kept == 0 && !dirty_tail_) return true;
  if (fault(AtomicStep::LogCompact)) return failed(AtomicStep::LogCompact, "");
  if (first_kept == lines_.size()) {
    // Nothing left: empty the file in place. A crash half way leaves the old
    // entries, and replaying entries that a saved document already holds is harmless.
    if (!FileSystem::exists(path_)) {
      lines_.clear();
      good_size_ = 0;
      dirty_tail_ = false;
      return true;
    }
    const int fd = fd_ >= 0 ? fd_ : ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return failed(AtomicStep::LogCompact, errno_text(errno));
    const bool emptied = ::ftruncate(fd, 0) == 0 && ::fdatasync(fd) == 0;
    const int err = errno;
    if (fd != fd_) ::close(fd);
    if (!emptied) return failed(AtomicStep::LogCompact, errno_text(err));
    lines_.clear();
    good_size_ = 0;
    dirty_tail_ = false;
    return true;
  }
  if (!rewrite_after(seq, lock, reason)) return failed(AtomicStep::LogCompact, reason);
  return true;
}

bool AppendLog::rewrite_after(std::uint64_t seq, std::unique_lock<std::mutex>& lock, std::string& why) {
  // The entries after the fold go to a temporary file while appends carry on.
  const std::uint64_t generation = generation_;
  const std::uint64_t copied_through = lines_.back().seq;
  std::string text;
  for (const auto& line : lines_)
    if (line.seq > seq) text += line.text;
  const std::filesystem::path temp = path_.string() + ".tmp";
  const std::filesystem::path folder = path_.parent_path();
  const FaultHook hook = fault_;
  lock.unlock();

  const int temp_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = temp_fd >= 0;
  if (!ok) why = errno_text(errno);
  if (ok && !FileSystem::write_all(temp_fd, text, &why)) ok = false;
  if (ok && ::fdatasync(temp_fd) != 0) {
    why = errno_text(errno);
    ok = false;
  }

  // Tests: the hook runs here without the lock, so it may append meanwhile.
  if (ok && hook && hook(AtomicStep::LogCompactSync)) {
    why = "flush";
    ok = false;
  }

  lock.lock();
  const auto give_up = [&] {
    if (temp_fd >= 0) ::close(temp_fd);
    FileSystem::remove(temp);
    return false;
  };
  if (!ok) return give_up();
  // The log was opened again or set aside meanwhile: this fold is not its to make.
  if (generation != generation_) {
    give_up();
    return true;
  }
  // What was appended while the copy was made.
  std::string more;
  std::size_t kept_from = 0;
  while (kept_from < lines_.size() && lines_[kept_from].seq <= seq) ++kept_from;
  for (const auto& line : lines_)
    if (line.seq > copied_through) more += line.text;
  if (!more.empty() && (!FileSystem::write_all(temp_fd, more, &why) || ::fdatasync(temp_fd) != 0)) {
    if (why.empty()) why = errno_text(errno);
    return give_up();
  }
  ::close(temp_fd);
  close_fd();
  if (!FileSystem::replace(temp, path_)) {
    why = errno_text(errno);
    FileSystem::remove(temp);
    return false;
  }
  // Appends from here on go to the new file; its name must be on the disk
  // before any of them is acknowledged.
  folder_unsynced_ = !FileSystem::sync_folder(folder);
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(kept_from));
  good_size_ = static_cast<long long>(text.size() + more.size());
  dirty_tail_ = false;
  return true;
}

std::filesystem::path AppendLog::set_aside(std::int64_t unix_ms) {
  std::lock_guard lock(mutex_);
  ++generation_;
  close_fd();
  std::filesystem::path aside = FileSystem::set_aside(path_, unix_ms);
  if (!aside.empty()) {
    usable_ = true;
    opened_ = true;
    lines_.clear();
    good_size_ = 0;
    dirty_tail_ = false;
  }
  return aside;
}

}  // namespace vg
