// The match hub's grant of a socket: a seat's socket token opens that seat
// (its lobby and device) and nothing else. Storage is the real SQLite file.
#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "service/credentials.h"
#include "service/match_hub.h"
#include "service/storage.h"

namespace vg::service {
namespace {

TEST(MatchHubGrant, ASocketTokenOpensOnlyItsOwnSeat) {
  vg::test::TempDir dir(false);
  std::string error;
  auto storage = open_sqlite_storage(dir.path() / "hub.sqlite3", error);
  ASSERT_TRUE(storage) << error;
  const std::string token_a = new_token(), token_b = new_token(), token_c = new_token();
  {
    auto tx = storage->begin(true);
    for (const char* id : {"acc-a", "acc-b", "acc-c"}) {
      Account account;
      account.id = id;
      account.kind = "guest";
      account.guest_key_hash = std::string(id) + "-key";
      ASSERT_EQ(tx->insert_account(account), WriteResult::ok);
    }
    for (const char* id : {"lob-1", "lob-2"}) {
      Lobby lobby;
      lobby.id = id;
      lobby.code = std::string("CODE") + id[4];
      lobby.status = "open";
      lobby.host_account_id = "acc-a";
      lobby.host_device_id = "dev-a";
      ASSERT_EQ(tx->insert_lobby(lobby), WriteResult::ok);
    }
    auto seat = [&](const char* lobby, const char* device, const char* account, int n, const std::string& token) {
      LobbyMember m;
      m.lobby_id = lobby;
      m.device_id = device;
      m.account_id = account;
      m.seat = n;
      m.socket_token_hash = sha256_hex(token);
      return tx->insert_lobby_member(m);
    };
    ASSERT_EQ(seat("lob-1", "dev-a", "acc-a", 0, token_a), WriteResult::ok);
    ASSERT_EQ(seat("lob-1", "dev-b", "acc-b", 1, token_b), WriteResult::ok);
    ASSERT_EQ(seat("lob-2", "dev-c", "acc-c", 0, token_c), WriteResult::ok);
    ASSERT_EQ(seat("lob-1", "dev-c", "acc-c", 1, token_c), WriteResult::duplicate);  // a taken seat
    ASSERT_TRUE(tx->commit());
  }
  MatchHub hub(*storage);
  struct Case {
    const char* what;
    std::string lobby, device, token;
    bool granted;
  };
  const std::vector<Case> cases = {
      {"A's own seat", "lob-1", "dev-a", token_a, true},
      {"A's device in capitals", "lob-1", "DEV-A", token_a, true},
      {"A's token for B's device", "lob-1", "dev-b", token_a, false},
      {"B's token for A's device", "lob-1", "dev-a", token_b, false},
      {"A's token in another lobby", "lob-2", "dev-a", token_a, false},
      {"C's token in A's lobby", "lob-1", "dev-c", token_c, false},
      {"no token", "lob-1", "dev-a", "", false},
      {"a token of another shape", "lob-1", "dev-a", token_a + "x", false},
      {"SQL in the lobby id", "lob-1' OR '1'='1", "dev-a", token_a, false},
      {"an unknown lobby", "lob-9", "dev-a", token_a, false},
  };
  for (const Case& c : cases) {
    const auto grant = hub.authorize(c.lobby, c.device, c.token);
    EXPECT_EQ(grant.has_value(), c.granted) << c.what;
    if (grant) {
      EXPECT_EQ(grant->lobby_id, "lob-1");
      EXPECT_EQ(grant->device_id, "dev-a");
      EXPECT_EQ(grant->account_id, "acc-a");
    }
  }
  // Nothing is held in memory for lobbies without sockets.
  hub.roster_changed("lob-1");
  EXPECT_EQ(hub.counters().rooms, 0);
  EXPECT_EQ(hub.sweep_idle_rooms(0), 0);
}

}  // namespace
}  // namespace vg::service
