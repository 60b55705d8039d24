#pragma once
// The client version policy the operator edits: which game versions may play
// online. GET "/client/version" answers with it, and every other request is
// checked against it (426 with the policy when the game is too old or speaks
// another protocol).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/record.h"

namespace vg::service {

// -1, 0 or 1 by semantic-versioning precedence; 0 when either side is invalid.
int compare_semver(std::string_view left, std::string_view right);

struct VersionPolicy {
  std::string latest_client = "0.23.0";
  std::string minimum_client = "0.23.0";
  int protocol_version = 3;
  std::string message;
  // Optional "url" (absolute https), "store", "label".
  Record update = Record::object();
};

// Reads a policy from its JSON text:
//   {"policy": {"latest_client": "0.23.0", "minimum_client": "0.20.0",
//               "protocol_version": 3, "message": "..."},
//    "update": {"url": "https://...", "store": "...", "label": "..."}}
// On failure returns nullopt and says why in `error`.
std::optional<VersionPolicy> parse_version_policy(std::string_view text, std::string& error);

// The text of a policy file holding `policy` (what a fresh file starts as).
std::string version_policy_file_text(const VersionPolicy& policy);

// The body of GET "/client/version" and of every 426 answer.
Record policy_answer(const VersionPolicy& policy, std::string_view service_version);

// Why a request's version headers are refused; empty when they are accepted.
std::string version_refusal(const VersionPolicy& policy, const std::string* client_version,
                            const std::string* protocol_version);

// The policy from the operator's file, read again when the file changes.
// Without a file, the built-in policy (this game's own version) holds.
class VersionPolicySource {
 public:
  VersionPolicySource() = default;
  // Reads the file now; false (with `error`) when it is missing or invalid.
  bool load(const std::filesystem::path& file, std::string& error);
  // The policy in force. Looks at the file at most once a second; a file
  // changed into something invalid keeps the last good policy (one warning).
  VersionPolicy current();

 private:
  std::mutex mutex_;
  std::filesystem::path file_;
  VersionPolicy policy_;
  std::filesystem::file_time_type stamp_{};
  std::uintmax_t size_ = 0;
  std::chrono::steady_clock::time_point next_check_{};
  bool has_file_ = false;
};

}  // namespace vg::service
