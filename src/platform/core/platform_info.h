#pragma once
// What the game knows of the platform it runs on: its kind, feature tags,
// environment variables and project-level settings. Everything can be set by
// tests; from_environment() fills it for the real process.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vg {

enum class PlatformKind { Desktop, Android, Ios, Web };

class PlatformInfo {
 public:
  // A desktop with only the desktop tags, no extra features and no
  // environment overrides.
  PlatformInfo();
  // The running process: desktop, plus the comma-separated tags of the
  // environment variable VORNGLADE_FEATURES (e.g. "vornglade_portrait,vornglade_live").
  static PlatformInfo from_environment();

  PlatformKind kind() const { return kind_; }
  void set_kind(PlatformKind kind) { kind_ = kind; }
  // "desktop", "android", "ios" or "web".
  std::string_view name() const;
  static std::string_view kind_name(PlatformKind kind);

  // The kind's own tags ("pc" and "linux" on desktop, "android" or "ios" and
  // "mobile" on phones, "web" in a browser) and every added tag.
  bool has_feature(std::string_view tag) const;
  void add_feature(std::string_view tag);
  void remove_feature(std::string_view tag);
  // Adds each non-empty, trimmed entry of a comma-separated list.
  void add_features(std::string_view comma_separated);
  std::vector<std::string> features() const;
  // A phone, or a browser on a phone ("android", "ios", "web_android", "web_ios").
  bool has_mobile_feature() const;

  // Overrides first (tests), then the process environment.
  std::optional<std::string> env(std::string_view name) const;
  std::string env_or(std::string_view name, std::string fallback) const;
  // nullopt hides the variable.
  void set_env(std::string_view name, std::optional<std::string> value);

  // Project settings: a set value, else the built-in default, else "".
  std::string setting(std::string_view key) const;
  bool has_setting(std::string_view key) const;
  void set_setting(std::string_view key, std::string value);
  static const std::vector<std::pair<std::string_view, std::string_view>>& default_settings();

 private:
  PlatformKind kind_ = PlatformKind::Desktop;
  std::set<std::string, std::less<>> features_;
  std::map<std::string, std::optional<std::string>, std::less<>> env_;
  std::map<std::string, std::string, std::less<>> settings_;
};

}  // namespace vg
