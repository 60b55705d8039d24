// Two real game processes, each with its own user folder, and one real
// service: driven through the game's own online operations
// (`vornglade --online-script`), they make accounts and become friends.
#include <gtest/gtest.h>

#include <chrono>

#include "common/game_process.h"
#include "common/service_process.h"
#include "common/temp_dir.h"
#include "platform/core/record.h"

namespace {

using vg::test::ServiceProcess;
using vg::test::TempDir;

// One game process running a script (tests/common/game_process.h).
using Game = vg::test::GameProcess;
using vg::test::find_op;

}  // namespace

// Ada's two looks at her friends list must fall on either side of Bob's removal, and the two files
// keep that order across the processes.
TEST(TwoGameProcesses, BecomeFriendsThroughTheGamesOwnOperations) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Game ada, bob;
  // The two meet through files in a folder they share: Ada saw Bob online, Bob removed her.
  TempDir shared{false};
  const std::string saw = (shared.path() / "ada_saw_bob").string();
  const std::string removed = (shared.path() / "bob_removed_ada").string();
  // Makes either half of a signal: touch_file on the side that is done, wait_file on the side that
  // must hold back, both with the same path.
  auto gate = [](const char* op, const std::string& path) {
    return vg::dump_record(vg::Record{{"op", op}, {"path", path}, {"timeout_s", 60}});
  };
  // Bob removes Ada only after the file saw appears. If he did so earlier, her poll for an online
  // friend could time out or her printed list could already be empty.
  bob.start(service.base_url(),
            {R"({"op":"guest"})", R"({"op":"register","username":"bob_two","password":"bob-password"})",
             R"({"op":"poll_friends","until":{"incoming_from":"ada_two"},"timeout_s":40})",
             R"({"op":"friend_respond","from":"ada_two","accept":true})",
             R"({"op":"poll_friends","until":{"friend":"ada_two","online":true},"timeout_s":40})",
             gate("wait_file", saw), R"({"op":"friend_remove","target":"ada_two"})", gate("touch_file", removed),
             R"({"op":"print","what":"profile"})"});
  // Ada prints her friends before she touches saw, and asks for the list again only after removed
  // appears. The first result must therefore hold Bob and the second must not.
  ada.start(service.base_url(),
            {R"({"op":"guest"})", R"({"op":"register","username":"ada_two","password":"ada-password"})",
             R"({"op":"friend_request","username":"bob_two","timeout_s":40})",
             R"({"op":"poll_friends","until":{"friend":"bob_two","online":true},"timeout_s":40})",
             R"({"op":"print","what":"friends"})", gate("touch_file", saw), gate("wait_file", removed),
             R"({"op":"friends"})"});
  ada.wait(std::chrono::seconds(90));
  bob.wait(std::chrono::seconds(90));
  // Checked without stopping first, so Bob's output is shown even when the ASSERT on Ada ends the
  // test.
  EXPECT_EQ(bob.code, 0) << bob.text();
  ASSERT_EQ(ada.code, 0) << ada.text();
  ASSERT_EQ(bob.code, 0);

  const auto a = ada.lines();
  const vg::Record* registered = find_op(a, "register");
  // find_op gives a pointer, so each result is asserted before it is read.
  ASSERT_TRUE(registered);
  EXPECT_EQ(vg::string_or(*registered, "message", ""), "Signed in as ada_two.");
  // Ada's script has one print step, so this is the list taken while Bob was still a friend.
  const vg::Record* printed = find_op(a, "print");
  ASSERT_TRUE(printed);
  const vg::Record& friends = (*printed)["value"]["friends"];
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0]["username"], "bob_two");
  EXPECT_EQ(friends[0]["online"], true);
  // The plain friends step is Ada's last and runs after Bob's removal, which is why the list is
  // expected to be empty although Ada removed nobody herself.
  const vg::Record* after = find_op(a, "friends");
  ASSERT_TRUE(after);
  EXPECT_TRUE((*after)["lists"]["friends"].empty());
  // Each process has its own device and folder.
  const auto b = bob.lines();
  // Bob's one print step shows his profile, not his friends, so its value is read as a profile
  // record.
  const vg::Record* profile = find_op(b, "print");
  ASSERT_TRUE(profile);
  EXPECT_EQ((*profile)["value"]["economy_auth_migrated"], true);
  // One file is looked for in each user folder, the profile in Ada's and the account in Bob's,
  // which shows that both processes wrote to the folder they were given.
  EXPECT_TRUE(std::filesystem::exists(ada.user() / "vornglade_profile.json"));
  EXPECT_TRUE(std::filesystem::exists(bob.user() / "vornglade_account.json"));
}

// Covers the way from two new accounts to one shared match, using a join code that is known only
// once Ada's game has opened the lobby.
TEST(TwoGameProcesses, BecomeFriendsAndMeetInOneLobby) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Game ada, bob;
  // Ada opens the lobby and leaves its join code in the folder they share; Bob joins by that code.
  TempDir shared{false};
  const std::string code_file = (shared.path() / "lobby_code").string();
  // The same code_file goes to both lobby steps, so Bob's script needs no code written into it:
  // Ada's lobby_create leaves the code there and his lobby_join picks it up.
  auto with_code_file = [&](const char* op) {
    return vg::dump_record(vg::Record{{"op", op}, {"code_file", code_file}, {"timeout_s", 60}});
  };
  // Bob waits for the code file before lobby_refresh, so the lobby already exists when he lists
  // the open ones. The refresh has to come before lobby_join, because the test checks that he
  // could see the lobby while still outside it.
  bob.start(service.base_url(),
            {R"({"op":"guest"})", R"({"op":"register","username":"bob_meet","password":"bob-password"})",
             R"({"op":"poll_friends","until":{"incoming_from":"ada_meet"},"timeout_s":40})",
             R"({"op":"friend_respond","from":"ada_meet","accept":true})",
             R"({"op":"poll_friends","until":{"friend":"ada_meet"},"timeout_s":40})",
             vg::dump_record(vg::Record{{"op", "wait_file"}, {"path", code_file}, {"timeout_s", 60}}),
             R"({"op":"lobby_refresh"})", with_code_file("lobby_join"),
             R"({"op":"wait_match","timeout_s":30})"});
  // Ada's wait_match allows 60 s against Bob's 30, since hers begins as soon as the lobby is open
  // and also covers the time Bob needs to list and join it.
  ada.start(service.base_url(),
            {R"({"op":"guest"})", R"({"op":"register","username":"ada_meet","password":"ada-password"})",
             R"({"op":"friend_request","username":"bob_meet","timeout_s":40})",
             R"({"op":"poll_friends","until":{"friend":"bob_meet"},"timeout_s":40})", with_code_file("lobby_create"),
             R"({"op":"wait_match","timeout_s":60})"});
  ada.wait(std::chrono::seconds(90));
  bob.wait(std::chrono::seconds(90));
  EXPECT_EQ(bob.code, 0) << bob.text();
  ASSERT_EQ(ada.code, 0) << ada.text();
  ASSERT_EQ(bob.code, 0);

  const auto a = ada.lines();
  const auto b = bob.lines();
  const vg::Record* created = find_op(a, "lobby_create");
  const vg::Record* joined = find_op(b, "lobby_join");
  ASSERT_TRUE(created && joined);
  const std::string code = vg::string_or(*created, "code", "");
  // The comparisons below would mean little with a blank code: the search through the lobbies uses
  // "" as its default, so a row without a code would count as found.
  ASSERT_FALSE(code.empty());
  EXPECT_EQ((*joined)["joined_code"], code);
  EXPECT_EQ((*joined)["code"], code);
  // Before joining, Bob sees the lobby among the open ones.
  const vg::Record* listed = find_op(b, "lobby_refresh");
  ASSERT_TRUE(listed);
  bool found = false;
  // Looks for the code anywhere in the list instead of expecting a single row or a fixed position.
  for (const auto& row : (*listed)["lobbies"]) found = found || row.value("code", "") == code;
  EXPECT_TRUE(found) << listed->dump();

  const vg::Record* ada_match = find_op(a, "wait_match");
  const vg::Record* bob_match = find_op(b, "wait_match");
  ASSERT_TRUE(ada_match && bob_match);
  EXPECT_EQ((*ada_match)["code"], code);
  EXPECT_EQ((*bob_match)["code"], code);
  EXPECT_FALSE(vg::string_or(*ada_match, "match_id", "").empty());
  EXPECT_EQ((*ada_match)["match_id"], (*bob_match)["match_id"]);
  // Checked before the comparison, so that two equal values of another type, such as text, would
  // not pass as a seed.
  EXPECT_TRUE((*ada_match)["seed"].is_number_integer()) << ada_match->dump();
  EXPECT_EQ((*ada_match)["seed"], (*bob_match)["seed"]);
  // Both sides must name Ada's device as host. Her game opened the lobby, and Bob's record is
  // compared with her id, not with his own.
  EXPECT_EQ((*ada_match)["host_device_id"], (*ada_match)["own_device_id"]);
  EXPECT_EQ((*bob_match)["host_device_id"], (*ada_match)["own_device_id"]);
  // Both see the same two seats: Ada's device first, then Bob's.
  const vg::Record& seats = (*ada_match)["seats"];
  EXPECT_EQ(seats, (*bob_match)["seats"]);
  // Stops before seats 0 and 1 are read if the list has another length. Bob's list was compared as
  // a whole just above, so the checks that follow use Ada's copy for both.
  ASSERT_EQ(seats.size(), 2u);
  EXPECT_EQ(seats[0]["device_id"], (*ada_match)["own_device_id"]);
  EXPECT_EQ(seats[1]["device_id"], (*bob_match)["own_device_id"]);
  EXPECT_TRUE(seats[0]["seat"].is_number_integer());
  // The seat numbers must differ, but their values are left open; the order in the list is what
  // ties each device and name to a place.
  EXPECT_NE(seats[0]["seat"], seats[1]["seat"]);
  EXPECT_EQ(seats[0]["name"], "ada_meet");
  EXPECT_EQ(seats[1]["name"], "bob_meet");
}

// A live trade between two friends, each in their own game process: Ada
// gives two pieces of gear for one of Bob's; both confirm, the service moves
// the items once, and after a reload each game's bag holds what it traded for.
TEST(TwoGameProcesses, ALiveTradeBetweenFriendsIsConfirmedAndBothBagsHoldItAfterAReload) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Game ada, bob;
  TempDir shared{false};
  // Bob touches this once his offer is made. Ada waits for it before she offers and confirms, so
  // his offer does not come in after her confirmation.
  const std::string bob_offered = (shared.path() / "bob_offered").string();
  auto gate = [](const char* op, const std::string& path) {
    return vg::dump_record(vg::Record{{"op", op}, {"path", path}, {"timeout_s", 60}});
  };
  // Bob adds and syncs his gear before the trade begins, and confirms only after partner_confirmed
  // is true. His confirmation is thus always the second, which the check on its answer further
  // down relies on.
  bob.start(service.base_url(),
            {R"({"op":"guest"})", R"({"op":"register","username":"bob_trade","password":"bob-password"})",
             R"({"op":"poll_friends","until":{"incoming_from":"ada_trade"},"timeout_s":40})",
             R"({"op":"friend_respond","from":"ada_trade","accept":true})",
             R"({"op":"add_gear","ids":["bob-gear-1"]})", R"({"op":"economy_sync"})",
             R"({"op":"live_trade_poll","until":{"status":"invited"},"timeout_s":40})",
             R"({"op":"live_trade_respond","accept":true})", R"({"op":"live_trade_offer","item_ids":["bob-gear-1"]})",
             gate("touch_file", bob_offered),
             R"({"op":"live_trade_poll","until":{"status":"active","partner_confirmed":true},"timeout_s":40})",
             R"({"op":"live_trade_confirm"})", R"({"op":"live_trade_poll","until":{"status":"completed"}})",
             R"({"op":"bag"})"});
  // Ada confirms first, when the trade cannot be complete yet. She therefore polls for the
  // completed state before asking for her bag, while Bob's own confirmation already brings him the
  // result.
  ada.start(service.base_url(),
            {R"({"op":"guest"})", R"({"op":"register","username":"ada_trade","password":"ada-password"})",
             R"({"op":"friend_request","username":"bob_trade","timeout_s":40})",
             R"({"op":"poll_friends","until":{"friend":"bob_trade","online":true},"timeout_s":40})",
             R"({"op":"add_gear","ids":["ada-gear-1","ada-gear-2"]})", R"({"op":"economy_sync"})",
             R"({"op":"live_trade_invite","target":"bob_trade"})", gate("wait_file", bob_offered),
             R"({"op":"live_trade_offer","item_ids":["ada-gear-1","ada-gear-2"]})", R"({"op":"live_trade_confirm"})",
             R"({"op":"live_trade_poll","until":{"status":"completed"},"timeout_s":40})", R"({"op":"bag"})"});
  ada.wait(std::chrono::seconds(120));
  bob.wait(std::chrono::seconds(120));
  EXPECT_EQ(bob.code, 0) << bob.text();
  ASSERT_EQ(ada.code, 0) << ada.text();
  ASSERT_EQ(bob.code, 0);
  const auto bob_lines = bob.lines();
  const vg::Record* bob_confirmed = find_op(bob_lines, "live_trade_confirm");
  ASSERT_TRUE(bob_confirmed);
  // As the second to confirm, Bob must see the trade completed in the answer to that very step.
  EXPECT_EQ((*bob_confirmed)["trade"]["status"], "completed");
  // The braces make a list of two ids, compared in order. The bag must equal it exactly, so
  // bob-gear-1 has to be gone as well as Ada's two pieces being there.
  EXPECT_EQ((*bob_confirmed)["bag"], (vg::Record{"ada-gear-1", "ada-gear-2"})) << bob.text();

  // Each game started again on its own folder: the bag as saved.
  ada.start(service.base_url(), {R"({"op":"bag"})"});
  bob.start(service.base_url(), {R"({"op":"bag"})"});
  ada.wait(std::chrono::seconds(30));
  bob.wait(std::chrono::seconds(30));
  ASSERT_EQ(ada.code, 0) << ada.text();
  ASSERT_EQ(bob.code, 0) << bob.text();
  // Read again after the second run; bob_lines above still holds the lines of the first.
  const auto ada_after = ada.lines(), bob_after = bob.lines();
  const vg::Record* ada_bag = find_op(ada_after, "bag");
  const vg::Record* bob_bag = find_op(bob_after, "bag");
  ASSERT_TRUE(ada_bag && bob_bag);
  // The bags have changed sides: Ada gave two pieces and now holds one, Bob gave one and now holds
  // two. Comparing whole lists also catches an item that was copied instead of moved.
  EXPECT_EQ((*ada_bag)["bag"], (vg::Record{"bob-gear-1"})) << ada.text();
  EXPECT_EQ((*bob_bag)["bag"], (vg::Record{"ada-gear-1", "ada-gear-2"})) << bob.text();
}
