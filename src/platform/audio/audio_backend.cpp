#include "platform/audio/audio_backend.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/audio/null_audio_backend.h"
#include "platform/audio/openal_audio_backend.h"
#include "platform/core/log.h"

namespace vg {
namespace {

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// A machine with no sound card and no sound server: opening OpenAL there only
// fills the terminal with the sound libraries' own complaints. A driver chosen
// by the player (ALSOFT_DRIVERS) is always tried.
bool no_sound_output_here() {
  if (std::getenv("ALSOFT_DRIVERS") || std::getenv("PULSE_SERVER")) return false;
  if (!exists("/proc/self")) return false;  // not Linux: let OpenAL look
  // Linux without /proc/asound has no sound driver loaded at all.
  if (std::ifstream cards("/proc/asound/cards"); cards) {
    std::stringstream text;
    text << cards.rdbuf();
    if (text.str().find("no soundcards") == std::string::npos) return false;
  }
  std::string runtime;
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR")) runtime = dir;
  if (runtime.empty()) runtime = "/run/user/" + std::to_string(::getuid());
  for (const char* socket : {"/pulse/native", "/pipewire-0"})
    if (exists(runtime + socket)) return false;
  return true;
}

}  // namespace

std::unique_ptr<AudioBackend> create_audio_backend() {
  // OpenAL Soft's own log lines stay quiet unless the player asks for them.
  ::setenv("ALSOFT_LOGLEVEL", "0", 0);
  if (!no_sound_output_here())
    if (auto openal = OpenAlAudioBackend::open()) return openal;
  log_warning("No audio device could be opened; the game runs without sound.");
  return std::make_unique<NullAudioBackend>();
}

}  // namespace vg
