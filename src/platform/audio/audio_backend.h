#pragma once
// The audio output the game plays through: short clips on voices, streamed
// music with loop points, and the bus layout both go through. Handles are
// small numbers; 0 is never a valid handle, and every call with an unknown
// handle does nothing.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/bus_mixer.h"

namespace vg {

using ClipId = std::uint32_t;
using VoiceId = std::uint32_t;
using StreamId = std::uint32_t;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // False when the backend plays nothing (no device, or the null backend).
  virtual bool audible() const = 0;

  BusMixer& buses() { return buses_; }
  const BusMixer& buses() const { return buses_; }

  // Decodes a WAV or Ogg Vorbis file once; 0 when it cannot be read.
  virtual ClipId load_clip(const std::string& path) = 0;
  // Clip length in seconds (0 for an unknown clip).
  virtual double clip_seconds(ClipId clip) const = 0;

  // A voice plays one clip at a time on a bus.
  virtual VoiceId create_voice(std::string_view bus) = 0;
  // Cuts off whatever the voice plays and starts the clip from its beginning.
  virtual void voice_start(VoiceId voice, ClipId clip, float volume_db, float pitch) = 0;
  virtual void voice_stop(VoiceId voice) = 0;
  virtual bool voice_playing(VoiceId voice) const = 0;

  // A stream decodes its file while it plays. Looping streams jump from the
  // file's loop end back to its loop start without a gap. 0 when the file
  // cannot be opened.
  virtual StreamId open_stream(const std::string& path, std::string_view bus) = 0;
  virtual void stream_set_looping(StreamId stream, bool looping) = 0;
  // Starts from the beginning of the file.
  virtual void stream_play(StreamId stream) = 0;
  virtual void stream_stop(StreamId stream) = 0;
  virtual bool stream_playing(StreamId stream) const = 0;
  virtual void stream_set_volume_db(StreamId stream, float db) = 0;
  virtual void stream_set_pitch(StreamId stream, float pitch) = 0;

  // Once per frame: refills streams, re-applies bus gains, retires finished voices.
  // `dt_seconds` is the frame time (the null backend plays clips out on it).
  virtual void update(double dt_seconds) = 0;

 protected:
  BusMixer buses_;
};

namespace audio_detail {
// Backends keep voices and streams in vectors addressed by 1-based ids.
template <class T>
T* slot(std::vector<T>& items, std::uint32_t id) {
  return id >= 1 && id <= items.size() ? &items[id - 1] : nullptr;
}
template <class T>
const T* slot(const std::vector<T>& items, std::uint32_t id) {
  return id >= 1 && id <= items.size() ? &items[id - 1] : nullptr;
}
// A pitch every backend accepts: 1 when not finite, else clamped to [0.01, 4].
inline float safe_pitch(float pitch) {
  if (!std::isfinite(pitch)) return 1.0f;
  return pitch < 0.01f ? 0.01f : (pitch > 4.0f ? 4.0f : pitch);
}
}  // namespace audio_detail

// The OpenAL Soft output when a device opens; otherwise the null backend and
// one warning, so the game runs silent.
std::unique_ptr<AudioBackend> create_audio_backend();

}  // namespace vg
