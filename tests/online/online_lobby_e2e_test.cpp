// Two game clients (each with its own user folder, profile and session)
// meet in a lobby of the real `vornglade-service`: one creates it, the other
// finds it in the list and joins by its code; both sockets hear the same
// start, each socket token opens only its own seat, and input is relayed
// with the sender's device id.
#include <gtest/gtest.h>

#include <thread>

#include "common/service_process.h"
#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/net/ws_client.h"

using namespace vg;
using vg::test::ServiceProcess;
using vg::test::TempDir;

namespace {

// One simulated player. Signal handlers copy what the client reports into plain fields, which the
// test reads between updates. Member order matters because destruction runs in reverse: links go
// first, then the fields the handlers write, then the client, then the profile it holds by raw
// pointer, and the folder after all of them.
struct Device {
  TempDir dir{false};
  SystemClock clock;
  std::unique_ptr<ProfileStore> profile;
  std::unique_ptr<OnlineClient> client;
  std::vector<std::string> status_lines;
  Record lobbies = Record::array();
  Record started_players;
  // Zero doubles as "no start heard yet"; the start loop in the test relies on it.
  std::int64_t seed = 0;
  std::string host;
  std::vector<std::string> remote_inputs;
  std::vector<Connection> links;

  explicit Device(const std::string& base_url) {
    profile = std::make_unique<ProfileStore>(clock, dir.path());
    profile->load();
    OnlineClient::Config config;
    config.base_url = base_url;
    // The account file sits in this device's own folder, so two devices in one process don't share
    // an identity.
    config.account_path = (dir.path() / VornAccountStore::FILE_NAME).string();
    config.vault = std::make_unique<MemoryCredentialVault>();
    config.profile = profile.get();
    client = std::make_unique<OnlineClient>(clock, std::move(config));
    // The handlers capture this, so a Device has to stay at its address for as long as the
    // connections live.
    links.push_back(client->connection_status_changed.connect([this](std::string m, bool) { status_lines.push_back(m); }));
    links.push_back(client->lobby_list_received.connect([this](Record l) { lobbies = l; }));
    links.push_back(client->match_started.connect([this](Record p, std::int64_t s, std::string h) {
      started_players = p;
      seed = s;
      host = h;
    }));
    links.push_back(client->remote_input_received.connect([this](std::string d, Vec2, Vec2 p, double) {
      // Stored as sender@x with the fraction cut off, so an input at {123, 45} ends in "@123".
      remote_inputs.push_back(d + "@" + std::to_string(static_cast<int>(p.x)));
    }));
  }
  // Pumps only this device's client; any other device stands still meanwhile. The condition is
  // tested before the first update, so one that already holds costs no frame. Each pass reports 16
  // ms to the client but sleeps about 2 ms, while the limit is measured in real time.
  template <class F>
  bool frames_until(F done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      client->update(0.016);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Searches the whole history for a substring, so a line stays seen after later ones replace it.
  bool saw(const std::string& line) const {
    for (const auto& s : status_lines)
      if (s.find(line) != std::string::npos) return true;
    return false;
  }
  bool online() {
    client->check_client_version();
    // Having an identity is not enough: waiting for idle HTTP as well keeps start-up requests from
    // overlapping the lobby calls that follow.
    return frames_until([&] { return client->has_online_identity() && client->http_idle(); });
  }
};

// The value of `key` in the socket address's query.
std::string query_value(const std::string& url, const std::string& key) {
  // Matching the separator too keeps "id" from matching inside "lobby_id"; the +1 then skips it.
  // The key must be present. For "?id=7&token=ab" and "token", at is 6 and start is 12.
  const std::size_t at = url.find("&" + key + "=") != std::string::npos ? url.find("&" + key + "=") + 1 : url.find("?" + key + "=") + 1;
  const std::size_t start = at + key.size() + 1;
  // For the last parameter find gives npos, and substr clamps the huge count to the end of the
  // string.
  return url.substr(start, url.find('&', start) - start);
}

std::string replace_value(std::string url, const std::string& key, const std::string& value) {
  const std::string old = query_value(url, key);
  const std::size_t at = url.find(key + "=" + old);
  return url.replace(at + key.size() + 1, old.size(), value);
}

// Whether a raw socket with this address opens (polled for a bounded while).
bool opens(const std::string& url) {
  WsClient ws;
  if (!ws.connect(url)) return false;
  for (int i = 0; i < 2000; ++i) {
    ws.poll();
    if (ws.state() == WsState::Open) return true;
    if (ws.state() == WsState::Closed) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace

TEST(OnlineLobbyEndToEnd, ALobbyCreatedByOneIsJoinedByCodeAndBothStartTogether) {
  // Declared before the devices, so it is destroyed after them.
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  const std::string base = "http://127.0.0.1:" + std::to_string(service.port());
  Device a(base), b(base);
  ASSERT_NE(a.profile->device_id(), b.profile->device_id());
  ASSERT_TRUE(a.online());
  ASSERT_TRUE(b.online());

  a.client->create_lobby("Ash", 0, 1);
  ASSERT_TRUE(a.frames_until([&] { return a.saw("WAITING FOR A PARTNER"); })) << service.log_text();
  const std::string code = string_or(a.client->current_lobby(), "code", "");
  ASSERT_EQ(code.size(), 6u);
  EXPECT_TRUE(a.saw("LOBBY " + code + " \u2014 CONNECTING\u2026"));

  b.client->refresh_lobbies();
  ASSERT_TRUE(b.frames_until([&] { return b.lobbies.size() == 1; }));
  EXPECT_EQ(string_or(b.lobbies[0], "code", ""), code);
  EXPECT_EQ(int_or(b.lobbies[0], "players", 0), 1);
  // The 1 passed as the last argument of create_lobby comes back here; the default of -1 makes a
  // missing field fail.
  EXPECT_EQ(int_or(b.lobbies[0], "host_dungeon", -1), 1);

  b.client->join_lobby(code, "Birch", 1, 1);
  const auto both_started = [&] { return a.seed != 0 && b.seed != 0; };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Both clients are updated in one loop because frames_until would drive just one of them.
  while (!both_started() && std::chrono::steady_clock::now() < end) {
    a.client->update(0.016);
    b.client->update(0.016);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(both_started()) << service.log_text();
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.started_players, b.started_players);
  EXPECT_EQ(a.host, a.profile->device_id());
  EXPECT_EQ(b.host, a.profile->device_id());
  ASSERT_EQ(a.started_players.size(), 2u);
  // The order is checked too: host first, joiner second.
  EXPECT_EQ(string_or(a.started_players[0], "device_id", ""), a.profile->device_id());
  EXPECT_EQ(string_or(a.started_players[1], "device_id", ""), b.profile->device_id());
  EXPECT_EQ(int_or(a.started_players[1], "hero", -1), 1);
  EXPECT_EQ(a.client->current_match_id(), b.client->current_match_id());

  // Each socket token opens its own seat only.
  const std::string url_a = a.client->match_socket_url();
  const std::string url_b = b.client->match_socket_url();
  EXPECT_NE(query_value(url_a, "token"), query_value(url_b, "token"));
  // The token stays the same and only the device id changes, so a refusal shows that the two are
  // checked together.
  EXPECT_FALSE(opens(replace_value(url_a, "device_id", b.profile->device_id())));
  EXPECT_FALSE(opens(replace_value(url_b, "device_id", a.profile->device_id())));
  Device c(base);
  ASSERT_TRUE(c.online());
  // A third device opens a real second lobby, so the refusal below can't be put down to an unknown
  // lobby id.
  c.client->create_lobby("Cedar", 0);
  ASSERT_TRUE(c.frames_until([&] { return c.saw("WAITING FOR A PARTNER"); }));
  EXPECT_FALSE(opens(replace_value(url_a, "lobby_id", string_or(c.client->current_lobby(), "id", ""))));

  // Input is relayed with the sender's device id.
  a.client->send_input({1, 0}, {123, 45}, 100);
  // Only b is updated here, so the input has to arrive without a further update of a.
  ASSERT_TRUE(b.frames_until([&] { return !b.remote_inputs.empty(); }));
  EXPECT_EQ(b.remote_inputs[0], a.profile->device_id() + "@123");
  // The acknowledgement reaches a only through its own updates; 1 matches the single input sent.
  ASSERT_TRUE(a.frames_until([&] { return a.client->last_input_acknowledged() == 1; }));

  // Neither socket's address reached the service's log.
  EXPECT_EQ(service.log_text().find(query_value(url_a, "token")), std::string::npos);
  a.client->leave_lobby();
  b.client->leave_lobby();
}
