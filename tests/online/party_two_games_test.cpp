// Two real game processes, each with its own user folder, and one real
// service: friends form a persistent party through the games' own party
// channel, the leader starts, both land in one match, both return to the
// party after the run (its end forced: the driver plays no run), the
// leader starts the next expedition without inviting again, and then one
// leaves.
#include <gtest/gtest.h>

#include "common/game_process.h"
#include "common/service_process.h"

namespace {

using vg::Record;
using vg::dump_record;
using vg::test::GameProcess;
using vg::test::lines_of;
using vg::test::ServiceProcess;
using vg::test::TempDir;

// Turns a record into a script line. It serves the steps that carry a path known only at run time
// or the shared both_back condition; fixed steps are written out as raw JSON.
std::string op(Record r) { return dump_record(r); }

}  // namespace

TEST(PartyTwoGames, APartyPlaysTwoExpeditionsInARowAndOneLeaves) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  GameProcess ada, bob;
  TempDir shared{false};
  // A file used as a signal between the processes. Bob touches it after party_leave, and Ada waits
  // for it before she looks for a party of one.
  const std::string bob_left = (shared.path() / "bob_left").string();
  // Ada waits for this before the first start and again after the first return. Without the second
  // wait she could start chapter 2 while Bob was still on his way back from the first match.
  const Record both_back{{"members", 2}, {"can_start", true}, {"leader", true}};
  // Bob's script has one party_answer but two wait_match steps: the second match must reach him
  // through the party he is already in. His last party_wait lets the party become ready again
  // before he leaves it.
  bob.start(service.base_url(),
            {R"({"op":"guest"})", R"({"op":"register","username":"bob_party","password":"bob-password"})",
             R"({"op":"poll_friends","until":{"incoming_from":"ada_party"},"timeout_s":40})",
             R"({"op":"friend_respond","from":"ada_party","accept":true})",
             R"({"op":"party_wait","until":{"invitation_from":"ada_party"},"timeout_s":60})",
             R"({"op":"party_answer","from":"ada_party","accept":true})",
             R"({"op":"wait_match","timeout_s":40})", R"({"op":"party_return"})",
             R"({"op":"wait_match","timeout_s":60})", R"({"op":"party_return"})",
             R"({"op":"party_wait","until":{"status":"ready"},"timeout_s":30})", R"({"op":"party_leave"})",
             op(Record{{"op", "touch_file"}, {"path", bob_left}})});
  // A single party_invite covers both party_start steps. The final wait expects Ada to be alone,
  // still leader, with the party back in the forming state.
  ada.start(service.base_url(),
            {R"({"op":"guest"})", R"({"op":"register","username":"ada_party","password":"ada-password"})",
             R"({"op":"friend_request","username":"bob_party","timeout_s":40})",
             R"({"op":"poll_friends","until":{"friend":"bob_party"},"timeout_s":40})",
             R"({"op":"party_invite","target":"bob_party"})",
             op(Record{{"op", "party_wait"}, {"until", both_back}, {"timeout_s", 60}}),
             R"({"op":"party_start","chapter":1})", R"({"op":"wait_match","timeout_s":40})",
             R"({"op":"party_return"})", op(Record{{"op", "party_wait"}, {"until", both_back}, {"timeout_s", 60}}),
             R"({"op":"party_start","chapter":2})", R"({"op":"wait_match","timeout_s":40})",
             R"({"op":"party_return"})",
             op(Record{{"op", "wait_file"}, {"path", bob_left}, {"timeout_s", 60}}),
             R"({"op":"party_wait","until":{"members":1,"leader":true,"status":"forming"},"timeout_s":30})"});
  ada.wait(std::chrono::seconds(200));
  bob.wait(std::chrono::seconds(200));
  // Bob's result is first checked without stopping, so that when both processes fail the output of
  // both is printed. The later ASSERT then stops the test before his lines are read.
  EXPECT_EQ(bob.code, 0) << bob.text();
  ASSERT_EQ(ada.code, 0) << ada.text();
  ASSERT_EQ(bob.code, 0);

  const auto a = ada.lines();
  const auto b = bob.lines();
  const auto a_matches = lines_of(a, "wait_match");
  const auto b_matches = lines_of(b, "wait_match");
  // Both sides need exactly two matches, since the loop below indexes them by run.
  ASSERT_EQ(a_matches.size(), 2u);
  ASSERT_EQ(b_matches.size(), 2u);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("expedition " + std::to_string(run + 1));
    // Both in one match, led by Ada's device.
    EXPECT_FALSE(vg::string_or(a_matches[run], "match_id", "").empty());
    EXPECT_EQ(a_matches[run]["match_id"], b_matches[run]["match_id"]);
    EXPECT_EQ(a_matches[run]["seed"], b_matches[run]["seed"]);
    // The host must be the device Ada's own process reports, so this checks leadership without a
    // fixed id.
    EXPECT_EQ(a_matches[run]["host_device_id"], a_matches[run]["own_device_id"]);
    // Guards the read of seat 1 below. As both seat lists must be equal, checking Bob's device in
    // Ada's list covers his list as well.
    ASSERT_EQ(a_matches[run]["seats"].size(), 2u);
    EXPECT_EQ(a_matches[run]["seats"], b_matches[run]["seats"]);
    EXPECT_EQ(a_matches[run]["seats"][1]["device_id"], b_matches[run]["own_device_id"]);
  }
  // The second expedition must be a new match. If the first one were handed out again, all the
  // checks in the loop would still pass.
  EXPECT_NE(a_matches[0]["match_id"], a_matches[1]["match_id"]);
  const auto starts = lines_of(a, "party_start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0]["message"], "Waiting for party members to connect.");
  const auto returns = lines_of(b, "party_return");
  ASSERT_EQ(returns.size(), 2u);
  EXPECT_EQ(returns[1]["message"], "Returned to your party.");
  // Bob's second return must name the second match, not the one he came back from earlier.
  EXPECT_EQ(returns[1]["match_id"], b_matches[1]["match_id"]);
  const auto left = lines_of(b, "party_leave");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["message"], "Left the party.");
  // After leaving, the party Bob's game reports must be empty, so no old members stay behind on
  // his side.
  EXPECT_TRUE(left[0]["party"].empty());
  // Bob was invited once only.
  EXPECT_EQ(lines_of(b, "party_answer").size(), 1u);
}
