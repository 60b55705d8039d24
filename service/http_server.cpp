/*
 * Accepts TCP connections and serves HTTP on them until they close or become web sockets.
 * HttpServer gives each connection its own strand and a ConnectionSlot, then starts an
 * HttpSession, which reads a header, reads the body, asks the Api and writes the answer before it
 * reads the next request. Limits, faults from the FaultPlan and static files can each answer in
 * place of the Api. An upgrade moves the stream and the slot into a socket session, so the
 * connection keeps its place in the counts. Each pending operation holds a shared pointer to its
 * session, which ends when no operation is left.
 */
#include "service/http_server.h"
#include "service/static_files.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <array>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "service/match_hub.h"
#include "service/match_socket.h"
#include "service/service_node.h"
#include "service/service_log.h"

namespace vg::service {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr const char* kServerName = "vornglade-service";

// Holds one place among the open connections while it lives, and one among
// its address's when it got one.
class ConnectionSlot {
 public:
  // The total is raised even for a connection that is being refused. counted says whether the
  // address's own place was really taken.
  ConnectionSlot(std::shared_ptr<std::atomic<int>> count, AddressLimits& limits, std::string address, bool counted)
      : count_(std::move(count)), limits_(limits), address_(std::move(address)), counted_(counted) {
    count_->fetch_add(1);
  }
  ~ConnectionSlot() {
    count_->fetch_sub(1);
    // Giving back a place that open_connection did not grant would lower the count of the
    // address's other connections.
    if (counted_) limits_.close_connection(address_);
  }
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;
  const std::string& address() const { return address_; }

 private:
  std::shared_ptr<std::atomic<int>> count_;
  AddressLimits& limits_;
  std::string address_;
  bool counted_;
};

// Why a connection is refused as soon as it is accepted.
enum class Refusal { none, address_full, server_full };

double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The match socket. Only a test service accepts one for now, as an echo
// peer: every message comes back as it was sent (text as text, binary as
// binary), and the text "close:CODE:REASON" makes the service close the
// socket with that code and reason.
class SocketSession : public std::enable_shared_from_this<SocketSession> {
 public:
  SocketSession(beast::tcp_stream&& stream, std::size_t message_limit, std::unique_ptr<ConnectionSlot> slot)
      : ws_(std::move(stream)), message_limit_(message_limit), slot_(std::move(slot)) {}

  void run(http::request<http::string_body> request) {
    // The websocket stream has its own timeouts, set on the next line; the deadline left over from
    // the HTTP read would otherwise still run against the socket.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, kServerName); }));
    ws_.read_message_max(message_limit_);
    // The upgrade request was already read by HttpSession, so the handshake is answered from it
    // instead of being read from the socket.
    ws_.async_accept(request, beast::bind_front_handler(&SocketSession::on_accept, shared_from_this()));
  }

 private:
  void on_accept(beast::error_code ec) {
    if (ec) return;
    log_line("match socket opened");
    read();
  }
  void read() { ws_.async_read(buffer_, beast::bind_front_handler(&SocketSession::on_read, shared_from_this())); }
  void on_read(beast::error_code ec, std::size_t) {
    if (ec) {
      log_line("match socket closed");
      return;
    }
    const std::string text = beast::buffers_to_string(buffer_.data());
    // async_read appends to the buffer, so what was read must be dropped or the next message would
    // begin with this one.
    buffer_.consume(buffer_.size());
    if (ws_.got_text() && text.rfind("close:", 0) == 0) return close_with(text.substr(6));
    // Sets the type of the outgoing message to that of the one just received.
    ws_.text(ws_.got_text());
    // The write uses these bytes after this function has returned, so they live in a member. The
    // next read starts only once the write is done, so they are not overwritten meanwhile.
    echo_ = text;
    ws_.async_write(net::buffer(echo_), [self = shared_from_this()](beast::error_code write_ec, std::size_t) {
      if (write_ec) return;
      self->read();
    });
  }

  // "4001:bye" closes with code 4001 and reason "bye". Text that is not a number reads as 0 and
  // becomes 1000, like any code outside 1000 to 4999.
  void close_with(const std::string& spec) {
    const auto colon = spec.find(':');
    int code = std::atoi(spec.substr(0, colon).c_str());
    if (code < 1000 || code > 4999) code = 1000;
    websocket::close_reason reason;
    reason.code = static_cast<std::uint16_t>(code);
    // A close frame has room for 123 bytes of reason, so the text is cut to 120.
    reason.reason = colon == std::string::npos ? std::string() : spec.substr(colon + 1, 120);
    ws_.async_close(reason, [self = shared_from_this()](beast::error_code) { log_line("match socket closed"); });
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::string echo_;
  std::size_t message_limit_;
  std::unique_ptr<ConnectionSlot> slot_;
};

// Serves one connection, one request at a time, as a chain of callbacks. They run on the strand of
// the stream, so the members need no lock; an answer made on another thread must be dispatched
// back to that strand before it touches them.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, Api& api, FaultPlan& faults, const ServerLimits& limits,
              std::unique_ptr<ConnectionSlot> slot, Refusal refusal, MatchHub* hub = nullptr)
      : hub_(hub),
        stream_(std::move(socket)),
        api_(api),
        faults_(faults),
        limits_(limits),
        slot_(std::move(slot)),
        timer_(stream_.get_executor()),
        refusal_(refusal) {}

  void run() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()]() {
      if (self->refusal_ != Refusal::none) {
        // Told at once and hung up on without waiting for what it sends: a
        // refused connection must not hold a place for long.
        self->keep_alive_ = false;
        self->send(busy_answer(self->refusal_ == Refusal::address_full ? errors::kSlowDown : errors::kBusy, 1));
        return;
      }
      self->read_header();
    });
  }

 private:
  void read_header() {
    // A parser reads a single message, so each request gets a new one. buffer_ is kept, since it
    // may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits_.header_bytes));
    // Only a first limit; on_header sets the one for the actual path once that is known.
    parser_->body_limit(api_.body_limit(""));
    started_ = std::chrono::steady_clock::now();
    // On a connection that is kept open this deadline also bounds the idle wait for the next
    // request.
    stream_.expires_after(limits_.header_deadline);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&HttpSession::on_header, shared_from_this()));
  }

  void on_header(beast::error_code ec, std::size_t) {
    if (ec) return fail_read(ec);
    // Started again here so that the logged time leaves out the wait for the header.
    started_ = std::chrono::steady_clock::now();
    auto& req = parser_->get();
    const std::string_view target(req.target().data(), req.target().size());
    const auto mark = target.find('?');
    // "/a?b=1" gives path "/a" and query "b=1"; without a question mark the whole target is the
    // path.
    path_ = std::string(target.substr(0, mark));
    query_ = mark == std::string_view::npos ? std::string() : std::string(target.substr(mark + 1));
    method_ = std::string(req.method_string());
    version_ = req.version();
    keep_alive_ = req.keep_alive();

    // Every request, upgrades included, takes one from its address's bucket.
    throttled_ = api_.address_limits().take_request(slot_->address());
    // An upgrade has no body to wait for and is refused at once. An API request that came too soon
    // is refused in on_body, after its body was read, so its connection can stay open.
    if (throttled_ > 0 && websocket::is_upgrade(req)) {
      keep_alive_ = false;
      return send(busy_answer(errors::kSlowDown, throttled_));
    }
    if (websocket::is_upgrade(req)) return upgrade();
    if (limits_.web_files) {
      // The view points into the parsed request and is valid only as long as that is. A missing
      // header gives an empty view.
      const auto field = [&req](http::field f) {
        const auto it = req.find(f);
        return it == req.end() ? std::string_view() : std::string_view(it->value().data(), it->value().size());
      };
      if (auto file = limits_.web_files->answer(method_, path_, field(http::field::if_none_match),
                                                field(http::field::accept_encoding)))
        return send_file(std::move(*file));
    }

    const std::size_t limit = api_.body_limit(path_);
    // Refused before any of the body is read. The connection cannot be kept, because the unread
    // body would be taken for the next request. A body without a stated length is stopped by the
    // parser's limit instead and ends in fail_read.
    if (const auto length = parser_->content_length(); length && *length > limit) {
      keep_alive_ = false;
      return send(error_answer(413, errors::kTooLarge));
    }
    parser_->body_limit(limit);
    stream_.expires_after(limits_.body_deadline);
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::on_body, shared_from_this()));
  }

  void on_body(beast::error_code ec, std::size_t) {
    if (ec) return fail_read(ec);
    // The handler may take as long as it needs; write() sets a fresh deadline for the answer.
    stream_.expires_never();
    keep_alive_ = parser_->get().keep_alive();
    if (throttled_ > 0) return send(busy_answer(errors::kSlowDown, throttled_));
    std::optional<Fault> fault;
    // This path is not looked up at all, so a "*" fault neither hits it nor is used up by it.
    if (path_ != "/test/faults") fault = faults_.take(path_);
    if (!fault) return call_api();
    switch (fault->kind) {
      case FaultKind::status:
        return send(api_.fault_answer(fault->status));
      case FaultKind::delay:
        // Only the wait is added; the request then goes to the Api as usual. If the timer is
        // cancelled nothing is sent.
        timer_.expires_after(std::chrono::milliseconds(fault->milliseconds));
        return timer_.async_wait([self = shared_from_this()](beast::error_code wait_ec) {
          if (!wait_ec) self->call_api();
        });
      case FaultKind::close:
        // Logged with status 0, since no answer goes out.
        log_request(method_, path_, 0, elapsed_ms(started_));
        return close();
      case FaultKind::non_object:
        return send_text(200, "[]");
      case FaultKind::not_json:
        return send_text(200, "<html>not json</html>");
      case FaultKind::raw:
        return send_text(fault->status, fault->body);
      case FaultKind::large: {
        std::string body = "{\"pad\":\"";
        // The opening is 8 characters and the closing 2, so the overhead is 10: a fault of 16
        // bytes gets 6 letters and the body is exactly 16 long.
        const std::size_t overhead = body.size() + 2;
        body.append(fault->bytes > overhead ? fault->bytes - overhead : 0, 'a');
        body.append("\"}");
        return send_text(200, std::move(body));
      }
      case FaultKind::slow:
        // The Api answers normally; send() sees the step and lets the answer trickle out.
        slow_step_ = std::chrono::milliseconds(fault->milliseconds);
        return call_api();
    }
  }

  void call_api() {
    ApiRequest request;
    auto& req = parser_->get();
    request.method = method_;
    request.path = path_;
    request.query = query_;
    // The body is moved out to save a copy; the headers read below stay in place.
    request.body = std::move(req.body());
    // Gives nullopt for a missing header, so the Api can tell it from an empty one.
    auto header = [&req](std::string_view name) -> std::optional<std::string> {
      const auto it = req.find(beast::string_view(name.data(), name.size()));
      if (it == req.end()) return std::nullopt;
      return std::string(it->value());
    };
    request.authorization = header("Authorization");
    request.client_version = header("X-Vornglade-Client-Version");
    request.protocol_version = header("X-Vornglade-Protocol-Version");
    request.platform = header("X-Vornglade-Platform");
    request.client_address = slot_->address();
    // An answer made on this connection's own thread goes out at once; one
    // from the worker pool is handed back to it.
    api_.handle(std::move(request), [self = shared_from_this()](ApiResponse response) {
      net::dispatch(self->stream_.get_executor(),
                    [self, response = std::move(response)]() mutable { self->send(std::move(response)); });
    });
  }

  // Runs from on_header with only the header read. On success the stream and the slot are moved
  // away, so nothing may use this session's connection afterwards.
  void upgrade() {
    if (!is_match_path(path_)) {
      keep_alive_ = false;
      return send(error_answer(404, errors::kNotFound));
    }
    ApiRequest request;
    request.method = method_;
    request.path = path_;
    request.query = query_;
    bool accepted = false;
    ApiResponse refusal;
    // The callback writes to locals by reference and accepted is read right after the call, so
    // authenticate_socket must answer before it returns. Status 101 means yes, and the body then
    // describes the grant.
    api_.authenticate_socket(std::move(request), [&](ApiResponse response) {
      accepted = response.status == 101;
      refusal = std::move(response);
    });
    if (!accepted) {
      keep_alive_ = false;
      return send(std::move(refusal));
    }
    log_request(method_, path_, 101, elapsed_ms(started_));
    // Without a hub, or without a lobby in the grant, the connection goes to the echo peer below.
    if (hub_ && refusal.body.contains("lobby_id")) {
      SocketGrant grant{string_or(refusal.body, "lobby_id", ""), string_or(refusal.body, "device_id", ""),
                        string_or(refusal.body, "account_id", "")};
      // The slot travels as a shared_ptr<void>, which still runs the ConnectionSlot destructor, so
      // the place is given back when the match socket lets go of it.
      std::make_shared<MatchSocket>(std::move(stream_), *hub_, std::move(grant), MatchSocketLimits{},
                                    std::shared_ptr<void>(std::move(slot_)))
          ->run(parser_->release());
      return;
    }
    std::make_shared<SocketSession>(std::move(stream_), limits_.socket_message_bytes, std::move(slot_))
        ->run(parser_->release());
  }

  void fail_read(beast::error_code ec) {
    // The peer is gone, too slow or the read was cancelled, so there is nobody to answer.
    if (ec == http::error::end_of_stream || ec == net::error::eof || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset) {
      return close();
    }
    // After a parse error it is unknown where the next request would begin, so the connection ends
    // with this answer.
    keep_alive_ = false;
    if (ec == http::error::header_limit) return send(error_answer(431, errors::kHeadersTooLarge));
    if (ec == http::error::body_limit) return send(error_answer(413, errors::kTooLarge));
    send(error_answer(400, errors::kUnreadable));
  }

  void send(ApiResponse response) {
    auto res = std::make_shared<http::response<http::string_body>>();
    // A version of 0 would mean none was read; the answer then goes out as HTTP/1.1.
    res->version(version_ ? version_ : 11);
    res->result(static_cast<unsigned>(response.status));
    res->set(http::field::server, kServerName);
    res->set(http::field::content_type, "application/json");
    res->set(http::field::cache_control, "no-store");
    for (const auto& [name, value] : response.headers) res->set(name, value);
    res->keep_alive(keep_alive_);
    // A body that is not an object is sent as {}, so the client gets a JSON object from here in
    // every case.
    res->body() = dump_record(response.body.is_object() ? response.body : Record::object());
    res->prepare_payload();
    if (response.status == 429) {
      log_refusal();
    } else {
      // A request that failed before its header was parsed has no method or path and is logged
      // with dashes.
      log_request(method_.empty() ? "-" : method_, path_.empty() ? "-" : path_, response.status, elapsed_ms(started_));
    }
    if (slow_step_.count() > 0) return send_slowly(*res);
    // "Slow down" is held back a moment before it goes out: a client that
    // asks again at once, on each of its connections, is paced by it
    // instead of keeping the network threads busy with refusals.
    if (response.status == 429 && refusal_ == Refusal::none && limits_.slow_down_hold.count() > 0) {
      timer_.expires_after(limits_.slow_down_hold);
      return timer_.async_wait([self = shared_from_this(), res = std::move(res)](beast::error_code ec) mutable {
        if (ec) return self->close();
        self->write(std::move(res));
      });
    }
    write(std::move(res));
  }

  void send_file(StaticAnswer file) {
    // A request without a body is done as soon as its header is read, so an ordinary GET keeps its
    // connection.
    if (!parser_->is_done()) keep_alive_ = false;  // a body we did not read
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(version_ ? version_ : 11);
    res->result(static_cast<unsigned>(file.status));
    res->set(http::field::server, kServerName);
    for (const auto& [name, value] : file.headers) res->set(name, value);
    res->keep_alive(keep_alive_);
    res->body() = std::move(file.body);
    // prepare_payload derives the length from the body held here. For HEAD and for statuses other
    // than 200 the headers of the StaticAnswer stand as they are.
    if (method_ != "HEAD" && file.status == 200) res->prepare_payload();
    log_request(method_, path_, file.status, elapsed_ms(started_));
    write(std::move(res));
  }

  // Sends the text byte for byte, without the JSON encoding of send(), so that faults can answer
  // with bodies send() could not produce. The content type says JSON all the same.
  void send_text(int status, std::string body) {
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(version_ ? version_ : 11);
    res->result(static_cast<unsigned>(status));
    res->set(http::field::server, kServerName);
    res->set(http::field::content_type, "application/json");
    res->keep_alive(keep_alive_);
    res->body() = std::move(body);
    res->prepare_payload();
    log_request(method_, path_, status, elapsed_ms(started_));
    write(std::move(res));
  }

  void write(std::shared_ptr<http::response<http::string_body>> res) {
    // async_write works on the message after this function returns, so the session holds it until
    // on_write.
    response_ = std::move(res);
    stream_.expires_after(refusal_ != Refusal::none ? std::chrono::milliseconds(1000) : limits_.write_deadline);
    http::async_write(stream_, *response_, beast::bind_front_handler(&HttpSession::on_write, shared_from_this()));
  }

  void on_write(beast::error_code ec, std::size_t) {
    response_.reset();
    if (refusal_ != Refusal::none) {
      // What the peer has sent already is read and dropped, so that closing
      // does not reset the connection and destroy the answer; nothing is
      // waited for.
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      stream_.socket().non_blocking(true, ignored);
      // At most 16 reads of 4096 bytes, 64 KiB in all. The socket does not block, so the loop ends
      // as soon as nothing is waiting.
      for (int i = 0; i < 16; ++i) {
        beast::error_code read_ec;
        const std::size_t n = stream_.socket().read_some(net::buffer(drain_buffer_), read_ec);
        if (read_ec || n == 0) break;
      }
      stream_.socket().close(ignored);
      return;
    }
    if (ec || !keep_alive_) return close();
    read_header();
  }

  // The answer trickles out one byte at a time (a slow peer, for clients' tests).
  void send_slowly(const http::response<http::string_body>& res) {
    // The whole message is turned into text first, so the status line and headers trickle as well
    // as the body.
    std::ostringstream text;
    text << res;
    slow_text_ = std::make_shared<std::string>(text.str());
    slow_at_ = 0;
    keep_alive_ = false;
    slow_next();
  }

  void slow_next() {
    if (slow_at_ >= slow_text_->size()) return close();
    // Renewed for each byte, so the deadline bounds a single write and not the whole answer: 500
    // bytes at 200 ms each take about 100 seconds.
    stream_.expires_after(limits_.write_deadline);
    net::async_write(stream_, net::buffer(slow_text_->data() + slow_at_, 1),
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) return self->close();
                       ++self->slow_at_;
                       self->timer_.expires_after(self->slow_step_);
                       self->timer_.async_wait([self](beast::error_code wait_ec) {
                         if (!wait_ec) self->slow_next();
                       });
                     });
  }

  // Stops sending, then reads and drops what the peer still sends for a
  // moment before closing: closing with unread bytes would reset the
  // connection and could destroy the answer just sent.
  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Set once for the whole drain and not renewed by each read, so a peer that keeps sending
    // cannot hold the connection for longer than this.
    stream_.expires_after(std::chrono::seconds(2));
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(drain_buffer_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->drained_ += n;
      // Ends on end of stream, on the deadline, which arrives as an error, or after 1 MiB.
      if (!ec && self->drained_ < 1024 * 1024) return self->drain();
      beast::error_code ignored;
      self->stream_.socket().close(ignored);
    });
  }

  // May be null; a granted socket is then served by the echo peer.
  MatchHub* hub_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<http::response<http::string_body>> response_;
  Api& api_;
  FaultPlan& faults_;
  // Refers to the server's own copy, so the HttpServer has to outlive its sessions.
  const ServerLimits& limits_;
  std::unique_ptr<ConnectionSlot> slot_;
  // Built from the executor of stream_, which must therefore be declared before it. The fault
  // delay, the held-back 429 and the slow answer share it, and only one of them waits at a time.
  net::steady_timer timer_;
  Refusal refusal_;
  int throttled_ = 0;  // seconds to wait when this request came too soon
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::string method_, path_, query_;
  unsigned version_ = 11;
  bool keep_alive_ = true;
  std::chrono::milliseconds slow_step_{0};
  std::shared_ptr<std::string> slow_text_;
  std::array<char, 4096> drain_buffer_{};
  std::size_t drained_ = 0;
  std::size_t slow_at_ = 0;
};

}  // namespace

// The retry timer uses the acceptor's strand, so the accept and retry handlers do not run at the
// same time.
HttpServer::HttpServer(boost::asio::io_context& io, Api& api, FaultPlan& faults, ServerLimits limits)
    : io_(io),
      api_(api),
      faults_(faults),
      limits_(limits),
      acceptor_(net::make_strand(io)),
      retry_(acceptor_.get_executor()),
      connections_(std::make_shared<std::atomic<int>>(0)) {}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::listen(const std::string& address, unsigned short port, std::string& error) {
  beast::error_code ec;
  const auto ip = net::ip::make_address(address, ec);
  if (ec) {
    error = "not an IP address: " + address;
    return false;
  }
  const tcp::endpoint endpoint(ip, port);
  acceptor_.open(endpoint.protocol(), ec);
  // Each step runs only if the ones before it worked, so ec keeps the first failure for the
  // message. Reusing the address lets a restarted service bind while old connections are still
  // winding down.
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
    return false;
  }
  accept();
  return true;
}

// Gives the port really bound, which matters after listen() with port 0, where the system picks
// one. Returns 0 when there is no open socket.
unsigned short HttpServer::port() const {
  beast::error_code ec;
  const auto endpoint = acceptor_.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

void HttpServer::stop() {
  beast::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
}

void HttpServer::accept() {
  acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    // The abort is tested first, so a cancelled accept returns without touching the server.
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
      // Out of file descriptors or the like: try again shortly instead of spinning.
      log_line("accept failed: " + ec.message());
      retry_.expires_after(std::chrono::milliseconds(50));
      retry_.async_wait([this](beast::error_code wait_ec) {
        if (!wait_ec && acceptor_.is_open()) accept();
      });
      return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    const auto peer = socket.remote_endpoint(ec);
    // If the peer has already gone its address is unknown, and the connection is counted under the
    // empty key.
    std::string address = ec ? std::string() : AddressLimits::key_for(peer.address().to_string());
    Refusal refusal = Refusal::none;
    bool counted = false;
    // The total is checked first, so a full server takes no place from the address and counted
    // stays false. With a maximum of 2 and two open, the third is refused but still holds a slot
    // until its answer is out.
    if (connections_->load() >= limits_.max_connections) {
      refusal = Refusal::server_full;
    } else if (!(counted = api_.address_limits().open_connection(address))) {
      refusal = Refusal::address_full;
    }
    std::make_shared<HttpSession>(std::move(socket), api_, faults_, limits_,
                                  std::make_unique<ConnectionSlot>(connections_, api_.address_limits(), std::move(address), counted),
                                  refusal, match_hub_)
        ->run();
    // Refused or not, the next connection is waited for at once, since the session runs on its own
    // strand.
    accept();
  });
}

}  // namespace vg::service
