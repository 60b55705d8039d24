// The worst ability build in the real game: both heroes hold every active
// (the eight base and the twelve expansion actives) at rank 5 and every union
// flag, in a crowd that never thins (enemies cannot die) standing around them.
//   BM_AbilityWorstBuildFrame/<enemies>/<abilities>: one whole frame (run
//     controller tick, every actor, the grid) with the abilities off (0) or on (1);
//     the difference between the two is what the abilities add per tick.
//   BM_AbilityControllersStep/<enemies>: the two controllers' own step alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "abilities/ability_catalog.h"
#include "abilities/ability_expansion.h"
#include "common/headless_services.h"
#include "platform/scene/scene_tree.h"
#include "run/ability_controller.h"
#include "run/expanded_ability_controller.h"
#include "game/game_bootstrap.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace {

using namespace vg;

struct AbilityCrowd {
  std::filesystem::path dir;
  ScriptedClock clock;
  FakeDisplaySurface display{1280, 720};
  Input input;
  Services services;
  SceneTree tree;
  RunController* main = nullptr;

  AbilityCrowd(int count, bool abilities) {
    dir = std::filesystem::temp_directory_path() / ("vg_bench_abilities_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    GameBootstrap::load_data_tables(std::string(VG_SOURCE_DIR));
    fill_headless_services(services, clock, display, input, dir);
    tree.set_physics_rate(60, 1);
    auto* root = static_cast<GameBootstrap*>(tree.root()->add_child(std::make_unique<GameBootstrap>(services)));
    main = root->main;
    main->_start_game(2, 0, false, "");
    main->spawn_timer = 1e12;
    main->next_elite_at = 1e12;
    Pcg32 place(0xab11ULL);
    for (VornHero* hero : main->heroes) {
      hero->max_health = hero->health = 1e12f;  // nobody falls
      if (!abilities) continue;
      AbilityController* c = hero->ability_controller();
      for (const std::string& id : AbilityController::BASE_ACTIVE_IDS()) c->set_weapon_level(id, 5);
      for (const std::string& id : AbilityExpansion::ACTIVE_IDS()) c->set_weapon_level(id, 5);
      for (const Record& row : AbilityCatalog::FUSIONS()) c->unlock_fusion(string_or(row, "id", ""));
    }
    for (int i = 0; i < count; ++i) {
      if (!main->_spawn_enemy(false)) continue;
    }
    main->enemy_grid.for_each_enemy([&](VornEnemy& e) {
      e.max_health = e.health = 1e12f;  // the crowd never thins
      const VornHero* near = main->heroes[place.bounded(static_cast<std::uint32_t>(main->heroes.size()))];
      e.position = near->position + Vec2::from_angle(place.range_float(0.0f, TAU)) * place.range_float(40.0f, 600.0f);
    });
    for (int i = 0; i < 120; ++i) frame();  // every cooldown has come round; fields are at their steady count
  }
  // The profile's background writer may still be renaming its temporary file.
  ~AbilityCrowd() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  void frame() {
    clock.advance_us(16667);
    tree.process_frame(1.0 / 60.0 * 1.0001);
  }
};

void BM_AbilityWorstBuildFrame(benchmark::State& state) {
  AbilityCrowd crowd(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) crowd.frame();
  state.counters["enemies"] = static_cast<double>(crowd.main->enemy_registry.size());
  std::size_t fields = 0;
  for (VornHero* h : crowd.main->heroes) fields += h->ability_controller()->expanded().fields.size();
  state.counters["fields"] = static_cast<double>(fields);
}
BENCHMARK(BM_AbilityWorstBuildFrame)
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({260, 0})
    ->Args({260, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_AbilityControllersStep(benchmark::State& state) {
  AbilityCrowd crowd(static_cast<int>(state.range(0)), true);
  for (auto _ : state)
    for (VornHero* h : crowd.main->heroes) h->ability_controller()->step(1.0f / 60.0f);
  state.counters["enemies"] = static_cast<double>(crowd.main->enemy_registry.size());
}
BENCHMARK(BM_AbilityControllersStep)->Arg(60)->Arg(260)->Unit(benchmark::kMicrosecond);

}  // namespace
