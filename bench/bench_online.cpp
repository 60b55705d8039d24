// The online client's per-frame update: idle, and with a request of the real
// HTTP client in flight (a loopback peer that holds it unanswered). Goal: well
// under 50 µs a frame.
#include <benchmark/benchmark.h>

#include <atomic>

#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform_net/net_test_peer.h"

namespace {

using namespace vg;

// A service that answers the version check and the guest session, then holds
// every later request open without a word.
struct HoldingService {
  std::atomic<int> served{0};
  test::ScriptedPeer peer{[this](test::ScriptedPeer::Connection& c) {
    const int n = served++;
    c.head();
    if (n == 0) {
      c.send(test::http_answer(
          200, R"({"policy":{"latest_client":"0.23.0","minimum_client":"0.20.0","protocol_version":3}})"));
    } else if (n == 1) {
      c.send(test::http_answer(200, R"({"session":{"token":"bench-token","expires_at":0},)"
                                    R"("account":{"kind":"guest"},"profile":{"gold":0}})"));
    } else {
      c.closed_by_client();
    }
  }};
};

struct OnlineBench {
  test::TempDir dir{false};
  SystemClock clock;
  ProfileStore profile{clock, dir.path()};
  std::unique_ptr<HoldingService> service;
  std::unique_ptr<OnlineClient> client;

  explicit OnlineBench(bool online) {
    profile.load();
    OnlineClient::Config config;
    config.vault = std::make_unique<MemoryCredentialVault>();
    config.profile = &profile;
    config.account_path = (dir.path() / VornAccountStore::FILE_NAME).string();
    if (online) {
      service = std::make_unique<HoldingService>();
      config.base_url = service->peer.url("http", "127.0.0.1", "");
    } else {
      config.base_url = "http://127.0.0.1:9";
    }
    client = std::make_unique<OnlineClient>(clock, std::move(config));
    if (!online) return;
    client->check_client_version();
    test::wait_until([&] {
      client->update(0.016);
      return client->has_online_identity() && client->http_idle();
    });
  }
};

void BM_OnlineClientFrameIdle(benchmark::State& state) {
  OnlineBench bench(false);
  for (auto _ : state) bench.client->update(0.016);
}
BENCHMARK(BM_OnlineClientFrameIdle);

void BM_OnlineClientFrameRequestInFlight(benchmark::State& state) {
  OnlineBench bench(true);
  if (!bench.client->has_online_identity()) {
    state.SkipWithError("no guest session");
    return;
  }
  bench.client->send_presence_heartbeat();
  std::int64_t idle_frames = 0;
  for (auto _ : state) {
    bench.client->update(0.016);
    // The peer never answers; past the 8 s deadline a new request goes out.
    if (bench.client->http_idle()) {
      ++idle_frames;
      bench.client->send_presence_heartbeat();
    }
  }
  state.counters["idle_frames"] = static_cast<double>(idle_frames);
  state.counters["online"] = bench.client->can_use_online() ? 1 : 0;
  state.counters["served"] = bench.service->served.load();
}
BENCHMARK(BM_OnlineClientFrameRequestInFlight);

}  // namespace
