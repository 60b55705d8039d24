// The online economy identity of the profile: adoption and its sale
// quarantine, installing a server profile, release, the gate, merge and
// replacement, the guest archive, and that no local item the service never
// saw is lost on the way.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "common/temp_dir.h"
#include "loot/loot_fixture.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"

using namespace vg;

namespace {

// Owner ids here are 32 lowercase hex characters. This one comes from the store's id callback, so
// it is the owner until a test adopts or installs another.
const std::string DEVICE = "00112233445566778899aabbccddeeff";
const std::string ACCOUNT_OWNER = "ffeeddccbbaa99887766554433221100";

// Fixture with one loaded store on a fresh directory, a scripted clock and an item factory. Tests
// change the store through its public calls or through snapshot and restore, and then compare
// memory, the owner generation or the file.
class OnlineIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    test::install_fixture_catalog();
    store_ = std::make_unique<ProfileStore>(clock_, dir_.path(), [] { return DEVICE; });
    store_->load();
  }
  // Generates an item without adding it to the store, so it can stand for one that only the
  // service knows. The slot is the only thing a test varies.
  Record item(const char* slot = "weapon") {
    return factory_.generate_item_for_source("frostfrog", 3, "normal", "", "revorad", slot);
  }
  // Adds an item through the store alone, as loot earned on this device: no server profile has
  // listed it yet, and the merge rules depend on that.
  std::string add_local(const char* slot = "weapon") {
    Record it = item(slot);
    EXPECT_TRUE(store_->add_item(it));
    return it["id"].get<std::string>();
  }
  // Builds a minimal server answer. Its gold of 40 differs from the local amounts in these tests,
  // so a gold check tells whose value won. The default inventory is an empty array, meaning a
  // service that lists no items, which is not the same as leaving the key out.
  Record server(const std::string& owner, Record inventory = Record::array()) {
    return Record{{"device_id", owner}, {"gold", 40}, {"inventory", std::move(inventory)}};
  }
  std::vector<std::string> inventory_ids() const {
    std::vector<std::string> out;
    for (const Record& it : store_->inventory()) out.push_back(it.value("id", ""));
    return out;
  }
  // Makes whole saves fail while the temporary file is written, before the main file is replaced.
  // The hook stays in place until this is called with false, so a test that goes on to save must
  // switch it off.
  void fail_saves(bool on) {
    if (on) {
      store_->set_fault_hook([](AtomicStep s) { return s == AtomicStep::WriteTemp; });
    } else {
      store_->set_fault_hook({});
    }
  }
  std::string file_text() const {
    // Writes run on another thread, so the file is read only after pending ones are done.
    store_->wait_for_writes();
    std::ifstream in(store_->storage_path());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ScriptedClock clock_;
  test::TempDir dir_{false};
  VornItemFactory factory_{91};
  // Declared after the clock and the directory because members are destroyed in reverse order: the
  // store goes first, while the clock it reads and the directory it writes to still exist.
  std::unique_ptr<ProfileStore> store_;
};

TEST_F(OnlineIdentity, AdoptionTrimsLowersAndIsANoOpForTheCurrentOwner) {
  EXPECT_FALSE(store_->adopt_online_economy_identity("   "));
  // Read after the refused blank id, so the rise of exactly one below belongs to the accepted
  // adoption alone.
  const auto g0 = store_->economy_identity_generation();
  ASSERT_TRUE(store_->adopt_online_economy_identity("  " + std::string("FFEEDDCCBBAA99887766554433221100") + " "));
  EXPECT_EQ(store_->data()["economy_profile_id"], ACCOUNT_OWNER);
  EXPECT_TRUE(store_->data()["economy_auth_migrated"].get<bool>());
  EXPECT_EQ(store_->economy_identity_generation(), g0 + 1);
  // Again: nothing saved (a failing disk does not matter), no rise.
  fail_saves(true);
  EXPECT_TRUE(store_->adopt_online_economy_identity(ACCOUNT_OWNER));
  EXPECT_EQ(store_->economy_identity_generation(), g0 + 1);
}

TEST_F(OnlineIdentity, FirstAdoptionQuarantinesTheSaleStateAndKeepsThreeEntries) {
  // Two items will be sold and the third locked, which gives the quarantine entry two receipts and
  // one lock to hold.
  const std::string a = add_local(), b = add_local("head"), c = add_local("chest");
  ASSERT_TRUE(bool_or(store_->sell_gear_local(a), "ok", false));
  ASSERT_TRUE(bool_or(store_->sell_gear_local(b), "ok", false));
  store_->set_economy_item_lock(c, "auction", "listing-1");
  // Taken after both sales: the adoption moves the receipts away but must not take back the gold
  // they brought.
  const auto gold = store_->gold();
  ASSERT_TRUE(store_->adopt_online_economy_identity(ACCOUNT_OWNER));
  const Record& q = store_->data()["quarantined_gear_sales"];
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0]["from_profile_id"], DEVICE);
  EXPECT_EQ(q[0]["receipts"].size(), 2u);
  EXPECT_EQ(q[0]["locks"].size(), 1u);
  EXPECT_TRUE(store_->data()["gear_sale_receipts"].empty());
  EXPECT_TRUE(store_->data()["economy_item_locks"].empty());
  EXPECT_EQ(store_->gold(), gold);
  // Three more switches with sale state: the oldest entry goes.
  for (int i = 0; i < 3; ++i) {
    // Each adoption empties the locks, so a new one is set every round to give the next switch
    // something to quarantine.
    store_->set_economy_item_lock(c, "trade", "t" + std::to_string(i));
    // The ids differ in their last digit, so no round is the no-op for the current owner. The
    // entries come from DEVICE, ACCOUNT_OWNER, then the ids ending in 0 and 1. That is four, and
    // with three kept the DEVICE entry goes and ACCOUNT_OWNER is first.
    ASSERT_TRUE(store_->adopt_online_economy_identity(std::string(31, 'a') + std::to_string(i)));
  }
  ASSERT_EQ(store_->data()["quarantined_gear_sales"].size(), 3u);
  EXPECT_EQ(store_->data()["quarantined_gear_sales"][0]["from_profile_id"], ACCOUNT_OWNER);
}

TEST_F(OnlineIdentity, InstallRefusalsChangeNothing) {
  const Record before = store_->snapshot();
  EXPECT_FALSE(store_->install_online_identity(Record{{"gold", 5}}, false));          // no owner
  EXPECT_FALSE(store_->install_online_identity(Record{{"device_id", 7}}, false));     // not text
  EXPECT_FALSE(store_->install_online_identity(Record::array(), false));
  EXPECT_EQ(store_->snapshot(), before);
  // The final save fails: the profile is as it was, the generation rose.
  const auto g = store_->economy_identity_generation();
  fail_saves(true);
  EXPECT_FALSE(store_->install_online_identity(server(ACCOUNT_OWNER), true));
  EXPECT_EQ(store_->snapshot(), before);
  // The generation is not rolled back with the profile, so an answer requested under the earlier
  // generation stays stale even though the install failed.
  EXPECT_GT(store_->economy_identity_generation(), g);
}

// Installs and replacements keep only the keys they write for the way back,
// the local inventory moved aside rather than copied: a failed save still
// puts every local item (and everything else) back as it was.
TEST_F(OnlineIdentity, AFailedSaveOfAnInstallOrAReplacementPutsTheLocalProfileBackWhole) {
  add_local();
  add_local("head");
  ASSERT_TRUE(store_->add_gold(12));
  const Record theirs = item();
  struct Case {
    const char* name;
    std::function<bool()> apply;
  };
  // The rows cover a change of owner and the same owner, with and without an inventory, because
  // each path overwrites a different set of keys that has to be put back.
  const Case cases[] = {
      {"install, replacing", [&] { return store_->install_online_identity(server(ACCOUNT_OWNER, Record{theirs}), true); }},
      {"install, adding", [&] { return store_->install_online_identity(server(DEVICE, Record{theirs}), false); }},
      {"install, no inventory", [&] { return store_->install_online_identity(Record{{"device_id", ACCOUNT_OWNER}}, true); }},
      {"replacement", [&] { return store_->replace_with_online_profile(server(DEVICE, Record{theirs})); }},
      {"merge", [&] { return store_->merge_online_profile(server(DEVICE, Record{theirs})); }},
  };
  for (const Case& c : cases) {
    // Taken anew for each case. As every case must restore the profile completely, the next one
    // starts from the same two items.
    const Record before = store_->snapshot();
    fail_saves(true);
    EXPECT_FALSE(c.apply()) << c.name;
    fail_saves(false);
    EXPECT_EQ(store_->snapshot(), before) << c.name;
    EXPECT_EQ(store_->inventory().size(), 2u) << c.name;
  }
  // And when the save holds, the replacement keeps the items earned here.
  ASSERT_TRUE(store_->replace_with_online_profile(server(DEVICE, Record{theirs})));
  // Two local items plus the server's one. The gold becomes the server's 40 and the 12 added here
  // is gone, since a replacement saves local items but not local gold.
  EXPECT_EQ(store_->inventory().size(), 3u);
  EXPECT_EQ(store_->gold(), 40);
}

// A sync answer's merge does not wait for the disk: a write that fails
// after it keeps the merged profile (every local item in it) in memory and is
// retried until the file holds it.
TEST_F(OnlineIdentity, AMergeSavedInTheBackgroundSurvivesAFailedWriteAndIsRetried) {
  const std::string mine = add_local();
  Record theirs = item();
  theirs["id"] = "from-the-service";
  fail_saves(true);
  // Returns true although the write is going to fail: the result says the merge was applied in
  // memory, not that it reached the disk. The -1 means the answer carries no generation, so its
  // owner must match.
  ASSERT_TRUE(store_->merge_online_profile_saving_in_background(server(DEVICE, Record{theirs}), -1));
  store_->wait_for_writes();
  EXPECT_TRUE(store_->save_status().failing);
  // The service's items come first and the local ones follow.
  EXPECT_EQ(inventory_ids(), (std::vector<std::string>{"from-the-service", mine}));
  EXPECT_EQ(store_->gold(), 40);
  fail_saves(false);
  // Moves the scripted clock past the retry delay. Without this the pump below would find no retry
  // due and the save would still be failing.
  clock_.advance_ms(10 * 60 * 1000);
  store_->pump();
  store_->wait_for_writes();
  EXPECT_FALSE(store_->save_status().failing);
  // A second store on the same directory sees only what the file holds, so it shows that the retry
  // wrote the merged profile and not an older one.
  ProfileStore again(clock_, dir_.path(), [] { return DEVICE; });
  again.load();
  EXPECT_FALSE(again.find_item("from-the-service").empty());
  EXPECT_FALSE(again.find_item(mine).empty());
  EXPECT_EQ(again.gold(), 40);
  // The gate still refuses before anything changes.
  EXPECT_FALSE(store_->merge_online_profile_saving_in_background(server(ACCOUNT_OWNER), -1));
}

TEST_F(OnlineIdentity, AdoptingInstallOfTheSameOwnerAppendsMissingItemsAndKeepsGold) {
  const std::string mine = add_local();
  ASSERT_TRUE(store_->add_gold(25));
  Record theirs = item("boots");
  // The server lists the local item as well as its own. The shared id must not be added twice, so
  // the result is two items and not three.
  Record inventory = Record::array({store_->find_item(mine), theirs});
  Record profile = server(DEVICE, inventory);
  profile["equipped"] = Record{{"0", {{"boots", theirs["id"]}}}, {"1", Record::object()}};
  profile["equipped_revision"] = 4;
  ASSERT_TRUE(store_->install_online_identity(profile, false));
  EXPECT_EQ(inventory_ids(), (std::vector<std::string>{mine, theirs["id"].get<std::string>()}));
  // With the same owner and no replacement, the local 25 stays and the server's 40 is ignored,
  // while the loadout and its revision are taken from the server.
  EXPECT_EQ(store_->gold(), 25);
  EXPECT_EQ(store_->data()["equipped"]["0"]["boots"], theirs["id"]);
  EXPECT_EQ(store_->data()["equipped_revision"], 4);
  EXPECT_TRUE(bool_or(store_->data(), "economy_auth_migrated", false));
  // One write at the end: the file has it.
  EXPECT_NE(file_text().find(theirs["id"].get<std::string>()), std::string::npos);
}

// A dirty loadout marks local changes the service has not taken yet. A replacing install discards
// them and clears the mark, because they belong to the previous owner.
TEST_F(OnlineIdentity, LoginReplacesEvenADirtyLoadout) {
  Record d = store_->snapshot();
  d["equipped_dirty"] = true;
  d["total_runs"] = 10;
  store_->restore(d);
  Record profile = server(ACCOUNT_OWNER);
  profile["equipped"] = Record{{"0", Record::object()}, {"1", Record::object()}};
  profile["total_runs"] = 7;
  profile["best_level"] = 0;
  profile["hero"] = 1;
  ASSERT_TRUE(store_->install_online_identity(profile, true));
  EXPECT_FALSE(store_->data()["equipped_dirty"].get<bool>());
  // The lower server count wins over the local 10, unlike in a merge, which keeps the higher one.
  EXPECT_EQ(store_->data()["total_runs"], 7);
  // The server sent 0, and the install raises it to the lowest level allowed, 1.
  EXPECT_EQ(store_->data()["best_level"], 1);
  EXPECT_EQ(store_->selected_hero(), 1);
  EXPECT_EQ(store_->gold(), 40);
  EXPECT_EQ(store_->economy_owner(), ACCOUNT_OWNER);
}

TEST_F(OnlineIdentity, ReleaseHandsTheProfileBackToTheDevice) {
  // Without an adoption: the generation rises and nothing is written.
  const auto g = store_->economy_identity_generation();
  fail_saves(true);
  store_->leave_online_economy_identity();
  EXPECT_EQ(store_->economy_identity_generation(), g + 1);
  // With the fault on, any attempt to save would show as failing, so a clean status proves that
  // nothing was written.
  EXPECT_FALSE(store_->save_status().failing);
  fail_saves(false);
  ASSERT_TRUE(store_->install_online_identity(server(ACCOUNT_OWNER, Record::array({item()})), true));
  const Record inventory = store_->inventory();
  const auto gold = store_->gold();
  store_->leave_online_economy_identity();
  EXPECT_EQ(store_->inventory(), inventory);
  EXPECT_EQ(store_->gold(), gold);
  EXPECT_EQ(store_->economy_owner(), DEVICE);
  // The fallback is true, so the flag has to be present and false; a missing key would fail the
  // check too.
  EXPECT_FALSE(bool_or(store_->data(), "economy_auth_migrated", true));
}

TEST_F(OnlineIdentity, GateTable) {
  ASSERT_TRUE(store_->install_online_identity(server(DEVICE), false));
  const auto g = store_->economy_identity_generation();
  struct Case {
    const char* name;
    Record profile;
    std::int64_t generation;
    bool applied;
  };
  // A generation, when given, must equal the current one. Without one (-1) the profile has to name
  // the current owner, compared without regard to case. The check itself leaves the generation
  // alone, so g stays valid for all rows.
  const Case cases[] = {
      {"stale generation", server(DEVICE), g - 1, false},
      {"current generation", server(DEVICE), g, true},
      {"no generation, owner named", server(DEVICE), -1, true},
      // A profile taken without a generation must say whose it is.
      {"no generation, no owner", Record{{"gold", 3}}, -1, false},
      {"generation, no owner", Record{{"gold", 3}}, g, true},
      {"another owner", server(ACCOUNT_OWNER), -1, false},
      {"owner in capitals", server("00112233445566778899AABBCCDDEEFF"), -1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(store_->_can_apply_online_boss_snapshot(c.profile, c.generation), c.applied) << c.name;
  EXPECT_FALSE(store_->merge_online_profile(Record{{"gold", 999}}, -1));
  EXPECT_NE(store_->gold(), 999);
}

TEST_F(OnlineIdentity, ArmedGuardWaitsForTheReceipt) {
  ASSERT_TRUE(store_->install_online_identity(server(DEVICE), false));
  // From here a merge must carry this receipt, or an answer made before the reward was booked
  // could overwrite it.
  ASSERT_TRUE(store_->require_boss_receipt(DEVICE, "receipt-1", "match-1"));
  const auto g = store_->economy_identity_generation();
  // Owner and generation both match, so the missing receipt is the only reason for the refusal.
  EXPECT_FALSE(store_->merge_online_profile(server(DEVICE), g));
  EXPECT_FALSE(store_->merge_online_profile(Record{{"gold", 1}}, g));
  Record with = server(DEVICE);
  with["boss_reward_receipts"] =
      Record::array({Record{{"id", "receipt-1"}, {"match_id", "match-1"}, {"profile_device_id", DEVICE}}});
  ASSERT_TRUE(store_->merge_online_profile(with, g));
  // The merge that brings the receipt also disarms the guard, so later answers need not repeat it.
  // The generation stays the same, as a merge does not change the owner.
  EXPECT_TRUE(store_->boss_receipt_guard().empty());
  EXPECT_EQ(store_->economy_identity_generation(), g);
  EXPECT_TRUE(store_->has_boss_reward_receipt("receipt-1", "match-1"));
}

TEST_F(OnlineIdentity, MergeKeepsCountersUpAndReplaceTakesTheServers) {
  ASSERT_TRUE(store_->install_online_identity(server(DEVICE), false));
  Record d = store_->snapshot();
  d["total_runs"] = 10;
  store_->restore(d);
  Record profile = server(DEVICE);
  profile["total_runs"] = 7;
  ASSERT_TRUE(store_->merge_online_profile(profile));
  // The merge keeps the larger of 10 and 7, so an answer older than the last runs cannot lower a
  // counter, while gold simply follows the service.
  EXPECT_EQ(store_->data()["total_runs"], 10);
  EXPECT_EQ(store_->gold(), 40);
  const auto g = store_->economy_identity_generation();
  ASSERT_TRUE(store_->replace_with_online_profile(profile));
  EXPECT_EQ(store_->data()["total_runs"], 7);
  // A replacement raises the generation even for the same owner, so answers requested before it
  // are refused afterwards.
  EXPECT_EQ(store_->economy_identity_generation(), g + 1);
}

// Items the service once listed follow it; items it never saw stay here.
TEST_F(OnlineIdentity, MergesNeverDropALocalItemTheServiceNeverSaw) {
  const Record shared = item("head");
  // The install records the shared item as known to the service, which later allows an answer
  // without it to remove it.
  ASSERT_TRUE(store_->install_online_identity(server(DEVICE, Record::array({shared})), false));
  const std::string earned = add_local("boots");  // a run while the sync was on its way
  // The service's answer no longer has the shared item (sold elsewhere) and never heard of the new one.
  ASSERT_TRUE(store_->merge_online_profile(server(DEVICE)));
  EXPECT_EQ(inventory_ids(), (std::vector<std::string>{earned}));
  // Once the service lists it, it is the service's to remove.
  ASSERT_TRUE(store_->merge_online_profile(server(DEVICE, Record::array({store_->find_item(earned)}))));
  ASSERT_TRUE(store_->merge_online_profile(server(DEVICE)));
  EXPECT_TRUE(inventory_ids().empty());
}

TEST_F(OnlineIdentity, GainsMadeWhileASignInWaitedSurviveTheReplacement) {
  const Record guest_item = item("head");
  ASSERT_TRUE(store_->install_online_identity(server(DEVICE, Record::array({guest_item})), false));
  // Added after the guest profile was installed, so the service has not listed it. That is what
  // separates it from the guest item, which belongs to the guest profile and must not move into
  // the account.
  const std::string earned = add_local("chest");
  Record account = server(ACCOUNT_OWNER, Record::array({item("weapon")}));
  ASSERT_TRUE(store_->install_online_identity(account, true));
  const auto ids = inventory_ids();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[1], earned);  // kept, after the account's items
  EXPECT_EQ(std::count(ids.begin(), ids.end(), guest_item["id"].get<std::string>()), 0);
}

TEST_F(OnlineIdentity, GuestArchive) {
  Record d = store_->snapshot();
  d["best_level"] = 5;
  d["longest_run"] = 30.0;
  store_->restore(d);
  // Level 5 and a run of 30.0 are still too little to count as progress. The added item below is
  // what makes the profile worth archiving.
  EXPECT_FALSE(store_->has_meaningful_guest_progress());
  fail_saves(true);
  EXPECT_TRUE(store_->archive_guest_profile_for_account_switch("Ada"));  // nothing to write
  fail_saves(false);
  add_local();
  // Repeated calls are not merged into one entry: four archives are made and three kept. The name
  // is stored trimmed and in lower case.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(store_->archive_guest_profile_for_account_switch("  Ada "));
  const Record& archives = store_->data()["guest_profile_archives"];
  ASSERT_EQ(archives.size(), 3u);
  EXPECT_EQ(archives[0]["account_username"], "ada");
  EXPECT_EQ(archives[0]["reason"], "existing_account_login");
  // An archived profile leaves out the archive list, otherwise each copy would contain the earlier
  // ones and the file would grow with every switch.
  EXPECT_FALSE(archives[2]["profile"].contains("guest_profile_archives"));
}

}  // namespace
