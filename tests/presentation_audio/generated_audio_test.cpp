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
    EXPECT_GE(seconds, key == "battle" ? 80.0 : 30.0);  // a chapter plays the battle loop for ten minutes
    EXPECT_LE(seconds, 120.0);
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

// Loudness (dB of full scale) of each `window`-second stretch of channel 0.
std::vector<double> window_levels(const DecodedSound& s, double window) {
  const std::int64_t n = std::max<std::int64_t>(1, std::int64_t(window * s.sample_rate));
  std::vector<double> out;
  for (std::int64_t at = 0; at + n <= s.frames; at += n / 4) {
    double sum = 0.0;
    for (std::int64_t i = at; i < at + n; ++i) sum += sample(s, i, 0) * sample(s, i, 0);
    out.push_back(10.0 * std::log10(sum / double(n) + 1e-12));
  }
  return out;
}

double median_of(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The battle loop has sections: somewhere inside it (away from the seam) the drums drop
// out for a break of at least four seconds, well under the loop's typical loudness.
TEST(GeneratedAudio, BattleLoopHasABreakBetweenItsSections) {
  const auto s = decode_sound_file(resource("assets/audio/music/battle.ogg"));
  ASSERT_TRUE(s.has_value());
  const std::vector<double> levels = window_levels(*s, 1.0);  // one-second windows, a quarter apart
  ASSERT_GT(levels.size(), 100u);
  const double typical = median_of(levels);
  std::size_t run = 0, longest = 0, longest_end = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    run = levels[i] < typical - 6.0 ? run + 1 : 0;
    if (run > longest) {
      longest = run;
      longest_end = i;
    }
  }
  EXPECT_GE(double(longest) * 0.25, 4.0) << "no quiet stretch of four seconds";
  const double end_second = double(longest_end) * 0.25;
  EXPECT_GT(end_second, 20.0);
  EXPECT_LT(end_second, double(s->frames) / s->sample_rate - 10.0);
}

// How loud each sound is as the director plays it: the clip's loudest 50 ms plus the
// key's level, against the battle music's typical loudness at its playing level. The
// frequent combat sounds carry over the music; the hurt sound does not rise over it.
TEST(GeneratedAudio, CombatSoundsAreHeardOverTheBattleMusic) {
  const auto music = decode_sound_file(resource("assets/audio/music/battle.ogg"));
  ASSERT_TRUE(music.has_value());
  const double music_db = median_of(window_levels(*music, 0.4)) + AudioDirector::MUSIC_DB;
  auto played_db = [](std::string_view key) {
    const auto clip = decode_sound_file(resource("assets/audio/sfx/" + std::string(key) + ".wav"));
    if (!clip) return -200.0;
    const auto levels = window_levels(*clip, 0.05);
    const double level = AudioDirector::is_quiet(key) ? -20.0 : -11.0;
    return *std::max_element(levels.begin(), levels.end()) + level;
  };
  for (std::string_view key : {"arrow", "spore", "hit", "enemy_down"}) {
    EXPECT_GE(played_db(key), music_db + 2.0) << key << " against music at " << music_db << " dB";
  }
  const double hurt = played_db("hurt");
  EXPECT_LE(hurt, music_db + 2.0) << "music at " << music_db << " dB";
  EXPECT_GE(hurt, music_db - 6.0) << "music at " << music_db << " dB";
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

// The compressed copy the browser build ships: the same clip, at a fraction of the size.
TEST(GeneratedAudio, EveryEffectHasAnOggTwinThatSoundsTheSame) {
  std::uintmax_t wav_bytes = 0, ogg_bytes = 0;
  for (std::string_view key : AudioDirector::SFX_NAMES) {
    SCOPED_TRACE(std::string(key));
    const std::string base = resource("assets/audio/sfx/" + std::string(key));
    const auto wav = decode_sound_file(base + ".wav");
    const auto ogg = decode_sound_file(base + ".ogg");
    ASSERT_TRUE(wav && ogg);
    EXPECT_EQ(ogg->channels, 1);
    EXPECT_EQ(ogg->sample_rate, wav->sample_rate);
    EXPECT_EQ(ogg->frames, wav->frames);
    const double wav_rms = level_of(*wav).rms, ogg_rms = level_of(*ogg).rms;
    EXPECT_NEAR(ogg_rms, wav_rms, wav_rms * 0.1);
    wav_bytes += fs::file_size(base + ".wav");
    ogg_bytes += fs::file_size(base + ".ogg");
  }
  EXPECT_LT(ogg_bytes * 4, wav_bytes);
}

// The browser build's music: the same loops, at a smaller size.
TEST(GeneratedAudio, ThePagesMusicIsTheSameLoopInFewerBytes) {
  const fs::path web = fs::path(VG_RESOURCE_DIR).parent_path() / "web_resources";
  for (const char* key : {"menu", "battle", "boss"}) {
    SCOPED_TRACE(key);
    const std::string relative = "assets/audio/music/" + std::string(key) + ".ogg";
    const auto desktop = decode_sound_file(resource(relative));
    const auto page = decode_sound_file((web / relative).string());
    ASSERT_TRUE(desktop && page);
    EXPECT_EQ(page->channels, 2);
    EXPECT_EQ(page->frames, desktop->frames);
    EXPECT_EQ(page->loop.start, desktop->loop.start);
    EXPECT_EQ(page->loop.end, desktop->loop.end);
    const double a = level_of(*desktop).rms, b = level_of(*page).rms;
    EXPECT_NEAR(b, a, a * 0.1);
    EXPECT_LT(fs::file_size(web / relative) * 10, fs::file_size(resource(relative)) * 7);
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
  EXPECT_EQ(compared, 3 + 2 * int(AudioDirector::SFX_NAMES.size()));
  fs::remove_all(out);
}

}  // namespace
