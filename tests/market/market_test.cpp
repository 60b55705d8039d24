// The market view of the armory: its rows, its guards, its request chain,
// the held rows of a pressed listing or trade, the windowed list and every
// control by keyboard, pointer, touch and gamepad.
#include <gtest/gtest.h>

#include "market/market_fixture.h"
#include "screens/market_rows.h"

namespace vg {
namespace {

// Rows are compared as whole strings, so the separators, the indent on each line and the missing
// second part all count. Without "dropped_by" data the seller line ends after the name, and a
// field of the wrong type gets the same default as an absent one: price "x" reads as 0 and seller
// 5 as WANDERER.
TEST(MarketRows, TextsWithTheirDefaults) {
  const std::string in = MarketRows::INDENT;
  struct Case {
    const char* what;
    Record listing;
    std::string text;
  } cases[] = {
      {"a full listing", MarketGame::listing("l1", "Iron Sword", 250, false),
       in + "Iron Sword  \u2022  250 GOLD\n" + in + "SELLER OZEL  \u2022  DROPPED BY FROSTFROG"},
      {"an own listing", MarketGame::listing("l2", "Cap", 7, true),
       in + "Cap  \u2022  7 GOLD\n" + in + "SELLER ME  \u2022  DROPPED BY FROSTFROG\n" + in + "YOUR LISTING \u2014 CLICK TO CANCEL"},
      {"fields missing", Record{{"id", "l3"}}, in + "Unknown item  \u2022  0 GOLD\n" + in + "SELLER WANDERER"},
      {"wrong types", Record{{"item", 3}, {"price", "x"}, {"seller_name", 5}},
       in + "Unknown item  \u2022  0 GOLD\n" + in + "SELLER WANDERER"},
  };
  for (const Case& c : cases) EXPECT_EQ(MarketRows::auction_row_text(c.listing), c.text) << c.what;
  // The direction comes from comparing "to_device_id" with the id passed in: "me" equals "me", so
  // this trade is INCOMING. The empty record on the second check has no recipient to match and
  // falls to OUTGOING, with WANDERER and "item" as the default texts.
  const Record trade{{"to_device_id", "me"}, {"from_name", "ozel"}, {"offered_item", {{"name", "Boots"}}}};
  EXPECT_EQ(MarketRows::trade_row_text(trade, "me"), in + "INCOMING  \u2022  OZEL\n" + in + "Boots");
  EXPECT_EQ(MarketRows::trade_row_text(Record::object(), "me"), in + "OUTGOING  \u2022  WANDERER\n" + in + "item");
  // A trade that wants an item back names it.
  Record asks = trade;
  // With only the id the row can say no more than "an item"; once the requested record carries a
  // name, that name takes its place. The portrait text holds the same words without the indent.
  asks["requested_item_id"] = "it-9";
  EXPECT_EQ(MarketRows::trade_row_text(asks, "me"), in + "INCOMING  \u2022  OZEL\n" + in + "Boots  \u2022  ASKS FOR an item");
  asks["requested_item"] = Record{{"name", "Lantern Charm"}};
  EXPECT_EQ(MarketRows::portrait_trade_row_text(asks, "me"), "INCOMING  \u2022  OZEL\nBoots  \u2022  ASKS FOR Lantern Charm");
  // A price is rounded and then kept within 1 to 1000000: 2.6 gives 3, while 0 and -5 rise to 1
  // and 5e6 drops to the top. NaN can't be ordered against either limit, so it needs its own
  // answer, 100.
  for (const auto& [value, price] : std::vector<std::pair<double, std::int64_t>>{
           {100, 100}, {0, 1}, {-5, 1}, {2.6, 3}, {5e6, 1000000}, {std::nan(""), 100}})
    EXPECT_EQ(MarketRows::price_of(value), price) << value;
}

TEST(Market, WithoutASessionTheTabShowsTheGateAndWithAGuestSessionTheMarket) {
  MarketGame g;
  g.online->online_identity = false;
  g.open_market();
  EXPECT_NE(g.find("ArmoryMarketAccountGate"), nullptr);
  EXPECT_EQ(g.find("ArmoryAuctionList"), nullptr);
  EXPECT_EQ(g.text("ArmoryMarketGateTitle"), "ONLINE MARKET REQUIRES AN ACCOUNT");
  // The gate stands in for the market completely: opening the tab without a session must not send
  // even the listings request.
  EXPECT_TRUE(g.ops.calls.empty());
  g.online->online_identity = true;
  // The view is switched again after the identity changes, and the frame that follows lets the
  // gate give way to the lists.
  g.armory()._switch_armory_view("market");
  g.frame();
  EXPECT_EQ(g.find("ArmoryMarketAccountGate"), nullptr);
  ASSERT_NE(g.find("ArmoryAuctionList"), nullptr);
  EXPECT_EQ(g.text("ArmoryAuctionPlaceholder"), "Syncing player listings\u2026");
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Choose gear in Loadout, then list it or make a direct offer here.");
  // Trades are asked for only after the listings have been answered, so right after opening there
  // is exactly one request.
  EXPECT_EQ(g.ops.names(), std::vector<std::string>{"fetch_auction"}) << "the listings only, not the trades";
  EXPECT_EQ(g.focus(), "ArmoryMarketTab") << "the view opens focused";
  auto* own = g.find<TextEntry>("ArmoryOwnTradeId");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->text(), g.profile().device_id());
  // The field can be focused and selected but not edited; an edited id would no longer be the one
  // that partners must send to.
  EXPECT_FALSE(own->editable());
  EXPECT_EQ(own->tooltip_text(), "Your full trade ID \u2014 tap to select and copy");
  EXPECT_EQ(g.find<TextEntry>("ArmoryTradeTarget")->placeholder(), "Target device ID");
}

TEST(Market, TheSelectionIsNamedInCapitalsInItsRarityColour) {
  MarketGame g;
  const std::string id = g.add_item("revorad", "weapon");
  g.open_market(id);
  const Record item = g.profile().find_item(id);
  auto* line = g.find<Label>("ArmoryMarketSelected");
  ASSERT_NE(line, nullptr);
  // Name and colour are both derived from the stored item, so the check holds whatever name or
  // rarity the added item has.
  EXPECT_EQ(line->text(), "SELECTED: " + MarketRows::upper(item["name"].get<std::string>()));
  EXPECT_EQ(line->get_color("font_color"), ArmoryScreen::_rarity_color(item.value("rarity", "")));
  MarketGame none;
  none.open_market();
  EXPECT_EQ(none.text("ArmoryMarketSelected"), "SELECTED: NONE");
}

// Nothing, a worn item, a listed item and an offered item are never put up.
TEST(Market, OnlyAFreeItemIsListedOrOffered) {
  MarketGame g;
  const std::string worn = g.add_item("revorad", "weapon");
  // This one is equipped under index 1 while the other worn item uses index 0, so a guard that
  // looked only at the first index would let it through.
  const std::string worn_by_other = g.add_item("rivuvovu", "weapon");
  const std::string listed = g.add_item("revorad", "weapon");
  const std::string offered = g.add_item("revorad", "weapon");
  const std::string loose = g.add_item("revorad", "weapon");
  for (const std::string& id : {worn, worn_by_other, listed, offered, loose}) ASSERT_FALSE(id.empty());
  ASSERT_TRUE(g.profile().equip_item(worn, 0));
  ASSERT_TRUE(g.profile().equip_item(worn_by_other, 1));
  // The two locks differ in kind, "auction" and "trade", yet either one blocks both listing and
  // offering. The expected text is LOCKED, distinct from the refusal for worn, unknown or empty
  // selections.
  g.profile().set_economy_item_lock(listed, "auction", "l-9");
  g.profile().set_economy_item_lock(offered, "trade", "t-9");
  struct Case {
    std::string id;
    const char* list_text;
    const char* offer_text;
  } cases[] = {
      {"", MarketRows::NO_LISTABLE, MarketRows::NO_OFFERABLE},
      {"gone-item", MarketRows::NO_LISTABLE, MarketRows::NO_OFFERABLE},
      {worn, MarketRows::NO_LISTABLE, MarketRows::NO_OFFERABLE},
      {worn_by_other, MarketRows::NO_LISTABLE, MarketRows::NO_OFFERABLE},
      {listed, MarketRows::LOCKED, MarketRows::LOCKED},
      {offered, MarketRows::LOCKED, MarketRows::LOCKED},
  };
  g.open_market();
  // The selection is set directly, so even ids that no longer exist reach the guards. Listing and
  // offering write to the same status label, which is why it is read between the two calls; the
  // empty call list then proves that neither sent anything.
  for (const Case& c : cases) {
    g.armory().armory_selected_item_id = c.id;
    g.ops.calls.clear();
    g.market()._list_selected_item();
    EXPECT_EQ(g.text("ArmoryStatusLabel"), c.list_text) << c.id;
    g.market()._offer_selected_item();
    EXPECT_EQ(g.text("ArmoryStatusLabel"), c.offer_text) << c.id;
    EXPECT_TRUE(g.ops.calls.empty()) << c.id;
  }
  // A loose item goes, at the price shown (100 unless changed), to the trimmed target.
  g.armory().armory_selected_item_id = loose;
  // The price field is untouched here, so this request carries the default of 100. No service
  // answer arrives between the presses and a press alone sets no lock, so the same item can go out
  // three times in this test.
  g.market()._list_selected_item();
  const std::string name = g.profile().find_item(loose)["name"];
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Listing " + name + " for 100 gold\u2026");
  // The fractional value shows that the request carries whole gold: 2500.4 is sent as 2500.
  g.market().armory_price_spin.get()->set_value(2500.4);
  g.market()._list_selected_item();
  g.market().trade_target_field.get()->set_text("  AABBccdd  ");
  g.market()._offer_selected_item();
  ASSERT_EQ(g.ops.calls.size(), 3u);
  EXPECT_EQ(g.ops.calls[0], (Record{{"call", "create_auction_listing"}, {"item_id", loose}, {"price", 100}}));
  EXPECT_EQ(g.ops.calls[1]["price"], 2500);
  // The blanks around the target are cut off but its mixed case is kept, since the id must reach
  // the service as it was typed.
  EXPECT_EQ(g.ops.calls[2], (Record{{"call", "create_trade_offer"}, {"target", "AABBccdd"}, {"item_id", loose}}));
}

TEST(Market, ListingsThenTradesThenAfterAnActionProfileListingsAndTrades) {
  MarketGame g;
  g.open_market();
  // Opening the market has already asked for the listings; clearing the record leaves only the
  // calls caused by the answers below.
  g.ops.calls.clear();
  g.answer_listings(Record::array());
  EXPECT_EQ(g.text("ArmoryAuctionPlaceholder"), "No player listings yet.");
  EXPECT_EQ(g.ops.names(), std::vector<std::string>{"fetch_trades"}) << "an empty answer still asks for the trades";
  g.answer_trades(Record::array());
  EXPECT_EQ(g.text("ArmoryTradePlaceholder"), "No pending trades.");
  g.ops.calls.clear();
  // A finished sale may have changed the player's goods, so the chain starts with the profile
  // instead of the listings. The listings wait until the profile request completes.
  g.complete("auction_sell", "Request completed.", true);
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Request completed.");
  EXPECT_EQ(g.ops.names(), std::vector<std::string>{"fetch_economy_profile"});
  // The profile changes nothing shown here: the market asks for the listings itself.
  g.online->economy_profile_received.emit(g.profile().snapshot());
  g.complete("economy_profile", "Armory synced with this device.", true);
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Armory synced with this device.");
  g.answer_listings(Record::array({MarketGame::listing("l1", "Sword", 5, true)}));
  // The calls have piled up since the last clear, so this compares the whole chain: each request
  // goes out only after the one before it was answered.
  EXPECT_EQ(g.ops.names(), (std::vector<std::string>{"fetch_economy_profile", "fetch_auction", "fetch_trades"}));
  // Answers while the Loadout view shows are ignored.
  g.armory()._switch_armory_view("loadout");
  // From here the market is not the shown view. A late listings answer must not set off the trades
  // request, nor a failed trade completion a refresh.
  g.frame();
  g.ops.calls.clear();
  g.answer_listings(Record::array());
  g.complete("trade_create", "Request completed.", false);
  EXPECT_TRUE(g.ops.calls.empty());
}

TEST(Market, APressedRowBuysOrCancelsAtOnceAndIsHeldUntilTheServiceLists) {
  MarketGame g;
  g.open_market();
  // The last argument marks the player's own listing: l1 will be bought and l2 cancelled. For the
  // trades below it is the incoming flag, so t1 is accepted and t2 cancelled.
  g.answer_listings(Record::array({MarketGame::listing("l1", "Sword", 5, false), MarketGame::listing("l2", "Cap", 9, true)}));
  g.answer_trades(Record::array({g.trade("t1", true), g.trade("t2", false)}));
  EXPECT_EQ(g.row("ArmoryTrade_0")->tooltip_text(), "Click to accept");
  EXPECT_EQ(g.row("ArmoryTrade_1")->tooltip_text(), "Click to cancel");
  // The word starts right behind the indent, so its position equals the indent's length.
  EXPECT_EQ(g.row("ArmoryTrade_0")->text().find("INCOMING"), std::string(MarketRows::INDENT).size());
  g.ops.calls.clear();
  // Mouse buys another player's listing, touch cancels an own one.
  g.click(g.centre(g.row("ArmoryListing_0")));
  g.tap(g.centre(g.row("ArmoryListing_1")));
  g.frame();
  // Two gestures give two requests, with no confirming step and no wait for the first answer
  // before the second row can be pressed.
  ASSERT_EQ(g.ops.calls.size(), 2u);
  EXPECT_EQ(g.ops.calls[0], (Record{{"call", "buy_auction_listing"}, {"id", "l1"}}));
  EXPECT_EQ(g.ops.calls[1], (Record{{"call", "cancel_auction_listing"}, {"id", "l2"}}));
  EXPECT_TRUE(g.row("ArmoryListing_0")->is_disabled());
  // The purchase's answer is lost: the row is not offered again; the listings are asked for.
  g.ops.calls.clear();
  // A timeout doesn't tell whether the purchase went through. The row therefore stays held, the
  // direct press that follows adds no call, and the single fetch asks the service for the truth.
  g.complete("auction_buy", "The service did not answer in time.", false);
  g.market().press_listing(0);
  EXPECT_EQ(g.ops.names(), std::vector<std::string>{"fetch_auction"});
  // The service's list settles it: bought (gone) and the own one still there.
  g.answer_listings(Record::array({MarketGame::listing("l2", "Cap", 9, true)}));
  // Row 0 now shows l2, which was itself pressed and held above. It is open again because a fresh
  // list from the service ends the hold, even for an entry that is still there.
  EXPECT_FALSE(g.row("ArmoryListing_0")->is_disabled());
}

TEST(Market, AnAcceptedTradeWhoseAnswerWasLostIsNotOfferedTwice) {
  MarketGame g;
  g.open_market();
  g.answer_listings(Record::array());
  g.answer_trades(Record::array({g.trade("t1", true)}));
  g.ops.calls.clear();
  g.market().press_trade(0);
  // The second press comes before any answer and must be swallowed; otherwise the service would be
  // asked twice to accept the same trade.
  g.market().press_trade(0);
  EXPECT_EQ(g.ops.names(), std::vector<std::string>{"accept_trade_offer"});
  g.complete("trade_accept", "The service did not answer in time.", false);
  g.market().press_trade(0);
  // The third press, after the failed completion, adds nothing either. The only new call is the
  // market's own request for the trades, which will settle what happened.
  EXPECT_EQ(g.ops.names(), (std::vector<std::string>{"accept_trade_offer", "fetch_trades"}));
  EXPECT_TRUE(g.row("ArmoryTrade_0")->is_disabled());
  EXPECT_NE(g.row("ArmoryTrade_0")->text().find("WAITING\u2026"), std::string::npos);
  // The service took it: the trade is gone from its list.
  g.answer_trades(Record::array());
  EXPECT_EQ(g.text("ArmoryTradePlaceholder"), "No pending trades.");

  // A press refused at once (another request runs) sent nothing: the row stays open.
  g.answer_trades(Record::array({g.trade("t2", true)}));
  // With this set, the fake service turns the request down at once. Unlike a lost answer, this
  // leaves no doubt that nothing was sent, so holding the row would only block the player.
  g.ops.refuse_through = g.online;
  g.market().press_trade(0);
  EXPECT_FALSE(g.row("ArmoryTrade_0")->is_disabled());
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Please wait for the current request.");
}

TEST(Market, AFailedSyncWhileTheBossSettlesOpensTheSettlement) {
  MarketGame g;
  // The state must be set before the completion arrives, because the same failed sync is handled
  // differently outside of it, as the second game below shows.
  g.main->game_state = GameState::BossSettling;
  g.complete("economy_sync", "Your boss rewards are secured. The inventory save is pending; retrying\u2026", false);
  // The settlement screen is up (its text is the settlement's own business).
  EXPECT_NE(dynamic_cast<Label*>(g.main->boss_settlement_label.get()), nullptr);
  MarketGame calm;
  calm.complete("economy_sync", "Your boss rewards are secured. The inventory save is pending; retrying\u2026", false);
  EXPECT_EQ(dynamic_cast<Label*>(calm.main->boss_settlement_label.get()), nullptr) << "only while the boss settles";
}

TEST(Market, TwoThousandListingsBuildOnlyTheRowsInViewAndReuseThemWhileScrolling) {
  MarketGame g;
  g.open_market();
  Record rows = Record::array();
  // Id, name and price follow the index, so a row's text shows which entry it is bound to: entry
  // 1000 is "Item 1000" at 1001 gold. Each seventh entry, from 0 on, is the player's own.
  for (int i = 0; i < 2000; ++i) rows.push_back(MarketGame::listing("l" + std::to_string(i), "Item " + std::to_string(i), i + 1, i % 7 == 0));
  g.answer_listings(rows);
  MarketListWindow* list = g.market().auction_list();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->row_count(), 2000);
  EXPECT_LE(list->built().size(), 16u);
  // The lower bound keeps the test from passing with an empty window, which would satisfy the
  // upper limit of 16 as well.
  EXPECT_GT(list->built().size(), 2u);
  // Taken before the scroll. The jump to the middle replaces every row in view, so building new
  // ones instead of rebinding would push the count up by a whole window, well beyond the slack of
  // 4.
  const int made = list->rows_made();
  auto* scroll = g.find<ScrollArea>("ArmoryAuctionScroll");
  ASSERT_NE(scroll, nullptr);
  scroll->set_scroll(scroll->max_scroll() / 2);
  g.frame();
  g.frame();
  EXPECT_LE(list->built().size(), 16u);
  EXPECT_LE(list->rows_made(), made + 4) << "rows leaving the view are bound again";
  const int first = list->built().begin()->first;
  // Half of 2000 rows puts the window near entry 1000; 900 leaves room for the rows just above the
  // middle.
  EXPECT_GT(first, 900);
  // The row is looked up by name and then checked by text, so a reused row must have received both
  // from the new entry. Index first + 2 lies inside the window, not at its edge.
  EXPECT_NE(g.row("ArmoryListing_" + std::to_string(first + 2))->text().find("Item " + std::to_string(first + 2)),
            std::string::npos);
}

// Tab alone reaches every control of the market, in reading order.
TEST(Market, TheKeyboardReachesEveryControlAndArrowsWalkTheLists) {
  MarketGame g;
  const std::string id = g.add_item("revorad", "weapon");
  ASSERT_FALSE(id.empty());
  g.open_market(id);
  g.answer_listings(Record::array({MarketGame::listing("l1", "Sword", 5, false), MarketGame::listing("l2", "Cap", 9, true)}));
  g.answer_trades(Record::array({g.trade("t1", true)}));
  std::vector<std::string> seen;
  // Forty presses are well above the nine controls checked below, leaving room for other stops on
  // the way. Only the first visit to a control is noted, so going round again doesn't disturb the
  // order.
  for (int i = 0; i < 40; ++i) {
    g.key(key::kTab);
    if (std::find(seen.begin(), seen.end(), g.focus()) == seen.end()) seen.push_back(g.focus());
  }
  const std::vector<std::string> order = {"ArmoryPriceSpin",   "ArmoryListItemButton", "ArmoryRefreshButton",
                                          "ArmoryListing_0",   "ArmoryListing_1",      "ArmoryTradeTarget",
                                          "ArmoryOfferButton", "ArmoryOwnTradeId",     "ArmoryTrade_0"};
  // Stops outside the expected list are dropped here, so the comparison checks that all nine are
  // reached and in which order, without fixing what else takes focus.
  std::vector<std::string> found;
  for (const std::string& name : seen)
    if (std::find(order.begin(), order.end(), name) != order.end()) found.push_back(name);
  EXPECT_EQ(found, order);
  // Down walks the listings; Enter and the pad's A press the focused one.
  g.row("ArmoryListing_0")->grab_focus();
  g.frame();
  g.key(key::kDown);
  EXPECT_EQ(g.focus(), "ArmoryListing_1");
  g.ops.calls.clear();
  g.key(key::kReturn);
  EXPECT_EQ(g.ops.calls.at(0), (Record{{"call", "cancel_auction_listing"}, {"id", "l2"}}));
  g.row("ArmoryListing_0")->grab_focus();
  g.frame();
  // A pad press is delivered as a full pair, button down and then button up, on the focused row.
  InputEvent pad;
  pad.type = InputEventType::PadButtonDown;
  pad.button = static_cast<int>(PadButton::A);
  g.deliver(pad);
  pad.type = InputEventType::PadButtonUp;
  g.deliver(pad);
  g.frame();
  // The calls were not cleared after the Enter press, so the cancelled l2 is still entry 0 and the
  // purchase of l1 is entry 1.
  ASSERT_EQ(g.ops.calls.size(), 2u);
  EXPECT_EQ(g.ops.calls[1], (Record{{"call", "buy_auction_listing"}, {"id", "l1"}}));
  // Enter in the list item button lists the selection.
  g.find<Button>("ArmoryListItemButton")->grab_focus();
  g.frame();
  g.key(key::kReturn);
  EXPECT_EQ(g.ops.calls.back()["call"], "create_auction_listing");
}

TEST(Market, PortraitTextsAndPanels) {
  // The window is taller than wide, which selects the portrait layout. The controls keep their
  // names there, but the panels around them and the hint in the target field differ.
  MarketGame g(720, 1280);
  g.open_market();
  EXPECT_NE(g.find("PortraitAuctionPanel"), nullptr);
  EXPECT_NE(g.find("PortraitDirectTradePanel"), nullptr);
  EXPECT_EQ(g.find<TextEntry>("ArmoryTradeTarget")->placeholder(), "Friend's full device ID");
  g.answer_listings(Record::array({MarketGame::listing("l1", "Sword", 5, false)}));
  EXPECT_NE(g.row("ArmoryListing_0"), nullptr);
}

}  // namespace
}  // namespace vg
