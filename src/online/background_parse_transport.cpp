/*
 * Passes small or failed answers straight on and hands large bodies to a worker, whose result
 * poll() picks up and emits. The response without its body waits in pending_ on the main thread,
 * while mutex_ guards the text, job numbers and result that cross between the threads. A result
 * counts only while its job number is still the current one.
 */
#include "online/background_parse_transport.h"

namespace vg {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool HAVE_THREADS = false;
#else
constexpr bool HAVE_THREADS = true;
#endif

BackgroundParseTransport::BackgroundParseTransport(std::unique_ptr<HttpTransport> inner) : inner_(std::move(inner)) {
  link_ = inner_->request_completed.connect([this](const HttpResponse& r) { _on_inner_completed(r); });
}

BackgroundParseTransport::~BackgroundParseTransport() {
  {
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep. The join below still waits out a parse under way.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool BackgroundParseTransport::request(std::string_view method, const std::string& url,
                                       const std::vector<std::string>& headers, std::string body) {
  if (parsing_) {
    refused_ = "a request is in flight";
    return false;
  }
  refused_.clear();
  return inner_->request(method, url, headers, std::move(body));
}

void BackgroundParseTransport::cancel() {
  inner_->cancel();
  if (!parsing_) return;
  parsing_ = false;
  pending_ = HttpResponse{};
  std::lock_guard lock(mutex_);
  ++job_;  // whatever the worker finishes now belongs to no one
  text_.clear();
}

void BackgroundParseTransport::_on_inner_completed(const HttpResponse& response) {
  if (!HAVE_THREADS || !response.transport_ok() || response.body.size() < OFF_FRAME_BYTES) {
    request_completed.emit(response);
    return;
  }
  pending_ = response;
  parsing_ = true;
  {
    std::lock_guard lock(mutex_);
    ++job_;
    text_ = std::move(pending_.body);
    pending_.body.clear();
    // Started by the first large answer and then reused; the lock held here keeps it from looking
    // before the job is set.
    if (!worker_.joinable()) worker_ = std::thread([this] { _run_worker(); });
  }
  wake_.notify_all();
}

void BackgroundParseTransport::_run_worker() {
  std::unique_lock lock(mutex_);
  std::uint64_t taken = 0;
  while (true) {
    wake_.wait(lock, [&] { return stop_ || job_ != taken; });
    if (stop_) return;
    taken = job_;
    // A cancel raises job_ but leaves no text, so the worker just goes back to waiting.
    if (taken <= done_job_ || text_.empty()) continue;
    std::string text = std::move(text_);
    text_.clear();
    // Parsing runs unlocked, so poll() and cancel() never wait for it on the main thread.
    lock.unlock();
    std::optional<Record> parsed = parse_record(text);
    lock.lock();
    if (taken != job_) continue;  // cancelled meanwhile
    result_ = std::move(parsed);
    done_job_ = taken;
  }
}

void BackgroundParseTransport::poll() {
  inner_->poll();
  if (!parsing_) return;
  std::optional<Record> parsed;
  {
    std::lock_guard lock(mutex_);
    if (done_job_ != job_) return;
    parsed = std::move(result_);
    result_.reset();
  }
  // Cleared before the signal, because request() refuses while parsing_ is set and a listener may
  // want to send the next one.
  parsing_ = false;
  HttpResponse response = std::move(pending_);
  pending_ = HttpResponse{};
  delivering_.emplace(std::move(parsed));
  request_completed.emit(response);
  delivering_.reset();
}

std::optional<std::optional<Record>> BackgroundParseTransport::take_parsed_body() {
  auto out = std::move(delivering_);
  delivering_.reset();
  return out;
}

}  // namespace vg
