// Durable changes through the write-ahead file beside the profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loot/loot_fixture.h"
#include "loot/profile_fixture.h"
#include "loot/profile_store.h"
#include "platform/core/clock.h"

using namespace vg;
using test::read_file;
using test::write_file;
using Step = AtomicStep;

namespace {

const std::string ID_FRESH = "0123456789abcdef0123456789abcdef";

// A test op: adds `n` to a counter under `key`, once per `id` (so a replay
// over a document that already holds it changes nothing).
JournalOp tally_op() {
  JournalOp op;
  op.check = [](const Record& profile, const Record& args) {
    const auto n = get_int(args, "n", 1, 1000);
    const auto id = get_string(args, "id");
    if (!n || !id || id->empty()) return false;
    const Record* seen = get_object(profile, "tally_seen");
    return !(seen && seen->contains(*id));
  };
  op.apply = [](Record& profile, const Record& args) {
    profile["tally"] = int_or(profile, "tally", 0) + int_or(args, "n", 0);
    profile["tally_seen"][args["id"].get<std::string>()] = true;
  };
  return op;
}

class ProfileJournalTest : public ::testing::Test {
 protected:
  void SetUp() override { test::install_fixture_catalog(); }

  std::unique_ptr<ProfileStore> open_store() {
    auto store = std::make_unique<ProfileStore>(clock_, dir_.path(), [] { return ID_FRESH; });
    store->register_journal_op("tally", tally_op());
    store->load();
    return store;
  }
  static Record tally(const std::string& id, int n) { return Record{{"id", id}, {"n", n}}; }
  std::filesystem::path main_file() const { return dir_.path() / ProfileStore::PROFILE_FILE; }
  std::filesystem::path wal_file() const { return main_file().string() + ".wal"; }
  Record main_on_disk() const { return parse_record(read_file(main_file())).value_or(Record()); }

  ScriptedClock clock_;
  test::TempDir dir_{false};
};

}  // namespace

TEST_F(ProfileJournalTest, ACommittedOpSurvivesARestartWithoutAWholeSave) {
  {
    auto store = open_store();
    const std::string main_before = read_file(main_file());
    ASSERT_TRUE(store->commit_journal_op("tally", tally("a", 3)));
    ASSERT_TRUE(store->commit_journal_op(Record{{"op", "tally"}, {"id", "b"}, {"n", 4}}));
    EXPECT_EQ(store->data()["tally"], 7);
    EXPECT_EQ(read_file(main_file()), main_before) << "no whole save per op";
    EXPECT_EQ(store->journal_entries(), 2u);
  }  // the process ends here without a save
  auto store = open_store();
  EXPECT_EQ(store->data()["tally"], 7);
  // Replayed entries reach the main file at load and the write-ahead file is emptied.
  EXPECT_EQ(main_on_disk()["tally"], 7);
  EXPECT_EQ(read_file(wal_file()), "");
  EXPECT_EQ(store->journal_entries(), 0u);
}

TEST_F(ProfileJournalTest, RefusedOrUndurableOpsChangeNothing) {
  auto store = open_store();
  ASSERT_TRUE(store->commit_journal_op("tally", tally("a", 1)));
  struct Case {
    const char* what;
    std::string name;
    Record args;
    Step fault;  // ReadMain = no fault
  };
  const Case cases[] = {
      {"unknown op", "nope", tally("z", 1), Step::ReadMain},
      {"check refuses: already applied", "tally", tally("a", 1), Step::ReadMain},
      {"check refuses: bad argument", "tally", tally("z", 5000), Step::ReadMain},
      {"append fails", "tally", tally("z", 1), Step::LogAppend},
      {"flush fails", "tally", tally("z", 1), Step::LogSync},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store->set_fault_hook([&](Step s) { return s == c.fault && c.fault != Step::ReadMain; });
    const Record before = store->snapshot();
    EXPECT_FALSE(store->commit_journal_op(c.name, c.args));
    EXPECT_EQ(store->data(), before);
    if (c.fault != Step::ReadMain) {
      EXPECT_NE(store->journal_error(), "");
    }
  }
  store->set_fault_hook({});
  store.reset();
  auto reloaded = open_store();
  EXPECT_EQ(reloaded->data()["tally"], 1) << "no failed op surfaces after a restart";
}

TEST_F(ProfileJournalTest, AWholeSaveFoldsTheJournalInAndACrashBeforeTheFoldReplaysHarmlessly) {
  auto store = open_store();
  ASSERT_TRUE(store->commit_journal_op("tally", tally("a", 2)));
  ASSERT_TRUE(store->commit_journal_op("tally", tally("b", 5)));
  // The whole save commits but the write-ahead file cannot be emptied (as
  // after a crash between the two): both entries replay over a profile that
  // already holds them.
  store->set_fault_hook([](Step s) { return s == Step::LogCompact; });
  ASSERT_TRUE(store->save());
  EXPECT_EQ(store->journal_entries(), 2u);
  EXPECT_EQ(main_on_disk()["tally"], 7);
  store->set_fault_hook({});
  store.reset();
  auto reloaded = open_store();
  EXPECT_EQ(reloaded->data()["tally"], 7);

  // A clean save empties the file.
  ASSERT_TRUE(reloaded->commit_journal_op("tally", tally("c", 1)));
  ASSERT_TRUE(reloaded->save());
  EXPECT_EQ(reloaded->journal_entries(), 0u);
  EXPECT_EQ(read_file(wal_file()), "");
  EXPECT_EQ(main_on_disk()["tally"], 8);
}

TEST_F(ProfileJournalTest, ATornLastEntryIsIgnoredAndDamagedOnesAreKeptAside) {
  {
    auto store = open_store();
    ASSERT_TRUE(store->commit_journal_op("tally", tally("a", 1)));
    ASSERT_TRUE(store->commit_journal_op("tally", tally("b", 10)));
  }
  const std::string wal = read_file(wal_file());
  write_file(wal_file(), wal.substr(0, wal.size() - 7));  // the second line never finished
  {
    auto store = open_store();
    EXPECT_EQ(store->data()["tally"], 1);
    ASSERT_TRUE(store->commit_journal_op("tally", tally("c", 100)));
  }
  // A damaged line in the middle: the whole entries replay, the file's bytes are kept.
  std::string text = read_file(wal_file());
  write_file(wal_file(), "garbage line\n" + text);
  auto store = open_store();
  EXPECT_EQ(store->data()["tally"], 101);
  bool kept = false;
  for (const auto& name : test::files_starting(dir_.path(), std::string(ProfileStore::PROFILE_FILE) + ".wal.corrupt-"))
    kept = kept || read_file(dir_.path() / name).rfind("garbage line\n", 0) == 0;
  EXPECT_TRUE(kept);
}

TEST_F(ProfileJournalTest, BackgroundSavesReachTheSameOutcomeAsWaitingOnes) {
  auto store = open_store();
  ASSERT_TRUE(store->commit_journal_op("tally", tally("a", 2)));
  store->save_in_background();
  ASSERT_TRUE(store->commit_journal_op("tally", tally("b", 3)));  // after the snapshot was taken
  store->wait_for_writes();
  EXPECT_EQ(main_on_disk()["tally"], 2);
  EXPECT_EQ(store->journal_entries(), 1u) << "only the entry the saved text holds is folded";
  store.reset();
  auto reloaded = open_store();
  EXPECT_EQ(reloaded->data()["tally"], 5);

  // A failed background save starts the retries; the "could not save" line
  // stays until one succeeds.
  reloaded->set_fault_hook([](Step s) { return s == Step::OpenTemp; });
  reloaded->save_in_background();
  reloaded->wait_for_writes();
  EXPECT_TRUE(reloaded->save_status().failing);
  EXPECT_NE(reloaded->save_problem_text(), "");
  reloaded->set_fault_hook({});
  reloaded->pump();  // too early: nothing is retried yet
  reloaded->wait_for_writes();
  EXPECT_TRUE(reloaded->save_status().failing);
  clock_.advance_ms(ProfileStore::SAVE_RETRY_FIRST_MS);
  reloaded->pump();
  reloaded->wait_for_writes();
  EXPECT_FALSE(reloaded->save_status().failing);
  EXPECT_EQ(reloaded->save_problem_text(), "");
}

TEST_F(ProfileJournalTest, OpsDuringAnIdentityInstallAreWrittenByItsFinalSave) {
  auto store = open_store();
  store->set_profile_install_in_progress(true);
  ASSERT_TRUE(store->commit_journal_op("tally", tally("a", 4)));
  EXPECT_EQ(store->journal_entries(), 0u);
  store->set_profile_install_in_progress(false);
  ASSERT_TRUE(store->save());
  EXPECT_EQ(main_on_disk()["tally"], 4);
}

// A fold writes the last whole save with the journal applied, made on the
// writer thread; it is exactly what a restart would rebuild from the disk.
TEST_F(ProfileJournalTest, AFoldWritesWhatARestartWouldRebuildAndEmptiesTheJournal) {
  enum class Base { LoadedMainFile, WholeSaveThisSession, WholeSaveStillWaiting };
  for (const Base base : {Base::LoadedMainFile, Base::WholeSaveThisSession, Base::WholeSaveStillWaiting}) {
    SCOPED_TRACE(static_cast<int>(base));
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    { auto first = open_store(); }  // a main file, no journal: the next load saves nothing
    auto store = open_store();
    ASSERT_TRUE(store->commit_journal_op("tally", tally("a", 2)));
    if (base == Base::WholeSaveThisSession) {
      ASSERT_TRUE(store->save());
    }
    ASSERT_TRUE(store->commit_journal_op("tally", tally("b", 5)));
    if (base == Base::WholeSaveStillWaiting) store->save_in_background();
    // A change made only in memory (as a rollback does) is not the fold's to write.
    Record memory = store->snapshot();
    memory["selected_hero"] = 1;
    store->restore(memory);
    store->fold_journal_in_background();
    ASSERT_TRUE(store->commit_journal_op("tally", tally("c", 100)));  // after the fold was asked for
    store->wait_for_writes();
    store->pump();
    store->wait_for_writes();

    const Record disk = main_on_disk();
    EXPECT_EQ(disk["tally"], 7);
    EXPECT_EQ(disk["selected_hero"], 0);
    EXPECT_EQ(store->journal_entries(), 1u) << "only the entry after the fold stays";
    EXPECT_FALSE(store->save_status().failing);
    EXPECT_EQ(store->data()["selected_hero"], 1) << "memory keeps its change";
    store.reset();
    auto reloaded = open_store();
    EXPECT_EQ(reloaded->data()["tally"], 107);
  }
}

TEST_F(ProfileJournalTest, AFoldTheLastSaveCannotTakeBecomesAWholeSaveFromMemory) {
  auto store = open_store();
  ASSERT_TRUE(store->commit_journal_op("tally", tally("a", 2)));
  ASSERT_TRUE(store->save());
  // Memory goes back to before "a" while the disk holds it: "a" again passes
  // in memory but not on the writer's copy of the disk.
  Record memory = store->snapshot();
  memory["tally_seen"].erase("a");
  memory["tally"] = 0;
  store->restore(memory);
  ASSERT_TRUE(store->commit_journal_op("tally", tally("a", 3)));
  store->fold_journal_in_background();
  store->wait_for_writes();
  EXPECT_EQ(main_on_disk()["tally"], 2) << "the refused fold wrote nothing";
  store->pump();  // the whole save from memory
  store->wait_for_writes();
  EXPECT_EQ(main_on_disk()["tally"], 3);
  EXPECT_EQ(store->journal_entries(), 0u);
  EXPECT_FALSE(store->save_status().failing);
}

TEST_F(ProfileJournalTest, AFailedFoldKeepsTheJournalAndIsRetriedAsAWholeSave) {
  auto store = open_store();
  for (const Step step : {Step::OpenTemp, Step::WriteTemp, Step::SyncTemp, Step::VerifyTemp, Step::Replace}) {
    SCOPED_TRACE(static_cast<int>(step));
    const std::string id = "s" + std::to_string(static_cast<int>(step));
    ASSERT_TRUE(store->commit_journal_op("tally", tally(id, 1)));
    const std::string disk_before = read_file(main_file());
    store->set_fault_hook([step](Step s) { return s == step; });
    store->fold_journal_in_background();
    store->wait_for_writes();
    EXPECT_TRUE(store->save_status().failing);
    EXPECT_EQ(read_file(main_file()), disk_before);
    EXPECT_EQ(store->journal_entries(), 1u);
    store->set_fault_hook({});
    clock_.advance_ms(ProfileStore::SAVE_RETRY_MAX_MS);
    store->pump();
    store->wait_for_writes();
    EXPECT_FALSE(store->save_status().failing);
    EXPECT_EQ(main_on_disk()["tally"], store->data()["tally"]);
    EXPECT_EQ(store->journal_entries(), 0u);
  }
}

TEST_F(ProfileJournalTest, TheJournalIsFoldedOffTheMainThreadOnceItGrowsLong) {
  auto store = open_store();
  const std::string main_before = read_file(main_file());
  for (std::size_t i = 0; i < ProfileStore::JOURNAL_FOLD_ENTRIES; ++i)
    ASSERT_TRUE(store->commit_journal_op("tally", tally("t" + std::to_string(i), 1)));
  store->wait_for_writes();
  EXPECT_NE(read_file(main_file()), main_before);
  EXPECT_EQ(main_on_disk()["tally"], static_cast<int>(ProfileStore::JOURNAL_FOLD_ENTRIES));
  EXPECT_EQ(store->journal_entries(), 0u);
}

TEST_F(ProfileJournalTest, TheWriteAheadFileIsFoldedOnTheWritersThread) {
  // Emptying or rewriting the write-ahead file costs flushes: it is the
  // writer's work, never the frame's, for whole saves and journal folds alike.
  for (bool fold : {false, true}) {
    SCOPED_TRACE(fold ? "journal fold" : "whole save");
    auto store = open_store();
    const auto main_thread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::thread::id> compacted_on;
    store->set_fault_hook([&](Step s) {
      if (s == Step::LogCompact) {
        std::lock_guard lock(mutex);
        compacted_on.push_back(std::this_thread::get_id());
      }
      return false;
    });
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store->commit_journal_op("tally", tally((fold ? "f" : "w") + std::to_string(i), 1)));
    if (fold) {
      store->fold_journal_in_background();
      store->wait_for_writes();
    } else {
      ASSERT_TRUE(store->save());
    }
    EXPECT_EQ(store->journal_entries(), 0u);
    EXPECT_EQ(read_file(wal_file()), "");
    std::lock_guard lock(mutex);
    ASSERT_EQ(compacted_on.size(), 1u);
    EXPECT_NE(compacted_on[0], main_thread);
  }
}
