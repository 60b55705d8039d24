#pragma once
// The match socket's connection: one WebSocket to the service per lobby,
// with the socket settings (inbound 4 MiB, outbound 256 KiB, a ping every
// 15 s), a fresh transport for every attempt, JSON text frames in both
// directions, and a bounded read per frame. OnlineClient decides what the
// messages mean; this class only moves them.
//
// Nothing is queued for later: a message sent while the socket is not open
// is lost, and one that would pass the outbound buffer is dropped and
// counted. The address holds the socket token and is never logged.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/net/ws_client.h"

namespace vg {

enum class MatchSocketState { idle, connecting, open, closing, closed };
const char* match_socket_state_name(MatchSocketState state);

class MatchConnection {
 public:
  static constexpr std::size_t INBOUND_BUFFER_BYTES = 4u * 1024u * 1024u;
  static constexpr std::size_t OUTBOUND_BUFFER_BYTES = 256u * 1024u;
  static constexpr double PING_INTERVAL_SECONDS = 15.0;

  using Factory = std::function<std::unique_ptr<WsTransport>(const WsClient::Options&)>;

  // `factory` null: the real WebSocket client.
  explicit MatchConnection(Factory factory = nullptr);

  // Drops the previous transport and starts a new attempt; false when the
  // transport refused at once.
  bool open(const std::string& url);
  // Polls the transport and gives its state.
  MatchSocketState poll();
  MatchSocketState state() const;
  bool has_transport() const { return transport_ != nullptr; }

  // Reads waiting frames into `handle` until `max_packets` are done or
  // `budget_usec` has passed after a message; at least one waiting frame is
  // handled. Returns the number handled.
  int read(int max_packets, std::int64_t budget_usec, const Clock& clock,
           const std::function<void(std::string_view)>& handle);

  // Encodes and sends one message; false when not open, or dropped because
  // the outbound buffer is full (counted).
  bool send(const Record& message);
  // Starts the closing handshake and forgets the transport: nothing more is read.
  void close(int code, const std::string& reason);

  std::int64_t dropped_outbound() const { return dropped_outbound_; }
  std::int64_t sent() const { return sent_; }
  WsTransport* transport() { return transport_.get(); }

 private:
  Factory factory_;
  std::unique_ptr<WsTransport> transport_;
  std::unique_ptr<WsTransport> retired_;
  std::int64_t dropped_outbound_ = 0;
  std::int64_t sent_ = 0;
};

}  // namespace vg
