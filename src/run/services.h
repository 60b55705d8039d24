#pragma once
// The process-wide services, created by main before any scene and alive for
// the whole process. Code reaches them through this value; tests build their
// own with a scripted clock, a temporary user folder and fakes.
#include <functional>
#include <memory>
#include <string>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/clock.h"
#include "platform/core/pcg32.h"
#include "platform/core/platform_info.h"
#include "platform/input/input.h"
#include "platform/web/web_page_bridge.h"
#include "presentation/audio_director.h"
#include "run/display_surface.h"
#include "settings/settings_store.h"

namespace vg {

struct Services {
  // Owned here, in creation order; destroyed in reverse.
  std::unique_ptr<Clock> owned_clock;
  std::unique_ptr<WebPageBridge> web;
  std::unique_ptr<SettingsStore> settings;
  std::unique_ptr<ProfileStore> profile;
  std::unique_ptr<OnlineClient> online;
  std::unique_ptr<AudioBackend> audio_backend;
  std::unique_ptr<AudioDirector> audio;

  // Borrowed: the clock in use (owned_clock or a test's), the window and its input.
  const Clock* clock = nullptr;
  DisplaySurface* display = nullptr;
  Input* input = nullptr;

  PlatformInfo platform;
  // The process-wide generator (enemy kinds, spawn search, jitter); seeded at start-up.
  Pcg32 random;
  // Where a solo run's loot seed comes from: the system's secure source when
  // unset; headless tests give a repeatable one.
  std::function<std::uint64_t()> solo_loot_seed;
  std::string resource_dir;
  std::string user_dir;
  // Opens a link with the system's link handler (the update link); none in tests.
  std::function<bool(const std::string&)> open_url;
  // Saves the player's profile (false when the save failed or there is no profile).
  bool save_profile() { return profile && profile->save(); }
};

}  // namespace vg
