/*
 * Times the item factory on its own and the saving of a profile filled with its items. Both
 * benchmarks load the shared item catalog on first need, so either can run alone, and both use
 * fixed starting seeds, so runs are repeatable. The save works on a real file in a temporary
 * directory, which is removed at the end.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "loot/profile_store.h"
#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"

namespace {

constexpr const char* FAMILIES[] = {"frostfrog", "beetle", "lantern_moth"};
constexpr const char* RANKS[] = {"normal", "elite", "boss"};

void ensure_catalog() {
  if (!vg::VornItemCatalog::is_loaded()) vg::VornItemCatalog::load(VG_RESOURCE_DIR);
}

// 100,000 items per iteration, across every family, rank and chapter tier.
void BM_LootGenerate100kItems(benchmark::State& state) {
  ensure_catalog();
  std::int64_t seed = 1;
  for (auto _ : state) {
    vg::VornItemFactory factory(seed++);
    std::size_t made = 0;
    for (int i = 0; i < 100000; ++i) {
      // The rank moves on once per three items, so each family meets each rank; with five tiers
      // the pattern repeats after 45 items. For i = 7: beetle, tier 3, boss.
      const vg::Record item = factory.generate_item_for_source(FAMILIES[i % 3], 1 + i % 5, RANKS[(i / 3) % 3]);
      made += item.empty() ? 0 : 1;
    }
    benchmark::DoNotOptimize(made);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_LootGenerate100kItems)->Unit(benchmark::kMillisecond);

// One save of a profile whose inventory holds 2,000 generated items.
void BM_LootSaveProfile2000Items(benchmark::State& state) {
  ensure_catalog();
  // mkdtemp writes the final name over the X's, so it needs a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "vornglade-bench-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(pattern.data());
  vg::SystemClock clock;
  vg::ProfileStore store(clock, dir);
  store.load();
  vg::VornItemFactory factory(77);
  vg::Record profile = store.snapshot();
  // The inventory's size ends the loop, not i: an empty item is passed over and another drawn.
  for (int i = 0; profile["inventory"].size() < 2000; ++i) {
    vg::Record item = factory.generate_item_for_source(FAMILIES[i % 3], 1 + i % 5, RANKS[i % 3]);
    if (!item.empty()) profile["inventory"].push_back(std::move(item));
  }
  store.restore(std::move(profile));
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (!store.save()) state.SkipWithError("save failed");
    bytes += std::filesystem::file_size(store.storage_path());
  }
  state.counters["file_kB"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / 1024.0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LootSaveProfile2000Items)->Unit(benchmark::kMillisecond);

}  // namespace
