// Persistent parties against the real service: a friend is invited, answers,
// the leader starts an expedition that seats every member in one private
// lobby whose sockets start one match, the members return and the party
// stays for the next one; abandon ends it for everyone; leaving hands the
// lead on. Rights come from the bearer token alone, and the party survives a
// restart of the service.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <string>

#include "common/service_process.h"
#include "service/service_http.h"

namespace vg::test {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

// What account() keeps of a registration. The device id and token go out with later requests, the
// account id is compared with ids in the answers, and the username serves friend requests and
// polls. The token and account id stay empty when the registration answers without JSON.
struct Player {
  std::string device;
  std::string token;
  std::string account_id;
  std::string username;
};

// A blocking WebSocket with a deadline on every read.
struct Ws {
  // Declared before the stream because members are built in order and the stream is bound to this
  // context; on destruction the stream goes first, while its context still exists.
  boost::asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  bool open = false;

  // A constructor has no result to return, so a failed connect or handshake just leaves open
  // false. Check open before the first read.
  Ws(int port, const std::string& query) {
    beast::error_code ec;
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
    beast::get_lowest_layer(ws).socket().connect(
        tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (ec) return;
    websocket::response_type res;
    ws.handshake(res, "127.0.0.1", "/match?" + query, ec);
    open = !ec;
  }
  // Starts one asynchronous read and runs the context until the handler has fired or the deadline
  // passes. A timeout and a socket error both come back as nullopt, so a caller cannot tell them
  // apart.
  std::optional<Record> next(std::chrono::milliseconds deadline = std::chrono::milliseconds(8000)) {
    beast::flat_buffer buffer;
    bool done = false;
    beast::error_code ec;
    ws.async_read(buffer, [&](beast::error_code e, std::size_t) {
      ec = e;
      done = true;
    });
    // A context that ran out of work in an earlier call counts as stopped, and run_for would
    // return at once without reading. The restart makes the second and later reads work.
    io.restart();
    io.run_for(deadline);
    if (!done) {
      // The pending handler still refers to buffer, ec and done, which live on this stack frame.
      // Cancelling and then running the context to its end lets the handler finish before they
      // disappear.
      beast::get_lowest_layer(ws).cancel();
      io.restart();
      io.run();
      return std::nullopt;
    }
    if (ec) return std::nullopt;
    return parse_record(beast::buffers_to_string(buffer.data()));
  }
  // Messages of other types are read and dropped, so a later call cannot find them again. The
  // count bounds a chatty socket, and the deadline in next() bounds a silent one.
  std::optional<Record> next_of(const std::string& type) {
    for (int i = 0; i < 200; ++i) {
      auto m = next();
      if (!m) return std::nullopt;
      if (string_or(*m, "type", "") == type) return m;
    }
    return std::nullopt;
  }
};

// The lobby id comes from the nested lobby, the seat token from the assignment itself. Values go
// into the query unescaped, so device ids must stay free of characters such as & or spaces;
// "device-ada_p" is fine.
std::string socket_query(const Record& assignment, const std::string& device) {
  return "lobby_id=" + string_or(assignment["lobby"], "id", "") + "&device_id=" + device +
         "&token=" + string_or(assignment, "ws_token", "") +
         "&client_version=0.23.0&platform=desktop&protocol=3&roster_schema=1&max_players=2";
}

// GoogleTest builds a new fixture for each test, so each one gets its own service process and
// players. A failed ASSERT in SetUp keeps the test body from running.
class Parties : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.running()) << service.log_text(); }
  // Asked anew for each request rather than stored, so calls made after a restart use the port the
  // service reports then.
  int port() const { return service.port(); }

  // Device and password are derived from the name: "ada_p" gives "device-ada_p" and
  // "password-ada_p". Different names therefore never share a device.
  Player account(const std::string& username) {
    Player p;
    p.device = "device-" + username;
    p.username = username;
    HttpAnswer a = http_post(port(), "/account/register",
                             Record{{"device_id", p.device}, {"username", username}, {"password", "password-" + username}});
    EXPECT_EQ(a.status, 200) << a.body;
    if (!a.json) return p;
    p.token = string_or((*a.json)["session"], "token", "");
    p.account_id = string_or((*a.json)["account"], "account_id", "");
    return p;
  }
  // There is no separate accept step: each side asks for the other, and the two crossing requests
  // are enough for the invitations that follow.
  void befriend(const Player& a, const Player& b) {
    ASSERT_EQ(http_post(port(), "/friends/request", Record{{"username", b.username}}, a.token).status, 200);
    ASSERT_EQ(http_post(port(), "/friends/request", Record{{"username", a.username}}, b.token).status, 200);
  }
  // More than a read: the poll carries a hero and a name, and the service keeps them for the
  // member. Anyone polled through here ends up with hero 1 and the username as name, which later
  // checks rely on. An answer without JSON becomes an empty object.
  Record status(const Player& p) {
    HttpAnswer a = http_get(port(), "/party/status?device_id=" + p.device + "&hero=1&name=" + p.username, p.token);
    EXPECT_EQ(a.status, 200) << a.body;
    return a.json.value_or(Record::object());
  }
  // The body is taken by value, so adding the device id leaves the caller's record as it was.
  HttpAnswer post(const Player& p, const std::string& path, Record body) {
    body["device_id"] = p.device;
    return http_post(port(), path, body, p.token);
  }
  // Ada leads, Bob accepted her invitation.
  void form_party() {
    // An ASSERT that fails in here or in befriend() leaves only that helper, not the test that
    // called it, so the first failure in the log is the one to look at.
    ada = account("ada_p");
    bob = account("bob_p");
    befriend(ada, bob);
    // The spaces around the name are deliberate: the invitation has to reach bob_p all the same.
    // The counterpart is the target of spaces alone, which is refused with 400.
    HttpAnswer invited = post(ada, "/party/invite", Record{{"target", " bob_p "}, {"hero", 0}, {"name", "Ada"}});
    ASSERT_EQ(invited.status, 200) << invited.body;
    const Record bob_view = status(bob);
    ASSERT_EQ(bob_view["incoming"].size(), 1u);
    EXPECT_EQ(bob_view["incoming"][0]["from"]["username"], "ada_p");
    // An invitation alone makes nobody a member: Bob sees it under incoming while his party is
    // still null.
    EXPECT_TRUE(bob_view["party"].is_null());
    HttpAnswer accepted = post(bob, "/party/respond",
                               Record{{"invite_id", bob_view["incoming"][0]["id"]}, {"action", "accept"}, {"name", "Bob"}});
    ASSERT_EQ(accepted.status, 200) << accepted.body;
    // Kept so that tests can check that the lobby belongs to this party and that refused requests
    // left the same party in place.
    party_id = string_or((*accepted.json)["party"], "id", "");
    ASSERT_FALSE(party_id.empty());
    // Both poll, as the game does: that tells the service they are here.
    status(ada);
    status(bob);
  }

  ServiceProcess service;
  Player ada, bob;
  std::string party_id;
};

TEST_F(Parties, InviteAnswerStartPlayReturnAndStartAgain) {
  form_party();
  Record ada_view = status(ada);
  // A reference into ada_view, which must stay alive and unchanged while party is used. It shows
  // the party at that one poll; later states need a new status() call.
  const Record& party = ada_view["party"];
  EXPECT_EQ(party["status"], "ready");
  EXPECT_EQ(party["leader_account_id"], ada.account_id);
  EXPECT_EQ(party["can_start"], true);
  ASSERT_EQ(party["members"].size(), 2u);
  // The order matters: the leader comes first and Bob second. The start message is read by the
  // same positions further down.
  EXPECT_EQ(party["members"][0]["account_id"], ada.account_id);
  EXPECT_EQ(party["members"][1]["name"], "bob_p");  // the name of his latest poll
  EXPECT_EQ(party["members"][1]["connected"], true);
  EXPECT_EQ(party["members"][1]["ready"], true);
  // The service decides who may start: never Bob.
  EXPECT_EQ(status(bob)["party"]["can_start"], false);

  // The second round begins with a start that must answer 200, so it passes only if the returns at
  // the end of the first round freed the party for another match.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("expedition " + std::to_string(run + 1));
    HttpAnswer started = post(ada, "/party/start", Record{{"dungeon", 9}, {"hero", 0}, {"name", "Ada"}});
    ASSERT_EQ(started.status, 200) << started.body;
    const Record& mine = *started.json;
    EXPECT_EQ(mine["party"]["status"], "in_match");
    const std::string match_id = string_or(mine["party"], "active_match_id", "");
    ASSERT_FALSE(match_id.empty());
    ASSERT_TRUE(mine.contains("assignment"));
    // The answer to the start reaches Ada alone. Bob learns of his seat from his next poll.
    const Record bob_answer = status(bob);
    ASSERT_TRUE(bob_answer.contains("assignment")) << dump_record(bob_answer);
    const Record& a_assign = mine["assignment"];
    const Record& b_assign = bob_answer["assignment"];
    EXPECT_EQ(a_assign["lobby"]["id"], b_assign["lobby"]["id"]);
    EXPECT_EQ(a_assign["lobby"]["party_id"], party_id);
    EXPECT_EQ(a_assign["lobby"]["status"], "open");
    EXPECT_EQ(a_assign["endpoint"], "/match");
    // Every answer hands out the same seat token.
    EXPECT_EQ(status(bob)["assignment"]["ws_token"], b_assign["ws_token"]);
    // A party lobby is private.
    HttpAnswer listed = http_get(port(), "/lobbies", ada.token);
    ASSERT_EQ(listed.status, 200);
    EXPECT_TRUE((*listed.json)["lobbies"].empty());

    // Both sockets connect before either waits for its start message, because the match is for two
    // players. Waiting on the first one alone could run into the deadline of next().
    Ws ws_a(port(), socket_query(a_assign, ada.device));
    Ws ws_b(port(), socket_query(b_assign, bob.device));
    ASSERT_TRUE(ws_a.open && ws_b.open);
    auto start_a = ws_a.next_of("start");
    auto start_b = ws_b.next_of("start");
    ASSERT_TRUE(start_a && start_b);
    // The sockets must name the same match as the party does, since returning and abandoning refer
    // to the expedition by this id.
    EXPECT_EQ(string_or(*start_a, "match_id", ""), match_id);
    EXPECT_EQ(string_or(*start_b, "match_id", ""), match_id);
    EXPECT_EQ(string_or(*start_a, "host_device_id", ""), ada.device);
    ASSERT_EQ((*start_a)["players"].size(), 2u);
    // The default of -1 is no hero sent here, so a missing field fails the check instead of
    // passing by chance.
    EXPECT_EQ(int_or((*start_b)["players"][1], "hero", -1), 1);  // Bob's hero from his poll
    EXPECT_EQ(status(ada)["assignment"]["lobby"]["status"], "playing");

    // Ada is back first: Bob still plays, nobody can start.
    HttpAnswer back_a = post(ada, "/party/return", Record{{"match_id", match_id}});
    ASSERT_EQ(back_a.status, 200) << back_a.body;
    // A return takes away only the assignment of the member who sent it; the party itself stays
    // in_match until the last one is back.
    EXPECT_FALSE(back_a.json->contains("assignment"));
    EXPECT_EQ((*back_a.json)["party"]["status"], "in_match");
    EXPECT_EQ((*back_a.json)["party"]["can_start"], false);
    // 409 and not 403: Ada has the right to start, but the state of the party forbids it. Bob, who
    // lacks the right, gets 403 in the next test.
    EXPECT_EQ(post(ada, "/party/start", Record::object()).status, 409);
    // Returning twice changes nothing.
    EXPECT_EQ(post(ada, "/party/return", Record{{"match_id", match_id}}).status, 200);
    HttpAnswer back_b = post(bob, "/party/return", Record{{"match_id", match_id}});
    ASSERT_EQ(back_b.status, 200) << back_b.body;
    const Record after = status(ada);
    EXPECT_EQ(after["party"]["status"], "ready");
    EXPECT_EQ(after["party"]["active_match_id"], "");
    EXPECT_EQ(after["party"]["can_start"], true);
    EXPECT_FALSE(after.contains("assignment"));
  }
}

TEST_F(Parties, RightsComeFromTheBearerAlone) {
  form_party();
  const Player eve = account("eve_p");
  // Eve is made a friend of Ada so that the row for a full party fails on the party's size and not
  // on a missing friendship.
  befriend(ada, eve);
  // A null who stands for a request without a token.
  struct Row {
    const char* name;
    const Player* who;
    const char* path;
    Record body;
    int status;
  };
  // The rows run one after another against the same party, so none may change it. The first one
  // names Ada as leader in the body but is sent with Bob's token, and still gets 403: what a body
  // claims about the sender counts for nothing.
  const Row rows[] = {
      {"a member who is not the leader cannot start", &bob, "/party/start",
       Record{{"leader_account_id", ada.account_id}}, 403},
      {"a member who is not the leader cannot invite", &bob, "/party/invite", Record{{"target", "eve_p"}}, 403},
      {"no token", nullptr, "/party/start", Record::object(), 401},
      {"an outsider cannot return for the party", &eve, "/party/return", Record{{"match_id", "m"}}, 404},
      {"an outsider cannot end its expedition", &eve, "/party/abandon", Record::object(), 404},
      {"a stranger is not invited", &ada, "/party/invite", Record{{"target", "nobody_here"}}, 404},
      {"a non-friend is not invited", &bob, "/party/invite", Record{{"target", "eve_p"}}, 403},
      {"an empty target", &ada, "/party/invite", Record{{"target", "  "}}, 400},
      {"oneself", &ada, "/party/invite", Record{{"target", "ada_p"}}, 400},
      {"a full party", &ada, "/party/invite", Record{{"target", "eve_p"}}, 409},
      {"a member again", &ada, "/party/invite", Record{{"target", bob.account_id}}, 409},
      {"an unknown invitation", &eve, "/party/respond", Record{{"invite_id", "pinv-x"}, {"action", "accept"}}, 404},
      {"a bad answer word", &eve, "/party/respond", Record{{"invite_id", "pinv-x"}, {"action", "maybe"}}, 400},
      {"a hostile match id", &ada, "/party/return", Record{{"match_id", "x'; DROP TABLE parties; --"}}, 400},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Record body = row.body;
    // Without a player the request bypasses post(), so it carries neither a token nor a device id.
    HttpAnswer a = row.who ? post(*row.who, row.path, body) : http_post(port(), row.path, body);
    EXPECT_EQ(a.status, row.status) << a.body;
    EXPECT_FALSE(a.error().empty());
  }
  // Nothing changed: the same party, still in camp.
  const Record view = status(ada);
  EXPECT_EQ(view["party"]["id"], party_id);
  EXPECT_EQ(view["party"]["status"], "ready");
  EXPECT_EQ(view["party"]["members"].size(), 2u);
}

TEST_F(Parties, AbandonEndsItForEveryoneAndLeavingHandsTheLeadOn) {
  form_party();
  HttpAnswer started = post(ada, "/party/start", Record{{"dungeon", 1}});
  ASSERT_EQ(started.status, 200) << started.body;
  const std::string match_id = string_or((*started.json)["party"], "active_match_id", "");
  // An older match id is not this expedition.
  EXPECT_EQ(post(bob, "/party/abandon", Record{{"match_id", "match-older"}}).status, 409);
  // Bob is not the leader, yet any member may end the expedition, unlike starting it.
  HttpAnswer ended = post(bob, "/party/abandon", Record{{"match_id", match_id}});
  ASSERT_EQ(ended.status, 200) << ended.body;
  // One abandon makes the party ready at once, whereas a single return would leave it in_match
  // until the other member came back.
  EXPECT_EQ((*ended.json)["party"]["status"], "ready");
  EXPECT_FALSE(ended.json->contains("assignment"));
  EXPECT_FALSE(status(ada).contains("assignment"));
  // A late return from the ended match is no error.
  EXPECT_EQ(post(ada, "/party/return", Record{{"match_id", match_id}}).status, 200);

  // The leader leaves: Bob leads a party of one.
  HttpAnswer left = post(ada, "/party/leave", Record::object());
  ASSERT_EQ(left.status, 200) << left.body;
  EXPECT_TRUE((*left.json)["party"].is_null());
  // Leaving again (a retried request) is no error.
  EXPECT_EQ(post(ada, "/party/leave", Record::object()).status, 200);
  const Record bob_view = status(bob);
  EXPECT_EQ(bob_view["party"]["leader_account_id"], bob.account_id);
  // A party of one is forming, not ready. Bob is its leader now, so the start below fails with 409
  // for lack of members and not with 403 for lack of rights.
  EXPECT_EQ(bob_view["party"]["status"], "forming");
  EXPECT_EQ(bob_view["party"]["can_start"], false);
  EXPECT_EQ(post(bob, "/party/start", Record::object()).status, 409);
  // Bob leaves too: the party is gone.
  ASSERT_EQ(post(bob, "/party/leave", Record::object()).status, 200);
  EXPECT_TRUE(status(bob)["party"].is_null());
  // The same match id brought Ada a 200 while she was still a member. Bob has no party any more,
  // so there is nothing to return to.
  EXPECT_EQ(post(bob, "/party/return", Record{{"match_id", match_id}}).status, 404);
}

TEST_F(Parties, DeclineAndThePartySurvivesARestart) {
  // form_party() is not used here because it accepts the invitation, and this test needs one
  // declined and one still open.
  ada = account("ada_r");
  bob = account("bob_r");
  befriend(ada, bob);
  ASSERT_EQ(post(ada, "/party/invite", Record{{"target", "bob_r"}}).status, 200);
  Record bob_view = status(bob);
  ASSERT_EQ(bob_view["incoming"].size(), 1u);
  const std::string invite = bob_view["incoming"][0]["id"];
  ASSERT_EQ(post(bob, "/party/respond", Record{{"invite_id", invite}, {"action", "decline"}}).status, 200);
  EXPECT_TRUE(status(bob)["incoming"].empty());
  // Ada's party of one waits for another answer.
  EXPECT_EQ(status(ada)["party"]["status"], "forming");
  // A declined friend can be invited again. This invitation stays unanswered on purpose, so that
  // the restart has a pending one to preserve.
  ASSERT_EQ(post(ada, "/party/invite", Record{{"target", "bob_r"}}).status, 200);

  ASSERT_TRUE(service.restart()) << service.log_text();
  // Bob's token dates from before the restart, so this poll also shows that his session outlived
  // it.
  bob_view = status(bob);
  ASSERT_EQ(bob_view["incoming"].size(), 1u);
  ASSERT_EQ(post(bob, "/party/respond", Record{{"invite_id", bob_view["incoming"][0]["id"]}, {"action", "accept"}}).status,
            200);
  const Record view = status(ada);
  EXPECT_EQ(view["party"]["members"].size(), 2u);
  // Presence comes from polling: Bob polled after the restart and Ada did so just above, so both
  // count as here and the party can start.
  EXPECT_EQ(view["party"]["can_start"], true);
}

}  // namespace
}  // namespace vg::test
