#pragma once
// The service's log: one line per event on stderr, with a UTC time stamp.
// Lines carry methods, paths, statuses and times, never a token, a password,
// a guest key, a query string or a body.
#include <string_view>

namespace vg::service {

void log_line(std::string_view text);
// Request lines can be switched off (benchmarks); other lines always go out.
void set_request_log(bool on);
// "METHOD PATH STATUS 1.2ms"; `path` must already be free of its query.
void log_request(std::string_view method, std::string_view path, int status, double milliseconds);

}  // namespace vg::service
