// The profile store with a 2,000-item profile: load at start-up, the main
// thread's share of a save, a whole save, and one durable journal entry.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "loot/profile_store.h"
#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"
#include "platform/storage/file_system.h"

namespace {

constexpr const char* FAMILIES[] = {"frostfrog", "beetle", "lantern_moth"};
constexpr const char* RANKS[] = {"normal", "elite", "boss"};
constexpr std::size_t ITEMS = 2000;

// A folder holding a saved profile of ITEMS generated items (main and backup).
struct ProfileFolder {
  std::filesystem::path dir;
  vg::SystemClock clock;
  ProfileFolder() {
    if (!vg::VornItemCatalog::is_loaded()) vg::VornItemCatalog::load(VG_RESOURCE_DIR);
    std::string pattern = (std::filesystem::temp_directory_path() / "vornglade-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    vg::ProfileStore store(clock, dir);
    store.load();
    vg::VornItemFactory factory(77);
    vg::Record profile = store.snapshot();
    // Bounded: without a catalogue nothing drops.
    for (int i = 0; profile["inventory"].size() < ITEMS && i < 100 * static_cast<int>(ITEMS); ++i) {
      vg::Record item = factory.generate_item_for_source(FAMILIES[i % 3], 1 + i % 5, RANKS[i % 3]);
      if (!item.empty()) profile["inventory"].push_back(std::move(item));
    }
    store.restore(std::move(profile));
    store.save();
    store.save();
  }
  ~ProfileFolder() { std::filesystem::remove_all(dir); }
};

// Start-up: a new store reads, checks and cleans the file. Its teardown is
// not part of the load (BM_ProfileUnload2000Items).
void BM_ProfileLoad2000Items(benchmark::State& state) {
  ProfileFolder folder;
  std::size_t items = 0;
  for (auto _ : state) {
    auto store = std::make_unique<vg::ProfileStore>(folder.clock, folder.dir);
    store->load();
    items = store->data()["inventory"].size();
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  if (items != ITEMS) state.SkipWithError("items were lost at load");
  state.counters["file_kB"] =
      static_cast<double>(std::filesystem::file_size(folder.dir / vg::ProfileStore::PROFILE_FILE)) / 1024.0;
}
BENCHMARK(BM_ProfileLoad2000Items)->Unit(benchmark::kMillisecond);

// Exit: a loaded store is destroyed (its document freed, its writer stopped).
void BM_ProfileUnload2000Items(benchmark::State& state) {
  ProfileFolder folder;
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<vg::ProfileStore>(folder.clock, folder.dir);
    store->load();
    state.ResumeTiming();
    store.reset();
  }
}
BENCHMARK(BM_ProfileUnload2000Items)->Unit(benchmark::kMillisecond);

// What a save costs the frame: the text is made here, the writer does the rest.
void BM_ProfileSaveMainThread2000Items(benchmark::State& state) {
  ProfileFolder folder;
  vg::ProfileStore store(folder.clock, folder.dir);
  store.load();
  for (auto _ : state) {
    store.save_in_background();
    state.PauseTiming();
    store.wait_for_writes();
    state.ResumeTiming();
  }
  if (store.save_status().failing) state.SkipWithError("save failed");
}
BENCHMARK(BM_ProfileSaveMainThread2000Items)->Unit(benchmark::kMillisecond);

// A whole save, waited for: temporary file, flush, verify, backup, rename, folder flush.
void BM_ProfileSaveWhole2000Items(benchmark::State& state) {
  ProfileFolder folder;
  vg::ProfileStore store(folder.clock, folder.dir);
  store.load();
  for (auto _ : state)
    if (!store.save()) state.SkipWithError("save failed");
}
BENCHMARK(BM_ProfileSaveWhole2000Items)->Unit(benchmark::kMillisecond);

// One durable change through the write-ahead file (append + flush).
void BM_ProfileJournalCommit2000Items(benchmark::State& state) {
  ProfileFolder folder;
  vg::ProfileStore store(folder.clock, folder.dir);
  store.register_journal_op("bench_tally", {[](const vg::Record&, const vg::Record&) { return true; },
                                            [](vg::Record& profile, const vg::Record& args) {
                                              profile["bench_tally"] = args.value("n", 0);
                                            }});
  store.load();
  int n = 0;
  for (auto _ : state) {
    if (!store.commit_journal_op("bench_tally", vg::Record{{"n", ++n}})) state.SkipWithError("commit failed");
    if (store.journal_entries() >= vg::ProfileStore::JOURNAL_FOLD_ENTRIES - 1) {
      state.PauseTiming();
      store.save();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ProfileJournalCommit2000Items)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Ten years of play: 50,000 runs through the store's own operations, each with
// gold pickups, a checkpoint and its end, an item every 2.5 runs (20,000 items
// seen, the bag kept at 500 by selling the oldest, each sale acknowledged by
// the service), in sessions of 25 runs: each session is a load of what the
// last one saved, its runs, and a save. The result is loaded.
struct TenYearsFolder {
  static constexpr int RUNS = 50000;
  static constexpr int RUNS_PER_SESSION = 25;
  static constexpr std::size_t BAG = 500;
  std::filesystem::path dir;
  vg::SystemClock clock;
  int items_seen = 0;
  TenYearsFolder() {
    if (!vg::VornItemCatalog::is_loaded()) vg::VornItemCatalog::load(VG_RESOURCE_DIR);
    // A memory-backed folder where there is one: the history's saves need no real disk.
    const std::filesystem::path shm = "/dev/shm";
    std::string pattern =
        ((std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) / "vornglade-bench-XXXXXX")
            .string();
    dir = ::mkdtemp(pattern.data());
    vg::VornItemFactory factory(2026);
    std::deque<std::string> bag;
    int sales = 0;
    for (int session = 0; session < RUNS / RUNS_PER_SESSION; ++session) {
      vg::ProfileStore store(clock, dir);
      store.load();
      // One whole save at the end of the session instead of a write per change.
      store.set_profile_install_in_progress(true);
      for (int r = 0; r < RUNS_PER_SESSION; ++r) {
        const int run = session * RUNS_PER_SESSION + r;
        const std::string match = "solo-" + std::to_string(1700000000000000LL + run) + "-bench";
        store.checkpoint_begin(match);
        for (int g = 0; g < 4; ++g)
          store.checkpoint_stage_event(match,
                                       vg::Record{{"event_id", "gold-" + std::to_string(g)},
                                                  {"kind", "gold"},
                                                  {"amount", 3},
                                                  {"chapter_tier", 1}},
                                       10.0 + g);
        if (run % 5 < 2) {
          vg::Record item;
          for (int i = 0; item.empty() && i < 100; ++i)
            item = factory.generate_item_for_source(FAMILIES[run % 3], 1 + run % 5, "normal");
          if (!item.empty()) {
            const std::string id = item.value("id", std::string());
            store.checkpoint_stage_event(
                match, vg::Record{{"event_id", "item-" + id}, {"kind", "item"}, {"item", std::move(item)}}, 50.0);
            bag.push_back(id);
            ++items_seen;
          }
        }
        store.checkpoint_commit_local(match, 1, 300.0);
        store.checkpoint_finish_loss(match, run % 7 == 0 ? "victory" : "defeat");
        store.record_run({{12, 3400.0}}, 300.0 + run % 300, 10, run % 7 == 0);
        while (bag.size() > BAG) {
          char request[40];
          std::snprintf(request, sizeof request, "bench-sale-%020d", ++sales);
          store.sell_gear_local(bag.front(), request);
          store.acknowledge_gear_sales(
              vg::Record::array({vg::Record{{"request_id", request}, {"item_id", bag.front()}, {"ok", true}}}));
          bag.pop_front();
        }
      }
      store.set_profile_install_in_progress(false);
      store.save();
    }
  }
  ~TenYearsFolder() { std::filesystem::remove_all(dir); }
};

void BM_ProfileLoadTenYears(benchmark::State& state) {
  static TenYearsFolder folder;
  std::size_t runs = 0;
  for (auto _ : state) {
    auto store = std::make_unique<vg::ProfileStore>(folder.clock, folder.dir);
    store->load();
    runs = store->data()["checkpoint_runs"].size();
    benchmark::DoNotOptimize(runs);
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  // What the loaded profile holds on the heap, against the file's size.
  const std::size_t heap_before = ::mallinfo2().uordblks;
  vg::ProfileStore check(folder.clock, folder.dir);
  check.load();
  check.wait_for_writes();
  const double heap_after = static_cast<double>(::mallinfo2().uordblks - heap_before);
  state.counters["heap_MB_after_load"] = heap_after / (1024.0 * 1024.0);
  const vg::Record& folded = check.data()["checkpoint_runs_folded"];
  state.counters["runs_played"] = static_cast<double>(vg::ProfileStore::whole(&check.data()["total_runs"]).value_or(0));
  state.counters["runs_kept"] = static_cast<double>(runs);
  state.counters["runs_in_total"] = static_cast<double>(folded.value("runs", 0));
  state.counters["items_seen"] = folder.items_seen;
  state.counters["file_MB"] =
      static_cast<double>(std::filesystem::file_size(folder.dir / vg::ProfileStore::PROFILE_FILE)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ProfileLoadTenYears)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The worst a file can hold: 50,000 closed runs already folded to their
// totals (as a build without the cap on kept summaries would leave them).
// Each load starts from that file; the first thing it does is join all but
// the newest 2,000 into one total.
void BM_ProfileLoad50000FoldedRuns(benchmark::State& state) {
  vg::SystemClock clock;
  std::string pattern = (std::filesystem::temp_directory_path() / "vornglade-bench-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(pattern.data());
  const std::string owner = "0123456789abcdef0123456789abcdef";
  vg::Record runs = vg::Record::object();
  for (int i = 0; i < 50000; ++i) {
    const std::string match = "solo-" + std::to_string(1700000000000000LL + i) + "-bench";
    runs[owner + "/" + match] = vg::Record{{"match_id", match},
                                           {"owner_id", owner},
                                           {"outcome", i % 7 ? "defeat" : "victory"},
                                           {"folded",
                                            {{"secured_gold", 12},
                                             {"lost_gold", 3},
                                             {"secured_items", i % 3 == 0},
                                             {"lost_items", 0},
                                             {"at", 1700000000000LL + i}}}};
  }
  vg::Record profile = vg::ProfileStore::default_profile(owner);
  profile["economy_profile_id"] = owner;
  profile["checkpoint_runs"] = std::move(runs);
  const std::string text = vg::dump_record(profile);
  const auto main = dir / vg::ProfileStore::PROFILE_FILE;
  std::size_t heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(main.string() + ".bak");
    vg::FileSystem::write_synced(main, text, 0644);
    const std::size_t before = ::mallinfo2().uordblks;
    state.ResumeTiming();
    auto store = std::make_unique<vg::ProfileStore>(clock, dir);
    store->load();
    state.PauseTiming();
    heap = ::mallinfo2().uordblks - before;
    store.reset();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  state.counters["heap_MB_after_load"] = static_cast<double>(heap) / (1024.0 * 1024.0);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ProfileLoad50000FoldedRuns)->Unit(benchmark::kMillisecond);

}  // namespace
