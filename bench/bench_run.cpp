// A solo run as the game plays it: the real game root and run controller,
// the director spawning on its own pacing (held at two minutes into
// chapter 0, where the live limit is 60), one hero shooting, enemies
// chasing, dying and being replaced.
//   BM_OfflineRunFrame: one whole frame (the controller's fixed tick and every actor's);
//   BM_OfflineRunControllerTick: the controller's fixed tick alone, director included.
// The hero levels up as the kills come in: every level-up takes a card at once
// (as autoplay does), so the world keeps playing; a run that stops anyway
// (the hero fell, the run ended) fails the benchmark instead of timing a
// paused world.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/headless_services.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/scene/scene_tree.h"
#include "game/game_bootstrap.h"
#include "run/run_controller.h"
#include "run/vorn_hero.h"

namespace {

using namespace vg;

constexpr double RUN_TIME = 120.0;

struct OfflineRun {
  std::filesystem::path dir;
  ScriptedClock clock;
  FakeDisplaySurface display{1280, 720};
  Input input;
  Services services;
  SceneTree tree;
  RunController* main = nullptr;

  OfflineRun() {
    dir = std::filesystem::temp_directory_path() / ("vg_bench_run_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    HeadlessServiceOptions options;
    options.resource_dir = VG_RESOURCE_DIR;
    options.audio = true;
    fill_headless_services(services, clock, display, input, dir, options);
    GameBootstrap::load_data_tables(services.resource_dir);
    tree.set_physics_rate(60, 1);
    auto* root = static_cast<GameBootstrap*>(tree.root()->add_child(std::make_unique<GameBootstrap>(services)));
    main = root->main;
    main->autoplay_first_card = true;  // every level-up takes a card
    main->_start_game(1, 0, false, "");
    for (VornHero* hero : main->heroes) hero->max_health = hero->health = 1e12f;  // nobody falls
    // Fill the arena up to the director's limit.
    for (int i = 0; i < 60 * 20; ++i) frame();
  }
  ~OfflineRun() { std::filesystem::remove_all(dir); }
  void hold_run_time() {
    main->elapsed = RUN_TIME;
    main->profile_save_timer = 1e9;  // the save is the storage benchmark's
  }
  // Takes the card of a level-up that came in since; true while the world
  // plays, or while a level-up waits a few frames for its cards to be dealt.
  bool keep_playing() {
    if (main->game_state == GameState::LevelUp) main->_autoplay_level_up();
    if (main->game_state == GameState::Playing) {
      waiting_frames = 0;
      return true;
    }
    return main->game_state == GameState::LevelUp && ++waiting_frames <= kMaxWaitingFrames;
  }
  static constexpr int kMaxWaitingFrames = 120;
  int waiting_frames = 0;
  void frame() {
    hold_run_time();
    clock.advance_us(16667);
    services.audio_backend->update(1.0 / 60.0);
    services.audio->update(1.0 / 60.0);
    tree.process_frame(1.0 / 60.0 * 1.0001);
  }
};

// The error for a run that is not playing, or nullptr while it plays.
const char* stopped_reason(OfflineRun& run, bool started) {
  if (run.keep_playing()) return nullptr;
  static thread_local std::string reason;
  reason = std::string(started ? "the run stopped playing (state \"" : "the run did not start (state \"") +
           std::string(game_state_text(run.main->game_state)) + "\"; are the resources built?)";
  return reason.c_str();
}

void BM_OfflineRunFrame(benchmark::State& state) {
  OfflineRun run;
  if (const char* why = stopped_reason(run, false)) {
    state.SkipWithError(why);
    return;
  }
  const int kills_before = run.main->total_enemies_defeated;
  const int level_before = run.main->team_level;
  for (auto _ : state) {
    run.frame();
    if (const char* why = stopped_reason(run, true)) {
      state.SkipWithError(why);
      break;
    }
  }
  state.counters["levels_gained"] = static_cast<double>(run.main->team_level - level_before);
  state.counters["enemies"] = static_cast<double>(run.main->enemy_registry.size());
  state.counters["kills_per_frame"] =
      static_cast<double>(run.main->total_enemies_defeated - kills_before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OfflineRunFrame)->Unit(benchmark::kMicrosecond);

void BM_OfflineRunControllerTick(benchmark::State& state) {
  OfflineRun run;
  if (const char* why = stopped_reason(run, false)) {
    state.SkipWithError(why);
    return;
  }
  for (auto _ : state) {
    run.hold_run_time();
    run.main->fixed_tick(1.0 / 60.0);
    if (const char* why = stopped_reason(run, true)) {
      state.SkipWithError(why);
      break;
    }
  }
  state.counters["enemies"] = static_cast<double>(run.main->enemy_registry.size());
}
BENCHMARK(BM_OfflineRunControllerTick)->Unit(benchmark::kMicrosecond);

}  // namespace
