#pragma once
// The process-wide services, created by main before any scene and alive for
// the whole process. Code reaches them through this value; tests build their
// own with a scripted clock, a temporary user folder and fakes.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "online/online_client.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/clock.h"
#include "platform/core/pcg32.h"
#include "platform/input/input.h"
#include "platform/web/web_page_bridge.h"
#include "presentation/audio_director.h"
#include "run/display_surface.h"
#include "shell/settings_store.h"

namespace vg {

// What the game asks of the platform it runs on.
struct PlatformFacts {
  std::string platform_name = "desktop";  // desktop, android, ios, web
  std::set<std::string> features;
  std::function<std::optional<std::string>(const std::string&)> env;

  bool has_feature(const std::string& tag) const { return features.count(tag) != 0; }
  std::optional<std::string> get_env(const std::string& name) const {
    return env ? env(name) : std::nullopt;
  }
};

struct Services {
  // Owned here, in creation order; destroyed in reverse.
  std::unique_ptr<Clock> owned_clock;
  std::unique_ptr<WebPageBridge> web;
  std::unique_ptr<SettingsStore> settings;
  std::unique_ptr<OnlineClient> online;
  std::unique_ptr<AudioBackend> audio_backend;
  std::unique_ptr<AudioDirector> audio;

  // Borrowed: the clock in use (owned_clock or a test's), the window and its input.
  const Clock* clock = nullptr;
  DisplaySurface* display = nullptr;
  Input* input = nullptr;

  PlatformFacts platform;
  // The process-wide generator (enemy kinds, spawn search, jitter); seeded at start-up.
  Pcg32 random;
  std::string resource_dir;
  std::string user_dir;
  // Saves the player's profile; false when the save failed.
  std::function<bool()> save_profile;
};

}  // namespace vg
