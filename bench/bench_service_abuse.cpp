// The online service with and without a hostile neighbour, side by side in
// one run: 100 clients, each from its own loopback address, make guest
// sessions and heartbeats for 5 s; then for 5 s while one other address
// floods the service with bogus sign-outs on 32 connections; then for 5 s
// while a third sends bogus sign-outs and wrong-password sign-ins; then calm
// again for 5 s. Reports guest sessions and heartbeats per second, and the
// p99 of each, for all four.
//
//   vornglade_bench --benchmark_filter=ServiceAbuse
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/service_process.h"
#include "platform/core/record.h"
#include "service/service_load.h"

namespace {

struct Phase {
  double seconds = 0;
  long sessions = 0, heartbeats = 0, failures = 0;
  double session_p99 = 0, heartbeat_p99 = 0;
};

Phase run_clients(int port, int clients, std::chrono::seconds duration) {
  std::atomic<bool> go{false}, stop{false};
  std::atomic<long> sessions{0}, heartbeats{0}, failures{0};
  std::mutex mutex;
  std::vector<double> session_ms, heartbeat_ms;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c]() {
      // 127.0.1.1 ... 127.0.1.100: a hundred players, each on its own address.
      vg::test::LoopbackClient client(port, "127.0.1." + std::to_string(c + 1));
      std::vector<double> mine_s, mine_h;
      while (!go) std::this_thread::yield();
      for (int n = 0; !stop; ++n) {
        std::string answer;
        auto t0 = std::chrono::steady_clock::now();
        const int s1 = client.request("POST", "/guest/session",
                                      vg::test::guest_body_for(vg::test::guest_key_for(c, n % 4)), "", &answer);
        auto t1 = std::chrono::steady_clock::now();
        std::string token;
        if (s1 == 200) {
          if (const auto doc = vg::parse_object(answer)) token = vg::string_or((*doc)["session"], "token", "");
        }
        if (token.empty()) {
          failures.fetch_add(1);
          continue;
        }
        sessions.fetch_add(1);
        mine_s.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        t0 = std::chrono::steady_clock::now();
        const int s2 = client.request("POST", "/account/heartbeat", "{}", token);
        t1 = std::chrono::steady_clock::now();
        if (s2 != 200) {
          failures.fetch_add(1);
          continue;
        }
        heartbeats.fetch_add(1);
        mine_h.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
      std::lock_guard lock(mutex);
      session_ms.insert(session_ms.end(), mine_s.begin(), mine_s.end());
      heartbeat_ms.insert(heartbeat_ms.end(), mine_h.begin(), mine_h.end());
    });
  }
  const auto started = std::chrono::steady_clock::now();
  go = true;
  std::this_thread::sleep_for(duration);
  stop = true;
  for (auto& t : threads) t.join();
  Phase out;
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  out.sessions = sessions.load();
  out.heartbeats = heartbeats.load();
  out.failures = failures.load();
  out.session_p99 = vg::test::percentile(session_ms, 0.99);
  out.heartbeat_p99 = vg::test::percentile(heartbeat_ms, 0.99);
  return out;
}

void BM_ServiceAbuse100ClientsCalmThenFlooded(benchmark::State& state) {
  constexpr int kClients = 100;
  const auto duration = std::chrono::seconds(5);
  vg::test::ServiceOptions options;
  options.args = {"--quiet"};
  vg::test::ServiceProcess service(options);
  if (!service.running()) {
    state.SkipWithError("the service did not start");
    return;
  }
  vg::Record reg = vg::Record::object();
  reg["device_id"] = "dev-victim";
  reg["username"] = "victim";
  reg["password"] = "the victim's own password";
  {
    vg::test::LoopbackClient setup(service.port(), "127.0.2.1");
    setup.request("POST", "/account/register", vg::dump_record(reg), "");
  }
  auto report = [&state](const std::string& name, const Phase& p) {
    state.counters[name + "_sessions_per_s"] = static_cast<double>(p.sessions) / p.seconds;
    state.counters[name + "_heartbeats_per_s"] = static_cast<double>(p.heartbeats) / p.seconds;
    state.counters[name + "_session_p99_ms"] = p.session_p99;
    state.counters[name + "_heartbeat_p99_ms"] = p.heartbeat_p99;
    state.counters[name + "_failures"] = static_cast<double>(p.failures);
  };
  for (auto _ : state) {
    double seconds = 0;
    // Calm, then beside bogus sign-outs, then beside bogus sign-outs and
    // wrong-password sign-ins.
    const Phase calm = run_clients(service.port(), kClients, duration);
    report("calm", calm);
    seconds += calm.seconds;
    for (const bool guesses : {false, true}) {
      const std::string name = guesses ? "guessing" : "signouts";
      vg::test::HostileFlood flood(service.port(), guesses ? "127.0.0.67" : "127.0.0.66", 32, guesses);
      const Phase flooded = run_clients(service.port(), kClients, duration);
      report(name, flooded);
      seconds += flooded.seconds;
      state.counters[name + "_flood_requests_per_s"] = static_cast<double>(flood.sent()) / flooded.seconds;
      state.counters[name + "_flood_refused_share"] =
          flood.sent() > 0 ? static_cast<double>(flood.refused()) / static_cast<double>(flood.sent()) : 0.0;
    }
    // Calm once more: what the service does by now without a flood (its
    // database has grown meanwhile), for a fair comparison.
    const Phase after = run_clients(service.port(), kClients, duration);
    report("calm_after", after);
    seconds += after.seconds;
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_ServiceAbuse100ClientsCalmThenFlooded)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
