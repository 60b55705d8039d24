// What the store writes, its own load reads back; counters saturate; closed
// runs fold into summaries without letting a replay count anything twice;
// lists stay bounded; a file above the cap is left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loot/loot_fixture.h"
#include "loot/profile_fixture.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"

using namespace vg;
using test::read_file;
using test::write_file;
using Notice = ProfileStore::LoadNotice::Kind;

namespace {

// Serves both as the id inside the written profiles and as the id the store's callback returns. A
// run is therefore stored under this id, a slash and the match id.
const std::string DEVICE = "0123456789abcdef0123456789abcdef";

// `extra` is pasted in as raw JSON members, without braces or a leading comma. Numbers reach the
// parser exactly as the test spells them, even those that fit no C++ integer.
std::string profile(const std::string& extra) {
  return "{\"device_id\":\"" + DEVICE + "\"" + (extra.empty() ? "" : "," + extra) + "}";
}

// The innermost empty array counts as level one and is wrapped depth - 1 times: 1 gives [], 3
// gives [[[]]]. Moving the value on each turn avoids copying the whole nest again.
Record nested_array(int depth) {
  Record value = Record::array();
  for (int i = 1; i < depth; ++i) {
    Record outer = Record::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

Record gold_event(const std::string& id, std::int64_t amount) {
  return Record{{"event_id", id}, {"kind", "gold"}, {"amount", amount}, {"chapter_tier", 1}};
}

// The stores of one test share one folder, so closing a store and opening the next stands for a
// restart of the game on the same files.
class ProfileDurability : public ::testing::Test {
 protected:
  void SetUp() override { test::install_fixture_catalog(); }
  std::unique_ptr<ProfileStore> open() {
    auto s = std::make_unique<ProfileStore>(clock, dir.path(), [] { return DEVICE; });
    s->load();
    return s;
  }
  std::filesystem::path main() const { return dir.path() / ProfileStore::PROFILE_FILE; }
  // One solo run: begin, two pickups, a checkpoint, then its end.
  void play_run(ProfileStore& s, const std::string& match, std::int64_t each, const char* outcome = "defeat") {
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // line.
    ASSERT_TRUE(s.checkpoint_begin(match));
    ASSERT_TRUE(s.checkpoint_stage_event(match, gold_event("a", each), 10.0));
    ASSERT_TRUE(s.checkpoint_stage_event(match, gold_event("b", each), 20.0));
    // The commit has to sit between the pickups and the end of the run: it banks what is staged,
    // so the loss after it takes nothing away. With 5 gold each, 10 stay banked.
    ASSERT_FALSE(s.checkpoint_commit_local(match, 1, 300.0).empty());
    ASSERT_TRUE(s.checkpoint_finish_loss(match, outcome));
  }

  ScriptedClock clock;
  test::TempDir dir{false};
};

}  // namespace

TEST_F(ProfileDurability, CountersAboveTheExactRangeSaturateInsteadOfReadingAsZero) {
  constexpr std::int64_t MAX = ProfileStore::MAX_WHOLE;
  struct Case {
    const char* text;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"18446744073709551615", MAX},   // above signed 64-bit
      {"9223372036854775807", MAX},    // the largest signed 64-bit
      {"9007199254740993", MAX},       // just past 2^53 - 1
      {"1e30", MAX},                   // a real beyond every integer type
      {"123.9", 123},                  // a real is truncated
      {"-18446744073709551615", 0},    // a real below every integer type; gold never below 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string n = c.text;
    write_file(main(), profile("\"gold\":" + n + ",\"gold_earned_total\":" + n + ",\"total_runs\":" + n));
    auto s = open();
    EXPECT_EQ(s->gold(), c.expected);
    // Unlike gold, total_runs may be negative, so the last case expects -MAX here and 0 for the
    // gold. The fallback of -1 equals no expected value, so a missing counter fails the check.
    EXPECT_EQ(ProfileStore::whole(&s->data()["total_runs"]).value_or(-1),
              std::string(c.text).front() == '-' ? -MAX : c.expected);
    // Banking more never wraps and never drops the gold to zero.
    play_run(*s, "solo-saturate", 5);
    // Starting from 123, the run's two pickups of 5 give 133 and the 7 added next give 140.
    // Starting from MAX, both sums are cut back to MAX, and add_gold still reports success.
    EXPECT_EQ(s->gold(), std::min(MAX, c.expected + 10));
    EXPECT_TRUE(s->add_gold(7));
    EXPECT_EQ(s->gold(), std::min(MAX, c.expected + 17));
    // The store is closed before its folder is removed. Emptying the folder matters because a
    // write-ahead file left by this case would be replayed over the next case's profile.
    s.reset();
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
  }
}

TEST_F(ProfileDurability, ASaveTheLoadCouldNotReadIsRefusedAndTheMainFileStays) {
  auto s = open();
  ASSERT_TRUE(s->add_gold(30));
  const std::string before = read_file(main());
  // Snapshot and restore put the deep value straight into the store's memory, so that save() is
  // the step that has to refuse it. Inside the profile object the 70 arrays make 71 levels, and 64
  // is the most a file may have.
  Record deep = s->snapshot();
  deep["junk"] = nested_array(70);
  s->restore(deep);
  EXPECT_FALSE(s->save());
  EXPECT_TRUE(s->save_status().failing);
  EXPECT_NE(s->save_status().error.find("nest deeper"), std::string::npos) << s->save_status().error;
  EXPECT_EQ(read_file(main()), before) << "nothing was committed";
  s.reset();
  // A fresh load proves the refusal did no harm: the 30 gold are there and no notice is raised.
  auto again = open();
  EXPECT_EQ(again->gold(), 30);
  EXPECT_EQ(again->load_notice().kind, Notice::None);
}

TEST_F(ProfileDurability, ItemsSetAsideAreStoredFlatSoTheFileNeverNestsDeeper) {
  // An item that fails validation and already nests at the limit: kept aside
  // as text, the saved file loads back.
  Record bad{{"id", "deep"}, {"junk", nested_array(61)}};
  write_file(main(), profile("\"inventory\":[" + dump_record(bad) + "]"));
  // The profile object, the inventory list and the item take three levels and the 61 arrays bring
  // it to 64, the deepest that still loads.
  ASSERT_TRUE(within_nesting_limit(read_file(main())));
  {
    auto s = open();
    ASSERT_EQ(s->data()[ProfileStore::SET_ASIDE_ITEMS_KEY].size(), 1u);
    const Record& kept = s->data()[ProfileStore::SET_ASIDE_ITEMS_KEY][0];
    EXPECT_EQ(parse_object(kept.value("item_text", std::string())).value(), bad);
    // Kept as a nested record, the item would sit one level lower, below the profile, the list and
    // its wrapper, and the file would reach 65 levels. As text it adds none.
    EXPECT_FALSE(kept.contains("item"));
    ASSERT_TRUE(s->save());
  }
  EXPECT_TRUE(within_nesting_limit(read_file(main())));
  auto again = open();
  EXPECT_EQ(again->load_notice().kind, Notice::None) << again->load_notice().text;
  EXPECT_EQ(again->data()[ProfileStore::SET_ASIDE_ITEMS_KEY].size(), 1u);
}

// Forty arrays inside a record make 41 levels. That would fit a profile file, yet both calls
// refuse it, so service records have a tighter limit of their own. The last call shows that a
// refused terminal record does not block a shallow one for the same match.
TEST_F(ProfileDurability, ServiceRecordsDeeperThanTheStoreKeepsAreRefused) {
  auto s = open();
  const std::string match = "online-1";
  ASSERT_TRUE(s->checkpoint_begin(match));
  EXPECT_FALSE(s->checkpoint_record_remote_terminal(match, Record{{"banked", nested_array(40)}}, "defeat"));
  EXPECT_FALSE(s->checkpoint_record_remote_receipt(
      match, Record{{"id", "r1"}, {"match_id", match}, {"owner_id", DEVICE}, {"junk", nested_array(40)}}));
  EXPECT_TRUE(s->checkpoint_record_remote_terminal(match, Record{{"banked", Record{{"gold", 3}}}}, "defeat"));
}

TEST_F(ProfileDurability, AProfileAboveTheReadCapIsLeftInPlaceAndTheSessionDoesNotSave) {
  // 70 MB of a valid profile.
  write_file(main(), profile("\"gold\":12,\"junk\":\"" + std::string(70u << 20, 'x') + "\""));
  // The text holds 70 * 2^20 = 73,400,320 filler bytes, so it is over the cap although its JSON is
  // valid. The second start shows that the first one neither moved nor shortened the file.
  const auto size = std::filesystem::file_size(main());
  for (int start = 0; start < 2; ++start) {
    auto s = open();
    EXPECT_EQ(s->load_notice().kind, Notice::Unreadable);
    EXPECT_NE(s->load_notice().text.find("larger than 64 MB"), std::string::npos) << s->load_notice().text;
    EXPECT_TRUE(s->save_status().read_only);
    EXPECT_FALSE(s->add_gold(1));
    EXPECT_TRUE(test::files_starting(dir.path(), std::string(ProfileStore::PROFILE_FILE) + ".corrupt-").empty());
    EXPECT_EQ(std::filesystem::file_size(main()), size);
  }
}

TEST_F(ProfileDurability, ADamagedWriteAheadFileIsKeptAsideAndThePlayerIsTold) {
  { auto s = open(); }
  write_file(main().string() + ".wal", "{\"entry\":{},\"seq\":1,\"sum\":\"00000000\"}\n");
  // The line is valid JSON but is not accepted as a journal entry. Only the write-ahead file is
  // moved aside; the notice is not the one for a new or restored profile.
  auto s = open();
  EXPECT_EQ(s->load_notice().kind, Notice::JournalSetAside);
  EXPECT_NE(s->profile_notice().find("could not be read"), std::string::npos) << s->profile_notice();
  EXPECT_EQ(test::files_starting(dir.path(), std::string(ProfileStore::PROFILE_FILE) + ".wal.corrupt-").size(), 1u);
}

TEST_F(ProfileDurability, AnUnvalidatedItemNeverEntersTheBagThroughTheWriteAheadFile) {
  auto s = open();
  const Record junk{{"id", "not-an-item"}, {"name", "x"}};
  // An item can reach the journal by the loot call or as a raw operation. Both must validate it,
  // since an entry once written is replayed on a later load.
  EXPECT_FALSE(s->add_loot_item_durably(junk));
  EXPECT_FALSE(s->commit_journal_op(Record{{"op", "loot_add_item"}, {"item", junk}}));
  EXPECT_TRUE(s->inventory().empty());
}

TEST_F(ProfileDurability, ClosedRunsFoldIntoSummariesAndAReplayCountsNothingTwice) {
  const std::string key = DEVICE + "/solo-1";
  std::string wal_of_the_run;
  {
    auto s = open();
    play_run(*s, "solo-1", 5);
    EXPECT_EQ(s->gold(), 10);
    // The write-ahead file of the whole run, as a crash before its fold would leave it.
    wal_of_the_run = read_file(s->journal_path());
    // The journal was copied before this save, so the copy holds the run's lines whatever the save
    // does to the file.
    s->save();
  }
  {
    auto s = open();
    const Record& run = s->data()["checkpoint_runs"][key];
    // Folding swaps the events and receipts for totals, but the outcome stays and
    // checkpoint_summary still answers from what is left.
    ASSERT_TRUE(run.contains("folded")) << dump_record(run);
    EXPECT_FALSE(run.contains("events"));
    EXPECT_FALSE(run.contains("receipts"));
    EXPECT_EQ(run["outcome"], "defeat");
    EXPECT_EQ(run["folded"]["secured_gold"], 10);
    const Record summary = s->checkpoint_summary("solo-1");
    EXPECT_EQ(summary["secured_gold"], 10);
    EXPECT_EQ(summary["terminal"], true);
    // Nothing reopens or banks the folded run.
    EXPECT_TRUE(s->checkpoint_begin("solo-1"));
    // Beginning a folded run again reports true but opens nothing. Event "c" is an id the run has
    // never seen, so it is the fold that refuses it and not a repeated id.
    EXPECT_FALSE(s->checkpoint_stage_event("solo-1", gold_event("c", 5), 30.0));
    EXPECT_TRUE(s->checkpoint_commit_local("solo-1", 1, 300.0).empty());
    EXPECT_EQ(s->gold(), 10);
  }
  // Every line of the run replayed over the folded profile: still 10 gold.
  write_file(main().string() + ".wal", wal_of_the_run);
  {
    // Counting the replayed lines again would give 20 in both the gold and the earned total.
    auto s = open();
    EXPECT_EQ(s->gold(), 10);
    EXPECT_EQ(s->data()["gold_earned_total"], 10);
  }
  auto s = open();
  EXPECT_EQ(s->gold(), 10);
  EXPECT_TRUE(s->data()["checkpoint_runs"][key].contains("folded"));
}

TEST_F(ProfileDurability, FoldedRunsBeyondTheCapJoinOneTotal) {
  // Folded runs written by an earlier load (with the time of their fold).
  Record runs = Record::object();
  const std::int64_t extra = 25;
  // The fold time `at` equals i, which makes solo-0 the oldest. With 25 runs over the cap, solo-0
  // to solo-24 are merged into a total of 25 * 2 = 50 secured gold, and solo-25 is the oldest one
  // kept.
  for (std::int64_t i = 0; i < ProfileStore::MAX_FOLDED_RUNS + extra; ++i)
    runs[DEVICE + "/solo-" + std::to_string(i)] =
        Record{{"match_id", "solo-" + std::to_string(i)}, {"owner_id", DEVICE}, {"outcome", "defeat"},
               {"folded", {{"secured_gold", 2}, {"lost_gold", 1}, {"secured_items", 0}, {"lost_items", 0}, {"at", i}}}};
  write_file(main(), profile("\"checkpoint_runs\":" + dump_record(runs)));
  auto s = open();
  EXPECT_EQ(s->data()["checkpoint_runs"].size(), static_cast<std::size_t>(ProfileStore::MAX_FOLDED_RUNS));
  EXPECT_EQ(s->data()["checkpoint_runs_folded"]["runs"], extra);
  EXPECT_EQ(s->data()["checkpoint_runs_folded"]["secured_gold"], 2 * extra);
  EXPECT_FALSE(s->data()["checkpoint_runs"].contains(DEVICE + "/solo-0")) << "the oldest go first";
  EXPECT_TRUE(s->data()["checkpoint_runs"].contains(DEVICE + "/solo-" + std::to_string(extra)));
}

TEST_F(ProfileDurability, ReceiptAndArchiveListsStayBounded) {
  Record receipts = Record::array();
  for (int i = 0; i < 300; ++i) receipts.push_back(Record{{"id", "r" + std::to_string(i)}});
  Record archives = Record::array();
  for (int i = 0; i < 9; ++i) archives.push_back(Record{{"n", i}});
  write_file(main(), profile("\"boss_reward_receipts\":" + dump_record(receipts) +
                             ",\"guest_profile_archives\":" + dump_record(archives)));
  auto s = open();
  // Asserted rather than expected, because back() on the next line needs a list that is not empty.
  // The 300 receipts and 9 archives must stay above their caps for this test to mean anything.
  ASSERT_EQ(s->data()["boss_reward_receipts"].size(), ProfileStore::MAX_BOSS_RECEIPTS);
  EXPECT_EQ(s->data()["boss_reward_receipts"].back()["id"], "r299") << "the newest stay";
  EXPECT_EQ(s->data()["guest_profile_archives"].size(), ProfileStore::MAX_GUEST_ARCHIVES);
}

TEST_F(ProfileDurability, AnUnreadableProfileMarksTheSaveStatusReadOnly) {
  // A folder takes the profile's name, so the path exists but cannot be read as a file. The load
  // still returns a usable store, one that does not save.
  std::filesystem::create_directory(main());
  auto s = open();
  EXPECT_TRUE(s->save_status().read_only);
  EXPECT_NE(s->load_notice().text.find("folder"), std::string::npos) << s->load_notice().text;
}
