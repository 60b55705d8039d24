/*
 * Parses fault specs and hands out the fault that applies to a request path. add() turns a spec
 * into a Fault and stores it under its path, and take() looks it up for each request and uses up
 * its count. One mutex guards the map and the enabled flag, so faults can be changed while
 * requests are being served. Parsing works on local values, and the lock is taken only once a spec
 * has proved valid.
 */
#include "service/fault_plan.h"

#include <charconv>

namespace vg::service {
namespace {

// Takes a whole decimal number or nothing: "12x", " 12" and "+12" fail, as does a value too large
// for long long. A minus sign is read, so callers check the range themselves.
std::optional<long long> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  long long v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

bool FaultPlan::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void FaultPlan::enable() {
  std::lock_guard lock(mutex_);
  enabled_ = true;
}

bool FaultPlan::add(std::string_view spec, std::string& error) {
  const auto eq = spec.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    error = "a fault is written PATH=KIND";
    return false;
  }
  const std::string path(spec.substr(0, eq));
  if (path != "*" && path.front() != '/') {
    error = "a fault's path starts with / (or is *)";
    return false;
  }
  std::string_view kind = spec.substr(eq + 1);
  Fault fault;
  // The count comes last; a raw body may itself hold '@', so only a trailing
  // @digits counts.
  if (const auto at = kind.rfind('@'); at != std::string_view::npos) {
    // "503@2" leaves kind "503" and a count of 2. In "raw:200:a@b" the tail is not a number, so
    // the "@b" stays in the body. A raw body that ends in @ and digits loses them to the count.
    if (const auto n = number(kind.substr(at + 1)); n && *n > 0 && *n < 1'000'000) {
      fault.remaining = static_cast<int>(*n);
      kind = kind.substr(0, at);
    }
  }
  std::string_view arg;
  std::string_view name = kind;
  if (const auto colon = kind.find(':'); colon != std::string_view::npos) {
    name = kind.substr(0, colon);
    arg = kind.substr(colon + 1);
  }
  if (name == "none") {
    std::lock_guard lock(mutex_);
    // Removing a path that has no fault succeeds too, and enabled_ is left as it was.
    faults_.erase(path);
    return true;
  }
  // A kind that reads as a number is settled here, so 200 is an error rather than an unknown name.
  if (const auto status = number(name)) {
    if (*status < 400 || *status > 599 || !arg.empty()) {
      error = "a status fault is a number from 400 to 599";
      return false;
    }
    fault.kind = FaultKind::status;
    fault.status = static_cast<int>(*status);
  } else if (name == "delay") {
    const auto ms = number(arg);
    if (!ms || *ms < 0 || *ms > 600'000) {
      error = "delay:MS needs milliseconds from 0 to 600000";
      return false;
    }
    fault.kind = FaultKind::delay;
    fault.milliseconds = static_cast<int>(*ms);
  } else if (name == "close" && arg.empty()) {
    // With an argument, as in "close:1", no branch matches and the spec ends as an unknown fault.
    fault.kind = FaultKind::close;
  } else if (name == "nonobject" && arg.empty()) {
    fault.kind = FaultKind::non_object;
  } else if (name == "notjson" && arg.empty()) {
    fault.kind = FaultKind::not_json;
  } else if (name == "raw") {
    const auto colon = arg.find(':');
    // Without a second colon substr takes the whole argument; the test below then rejects the spec
    // before colon + 1 is used.
    const auto status = number(arg.substr(0, colon));
    if (colon == std::string_view::npos || !status || *status < 100 || *status > 599) {
      error = "raw:STATUS:BODY needs a status from 100 to 599";
      return false;
    }
    fault.kind = FaultKind::raw;
    fault.status = static_cast<int>(*status);
    fault.body = std::string(arg.substr(colon + 1));
  } else if (name == "large") {
    long long bytes = 5 * 1024 * 1024;
    if (!arg.empty()) {
      const auto n = number(arg);
      if (!n || *n < 16 || *n > 64 * 1024 * 1024) {
        error = "large:BYTES needs 16 to 67108864 bytes";
        return false;
      }
      bytes = *n;
    }
    fault.kind = FaultKind::large;
    fault.bytes = static_cast<std::size_t>(bytes);
  } else if (name == "slow") {
    long long ms = 200;
    if (!arg.empty()) {
      const auto n = number(arg);
      if (!n || *n < 1 || *n > 10'000) {
        error = "slow:MS needs 1 to 10000 milliseconds";
        return false;
      }
      ms = *n;
    }
    fault.kind = FaultKind::slow;
    fault.milliseconds = static_cast<int>(ms);
  } else {
    error = "unknown fault \"" + std::string(name) + "\"";
    return false;
  }
  std::lock_guard lock(mutex_);
  enabled_ = true;
  // A second fault for the same path replaces the first, its remaining count included.
  faults_[path] = fault;
  return true;
}

void FaultPlan::clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::optional<Fault> FaultPlan::take(std::string_view path) {
  std::lock_guard lock(mutex_);
  if (!enabled_ || faults_.empty()) return std::nullopt;
  auto it = faults_.find(path);
  // A path's own fault wins over "*", and such a request does not use up the count of "*".
  if (it == faults_.end()) it = faults_.find(std::string_view("*"));
  if (it == faults_.end()) return std::nullopt;
  // Copied before the count goes down, because the entry may be erased next. With "@2" the first
  // call leaves 1, the second erases the entry, and the third finds nothing. A remaining of -1 is
  // not counted at all.
  Fault out = it->second;
  if (it->second.remaining > 0 && --it->second.remaining == 0) faults_.erase(it);
  return out;
}

}  // namespace vg::service
