/*
 * Runs AppendLog against real files in temporary folders and judges it by what a second AppendLog
 * reads back from the same path. Most tests start from the same file of three entries, then harm
 * its bytes, make one step fail through a hook, or fold entries away with drop_through. They check
 * the values read, the torn and damaged counts and the sequence numbers, and often append once
 * more to show that the log still works. Each log is opened before its first append or fold, and
 * hooks or limits that concern reading are set before open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/storage/append_log.h"
#include "platform/storage/file_system.h"

using namespace vg;
namespace fs = std::filesystem;

namespace {

// Yields "" for an empty file and also when read_text gives no value, so an empty result alone
// does not prove that the file exists.
std::string slurp(const fs::path& p) { return FileSystem::read_text(p).value_or(""); }
// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line opens it. Binary mode keeps each newline a single byte, which the cut positions below
// depend on.
void put(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// An entry without "v" shows up as -1 instead of vanishing, so a comparison with the expected list
// still notices it.
std::vector<std::int64_t> values(const AppendLog::ReadResult& r) {
  std::vector<std::int64_t> out;
  for (const auto& e : r.entries) out.push_back(e.entry.value("v", -1));
  return out;
}

// A log with entries {"v": 1}, {"v": 2}, {"v": 3}.
fs::path three_entries(const test::TempDir& dir) {
  AppendLog log(dir.file("p.json.wal"));
  log.open();
  // Value and sequence number agree for these three entries, which lets later tests write
  // drop_through(2) and mean the values 1 and 2.
  for (int v = 1; v <= 3; ++v) EXPECT_TRUE(log.append(Record{{"v", v}}));
  return log.path();
}

}  // namespace

TEST(AppendLog, EntriesComeBackInOrderWithRisingSequenceNumbers) {
  test::TempDir dir;
  const fs::path path = three_entries(dir);
  AppendLog log(path);
  const auto r = log.open();
  EXPECT_EQ(r.status, FileRead::Status::Ok);
  EXPECT_EQ(values(r), (std::vector<std::int64_t>{1, 2, 3}));
  ASSERT_EQ(r.entries.size(), 3u);
  EXPECT_EQ(r.entries[0].seq, 1u);
  EXPECT_EQ(r.entries[2].seq, 3u);
  // This object has appended nothing yet, so the number comes from the file; the next append
  // continues from it.
  EXPECT_EQ(log.last_seq(), 3u);
  EXPECT_EQ(r.torn, 0u);
  EXPECT_EQ(r.damaged, 0u);
  // Strings with newlines and invalid UTF-8 stay on one line.
  ASSERT_TRUE(log.append(Record{{"v", 4}, {"s", std::string("a\nb\xff")}}));
  AppendLog again(path);
  EXPECT_EQ(values(again.open()), (std::vector<std::int64_t>{1, 2, 3, 4}));
}

// A crash while writing the last line leaves any prefix of it: the whole
// entries before it are kept, the torn one is ignored and cut off by the next append.
TEST(AppendLog, TornTailIsIgnoredAtEveryCutAndCutOffByTheNextAppend) {
  test::TempDir dir;
  const fs::path path = three_entries(dir);
  const std::string whole = slurp(path);
  // The file ends in a newline, so the search starts one byte before it and finds the end of the
  // second line. With "a\nb\nc\n", size 6, it starts at 4, finds 3 and gives 4, where the third
  // line begins.
  const std::size_t last_start = whole.rfind('\n', whole.size() - 2) + 1;
  // Cutting at last_start itself would leave a clean two-line file with nothing torn, so the first
  // cut keeps one byte. The last cut drops just the final newline, and even that complete text
  // counts as torn.
  for (std::size_t cut = last_start + 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    put(path, whole.substr(0, cut));
    AppendLog log(path);
    const auto r = log.open();
    EXPECT_EQ(values(r), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(r.torn, 1u);
    EXPECT_EQ(r.damaged, 0u);
    ASSERT_TRUE(log.append(Record{{"v", 9}}));
    AppendLog reread(path);
    const auto again = reread.open();
    // Had the torn bytes stayed, 9 would have been joined to them on one line and lost with it.
    EXPECT_EQ(values(again), (std::vector<std::int64_t>{1, 2, 9}));
    EXPECT_EQ(again.torn, 0u);
  }
}

TEST(AppendLog, DamagedLinesAreSkippedAndCounted) {
  test::TempDir dir;
  const fs::path path = three_entries(dir);
  const std::string whole = slurp(path);
  const std::size_t second = whole.find('\n') + 1;
  struct Case {
    const char* what;
    std::string text;
  };
  std::string flipped = whole;
  // The choice guarantees a real change: '1' becomes '7' and anything else becomes '1'. The length
  // stays the same, so the other lines do not move.
  flipped[second + 12] = flipped[second + 12] == '1' ? '7' : '1';  // inside the second line's body
  std::string bad_sum = whole;
  // Flipping the lowest bit always gives a different character, whatever the checksum was.
  bad_sum[whole.find('\n', second) - 3] ^= 1;
  const Case cases[] = {
      {"a changed byte", flipped},
      {"a changed checksum", bad_sum},
      {"a line that is no entry", whole.substr(0, second) + "[1,2,3]\n" + whole.substr(whole.find('\n', second) + 1)},
      {"a blank line", whole.substr(0, second) + "\n" + whole.substr(whole.find('\n', second) + 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(path, c.text);
    AppendLog log(path);
    const auto r = log.open();
    EXPECT_EQ(r.damaged, 1u);
    const auto v = values(r);
    // Stops here if too few entries survive, since front() and back() on an empty vector are
    // undefined. Every case harms the second line alone, so 1 and 3 must remain at the ends.
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v.front(), 1);
    EXPECT_EQ(v.back(), 3);
  }
}

TEST(AppendLog, AFailedAppendLeavesNoEntryBehind) {
  for (AtomicStep step : {AtomicStep::LogAppend, AtomicStep::LogSync}) {
    SCOPED_TRACE(atomic_step_name(step));
    test::TempDir dir;
    const fs::path path = three_entries(dir);
    AppendLog log(path);
    log.open();
    // Only the chosen step fails; the hook lets every other step through.
    log.set_fault_hook([step](AtomicStep s) { return s == step; });
    EXPECT_FALSE(log.append(Record{{"v", 4}}));
    EXPECT_NE(log.last_error(), "");
    EXPECT_EQ(log.size(), 3u);
    {
      AppendLog reader(path);
      EXPECT_EQ(values(reader.open()), (std::vector<std::int64_t>{1, 2, 3})) << "no half entry surfaces";
    }
    log.set_fault_hook({});
    ASSERT_TRUE(log.append(Record{{"v", 5}}));
    AppendLog reader(path);
    const auto r = reader.open();
    EXPECT_EQ(values(r), (std::vector<std::int64_t>{1, 2, 3, 5}));
    EXPECT_EQ(r.torn + r.damaged, 0u);
  }
}

TEST(AppendLog, AWriteThatMakesNoProgressIsAnErrorNotALoop) {
  test::TempDir dir;
  AppendLog log(dir.file("p.json.wal"));
  log.open();
  // Zero bytes written is neither an error code nor progress, so a loop that simply retried the
  // remainder would never end.
  FileSystem::set_write_function([](int, const void*, std::size_t) -> long { return 0; });
  const bool appended = log.append(Record{{"v", 1}});
  std::string why;
  const bool written = FileSystem::write_synced(dir.file("other"), "text", 0644, std::nullopt, &why);
  // The write function is shared by the whole process. It is put back before any check, and the
  // results wait in locals, so that the later append and other tests write normally.
  FileSystem::set_write_function(nullptr);
  EXPECT_FALSE(appended);
  EXPECT_FALSE(written);
  EXPECT_EQ(why, "nothing could be written");
  ASSERT_TRUE(log.append(Record{{"v", 2}}));
  AppendLog reader(log.path());
  EXPECT_EQ(values(reader.open()), (std::vector<std::int64_t>{2}));
}

TEST(AppendLog, DropThroughRemovesFoldedEntriesAndKeepsLaterOnes) {
  test::TempDir dir;
  const fs::path path = three_entries(dir);
  AppendLog log(path);
  log.open();
  ASSERT_TRUE(log.drop_through(2));
  EXPECT_EQ(log.size(), 1u);
  {
    AppendLog reader(path);
    const auto r = reader.open();
    EXPECT_EQ(values(r), (std::vector<std::int64_t>{3}));
    // The number comes from the entry that was kept, not from a count of lines, which would give
    // 1.
    EXPECT_EQ(reader.last_seq(), 3u);
  }
  // Numbers keep rising after a fold, so a later fold never drops a newer entry.
  ASSERT_TRUE(log.append(Record{{"v", 4}}));
  EXPECT_EQ(log.last_seq(), 4u);
  ASSERT_TRUE(log.drop_through(4));
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(slurp(path), "");
  ASSERT_TRUE(log.append(Record{{"v", 5}}));
  AppendLog reader(path);
  const auto r = reader.open();
  ASSERT_EQ(r.entries.size(), 1u);
  // Emptying the file does not restart the numbering in the open log: after 4 comes 5.
  EXPECT_EQ(r.entries[0].seq, 5u);
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST(AppendLog, AnUnreadableFileIsNeverWrittenTo) {
  test::TempDir dir;
  const fs::path path = three_entries(dir);
  const std::string before = slurp(path);
  AppendLog log(path);
  // Must be set before open, because the read is the step that fails. The log then refuses both
  // appends and folds, and the bytes are compared to prove it.
  log.set_fault_hook([](AtomicStep s) { return s == AtomicStep::ReadLog; });
  const auto r = log.open();
  EXPECT_EQ(r.status, FileRead::Status::Unreadable);
  EXPECT_NE(r.error, "");
  EXPECT_FALSE(log.append(Record{{"v", 4}}));
  EXPECT_FALSE(log.drop_through(3));
  EXPECT_EQ(slurp(path), before);
}

TEST(AppendLog, SetAsideKeepsTheBytesAndStartsEmpty) {
  test::TempDir dir;
  const fs::path path = three_entries(dir);
  const std::string before = slurp(path);
  AppendLog log(path);
  log.open();
  const fs::path aside = log.set_aside(1234);
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(aside.filename().string(), "p.json.wal.corrupt-1234");
  EXPECT_EQ(slurp(aside), before);
  ASSERT_TRUE(log.append(Record{{"v", 7}}));
  AppendLog reader(path);
  EXPECT_EQ(values(reader.open()), (std::vector<std::int64_t>{7}));
}

TEST(AppendLog, FilesAboveTheCapAreNotRead) {
  test::TempDir dir;
  const fs::path path = three_entries(dir);
  AppendLog log(path);
  // Each line holds at least {"v":1} and a newline, 8 bytes, so three lines come to 24 or more and
  // exceed the cap.
  log.set_max_bytes(20);
  EXPECT_EQ(log.open().status, FileRead::Status::TooLarge);
}

TEST(AppendLog, EntriesAppendedWhileAFoldCopiesAreKeptInOrder) {
  // The fold copies the entries it keeps without holding up appends; whatever
  // is appended meanwhile must reach the new file, in order, and a failed
  // flush of the copy must leave every entry where it was.
  struct Case {
    const char* name;
    int appended_meanwhile;
    bool flush_fails;
    // Values expected after the fold and before the final append of 99. A failed flush keeps 1 and
    // 2 as well, since nothing was folded.
    std::vector<std::int64_t> after;
  };
  const Case cases[] = {
      {"nothing meanwhile", 0, false, {3}},
      {"one meanwhile", 1, false, {3, 10}},
      {"two meanwhile", 2, false, {3, 10, 11}},
      {"the copy cannot be flushed", 2, true, {1, 2, 3, 10, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path path = three_entries(dir);
    AppendLog log(path);
    log.open();
    int next = 10;
    log.set_fault_hook([&](AtomicStep s) {
      // The appends below run inside drop_through and call this same hook for their own steps;
      // returning false here lets them succeed and stops the hook from appending again.
      if (s != AtomicStep::LogCompactSync) return false;
      for (int i = 0; i < c.appended_meanwhile; ++i) EXPECT_TRUE(log.append(Record{{"v", next++}}));
      return c.flush_fails;
    });
    std::string why;
    EXPECT_EQ(log.drop_through(2, &why), !c.flush_fails);
    EXPECT_EQ(why.empty(), !c.flush_fails) << why;
    // The fold reports its failure through why, so last_error stays empty even in the case where
    // the flush fails.
    EXPECT_EQ(log.last_error(), "") << "the appending side's error is its own";
    log.set_fault_hook({});
    EXPECT_EQ(log.size(), c.after.size());
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    {
      AppendLog reader(path);
      const auto r = reader.open();
      EXPECT_EQ(values(r), c.after);
      EXPECT_EQ(r.torn + r.damaged, 0u);
    }
    // Later appends go to the file that is now on the disk.
    ASSERT_TRUE(log.append(Record{{"v", 99}}));
    auto expected = c.after;
    expected.push_back(99);
    AppendLog reader(path);
    const auto r = reader.open();
    EXPECT_EQ(values(r), expected);
    // Entries appended during the fold take numbers too. With two of them, 10 gets 4, 11 gets 5
    // and 99 gets 6, which is 3 + 2 + 1, whether or not the fold succeeded.
    EXPECT_EQ(reader.last_seq(), 3u + static_cast<std::uint64_t>(c.appended_meanwhile) + 1u);
  }
}
