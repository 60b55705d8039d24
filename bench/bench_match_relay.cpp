// The match relay of the online service on loopback: 100 concurrent matches
// (200 players, each a guest with its own lobby seat and match socket) send
// input 60 times a second for 10 s against the real vornglade-service
// process. Reports the relayed messages per second, the relay latency from
// one player's send to its partner's receipt, and the service's memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/service_process.h"
#include "platform/core/record.h"
#include "service/service_http.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// 200 players at 60 messages a second make 12,000 a second, or 120,000 over the ten seconds.
constexpr int kMatches = 100;
constexpr double kRate = 60.0;
constexpr double kSeconds = 10.0;

// One connection with what its callbacks need between calls. Pending reads, writes and timers
// refer to these members, so a player must stay at its address while the context runs.
struct Player {
  std::string device, token, lobby, ws_token;
  std::unique_ptr<websocket::stream<beast::tcp_stream>> ws;
  beast::flat_buffer buffer;
  std::unique_ptr<boost::asio::steady_timer> timer;
  // Send times by seq % 4096. At 60 a second a slot is reused after about 68 s, far beyond the ten
  // seconds of sending, so a partner still finds the time of the message it receives.
  std::array<Clock::time_point, 4096> sent_at{};
  std::int64_t seq = 0;
  bool started = false;
  // True from the start of a write until its handler runs: a websocket stream allows one pending
  // write at a time.
  bool writing = false;
  std::string out;
  int partner = -1;
  std::int64_t skipped = 0;
};

// Finds the line that starts with key and reads the number after it; strtol skips the blanks and
// stops at the unit, so "VmRSS:  20480 kB" gives 20480. Gives -1 when the process or the key is
// not found.
long status_kb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
  return -1;
}

void BM_ServiceRelays100Matches(benchmark::State& state) {
  vg::test::ServiceOptions options;
  options.args = {"--quiet"};
  vg::test::ServiceProcess service(options);
  if (!service.running()) {
    state.SkipWithError("the service did not start");
    return;
  }
  const int port = service.port();
  // Before the players: their sockets must go before the context they run on.
  boost::asio::io_context io;
  // Sized once and not resized later, which keeps the addresses the callbacks rely on.
  std::vector<Player> players(kMatches * 2);
  // Guests, lobbies and seats over HTTP.
  for (int i = 0; i < kMatches * 2; ++i) {
    Player& p = players[i];
    p.device = "bench-" + std::to_string(i);
    char key[65];
    // Pads the player's number to 64 hex digits, which with the closing null fill the buffer; i +
    // 1 gives each guest its own key.
    std::snprintf(key, sizeof key, "%064x", i + 1);
    const auto g = vg::test::http_post(port, "/guest/session",
                                       vg::Record{{"device_id", p.device}, {"guest_key", key}, {"name", "Bench"}});
    if (!g.json) return state.SkipWithError("a guest session failed");
    p.token = vg::string_or((*g.json)["session"], "token", "");
    // Flips the lowest bit: 6 pairs with 7 and 7 with 6, matching the seats 2m and 2m + 1 handed
    // out below.
    p.partner = i ^ 1;
  }
  for (int m = 0; m < kMatches; ++m) {
    Player& a = players[2 * m];
    Player& b = players[2 * m + 1];
    const auto created = vg::test::http_post(port, "/lobbies", vg::Record{{"device_id", a.device}, {"name", "A"}}, a.token);
    if (created.status != 200) return state.SkipWithError("a lobby could not be created");
    a.lobby = vg::string_or((*created.json)["lobby"], "id", "");
    a.ws_token = vg::string_or(*created.json, "ws_token", "");
    const auto joined = vg::test::http_post(port, "/lobbies/join",
                                            vg::Record{{"device_id", b.device}, {"name", "B"}, {"lobby_id", a.lobby}}, b.token);
    if (joined.status != 200) return state.SkipWithError("a lobby could not be joined");
    b.lobby = a.lobby;
    b.ws_token = vg::string_or(*joined.json, "ws_token", "");
  }

  std::vector<double> latencies_ms;
  // Room for all 120,000 samples, so the vector doesn't reallocate while latency is being
  // measured.
  latencies_ms.reserve(static_cast<std::size_t>(kMatches * 2 * kRate * kSeconds));
  std::int64_t relayed = 0, acks = 0;
  int started = 0;
  Clock::time_point measure_from{}, measure_to{};
  bool measuring = false;

  std::function<void(int)> read;
  std::function<void(int)> tick;
  read = [&](int i) {
    Player& p = players[i];
    p.ws->async_read(p.buffer, [&, i](beast::error_code ec, std::size_t) {
      Player& me = players[i];
      if (ec) return;
      // A light read of the service's compact JSON: the load tool must not be what is measured.
      const std::string text = beast::buffers_to_string(me.buffer.data());
      // The text is already copied; without this the next message would be appended to the old
      // one.
      me.buffer.consume(me.buffer.size());
      if (text.find("\"type\":\"input\"") != std::string::npos) {
        const Player& from = players[me.partner];
        const std::size_t at = text.find("\"seq\":");
        // The 6 skips the characters of "seq": itself, so "seq":42 reads as 42.
        const long long seq = at == std::string::npos ? 0 : std::strtoll(text.c_str() + at + 6, nullptr, 10);
        if (measuring && Clock::now() < measure_to) {
          ++relayed;
          // Both ends live in this process and share one steady clock, so the difference needs no
          // correction between machines.
          latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - from.sent_at[seq % 4096]).count());
        }
      } else if (text.find("\"type\":\"input_ack\"") != std::string::npos) {
        ++acks;
      } else if (text.find("\"type\":\"start\"") != std::string::npos && !me.started) {
        // A repeated start message counts once. The last of the 200 players opens the window, and
        // measure_to is set before the first tick because tick reads it.
        me.started = true;
        if (++started == kMatches * 2) {
          measuring = true;
          measure_from = Clock::now();
          measure_to = measure_from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kSeconds));
          for (int k = 0; k < kMatches * 2; ++k) tick(k);
        }
      }
      read(i);
    });
  };
  // Sends until measure_to, then idles for half a second and closes the socket, which also ends
  // the player's read loop with an error.
  tick = [&](int i) {
    Player& p = players[i];
    if (Clock::now() >= measure_to + std::chrono::milliseconds(500)) {
      beast::error_code ignored;
      beast::get_lowest_layer(*p.ws).socket().close(ignored);
      return;
    }
    if (Clock::now() < measure_to) {
      // A send that finds the last write unfinished is counted and dropped, not queued; seq stays
      // put, so the numbering has no gaps.
      if (p.writing) {
        ++p.skipped;
      } else {
        ++p.seq;
        p.sent_at[p.seq % 4096] = Clock::now();
        // The text is kept in the player because async_write doesn't copy it: it must live until
        // the handler runs.
        p.out = vg::dump_record(vg::Record{{"type", "input"}, {"seq", p.seq}, {"x", 0.5}, {"y", 0.0},
                                           {"px", static_cast<double>(p.seq)}, {"py", 1.0}, {"health", 100.0}});
        p.writing = true;
        p.ws->async_write(boost::asio::buffer(p.out), [&, i](beast::error_code, std::size_t) { players[i].writing = false; });
      }
    }
    // 16,666 microseconds counted from now, not from the last due time, so delays add up and the
    // real rate stays at or just under 60.
    p.timer->expires_after(std::chrono::microseconds(static_cast<int>(1e6 / kRate)));
    p.timer->async_wait([&, i](beast::error_code ec) {
      if (!ec) tick(i);
    });
  };

  for (int i = 0; i < kMatches * 2; ++i) {
    Player& p = players[i];
    p.ws = std::make_unique<websocket::stream<beast::tcp_stream>>(io);
    p.timer = std::make_unique<boost::asio::steady_timer>(io);
    beast::error_code ec;
    beast::get_lowest_layer(*p.ws).socket().connect(
        tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (!ec) {
      // Turns off Nagle's algorithm, which could hold small messages back and show up as latency.
      beast::get_lowest_layer(*p.ws).socket().set_option(tcp::no_delay(true), ec);
      p.ws->handshake("127.0.0.1", "/match?lobby_id=" + p.lobby + "&device_id=" + p.device + "&token=" + p.ws_token +
                                       "&client_version=0.23.0&platform=desktop&protocol=3&roster_schema=1&max_players=2",
                      ec);
    }
    if (ec) return state.SkipWithError("a match socket did not open");
    p.ws->text(true);
    // This only queues the read: handlers run inside run_for below, on this one thread, so the
    // shared counters need no lock.
    read(i);
  }
  // The sockets are open but no input has been sent yet.
  const long rss_before_kb = status_kb(service.pid(), "VmRSS:");
  for (auto _ : state) {
    // Up to 15 s, leaving 5 s for the starts and the closing; it returns sooner once the sockets
    // are closed and no work is left.
    io.run_for(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(kSeconds + 5)));
    state.SetIterationTime(kSeconds);
  }
  io.stop();
  std::sort(latencies_ms.begin(), latencies_ms.end());
  auto pct = [&](double q) {
    // With 1,000 samples, q = 0.5 picks index 500; the min keeps a high q inside the sorted list.
    return latencies_ms.empty() ? 0.0 : latencies_ms[std::min(latencies_ms.size() - 1, static_cast<std::size_t>(q * latencies_ms.size()))];
  };
  std::int64_t skipped = 0;
  for (const Player& p : players) skipped += p.skipped;
  state.counters["matches"] = kMatches;
  state.counters["started_players"] = started;
  state.counters["relayed_per_s"] = static_cast<double>(relayed) / kSeconds;
  state.counters["service_msgs_out_per_s"] = static_cast<double>(relayed + acks) / kSeconds;
  state.counters["p50_ms"] = pct(0.50);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["max_ms"] = latencies_ms.empty() ? 0.0 : latencies_ms.back();
  state.counters["skipped_sends"] = static_cast<double>(skipped);
  state.counters["rss_idle_mb"] = rss_before_kb / 1024.0;
  state.counters["rss_mb"] = status_kb(service.pid(), "VmRSS:") / 1024.0;
  state.counters["rss_peak_mb"] = status_kb(service.pid(), "VmHWM:") / 1024.0;
}

}  // namespace

// One iteration, since the players' sockets and start flags serve a single run; the time reported
// is the ten-second window, not the wait around it.
BENCHMARK(BM_ServiceRelays100Matches)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
