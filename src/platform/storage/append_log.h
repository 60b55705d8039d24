#pragma once
// A write-ahead file: one compact JSON record a line,
// {"entry": ..., "seq": n, "sum": "<checksum of the rest>"}, each on the disk
// (fdatasync) before append() answers. It sits beside a
// document that is saved whole from time to time; once a whole save that holds
// the first n entries has committed, drop_through(n) removes them.
//
// A line that does not end in a newline, fails its checksum or does not parse is torn (the process
// died in the middle of writing it): reading skips it, and the next append
// cuts it off first. A failed append leaves the file as it was before, as far
// as the disk lets it; a fault injected at LogAppend leaves half a line, as a
// crash would.
#include <cstddef>
#include <cstdint>
#include <filesystem>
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
  void set_fault_hook(FaultHook hook) { fault_ = std::move(hook); }
  // Files above this size are not read (TooLarge); unlimited until set.
  void set_max_bytes(std::size_t max_bytes) { max_bytes_ = max_bytes; }

  // Reads the file and takes its whole entries as the log's content.
  ReadResult open();
  // Appends one entry under the next sequence number; true once it is on the disk.
  bool append(const Record& entry);
  // The sequence number of the last entry appended or read (0 for none).
  std::uint64_t last_seq() const { return last_seq_; }
  // Entries in the file.
  std::size_t size() const { return lines_.size(); }
  std::size_t bytes() const { return static_cast<std::size_t>(good_size_); }
  // Removes every entry up to and including `seq`. The file is emptied in
  // place, or rewritten through a temporary file when later entries remain.
  bool drop_through(std::uint64_t seq);
  // Renames the file to "<name>.corrupt-<unix ms>" and starts empty; the new path or empty.
  std::filesystem::path set_aside(std::int64_t unix_ms);
  const std::string& last_error() const { return error_; }

 private:
  struct Line {
    std::uint64_t seq;
    std::string text;  // with its newline
  };
  bool fault(AtomicStep step) const { return fault_ && fault_(step); }
  bool fail(AtomicStep step, const std::string& reason = "");
  bool ensure_open();
  void close_fd();

  std::filesystem::path path_;
  FaultHook fault_;
  std::size_t max_bytes_ = SIZE_MAX;
  int fd_ = -1;
  std::vector<Line> lines_;
  std::uint64_t last_seq_ = 0;
  // Bytes of whole lines at the start of the file; anything after them is a torn tail.
  long long good_size_ = 0;
  bool dirty_tail_ = false;
  bool opened_ = false;
  // False while the file exists but could not be read: nothing may be written to it.
  bool usable_ = true;
  std::string error_;
};

}  // namespace vg
