#pragma once
// The client's version identity and the verdict on the service's version
// policy. No instances, no state: constants and pure class-level operations.
//
// A VersionStatus is a Record in one of three shapes: "checking" (a check is
// under way), "offline" (no usable answer) or a classified verdict with the
// fifteen keys built by classify(). Online play is allowed only while a
// status has both `reachable` and `compatible` true.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/platform_info.h"
#include "platform/core/record.h"

namespace vg {

// The verdict word of a VersionStatus. A word it does not know reads as
// offline, so a screen never shows it without a way out.
enum class VersionWord { Checking, Current, Compatible, UpdateAvailable, UpdateRequired, Offline };
VersionWord version_word_of(const Record& status);

class VornClientVersionPolicy {
 public:
  VornClientVersionPolicy() = delete;

  static constexpr const char* CLIENT_VERSION = "0.23.0";
  static constexpr int CLIENT_BUILD = 56;
  static constexpr int PROTOCOL_VERSION = 3;
  static constexpr const char* DEFAULT_OFFLINE_MESSAGE = "The live service could not be reached.";
  static constexpr const char* INVALID_POLICY_MESSAGE = "The live version policy was invalid.";

  // "web", "android", "ios" or "desktop": the platform this build runs on.
  static std::string platform_key();
  static std::string platform_key(PlatformKind kind);

  struct Version {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;
    std::string pre_release;
  };
  // Three dot-separated decimal numbers with an optional "-pre-release" and
  // "+build" (ignored), optionally one leading lower-case "v" and blanks
  // around. Empty for anything else.
  static std::vector<Version> _parse_version(std::string_view value);

  // -1, 0 or 1 by semantic-versioning precedence; 0 when either side is invalid.
  static int compare_versions(std::string_view left, std::string_view right);

  static Record classify(const Record& payload, std::string_view client_version = CLIENT_VERSION,
                         int protocol = PROTOCOL_VERSION);
  static Record checking_status();
  static Record offline_status(std::string_view message = DEFAULT_OFFLINE_MESSAGE);
};

}  // namespace vg
