// The live trade overlay: every view of a trade (invitation sent and
// received, active, closed), the local selection and its limit, the guards
// on worn and locked items, the confirm button's text and hold, and the
// controls by keyboard, controller, mouse and touch.
#include <gtest/gtest.h>

#include "live_trade/live_trade_fixture.h"
#include "platform/ui/label.h"

namespace vg {
namespace {

// Tries a label first, then a button. A name that is neither yields a marker string, so a
// comparison fails showing the name instead of crashing on a null pointer.
std::string text(const TradeGame& g, const std::string& name) {
  if (auto* l = g.at<Label>(name)) return l->text();
  if (auto* b = g.at<Button>(name)) return b->text();
  return "<missing " + name + ">";
}

// Reads one side of the normal style's border, which stands for the whole outline.
Color edge(const Button* b) { return b->get_style("normal")->border_color[0]; }

// The trade record names the local account as inviter by default, so this is the sender's view.
TEST(LiveTradeOverlay, AnInvitationSentWaitsAndCanBeCancelled) {
  TradeGame g;
  g.overlay->_open_trade(TradeGame::trade("invited"));
  g.frame();
  ASSERT_TRUE(g.overlay->visible());
  EXPECT_EQ(text(g, "TradeTitle"), "LIVE TRADE  \u2022  @bryn");
  EXPECT_EQ(text(g, "TradeExplanation"),
            "Waiting for @bryn to accept. Both of you must remain online before items can be offered.");
  EXPECT_EQ(text(g, "InvitationPending"), "INVITATION PENDING");
  EXPECT_EQ(g.at("TradeInventoryGrid"), nullptr);
  // It opens focused on its action.
  EXPECT_EQ(g.focus(), "TradeCancelInvitation");
  // Return goes to whatever has focus, so this proves that the focused button is the one that
  // sends the cancel request.
  g.key(key::kReturn);
  ASSERT_EQ(g.ops.calls.size(), 1u);
  EXPECT_EQ(g.ops.calls[0], (Record{{"call", "cancel"}, {"id", "ltr-1"}}));
}

TEST(LiveTradeOverlay, AReceivedInvitationIsAcceptedOrDeclined) {
  TradeGame g;
  // The inviter is the last parameter, so the defaults before it are spelled out to make the
  // friend the sender.
  Record trade = TradeGame::trade("invited", Record::array(), Record::array(), false, false, TradeGame::FRIEND);
  trade.erase("status");  // a missing status counts as an invitation
  g.overlay->_open_trade(trade);
  g.frame();
  EXPECT_EQ(text(g, "TradeExplanation"),
            "@bryn wants to open a live item trade. No item moves until you both review the final offers and confirm.");
  EXPECT_EQ(g.focus(), "TradeAccept");
  g.key(key::kReturn);
  // Accepting changed nothing on screen, because no answer came from the service. Both buttons are
  // therefore still there, and one opened trade can test both replies.
  g.click(g.centre(g.at("TradeDecline")));
  g.frame();
  ASSERT_EQ(g.ops.calls.size(), 2u);
  EXPECT_EQ(g.ops.calls[0], (Record{{"call", "respond"}, {"id", "ltr-1"}, {"accept", true}}));
  EXPECT_EQ(g.ops.calls[1], (Record{{"call", "respond"}, {"id", "ltr-1"}, {"accept", false}}));
}

TEST(LiveTradeOverlay, AnActiveTradeStartsFromTheServiceOfferOutlinedInGold) {
  TradeGame g;
  const auto ids = g.add_items(5);
  // Three of the five owned items are already in the service's offer, which gives the 3 / 12 count
  // and leaves two items without the gold outline.
  g.overlay->_open_trade(TradeGame::trade("active", g.items({ids[0], ids[1], ids[2]})));
  g.frame();
  EXPECT_EQ(text(g, "TradeExplanation"), "Choose items, update your offer, then confirm.");
  EXPECT_EQ(g.at("TradeExplanation")->tooltip_text(),
            "Choose up to 12 unequipped items. Any offer change clears both confirmations.");
  EXPECT_EQ(text(g, "TradeInventoryCount"), "YOUR INVENTORY  \u2022  3 / 12 SELECTED");
  EXPECT_EQ(text(g, "TradeHowItWorks"), "How trading works");
  ASSERT_NE(g.at("TradeInventoryGrid"), nullptr);
  EXPECT_EQ(g.at("TradeInventoryGrid")->child_count(), 5u);
  const Color gold = Color::from_rgba8(0xff, 0xce, 0x63);
  for (int i = 0; i < 5; ++i) {
    // The search starts at the grid and not at the overlay, because the offer views name their
    // item buttons in the same way and an offered item would be found there too.
    Button* b = g.at("TradeInventoryGrid")->find<Button>("TradeItem_" + ids[static_cast<std::size_t>(i)]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(edge(b) == gold, i < 3) << i;
  }
  // The offer views: yours reviewing, the partner's empty.
  auto* yours = g.at("YourOffer");
  ASSERT_NE(yours, nullptr);
  EXPECT_EQ(yours->find<Label>("OfferHeading")->text(), "YOUR OFFER  \u2022  REVIEWING");
  EXPECT_EQ(g.at("PartnerOffer")->find<Label>("OfferHeading")->text(), "@BRYN OFFERS  \u2022  REVIEWING");
  EXPECT_NE(g.at("PartnerOffer")->find<Label>("NothingOffered"), nullptr);
  // The partner's side is empty while ours is not, so confirming would give items away and the
  // button says so.
  EXPECT_EQ(text(g, "TradeConfirm"), "CONFIRM GIFT");
  EXPECT_EQ(g.at("TradeConfirm")->tooltip_text(), "Review both offers. Items move after both players confirm.");
  // Opening a trade must not send anything by itself; the first request comes from the update
  // button below.
  EXPECT_TRUE(g.calls().empty());
  // Update offer sends the selection.
  g.click(g.centre(g.at("TradeUpdateOffer")));
  g.frame();
  ASSERT_EQ(g.ops.calls.size(), 1u);
  EXPECT_EQ(g.ops.calls[0]["item_ids"], (Record{ids[0], ids[1], ids[2]}));
}

TEST(LiveTradeOverlay, AThirteenthItemIsRefusedAndNothingIsSent) {
  TradeGame g;
  const auto ids = g.add_items(13);
  g.overlay->_open_trade(TradeGame::trade("active"));
  // The first twelve calls fill the selection and the thirteenth is refused with an error status,
  // leaving the count at 12 and not dropping an earlier choice to make room.
  for (const auto& id : ids) g.overlay->_toggle_offer_item(id);
  EXPECT_EQ(g.overlay->selected_offer_ids.size(), 12u);
  EXPECT_EQ(g.status, "A live trade can contain at most 12 items per player.");
  EXPECT_TRUE(g.status_error);
  EXPECT_EQ(text(g, "TradeInventoryCount"), "YOUR INVENTORY  \u2022  12 / 12 SELECTED");
  // Pressing a chosen one takes it out again.
  g.overlay->_toggle_offer_item(ids[0]);
  // Removal still works at the limit: 12 becomes 11. Both adding and removing stay local, so no
  // request is recorded.
  EXPECT_EQ(g.overlay->selected_offer_ids.size(), 11u);
  EXPECT_TRUE(g.calls().empty());
}

TEST(LiveTradeOverlay, WornItemsOfEitherHeroAreNeverListed) {
  TradeGame g;
  const std::string weapon0 = g.add_item("revorad", "weapon");
  const std::string weapon1 = g.add_item("rivuvovu", "weapon");
  // One weapon goes to hero 0 and the other to hero 1, so a filter that looked at a single hero
  // would leave one of them listed.
  ASSERT_TRUE(g.profile().equip_item(weapon0, 0));
  ASSERT_TRUE(g.profile().equip_item(weapon1, 1));
  g.overlay->_open_trade(TradeGame::trade("active"));
  g.frame();
  EXPECT_EQ(g.item_button(weapon0), nullptr);
  EXPECT_EQ(g.item_button(weapon1), nullptr);
  EXPECT_EQ(text(g, "TradeInventoryEmpty"), "No unequipped items are available to offer.");
}

TEST(LiveTradeOverlay, LockedItemsShowButCannotBeChosen) {
  TradeGame g;
  const auto ids = g.add_items(2);
  // The lock is set in the profile before the trade opens, so the panel is built with it in place.
  g.profile().set_economy_item_lock(ids[0], "auction", "lst-1");
  g.overlay->_open_trade(TradeGame::trade("active"));
  g.frame();
  Button* locked = g.item_button(ids[0]);
  ASSERT_NE(locked, nullptr);
  EXPECT_TRUE(locked->is_disabled());
  EXPECT_NE(locked->find<Label>("LockBadge"), nullptr);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check; the rest of the tooltip may vary.
  EXPECT_EQ(locked->tooltip_text().rfind("LOCKED \u2022 LISTED AT AUCTION", 0), 0u);
  g.click(g.centre(locked));
  g.frame();
  EXPECT_TRUE(g.overlay->selected_offer_ids.empty());
  // The lock belongs to one item: its neighbour stays available.
  EXPECT_FALSE(g.item_button(ids[1])->is_disabled());
}

TEST(LiveTradeOverlay, TheConfirmTextFollowsTheServiceOffers) {
  // The two flags say whether each side's offer on the service holds an item. One filled side
  // makes a gift, named from the giver's or the receiver's view; two make a trade. With both empty
  // there is nothing to confirm and the button is disabled.
  struct Case {
    bool mine, theirs;
    const char* text;
    bool disabled;
  };
  const Case cases[] = {{true, false, "CONFIRM GIFT", false},
                        {false, true, "ACCEPT GIFT", false},
                        {false, false, "CONFIRM TRADE", true},
                        {true, true, "CONFIRM TRADE", false}};
  TradeGame g;
  const auto ids = g.add_items(2);
  // The partner's item is not in the local profile, so it is written out by hand instead of being
  // looked up.
  const Record theirs = Record::array({Record{{"id", "their-1"}, {"name", "Bryn's Axe"}}});
  for (const Case& c : cases) {
    g.overlay->_open_trade(
        TradeGame::trade("active", c.mine ? g.items({ids[0]}) : Record::array(), c.theirs ? theirs : Record::array()));
    EXPECT_EQ(text(g, "TradeConfirm"), c.text);
    EXPECT_EQ(g.at<Button>("TradeConfirm")->is_disabled(), c.disabled) << c.text;
    // A local choice does not change it.
    g.overlay->_toggle_offer_item(ids[1]);
    // In the third case this matters most: an item is now chosen locally, yet the text stays
    // CONFIRM TRADE because the service has not been told of it.
    EXPECT_EQ(text(g, "TradeConfirm"), c.text);
  }
}

TEST(LiveTradeOverlay, APollKeepsTheSelectionAndAChangeReplacesIt) {
  TradeGame g;
  const auto ids = g.add_items(3);
  // The selection starts as item 0 from the service, and the toggle adds item 1 without sending
  // it. The poll below carries the same offers, so both stay. The later change brings an offer of
  // item 2 alone, which replaces them both.
  g.overlay->_open_trade(TradeGame::trade("active", g.items({ids[0]})));
  g.overlay->_toggle_offer_item(ids[1]);
  // The partner confirmed: the poll shows it, the choice stays.
  g.overlay->on_friend_trades_received(Record::array({TradeGame::trade("active", g.items({ids[0]}), Record::array(), false, true)}));
  EXPECT_EQ(g.overlay->selected_offer_ids, (std::vector<std::string>{ids[0], ids[1]}));
  EXPECT_EQ(g.at("PartnerOffer")->find<Label>("OfferHeading")->text(), "@BRYN OFFERS  \u2022  CONFIRMED");
  // The answer to an update: the service's offer is the selection now.
  g.overlay->on_friend_trade_changed(TradeGame::trade("active", g.items({ids[2]})));
  EXPECT_EQ(g.overlay->selected_offer_ids, (std::vector<std::string>{ids[2]}));
  // Closed with CLOSE, a change of the same trade keeps it closed.
  g.overlay->close_overlay();
  g.overlay->on_friend_trade_changed(TradeGame::trade("active", g.items({ids[0]})));
  EXPECT_FALSE(g.overlay->visible());
  // Another trade that became active opens the overlay on it.
  Record other = TradeGame::trade("active");
  // A different id is what makes this another trade; with the old id the overlay would stay
  // closed, as just checked.
  other["id"] = "ltr-2";
  g.overlay->on_friend_trade_changed(other);
  EXPECT_TRUE(g.overlay->visible());
  EXPECT_EQ(g.overlay->active_trade["id"], "ltr-2");
}

TEST(LiveTradeOverlay, AClosedTradeOffersOnlyDone) {
  TradeGame g;
  g.overlay->_open_trade(TradeGame::trade("active"));
  // The cancellation arrives through the poll, so an overlay that is already open must switch
  // views without being opened again.
  g.overlay->on_friend_trades_received(Record::array({TradeGame::trade("cancelled")}));
  EXPECT_EQ(text(g, "TradeExplanation"), "This trade is CANCELLED. No items can be changed.");
  EXPECT_NE(g.at("TradeDone"), nullptr);
  // The names come from both the active and the invitation view, so neither may leave controls
  // behind.
  for (const char* gone : {"TradeConfirm", "TradeUpdateOffer", "TradeCancel", "TradeInventoryGrid", "TradeAccept"})
    EXPECT_EQ(g.at(gone), nullptr) << gone;
  g.frame();
  g.at<Button>("TradeDone")->grab_focus();
  g.key(key::kReturn);
  EXPECT_FALSE(g.overlay->visible());
}

TEST(LiveTradeOverlay, AnOfferOfMoreThanTwelveShowsTwelveAndAMissingPartnerIsAWanderer) {
  TradeGame g;
  Record many = Record::array();
  // These items carry nothing but an id, so the offer view also has to cope with records that lack
  // a name, rarity or slot.
  for (int i = 0; i < 15; ++i) many.push_back(Record{{"id", "their-" + std::to_string(i)}});
  Record trade = TradeGame::trade("active", Record::array(), many);
  g.overlay->_open_trade(trade);
  EXPECT_EQ(g.at("PartnerOffer")->find_control("OfferGrid")->child_count(), 12u);
  // With the partner gone from the participants, no account is left to look up the other offer by.
  // The heading falls back to the wanderer name, and the fifteen items still in the record are not
  // shown.
  trade["participants"] = Record::array({TradeGame::person(TradeGame::ME, "ada")});
  g.overlay->_open_trade(trade);
  EXPECT_EQ(text(g, "TradeTitle"), "LIVE TRADE  \u2022  @wanderer");
  EXPECT_EQ(g.at("PartnerOffer")->find<Label>("OfferHeading")->text(), "@WANDERER OFFERS  \u2022  REVIEWING");
  EXPECT_NE(g.at("PartnerOffer")->find<Label>("NothingOffered"), nullptr);
}

TEST(LiveTradeOverlay, ItemTooltipLines) {
  // The affixes cover the fallbacks in turn: 12.0 prints without decimals and with its unit, 3.5
  // prints as 3.50 and uses the id for want of a name, 1 has neither and becomes Stat, and the
  // bare 5 is not a record and gives no line. The slot off_hand turns into Off Hand.
  const Record item{{"name", "Frost Edge"},
                    {"rarity", "epic"},
                    {"slot", "off_hand"},
                    {"item_level", 7},
                    {"affixes", Record::array({Record{{"value", 12.0}, {"unit", "%"}, {"name", "Crit"}},
                                               Record{{"value", 3.5}, {"id", "armor"}}, Record{{"value", 1}}, 5})},
                    {"mob_family", "beetle"}};
  EXPECT_EQ(LiveTradeOverlay::_item_tooltip(item),
            "Frost Edge \u2022 EPIC\nOff Hand \u2022 Item level 7\n+12% Crit\n+3.50 armor\n+1 Stat\nDropped by beetle");
  // An empty record still yields full text, with a default for each part and no affix lines.
  EXPECT_EQ(LiveTradeOverlay::_item_tooltip(Record::object()),
            "Unknown item \u2022 GEAR\nGear \u2022 Item level 1\nDropped by Unknown source");
}

TEST(LiveTradeOverlay, ItemDetailsShowTheInspectedItemOrTheHelp) {
  TradeGame g;
  const auto ids = g.add_items(2);
  g.overlay->_open_trade(TradeGame::trade("active"));
  g.frame();
  // Opened, the first item has focus and is the one inspected; without one, the help.
  EXPECT_EQ(g.overlay->_inspected_item, g.item(ids[0]));
  // Cleared by hand, because opening the trade has already put focus on an item and so made it the
  // inspected one.
  g.overlay->_inspected_item = Record::object();
  g.click(g.centre(g.at("TradeItemDetails")));
  EXPECT_EQ(g.help_title, "Item details");
  EXPECT_EQ(g.help_body,
            "Tap or focus an inventory item, then open Item details to see its stats.\n\n"
            "Your selection stays local until you tap Update offer.");
  // Focus alone makes an item the inspected one.
  g.item_button(ids[1])->grab_focus();
  g.frame();
  g.click(g.centre(g.at("TradeItemDetails")));
  EXPECT_EQ(g.help_title, g.item(ids[1])["name"]);
  EXPECT_EQ(g.help_body, LiveTradeOverlay::_item_tooltip(g.item(ids[1])));
  // Focusing an item to inspect it must not put it into the offer.
  EXPECT_TRUE(g.overlay->selected_offer_ids.empty());
}

// A confirmation is sent once: the button holds until the service says
// what became of the trade, and a failure lets it go again.
TEST(LiveTradeOverlay, AConfirmationIsHeldUntilTheServiceAnswers) {
  TradeGame g;
  const auto ids = g.add_items(1);
  g.overlay->_open_trade(TradeGame::trade("active", g.items({ids[0]})));
  g.frame();
  g.click(g.centre(g.at("TradeConfirm")));
  g.frame();
  EXPECT_EQ(text(g, "TradeConfirm"), "CONFIRMING\u2026");
  EXPECT_TRUE(g.at<Button>("TradeConfirm")->is_disabled());
  // A rebuild replaces the controls, so the hold has to live in the overlay and not in the button.
  // The second click then reaches a disabled button, and the list of calls still has one entry.
  g.overlay->_rebuild_trade_panel();
  g.click(g.centre(g.at("TradeConfirm")));
  g.frame();
  EXPECT_EQ(g.calls(), (std::vector<std::string>{"confirm"}));
  // The answer was lost: the same poll as before changes nothing.
  g.overlay->on_friend_trades_received(Record::array({g.overlay->active_trade}));
  EXPECT_TRUE(g.at<Button>("TradeConfirm")->is_disabled());
  // The last argument marks the action as failed, which releases the hold so that the player can
  // try again.
  g.overlay->on_friend_trade_action_completed("confirm", "Online service unavailable.", false);
  EXPECT_FALSE(g.at<Button>("TradeConfirm")->is_disabled());
  // The completed trade that the next poll brings shows DONE only.
  g.overlay->on_friend_trades_received(Record::array({TradeGame::trade("completed", g.items({ids[0]}))}));
  EXPECT_EQ(text(g, "TradeExplanation"), "This trade is COMPLETED. No items can be changed.");
}

// Each device works the inventory: keys and the pad move and press, the
// mouse clicks, a finger taps; each press toggles the item and focus stays on it.
TEST(LiveTradeOverlay, EveryDeviceChoosesItems) {
  TradeGame g;
  const auto ids = g.add_items(3);
  g.overlay->_open_trade(TradeGame::trade("active"));
  g.frame();
  EXPECT_EQ(g.focus(), "TradeItem_" + ids[0]);
  g.key(key::kReturn);
  EXPECT_EQ(g.overlay->selected_offer_ids, (std::vector<std::string>{ids[0]}));
  EXPECT_EQ(g.focus(), "TradeItem_" + ids[0]);
  g.key(key::kRight);
  EXPECT_EQ(g.focus(), "TradeItem_" + ids[1]);
  InputEvent pad;
  // The pad press is delivered as a down and an up event, and the frame runs after both.
  pad.type = InputEventType::PadButtonDown;
  pad.button = static_cast<int>(PadButton::A);
  g.deliver(pad);
  pad.type = InputEventType::PadButtonUp;
  g.deliver(pad);
  g.frame();
  EXPECT_EQ(g.overlay->selected_offer_ids, (std::vector<std::string>{ids[0], ids[1]}));
  g.click(g.centre(g.item_button(ids[2])));
  g.frame();
  g.tap(g.centre(g.item_button(ids[0])));
  g.frame();
  // The mouse click made the selection items 0, 1 and 2; the tap on item 0 took it out again. The
  // remaining ones keep the order in which they were chosen.
  EXPECT_EQ(g.overlay->selected_offer_ids, (std::vector<std::string>{ids[1], ids[2]}));
  // Nothing under the backdrop is reached.
  g.click(Vec2(5, 5));
  g.frame();
  EXPECT_TRUE(g.overlay->visible());
  // All these choices were local: whichever device makes them, nothing is sent without the update
  // button.
  EXPECT_TRUE(g.calls().empty());
}

}  // namespace
}  // namespace vg
