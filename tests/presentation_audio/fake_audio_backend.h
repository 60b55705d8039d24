/*
 * Stands in for a real audio device by keeping the state of clips, voices and streams in plain
 * vectors that a test can read. Each id handed out is an index plus one, which leaves 0 free to
 * mean a failed load. Entries are not erased here, so earlier ids stay valid as the vectors grow.
 * Later calls look the id up with at(), so playing id 0 throws std::out_of_range.
 */
#pragma once
// A backend that records what the director asks of it. Voices keep playing
// until a test finishes them.
#include <set>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace vg::test {

class FakeAudioBackend final : public AudioBackend {
 public:
  struct VoiceState {
    std::string bus;
    bool playing = false;
    std::string clip;  // key of the clip last started
    float volume_db = 0.0f;
    float pitch = 1.0f;
    int starts = 0;
    int stops = 0;
  };
  struct StreamState {
    std::string path;
    std::string bus;
    bool looping = false;
    bool playing = false;
    float volume_db = 0.0f;
    float pitch = 1.0f;
    int plays = 0;
    int stops = 0;
  };

  // Compared with the extension but without directories, for clips and streams alike: "hit.wav"
  // here leaves "hit.ogg" loadable.
  std::set<std::string> missing;  // file names that fail to load
  std::vector<std::string> clips;
  std::vector<VoiceState> voices;
  std::vector<StreamState> streams;
  int voice_starts = 0;

  bool audible() const override { return true; }

  ClipId load_clip(const std::string& path) override {
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (missing.count(name)) return 0;
    // Cuts at the first dot, so "sfx/arrow.wav" is stored as "arrow". Loading a path twice gives
    // two ids.
    clips.push_back(name.substr(0, name.find('.')));
    return ClipId(clips.size());
  }
  double clip_seconds(ClipId clip) const override { return clip >= 1 && clip <= clips.size() ? 0.5 : 0.0; }

  VoiceId create_voice(std::string_view bus) override {
    VoiceState v;
    v.bus = std::string(bus);
    voices.push_back(v);
    return VoiceId(voices.size());
  }
  void voice_start(VoiceId voice, ClipId clip, float volume_db, float pitch) override {
    VoiceState& v = voices.at(voice - 1);
    v.playing = true;
    v.clip = clips.at(clip - 1);
    v.volume_db = volume_db;
    v.pitch = pitch;
    ++v.starts;
    ++voice_starts;
  }
  void voice_stop(VoiceId voice) override {
    VoiceState& v = voices.at(voice - 1);
    v.playing = false;
    // Counts the request even if the voice was already silent.
    ++v.stops;
  }
  bool voice_playing(VoiceId voice) const override { return voices.at(voice - 1).playing; }

  StreamId open_stream(const std::string& path, std::string_view bus) override {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (missing.count(name)) return 0;
    StreamState s;
    s.path = path;
    s.bus = std::string(bus);
    streams.push_back(s);
    return StreamId(streams.size());
  }
  void stream_set_looping(StreamId s, bool looping) override { streams.at(s - 1).looping = looping; }
  void stream_play(StreamId s) override {
    streams.at(s - 1).playing = true;
    ++streams.at(s - 1).plays;
  }
  void stream_stop(StreamId s) override {
    streams.at(s - 1).playing = false;
    ++streams.at(s - 1).stops;
  }
  bool stream_playing(StreamId s) const override { return streams.at(s - 1).playing; }
  void stream_set_volume_db(StreamId s, float db) override { streams.at(s - 1).volume_db = db; }
  void stream_set_pitch(StreamId s, float pitch) override { streams.at(s - 1).pitch = pitch; }
  void update(double) override {}

  // Leaves stops and the streams untouched, so a test can tell a natural end from voice_stop.
  void finish_all_voices() {
    for (auto& v : voices) v.playing = false;
  }
};

}  // namespace vg::test
