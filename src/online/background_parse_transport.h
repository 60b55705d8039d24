#pragma once
// A transport that reads large answers off the frame. It wraps the real
// transport: an answer whose body is at least OFF_FRAME_BYTES long is parsed
// on a worker thread of its own, and only then delivered (on the main thread,
// from poll()) with the parsed body ready in take_parsed_body(). Until then
// the transport is busy, so no other request can start and the answers reach
// the game in the order they were asked. cancel() drops a parse under way.
//
// Not the network worker: a parse of a few megabytes there would hold up the
// match socket's frames for as long as it takes.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/record.h"
#include "platform/net/http_client.h"

namespace vg {

class BackgroundParseTransport final : public HttpTransport {
 public:
  static constexpr std::size_t OFF_FRAME_BYTES = 32 * 1024;

  explicit BackgroundParseTransport(std::unique_ptr<HttpTransport> inner);
  ~BackgroundParseTransport() override;
  BackgroundParseTransport(const BackgroundParseTransport&) = delete;
  BackgroundParseTransport& operator=(const BackgroundParseTransport&) = delete;

  bool request(std::string_view method, const std::string& url, const std::vector<std::string>& headers,
               std::string body) override;
  bool is_idle() const override { return !parsing_ && inner_->is_idle(); }
  void cancel() override;
  void poll() override;
  void set_timeout(double seconds) override { inner_->set_timeout(seconds); }
  const std::string& start_error() const override { return refused_.empty() ? inner_->start_error() : refused_; }

  // While request_completed runs: the body parsed off the frame, if it was
  // (nullopt inside means it did not parse). Taken once.
  std::optional<std::optional<Record>> take_parsed_body();
  // True while an answer is being parsed.
  bool parsing() const { return parsing_; }

 private:
  void _on_inner_completed(const HttpResponse& response);
  void _run_worker();

  std::unique_ptr<HttpTransport> inner_;
  Connection link_;
  std::string refused_;
  bool parsing_ = false;
  HttpResponse pending_;
  std::optional<std::optional<Record>> delivering_;

  // Shared with the worker.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::uint64_t job_ = 0;        // the job asked for (0: none)
  std::uint64_t done_job_ = 0;   // the job whose result is in result_
  std::string text_;
  std::optional<Record> result_;
  std::thread worker_;
};

}  // namespace vg
