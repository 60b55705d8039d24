#pragma once
// Shared pieces of the fuzz targets: a quiet log and a scratch folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/core/log.h"

namespace vg::fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Log lines would drown the fuzzer's own output; they are not what is tested.
inline void quiet_logs() {
  static const bool once = [] {
    set_log_sink([](LogLevel, std::string_view) {});
    return true;
  }();
  (void)once;
}

// One folder for the whole process, in memory where the system has it.
inline const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path(ec);
    std::string pattern = (base / "vornglade-fuzz-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    return std::filesystem::path(made ? made : "/tmp");
  }();
  return dir;
}

inline void clear_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
}

}  // namespace vg::fuzz
