#pragma once
// Polled HTTP requests. A client carries one request at a time; its answer is
// delivered by poll(), which the game calls from its per-frame update, so no
// network wait ever happens on the main thread. The network work itself runs
// on one shared worker thread (see net_worker.h, private to this folder).
//
// Rules every request follows:
// - https is verified against the system's certificate store, host name
//   included; plain http is only allowed to loopback addresses.
// - A request has a total deadline (8 s unless set); running out of time is a
//   transport failure, like a refused connection or a broken answer.
// - An answer body over MAX_BODY_BYTES is a transport failure.
// - A request that cannot start (busy, bad address, unsafe header) is refused
//   at once by request(), and no completion follows.
// - cancel() discards the request in flight: the client is idle at once and
//   its answer, should it still come, is never delivered.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/signal.h"

namespace vg {

enum class HttpResult {
  Success,         // an HTTP answer arrived (any status)
  CantConnect,     // name not resolved, connection refused, no allowed address
  TlsError,        // handshake or certificate verification failed
  ConnectionError, // the connection broke while sending or reading
  ResponseError,   // the answer was not valid HTTP
  BodyTooLarge,    // the body passed the size limit
  Timeout,         // the total deadline passed
};
const char* http_result_name(HttpResult result);

struct HttpResponse {
  HttpResult result = HttpResult::ConnectionError;
  int status = 0;                    // 0 without an HTTP answer
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  std::string error;                 // what went wrong, for logs (never secrets)
  bool transport_ok() const { return result == HttpResult::Success; }
};

// What the game's online code talks to: the real client below, or a scripted
// transport in tests.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Starts a request; false when it cannot start (nothing else happens then).
  // `headers` are whole lines "Name: value".
  virtual bool request(std::string_view method, const std::string& url, const std::vector<std::string>& headers,
                       std::string body) = 0;
  virtual bool is_idle() const = 0;
  virtual void cancel() = 0;
  // Delivers a finished request through request_completed (main thread).
  virtual void poll() = 0;
  virtual void set_timeout(double seconds) = 0;
  // Why the last request() was refused ("" after a start).
  virtual const std::string& start_error() const = 0;

  Signal<const HttpResponse&> request_completed;
};

class HttpClient final : public HttpTransport {
 public:
  static constexpr double DEFAULT_TIMEOUT_SECONDS = 8.0;
  static constexpr std::size_t MAX_BODY_BYTES = 4u * 1024u * 1024u;
  static constexpr std::size_t MAX_REQUEST_BODY_BYTES = 4u * 1024u * 1024u;

  HttpClient();
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  bool request(std::string_view method, const std::string& url, const std::vector<std::string>& headers,
               std::string body) override;
  bool is_idle() const override;
  void cancel() override;
  void poll() override;
  void set_timeout(double seconds) override;
  const std::string& start_error() const override { return start_error_; }

  // Trusts one more certificate authority (PEM text) besides the system's
  // store, for a service behind a private authority; false for bad PEM.
  bool add_trusted_authority(const std::string& pem);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::string start_error_;
};

}  // namespace vg
