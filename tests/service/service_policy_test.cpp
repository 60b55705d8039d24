// The client version policy: what the operator's file says is what the
// version check answers and what every other request is held to (426).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/service_process.h"
#include "service/service_http.h"

namespace vg::test {
namespace {

// The minimum lies below the latest version on purpose: 0.23.0 falls between them and must be let
// in although it is not the newest.
const char* kPolicy = R"({"policy": {"latest_client": "0.24.0", "minimum_client": "0.20.0", "protocol_version": 3,
  "message": "A new chapter is out."},
  "update": {"url": "https://example.org/vornglade", "store": "itch", "label": "Get 0.24"}})";

// The body is the same on each call, so the requests differ only in their version headers and a
// change of status can be put down to those.
Record guest_body() {
  Record b = Record::object();
  b["device_id"] = "dev-policy";
  b["guest_key"] = std::string(64, 'f');
  b["name"] = "Wanderer-p";
  return b;
}

// A guest session is an ordinary request that succeeds when the version is accepted, so its status
// shows the verdict of the policy.
HttpAnswer guest_with(int port, const std::string& version, const std::string& protocol, bool headers = true) {
  HttpCall call;
  call.method = "POST";
  call.target = "/guest/session";
  call.body = dump_record(guest_body());
  call.version_headers = headers;
  call.client_version = version;
  call.protocol_version = protocol;
  return http_call(port, call);
}

// A refusal has to carry the policy, so that the client can tell which version it needs. The
// protocol is fixed at 3 because each valid policy in this test uses it; the default of 0 makes a
// missing field fail.
void expect_policy_body(const HttpAnswer& a, const std::string& minimum) {
  ASSERT_TRUE(a.json && a.json->is_object()) << a.body;
  const Record* policy = get_object(*a.json, "policy");
  ASSERT_NE(policy, nullptr) << a.body;
  EXPECT_EQ(string_or(*policy, "minimum_client", ""), minimum);
  EXPECT_EQ(int_or(*policy, "protocol_version", 0), 3);
}

TEST(ServicePolicy, OperatorFileDecidesTheVersionAnswerAndWhoMayPlay) {
  ServiceOptions options;
  // Has to be set before the process is constructed, which is when the service starts with it.
  options.policy_json = kPolicy;
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();

  const HttpAnswer v = http_get(service.port(), "/client/version?version=0.23.0&platform=desktop&protocol=3");
  ASSERT_EQ(v.status, 200) << v.body;
  const Record& body = *v.json;
  EXPECT_EQ(string_or(body["policy"], "latest_client", ""), "0.24.0");
  EXPECT_EQ(string_or(body["policy"], "minimum_client", ""), "0.20.0");
  EXPECT_EQ(string_or(body["policy"], "message", ""), "A new chapter is out.");
  EXPECT_EQ(string_or(body["update"], "url", ""), "https://example.org/vornglade");
  EXPECT_EQ(string_or(body["update"], "label", ""), "Get 0.24");

  struct Row {
    const char* what;
    std::string version, protocol;
    bool headers;
    int status;
  };
  // The rows sit around the minimum: 0.19.9 and 0.20.0-rc.1 both sort below 0.20.0, as a
  // pre-release comes before its release. 0.30.0 passes because the latest version is no upper
  // limit, and 0.23 fails for want of a third number.
  const std::vector<Row> rows = {
      {"current game", "0.23.0", "3", true, 200},
      {"exactly the minimum", "0.20.0", "3", true, 200},
      {"newer than the latest", "0.30.0", "3", true, 200},
      {"with a leading v", "v0.23.0", "3", true, 200},
      {"older than the minimum", "0.19.9", "3", true, 426},
      {"pre-release of the minimum", "0.20.0-rc.1", "3", true, 426},
      {"other protocol", "0.23.0", "4", true, 426},
      {"protocol not a number", "0.23.0", "three", true, 426},
      {"version not a version", "0.23", "3", true, 426},
      {"no version headers", "", "", false, 426},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const HttpAnswer a = guest_with(service.port(), row.version, row.protocol, row.headers);
    EXPECT_EQ(a.status, row.status) << a.body;
    if (row.status == 426) {
      expect_policy_body(a, "0.20.0");
      EXPECT_FALSE(a.error().empty());
    }
  }

  // The operator raises the minimum: the running service holds to it soon
  // after, without a restart.
  service.write_policy(R"({"policy": {"latest_client": "0.25.0", "minimum_client": "0.24.0", "protocol_version": 3}})");
  HttpAnswer after;
  // 200 tries with pauses of 50 ms give the service about ten seconds to take up the new file.
  // 0.23.0 was accepted in the table above and now lies below the minimum.
  for (int i = 0; i < 200; ++i) {
    after = guest_with(service.port(), "0.23.0", "3");
    if (after.status == 426) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(after.status, 426) << after.body;
  expect_policy_body(after, "0.24.0");

  // A broken edit keeps the last good policy.
  service.write_policy("{\"policy\": {\"latest_client\": \"soon\"");
  // Here no change is expected, so there is nothing to poll for. Asking at once could pass merely
  // because the broken file had not been read yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // 0.23.0 is below the minimum by now, yet the version check still answers 200: an outdated
  // client must be able to learn what to update to.
  const HttpAnswer kept = http_get(service.port(), "/client/version?version=0.23.0&platform=desktop&protocol=3");
  ASSERT_EQ(kept.status, 200);
  // 0.24.0 comes from the second policy, so the service kept the last valid one and did not fall
  // back to the one it started with.
  EXPECT_EQ(string_or((*kept.json)["policy"], "minimum_client", ""), "0.24.0");
  EXPECT_TRUE(service.alive());
}

TEST(ServicePolicy, InvalidPolicyFileStopsTheStartWithAReason) {
  // Each text breaks one rule: a protocol of 0, a version without its third number, an update link
  // that is not https, and a document that is no object. At the start this is fatal, while a
  // running service carries on with its old policy.
  const std::vector<std::string> bad = {
      R"({"policy": {"latest_client": "0.24.0", "minimum_client": "0.20.0", "protocol_version": 0}})",
      R"({"policy": {"latest_client": "0.24", "minimum_client": "0.20.0", "protocol_version": 3}})",
      R"({"policy": {"latest_client": "0.24.0", "minimum_client": "0.20.0", "protocol_version": 3},
          "update": {"url": "http://plain.example.org"}})",
      R"(["not", "an", "object"])",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    ServiceOptions options;
    options.policy_json = text;
    ServiceProcess service(options);
    EXPECT_FALSE(service.running());
    // The service's own prefix in the log shows that it stopped with a message and did not just
    // die.
    EXPECT_NE(service.log_text().find("vornglade-service:"), std::string::npos) << service.log_text();
  }
}

TEST(ServicePolicy, WithoutAConfigTheDefaultPolicyFileIsWrittenForTheOperator) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  // The test service's data folder is its temporary folder.
  const auto file = service.folder() / "vornglade_client_policy.json";
  ASSERT_TRUE(std::filesystem::exists(file)) << service.log_text();
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  const auto doc = parse_object(text.str());
  ASSERT_TRUE(doc) << text.str();
  // These are the service's built-in defaults, so changing them there means changing them here
  // too.
  EXPECT_EQ(string_or((*doc)["policy"], "latest_client", ""), "0.23.0");
  EXPECT_EQ(int_or((*doc)["policy"], "protocol_version", 0), 3);
}

}  // namespace
}  // namespace vg::test
