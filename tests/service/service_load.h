#pragma once
// Load on the service from loopback: a keep-alive client that sends from a
// chosen 127.x.y.z address, and a hostile flood from one address. Shared by
// the abuse tests and the service benchmark.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/record.h"

namespace vg::test {

class LoopbackClient {
 public:
  LoopbackClient(int port, std::string source) : stream_(io_), port_(port), source_(std::move(source)) {}

  // The status of the answer, 0 without one (the next call connects again).
  // `keep` false closes the connection after the answer.
  int request(const std::string& method, const std::string& target, const std::string& body, const std::string& token,
              std::string* answer = nullptr, std::string* retry_after = nullptr) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    using tcp = boost::asio::ip::tcp;
    beast::error_code ec;
    if (!connected_) {
      stream_.socket().close(ec);
      stream_.socket().open(tcp::v4(), ec);
      if (!source_.empty()) stream_.socket().bind(tcp::endpoint(boost::asio::ip::make_address(source_), 0), ec);
      if (ec) return 0;
      stream_.socket().connect(
          tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)), ec);
      if (ec) return 0;
      connected_ = true;
    }
    http::request<http::string_body> req;
    req.method_string(method);
    req.target(target);
    req.version(11);
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    req.set("X-Vornglade-Client-Version", "0.23.0");
    req.set("X-Vornglade-Protocol-Version", "3");
    req.set("X-Vornglade-Platform", "desktop");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    req.body() = body;
    req.prepare_payload();
    stream_.expires_after(std::chrono::seconds(10));
    http::write(stream_, req, ec);
    http::response<http::string_body> res;
    if (!ec) http::read(stream_, buffer_, res, ec);
    if (ec) {
      connected_ = false;
      return 0;
    }
    if (!res.keep_alive()) connected_ = false;
    if (answer) *answer = res.body();
    if (retry_after) *retry_after = std::string(res[http::field::retry_after]);
    return static_cast<int>(res.result_int());
  }

  void disconnect() {
    boost::beast::error_code ec;
    stream_.socket().close(ec);
    connected_ = false;
  }

 private:
  boost::asio::io_context io_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  int port_;
  std::string source_;
  bool connected_ = false;
};

inline std::string guest_key_for(int client, int n) {
  char buf[65];
  std::snprintf(buf, sizeof buf, "%08x%056x", client + 1, n + 1);
  return buf;
}

inline std::string guest_body_for(const std::string& key) {
  Record b = Record::object();
  b["device_id"] = "dev-" + key.substr(0, 8);
  b["guest_key"] = key;
  b["name"] = "Wanderer";
  return dump_record(b);
}

// A hostile client on one address: `threads` connections sending bogus
// sign-outs (a made-up token each time) as fast as they are answered, and
// opening a fresh connection whenever the service hangs up. With
// `guess_passwords` every other connection sends wrong-password sign-ins
// for `account` instead.
class HostileFlood {
 public:
  HostileFlood(int port, std::string source, int threads, bool guess_passwords = false,
               std::string account = "victim") {
    for (int t = 0; t < threads; ++t) {
      workers_.emplace_back([this, port, source, t, guess_passwords, account]() {
        LoopbackClient client(port, source);
        for (int n = 0; !stop_; ++n) {
          if (paused_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
          }
          int status = 0;
          if (guess_passwords && t % 2 == 1) {
            Record body = Record::object();
            body["device_id"] = "dev-guesser";
            body["username"] = account;
            body["password"] = "guess number " + std::to_string(t * 1'000'000 + n);
            status = client.request("POST", "/account/login", dump_record(body), "");
          } else {
            char token[44];
            std::snprintf(token, sizeof token, "%011d%032d", t, n);
            status = client.request("POST", "/account/logout", "{}", token);
          }
          sent_.fetch_add(1);
          if (status == 429) refused_.fetch_add(1);
          if (status == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
    }
  }
  ~HostileFlood() { stop(); }
  void stop() {
    stop_ = true;
    for (auto& w : workers_) w.join();
    workers_.clear();
  }
  // A paused flood sends nothing new (answers it waits for still come).
  void pause(bool paused) { paused_ = paused; }
  long sent() const { return sent_.load(); }
  long refused() const { return refused_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::atomic<long> sent_{0};
  std::atomic<long> refused_{0};
  std::vector<std::thread> workers_;
};

// The value below which `share` of the samples lie.
inline double percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1));
  return samples[at];
}

}  // namespace vg::test
