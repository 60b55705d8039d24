// The loot checkpoint journal of the profile: staging rules, the order of
// events, local commits, losses, the service's statuses and receipts,
// summaries, reloads and failed writes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loot/loot_fixture.h"
#include "loot/profile_fixture.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"

using namespace vg;

namespace {

// Doubles as the device id handed to the store and as the owner of the run: with no economy id
// set, the owner falls back to the device id, so run keys read DEVICE + "/" + MATCH.
const std::string DEVICE = "0123456789abcdef0123456789abcdef";
const std::string MATCH = "solo-run-1";

// Builds the event without checking it, so the tests can also make events that staging must
// refuse. Tier defaults to 1, where the highest accepted amount is 36.
Record gold(const std::string& id, std::int64_t amount, std::int64_t tier = 1) {
  return Record{{"event_id", id}, {"kind", "gold"}, {"amount", amount}, {"chapter_tier", tier}};
}

// The event id is derived from the item id, which lets the tests find an item's event again by
// "item:" plus that id.
Record item_event(const Record& item) {
  return Record{{"event_id", "item:" + item.value("id", std::string())}, {"kind", "item"}, {"item", item}};
}

std::vector<std::string> ids_of(const Record& rows) {
  std::vector<std::string> out;
  for (const Record& r : rows) out.push_back(r.value("event_id", std::string()));
  return out;
}

// Opens a store on a temporary directory and begins one run, MATCH, before the test body starts. A
// failed ASSERT in SetUp keeps the body from running against a missing journal.
class CheckpointJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    test::install_fixture_catalog();
    store = open();
    ASSERT_TRUE(store->checkpoint_begin(MATCH));
  }
  // Returns a second store on the same directory, as after a restart. In "store = open()" the new
  // store loads before the old one is destroyed, so it finds just what the earlier calls had
  // already written, not something saved on destruction.
  std::unique_ptr<ProfileStore> open() {
    auto s = std::make_unique<ProfileStore>(clock, dir.path(), [] { return DEVICE; });
    s->load();
    return s;
  }
  // A roll may come back empty, hence the retry. Repeated calls draw from the same seeded factory,
  // so one test can take several different items and still see the same ones on the next run.
  Record item() {
    Record made;
    while (made.empty()) made = factory.generate_item_for_source("frostfrog", 2, "normal");
    return made;
  }
  // The key is built from DEVICE rather than from the current owner, so the entry is still found
  // after a test changes the economy id.
  const Record& run() const { return store->data()["checkpoint_runs"][DEVICE + "/" + MATCH]; }
  const Record& event(const std::string& id) const { return run()["events"][id]; }

  ScriptedClock clock;
  test::TempDir dir{false};
  VornItemFactory factory{99};
  // Declared last so that it is destroyed first, while the clock and the directory it was built
  // with still exist.
  std::unique_ptr<ProfileStore> store;
};

TEST_F(CheckpointJournal, BeginCreatesOneEntryUnderTheOwnerAndIsIdempotent) {
  const Record& entry = run();
  EXPECT_EQ(entry["match_id"], MATCH);
  EXPECT_EQ(entry["owner_id"], DEVICE);
  EXPECT_EQ(entry["outcome"], "playing");
  // The counter holds the last number given out, not the next one: it starts at 0 and the first
  // staged event gets 1.
  EXPECT_EQ(entry["next_collection_seq"], 0);
  EXPECT_TRUE(entry["events"].is_object() && entry["events"].empty());
  EXPECT_TRUE(entry["receipts"].is_object() && entry["receipts"].empty());
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("g1", 2), 10.0));
  // A second begin (a resumed match) keeps the journal.
  EXPECT_TRUE(store->checkpoint_begin(MATCH));
  EXPECT_EQ(run()["events"].size(), 1u);
  // An empty match id is refused, so no run can be opened under a key that ends in the slash.
  EXPECT_FALSE(store->checkpoint_begin(""));
  EXPECT_EQ(store->_checkpoint_run_key(MATCH), DEVICE + "/" + MATCH);
}

TEST_F(CheckpointJournal, TheOwnerIsTheTrimmedLowerCaseEconomyId) {
  Record d = store->snapshot();
  d["economy_profile_id"] = "  Guest-ABC \t";
  // Restoring swaps the owner while the run stays open, as when a profile gets its economy id in
  // the middle of a match.
  store->restore(d);
  EXPECT_EQ(store->economy_owner(), "guest-abc");
  // The run keeps the key it was opened under: another owner's loot is refused, not orphaned.
  EXPECT_EQ(store->_checkpoint_run_key(MATCH), std::string(DEVICE) + "/" + MATCH);
  EXPECT_FALSE(store->checkpoint_stage_event(MATCH, gold("g1", 1), 1.0));
  EXPECT_EQ(store->checkpoint_stage_refusal(), "owner_changed");
  // Index 0 with the boss flag would otherwise be accepted at any time, so the empty receipt here
  // comes from the changed owner.
  EXPECT_TRUE(store->checkpoint_commit_local(MATCH, 0, 0.0, true).empty());
  EXPECT_TRUE(store->checkpoint_finish_loss(MATCH, "abandon"));  // the entry is still reached and closed
  // d still holds the snapshot from before the loss; just its economy id is edited. An empty id
  // makes the owner the device id again.
  d["economy_profile_id"] = "";
  store->restore(d);
  EXPECT_EQ(store->economy_owner(), DEVICE);
}

// The cases run in order against one journal, and the last ones depend on the earlier ones: the
// second "a" needs the first, and the conflict on "other" needs the valid item already staged.
TEST_F(CheckpointJournal, StagingRulesTable) {
  const Record valid = item();
  Record invalid = item();
  invalid["slot"] = "tail";
  struct Case {
    const char* name;
    Record event;
    double seconds;
    bool ok;
    const char* refusal;
  };
  // The gold limit is 36 times the tier. Tier 3 allows 108, so 109 is refused; tier 4 allows 144,
  // so 144 passes. Tiers run from 1 to 5 and an id may have 1 to 128 characters.
  const std::vector<Case> cases = {
      {"gold of tier 1 at the top of its range", gold("a", 36, 1), 1.0, true, ""},
      {"gold above 36 per tier", gold("b", 109, 3), 1.0, false, "invalid"},
      {"gold 144 in chapter 4", gold("c", 144, 4), 1.0, true, ""},
      {"gold of 0", gold("d", 0, 1), 1.0, false, "invalid"},
      {"tier 0", gold("e", 1, 0), 1.0, false, "invalid"},
      {"tier 6", gold("f", 1, 6), 1.0, false, "invalid"},
      {"a fractional amount", Record{{"event_id", "g"}, {"kind", "gold"}, {"amount", 1.5}, {"chapter_tier", 1}}, 1.0,
       false, "invalid"},
      {"negative seconds", gold("h", 1), -0.01, false, "invalid"},
      {"an empty event id", gold("", 1), 1.0, false, "invalid"},
      {"an event id of 128 characters", gold(std::string(128, 'x'), 1), 1.0, true, ""},
      {"an event id of 129 characters", gold(std::string(129, 'y'), 1), 1.0, false, "invalid"},
      {"an unknown kind", Record{{"event_id", "k"}, {"kind", "heart"}}, 1.0, false, "invalid"},
      {"a valid item", item_event(valid), 1.0, true, ""},
      {"an invalid item", item_event(invalid), 1.0, false, "invalid"},
      {"the same item under another event id",
       Record{{"event_id", "other"}, {"kind", "item"}, {"item", valid}}, 1.0, false, "conflict"},
      {"the same gold event again", gold("a", 36, 1), 50.0, true, ""},
      {"the same gold event with another amount", gold("a", 35, 1), 1.0, false, "conflict"},
  };
  for (const Case& c : cases) {
    const Record before = store->snapshot();
    EXPECT_EQ(store->checkpoint_stage_event(MATCH, c.event, c.seconds), c.ok) << c.name;
    // Checked after successes too: an accepted event must clear the refusal left by the case
    // before it.
    EXPECT_EQ(store->checkpoint_stage_refusal(), c.refusal) << c.name;
    if (!c.ok) {
      // Compares the whole profile, so a refused event may not use up a sequence number or leave a
      // partial entry behind.
      EXPECT_EQ(store->snapshot(), before) << c.name << " changed the profile";
    }
  }
  // The repeat kept its first sequence, bucket and time.
  EXPECT_EQ(event("a")["collection_seq"], 1);
  EXPECT_EQ(event("a")["collected_elapsed"], 1.0);
  // Four events were new: "a", "c", the id of 128 characters and the valid item. The repeat of "a"
  // at 50.0 seconds was accepted without taking a fifth number.
  EXPECT_EQ(run()["next_collection_seq"], 4);
}

// The bucket is the number of full 300-second windows passed, plus 1: 299.999 gives 0 + 1 = 1,
// 300.0 gives 1 + 1 = 2, and 905.0 gives 3 + 1 = 4.
TEST_F(CheckpointJournal, BucketsCloseAtEachFullFiveMinutes) {
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("early", 1), 299.999));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("edge", 1), 300.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("late", 1), 905.0));
  EXPECT_EQ(event("early")["bucket"], 1);
  EXPECT_EQ(event("edge")["bucket"], 2);
  EXPECT_EQ(event("late")["bucket"], 4);
  // At 300.0 the first window is due, yet the event collected at exactly 300.0 belongs to bucket 2
  // and must wait for the next commit.
  const Record receipt = store->checkpoint_commit_local(MATCH, 1, 300.0);
  EXPECT_EQ(receipt["event_ids"], Record::array({"early"}));
  EXPECT_EQ(event("edge")["status"], "staged");
}

// Fills the journal by editing a snapshot. The entries need the fields staging would have added
// (bucket, status, server_acked, sequence, time), and the counter has to agree with the highest
// sequence.
TEST_F(CheckpointJournal, AFullRunRefusesOnlyNewEvents) {
  Record d = store->snapshot();
  Record& events = d["checkpoint_runs"][DEVICE + "/" + MATCH]["events"];
  for (int i = 0; i < ProfileStore::MAX_CHECKPOINT_EVENTS; ++i) {
    Record e = gold("g" + std::to_string(i), 1);
    e.update(Record{{"bucket", 1}, {"status", "staged"}, {"server_acked", false}, {"collection_seq", i + 1},
                    {"collected_elapsed", 1.0}});
    events["g" + std::to_string(i)] = e;
  }
  d["checkpoint_runs"][DEVICE + "/" + MATCH]["next_collection_seq"] = ProfileStore::MAX_CHECKPOINT_EVENTS;
  store->restore(d);
  // Fixes the order of the checks: a known id is answered as a repeat or a conflict before the
  // capacity is looked at. Otherwise a retry of a stored event would fail as "full".
  EXPECT_TRUE(store->checkpoint_stage_event(MATCH, gold("g17", 1), 2.0)) << "a known event is answered first";
  EXPECT_FALSE(store->checkpoint_stage_event(MATCH, gold("g17", 2), 2.0));
  EXPECT_EQ(store->checkpoint_stage_refusal(), "conflict");
  EXPECT_FALSE(store->checkpoint_stage_event(MATCH, gold("new", 1), 2.0));
  EXPECT_EQ(store->checkpoint_stage_refusal(), "full");
}

TEST_F(CheckpointJournal, StagingOrderIsTheCollectionSequenceAlsoAfterAReload) {
  // Ids whose sorted order differs from the order of collection.
  const Record it = item();
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("z-first", 1), 1.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, item_event(it), 2.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("a-third", 2), 3.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("m-fourth", 3), 4.0));
  // Sorted by id the order would be a-third, item:, m-fourth, z-first, so a journal that simply
  // walks its events by key fails here.
  const std::vector<std::string> order = {"z-first", "item:" + it["id"].get<std::string>(), "a-third", "m-fourth"};
  EXPECT_EQ(ids_of(store->checkpoint_pending_events(MATCH)), order);
  EXPECT_EQ(ids_of(store->checkpoint_pending_events(MATCH, 2)), std::vector<std::string>(order.begin(), order.begin() + 2));
  EXPECT_EQ(ids_of(store->checkpoint_pending_events(MATCH, 0)).size(), 1u) << "the limit is at least 1";

  const Record row = store->checkpoint_pending_events(MATCH)[0];
  // The row is compared whole: it has the event's own fields plus sequence and time, while bucket,
  // status and server_acked stay inside the journal.
  EXPECT_EQ(row, (Record{{"event_id", "z-first"}, {"kind", "gold"}, {"collection_seq", 1}, {"collected_elapsed", 1.0},
                         {"amount", 1}, {"chapter_tier", 1}}));
  EXPECT_EQ(store->checkpoint_pending_events(MATCH)[1]["item"], it);

  // The order has to come from the stored sequence numbers, since the reloaded store has no memory
  // of the calls.
  store = open();
  EXPECT_EQ(ids_of(store->checkpoint_pending_events(MATCH)), order);
  const Record receipt = store->checkpoint_commit_local(MATCH, 1, 300.0);
  EXPECT_EQ(receipt["event_ids"], Record(order));
  // A second run of the same owner starts with no pending events; journals are kept apart by
  // match.
  store->checkpoint_begin(MATCH + "-2");
  EXPECT_TRUE(store->checkpoint_pending_events(MATCH + "-2").empty());
}

TEST_F(CheckpointJournal, TheServiceMarksStatusesButItsStagedOverridesNothing) {
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("a", 1), 1.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("b", 1), 1.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("c", 1), 1.0));
  EXPECT_FALSE(store->checkpoint_event_acked(MATCH, "a"));
  // One call with four outcomes: "staged" acknowledges a and leaves its status, "banked" sets both
  // on b, the unknown word leaves c unacknowledged, and an id that was not staged adds no event.
  // The call still succeeds.
  ASSERT_TRUE(store->checkpoint_mark_remote_statuses(
      MATCH, Record{{"a", "staged"}, {"b", "banked"}, {"c", "weird"}, {"unknown", "lost"}}));
  EXPECT_EQ(event("a")["status"], "staged");
  EXPECT_EQ(event("a")["server_acked"], true);
  EXPECT_EQ(event("b")["status"], "banked");
  EXPECT_EQ(event("c")["server_acked"], false);
  EXPECT_TRUE(store->checkpoint_event_acked(MATCH, "a"));
  EXPECT_TRUE(store->checkpoint_event_acked(MATCH, "b"));
  EXPECT_FALSE(store->checkpoint_event_acked(MATCH, "c"));
  EXPECT_FALSE(store->checkpoint_event_acked(MATCH, "unknown"));
  EXPECT_FALSE(store->checkpoint_event_acked("other", "a"));
  // Pending here means not yet acknowledged by the service: a is still staged, but it is no longer
  // listed.
  EXPECT_EQ(ids_of(store->checkpoint_pending_events(MATCH)), std::vector<std::string>{"c"});
  EXPECT_FALSE(store->checkpoint_mark_remote_statuses("no-such-run", Record::object()));
  // The service may move an event back from banked to lost.
  ASSERT_TRUE(store->checkpoint_mark_remote_statuses(MATCH, Record{{"b", "lost"}}));
  EXPECT_EQ(event("b")["status"], "lost");
}

// Events at 10, 20 and 30 seconds fall in bucket 1 and g2 at 1000 in bucket 4. One of the two
// items is already in the inventory, to show that banking it does not add it twice.
TEST_F(CheckpointJournal, ALocalCommitBanksClosedWindowsOnce) {
  const Record owned = item();
  const Record fresh = item();
  ASSERT_TRUE(store->add_loot_item_durably(owned));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("g1", 3), 10.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, item_event(owned), 20.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, item_event(fresh), 30.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("g2", 4), 1000.0));
  const std::int64_t gold_before = store->gold();
  const std::size_t inventory_before = store->inventory().size();

  EXPECT_TRUE(store->checkpoint_commit_local(MATCH, 0, 300.0).empty()) << "index below 1";
  // Checkpoint n is due once n x 300 seconds have passed: 299.9 is short of 300 for the first,
  // 599.0 short of 600 for the second.
  EXPECT_TRUE(store->checkpoint_commit_local(MATCH, 1, 299.9).empty()) << "not due yet";
  EXPECT_TRUE(store->checkpoint_commit_local(MATCH, 2, 599.0).empty()) << "not due yet";
  const Record receipt = store->checkpoint_commit_local(MATCH, 1, 300.0);
  ASSERT_FALSE(receipt.empty());
  EXPECT_EQ(receipt["id"], MATCH + ":" + DEVICE + ":1");
  EXPECT_EQ(receipt["match_id"], MATCH);
  EXPECT_EQ(receipt["owner_id"], DEVICE);
  EXPECT_EQ(receipt["checkpoint"], "1");
  EXPECT_EQ(receipt["gold"], 3);
  EXPECT_EQ(receipt["item_ids"], Record::array({fresh["id"]})) << "an owned item is not listed again";
  EXPECT_EQ(receipt["items"], Record::array({fresh}));
  // The owned item's event is counted although the item is missing from item_ids: the event is
  // settled, there is just nothing to add.
  EXPECT_EQ(receipt["event_ids"].size(), 3u);
  EXPECT_EQ(event("item:" + owned["id"].get<std::string>())["status"], "banked");
  EXPECT_EQ(event("g2")["status"], "staged");
  EXPECT_EQ(store->gold(), gold_before + 3);
  // Holds because gold and the earned total are equal when the test starts; giving the fixture
  // starting gold without earnings would break this line.
  EXPECT_EQ(store->data()["gold_earned_total"], gold_before + 3);
  EXPECT_EQ(store->inventory().size(), inventory_before + 1);

  // Twice is harmless: the same receipt, nothing added.
  EXPECT_EQ(store->checkpoint_commit_local(MATCH, 1, 900.0), receipt);
  EXPECT_EQ(store->gold(), gold_before + 3);
  // Nothing staged still writes a receipt.
  const Record empty_window = store->checkpoint_commit_local(MATCH, 3, 900.0);
  EXPECT_EQ(empty_window["gold"], 0);
  EXPECT_EQ(empty_window["checkpoint"], "3");
  // The boss banks everything left and keeps the run open.
  const Record boss = store->checkpoint_commit_local(MATCH, 0, 450.0, true);
  EXPECT_EQ(boss["checkpoint"], "boss");
  EXPECT_EQ(boss["gold"], 4);
  EXPECT_EQ(run()["outcome"], "playing");
  EXPECT_EQ(store->gold(), gold_before + 7);
}

TEST_F(CheckpointJournal, ALossLosesWhatIsStagedAndClosesTheRun) {
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("banked", 5), 10.0));
  ASSERT_FALSE(store->checkpoint_commit_local(MATCH, 1, 300.0).empty());
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("at-risk", 7), 310.0));
  // Refused calls come first, while the run is open, so the later "defeat" also shows that they
  // did not close it.
  EXPECT_FALSE(store->checkpoint_finish_loss(MATCH, "fled"));
  EXPECT_FALSE(store->checkpoint_finish_loss("no-such-run", "defeat"));
  ASSERT_TRUE(store->checkpoint_finish_loss(MATCH, "defeat"));
  EXPECT_EQ(event("banked")["status"], "banked");
  EXPECT_EQ(event("at-risk")["status"], "lost");
  EXPECT_EQ(run()["outcome"], "defeat");
  // Repeating the recorded outcome succeeds, which lets a caller retry; a different outcome is
  // refused, so the first loss stands.
  EXPECT_TRUE(store->checkpoint_finish_loss(MATCH, "defeat"));
  EXPECT_FALSE(store->checkpoint_finish_loss(MATCH, "abandon"));
  // A closed run takes no more loot and no more commits.
  EXPECT_FALSE(store->checkpoint_stage_event(MATCH, gold("after", 1), 320.0));
  EXPECT_EQ(store->checkpoint_stage_refusal(), "closed");
  // Window 2 is due at 600.0, so it is the closed run that stops this commit. Window 1 below is
  // answered from its stored receipt.
  EXPECT_TRUE(store->checkpoint_commit_local(MATCH, 2, 600.0).empty());
  EXPECT_EQ(store->checkpoint_commit_local(MATCH, 1, 600.0)["gold"], 5) << "a held receipt is still answered";

  const Record summary = store->checkpoint_summary(MATCH);
  EXPECT_EQ(summary["secured_gold"], 5);
  EXPECT_EQ(summary["lost_gold"], 7);
  EXPECT_EQ(summary["pending_gold"], 0);
  EXPECT_EQ(summary["terminal"], true);
  EXPECT_EQ(summary["outcome"], "defeat");
}

TEST_F(CheckpointJournal, ServiceReceiptsAndTerminalSummaries) {
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("a", 5), 10.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("b", 6), 10.0));
  const std::int64_t gold_before = store->gold();
  // Also names an event the journal does not have. The receipt is still accepted and "missing" is
  // passed over.
  const Record receipt{{"id", "srv-1"}, {"match_id", MATCH}, {"owner_id", DEVICE}, {"checkpoint", "1"},
                       {"gold", 5},      {"items", Record::array()}, {"item_ids", Record::array()},
                       {"event_ids", Record::array({"a", "missing"})}};
  // Each of the three copies changes one field of a receipt that is accepted below, so each
  // refusal can be put down to that field.
  Record foreign = receipt;
  foreign["owner_id"] = "someone-else";
  EXPECT_FALSE(store->checkpoint_record_remote_receipt(MATCH, foreign));
  Record other_match = receipt;
  other_match["match_id"] = "another";
  EXPECT_FALSE(store->checkpoint_record_remote_receipt(MATCH, other_match));
  Record no_id = receipt;
  no_id["id"] = "";
  EXPECT_FALSE(store->checkpoint_record_remote_receipt(MATCH, no_id));
  ASSERT_TRUE(store->checkpoint_record_remote_receipt(MATCH, receipt));
  EXPECT_TRUE(store->checkpoint_record_remote_receipt(MATCH, receipt)) << "the identical receipt again";
  EXPECT_EQ(event("a")["status"], "banked");
  EXPECT_EQ(event("a")["server_acked"], true);
  EXPECT_EQ(event("b")["status"], "staged");
  // Unlike a local commit, recording a service receipt marks events but adds no gold; adding it
  // here as well would count it twice.
  EXPECT_EQ(store->gold(), gold_before) << "the service's profile carries the gold";
  EXPECT_EQ(store->checkpoint_summary(MATCH)["secured_gold"], 5);
  EXPECT_EQ(store->checkpoint_summary(MATCH)["pending_gold"], 6);

  // The totals 40 and 9 differ on purpose from the local 5 and 6, so the summary below shows which
  // source it used.
  const Record service_summary{{"banked", {{"gold", 40}, {"items", Record::array()}}},
                               {"lost", {{"gold", 9}, {"items", Record::array()}}},
                               {"receipts", Record::array()}};
  // "playing" does not end a run, so it is refused as a terminal outcome.
  EXPECT_FALSE(store->checkpoint_record_remote_terminal(MATCH, service_summary, "playing"));
  ASSERT_TRUE(store->checkpoint_record_remote_terminal(MATCH, service_summary, "defeat"));
  EXPECT_EQ(event("b")["status"], "lost");
  // The service may replace an outcome already recorded, where a second local loss with another
  // outcome is refused.
  ASSERT_TRUE(store->checkpoint_record_remote_terminal(MATCH, service_summary, "abandon")) << "over an earlier one";
  const Record summary = store->checkpoint_summary(MATCH);
  EXPECT_EQ(summary["secured_gold"], 40) << "the service's word replaces the local events";
  EXPECT_EQ(summary["lost_gold"], 9);
  EXPECT_EQ(summary["pending_gold"], 0);
  EXPECT_EQ(summary["terminal"], true);
  EXPECT_EQ(summary["outcome"], "abandon");
}

TEST_F(CheckpointJournal, SummaryListsItemsInStagingOrder) {
  const Record a = item(), b = item(), c = item();
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, item_event(a), 1.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, item_event(b), 2.0));
  ASSERT_FALSE(store->checkpoint_commit_local(MATCH, 1, 300.0).empty());
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, item_event(c), 301.0));
  // At 3000.0 seconds windows 2 to 10 are due (10 x 300 = 3000). Window 2 banks c and the later
  // ones write receipts without items; ten receipts are needed before ":10" exists.
  for (int i = 2; i <= 10; ++i) ASSERT_FALSE(store->checkpoint_commit_local(MATCH, i, 3000.0).empty());
  // Receipt ids sort ":1" < ":10" < ":2": the summary must not follow them.
  const Record summary = store->checkpoint_summary(MATCH);
  EXPECT_EQ(summary["secured_items"], Record::array({a, b, c}));
  EXPECT_EQ(summary["terminal"], false);
  // An unknown run gives a default summary with the outcome "playing" instead of an error.
  EXPECT_EQ(store->checkpoint_summary("no-such-run")["outcome"], "playing");
}

TEST_F(CheckpointJournal, ARestartBetweenStageAndCommitKeepsEverythingOnce) {
  const Record it = item();
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("g", 3), 5.0));
  ASSERT_TRUE(store->checkpoint_stage_event(MATCH, item_event(it), 6.0));
  const std::int64_t gold_before = store->gold();
  store = open();
  EXPECT_EQ(store->checkpoint_pending_events(MATCH).size(), 2u);
  // The repeat comes at 7.0, not 5.0: the event is matched by id and content, so a later time is
  // no conflict.
  EXPECT_TRUE(store->checkpoint_stage_event(MATCH, gold("g", 3), 7.0)) << "a repeat after the restart";
  ASSERT_FALSE(store->checkpoint_commit_local(MATCH, 1, 301.0).empty());
  store = open();
  EXPECT_EQ(store->gold(), gold_before + 3);
  EXPECT_EQ(store->find_item(it["id"].get<std::string>()), it);
  // The receipt was saved together with what it banked, so the repeated commit finds it after the
  // reload and adds nothing.
  EXPECT_FALSE(store->checkpoint_commit_local(MATCH, 1, 301.0).empty());
  store = open();
  EXPECT_EQ(store->gold(), gold_before + 3) << "nothing banked twice";
  EXPECT_EQ(store->inventory().size(), 1u);
}

// What a failed write may touch: the journal, the gold and the inventory.
Record loot_state(const Record& d) {
  // Reloads are compared by these four fields; a difference elsewhere in the profile goes
  // unnoticed here.
  return Record{{"runs", d["checkpoint_runs"]}, {"gold", d["gold"]}, {"earned", d["gold_earned_total"]},
                {"inventory", d["inventory"]}};
}

// A write that fails at any step leaves memory unchanged, and what a reload
// finds is the state before or after the change, never less.
TEST_F(CheckpointJournal, AFailedWriteAtAnyStepLeavesTheStateBeforeOrAfter) {
  using Change = std::function<bool(ProfileStore&)>;
  // One item serves both stores below. Separate rolls would make their states differ even when the
  // writes behave alike.
  const Record it = item();
  // Each change is wrapped to return true when it took effect, so one loop can expect success on
  // one store and failure on the other.
  const std::vector<std::pair<const char*, Change>> changes = {
      {"stage", [](ProfileStore& s) { return s.checkpoint_stage_event(MATCH, gold("new", 1), 6.0); }},
      {"commit", [](ProfileStore& s) { return !s.checkpoint_commit_local(MATCH, 1, 300.0).empty(); }},
      {"loss", [](ProfileStore& s) { return s.checkpoint_finish_loss(MATCH, "defeat"); }},
      {"post-boss item", [&it](ProfileStore& s) { return s.add_loot_item_durably(it); }},
  };
  // The durable write of a journal change: a short write of its line, a
  // failed flush to the disk.
  const AtomicStep write_path[] = {AtomicStep::LogAppend, AtomicStep::LogSync};
  for (const auto& [name, change] : changes) {
    for (const AtomicStep failing : write_path) {
      const int step = static_cast<int>(failing);
      const std::string where = std::string(name) + " failing at " + atomic_step_name(failing);
      test::TempDir folder{false};
      auto open_in = [&](const std::filesystem::path& p) {
        auto s = std::make_unique<ProfileStore>(clock, p, [] { return DEVICE; });
        s->load();
        return s;
      };
      // An ASSERT inside a lambda leaves just the lambda, so after a failed preparation the test
      // runs on and later messages may be follow-on errors.
      auto prepare = [&](ProfileStore& s) {
        ASSERT_TRUE(s.checkpoint_begin(MATCH));
        ASSERT_TRUE(s.checkpoint_stage_event(MATCH, gold("kept", 2), 5.0));
        ASSERT_TRUE(s.checkpoint_stage_event(MATCH, item_event(it), 5.5));
      };
      // The twin makes the same change without a fault and supplies the two states a reload may
      // show.
      std::filesystem::create_directories(folder.path() / "twin");
      auto twin = open_in(folder.path() / "twin");
      prepare(*twin);
      const Record before = loot_state(twin->data());
      ASSERT_TRUE(change(*twin)) << where;
      const Record after = loot_state(twin->data());

      std::filesystem::create_directories(folder.path() / "hurt");
      auto hurt = open_in(folder.path() / "hurt");
      prepare(*hurt);
      const Record memory_before = hurt->snapshot();
      // Set after the preparation, so the earlier writes succeed and the fault hits the change
      // under test.
      hurt->set_fault_hook([step](AtomicStep s) { return static_cast<int>(s) == step; });
      EXPECT_FALSE(change(*hurt)) << where;
      // The whole snapshot is compared, not just the loot: a change reported as failed must not be
      // visible in memory.
      EXPECT_EQ(hurt->snapshot(), memory_before) << where << ": memory changed";
      hurt.reset();
      const Record reloaded = loot_state(open_in(folder.path() / "hurt")->data());
      // Both states are allowed because a failed flush comes after the append: the line may
      // already be in the file and be read back, although the caller was told the change failed.
      EXPECT_TRUE(reloaded == before || reloaded == after) << where << ": " << dump_record(reloaded);
    }
  }
}

// The whole save that folds the write-ahead file in, failing at each step up
// to the rename (short write, failed flush, failed backup, failed rename):
// nothing banked or staged is lost, because the write-ahead file is emptied
// only after a save has committed.
TEST_F(CheckpointJournal, AFailedFoldingSaveKeepsEveryJournalChange) {
  const Record it = item();
  // Relies on the steps of a save being numbered from 0 up to Replace. A step inserted before
  // Replace joins the loop by itself and must be one that save() reaches, or the expected failure
  // does not happen.
  for (int step = 0; step <= static_cast<int>(AtomicStep::Replace); ++step) {
    const std::string where = std::string("fold failing at ") + atomic_step_name(AtomicStep(step));
    test::TempDir folder{false};
    auto open_in = [&] {
      auto s = std::make_unique<ProfileStore>(clock, folder.path(), [] { return DEVICE; });
      s->load();
      return s;
    };
    // Hides the fixture's store, which stays open on its own directory and plays no part here.
    auto store = open_in();
    ASSERT_TRUE(store->checkpoint_begin(MATCH));
    ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("kept", 2), 5.0));
    ASSERT_TRUE(store->checkpoint_stage_event(MATCH, item_event(it), 5.5));
    ASSERT_FALSE(store->checkpoint_commit_local(MATCH, 1, 300.0).empty());
    // Leaves the journal mixed: "kept" and the item are banked by the commit, "later" is still
    // staged, so both kinds are checked after the reload.
    ASSERT_TRUE(store->checkpoint_stage_event(MATCH, gold("later", 3), 301.0));
    const Record after = loot_state(store->data());
    store->set_fault_hook([step](AtomicStep s) { return static_cast<int>(s) == step; });
    EXPECT_FALSE(store->save()) << where;
    store.reset();
    // Stricter than the test above: the changes had reported success before the save began, so a
    // state without one of them is not accepted.
    EXPECT_EQ(loot_state(open_in()->data()), after) << where;
  }
}

}  // namespace
