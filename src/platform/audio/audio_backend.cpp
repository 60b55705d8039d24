#include "platform/audio/audio_backend.h"

#include "platform/audio/null_audio_backend.h"
#include "platform/audio/openal_audio_backend.h"
#include "platform/core/log.h"

namespace vg {

std::unique_ptr<AudioBackend> create_audio_backend() {
  if (auto openal = OpenAlAudioBackend::open()) return openal;
  log_warning("No audio device could be opened; the game runs without sound.");
  return std::make_unique<NullAudioBackend>();
}

}  // namespace vg
