// The armory with 2,000 items in the bag (goal: each under 16 ms, one frame).
//   BM_ArmoryOpen: opening the screen from the camp, the whole build and its
//   first layout.
//   BM_ArmoryRebuildAfterEquip: the rebuild and layout that follow an equip
//   (the equip's own transactional save is timed apart, as save_ms; of it,
//   serialise_ms turns the profile into text on this thread, the rest waits
//   for the writer's flushed, verified file).
// Both time the next frame apart too (next_frame_ms): it frees the last
// build and runs the camp's scene. The bag builds only the rows in or near
// its view (bag_cells of bag_items); cells_made counts the ones made new.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game_screens.h"
#include "common/headless_services.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/record.h"
#include "platform/render/text_metrics.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "game/game_bootstrap.h"
#include "run/run_controller.h"
#include "shell/armory_screen.h"

namespace {

using namespace vg;
using Ms = std::chrono::duration<double, std::milli>;

struct ArmoryBench {
  explicit ArmoryBench(int items) {
    dir = std::filesystem::temp_directory_path() / ("vg_bench_armory_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    HeadlessServiceOptions options;
    options.resource_dir = VG_RESOURCE_DIR;
    fill_headless_services(services, clock, display, input, dir, options);
    GameBootstrap::load_data_tables(services.resource_dir);
    VornItemFactory factory(4242);
    const char* families[] = {"frostfrog", "beetle", "lantern_moth"};
    Record d = services.profile->snapshot();
    for (int i = 0; static_cast<int>(d["inventory"].size()) < items && i < items * 4; ++i) {
      Record item = factory.generate_item_for_source(families[i % 3], 1 + i % 5, i % 4 ? "normal" : "elite");
      if (!item.empty()) d["inventory"].push_back(std::move(item));
    }
    services.profile->restore(d);
    services.profile->save();
    auto* root = static_cast<GameBootstrap*>(tree.root()->add_child(std::make_unique<GameBootstrap>(services)));
    main = root->main;
    screens = root->screens;
    main->ui_root()->set_text_metrics(&metrics);
    frame();
  }
  ~ArmoryBench() {
    services.profile->wait_for_writes();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void frame() {
    clock.advance_us(16667);
    tree.process_frame(1.0 / 60.0);
  }
  std::filesystem::path dir;
  ScriptedClock clock;
  FakeDisplaySurface display{1280, 720};
  Input input;
  FixedTextMetrics metrics;
  Services services;
  SceneTree tree;
  RunController* main = nullptr;
  GameScreens* screens = nullptr;
};

void BM_ArmoryOpen(benchmark::State& state) {
  ArmoryBench b(static_cast<int>(state.range(0)));
  const int made = b.screens->armory->bag_cells_made;
  double next_frame_ms = 0;
  for (auto _ : state) {
    b.main->_show_armory();
    b.main->ui_root()->layout();
    state.PauseTiming();
    const auto t0 = std::chrono::steady_clock::now();
    b.frame();  // the last build is freed here
    next_frame_ms += Ms(std::chrono::steady_clock::now() - t0).count();
    b.main->show_menu();
    b.frame();
    state.ResumeTiming();
  }
  state.counters["next_frame_ms"] = next_frame_ms / static_cast<double>(state.iterations());
  state.counters["bag_items"] = static_cast<double>(b.screens->armory->bag_items.size());
  state.counters["cells_made"] =
      static_cast<double>(b.screens->armory->bag_cells_made - made) / static_cast<double>(state.iterations());
  state.counters["bag_cells"] = static_cast<double>(b.screens->armory->armory_inventory_buttons.size());
}
BENCHMARK(BM_ArmoryOpen)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ArmoryRebuildAfterEquip(benchmark::State& state) {
  ArmoryBench b(static_cast<int>(state.range(0)));
  ArmoryScreen& armory = *b.screens->armory;
  b.main->_show_armory();
  b.frame();
  // Wearable items of the armory hero to cycle through.
  std::vector<std::string> wearable;
  for (const Record& item : b.services.profile->inventory())
    if (VornItemFactory::is_item_compatible_with_hero(item, armory.armory_hero_kind)) wearable.push_back(item["id"]);
  if (wearable.empty()) return state.SkipWithError("no wearable item");
  std::size_t next = 0;
  double save_ms = 0;
  double serialise_ms = 0;
  double next_frame_ms = 0;
  const int made = armory.bag_cells_made;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = wearable[next++ % wearable.size()];
    const auto t0 = std::chrono::steady_clock::now();
    if (!b.services.profile->equip_item(id, armory.armory_hero_kind)) state.SkipWithError("equip refused");
    save_ms += Ms(std::chrono::steady_clock::now() - t0).count();
    const auto ts = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(dump_record(b.services.profile->data()));
    serialise_ms += Ms(std::chrono::steady_clock::now() - ts).count();
    armory.armory_selected_item_id = id;
    state.ResumeTiming();
    armory._rebuild_armory_panel();
    b.main->ui_root()->layout();
    state.PauseTiming();
    const auto t1 = std::chrono::steady_clock::now();
    b.frame();
    next_frame_ms += Ms(std::chrono::steady_clock::now() - t1).count();
    state.ResumeTiming();
  }
  state.counters["next_frame_ms"] = next_frame_ms / static_cast<double>(state.iterations());
  state.counters["save_ms"] = save_ms / static_cast<double>(state.iterations());
  state.counters["serialise_ms"] = serialise_ms / static_cast<double>(state.iterations());
  state.counters["bag_items"] = static_cast<double>(armory.bag_items.size());
  state.counters["cells_made"] = static_cast<double>(armory.bag_cells_made - made) / static_cast<double>(state.iterations());
  state.counters["bag_cells"] = static_cast<double>(armory.armory_inventory_buttons.size());
}
BENCHMARK(BM_ArmoryRebuildAfterEquip)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
