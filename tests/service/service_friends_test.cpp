// Friends against the real service: requests by username, answers, the list
// with presence from heartbeats, removal; every request acts for its token's
// account only, and hostile bodies are refused without harm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/service_process.h"
#include "service/service_http.h"

namespace vg::test {
namespace {

// Plays several users against one running service to check friend requests, answers, removal,
// presence and refusals. The fixture registers accounts or guests over HTTP and keeps their
// session tokens, and those tokens decide on whose behalf each later call acts. The tests change
// state with POSTs and then read the list of each side, since one friendship shows up differently
// for the two players. Request ids are taken from the addressee's incoming list, so a request has
// to be sent before it can be answered.
struct Player {
  std::string token;
  std::string account_id;
  std::string username;
};

// GoogleTest builds a new fixture object for each test, so each one starts its own ServiceProcess
// and its own serial_ count.
class Friends : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no request is sent to a
  // service that didn't start.
  void SetUp() override { ASSERT_TRUE(service.running()) << service.log_text(); }
  int port() const { return service.port(); }

  // Registers a new account and derives the other fields from the name: "ada_f" gets device
  // "device-ada_f" and password "password-ada_f". A name can be used once per test, since a status
  // other than 200 is recorded as a failure. If the answer holds no JSON, the Player comes back
  // with empty fields and the test goes on.
  Player account(const std::string& username) {
    const std::string key(64, static_cast<char>('a' + (serial_++ % 6)));
    Record body{{"device_id", "device-" + username}, {"username", username}, {"password", "password-" + username}};
    HttpAnswer a = http_post(port(), "/account/register", body);
    EXPECT_EQ(a.status, 200) << a.body;
    Player p;
    if (!a.json) return p;
    p.token = string_or((*a.json)["session"], "token", "");
    p.account_id = string_or((*a.json)["account"], "account_id", "");
    p.username = username;
    return p;
  }
  Player guest() {
    std::string key(64, '0');
    // Only the last character varies, running from 'a' to 'f': with serial_ at 1 the key is 63
    // zeros and a 'b'. The keys repeat after six steps of the counter.
    key.back() = static_cast<char>('a' + serial_++ % 6);
    HttpAnswer a = http_post(port(), "/guest/session",
                             Record{{"device_id", "device-g"}, {"guest_key", key}, {"name", "Wanderer-g"}});
    EXPECT_EQ(a.status, 200) << a.body;
    Player p;
    if (a.json) {
      p.token = string_or((*a.json)["session"], "token", "");
      p.account_id = string_or((*a.json)["account"], "account_id", "");
    }
    // The username stays empty for a guest; the name sent above is only what other players see.
    return p;
  }
  // Reads the list as the given player sees it. If the body is not JSON, an empty object is
  // returned, so callers can still index it after the recorded failure.
  Record list(const Player& p) {
    HttpAnswer a = http_get(port(), "/friends", p.token);
    EXPECT_EQ(a.status, 200) << a.body;
    return a.json.value_or(Record::object());
  }

  ServiceProcess service;
  // Advanced by both account() and guest(), so accounts made earlier in a test shift the key a
  // guest gets.
  int serial_ = 0;
};

// Follows one friendship from request to removal and looks at both sides after the steps that
// matter. Ada never sends a heartbeat, which makes her the offline counterpart to Bob.
TEST_F(Friends, RequestAcceptListWithPresenceAndRemove) {
  const Player ada = account("ada_f"), bob = account("bob_f");
  // Bob is online: he beats.
  ASSERT_EQ(http_post(port(), "/account/heartbeat", Record::object(), bob.token).status, 200);

  // Padding and capitals are deliberate: the name must be trimmed and compared without regard to
  // case to find "bob_f".
  HttpAnswer asked = http_post(port(), "/friends/request", Record{{"username", " BOB_F "}}, ada.token);
  ASSERT_EQ(asked.status, 200) << asked.body;
  EXPECT_EQ(string_or(*asked.json, "message", ""), "Friend request updated.");
  // Asking twice changes nothing.
  EXPECT_EQ(http_post(port(), "/friends/request", Record{{"username", "bob_f"}}, ada.token).status, 200);

  Record ada_view = list(ada);
  // Still one entry after two requests, so the repeated one was answered with 200 without adding a
  // second row.
  ASSERT_EQ(ada_view["outgoing"].size(), 1u);
  EXPECT_EQ(ada_view["outgoing"][0]["to"]["username"], "bob_f");
  Record bob_view = list(bob);
  ASSERT_EQ(bob_view["incoming"].size(), 1u);
  EXPECT_EQ(bob_view["incoming"][0]["from"]["username"], "ada_f");
  const std::string request_id = bob_view["incoming"][0]["id"];

  // Only the addressee answers it.
  EXPECT_EQ(http_post(port(), "/friends/respond", Record{{"request_id", request_id}, {"action", "accept"}}, ada.token)
                .status,
            404);
  ASSERT_EQ(http_post(port(), "/friends/respond", Record{{"request_id", request_id}, {"action", "accept"}}, bob.token)
                .status,
            200);
  ada_view = list(ada);
  ASSERT_EQ(ada_view["friends"].size(), 1u);
  EXPECT_EQ(ada_view["friends"][0]["account_id"], bob.account_id);
  EXPECT_EQ(ada_view["friends"][0]["username"], "bob_f");
  EXPECT_EQ(ada_view["friends"][0]["online"], true);
  EXPECT_TRUE(ada_view["outgoing"].empty());
  bob_view = list(bob);
  ASSERT_EQ(bob_view["friends"].size(), 1u);
  EXPECT_EQ(bob_view["friends"][0]["online"], false);  // ada never beat
  // A repeated request is fine while the first is pending, but between friends it is a conflict,
  // hence 409 rather than 200.
  EXPECT_EQ(http_post(port(), "/friends/request", Record{{"username", "bob_f"}}, ada.token).status, 409);

  // Bob signs out: offline at once.
  ASSERT_EQ(http_post(port(), "/account/logout", Record::object(), bob.token).status, 200);
  // Logging out has to end presence itself; waiting for the last heartbeat to grow old would still
  // show Bob online here.
  EXPECT_EQ(list(ada)["friends"][0]["online"], false);

  // Removal by username, then it is gone on both sides.
  ASSERT_EQ(http_post(port(), "/friends/remove", Record{{"target", "bob_f"}}, ada.token).status, 200);
  EXPECT_TRUE(list(ada)["friends"].empty());
  // Names Bob by account id this time, as "target" takes either form. The 404 comes from the
  // friendship being gone, since Bob's account still exists.
  EXPECT_EQ(http_post(port(), "/friends/remove", Record{{"target", bob.account_id}}, ada.token).status, 404);
}

// Covers two ways a request ends without an accept. When Bob asks Ada while her request to him is
// pending, the second request completes the friendship; a decline removes the request from both
// lists and leaves no friendship.
TEST_F(Friends, CrossedRequestsMakeFriendsAndDeclineForgets) {
  const Player ada = account("ada_x"), bob = account("bob_x"), cat = account("cat_x");
  ASSERT_EQ(http_post(port(), "/friends/request", Record{{"username", "bob_x"}}, ada.token).status, 200);
  HttpAnswer back = http_post(port(), "/friends/request", Record{{"username", "ada_x"}}, bob.token);
  ASSERT_EQ(back.status, 200);
  EXPECT_EQ(string_or(*back.json, "status", ""), "friends");
  EXPECT_EQ(list(ada)["friends"].size(), 1u);

  ASSERT_EQ(http_post(port(), "/friends/request", Record{{"username", "cat_x"}}, ada.token).status, 200);
  const std::string id = list(cat)["incoming"][0]["id"];
  ASSERT_EQ(http_post(port(), "/friends/respond", Record{{"request_id", id}, {"action", "decline"}}, cat.token).status, 200);
  EXPECT_TRUE(list(cat)["incoming"].empty());
  EXPECT_TRUE(list(ada)["outgoing"].empty());
  EXPECT_TRUE(list(cat)["friends"].empty());
}

// Ids and names in a body never stand for the caller.
TEST_F(Friends, TheTokenDecidesWhoActs) {
  const Player ada = account("ada_t"), bob = account("bob_t"), eve = account("eve_t");
  ASSERT_EQ(http_post(port(), "/friends/request", Record{{"username", "bob_t"}}, ada.token).status, 200);
  const std::string id = list(bob)["incoming"][0]["id"];
  // Eve names bob's account and the request: refused, nothing changes.
  HttpAnswer forged = http_post(
      port(), "/friends/respond",
      Record{{"request_id", id}, {"action", "accept"}, {"account_id", bob.account_id}, {"username", "bob_t"}},
      eve.token);
  // The same status as for an unknown request id, so the answer doesn't tell Eve that this request
  // exists.
  EXPECT_EQ(forged.status, 404);
  // The request must still be waiting for Bob, which shows that the refused answer neither
  // accepted nor consumed it.
  EXPECT_EQ(list(bob)["incoming"].size(), 1u);
  EXPECT_TRUE(list(eve)["friends"].empty());
  // Without a token nothing is answered but 401.
  for (const char* path : {"/friends/request", "/friends/respond", "/friends/remove", "/friend-trades/invite"})
    EXPECT_EQ(http_post(port(), path, Record{{"username", "bob_t"}, {"account_id", bob.account_id}}).status, 401) << path;
  EXPECT_EQ(http_get(port(), "/friends").status, 401);
  // An unknown token is treated like a missing one.
  EXPECT_EQ(http_get(port(), "/friends", "not-a-token").status, 401);
}

// Sends each body as raw text from one signed-in account and compares the status. In the friend
// rows, 400 means the input has the wrong shape and 404 means it is well formed but matches
// nothing.
TEST_F(Friends, RefusalsTable) {
  const Player ada = account("ada_r");
  const Player gus = guest();
  // The returned Player isn't needed, but the account must exist: the trade invitation below gets
  // 403 because bob_r is not a friend, and the last request needs him to be found.
  account("bob_r");
  // 1 << 20 is 1,048,576 characters; with the 15 characters of JSON around it the body comes to
  // 1,048,591 bytes, which must be refused as too large.
  const std::string huge(1 << 20, 'x');
  struct Case {
    const char* path;
    // Kept as text rather than a Record so that broken JSON such as "{not json" can be sent
    // exactly as written.
    std::string body;
    int status;
  };
  // SQL-like text has to be handled as ordinary data. Whether it gives 400 or 404 depends on the
  // field's format: the request id with spaces is malformed, while the similar one without spaces
  // is simply unknown.
  const Case cases[] = {
      {"/friends/request", R"({"username":"nobody_here"})", 404},
      {"/friends/request", R"({"username":"ada_r"})", 400},                    // oneself
      {"/friends/request", R"({"username":7})", 400},
      {"/friends/request", R"({"username":["bob_r"]})", 400},
      {"/friends/request", R"({"username":"bob_r' OR '1'='1"})", 400},
      {"/friends/request", R"({"username":"bob_r\"; DROP TABLE accounts; --"})", 400},
      {"/friends/request", R"({})", 400},
      {"/friends/request", "[1,2]", 400},
      {"/friends/request", "{not json", 400},
      {"/friends/request", R"({"username":")" + huge + R"("})", 413},
      {"/friends/respond", R"({"request_id":"fr-unknown","action":"accept"})", 404},
      {"/friends/respond", R"({"request_id":"x'OR'1'='1'--","action":"accept"})", 404},
      {"/friends/respond", R"({"request_id":"x' OR 1=1 --","action":"accept"})", 400},
      {"/friends/respond", R"({"request_id":"fr-1","action":"maybe"})", 400},
      {"/friends/respond", R"({"request_id":12,"action":"accept"})", 400},
      {"/friends/respond", R"({"request_id":")" + std::string(129, 'a') + R"(","action":"accept"})", 400},
      {"/friends/remove", R"({"target":"acc-00000000000000000000000000000000"})", 404},
      {"/friends/remove", R"({"target":"'OR''='"})", 404},
      {"/friends/remove", R"({"target":"bob_r;DELETE/**/FROM/**/friendships"})", 404},
      {"/friends/remove", R"({"target":{"id":1}})", 400},
      {"/friends/remove", R"({"target":""})", 400},
      {"/friend-trades/invite", R"({"target":"bob_r"})", 403},
      {"/friend-trades/offer", R"({"trade_id":"t","item_ids":[1,2]})", 400},
  };
  for (const Case& c : cases) {
    HttpCall call;
    call.method = "POST";
    call.target = c.path;
    call.body = c.body;
    call.token = ada.token;
    HttpAnswer a = http_call(port(), call);
    EXPECT_EQ(a.status, c.status) << c.path << " " << c.body.substr(0, 80) << " -> " << a.body.substr(0, 200);
    // The 413 answer is checked by status alone; the other refusals must also carry an error
    // message.
    if (a.status != 413) {
      EXPECT_FALSE(a.error().empty()) << c.path;
    }
  }
  // The refused trade calls in the table must not have left a trade behind.
  HttpAnswer trades = http_get(port(), "/friend-trades", ada.token);
  EXPECT_EQ(trades.status, 200);
  EXPECT_TRUE((*trades.json)["trades"].empty());
  // A guest has no username to be found by, but may ask.
  HttpAnswer guest_asks = http_post(port(), "/friends/request", Record{{"username", "ada_r"}}, gus.token);
  EXPECT_EQ(guest_asks.status, 200) << guest_asks.body;
  // The guest's display name fills the username field here. Index 0 is enough because no row in
  // the table sends Ada a request.
  EXPECT_EQ(list(ada)["incoming"][0]["from"]["username"], "Wanderer-g");
  // The tables are whole after all of it.
  EXPECT_EQ(http_post(port(), "/friends/request", Record{{"username", "bob_r"}}, ada.token).status, 200);
  EXPECT_TRUE(service.alive());
}

}  // namespace
}  // namespace vg::test
