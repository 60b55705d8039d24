/*
 * Checks that AtomicFileWriter runs submitted saves on another thread and reports how they went.
 * Submitting returns a ticket, and wait() on that ticket hands back the results gathered so far,
 * with the caller's tag on each. A job still waiting can be replaced by a newer one, so the tests
 * either wait for each ticket or hold the writer with a Gate to fix what is in the queue. The
 * AtomicFile is declared before its writer and so outlives it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>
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
  // Submits versions 2 to 20, with the tag equal to the version. A waiting save may be replaced by
  // a later one, so fewer than 19 results can come back; the checks below ask for rising tickets
  // and for the last save, not for a count.
  for (int v = 2; v <= 20; ++v) last = writer.submit("{\"v\":" + std::to_string(v) + "}", static_cast<std::uint64_t>(v));
  const auto rest = writer.wait(last);
  ASSERT_FALSE(rest.empty());
  for (std::size_t i = 1; i < rest.size(); ++i) EXPECT_GT(rest[i].ticket, rest[i - 1].ticket);
  EXPECT_EQ(rest.back().ticket, last);
  EXPECT_EQ(rest.back().tag, 20u);
  EXPECT_EQ(FileSystem::read_text(file.main_path()), "{\"v\":20}");
  EXPECT_TRUE(writer.idle());
  // wait() already handed the results over, so nothing is left to take a second time.
  EXPECT_TRUE(writer.take_results().empty());
}

TEST(AtomicFileWriter, AFailedSaveReportsItsReasonAndTheNextOneWorks) {
  test::TempDir dir;
  AtomicFile file(dir.file("p.json"));
  // Atomic because the hook reads it on the writer's thread while the test changes it. Declared
  // before the writer, it also lives until the writer is gone.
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
  // The hook fails the folder flush, which comes after the new text has taken the main name. The
  // save therefore counts as committed, and the trouble appears in the warning.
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
    // The inner scope makes the destructor run before the file is read. The first save may or may
    // not have run by then, but the last one submitted must be on disk.
    AtomicFileWriter writer(file);
    writer.submit("{\"v\":1}", 1);
    writer.submit("{\"v\":2}", 2);
  }
  EXPECT_EQ(FileSystem::read_text(file.main_path()), "{\"v\":2}");
}

namespace {

// A producer that holds the writer until released, so that later jobs wait.
struct Gate {
  // Guards both flags. One condition variable serves both directions, so each wait tests its own
  // flag and ignores wake-ups meant for the other.
  std::mutex mutex;
  std::condition_variable cv;
  bool entered = false;
  bool open = false;
  // The job keeps a pointer to this Gate, so the Gate must live until the job has run; the test
  // waits for the results before leaving the scope.
  AtomicFileWriter::Producer producer(std::string text) {
    return [this, text] {
      std::unique_lock lock(mutex);
      entered = true;
      cv.notify_all();
      // Waiting gives up the mutex, which lets release() take it and set the flag.
      cv.wait(lock, [&] { return open; });
      return AtomicFileWriter::Produced{true, text, {}};
    };
  }
  // Once this returns, the writer has started the held job, so anything submitted before release()
  // has to queue.
  void wait_entered() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return entered; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  }
};

// A producer that returns its text at once, for the jobs queued behind the held one.
AtomicFileWriter::Producer makes(std::string text) {
  return [text] { return AtomicFileWriter::Produced{true, text, {}}; };
}

}  // namespace

TEST(AtomicFileWriter, AProducedSaveNeverReplacesAWaitingCompleteOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<bool, std::string>> queued;  // (complete, text) submitted while the writer is busy
    std::vector<std::string> ran;                      // the jobs that ran after the busy one
    std::string last_text;
  };
  // In the last case p1 is replaced by c1, p2 queues behind c1, and c2 then replaces both, so one
  // job runs. In the second case p2 replaces p1 while c1 keeps its place.
  const std::vector<Case> cases = {
      {"produced behind complete", {{true, "{\"c\":1}"}, {false, "{\"p\":1}"}}, {"complete", "produced"}, "{\"p\":1}"},
      {"newer produced replaces produced",
       {{true, "{\"c\":1}"}, {false, "{\"p\":1}"}, {false, "{\"p\":2}"}},
       {"complete", "produced"},
       "{\"p\":2}"},
      {"complete replaces everything",
       {{false, "{\"p\":1}"}, {true, "{\"c\":1}"}, {false, "{\"p\":2}"}, {true, "{\"c\":2}"}},
       {"complete"},
       "{\"c\":2}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    AtomicFile file(dir.file("p.json"));
    AtomicFileWriter writer(file);
    Gate gate;
    // Tag 0 marks the held job; queued jobs count from 1, so the loop below can leave the held one
    // out.
    writer.submit_produced(gate.producer("{\"busy\":1}"), 0);
    gate.wait_entered();
    std::uint64_t last = 0;
    std::uint64_t tag = 1;
    for (const auto& [complete, text] : c.queued)
      last = complete ? writer.submit(text, tag++) : writer.submit_produced(makes(text), tag++);
    // The first job expected to run tells whether a complete save must be waiting at this point.
    EXPECT_EQ(writer.complete_save_waiting(), c.ran.front() == "complete");
    gate.release();
    std::vector<std::string> ran;
    for (const auto& r : writer.wait(last)) {
      EXPECT_TRUE(r.committed) << r.error;
      if (r.tag != 0) ran.push_back(r.produced ? "produced" : "complete");
    }
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(FileSystem::read_text(file.main_path()), c.last_text);
  }
}

TEST(AtomicFileWriter, AProducerThatMakesNothingWritesNothingAndSaysWhy) {
  test::TempDir dir;
  AtomicFile file(dir.file("p.json"));
  AtomicFileWriter writer(file);
  // Waiting here takes the first result away, so the next wait returns exactly one.
  writer.wait(writer.submit("{\"v\":1}", 1));
  // The false flag says that nothing was made. Its third field comes back as the error, and the
  // file keeps version 1.
  const auto r = writer.wait(
      writer.submit_produced([] { return AtomicFileWriter::Produced{false, {}, "no base"}; }, 2));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FALSE(r[0].committed);
  EXPECT_TRUE(r[0].produced);
  EXPECT_EQ(r[0].error, "no base");
  EXPECT_EQ(FileSystem::read_text(file.main_path()), "{\"v\":1}");
}
