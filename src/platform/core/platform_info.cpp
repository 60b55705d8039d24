/*
 * Answers queries about platform tags, environment variables and settings from values held in the
 * object, falling back to built-in tables or the process environment. Tags come from two sources,
 * the kind and the added set, and queries merge them. Environment and setting lookups try the
 * stored overrides first, so a value set on the object hides the one behind it.
 */
#include "platform/core/platform_info.h"

#include <cstdlib>

namespace vg {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool kind_has(PlatformKind kind, std::string_view tag) {
  switch (kind) {
    case PlatformKind::Desktop:
      return tag == "pc" || tag == "linux";
    case PlatformKind::Android:
      return tag == "android" || tag == "mobile";
    case PlatformKind::Ios:
      return tag == "ios" || tag == "mobile";
    case PlatformKind::Web:
      return tag == "web";
  }
  return false;
}

}  // namespace

PlatformInfo::PlatformInfo() = default;

PlatformInfo PlatformInfo::from_environment() {
  PlatformInfo info;
  if (const char* tags = std::getenv("VORNGLADE_FEATURES")) info.add_features(tags);
  return info;
}

std::string_view PlatformInfo::kind_name(PlatformKind kind) {
  switch (kind) {
    case PlatformKind::Desktop: return "desktop";
    case PlatformKind::Android: return "android";
    case PlatformKind::Ios: return "ios";
    case PlatformKind::Web: return "web";
  }
  return "desktop";
}

std::string_view PlatformInfo::name() const { return kind_name(kind_); }

// The kind's tags are worked out at each query and not stored, so set_kind() changes them at once
// while added tags stay.
bool PlatformInfo::has_feature(std::string_view tag) const {
  return kind_has(kind_, tag) || features_.find(tag) != features_.end();
}

void PlatformInfo::add_feature(std::string_view tag) {
  tag = trim(tag);
  if (!tag.empty()) features_.emplace(tag);
}

// Touches added tags only: removing "pc" on a desktop leaves has_feature("pc") true. Unlike
// add_feature(), it does not trim the tag.
void PlatformInfo::remove_feature(std::string_view tag) {
  if (auto it = features_.find(tag); it != features_.end()) features_.erase(it);
}

void PlatformInfo::add_features(std::string_view list) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    // With no comma left, find() gives npos and substr() takes the whole rest. For "a, ,b" the
    // middle entry trims to nothing and is skipped, so "a" and "b" are added.
    add_feature(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

// The kind's tags come first in a fixed order, then the added ones in sorted order. An added tag
// that the kind already has is listed once.
std::vector<std::string> PlatformInfo::features() const {
  std::vector<std::string> out;
  for (std::string_view t : {"pc", "linux", "android", "ios", "mobile", "web"})
    if (kind_has(kind_, t)) out.emplace_back(t);
  for (const auto& t : features_)
    if (!kind_has(kind_, t)) out.push_back(t);
  return out;
}

bool PlatformInfo::has_mobile_feature() const {
  return has_feature("android") || has_feature("ios") || has_feature("web_android") || has_feature("web_ios");
}

std::optional<std::string> PlatformInfo::env(std::string_view name) const {
  // A stored nullopt is returned as it is, without reaching getenv(); that is how an override
  // hides a real variable.
  if (auto it = env_.find(name); it != env_.end()) return it->second;
  // getenv() needs a terminated string, which a string_view does not promise.
  const std::string key(name);
  if (const char* v = std::getenv(key.c_str())) return std::string(v);
  return std::nullopt;
}

// The fallback serves only an absent or hidden variable; one set to an empty string comes back
// empty.
std::string PlatformInfo::env_or(std::string_view name, std::string fallback) const {
  auto v = env(name);
  return v ? *v : fallback;
}

void PlatformInfo::set_env(std::string_view name, std::optional<std::string> value) {
  env_[std::string(name)] = std::move(value);
}

const std::vector<std::pair<std::string_view, std::string_view>>& PlatformInfo::default_settings() {
  // The live host is the studio's service; the local one is the development
  // service on the loopback address.
  static const std::vector<std::pair<std::string_view, std::string_view>> table = {
      {"vornglade/network/live_http_url", "https://play.vornglade.example/survivors-api"},
      {"vornglade/network/local_http_url", "http://127.0.0.1:3190"},
      {"vornglade/network/live_ws_host", "play.vornglade.example"},
      {"vornglade/network/local_ws_host", "127.0.0.1:3190"},
      {"display/window/size/viewport_width", "1280"},
      {"display/window/size/viewport_height", "720"},
  };
  return table;
}

// An unknown key and a key set to "" both give an empty string; has_setting() tells them apart.
std::string PlatformInfo::setting(std::string_view key) const {
  if (auto it = settings_.find(key); it != settings_.end()) return it->second;
  for (const auto& [k, v] : default_settings())
    if (k == key) return std::string(v);
  return {};
}

bool PlatformInfo::has_setting(std::string_view key) const {
  if (settings_.find(key) != settings_.end()) return true;
  for (const auto& [k, v] : default_settings())
    if (k == key) return true;
  return false;
}

void PlatformInfo::set_setting(std::string_view key, std::string value) { settings_[std::string(key)] = std::move(value); }

}  // namespace vg
