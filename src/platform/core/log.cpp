/*
 * Passes each message to the installed sink, or, when there is none, prints information to stdout
 * and prefixed warnings and errors to stderr. LogCapture installs a sink that stores copies of the
 * non-Info lines.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace vg {

namespace {
// A function-local static is built on first use, so logging works during static initialisation
// too.
LogSink& sink() {
  static LogSink s;
  return s;
}
void write(LogLevel level, std::string_view text) {
  if (sink()) {
    sink()(level, text);
    return;
  }
  if (level == LogLevel::Info) {
    // The explicit length is needed because a string_view may lack a terminator.
    std::fprintf(stdout, "%.*s\n", static_cast<int>(text.size()), text.data());
    return;
  }
  const char* prefix = level == LogLevel::Error ? "ERROR: " : "WARNING: ";
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}
}  // namespace

void log_info(std::string_view text) { write(LogLevel::Info, text); }
void log_warning(std::string_view text) { write(LogLevel::Warning, text); }
void log_error(std::string_view text) { write(LogLevel::Error, text); }
void set_log_sink(LogSink s) { sink() = std::move(s); }

LogCapture::LogCapture() {
  set_log_sink([this](LogLevel level, std::string_view text) {
    if (level != LogLevel::Info) warnings_.emplace_back(text);
  });
}
LogCapture::~LogCapture() { set_log_sink({}); }
bool LogCapture::contains(std::string_view text) const {
  for (const auto& w : warnings_)
    if (w.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace vg
