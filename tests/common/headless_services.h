#pragma once
// Services for a game without a window, a network or the real user folder:
// a given clock and in-memory window, a recording web page, settings and a
// profile (with a fixed device id) in `user_dir`, the offline online client,
// and optionally the real audio director over the silent backend.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/audio/null_audio_backend.h"
#include "platform/web/web_page_bridge.h"
#include "run/services.h"

namespace vg {

struct HeadlessServiceOptions {
  std::string device_id = "00112233445566778899aabbccddeeff";
  std::string resource_dir;  // empty: leave the services' resource folder unset
  bool audio = false;
  std::uint64_t audio_seed = 0;
  // A player who has seen the tutorial: the camp does not offer it by itself.
  bool tutorial_seen = true;
};

// Returns the recording web page the services now own.
inline RecordingWebPageBridge* fill_headless_services(Services& services, const Clock& clock, DisplaySurface& display,
                                                      Input& input, const std::filesystem::path& user_dir,
                                                      const HeadlessServiceOptions& options = {}) {
  services.resource_dir = options.resource_dir;
  services.clock = &clock;
  // Solo runs' loot seeds come from a generator of their own, so a test's run
  // repeats and the world's draws stay where they were.
  services.solo_loot_seed = [seeds = std::make_shared<Pcg32>(0x534f4c4fULL)] {
    return static_cast<std::uint64_t>(seeds->next_u32()) << 32 | seeds->next_u32();
  };
  services.display = &display;
  services.input = &input;
  auto page = std::make_unique<RecordingWebPageBridge>();
  RecordingWebPageBridge* web = page.get();
  services.web = std::move(page);
  services.user_dir = user_dir.string();
  if (options.tutorial_seen) {
    std::ofstream(user_dir / "vornglade_tutorial.cfg")
        << "[guest:" << options.device_id << "]\ncompleted=true\nversion=1\n";
  }
  services.settings = std::make_unique<SettingsStore>((user_dir / SettingsStore::FILE_NAME).string());
  const std::string device_id = options.device_id;
  services.profile = std::make_unique<ProfileStore>(clock, user_dir, [device_id] { return device_id; });
  services.profile->load();
  services.online = std::make_unique<OnlineClient>(clock);
  services.online->set_profile_store(services.profile.get());  // as the game wires them
  if (options.audio) {
    services.audio_backend = std::make_unique<NullAudioBackend>();
    AudioDirector::Config audio;
    audio.backend = services.audio_backend.get();
    audio.clock = &clock;
    audio.seed = options.audio_seed;
    audio.resource_dir = services.resource_dir;
    services.audio = std::make_unique<AudioDirector>(audio);
  }
  return web;
}

}  // namespace vg
