/*
 * Runs a WebSocket connection on the network worker thread while the game polls it from its own
 * side. connect() checks the address and headers, builds a WsOperation and posts its start; after
 * that WsClient reaches the operation only through post_to(). The two sides meet in Shared, whose
 * mutex covers the received packets, byte counts and close result. poll() copies these out, so the
 * client's state is as fresh as the last poll(). The operation resolves, connects, does the TLS
 * handshake if needed and the WebSocket handshake, then reads and writes until a first final
 * outcome sets finished_.
 */
#include "platform/net/ws_client.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

#include "platform/net/net_worker.h"
#include "platform/net/url.h"

namespace vg {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

const char* ws_state_name(WsState state) {
  switch (state) {
    case WsState::Connecting: return "connecting";
    case WsState::Open: return "open";
    case WsState::Closing: return "closing";
    case WsState::Closed: return "closed";
  }
  return "closed";
}

namespace {

// Hides the stream type, so WsClient treats plain and TLS connections alike. These methods run on
// the worker thread, which is why the operation's own fields need no lock.
class WsOperationBase : public std::enable_shared_from_this<WsOperationBase> {
 public:
  virtual ~WsOperationBase() = default;
  virtual void start() = 0;
  virtual void send(std::string text) = 0;
  virtual void begin_close(int code, std::string reason) = 0;
  virtual void resume_reading() = 0;
  virtual void abort() = 0;
};

// Zero, negative, infinite and NaN values take the fallback, and the cap of one day keeps the cast
// in range: 2.5 gives 2500 ms.
std::chrono::milliseconds to_ms(double seconds, double fallback) {
  if (!std::isfinite(seconds) || seconds <= 0) seconds = fallback;
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(seconds, 86400.0) * 1000.0));
}

}  // namespace

// Each connect() makes a new one, so late results of an earlier operation can't reach the new
// connection. The operation owns Shared and Shared points back weakly; two strong pointers would
// keep both alive forever. The worker never writes Closing here: that state is known to WsClient
// alone.
struct WsClient::Shared {
  std::mutex mutex;
  WsState state = WsState::Connecting;
  std::deque<std::string> inbound;  // received, not yet polled
  // Falls in next_packet(), not in poll(), so packets that wait in the client still hold back the
  // reader.
  std::size_t unread_bytes = 0;     // received, not yet taken by the game
  // The game side's view of reading_paused_. Whoever clears it must also post resume_reading(), or
  // reading never starts again.
  bool read_paused = false;
  std::size_t outbound_bytes = 0;   // queued, not yet written
  int close_code = -1;
  std::string close_reason;
  std::string error;
  std::weak_ptr<WsOperationBase> op;
};

namespace {

// Handlers capture self, so the operation lives while one is pending, even after the client is
// gone. Cancelled work still calls its handler, so handlers must check finished_ before they go
// on.
template <class NextLayer>
class WsOperation final : public WsOperationBase {
 public:
  static constexpr bool kTls = !std::is_same_v<NextLayer, beast::tcp_stream>;

  template <class... Args>
  WsOperation(asio::io_context& io, ParsedUrl url, std::vector<std::string> headers, WsClient::Options options,
              std::shared_ptr<WsClient::Shared> shared, std::shared_ptr<asio::ssl::context> tls, Args&&... args)
      : resolver_(io),
        ws_(std::forward<Args>(args)...),
        deadline_(io),
        ping_timer_(io),
        url_(std::move(url)),
        headers_(std::move(headers)),
        options_(options),
        shared_(std::move(shared)),
        tls_(std::move(tls)) {}

  void start() override {
    auto self = shared_from_this();
    // One deadline covers name lookup, connecting and both handshakes together.
    deadline_.expires_after(to_ms(options_.open_timeout_seconds, WsClient::OPEN_TIMEOUT_SECONDS));
    deadline_.async_wait([this, self](boost::system::error_code ec) {
      // The open_ test covers a timer that had already expired when the handshake cancelled it.
      if (!ec && !open_) finish("the connection did not open within the time limit");
    });
    resolver_.async_resolve(url_.host, std::to_string(url_.port),
                            [this, self](boost::system::error_code ec, tcp::resolver::results_type results) {
                              if (finished_) return;
                              if (ec) return finish("the service's name could not be resolved");
                              std::vector<tcp::endpoint> endpoints;
                              for (const auto& entry : results) {
                                // connect() judged only the host's text. "localhost" could still
                                // resolve to another machine, so a plain connection also drops
                                // each resolved address that isn't loopback.
                                if (!kTls && !entry.endpoint().address().is_loopback()) continue;
                                endpoints.push_back(entry.endpoint());
                              }
                              if (endpoints.empty()) return finish("no allowed address for the service");
                              beast::get_lowest_layer(ws_).async_connect(
                                  endpoints, [this, self](boost::system::error_code ec2, const tcp::endpoint&) {
                                    on_connect(ec2);
                                  });
                            });
  }

  void send(std::string text) override {
    if (finished_ || closing_) {
      // send_text() has already counted these bytes. Dropping the message without giving them back
      // would shrink the room for later ones.
      release_outbound(text.size());
      return;
    }
    queue_.push_back(Entry{Entry::Text, std::move(text), 0, {}});
    pump();
  }

  void begin_close(int code, std::string reason) override {
    if (finished_ || closing_) return;
    closing_ = true;
    // Unsent messages are dropped: nothing is written after the close frame.
    std::size_t dropped = 0;
    for (auto it = queue_.begin(); it != queue_.end();) {
      // Queued pings may stay. A text already being written is in in_flight_, not in queue_, so it
      // finishes before the close frame goes out.
      if (it->kind == Entry::Text) {
        dropped += it->text.size();
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
    release_outbound(dropped);
    queue_.push_back(Entry{Entry::Close, {}, code, std::move(reason)});
    auto self = shared_from_this();
    // The timer is free for reuse, as the finished handshake cancelled the opening deadline.
    deadline_.expires_after(std::chrono::seconds(5));
    deadline_.async_wait([this, self](boost::system::error_code ec) {
      if (!ec) finish("the other side did not answer the close");
    });
    pump();
  }

  void resume_reading() override {
    // A resume without a pause would start a second async_read, and the stream allows only one at
    // a time.
    if (finished_ || !reading_paused_) return;
    reading_paused_ = false;
    read();
  }

  // Drops the connection without a close frame. Setting finished_ first makes the handlers woken
  // by shut() return without reporting anything.
  void abort() override {
    if (finished_) return;
    finished_ = true;
    shut();
    set_closed(-1, {}, "closed by the game");
  }

 private:
  struct Entry {
    enum Kind { Text, Ping, Close } kind;
    std::string text;
    int code;
    std::string reason;
  };

  void on_connect(boost::system::error_code ec) {
    if (finished_) return;
    if (ec) return finish("the service refused the connection");
    auto self = shared_from_this();
    if constexpr (kTls) {
      auto& tls_stream = ws_.next_layer();
      boost::system::error_code probe;
      asio::ip::make_address(url_.host, probe);
      // An error from make_address() means the host is a name. Server name indication is sent for
      // names only, not for IP literals.
      if (probe) SSL_set_tlsext_host_name(tls_stream.native_handle(), url_.host.c_str());
      tls_stream.set_verify_mode(asio::ssl::verify_peer);
      // verify_peer checks the certificate chain; this callback adds the check that the
      // certificate belongs to this host.
      tls_stream.set_verify_callback(asio::ssl::host_name_verification(url_.host));
      tls_stream.async_handshake(asio::ssl::stream_base::client, [this, self](boost::system::error_code ec2) {
        if (finished_) return;
        if (ec2) return finish("the service's certificate could not be verified");
        handshake();
      });
    } else {
      handshake();
    }
  }

  void handshake() {
    auto self = shared_from_this();
    std::vector<std::string> headers = headers_;
    ws_.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
      req.set(beast::http::field::user_agent, "vornglade");
      // connect() has checked that each line has a colon. "X-Id:  7" gives the name "X-Id" and the
      // value "7". set() replaces a field of the same name, so the last of two equal names counts,
      // and a User-Agent line replaces the one above.
      for (const auto& line : headers) {
        const std::size_t colon = line.find(':');
        std::string_view value(line);
        value.remove_prefix(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        req.set(beast::string_view(line.data(), colon), beast::string_view(value.data(), value.size()));
      }
    }));
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = to_ms(options_.open_timeout_seconds, WsClient::OPEN_TIMEOUT_SECONDS);
    // A silent peer is given up after three missed pings (never sooner than 30 s).
    timeouts.idle_timeout = std::max<std::chrono::milliseconds>(
        std::chrono::seconds(30), 3 * to_ms(options_.ping_interval_seconds, WsClient::DEFAULT_PING_INTERVAL_SECONDS));
    // arm_ping() sends the pings itself. An interval of 5 s gives an idle limit of 30 s, one of 20
    // s gives 60 s.
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    // Bounds a single message; read() bounds the sum of those waiting.
    ws_.read_message_max(options_.inbound_limit);
    ws_.async_handshake(url_.host_header(), url_.target, [this, self](boost::system::error_code ec) {
      if (finished_) return;
      if (ec) return finish("the service refused the match connection");
      open_ = true;
      deadline_.cancel();
      {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // close() may have set Closed while the handshake was finishing, and that must not turn
        // back into Open.
        if (shared_->state == WsState::Connecting) shared_->state = WsState::Open;
      }
      arm_ping();
      read();
      pump();
    });
  }

  void arm_ping() {
    auto self = shared_from_this();
    ping_timer_.expires_after(to_ms(options_.ping_interval_seconds, WsClient::DEFAULT_PING_INTERVAL_SECONDS));
    ping_timer_.async_wait([this, self](boost::system::error_code ec) {
      // Cancelling the timer gives an error here, which ends the chain of pings.
      if (ec || finished_ || closing_) return;
      queue_.push_back(Entry{Entry::Ping, {}, 0, {}});
      pump();
      arm_ping();
    });
  }

  // Starts one read, whose handler calls read() again. The limit is tested before a read, not
  // after, so the total can pass it by one message: with a limit of 100 and 99 bytes unread, a
  // message of 100 still comes in, and reading pauses at 199.
  void read() {
    if (finished_) return;
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      if (shared_->unread_bytes >= options_.inbound_limit) {
        shared_->read_paused = true;
        // Set on the worker thread before any posted resume_reading() can run there, so a resume
        // asked for right after the unlock isn't lost.
        reading_paused_ = true;
        return;
      }
    }
    auto self = shared_from_this();
    ws_.async_read(buffer_, [this, self](boost::system::error_code ec, std::size_t) {
      if (finished_) return;
      // While our own close runs, its completion reports the outcome.
      if (ec && closing_) return;
      // The other side closed first; its code and reason are passed on, with no error text.
      if (ec == websocket::error::closed) {
        const auto& why = ws_.reason();
        finished_ = true;
        shut();
        set_closed(static_cast<int>(why.code), std::string(why.reason.data(), why.reason.size()), {});
        return;
      }
      if (ec == websocket::error::message_too_big) {
        finished_ = true;
        shut();
        set_closed(WsClient::CODE_TOO_BIG, "message too big", "a message passed the inbound limit");
        return;
      }
      if (ec) return finish(closing_ ? "the connection broke while closing" : "the connection broke");
      std::string text = beast::buffers_to_string(buffer_.data());
      // The buffer keeps bytes until they are consumed; otherwise the next message would be
      // appended to this one.
      buffer_.consume(buffer_.size());
      {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->unread_bytes += text.size();
        shared_->inbound.push_back(std::move(text));
      }
      read();
    });
  }

  // Writes one queue entry at a time and is called again by its own completion. Calls that come
  // too early, during a write or before the handshake, do nothing; the entry waits in queue_ for
  // the next call.
  void pump() {
    if (finished_ || in_flight_ || queue_.empty() || !open_) return;
    in_flight_ = std::move(queue_.front());
    queue_.pop_front();
    auto self = shared_from_this();
    auto done = [this, self](boost::system::error_code ec) {
      // Taken out before the reset, as its size, code and reason are needed below, and in_flight_
      // must be empty for the next pump().
      Entry sent = std::move(*in_flight_);
      in_flight_.reset();
      if (sent.kind == Entry::Text) release_outbound(sent.text.size());
      if (finished_) return;
      if (ec) return finish("the connection broke while sending");
      if (sent.kind == Entry::Close) {
        // The closing handshake is complete: the other side's code, else ours.
        const auto& why = ws_.reason();
        finished_ = true;
        shut();
        // A close frame may carry no code, which the stream reports as none.
        if (why.code != websocket::close_code::none)
          set_closed(static_cast<int>(why.code), std::string(why.reason.data(), why.reason.size()), {});
        else
          set_closed(sent.code, sent.reason, {});
        return;
      }
      pump();
    };
    // asio::buffer() only points at the text, so the entry must stay in in_flight_ until the write
    // completes.
    Entry& entry = *in_flight_;
    switch (entry.kind) {
      case Entry::Text:
        ws_.text(true);
        ws_.async_write(asio::buffer(entry.text), [done](boost::system::error_code ec, std::size_t) { done(ec); });
        break;
      case Entry::Ping:
        ws_.async_ping({}, [done](boost::system::error_code ec) { done(ec); });
        break;
      case Entry::Close: {
        // close() has kept the code within 1000 to 4999, so it fits 16 bits, and the reason within
        // the 123 bytes that close_reason can hold.
        websocket::close_reason why(static_cast<std::uint16_t>(entry.code));
        why.reason = entry.reason;
        ws_.async_close(why, [done](boost::system::error_code ec) { done(ec); });
        break;
      }
    }
  }

  void release_outbound(std::size_t bytes) {
    if (bytes == 0) return;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Clamped because set_closed() may have zeroed the count while a write was still pending; a
    // plain subtraction would wrap round.
    shared_->outbound_bytes -= std::min(bytes, shared_->outbound_bytes);
  }

  // The first outcome wins: a later failure, such as one caused by closing the socket, doesn't
  // replace the reported reason.
  void finish(const char* why) {
    if (finished_) return;
    finished_ = true;
    shut();
    set_closed(-1, {}, why);
  }

  // Callers set finished_ first, so this runs once per operation. The inbound queue is left alone,
  // so poll() still delivers messages that came before the end.
  void set_closed(int code, std::string reason, std::string error) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->state = WsState::Closed;
    shared_->close_code = code;
    shared_->close_reason = std::move(reason);
    shared_->error = std::move(error);
    shared_->outbound_bytes = 0;
  }

  // Closing the socket makes pending reads and writes complete with an error. Their handlers run
  // later, find finished_ set, return and let go of self.
  void shut() {
    boost::system::error_code ignored;
    deadline_.cancel();
    ping_timer_.cancel();
    resolver_.cancel();
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  tcp::resolver resolver_;
  websocket::stream<NextLayer> ws_;
  asio::steady_timer deadline_;
  asio::steady_timer ping_timer_;
  ParsedUrl url_;
  std::vector<std::string> headers_;
  WsClient::Options options_;
  std::shared_ptr<WsClient::Shared> shared_;
  // Keeps the TLS context beyond connect(); null for a plain connection.
  std::shared_ptr<asio::ssl::context> tls_;
  beast::flat_buffer buffer_;
  std::deque<Entry> queue_;
  std::optional<Entry> in_flight_;
  bool open_ = false;
  bool closing_ = false;
  bool finished_ = false;
  bool reading_paused_ = false;
};

// The name must be non-empty and made of letters, digits, "-" or "_", so ": 1" and "X A: 1" are
// refused. The value may be empty but holds no line break, so a line can't smuggle in a second
// header.
bool valid_header_line(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
  }
  return safe_header_text(std::string_view(line).substr(colon + 1));
}

// Runs fn on the worker thread, never inside the caller. The captured op keeps the operation alive
// until then; if it has already ended, fn is dropped.
template <class F>
void post_to(const std::shared_ptr<WsClient::Shared>& shared, F&& fn) {
  if (!shared) return;
  std::shared_ptr<WsOperationBase> op = shared->op.lock();
  if (!op) return;
  asio::post(net_detail::NetWorker::instance().io(), [op, fn = std::forward<F>(fn)]() mutable { fn(*op); });
}

}  // namespace

WsClient::WsClient() : WsClient(Options{}) {}
WsClient::WsClient(Options options) : options_(options) {}

WsClient::~WsClient() {
  // Doesn't wait for the worker. The operation may outlive the client, as it uses Shared and its
  // own copies, never the client itself.
  post_to(shared_, [](WsOperationBase& op) { op.abort(); });
}

bool WsClient::connect(const std::string& url, const std::vector<std::string>& headers) {
  start_error_.clear();
  // Refusals return before anything but start_error_ changes, so the packets and close result of
  // the last connection stay readable.
  if (state_ == WsState::Connecting || state_ == WsState::Open || state_ == WsState::Closing) {
    start_error_ = "a connection is already under way";
    return false;
  }
  std::string why;
  auto parsed = parse_allowed_url(url, &why);
  if (!parsed || (parsed->scheme != "ws" && parsed->scheme != "wss")) {
    start_error_ = parsed ? "not a WebSocket address" : why;
    return false;
  }
  for (const auto& line : headers) {
    if (!valid_header_line(line)) {
      start_error_ = "a header holds characters that are not allowed";
      return false;
    }
  }
  auto& io = net_detail::NetWorker::instance().io();
  auto shared = std::make_shared<Shared>();
  std::shared_ptr<WsOperationBase> op;
  if (parsed->secure()) {
    std::string tls_error;
    auto tls = net_detail::make_tls_context(authorities_, &tls_error);
    op = std::make_shared<WsOperation<beast::ssl_stream<beast::tcp_stream>>>(io, *parsed, headers, options_, shared, tls,
                                                                            io, *tls);
  } else {
    op = std::make_shared<WsOperation<beast::tcp_stream>>(io, *parsed, headers, options_, shared, nullptr, io);
  }
  // Must be set before connect() returns, since post_to() finds the operation through it.
  shared->op = op;
  shared_ = shared;
  packets_.clear();
  close_code_ = -1;
  close_reason_.clear();
  error_.clear();
  state_ = WsState::Connecting;
  // The posted handler holds the operation until start() runs; from there its own pending handlers
  // do.
  asio::post(io, [op] { op->start(); });
  return true;
}

void WsClient::poll() {
  if (!shared_) return;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  // Packets are moved whatever the state is, so those received just before a close can still be
  // read after it.
  while (!shared_->inbound.empty()) {
    packets_.push_back(std::move(shared_->inbound.front()));
    shared_->inbound.pop_front();
  }
  // Our own close stays "closing" until the worker has finished it.
  if (!(state_ == WsState::Closing && shared_->state == WsState::Open)) state_ = shared_->state;
  if (state_ == WsState::Closed) {
    close_code_ = shared_->close_code;
    close_reason_ = shared_->close_reason;
    error_ = shared_->error;
  }
}

// Works after the connection has closed too, until the packets run out. With a limit of 100 and
// 120 bytes unread, taking 15 leaves 105 and reading stays paused; taking 10 more leaves 95 and
// resumes it.
std::optional<std::string> WsClient::next_packet() {
  if (packets_.empty()) return std::nullopt;
  std::string text = std::move(packets_.front());
  packets_.pop_front();
  if (shared_) {
    bool resume = false;
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->unread_bytes -= std::min(text.size(), shared_->unread_bytes);
      if (shared_->read_paused && shared_->unread_bytes < options_.inbound_limit) {
        // Cleared under the lock, so one pause leads to one resume however many packets are taken
        // afterwards.
        shared_->read_paused = false;
        resume = true;
      }
    }
    if (resume) post_to(shared_, [](WsOperationBase& op) { op.resume_reading(); });
  }
  return text;
}

bool WsClient::send_text(std::string text) {
  if (state_ != WsState::Open || !shared_) return false;
  if (text.size() > options_.outbound_limit) return false;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // state_ is from the last poll(); the worker may have closed the connection since.
    if (shared_->state != WsState::Open) return false;
    // Counts text that is queued or being written. With a limit of 1000 and 700 bytes waiting, 300
    // more are accepted and 301 are refused. The bytes are reserved here, before the post, so
    // several sends in one frame can't pass the limit together.
    if (shared_->outbound_bytes + text.size() > options_.outbound_limit) return false;
    shared_->outbound_bytes += text.size();
  }
  post_to(shared_, [text = std::move(text)](WsOperationBase& op) mutable { op.send(std::move(text)); });
  return true;
}

void WsClient::close(int code, std::string reason) {
  if (!shared_ || state_ == WsState::Closed || state_ == WsState::Closing) return;
  if (state_ == WsState::Connecting) {
    // Nothing to hand over yet: drop the attempt.
    post_to(shared_, [](WsOperationBase& op) { op.abort(); });
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Without this the next poll() could bring back Connecting or Open before the worker has run
    // abort().
    shared_->state = WsState::Closed;
    state_ = WsState::Closed;
    return;
  }
  // A code outside the range is replaced, not refused, so the close goes ahead.
  if (code < 1000 || code > 4999) code = CODE_NORMAL;
  // A close frame carries at most 125 bytes, and two of them hold the code.
  if (reason.size() > 123) reason.resize(123);
  // Set at once, so send_text() refuses from here on, although the worker starts the close later.
  state_ = WsState::Closing;
  post_to(shared_, [code, reason = std::move(reason)](WsOperationBase& op) mutable {
    op.begin_close(code, std::move(reason));
  });
}

bool WsClient::add_trusted_authority(const std::string& pem) {
  if (!net_detail::valid_authority_pem(pem)) return false;
  // Read when connect() builds its TLS context, so it counts from the next connect() and not for a
  // connection already under way.
  authorities_.push_back(pem);
  return true;
}

}  // namespace vg
