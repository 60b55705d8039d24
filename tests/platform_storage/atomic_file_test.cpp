/*
 * Runs AtomicFile and PlainFile against real temporary folders and checks what is on disk after
 * saves, loads and injected failures. Tests plant files with put(), bypassing the save steps, then
 * run a save or load and read the bytes back with get() or find set-aside files with
 * corrupt_files(). Files built by make_file() share the braces check, which decides what counts as
 * good content. A fault hook is called with a step and returns true to make that step fail.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/core/clock.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/file_system.h"

using namespace vg;
namespace fs = std::filesystem;

namespace {

// A stand-in for a JSON document check: a torn write fails it.
bool braces(std::string_view text) { return text.size() >= 2 && text.front() == '{' && text.back() == '}'; }

// Writes straight to the path, so a test can plant torn content that save() would refuse. The
// stream closes on return, so the bytes are in the file before the next call.
void put(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// An empty optional never equals a text, so an EXPECT_EQ on the result also demands that a value
// came back.
std::optional<std::string> get(const fs::path& p) { return FileSystem::read_text(p); }

// Matches on part of the name because the suffix holds a time, which tests without a scripted
// clock cannot predict.
std::vector<fs::path> corrupt_files(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
  return out;
}

// Setting the check here means a second AtomicFile on the same folder judges the files by the same
// rule as the first.
AtomicFile make_file(const test::TempDir& dir) {
  AtomicFile f(dir.file("vornglade_profile.json"));
  f.set_validator(braces);
  return f;
}

// Kept by hand: a step added to AtomicStep must be added here too, or the failure test will not
// cover it.
const AtomicStep kAllSteps[] = {AtomicStep::OpenTemp, AtomicStep::WriteTemp, AtomicStep::SyncTemp,
                                AtomicStep::VerifyTemp, AtomicStep::Backup,    AtomicStep::Replace,
                                AtomicStep::SyncFolder};

}  // namespace

TEST(AtomicFile, SuccessfulSaveKeepsPreviousAsBackupAndLeavesNoTemp) {
  test::TempDir dir;
  AtomicFile f = make_file(dir);
  EXPECT_EQ(f.temp_path(), dir.file("vornglade_profile.json.tmp"));
  EXPECT_EQ(f.backup_path(), dir.file("vornglade_profile.json.bak"));
  ASSERT_TRUE(f.save("{\"v\":1}"));
  EXPECT_FALSE(fs::exists(f.backup_path()));  // nothing good to keep yet
  ASSERT_TRUE(f.save("{\"v\":2}"));
  EXPECT_EQ(get(f.main_path()), "{\"v\":2}");
  EXPECT_EQ(get(f.backup_path()), "{\"v\":1}");
  EXPECT_FALSE(fs::exists(f.temp_path()));
  // The backup rolls forward with each good save: after the third save main holds 3 and the backup
  // goes from 1 to 2.
  ASSERT_TRUE(f.save("{\"v\":3}"));
  EXPECT_EQ(get(f.backup_path()), "{\"v\":2}");
  EXPECT_EQ(f.last_error(), "");
}

// Whatever step fails (or the process dies there), the next load finds the
// old content or the new one; never nothing while a good copy existed.
TEST(AtomicFile, FailureAtAnyStepLeavesOldOrNewContent) {
  struct Start {
    const char* label;
    bool main;
    bool backup;
  };
  const Start starts[] = {{"first save", false, false}, {"main only", true, false}, {"main and backup", true, true}};
  for (const Start& start : starts) {
    // Three starting states times seven steps gives 21 runs, each in a folder of its own so no
    // leftovers carry over.
    for (AtomicStep step : kAllSteps) {
      SCOPED_TRACE(std::string(start.label) + " / " + atomic_step_name(step));
      test::TempDir dir;
      AtomicFile f = make_file(dir);
      // Backup and main get different old texts, so the check below can tell which of them a load
      // returned.
      if (start.backup) put(f.backup_path(), "{\"old\":0}");
      if (start.main) put(f.main_path(), "{\"old\":1}");
      // Fails the chosen step and lets the others through.
      f.set_fault_hook([step](AtomicStep s) { return s == step; });
      if (step == AtomicStep::SyncFolder) {
        // After the rename the save is done: the folder flush only warns.
        EXPECT_TRUE(f.save("{\"new\":2}"));
        EXPECT_EQ(f.last_error(), "");
        EXPECT_NE(f.last_warning(), "");
      } else {
        EXPECT_FALSE(f.save("{\"new\":2}"));
        EXPECT_NE(f.last_error(), "");
      }

      // A new object on the same path has no fault hook and no memory of the failed save, like a
      // program started again.
      AtomicFile reader = make_file(dir);
      const LoadResult r = reader.load();
      // With a main file at the start, the load must succeed, and the backup's "old 0" is not
      // accepted. With nothing at the start, finding nothing is allowed, but any text found must
      // be the new one.
      if (start.main) {
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.text == "{\"old\":1}" || r.text == "{\"new\":2}") << r.text;
      } else if (r.ok()) {
        EXPECT_EQ(r.text, "{\"new\":2}");
      }
      // Once the fault is gone, a save goes through.
      ASSERT_TRUE(reader.save("{\"next\":3}"));
      EXPECT_EQ(reader.load().text, "{\"next\":3}");
    }
  }
}

TEST(AtomicFile, LoadTakesMainThenBackupThenTempAndSetsDamagedFilesAside) {
  struct Case {
    const char* label;
    std::optional<std::string> main, backup, temp;
    LoadSource source;
    std::string text;
    std::size_t set_aside;
  };
  // The torn text starts with '{' but ends with 'f', so the braces check rejects it.
  const std::string good_main = "{\"m\":1}", good_bak = "{\"b\":1}", good_tmp = "{\"t\":1}", torn = "{\"half";
  // An absent value means the file is not created, while "" creates an empty file, which fails the
  // check because it needs two characters. Loading stops at the first good file: with a damaged
  // main and a good backup, one file is set aside and the temp is not used.
  const Case cases[] = {
      {"nothing", std::nullopt, std::nullopt, std::nullopt, LoadSource::None, "", 0},
      {"all good", good_main, good_bak, good_tmp, LoadSource::Main, good_main, 0},
      {"damaged backup is not looked at", good_main, torn, std::nullopt, LoadSource::Main, good_main, 0},
      {"damaged main", torn, good_bak, good_tmp, LoadSource::Backup, good_bak, 1},
      {"empty main", "", good_bak, std::nullopt, LoadSource::Backup, good_bak, 1},
      {"only temp", std::nullopt, std::nullopt, good_tmp, LoadSource::Temp, good_tmp, 0},
      {"damaged main and backup", torn, torn, good_tmp, LoadSource::Temp, good_tmp, 2},
      {"everything damaged", torn, torn, torn, LoadSource::None, "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    AtomicFile f = make_file(dir);
    if (c.main) put(f.main_path(), *c.main);
    if (c.backup) put(f.backup_path(), *c.backup);
    if (c.temp) put(f.temp_path(), *c.temp);
    const LoadResult r = f.load();
    EXPECT_EQ(r.source, c.source);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.set_aside.size(), c.set_aside);
    // Counting on disk as well shows that the reported list matches the files really there.
    EXPECT_EQ(corrupt_files(dir.path()).size(), c.set_aside);
    for (const auto& p : r.set_aside) EXPECT_TRUE(fs::exists(p));
  }
}

TEST(AtomicFile, SetAsideKeepsTheBytesUnderATimestampedName) {
  test::TempDir dir;
  ScriptedClock clock(1767225600123LL);
  AtomicFile f = make_file(dir);
  // The clock's value goes into the name as it stands, which makes the expected name below exact.
  f.set_clock(&clock);
  put(f.main_path(), "not json at all");
  // Takes the name the load would pick first. The load must then add "-2" rather than overwrite
  // the earlier damaged file.
  put(dir.file("vornglade_profile.json.corrupt-1767225600123"), "earlier");
  const LoadResult r = f.load();
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(r.set_aside.size(), 1u);
  EXPECT_EQ(r.set_aside[0], dir.file("vornglade_profile.json.corrupt-1767225600123-2"));
  EXPECT_EQ(get(r.set_aside[0]), "not json at all");
  EXPECT_EQ(get(dir.file("vornglade_profile.json.corrupt-1767225600123")), "earlier");
  EXPECT_FALSE(fs::exists(f.main_path()));
}

TEST(AtomicFile, SavingOverADamagedMainKeepsTheBackupAndTheDamagedBytes) {
  test::TempDir dir;
  AtomicFile f = make_file(dir);
  put(f.backup_path(), "{\"last good\":1}");
  // Main is damaged while the backup is good. Moving main into the backup without checking it
  // would destroy the last good copy, so the save must set it aside instead.
  put(f.main_path(), "{\"torn");
  ASSERT_TRUE(f.save("{\"fresh\":1}"));
  EXPECT_EQ(get(f.backup_path()), "{\"last good\":1}");
  EXPECT_EQ(get(f.main_path()), "{\"fresh\":1}");
  const auto aside = corrupt_files(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(get(aside[0]), "{\"torn");
}

TEST(AtomicFile, RefusesContentThatFailsTheCheck) {
  test::TempDir dir;
  AtomicFile f = make_file(dir);
  ASSERT_TRUE(f.save("{\"v\":1}"));
  EXPECT_FALSE(f.save("oops"));
  EXPECT_EQ(get(f.main_path()), "{\"v\":1}");
  // The refused save did not turn version 1 into a backup either; the folder still shows just the
  // first save.
  EXPECT_FALSE(fs::exists(f.backup_path()));
  EXPECT_EQ(f.load().text, "{\"v\":1}");
}

// Without a check, a half-written temp file cannot be told from a complete one, so the load
// ignores it and leaves it in place instead of setting it aside.
TEST(AtomicFile, WithoutValidatorATempFileIsNeverLoaded) {
  test::TempDir dir;
  AtomicFile f(dir.file("plain.txt"));
  put(f.temp_path(), "half a fi");
  EXPECT_FALSE(f.load().ok());
  EXPECT_TRUE(fs::exists(f.temp_path()));
  ASSERT_TRUE(f.save(""));  // any text is fine without a check, even none
  EXPECT_EQ(f.load().source, LoadSource::Main);
}

TEST(AtomicFile, CreatesMissingFoldersAndHonoursFileMode) {
  test::TempDir dir;
  // Neither folder exists yet; the save has to create both.
  AtomicFile f(dir.path() / "nested" / "deeper" / "secret.json");
  f.set_file_mode(0600);
  ASSERT_TRUE(f.save("{}"));
  struct stat st {};
  ASSERT_EQ(::stat(f.main_path().c_str(), &st), 0);
  // The mask keeps the permission bits, since st_mode also carries the file type.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PlainFile, FailureAtAnyStepLeavesOldOrNewContentNeverHalf) {
  // The Backup step is left out of this list, and no backup file is planted or checked.
  const AtomicStep steps[] = {AtomicStep::OpenTemp, AtomicStep::WriteTemp, AtomicStep::SyncTemp,
                              AtomicStep::VerifyTemp, AtomicStep::Replace, AtomicStep::SyncFolder};
  for (AtomicStep step : steps) {
    SCOPED_TRACE(atomic_step_name(step));
    test::TempDir dir;
    PlainFile f(dir.file("vornglade_settings.json"));
    ASSERT_TRUE(f.save("old settings"));
    f.set_fault_hook([step](AtomicStep s) { return s == step; });
    // Failing SyncFolder must still return true because the rename has happened by then; the other
    // five steps must return false.
    EXPECT_EQ(f.save("new settings, longer"), step == AtomicStep::SyncFolder) << "committed once renamed";
    const auto text = f.read();
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(*text == "old settings" || *text == "new settings, longer") << *text;
    // Clears the fault on the same object. Whatever the failed try left behind must not block the
    // next save, and no temp may remain after it.
    f.set_fault_hook(nullptr);
    ASSERT_TRUE(f.save("third"));
    EXPECT_EQ(f.read(), "third");
    EXPECT_FALSE(fs::exists(f.temp_path()));
  }
}

TEST(PlainFile, MissingFileReadsAsNothingAndCanBeSetAside) {
  test::TempDir dir;
  ScriptedClock clock(1000);
  PlainFile f(dir.file("vornglade_tutorial.cfg"));
  f.set_clock(&clock);
  EXPECT_FALSE(f.exists());
  EXPECT_FALSE(f.read().has_value());
  // With no file to move, the returned path is empty; otherwise it is the new path, here ending in
  // the clock's 1000.
  EXPECT_TRUE(f.set_aside().empty());
  ASSERT_TRUE(f.save("garbage"));
  EXPECT_EQ(f.set_aside(), dir.file("vornglade_tutorial.cfg.corrupt-1000"));
  EXPECT_FALSE(f.exists());
}
