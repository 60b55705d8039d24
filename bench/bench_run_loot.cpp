// Loot in the run.
//   BM_LootStageGoldDurably / BM_LootStageItemDurably: one pickup staged in the
//   run's checkpoint journal, on the disk before it answers, with a profile of
//   2,000 items and 20 closed runs in its journal. Counters p50_ms, p99_ms and
//   max_ms are per pickup (the time a frame would wait).
//   BM_LootRunSaveFrameShare: what an in-run save costs the frame (a whole
//   save made into text there, against the fold made on the writer thread).
//   BM_LootingRunFrame: a solo run of two heroes with 200 kills a minute and
//   every drop flying in and being collected (gold and items staged durably);
//   p50_ms and p99_ms of one whole frame, the controller's fixed tick and every
//   actor's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/headless_services.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/clock.h"
#include "platform/scene/scene_tree.h"
#include "game/game_bootstrap.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace {

using namespace vg;
using Ms = std::chrono::duration<double, std::milli>;

constexpr const char* FAMILIES[] = {"frostfrog", "beetle", "lantern_moth"};
constexpr const char* RANKS[] = {"normal", "elite", "boss"};

void percentiles(benchmark::State& state, std::vector<double> samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = samples.back();
}

std::filesystem::path temp_folder(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A profile of 2,000 items and 20 closed runs of 300 events each (gold and
// items, half banked by receipts), then an open run to stage into.
struct BigProfile {
  std::filesystem::path dir = temp_folder("vg_bench_loot_");
  SystemClock clock;
  std::unique_ptr<ProfileStore> store;
  VornItemFactory factory{77};
  std::string match = "solo-bench-open";

  BigProfile() {
    if (!VornItemCatalog::is_loaded()) VornItemCatalog::load(VG_RESOURCE_DIR);
    store = std::make_unique<ProfileStore>(clock, dir, [] { return std::string("00112233445566778899aabbccddeeff"); });
    store->load();
    Record profile = store->snapshot();
    for (int i = 0; profile["inventory"].size() < 2000; ++i) {
      Record item = factory.generate_item_for_source(FAMILIES[i % 3], 1 + i % 5, RANKS[i % 3]);
      if (!item.empty()) profile["inventory"].push_back(std::move(item));
    }
    const std::string owner = store->economy_owner();
    for (int r = 0; r < 20; ++r) {
      const std::string id = "solo-bench-" + std::to_string(r);
      Record events = Record::object();
      Record banked = Record::array();
      for (int e = 0; e < 300; ++e) {
        const bool gold = e % 4 != 0;
        const std::string event_id = gold ? "g:" + std::to_string(r) + ":" + std::to_string(e)
                                          : "item:bench-" + std::to_string(r) + "-" + std::to_string(e);
        Record ev{{"event_id", event_id}, {"kind", gold ? "gold" : "item"}, {"bucket", e < 150 ? 1 : 2},
                  {"status", e < 150 ? "banked" : "lost"}, {"server_acked", false}, {"collection_seq", e + 1},
                  {"collected_elapsed", e * 2.0}};
        if (gold) {
          ev["amount"] = 3;
          ev["chapter_tier"] = 1;
        } else {
          Record item = factory.generate_item_for_source(FAMILIES[e % 3], 1, "normal");
          item["id"] = "bench-" + std::to_string(r) + "-" + std::to_string(e);
          ev["item"] = std::move(item);
        }
        if (e < 150) banked.push_back(event_id);
        events[event_id] = std::move(ev);
      }
      const std::string receipt_id = id + ":" + owner + ":1";
      profile["checkpoint_runs"][owner + "/" + id] = Record{
          {"match_id", id}, {"owner_id", owner}, {"events", std::move(events)}, {"outcome", "defeat"},
          {"next_collection_seq", 300},
          {"receipts", {{receipt_id, {{"id", receipt_id}, {"match_id", id}, {"owner_id", owner}, {"checkpoint", "1"},
                                      {"gold", 0}, {"items", Record::array()}, {"item_ids", Record::array()},
                                      {"event_ids", std::move(banked)}}}}}};
    }
    store->restore(std::move(profile));
    store->save();
    store->checkpoint_begin(match);
  }
  ~BigProfile() {
    store->wait_for_writes();
    store.reset();
    std::filesystem::remove_all(dir);
  }
};

void BM_LootStageGoldDurably(benchmark::State& state) {
  BigProfile p;
  state.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(p.store->storage_path())) / 1024.0;
  std::vector<double> samples;
  std::int64_t n = 0;
  for (auto _ : state) {
    const Record event{{"event_id", "bench:" + std::to_string(++n)}, {"kind", "gold"}, {"amount", 2}, {"chapter_tier", 1}};
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = p.store->checkpoint_stage_event(p.match, event, 10.0 + static_cast<double>(n) * 0.01);
    samples.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
    p.store->pump();
    if (!ok) {
      state.SkipWithError("staging refused");
      break;
    }
  }
  percentiles(state, std::move(samples));
}
BENCHMARK(BM_LootStageGoldDurably)->Unit(benchmark::kMillisecond)->Iterations(2000);

// The frame's whole share of a pickup: staging it, then the frame's pump,
// which takes the writer's results (the journal folds every 256 stages, and
// the write-ahead file is emptied after each fold).
void BM_LootStageAndPumpFrame(benchmark::State& state) {
  BigProfile p;
  std::vector<double> samples;
  std::int64_t n = 0;
  for (auto _ : state) {
    const Record event{{"event_id", "frame:" + std::to_string(++n)}, {"kind", "gold"}, {"amount", 2}, {"chapter_tier", 1}};
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = p.store->checkpoint_stage_event(p.match, event, 10.0 + static_cast<double>(n) * 0.01);
    p.store->pump();
    samples.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
    if (!ok) {
      state.SkipWithError("staging refused");
      break;
    }
  }
  percentiles(state, std::move(samples));
}
BENCHMARK(BM_LootStageAndPumpFrame)->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_LootStageItemDurably(benchmark::State& state) {
  BigProfile p;
  std::vector<Record> items;
  while (items.size() < 1000) {
    Record item = p.factory.generate_item_for_source("beetle", 1, "normal");
    if (!item.empty()) items.push_back(std::move(item));
  }
  std::vector<double> samples;
  std::size_t n = 0;
  for (auto _ : state) {
    const Record& item = items[n++ % items.size()];
    const Record event{{"event_id", "item:" + item.value("id", "")}, {"kind", "item"}, {"item", item}};
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = p.store->checkpoint_stage_event(p.match, event, 20.0);
    samples.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
    p.store->pump();
    if (!ok) {
      state.SkipWithError("staging refused");
      break;
    }
  }
  percentiles(state, std::move(samples));
}
BENCHMARK(BM_LootStageItemDurably)->Unit(benchmark::kMillisecond)->Iterations(1000);

// What one in-run save costs the frame on the profile above, with a staged
// pickup to fold in: fold 0 is a whole save turned into text on the frame (how
// the run used to save), fold 1 the fold the writer thread makes.
void BM_LootRunSaveFrameShare(benchmark::State& state) {
  BigProfile p;
  const bool fold = state.range(0) == 1;
  std::vector<double> samples;
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.store->wait_for_writes();
    const Record event{{"event_id", "save:" + std::to_string(++n)}, {"kind", "gold"}, {"amount", 2}, {"chapter_tier", 1}};
    const bool staged = p.store->checkpoint_stage_event(p.match, event, 10.0 + static_cast<double>(n) * 0.01);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    if (fold) p.store->fold_journal_in_background();
    else p.store->save_in_background();
    samples.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
    if (!staged) {
      state.SkipWithError("staging refused");
      break;
    }
  }
  p.store->wait_for_writes();
  if (p.store->save_status().failing || p.store->journal_entries() != 0) state.SkipWithError("the saves did not fold");
  percentiles(state, std::move(samples));
}
BENCHMARK(BM_LootRunSaveFrameShare)->ArgName("fold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

// Two heroes in chapter 0, two minutes in, enemies at the director's limit;
// a kill every 18 ticks (200 a minute) with its drops, collected by heroes
// whose pickup reach covers the arena around them.
void BM_LootingRunFrame(benchmark::State& state) {
  const auto dir = temp_folder("vg_bench_looting_");
  ScriptedClock clock;
  FakeDisplaySurface display{1280, 720};
  Input input;
  Services services;
  HeadlessServiceOptions options;
  options.resource_dir = VG_RESOURCE_DIR;
  options.audio = true;
  fill_headless_services(services, clock, display, input, dir, options);
  GameBootstrap::load_data_tables(services.resource_dir);
  {
    SceneTree tree;
    tree.set_physics_rate(60, 1);
    auto* root = static_cast<GameBootstrap*>(tree.root()->add_child(std::make_unique<GameBootstrap>(services)));
    RunController* main = root->main;
    main->autoplay_first_card = true;  // every level-up takes its first card
    main->_start_game(2, 0, false, "");
    if (main->game_state != GameState::Playing) {
      state.SkipWithError("the run did not start (are the resources built?)");
      return;
    }
    for (VornHero* hero : main->heroes) {
      hero->max_health = hero->health = 1e12f;
      hero->pickup_radius = 1200.0f;
    }
    int tick = 0;
    auto frame = [&] {
      main->elapsed = std::max(main->elapsed, 120.0);
      if (main->game_state == GameState::LevelUp) main->_autoplay_level_up();
      if (++tick % 18 == 0) {
        const auto enemies = main->enemy_registry.enemies();
        if (!enemies.empty()) enemies.front()->take_damage(1e9f, main->heroes.front());
      }
      clock.advance_us(16667);
      services.audio_backend->update(1.0 / 60.0);
      services.audio->update(1.0 / 60.0);
      services.profile->pump();
      tree.process_frame(1.0 / 60.0 * 1.0001);
    };
    for (int i = 0; i < 60 * 20; ++i) frame();
    state.counters["state_playing"] = main->game_state == GameState::Playing ? 1 : 0;
    const std::int64_t gold_before = main->run_gold_collected;
    const std::int64_t items_before = main->run_items_collected;
    const int kills_before = main->total_enemies_defeated;
    std::vector<double> samples;
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      frame();
      samples.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
    }
    const double minutes = static_cast<double>(state.iterations()) / 3600.0;
    state.counters["kills_per_min"] = (main->total_enemies_defeated - kills_before) / minutes;
    state.counters["gold_per_min"] = static_cast<double>(main->run_gold_collected - gold_before) / minutes;
    state.counters["items_per_min"] = static_cast<double>(main->run_items_collected - items_before) / minutes;
    percentiles(state, std::move(samples));
    services.profile->wait_for_writes();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LootingRunFrame)->Unit(benchmark::kMillisecond)->Iterations(3600);

}  // namespace
