// A co-op frame's online work: the partner's input arriving at 60 messages a
// second through the client's socket dispatcher into the run's handlers, in
// a run with 60 enemies. Goal: the dispatcher and handlers ≤ 0.3 ms a frame.
//   BM_CoopPartnerInputDispatch: one partner input per iteration (parse,
//     checks, sequence, the remote hero's new target and view).
//   BM_CoopFrameWithPartner: a whole 1/60 s frame of that run plus the
//     frame's partner input, for scale.
#include <benchmark/benchmark.h>

#include <string>

#include "online/online_client.h"
#include "run/run_controller.h"
#include "run/run_harness.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace {

using namespace vg;

const std::string PARTNER = "ffeeddccbbaa99887766554433221100";

struct CoopBench {
  RunHarness h;
  RunController* main = nullptr;
  std::int64_t seq = 0;

  CoopBench() {
    h.boot();
    main = h.main;
    h.frame();
    const std::string own = HeadlessServiceOptions().device_id;
    Record players = Record::array();
    players.push_back({{"device_id", own}, {"seat", 0}, {"hero", 0}});
    players.push_back({{"device_id", PARTNER}, {"seat", 1}, {"hero", 1}});
    h.services.online->match_started.emit(players, 7, own);
    h.frame();
    top_up();
    // The local hero outlasts the benchmark.
    for (VornHero* hero : main->heroes) hero->max_health = hero->health = 1.0e6f;
  }
  // 60 enemies that outlast the heroes' shots.
  void top_up() {
    for (int i = static_cast<int>(main->enemy_grid.enemies().size()); i < 60; ++i) {
      main->_spawn_debug_enemy(i % 3, i);
      VornEnemy* e = main->enemy_grid.enemies().back();
      e->max_health = e->health = 1.0e9f;
    }
  }
  std::string next_input() {
    ++seq;
    const double x = 55.0 + static_cast<double>(seq % 200);
    return dump_record(Record{{"type", "input"}, {"device_id", PARTNER}, {"seq", seq}, {"x", 1.0}, {"y", 0.0},
                              {"px", x}, {"py", 180.0}, {"health", 100.0}, {"view_cx", x}, {"view_cy", 180.0},
                              {"view_hx", 640.0}, {"view_hy", 360.0}});
  }
};

void BM_CoopPartnerInputDispatch(benchmark::State& state) {
  CoopBench b;
  if (!b.main->online_mode) state.SkipWithError("no co-op run");
  for (auto _ : state) {
    state.PauseTiming();
    const std::string text = b.next_input();
    state.ResumeTiming();
    b.h.services.online->_handle_socket_message(text);
  }
}
BENCHMARK(BM_CoopPartnerInputDispatch)->Unit(benchmark::kMicrosecond);

void BM_CoopFrameWithPartner(benchmark::State& state) {
  CoopBench b;
  if (!b.main->online_mode) state.SkipWithError("no co-op run");
  for (auto _ : state) {
    b.h.services.online->_handle_socket_message(b.next_input());
    b.h.frame(1.0 / 60.0);
    state.PauseTiming();
    b.top_up();
    state.ResumeTiming();
  }
  state.counters["enemies"] = static_cast<double>(b.main->enemy_grid.enemies().size());
}
BENCHMARK(BM_CoopFrameWithPartner)->Unit(benchmark::kMicrosecond);

}  // namespace
