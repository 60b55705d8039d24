#pragma once
// An HTTP transport for tests of the online client's channel: every request
// is recorded, starts as the test says, and is answered only when the test
// calls answer(); the answer reaches the client on its next poll (its
// update()), as with the real client.
#include <optional>
#include <string>
#include <vector>

#include "platform/net/http_client.h"

namespace vg::test {

class ScriptedHttpTransport final : public HttpTransport {
 public:
  struct Sent {
    std::string method, url, body;
    std::vector<std::string> headers;
    bool has_header(const std::string& line) const {
      for (const auto& h : headers)
        if (h == line) return true;
      return false;
    }
    bool has_header_named(const std::string& name) const {
      for (const auto& h : headers)
        if (h.rfind(name + ":", 0) == 0) return true;
      return false;
    }
  };

  bool refuse_starts = false;
  std::vector<Sent> sent;
  double timeout = 0;
  int cancels = 0;

  bool request(std::string_view method, const std::string& url, const std::vector<std::string>& headers,
               std::string body) override {
    if (refuse_starts || in_flight_) {
      start_error_ = "refused";
      return false;
    }
    start_error_.clear();
    sent.push_back(Sent{std::string(method), url, std::move(body), headers});
    in_flight_ = true;
    return true;
  }
  bool is_idle() const override { return !in_flight_; }
  void cancel() override {
    ++cancels;
    in_flight_ = false;
    queued_.reset();
  }
  void poll() override {
    if (!queued_) return;
    HttpResponse r = std::move(*queued_);
    queued_.reset();
    in_flight_ = false;
    request_completed.emit(r);
  }
  void set_timeout(double seconds) override { timeout = seconds; }
  const std::string& start_error() const override { return start_error_; }

  // The answer to the request in flight, delivered on the next poll.
  void answer(int status, const std::string& body, std::vector<std::string> headers = {}) {
    HttpResponse r;
    r.result = HttpResult::Success;
    r.status = status;
    r.body = body;
    r.headers = std::move(headers);
    queued_ = std::move(r);
  }
  void fail(HttpResult result) {
    HttpResponse r;
    r.result = result;
    r.error = "scripted failure";
    queued_ = std::move(r);
  }
  bool in_flight() const { return in_flight_; }
  const Sent& last() const { return sent.back(); }

 private:
  bool in_flight_ = false;
  std::optional<HttpResponse> queued_;
  std::string start_error_;
};

}  // namespace vg::test
