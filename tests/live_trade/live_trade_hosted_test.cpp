// The live trade overlay over the Friends screen of the whole game: the
// inbox's OPEN and a friend's TRADE (on the service's answer) open it
// focused on the trade; CLOSE and the back key close it and give the focus
// back to the row it came from; a trade notification while the Friends
// screen is hidden never opens it, and leaving the screen closes it.
#include <gtest/gtest.h>

#include "game/game_screens_trade.h"
#include "screens/live_trade_overlay.h"
#include "screens/social_game.h"

namespace vg {
namespace {

constexpr const char* ME = "acc-ada_vorn";

Record trade(const std::string& id, const std::string& status, const std::string& invited_by) {
  return Record{{"id", id},
                {"status", status},
                {"invited_by", invited_by},
                {"participants", Record::array({Record{{"account_id", ME}, {"username", "ada_vorn"}},
                                                Record{{"account_id", "a2"}, {"username", "tomas"}}})},
                {"offers", {{ME, Record::array()}, {"a2", Record::array()}}},
                {"confirmed", {{ME, false}, {"a2", false}}}};
}

struct HostedTrade : SocialGame {
  HostedTrade() {
    sign_in("ada_vorn");
    open_hub();
    online->friends_received.emit(
        Record::array({Record{{"account_id", "a2"}, {"username", "tomas"}, {"online", true}}}), Record::array(),
        Record::array());
    frame();
  }
  LiveTradeOverlay& overlay() const { return *screens->social_trade->overlay; }
  bool overlay_shows() const { return overlay().is_visible_in_tree(); }
  bool focus_in_overlay() const {
    Control* f = ui()->focus_owner();
    return f && overlay().is_ancestor_of(f);
  }
  std::string shown_trade() const { return string_or(overlay().active_trade, "id", ""); }
};

TEST(LiveTradeHosted, TheInboxOpensTheTradeFocusedAndClosingReturnsToItsRow) {
  HostedTrade g;
  ASSERT_FALSE(g.overlay_shows());
  g.online->friend_trades_received.emit(Record::array({trade("t2", "active", "a2")}));
  g.frame();
  Control* open = g.in_hub("SocialOpenTradeTrade_0");
  ASSERT_NE(open, nullptr);

  g.press(open);
  g.frame();
  ASSERT_TRUE(g.overlay_shows());
  EXPECT_EQ(g.shown_trade(), "t2");
  ASSERT_NE(g.overlay().title_label, nullptr);
  EXPECT_EQ(g.overlay().title_label->text(), "LIVE TRADE  \u2022  @tomas");
  ASSERT_TRUE(g.focus_in_overlay()) << g.focus();
  EXPECT_EQ(g.ui()->focus_owner(), g.overlay().first_focus());
  // Tab goes round inside the overlay and never reaches the screen under it.
  for (int i = 0; i < 40; ++i) {
    g.key(key::kTab);
    ASSERT_TRUE(g.focus_in_overlay()) << "after " << i + 1 << " Tabs: " << g.focus();
  }
  // The dim backdrop takes the pointer: the Friends screen under it is out of reach.
  EXPECT_TRUE(g.overlay().is_ancestor_of(g.ui()->control_at(open->global_rect().center())));

  // The back key closes the overlay only; the Friends screen stays.
  g.key(key::kEscape);
  EXPECT_FALSE(g.overlay_shows());
  EXPECT_TRUE(g.hub().shown());
  EXPECT_EQ(g.focus(), "SocialOpenTradeTrade_0");

  // Opened by the pointer, then a poll rebuilds the inbox under it: CLOSE
  // finds the trade's new row.
  g.click(g.in_hub("SocialOpenTradeTrade_0"));
  ASSERT_TRUE(g.overlay_shows());
  EXPECT_TRUE(g.focus_in_overlay()) << g.focus();
  g.online->friend_trades_received.emit(Record::array({trade("t2", "active", "a2")}));
  g.frame();
  EXPECT_TRUE(g.focus_in_overlay()) << g.focus();
  g.click(g.overlay().close_button);
  EXPECT_FALSE(g.overlay_shows());
  ASSERT_NE(g.ui()->focus_owner(), nullptr);
  EXPECT_EQ(g.ui()->focus_owner(), g.in_hub("SocialOpenTradeTrade_0"));
}

TEST(LiveTradeHosted, AFriendsTradeOpensOnTheAnswerAndClosingReturnsToTheFriend) {
  HostedTrade g;
  g.press(g.in_hub("SocialFriendTrade_0"));
  g.frame();
  EXPECT_FALSE(g.overlay_shows()) << "nothing opens before the service answers";
  g.online->friend_trade_changed.emit(trade("t5", "invited", ME));
  g.frame();
  ASSERT_TRUE(g.overlay_shows());
  EXPECT_EQ(g.shown_trade(), "t5");
  ASSERT_NE(g.overlay().find_control("InvitationPending"), nullptr);
  EXPECT_TRUE(g.focus_in_overlay()) << g.focus();
  g.tap(g.overlay().close_button);
  EXPECT_FALSE(g.overlay_shows());
  EXPECT_EQ(g.focus(), "SocialFriendTrade_0");
}

TEST(LiveTradeHosted, NotificationsReachItOnlyWhileTheFriendsScreenShows) {
  HostedTrade g;
  g.main->show_menu();
  g.frame();
  ASSERT_FALSE(g.hub().shown());
  g.online->friend_trade_changed.emit(trade("t7", "active", "a2"));
  g.online->friend_trades_received.emit(Record::array({trade("t7", "active", "a2")}));
  g.frame();
  EXPECT_FALSE(g.overlay_shows());
  EXPECT_EQ(g.shown_trade(), "");

  // Open on the Friends screen, then the camp takes over: the overlay goes
  // with the screen and hears nothing more.
  g.open_hub();
  g.online->friend_trade_changed.emit(trade("t7", "active", "a2"));
  g.frame();
  ASSERT_TRUE(g.overlay_shows());
  g.main->show_menu();
  g.frame();
  EXPECT_FALSE(g.overlay().visible());
  g.online->friend_trade_changed.emit(trade("t7", "cancelled", "a2"));
  g.frame();
  EXPECT_EQ(string_or(g.overlay().active_trade, "status", ""), "active");
  g.open_hub();
  EXPECT_FALSE(g.overlay_shows()) << "the screen opens on its own controls";
  EXPECT_EQ(g.focus(), "SocialFriendUsername");
}

}  // namespace
}  // namespace vg
