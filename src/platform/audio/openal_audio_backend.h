#pragma once
// OpenAL Soft output: one source per voice, streams through buffer queues,
// the device's output limiter when the driver offers it.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/sound_file.h"

namespace vg {

class OpenAlAudioBackend final : public AudioBackend {
 public:
  // nullptr when no output device opens (nothing is logged here).
  static std::unique_ptr<OpenAlAudioBackend> open();
  ~OpenAlAudioBackend() override;
  OpenAlAudioBackend(const OpenAlAudioBackend&) = delete;
  OpenAlAudioBackend& operator=(const OpenAlAudioBackend&) = delete;

  bool audible() const override { return true; }
  // True when the device runs its output limiter.
  bool limiter_active() const { return limiter_; }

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
  static constexpr int STREAM_BUFFERS = 4;
  static constexpr int STREAM_CHUNK_FRAMES = 8192;

  struct Clip {
    unsigned buffer = 0;
    double seconds = 0.0;
  };
  struct Voice {
    unsigned source = 0;
    std::string bus;
    float volume_db = 0.0f;
  };
  struct Stream {
    unsigned source = 0;
    std::array<unsigned, STREAM_BUFFERS> buffers{};
    std::unique_ptr<SoundStreamReader> reader;
    std::string bus;
    float volume_db = 0.0f;
    bool looping = false;
    bool playing = false;
    bool finished_reading = false;
    int format = 0;
  };

  // The device and context are held opaquely so this header needs no OpenAL include.
  OpenAlAudioBackend(void* device, void* context, bool limiter);
  void apply_gain(unsigned source, const std::string& bus, float volume_db) const;
  bool fill(Stream& stream, unsigned buffer);
  void reset_queue(Stream& stream);

  void* device_;
  void* context_;
  bool limiter_;
  std::uint64_t applied_revision_ = 0;
  std::vector<Clip> clips_;
  std::vector<Voice> voices_;
  std::vector<Stream> streams_;
  std::vector<std::int16_t> scratch_;
};

}  // namespace vg
