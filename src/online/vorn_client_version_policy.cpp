#include "online/vorn_client_version_policy.h"

#include <limits>

namespace vg {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Decimal digits to a number; saturates instead of overflowing, so two huge
// numbers still compare in the right order as long as they differ in length
// or value below the cap.
std::int64_t digits_value(std::string_view s) {
  constexpr std::int64_t cap = std::numeric_limits<std::int64_t>::max() / 10 - 10;
  std::int64_t v = 0;
  for (char c : s) {
    if (v > cap) return std::numeric_limits<std::int64_t>::max();
    v = v * 10 + (c - '0');
  }
  return v;
}

// Compares decimal digit runs as numbers of any length (leading zeros allowed).
int compare_digit_runs(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

struct Parsed {
  std::string_view major, minor, patch, pre;
};

bool parse_parts(std::string_view value, Parsed& out) {
  std::string_view text = trim(value);
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  text = text.substr(0, text.find('+'));
  const std::size_t dash = text.find('-');
  std::string_view core = text.substr(0, dash);
  out.pre = dash == std::string_view::npos ? std::string_view() : text.substr(dash + 1);
  const auto parts = split(core, '.');
  if (parts.size() != 3) return false;
  for (auto p : parts)
    if (!all_digits(p)) return false;
  out.major = parts[0];
  out.minor = parts[1];
  out.patch = parts[2];
  return true;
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
  Parsed p;
  if (!parse_parts(value, p)) return {};
  return {Version{digits_value(p.major), digits_value(p.minor), digits_value(p.patch), std::string(p.pre)}};
}

int VornClientVersionPolicy::compare_versions(std::string_view left, std::string_view right) {
  Parsed a, b;
  if (!parse_parts(left, a) || !parse_parts(right, b)) return 0;
  for (auto [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
    const int c = compare_digit_runs(x, y);
    if (c != 0) return c;
  }
  if (a.pre == b.pre) return 0;
  if (a.pre.empty()) return 1;
  if (b.pre.empty()) return -1;
  const auto ia = split(a.pre, '.');
  const auto ib = split(b.pre, '.');
  for (std::size_t i = 0;; ++i) {
    if (i >= ia.size() && i >= ib.size()) return 0;
    if (i >= ia.size()) return -1;
    if (i >= ib.size()) return 1;
    const std::string_view x = ia[i], y = ib[i];
    if (x == y) continue;
    const bool nx = all_digits(x), ny = all_digits(y);
    if (nx && ny) {
      const int c = compare_digit_runs(x, y);
      if (c != 0) return c;
      continue;  // equal numbers written with different leading zeros
    }
    if (nx != ny) return nx ? -1 : 1;
    return x < y ? -1 : 1;
  }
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
  if (_parse_version(latest).empty() || _parse_version(minimum).empty() || server_protocol < 1)
    return offline_status(INVALID_POLICY_MESSAGE);

  const bool compatible = protocol == server_protocol && compare_versions(client_version, minimum) >= 0;
  const int against_latest = compare_versions(client_version, latest);
  const bool update_available = against_latest < 0;
  const bool is_current = against_latest == 0;
  const char* status = !compatible ? "update_required"
                       : update_available ? "update_available"
                       : !is_current      ? "compatible"
                                          : "current";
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
