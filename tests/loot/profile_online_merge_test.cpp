// Server profiles merged into the local profile: what the service's profile
// replaces, the counters that never go down, what the device keeps, and the
// gate (identity generation, economy owner, the awaited boss receipt).
#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "loot/loot_fixture.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"

using namespace vg;

namespace {

// Every store in these tests gets this as its id source, so a fresh profile carries this id and a
// server record naming it counts as coming from the owner.
const std::string DEVICE = "00112233445566778899aabbccddeeff";

// Each test gets its own folder and a store that is already loaded. store_ is declared last and so
// destroyed first, before the clock and the folder it was built with.
class OnlineMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    test::install_fixture_catalog();
    store_ = std::make_unique<ProfileStore>(clock_, dir_.path(), [] { return DEVICE; });
    store_->load();
  }
  // The rolled id is replaced by a readable one, because the tests tell items apart by id alone.
  Record item(const std::string& id) {
    Record made = factory_.generate_item_for_source("frostfrog", 3, "normal", "", "revorad", "weapon");
    made["id"] = id;
    return made;
  }

  ScriptedClock clock_;
  test::TempDir dir_{false};
  VornItemFactory factory_{5};
  std::unique_ptr<ProfileStore> store_;
};

}  // namespace

TEST_F(OnlineMerge, TakesTheServiceEconomyAndKeepsCountersAndDeviceRecords) {
  // An item the service once listed, then no longer: it left with the service.
  ASSERT_TRUE(store_->merge_online_profile(Record{{"device_id", DEVICE}, {"inventory", Record{item("gone-1")}}}));
  ASSERT_FALSE(store_->find_item("gone-1").empty());
  // local-1 has never been in a merged inventory, while gone-1 has. That history, not the item's
  // content, decides which of the two survives the next merge.
  ASSERT_TRUE(store_->add_item(item("local-1")));
  ASSERT_TRUE(store_->add_item(item("sold-1")));
  ASSERT_EQ(store_->sell_gear_local("sold-1", "sale-request-0123456789")["ok"], true);
  Record d = store_->snapshot();
  // Local and server values are set against each other in both directions: 10 runs against 7 keeps
  // 10, level 3 against 9 takes 9, and 50.0 against 20.0 keeps 50.0.
  d["total_runs"] = 10;
  d["best_level"] = 3;
  d["longest_run"] = 50.0;
  d["selected_hero"] = 1;
  d["equipped_dirty"] = true;
  store_->restore(d);
  const Record server{{"device_id", DEVICE},
                      {"gold", 120},
                      {"inventory", Record{item("s-1"), item("s-2")}},
                      {"equipped", {{"0", {{"weapon", "s-1"}}}, {"1", Record::object()}}},
                      {"equipped_revision", 7},
                      {"total_runs", 7},
                      {"best_level", 9},
                      {"longest_run", 20.0},
                      {"hero", 0}};
  ASSERT_TRUE(store_->merge_online_profile(server));
  const Record& now = store_->data();
  EXPECT_EQ(store_->gold(), 120);
  EXPECT_TRUE(store_->find_item("gone-1").empty()) << "what the service listed and dropped is gone";
  EXPECT_FALSE(store_->find_item("local-1").empty()) << "an item the service never saw stays for the next sync";
  EXPECT_FALSE(store_->find_item("s-2").empty());
  EXPECT_EQ(now["equipped"]["0"]["weapon"], "s-1");
  EXPECT_EQ(now["equipped_revision"], 7);
  EXPECT_EQ(now["total_runs"], 10) << "counters never go down";
  EXPECT_EQ(now["best_level"], 9);
  EXPECT_DOUBLE_EQ(now["longest_run"].get<double>(), 50.0);
  EXPECT_EQ(now["selected_hero"], 1) << "a merge keeps the device's hero";
  // The flag was set to true before the merge; taking over the service's loadout clears it.
  EXPECT_EQ(now["equipped_dirty"], false);
  EXPECT_TRUE(now["gear_sale_receipts"].contains("sale-request-0123456789")) << "the device's sale records stay";
  // What was merged is what a new start reads.
  store_->wait_for_writes();
  ProfileStore again(clock_, dir_.path(), [] { return DEVICE; });
  again.load();
  EXPECT_EQ(again.gold(), 120);
  EXPECT_FALSE(again.find_item("s-1").empty());
  EXPECT_FALSE(again.find_item("local-1").empty());
}

// With an expected generation of -1 the record must name the owner; with the current generation
// the owner may be left out. An armed guard additionally demands the awaited receipt.
TEST_F(OnlineMerge, TheGateRefusesOtherGenerationsOwnersAndProfilesWithoutTheAwaitedReward) {
  const std::int64_t generation = store_->economy_identity_generation();
  struct Case {
    const char* what;
    Record server;
    // Goes to the merge as the generation the caller expects; -1 stands for any.
    std::int64_t expected;
    bool guard;
    bool taken;
  };
  // The id and match_id are the pair the guard is armed with below, and profile_device_id names
  // the same owner.
  const Record receipt{{"id", "rcpt-1"}, {"match_id", "m-1"}, {"profile_device_id", DEVICE}};
  const Case cases[] = {
      {"any generation, owner named", Record{{"device_id", DEVICE}, {"gold", 1}}, -1, false, true},
      {"any generation, no owner named", Record{{"gold", 1}}, -1, false, false},
      {"this generation", Record{{"gold", 1}}, generation, false, true},
      {"an earlier generation", Record{{"gold", 1}}, generation - 1, false, false},
      {"another owner", Record{{"device_id", "ffeeddccbbaa99887766554433221100"}, {"gold", 1}}, -1, false, false},
      {"owner in capitals", Record{{"device_id", " 00112233445566778899AABBCCDDEEFF "}, {"gold", 1}}, -1, false, true},
      {"guard: without the receipt", Record{{"device_id", DEVICE}, {"gold", 1}}, -1, true, false},
      {"guard: without device id", Record{{"gold", 1}, {"boss_reward_receipts", Record{receipt}}}, -1, true, false},
      {"guard: with the receipt", Record{{"device_id", DEVICE}, {"gold", 1}, {"boss_reward_receipts", Record{receipt}}},
       -1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gold starts at 0 in each case, so the 1 that every server record carries shows whether that
    // record was taken.
    Record d = store_->snapshot();
    d["gold"] = 0;
    store_->restore(d);
    if (c.guard) {
      ASSERT_TRUE(store_->require_boss_receipt(DEVICE, "rcpt-1", "m-1"));
    }
    EXPECT_EQ(store_->merge_online_profile(c.server, c.expected), c.taken);
    EXPECT_EQ(store_->gold(), c.taken ? 1 : 0);
    if (c.guard && c.taken) {
      EXPECT_TRUE(store_->boss_receipt_guard().empty()) << "the merge disarms the guard";
      EXPECT_TRUE(store_->has_boss_reward_receipt("rcpt-1", "m-1"));
    }
    EXPECT_EQ(store_->economy_identity_generation(), generation) << "a merge never raises the generation";
    // Cleared after every case, so that a guard armed for one row cannot decide the next.
    store_->_clear_boss_receipt_guard();
  }
}

// Locks and open sale requests are keyed by item id, so a merge that removes an item must remove
// both, or they would point at nothing.
TEST_F(OnlineMerge, LocksAndDurableRequestsOfItemsThatLeftGoWithThem) {
  // a-1 and a-2 are the service's; c-1 was earned here and not yet uploaded.
  ASSERT_TRUE(store_->merge_online_profile(Record{{"device_id", DEVICE}, {"inventory", Record{item("a-1"), item("a-2")}}}));
  ASSERT_TRUE(store_->add_item(item("c-1")));
  store_->set_economy_item_lock("a-1", "auction", "lst-1");
  store_->set_economy_item_lock("c-1", "trade", "trd-1");
  ASSERT_EQ(store_->begin_online_gear_sale_request("a-2", "sale-request-0123456789")["ok"], true);
  // Only b-1 is listed now. a-1 and a-2 came from an earlier merge and leave; c-1 was added
  // locally and stays.
  ASSERT_TRUE(store_->merge_online_profile(Record{{"device_id", DEVICE}, {"inventory", Record{item("b-1")}}}));
  const Record& locks = store_->data()["economy_item_locks"];
  EXPECT_FALSE(locks.contains("a-1"));
  EXPECT_TRUE(locks.contains("c-1")) << "the kept item keeps its lock";
  // An empty string is the answer for an item without an open request.
  EXPECT_EQ(store_->online_gear_sale_request("a-2"), "");
  EXPECT_TRUE(store_->find_item("a-1").empty());
  EXPECT_FALSE(store_->find_item("c-1").empty());
}

// The merge is all or nothing: a failed save must undo every part of it in memory too.
TEST_F(OnlineMerge, AMergeWhoseSaveFailsLeavesTheProfileAsItWas) {
  ASSERT_TRUE(store_->merge_online_profile(Record{{"device_id", DEVICE}, {"inventory", Record{item("a-1")}}}));
  ASSERT_TRUE(store_->add_item(item("c-1")));
  store_->set_economy_item_lock("a-1", "auction", "lst-1");
  const Record before = store_->snapshot();
  // Returning true makes a step fail; this hook does so at every step.
  store_->set_fault_hook([](AtomicStep) { return true; });
  const Record server{{"device_id", DEVICE},
                      {"gold", 500},
                      {"total_runs", 40},
                      {"inventory", Record{item("b-1")}},
                      {"boss_reward_receipts", Record{Record{{"id", "rcpt-9"}, {"match_id", "m-9"}, {"profile_device_id", DEVICE}}}}};
  EXPECT_FALSE(store_->merge_online_profile(server));
  // Comparing the whole record also covers locks, receipts and counters, not only the gold and
  // items named in the server record.
  EXPECT_EQ(store_->snapshot(), before);
  store_->set_fault_hook(nullptr);
  // The same record is merged again. That a-1 now leaves and c-1 stays shows the failed attempt
  // did not disturb the knowledge of which items the service had listed.
  ASSERT_TRUE(store_->merge_online_profile(server));
  EXPECT_EQ(store_->gold(), 500);
  EXPECT_FALSE(store_->find_item("c-1").empty());
  EXPECT_TRUE(store_->find_item("a-1").empty());
}
