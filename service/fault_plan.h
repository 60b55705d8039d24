#pragma once
// Fault injection for tests, off unless the service is started with
// --fault or --fault-control. A fault is set per request path ("*" for every
// path) and is written as
//   PATH=KIND[@COUNT]
// with KIND one of
//   401, 426, 503, any status 400-599   answer that status (426 carries the policy)
//   delay:MS                            wait MS milliseconds, then answer normally
//   close                               close the connection without an answer
//   nonobject                           200 with the JSON list []
//   notjson                             200 with a body that is not JSON
//   raw:STATUS:BODY                     STATUS with BODY as it stands
//   large[:BYTES]                       200 with a JSON object of BYTES bytes (5 MiB)
//   slow[:MS]                           a 200 answer sent one byte every MS ms (200)
//   none                                remove the fault of PATH
// and COUNT the number of requests it hits (every request without it).
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vg::service {

enum class FaultKind { status, delay, close, non_object, not_json, raw, large, slow };

struct Fault {
  FaultKind kind = FaultKind::status;
  int status = 0;
  int milliseconds = 0;
  std::size_t bytes = 0;
  std::string body;
  int remaining = -1;  // -1: every request
};

class FaultPlan {
 public:
  bool enabled() const;
  void enable();
  // Adds (or with kind "none" removes) one fault; false with `error` for a
  // malformed spec.
  bool add(std::string_view spec, std::string& error);
  void clear();
  // The fault for a request to `path`, counting it down; nullopt when none.
  std::optional<Fault> take(std::string_view path);

 private:
  mutable std::mutex mutex_;
  bool enabled_ = false;
  std::map<std::string, Fault, std::less<>> faults_;
};

}  // namespace vg::service
