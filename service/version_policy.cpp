/*
 * Turns the operator's policy text into a checked VersionPolicy and decides from it whether a
 * request's version headers may pass. VersionPolicySource keeps the policy in force behind a
 * mutex: load() reads the file strictly, then current() hands out copies and reads the file again
 * once its time or size differs. policy_answer() writes the same "policy" and "update" shape that
 * parse_version_policy() reads, so client answers and policy files stay in step.
 */
#include "service/version_policy.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/core/semantic_version.h"
#include "service/json_input.h"
#include "service/service_log.h"

namespace vg::service {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits only, so "-3", "+3" and "" give nullopt, while "03" gives 3. A run of digits too long for
// 64 bits is refused by from_chars instead of wrapping round to a small number.
std::optional<std::uint64_t> to_number(std::string_view s) {
  if (!all_digits(s)) return std::nullopt;
  std::uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

int compare_semver(std::string_view left, std::string_view right) { return compare_semantic_versions(left, right); }

// Stops at the first problem found. `out` is only returned at the end, so a half-read policy never
// reaches a caller.
std::optional<VersionPolicy> parse_version_policy(std::string_view text, std::string& error) {
  const auto doc = parse_json(text);
  if (!doc || !doc->is_object()) {
    error = "the policy file is not a JSON object";
    return std::nullopt;
  }
  const Record* policy = get_object(*doc, "policy");
  if (!policy) {
    error = "\"policy\" must be an object";
    return std::nullopt;
  }
  VersionPolicy out;
  const auto latest = get_string(*policy, "latest_client");
  const auto minimum = get_string(*policy, "minimum_client");
  if (!latest || !is_semantic_version(*latest)) {
    error = "\"policy.latest_client\" must be a version such as \"0.23.0\"";
    return std::nullopt;
  }
  if (!minimum || !is_semantic_version(*minimum)) {
    error = "\"policy.minimum_client\" must be a version such as \"0.20.0\"";
    return std::nullopt;
  }
  // The upper bound keeps the later cast to int, and the unsigned cast in version_refusal(), free
  // of loss.
  const auto protocol = get_int(*policy, "protocol_version", 1, 1'000'000);
  if (!protocol) {
    error = "\"policy.protocol_version\" must be a whole number of at least 1";
    return std::nullopt;
  }
  out.latest_client = *latest;
  out.minimum_client = *minimum;
  out.protocol_version = static_cast<int>(*protocol);
  if (const Record* m = find_field(*policy, "message")) {
    if (!m->is_string()) {
      error = "\"policy.message\" must be text";
      return std::nullopt;
    }
    out.message = m->get<std::string>();
  }
  if (const Record* update = find_field(*doc, "update")) {
    if (!update->is_object()) {
      error = "\"update\" must be an object";
      return std::nullopt;
    }
    // Only these three keys are copied; others under "update" are dropped. A missing key is fine,
    // a key that is not text is an error.
    for (const char* key : {"url", "store", "label"}) {
      const Record* v = find_field(*update, key);
      if (!v) continue;
      if (!v->is_string()) {
        error = std::string("\"update.") + key + "\" must be text";
        return std::nullopt;
      }
      out.update[key] = v->get<std::string>();
    }
    const std::string url = string_or(out.update, "url", "");
    if (!url.empty() && url.rfind("https://", 0) != 0) {
      error = "\"update.url\" must be an absolute https address";
      return std::nullopt;
    }
  }
  return out;
}

// Built from the client's answer with the service's own version taken out, so a field added to
// policy_answer() also appears in a fresh file.
std::string version_policy_file_text(const VersionPolicy& policy) {
  Record doc = policy_answer(policy, "");
  doc.erase("service_version");
  return dump_record(doc, 2) + "\n";
}

Record policy_answer(const VersionPolicy& policy, std::string_view service_version) {
  Record body = Record::object();
  Record p = Record::object();
  p["latest_client"] = policy.latest_client;
  p["minimum_client"] = policy.minimum_client;
  p["protocol_version"] = policy.protocol_version;
  p["message"] = policy.message;
  body["policy"] = std::move(p);
  body["update"] = policy.update.is_object() ? policy.update : Record::object();
  body["service_version"] = std::string(service_version);
  return body;
}

// The null pointers stand for headers the request did not send. The protocol must match exactly,
// so a newer one is refused like an older one; the version only has to reach the minimum: with
// 0.20.0 as minimum, 0.19.9 is refused and 0.20.0 passes.
std::string version_refusal(const VersionPolicy& policy, const std::string* client_version,
                            const std::string* protocol_version) {
  static const char* kUpdate = "This version of the game can no longer play online. Please update the game.";
  if (!client_version || !protocol_version) return "This game did not say its version. Please update the game.";
  const auto protocol = to_number(trim(*protocol_version));
  if (!protocol || *protocol != static_cast<std::uint64_t>(policy.protocol_version)) return kUpdate;
  // Must come before the comparison: compare_semver() gives 0 for an invalid version, which would
  // pass as equal to the minimum.
  if (!is_semantic_version(*client_version)) return kUpdate;
  if (compare_semver(*client_version, policy.minimum_client) < 0) return kUpdate;
  return {};
}

bool VersionPolicySource::load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto policy = parse_version_policy(text.str(), error);
  if (!policy) {
    error = file.string() + ": " + error;
    return false;
  }
  // The file is parsed before the lock is taken, and a failed load returns earlier, so the policy
  // in force stays untouched.
  std::error_code ec;
  std::lock_guard lock(mutex_);
  file_ = file;
  policy_ = *policy;
  stamp_ = std::filesystem::last_write_time(file, ec);
  size_ = std::filesystem::file_size(file, ec);
  has_file_ = true;
  next_check_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  return true;
}

// Returns a copy, so the caller's policy cannot change under it when a later call reloads.
VersionPolicy VersionPolicySource::current() {
  std::lock_guard lock(mutex_);
  if (!has_file_) return policy_;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_check_) return policy_;
  next_check_ = now + std::chrono::seconds(1);
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(file_, ec);
  // A file that cannot be examined just now keeps the old policy; the next look comes after a
  // second.
  if (ec) return policy_;
  const auto size = std::filesystem::file_size(file_, ec);
  if (ec || (stamp == stamp_ && size == size_)) return policy_;
  // Noted before parsing, so an invalid file is reported once and not parsed again until it
  // changes once more.
  stamp_ = stamp;
  size_ = size;
  std::ifstream in(file_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  if (auto policy = parse_version_policy(text.str(), error)) {
    policy_ = *policy;
    log_line("version policy reloaded from " + file_.string());
  } else {
    log_line("version policy in " + file_.string() + " is invalid (" + error + "); keeping the previous one");
  }
  return policy_;
}

}  // namespace vg::service
