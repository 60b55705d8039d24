// The economy: a profile sync of a 2,000-item profile (the service's time,
// and the client's merge of the answer on the main thread), and auction
// list, buy and trade requests per second with 50 concurrent clients on
// loopback against the real vornglade-service process.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "common/scripted_http_transport.h"
#include "common/service_process.h"
#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "online/online_client.h"
#include "service/service_http.h"

namespace {

using namespace vg;

// Gear as the game makes it (the service takes in nothing else), under many ids.
Record bench_item(const std::string& id) {
  // The factory runs once, with a fixed seed, and later calls copy its result. Building thousands
  // of items therefore costs only copies, and they differ in nothing but the id.
  static const Record made = [] {
    VornItemFactory factory{7};
    return factory.generate_item_for_source("frostfrog", 5, "normal", "", "revorad", "weapon");
  }();
  Record item = made;
  item["id"] = id;
  return item;
}

// Ids are the prefix plus a running number, so "c7-" with 300 gives c7-0 to c7-299. The market
// benchmark rebuilds these names by hand, and a change of format here must be made there too.
Record items(const std::string& prefix, int count) {
  Record out = Record::array();
  for (int i = 0; i < count; ++i) out.push_back(bench_item(prefix + std::to_string(i)));
  return out;
}

// Formats a number as 64 zero-padded hex digits, with one more byte in the buffer for the
// terminator. For n = 1000 the value is 1007, so the text ends in 3ef.
std::string key_of(int n) {
  char buf[65];
  std::snprintf(buf, sizeof buf, "%064x", n + 7);
  return buf;
}

// Device id, key and name all derive from n, so the same n is the same guest. A reply without JSON
// or without a token yields an empty string, and the failure then shows only in later requests.
std::string guest_token(int port, int n) {
  const auto a = test::http_post(port, "/guest/session",
                                 Record{{"device_id", "benchdevice" + std::to_string(n)}, {"guest_key", key_of(n)},
                                        {"name", "Bench-" + std::to_string(n)}});
  return a.json ? string_or((*a.json)["session"], "token", "") : "";
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration signs in a new guest and syncs twice: first an upload of 2,000 items, then an
// empty inventory against the profile now stored. Only the second sync is the reported time; the
// upload appears as a counter.
void BM_ServiceProfileSync2000Items(benchmark::State& state) {
  test::ServiceOptions options;
  options.args = {"--quiet"};
  test::ServiceProcess service(options);
  if (!service.running()) return state.SkipWithError("the service did not start");
  // Gives every iteration its own guest and item prefix (sync0-, sync1-), and ends as the divisor
  // for the averages.
  int n = 0;
  double upload_ms = 0, steady_ms = 0;
  for (auto _ : state) {
    const std::string token = guest_token(service.port(), n);
    const Record body{{"device_id", "benchdevice"}, {"inventory", items("sync" + std::to_string(n) + "-", 2000)}};
    auto t0 = std::chrono::steady_clock::now();
    const auto first = test::http_post(service.port(), "/profile/sync", body, token);
    upload_ms += ms_since(t0);
    t0 = std::chrono::steady_clock::now();
    const auto steady = test::http_post(service.port(), "/profile/sync", Record{{"inventory", Record::array()}}, token);
    steady_ms += ms_since(t0);
    state.SetIterationTime(ms_since(t0) / 1000.0);
    // The status checks come first, so the JSON is read only after both syncs succeeded. The size
    // check proves that sending an empty inventory left the 2,000 stored items in place.
    if (first.status != 200 || steady.status != 200 || (*steady.json)["profile"]["inventory"].size() != 2000)
      return state.SkipWithError("a sync failed");
    ++n;
  }
  state.counters["upload_2000_ms"] = upload_ms / n;
  state.counters["sync_of_2000_ms"] = steady_ms / n;
}
BENCHMARK(BM_ServiceProfileSync2000Items)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frame that takes a sync answer carrying a 2,000-item profile: parse,
// merge into the local profile, its save, the canonical inventory.
void BM_ClientMergeOf2000ItemSyncAnswer(benchmark::State& state) {
  test::TempDir dir{false};
  ScriptedClock clock;
  const std::string device = "00112233445566778899aabbccddeeff";
  // The callback refers to the local device string, which therefore has to outlive the profile.
  ProfileStore profile(clock, dir.path(), [&] { return device; });
  profile.load();
  const Record inventory = items("m-", 2000);
  // The local profile starts with the same items the server will send, so the merge meets ids it
  // already holds.
  for (const Record& item : inventory) profile.add_item(item);
  auto transport = std::make_unique<test::ScriptedHttpTransport>();
  // Ownership moves on through the config to the client; this plain pointer stays behind to script
  // the answers and must not be used once the client is gone.
  test::ScriptedHttpTransport* http = transport.get();
  OnlineClient::Config config;
  config.base_url = "http://127.0.0.1:9";
  config.vault = std::make_unique<MemoryCredentialVault>();
  config.transport = std::move(transport);
  config.profile = &profile;
  OnlineClient client(clock, std::move(config));
  // The handshake runs in a fixed order: the version check puts a request in flight, the first
  // answer meets it, and the update processes that answer. Only then is the session answer
  // supplied.
  client.check_client_version();
  http->answer(200, R"({"policy":{"latest_client":"0.23.0","minimum_client":"0.20.0","protocol_version":3}})");
  client.update(0);
  const Record server{{"device_id", device}, {"gold", 5}, {"inventory", inventory},
                      {"equipped", {{"0", Record::object()}, {"1", Record::object()}}}, {"equipped_revision", 0}};
  http->answer(200, dump_record(Record{{"session", {{"token", "t"}, {"expires_at", 0}}},
                                       {"account", {{"kind", "guest"}}}, {"profile", server}}));
  // A large answer is read off the frame: frames until the identity is in.
  for (int i = 0; i < 20000 && !(client.has_online_identity() && client.canonical_identity_ready()); ++i) {
    // The sleep is real time, giving the background reader a chance to finish while the scripted
    // clock stands still. With 20,000 rounds of 200 microseconds, the loop gives up after roughly
    // four seconds or more.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    client.update(0);
  }
  if (!client.has_online_identity()) return state.SkipWithError("no identity");
  // Saves left over from signing in must finish here, or they would compete with the first timed
  // frames.
  profile.wait_for_writes();
  const std::string answer = dump_record(Record{{"profile", server}, {"equipped_applied", true}});
  int synced = 0;
  // Only successful actions raise the count. A failed sync adds 0, so the wait below would run
  // into its deadline instead of passing for a merge.
  auto link = client.economy_action_completed.connect([&](std::string, std::string, bool ok) { synced += ok; });
  // The answer is read off the frame: the frames from its arrival until the
  // merge has landed are timed one by one; the figure is the longest of them.
  double longest_ms = 0, frames = 0, answers = 0;
  for (auto _ : state) {
    // The client may already have a sync under way, in which case that one is answered. Otherwise
    // the scripted clock jumps forward, at no real wait, and a sync is queued and started.
    if (!http->in_flight()) {
      clock.advance_ms(11000);
      client.queue_profile_sync();
      client.update(0);
    }
    if (!http->in_flight()) return state.SkipWithError("no sync started");
    http->answer(200, answer);
    const int before = synced;
    double longest = 0;
    // The deadline uses the real clock because the scripted one does not move inside this loop and
    // could never expire.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (synced == before) {
      if (std::chrono::steady_clock::now() > deadline) return state.SkipWithError("the merge never landed");
      const auto t0 = std::chrono::steady_clock::now();
      client.update(0);  // one frame
      // Frames of 0.1, 6 and 0.2 ms would report 6 ms, the hitch a player would notice, rather
      // than their sum. The sleep between frames falls outside the measured span.
      longest = std::max(longest, ms_since(t0));
      ++frames;
      if (synced == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Manual time is given in seconds. The benchmark averages these per-answer maxima, while
    // longest_ms keeps the worst frame of the whole run.
    state.SetIterationTime(longest / 1000.0);
    longest_ms = std::max(longest_ms, longest);
    ++answers;
    // Lets this answer's save finish before the next answer arrives, so that disk work does not
    // spill into another iteration.
    profile.wait_for_writes();
  }
  state.counters["longest_frame_ms"] = longest_ms;
  state.counters["frames_per_answer"] = frames / std::max(1.0, answers);
}
BENCHMARK(BM_ClientMergeOf2000ItemSyncAnswer)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ServiceMarket50Clients(benchmark::State& state) {
  constexpr int kClients = 50;
  test::ServiceOptions options;
  options.args = {"--quiet"};
  test::ServiceProcess service(options);
  if (!service.running()) return state.SkipWithError("the service did not start");
  const int port = service.port();
  std::vector<std::string> tokens(kClients), devices(kClients);
  for (int c = 0; c < kClients; ++c) {
    tokens[c] = guest_token(port, 1000 + c);
    devices[c] = "benchdevice" + std::to_string(1000 + c);
    test::http_post(port, "/profile/sync", Record{{"inventory", items("c" + std::to_string(c) + "-", 300)}}, tokens[c]);
    // Selling item 299 gives the client gold for buying. The index lies outside the 0 to 289 that
    // the threads cycle through, so no later request refers to a sold item.
    test::http_post(port, "/inventory/sell",
                    Record{{"item_id", "c" + std::to_string(c) + "-299"}, {"request_id", "bench-gold-" + key_of(c).substr(0, 20)}},
                    tokens[c]);
  }
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    // All client threads add to these totals, hence the atomics. The benchmark's own counters are
    // written only after every thread has been joined.
    std::atomic<long> lists{0}, buys{0}, bought{0}, trades{0}, trade_refusals{0}, failures{0};
    std::vector<std::thread> clients;
    const auto started = std::chrono::steady_clock::now();
    for (int c = 0; c < kClients; ++c) {
      // The client number is captured by value because the loop variable changes while threads
      // run. Everything else is shared by reference and stays alive until the join.
      clients.emplace_back([&, c] {
        int next = 0;
        while (!stop) {
          const std::string item = "c" + std::to_string(c) + "-" + std::to_string(next++ % 290);
          // List an item, read the house, buy another's listing, offer and cancel a trade.
          test::http_post(port, "/auction/list", Record{{"item_id", item}, {"price", 1}}, tokens[c]);
          const auto list = test::http_get(port, "/auction?limit=40", tokens[c]);
          ++lists;
          if (list.status != 200) ++failures;
          std::string target;
          // The scan does not stop at the first match, so the target is the last listing by
          // someone else. A row that lacks is_own counts as the client's own and is passed over.
          if (list.json)
            for (const Record& row : (*list.json)["listings"])
              if (!bool_or(row, "is_own", true)) target = string_or(row, "id", "");
          if (!target.empty()) {
            const auto buy = test::http_post(port, "/auction/buy", Record{{"listing_id", target}}, tokens[c]);
            ++buys;
            // Several clients can pick the same listing, so a refused purchase is ordinary
            // contention. It counts as an attempt, but not as bought or as a failure.
            if (buy.status == 200) ++bought;
          }
          // The counter has already moved on, so the gift sits 146 places after the item just
          // listed, wrapping at 290: item 0 goes with gift 146, and item 200 with gift 56. The two
          // can never be the same item.
          const std::string gift = "c" + std::to_string(c) + "-" + std::to_string((next + 145) % 290);
          const auto offer = test::http_post(
              port, "/trades", Record{{"target_device_id", devices[(c + 1) % kClients]}, {"item_id", gift}}, tokens[c]);
          ++trades;
          if (offer.status != 200) ++trade_refusals;
          // Only an accepted offer has a trade id to cancel. Such a round adds two to trades, a
          // refused one adds one.
          if (offer.json && offer.status == 200) {
            test::http_post(port, "/trades/cancel", Record{{"trade_id", (*offer.json)["trade"]["id"]}}, tokens[c]);
            ++trades;
          }
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::seconds(8));
    // Threads look at the flag only at the start of a round, so each finishes the one it is in.
    // The elapsed time is taken after the join to cover those last requests.
    stop = true;
    for (auto& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(seconds);
    state.counters["list_per_s"] = static_cast<double>(lists.load()) / seconds;
    state.counters["buy_per_s"] = static_cast<double>(buys.load()) / seconds;
    state.counters["bought"] = static_cast<double>(bought.load());
    state.counters["trade_per_s"] = static_cast<double>(trades.load()) / seconds;
    state.counters["trade_refusals"] = static_cast<double>(trade_refusals.load());
    state.counters["failures"] = static_cast<double>(failures.load());
    // Every round also lists an item: five requests in all.
    state.counters["requests_per_s"] = static_cast<double>(lists.load() * 2 + buys.load() + trades.load()) / seconds;
  }
}
BENCHMARK(BM_ServiceMarket50Clients)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

namespace {

// The parts of that frame: parsing the answer, and the profile merge with its save.
void BM_ParseOf2000ItemSyncAnswer(benchmark::State& state) {
  const std::string text = vg::dump_record(vg::Record{{"profile", vg::Record{{"inventory", items("p-", 2000)}}}});
  for (auto _ : state) benchmark::DoNotOptimize(vg::parse_record(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseOf2000ItemSyncAnswer)->Unit(benchmark::kMillisecond);

void BM_ProfileMergeOf2000Items(benchmark::State& state) {
  vg::test::TempDir dir{false};
  vg::ScriptedClock clock;
  const std::string device = "00112233445566778899aabbccddeeff";
  vg::ProfileStore profile(clock, dir.path(), [&] { return device; });
  profile.load();
  const vg::Record server{{"device_id", device}, {"gold", 5}, {"inventory", items("m-", 2000)}};
  // The profile starts empty, so the first merge brings in all the items and the later ones meet
  // what it left behind.
  for (auto _ : state) {
    if (!profile.merge_online_profile(server)) return state.SkipWithError("refused");
  }
}
BENCHMARK(BM_ProfileMergeOf2000Items)->Iterations(20)->Unit(benchmark::kMillisecond);

// The merge of a sync answer: its save written in the background (what the
// landing frame pays), and the parts of it: the profile turned into text for
// the writer, and the sanitising pass that judges every item.
void BM_ProfileMergeOf2000ItemsSavedInBackground(benchmark::State& state) {
  vg::test::TempDir dir{false};
  vg::ScriptedClock clock;
  const std::string device = "00112233445566778899aabbccddeeff";
  vg::ProfileStore profile(clock, dir.path(), [&] { return device; });
  profile.load();
  const vg::Record server{{"device_id", device}, {"gold", 5}, {"inventory", items("m-", 2000)}};
  for (auto _ : state) {
    if (!profile.merge_online_profile_saving_in_background(server, -1)) return state.SkipWithError("refused");
    // The wait is kept out of the timing, as the landing frame does not pay for it, but it still
    // has to happen so that one save cannot overlap the next merge.
    state.PauseTiming();
    profile.wait_for_writes();
    state.ResumeTiming();
  }
  // The parts are timed by hand after the loop and do not enter the benchmark's own figure. Text
  // and copy are averaged over five runs; the judging pass runs once over the whole inventory.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(vg::dump_record(profile.data()));
  state.counters["text_of_profile_ms"] = ms_since(t0) / 5;
  vg::Record copy = profile.data();
  const auto t1 = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(vg::Record(copy["inventory"]));
  state.counters["copy_of_inventory_ms"] = ms_since(t1) / 5;
  const auto t2 = std::chrono::steady_clock::now();
  int valid = 0;
  for (const vg::Record& item : copy["inventory"]) valid += vg::VornItemFactory::validate_item(item);
  state.counters["judging_items_ms"] = ms_since(t2);
  // Using the sum keeps the compiler from discarding the validation loop.
  benchmark::DoNotOptimize(valid);
}
BENCHMARK(BM_ProfileMergeOf2000ItemsSavedInBackground)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
