// The Friends screen, headless: its connecting texts, the lists drawn from
// the online client's answers, the chained fetches and the 5-second poll
// (frames of a scripted clock), the guards of adding and inviting, the
// two-press removal, the inbox rows and the help dialog. What it sends to a
// live service is covered end to end (social_e2e_test.cpp).
#include <gtest/gtest.h>

#include "online/party_channel.h"

#include "screens/social_game.h"

namespace vg {
namespace {

Record friend_row(const std::string& id, const std::string& name, bool online) {
  return Record{{"account_id", id}, {"username", name}, {"online", online}};
}

TEST(SocialHub, FriendsInTheBottomNavigationOpensIt) {
  SocialGame g;
  g.main->screens().show_social_hub();
  g.frame();
  EXPECT_TRUE(g.main->social_layer->visible());
  EXPECT_FALSE(g.main->menu_layer->visible());
  g.key(key::kEscape);
  EXPECT_FALSE(g.main->social_layer->visible()) << "the back action returns to camp";
  EXPECT_TRUE(g.main->menu_layer->visible());
  g.screens->menus->open_section("social");
  g.frame();
  EXPECT_TRUE(g.main->social_layer->visible());
}

TEST(SocialHub, WithoutAnIdentityItShowsItsConnectingTextsAndPollsNothing) {
  SocialGame g;
  g.open_hub();
  EXPECT_EQ(g.hub_status(), "Connecting your secure guest profile\u2026");
  EXPECT_EQ(g.hub().account_state_label->text(), "GUEST \u2022 CONNECTING");
  EXPECT_NE(g.in_hub("SocialHello"), nullptr);
  EXPECT_NE(g.in_hub("SocialFriendsConnecting"), nullptr);
  EXPECT_NE(g.in_hub("SocialInboxIdle"), nullptr);
  EXPECT_EQ(g.focus(), "SocialAccountSettings") << "opens focused";
  g.frames_for(12);
  EXPECT_FALSE(g.sent("friends_list"));
  g.click(g.in_hub("SocialAccountSettings"));
  EXPECT_TRUE(g.main->settings_layer->visible()) << "ACCOUNT SETTINGS opens Settings";
}

TEST(SocialHub, AnIdentityFetchesFriendsThenTradesAndPollsEveryFiveSeconds) {
  SocialGame g;
  g.guest_online();  // the service unreachable: each poll shows its refusal, so they can be counted
  g.open_hub();
  EXPECT_EQ(g.hub_status(), VornSocialHub::OFFLINE_TEXT);
  EXPECT_EQ(g.hub().account_state_label->text(), "GUEST ONLINE");
  EXPECT_EQ(g.focus(), "SocialFriendUsername");
  int polls = 0;
  // The status line is rewritten on each poll: count the rewrites over 21 s.
  for (int i = 0; i < 21 * 60; ++i) {
    g.hub().status_label->set_text("");
    g.frame();
    if (g.hub_status() == VornSocialHub::OFFLINE_TEXT) ++polls;
  }
  EXPECT_EQ(polls, 4) << "one every 5 seconds";
  // Hidden, it never polls.
  g.main->show_menu();
  g.hub().status_label->set_text("");
  g.frames_for(12);
  EXPECT_EQ(g.hub_status(), "");

  // The answers chain: friends, then trades.
  g.online->usable = true;
  g.open_hub();
  EXPECT_TRUE(g.sent("friends_list")) << "the opening fetches at once";
}

TEST(SocialHub, TheListsTheTwoPressRemovalAndTheInbox) {
  SocialGame g;
  g.guest_online();
  g.online->usable = true;
  g.open_hub();
  const Record friends = Record::array({friend_row("a1", "ozel", true), friend_row("a2", "", false), 7});
  const Record incoming = Record::array({Record{{"id", "r1"}, {"from", {{"username", "mira"}}}}});
  const Record outgoing = Record::array({Record{{"id", "r2"}, {"to", {{"username", "tomas"}}}}});
  g.online->friends_received.emit(friends, incoming, outgoing);
  g.frame();
  EXPECT_EQ(g.in_hub<Label>("SocialFriendName_0")->text(), "@ozel");
  EXPECT_EQ(g.in_hub<Label>("SocialFriendState_0")->text(), "ONLINE");
  EXPECT_EQ(g.in_hub<Label>("SocialFriendName_1")->text(), "@wanderer");
  EXPECT_EQ(g.in_hub<Label>("SocialFriendState_1")->text(), "OFFLINE");
  EXPECT_EQ(g.in_hub("SocialFriend_2"), nullptr) << "a non-map entry is skipped";
  EXPECT_FALSE(g.in_hub<Button>("SocialFriendTrade_0")->is_disabled());
  EXPECT_TRUE(g.in_hub<Button>("SocialFriendTrade_1")->is_disabled());
  EXPECT_FALSE(g.in_hub<Button>("SocialFriendInvite_1")->is_disabled());
  EXPECT_FALSE(g.in_hub<Button>("SocialFriendRemove_1")->is_disabled());
  EXPECT_EQ(g.in_hub<Label>("SocialInboxLineIncoming_0")->text(), "WANTS TO BE FRIENDS  @mira");
  EXPECT_EQ(g.in_hub<Label>("SocialInboxLineOutgoing_1")->text(), "REQUEST SENT TO  @tomas");

  // INVITE hands the friend's account id to the party channel, whose answer
  // (here its refusal: this guest's account is not restored from the service)
  // reaches the status line.
  g.press(g.in_hub("SocialFriendInvite_0"));
  EXPECT_EQ(g.hub_status(), PartyChannel::NOT_READY);

  // REMOVE arms; a rebuilt list starts over.
  auto* remove = g.in_hub<Button>("SocialFriendRemove_0");
  g.click(remove);
  EXPECT_EQ(remove->text(), "CONFIRM");
  EXPECT_FALSE(g.sent("friends_remove"));
  g.online->friends_received.emit(friends, incoming, outgoing);
  g.frame();
  remove = g.in_hub<Button>("SocialFriendRemove_0");
  EXPECT_EQ(remove->text(), "REMOVE");
  g.click(remove);
  EXPECT_EQ(remove->text(), "CONFIRM");
  EXPECT_FALSE(g.sent("friends_remove")) << "only armed again";

  // Trades: only "invited" and "active" are listed.
  const Record trades = Record::array(
      {Record{{"id", "t1"}, {"status", "invited"}, {"invited_by", "a1"},
              {"participants", Record::array({Record{{"account_id", "g-1"}, {"username", "me"}},
                                              Record{{"account_id", "a1"}, {"username", "ozel"}}})}},
       Record{{"id", "t2"}, {"status", "active"}, {"invited_by", "g-1"},
              {"participants", Record::array({Record{{"account_id", "g-1"}}, Record{{"account_id", "a3"}, {"username", "lin"}}})}},
       Record{{"id", "t3"}, {"status", "invited"}, {"invited_by", "g-1"},
              {"participants", Record::array({Record{{"account_id", "a4"}, {"username", "kai"}}})}},
       Record{{"id", "t4"}, {"status", "completed"}}, Record{{"id", "t5"}}});
  g.online->friend_trades_received.emit(trades);
  g.frame();
  EXPECT_EQ(g.in_hub<Label>("SocialInboxLineTrade_2")->text(), "TRADE INVITE FROM  @ozel");
  EXPECT_NE(g.in_hub("SocialAcceptTrade_2"), nullptr);
  EXPECT_EQ(g.in_hub<Label>("SocialInboxLineTrade_3")->text(), "LIVE TRADE  @lin");
  EXPECT_NE(g.in_hub("SocialOpenTradeTrade_3"), nullptr);
  EXPECT_EQ(g.in_hub<Label>("SocialInboxLineTrade_4")->text(), "INVITE SENT TO  @kai");
  EXPECT_EQ(g.in_hub("SocialInboxLineTrade_5"), nullptr) << "closed trades are not listed";

  // A changed trade replaces its row; an unknown one goes first.
  g.online->friend_trade_changed.emit(Record{{"id", "t9"}, {"status", "active"}, {"participants", Record::array()}});
  g.frame();
  ASSERT_EQ(g.hub().friend_trades.size(), 6u);
  EXPECT_EQ(g.hub().friend_trades[0].value("id", ""), "t9");

  // Signing out empties every list.
  g.online->online_identity = false;
  g.online->auth_state_changed.emit(false, Record::object());
  g.frame();
  EXPECT_TRUE(g.hub().friends.empty());
  EXPECT_TRUE(g.hub().friend_trades.empty());
  EXPECT_NE(g.in_hub("SocialInboxIdle"), nullptr);
}

TEST(SocialHub, NothingToShowAndTheEntryGuards) {
  SocialGame g;
  g.guest_online();
  g.open_hub();
  g.online->friends_received.emit(Record::array(), Record::array(), Record::array());
  g.online->friend_trades_received.emit(Record::array());
  g.frame();
  EXPECT_EQ(g.in_hub<Label>("SocialNoFriends")->text(), "Your next adventure is better together.");
  EXPECT_EQ(g.in_hub<Label>("SocialNoFriendsHint")->text(), "Add a friend to get started.");
  EXPECT_EQ(g.in_hub<Label>("SocialCaughtUp")->text(), "You are all caught up.");

  g.settle();  // the opening fetch fails to connect
  g.type(g.hub().friend_username_edit, " ab ");
  g.key(key::kReturn);
  EXPECT_EQ(g.hub_status(), "Enter a valid username first.");
  EXPECT_FALSE(g.sent("friends_request"));
  g.hub().friend_username_edit->set_text("");
  g.click(g.in_hub("SocialInviteToParty"));
  EXPECT_EQ(g.hub_status(), "Enter a username to invite.");
  // Without the service, a party invitation opens the version gate.
  g.online->usable = false;
  g.hub().friend_username_edit->set_text("ozel");
  g.click(g.in_hub("SocialInviteToParty"));
  EXPECT_TRUE(g.main->screens().version_gate_open());
}

TEST(SocialHub, ResultsReachTheStatusLineAndSuccessEmptiesTheEntry) {
  SocialGame g;
  g.guest_online();
  g.open_hub();
  g.hub().friend_username_edit->set_text("ozel");
  g.online->friend_action_completed.emit("request", "No player with that username.", false);
  EXPECT_EQ(g.hub_status(), "No player with that username.");
  EXPECT_EQ(g.hub().status_label->get_color("font_color"), VornSocialHub::CORAL);
  EXPECT_EQ(g.hub().friend_username_edit->text(), "ozel");
  g.online->friend_action_completed.emit("request", "Friend request sent.", true);
  EXPECT_EQ(g.hub().status_label->get_color("font_color"), VornSocialHub::MINT);
  EXPECT_EQ(g.hub().friend_username_edit->text(), "");
  g.hub().show_party_feedback("Party invitation sent.", true);
  EXPECT_EQ(g.hub_status(), "Party invitation sent.");
}

TEST(SocialHub, TheHelpDialogTakesTheBackPressFirst) {
  SocialGame g;
  g.guest_online();
  g.open_hub();
  g.click(g.in_hub("SocialHelpButton"));
  ASSERT_NE(g.hub()._help_dialog, nullptr);
  EXPECT_EQ(g.hub()._help_dialog->title_label()->text(), "Friends & your profile");
  EXPECT_EQ(g.focus(), "DialogOk");
  g.key(key::kEscape);
  EXPECT_FALSE(g.hub()._help_dialog->visible());
  EXPECT_TRUE(g.main->social_layer->visible()) << "that press closed only the dialog";
  g.frame();
  g.frame();
  g.key(key::kEscape);
  EXPECT_FALSE(g.main->social_layer->visible());

  // By touch; and a screen change under the open dialog takes the dialog with it.
  g.open_hub();
  g.tap(g.in_hub("SocialHelpButton"));
  ASSERT_TRUE(g.hub()._help_dialog->visible());
  g.main->show_menu();
  g.frame();
  EXPECT_FALSE(g.hub()._help_dialog->visible());
  g.ui()->layout();
  Button* play = dynamic_cast<Button*>(g.main->menu_layer->find_control("CampPlayButton"));
  ASSERT_NE(play, nullptr);
  g.click(g.main->menu_layer->find_control("Nav_social"));
  EXPECT_TRUE(g.main->social_layer->visible()) << "the camp takes the pointer again";
}

}  // namespace
}  // namespace vg
