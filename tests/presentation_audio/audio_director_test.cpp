/*
 * Tests AudioDirector against a fake backend that records voices, streams and buses, with a clock
 * that the tests advance by hand. Two kinds of time run side by side: cooldowns and voice start
 * times follow the clock, while music fades move by the seconds passed to update. There are 16
 * voices, 0 to 11 for ordinary keys and 12 to 15 for important ones. update_context decides the
 * music, the ducking and whether world sounds may play. The last two tests use the null backend
 * instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "fake_audio_backend.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "presentation/audio_director.h"

using namespace vg;
using vg::test::FakeAudioBackend;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The director holds pointers to `clock` and `backend`, so it is declared after them and destroyed
// before them.
class AudioDirectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first sound of a test is therefore recorded at 10.0 s, which the cooldown test expects.
    clock.advance_ms(10'000);
    director = make();
  }
  std::unique_ptr<AudioDirector> make(AudioVolumes volumes = {}) {
    return std::make_unique<AudioDirector>(AudioDirector::Config{&backend, &clock, 42, "/res", volumes});
  }
  FakeAudioBackend::VoiceState& voice(std::size_t index) { return backend.voices.at(index); }
  FakeAudioBackend::StreamState& stream(std::string_view key) {
    // Stream ids count from 1, so id 1 is streams[0]. at() throws for an index outside the
    // container instead of reading past its end.
    return backend.streams.at(director->music_stream(key) - 1);
  }
  // Runs the per-frame update for `seconds` in 25 ms frames.
  void run(double seconds) {
    // Rounded because the division can land just below a whole number, and truncation would then
    // lose a frame. 1.2 s makes 48 frames.
    for (int i = 0; i < int(std::lround(seconds / 0.025)); ++i) director->update(0.025);
  }
  void enter_combat(SoundPosition camera = {0, 0}) {
    // The camera is captured by value because the director calls this function after enter_combat
    // has returned.
    director->set_combat_viewport([camera] { return ViewCamera{true, camera}; });
    director->update_context(AudioDirector::Scene::Playing, false, false);
  }

  ScriptedClock clock;
  FakeAudioBackend backend;
  std::unique_ptr<AudioDirector> director;
};

TEST_F(AudioDirectorTest, StartUpBuildsBusesPlayersClipsAndVoices) {
  const BusMixer& buses = backend.buses();
  EXPECT_EQ(buses.send_of("Music"), "Master");
  EXPECT_EQ(buses.send_of("SFX"), "Master");
  EXPECT_TRUE(buses.has_limiter("SFX"));
  EXPECT_EQ(backend.clips.size(), 27u);
  EXPECT_EQ(backend.clips.front(), "ui_focus");
  ASSERT_EQ(backend.voices.size(), 16u);
  for (const auto& v : backend.voices) EXPECT_EQ(v.bus, "SFX");
  ASSERT_EQ(backend.streams.size(), 3u);
  for (const auto& s : backend.streams) {
    EXPECT_EQ(s.bus, "Music");
    EXPECT_TRUE(s.looping);
    // Even the menu track, which is already playing, starts at the -60 dB floor and is brought up
    // by later updates.
    EXPECT_FLOAT_EQ(s.volume_db, -60.0f);
  }
  EXPECT_EQ(stream("battle").path, "/res/assets/audio/music/battle.ogg");
  EXPECT_EQ(director->current_music(), "menu");
  EXPECT_TRUE(stream("menu").playing);
  EXPECT_FALSE(stream("battle").playing);
  // The default settings.
  EXPECT_NEAR(buses.volume_db("Master"), 0.0, 0.01);
  // 20 * log10(0.8) = -1.94 for music and 20 * log10(0.9) = -0.92 for effects.
  EXPECT_NEAR(buses.volume_db("Music"), -1.94, 0.01);
  EXPECT_NEAR(buses.volume_db("SFX"), -0.92, 0.01);
}

// Start-up leaves existing buses as they are routed: SFX still goes through Music, where a fresh
// layout sends it to Master. The three names are these two and Master.
TEST_F(AudioDirectorTest, ExistingBusLayoutIsKept) {
  FakeAudioBackend other;
  other.buses().add("Music");
  other.buses().set_volume_db("Music", -3.0f);
  other.buses().add("SFX", "Music");
  AudioDirector d(AudioDirector::Config{&other, &clock, 1, "/res", {}});
  EXPECT_EQ(other.buses().send_of("SFX"), "Music");
  EXPECT_EQ(other.buses().names().size(), 3u);
}

// The level is 20 * log10(value) with a floor of -80 dB: 0.5 gives -6.02, and 0.0001 gives -80
// without muting. Zero and negative values sit at the floor and mute the bus as well.
TEST_F(AudioDirectorTest, VolumesBecomeDecibelsAndZeroMutes) {
  struct Case {
    double value;
    bool muted;
    float db;
  } cases[] = {{1.0, false, 0.0f}, {0.8, false, -1.938f}, {0.5, false, -6.021f}, {0.0001, false, -80.0f},
               {0.0, true, -80.0f}, {-0.3, true, -80.0f}};
  for (const auto& c : cases) {
    director->apply_volumes(1.0, c.value, 1.0);
    EXPECT_EQ(backend.buses().is_muted("Music"), c.muted) << c.value;
    EXPECT_NEAR(backend.buses().volume_db("Music"), c.db, 0.01) << c.value;
  }
  // Raising the volume again unmutes the bus.
  director->apply_volumes(1.0, 0.25, 1.0);
  EXPECT_FALSE(backend.buses().is_muted("Music"));
  EXPECT_NEAR(backend.buses().volume_db("Music"), -12.04, 0.01);
  // A value that is not a number leaves its bus alone.
  director->apply_volumes(NaN, std::numeric_limits<double>::infinity(), 0.5);
  EXPECT_NEAR(backend.buses().volume_db("Master"), 0.0, 0.01);
  EXPECT_NEAR(backend.buses().volume_db("Music"), -12.04, 0.01);
  EXPECT_NEAR(backend.buses().volume_db("SFX"), -6.02, 0.01);
}

// The signal carries master, music and effects in that order, and its values act as they do in
// apply_volumes, so 0 mutes.
TEST_F(AudioDirectorTest, FollowsVolumeNotifications) {
  Signal<float, float, float> changed;
  director->follow_volumes(changed);
  changed.emit(0.5f, 0.0f, 1.0f);
  EXPECT_NEAR(backend.buses().volume_db("Master"), -6.02, 0.01);
  EXPECT_TRUE(backend.buses().is_muted("Music"));
  EXPECT_NEAR(backend.buses().volume_db("SFX"), 0.0, 0.01);
}

TEST_F(AudioDirectorTest, CooldownRefusesWithoutTouchingLastPlayed) {
  ASSERT_TRUE(director->play_sfx("hit"));
  const double first = director->last_played("hit");
  EXPECT_DOUBLE_EQ(first, 10.0);
  clock.advance_ms(50);
  // The refused call must not restart the cooldown. If it did, the call at 85 ms would come only
  // 35 ms after it and be refused too.
  EXPECT_FALSE(director->play_sfx("hit"));
  EXPECT_DOUBLE_EQ(director->last_played("hit"), first);
  clock.advance_ms(35);  // 0.085 s after the first call
  EXPECT_TRUE(director->play_sfx("hit"));
  EXPECT_EQ(backend.voice_starts, 2);
  // Keys are independent.
  EXPECT_TRUE(director->play_sfx("gold"));
}

// Cooldowns are in seconds. The last row shows that a made-up key with the "ui_" prefix still
// counts as important and has a cooldown of 0.15 s. An ability without a sound maps to an empty
// key.
TEST_F(AudioDirectorTest, KeyTables) {
  struct Case {
    std::string_view key;
    bool important, quiet;
    double cooldown;
  } cases[] = {{"ui_focus", true, true, 0.09},  {"ui_click", true, false, 0.045}, {"xp", false, true, 0.085},
               {"gold", false, false, 0.1},     {"hurt", true, false, 0.15},      {"field", false, true, 0.65},
               {"thorn", false, true, 0.35},    {"nova", false, false, 0.15},     {"ui_anything", true, false, 0.15}};
  for (const auto& c : cases) {
    EXPECT_EQ(AudioDirector::is_important(c.key), c.important) << c.key;
    EXPECT_EQ(AudioDirector::is_quiet(c.key), c.quiet) << c.key;
    EXPECT_DOUBLE_EQ(AudioDirector::cooldown_of(c.key), c.cooldown) << c.key;
  }
  EXPECT_EQ(AudioDirector::ability_sound("vorn_nova"), "nova");
  EXPECT_EQ(AudioDirector::ability_sound("spore_field"), "field");
  EXPECT_EQ(AudioDirector::ability_sound("seed_lance"), "");
}

// Ordinary keys play at -11 dB and quiet ones at -20 dB, with the caller's offset added. Interface
// keys use the important voices from 12 up and keep a pitch of exactly 1, while ordinary keys get
// a pitch from 0.95 up to, but not including, 1.05.
TEST_F(AudioDirectorTest, LevelsJitterAndVoiceRanges) {
  ASSERT_TRUE(director->play_sfx("ui_click"));
  ASSERT_TRUE(director->play_sfx("ui_focus"));
  EXPECT_EQ(voice(12).clip, "ui_click");
  EXPECT_EQ(voice(13).clip, "ui_focus");
  EXPECT_FLOAT_EQ(voice(12).volume_db, -11.0f);
  EXPECT_FLOAT_EQ(voice(13).volume_db, -20.0f);
  EXPECT_FLOAT_EQ(voice(12).pitch, 1.0f);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(voice(i).starts, 0);

  // Ordinary keys take the lowest free ordinary voice, with jittered pitch.
  const char* keys[] = {"gold", "heal", "arrow", "spore", "hit", "xp"};
  bool varied = false;
  for (std::size_t i = 0; i < 6; ++i) {
    ASSERT_TRUE(director->play_sfx(keys[i], -3.0f));
    EXPECT_EQ(voice(i).clip, keys[i]);
    EXPECT_GE(voice(i).pitch, 0.95f);
    EXPECT_LT(voice(i).pitch, 1.05f);
    // For i = 0 the voice is compared with itself, so one of the other five has to differ for the
    // test to pass.
    varied = varied || voice(i).pitch != voice(0).pitch;
  }
  EXPECT_TRUE(varied);
  EXPECT_FLOAT_EQ(voice(0).volume_db, -14.0f);  // gold: -11 - 3
  EXPECT_FLOAT_EQ(voice(2).volume_db, -23.0f);  // arrow is quiet: -20 - 3
  // A freed voice is reused before a higher one.
  voice(1).playing = false;
  clock.advance_ms(200);
  ASSERT_TRUE(director->play_sfx("moon"));
  EXPECT_EQ(voice(1).clip, "moon");
}

TEST_F(AudioDirectorTest, FullOrdinaryPoolDropsTheSound) {
  for (std::size_t i = 0; i < 12; ++i) {
    // Each step of 100 ms outlasts the cooldown of "hit", and the fake voices go on playing, so
    // the twelve calls fill voices 0 to 11.
    ASSERT_TRUE(director->play_sfx("hit"));
    clock.advance_ms(100);
  }
  const double last = director->last_played("hit");
  // The last clock step has already cleared the cooldown, so this refusal comes from the full pool
  // alone.
  EXPECT_FALSE(director->play_sfx("hit"));
  EXPECT_FALSE(director->play_sfx("gold"));
  EXPECT_EQ(backend.voice_starts, 12);
  EXPECT_DOUBLE_EQ(director->last_played("hit"), last);
  // A dropped sound does not count as played, so it uses up no cooldown and "gold" can start once
  // a voice is free.
  EXPECT_DOUBLE_EQ(director->last_played("gold"), AudioDirector::NEVER_PLAYED);
  // Important keys are unaffected.
  EXPECT_TRUE(director->play_sfx("hurt"));
}

TEST_F(AudioDirectorTest, ImportantSoundTakesTheEarliestImportantVoice) {
  const char* keys[] = {"level_up", "upgrade", "revive", "victory"};
  const int starts_ms[] = {0, 300, 100, 200};  // voice 12 first, then 14, 15, 13
  clock.advance_ms(0);
  const std::int64_t base = clock.monotonic_ms();
  for (int i : {0, 2, 3, 1}) {
    // Advances by what is left until the planned start. The order 0, 2, 3, 1 gives starts at 0,
    // 100, 200 and 300 ms, which fill voices 12, 13, 14 and 15 in turn.
    clock.advance_ms(base + starts_ms[i] - clock.monotonic_ms());
    ASSERT_TRUE(director->play_sfx(keys[i]));
  }
  EXPECT_EQ(voice(12).clip, "level_up");
  EXPECT_EQ(voice(13).clip, "revive");
  EXPECT_EQ(voice(14).clip, "victory");
  EXPECT_EQ(voice(15).clip, "upgrade");
  clock.advance_ms(50);
  // All four important voices are busy, so the one that started first is stopped and reused. Its
  // start time is renewed, which makes it the newest and leaves voice 13 as the next to be taken.
  ASSERT_TRUE(director->play_sfx("item"));
  EXPECT_EQ(voice(12).clip, "item");
  EXPECT_EQ(voice(12).stops, 1);
  EXPECT_DOUBLE_EQ(director->voice_start_time(12), double(clock.monotonic_ms()) / 1000.0);
  ASSERT_TRUE(director->play_sfx("defeat"));
  EXPECT_EQ(voice(13).clip, "defeat");  // the next earliest
  // Interface sounds take over important voices too, never an ordinary one.
  ASSERT_TRUE(director->play_sfx("ui_click"));
  ASSERT_TRUE(director->play_sfx("ui_focus"));
  EXPECT_EQ(voice(14).clip, "ui_click");
  EXPECT_EQ(voice(15).clip, "ui_focus");
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(voice(i).starts, 0);
}

TEST_F(AudioDirectorTest, StealTieGoesToTheLowestVoice) {
  // The clock stands still during these calls, so all four voices have the same start time.
  for (const char* key : {"level_up", "upgrade", "revive", "victory"}) ASSERT_TRUE(director->play_sfx(key));
  ASSERT_TRUE(director->play_sfx("burst"));
  EXPECT_EQ(voice(12).clip, "burst");
  EXPECT_EQ(voice(13).clip, "upgrade");
}

TEST_F(AudioDirectorTest, MissingClipIsRefused) {
  FakeAudioBackend partial;
  partial.missing = {"gold.wav", "menu.ogg"};
  // Declared before the director so that it also catches warnings logged by the constructor.
  LogCapture log;
  AudioDirector d(AudioDirector::Config{&partial, &clock, 1, "/res", {}});
  EXPECT_FALSE(d.clip_loaded("gold"));
  EXPECT_FALSE(d.play_sfx("gold"));
  EXPECT_FALSE(d.play_sfx("no_such_key"));
  EXPECT_TRUE(d.play_sfx("heal"));
  EXPECT_EQ(d.current_music(), "menu");  // wanted even though it cannot play
  // Only the two tracks that could be loaded have a stream, so this update runs while the wanted
  // track has none.
  d.update(1.0);
  EXPECT_EQ(partial.streams.size(), 2u);
  EXPECT_FALSE(log.warnings().empty());
}

// Combat needs the Playing scene with no overlay and no pause. The boss flag changes the track in
// Playing and LevelUp, while the Menu, Other and Result rows play the menu track. The music is
// ducked by an overlay, a level-up or the result screen.
TEST_F(AudioDirectorTest, ContextPicksMusicCombatAndDucking) {
  struct Case {
    const char* state;
    AudioDirector::Scene scene;
    bool boss, overlay;
    const char* music;
    bool combat, ducked;
  } cases[] = {
      {"menu", AudioDirector::Scene::Menu, false, false, "menu", false, false},         {"playing", AudioDirector::Scene::Playing, false, false, "battle", true, false},
      {"playing", AudioDirector::Scene::Playing, true, false, "boss", true, false},        {"playing", AudioDirector::Scene::Playing, true, true, "boss", false, true},
      {"level_up", AudioDirector::Scene::LevelUp, false, false, "battle", false, true},    {"level_up", AudioDirector::Scene::LevelUp, true, false, "boss", false, true},
      {"boss_settling", AudioDirector::Scene::Other, false, false, "menu", false, false}, {"post_boss_loot", AudioDirector::Scene::Other, false, true, "menu", false, true},
      {"post_boss_saving", AudioDirector::Scene::Other, false, false, "menu", false, false}, {"result", AudioDirector::Scene::Result, false, false, "menu", false, true},
  };
  // One director goes through all rows in order, so each row after the first also tests the change
  // from the row before it.
  for (const auto& c : cases) {
    director->update_context(c.scene, c.boss, c.overlay);
    EXPECT_EQ(director->current_music(), c.music) << c.state;
    EXPECT_EQ(director->combat_active(), c.combat) << c.state;
    EXPECT_EQ(director->ducked(), c.ducked) << c.state;
  }
  bool paused = true;
  // A pause ends combat but leaves the choice of track alone. The probe sees `paused` by
  // reference, so the same probe serves both checks.
  director->set_pause_probe([&] { return paused; });
  director->update_context(AudioDirector::Scene::Playing, false, false);
  EXPECT_FALSE(director->combat_active());
  EXPECT_EQ(director->current_music(), "battle");
  paused = false;
  director->update_context(AudioDirector::Scene::Playing, false, false);
  EXPECT_TRUE(director->combat_active());
}

// Fades move at 40 dB per second. From -60 to -13 dB is 47 dB, which takes 1.175 s. After 0.5 s
// each track has moved 20 dB: battle is up at -40 and menu down at -33. A track that has faded out
// to -60 dB is stopped.
TEST_F(AudioDirectorTest, FadesReachTheirTargets) {
  run(1.2);
  EXPECT_FLOAT_EQ(director->music_volume_db("menu"), -13.0f);
  director->update_context(AudioDirector::Scene::Playing, false, false);
  EXPECT_TRUE(stream("battle").playing);
  run(0.5);
  EXPECT_NEAR(director->music_volume_db("battle"), -40.0f, 0.01);
  EXPECT_NEAR(director->music_volume_db("menu"), -33.0f, 0.01);
  EXPECT_TRUE(stream("menu").playing);
  run(0.675);  // 1.175 s in all
  EXPECT_NEAR(director->music_volume_db("battle"), -13.0f, 0.01);
  EXPECT_FLOAT_EQ(director->music_volume_db("menu"), -60.0f);
  EXPECT_FALSE(stream("menu").playing);
  EXPECT_FLOAT_EQ(stream("battle").volume_db, -13.0f);

  // Ducking takes 0.225 s.
  director->update_context(AudioDirector::Scene::LevelUp, false, false);
  // Ducking lowers the target by 9 dB to -22. In 0.2 s the fade covers 8 dB; the next 0.05 s could
  // cover 2 dB more but ends at the target.
  run(0.2);
  EXPECT_NEAR(director->music_volume_db("battle"), -21.0f, 0.01);
  run(0.05);
  EXPECT_FLOAT_EQ(director->music_volume_db("battle"), -22.0f);
  director->update_context(AudioDirector::Scene::Playing, false, false);
  run(0.25);
  EXPECT_FLOAT_EQ(director->music_volume_db("battle"), -13.0f);
  // Frame times that are not numbers move nothing.
  director->update_context(AudioDirector::Scene::Menu, false, false);
  // The menu is wanted now, so a valid frame would lower the battle track. That it stays at -13 dB
  // shows that both calls were ignored.
  director->update(NaN);
  director->update(-1.0);
  EXPECT_FLOAT_EQ(director->music_volume_db("battle"), -13.0f);
}

TEST_F(AudioDirectorTest, QuickSwitchBackKeepsTheTrackPosition) {
  director->update_context(AudioDirector::Scene::Playing, false, false);
  run(1.2);
  director->update_context(AudioDirector::Scene::Playing, true, false);
  // 0.25 s moves each track by 10 dB. Battle turns back at -23 dB, so it is never stopped and
  // keeps its position, while boss only gets to -50 dB and is stopped once it is back at -60.
  run(0.25);
  EXPECT_NEAR(director->music_volume_db("battle"), -23.0f, 0.01);
  EXPECT_NEAR(director->music_volume_db("boss"), -50.0f, 0.01);
  director->update_context(AudioDirector::Scene::Playing, false, false);
  run(0.25);
  EXPECT_NEAR(director->music_volume_db("battle"), -13.0f, 0.01);
  EXPECT_EQ(stream("battle").plays, 1);  // never restarted
  EXPECT_EQ(stream("battle").stops, 0);
  EXPECT_NEAR(director->music_volume_db("boss"), -60.0f, 0.01);
  EXPECT_FALSE(stream("boss").playing);
  // Starting it again later begins at the top.
  director->update_context(AudioDirector::Scene::Playing, true, false);
  EXPECT_EQ(stream("boss").plays, 2);
}

TEST_F(AudioDirectorTest, FadeRunsWhileTheWorldIsPaused) {
  director->set_pause_probe([] { return true; });
  director->update_context(AudioDirector::Scene::Playing, false, true);
  // The overlay makes the target the ducked -22 dB. The 38 dB up from -60 take 0.95 s, well within
  // these 2 s.
  run(2.0);
  EXPECT_FLOAT_EQ(director->music_volume_db("battle"), -22.0f);
}

// Voices started by play_world are marked as combat, and those started by play_sfx are not.
// Leaving combat stops marked voices in the ordinary range only, which spares "hurt" on voice 12
// and "gold" on voice 1.
TEST_F(AudioDirectorTest, LeavingCombatStopsOrdinaryCombatVoicesOnly) {
  enter_combat();
  ASSERT_TRUE(director->play_world("hit", {10, 0}));
  ASSERT_TRUE(director->play_world("hurt", {10, 0}));
  ASSERT_TRUE(director->play_sfx("gold"));
  EXPECT_TRUE(director->voice_combat(0));
  EXPECT_TRUE(director->voice_combat(12));
  EXPECT_FALSE(director->voice_combat(1));
  director->update_context(AudioDirector::Scene::Playing, true, false);  // still in combat
  EXPECT_TRUE(voice(0).playing);
  director->update_context(AudioDirector::Scene::Result, false, false);  // a defeat during the boss fight
  EXPECT_FALSE(voice(0).playing);
  EXPECT_TRUE(voice(12).playing);  // "hurt" plays to its end
  EXPECT_TRUE(voice(1).playing);
}

// Each of the three contexts fails a different condition for combat: the scene, the overlay or the
// pause. The camera is valid and at the sound's position, so distance cannot be the reason. A
// refusal leaves the cooldown unused.
TEST_F(AudioDirectorTest, WorldSoundsNeedCombat) {
  director->set_combat_viewport([] { return ViewCamera{true, SoundPosition{0, 0}}; });
  director->update_context(AudioDirector::Scene::LevelUp, false, false);
  EXPECT_FALSE(director->play_world("hit", {0, 0}));
  director->update_context(AudioDirector::Scene::Playing, false, true);
  EXPECT_FALSE(director->play_world("hit", {0, 0}));
  director->set_pause_probe([] { return true; });
  director->update_context(AudioDirector::Scene::Playing, false, false);
  EXPECT_FALSE(director->play_world("hit", {0, 0}));
  EXPECT_EQ(backend.voice_starts, 0);
  EXPECT_DOUBLE_EQ(director->last_played("hit"), AudioDirector::NEVER_PLAYED);
}

// Attenuation is 1 dB per 75 units, up to 14 dB: 750 units cost 10 dB, and 1100 cost 14 instead of
// 14.7. The offset (660, 880) is exactly 1100 away and still plays, while 1100.5 is out of range.
TEST_F(AudioDirectorTest, WorldSoundsFadeWithDistanceAndStopAtTheRange) {
  enter_combat({100, 200});
  struct Case {
    double dx, dy;
    bool plays;
    float volume_db;  // "hit" is quiet: -20 dB before attenuation
  } cases[] = {{0, 0, true, -20.0f},   {750, 0, true, -30.0f},     {0, -450, true, -26.0f},
               {1050, 0, true, -34.0f}, {660, 880, true, -34.0f},  {1100.5, 0, false, 0.0f},
               {0, 5000, false, 0.0f}};
  for (const auto& c : cases) {
    clock.advance_ms(200);
    // With all voices free, each sound lands on voice 0, where the level is read. The clock step
    // above clears the cooldown.
    backend.finish_all_voices();
    const int before = backend.voice_starts;
    EXPECT_EQ(director->play_world("hit", {100 + c.dx, 200 + c.dy}), c.plays) << c.dx << "," << c.dy;
    EXPECT_EQ(backend.voice_starts, before + (c.plays ? 1 : 0));
    if (c.plays) {
      EXPECT_NEAR(voice(0).volume_db, c.volume_db, 0.001) << c.dx << "," << c.dy;
    }
  }
}

TEST_F(AudioDirectorTest, WorldSoundCameraFallback) {
  director->update_context(AudioDirector::Scene::Playing, false, false);
  // No camera at all: full level and no range limit.
  ASSERT_TRUE(director->play_world("gold", {90000, 0}));
  EXPECT_FLOAT_EQ(voice(0).volume_db, -11.0f);
  // The world view is gone: the own camera measures instead.
  bool world_alive = false;
  director->set_combat_viewport([&] { return ViewCamera{world_alive, SoundPosition{0, 0}}; });
  director->set_own_camera([] { return std::optional<SoundPosition>(SoundPosition{5000, 0}); });
  clock.advance_ms(200);
  // The sound is 5000 units from the own camera and out of range. This refusal starts no cooldown,
  // so the next call can play at the same instant. That one is 150 units away, which costs 2 dB:
  // -11 - 2 = -13.
  EXPECT_FALSE(director->play_world("gold", {0, 0}));
  EXPECT_TRUE(director->play_world("gold", {5000, 150}));
  EXPECT_NEAR(voice(1).volume_db, -13.0f, 0.001);
  // A world view without a camera plays unattenuated, whatever the own view has.
  world_alive = true;
  director->set_combat_viewport([&] { return ViewCamera{world_alive, std::nullopt}; });
  clock.advance_ms(200);
  EXPECT_TRUE(director->play_world("gold", {-70000, 0}));
  EXPECT_FLOAT_EQ(voice(2).volume_db, -11.0f);
}

TEST_F(AudioDirectorTest, NonFinitePositionIsDropped) {
  enter_combat();
  for (SoundPosition p : {SoundPosition{NaN, 0}, SoundPosition{0, NaN},
                          SoundPosition{std::numeric_limits<double>::infinity(), 0}}) {
    EXPECT_FALSE(director->play_world("hit", p));
  }
  // A camera that reports a broken position drops the sound too.
  director->set_combat_viewport([] { return ViewCamera{true, SoundPosition{NaN, NaN}}; });
  EXPECT_FALSE(director->play_world("hit", {0, 0}));
  // A volume offset that is not a number is refused in the same way.
  EXPECT_FALSE(director->play_sfx("gold", float(NaN)));
  EXPECT_EQ(backend.voice_starts, 0);
  EXPECT_DOUBLE_EQ(director->last_played("hit"), AudioDirector::NEVER_PLAYED);
}

TEST_F(AudioDirectorTest, AbilitySounds) {
  enter_combat();
  // This ability has no sound, so the call does nothing, even in combat and right at the camera.
  director->play_ability("seed_lance", {0, 0});
  EXPECT_EQ(backend.voice_starts, 0);
  director->play_ability("thorn_halo", {0, 0});
  director->play_ability("vorn_nova", {0, 0});
  EXPECT_EQ(voice(0).clip, "thorn");
  EXPECT_EQ(voice(1).clip, "nova");
  EXPECT_TRUE(director->voice_combat(1));
}

// Chapter numbers outside 0 to 4 take the nearest end: 9 sounds like 4 and -3 like 0. The pitch
// reaches the battle and boss streams at once, without an update, and the menu keeps 1.
TEST_F(AudioDirectorTest, ChapterPitch) {
  struct Case {
    int chapter;
    float pitch;
  } cases[] = {{0, 1.0f}, {1, 0.96f}, {2, 0.93f}, {3, 1.04f}, {4, 0.9f}, {9, 0.9f}, {-3, 1.0f}};
  for (const auto& c : cases) {
    director->set_chapter(c.chapter);
    EXPECT_FLOAT_EQ(stream("battle").pitch, c.pitch) << c.chapter;
    EXPECT_FLOAT_EQ(stream("boss").pitch, c.pitch) << c.chapter;
    EXPECT_FLOAT_EQ(director->music_pitch("boss"), c.pitch) << c.chapter;
  }
  director->set_chapter(4);
  EXPECT_FLOAT_EQ(stream("menu").pitch, 1.0f);
}

TEST_F(AudioDirectorTest, ButtonHookClicksAndFocusSounds) {
  Signal<> pressed, pointer, focus;
  bool can_sound = true;
  ButtonSoundHooks hooks{&pressed, &pointer, &focus, [&] { return can_sound; }};
  director->hook_button(7, hooks);
  pressed.emit();
  EXPECT_EQ(voice(12).clip, "ui_click");
  pointer.emit();
  // Pointer and focus both play "ui_focus", so they share its cooldown of 0.09 s.
  EXPECT_EQ(voice(13).clip, "ui_focus");
  clock.advance_ms(50);
  focus.emit();  // within the focus cooldown
  EXPECT_EQ(backend.voice_starts, 2);
  clock.advance_ms(100);
  // The last focus sound was 150 ms ago, so the cooldown is over and only `can_sound` can hold the
  // next two back.
  can_sound = false;  // hidden, disabled or freed
  focus.emit();
  pointer.emit();
  EXPECT_EQ(backend.voice_starts, 2);
  can_sound = true;
  focus.emit();
  EXPECT_EQ(backend.voice_starts, 3);
}

// Hooking the same id twice must leave one listener per signal, or one press would reach the
// director twice. The pointer signal and the predicate are null here, and a press still plays its
// click.
TEST_F(AudioDirectorTest, ButtonReenteringTheTreeIsHookedOnce) {
  Signal<> pressed, focus;
  ButtonSoundHooks hooks{&pressed, nullptr, &focus, nullptr};
  director->hook_button(7, hooks);
  director->hook_button(7, hooks);
  EXPECT_EQ(pressed.listener_count(), 1u);
  EXPECT_EQ(focus.listener_count(), 1u);
  EXPECT_EQ(director->hooked_button_count(), 1u);
  pressed.emit();
  EXPECT_EQ(backend.voice_starts, 1);
  director->unhook_button(7);
  EXPECT_EQ(pressed.listener_count(), 0u);
}

// Each signal dies at the end of its pass, and unhook_button is never called. Fewer than 200
// entries after 1000 buttons shows that dead ones are dropped along the way, and a live button
// still works afterwards.
TEST_F(AudioDirectorTest, FreedButtonsDoNotPileUp) {
  for (std::int64_t id = 1; id <= 1000; ++id) {
    Signal<> pressed;
    director->hook_button(id, ButtonSoundHooks{&pressed, nullptr, nullptr, nullptr});
  }  // each button's signals end with it
  EXPECT_LT(director->hooked_button_count(), 200u);
  Signal<> live;
  director->hook_button(5000, ButtonSoundHooks{&live, nullptr, nullptr, nullptr});
  live.emit();
  EXPECT_EQ(backend.voice_starts, 1);
}

// With no files to load, sounds are refused, yet music levels are still tracked. 100 updates of
// 0.016 s make 1.6 s, more than the 1.175 s that the boss track needs from -60 to -13 dB.
TEST(AudioDirectorWithoutDevice, EveryCallIsSafe) {
  ScriptedClock clock;
  NullAudioBackend backend;
  LogCapture log;
  AudioDirector d(AudioDirector::Config{&backend, &clock, 3, "/nonexistent/resources", {}});
  EXPECT_FALSE(log.warnings().empty());
  EXPECT_FALSE(d.play_sfx("ui_click"));
  d.update_context(AudioDirector::Scene::Playing, true, false);
  EXPECT_FALSE(d.play_world("hit", {0, 0}));
  d.play_ability("thorn_halo", {NaN, NaN});
  d.set_chapter(2);
  d.apply_volumes(0.0, 0.0, 0.0);
  Signal<> pressed;
  d.hook_button(1, ButtonSoundHooks{&pressed, nullptr, nullptr, nullptr});
  pressed.emit();
  for (int i = 0; i < 100; ++i) d.update(0.016);
  EXPECT_EQ(d.current_music(), "boss");
  EXPECT_FLOAT_EQ(d.music_volume_db("boss"), -13.0f);
}

// With clips loaded, the null backend keeps track of playing time through the director's update:
// one second ends the click on voice 12, while the menu stream goes on.
TEST(AudioDirectorWithoutDevice, NullBackendPlaysGeneratedClipsOut) {
  ScriptedClock clock;
  NullAudioBackend backend;
  AudioDirector d(AudioDirector::Config{&backend, &clock, 3, VG_RESOURCE_DIR, {}});
  for (std::string_view key : AudioDirector::SFX_NAMES) EXPECT_TRUE(d.clip_loaded(key)) << key;
  ASSERT_TRUE(d.play_sfx("ui_click"));
  EXPECT_TRUE(backend.voice_playing(d.voice_id(12)));
  d.update(1.0);
  EXPECT_FALSE(backend.voice_playing(d.voice_id(12)));
  EXPECT_TRUE(backend.stream_playing(d.music_stream("menu")));
}

}  // namespace
