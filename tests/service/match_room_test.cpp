// The match room's rules on their own (no process, no sockets): who hears
// what, the start for a full room, the sender taken from the socket, and a
// table of hostile messages that must relay nothing.
#include <gtest/gtest.h>

#include "service/match_room.h"

namespace vg::service {
namespace {

Lobby two_seat_lobby() {
  Lobby l;
  l.id = "lob-1";
  l.code = "ABCDEF";
  l.capacity = 2;
  l.status = "open";
  l.match_rules = 1;
  l.host_device_id = "dev-a";
  return l;
}

std::vector<LobbyMember> seats() {
  LobbyMember a;
  a.lobby_id = "lob-1";
  a.device_id = "dev-a";
  a.seat = 0;
  a.name = "Ash";
  LobbyMember b = a;
  b.device_id = "dev-b";
  b.seat = 1;
  b.name = "Birch";
  b.hero = 1;
  return {a, b};
}

struct Room {
  MatchRoom room{two_seat_lobby(), seats()};
  Room() {
    room.connected("dev-a", 1.0);
    room.connected("dev-b", 1.0);
    EXPECT_TRUE(room.ready_to_start());
    room.start("match-1", 77, 1.0);
  }
  std::vector<Outgoing> send(const std::string& from, const std::string& text) {
    return room.handle(from, text, 2.0).out;
  }
};

std::string types(const std::vector<Outgoing>& out) {
  std::string s;
  for (const Outgoing& o : out) s += o.device_id + ":" + string_or(o.message, "type", "?") + " ";
  return s;
}

TEST(MatchRoom, StartsOnlyWhenEverySeatIsConnected) {
  MatchRoom room(two_seat_lobby(), seats());
  const auto first = room.connected("dev-a", 1.0);
  EXPECT_EQ(types(first), "dev-a:connected dev-a:lobby ");
  EXPECT_FALSE(room.ready_to_start());
  room.connected("dev-b", 1.0);
  ASSERT_TRUE(room.ready_to_start());
  const auto start = room.start("match-1", 77, 1.0);
  ASSERT_EQ(types(start), "dev-a:start dev-b:start ");
  EXPECT_EQ(start[0].message["players"], start[1].message["players"]);
  EXPECT_EQ(int_or(start[1].message, "seed", 0), 77);
  EXPECT_EQ(string_or(start[1].message, "host_device_id", ""), "dev-a");
  EXPECT_FALSE(room.ready_to_start());
  // A reconnect hears "resume".
  room.disconnected("dev-b");
  EXPECT_EQ(types(room.connected("dev-b", 5.0)), "dev-b:connected dev-a:lobby dev-b:lobby dev-b:resume ");
}

TEST(MatchRoom, RelaysCarryTheSocketsSender) {
  Room r;
  const auto out =
      r.send("dev-a", R"({"type":"input","seq":1,"x":0.5,"y":0,"px":10,"py":20,"health":90,"device_id":"dev-b"})");
  ASSERT_EQ(types(out), "dev-b:input dev-a:input_ack ");
  EXPECT_EQ(string_or(out[0].message, "device_id", ""), "dev-a");
  EXPECT_EQ(types(r.send("dev-a", R"({"type":"gold","event_id":" g1 ","amount":7,"device_id":"dev-b"})")), "dev-b:gold ");
  EXPECT_EQ(types(r.send("dev-b", R"({"type":"gold","event_id":"g1","amount":7})")), "");  // once per event
  const auto upgrade = r.send("dev-a", R"({"type":"upgrade","upgrade_id":"swift_feet","round_id":-3,"rarity":"mythic"})");
  ASSERT_EQ(types(upgrade), "dev-b:upgrade ");
  EXPECT_EQ(string_or(upgrade[0].message, "rarity", ""), "common");
  EXPECT_EQ(int_or(upgrade[0].message, "round_id", -1), 0);
  EXPECT_EQ(types(r.send("dev-b", R"({"type":"burst","device_id":"dev-a"})")), "dev-a:burst ");
  // A revive needs a partner whose own input said it fell.
  EXPECT_EQ(types(r.send("dev-b", R"({"type":"revive","target_device_id":"dev-a"})")), "");
  r.send("dev-a", R"({"type":"input","seq":2,"x":0,"y":0,"px":10,"py":20,"health":0})");
  EXPECT_EQ(types(r.send("dev-b", R"({"type":"revive","target_device_id":"dev-a"})")), "dev-a:revive dev-b:revive ");
}

TEST(MatchRoom, HostileMessagesRelayNothing) {
  const std::vector<std::string> hostile = {
      R"({"type":"input","seq":2,"x":0,"y":0,"px":1e308,"py":0})",
      R"({"type":"input","seq":2,"x":0,"y":0,"px":1e400,"py":0})",
      R"({"type":"input","seq":2,"x":9,"y":0,"px":1,"py":0})",
      R"({"type":"input","seq":2,"x":0,"y":0,"px":1,"py":0,"health":-5})",
      R"({"type":"input","seq":2,"x":0,"y":0,"px":1,"py":0,"view_hx":10})",
      R"({"type":"input","seq":1,"x":0,"y":0,"px":1,"py":0})",
      R"({"type":"input","seq":"3","x":0,"y":0,"px":1,"py":0})",
      R"({"type":"input","seq":99999999999,"x":0,"y":0,"px":1,"py":0})",
      R"({"type":"gold","event_id":"","amount":5})",
      R"({"type":"gold","event_id":"g2","amount":1e9})",
      R"({"type":"gold","event_id":"g2","amount":-4})",
      R"({"type":"gold","event_id":"g2","amount":2.5})",
      R"({"type":"level_up","round_id":0})",
      R"({"type":"level_up","round_id":"2"})",
      R"({"type":"upgrade","upgrade_id":"x y","round_id":1})",
      R"({"type":"upgrade","upgrade_id":7,"round_id":1})",
      R"({"type":"revive","target_device_id":"nobody"})",
      R"({"type":"revive","target_device_id":"dev-a"})",
      R"({"type":"boss_hit","match_id":"match-1","seq":1,"amount":1e300})",
      R"([1,2,3])",
      "not json",
      R"({"type":42})",
      std::string(4 * 1024 * 1024, '['),
  };
  for (const std::string& text : hostile) {
    Room r;
    r.send("dev-a", R"({"type":"input","seq":1,"x":0,"y":0,"px":1,"py":0,"health":50})");
    EXPECT_EQ(types(r.send("dev-a", text)), "") << text.substr(0, 80);
    // A stranger's device is no member at all.
    EXPECT_EQ(types(r.send("dev-x", R"({"type":"burst"})")), "");
  }
}

}  // namespace
}  // namespace vg::service
