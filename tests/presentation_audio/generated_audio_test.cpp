#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/sound_file.h"
#include "presentation/audio_director.h"

using namespace vg;
namespace fs = std::filesystem;

namespace {

std::string resource(const std::string& relative) { return std::string(VG_RESOURCE_DIR) + "/" + relative; }

struct Level {
  double peak = 0.0;
  double rms = 0.0;
};

Level level_of(const DecodedSound& s) {
  Level l;
  double sum = 0.0;
  for (std::int16_t v : s.samples) {
    const double x = v / 32768.0;
    l.peak = std::max(l.peak, std::fabs(x));
    sum += x * x;
  }
  l.rms = std::sqrt(sum / double(std::max<std::size_t>(1, s.samples.size())));
  return l;
}

double sample(const DecodedSound& s, std::int64_t frame, int channel) {
  return s.samples[std::size_t(frame * s.channels + channel)] / 32768.0;
}

TEST(GeneratedAudio, MusicLoopsAreSeamlessStereoLoops) {
  for (std::string_view key : AudioDirector::MUSIC_KEYS) {
    SCOPED_TRACE(std::string(key));
    const auto s = decode_sound_file(resource("assets/audio/music/" + std::string(key) + ".ogg"));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->channels, 2);
    EXPECT_EQ(s->sample_rate, 44100);
    const double seconds = double(s->frames) / s->sample_rate;
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);
    // The loop covers the whole file.
    EXPECT_EQ(s->loop.start, 0);
    EXPECT_EQ(s->loop.end, s->frames);
    const Level l = level_of(*s);
    EXPECT_GT(l.rms, 0.05);
    EXPECT_LT(l.peak, 1.0);
    // Going from the loop end back to its start must be no bigger a step than
    // the music itself takes: a click or a gap would show as an outlier.
    for (int ch = 0; ch < 2; ++ch) {
      std::vector<double> steps;
      for (std::int64_t i = 1; i < s->frames; ++i) steps.push_back(std::fabs(sample(*s, i, ch) - sample(*s, i - 1, ch)));
      std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() * 999 / 1000), steps.end());
      const double typical_max = steps[steps.size() * 999 / 1000];
      const double seam = std::fabs(sample(*s, s->loop.start, ch) - sample(*s, s->loop.end - 1, ch));
      EXPECT_LE(seam, typical_max) << "channel " << ch;
    }
    // Loudness carries on across the seam (no fade-out into the loop point).
    auto rms_of = [&](std::int64_t from, std::int64_t count) {
      double sum = 0.0;
      for (std::int64_t i = from; i < from + count; ++i) sum += sample(*s, i, 0) * sample(*s, i, 0);
      return std::sqrt(sum / double(count));
    };
    const std::int64_t window = s->sample_rate / 4;
    EXPECT_GT(rms_of(s->frames - window, window), 0.3 * l.rms);
    EXPECT_GT(rms_of(0, window), 0.3 * l.rms);
  }
}

TEST(GeneratedAudio, EveryEffectIsAShortCleanMonoClip) {
  for (std::string_view key : AudioDirector::SFX_NAMES) {
    SCOPED_TRACE(std::string(key));
    const auto s = decode_sound_file(resource("assets/audio/sfx/" + std::string(key) + ".wav"));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->channels, 1);
    EXPECT_EQ(s->sample_rate, 44100);
    const double seconds = double(s->frames) / s->sample_rate;
    EXPECT_GE(seconds, 0.03);
    EXPECT_LE(seconds, 5.0);
    const Level l = level_of(*s);
    EXPECT_GT(l.peak, 0.3);
    EXPECT_LT(l.peak, 0.99);
    EXPECT_GT(l.rms, 0.02);
    // Starts and ends at rest, so a voice never clicks.
    EXPECT_LT(std::fabs(sample(*s, 0, 0)), 0.05);
    EXPECT_LT(std::fabs(sample(*s, s->frames - 1, 0)), 0.01);
  }
}

TEST(GeneratedAudio, GeneratorGivesTheSameBytesEveryRun) {
  const fs::path out = fs::temp_directory_path() / ("vg_audiogen_" + std::to_string(::getpid()));
  fs::remove_all(out);
  const std::string command = std::string("\"") + VG_AUDIOGEN + "\" \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), out);
    const auto fresh = bytes(entry.path());
    EXPECT_FALSE(fresh.empty()) << relative;
    EXPECT_EQ(fresh, bytes(fs::path(VG_RESOURCE_DIR) / relative)) << relative;
    ++compared;
  }
  EXPECT_EQ(compared, 30);
  fs::remove_all(out);
}

}  // namespace
