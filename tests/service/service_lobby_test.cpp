// Lobbies and the match socket against the real service: creating, listing,
// joining by code and leaving; the refusals of each request with hostile
// input; socket tokens that open one seat only; the match start, the input
// relay with the sender taken from the socket, the co-op relays with their
// number checks, a resume after a reconnect, and a flooding player closed.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <fstream>
#include <string>

#include "common/service_process.h"
#include "service/service_http.h"

namespace vg::test {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

std::string hex_key(char c) { return std::string(64, c); }

struct Player {
  std::string device;
  std::string token;
};

Player guest(int port, const std::string& device, char key) {
  Record body{{"device_id", device}, {"guest_key", hex_key(key)}, {"name", "Wanderer-" + device}};
  const HttpAnswer a = http_post(port, "/guest/session", body);
  Player p;
  p.device = device;
  if (a.json && get_object(*a.json, "session")) p.token = string_or((*a.json)["session"], "token", "");
  return p;
}

Record seat_body(const std::string& device, const std::string& name, int hero = 0) {
  return Record{{"device_id", device}, {"name", name}, {"hero", hero}, {"dungeon", 0},
                {"party", Record{{"roster_schema", 1}, {"max_players", 2}}}};
}

// A blocking WebSocket with a deadline on every read.
struct Ws {
  boost::asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  int status = 0;
  bool open = false;

  Ws(int port, const std::string& query) {
    beast::error_code ec;
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
    beast::get_lowest_layer(ws).socket().connect(
        tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (ec) return;
    websocket::response_type res;
    ws.handshake(res, "127.0.0.1", "/match?" + query, ec);
    status = static_cast<int>(res.result_int());
    open = !ec;
  }
  bool send(const std::string& text) {
    beast::error_code ec;
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
    ws.text(true);
    ws.write(boost::asio::buffer(text), ec);
    return !ec;
  }
  bool send(const Record& r) { return send(dump_record(r)); }
  // The next message, or nothing when closed or silent past the deadline.
  std::optional<Record> next(std::chrono::milliseconds deadline = std::chrono::milliseconds(8000)) {
    beast::flat_buffer buffer;
    bool done = false;
    beast::error_code ec;
    ws.async_read(buffer, [&](beast::error_code e, std::size_t) {
      ec = e;
      done = true;
    });
    io.restart();
    io.run_for(deadline);
    if (!done) {
      beast::get_lowest_layer(ws).cancel();
      io.restart();
      io.run();
      last_error = boost::asio::error::timed_out;
      return std::nullopt;
    }
    if (ec) {
      last_error = ec;
      return std::nullopt;
    }
    return parse_record(beast::buffers_to_string(buffer.data()));
  }
  // Skips messages until one of `type` (nothing when none comes).
  std::optional<Record> next_of(const std::string& type, std::chrono::milliseconds deadline = std::chrono::milliseconds(8000)) {
    for (int i = 0; i < 200; ++i) {
      auto m = next(deadline);
      if (!m) return std::nullopt;
      if (string_or(*m, "type", "") == type) return m;
    }
    return std::nullopt;
  }
  beast::error_code last_error;
};

// The upgrade as a plain HTTP request, to read a refusal's status and body.
HttpAnswer upgrade_request(int port, const std::string& query) {
  HttpCall call;
  call.target = "/match?" + query;
  call.version_headers = false;
  call.headers = {{"Connection", "Upgrade"},
                  {"Upgrade", "websocket"},
                  {"Sec-WebSocket-Version", "13"},
                  {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
  return http_call(port, call);
}

std::string socket_query(const std::string& lobby, const std::string& device, const std::string& token) {
  return "lobby_id=" + lobby + "&device_id=" + device + "&token=" + token +
         "&client_version=0.23.0&platform=desktop&protocol=3&roster_schema=1&max_players=2";
}

class Lobbies : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.running()) << service.log_text();
    a = guest(port(), "device-a", 'a');
    b = guest(port(), "device-b", 'b');
    ASSERT_FALSE(a.token.empty());
    ASSERT_FALSE(b.token.empty());
  }
  int port() const { return service.port(); }

  // A creates, B joins by code; both socket tokens and the lobby id.
  void meet() {
    const HttpAnswer created = http_post(port(), "/lobbies", seat_body(a.device, "Ash"), a.token);
    ASSERT_EQ(created.status, 200) << created.body;
    lobby = (*created.json)["lobby"];
    token_a = string_or(*created.json, "ws_token", "");
    Record join = seat_body(b.device, "Birch", 1);
    join["lobby_id"] = string_or(lobby, "code", "");
    const HttpAnswer joined = http_post(port(), "/lobbies/join", join, b.token);
    ASSERT_EQ(joined.status, 200) << joined.body;
    token_b = string_or(*joined.json, "ws_token", "");
    lobby_id = string_or(lobby, "id", "");
  }

  ServiceProcess service;
  Player a, b;
  Record lobby;
  std::string lobby_id, token_a, token_b;
};

TEST_F(Lobbies, CreateListJoinByCodeAndLeave) {
  const HttpAnswer created = http_post(port(), "/lobbies", seat_body(a.device, "Ash"), a.token);
  ASSERT_EQ(created.status, 200) << created.body;
  const Record& lobby_rec = (*created.json)["lobby"];
  EXPECT_EQ(string_or(lobby_rec, "status", ""), "open");
  EXPECT_EQ(int_or(lobby_rec, "capacity", 0), 2);
  EXPECT_EQ(string_or(lobby_rec, "code", "").size(), 6u);
  EXPECT_EQ(string_or(*created.json, "endpoint", ""), "/match");
  EXPECT_EQ(string_or(*created.json, "ws_token", "").size(), 43u);

  const HttpAnswer list = http_get(port(), "/lobbies", b.token);
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ((*list.json)["lobbies"].size(), 1u);
  const Record& row = (*list.json)["lobbies"][0];
  EXPECT_EQ(int_or(row, "players", 0), 1);
  EXPECT_EQ(string_or(row, "host_name", ""), "Ash");
  EXPECT_EQ(int_or((*list.json)["party"], "roster_schema", 0), 1);

  // The code is typed in any case.
  Record join = seat_body(b.device, "Birch");
  std::string code = string_or(lobby_rec, "code", "");
  for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  join["lobby_id"] = code;
  const HttpAnswer joined = http_post(port(), "/lobbies/join", join, b.token);
  ASSERT_EQ(joined.status, 200) << joined.body;
  EXPECT_EQ(string_or((*joined.json)["lobby"], "id", ""), string_or(lobby_rec, "id", ""));
  EXPECT_NE(string_or(*joined.json, "ws_token", ""), string_or(*created.json, "ws_token", ""));

  // Full: neither listed nor joinable by a third.
  const Player c = guest(port(), "device-c", 'c');
  EXPECT_EQ((*http_get(port(), "/lobbies", c.token).json)["lobbies"].size(), 0u);
  Record third = seat_body(c.device, "Cedar");
  third["lobby_id"] = string_or(lobby_rec, "id", "");
  const HttpAnswer full = http_post(port(), "/lobbies/join", third, c.token);
  EXPECT_EQ(full.status, 409);
  EXPECT_EQ(full.error(), "That lobby is full.");

  // B leaves: the lobby is open again, with A as its host.
  const HttpAnswer left = http_post(port(), "/lobbies/leave", Record{{"lobby_id", string_or(lobby_rec, "id", "")}}, b.token);
  EXPECT_EQ(left.status, 200) << left.body;
  const HttpAnswer again = http_get(port(), "/lobbies", c.token);
  ASSERT_EQ((*again.json)["lobbies"].size(), 1u);
  EXPECT_EQ(int_or((*again.json)["lobbies"][0], "players", 0), 1);
}

TEST_F(Lobbies, HostileRequestsAreRefusedClearly) {
  const HttpAnswer created = http_post(port(), "/lobbies", seat_body(a.device, "Ash"), a.token);
  ASSERT_EQ(created.status, 200);
  const std::string id = string_or((*created.json)["lobby"], "id", "");
  const std::string big(1024 * 1024, 'x');
  struct Row {
    const char* what;
    const char* path;
    Record body;
    std::string token;
    int status;
    std::string error;
  };
  auto with = [](Record r, const char* key, Record v) {
    r[key] = std::move(v);
    return r;
  };
  const Record base = seat_body(b.device, "Birch");
  const std::vector<Row> rows = {
      {"no bearer", "/lobbies", base, "", 401, "Your session has expired. Please sign in again."},
      {"another device's id", "/lobbies", with(base, "device_id", "device-a"), b.token, 400,
       "This device is not the one signed in with this session."},
      {"capacity 3", "/lobbies", with(base, "capacity", 3), b.token, 400, "This service runs parties of 2 players."},
      {"capacity as text", "/lobbies", with(base, "capacity", "2"), b.token, 400, "This service runs parties of 2 players."},
      {"roster schema 2", "/lobbies", with(base, "party", Record{{"roster_schema", 2}}), b.token, 400,
       "Unsupported party roster. Update the game."},
      {"party as a list", "/lobbies", with(base, "party", Record::array()), b.token, 400,
       "Unsupported party roster. Update the game."},
      {"hero as text", "/lobbies", with(base, "hero", "revorad"), b.token, 400, "The hero or chapter is invalid."},
      {"hero 1e300", "/lobbies", with(base, "hero", 1e300), b.token, 400, "The hero or chapter is invalid."},
      {"name as a number", "/lobbies", with(base, "name", 7), b.token, 400, "The player name is missing or invalid."},
      {"join without a lobby", "/lobbies/join", base, b.token, 400, "Name the lobby to join by its id or its code."},
      {"join an unknown id", "/lobbies/join", with(base, "lobby_id", "lob-0000"), b.token, 404,
       "That lobby does not exist any more."},
      {"join with SQL", "/lobbies/join", with(base, "lobby_id", "x' OR '1'='1"), b.token, 400,
       "Name the lobby to join by its id or its code."},
      {"join with SQL, no blanks", "/lobbies/join", with(base, "lobby_id", "x'OR'1'='1';--"), b.token, 404,
       "That lobby does not exist any more."},
      {"join with a list id", "/lobbies/join", with(base, "lobby_id", Record::array()), b.token, 400,
       "Name the lobby to join by its id or its code."},
      {"join with 1 MB id", "/lobbies/join", with(base, "lobby_id", big), b.token, 413, "The request is too large."},
      {"leave a lobby never joined", "/lobbies/leave", Record{{"lobby_id", id}}, b.token, 404,
       "That lobby does not exist any more."},
  };
  for (const Row& row : rows) {
    const HttpAnswer answer = http_post(port(), row.path, row.body, row.token);
    EXPECT_EQ(answer.status, row.status) << row.what << ": " << answer.body.substr(0, 200);
    EXPECT_EQ(answer.error(), row.error) << row.what;
  }
  // The lobby is still there, with its one player.
  const HttpAnswer list = http_get(port(), "/lobbies", b.token);
  ASSERT_EQ((*list.json)["lobbies"].size(), 1u);
  EXPECT_EQ(int_or((*list.json)["lobbies"][0], "players", 0), 1);
  EXPECT_TRUE(service.alive());
}

TEST_F(Lobbies, SocketTokensOpenOnlyTheirOwnSeat) {
  meet();
  // A second lobby, to try A's token on.
  const Player c = guest(port(), "device-c", 'c');
  const HttpAnswer other = http_post(port(), "/lobbies", seat_body(c.device, "Cedar"), c.token);
  ASSERT_EQ(other.status, 200);
  const std::string other_id = string_or((*other.json)["lobby"], "id", "");
  struct Row {
    const char* what;
    std::string query;
  };
  const std::vector<Row> refused = {
      {"A's token for B's device", socket_query(lobby_id, b.device, token_a)},
      {"B's token for A's device", socket_query(lobby_id, a.device, token_b)},
      {"A's token in another lobby", socket_query(other_id, a.device, token_a)},
      {"the session token instead", socket_query(lobby_id, a.device, a.token)},
      {"no token", "lobby_id=" + lobby_id + "&device_id=" + a.device + "&client_version=0.23.0&protocol=3"},
      {"an unknown lobby", socket_query("lob-x", a.device, token_a)},
  };
  for (const Row& row : refused) {
    const HttpAnswer answer = upgrade_request(port(), row.query);
    EXPECT_EQ(answer.status, 401) << row.what;
    EXPECT_EQ(answer.error(), "The match connection request is invalid.") << row.what;
    EXPECT_FALSE(Ws(port(), row.query).open) << row.what;
  }
  Ws ws_a(port(), socket_query(lobby_id, a.device, token_a));
  EXPECT_TRUE(ws_a.open);
  Ws ws_b(port(), socket_query(lobby_id, b.device, token_b));
  EXPECT_TRUE(ws_b.open);
  // The log never holds a socket token.
  std::string log = service.log_text();
  EXPECT_EQ(log.find(token_a), std::string::npos);
  EXPECT_EQ(log.find(token_b), std::string::npos);
}

TEST_F(Lobbies, MatchStartsForBothAndRelaysWithTheSocketsSender) {
  meet();
  Ws ws_a(port(), socket_query(lobby_id, a.device, token_a));
  ASSERT_TRUE(ws_a.open);
  auto connected = ws_a.next_of("connected");
  ASSERT_TRUE(connected);
  auto lobby_msg = ws_a.next_of("lobby");
  ASSERT_TRUE(lobby_msg);
  EXPECT_EQ((*lobby_msg)["players"].size(), 2u);

  Ws ws_b(port(), socket_query(lobby_id, b.device, token_b));
  ASSERT_TRUE(ws_b.open);
  auto start_a = ws_a.next_of("start");
  auto start_b = ws_b.next_of("start");
  ASSERT_TRUE(start_a && start_b);
  EXPECT_EQ(int_or(*start_a, "seed", 0), int_or(*start_b, "seed", -1));
  EXPECT_NE(int_or(*start_a, "seed", 0), 0);
  EXPECT_EQ(string_or(*start_a, "match_id", ""), string_or(*start_b, "match_id", "x"));
  EXPECT_EQ(string_or(*start_a, "host_device_id", ""), a.device);
  EXPECT_EQ((*start_a)["players"], (*start_b)["players"]);
  ASSERT_EQ((*start_a)["players"].size(), 2u);
  EXPECT_EQ(string_or((*start_a)["players"][0], "device_id", ""), a.device);
  EXPECT_EQ(int_or((*start_a)["players"][1], "seat", -1), 1);
  EXPECT_EQ(int_or(*start_a, "own_input_seq", -1), 0);
  EXPECT_TRUE(get_number(*start_a, "active_elapsed"));

  // The sender is the socket's device, whatever the message says.
  ASSERT_TRUE(ws_a.send(Record{{"type", "input"}, {"seq", 1}, {"x", 0.5}, {"y", 0}, {"px", 10}, {"py", 20},
                               {"health", 90}, {"device_id", b.device}}));
  auto relayed = ws_b.next_of("input");
  ASSERT_TRUE(relayed);
  EXPECT_EQ(string_or(*relayed, "device_id", ""), a.device);
  EXPECT_EQ(number_or(*relayed, "px", 0), 10.0);
  auto ack = ws_a.next_of("input_ack");
  ASSERT_TRUE(ack);
  EXPECT_EQ(int_or(*ack, "seq", 0), 1);

  // Hostile numbers are not relayed; a later good one is, so order tells.
  const std::vector<std::string> hostile = {
      R"({"type":"input","seq":2,"x":0,"y":0,"px":1e308,"py":0})",
      R"({"type":"input","seq":2,"x":0,"y":0,"px":1e400,"py":0})",
      R"({"type":"input","seq":2,"x":9,"y":0,"px":1,"py":0})",
      R"({"type":"input","seq":1,"x":0,"y":0,"px":1,"py":0})",
      R"({"type":"input","seq":"2","x":0,"y":0,"px":1,"py":0})",
      R"({"type":"gold","event_id":"","amount":5})",
      R"({"type":"gold","event_id":"g1","amount":1e9})",
      R"({"type":"gold","event_id":"g1","amount":-4})",
      R"({"type":"level_up","round_id":0})",
      R"({"type":"upgrade","upgrade_id":"x y","round_id":1})",
      R"({"type":"revive","target_device_id":"nobody"})",
      R"({"type":"revive","target_device_id":"device-b"})",
      R"([1,2,3])",
      R"(not json)",
      R"({"type":42})",
  };
  for (const std::string& text : hostile) ASSERT_TRUE(ws_a.send(text));
  ASSERT_TRUE(ws_a.send(Record{{"type", "gold"}, {"event_id", " g1 "}, {"amount", 7}, {"device_id", b.device}}));
  ASSERT_TRUE(ws_a.send(Record{{"type", "gold"}, {"event_id", "g1"}, {"amount", 7}}));  // the same event again
  ASSERT_TRUE(ws_a.send(Record{{"type", "upgrade"}, {"upgrade_id", "swift_feet"}, {"round_id", -3}, {"rarity", "mythic"}}));
  ASSERT_TRUE(ws_a.send(Record{{"type", "burst"}}));
  auto next = ws_b.next();
  ASSERT_TRUE(next);
  EXPECT_EQ(string_or(*next, "type", ""), "gold") << dump_record(*next);
  EXPECT_EQ(string_or(*next, "device_id", ""), a.device);
  EXPECT_EQ(string_or(*next, "event_id", ""), "g1");
  EXPECT_EQ(int_or(*next, "amount", 0), 7);
  next = ws_b.next();
  ASSERT_TRUE(next);
  EXPECT_EQ(string_or(*next, "type", ""), "upgrade") << dump_record(*next);
  EXPECT_EQ(string_or(*next, "rarity", ""), "common");
  next = ws_b.next();
  ASSERT_TRUE(next);
  EXPECT_EQ(string_or(*next, "type", ""), "burst");

  // A fallen partner (its own input says so) is revived; both hear the approval.
  ASSERT_TRUE(ws_b.send(Record{{"type", "input"}, {"seq", 1}, {"x", 0}, {"y", 0}, {"px", 5}, {"py", 5}, {"health", 0}}));
  ASSERT_TRUE(ws_b.next_of("input_ack"));
  ASSERT_TRUE(ws_a.send(Record{{"type", "revive"}, {"target_device_id", b.device}}));
  auto revive_a = ws_a.next_of("revive");
  auto revive_b = ws_b.next_of("revive");
  ASSERT_TRUE(revive_a && revive_b);
  EXPECT_EQ(string_or(*revive_b, "source_device_id", ""), a.device);
  EXPECT_EQ(string_or(*revive_b, "target_device_id", ""), b.device);
}

TEST_F(Lobbies, AReconnectResumesTheMatchWithItsInputSequence) {
  meet();
  std::string match_id;
  {
    Ws ws_a(port(), socket_query(lobby_id, a.device, token_a));
    Ws ws_b(port(), socket_query(lobby_id, b.device, token_b));
    auto start = ws_b.next_of("start");
    ASSERT_TRUE(start);
    match_id = string_or(*start, "match_id", "");
    ASSERT_TRUE(ws_b.send(Record{{"type", "input"}, {"seq", 4}, {"x", 0}, {"y", 0}, {"px", 33}, {"py", -7},
                                 {"health", 80}, {"view_cx", 33}, {"view_cy", -7}, {"view_hx", 640}, {"view_hy", 360}}));
    ASSERT_TRUE(ws_b.next_of("input_ack"));
    ASSERT_TRUE(ws_a.next_of("input"));
    beast::error_code ec;
    ws_b.ws.close(websocket::close_code::going_away, ec);
    // A learns that B is gone.
    auto lobby_msg = ws_a.next_of("lobby");
    ASSERT_TRUE(lobby_msg);
  }
  Ws ws_a(port(), socket_query(lobby_id, a.device, token_a));
  auto resume_a = ws_a.next_of("resume");
  ASSERT_TRUE(resume_a);
  EXPECT_EQ(string_or(*resume_a, "match_id", ""), match_id);
  const Record* states = get_array(*resume_a, "player_states");
  ASSERT_TRUE(states);
  ASSERT_EQ(states->size(), 1u);
  EXPECT_EQ(string_or((*states)[0], "device_id", ""), b.device);
  EXPECT_EQ(number_or((*states)[0], "x", 0), 33.0);
  EXPECT_EQ(int_or((*states)[0], "seq", 0), 4);

  Ws ws_b(port(), socket_query(lobby_id, b.device, token_b));
  auto resume_b = ws_b.next_of("resume");
  ASSERT_TRUE(resume_b);
  EXPECT_EQ(int_or(*resume_b, "own_input_seq", 0), 4);
  // The lobby no longer lists: its match runs.
  const Player c = guest(port(), "device-c", 'c');
  EXPECT_EQ((*http_get(port(), "/lobbies", c.token).json)["lobbies"].size(), 0u);
  Record late = seat_body(c.device, "Cedar");
  late["lobby_id"] = lobby_id;
  EXPECT_EQ(http_post(port(), "/lobbies/join", late, c.token).status, 409);
}

TEST_F(Lobbies, AFloodingPlayerIsClosedWithACodeAndReason) {
  meet();
  Ws ws_a(port(), socket_query(lobby_id, a.device, token_a));
  Ws ws_b(port(), socket_query(lobby_id, b.device, token_b));
  ASSERT_TRUE(ws_a.next_of("start"));
  const std::string burst = dump_record(Record{{"type", "burst"}});
  for (int i = 0; i < 2000; ++i)
    if (!ws_a.send(burst)) break;
  // Read until the close comes (the relayed bursts go to B, not A).
  for (int i = 0; i < 5000; ++i)
    if (!ws_a.next()) break;
  EXPECT_EQ(ws_a.last_error, websocket::error::closed) << ws_a.last_error.message();
  EXPECT_EQ(ws_a.ws.reason().code, 1008);
  EXPECT_EQ(std::string(ws_a.ws.reason().reason.c_str()), "Too many messages");
  EXPECT_TRUE(service.alive());
}

TEST_F(Lobbies, AnOversizedFrameClosesOnlyItsSocket) {
  meet();
  Ws ws_a(port(), socket_query(lobby_id, a.device, token_a));
  Ws ws_b(port(), socket_query(lobby_id, b.device, token_b));
  ASSERT_TRUE(ws_a.next_of("start"));
  ASSERT_TRUE(ws_b.next_of("start"));
  // The service stops reading past its limit and closes (the write may break first).
  ws_a.send(std::string(4 * 1024 * 1024, ' '));
  bool closed = false;
  for (int i = 0; i < 20 && !closed; ++i) closed = !ws_a.next();
  EXPECT_TRUE(closed);
  EXPECT_NE(ws_a.last_error, boost::asio::error::timed_out);
  // The partner's socket still works, and A comes back to a resume.
  ASSERT_TRUE(ws_b.send(Record{{"type", "burst"}}));
  Ws again(port(), socket_query(lobby_id, a.device, token_a));
  EXPECT_TRUE(again.next_of("resume"));
  EXPECT_TRUE(service.alive());
}

TEST_F(Lobbies, LeavingOnTheSocketGivesTheSeatUp) {
  meet();
  Ws ws_b(port(), socket_query(lobby_id, b.device, token_b));
  ASSERT_TRUE(ws_b.next_of("connected"));
  ASSERT_TRUE(ws_b.send(Record{{"type", "leave"}}));
  for (int i = 0; i < 20; ++i)
    if (!ws_b.next()) break;
  EXPECT_EQ(ws_b.last_error, websocket::error::closed);
  // The seat is free: the lobby lists again with one player, and B's token opens nothing.
  const HttpAnswer list = http_get(port(), "/lobbies", b.token);
  ASSERT_EQ((*list.json)["lobbies"].size(), 1u);
  EXPECT_EQ(int_or((*list.json)["lobbies"][0], "players", 0), 1);
  EXPECT_EQ(upgrade_request(port(), socket_query(lobby_id, b.device, token_b)).status, 401);
}

}  // namespace
}  // namespace vg::test
