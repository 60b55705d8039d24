/*
 * Reads sound files as 16-bit interleaved samples, either whole or a piece at a time, and finds
 * their loop range in the comment text. The functions that open a file first let
 * sound_file_to_read() choose between the .wav and .ogg names, then reject formats that usable()
 * does not accept. Frame counts in headers are not taken on trust: both ways of reading shorten
 * the length and loop when the data ends early.
 */
#include "platform/audio/sound_file.h"

#ifndef __EMSCRIPTEN__
#include <sndfile.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace vg {

namespace {

// Finds key=number where the key starts the text or follows a space, semicolon or newline, so
// "xloop_end=5" does not match "loop_end". Digits are read up to the first other character. A
// matching key with a bad or overflowing number ends the search with nothing.
std::optional<std::int64_t> find_number(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while ((at = text.find(key, at)) != std::string_view::npos) {
    const bool starts_word = at == 0 || text[at - 1] == ' ' || text[at - 1] == ';' || text[at - 1] == '\n';
    const std::size_t value_at = at + key.size();
    if (starts_word && value_at < text.size() && text[value_at] == '=') {
      std::int64_t value = 0;
      const char* first = text.data() + value_at + 1;
      const char* last = text.data() + text.size();
      auto [ptr, ec] = std::from_chars(first, last, value);
      if (ec != std::errc() || ptr == first) return std::nullopt;
      return value;
    }
    at = value_at;
  }
  return std::nullopt;
}

#ifndef __EMSCRIPTEN__
LoopPoints read_loop(SNDFILE* file, std::int64_t frames) {
  const char* comment = sf_get_string(file, SF_STR_COMMENT);
  // The text belongs to the open file, so this must run before sf_close(). Only numbers are kept
  // from it.
  return parse_loop_points(comment ? std::string_view(comment) : std::string_view(), frames);
}

bool usable(const SF_INFO& info) {
  return info.frames > 0 && info.channels >= 1 && info.channels <= 8 && info.samplerate >= 1000 &&
         info.samplerate <= 384000;
}

#endif
}  // namespace

LoopPoints parse_loop_points(std::string_view comment, std::int64_t frames) {
  LoopPoints whole{0, std::max<std::int64_t>(frames, 0)};
  const auto start = find_number(comment, "loop_start");
  const auto end = find_number(comment, "loop_end");
  if (!start || !end) return whole;
  // The end is exclusive and may equal the length: with 1000 frames, 200 to 1000 is accepted,
  // while 200 to 1001 gives the whole file.
  if (*start < 0 || *end > frames || *end <= *start) return whole;
  return LoopPoints{*start, *end};
}

std::string format_loop_points(const LoopPoints& loop) {
  return "loop_start=" + std::to_string(loop.start) + " loop_end=" + std::to_string(loop.end);
}

std::string sound_file_to_read(const std::string& path) {
  constexpr std::string_view WAV = ".wav";
  // The ending is matched in lower case, and a bare ".wav" is left alone. "fx/hit.wav" becomes
  // "fx/hit.ogg" only if the first cannot be opened and the second can.
  if (path.size() <= WAV.size() || path.compare(path.size() - WAV.size(), WAV.size(), WAV) != 0) return path;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return path;
  }
  std::string ogg = path.substr(0, path.size() - WAV.size()) + ".ogg";
  if (std::FILE* f = std::fopen(ogg.c_str(), "rb")) {
    std::fclose(f);
    return ogg;
  }
  return path;
}

#ifndef __EMSCRIPTEN__
// The browser build reads sound files with stb_vorbis (src/platform/browser).
std::optional<DecodedSound> decode_sound_file(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(sound_file_to_read(path).c_str(), SFM_READ, &info);
  if (!file) return std::nullopt;
  // Caps a whole decode at 268,435,456 frames, checked before memory for the samples is reserved.
  if (!usable(info) || info.frames > std::int64_t(1) << 28) {
    sf_close(file);
    return std::nullopt;
  }
  DecodedSound out;
  out.channels = info.channels;
  out.sample_rate = info.samplerate;
  out.loop = read_loop(file, info.frames);
  out.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_short(file, out.samples.data(), info.frames);
  sf_close(file);
  if (got <= 0) return std::nullopt;
  out.frames = got;
  // Drops the unread tail when the file held fewer frames than its header said. A loop reaching
  // past the real end then becomes the whole sound.
  out.samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels));
  if (out.loop.end > got) out.loop = LoopPoints{0, got};
  return out;
}

std::optional<SoundFileInfo> probe_sound_file(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(sound_file_to_read(path).c_str(), SFM_READ, &info);
  if (!file) return std::nullopt;
  std::optional<SoundFileInfo> out;
  if (usable(info)) out = SoundFileInfo{info.channels, info.samplerate, info.frames, read_loop(file, info.frames)};
  sf_close(file);
  return out;
}

SoundStreamReader::~SoundStreamReader() {
  if (file_) sf_close(file_);
}

// Closes the file already open before trying the new one, so a failed open leaves the reader
// closed.
bool SoundStreamReader::open(const std::string& path) {
  if (file_) {
    sf_close(file_);
    file_ = nullptr;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(sound_file_to_read(path).c_str(), SFM_READ, &info);
  if (!file) return false;
  if (!usable(info)) {
    sf_close(file);
    return false;
  }
  file_ = file;
  info_ = SoundFileInfo{info.channels, info.samplerate, info.frames, read_loop(file, info.frames)};
  position_ = 0;
  return true;
}

void SoundStreamReader::rewind() {
  if (!file_) return;
  sf_seek(file_, 0, SEEK_SET);
  position_ = 0;
}

// Reads in pieces that stop at the loop end or file end. With a loop of 100 to 1000, position 900
// and 300 frames wanted, it reads 100, seeks to 100, reads 200 and stands at 300.
std::int64_t SoundStreamReader::read(std::int16_t* out, std::int64_t frames, bool looping) {
  if (!file_ || frames <= 0) return 0;
  std::int64_t written = 0;
  int empty_reads = 0;
  while (written < frames) {
    const std::int64_t stop = looping ? info_.loop.end : info_.frames;
    std::int64_t want = std::min(frames - written, stop - position_);
    if (want <= 0) {
      if (!looping) break;
      if (sf_seek(file_, info_.loop.start, SEEK_SET) < 0) break;
      position_ = info_.loop.start;
      continue;
    }
    const sf_count_t got = sf_readf_short(file_, out + written * info_.channels, want);
    if (got <= 0) {
      // The file ended before its header said: loop (or stop) at what was really there.
      if (++empty_reads > 1 || position_ <= info_.loop.start) break;
      // The shorter length is kept for later reads too. A second empty read in a row ends the
      // call, so a broken file cannot spin here.
      info_.loop.end = position_;
      info_.frames = position_;
      continue;
    }
    empty_reads = 0;
    written += got;
    position_ += got;
  }
  return written;
}

#endif  // __EMSCRIPTEN__

}  // namespace vg
