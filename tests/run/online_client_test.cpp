/*
 * Checks that a client without a server reports "checking" at once and "offline" from a later
 * update, with one answer for two requests.
 */
#include <gtest/gtest.h>

#include "online/online_client.h"

using namespace vg;

TEST(OnlineClientOffline, VersionCheckAnswersOfflineOnALaterFrameOnce) {
  ScriptedClock clock;
  OnlineClient client(clock);
  std::vector<std::string> statuses;
  auto c = client.version_status_changed.connect(
      [&](Record status) { statuses.push_back(status["status"].get<std::string>()); });
  client.check_client_version();
  client.check_client_version();  // a request is already under way
  EXPECT_EQ(statuses, (std::vector<std::string>{"checking"}));
  client.update(0.016);
  // The second update shows that the answer isn't sent again.
  client.update(0.016);
  EXPECT_EQ(statuses, (std::vector<std::string>{"checking", "offline"}));
  EXPECT_EQ(client.version_status()["message"], OnlineClient::OFFLINE_MESSAGE);
  EXPECT_FALSE(client.version_status()["reachable"].get<bool>());
  // Being offline leaves no identity, world rules or match id.
  EXPECT_FALSE(client.has_online_identity());
  EXPECT_FALSE(client.world_rules_enabled());
  EXPECT_TRUE(client.current_match_id().empty());
}
