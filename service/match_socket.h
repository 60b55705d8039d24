#pragma once
// One player's match socket on the service: the WebSocket session after the
// upgrade was granted. It reads one message at a time and hands it to the
// match hub, and writes what the hub sends through a bounded queue: when the
// queue is full (a player who stopped reading), a message is dropped and
// counted, never queued without end.
//
// A player who sends faster than any game does is throttled (the excess is
// dropped) and, when it keeps on, closed with code 1008 and a reason.
#include <atomic>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "service/lobby_events.h"

namespace vg::service {

class MatchHub;

struct MatchSocketLimits {
  std::size_t message_bytes = 256 * 1024;   // largest message a player may send
  std::size_t queue_bytes = 1024 * 1024;    // unsent bytes kept per socket
  std::size_t queue_messages = 2048;        // unsent messages kept per socket
  double messages_per_second = 120.0;       // sustained rate a player may send
  double burst_messages = 240.0;            // and the burst above it
  int strikes_before_close = 240;           // throttled messages within a window before the close
  double strike_window_seconds = 10.0;
};

inline constexpr int kCloseTooFast = 1008;
inline constexpr const char* kCloseTooFastReason = "Too many messages";
inline constexpr int kCloseReplaced = 4001;
inline constexpr const char* kCloseReplacedReason = "Opened again elsewhere";
inline constexpr int kCloseSeatGone = 4003;
inline constexpr const char* kCloseSeatGoneReason = "Seat given up";
inline constexpr const char* kCloseLeftReason = "Left the lobby";

class MatchSocket : public std::enable_shared_from_this<MatchSocket> {
 public:
  using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

  MatchSocket(boost::beast::tcp_stream&& stream, MatchHub& hub, SocketGrant grant, MatchSocketLimits limits,
              std::shared_ptr<void> slot);
  ~MatchSocket();

  // Completes the upgrade and starts reading.
  void run(boost::beast::http::request<boost::beast::http::string_body> request);

  // Thread-safe: queue a text message, or drop and count it when the queue is full.
  void send(std::string text);
  // Thread-safe: closes after what is queued is written.
  void close(int code, std::string reason);

  const SocketGrant& grant() const { return grant_; }
  std::int64_t dropped() const { return dropped_.load(); }
  std::int64_t throttled() const { return throttled_.load(); }

 private:
  void on_accept(boost::beast::error_code ec);
  void read();
  void on_read(boost::beast::error_code ec, std::size_t bytes);
  void write_next();
  void finish();
  bool take_token();

  Stream ws_;
  MatchHub& hub_;
  SocketGrant grant_;
  MatchSocketLimits limits_;
  std::shared_ptr<void> slot_;
  boost::beast::flat_buffer buffer_;
  // Strand-only state.
  std::deque<std::string> queue_;
  std::size_t queued_bytes_ = 0;
  bool writing_ = false;
  bool open_ = false;
  bool closing_ = false;
  bool finished_ = false;
  int close_code_ = 1000;
  std::string close_reason_;
  double tokens_ = 0;
  std::int64_t refilled_us_ = 0;
  int strikes_ = 0;
  std::int64_t strike_window_us_ = 0;
  std::atomic<std::int64_t> dropped_{0};
  std::atomic<std::int64_t> throttled_{0};
};

}  // namespace vg::service
