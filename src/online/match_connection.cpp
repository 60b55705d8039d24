/*
 * Holds one current transport: open() creates it, poll() advances it, read() hands its frames to
 * the caller and send() writes encoded records to it. close() moves it aside, after which the
 * state is idle and both read() and send() do nothing. read() does not poll by itself.
 */
#include "online/match_connection.h"

namespace vg {

const char* match_socket_state_name(MatchSocketState state) {
  switch (state) {
    case MatchSocketState::idle: return "idle";
    case MatchSocketState::connecting: return "connecting";
    case MatchSocketState::open: return "open";
    case MatchSocketState::closing: return "closing";
    case MatchSocketState::closed: return "closed";
  }
  return "idle";
}

namespace {

MatchSocketState from_ws(WsState state) {
  switch (state) {
    case WsState::Connecting: return MatchSocketState::connecting;
    case WsState::Open: return MatchSocketState::open;
    case WsState::Closing: return MatchSocketState::closing;
    case WsState::Closed: return MatchSocketState::closed;
  }
  return MatchSocketState::closed;
}

}  // namespace

MatchConnection::MatchConnection(Factory factory) : factory_(std::move(factory)) {}

bool MatchConnection::open(const std::string& url) {
  WsClient::Options options;
  options.inbound_limit = INBOUND_BUFFER_BYTES;
  options.outbound_limit = OUTBOUND_BUFFER_BYTES;
  options.ping_interval_seconds = PING_INTERVAL_SECONDS;
  retired_.reset();
  transport_ = factory_ ? factory_(options) : std::make_unique<WsClient>(options);
  if (!transport_) return false;
  if (!transport_->connect(url)) {
    // A refused attempt leaves no transport behind, so state() says idle and has_transport() is
    // false.
    transport_.reset();
    return false;
  }
  return true;
}

MatchSocketState MatchConnection::poll() {
  if (!transport_) return MatchSocketState::idle;
  transport_->poll();
  return from_ws(transport_->state());
}

MatchSocketState MatchConnection::state() const {
  return transport_ ? from_ws(transport_->state()) : MatchSocketState::idle;
}

int MatchConnection::read(int max_packets, std::int64_t budget_usec, const Clock& clock,
                          const std::function<void(std::string_view)>& handle) {
  if (!transport_) return 0;
  const std::int64_t started = clock.monotonic_us();
  int handled = 0;
  // transport_ is tested again on each round because the handler may call close(), which empties
  // it in the middle of the loop.
  while (handled < max_packets && transport_ && transport_->available_packet_count() > 0) {
    auto packet = transport_->next_packet();
    if (!packet) break;
    ++handled;
    handle(*packet);
    // The time is checked after a message, never during one: with a budget of 2000 and messages of
    // 900 each, three are handled.
    if (clock.monotonic_us() - started >= budget_usec) break;
  }
  return handled;
}

bool MatchConnection::send(const Record& message) {
  // A message refused here is not counted; dropped_outbound_ covers only those an open transport
  // turned down.
  if (!transport_ || transport_->state() != WsState::Open) return false;
  if (!transport_->send_text(dump_record(message))) {
    ++dropped_outbound_;
    return false;
  }
  ++sent_;
  return true;
}

void MatchConnection::close(int code, const std::string& reason) {
  // A second close() stops here, so it cannot replace the retired transport with null.
  if (!transport_) return;
  transport_->close(code, reason);
  // Kept until the next attempt so that its closing handshake can finish.
  retired_ = std::move(transport_);
}

}  // namespace vg
