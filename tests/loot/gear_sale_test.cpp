// Local gear sales with receipts, durable sale requests, acknowledgements and
// item locks, and a sale that survives being killed at any moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "common/temp_dir.h"
#include "loot/loot_fixture.h"
#include "loot/profile_store.h"
#include "loot/vorn_gear_sale_value.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"
#include "platform/core/pcg32.h"

using namespace vg;
using Step = AtomicStep;

namespace {

// Each store in these tests, the child's and the reopened ones included, gets this same id from
// its callback.
const std::string DEVICE = "00112233445566778899aabbccddeeff";
// Both ids are 21 characters long. The store refuses one of 15 characters, and one with a blank
// inside, so any new id here must be long enough and unbroken.
const std::string REQ_A = "sale-request-aaaaaaaa";
const std::string REQ_B = "sale-request-bbbbbbbb";

// Each test starts from a new folder holding four unequipped items. They are ids_[0] weapon,
// ids_[1] head, ids_[2] chest and ids_[3] boots, and the tests pick items by that position.
class GearSale : public ::testing::Test {
 protected:
  void SetUp() override {
    test::install_fixture_catalog();
    store_ = std::make_unique<ProfileStore>(clock_, dir_.path(), [] { return DEVICE; });
    store_->load();
    for (const char* slot : {"weapon", "head", "chest", "boots"}) {
      // Hero and slot are forced so that kind 0 can equip the items and the positions in ids_ stay
      // fixed.
      Record item = factory_.generate_item_for_source("frostfrog", 3, "normal", "", "revorad", slot);
      ASSERT_TRUE(store_->add_item(item));
      ids_.push_back(item["id"].get<std::string>());
    }
  }
  // Must be called before the sale. Afterwards find_item gives an empty record, which the formula
  // still prices, as a level 1 common item worth 8.
  std::int64_t value_of(const std::string& id) const {
    return VornGearSaleValue::sale_value(store_->find_item(id));
  }
  // Writes the lock straight into the profile data, so a test can set one up without going through
  // the store's own checks on kind, reference and ownership.
  void lock(const std::string& id, const char* kind, const char* ref) {
    Record d = store_->snapshot();
    d["economy_item_locks"][id] = Record{{"kind", kind}, {"reference_id", ref}};
    store_->restore(d);
  }

  // Declared before store_, as is the folder, so both are destroyed after the store that was built
  // with them.
  ScriptedClock clock_;
  test::TempDir dir_{false};
  VornItemFactory factory_{77};
  std::unique_ptr<ProfileStore> store_;
  std::vector<std::string> ids_;
};

// Follows one sale through the reply, the live profile, the receipt, a repeated request and a
// second store that reads the same folder.
TEST_F(GearSale, LocalSaleMovesTheItemIntoAReceiptAndGoldOnce) {
  const std::string id = ids_[1];
  // The head piece is sold because nothing has equipped or locked it.
  const std::int64_t value = value_of(id);
  const std::int64_t earned = store_->data()["gold_earned_total"].get<std::int64_t>();
  Record d = store_->snapshot();
  // Plants an open request for the same item under another id, to show that a completed sale
  // clears it as well.
  d["gear_sale_requests"][id] = Record{{"item_id", id}, {"request_id", REQ_B}, {"created_at", 1}};
  store_->restore(d);

  // Blanks around the id are trimmed: the reply and the receipt both use the bare REQ_A, and the
  // repeat below, sent without blanks, still matches.
  const Record sold = store_->sell_gear_local(id, "  " + REQ_A + " ");
  ASSERT_EQ(sold["ok"], true) << sold.dump();
  EXPECT_EQ(sold["request_id"], REQ_A);
  EXPECT_EQ(sold["sale_value"], value);
  EXPECT_EQ(sold["idempotent"], false);
  EXPECT_EQ(sold["profile"]["gold"], value);
  EXPECT_TRUE(store_->find_item(id).empty());
  EXPECT_EQ(store_->gold(), value);
  // Sale gold raises the balance but not the lifetime total of gold earned.
  EXPECT_EQ(store_->data()["gold_earned_total"], earned);
  EXPECT_EQ(store_->online_gear_sale_request(id), "");  // the sale state pass drops it
  const Record& receipt = store_->data()["gear_sale_receipts"][REQ_A];
  EXPECT_EQ(receipt["status"], "pending_sync");
  // The receipt keeps the item itself, not just its id. That copy is what a later rejection can
  // put back into the inventory.
  EXPECT_EQ(receipt["item"]["id"], id);
  EXPECT_EQ(receipt["sold_at"], clock_.unix_ms());

  // The same request again answers the first result and adds nothing.
  const Record again = store_->sell_gear_local(id, REQ_A);
  EXPECT_EQ(again["ok"], true);
  EXPECT_EQ(again["idempotent"], true);
  // The item is gone by now, so the amount cannot be worked out from the inventory; the repeat
  // reports the value of the first sale.
  EXPECT_EQ(again["sale_value"], value);
  EXPECT_EQ(store_->gold(), value);

  // And it is on the disk.
  ProfileStore reread(clock_, dir_.path(), [] { return DEVICE; });
  reread.load();
  EXPECT_EQ(reread.gold(), value);
  EXPECT_TRUE(reread.find_item(id).empty());
  // Fatal, because the next line indexes the first entry.
  ASSERT_EQ(reread.pending_gear_sales().size(), 1u);
  EXPECT_EQ(reread.pending_gear_sales()[0]["request_id"], REQ_A);
}

// Sets up one item for each ground of refusal, then compares the whole profile before and after
// each attempt, so that even a stray receipt or request would show.
TEST_F(GearSale, RefusedSalesChangeNothing) {
  ASSERT_TRUE(store_->equip_item(ids_[0], 0));
  lock(ids_[2], "auction", "listing-1");
  lock(ids_[3], "trade", "trade-1");
  // Uses up REQ_A on ids_[1], which the last case needs in order to offer that id for a different
  // item.
  ASSERT_EQ(store_->sell_gear_local(ids_[1], REQ_A)["ok"], true);
  struct Case {
    const char* what;
    std::string item;
    std::string request;
    const char* reason;
  } cases[] = {
      {"equipped", ids_[0], REQ_B, "Equipped items cannot be sold."},
      {"auction", ids_[2], REQ_B, "Auction-listed items cannot be sold."},
      {"trade", ids_[3], REQ_B, "Trade-offered items cannot be sold."},
      {"missing", "itm-nothing", REQ_B, "Item not found in inventory."},
      {"short id", ids_[2], "abcdefghijklmno", "Invalid sale request ID."},
      {"blank inside", ids_[2], "abcdefgh ijklmnop", "Invalid sale request ID."},
      {"id of another sale", ids_[3], REQ_A, "Sale request ID was already used for another item."},
  };
  // The cases also fix the order of the checks. "short id" and "blank inside" use the
  // auction-locked item and "id of another sale" the trade-locked one, yet each is answered with
  // the id problem, so the request id is judged before the locks.
  for (const Case& c : cases) {
    const Record before = store_->snapshot();
    const Record r = store_->sell_gear_local(c.item, c.request);
    EXPECT_EQ(r["ok"], false) << c.what;
    EXPECT_EQ(r["reason"], c.reason) << c.what;
    EXPECT_EQ(store_->data(), before) << c.what;
  }
  // A save that fails restores everything.
  lock(ids_[2], "auction", "x");
  // Without a reference the lock goes whatever its reference was, here "x". The item is then free
  // to sell, so the attempt below gets as far as the save.
  store_->clear_economy_item_lock(ids_[2]);
  const Record before = store_->snapshot();
  // The hook makes a step fail by returning true. The sale has to be undone in memory, not merely
  // reported as failed.
  store_->set_fault_hook([](Step s) { return s == Step::WriteTemp; });
  const Record r = store_->sell_gear_local(ids_[2], REQ_B);
  // Must be cleared, or later saves in the test would fail as well.
  store_->set_fault_hook({});
  EXPECT_EQ(r["reason"], "The sale could not be saved safely. Nothing was changed.");
  EXPECT_EQ(store_->data(), before);
}

TEST_F(GearSale, FiftyPendingSalesHoldFurtherSalesButNotRepeats) {
  Record d = store_->snapshot();
  for (int i = 0; i < 50; ++i) {
    // The number is offset by 1000, so entry 7 becomes "pending-request-1007" with the item
    // "gone-7", the pair repeated below.
    const std::string req = "pending-request-" + std::to_string(1000 + i);
    d["gear_sale_receipts"][req] = Record{{"request_id", req},   {"item_id", "gone-" + std::to_string(i)},
                                          {"sale_value", 3},     {"status", "pending_sync"},
                                          {"sold_at", i},        {"item", {{"id", "gone-" + std::to_string(i)}}}};
  }
  store_->restore(d);
  // Fifty receipts that still await sync block a new sale, although this item and id are otherwise
  // fine.
  EXPECT_EQ(store_->sell_gear_local(ids_[1], REQ_A)["reason"], "Reconnect before selling more gear.");
  // "gone-7" is not in the inventory and the limit is reached, yet the repeat succeeds: a known
  // request id is answered from its receipt before either is considered. A client that lost the
  // first reply can therefore still ask again.
  const Record repeat = store_->sell_gear_local("gone-7", "pending-request-1007");
  EXPECT_EQ(repeat["ok"], true);
  EXPECT_EQ(repeat["idempotent"], true);
  EXPECT_EQ(store_->pending_gear_sales().size(), 50u);
}

TEST_F(GearSale, AcknowledgementsSettleReceiptsAndRejectionsGiveTheItemBackOnce) {
  // Both values are read now because the sales below remove the items.
  const std::int64_t v1 = value_of(ids_[1]);
  const std::int64_t v2 = value_of(ids_[2]);
  ASSERT_EQ(store_->sell_gear_local(ids_[1], REQ_A)["ok"], true);
  ASSERT_EQ(store_->sell_gear_local(ids_[2], REQ_B)["ok"], true);
  ASSERT_EQ(store_->gold(), v1 + v2);
  // An answer has to match both the request id and the item id. The second entry names REQ_B with
  // the wrong item and is ignored, so that receipt stays pending.
  store_->acknowledge_gear_sales(Record{
      {{"request_id", REQ_A}, {"item_id", ids_[1]}, {"ok", true}},
      {{"request_id", REQ_B}, {"item_id", "another"}, {"ok", false}, {"status", "rejected"}},  // not this sale
  });
  EXPECT_EQ(store_->data()["gear_sale_receipts"][REQ_A]["status"], "synced");
  EXPECT_EQ(store_->data()["gear_sale_receipts"][REQ_B]["status"], "pending_sync");

  // Rejected before any profile came: the item returns and the gold goes back, once.
  const Record reject{{{"request_id", REQ_B}, {"item_id", ids_[2]}, {"ok", true}, {"status", "rejected"}, {"reason", "no"}}};
  // This answer carries ok as true together with the status "rejected"; the status decides.
  store_->acknowledge_gear_sales(reject);
  // A second delivery of the same rejection must neither take the gold again nor add a second copy
  // of the item.
  store_->acknowledge_gear_sales(reject);
  EXPECT_EQ(store_->gold(), v1);
  EXPECT_EQ(store_->data()["gear_sale_receipts"][REQ_B]["server_reason"], "no");
  int copies = 0;
  // Counts by hand, since a lookup by id would find an item just as well if there were two of it.
  for (const Record& item : store_->inventory()) copies += item["id"] == ids_[2];
  EXPECT_EQ(copies, 1);
  EXPECT_TRUE(store_->pending_gear_sales().empty());

  // With the service's profile applied, the gold is left to that profile.
  const std::string req_c = "sale-request-cccccccc";
  ASSERT_EQ(store_->sell_gear_local(ids_[3], req_c)["ok"], true);
  const std::int64_t gold = store_->gold();
  // Having ok as false and no status is also a rejection. The flag at the end says that the
  // service's profile was applied, so the item comes back while the local gold is left untouched.
  store_->acknowledge_gear_sales(Record{{{"request_id", req_c}, {"item_id", ids_[3]}, {"ok", false}}}, true);
  EXPECT_EQ(store_->gold(), gold);
  EXPECT_FALSE(store_->find_item(ids_[3]).empty());
}

// A reservation ties one request id to one item on disk before the sale is tried, so that a retry
// after a lost reply uses the same id and cannot be credited twice.
TEST_F(GearSale, DurableRequestsReserveOneIdPerItem) {
  const Record first = store_->begin_online_gear_sale_request(ids_[1], REQ_A);
  EXPECT_EQ(first, (Record{{"ok", true}, {"item_id", ids_[1]}, {"request_id", REQ_A}, {"idempotent", false}}));
  // With all save steps failing, a repeat that tried to write would be refused. Its success shows
  // that an existing reservation is answered without a save.
  store_->set_fault_hook([](Step) { return true; });  // a repeat does not save
  EXPECT_EQ(store_->begin_online_gear_sale_request(ids_[1], REQ_A)["idempotent"], true);
  store_->set_fault_hook({});
  const Record other = store_->begin_online_gear_sale_request(ids_[1], REQ_B);
  EXPECT_EQ(other["reason"], "This item already has a pending sale request.");
  // The refusal hands back the id already reserved, so the caller can go on with that one.
  EXPECT_EQ(other["request_id"], REQ_A);
  EXPECT_EQ(store_->begin_online_gear_sale_request("itm-none", REQ_B)["reason"], "Invalid gear sale request.");
  EXPECT_EQ(store_->begin_online_gear_sale_request(ids_[2], "short")["reason"], "Invalid gear sale request.");
  // Fails the later step of putting the new file in place, where the sale test above failed the
  // writing of the temporary one.
  store_->set_fault_hook([](Step s) { return s == Step::Replace; });
  EXPECT_EQ(store_->begin_online_gear_sale_request(ids_[2], REQ_B)["reason"],
            "The retry-safe sale request could not be saved.");
  store_->set_fault_hook({});
  // The failed reservation is gone from memory too; keeping it would promise a retry that a
  // restart forgets.
  EXPECT_EQ(store_->online_gear_sale_request(ids_[2]), "");

  // Completion must name the reserved id, so a late answer for another request cannot release this
  // one.
  store_->complete_online_gear_sale_request(ids_[1], REQ_B);  // another id: kept
  EXPECT_EQ(store_->online_gear_sale_request(ids_[1]), REQ_A);
  store_->complete_online_gear_sale_request(ids_[1], REQ_A);
  EXPECT_EQ(store_->online_gear_sale_request(ids_[1]), "");
}

TEST_F(GearSale, LocksAreSetClearedAndReconciledByKindAndReference) {
  // Three locks that must not be stored, each for its own reason: an item not owned, an empty
  // reference and an unknown kind.
  store_->set_economy_item_lock("itm-none", "auction", "L1");
  store_->set_economy_item_lock(ids_[0], "auction", "");
  store_->set_economy_item_lock(ids_[0], "gift", "L1");
  EXPECT_TRUE(store_->data()["economy_item_locks"].empty());

  store_->set_economy_item_lock(ids_[0], "auction", "L1");
  store_->set_economy_item_lock(ids_[1], "auction", "L2");
  store_->set_economy_item_lock(ids_[2], "trade", "T1");
  // Shares the reference T1 with the lock above but has another kind. It blocks a sale with the
  // same words as "trade", and it blocks equipping too.
  store_->set_economy_item_lock(ids_[3], "friend_trade", "T1");
  EXPECT_FALSE(store_->equip_item(ids_[3], 0));
  EXPECT_EQ(store_->gear_sale_block_reason(ids_[3]), "Trade-offered items cannot be sold.");

  store_->clear_economy_item_lock(ids_[0], "L9");  // another listing: kept
  EXPECT_TRUE(store_->data()["economy_item_locks"].contains(ids_[0]));
  // The list holds the references that are still live. L1 is not in it, so that lock is dropped,
  // while L2 stays; the blank entry matches nothing.
  store_->reconcile_economy_locks("auction", Record{"L2", ""});
  EXPECT_FALSE(store_->data()["economy_item_locks"].contains(ids_[0]));
  EXPECT_TRUE(store_->data()["economy_item_locks"].contains(ids_[1]));
  // An empty list means that no auction is live and clears the remaining auction lock, leaving the
  // other kinds alone.
  store_->reconcile_economy_locks("auction", Record::array());
  EXPECT_FALSE(store_->data()["economy_item_locks"].contains(ids_[1]));
  EXPECT_TRUE(store_->data()["economy_item_locks"].contains(ids_[2]));  // trade locks stay
  // Goes by reference whatever the kind, so the "trade" and the "friend_trade" lock on T1 vanish
  // together.
  store_->clear_economy_locks_for_reference("T1");
  EXPECT_TRUE(store_->data()["economy_item_locks"].empty());
  EXPECT_TRUE(store_->equip_item(ids_[3], 0));
}

// ---- killed between the reserved request and the receipt ----

constexpr int KILL_RUNS = 100;
// Must stay at ten or below, because the child reports each item as one digit character and the
// parent turns it back into an index.
constexpr int ITEMS = 6;

// Depends on nothing but run and item, so child and parent build the same id without talking. The
// tail makes it long enough: "kill-0-sale-0" alone has 13 characters, fewer than the 15 that the
// store already refuses.
std::string request_for(int run, int k) { return "kill-" + std::to_string(run) + "-sale-" + std::to_string(k) + "-xxxx"; }

// The child reserves each item's request durably, then sells it, telling the
// parent each sale the store acknowledged.
[[noreturn]] void selling_child(const std::filesystem::path& folder, int run, const std::vector<std::string>& ids,
                                int out) {
  SystemClock clock;
  ProfileStore store(clock, folder, [] { return DEVICE; });
  store.load();
  for (int k = 0; k < ITEMS; ++k) {
    // Leaves through _exit so that the forked copy runs no gtest or static cleanup. Codes 3, 4 and
    // 5 tell a broken pipe, a refused reservation and a refused sale apart, and the parent accepts
    // none of them.
    if (!store.begin_online_gear_sale_request(ids[k], request_for(run, k))["ok"].get<bool>()) ::_exit(4);
    if (!store.sell_gear_local(ids[k], request_for(run, k))["ok"].get<bool>()) ::_exit(5);
    const char c = static_cast<char>('0' + k);
    // Sent only after the sale returned ok. A kill between the two leaves a sale that is on disk
    // but was not reported, which the parent must cope with.
    if (::write(out, &c, 1) != 1) ::_exit(3);
  }
  ::_exit(0);
}

// Each run fills a profile, forks a child that sells it, kills the child after a random delay,
// then reopens the folder and repeats all the sales. Whatever the moment of the kill, the gold
// must end at the sum of the item values.
TEST(GearSaleCrash, KilledAnywhereTheRepeatedSaleCreditsGoldExactlyOnce) {
  test::install_fixture_catalog();
  // A fixed seed repeats the same delays, though the point a child has reached by then still
  // depends on the machine.
  Pcg32 rng(1230);
  VornItemFactory factory(99);
  int killed = 0;
  for (int run = 0; run < KILL_RUNS; ++run) {
    test::TempDir folder{false};
    std::vector<std::string> ids;
    std::int64_t expected_gold = 0;
    {
      // The inner block destroys this store before the fork, so parent and child do not both hold
      // one on the same folder.
      ScriptedClock clock;
      ProfileStore first(clock, folder.path(), [] { return DEVICE; });
      first.load();
      for (int attempt = 0; static_cast<int>(ids.size()) < ITEMS; ++attempt) {
        // Bounds the loop, which otherwise would not end if no item could be generated or added.
        ASSERT_LT(attempt, 100) << "the catalogue gives no items";
        Record item = factory.generate_item_for_source("frostfrog", 2, "normal");
        if (item.empty() || !first.add_item(item)) continue;
        ids.push_back(item["id"].get<std::string>());
        expected_gold += VornGearSaleValue::sale_value(item);
      }
      ASSERT_TRUE(first.save());
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      // Does not return, so the child cannot fall through into the parent's half of the loop.
      selling_child(folder.path(), run, ids, fds[1]);
    }
    ::close(fds[1]);
    // Between 0 and 60 ms, which spreads the kills from before the first reservation to after the
    // last sale.
    std::this_thread::sleep_for(std::chrono::microseconds(rng.range_int(0, 60000)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Either the kill landed or the child had already finished all its sales. Any other exit code
    // is a fault in the child's own store.
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "run " << run;
    if (WIFSIGNALED(status)) ++killed;
    std::string told;
    char buf[16];
    // Bytes sent before the kill are still in the pipe. The loop ends when no writer is left,
    // which is why the parent closed its own write end first.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) told.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);

    // A fresh start: every sale the child was told about holds, and the
    // player's repeat of each sale, with the id the item reserved (or the one
    // the client would make again), credits the rest once.
    ScriptedClock clock;
    ProfileStore store(clock, folder.path(), [] { return DEVICE; });
    store.load();
    // A digit in the pipe means the store had acknowledged that sale, so the item must not be back
    // after the restart.
    for (char c : told) ASSERT_TRUE(store.find_item(ids[c - '0']).empty()) << "run " << run << ": sale lost";
    for (int k = 0; k < ITEMS; ++k) {
      // Covers all stopping points. Killed after the reservation, the stored id is used. Killed
      // before it, or after the sale had cleared it, the rebuilt id is the same one, and a
      // finished sale then answers as a repeat without paying again.
      std::string request = store.online_gear_sale_request(ids[k]);
      if (request.empty()) request = request_for(run, k);
      ASSERT_EQ(store.sell_gear_local(ids[k], request)["ok"], true) << "run " << run << " item " << k;
    }
    ASSERT_EQ(store.gold(), expected_gold) << "run " << run;
    ASSERT_TRUE(store.inventory().empty()) << "run " << run;
    // One receipt for each item, so no sale was recorded under two ids.
    ASSERT_EQ(store.data()["gear_sale_receipts"].size(), static_cast<std::size_t>(ITEMS)) << "run " << run;
    // Lets pending writes finish before the folder is removed at the end of the run.
    store.wait_for_writes();
  }
  // At least 20 of the 100 children must really have been killed; if nearly all finished first,
  // the run would prove nothing about interruption.
  EXPECT_GE(killed, KILL_RUNS / 5);
}

}  // namespace
