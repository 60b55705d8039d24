#pragma once
// Plays nothing, but keeps the same state an audible backend would: clips are
// read for their length, voices play out on frame time and streams loop.
// Used headless and when no audio device opens.
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace vg {

class NullAudioBackend final : public AudioBackend {
 public:
  bool audible() const override { return false; }

  ClipId load_clip(const std::string& path) override;
  double clip_seconds(ClipId clip) const override;

  VoiceId create_voice(std::string_view bus) override;
  void voice_start(VoiceId voice, ClipId clip, float volume_db, float pitch) override;
  void voice_stop(VoiceId voice) override;
  bool voice_playing(VoiceId voice) const override;

  StreamId open_stream(const std::string& path, std::string_view bus) override;
  void stream_set_looping(StreamId stream, bool looping) override;
  void stream_play(StreamId stream) override;
  void stream_stop(StreamId stream) override;
  bool stream_playing(StreamId stream) const override;
  void stream_set_volume_db(StreamId stream, float db) override;
  void stream_set_pitch(StreamId stream, float pitch) override;

  void update(double dt_seconds) override;

 private:
  struct Voice {
    std::string bus;
    double remaining = 0.0;
    float pitch = 1.0f;
  };
  struct Stream {
    std::string bus;
    double seconds = 0.0;
    double position = 0.0;
    bool looping = false;
    bool playing = false;
    float pitch = 1.0f;
  };
  std::vector<double> clips_;
  std::vector<Voice> voices_;
  std::vector<Stream> streams_;
};

}  // namespace vg
