#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vg {

enum class LogLevel { Info, Warning, Error };

// Warnings go to stderr with their text unchanged. Never log a token,
// password or guest key.
void log_info(std::string_view text);
void log_warning(std::string_view text);
void log_error(std::string_view text);

using LogSink = std::function<void(LogLevel, std::string_view)>;
// Replaces the stderr sink (tests capture warnings); an empty sink restores stderr.
void set_log_sink(LogSink sink);

// Captures log lines for the lifetime of the object (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::string>& warnings() const { return warnings_; }
  bool contains(std::string_view text) const;

 private:
  std::vector<std::string> warnings_;
};

}  // namespace vg
