// Writes the game's music loops and sound effects into a resource folder:
//   <out>/assets/audio/music/{menu,battle,boss}.ogg
//   <out>/assets/audio/sfx/<key>.wav and <key>.ogg (the same effect as Ogg
//   Vorbis: the browser build ships only these, the desktop build reads the WAV)
// With a second folder, the music is also written there at the quality the
// browser build ships (about 64 kb/s, half the download of the desktop's):
//   <web>/assets/audio/music/{menu,battle,boss}.ogg
// The output is the same, byte for byte, on every run.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "effects.h"
#include "music.h"
#include "platform/audio/sound_file.h"

namespace fs = std::filesystem;
using namespace vg::audiogen;

namespace {

bool write_wav(const fs::path& path, const Mono& samples) {
  SF_INFO info{};
  info.samplerate = RATE;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  // Plain rounding, no dither, so the bytes stay the same on every run.
  std::vector<short> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<short>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  const sf_count_t wrote = sf_writef_short(file, pcm.data(), sf_count_t(pcm.size()));
  sf_close(file);
  return wrote == sf_count_t(pcm.size());
}

// Ogg page checksum: CRC-32, polynomial 0x04c11db7, no reflection, zero start.
std::uint32_t ogg_crc(const unsigned char* data, std::size_t size) {
  static std::uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      table[i] = r;
    }
    ready = true;
  }
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xffu];
  return crc;
}

// The encoder picks a random stream serial number; give every page a fixed
// one and recompute its checksum so the file is reproducible.
bool fix_ogg_serial(const fs::path& path, std::uint32_t serial) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::size_t at = 0;
  while (at + 27 <= bytes.size()) {
    if (bytes[at] != 'O' || bytes[at + 1] != 'g' || bytes[at + 2] != 'g' || bytes[at + 3] != 'S') return false;
    const std::size_t segments = bytes[at + 26];
    if (at + 27 + segments > bytes.size()) return false;
    std::size_t body = 0;
    for (std::size_t s = 0; s < segments; ++s) body += bytes[at + 27 + s];
    const std::size_t size = 27 + segments + body;
    if (at + size > bytes.size()) return false;
    for (int b = 0; b < 4; ++b) {
      bytes[at + 14 + b] = static_cast<unsigned char>(serial >> (8 * b));
      bytes[at + 22 + b] = 0;
    }
    const std::uint32_t crc = ogg_crc(&bytes[at], size);
    for (int b = 0; b < 4; ++b) bytes[at + 22 + b] = static_cast<unsigned char>(crc >> (8 * b));
    at += size;
  }
  if (at != bytes.size()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// Ogg Vorbis of interleaved samples; `comment` (when given) is the file's comment text.
bool write_ogg(const fs::path& path, const std::vector<float>& interleaved, int channels, double quality,
               const std::string& comment, std::uint32_t serial) {
  SF_INFO info{};
  info.samplerate = RATE;
  info.channels = channels;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  const std::int64_t frames = std::int64_t(interleaved.size()) / channels;
  if (!comment.empty()) sf_set_string(file, SF_STR_COMMENT, comment.c_str());
  sf_set_string(file, SF_STR_SOFTWARE, "vornglade audiogen");
  // In pieces: the Vorbis encoder runs out of stack when handed a long loop at once.
  constexpr sf_count_t CHUNK = 8192;
  sf_count_t wrote = 0;
  while (wrote < frames) {
    const sf_count_t n = std::min<sf_count_t>(CHUNK, frames - wrote);
    const sf_count_t got = sf_writef_float(file, interleaved.data() + wrote * channels, n);
    if (got != n) break;
    wrote += got;
  }
  sf_close(file);
  return wrote == frames && fix_ogg_serial(path, serial);
}

bool write_music(const fs::path& path, const StereoLoop& loop, std::uint32_t serial, double quality = 0.45) {
  std::vector<float> interleaved(loop.left.size() * 2);
  for (std::size_t i = 0; i < loop.left.size(); ++i) {
    interleaved[2 * i] = loop.left[i];
    interleaved[2 * i + 1] = loop.right[i];
  }
  const std::int64_t frames = std::int64_t(loop.left.size());
  return write_ogg(path, interleaved, 2, quality, vg::format_loop_points(vg::LoopPoints{0, frames}), serial);
}

bool write_effect_ogg(const fs::path& path, const Mono& samples, std::uint32_t serial) {
  std::vector<float> clamped(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) clamped[i] = std::clamp(samples[i], -1.0f, 1.0f);
  return write_ogg(path, clamped, 1, 0.4, "", serial);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <resource folder> [<web resource folder>]\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path web_music = argc == 3 ? fs::path(argv[2]) / "assets" / "audio" / "music" : fs::path();
  const fs::path music = root / "assets" / "audio" / "music";
  const fs::path sfx = root / "assets" / "audio" / "sfx";
  std::error_code ec;
  fs::create_directories(music, ec);
  fs::create_directories(sfx, ec);
  if (!web_music.empty()) fs::create_directories(web_music, ec);

  struct Track {
    const char* name;
    StereoLoop (*make)();
    std::uint32_t serial;
    bool ok;
  };
  Track tracks[] = {{"menu", make_menu_music, 0x564d0001u, false},
                    {"battle", make_battle_music, 0x564d0002u, false},
                    {"boss", make_boss_music, 0x564d0003u, false}};
  // Each track is made and encoded on its own thread; the work shares nothing.
  std::vector<std::thread> workers;
  for (auto& t : tracks)
    workers.emplace_back([&t, &music, &web_music] {
      const StereoLoop loop = t.make();
      const std::string file = std::string(t.name) + ".ogg";
      t.ok = write_music(music / file, loop, t.serial) &&
             (web_music.empty() || write_music(web_music / file, loop, t.serial, 0.0));
    });

  int failures = 0;
  std::uint32_t effect_serial = 0x56530001u;
  for (const auto& effect : make_effects()) {
    if (!write_wav(sfx / (effect.key + ".wav"), effect.samples)) {
      std::fprintf(stderr, "audiogen: could not write %s.wav\n", effect.key.c_str());
      ++failures;
    }
    if (!write_effect_ogg(sfx / (effect.key + ".ogg"), effect.samples, effect_serial++)) {
      std::fprintf(stderr, "audiogen: could not write %s.ogg\n", effect.key.c_str());
      ++failures;
    }
  }
  for (auto& w : workers) w.join();
  for (const auto& t : tracks) {
    if (!t.ok) {
      std::fprintf(stderr, "audiogen: could not write %s.ogg\n", t.name);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
