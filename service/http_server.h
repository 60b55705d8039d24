#pragma once
// The service's network side: Beast HTTP/1.1 with keep-alive, and the match
// WebSocket on "/match". Every request must arrive whole within fixed
// deadlines (a slow sender is cut off, not waited for), headers and bodies
// have size limits, and the number of open connections is bounded, in all
// and per client address (the address limits of the Api). A client over its
// share, or a full server, is answered 429 with a Retry-After and hung up on.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "service/api.h"
#include "service/fault_plan.h"

namespace vg::service {

class MatchHub;
class StaticFiles;

struct ServerLimits {
  std::size_t header_bytes = 8 * 1024;
  // From the first byte awaited to the last header line (covers keep-alive idling).
  std::chrono::milliseconds header_deadline{15'000};
  std::chrono::milliseconds body_deadline{10'000};
  std::chrono::milliseconds write_deadline{15'000};
  // How long a 429 waits before it is sent.
  std::chrono::milliseconds slow_down_hold{1'000};
  // In all; main sets it from the descriptor limit, well above any one
  // address's share.
  int max_connections = 4096;
  std::size_t socket_message_bytes = 4 * 1024 * 1024;
  // The browser build's page, served at this origin (--web); none when null.
  const StaticFiles* web_files = nullptr;
};

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& io, Api& api, FaultPlan& faults, ServerLimits limits = {});
  ~HttpServer();
  // Binds and starts accepting; false with `error` when the address cannot be used.
  bool listen(const std::string& address, unsigned short port, std::string& error);
  unsigned short port() const;
  void stop();
  // Granted match sockets go to the hub; without one only the test echo peer answers.
  void set_match_hub(MatchHub* hub) { match_hub_ = hub; }

 private:
  void accept();

  boost::asio::io_context& io_;
  Api& api_;
  FaultPlan& faults_;
  ServerLimits limits_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  std::shared_ptr<std::atomic<int>> connections_;
  MatchHub* match_hub_ = nullptr;
};

}  // namespace vg::service
