/*
 * Runs one player's WebSocket as a chain of asynchronous steps: run() starts the handshake,
 * on_accept() attaches the socket to the hub, then read() and on_read() take turns. Outgoing text
 * passes from send() through queue_ to write_next(), which keeps one write in flight. send() and
 * close() post to the stream's executor, so the queue and the closing flag change there whatever
 * thread calls. Pending handlers hold a shared_from_this() reference that keeps the object alive.
 */
#include "service/match_socket.h"

#include <boost/asio/post.hpp>
#include <chrono>

#include "service/match_hub.h"
#include "service/service_log.h"

namespace vg::service {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;

std::int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

MatchSocket::MatchSocket(beast::tcp_stream&& stream, MatchHub& hub, SocketGrant grant, MatchSocketLimits limits,
                         std::shared_ptr<void> slot)
    : ws_(std::move(stream)),
      hub_(hub),
      grant_(std::move(grant)),
      limits_(limits),
      slot_(std::move(slot)),
      tokens_(limits.burst_messages),
      refilled_us_(now_us()) {}

MatchSocket::~MatchSocket() = default;

void MatchSocket::run(beast::http::request<beast::http::string_body> request) {
  // The WebSocket stream runs its own timers, so the TCP stream's deadline is switched off; left
  // on, it could cut a working session.
  beast::get_lowest_layer(ws_).expires_never();
  // The server's suggested timeouts: a silent peer is pinged, and dropped
  // when it does not answer.
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& res) { res.set(beast::http::field::server, "vornglade-service"); }));
  ws_.read_message_max(limits_.message_bytes);
  ws_.async_accept(request, beast::bind_front_handler(&MatchSocket::on_accept, shared_from_this()));
}

void MatchSocket::on_accept(beast::error_code ec) {
  if (ec) return;
  // Set before attach(): write_next() does nothing without it, and finish() detaches from the hub
  // only when it is set.
  open_ = true;
  // The log names the lobby, never the socket's token.
  log_line("match socket opened for lobby " + grant_.lobby_id);
  hub_.attach(shared_from_this());
  read();
  write_next();
}

void MatchSocket::read() {
  if (finished_ || closing_) return;
  ws_.async_read(buffer_, beast::bind_front_handler(&MatchSocket::on_read, shared_from_this()));
}

bool MatchSocket::take_token() {
  const std::int64_t now = now_us();
  // Refills by elapsed time, capped at the burst. At 120 a second, 5 ms after the bucket ran empty
  // it holds 0.6, so the message is refused and the 0.6 stays for the next one.
  tokens_ = std::min(limits_.burst_messages,
                     tokens_ + static_cast<double>(now - refilled_us_) * 1e-6 * limits_.messages_per_second);
  refilled_us_ = now;
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  return true;
}

void MatchSocket::on_read(beast::error_code ec, std::size_t) {
  if (ec) return finish();
  if (!ws_.got_text()) {
    // Only text frames carry messages.
    buffer_.consume(buffer_.size());
    return read();
  }
  if (!take_token()) {
    buffer_.consume(buffer_.size());
    throttled_.fetch_add(1);
    hub_.count_throttled();
    // However fast we read, a sender that keeps passing the rate is closed.
    const std::int64_t now = now_us();
    // The window is fixed, not sliding: the first throttled message past its end opens a new one
    // and the count starts over. By default the 240th strike within 10 seconds closes the socket.
    if (now - strike_window_us_ > static_cast<std::int64_t>(limits_.strike_window_seconds * 1e6)) {
      strike_window_us_ = now;
      strikes_ = 0;
    }
    if (++strikes_ >= limits_.strikes_before_close) {
      log_line("match socket in lobby " + grant_.lobby_id + " closed: too many messages");
      // close() only posts, so closing_ is not set yet; returning without read() is what ends the
      // reading here.
      close(kCloseTooFast, kCloseTooFastReason);
      return;
    }
    return read();
  }
  const std::string text = beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  hub_.message(shared_from_this(), text);
  read();
}

void MatchSocket::send(std::string text) {
  net::post(ws_.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
    if (self->finished_ || self->closing_) return;
    // The message being written still counts, since it leaves the queue on completion. With
    // 1,048,000 bytes queued under the default limit, 576 more fit and 577 are dropped.
    if (self->queue_.size() >= self->limits_.queue_messages ||
        self->queued_bytes_ + text.size() > self->limits_.queue_bytes) {
      self->dropped_.fetch_add(1);
      self->hub_.count_dropped();
      return;
    }
    self->queued_bytes_ += text.size();
    self->queue_.push_back(std::move(text));
    self->write_next();
  });
}

void MatchSocket::close(int code, std::string reason) {
  net::post(ws_.get_executor(), [self = shared_from_this(), code, reason = std::move(reason)]() mutable {
    if (self->finished_ || self->closing_) return;
    self->closing_ = true;
    self->close_code_ = code;
    self->close_reason_ = std::move(reason);
    self->write_next();
  });
}

void MatchSocket::write_next() {
  if (!open_ || writing_ || finished_) return;
  if (queue_.empty()) {
    if (!closing_) return;
    writing_ = true;
    websocket::close_reason why(static_cast<std::uint16_t>(close_code_));
    why.reason = close_reason_;
    ws_.async_close(why, [self = shared_from_this()](beast::error_code) {
      self->writing_ = false;
      self->finish();
    });
    return;
  }
  writing_ = true;
  ws_.text(true);
  // The buffer points into queue_.front(), so that string must stay put until the handler runs;
  // push_back on a deque does not move it.
  ws_.async_write(net::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->writing_ = false;
    self->queued_bytes_ -= std::min(self->queued_bytes_, self->queue_.front().size());
    self->queue_.pop_front();
    if (ec) return self->finish();
    self->write_next();
  });
}

void MatchSocket::finish() {
  if (finished_) return;
  finished_ = true;
  if (open_) hub_.detach(this);
  if (!writing_) {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }
}

}  // namespace vg::service
