#pragma once
// WAV and Ogg Vorbis reading through libsndfile.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace vg {

struct LoopPoints {
  std::int64_t start = 0;  // first frame of the loop
  std::int64_t end = 0;    // one past the last frame of the loop
};

// Reads "loop_start=<frame> loop_end=<frame>" from a file's comment text.
// Missing, malformed or out-of-range values give the whole file [0, frames).
LoopPoints parse_loop_points(std::string_view comment, std::int64_t frames);
// The comment text that parse_loop_points reads back.
std::string format_loop_points(const LoopPoints& loop);

// The file a sound named by `path` is read from: the path itself, or, for a
// ".wav" name with no such file, the Ogg Vorbis file of the same name
// (".ogg"), which is how a build that ships only compressed effects keeps
// the effects' names.
std::string sound_file_to_read(const std::string& path);

struct DecodedSound {
  int channels = 0;
  int sample_rate = 0;
  std::int64_t frames = 0;
  std::vector<std::int16_t> samples;  // interleaved
  LoopPoints loop;
};

// Whole-file decode to 16-bit samples; nullopt when unreadable or empty.
std::optional<DecodedSound> decode_sound_file(const std::string& path);

// Format of a file without decoding it.
struct SoundFileInfo {
  int channels = 0;
  int sample_rate = 0;
  std::int64_t frames = 0;
  LoopPoints loop;
};
std::optional<SoundFileInfo> probe_sound_file(const std::string& path);

// Pulls 16-bit frames from a file, wrapping from loop end to loop start when looping.
class SoundStreamReader {
 public:
  SoundStreamReader() = default;
  ~SoundStreamReader();
  SoundStreamReader(const SoundStreamReader&) = delete;
  SoundStreamReader& operator=(const SoundStreamReader&) = delete;

  bool open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  const SoundFileInfo& info() const { return info_; }
  std::int64_t position() const { return position_; }

  void rewind();
  // Fills up to `frames` frames into `out` (interleaved); returns frames written.
  // Fewer than asked only at the end of a file that does not loop.
  std::int64_t read(std::int16_t* out, std::int64_t frames, bool looping);

 private:
  SNDFILE* file_ = nullptr;
  SoundFileInfo info_;
  std::int64_t position_ = 0;
};

}  // namespace vg
