/*
 * Checks how StoragePaths picks the user and resource folders from environment variables, and that
 * it refuses names leading out of them. ScopedEnv changes a variable for one block and puts it
 * back afterwards, so the cases do not affect one another. A refused name gives an empty path.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/temp_dir.h"
#include "platform/storage/storage_paths.h"

using namespace vg;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Copies the old value, because the pointer from getenv may not survive the change. A null value
  // removes the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = std::string(old);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A variable that was absent before is removed again, not left as an empty string.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Just the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(StoragePaths, UserFolderFollowsOverrideThenXdgThenHome) {
  test::TempDir base(false);
  {
    const fs::path chosen = base.path() / "override" / "nested";
    ScopedEnv user("VORNGLADE_USER_DIR", chosen.c_str());
    EXPECT_EQ(StoragePaths::user_dir(), chosen);
    EXPECT_TRUE(fs::is_directory(chosen));  // created on demand
    EXPECT_EQ(StoragePaths::user_file("vornglade_profile.json"), chosen / "vornglade_profile.json");
  }
  {
    // With the override gone, the XDG folder is used and "vornglade" is added to it; the override
    // above is used exactly as given.
    ScopedEnv user("VORNGLADE_USER_DIR", nullptr);
    const fs::path xdg = base.path() / "xdg";
    ScopedEnv data("XDG_DATA_HOME", xdg.c_str());
    EXPECT_EQ(StoragePaths::user_dir(), xdg / "vornglade");
  }
  {
    // An empty override counts as none, and a relative XDG path is skipped, so HOME decides.
    ScopedEnv user("VORNGLADE_USER_DIR", "");
    ScopedEnv data("XDG_DATA_HOME", "relative/is/ignored");
    ScopedEnv home("HOME", base.path().c_str());
    EXPECT_EQ(StoragePaths::user_dir(), base.path() / ".local" / "share" / "vornglade");
  }
}

TEST(StoragePaths, UserFileTakesPlainNamesOnly) {
  test::TempDir dir;
  for (const char* bad : {"", ".", "..", "../escape.json", "sub/file.json", "/etc/passwd"}) {
    EXPECT_TRUE(StoragePaths::user_file(bad).empty()) << bad;
  }
}

TEST(StoragePaths, ResourcesResolveInsideTheResourceFolder) {
  test::TempDir dir(false);
  ScopedEnv res("VORNGLADE_RESOURCES", dir.path().c_str());
  EXPECT_EQ(StoragePaths::resource_dir(), dir.path());
  EXPECT_EQ(StoragePaths::resource("data/hero_classes.json"), dir.path() / "data" / "hero_classes.json");
  EXPECT_EQ(StoragePaths::resource("assets/icons/a.png"), dir.path() / "assets" / "icons" / "a.png");
  // "data/../../secret" goes down one folder and up two, ending outside the resource folder.
  for (const char* bad : {"", "/abs/data.json", "data/../../secret", ".."}) {
    EXPECT_TRUE(StoragePaths::resource(bad).empty()) << bad;
  }
  // Nested on the same variable: destructors run in reverse, so this one puts back the test folder
  // and the first one then restores the original value.
  ScopedEnv none("VORNGLADE_RESOURCES", nullptr);
  EXPECT_EQ(StoragePaths::resource_dir(), StoragePaths::executable_dir() / "resources");
}

TEST(StoragePaths, TestRunsSeeTheBuiltResourceFolder) {
  // The test runner points VORNGLADE_RESOURCES at the build's resource folder.
  EXPECT_TRUE(fs::is_directory(StoragePaths::resource("data"))) << StoragePaths::resource("data");
}
