/*
 * Runs one HTTP or HTTPS request at a time in the background and hands the outcome to listeners
 * from poll. request checks its input, builds an operation and posts it to the network worker's io
 * context, where it resolves, connects, does the TLS handshake if needed, writes and reads. The
 * operation never touches the client: it leaves its response in a shared slot, and poll picks it
 * up. A request that was started therefore needs regular poll calls before its result is seen and
 * the client is idle again.
 */
#include "platform/net/http_client.h"

#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

#include "platform/net/net_worker.h"
#include "platform/net/url.h"

namespace vg {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

const char* http_result_name(HttpResult result) {
  switch (result) {
    case HttpResult::Success: return "success";
    case HttpResult::CantConnect: return "cannot connect";
    case HttpResult::TlsError: return "secure connection failed";
    case HttpResult::ConnectionError: return "connection error";
    case HttpResult::ResponseError: return "invalid answer";
    case HttpResult::BodyTooLarge: return "answer too large";
    case HttpResult::Timeout: return "timed out";
  }
  return "unknown";
}

namespace {

// Shared by the client and the operation, so it lives until both have let go. `done` tells poll
// that the response is ready, and `cancelled` tells the operation that nobody wants it any more.
struct ResultSlot {
  std::mutex mutex;
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};
  HttpResponse response;
};

struct RequestSpec {
  ParsedUrl url;
  http::request<http::string_body> request;
  std::chrono::milliseconds timeout{8000};
};

// Hides the stream type, so the client can hold plain and TLS operations alike. Pending handlers
// own the object through shared_from_this.
class Operation : public std::enable_shared_from_this<Operation> {
 public:
  virtual ~Operation() = default;
  virtual void start() = 0;
  virtual void abort() = 0;
};

bool is_ip_literal(const std::string& host) {
  boost::system::error_code ec;
  // The overload with an error code reports a host name as an error instead of throwing.
  asio::ip::make_address(host, ec);
  return !ec;
}

template <class Stream>
class HttpOperation final : public Operation {
 public:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  template <class... StreamArgs>
  HttpOperation(asio::io_context& io, RequestSpec spec, std::shared_ptr<ResultSlot> slot,
                std::shared_ptr<asio::ssl::context> tls, StreamArgs&&... stream_args)
      : resolver_(io),
        stream_(std::forward<StreamArgs>(stream_args)...),
        deadline_(io),
        spec_(std::move(spec)),
        slot_(std::move(slot)),
        tls_(std::move(tls)) {}

  void start() override {
    // Each handler captures `self`, which keeps the operation alive while work is pending; the
    // client holds just a weak pointer.
    auto self = shared_from_this();
    deadline_.expires_after(spec_.timeout);
    deadline_.async_wait([this, self](boost::system::error_code ec) {
      // shut cancels the timer, which calls this with an error; only a real expiry counts as a
      // timeout. The limit covers the whole request, from resolving to the last byte.
      if (!ec) finish(HttpResult::Timeout, "no complete answer within the time limit");
    });
    resolver_.async_resolve(spec_.url.host, std::to_string(spec_.url.port),
                            [this, self](boost::system::error_code ec, tcp::resolver::results_type results) {
                              on_resolve(ec, std::move(results));
                            });
  }

  void abort() override {
    if (finished_) return;
    // Marks the operation finished without filling the slot, so a cancelled request leaves no
    // response.
    finished_ = true;
    shut();
  }

 private:
  void on_resolve(boost::system::error_code ec, tcp::resolver::results_type results) {
    // Handlers already queued still run after a timeout or an abort, so each step checks this
    // before going on.
    if (finished_) return;
    if (ec) return finish(HttpResult::CantConnect, "the service's name could not be resolved");
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : results) {
      const tcp::endpoint ep = entry.endpoint();
      // Plain traffic never leaves this computer, whatever the name resolved to.
      if (!kTls && !ep.address().is_loopback()) continue;
      endpoints.push_back(ep);
    }
    // Also reached when the name did resolve but, for a plain request, to no loopback address.
    if (endpoints.empty()) return finish(HttpResult::CantConnect, "no allowed address for the service");
    auto self = shared_from_this();
    beast::get_lowest_layer(stream_).async_connect(
        endpoints, [this, self](boost::system::error_code ec2, const tcp::endpoint&) { on_connect(ec2); });
  }

  void on_connect(boost::system::error_code ec) {
    if (finished_) return;
    if (ec) return finish(HttpResult::CantConnect, "the service refused the connection");
    auto self = shared_from_this();
    // A plain stream has no SSL handle or handshake, so this branch must not even be compiled for
    // it.
    if constexpr (kTls) {
      const std::string& host = spec_.url.host;
      // The server name extension carries host names, not addresses. It has to be set before the
      // handshake, since it goes out in the first message.
      if (!is_ip_literal(host)) SSL_set_tlsext_host_name(stream_.native_handle(), host.c_str());
      stream_.set_verify_mode(asio::ssl::verify_peer);
      // Checks the certificate against the host in the URL as well; verify_peer alone would accept
      // a valid certificate issued for another name.
      stream_.set_verify_callback(asio::ssl::host_name_verification(host));
      stream_.async_handshake(asio::ssl::stream_base::client, [this, self](boost::system::error_code ec2) {
        if (finished_) return;
        if (ec2) return finish(HttpResult::TlsError, "the service's certificate could not be verified");
        write();
      });
    } else {
      write();
    }
  }

  void write() {
    auto self = shared_from_this();
    http::async_write(stream_, spec_.request, [this, self](boost::system::error_code ec, std::size_t) {
      if (finished_) return;
      if (ec) return finish(HttpResult::ConnectionError, "the request could not be sent");
      read();
    });
  }

  void read() {
    // The limits have to be in place before the first read.
    parser_.emplace();
    parser_->body_limit(HttpClient::MAX_BODY_BYTES);
    parser_->header_limit(64 * 1024);
    read_some();
  }

  // Piece by piece, so that a body without a length (read until the peer
  // closes) is held to the same limit as one that announces its size.
  void read_some() {
    auto self = shared_from_this();
    http::async_read_some(stream_, buffer_, *parser_, [this, self](boost::system::error_code ec, std::size_t) {
      if (finished_) return;
      // Without an announced length the size is known only from what has arrived, so it is
      // measured after each piece.
      if (!ec && parser_->get().body().size() > HttpClient::MAX_BODY_BYTES)
        return finish(HttpResult::BodyTooLarge, "the answer was too large");
      // No error but an unfinished message means more is to come; the buffer and parser carry over
      // to the next read.
      if (!ec && !parser_->is_done()) return read_some();
      if (ec == http::error::body_limit) return finish(HttpResult::BodyTooLarge, "the answer was too large");
      if (ec == http::error::header_limit) return finish(HttpResult::ResponseError, "the answer's headers were too large");
      // These codes all mean that the peer or the TLS layer ended the exchange early. They are
      // tested before the catch-all below, which blames the content of the answer.
      if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == asio::error::eof ||
          ec == asio::error::connection_reset || ec.category() == asio::error::get_ssl_category() ||
          ec == asio::ssl::error::stream_truncated)
        return finish(HttpResult::ConnectionError, "the connection closed before the answer was complete");
      if (ec) return finish(HttpResult::ResponseError, "the answer was not valid HTTP");
      auto message = parser_->release();
      HttpResponse response;
      response.result = HttpResult::Success;
      response.status = static_cast<int>(message.result_int());
      // Gives one "Name: value" string per field, so a repeated header keeps a string for each
      // occurrence.
      for (const auto& field : message)
        response.headers.push_back(std::string(field.name_string()) + ": " + std::string(field.value()));
      response.body = std::move(message.body());
      deliver(std::move(response));
    });
  }

  void finish(HttpResult result, const char* why) {
    HttpResponse response;
    response.result = result;
    response.error = why;
    deliver(std::move(response));
  }

  void deliver(HttpResponse response) {
    // The first outcome wins. If the deadline passes while a read is pending, Timeout is delivered
    // and the read's later error is ignored.
    if (finished_) return;
    finished_ = true;
    shut();
    if (slot_->cancelled.load(std::memory_order_acquire)) return;
    {
      std::lock_guard<std::mutex> lock(slot_->mutex);
      slot_->response = std::move(response);
    }
    // Stored after the response with release order, so a poll that sees `done` with acquire order
    // also sees the complete response.
    slot_->done.store(true, std::memory_order_release);
  }

  // Closing the socket makes pending reads and writes complete with an error; their handlers then
  // see finished_ and return. Callers set finished_ first for that reason.
  void shut() {
    boost::system::error_code ignored;
    deadline_.cancel();
    resolver_.cancel();
    beast::get_lowest_layer(stream_).socket().close(ignored);
  }

  tcp::resolver resolver_;
  Stream stream_;
  asio::steady_timer deadline_;
  RequestSpec spec_;
  std::shared_ptr<ResultSlot> slot_;
  std::shared_ptr<asio::ssl::context> tls_;  // outlives the stream's SSL object
  beast::flat_buffer buffer_;
  std::optional<http::response_parser<http::string_body>> parser_;
  bool finished_ = false;
};

bool valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  // isalnum needs a value in the unsigned char range; a plain char could be negative for non-ASCII
  // bytes.
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
  return true;
}

}  // namespace

struct HttpClient::Impl {
  double timeout_seconds = DEFAULT_TIMEOUT_SECONDS;
  std::vector<std::string> authorities;
  std::shared_ptr<asio::ssl::context> tls;
  // Set while a request is in flight, null when idle.
  std::shared_ptr<ResultSlot> slot;
  // Weak, so the operation goes away once its last handler has run; it is needed only for cancel.
  std::weak_ptr<Operation> operation;
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}

// The operation does not refer to the client, so there is no need to wait for it to stop.
HttpClient::~HttpClient() { cancel(); }

bool HttpClient::request(std::string_view method, const std::string& url, const std::vector<std::string>& headers,
                         std::string body) {
  start_error_.clear();
  auto refuse = [this](std::string why) {
    start_error_ = std::move(why);
    return false;
  };
  if (impl_->slot) return refuse("a request is already in flight");
  std::string why;
  auto parsed = parse_allowed_url(url, &why);
  if (!parsed) return refuse(why);
  const http::verb verb = http::string_to_verb(beast::string_view(method.data(), method.size()));
  if (verb == http::verb::unknown) return refuse("unknown method");
  if (body.size() > MAX_REQUEST_BODY_BYTES) return refuse("the request body is too large");

  RequestSpec spec;
  spec.url = *parsed;
  // A timeout that is NaN, infinite, zero or negative falls back to the default.
  const double seconds = std::isfinite(impl_->timeout_seconds) && impl_->timeout_seconds > 0 ? impl_->timeout_seconds
                                                                                             : DEFAULT_TIMEOUT_SECONDS;
  // Capped at an hour before the conversion, so a huge number cannot overflow the integer: 2.5
  // gives 2500 ms, 10000 gives 3600000 ms.
  spec.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(std::min(seconds, 3600.0) * 1000.0));
  auto& req = spec.request;
  req.version(11);
  req.method(verb);
  req.target(parsed->target);
  req.set(http::field::host, parsed->host_header());
  req.set(http::field::user_agent, "vornglade");
  // Each request has its own connection, so the server is asked to close it after the answer.
  req.keep_alive(false);
  for (const auto& line : headers) {
    // Splits at the first colon, so a value may contain more of them: "Accept:  a:b" gives the
    // name "Accept" and the value "a:b".
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return refuse("a header line has no name");
    std::string_view name(line.data(), colon);
    std::string_view value(line);
    value.remove_prefix(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    if (!valid_header_name(name) || !safe_header_text(value)) return refuse("a header holds characters that are not allowed");
    // set replaces an earlier field of the same name, so of repeated names the last stays, and a
    // caller's line can replace the host or user agent set above.
    req.set(beast::string_view(name.data(), name.size()), beast::string_view(value.data(), value.size()));
  }
  // Worked out before the body is moved away. An empty POST, PUT or PATCH still gets a
  // Content-Length of 0, while a GET without a body gets none.
  const bool has_body = !body.empty() || verb == http::verb::post || verb == http::verb::put || verb == http::verb::patch;
  req.body() = std::move(body);
  if (has_body) req.prepare_payload();

  auto& io = net_detail::NetWorker::instance().io();
  auto slot = std::make_shared<ResultSlot>();
  std::shared_ptr<Operation> op;
  if (parsed->secure()) {
    // Built on the first secure request and reused after that, until add_trusted_authority drops
    // it.
    if (!impl_->tls) {
      std::string tls_error;
      impl_->tls = net_detail::make_tls_context(impl_->authorities, &tls_error);
    }
    // The first `io` serves the resolver and the timer; the arguments after the TLS context are
    // passed on to build the stream.
    op = std::make_shared<HttpOperation<beast::ssl_stream<beast::tcp_stream>>>(io, std::move(spec), slot, impl_->tls,
                                                                              io, *impl_->tls);
  } else {
    op = std::make_shared<HttpOperation<beast::tcp_stream>>(io, std::move(spec), slot, nullptr, io);
  }
  impl_->slot = slot;
  impl_->operation = op;
  // Started on the io context, where its handlers run too, so finished_ needs no lock. The posted
  // lambda owns the operation until start has given it handlers of its own.
  asio::post(io, [op] { op->start(); });
  return true;
}

bool HttpClient::is_idle() const { return impl_->slot == nullptr; }

void HttpClient::cancel() {
  if (!impl_->slot) return;
  // Set before the abort is posted, as the operation may be about to deliver at this moment;
  // deliver checks the flag and drops the response.
  impl_->slot->cancelled.store(true, std::memory_order_release);
  // The lock fails if the operation has already ended, and then there is nothing to abort.
  if (auto op = impl_->operation.lock()) {
    asio::post(net_detail::NetWorker::instance().io(), [op] { op->abort(); });
  }
  // The client is idle at once and can start a new request with a fresh slot; listeners hear
  // nothing of the cancelled one.
  impl_->slot.reset();
  impl_->operation.reset();
}

void HttpClient::poll() {
  if (!impl_->slot || !impl_->slot->done.load(std::memory_order_acquire)) return;
  HttpResponse response;
  {
    std::lock_guard<std::mutex> lock(impl_->slot->mutex);
    // Moved into a local, because the slot is let go before the listeners are called.
    response = std::move(impl_->slot->response);
  }
  impl_->slot.reset();
  impl_->operation.reset();
  // Idle before the listeners run, so a listener may start the next request.
  request_completed.emit(response);
}

// Read when a request starts, so one already in flight keeps its old limit.
void HttpClient::set_timeout(double seconds) { impl_->timeout_seconds = seconds; }

bool HttpClient::add_trusted_authority(const std::string& pem) {
  if (!net_detail::valid_authority_pem(pem)) return false;
  impl_->authorities.push_back(pem);
  // An operation in flight holds its own reference to the old context and is not disturbed.
  impl_->tls.reset();  // rebuilt with the new authority on the next secure request
  return true;
}

}  // namespace vg
