/*
 * Small sound files written into a temp folder drive the mixer, the decoder, the stream reader and
 * both audio backends. Most of the files are ramps whose sample values equal their positions, so a
 * test can tell exactly which frames were read and where a loop jumped. Bus gains and loop points
 * are checked as plain numbers, then the silent backend by simulated time and the OpenAL one on a
 * null driver. The OpenAL driver setting has to be in the environment before the library first
 * reads it, which is why the fallback test runs in a process of its own.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/bus_mixer.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/audio/openal_audio_backend.h"
#include "platform/audio/sound_file.h"
#include "platform/core/log.h"

using namespace vg;
namespace fs = std::filesystem;

namespace {

// A temp folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // The process id keeps test programs running side by side apart, and the counter separates
    // folders within one process.
    path_ = fs::temp_directory_path() / ("vg_audio_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // With an error code, remove_all reports a failure instead of throwing, which inside a
    // destructor would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
  static inline int counter_ = 0;
};

// A mono 16-bit WAV whose sample n holds the value n (a ramp), so positions can be read back.
std::string write_ramp(const TempDir& dir, const std::string& name, int frames, const char* comment) {
  const std::string path = dir.file(name);
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT_NE cannot be used here, because it needs a function that returns void and this one
  // returns the path.
  EXPECT_NE(f, nullptr);
  // The comment is set before any frames are written, so it goes into the file ahead of the audio.
  // A null comment leaves the file without loop points.
  if (comment) sf_set_string(f, SF_STR_COMMENT, comment);
  std::vector<short> data(static_cast<std::size_t>(frames));
  // A short holds up to 32767, so the ramp equals its index for the lengths used here, the longest
  // being 16000 frames.
  for (int i = 0; i < frames; ++i) data[std::size_t(i)] = short(i);
  sf_writef_short(f, data.data(), frames);
  sf_close(f);
  return path;
}

TEST(BusMixer, GainFollowsTheSendsAndMuteSilences) {
  BusMixer m;
  EXPECT_TRUE(m.has("Master"));
  EXPECT_TRUE(m.add("Music"));
  EXPECT_TRUE(m.add("Stingers", "Music"));
  EXPECT_FALSE(m.add("Music"));            // taken
  EXPECT_FALSE(m.add("Orphan", "Nowhere"));  // no such send
  EXPECT_FALSE(m.add(""));
  m.set_volume_db("Master", -6.0f);
  m.set_volume_db("Music", -6.0f);
  // Decibels add up along the sends: Stingers at 0, Music at -6 and Master at -6 make -12 dB, and
  // 10^(-12/20) is about 0.2512. Muting Music below silences Stingers as well but leaves Master
  // alone.
  EXPECT_NEAR(m.effective_gain("Stingers"), 0.2512, 1e-3);  // -12 dB
  EXPECT_NEAR(m.effective_gain("Unknown"), 0.5012, 1e-3);   // plays through Master
  m.set_mute("Music", true);
  EXPECT_FLOAT_EQ(m.effective_gain("Stingers"), 0.0f);
  EXPECT_NEAR(m.effective_gain("Master"), 0.5012, 1e-3);
  m.set_mute("Music", false);
  EXPECT_GT(m.effective_gain("Stingers"), 0.0f);

  // The revision must move only on a real change. A NaN is ignored and setting -6 again changes
  // nothing, so both leave it as it was, while the later drop to the floor raises it.
  const std::uint64_t before = m.revision();
  m.set_volume_db("Music", std::numeric_limits<float>::quiet_NaN());
  m.set_volume_db("Music", -6.0f);  // unchanged
  EXPECT_EQ(m.revision(), before);
  EXPECT_FLOAT_EQ(m.volume_db("Music"), -6.0f);
  // A volume below the floor is clamped to it, and the floor counts as full silence, with a gain
  // of zero and not just a very small number.
  m.set_volume_db("Music", -500.0f);
  EXPECT_FLOAT_EQ(m.volume_db("Music"), BusMixer::MIN_DB);
  EXPECT_FLOAT_EQ(m.effective_gain("Music"), 0.0f);
  EXPECT_GT(m.revision(), before);

  EXPECT_FALSE(m.any_limiter());
  m.add_limiter("Music");
  EXPECT_TRUE(m.has_limiter("Music"));
  EXPECT_TRUE(m.any_limiter());
}

TEST(BusMixer, LinearToDecibels) {
  struct Case {
    // The conversion is 20 * log10(value), so 0.5 gives about -6.021. Zero, negative values and
    // NaN have no usable logarithm and land on the -80 dB floor.
    float value, db;
  } cases[] = {{1.0f, 0.0f}, {0.8f, -1.938f}, {0.9f, -0.915f}, {0.5f, -6.021f},
               {0.0f, -80.0f}, {-1.0f, -80.0f}, {std::numeric_limits<float>::quiet_NaN(), -80.0f}};
  for (const auto& c : cases) EXPECT_NEAR(BusMixer::linear_to_db(c.value), c.db, 0.001) << c.value;
  EXPECT_NEAR(BusMixer::db_to_linear(-6.0206f), 0.5f, 1e-4);
  // The formula would give 0.0001 at -80 dB, but the floor maps to exactly zero.
  EXPECT_FLOAT_EQ(BusMixer::db_to_linear(-80.0f), 0.0f);
}

// Both keys must be present and valid, or the whole sound of 1000 frames becomes the loop. Keys
// may follow a blank or a semicolon, and an end equal to the length is allowed. In the last row
// loop_start is only the tail of a longer word, so the pair is incomplete and falls back too.
TEST(SoundFile, LoopPointsFromComment) {
  struct Case {
    const char* comment;
    std::int64_t start, end;
  } cases[] = {{"loop_start=100 loop_end=900", 100, 900},
               {"tempo 84; loop_start=0;loop_end=1000", 0, 1000},
               {"", 0, 1000},
               {"loop_start=100", 0, 1000},
               {"loop_start=500 loop_end=400", 0, 1000},   // backwards
               {"loop_start=-5 loop_end=400", 0, 1000},    // negative
               {"loop_start=0 loop_end=5000", 0, 1000},    // past the end
               {"loop_start=x loop_end=9", 0, 1000},
               {"myloop_start=10 loop_end=20", 0, 1000}};  // not the key
  for (const auto& c : cases) {
    const LoopPoints p = parse_loop_points(c.comment, 1000);
    EXPECT_EQ(p.start, c.start) << c.comment;
    EXPECT_EQ(p.end, c.end) << c.comment;
  }
  // What the formatter writes, the parser must read back unchanged.
  const LoopPoints round = parse_loop_points(format_loop_points({12, 345}), 1000);
  EXPECT_EQ(round.start, 12);
  EXPECT_EQ(round.end, 345);
}

TEST(SoundFile, DecodeAndRejectBrokenFiles) {
  TempDir dir;
  const auto sound = decode_sound_file(write_ramp(dir, "ramp.wav", 400, "loop_start=100 loop_end=300"));
  ASSERT_TRUE(sound.has_value());
  EXPECT_EQ(sound->channels, 1);
  EXPECT_EQ(sound->sample_rate, 8000);
  EXPECT_EQ(sound->frames, 400);
  // Frame 399 holding 399 shows that the ramp was decoded in full and without a shift.
  EXPECT_EQ(sound->samples[399], 399);
  EXPECT_EQ(sound->loop.start, 100);
  EXPECT_EQ(sound->loop.end, 300);

  // The text starts with the RIFF mark, so recognising the first bytes is not enough to accept a
  // file.
  std::ofstream(dir.file("junk.wav")) << "RIFF this is not a wave file";
  EXPECT_FALSE(decode_sound_file(dir.file("junk.wav")).has_value());
  EXPECT_FALSE(decode_sound_file(dir.file("missing.ogg")).has_value());
  EXPECT_FALSE(probe_sound_file(dir.file("missing.ogg")).has_value());
  // A header with no frames.
  EXPECT_FALSE(decode_sound_file(write_ramp(dir, "empty.wav", 0, nullptr)).has_value());
}

// A build that ships its effects only as Ogg Vorbis keeps their ".wav" names.
TEST(SoundFile, AWavNameWithoutItsFileReadsTheOggOfTheSameName) {
  TempDir dir;
  const std::string wav = write_ramp(dir, "both.wav", 400, nullptr);
  std::ofstream(dir.file("both.ogg")) << "not read";
  // One letter is no valid Ogg file, yet its path is expected below: the choice of file looks at
  // whether it exists, not at what it contains. The row asking for only.WAV shows that the ending
  // is matched by case.
  std::ofstream(dir.file("only.ogg")) << "x";
  struct Case {
    std::string asked, read;
  };
  const Case cases[] = {
      {wav, wav},                                        // the WAV is there: it is read
      {dir.file("only.wav"), dir.file("only.ogg")},      // only the Ogg is there
      {dir.file("none.wav"), dir.file("none.wav")},      // neither: the name as asked (and it fails)
      {dir.file("only.ogg"), dir.file("only.ogg")},      // other names are read as they are
      {dir.file("only.WAV"), dir.file("only.WAV")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(sound_file_to_read(c.asked), c.read);
  }
  // Stored as Ogg, asked for as WAV: decoded from the Ogg file.
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* f = sf_open(dir.file("tone.ogg").c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> tone(800);
  // Vorbis is lossy, so a ramp could not be read back exactly. This test therefore uses a plain
  // tone and checks the frame count, not the samples.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * float(std::sin(double(i) * 0.2));
  sf_writef_float(f, tone.data(), sf_count_t(tone.size()));
  sf_close(f);
  const auto sound = decode_sound_file(dir.file("tone.wav"));
  ASSERT_TRUE(sound.has_value());
  EXPECT_EQ(sound->frames, 800);
  // Probing must follow the same fallback as decoding, or the two would disagree about whether a
  // sound exists.
  EXPECT_TRUE(probe_sound_file(dir.file("tone.wav")).has_value());
}

TEST(SoundFile, StreamWrapsFromLoopEndToLoopStart) {
  TempDir dir;
  SoundStreamReader reader;
  ASSERT_TRUE(reader.open(write_ramp(dir, "ramp.wav", 400, "loop_start=100 loop_end=300")));
  std::vector<std::int16_t> out(650);
  // A single read has to cross the loop end twice: frames 0 to 299, then 100 to 299, then 100 to
  // 249, which is 300 + 200 + 150 = 650. The loop end is exclusive, so frame 300 is never heard
  // while looping.
  ASSERT_EQ(reader.read(out.data(), 650, true), 650);
  std::vector<std::int16_t> expected;
  for (int i = 0; i < 300; ++i) expected.push_back(std::int16_t(i));
  while (expected.size() < 650)
    for (int i = 100; i < 300 && expected.size() < 650; ++i) expected.push_back(std::int16_t(i));
  EXPECT_EQ(out, expected);

  // Without looping it plays to the real end of the file and stops.
  reader.rewind();
  std::vector<std::int16_t> once(1000);
  // Without looping the loop points are ignored, so the read runs past 300 to the end of the file
  // and returns 400 of the 1000 frames asked for. The next read returns 0, which marks the end.
  EXPECT_EQ(reader.read(once.data(), 1000, false), 400);
  EXPECT_EQ(once[399], 399);
  EXPECT_EQ(reader.read(once.data(), 10, false), 0);
}

TEST(NullAudioBackend, VoicesPlayOutAndStreamsLoop) {
  TempDir dir;
  NullAudioBackend b;
  EXPECT_FALSE(b.audible());
  // 4000 frames at 8000 per second last 0.5 s. A voice started on it still plays after 0.3 s of
  // updates and has ended after 0.6 s.
  const ClipId clip = b.load_clip(write_ramp(dir, "half.wav", 4000, nullptr));  // 0.5 s
  ASSERT_NE(clip, 0u);
  EXPECT_DOUBLE_EQ(b.clip_seconds(clip), 0.5);
  EXPECT_EQ(b.load_clip(dir.file("missing.wav")), 0u);
  const VoiceId v = b.create_voice("SFX");
  b.voice_start(v, clip, -11.0f, 1.0f);
  b.update(0.3);
  EXPECT_TRUE(b.voice_playing(v));
  b.update(0.3);
  EXPECT_FALSE(b.voice_playing(v));
  b.voice_start(v, clip, -11.0f, 1.0f);
  b.voice_stop(v);
  EXPECT_FALSE(b.voice_playing(v));

  const StreamId looped = b.open_stream(dir.file("half.wav"), "Music");
  const StreamId once = b.open_stream(dir.file("half.wav"), "Music");
  b.stream_set_looping(looped, true);
  b.stream_play(looped);
  b.stream_play(once);
  // Ten steps of 0.1 s add up to about twice the clip's length, so the single play must have ended
  // while the looped stream goes on.
  for (int i = 0; i < 10; ++i) b.update(0.1);
  EXPECT_TRUE(b.stream_playing(looped));
  EXPECT_FALSE(b.stream_playing(once));

  // Unknown handles do nothing.
  b.voice_start(99, 77, 0.0f, 1.0f);
  b.voice_stop(0);
  EXPECT_FALSE(b.voice_playing(99));
  b.stream_play(0);
  b.stream_set_pitch(42, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(b.stream_playing(42));
  // Nothing is asserted after this; the call only has to return normally when the time step is
  // NaN.
  b.update(std::numeric_limits<double>::quiet_NaN());
}

TEST(OpenAlAudioBackend, PlaysThroughTheDriver) {
  TempDir dir;
  // OpenAL Soft's null driver: a real device and mixer that outputs nothing.
  // (Set here as well, before OpenAL first reads its settings in this process.)
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  auto b = OpenAlAudioBackend::open();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->audible());
  EXPECT_TRUE(b->limiter_active());
  // 16000 frames at 8000 per second give the 2 seconds expected below, and the loop points cover
  // the whole file.
  const std::string path = write_ramp(dir, "ramp.wav", 16000, "loop_start=0 loop_end=16000");
  const ClipId clip = b->load_clip(path);
  ASSERT_NE(clip, 0u);
  EXPECT_DOUBLE_EQ(b->clip_seconds(clip), 2.0);
  EXPECT_EQ(b->load_clip(dir.file("missing.wav")), 0u);

  b->buses().add("SFX");
  const VoiceId v = b->create_voice("SFX");
  ASSERT_NE(v, 0u);
  b->voice_start(v, clip, -11.0f, 1.03f);
  EXPECT_TRUE(b->voice_playing(v));
  b->voice_stop(v);
  EXPECT_FALSE(b->voice_playing(v));
  // A NaN volume and an infinite pitch must not upset the backend. The mute and the update after
  // them run while this voice is set up with those values.
  b->voice_start(v, clip, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
  b->buses().set_mute("SFX", true);
  b->update(0.016);

  b->buses().add("Music");
  const StreamId s = b->open_stream(path, "Music");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(b->open_stream(dir.file("missing.ogg"), "Music"), 0u);
  b->stream_set_looping(s, true);
  b->stream_set_volume_db(s, -13.0f);
  b->stream_set_pitch(s, 0.9f);
  b->stream_play(s);
  // These updates cover only 0.08 s of game time, and the stream loops over a 2 s file, so it has
  // no reason to stop by itself.
  for (int i = 0; i < 5; ++i) b->update(0.016);
  EXPECT_TRUE(b->stream_playing(s));
  b->stream_stop(s);
  EXPECT_FALSE(b->stream_playing(s));
  b->voice_start(1234, clip, 0.0f, 1.0f);  // unknown voice
}

// A machine whose audio driver cannot open: the game runs silent with one warning.
TEST(AudioBackendDeathTest, NoDeviceFallsBackToSilence) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, so OpenAL reads the setting
  // The block runs in the child process, where a failed expectation would not reach the parent, so
  // the result travels as the exit code. It is 0 only if the backend is silent, exactly one
  // warning was logged and the voice is not playing. The warnings are counted before the missing
  // files are loaded, so that any logged by those loads cannot change the count.
  EXPECT_EXIT(
      {
        ::setenv("ALSOFT_DRIVERS", "no_such_driver", 1);
        LogCapture log;
        auto backend = create_audio_backend();
        const bool silent = !backend->audible() && log.warnings().size() == 1;
        const VoiceId v = backend->create_voice("SFX");
        backend->voice_start(v, backend->load_clip("/nonexistent.wav"), 0.0f, 1.0f);
        backend->stream_play(backend->open_stream("/nonexistent.ogg", "Music"));
        backend->update(0.016);
        std::exit(silent && !backend->voice_playing(v) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
