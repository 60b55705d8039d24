// The economy between two real game processes, each with its own user
// folder, through one real service: one armory lists an item, the other
// buys it; one offers a direct trade, the other accepts; both armories show
// the result, and again after each game is started anew on its folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/game_process.h"
#include "common/service_process.h"
#include "common/temp_dir.h"
#include "loot/vorn_gear_sale_value.h"
#include "loot/vorn_item_factory.h"

namespace {

using vg::Record;
using vg::test::find_op;
using vg::test::GameProcess;
using vg::test::ServiceProcess;
using vg::test::TempDir;

// Taking a Record by value lets callers write a command as a braced list of key and value pairs;
// each becomes one text entry of a process's script.
std::string op(Record command) { return vg::dump_record(command); }

// The item the script's "gear_add" makes for a seed.
Record gear(std::int64_t seed) {
  // The id is left as generated, since this copy is used only to work out a price. It must keep
  // the same arguments as the script's item, or the expected gold would no longer match.
  vg::VornItemFactory factory{seed};
  return factory.generate_item_for_source("frostfrog", 3, "normal", "", "revorad", "weapon");
}

// The armory lists items by id, so the id is wrapped in a Record to compare like with like.
bool holds(const Record& armory, const std::string& id) {
  const Record& items = armory["items"];
  return std::find(items.begin(), items.end(), Record(id)) != items.end();
}

// The armory a process printed last.
Record last_armory(const std::vector<Record>& lines) {
  // No break in the loop: a later armory replaces an earlier one. Without an armory line the
  // result is an empty Record.
  Record out;
  for (const auto& l : lines)
    if (vg::string_or(l, "op", "") == "armory") out = l["armory"];
  return out;
}

}  // namespace

TEST(EconomyTwoProcesses, OneArmoryListsTheOtherBuysAndATradeIsAcceptedAndBothHoldItAfterReload) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  GameProcess ada, bob;
  // A folder both processes can reach, used to keep them in step. The "bob_device" file carries
  // the device id Ada's offer is addressed to; the other three only signal that a step is done.
  TempDir shared{false};
  const std::string bob_device = (shared.path() / "bob_device").string();
  const std::string listed = (shared.path() / "ada_listed").string();
  const std::string offered = (shared.path() / "ada_offered").string();
  const std::string bob_done = (shared.path() / "bob_done").string();
  // Seed 3 is the seed of "b-gold" in Bob's script, so the test knows the sale's proceeds without
  // asking the process.
  const std::int64_t value = vg::VornGearSaleValue::sale_value(gear(3));
  ASSERT_GT(value, 0);
  const std::int64_t price = std::min<std::int64_t>(value, 5);

  // Each finds its gear before going online: the first sync uploads it.
  bob.start(service.base_url(),
            {op({{"op", "gear_add"}, {"id", "b-gold"}, {"seed", 3}}),
             op({{"op", "gear_add"}, {"id", "b-spare"}, {"seed", 4}}), op({{"op", "guest"}}),
             op({{"op", "register"}, {"username", "bob_eco"}, {"password", "bob-password"}}),
             op({{"op", "economy_synced"}}), op({{"op", "gear_sell"}, {"item", "b-gold"}}),
             op({{"op", "share_device"}, {"path", bob_device}}),
             op({{"op", "wait_file"}, {"path", listed}, {"timeout_s", 60}}),
             op({{"op", "auction_buy"}, {"item", "a-sword"}}),
             op({{"op", "wait_file"}, {"path", offered}, {"timeout_s", 60}}),
             op({{"op", "trade_accept"}, {"item", "a-gift"}}), op({{"op", "armory"}}),
             op({{"op", "touch_file"}, {"path", bob_done}})});
  // The two scripts interlock. Ada prints her armory before touching `listed`, because Bob buys as
  // soon as that file appears and the lock would be gone. Bob touches `bob_done` only after
  // accepting, so Ada's last fetch and armory show the finished trade. Bob's script must already
  // be running, since Ada's offer needs the device file he shares.
  ada.start(service.base_url(),
            {op({{"op", "gear_add"}, {"id", "a-sword"}, {"seed", 1}}),
             op({{"op", "gear_add"}, {"id", "a-gift"}, {"seed", 2}}), op({{"op", "guest"}}),
             op({{"op", "register"}, {"username", "ada_eco"}, {"password", "ada-password"}}),
             op({{"op", "economy_synced"}}), op({{"op", "auction_sell"}, {"item", "a-sword"}, {"price", price}}),
             op({{"op", "armory"}}), op({{"op", "touch_file"}, {"path", listed}}),
             op({{"op", "trade_offer"}, {"item", "a-gift"}, {"requested", "b-spare"}, {"to_file", bob_device}}),
             op({{"op", "touch_file"}, {"path", offered}}),
             op({{"op", "wait_file"}, {"path", bob_done}, {"timeout_s", 60}}), op({{"op", "economy_fetch"}}),
             op({{"op", "armory"}})});
  ada.wait(std::chrono::seconds(120));
  bob.wait(std::chrono::seconds(120));
  // Checked before any output is read, so a script that failed is reported with its own text.
  ASSERT_EQ(ada.code, 0) << ada.text();
  ASSERT_EQ(bob.code, 0) << bob.text();

  // Kept in named variables because find_op returns pointers into these lines, which are used
  // further down.
  const auto a = ada.lines();
  const auto b = bob.lines();
  // While listed, the item is locked in the seller's armory.
  const Record* while_listed = find_op(a, "armory");
  ASSERT_TRUE(while_listed);
  EXPECT_EQ((*while_listed)["armory"]["locks"]["a-sword"]["kind"], "auction") << while_listed->dump();
  const Record* bought = find_op(b, "auction_buy");
  ASSERT_TRUE(bought);
  EXPECT_EQ((*bought)["message"], "Auction purchase complete.");
  // Both players registered, so the listing carries the account's user name.
  EXPECT_EQ((*bought)["listing"]["seller_name"], "ada_eco") << bought->dump();
  const Record* accepted = find_op(b, "trade_accept");
  ASSERT_TRUE(accepted);
  EXPECT_EQ((*accepted)["message"], "Trade completed.");

  const Record ada_now = last_armory(a);
  const Record bob_now = last_armory(b);
  EXPECT_FALSE(holds(ada_now, "a-sword")) << ada_now.dump();
  EXPECT_FALSE(holds(ada_now, "a-gift")) << ada_now.dump();
  // The trade is a swap: "b-spare" comes to Ada for "a-gift", and no gold moves with it.
  EXPECT_TRUE(holds(ada_now, "b-spare")) << ada_now.dump();
  EXPECT_EQ(ada_now["gold"], price);
  // The finished auction and the finished trade must both have released their locks.
  EXPECT_TRUE(ada_now["locks"].empty()) << ada_now.dump();
  EXPECT_TRUE(holds(bob_now, "a-sword")) << bob_now.dump();
  EXPECT_TRUE(holds(bob_now, "a-gift")) << bob_now.dump();
  EXPECT_FALSE(holds(bob_now, "b-spare")) << bob_now.dump();
  EXPECT_FALSE(holds(bob_now, "b-gold")) << bob_now.dump();
  // With a sale value of 12 and a price of 5, Bob ends with 7 and Ada with 5.
  EXPECT_EQ(bob_now["gold"], value - price);

  // Each game started anew on its folder: the armory from the file, then after a sync.
  for (GameProcess* game : {&ada, &bob})
    game->start(service.base_url(), {op({{"op", "armory"}}), op({{"op", "online"}}), op({{"op", "economy_fetch"}}), op({{"op", "armory"}})});
  ada.wait(std::chrono::seconds(60));
  bob.wait(std::chrono::seconds(60));
  ASSERT_EQ(ada.code, 0) << ada.text();
  ASSERT_EQ(bob.code, 0) << bob.text();
  const auto a2 = ada.lines();
  const auto b2 = bob.lines();
  // The first armory is printed before the script goes online, so it shows what the folder alone
  // held; the last one follows the fetch.
  const Record* ada_loaded = find_op(a2, "armory");
  const Record* bob_loaded = find_op(b2, "armory");
  ASSERT_TRUE(ada_loaded && bob_loaded);
  // Both states must pass the same checks: the first shows that the result was saved, the second
  // that syncing with the service doesn't undo it, for instance by bringing back a traded item or
  // paying again.
  for (const Record& armory : {(*ada_loaded)["armory"], last_armory(a2)}) {
    EXPECT_FALSE(holds(armory, "a-sword")) << armory.dump();
    EXPECT_FALSE(holds(armory, "a-gift")) << armory.dump();
    EXPECT_TRUE(holds(armory, "b-spare")) << armory.dump();
    EXPECT_EQ(armory["gold"], price);
  }
  // The same pair of checks from the buyer's side, where the swap has to appear mirrored.
  for (const Record& armory : {(*bob_loaded)["armory"], last_armory(b2)}) {
    EXPECT_TRUE(holds(armory, "a-sword")) << armory.dump();
    EXPECT_TRUE(holds(armory, "a-gift")) << armory.dump();
    EXPECT_FALSE(holds(armory, "b-spare")) << armory.dump();
    EXPECT_EQ(armory["gold"], value - price);
  }
}
