// The armory's market with 2,000 player listings (goal: each under 16 ms, one
// frame), and with the 40 the service sends at most.
//   BM_MarketOpen: switching to the Market view, the listings' answer and the
//   first layout.
//   BM_MarketRebuildAfterPurchase: a purchase's profile arrives (the bought
//   item in the bag: the whole armory is rebuilt), then the listings' answer
//   without the bought one, and the layout.
// The list builds only the rows in or near its view (rows counter). Both
// time the next frame apart (next_frame_ms: it frees the last build; the
// replaced list of 2,000 rows goes to the market's release worker, so that
// frame frees nothing large; the worker is drained outside the timing, so
// one iteration's freeing never lands in the next one's); copy_ms is what
// one copy of the 2,000 rows costs, as each listener of the notification gets one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "common/headless_services.h"
#include "common/recording_online_client.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/render/text_metrics.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "game/game_bootstrap.h"
#include "game/game_screens.h"
#include "run/run_controller.h"
#include "screens/market_list_window.h"
#include "screens/market_operations.h"
#include "screens/market_screen.h"
#include "shell/armory_screen.h"

namespace {

using namespace vg;
using Ms = std::chrono::duration<double, std::milli>;

// Requests go nowhere: the benchmark plays the answers.
class QuietMarket : public MarketOperations {
 public:
  bool has_online_identity() const override { return true; }
  bool fetch_auction() override { return true; }
  void create_auction_listing(const std::string&, std::int64_t) override {}
  void buy_auction_listing(const std::string&) override {}
  void cancel_auction_listing(const std::string&) override {}
  void fetch_trades() override {}
  void create_trade_offer(const std::string&, const std::string&) override {}
  void accept_trade_offer(const std::string&) override {}
  void cancel_trade_offer(const std::string&) override {}
  void fetch_economy_profile() override {}
};

struct MarketBench {
  explicit MarketBench(int count) {
    dir = std::filesystem::temp_directory_path() / ("vg_bench_market_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    HeadlessServiceOptions options;
    options.resource_dir = VG_RESOURCE_DIR;
    fill_headless_services(services, clock, display, input, dir, options);
    auto online = std::make_unique<RecordingOnlineClient>(clock);
    online->online_identity = true;
    client = online.get();
    services.online = std::move(online);
    GameBootstrap::load_data_tables(services.resource_dir);
    VornItemFactory factory(4242);
    const char* families[] = {"frostfrog", "beetle", "lantern_moth"};
    for (int i = 0; static_cast<int>(listings.size()) < count && i < count * 4; ++i) {
      Record item = factory.generate_item_for_source(families[i % 3], 1 + i % 5, i % 4 ? "normal" : "elite");
      if (item.empty()) continue;
      const std::string id = "lst-" + std::to_string(i);
      listings.push_back(Record{{"id", id},
                                {"item_id", item["id"]},
                                {"item", item},
                                {"price", 10 + i},
                                {"seller_name", "Wanderer-" + std::to_string(i)},
                                {"is_own", i % 9 == 0}});
    }
    auto* root = static_cast<GameBootstrap*>(tree.root()->add_child(std::make_unique<GameBootstrap>(services)));
    main = root->main;
    screens = root->screens;
    main->ui_root()->set_text_metrics(&metrics);
    screens->market->set_operations(&quiet);
    frame();
    main->_show_armory();
    frame();
  }
  ~MarketBench() {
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
  RecordingOnlineClient* client = nullptr;
  QuietMarket quiet;
  Record listings = Record::array();
};

double copy_ms(const Record& listings) {
  const auto t0 = std::chrono::steady_clock::now();
  Record copy = listings;
  benchmark::DoNotOptimize(copy);
  const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
  return ms;
}

void BM_MarketOpen(benchmark::State& state) {
  MarketBench b(static_cast<int>(state.range(0)));
  double next_frame_ms = 0;
  double listings = 0, rows = 0;
  for (auto _ : state) {
    // The answer as the online client hands it on (moved into the notification).
    state.PauseTiming();
    Record answer = b.listings;
    state.ResumeTiming();
    b.screens->armory->_switch_armory_view("market");
    b.client->auction_list_received.emit(std::move(answer));
    b.main->ui_root()->layout();
    state.PauseTiming();
    if (const MarketListWindow* list = b.screens->market->auction_list()) {
      listings = list->row_count();
      rows = static_cast<double>(list->built().size());
    }
    const auto t0 = std::chrono::steady_clock::now();
    b.frame();
    next_frame_ms += Ms(std::chrono::steady_clock::now() - t0).count();
    b.screens->armory->_switch_armory_view("loadout");
    b.frame();
    b.frame();
    // The worker is done with the last list before the next open is timed.
    b.screens->market->drain_releases();
    state.ResumeTiming();
  }
  state.counters["next_frame_ms"] = next_frame_ms / static_cast<double>(state.iterations());
  state.counters["copy_ms"] = copy_ms(b.listings);
  state.counters["listings"] = listings;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_MarketOpen)->Arg(2000)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_MarketRebuildAfterPurchase(benchmark::State& state) {
  MarketBench b(static_cast<int>(state.range(0)));
  b.screens->armory->_switch_armory_view("market");
  b.client->auction_list_received.emit(b.listings);
  b.frame();
  std::size_t next = 0;
  double next_frame_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The bought listing leaves the list and its item joins the bag.
    Record rest = b.listings;
    const std::size_t at = next++ % rest.size();
    Record item = rest[at]["item"];
    item["id"] = "bought-" + std::to_string(next);
    rest.erase(at);
    b.services.profile->add_item(item);
    Record profile = b.services.profile->snapshot();
    state.ResumeTiming();
    b.client->economy_profile_received.emit(std::move(profile));
    b.client->auction_list_received.emit(std::move(rest));
    b.main->ui_root()->layout();
    state.PauseTiming();
    const auto t0 = std::chrono::steady_clock::now();
    b.frame();
    next_frame_ms += Ms(std::chrono::steady_clock::now() - t0).count();
    b.screens->market->drain_releases();
    state.ResumeTiming();
  }
  const MarketListWindow* list = b.screens->market->auction_list();
  state.counters["next_frame_ms"] = next_frame_ms / static_cast<double>(state.iterations());
  state.counters["listings"] = list ? list->row_count() : 0;
  state.counters["rows"] = list ? static_cast<double>(list->built().size()) : 0;
}
BENCHMARK(BM_MarketRebuildAfterPurchase)->Arg(2000)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
