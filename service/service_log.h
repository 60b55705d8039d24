#pragma once
// The service's log: one line per event on standard error, with a UTC time
// stamp. It writes no file of its own (so it has none to rotate): whatever
// runs the service keeps and rotates standard error (journald, a container
// runtime, logrotate on a redirect). Lines carry methods, paths, statuses and
// times, never a token, a password, a guest key, a query string or a body.
//
// Refusals that tell a client to slow down are not logged one by one (a
// flood would flood the log too): they are counted, and a summary line goes
// out at most every ten seconds.
#include <string_view>

namespace vg::service {

void log_line(std::string_view text);
// Request lines can be switched off (benchmarks); other lines always go out.
void set_request_log(bool on);
// "METHOD PATH STATUS 1.2ms"; `path` must already be free of its query.
void log_request(std::string_view method, std::string_view path, int status, double milliseconds);
// Counts one "slow down" refusal (429) for the summary line.
void log_refusal();

}  // namespace vg::service
