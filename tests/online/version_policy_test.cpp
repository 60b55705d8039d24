/*
 * Table-driven checks pin how version texts are parsed and ordered, and how a service's policy
 * record becomes the client's status record. A version text passes through _parse_version to
 * become either one parsed entry or an empty result, and compare_versions orders two such texts by
 * semantic precedence. classify then weighs latest, minimum and protocol against the client's own
 * 0.23.0 and protocol 3, so those two values are fixed into the expected verdicts. A malformed
 * policy must end in the same offline shape as an unreachable service, with a different message.
 * The tests share no state and call the policy class through static functions.
 */
#include <gtest/gtest.h>

#include "online/vorn_client_version_policy.h"

using namespace vg;
using P = VornClientVersionPolicy;

TEST(VersionPolicyParse, AcceptsAndRefuses) {
  struct Case {
    const char* text;
    bool valid;
    std::int64_t major, minor, patch;
    const char* pre;
  };
  // Outer blanks and one lowercase v are dropped, build data after + is discarded, and the
  // pre-release text is kept whole, inner hyphens included. Leading zeros are accepted, so
  // 01.002.0003 reads as 1, 2, 3. A number too big for 64 bits stops at INT64_MAX instead of
  // wrapping or failing.
  const Case cases[] = {
      {"1.2.3", true, 1, 2, 3, ""},
      {"  v1.2.3 \t", true, 1, 2, 3, ""},
      {"1.2.3+build.7", true, 1, 2, 3, ""},
      {"1.2.3-rc.1+exp", true, 1, 2, 3, "rc.1"},
      {"1.2.3-a-b-c", true, 1, 2, 3, "a-b-c"},
      {"01.002.0003", true, 1, 2, 3, ""},
      {"99999999999999999999999.0.0", true, INT64_MAX, 0, 0, ""},
      {"1.2", false, 0, 0, 0, ""},
      {"1.2.3.4", false, 0, 0, 0, ""},
      {"1.x.3", false, 0, 0, 0, ""},
      {"", false, 0, 0, 0, ""},
      {"V1.2.3", false, 0, 0, 0, ""},
      {"vv1.2.3", false, 0, 0, 0, ""},
      {"1..3", false, 0, 0, 0, ""},
      {"-1.2.3", false, 0, 0, 0, ""},
      {"1.2.+3", false, 0, 0, 0, ""},
      {"1.2. 3", false, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = P::_parse_version(c.text);
    ASSERT_EQ(v.size(), c.valid ? 1u : 0u);
    // A refused text gives an empty result, so reading v[0] below would run past its end.
    if (!c.valid) continue;
    EXPECT_EQ(v[0].major, c.major);
    EXPECT_EQ(v[0].minor, c.minor);
    EXPECT_EQ(v[0].patch, c.patch);
    EXPECT_EQ(v[0].pre_release, c.pre);
  }
}

TEST(VersionPolicyCompare, SemanticPrecedence) {
  struct Case {
    const char* left;
    const char* right;
    int expected;
  };
  // Numeric pre-release parts compare as numbers, so beta.2 comes before beta.11, and a number
  // ranks below a word, so alpha.1 comes before alpha.beta. The two huge majors both lie beyond
  // INT64_MAX, yet they must still differ, so the ordering cannot rest on the clamped parsed
  // values. When either side does not parse, the answer is 0, so a 0 does not prove that the
  // versions are equal.
  const Case cases[] = {
      {"1.2.3+build.7", "1.2.3", 0},
      {"1.2.3-alpha", "1.2.3", -1},
      {"1.2.3-alpha", "1.2.3-alpha.1", -1},
      {"1.2.3-alpha.1", "1.2.3-alpha.beta", -1},
      {"1.2.3-beta.2", "1.2.3-beta.11", -1},
      {"1.2.3-beta", "1.2.3-rc", -1},
      {"1.2.3-rc.1", "1.2.3-beta.11", 1},
      {"1.10.0", "1.9.9", 1},
      {"2.0.0", "10.0.0", -1},
      {"0.23.0", "v0.23.0", 0},
      {"100000000000000000000.0.0", "99999999999999999999.0.0", 1},
      {"1.2.3", "1.2", 0},
      {"garbage", "1.2.3", 0},
      {"1.2.3", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
    EXPECT_EQ(P::compare_versions(c.left, c.right), c.expected);
    // Swapping the sides must flip the sign, which also checks the reverse of every row; 0 stays
    // 0.
    EXPECT_EQ(P::compare_versions(c.right, c.left), -c.expected);
  }
}

namespace {
// A null argument leaves its key out altogether, so passing nullptr tests a missing field and not
// a field holding null.
Record policy(Record latest, Record minimum, Record protocol) {
  Record p = Record::object();
  if (!latest.is_null()) p["latest_client"] = latest;
  if (!minimum.is_null()) p["minimum_client"] = minimum;
  if (!protocol.is_null()) p["protocol_version"] = protocol;
  return Record{{"policy", p}};
}
}  // namespace

TEST(VersionPolicyClassify, VerdictTable) {
  struct Case {
    const char* name;
    Record payload;
    const char* status;
    bool compatible, update_available, is_current;
  };
  // The client is 0.23.0. A latest of 0.24.0 only offers an update, while a minimum of 0.24.0
  // blocks play. A protocol of 4 blocks by itself, even with is_current true and no update to
  // offer. The minimum is inclusive, and a protocol of 3.0 counts as 3.
  const Case cases[] = {
      {"current", policy("0.23.0", "0.20.0", 3), "current", true, false, true},
      {"newer latest", policy("0.24.0", "0.20.0", 3), "update_available", true, true, false},
      {"client newer than latest", policy("0.22.0", "0.20.0", 3), "compatible", true, false, false},
      {"below minimum", policy("0.25.0", "0.24.0", 3), "update_required", false, true, false},
      {"other protocol", policy("0.23.0", "0.20.0", 4), "update_required", false, false, true},
      {"protocol as whole real", policy("0.23.0", "0.20.0", 3.0), "current", true, false, true},
      {"minimum equals client", policy("0.23.0", "0.23.0", 3), "current", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Record s = P::classify(c.payload);
    // The exact count makes this fail when a field is added to or dropped from the status record.
    EXPECT_EQ(s.size(), 15u);
    EXPECT_EQ(s["status"], c.status);
    EXPECT_EQ(s["reachable"], true);
    EXPECT_EQ(s["compatible"], c.compatible);
    EXPECT_EQ(s["update_available"], c.update_available);
    EXPECT_EQ(s["is_current"], c.is_current);
    EXPECT_EQ(s["client_version"], "0.23.0");
    EXPECT_EQ(s["protocol_version"], 3);
  }
}

TEST(VersionPolicyClassify, InvalidPoliciesReadOffline) {
  // The protocol must be a positive whole number: 2.5, the text "3" and 1e300, which is far beyond
  // 64 bits, are all refused. Both versions must be texts that parse, so the number 20 fails as a
  // minimum.
  const Record cases[] = {
      Record::object(),
      Record{{"policy", "0.23.0"}},
      Record{{"policy", Record::array()}},
      policy("0.23.0", "0.20.0", nullptr),
      policy("0.23.0", "0.20.0", 0),
      policy("0.23.0", "0.20.0", -3),
      policy("0.23.0", "0.20.0", 2.5),
      policy("0.23.0", "0.20.0", "3"),
      policy("0.23.0", "0.20.0", 1e300),
      policy("latest", "0.20.0", 3),
      policy("0.23.0", 20, 3),
      policy(nullptr, "0.20.0", 3),
      Record::array(),
      Record("text"),
  };
  for (const Record& payload : cases) {
    SCOPED_TRACE(payload.dump());
    const Record s = P::classify(payload);
    EXPECT_EQ(s["status"], "offline");
    EXPECT_EQ(s["reachable"], false);
    EXPECT_EQ(s["compatible"], false);
    // This text separates a bad policy from a failed connection, which has the same offline
    // status.
    EXPECT_EQ(s["message"], "The live version policy was invalid.");
    EXPECT_EQ(s["update_url"], "");
  }
}

TEST(VersionPolicyClassify, UpdateAndServiceFields) {
  Record payload = policy("0.24.0", "0.20.0", 3);
  Record s = P::classify(payload);
  EXPECT_EQ(s["update_url"], "");
  EXPECT_EQ(s["update_store"], "");
  EXPECT_EQ(s["update_label"], "Update game");
  EXPECT_EQ(s["service_version"], "");
  EXPECT_EQ(s["message"], "");

  payload["update"] = "https://example.invalid";  // not a map: absent
  EXPECT_EQ(P::classify(payload)["update_label"], "Update game");

  // The update map and service_version sit beside the policy in the payload, while the message
  // sits inside it.
  payload["update"] = {{"url", "https://example.invalid/get"}, {"store", "itch"}, {"label", 7}};
  payload["service_version"] = "svc-1";
  payload["policy"]["message"] = "New chapter out";
  s = P::classify(payload);
  EXPECT_EQ(s["update_url"], "https://example.invalid/get");
  EXPECT_EQ(s["update_store"], "itch");
  EXPECT_EQ(s["update_label"], "Update game");  // a non-text label counts as absent
  EXPECT_EQ(s["service_version"], "svc-1");
  EXPECT_EQ(s["message"], "New chapter out");
  EXPECT_EQ(s["latest_version"], "0.24.0");
  EXPECT_EQ(s["minimum_version"], "0.20.0");
  EXPECT_EQ(s["server_protocol_version"], 3);
}

TEST(VersionPolicyShapes, CheckingOfflineAndPlatform) {
  // Until an answer arrives the client counts as neither reachable nor compatible, so code that
  // looks only at those flags treats checking like offline.
  const Record checking = P::checking_status();
  EXPECT_EQ(checking["status"], "checking");
  EXPECT_EQ(checking["reachable"], false);
  EXPECT_EQ(checking["compatible"], false);
  EXPECT_EQ(checking["message"], "Checking compatibility with the live service\u2026");
  EXPECT_EQ(P::offline_status()["message"], "The live service could not be reached.");
  EXPECT_EQ(P::offline_status("x")["message"], "x");
  EXPECT_EQ(P::platform_key(), "desktop");
  EXPECT_EQ(P::platform_key(PlatformKind::Web), "web");
  EXPECT_EQ(P::platform_key(PlatformKind::Android), "android");
  EXPECT_EQ(P::platform_key(PlatformKind::Ios), "ios");
}
