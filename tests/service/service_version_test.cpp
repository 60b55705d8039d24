// The version check and the guest session against the real service.
#include <gtest/gtest.h>

#include "common/service_process.h"
#include "service/service_http.h"

namespace vg::test {
namespace {

// The key says which guest is asking and the device where it plays. Passing the same key twice
// therefore asks for the same guest again.
Record guest_body(const std::string& key, const std::string& device = "dev-1") {
  Record body = Record::object();
  body["device_id"] = device;
  body["guest_key"] = key;
  body["name"] = "Wanderer-dev1";
  return body;
}

const std::string kKeyA(64, 'a');

TEST(ServiceStart, ListensOnTheChosenPortAndAnswersTheVersionCheck) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  const HttpAnswer answer = http_get(service.port(), "/client/version?version=0.23.0&platform=desktop&protocol=3");
  ASSERT_EQ(answer.status, 200) << answer.body;
  ASSERT_TRUE(answer.json && answer.json->is_object()) << answer.body;
  EXPECT_EQ(answer.content_type, "application/json");
  const Record* policy = get_object(*answer.json, "policy");
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(string_or(*policy, "latest_client", ""), "0.23.0");
  // The fallback of -1 makes a missing field fail instead of passing as a valid protocol number.
  EXPECT_EQ(int_or(*policy, "protocol_version", -1), 3);
  EXPECT_TRUE(get_string(*answer.json, "service_version").has_value());
}

TEST(ServiceStart, GuestSessionGivesATokenAndTheSameGuestComesBackWithItsKey) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  const HttpAnswer first = http_post(service.port(), "/guest/session", guest_body(kKeyA));
  ASSERT_EQ(first.status, 200) << first.body;
  // Refers into `first`, which has to stay alive while `a` is used, down to the comparison with
  // the second answer.
  const Record& a = *first.json;
  const std::string token = string_or(a["session"], "token", "");
  // Each base64url character carries 6 bits: 22 give 132 bits, while 21 would give 126 and fall
  // short of 128.
  EXPECT_GE(token.size(), 22u);  // 128 bits or more in base64url
  EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_GT(int_or(a["session"], "expires_at", 0), 0);
  EXPECT_EQ(string_or(a["account"], "kind", ""), "guest");
  // The profile's owner is the device the guest began on, so the game merges
  // what it holds instead of replacing it.
  ASSERT_TRUE(get_object(a, "profile"));
  EXPECT_EQ(string_or(a["profile"], "device_id", ""), "dev-1");

  const HttpAnswer again = http_post(service.port(), "/guest/session", guest_body(kKeyA));
  ASSERT_EQ(again.status, 200) << again.body;
  // The fallbacks differ on purpose. If both answers lacked the id, "x" against "y" would still
  // fail, where equal fallbacks would pass.
  EXPECT_EQ(string_or((*again.json)["account"], "account_id", "x"), string_or(a["account"], "account_id", "y"));
  // The account is the same but the session is new, so its token must differ from the first.
  EXPECT_NE(string_or((*again.json)["session"], "token", ""), token);

  // The token opens the heartbeat.
  const HttpAnswer beat = http_post(service.port(), "/account/heartbeat", Record::object(), token);
  // `token` comes from the first session, so this also shows that opening a second session does
  // not end the earlier one.
  EXPECT_EQ(beat.status, 200) << beat.body;
}

}  // namespace
}  // namespace vg::test
