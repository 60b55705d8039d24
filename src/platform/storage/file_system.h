#pragma once
// Small file helpers over POSIX calls; none of them throws.
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vg {

// The outcome of reading a whole file. A file that could not be read (no
// permission, an I/O error) is not a damaged file: its content is unknown.
struct FileRead {
  enum class Status { Ok, Missing, Unreadable, TooLarge };
  Status status = Status::Missing;
  std::string text;
  std::string error;  // why it could not be read ("Permission denied"), else ""
  bool ok() const { return status == Status::Ok; }
};

class FileSystem {
 public:
  // Whole file as bytes; nothing when it is missing or cannot be read.
  static std::optional<std::string> read_text(const std::filesystem::path& file, std::size_t max_bytes = SIZE_MAX);
  // Whole file, telling a missing file from one that could not be read; a file
  // larger than max_bytes is not read (TooLarge). Opened without blocking and
  // checked by its type before any read: a folder, FIFO or device is Unreadable.
  static FileRead read_file(const std::filesystem::path& file, std::size_t max_bytes = SIZE_MAX);
  static bool exists(const std::filesystem::path& file);
  // "larger than 64 MB": why a file above the cap is not read.
  static std::string too_large_text(std::size_t max_bytes);
  // Why a file of this st_mode is no file to read ("it is a pipe, not a file").
  static std::string not_regular_text(unsigned mode);
  // When the file was last written, in unix ms; nothing when it cannot be asked.
  static std::optional<std::int64_t> modified_unix_ms(const std::filesystem::path& file);
  // Creates the folder and its parents when missing.
  static bool ensure_folder(const std::filesystem::path& folder);
  // Flushes a folder's entries (renames, new files) to the disk.
  static bool sync_folder(const std::filesystem::path& folder);
  // Writes `text` to a new or truncated file with the given mode, flushed to
  // the disk. With fail_after set, writes only that many bytes and fails. A
  // write that makes no progress is an error, never a loop.
  static bool write_synced(const std::filesystem::path& file, std::string_view text, unsigned mode,
                           std::optional<std::size_t> fail_after = std::nullopt, std::string* error = nullptr);
  // Writes all of `text` at the descriptor's position; false on an error or a
  // write that makes no progress.
  static bool write_all(int fd, std::string_view text, std::string* error = nullptr);
  // Renames a damaged file to "<name>.corrupt-<unix ms>" (with "-2", "-3"...
  // when taken) and returns the new path; empty when the rename failed.
  static std::filesystem::path set_aside(const std::filesystem::path& file, std::int64_t unix_ms);
  // Renames over `to`; false (and `to` untouched) on failure.
  static bool replace(const std::filesystem::path& from, const std::filesystem::path& to);
  static bool remove(const std::filesystem::path& file);

  // Tests: the write(2) that write_all calls (nullptr puts the real one back).
  using WriteFunction = long (*)(int fd, const void* data, std::size_t size);
  static void set_write_function(WriteFunction fn);
};

}  // namespace vg
