/*
 * Judges a service's version policy against this client and reports the verdict as a Record.
 * classify() validates the policy's two version strings, compares the client with them and picks a
 * status word; an unusable policy becomes an offline_status() Record instead. version_word_of()
 * turns such a Record back into an enum, so its table must stay in step with the status words
 * written here.
 */
#include "online/vorn_client_version_policy.h"

#include <limits>

#include "platform/core/semantic_version.h"

namespace vg {

// "offline" needs no table row: that word and unknown text both fall through to the last return.
// Matching is exact, so "Current" with a capital reads as Offline.
VersionWord version_word_of(const Record& status) {
  const std::string text = string_or(status, "status", "offline");
  const std::pair<const char*, VersionWord> words[] = {{"checking", VersionWord::Checking},
                                                       {"current", VersionWord::Current},
                                                       {"compatible", VersionWord::Compatible},
                                                       {"update_available", VersionWord::UpdateAvailable},
                                                       {"update_required", VersionWord::UpdateRequired}};
  for (const auto& [name, word] : words)
    if (text == name) return word;
  return VersionWord::Offline;
}

namespace {

// Decimal digits to a number; saturates instead of overflowing, so two huge
// numbers still compare in the right order as long as they differ in length
// or value below the cap.
std::int64_t digits_value(std::string_view s) {
  // The margin leaves room for one more digit: from v at the cap, v * 10 + 9 is still below the
  // int64 maximum. An empty string gives 0.
  constexpr std::int64_t cap = std::numeric_limits<std::int64_t>::max() / 10 - 10;
  std::int64_t v = 0;
  for (char c : s) {
    if (v > cap) return std::numeric_limits<std::int64_t>::max();
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string text_or(const Record& record, std::string_view key, std::string_view fallback) {
  auto v = get_string(record, key);
  return v ? *v : std::string(fallback);
}

}  // namespace

std::string VornClientVersionPolicy::platform_key(PlatformKind kind) {
  switch (kind) {
    case PlatformKind::Web: return "web";
    case PlatformKind::Android: return "android";
    case PlatformKind::Ios: return "ios";
    case PlatformKind::Desktop: return "desktop";
  }
  return "desktop";
}

// Chosen by the preprocessor at build time. Apple's headers define TARGET_OS_IPHONE as 0 on macOS,
// so its value is tested too, and a Mac build counts as desktop.
std::string VornClientVersionPolicy::platform_key() {
#if defined(__EMSCRIPTEN__)
  return platform_key(PlatformKind::Web);
#elif defined(__ANDROID__)
  return platform_key(PlatformKind::Android);
#elif defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
  return platform_key(PlatformKind::Ios);
#else
  return platform_key(PlatformKind::Desktop);
#endif
}

std::vector<VornClientVersionPolicy::Version> VornClientVersionPolicy::_parse_version(std::string_view value) {
  SemanticVersionParts p;
  if (!split_semantic_version(value, p)) return {};
  // The vector acts as an optional: one Version on success, none on failure, so callers test
  // empty().
  return {Version{digits_value(p.major), digits_value(p.minor), digits_value(p.patch), std::string(p.pre_release)}};
}

int VornClientVersionPolicy::compare_versions(std::string_view left, std::string_view right) {
  return compare_semantic_versions(left, right);
}

Record VornClientVersionPolicy::checking_status() {
  return Record{{"status", "checking"},
                {"reachable", false},
                {"compatible", false},
                {"client_version", CLIENT_VERSION},
                {"message", "Checking compatibility with the live service\u2026"}};
}

Record VornClientVersionPolicy::offline_status(std::string_view message) {
  return Record{{"status", "offline"},        {"reachable", false},     {"compatible", false},
                {"client_version", CLIENT_VERSION}, {"message", std::string(message)}, {"update_url", ""}};
}

Record VornClientVersionPolicy::classify(const Record& payload, std::string_view client_version, int protocol) {
  const Record* policy = get_object(payload, "policy");
  if (!policy) return offline_status(INVALID_POLICY_MESSAGE);
  const std::string latest = text_or(*policy, "latest_client", "");
  const std::string minimum = text_or(*policy, "minimum_client", "");
  // Any integer the service sends is range-checked; a non-integer counts as absent.
  const std::int64_t server_protocol = get_int(*policy, "protocol_version", -1, std::numeric_limits<int>::max()).value_or(-1);
  // Both versions must parse before they are compared: compare_versions gives 0 for invalid text,
  // so a broken minimum would count as met. An absent protocol arrives as -1 and fails here too.
  if (_parse_version(latest).empty() || _parse_version(minimum).empty() || server_protocol < 1)
    return offline_status(INVALID_POLICY_MESSAGE);

  const bool compatible = protocol == server_protocol && compare_versions(client_version, minimum) >= 0;
  const int against_latest = compare_versions(client_version, latest);
  const bool update_available = against_latest < 0;
  const bool is_current = against_latest == 0;
  // Incompatibility outranks the update check. With equal protocols, minimum 0.22.0 and latest
  // 0.24.0, client 0.23.0 gets update_available, while 0.25.0, ahead of latest, gets compatible.
  // The flags below are set independently: if only the protocol differs, update_required can come
  // with is_current true.
  const char* status = !compatible ? "update_required"
                       : update_available ? "update_available"
                       : !is_current      ? "compatible"
                                          : "current";
  // The update block is optional; without it, url and store stay empty and the label keeps its
  // default.
  static const Record empty = Record::object();
  const Record* update = get_object(payload, "update");
  if (!update) update = &empty;
  return Record{{"status", status},
                {"reachable", true},
                {"compatible", compatible},
                {"is_current", is_current},
                {"update_available", update_available},
                {"client_version", std::string(client_version)},
                {"latest_version", latest},
                {"minimum_version", minimum},
                {"protocol_version", protocol},
                {"server_protocol_version", server_protocol},
                {"service_version", text_or(payload, "service_version", "")},
                {"message", text_or(*policy, "message", "")},
                {"update_url", text_or(*update, "url", "")},
                {"update_store", text_or(*update, "store", "")},
                {"update_label", text_or(*update, "label", "Update game")}};
}

}  // namespace vg
