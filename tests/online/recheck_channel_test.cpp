// The client's own recheck after failures, against a scripted transport and
// clock: when it asks again, what it asks, and that a 429 leaves it online.
#include <gtest/gtest.h>

#include "common/scripted_http_transport.h"
#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "online/online_client.h"

using namespace vg;
using vg::test::ScriptedHttpTransport;
using vg::test::TempDir;

namespace {

const char* BASE = "http://127.0.0.1:3190";
// The profile store takes this id from its callback, and the scripted guest and sync answers name
// the same device.
const std::string DEVICE = "00112233445566778899aabbccddeeff";
const std::string POLICY =
    R"({"policy":{"latest_client":"0.23.0","minimum_client":"0.20.0","protocol_version":3},"service_version":"t"})";
const std::string GUEST =
    R"({"session":{"token":"guest-token","expires_at":0},"account":{"account_id":"acc-1","kind":"guest"},)"
    R"("profile":{"device_id":"00112233445566778899aabbccddeeff","gold":0}})";

// A client on a scripted clock and transport, so that waits of minutes run without real time or a
// network. The order of the members matters: the client is declared last and so destroyed first,
// while the clock and the profile it was given are still alive.
struct Rig {
  TempDir dir{false};
  ScriptedClock clock;
  std::unique_ptr<ProfileStore> profile;
  // Not owned. The transport belongs to the client once the config has been moved in, so this
  // pointer is good as long as the client lives.
  ScriptedHttpTransport* http = nullptr;
  std::unique_ptr<OnlineClient> client;

  Rig() {
    profile = std::make_unique<ProfileStore>(clock, dir.path(), [] { return DEVICE; });
    profile->load();
    OnlineClient::Config config;
    config.base_url = BASE;
    config.vault = std::make_unique<MemoryCredentialVault>();
    auto transport = std::make_unique<ScriptedHttpTransport>();
    // Taken before the move, because the unique_ptr is empty afterwards.
    http = transport.get();
    config.transport = std::move(transport);
    config.profile = profile.get();
    client = std::make_unique<OnlineClient>(clock, std::move(config));
  }
  // Frames of 100 ms for `ms` milliseconds; the number of requests sent meanwhile.
  std::size_t run(std::int64_t ms) {
    const std::size_t before = http->sent.size();
    // The clock and the update step move by the same 100 ms, so run(4800) is 48 frames. Nothing is
    // answered here: a request sent during the run stays open until the test scripts its result.
    for (std::int64_t t = 0; t < ms; t += 100) {
      clock.advance_ms(100);
      client->update(0.1);
    }
    return http->sent.size() - before;
  }
  // Cuts off as many characters as BASE has, so it relies on the last URL starting with BASE and
  // on at least one request having been sent.
  std::string last_path() const { return http->last().url.substr(std::string(BASE).size()); }
  std::string status() const { return string_or(client->version_status(), "status", ""); }
};

TEST(OnlineRecheckChannel, BusyAnswerKeepsTheGameOnlineAndIsAskedAgainAfterRetryAfter) {
  Rig r;
  r.client->check_client_version();
  r.http->answer(200, POLICY);
  // A step of zero handles the scripted answer without moving the clock. The follow-up request
  // goes out in the same call, as the next check shows.
  r.client->update(0);
  ASSERT_EQ(r.last_path(), "/guest/session");
  r.http->answer(429, R"({"error":"busy"})", {"Retry-After: 5"});
  r.client->update(0);
  EXPECT_TRUE(r.client->can_use_online());
  EXPECT_EQ(r.status(), "current");
  // Not before the service's five seconds, then once.
  EXPECT_EQ(r.run(4800), 0u);
  // The two runs cover 4.8 s and then 5.2 s in total, so the retry has to fall around the 5 s the
  // service asked for, and just once.
  EXPECT_EQ(r.run(400), 1u);
  EXPECT_EQ(r.last_path(), "/guest/session");
  r.http->answer(200, GUEST);
  r.client->update(0);
  EXPECT_TRUE(r.client->is_guest_identity());
  // Once it is back the recheck asks nothing more: the installed identity's
  // upload is on its way, and only heartbeats follow it.
  EXPECT_EQ(r.last_path(), "/profile/sync");
  const std::size_t before = r.http->sent.size();
  for (int i = 0; i < 1200; ++i) {
    // Each open request is answered well, so that no failure can start a recheck during these 120
    // s. The sync sent before the count was taken is answered here too.
    if (r.http->in_flight()) {
      if (r.last_path() == "/profile/sync") {
        r.http->answer(200, R"({"profile":{"device_id":"00112233445566778899aabbccddeeff","gold":0},)"
                            R"("equipped_applied":true,"gear_sales":[]})");
      } else {
        r.http->answer(200, R"({"online":true,"last_seen":1})");
      }
    }
    r.clock.advance_ms(100);
    r.client->update(0.1);
  }
  // Without this, the loop below would pass even if nothing had been sent.
  ASSERT_GT(r.http->sent.size(), before);
  for (std::size_t i = before; i < r.http->sent.size(); ++i) {
    EXPECT_EQ(r.http->sent[i].url, std::string(BASE) + "/account/heartbeat");
  }
}

TEST(OnlineRecheckChannel, WhileOfflineTheVersionIsCheckedAgainWithGrowingSpacing) {
  struct Case {
    const char* what;
    std::function<void(ScriptedHttpTransport&)> fail;
  };
  const std::vector<Case> cases = {
      {"no connection", [](ScriptedHttpTransport& h) { h.fail(HttpResult::CantConnect); }},
      {"503", [](ScriptedHttpTransport& h) { h.answer(503, R"({"error":"down"})"); }},
      {"not JSON", [](ScriptedHttpTransport& h) { h.answer(200, "<html>"); }},
  };
  // Each kind of failure gets a fresh rig, so the spacing starts again at 2 s.
  for (const Case& c : cases) {
    Rig r;
    r.client->check_client_version();
    c.fail(*r.http);
    r.client->update(0);
    ASSERT_EQ(r.status(), "offline") << c.what;
    // Checks after 2, 4, 8, 16, 32, 60, 60 s, each failing the same way.
    for (int wait : {2, 4, 8, 16, 32, 60, 60}) {
      // For a wait of 2 s this is 1.8 s of silence, then exactly one request in the next 0.3 s.
      // The failure scripted below it leads to the next, longer wait; after 32 s the spacing stops
      // at 60 s instead of doubling to 64.
      EXPECT_EQ(r.run(wait * 1000 - 200), 0u) << c.what << " before " << wait << " s";
      EXPECT_EQ(r.run(300), 1u) << c.what << " at " << wait << " s";
      // rfind with position 0 tests for a prefix, so a query after the path is allowed.
      EXPECT_EQ(r.last_path().rfind("/client/version", 0), 0u) << c.what;
      c.fail(*r.http);
      r.client->update(0);
    }
    // The service is back: the next check brings the game online, and a guest session follows.
    r.run(60'000);
    // The count from the last run is not looked at, so this makes sure there is a check waiting to
    // be answered.
    ASSERT_TRUE(r.http->in_flight()) << c.what;
    r.http->answer(200, POLICY);
    r.client->update(0);
    EXPECT_TRUE(r.client->can_use_online()) << c.what;
    EXPECT_EQ(r.last_path(), "/guest/session") << c.what;
  }
}

// Unlike the 429 above, a 400 brings no repeat: two minutes pass without a single request, while
// the game still counts as online.
TEST(OnlineRecheckChannel, RefusalsOfTheRequestItselfBringNoRecheck) {
  Rig r;
  r.client->check_client_version();
  r.http->answer(200, POLICY);
  r.client->update(0);
  r.http->answer(400, R"({"error":"The player name is missing or invalid."})");
  r.client->update(0);
  EXPECT_TRUE(r.client->can_use_online());
  EXPECT_EQ(r.run(120'000), 0u);
}

}  // namespace
