// Several service nodes over one PostgreSQL database: any node answers any
// HTTP request, a lobby's match is named on the node that made the lobby,
// and both storage backends know the same schema versions.
#include <gtest/gtest.h>

#include <string>

#include "common/service_process.h"
#include "service/service_http.h"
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
