// Sound files in the browser build: 16-bit PCM WAV read here, Ogg Vorbis
// through stb_vorbis. A file is decoded whole when opened (the game's sounds
// are short and its music loops are a few seconds), so a stream reads memory.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/sound_file.h"

#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>

// A path becomes samples in one go: the bytes are read under a size limit, tried as WAV and then
// as Ogg, and turned into interleaved 16-bit samples with loop points taken from the file's
// comment text. Probing does the same full decode and keeps only the facts. The stream reader owns
// one decoded sound through a raw pointer, and open must succeed before read gives frames; read
// then copies from memory and moves a position counted in frames, not samples.
struct sf_private_tag {
  vg::DecodedSound sound;
};

namespace vg {
namespace {

// 2^26 is 67,108,864 frames, about 23 minutes at 48,000 frames a second. With at most 8 channels
// the sample count stays at or below 2^29.
constexpr std::int64_t kMaxFrames = std::int64_t(1) << 26;
constexpr std::size_t kMaxFileBytes = 64u << 20;

bool read_bytes(const std::string& path, std::vector<unsigned char>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    out.insert(out.end(), buf, buf + n);
    // Stops at most one block past the limit, so a huge file is not read to its end; the size test
    // below then refuses it.
    if (out.size() > kMaxFileBytes) break;
  }
  const bool ok = !std::ferror(f) && out.size() <= kMaxFileBytes;
  std::fclose(f);
  return ok;
}

std::uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

bool usable(int channels, int rate, std::int64_t frames) {
  return frames > 0 && frames <= kMaxFrames && channels >= 1 && channels <= 8 && rate >= 1000 && rate <= 384000;
}

// RIFF WAVE, PCM 16-bit; the comment is the INFO list's ICMT entry.
bool decode_wav(const std::vector<unsigned char>& b, DecodedSound& out) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
  int channels = 0, rate = 0, bits = 0, format = 0;
  const unsigned char* data = nullptr;
  std::size_t data_bytes = 0;
  std::string comment;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const unsigned char* id = b.data() + at;
    const std::size_t size = le32(b.data() + at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within the file, so the subtraction cannot wrap. A chunk that
    // claims more bytes than remain ends the walk, and a cut-off data chunk is therefore not used.
    if (size > b.size() - body) break;
    if (std::memcmp(id, "fmt ", 4) == 0 && size >= 16) {
      format = le16(b.data() + body);
      channels = le16(b.data() + body + 2);
      rate = static_cast<int>(le32(b.data() + body + 4));
      bits = le16(b.data() + body + 14);
    } else if (std::memcmp(id, "data", 4) == 0) {
      data = b.data() + body;
      data_bytes = size;
    } else if (std::memcmp(id, "LIST", 4) == 0 && size >= 4 && std::memcmp(b.data() + body, "INFO", 4) == 0) {
      std::size_t sub = body + 4;
      while (sub + 8 <= body + size) {
        const std::size_t sub_size = le32(b.data() + sub + 4);
        if (sub_size > body + size - (sub + 8)) break;
        if (std::memcmp(b.data() + sub, "ICMT", 4) == 0)
          comment.assign(reinterpret_cast<const char*>(b.data() + sub + 8), strnlen(reinterpret_cast<const char*>(b.data() + sub + 8), sub_size));
        sub += 8 + sub_size + (sub_size & 1);
      }
    }
    // Chunks start on even offsets: a chunk of 5 bytes is followed by one padding byte that its
    // size leaves out.
    at = body + size + (size & 1);
  }
  if (format != 1 || bits != 16 || !data || channels <= 0) return false;
  // A frame is one 16-bit sample per channel. 10 bytes of stereo give 10 / 4 = 2 frames, and the
  // last 2 bytes are dropped.
  const std::int64_t frames = static_cast<std::int64_t>(data_bytes / (2u * static_cast<unsigned>(channels)));
  if (!usable(channels, rate, frames)) return false;
  out.channels = channels;
  out.sample_rate = rate;
  out.frames = frames;
  out.samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = static_cast<std::int16_t>(le16(data + 2 * i));
  out.loop = parse_loop_points(comment, frames);
  return true;
}

bool decode_ogg(const std::vector<unsigned char>& b, DecodedSound& out) {
  if (b.size() < 4 || std::memcmp(b.data(), "OggS", 4) != 0 || b.size() > 0x7fffffff) return false;
  int error = 0;
  stb_vorbis* v = stb_vorbis_open_memory(b.data(), static_cast<int>(b.size()), &error, nullptr);
  if (!v) return false;
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  const std::int64_t total = stb_vorbis_stream_length_in_samples(v);
  // The comment's "loop_start=… loop_end=…" text, whatever tag name holds it.
  std::string comment;
  const stb_vorbis_comment c = stb_vorbis_get_comment(v);
  for (int i = 0; i < c.comment_list_length; ++i) {
    const char* entry = c.comment_list[i];
    const char* eq = entry ? std::strchr(entry, '=') : nullptr;
    if (!eq) continue;
    // Keeps what follows the first '=', so DESCRIPTION=loop_start=100 loop_end=900 adds
    // loop_start=100 loop_end=900. The text is copied because the decoder's own memory goes away
    // at close.
    comment += eq + 1;
    comment += '\n';
  }
  const int channels = info.channels;
  if (!usable(channels, static_cast<int>(info.sample_rate), total)) {
    stb_vorbis_close(v);
    return false;
  }
  out.channels = channels;
  out.sample_rate = static_cast<int>(info.sample_rate);
  out.samples.resize(static_cast<std::size_t>(total) * static_cast<std::size_t>(channels));
  std::int64_t got = 0;
  while (got < total) {
    const int n = stb_vorbis_get_samples_short_interleaved(
        v, channels, out.samples.data() + got * channels, static_cast<int>(std::min<std::int64_t>(total - got, 1 << 16) * channels));
    // The decoder may give out before the announced length; the samples and the loop points then
    // follow the frames really decoded.
    if (n <= 0) break;
    got += n;
  }
  stb_vorbis_close(v);
  if (got <= 0) return false;
  out.frames = got;
  out.samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(channels));
  out.loop = parse_loop_points(comment, got);
  return true;
}

}  // namespace

std::optional<DecodedSound> decode_sound_file(const std::string& path) {
  std::vector<unsigned char> bytes;
  if (!read_bytes(sound_file_to_read(path), bytes)) return std::nullopt;
  DecodedSound out;
  // A failed WAV attempt leaves out untouched, as decode_wav fills it only after its checks.
  if (decode_wav(bytes, out) || decode_ogg(bytes, out)) return out;
  return std::nullopt;
}

std::optional<SoundFileInfo> probe_sound_file(const std::string& path) {
  auto sound = decode_sound_file(path);
  if (!sound) return std::nullopt;
  return SoundFileInfo{sound->channels, sound->sample_rate, sound->frames, sound->loop};
}

SoundStreamReader::~SoundStreamReader() { delete file_; }

bool SoundStreamReader::open(const std::string& path) {
  // The old sound goes first, so a failed open leaves the reader closed and read returns 0.
  delete file_;
  file_ = nullptr;
  auto sound = decode_sound_file(path);
  if (!sound) return false;
  file_ = new sf_private_tag{std::move(*sound)};
  const DecodedSound& s = file_->sound;
  info_ = SoundFileInfo{s.channels, s.sample_rate, s.frames, s.loop};
  position_ = 0;
  return true;
}

void SoundStreamReader::rewind() { position_ = 0; }

std::int64_t SoundStreamReader::read(std::int16_t* out, std::int64_t frames, bool looping) {
  if (!file_ || frames <= 0) return 0;
  const DecodedSound& s = file_->sound;
  std::int64_t written = 0;
  while (written < frames) {
    const std::int64_t stop = looping ? info_.loop.end : info_.frames;
    const std::int64_t want = std::min(frames - written, stop - position_);
    if (want <= 0) {
      // An empty loop has to end here, since jumping back to its start would repeat without
      // progress. With a loop of 100 to 400, position 350 and 200 frames wanted, 50 are copied,
      // the position goes back to 100 and 150 more follow, ending at 250.
      if (!looping || info_.loop.end <= info_.loop.start) break;
      position_ = info_.loop.start;
      continue;
    }
    std::memcpy(out + written * s.channels, s.samples.data() + position_ * s.channels,
                static_cast<std::size_t>(want) * static_cast<std::size_t>(s.channels) * sizeof(std::int16_t));
    written += want;
    position_ += want;
  }
  return written;
}

}  // namespace vg
