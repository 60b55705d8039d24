// Full fixed-rate ticks of a crowd: the director is off, the enemies are
// placed beforehand and chase two heroes in the arena, with the enemy grid
// (rebuilt every 0.05 s), separation, recycling out of view and the arena's
// obstacles, all run through the scene tree's fixed-rate pass.
//   BM_EnemyCrowdTick: the crowd, the grid and the arena alone (heroes circling);
//   BM_EnemyUpdatesOnly: the enemies' own updates, for the split;
//   BM_GameCrowdTick: the same inside the real game root and run controller.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/headless_services.h"
#include "platform/core/pcg32.h"
#include "platform/scene/scene_tree.h"
#include "run/actor_owner.h"
#include "run/arena_environment.h"
#include "run/enemy_grid.h"
#include "game/game_bootstrap.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace {

using namespace vg;

// The run controller's side of the owner hooks, reduced to the grid and the arena.
class CrowdOwner : public ActorOwner {
 public:
  EnemyGrid& grid;
  explicit CrowdOwner(EnemyGrid& g) : grid(g) {}

  VornEnemy* find_nearest_enemy(Vec2 o, float r) override { return grid.find_nearest_enemy(o, r); }
  std::vector<VornEnemy*> find_enemies_near(Vec2 o, float r, int limit) override {
    return grid.find_enemies_near(o, r, limit);
  }
  VornEnemy* find_projectile_hit(Vec2 o, float r, const std::unordered_set<std::int64_t>& ex, Vec2 p) override {
    return grid.find_projectile_hit(o, r, ex, p);
  }
  Vec2 enemy_separation_vector(VornEnemy& s, float r) override { return grid.enemy_separation_vector(&s, r); }
  bool recycle_enemy_if_outside_views(VornEnemy& e) override { return grid.recycle_enemy_if_outside_views(&e); }
  VornHero* find_nearest_active_hero(Vec2 o) override { return grid.find_nearest_active_hero(o); }
  VornHero* find_personal_loot_hero(Vec2 o, int id) override { return grid.find_personal_loot_hero(o, id); }
  VornHero* find_nearest_linked_hero(Vec2 o) override { return grid.find_nearest_linked_hero(o); }
  Vec2 resolve_environment_position(Vec2 p, float r) override { return grid.resolve_environment_position(p, r); }
  bool environment_blocks(Vec2 p) override { return grid.environment_blocks(p); }
  void show_combat_hit(Vec2, float, bool) override {}
  float party_xp_multiplier() override { return 1.0f; }
  bool submit_world_enemy_damage(VornEnemy&, float, VornHero*) override { return false; }
  bool submit_world_enemy_attack(VornEnemy&, VornHero&, float, const std::string&) override { return false; }
  bool submit_world_enemy_slow(VornEnemy&, float, float, VornHero*) override { return false; }
  bool submit_boss_damage(VornEnemy&, float, VornHero*) override { return false; }
  bool boss_is_replica() override { return false; }
  bool boss_attacks_allowed() override { return true; }
};

// Runs first in every fixed tick, like the controller: moves the heroes and
// keeps the grid fresh.
class CrowdDriver : public Node {
 public:
  EnemyGrid* grid = nullptr;
  std::vector<VornHero*> heroes;
  float clock = 0.0f;
  void physics_process(double delta) override {
    clock += static_cast<float>(delta);
    for (std::size_t i = 0; i < heroes.size(); ++i) {
      const float phase = clock * 0.35f + static_cast<float>(i) * PI;
      heroes[i]->position = Vec2{std::cos(phase) * 420.0f, std::sin(phase) * 700.0f};
    }
    grid->tick(static_cast<float>(delta));
  }
};

struct Crowd {
  SceneTree tree;
  ArenaEnvironment arena;
  EnemyGrid grid;
  CrowdOwner owner{grid};
  Pcg32 rng{0xbe4c4ULL};
  std::vector<std::unique_ptr<VornHero>> heroes;
  CrowdDriver* driver = nullptr;

  explicit Crowd(int count) {
    tree.set_physics_rate(60, 1);
    arena.configure(EnemyGrid::DEFAULT_ARENA_BOUNDS, 0);
    grid.environment = &arena;
    grid.rng = &rng;
    driver = tree.root()->emplace_child<CrowdDriver>();
    driver->grid = &grid;
    for (int i = 0; i < 2; ++i) {
      auto hero = std::make_unique<VornHero>();
      hero->max_health = hero->health = 1e12f;  // the crowd keeps hitting; nobody falls
      hero->position = {i == 0 ? 420.0f : -420.0f, 0.0f};
      grid.heroes.emplace_back(hero.get());
      driver->heroes.push_back(hero.get());
      heroes.push_back(std::move(hero));
    }
    VornHero* first = heroes[0].get();
    grid.local_view = [first] { return ViewRecord{first->position, {640.0f, 360.0f}}; };
    auto* world = tree.root()->emplace_child<Node2D>("World");
    for (int i = 0; i < count; ++i) {
      auto* enemy = world->emplace_child<VornEnemy>();
      enemy->owner = &owner;
      enemy->rng = &rng;
      const int kind = i % 10 == 0 ? 0 : (i % 10 < 3 ? 2 : 1);
      enemy->setup(kind, 240.0, i % 50 == 0 && kind != 2, 0);
      const float angle = rng.range_float(0.0f, TAU);
      const float distance = rng.range_float(60.0f, 1400.0f);
      enemy->position = arena.resolve(Vec2::from_angle(angle) * distance, enemy->environment_radius());
      grid.register_enemy(enemy);
    }
    // Warm up: the crowd settles and every buffer reaches its size.
    for (int i = 0; i < 30; ++i) frame();
  }
  void frame() { tree.process_frame(1.0 / 60.0 * 1.0001); }
};

void BM_EnemyCrowdTick(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Crowd crowd(count);
  for (auto _ : state) crowd.frame();
  state.counters["enemies"] = count;
  state.counters["per_enemy"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnemyCrowdTick)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The enemies' own update alone (no scene pass, no grid rebuild), for the split.
void BM_EnemyUpdatesOnly(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Crowd crowd(count);
  std::vector<VornEnemy*> enemies;
  crowd.grid.for_each_enemy([&](VornEnemy& e) { enemies.push_back(&e); });
  for (auto _ : state)
    for (VornEnemy* e : enemies) e->tick(1.0f / 60.0f);
  state.counters["per_enemy"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnemyUpdatesOnly)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same crowd inside the real game: the run controller's whole fixed tick
// (run clock, camera, HUD, grid rebuild, heroes kept in the arena) and every
// actor's tick, one frame per tick, with the director held back.
struct GameCrowd {
  std::filesystem::path dir;
  ScriptedClock clock;
  FakeDisplaySurface display{1280, 720};
  Input input;
  Services services;
  SceneTree tree;
  RunController* main = nullptr;

  explicit GameCrowd(int count) {
    dir = std::filesystem::temp_directory_path() / ("vg_bench_enemies_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    GameBootstrap::load_data_tables(std::string(VG_SOURCE_DIR));
    fill_headless_services(services, clock, display, input, dir);
    tree.set_physics_rate(60, 1);
    auto* root = static_cast<GameBootstrap*>(tree.root()->add_child(std::make_unique<GameBootstrap>(services)));
    main = root->main;
    main->autoplay_first_card = true;  // a level-up takes a card, the world keeps playing
    main->_start_game(2, 0, false, "");
    main->spawn_timer = 1e12;
    main->next_elite_at = 1e12;
    for (VornHero* hero : main->heroes) hero->max_health = hero->health = 1e12f;  // nobody falls
    for (int i = 0; i < count; ++i) main->_spawn_enemy(false);
    for (int i = 0; i < 30; ++i) frame();
  }
  // The profile's background writer may still be renaming its temporary file.
  ~GameCrowd() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  void frame() {
    clock.advance_us(16667);
    tree.process_frame(1.0 / 60.0 * 1.0001);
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
  void fill_up(int count) {
    while (static_cast<int>(main->enemy_registry.size()) < count) main->_spawn_enemy(false);
  }
  static constexpr int kMaxWaitingFrames = 120;
  int waiting_frames = 0;
};

void BM_GameCrowdTick(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  GameCrowd crowd(count);
  static thread_local std::string reason;
  if (!crowd.keep_playing()) {
    reason = "the run did not start (state \"" + std::string(game_state_text(crowd.main->game_state)) + "\")";
    state.SkipWithError(reason.c_str());
    return;
  }
  for (auto _ : state) {
    crowd.frame();
    // The heroes thin the crowd out; it is filled up again outside the timing,
    // so every size is timed at its own count.
    state.PauseTiming();
    crowd.fill_up(count);
    state.ResumeTiming();
    if (!crowd.keep_playing()) {
      // A paused world would time nothing but the interface.
      reason = "the run stopped playing (state \"" + std::string(game_state_text(crowd.main->game_state)) + "\")";
      state.SkipWithError(reason.c_str());
      break;
    }
  }
  state.SetComplexityN(count);
  state.counters["enemies"] = static_cast<double>(crowd.main->enemy_registry.size());
  state.counters["per_enemy"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
// The slope (time per enemy) comes out as the oN coefficient, with its RMS.
BENCHMARK(BM_GameCrowdTick)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
