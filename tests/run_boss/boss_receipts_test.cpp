// Boss receipts and the post-boss gold outbox of the profile store: a solo
// reward pays once, the receipt guard awaits one service receipt at a time,
// intents are checked at the edge, and the service's answers take them out.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "loot/loot_fixture.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"

namespace vg {
namespace {

// Runs a ProfileStore against a temporary folder and a scripted clock, with this id as the owner
// of the profile. Boss rewards go from a receipt into gold and inventory, while later gold waits
// in an outbox, grouped by match, until it is acknowledged or dropped. Refusals are checked by
// comparing whole snapshots of the store before and after, and saved results by opening a second
// store on the same folder.
const std::string DEVICE = "0123456789abcdef0123456789abcdef";

// The store is declared last and so is destroyed first, while the clock and the folder it was
// built on still exist.
struct Store : ::testing::Test {
  test::TempDir folder{false};
  ScriptedClock clock;
  std::unique_ptr<ProfileStore> store;
  void SetUp() override {
    test::install_fixture_catalog();
    store = std::make_unique<ProfileStore>(clock, folder.path(), [] { return DEVICE; });
    store->load();
  }
  // The seed depends on n alone, so the same n gives the same item with the same id. The case of
  // two items with one id relies on this. An empty result is a roll without an item, and the loop
  // rolls on with the same factory.
  Record item(int n) {
    VornItemFactory factory(500 + n);
    Record it;
    while (it.empty()) it = factory.generate_item_for_source("frostfrog", 2, "boss");
    return it;
  }
  // The run's id serves as receipt id and match id alike. item_ids is derived from the items, so
  // the two lists agree unless a test changes one afterwards.
  Record receipt(const std::string& id, std::int64_t gold, Record items = Record::array()) {
    Record ids = Record::array();
    for (const Record& i : items) ids.push_back(i.value("id", ""));
    return Record{{"id", id},      {"match_id", id},      {"profile_device_id", DEVICE}, {"persistence", "local"},
                  {"gold", gold},  {"xp", 40},            {"items", items},              {"item_ids", ids},
                  {"chapter", 0},  {"heart_heal_percent", 25.0}, {"awarded_at", 1790000000}};
  }
  // Waits for pending writes before a second store loads the folder. Without the wait it could
  // read an older file than the one the test means to check.
  Record reread() {
    store->wait_for_writes();
    ProfileStore again(clock, folder.path(), [] { return DEVICE; });
    again.load();
    return again.snapshot();
  }
};

TEST_F(Store, ALocalRewardPaysOnceAndRefusesWhatIsNotItsOwn) {
  const Record a = item(1), b = item(2);
  const Record r = receipt("solo-x-1", 120, Record::array({a, b}));
  ASSERT_TRUE(store->apply_local_boss_reward(r));
  ASSERT_TRUE(store->apply_local_boss_reward(r));  // a repeat succeeds without paying again
  EXPECT_EQ(store->gold(), 120);
  EXPECT_EQ(store->inventory().size(), 2u);
  EXPECT_TRUE(store->has_boss_reward_receipt("solo-x-1", "solo-x-1", DEVICE));
  EXPECT_EQ(store->boss_receipt("solo-x-1").value("gold", 0), 120);

  struct Case {
    const char* what;
    Record receipt;
  };
  auto with = [&](Record base, const char* key, Record value) {
    base[key] = std::move(value);
    return base;
  };
  // The first case reuses a receipt that has already been paid. A known id passes as a repeat just
  // when its match agrees too, so here it is refused and not taken for a success.
  const Case refused[] = {
      {"filed id under another match", with(r, "match_id", "solo-x-other")},
      {"service persistence", with(receipt("solo-x-2", 5), "persistence", "server")},
      {"another owner", with(receipt("solo-x-3", 5), "profile_device_id", "ffffffffffffffffffffffffffffffff")},
      {"negative gold", receipt("solo-x-4", -1)},
      {"gold as text", with(receipt("solo-x-5", 5), "gold", "5")},
      {"two items with one id", receipt("solo-x-6", 5, Record::array({item(3), item(3)}))},
      {"an item that is no item", receipt("solo-x-7", 5, Record::array({Record{{"id", "x"}}}))},
      {"items not a list", with(receipt("solo-x-8", 5), "items", Record::object())},
      {"empty id", receipt("", 5)},
  };
  for (const Case& k : refused) {
    SCOPED_TRACE(k.what);
    const Record before = store->snapshot();
    EXPECT_FALSE(store->apply_local_boss_reward(k.receipt));
    // Comparing the whole profile shows that a refusal keeps nothing, for example no gold from a
    // receipt whose items were bad.
    EXPECT_EQ(store->snapshot(), before);
  }
  // An owner written in capitals is the same owner.
  Record upper = receipt("solo-x-9", 3);
  upper["profile_device_id"] = "0123456789ABCDEF0123456789ABCDEF";
  EXPECT_TRUE(store->apply_local_boss_reward(upper));
  // An item already held is not added again; the gold is.
  EXPECT_TRUE(store->apply_local_boss_reward(receipt("solo-x-10", 10, Record::array({a}))));
  EXPECT_EQ(store->inventory().size(), 2u);
  // 120 from the first receipt, 3 from the one with the capital letters and 10 from the last make
  // 133. The repeat and the refused receipts added nothing.
  EXPECT_EQ(store->gold(), 133);
  const Record file = reread();
  EXPECT_EQ(file["gold"], 133);
  EXPECT_EQ(file["boss_reward_receipts"].size(), 3u);
}

TEST_F(Store, TheSettlementBanksTheRunAndPaysInOneSaveAndLeavesTheChapterToTheRunsEnd) {
  // The run collects three gold events of 10, which are not yet banked. Settling adds these 30 to
  // the receipt's 50, hence the 80 below.
  ASSERT_TRUE(store->checkpoint_begin("solo-run"));
  for (int k = 0; k < 3; ++k)
    ASSERT_TRUE(store->checkpoint_stage_event(
        "solo-run", Record{{"event_id", "g" + std::to_string(k)}, {"kind", "gold"}, {"amount", 10}, {"chapter_tier", 1}},
        30.0 * k));
  const Record r = receipt("solo-run", 50, Record::array({item(4)}));
  // A full disk: nothing of the three parts is kept.
  const Record before = store->snapshot();
  // The hook answers true when the temporary file is written, which makes that save fail. The
  // store must then put its memory back as well, or gold would show that the disk does not hold.
  store->set_fault_hook([](AtomicStep s) { return s == AtomicStep::WriteTemp; });
  EXPECT_FALSE(store->settle_local_boss_reward("solo-run", r, 0));
  EXPECT_EQ(store->snapshot(), before);
  store->set_fault_hook({});
  ASSERT_TRUE(store->settle_local_boss_reward("solo-run", r, 0));
  ASSERT_TRUE(store->settle_local_boss_reward("solo-run", r, 0));  // retried after success: no change
  const Record file = reread();
  EXPECT_EQ(file["gold"], 80);
  EXPECT_EQ(file["gold_earned_total"], 80);
  EXPECT_EQ(store->unlocked_dungeon(), 0);
  // The victory count may be missing from the file altogether, and a missing field counts as zero
  // here.
  EXPECT_EQ(ProfileStore::whole(find_field(file, "victories")).value_or(0), 0);
  EXPECT_EQ(file["inventory"].size(), 1u);
  // Runs are filed under the device id, a slash and the run id. Each event must be marked as
  // banked, so that its gold is not counted again.
  for (const auto& [id, event] : file["checkpoint_runs"][DEVICE + "/solo-run"]["events"].items())
    EXPECT_EQ(event["status"], "banked") << id;
}

TEST_F(Store, TheGuardAwaitsOneServiceReceiptAtATime) {
  EXPECT_TRUE(store->require_boss_receipt(DEVICE, "r1", "m1"));
  // The owner is trimmed and lowercased before it is compared, so this is the same request and
  // succeeds without arming anything new.
  EXPECT_TRUE(store->require_boss_receipt("  0123456789ABCDEF0123456789ABCDEF ", "r1", "m1"));  // the same, again
  EXPECT_FALSE(store->require_boss_receipt(DEVICE, "r2", "m1"));
  EXPECT_FALSE(store->require_boss_receipt("someone-else", "r1", "m1"));
  // The refused requests must not replace what is being awaited.
  EXPECT_EQ(store->boss_receipt_guard().value("id", ""), "r1");
  // The run that armed it ended: later answers are never held back.
  store->_clear_boss_receipt_guard();
  EXPECT_TRUE(store->boss_receipt_guard().empty());
  EXPECT_TRUE(store->require_boss_receipt(DEVICE, "r2", "m2"));
}

// Amount and time are Records so that a case can pass text or a fraction where a whole number
// belongs.
Record intent(std::string event, Record amount, Record at = 1790000000123) {
  return Record{{"profile_device_id", DEVICE}, {"match_id", "m1"}, {"event_id", std::move(event)},
                {"amount", std::move(amount)}, {"collected_at", std::move(at)}};
}

TEST_F(Store, OutboxIntentsAreCheckedAtTheEdge) {
  struct Case {
    const char* what;
    Record intent;
    bool queued;
  };
  Record other_owner = intent("e-other", 5);
  other_owner["profile_device_id"] = "ffffffffffffffffffffffffffffffff";
  // An amount must be a whole number from 1 to 1000000, the time a whole number above zero and the
  // event id at most 128 characters. Both upper limits are tested on the limit and one past it.
  const Case cases[] = {
      {"zero", intent("e0", 0), false},
      {"fraction", intent("e1", 2.5), false},
      {"above the limit", intent("e2", 1000001), false},
      {"at the limit", intent("e3", 1000000), true},
      {"time zero", intent("e4", 5, 0), false},
      {"time with a fraction", intent("e5", 5, 1.5), false},
      {"event id of 129", intent(std::string(129, 'e'), 5), false},
      {"event id of 128", intent(std::string(128, 'e'), 5), true},
      {"another owner", other_owner, false},
      {"amount as text", intent("e6", "5"), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(store->enqueue_postboss_gold(k.intent), k.queued);
  }
  EXPECT_EQ(store->pending_postboss_gold().size(), 2u);
  // The same intent twice is stored once; the same event with another amount is refused.
  EXPECT_TRUE(store->enqueue_postboss_gold(intent("e3", 1000000)));
  // The event id decides what counts as the same intent. A second amount under a stored id is a
  // conflict, and the first one stays.
  EXPECT_FALSE(store->enqueue_postboss_gold(intent("e3", 7)));
  EXPECT_EQ(store->pending_postboss_gold().size(), 2u);
  EXPECT_TRUE(store->pending_postboss_gold("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF").empty());
  EXPECT_EQ(reread()["postboss_gold_outbox"][DEVICE].size(), 2u);
}

TEST_F(Store, BatchesGroupByMatchAndAcknowledgementsTakeOnlyWhatWasAccepted) {
  auto in = [](const char* match, const char* event) {
    Record r = intent(event, 4);
    r["match_id"] = match;
    return r;
  };
  ASSERT_TRUE(store->enqueue_postboss_gold(in("A", "a1")));
  ASSERT_TRUE(store->enqueue_postboss_gold(in("B", "b1")));
  ASSERT_TRUE(store->enqueue_postboss_gold(in("A", "a2")));
  // B is finished while its gold still waits, and C is finished without any gold. Marking C twice
  // must still give one batch.
  ASSERT_TRUE(store->mark_boss_loot_finished("B"));
  ASSERT_TRUE(store->mark_boss_loot_finished("C"));
  ASSERT_TRUE(store->mark_boss_loot_finished("C"));
  const Record batches = store->pending_boss_loot_batches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0]["match_id"], "A");
  EXPECT_EQ(batches[0]["events"].size(), 2u);
  EXPECT_EQ(batches[0]["finished"], false);
  EXPECT_EQ(batches[1]["match_id"], "B");
  EXPECT_EQ(batches[1]["finished"], true);
  EXPECT_EQ(batches[2]["match_id"], "C");
  // A finished match without events still needs a batch, because the finish itself has to reach
  // the service.
  EXPECT_TRUE(batches[2]["events"].empty());
  // Nothing accepted, not finished: succeeds without a change.
  const Record before = store->snapshot();
  EXPECT_TRUE(store->acknowledge_boss_loot_sync("A", Record::array(), false));
  EXPECT_EQ(store->snapshot(), before);
  // Match A's acknowledgement leaves B's intent pending.
  EXPECT_TRUE(store->acknowledge_boss_loot_sync("A", Record::array({"a1", "a2", "b1"}), false));
  const Record left = store->pending_postboss_gold();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["event_id"], "b1");
  EXPECT_TRUE(store->acknowledge_boss_loot_sync("B", Record::array({"b1"}), true));
  EXPECT_TRUE(store->pending_postboss_gold().empty());
  // B is gone because both its event and its finish were acknowledged. C's finish was not, so its
  // batch remains.
  const Record after = store->pending_boss_loot_batches();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["match_id"], "C");
}

TEST_F(Store, AnIntentTheServiceRefusesForGoodLeavesTheOutbox) {
  ASSERT_TRUE(store->enqueue_postboss_gold(intent("bad", 9)));
  ASSERT_TRUE(store->enqueue_postboss_gold(intent("good", 3)));
  EXPECT_TRUE(store->drop_rejected_postboss_gold("m1", "bad"));
  const Record left = store->pending_postboss_gold();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["event_id"], "good");  // later gold is not blocked behind it
  // Dropping an event that is not in the outbox succeeds and leaves the others alone, so a
  // repeated refusal does no harm.
  EXPECT_TRUE(store->drop_rejected_postboss_gold("m1", "unknown"));
  EXPECT_EQ(reread()["postboss_gold_outbox"][DEVICE].size(), 1u);
}

}  // namespace
}  // namespace vg
