#pragma once
// A write-ahead file: one compact JSON record a line,
// {"entry": ..., "seq": n, "sum": "<checksum of the rest>"}, each on the disk
// (fdatasync) before append() answers. It sits beside a
// document that is saved whole from time to time; once a whole save that holds
// the first n entries has committed, drop_through(n) removes them.
//
// append() and drop_through() may run on different threads (the game appends
// on its main thread; the profile's writer folds): the log's own lock orders
// them. A fold that must keep later entries copies them to a temporary file
// without holding up appends, then adds what was appended meanwhile, renames
// and flushes the folder under the lock, so every acknowledged entry is in
// whichever file a crash leaves behind.
//
// A line that does not end in a newline, fails its checksum or does not parse is torn (the process
// died in the middle of writing it): reading skips it, and the next append
// cuts it off first; an append that cannot cut it off fails instead of
// writing after it. A failed append leaves the file as it was before, as far
// as the disk lets it; a fault injected at LogAppend leaves half a line, as a
// crash would. After any failed write, flush or truncate the log no longer
// trusts its own idea of the file: the next append or fold reads the file
// back first (its whole acknowledged lines, and where they end).
//
// An entry whose line its own read would refuse (nested too deep, or a file
// above the size cap) is refused by append().
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/file_system.h"

namespace vg {

class AppendLog {
 public:
  struct Entry {
    std::uint64_t seq = 0;
    Record entry;
  };
  struct ReadResult {
    FileRead::Status status = FileRead::Status::Missing;
    std::string error;           // why the file could not be read
    std::vector<Entry> entries;  // whole entries, in file order
    std::size_t torn = 0;        // 1 when the last line never finished (no newline)
    std::size_t damaged = 0;     // whole lines skipped: bad checksum or not an entry
  };

  explicit AppendLog(std::filesystem::path path);
  ~AppendLog();
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The hook may be called on the thread that folds.
  void set_fault_hook(FaultHook hook) {
    std::lock_guard lock(mutex_);
    fault_ = std::move(hook);
  }
  // The system calls the log makes, for tests that fail each one in turn.
  enum class Call { Open, Stat, Read, Write, Sync, Truncate, Rename, SyncFolder };
  // Tests: returning true makes that call fail (a failed write writes half first).
  void set_call_fault_hook(std::function<bool(Call)> hook) {
    std::lock_guard lock(mutex_);
    call_fault_ = std::move(hook);
  }
  // Files above this size are not read (TooLarge); unlimited until set.
  void set_max_bytes(std::size_t max_bytes) {
    std::lock_guard lock(mutex_);
    max_bytes_ = max_bytes;
  }

  // Reads the file and takes its whole entries as the log's content.
  ReadResult open();
  // Appends one entry under the next sequence number; true once it is on the disk.
  bool append(const Record& entry);
  // The sequence number of the last entry appended or read (0 for none).
  std::uint64_t last_seq() const {
    std::lock_guard lock(mutex_);
    return last_seq_;
  }
  // Entries in the file.
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }
  std::size_t bytes() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(good_size_);
  }
  // Removes every entry up to and including `seq`. The file is emptied in
  // place, or rewritten through a temporary file when later entries remain.
  // Why it failed goes to `why` (never to last_error(), which belongs to the
  // appending thread).
  bool drop_through(std::uint64_t seq, std::string* why = nullptr);
  // Renames the file to "<name>.corrupt-<unix ms>" and starts empty; the new path or empty.
  std::filesystem::path set_aside(std::int64_t unix_ms);
  // Why the last append() or open() failed; read it on the appending thread.
  const std::string& last_error() const { return error_; }

 private:
  struct Line {
    std::uint64_t seq;
    std::string text;  // with its newline
  };
  // Under mutex_ unless said otherwise.
  bool fault(AtomicStep step) const { return fault_ && fault_(step); }
  bool fail(AtomicStep step, const std::string& reason = "");
  std::string message(AtomicStep step, const std::string& reason) const;
  bool ensure_open();
  void close_fd();
  bool call_fails(Call call) const { return call_fault_ && call_fault_(call); }
  // Reads the file back after a failure: its acknowledged whole lines and where they end.
  bool resync();
  // Scans `text`: whole acknowledged lines into lines_, good_size_ where they end.
  void take_lines(std::string_view text, ReadResult* result, bool acknowledged_only);
  bool sys_write(int fd, std::string_view text, std::string& why);
  bool sys_sync(int fd);
  bool sys_truncate(int fd, long long size);
  // The rewrite of drop_through, keeping the entries after `seq` (there are
  // some): called with `lock` held, returns with it held.
  bool rewrite_after(std::uint64_t seq, std::unique_lock<std::mutex>& lock, std::string& why);

  mutable std::mutex mutex_;

  std::filesystem::path path_;
  FaultHook fault_;
  std::function<bool(Call)> call_fault_;
  std::size_t max_bytes_ = SIZE_MAX;
  int fd_ = -1;
  std::vector<Line> lines_;
  std::uint64_t last_seq_ = 0;
  // Bytes of whole lines at the start of the file; anything after them is a torn tail.
  long long good_size_ = 0;
  bool dirty_tail_ = false;
  // A write, flush or truncate failed: the file's real content is read back before the next change.
  bool stale_ = false;
  bool opened_ = false;
  // False while the file exists but could not be read: nothing may be written to it.
  bool usable_ = true;
  // A rename into the folder may not be on the disk: the next append flushes the folder first.
  bool folder_unsynced_ = false;
  // Counts open() and set_aside(): a fold that let go of the lock checks the file is still its own.
  std::uint64_t generation_ = 0;
  std::string error_;
};

}  // namespace vg
