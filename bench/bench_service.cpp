// Throughput of the online service on loopback: 50 concurrent clients, each
// on its own keep-alive connection, making a guest session and then a
// presence heartbeat, over and over, for 10 s against the real
// vornglade-service process. Reports requests per second and latency
// percentiles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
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

// A blocking HTTP/1.1 client that holds one connection to the service across calls. The first
// request connects, and later ones reuse the socket until a transport error, or an answer that
// ends keep-alive, clears connected_; the next call then reconnects. Nothing here is locked, so
// each worker thread builds its own client.
class KeepAliveClient {
 public:
  explicit KeepAliveClient(int port) : stream_(io_), port_(port) {}

  // Status of the answer, 0 on a transport failure (the connection is made again next time).
  int request(http::verb method, const std::string& target, const std::string& body, const std::string& token,
              std::string* answer) {
    beast::error_code ec;
    if (!connected_) {
      // An old socket must be closed before it can connect again. On the first call there is
      // nothing to close, and whatever close puts in ec is overwritten by connect.
      stream_.socket().close(ec);
      stream_.socket().connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)), ec);
      if (ec) return 0;
      connected_ = true;
    }
    http::request<http::string_body> req(method, target, 11);
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    req.set("X-Vornglade-Client-Version", "0.23.0");
    req.set("X-Vornglade-Protocol-Version", "3");
    req.set("X-Vornglade-Platform", "desktop");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    req.body() = body;
    // Sets Content-Length from the body, so it has to follow the assignment of the body.
    req.prepare_payload();
    stream_.expires_after(std::chrono::seconds(10));
    http::write(stream_, req, ec);
    http::response<http::string_body> res;
    // The read is skipped after a failed write, so ec keeps the write's error and both failures
    // leave through the same branch.
    if (!ec) http::read(stream_, buffer_, res, ec);
    if (ec) {
      connected_ = false;
      return 0;
    }
    // This answer is still complete and is returned; the flag just makes the next call open a new
    // connection.
    if (!res.keep_alive()) connected_ = false;
    if (answer) *answer = std::move(res.body());
    return static_cast<int>(res.result_int());
  }

 private:
  // Must stay declared before stream_, which is built from it and has to be destroyed first.
  boost::asio::io_context io_;
  beast::tcp_stream stream_;
  // Kept between calls because a read may take in bytes beyond the current message, and the next
  // read has to find them.
  beast::flat_buffer buffer_;
  int port_;
  bool connected_ = false;
};

// Builds 64 hex digits, which with the terminator fill the 65-byte buffer. The first 8 digits tell
// the clients apart, and the last 56 cycle through four values: client 0 with n = 5 gives
// 00000001, then 55 zeros and a 2. Each client thus comes back to the same four keys.
std::string guest_key(int client, int n) {
  char buf[65];
  std::snprintf(buf, sizeof buf, "%08x%056x", client + 1, n % 4 + 1);
  return buf;
}

void BM_ServiceGuestSessionAndHeartbeat50Clients(benchmark::State& state) {
  constexpr int kClients = 50;
  const auto duration = std::chrono::seconds(10);
  vg::test::ServiceOptions options;
  // All fifty clients share 127.0.0.1: the per-address limits are opened up.
  options.args = {"--quiet", "--requests-per-second", "1000000", "--connections-per-address", "1000",
                  "--guests-per-hour", "0"};
  vg::test::ServiceProcess service(options);
  if (!service.running()) {
    state.SkipWithError("the service did not start");
    return;
  }
  for (auto _ : state) {
    // Holds the workers at the start line until all fifty threads exist, so creating them is not
    // part of the measured time.
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::atomic<long> failures{0};
    std::mutex mutex;
    std::vector<double> latencies_ms;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, c]() {
        KeepAliveClient client(service.port());
        std::vector<double> mine;
        mine.reserve(1 << 16);
        while (!go) std::this_thread::yield();
        // The flag is read between rounds, so a round already begun is finished after the 10 s are
        // over.
        for (int n = 0; !stop; ++n) {
          vg::Record body = vg::Record::object();
          body["device_id"] = "bench-" + std::to_string(c);
          body["guest_key"] = guest_key(c, n);
          body["name"] = "Wanderer-bench";
          std::string answer;
          auto t0 = std::chrono::steady_clock::now();
          const int s1 = client.request(http::verb::post, "/guest/session", vg::dump_record(body), "", &answer);
          auto t1 = std::chrono::steady_clock::now();
          // Sampled whatever the status, so failed sign-ins count in the request total and the
          // percentiles too.
          mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
          std::string token;
          if (s1 == 200) {
            if (const auto doc = vg::parse_object(answer)) token = vg::string_or((*doc)["session"], "token", "");
          }
          // Without a token there is no heartbeat to send; the loop goes on with the next key.
          if (token.empty()) {
            failures.fetch_add(1);
            continue;
          }
          t0 = std::chrono::steady_clock::now();
          const int s2 = client.request(http::verb::post, "/account/heartbeat", "{}", token, nullptr);
          t1 = std::chrono::steady_clock::now();
          mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
          if (s2 != 200) failures.fetch_add(1);
        }
        // Samples are merged once per thread, after its loop, so the lock never delays a timed
        // request.
        std::lock_guard lock(mutex);
        latencies_ms.insert(latencies_ms.end(), mine.begin(), mine.end());
      });
    }
    const auto started = std::chrono::steady_clock::now();
    go = true;
    std::this_thread::sleep_for(duration);
    stop = true;
    // The joins must come before the unlocked reads of latencies_ms below, and the elapsed time
    // taken after them covers the late rounds as well.
    for (auto& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(seconds);

    std::sort(latencies_ms.begin(), latencies_ms.end());
    auto pct = [&](double p) {
      if (latencies_ms.empty()) return 0.0;
      // Rounds down to an index: with 200 samples p99 is 0.99 * 199 = 197.01, so element 197 of
      // the sorted list.
      const auto i = static_cast<std::size_t>(p * static_cast<double>(latencies_ms.size() - 1));
      return latencies_ms[i];
    };
    state.counters["requests"] = static_cast<double>(latencies_ms.size());
    state.counters["requests_per_s"] = static_cast<double>(latencies_ms.size()) / seconds;
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["max_ms"] = latencies_ms.empty() ? 0.0 : latencies_ms.back();
    state.counters["failures"] = static_cast<double>(failures.load());
  }
}
// One iteration, because the body runs for a fixed time by itself; its length is reported through
// SetIterationTime.
BENCHMARK(BM_ServiceGuestSessionAndHeartbeat50Clients)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
