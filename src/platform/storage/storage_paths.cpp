/*
 * Picks folders from environment variables, falling back when they are unset or empty, and joins
 * checked names onto them. Results are not kept, so a call reads the environment afresh, and
 * asking for the user folder also asks for it to be created. A refused name comes back as an empty
 * path, which callers must test for.
 */
#include "platform/storage/storage_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/storage/file_system.h"

namespace vg {

namespace {

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool is_plain_name(std::string_view name) {
  // The name must be one path component: "save.dat" passes, "a/b" and ".." do not. A null byte is
  // refused because system calls would end the path there.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

std::filesystem::path StoragePaths::user_dir() {
  std::filesystem::path dir;
  if (std::string v = env_or_empty("VORNGLADE_USER_DIR"); !v.empty()) {
    dir = v;
  } else if (std::string xdg = env_or_empty("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') {
    // A relative XDG_DATA_HOME does not get here; HOME is tried instead.
    dir = std::filesystem::path(xdg) / "vornglade";
  } else if (std::string home = env_or_empty("HOME"); !home.empty()) {
    dir = std::filesystem::path(home) / ".local" / "share" / "vornglade";
  } else {
    dir = std::filesystem::path(".vornglade");
  }
  FileSystem::ensure_folder(dir);
  return dir;
}

std::filesystem::path StoragePaths::user_file(std::string_view file_name) {
  if (!is_plain_name(file_name)) return {};
  return user_dir() / std::string(file_name);
}

std::filesystem::path StoragePaths::executable_dir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // With the error code passed in, a second failure gives an empty path instead of an exception.
  if (ec || exe.empty()) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

std::filesystem::path StoragePaths::resource_dir() {
  if (std::string v = env_or_empty("VORNGLADE_RESOURCES"); !v.empty()) return std::filesystem::path(v);
  return executable_dir() / "resources";
}

std::filesystem::path StoragePaths::resource(std::string_view relative) {
  if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string_view::npos) return {};
  const std::filesystem::path rel{std::string(relative)};
  for (const auto& part : rel) {
    // Whole components are compared, so "data/../x" is refused while "data/a..b" passes.
    if (part == "..") return {};
  }
  return resource_dir() / rel;
}

}  // namespace vg
