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

bool AppendLog::sys_write(int fd, std::string_view text, std::string& why) {
  if (call_fails(Call::Write)) {
    FileSystem::write_all(fd, text.substr(0, text.size() / 2));
    why = "Input/output error";
    return false;
  }
  return FileSystem::write_all(fd, text, &why);
}

bool AppendLog::sys_sync(int fd) {
  if (call_fails(Call::Sync)) {
    errno = EIO;
    return false;
  }
  return ::fdatasync(fd) == 0;
}

bool AppendLog::sys_truncate(int fd, long long size) {
  if (call_fails(Call::Truncate)) {
    errno = EIO;
    return false;
  }
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

void AppendLog::take_lines(std::string_view text, ReadResult* result, bool acknowledged_only) {
  lines_.clear();
  good_size_ = 0;
  dirty_tail_ = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      // A last line without its newline never finished: cut off at the next append.
      if (result) ++result->torn;
      dirty_tail_ = true;
      break;
    }
    const std::string_view line = text.substr(at, end - at);
    const auto body = unsealed_body(line);
    auto parsed = body ? parse_object(*body) : std::nullopt;
    const Record* entry = parsed ? find_field(*parsed, "entry") : nullptr;
    const auto seq = parsed ? get_int(*parsed, "seq", 1, INT64_MAX) : std::nullopt;
    const bool whole = entry && seq && parsed->size() == 2;
    if (acknowledged_only && (!whole || static_cast<std::uint64_t>(*seq) > last_seq_)) {
      // Read back after a failure: what follows the acknowledged lines is
      // what the failed call left (never acknowledged), cut off next.
      dirty_tail_ = true;
      break;
    }
    at = end + 1;
    good_size_ = static_cast<long long>(at);
    if (!whole) {
      if (result) ++result->damaged;
      continue;
    }
    const auto s = static_cast<std::uint64_t>(*seq);
    if (!acknowledged_only && s > last_seq_) last_seq_ = s;
    lines_.push_back({s, std::string(line) + "\n"});
    if (result) result->entries.push_back({s, *entry});
  }
}

AppendLog::ReadResult AppendLog::open() {
  std::lock_guard lock(mutex_);
  ++generation_;
  close_fd();
  lines_.clear();
  last_seq_ = 0;
  good_size_ = 0;
  dirty_tail_ = false;
  stale_ = false;
  opened_ = true;
  ReadResult result;
  FileRead read = FileSystem::read_file(path_, max_bytes_);
  if (read.ok() && (fault(AtomicStep::ReadLog) || call_fails(Call::Read))) {
    read.status = FileRead::Status::Unreadable;
    read.error = "Input/output error";
  }
  result.status = read.status;
  result.error = read.error;
  usable_ = read.ok() || read.status == FileRead::Status::Missing;
  if (!read.ok()) return result;
  take_lines(read.text, &result, false);
  return result;
}

bool AppendLog::resync() {
  close_fd();
  FileRead read = FileSystem::read_file(path_, max_bytes_);
  if (read.ok() && call_fails(Call::Read)) {
    read.status = FileRead::Status::Unreadable;
    read.error = "Input/output error";
  }
  if (read.status == FileRead::Status::Missing) {
    lines_.clear();
    good_size_ = 0;
    dirty_tail_ = false;
    stale_ = false;
    return true;
  }
  if (!read.ok()) return false;
  take_lines(read.text, nullptr, true);
  stale_ = false;
  return true;
}

bool AppendLog::ensure_open() {
  if (fd_ >= 0) return true;
  const bool existed = FileSystem::exists(path_);
  if (!FileSystem::ensure_folder(path_.parent_path())) return fail(AtomicStep::LogAppend, "no folder");
  if (call_fails(Call::Open)) return fail(AtomicStep::LogAppend, "Input/output error");
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd_ < 0) return fail(AtomicStep::LogAppend, errno_text(errno));
  struct stat st {};
  if (call_fails(Call::Stat) || ::fstat(fd_, &st) != 0) {
    const int err = errno;
    close_fd();
    return fail(AtomicStep::LogAppend, errno_text(err ? err : EIO));
  }
  if (!S_ISREG(st.st_mode)) {
    close_fd();
    return fail(AtomicStep::LogAppend, FileSystem::not_regular_text(st.st_mode));
  }
  if (st.st_size != good_size_) dirty_tail_ = true;
  // A file shorter than its known lines lost some: read it back before writing.
  if (st.st_size < good_size_) stale_ = true;
  // A new file's name must reach the disk too, or a crash could lose the whole file.
  if ((!existed || folder_unsynced_) && (call_fails(Call::SyncFolder) || !FileSystem::sync_folder(path_.parent_path()))) {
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
  const std::uint64_t seq = last_seq_ + 1;
  const std::string line = sealed_line(dump_record(Record{{"entry", entry}, {"seq", seq}}));
  // What is written, the read takes back: never a line it would refuse.
  if (!within_nesting_limit(line)) return fail(AtomicStep::LogAppend, "the change nests too deep to be read back");
  if (stale_ && !resync()) return fail(AtomicStep::LogAppend, "the file could not be read back");
  if (static_cast<unsigned long long>(good_size_) + line.size() > max_bytes_)
    return fail(AtomicStep::LogAppend, "the file would be " + FileSystem::too_large_text(max_bytes_));
  if (!ensure_open()) return false;
  if (stale_) {
    // The file lost lines behind our back (a fold emptied it but failed to flush): read it again.
    if (!resync() || !ensure_open()) return fail(AtomicStep::LogAppend, "the file could not be read back");
  }
  if (dirty_tail_) {
    // Cut off what a failed or torn append left. Where that is not possible
    // nothing is written after it: a later cut could take the new line too.
    if (!sys_truncate(fd_, good_size_)) {
      stale_ = true;
      return fail(AtomicStep::LogAppend, "could not cut off an unfinished line: " + errno_text(errno));
    }
    dirty_tail_ = false;
  }
  if (fault(AtomicStep::LogAppend)) {
    FileSystem::write_all(fd_, std::string_view(line).substr(0, line.size() / 2));
    dirty_tail_ = true;
    stale_ = true;
    return fail(AtomicStep::LogAppend, "short write");
  }
  std::string why;
  if (!sys_write(fd_, line, why)) {
    // Whatever reached the file is read back and cut off before the next append.
    stale_ = true;
    if (sys_truncate(fd_, good_size_)) dirty_tail_ = false;
    return fail(AtomicStep::LogAppend, why);
  }
  if (fault(AtomicStep::LogSync) || !sys_sync(fd_)) {
    const std::string reason = errno_text(errno);
    // Not on the disk for sure: take it back, so the entry does not surface after a restart.
    stale_ = true;
    if (sys_truncate(fd_, good_size_)) dirty_tail_ = false;
    return fail(AtomicStep::LogSync, reason);
  }
  good_size_ += static_cast<long long>(line.size());
  lines_.push_back({seq, line});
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
  if (stale_ && !resync()) return failed(AtomicStep::LogCompact, "the file could not be read back");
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
    const bool own = fd_ >= 0;
    const int fd = own ? fd_
                   : call_fails(Call::Open) ? -1
                                            : ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return failed(AtomicStep::LogCompact, errno_text(errno ? errno : EIO));
    const bool truncated = sys_truncate(fd, 0);
    const bool emptied = truncated && sys_sync(fd);
    const int err = errno;
    if (!own) ::close(fd);
    if (!emptied) {
      // The file may be empty, or not: read it back before anything else is written.
      stale_ = true;
      return failed(AtomicStep::LogCompact, errno_text(err));
    }
    lines_.clear();
    good_size_ = 0;
    dirty_tail_ = false;
    return true;
  }
  if (!rewrite_after(seq, lock, reason)) {
    stale_ = true;
    return failed(AtomicStep::LogCompact, reason);
  }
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
  const std::function<bool(Call)> calls = call_fault_;
  const auto call_fails_unlocked = [&calls](Call c) { return calls && calls(c); };
  lock.unlock();

  FileSystem::remove(temp);
  const int temp_fd =
      call_fails_unlocked(Call::Open)
          ? -1
          : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  bool ok = temp_fd >= 0;
  if (!ok) why = errno_text(errno ? errno : EIO);
  if (ok && call_fails_unlocked(Call::Write)) {
    why = "Input/output error";
    ok = false;
  }
  if (ok && !FileSystem::write_all(temp_fd, text, &why)) ok = false;
  if (ok && (call_fails_unlocked(Call::Sync) || ::fdatasync(temp_fd) != 0)) {
    why = errno_text(errno ? errno : EIO);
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
  if (!more.empty() && (!sys_write(temp_fd, more, why) || !sys_sync(temp_fd))) {
    if (why.empty()) why = errno_text(errno);
    return give_up();
  }
  ::close(temp_fd);
  close_fd();
  if (call_fails(Call::Rename) || !FileSystem::replace(temp, path_)) {
    why = errno_text(errno ? errno : EIO);
    FileSystem::remove(temp);
    return false;
  }
  // Appends from here on go to the new file; its name must be on the disk
  // before any of them is acknowledged.
  folder_unsynced_ = call_fails(Call::SyncFolder) || !FileSystem::sync_folder(folder);
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(kept_from));
  good_size_ = static_cast<long long>(text.size() + more.size());
  dirty_tail_ = false;
  stale_ = false;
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
    stale_ = false;
  }
  return aside;
}

}  // namespace vg
