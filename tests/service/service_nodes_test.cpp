// Several service nodes over one PostgreSQL database: any node answers any
// HTTP request, a lobby's match is named on the node that made the lobby,
// and both storage backends know the same schema versions.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <string>
#include <thread>

#include "common/service_process.h"
#include "service/service_http.h"
#include "service/service_node.h"
#include "service/storage.h"

namespace vg::test {
namespace {

TEST(ServiceNodes, BothBackendsKnowTheSameSchemaVersions) {
  EXPECT_EQ(vg::service::sqlite_schema_versions(), vg::service::postgres_schema_versions());
  EXPECT_EQ(vg::service::postgres_schema_versions().back(), vg::service::latest_schema_version());
}

TEST(ServiceNodes, DatabaseUrlsAreToldApartFromFiles) {
  EXPECT_TRUE(vg::service::is_postgres_url("postgresql://vg@127.0.0.1:5432/vornglade"));
  EXPECT_TRUE(vg::service::is_postgres_url("postgres://db/vornglade"));
  EXPECT_FALSE(vg::service::is_postgres_url("postgresql.sqlite3"));
  EXPECT_FALSE(vg::service::is_postgres_url("/var/lib/vornglade/service.sqlite3"));
}

struct Player {
  std::string token;
  std::string account_id;
};

Player register_on(int port, const std::string& name) {
  const HttpAnswer a = http_post(port, "/account/register",
                                 Record{{"device_id", "device-" + name}, {"username", name}, {"password", "pw-" + name + "-long"}});
  EXPECT_EQ(a.status, 200) << a.body;
  Player p;
  if (a.json) {
    p.token = string_or((*a.json)["session"], "token", "");
    p.account_id = string_or((*a.json)["account"], "account_id", "");
  }
  return p;
}

Record seat(const std::string& device, const std::string& name) {
  return Record{{"device_id", device}, {"name", name}, {"hero", 0}, {"dungeon", 0},
                {"party", Record{{"roster_schema", 1}, {"max_players", 2}}}};
}

TEST(ServiceNodes, AnyNodeAnswersAndALobbyNamesItsNode) {
  ServiceOptions first_options;
  first_options.args = {"--node", "north"};
  ServiceProcess north(first_options);
  if (!north.running() && std::getenv("VORNGLADE_TEST_POSTGRES")) GTEST_FAIL() << north.log_text();
  if (!north.postgres()) GTEST_SKIP() << "several nodes share a PostgreSQL database (the PostgreSQL run covers this)";
  ServiceOptions second_options;
  second_options.args = {"--node", "south", "--db", north.postgres_url()};
  second_options.database = "unused";  // the shared database comes from --db
  ServiceProcess south(second_options);
  ASSERT_TRUE(south.running()) << south.log_text();

  // A session made on one node is good on the other; friends and presence
  // written on one are read on the other.
  const Player ada = register_on(north.port(), "ada_n");
  const Player bob = register_on(south.port(), "bob_n");
  ASSERT_EQ(http_post(south.port(), "/account/heartbeat", Record::object(), ada.token).status, 200);
  ASSERT_EQ(http_post(north.port(), "/friends/request", Record{{"username", "bob_n"}}, ada.token).status, 200);
  const HttpAnswer bob_view = http_get(south.port(), "/friends", bob.token);
  ASSERT_EQ(bob_view.status, 200);
  ASSERT_EQ((*bob_view.json)["incoming"].size(), 1u) << bob_view.body;
  const std::string request_id = (*bob_view.json)["incoming"][0]["id"];
  ASSERT_EQ(http_post(north.port(), "/friends/respond", Record{{"request_id", request_id}, {"action", "accept"}},
                      bob.token)
                .status,
            200);
  const HttpAnswer friends = http_get(south.port(), "/friends", bob.token);
  ASSERT_EQ((*friends.json)["friends"].size(), 1u);
  EXPECT_EQ((*friends.json)["friends"][0]["online"], true);

  // The lobby made on the south node is played there, whichever node answers the join.
  const HttpAnswer created = http_post(south.port(), "/lobbies", seat("device-ada_n", "Ada"), ada.token);
  ASSERT_EQ(created.status, 200) << created.body;
  EXPECT_EQ(string_or(*created.json, "endpoint", ""), "/match/south");
  Record join = seat("device-bob_n", "Bob");
  join["lobby_id"] = string_or((*created.json)["lobby"], "id", "");
  const HttpAnswer joined = http_post(north.port(), "/lobbies/join", join, bob.token);
  ASSERT_EQ(joined.status, 200) << joined.body;
  EXPECT_EQ(string_or(*joined.json, "endpoint", ""), "/match/south");
  EXPECT_NE(south.log_text().find("postgresql storage"), std::string::npos) << south.log_text();
}

// Opens a match socket at `target` and reads until it closes: the close
// code, 0 when the upgrade was refused, -1 when it stayed open for 3 s.
int socket_close_code(int port, const std::string& target) {
  namespace beast = boost::beast;
  namespace websocket = beast::websocket;
  boost::asio::io_context io;
  websocket::stream<beast::tcp_stream> ws(io);
  beast::error_code ec;
  beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(3));
  beast::get_lowest_layer(ws).socket().connect(
      boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
  if (ec) return 0;
  ws.handshake("127.0.0.1", target, ec);
  if (ec) return 0;
  for (int i = 0; i < 50; ++i) {
    beast::flat_buffer buffer;
    ws.read(buffer, ec);
    if (ec == websocket::error::closed) return ws.reason().code;
    if (ec) return -1;
  }
  return -1;
}

// Reads messages from an open socket until a "lobby" message with `players`
// players comes (true), or none within the deadline.
bool wait_for_roster(boost::beast::websocket::stream<boost::beast::tcp_stream>& ws, std::size_t players) {
  namespace beast = boost::beast;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (std::chrono::steady_clock::now() < until) {
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(8));
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws.read(buffer, ec);
    if (ec) return false;
    const auto m = parse_record(beast::buffers_to_string(buffer.data()));
    if (m && string_or(*m, "type", "") == "lobby" && (*m)["players"].size() == players) return true;
  }
  return false;
}

TEST(ServiceNodes, ASeatTakenOnAnotherNodeReachesTheRoomsSockets) {
  namespace beast = boost::beast;
  ServiceOptions first_options;
  first_options.args = {"--node", "up"};
  ServiceProcess up(first_options);
  if (!up.running() && std::getenv("VORNGLADE_TEST_POSTGRES")) GTEST_FAIL() << up.log_text();
  if (!up.postgres()) GTEST_SKIP() << "several nodes share a PostgreSQL database (the PostgreSQL run covers this)";
  ServiceOptions second_options;
  second_options.args = {"--node", "down", "--db", up.postgres_url()};
  second_options.database = "unused";
  ServiceProcess down(second_options);
  ASSERT_TRUE(down.running()) << down.log_text();

  const Player ada = register_on(up.port(), "ada_r");
  const Player bob = register_on(down.port(), "bob_r");
  const HttpAnswer created = http_post(up.port(), "/lobbies", seat("device-ada_r", "Ada"), ada.token);
  ASSERT_EQ(created.status, 200) << created.body;
  const std::string lobby = string_or((*created.json)["lobby"], "id", "");
  boost::asio::io_context io;
  beast::websocket::stream<beast::tcp_stream> ws(io);
  beast::error_code ec;
  beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(5));
  beast::get_lowest_layer(ws).socket().connect(
      boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(up.port())),
      ec);
  ASSERT_FALSE(ec);
  ws.handshake("127.0.0.1",
               string_or(*created.json, "endpoint", "") + "?lobby_id=" + lobby + "&device_id=device-ada_r&token=" +
                   string_or(*created.json, "ws_token", "") + "&client_version=0.23.0&protocol=3",
               ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_TRUE(wait_for_roster(ws, 1));

  // Bob joins through the other node; the room on "up" hears of it.
  Record join = seat("device-bob_r", "Bob");
  join["lobby_id"] = lobby;
  ASSERT_EQ(http_post(down.port(), "/lobbies/join", join, bob.token).status, 200);
  EXPECT_TRUE(wait_for_roster(ws, 2));
}

TEST(ServiceNodes, PlayersOfADeadNodesMatchAreToldItEndedAndKeepWhatWasConfirmed) {
  ServiceOptions first_options;
  first_options.args = {"--node", "east", "--node-silence", "3"};
  ServiceProcess east(first_options);
  if (!east.running() && std::getenv("VORNGLADE_TEST_POSTGRES")) GTEST_FAIL() << east.log_text();
  if (!east.postgres()) GTEST_SKIP() << "several nodes share a PostgreSQL database (the PostgreSQL run covers this)";
  ServiceOptions second_options;
  second_options.args = {"--node", "west", "--node-silence", "3", "--db", east.postgres_url()};
  second_options.database = "unused";
  ServiceProcess west(second_options);
  ASSERT_TRUE(west.running()) << west.log_text();

  const Player ada = register_on(east.port(), "ada_d");
  const Player bob = register_on(east.port(), "bob_d");
  const HttpAnswer created = http_post(east.port(), "/lobbies", seat("device-ada_d", "Ada"), ada.token);
  ASSERT_EQ(created.status, 200) << created.body;
  ASSERT_EQ(string_or(*created.json, "endpoint", ""), "/match/east");
  const std::string lobby = string_or((*created.json)["lobby"], "id", "");
  const std::string query = "?lobby_id=" + lobby + "&device_id=device-ada_d&token=" +
                            string_or(*created.json, "ws_token", "") + "&client_version=0.23.0&protocol=3";
  // Confirmed before the node dies: a friend request.
  ASSERT_EQ(http_post(east.port(), "/friends/request", Record{{"username", "bob_d"}}, ada.token).status, 200);

  // While east lives, its match is not opened on west.
  EXPECT_EQ(socket_close_code(west.port(), "/match/east" + query), 0);
  east.kill_hard();

  // The socket the proxy hands to west is refused while east's last beat is
  // fresh, then told the match ended.
  int code = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (code != vg::service::kCloseMatchEnded && std::chrono::steady_clock::now() < until) {
    code = socket_close_code(west.port(), "/match/east" + query);
    if (code != vg::service::kCloseMatchEnded) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_EQ(code, vg::service::kCloseMatchEnded);

  // Sessions and what east confirmed are all there on west.
  const HttpAnswer bob_view = http_get(west.port(), "/friends", bob.token);
  ASSERT_EQ(bob_view.status, 200) << bob_view.body;
  EXPECT_EQ((*bob_view.json)["incoming"].size(), 1u) << bob_view.body;
}

TEST(ServiceNodes, ANodeNameIsChecked) {
  for (const char* bad : {"", "has space", "semi;colon", "../up", "a-name-that-is-far-too-long-for-a-node"}) {
    ServiceOptions options;
    options.args = {"--node", bad};
    options.database = "unused.sqlite3";
    options.start_timeout = std::chrono::milliseconds(5'000);
    ServiceProcess service(options);
    EXPECT_FALSE(service.running()) << bad;
  }
}

}  // namespace
}  // namespace vg::test
