// The two-press vendor sale of the armory: the local value at once, the live
// value when the selection rests, arming, confirming, the offline sale, and
// every way the service's previews and answers can come back.
#include <gtest/gtest.h>

#include "armory/armory_fixture.h"
#include "loot/vorn_gear_sale_value.h"

namespace vg {
namespace {

// Three banked pieces under an open armory, in a fixed order the cases count on: ids[0] and ids[1]
// are weapons, ids[2] is boots. With identity false the client's economy calls run the real local
// code; with it true they are only recorded, and a case emits the answer itself.
struct SaleGame : ArmoryGame {
  SaleGame(bool identity, bool usable) {
    // Both flags and the items are set before open(), so the screen is first shown with them in
    // place.
    online->online_identity = identity;
    online->usable = usable;
    for (int i = 0; i < 3; ++i) ids.push_back(add_item("revorad", i == 2 ? "boots" : "weapon"));
    open();
  }
  void select(const std::string& id) {
    // Calls the screen's press handler directly, with no pointer or focus involved; the frame lets
    // the screen settle before the button is read.
    armory()._on_armory_item_pressed(id);
    frame();
  }
  // Emits the signal itself, so the handler runs even while the button is disabled, and no frame
  // passes afterwards.
  void press_sell() { find<Button>("ArmorySellButton")->pressed.emit(); }
  std::string button() const { return text("ArmorySellButton"); }
  bool button_enabled() const { return !find<Button>("ArmorySellButton")->is_disabled(); }
  std::string status() const { return text("ArmorySellStatus"); }
  // Works the price out from the item as the profile holds it now, so it has to be called while
  // the item is still there. After a sale, use a value saved earlier.
  std::string gold(const std::string& id) const {
    return std::to_string(VornGearSaleValue::sale_value(profile().find_item(id))) + " GOLD";
  }
  Record preview(const std::string& id, bool ok, bool can_sell, const std::string& reason, std::int64_t value = 77) {
    return Record{{"ok", ok}, {"can_sell", can_sell}, {"reason", reason}, {"item_id", id}, {"sale_value", value}};
  }
  std::vector<std::string> ids;
};

TEST(ArmorySale, OfflineTwoPressesSellAtTheLocalValueAndMoveTheSelection) {
  SaleGame g(false, false);
  const std::string id = g.ids[0];
  // Saved before the sale, because the item can no longer be looked up once it is sold.
  const std::int64_t value = VornGearSaleValue::sale_value(g.profile().find_item(id));
  g.select(id);
  EXPECT_EQ(g.button(), "SELL FOR " + g.gold(id));
  EXPECT_TRUE(g.button_enabled());
  EXPECT_EQ(g.status(), "Sale value is fixed by rarity, item level and affixes.");
  g.press_sell();
  EXPECT_EQ(g.button(), "CONFIRM SALE \u2022 " + g.gold(id));
  EXPECT_EQ(g.status(), "Tap again to sell permanently. This cannot be undone.");
  EXPECT_EQ(g.armory().armory_sell_armed_item_id, id);
  // The first press only arms: the item is still in the profile.
  EXPECT_FALSE(g.profile().find_item(id).empty());
  g.press_sell();
  g.frame();
  EXPECT_TRUE(g.profile().find_item(id).empty());
  // Equal to the value alone because the fresh profile starts with no gold.
  EXPECT_EQ(g.profile().gold(), value);
  // The screen's own line is followed, in the same frame, by the economy's message.
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Gear sold for " + std::to_string(value) + " gold.");
  EXPECT_EQ(g.armory().armory_selected_item_id, g.ids[1]);
  EXPECT_EQ(g.bag(id), nullptr);
  EXPECT_EQ(g.find<Label>("GoldLabel")->text(), "G  " + std::to_string(value));
  // Durable: the sale is on the disk with its receipt.
  ProfileStore reread(g.clock, g.dir, [] { return std::string("00112233445566778899aabbccddeeff"); });
  // A second store on the same directory sees only what was written to disk, not the running
  // game's memory.
  reread.load();
  EXPECT_EQ(reread.gold(), value);
  EXPECT_EQ(reread.pending_gear_sales().size(), 1u);
}

TEST(ArmorySale, SellingTheLastBagItemLeavesNothingSelected) {
  SaleGame g(false, false);
  // These two sales go straight to the profile, past the screen, so the armory is opened again to
  // rebuild its bag with the one item left.
  ASSERT_EQ(g.profile().sell_gear_local(g.ids[1])["ok"], true);
  ASSERT_EQ(g.profile().sell_gear_local(g.ids[2])["ok"], true);
  g.open();
  ASSERT_EQ(g.armory().bag_items.size(), 1u);
  g.select(g.ids[0]);
  g.press_sell();
  g.press_sell();
  g.frame();
  EXPECT_TRUE(g.profile().inventory().empty());
  EXPECT_EQ(g.armory().armory_selected_item_id, "");
  EXPECT_FALSE(g.armory().comparison_open());
  EXPECT_EQ(g.text("ArmoryBagCount"), "0 items");
}

TEST(ArmorySale, BlockedItemsCannotBeArmed) {
  SaleGame g(false, false);
  // Locked before the selection, so the sell button is blocked from its first display.
  g.profile().set_economy_item_lock(g.ids[0], "auction", "listing-1");
  g.select(g.ids[0]);
  EXPECT_EQ(g.button(), "CANNOT SELL");
  EXPECT_FALSE(g.button_enabled());
  EXPECT_EQ(g.status(), "Auction-listed items cannot be sold.");
  EXPECT_EQ(g.find<Label>("ArmorySellStatus")->get_color("font_color"), ArmoryScreen::CORAL);
  // The press reaches the handler although the button is disabled: the handler has to refuse it
  // too, not rely on the button.
  g.press_sell();
  EXPECT_EQ(g.armory().armory_sell_armed_item_id, "");
}

TEST(ArmorySale, LivePreviewsReplaceOrStandBesideTheLocalValue) {
  // Each row is one preview answer and the button and status it must lead to. With arm_first the
  // sale is armed before the answer arrives, so a refusal has to take back an armed button as well
  // as a resting one.
  struct Case {
    const char* what;
    bool ok, can_sell;
    const char* reason;
    bool arm_first;
    std::string button;  // "<local>" for the local value
    bool enabled;
    const char* status;
  } cases[] = {
      {"the service's value", true, true, "", false, "SELL FOR 77 GOLD", true,
       "Sale value is fixed by rarity, item level and affixes."},
      {"a busy channel offers a retry", false, false, "Please WAIT for the current request.", false, "RETRY LIVE VALUE",
       true, "Live preview unavailable; the server will verify this local formula value on sale."},
      {"any other failure keeps the local value", false, false, "Service unavailable.", false, "<local>", true,
       "Live preview unavailable; the server will verify this local formula value on sale."},
      {"the service forbids it", true, false, "Item is bound to another account.", false, "CANNOT SELL", false,
       "Item is bound to another account."},
      {"the service forbids an armed sale", true, false, "Item is bound to another account.", true, "CANNOT SELL", false,
       "Item is bound to another account."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaleGame g(true, true);
    const std::string id = g.ids[0];
    g.select(id);
    EXPECT_EQ(g.button(), "SELL FOR " + g.gold(id));  // the local value at once
    if (c.arm_first) g.press_sell();
    // Long enough for the selection to count as rested, which is what sends the request. An armed
    // sale still asks once.
    g.frames_for(0.3);
    ASSERT_EQ(g.online->calls("request_gear_sale_preview").size(), 1u);
    // The fake only recorded the request, so the answer is emitted by hand.
    g.online->gear_sale_preview_received.emit(g.preview(id, c.ok, c.can_sell, c.reason));
    // Items are generated, so a row cannot spell out the local price; "<local>" is replaced here
    // by the formula's value for this item.
    EXPECT_EQ(g.button(), c.button == "<local>" ? "SELL FOR " + g.gold(id) : c.button);
    EXPECT_EQ(g.button_enabled(), c.enabled);
    EXPECT_EQ(g.status(), c.status);
    // A preview for another item touches nothing.
    g.online->gear_sale_preview_received.emit(g.preview(g.ids[1], true, false, "Nope."));
    EXPECT_EQ(g.status(), c.status);
  }
  // Retry asks for the live value again.
  SaleGame g(true, true);
  g.select(g.ids[0]);
  g.frames_for(0.3);
  // Lower-case "wait" here and "WAIT" in the table both lead to the retry button, so the wording
  // is matched whatever its case.
  g.online->gear_sale_preview_received.emit(g.preview(g.ids[0], false, false, "Please wait for the current request."));
  g.press_sell();
  EXPECT_EQ(g.button(), "CHECKING VALUE\u2026");
  EXPECT_FALSE(g.button_enabled());
  // One request from the rest and one from the press, which asks at once without waiting for
  // another rest.
  EXPECT_EQ(g.online->calls("request_gear_sale_preview").size(), 2u);
  EXPECT_EQ(g.armory().armory_sell_armed_item_id, "");
}

TEST(ArmorySale, SweepingAcrossTheBagAsksForOneLiveValueOnceTheSelectionRests) {
  SaleGame g(true, true);
  for (int i = 0; i < 8; ++i) g.ids.push_back(g.add_item("revorad", ""));
  // Opened again so that the added items get their buttons in the bag.
  g.open();
  // The pointer crosses every item, one frame on each.
  for (const std::string& id : g.ids) {
    if (!g.bag(id)) continue;
    g.move_pointer(g.centre(g.bag(id)));
    // A single frame is shorter than the rest delay, so each new item starts the wait over and
    // nothing is sent during the sweep.
    g.frame();
  }
  EXPECT_TRUE(g.online->calls("request_gear_sale_preview").empty());
  // It rests on the last one.
  g.frames_for(0.3);
  ASSERT_EQ(g.online->calls("request_gear_sale_preview").size(), 1u);
  const std::string rested = g.armory().armory_selected_item_id;
  EXPECT_EQ(g.online->calls("request_gear_sale_preview")[0]["item_id"], rested);
  // Wiggling inside it, or leaving and coming back, asks nothing more.
  g.online->gear_sale_preview_received.emit(g.preview(rested, true, true, "", 91));
  for (int i = 0; i < 5; ++i) {
    g.move_pointer(Vec2(5, 5));
    g.frame();
    // Lands 0 to 4 pixels right of the centre, a new position each round but the same item.
    g.move_pointer(g.centre(g.bag(rested)) + Vec2(i, 0));
    // Waits out the full delay every round, so a repeated request would show up in the count
    // below.
    g.frames_for(0.3);
  }
  EXPECT_EQ(g.online->calls("request_gear_sale_preview").size(), 1u);
  EXPECT_EQ(g.button(), "SELL FOR 91 GOLD");  // the live value stays with its item
}

TEST(ArmorySale, MovingToAnotherItemDisarms) {
  SaleGame g(false, false);
  g.select(g.ids[0]);
  g.press_sell();
  ASSERT_EQ(g.armory().armory_sell_armed_item_id, g.ids[0]);
  g.select(g.ids[1]);
  // Back on the item that was armed: its arming must not have survived the detour, or the next
  // press would sell it.
  g.select(g.ids[0]);
  EXPECT_EQ(g.armory().armory_sell_armed_item_id, "");
  EXPECT_EQ(g.button(), "SELL FOR " + g.gold(g.ids[0]));
  g.press_sell();
  EXPECT_EQ(g.button(), "CONFIRM SALE \u2022 " + g.gold(g.ids[0]));
  // The press after coming back counted as a first press, so nothing was sold.
  EXPECT_FALSE(g.profile().find_item(g.ids[0]).empty());
}

TEST(ArmorySale, EveryAnswerToALiveSaleEndsTheSellingState) {
  struct Case {
    const char* what;
    bool name_the_item;
    const char* reason;
  } cases[] = {
      {"a refusal naming the item", true, "Item is listed."},
      // An answer whose profile could not be taken names no item: it still answers this sale.
      {"a refusal naming no item", false, "The service has the sale; your armory updates at the next sync."},
      {"a refusal without a reason", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaleGame g(true, true);
    const std::string id = g.ids[0];
    g.select(id);
    g.press_sell();
    // The second press sends the live sale. The fake returns the request id but no answer, so the
    // screen stays in its selling state until one is emitted.
    g.press_sell();
    EXPECT_EQ(g.button(), "SELLING\u2026");
    EXPECT_FALSE(g.button_enabled());
    EXPECT_EQ(g.status(), "Securing the sale with the live economy\u2026");
    ASSERT_EQ(g.online->calls("sell_gear").size(), 1u);
    EXPECT_EQ(g.online->calls("sell_gear")[0]["item_id"], id);
    // An answer about another item does not end it.
    g.online->gear_sale_completed.emit(Record{{"ok", false}, {"item_id", g.ids[1]}, {"reason", "Other."}});
    EXPECT_EQ(g.button(), "SELLING\u2026");
    // Even with an empty item id and an empty request id, the answer ends the sale in progress;
    // only one naming a different item is passed over.
    g.online->gear_sale_completed.emit(
        Record{{"ok", false}, {"item_id", c.name_the_item ? id : ""}, {"request_id", ""}, {"reason", c.reason}});
    EXPECT_EQ(g.button(), "SELL FOR " + g.gold(id));
    EXPECT_TRUE(g.button_enabled());
    // An empty reason starts with the terminating zero, so the third row expects the screen's own
    // fallback line.
    EXPECT_EQ(g.status(), std::string(*c.reason ? c.reason : "The sale could not be completed."));
    EXPECT_FALSE(g.profile().find_item(id).empty());
    EXPECT_EQ(g.armory().armory_sell_armed_item_id, "");
  }
}

TEST(ArmorySale, AnIdentityWithoutTheServiceNeverSellsAccountGear) {
  SaleGame g(true, false);
  // The real client answers this one: a local preview with selling disabled,
  // for gear of an identity this device has taken from the service.
  g.online->online_identity = true;
  // The flag is changed on a snapshot and put back with restore(), before the item is selected.
  Record d = g.profile().snapshot();
  d["economy_auth_migrated"] = true;
  g.profile().restore(d);
  g.select(g.ids[0]);
  g.frames_for(0.3);
  // Naming the base class skips the fake's override and runs the real client. Its answer reaches
  // the screen within the call, as no frame passes before the button is read.
  g.online->OnlineClient::request_gear_sale_preview(g.ids[0]);
  EXPECT_EQ(g.button(), "CANNOT SELL");
  EXPECT_EQ(g.status(), OnlineClient::RECONNECT_TO_SELL);
}

// The same identity without a service as above, but without the migrated flag: that flag alone
// decides between a blocked sale and a local one.
TEST(ArmorySale, AnIdentityTheServiceNeverConfirmedSellsOnThisDevice) {
  SaleGame g(true, false);
  g.online->online_identity = true;
  g.select(g.ids[0]);
  g.frames_for(0.3);
  g.online->OnlineClient::request_gear_sale_preview(g.ids[0]);
  // Only the start of the text is compared, since the price depends on the generated item.
  EXPECT_EQ(g.button().rfind("SELL FOR ", 0), 0u);
  const std::int64_t gold = g.profile().gold();
  // A non-empty id means the sale was taken; the gold and the pending entry below show it was
  // carried out locally.
  EXPECT_FALSE(g.online->OnlineClient::sell_gear(g.ids[0]).empty());
  EXPECT_GT(g.profile().gold(), gold);
  EXPECT_EQ(g.profile().pending_gear_sales().size(), 1u) << "reported to the service at the next sync";
}

}  // namespace
}  // namespace vg
