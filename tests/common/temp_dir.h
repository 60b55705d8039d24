#pragma once
// A fresh folder for one test, used as the per-user storage folder while the
// object lives (VORNGLADE_USER_DIR points at it). Removed afterwards, and the
// previous value of the variable comes back.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vg::test {

class TempDir {
 public:
  explicit TempDir(bool as_user_dir = true) : as_user_dir_(as_user_dir) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vornglade-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    if (as_user_dir_) {
      if (const char* old = ::getenv("VORNGLADE_USER_DIR")) previous_ = std::string(old);
      ::setenv("VORNGLADE_USER_DIR", path_.c_str(), 1);
    }
  }
  ~TempDir() {
    if (as_user_dir_) {
      if (previous_) {
        ::setenv("VORNGLADE_USER_DIR", previous_->c_str(), 1);
      } else {
        ::unsetenv("VORNGLADE_USER_DIR");
      }
    }
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(std::string_view name) const { return path_ / std::string(name); }

 private:
  std::filesystem::path path_;
  std::optional<std::string> previous_;
  bool as_user_dir_;
};

}  // namespace vg::test
