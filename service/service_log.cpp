/*
 * Builds log lines and writes them to standard error under one mutex, so lines from different
 * threads don't mix. Request lines and the refusal summary both go through log_line, which stamps
 * and filters the text. Refusals gather in a counter with its own mutex; no timer flushes it, so a
 * pending count waits for the next request or refusal.
 */
#include "service/service_log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace vg::service {
namespace {

std::mutex g_log_mutex;
std::atomic<bool> g_request_log{true};

std::mutex g_refusal_mutex;
long long g_refused = 0;
std::chrono::steady_clock::time_point g_refusal_since{};

// Writes the summary of refusals when ten seconds have passed since the last.
void flush_refusals(bool counting) {
  long long refused = 0;
  {
    std::lock_guard lock(g_refusal_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (counting) ++g_refused;
    // A refusal 4 seconds after the last summary stays counted; one at 12 seconds goes out at
    // once.
    if (g_refused == 0 || now - g_refusal_since < std::chrono::seconds(10)) return;
    refused = g_refused;
    g_refused = 0;
    g_refusal_since = now;
  }
  // Written after the lock is released, so slow output doesn't hold up threads that are counting.
  log_line("told clients to slow down (429) " + std::to_string(refused) + " times since the last such line");
}

std::string stamp() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

// Only printable ASCII reaches the log; anything else becomes '?'.
std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A newline becomes '?' too, so text can't begin a second log line.
  for (char c : text) out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
  return out;
}

}  // namespace

void log_line(std::string_view text) {
  const std::string line = stamp() + " " + printable(text) + "\n";
  std::lock_guard lock(g_log_mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void set_request_log(bool on) { g_request_log = on; }

void log_refusal() { flush_refusals(true); }

void log_request(std::string_view method, std::string_view path, int status, double milliseconds) {
  // Comes before the switch is checked, so summaries still go out with request lines off.
  flush_refusals(false);
  if (!g_request_log) return;
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1fms", milliseconds);
  std::string text;
  text.reserve(method.size() + path.size() + 24);
  text.append(method).append(" ").append(path.substr(0, 200)).append(" ").append(std::to_string(status)).append(" ").append(ms);
  log_line(text);
}

}  // namespace vg::service
