/*
 * Imitates playback by timing alone: files are probed for their length, and update() moves voices
 * and streams forward by frame time multiplied by pitch. Game code that waits for a sound to
 * finish therefore still sees it end. Ids are vector sizes taken after each append, and nothing is
 * erased, so they stay valid.
 */
#include "platform/audio/null_audio_backend.h"

#include <cmath>

#include "platform/audio/sound_file.h"

namespace vg {

using audio_detail::safe_pitch;
using audio_detail::slot;

ClipId NullAudioBackend::load_clip(const std::string& path) {
  const auto info = probe_sound_file(path);
  if (!info) return 0;
  clips_.push_back(double(info->frames) / double(info->sample_rate));
  return static_cast<ClipId>(clips_.size());
}

double NullAudioBackend::clip_seconds(ClipId clip) const {
  const double* c = slot(clips_, clip);
  return c ? *c : 0.0;
}

VoiceId NullAudioBackend::create_voice(std::string_view bus) {
  voices_.push_back(Voice{std::string(bus)});
  return static_cast<VoiceId>(voices_.size());
}

void NullAudioBackend::voice_start(VoiceId voice, ClipId clip, float, float pitch) {
  Voice* v = slot(voices_, voice);
  const double* c = slot(clips_, clip);
  if (!v) return;
  v->pitch = safe_pitch(pitch);
  // An unknown clip still cuts off the voice, leaving it with nothing to play. The time is kept
  // unscaled, as update() applies the pitch: 2 seconds at pitch 2 last 1 second.
  v->remaining = c ? *c : 0.0;
}

void NullAudioBackend::voice_stop(VoiceId voice) {
  if (Voice* v = slot(voices_, voice)) v->remaining = 0.0;
}

bool NullAudioBackend::voice_playing(VoiceId voice) const {
  const Voice* v = slot(voices_, voice);
  return v && v->remaining > 0.0;
}

StreamId NullAudioBackend::open_stream(const std::string& path, std::string_view bus) {
  const auto info = probe_sound_file(path);
  if (!info) return 0;
  streams_.push_back(Stream{std::string(bus), double(info->frames) / double(info->sample_rate)});
  return static_cast<StreamId>(streams_.size());
}

void NullAudioBackend::stream_set_looping(StreamId stream, bool looping) {
  if (Stream* s = slot(streams_, stream)) s->looping = looping;
}

void NullAudioBackend::stream_play(StreamId stream) {
  if (Stream* s = slot(streams_, stream)) {
    s->position = 0.0;
    s->playing = true;
  }
}

void NullAudioBackend::stream_stop(StreamId stream) {
  // The position is left as it is; stream_play() is what rewinds.
  if (Stream* s = slot(streams_, stream)) s->playing = false;
}

bool NullAudioBackend::stream_playing(StreamId stream) const {
  const Stream* s = slot(streams_, stream);
  return s && s->playing;
}

void NullAudioBackend::stream_set_volume_db(StreamId, float) {}

void NullAudioBackend::stream_set_pitch(StreamId stream, float pitch) {
  if (Stream* s = slot(streams_, stream)) s->pitch = safe_pitch(pitch);
}

void NullAudioBackend::update(double dt_seconds) {
  // A NaN step would spoil every running counter, and a negative one would run playback backwards.
  if (!std::isfinite(dt_seconds) || dt_seconds <= 0.0) return;
  for (auto& v : voices_) {
    if (v.remaining > 0.0) v.remaining -= dt_seconds * v.pitch;
  }
  for (auto& s : streams_) {
    if (!s.playing) continue;
    s.position += dt_seconds * s.pitch;
    if (s.position >= s.seconds) {
      // The overshoot carries into the next pass: a 10 second stream reaching 10.2 continues at
      // 0.2. A zero length must not reach fmod, which would give NaN, so such a stream stops even
      // when looping.
      if (s.looping && s.seconds > 0.0)
        s.position = std::fmod(s.position, s.seconds);
      else
        s.playing = false;
    }
  }
}

}  // namespace vg
