#pragma once
// Small file helpers over POSIX calls; none of them throws.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vg {

class FileSystem {
 public:
  // Whole file as bytes; nothing when it is missing or cannot be read.
  static std::optional<std::string> read_text(const std::filesystem::path& file);
  static bool exists(const std::filesystem::path& file);
  // Creates the folder and its parents when missing.
  static bool ensure_folder(const std::filesystem::path& folder);
  // Flushes a folder's entries (renames, new files) to the disk.
  static bool sync_folder(const std::filesystem::path& folder);
  // Writes `text` to a new or truncated file with the given mode, flushed to
  // the disk. With fail_after set, writes only that many bytes and fails.
  static bool write_synced(const std::filesystem::path& file, std::string_view text, unsigned mode,
                           std::optional<std::size_t> fail_after = std::nullopt);
  // Renames a damaged file to "<name>.corrupt-<unix ms>" (with "-2", "-3"...
  // when taken) and returns the new path; empty when the rename failed.
  static std::filesystem::path set_aside(const std::filesystem::path& file, std::int64_t unix_ms);
  // Renames over `to`; false (and `to` untouched) on failure.
  static bool replace(const std::filesystem::path& from, const std::filesystem::path& to);
  static bool remove(const std::filesystem::path& file);
};

}  // namespace vg
