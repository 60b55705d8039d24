// A busy or briefly failing service against the real client: a 429 keeps
// the game online-capable, and after any failure the client checks again by
// itself until the service answers, with nobody pressing anything.
#include <gtest/gtest.h>

#include <thread>

#include "common/service_process.h"
#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "online/online_client.h"

using namespace vg;
using vg::test::ServiceOptions;
using vg::test::ServiceProcess;
using vg::test::TempDir;

namespace {

struct Player {
  TempDir dir{false};
  SystemClock clock;
  std::unique_ptr<ProfileStore> profile;
  std::unique_ptr<OnlineClient> client;
  std::vector<std::string> status_lines;
  std::vector<std::string> verdicts;
  std::vector<Connection> links;

  explicit Player(const std::string& base_url) {
    profile = std::make_unique<ProfileStore>(clock, dir.path());
    profile->load();
    OnlineClient::Config config;
    config.base_url = base_url;
    config.account_path = (dir.path() / VornAccountStore::FILE_NAME).string();
    config.vault = std::make_unique<MemoryCredentialVault>();
    config.profile = profile.get();
    client = std::make_unique<OnlineClient>(clock, std::move(config));
    links.push_back(client->connection_status_changed.connect(
        [this](std::string m, bool e) { status_lines.push_back((e ? "error: " : "") + m); }));
    links.push_back(client->version_status_changed.connect(
        [this](Record status) { verdicts.push_back(string_or(status, "status", "")); }));
  }

  // Frames (with a real pause between them) until `done` holds; a safety limit, not a timing.
  template <class F>
  bool frames_until(F done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      client->update(0.016);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  std::string status() const { return string_or(client->version_status(), "status", ""); }
};

TEST(OnlineRecheck, BusyServiceKeepsTheGameOnlineAndTheGuestSessionComesByItself) {
  ServiceOptions options;
  options.args = {"--fault", "/guest/session=429@1"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  Player p(service.base_url());
  p.client->check_client_version();
  // The first guest session meets "busy": the status line says so and the
  // game stays online-capable.
  ASSERT_TRUE(p.frames_until([&] {
    for (const auto& line : p.status_lines)
      if (line == "error: The online service is busy. Please try again in a moment.") return true;
    return false;
  }));
  EXPECT_TRUE(p.client->can_use_online());
  EXPECT_EQ(p.status(), "current");
  EXPECT_FALSE(p.client->has_online_identity());
  // Nobody asks again; the client does, after the service's Retry-After.
  ASSERT_TRUE(p.frames_until([&] { return p.client->is_guest_identity(); }));
  EXPECT_TRUE(p.client->can_use_online());
  for (const auto& verdict : p.verdicts) EXPECT_NE(verdict, "offline");
}

TEST(OnlineRecheck, AfterAFailureTheClientChecksAgainUntilTheServiceAnswers) {
  struct Case {
    const char* what;
    std::vector<std::string> faults;
  };
  const std::vector<Case> cases = {
      {"the version check answered 503 twice", {"--fault", "/client/version=503@2"}},
      {"the version check's connection closed", {"--fault", "/client/version=close@1"}},
      {"the guest session answered 503", {"--fault", "/guest/session=503@1"}},
  };
  for (const Case& c : cases) {
    ServiceOptions options;
    options.args = c.faults;
    ServiceProcess service(options);
    ASSERT_TRUE(service.running()) << service.log_text();
    Player p(service.base_url());
    p.client->check_client_version();
    ASSERT_TRUE(p.frames_until([&] {
      for (const auto& verdict : p.verdicts)
        if (verdict == "offline") return true;
      return false;
    })) << c.what;
    // Back online and with a guest identity without any call from the game.
    ASSERT_TRUE(p.frames_until([&] { return p.client->can_use_online() && p.client->is_guest_identity(); }))
        << c.what << ": " << p.status();
  }
}

}  // namespace
