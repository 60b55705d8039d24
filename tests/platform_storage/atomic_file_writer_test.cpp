#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/atomic_file_writer.h"
#include "platform/storage/file_system.h"

using namespace vg;

TEST(AtomicFileWriter, ResultsArriveInOrderWithTheirTags) {
  test::TempDir dir;
  AtomicFile file(dir.file("p.json"));
  AtomicFileWriter writer(file);
  const auto t1 = writer.submit("{\"v\":1}", 11);
  const auto first = writer.wait(t1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0].committed);
  EXPECT_EQ(first[0].tag, 11u);
  EXPECT_EQ(first[0].ticket, t1);
  EXPECT_EQ(FileSystem::read_text(file.main_path()), "{\"v\":1}");

  // Many saves in a row: each result's ticket rises, the last text wins.
  std::uint64_t last = 0;
  for (int v = 2; v <= 20; ++v) last = writer.submit("{\"v\":" + std::to_string(v) + "}", static_cast<std::uint64_t>(v));
  const auto rest = writer.wait(last);
  ASSERT_FALSE(rest.empty());
  for (std::size_t i = 1; i < rest.size(); ++i) EXPECT_GT(rest[i].ticket, rest[i - 1].ticket);
  EXPECT_EQ(rest.back().ticket, last);
  EXPECT_EQ(rest.back().tag, 20u);
  EXPECT_EQ(FileSystem::read_text(file.main_path()), "{\"v\":20}");
  EXPECT_TRUE(writer.idle());
  EXPECT_TRUE(writer.take_results().empty());
}

TEST(AtomicFileWriter, AFailedSaveReportsItsReasonAndTheNextOneWorks) {
  test::TempDir dir;
  AtomicFile file(dir.file("p.json"));
  std::atomic<bool> broken{true};
  file.set_fault_hook([&](AtomicStep s) { return broken && s == AtomicStep::OpenTemp; });
  AtomicFileWriter writer(file);
  auto r = writer.wait(writer.submit("{\"v\":1}", 1));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FALSE(r[0].committed);
  EXPECT_NE(r[0].error, "");
  EXPECT_FALSE(FileSystem::exists(file.main_path()));

  broken = false;
  r = writer.wait(writer.submit("{\"v\":2}", 2));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].committed);
  EXPECT_EQ(r[0].error, "");
}

TEST(AtomicFileWriter, AFlushFailureAfterTheRenameIsACommitWithAWarning) {
  test::TempDir dir;
  AtomicFile file(dir.file("p.json"));
  file.set_fault_hook([](AtomicStep s) { return s == AtomicStep::SyncFolder; });
  AtomicFileWriter writer(file);
  const auto r = writer.wait(writer.submit("{\"v\":1}", 1));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].committed);
  EXPECT_NE(r[0].warning, "");
  EXPECT_EQ(FileSystem::read_text(file.main_path()), "{\"v\":1}");
}

TEST(AtomicFileWriter, DestructionFinishesTheWaitingSave) {
  test::TempDir dir;
  AtomicFile file(dir.file("p.json"));
  {
    AtomicFileWriter writer(file);
    writer.submit("{\"v\":1}", 1);
    writer.submit("{\"v\":2}", 2);
  }
  EXPECT_EQ(FileSystem::read_text(file.main_path()), "{\"v\":2}");
}
