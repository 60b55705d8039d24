// Presence and friends on loopback: 200 accounts online, each with ten
// friends, and 50 concurrent clients on keep-alive connections sending
// heartbeats and fetching friend lists for 10 s against the real
// vornglade-service process. Reports requests per second and latency
// percentiles per request.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/service_process.h"
#include "platform/core/record.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

// A blocking keep-alive HTTP/1.1 connection, owned by one worker at a time. It connects at the
// first request and again after a transport error or an answer that ends keep-alive, so callers
// need no reconnect logic of their own.
class Connection {
 public:
  explicit Connection(int port) : stream_(io_), port_(port) {}
  // Returns the HTTP status, or 0 when connecting, writing or reading failed. The answer is
  // written just when a whole response arrived, so after a 0 the caller's string is unchanged.
  int request(http::verb method, const std::string& target, const std::string& body, const std::string& token,
              std::string* answer = nullptr) {
    beast::error_code ec;
    if (!connected_) {
      // Clears away the socket of a broken connection, since a connected one cannot connect again;
      // connect then replaces any error left in ec.
      stream_.socket().close(ec);
      stream_.socket().connect(
          tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)), ec);
      if (ec) return 0;
      connected_ = true;
    }
    http::request<http::string_body> req(method, target, 11);
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    req.set("X-Vornglade-Client-Version", "0.23.0");
    req.set("X-Vornglade-Protocol-Version", "3");
    req.set("X-Vornglade-Platform", "desktop");
    // An empty token sends no Authorization header at all, as registration needs.
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    req.body() = body;
    req.prepare_payload();
    stream_.expires_after(std::chrono::seconds(30));
    http::write(stream_, req, ec);
    http::response<http::string_body> res;
    if (!ec) http::read(stream_, buffer_, res, ec);
    if (ec) {
      connected_ = false;
      return 0;
    }
    if (!res.keep_alive()) connected_ = false;
    if (answer) *answer = std::move(res.body());
    return static_cast<int>(res.result_int());
  }

 private:
  // The stream is built on this context, so the order of these two members matters for
  // construction and destruction.
  boost::asio::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  int port_;
  bool connected_ = false;
};

struct Percentiles {
  double p50 = 0, p99 = 0, max = 0;
};

// Takes its own copy to sort, so the caller's samples keep their order. Indexes are rounded down:
// 200 samples give element 99 for p50 and 197 for p99. No samples give zeros.
Percentiles percentiles(std::vector<double> v) {
  Percentiles p;
  if (v.empty()) return p;
  std::sort(v.begin(), v.end());
  p.p50 = v[static_cast<std::size_t>(0.50 * static_cast<double>(v.size() - 1))];
  p.p99 = v[static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1))];
  p.max = v.back();
  return p;
}

// Runs `work(client index)` on `threads` threads and waits.
template <class F>
void in_parallel(int threads, F work) {
  std::vector<std::thread> pool;
  // All threads share the one callable by reference, which holds because the joins below finish
  // before it goes out of scope. Work that writes shared data must do its own locking or keep to
  // separate elements.
  for (int t = 0; t < threads; ++t) pool.emplace_back([&, t] { work(t); });
  for (auto& t : pool) t.join();
}

// Prepares the accounts in phases, then measures. Each in_parallel call joins its threads, so a
// phase starts after the one before it is complete: tokens exist before the friend requests, and
// the requests have been sent before they are accepted.
void BM_ServicePresenceAndFriends200Online50Clients(benchmark::State& state) {
  constexpr int kAccounts = 200, kClients = 50, kFriendsEach = 10;
  vg::test::ServiceOptions options;
  options.args = {"--quiet"};
  vg::test::ServiceProcess service(options);
  if (!service.running()) {
    state.SkipWithError("the service did not start");
    return;
  }
  const int port = service.port();
  // Each slot is written by a single worker during registration and is read-only afterwards, so no
  // lock is needed. A failed registration leaves its slot empty.
  std::vector<std::string> tokens(kAccounts);
  auto name = [](int i) { return "bench_user_" + std::to_string(i); };
  // The accounts.
  std::atomic<int> setup_failures{0};
  in_parallel(kClients, [&](int c) {
    Connection conn(port);
    // Stepping by kClients splits the accounts without overlap: worker 3 takes 3, 53, 103 and 153.
    for (int i = c; i < kAccounts; i += kClients) {
      vg::Record body{{"device_id", "bench-device-" + std::to_string(i)}, {"username", name(i)}, {"password", "bench-password"}};
      std::string answer;
      if (conn.request(http::verb::post, "/account/register", vg::dump_record(body), "", &answer) != 200) {
        setup_failures.fetch_add(1);
        continue;
      }
      if (const auto doc = vg::parse_object(answer)) tokens[i] = vg::string_or((*doc)["session"], "token", "");
    }
  });
  // Ten friends each: requests to the next ten, then every request accepted.
  in_parallel(kClients, [&](int c) {
    Connection conn(port);
    // Each account asks the five after it, wrapping at the end, so 198 asks 199, 0, 1, 2 and 3.
    // The five before it ask in the same way, and once accepted these make ten friends without any
    // pair asking twice.
    for (int i = c; i < kAccounts; i += kClients)
      for (int k = 1; k <= kFriendsEach / 2; ++k)
        if (conn.request(http::verb::post, "/friends/request",
                         vg::dump_record(vg::Record{{"username", name((i + k) % kAccounts)}}), tokens[i]) != 200)
          setup_failures.fetch_add(1);
  });
  in_parallel(kClients, [&](int c) {
    Connection conn(port);
    // Accepting is a separate pass because an account's incoming list is full just when its five
    // predecessors have all asked.
    for (int i = c; i < kAccounts; i += kClients) {
      std::string answer;
      conn.request(http::verb::get, "/friends", "", tokens[i], &answer);
      const auto doc = vg::parse_object(answer);
      if (!doc) continue;
      for (const auto& row : (*doc)["incoming"])
        conn.request(http::verb::post, "/friends/respond",
                     vg::dump_record(vg::Record{{"request_id", vg::string_or(row, "id", "")}, {"action", "accept"}}),
                     tokens[i]);
    }
  });
  // Everyone online.
  in_parallel(kClients, [&](int c) {
    Connection conn(port);
    for (int i = c; i < kAccounts; i += kClients) conn.request(http::verb::post, "/account/heartbeat", "{}", tokens[i]);
  });

  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<long> failures{0};
    std::mutex mutex;
    std::vector<double> beats, lists;
    const auto started = std::chrono::steady_clock::now();
    // The calling thread is blocked inside in_parallel until the workers end, so another thread
    // has to raise the flag that ends them.
    std::thread timer([&] {
      std::this_thread::sleep_for(std::chrono::seconds(10));
      stop = true;
    });
    in_parallel(kClients, [&](int c) {
      Connection conn(port);
      std::vector<double> my_beats, my_lists;
      for (int n = 0; !stop; ++n) {
        // Worker 3 uses accounts 3, 53, 103, 153 and then 3 again. All 200 accounts get traffic,
        // and no two workers share one.
        const std::string& token = tokens[(c + n * kClients) % kAccounts];
        auto t0 = std::chrono::steady_clock::now();
        if (conn.request(http::verb::post, "/account/heartbeat", "{}", token) != 200) failures.fetch_add(1);
        auto t1 = std::chrono::steady_clock::now();
        std::string answer;
        if (conn.request(http::verb::get, "/friends", "", token, &answer) != 200) failures.fetch_add(1);
        auto t2 = std::chrono::steady_clock::now();
        // Both samples are stored after t2, which keeps the bookkeeping out of either span; t1
        // ends the heartbeat and starts the list request. Failed requests are sampled too.
        my_beats.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        my_lists.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
      }
      std::lock_guard lock(mutex);
      beats.insert(beats.end(), my_beats.begin(), my_beats.end());
      lists.insert(lists.end(), my_lists.begin(), my_lists.end());
    });
    // Must be joined before the scope ends: destroying a joinable std::thread terminates the
    // program, and the timer refers to the local flag.
    timer.join();
    // Counted from before the workers start, so thread creation, first connections and the last
    // unfinished rounds all lower the reported rates slightly.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(seconds);
    const Percentiles b = percentiles(beats), l = percentiles(lists);
    state.counters["heartbeat_per_s"] = static_cast<double>(beats.size()) / seconds;
    state.counters["heartbeat_p50_ms"] = b.p50;
    state.counters["heartbeat_p99_ms"] = b.p99;
    state.counters["friends_per_s"] = static_cast<double>(lists.size()) / seconds;
    state.counters["friends_p50_ms"] = l.p50;
    state.counters["friends_p99_ms"] = l.p99;
    state.counters["failures"] = static_cast<double>(failures.load());
    // Registrations and friend requests not answered with 200. They do not stop the run, so a
    // value above zero means the figures come from fewer accounts or friendships than planned.
    state.counters["setup_failures"] = static_cast<double>(setup_failures.load());
  }
}
BENCHMARK(BM_ServicePresenceAndFriends200Online50Clients)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
