// Live trades between friends against the real service: invitation,
// answers, offers, confirmations and the one exchange; the guards on worn,
// listed and traded items; strangers and non-friends; and both players
// confirming again and again at once, which moves the items once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "common/service_process.h"
#include "loot/vorn_item_factory.h"
#include "service/service_http.h"

namespace vg::test {
namespace {

// Gear as the game makes it (the service takes in nothing else), told apart by its id.
Record gear(const std::string& id) {
  // The seed comes from the low 16 bits of the id's hash plus one, so it lies between 1 and 65536
  // and is never zero. The factory's own id is then replaced, which lets the tests name items
  // directly.
  VornItemFactory factory{static_cast<std::int64_t>(std::hash<std::string>{}(id) & 0xFFFF) + 1};
  Record made = factory.generate_item_for_source("frostfrog", 3, "normal", "", "revorad", "weapon");
  made["id"] = id;
  return made;
}

// One signed-in player. The calls carry this player's token, so the service sees who is asking
// from the token and not from the body.
struct Trader {
  int port = 0;
  std::string token;
  std::string account_id;
  std::string username;
  std::string device;

  HttpAnswer post(const std::string& path, const Record& body) const { return http_post(port, path, body, token); }
  HttpAnswer get(const std::string& path) const { return http_get(port, path, token); }
  // Fields in `extra` are written last, so they add to the body or replace a standard field of the
  // same name.
  HttpAnswer sync(const Record& items, const Record& extra = Record::object()) const {
    Record body{{"device_id", device}, {"name", username}, {"inventory", items}};
    for (const auto& [k, v] : extra.items()) body[k] = v;
    return post("/profile/sync", body);
  }
  // Asks the service for the stored inventory instead of tracking it here, so it shows what an
  // exchange really did. A set makes the comparison independent of order. An answer that is not
  // JSON gives an empty set.
  std::set<std::string> items() const {
    const HttpAnswer a = get("/profile?device_id=" + device);
    std::set<std::string> out;
    if (!a.json) return out;
    for (const Record& item : (*a.json)["profile"].value("inventory", Record::array()))
      out.insert(string_or(item, "id", ""));
    return out;
  }
  // An invitation is refused while the invited friend is not online, so the tests send this
  // heartbeat for the friend before inviting.
  bool beat() const { return post("/account/heartbeat", Record::object()).status == 200; }
};

// All traders call from the same loopback address and http_call opens a connection for each
// request, so the limits per address are raised far above what these tests need. Otherwise a
// 429-like refusal could hide the trade rule being tested.
ServiceOptions open_limits() {
  ServiceOptions options;
  options.args = {"--requests-per-second", "1000000", "--connections-per-address", "100000"};
  return options;
}

// GoogleTest builds a new fixture object for each test, so each one starts its own service
// process. A failed assertion in SetUp keeps the test body from running.
class LiveTrades : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.running()) << service.log_text(); }
  int port() const { return service.port(); }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the answer is
  // not JSON, the trader comes back without a token or account id and the later calls fail in
  // their own checks.
  Trader account(const std::string& username) {
    Trader t;
    t.port = port();
    t.username = username;
    t.device = "device-" + username;
    const HttpAnswer a = http_post(
        port(), "/account/register",
        Record{{"device_id", t.device}, {"username", username}, {"password", "password-" + username}});
    EXPECT_EQ(a.status, 200) << a.body;
    if (!a.json) return t;
    t.token = string_or((*a.json)["session"], "token", "");
    t.account_id = string_or((*a.json)["account"], "account_id", "");
    return t;
  }
  // There is no separate accept step: each side sends a request naming the other, and the second
  // one meets the first. An ASSERT that fails here leaves only this helper, and the calling test
  // goes on.
  void befriend(const Trader& a, const Trader& b) {
    ASSERT_EQ(a.post("/friends/request", Record{{"username", b.username}}).status, 200);
    ASSERT_EQ(b.post("/friends/request", Record{{"username", a.username}}).status, 200);
  }
  // An active trade opened by `a` with `b`.
  std::string open_trade(const Trader& a, const Trader& b) {
    // The order matters: the heartbeat puts `b` online, `a` invites, and only then can `b` accept.
    // An invitation without a JSON answer gives an empty id.
    EXPECT_TRUE(b.beat());
    const HttpAnswer invited = a.post("/friend-trades/invite", Record{{"target", b.username}});
    EXPECT_EQ(invited.status, 200) << invited.body;
    if (!invited.json) return "";
    const std::string id = string_or((*invited.json)["trade"], "id", "");
    const HttpAnswer accepted = b.post("/friend-trades/respond", Record{{"trade_id", id}, {"accept", true}});
    EXPECT_EQ(accepted.status, 200) << accepted.body;
    return id;
  }

  ServiceProcess service{open_limits()};
};

TEST_F(LiveTrades, BothOfferBothConfirmAndTheItemsMoveOnce) {
  const Trader ada = account("ada_lt"), bob = account("bob_lt");
  befriend(ada, bob);
  ASSERT_EQ(ada.sync(Record{gear("ada-1"), gear("ada-2"), gear("ada-3")}).status, 200);
  ASSERT_EQ(bob.sync(Record{gear("bob-1")}).status, 200);

  ASSERT_TRUE(bob.beat());
  const HttpAnswer invited = ada.post("/friend-trades/invite", Record{{"target", bob.username}});
  ASSERT_EQ(invited.status, 200) << invited.body;
  const Record trade = (*invited.json)["trade"];
  EXPECT_EQ(trade["status"], "invited");
  EXPECT_EQ(trade["invited_by"], ada.account_id);
  // Asserted, not just expected, because the next line reads the second participant.
  ASSERT_EQ(trade["participants"].size(), 2u);
  EXPECT_EQ(trade["participants"][1]["username"], "bob_lt");
  const std::string id = trade["id"];
  // Inviting again gives the same open trade.
  EXPECT_EQ((*ada.post("/friend-trades/invite", Record{{"target", bob.account_id}}).json)["trade"]["id"], id);
  // Bob sees it in his list; only he answers it, and nothing is offered before.
  const HttpAnswer bob_list = bob.get("/friend-trades");
  ASSERT_EQ(bob_list.status, 200);
  ASSERT_EQ((*bob_list.json)["trades"].size(), 1u);
  EXPECT_EQ(ada.post("/friend-trades/respond", Record{{"trade_id", id}, {"accept", true}}).status, 403);
  EXPECT_EQ(ada.post("/friend-trades/offer", Record{{"trade_id", id}, {"item_ids", {"ada-1"}}}).error(),
            "This live trade has not been accepted yet.");
  ASSERT_EQ(bob.post("/friend-trades/respond", Record{{"trade_id", id}, {"accept", true}}).status, 200);

  // Three names become two items: the leading space of " ada-1" is trimmed, which makes the last
  // entry a repeat that is dropped. The order of first mention is kept, so ada-1 stays in front.
  HttpAnswer offered = ada.post("/friend-trades/offer", Record{{"trade_id", id}, {"item_ids", {" ada-1", "ada-2", "ada-1"}}});
  ASSERT_EQ(offered.status, 200) << offered.body;
  EXPECT_EQ((*offered.json)["trade"]["offers"][ada.account_id].size(), 2u);
  EXPECT_EQ((*offered.json)["trade"]["offers"][ada.account_id][0]["id"], "ada-1");
  ASSERT_EQ(bob.post("/friend-trades/offer", Record{{"trade_id", id}, {"item_ids", {"bob-1"}}}).status, 200);

  // One confirmation alone must move nothing: the trade stays active, and Ada still holds all
  // three items. The exchange happens within the second player's confirmation.
  HttpAnswer first = ada.post("/friend-trades/confirm", Record{{"trade_id", id}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ((*first.json)["trade"]["status"], "active");
  EXPECT_EQ((*first.json)["trade"]["confirmed"][ada.account_id], true);
  EXPECT_EQ((*first.json)["trade"]["confirmed"][bob.account_id], false);
  EXPECT_EQ(ada.items(), (std::set<std::string>{"ada-1", "ada-2", "ada-3"}));

  HttpAnswer second = bob.post("/friend-trades/confirm", Record{{"trade_id", id}});
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ((*second.json)["trade"]["status"], "completed");
  // Bob's answer carries his own profile, keyed by his account.
  const Record& bobs = (*second.json)["profiles"][bob.account_id];
  // Bob gave away his one item and received two, so his inventory holds two. Ada's profile must
  // not be in his answer.
  ASSERT_TRUE(bobs.is_object());
  EXPECT_EQ(bobs["inventory"].size(), 2u);
  EXPECT_FALSE((*second.json)["profiles"].contains(ada.account_id));
  // Ada had three items, gave two and got one, which leaves ada-3 and bob-1.
  EXPECT_EQ(ada.items(), (std::set<std::string>{"ada-3", "bob-1"}));
  EXPECT_EQ(bob.items(), (std::set<std::string>{"ada-1", "ada-2"}));

  // The same confirmation again (its answer lost) moves nothing more.
  for (const Trader* t : {&bob, &ada}) {
    // A repeated confirmation is answered with 200 and the finished trade, not with an error, so a
    // client that missed the answer can simply ask again. Offering and cancelling are refused once
    // the trade is completed.
    HttpAnswer again = t->post("/friend-trades/confirm", Record{{"trade_id", id}});
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ((*again.json)["trade"]["status"], "completed");
  }
  EXPECT_EQ(ada.items(), (std::set<std::string>{"ada-3", "bob-1"}));
  EXPECT_EQ(bob.items(), (std::set<std::string>{"ada-1", "ada-2"}));
  // A finished trade changes no more, and both still see how it ended.
  EXPECT_EQ(ada.post("/friend-trades/offer", Record{{"trade_id", id}, {"item_ids", Record::array()}}).error(),
            "This live trade is closed.");
  EXPECT_EQ(ada.post("/friend-trades/cancel", Record{{"trade_id", id}}).status, 409);
  const HttpAnswer ada_list = ada.get("/friend-trades");
  ASSERT_EQ((*ada_list.json)["trades"].size(), 1u);
  EXPECT_EQ((*ada_list.json)["trades"][0]["status"], "completed");
  // The list also carries the caller's own profile, here already with the two items Ada holds
  // after the exchange.
  EXPECT_EQ((*ada_list.json)["profile"]["inventory"].size(), 2u);
}

TEST_F(LiveTrades, WornListedTradedAndForeignItemsAreNeverOffered) {
  const Trader ada = account("ada_lg"), bob = account("bob_lg");
  befriend(ada, bob);
  ASSERT_EQ(ada.sync(Record{gear("w-1"), gear("l-1"), gear("t-1"), gear("f-1"), gear("o-1")}).status, 200);
  ASSERT_EQ(bob.sync(Record{gear("b-1")}).status, 200);
  // The next three requests bring w-1, l-1 and t-1 into the states that the table below expects:
  // worn, listed at auction, and offered through the separate /trades route. They must succeed
  // before any live offer is tried.
  const Record worn{{"0", {{"weapon", "w-1"}}}, {"1", Record::object()}};
  // The inventory sent is empty, yet the items synced before must still be there: the listing of
  // l-1 right after this depends on it. The second equip further down sends revision 1, one more
  // than here.
  ASSERT_EQ(ada.sync(Record::array(), Record{{"equipped", worn}, {"equipped_revision", 0}}).status, 200);
  ASSERT_EQ(ada.post("/auction/list", Record{{"item_id", "l-1"}, {"price", 5}}).status, 200);
  ASSERT_EQ(ada.post("/trades", Record{{"item_id", "t-1"}, {"target_device_id", bob.device}}).status, 200);
  const std::string id = open_trade(ada, bob);

  struct Case {
    Record ids;
    int status;
    const char* error;
  };
  // One bad item refuses the whole offer, as the pair f-1 and w-1 shows. Bob's b-1 gets the same
  // answer as an id that does not exist. The long row has 13 ids, most of them unknown, and still
  // gets 400 instead of 409, so the count is judged before the inventory is searched. The id with
  // quotes is likewise refused for its form, while the well-formed unknown id gets 409.
  const Case cases[] = {
      {Record{"w-1"}, 409, "Equipped items cannot be offered."},
      {Record{"f-1", "w-1"}, 409, "Equipped items cannot be offered."},
      {Record{"l-1"}, 409, "Auction-listed items cannot be offered."},
      {Record{"t-1"}, 409, "This item is already offered in a trade."},
      {Record{"b-1"}, 409, "Item not found in inventory."},
      {Record{"no-such-item"}, 409, "Item not found in inventory."},
      {Record{"f-1", "o-1", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, 400,
       "Offer at most 12 items, named by their ids."},
      {Record{1, 2}, 400, "Offer at most 12 items, named by their ids."},
      {Record{"f-1' OR '1'='1"}, 400, "Offer at most 12 items, named by their ids."},
  };
  for (const Case& c : cases) {
    const HttpAnswer a = ada.post("/friend-trades/offer", Record{{"trade_id", id}, {"item_ids", c.ids}});
    EXPECT_EQ(a.status, c.status) << c.ids.dump();
    EXPECT_EQ(a.error(), c.error) << c.ids.dump();
  }
  // Nothing of it stuck: the offer is still empty.
  const Record listed = (*ada.get("/friend-trades").json)["trades"][0];
  EXPECT_TRUE(listed["offers"][ada.account_id].empty());

  // An item worn after it was offered does not move; the offers lose it and
  // both players must look again.
  ASSERT_EQ(ada.post("/friend-trades/offer", Record{{"trade_id", id}, {"item_ids", {"f-1", "o-1"}}}).status, 200);
  // Ada confirms first, so that Bob's confirmation would be the one to complete the trade. That
  // puts the change of equipment between the two, where only a fresh check of the items at the
  // exchange can catch it.
  ASSERT_EQ(ada.post("/friend-trades/confirm", Record{{"trade_id", id}}).status, 200);
  // The weapon f-1 takes the place of w-1, so an item that was free when offered is now worn.
  const Record now_worn{{"0", {{"weapon", "f-1"}}}, {"1", Record::object()}};
  ASSERT_EQ(ada.sync(Record::array(), Record{{"equipped", now_worn}, {"equipped_revision", 1}}).status, 200);
  const HttpAnswer refused = bob.post("/friend-trades/confirm", Record{{"trade_id", id}});
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.error(), "An offered item is no longer available. Review both offers again.");
  const Record after = (*bob.get("/friend-trades").json)["trades"][0];
  EXPECT_EQ(after["status"], "active");
  // Only the worn item is taken out; o-1 stays offered. Ada's confirmation is withdrawn, because
  // it was given for a different offer.
  ASSERT_EQ(after["offers"][ada.account_id].size(), 1u);
  EXPECT_EQ(after["offers"][ada.account_id][0]["id"], "o-1");
  EXPECT_EQ(after["confirmed"][ada.account_id], false);
  EXPECT_EQ(bob.items(), (std::set<std::string>{"b-1"}));
  // The item offered here cannot go into a second trade with someone else.
  const Trader cat = account("cat_lg");
  befriend(ada, cat);
  const std::string other = open_trade(ada, cat);
  // The first trade is still active and still holds o-1 after the refused exchange, which is what
  // blocks the item here.
  EXPECT_EQ(ada.post("/friend-trades/offer", Record{{"trade_id", other}, {"item_ids", {"o-1"}}}).error(),
            "This item is already offered in another live trade.");
}

TEST_F(LiveTrades, OnlyFriendsTradeAndOnlyTheirOwnTrades) {
  const Trader ada = account("ada_lf"), bob = account("bob_lf"), eve = account("eve_lf");
  befriend(ada, bob);
  // Eve is put online first, so the 403 below can only come from her not being a friend and not
  // from her being away.
  ASSERT_TRUE(eve.beat());
  EXPECT_EQ(ada.post("/friend-trades/invite", Record{{"target", eve.username}}).status, 403);
  EXPECT_EQ(ada.post("/friend-trades/invite", Record{{"target", "nobody_here"}}).status, 404);
  // Naming oneself is answered like naming an unknown player, while an empty target is refused as
  // a malformed request.
  EXPECT_EQ(ada.post("/friend-trades/invite", Record{{"target", ada.account_id}}).status, 404);
  EXPECT_EQ(ada.post("/friend-trades/invite", Record{{"target", ""}}).status, 400);
  // A friend who is not online cannot be asked.
  EXPECT_EQ(ada.post("/friend-trades/invite", Record{{"target", bob.username}}).error(), "That friend is not online.");
  // This helper sends Bob's first heartbeat, so the check that he is offline has to stand before
  // it.
  const std::string id = open_trade(ada, bob);
  ASSERT_FALSE(id.empty());
  // Eve, naming the trade and Ada's account, is told it is not there.
  for (const char* path : {"/friend-trades/respond", "/friend-trades/offer", "/friend-trades/confirm", "/friend-trades/cancel"}) {
    // One body carries the fields of all four routes, so none can be turned down for a missing
    // field. Ada's account id is included to show that it gives Eve no access: her token decides.
    // The 404 does not tell her that the trade exists.
    const HttpAnswer a = eve.post(path, Record{{"trade_id", id}, {"accept", true}, {"item_ids", Record::array()},
                                               {"account_id", ada.account_id}});
    EXPECT_EQ(a.status, 404) << path;
  }
  EXPECT_TRUE((*eve.get("/friend-trades").json)["trades"].empty());
  // Called without a token, the list is refused with 401.
  EXPECT_EQ(http_get(port(), "/friend-trades").status, 401);
  // Nothing offered: nothing to confirm.
  EXPECT_EQ(ada.post("/friend-trades/confirm", Record{{"trade_id", id}}).error(), "Nothing is offered yet.");
  // Friends no more: the trade can only be cancelled.
  ASSERT_EQ(ada.post("/friends/remove", Record{{"target", bob.username}}).status, 200);
  // Even an empty offer is refused once the friendship has ended, yet either side must still be
  // able to close the trade. Cancelling is therefore allowed below.
  EXPECT_EQ(bob.post("/friend-trades/offer", Record{{"trade_id", id}, {"item_ids", Record::array()}}).status, 403);
  const HttpAnswer cancelled = bob.post("/friend-trades/cancel", Record{{"trade_id", id}});
  ASSERT_EQ(cancelled.status, 200);
  EXPECT_EQ((*cancelled.json)["trade"]["status"], "cancelled");
  // Cancelling a cancelled trade again succeeds, unlike cancelling a completed one, which gives
  // 409.
  EXPECT_EQ(bob.post("/friend-trades/cancel", Record{{"trade_id", id}}).status, 200);
}

TEST_F(LiveTrades, ADeclinedInvitationClosesAndANewOneMayFollow) {
  const Trader ada = account("ada_ld"), bob = account("bob_ld");
  befriend(ada, bob);
  ASSERT_TRUE(bob.beat());
  const HttpAnswer invited = ada.post("/friend-trades/invite", Record{{"target", bob.username}});
  const std::string id = (*invited.json)["trade"]["id"];
  const HttpAnswer declined = bob.post("/friend-trades/respond", Record{{"trade_id", id}, {"accept", false}});
  ASSERT_EQ(declined.status, 200);
  EXPECT_EQ((*declined.json)["trade"]["status"], "declined");
  // A declined invitation cannot be accepted afterwards; the answer is final.
  EXPECT_EQ(bob.post("/friend-trades/respond", Record{{"trade_id", id}, {"accept", true}}).status, 409);
  const HttpAnswer again = ada.post("/friend-trades/invite", Record{{"target", bob.username}});
  ASSERT_EQ(again.status, 200);
  // While a trade is open, a second invitation returns the same trade. After a decline it must
  // create a new one, so the ids differ.
  EXPECT_NE((*again.json)["trade"]["id"], id);
}

// However many trades closed lately, the open ones are always listed.
TEST_F(LiveTrades, OpenTradesAreListedBeforeManyClosedOnes) {
  const Trader ada = account("ada_lo"), bob = account("bob_lo"), cat = account("cat_lo");
  befriend(ada, bob);
  befriend(ada, cat);
  // Opened before all the others, so it is the oldest: a list sorted only by age and cut short
  // would lose it.
  const std::string open = open_trade(ada, bob);
  // Each trade has to be cancelled before the next round, because inviting Cat again while one is
  // open would return that same trade and no new one would be made.
  for (int i = 0; i < 25; ++i) {
    const std::string id = open_trade(ada, cat);
    ASSERT_EQ(ada.post("/friend-trades/cancel", Record{{"trade_id", id}}).status, 200);
  }
  const Record trades = (*ada.get("/friend-trades").json)["trades"];
  // There are 26 trades, one open and 25 cancelled, and the list stops at 20. The open one comes
  // first and cancelled ones fill the rest.
  EXPECT_EQ(trades.size(), 20u);
  ASSERT_FALSE(trades.empty());
  EXPECT_EQ(trades[0]["id"], open);
  EXPECT_EQ(trades[1]["status"], "cancelled");
}

// Both players hammer confirm at once, with the offers just set: the items
// change hands exactly once and each item has one owner at the end.
TEST_F(LiveTrades, ConfirmingTwiceAndAtOnceExchangesOnce) {
  const Trader ada = account("ada_lr"), bob = account("bob_lr");
  befriend(ada, bob);
  ASSERT_EQ(ada.sync(Record{gear("ra-1"), gear("ra-2")}).status, 200);
  ASSERT_EQ(bob.sync(Record{gear("rb-1")}).status, 200);
  const std::string id = open_trade(ada, bob);
  // Both offers are in place before any thread starts, so the threads compete over confirming
  // alone.
  ASSERT_EQ(ada.post("/friend-trades/offer", Record{{"trade_id", id}, {"item_ids", {"ra-1", "ra-2"}}}).status, 200);
  ASSERT_EQ(bob.post("/friend-trades/offer", Record{{"trade_id", id}, {"item_ids", {"rb-1"}}}).status, 200);

  // Shared by all the threads, hence atomic.
  std::atomic<int> completed{0}, failures{0};
  std::vector<std::thread> threads;
  // Eight threads, four for each player, send four confirmations each: 32 requests in all.
  for (int i = 0; i < 8; ++i) {
    // `i` is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference and outlives them, since they are joined below.
    threads.emplace_back([&, i]() {
      const Trader& t = i % 2 ? bob : ada;
      for (int n = 0; n < 4; ++n) {
        const HttpAnswer a = t.post("/friend-trades/confirm", Record{{"trade_id", id}});
        // All 32 answers must be 200, including those that arrive after the exchange. How many say
        // "completed" depends on timing, as early ones may still find the trade active, so only a
        // count above zero is required.
        if (a.status != 200) ++failures;
        else if ((*a.json)["trade"]["status"] == "completed") ++completed;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(completed.load(), 0);
  // The stored inventories prove the single exchange: a second one would have sent the items back
  // or left one with both players.
  EXPECT_EQ(ada.items(), (std::set<std::string>{"rb-1"}));
  EXPECT_EQ(bob.items(), (std::set<std::string>{"ra-1", "ra-2"}));
  // Re-offering a moved item in a new trade is refused for its old owner.
  const std::string next = open_trade(ada, bob);
  // Ada was the owner when the item was offered before, but ownership is judged by the current
  // inventory, and ra-1 is now Bob's.
  EXPECT_EQ(ada.post("/friend-trades/offer", Record{{"trade_id", next}, {"item_ids", {"ra-1"}}}).error(),
            "Item not found in inventory.");
  EXPECT_TRUE(service.alive());
}

}  // namespace
}  // namespace vg::test
