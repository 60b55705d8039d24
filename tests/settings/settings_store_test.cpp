/*
 * Runs SettingsStore against real files in a temporary folder and compares three things: the
 * values in memory, the text on disk and the number of writes. Most tests put a file in place,
 * construct a store, which loads it at once, and then read settings or change them through the
 * setters. The fixture's writer is handed to each store, so the shared counter shows whether
 * loading or a change caused a save, and a flag lets saving fail. Because the counter is shared,
 * tests that build several stores reset it before each one. Log output is captured from before the
 * store is built, since loading is when its warnings appear.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "settings/settings_store.h"

using namespace vg;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, and a writer that counts writes and can be made to fail.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the test name separates
    // the tests within one process.
    dir = fs::temp_directory_path() /
          ("vg_settings_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left, so the missing-file
    // test really starts without a file.
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / SettingsStore::FILE_NAME).string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // The returned function keeps a pointer to the fixture, so a store must not outlive the test. An
  // attempt is counted before the failure flag is looked at, and a failing attempt leaves the disk
  // untouched.
  SettingsStore::FileWriter counting_writer() {
    return [this](const std::string& p, const std::string& text) {
      ++writes;
      if (fail_writes) return false;
      return write_file_replacing(p, text);
    };
  }
  // Writes around the counting writer, so preparing a file does not change `writes`. The temporary
  // stream closes at the end of the statement, so the text is on disk before a store reads it.
  // Binary mode keeps it byte for byte comparable.
  void put(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string file_text() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir;
  std::string path;
  int writes = 0;
  bool fail_writes = false;
};

// Holds all five settings with valid values, so loading it causes no write. Each value differs
// from its default, so a store that fell back to defaults would be noticed.
const char* kComplete =
    R"({"show_performance_monitor": true, "render_quality": "performance", "master_volume": 0.5,
        "music_volume": 0.25, "sfx_volume": 0.75})";

}  // namespace

TEST_F(SettingsTest, MissingFileGivesDefaultsAndIsCreatedQuietly) {
  LogCapture logs;
  SettingsStore store(path, counting_writer());
  EXPECT_TRUE(logs.warnings().empty());
  // The write comes from the constructor: the defaults are saved at once, without waiting for a
  // first change.
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(store.settings(), SettingsStore::DEFAULTS());
  auto written = parse_object(file_text());
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, SettingsStore::DEFAULTS());
  // One tab per level, and no temporary file left behind.
  EXPECT_NE(file_text().find("\n\t\"master_volume\""), std::string::npos);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(SettingsTest, LoadingSanitisesAndRewritesOnlyWhenIncomplete) {
  // The rows separate two kinds of repair. Invalid JSON, a missing volume or a volume or monitor
  // flag of the wrong type leads to a rewrite. An out-of-range volume or an unusable render
  // quality is corrected in memory while the file stays: 1.7 becomes 1.0, "ultra" becomes "auto".
  // The rows without `render_quality` but with the other four settings of the right type show that
  // its absence alone causes no rewrite.
  struct Case {
    const char* what;
    std::string text;
    const char* warning;  // nullptr: no warning
    bool rewritten;
    const char* key;
    Record expected;
  } cases[] = {
      {"array", "[1, 2]", "Vornglade settings JSON is invalid; using defaults.", true, "music_volume", 0.8},
      {"not JSON", "{\"music_volume\": ", "Vornglade settings JSON is invalid; using defaults.", true,
       "render_quality", "auto"},
      {"empty object", "{}", nullptr, true, "sfx_volume", 0.9},
      {"empty file", "", "Vornglade settings JSON is invalid; using defaults.", true, "master_volume", 1.0},
      {"complete", kComplete, nullptr, false, "render_quality", "performance"},
      {"unknown quality",
       R"({"show_performance_monitor": false, "render_quality": "ultra", "master_volume": 1,
           "music_volume": 0.8, "sfx_volume": 0.9})",
       nullptr, false, "render_quality", "auto"},
      {"quality as number",
       R"({"show_performance_monitor": false, "render_quality": 3, "master_volume": 1,
           "music_volume": 0.8, "sfx_volume": 0.9})",
       nullptr, false, "render_quality", "auto"},
      {"loud music",
       R"({"show_performance_monitor": false, "master_volume": 1, "music_volume": 1.7, "sfx_volume": 0.9})",
       nullptr, false, "music_volume", 1.0},
      {"negative sfx",
       R"({"show_performance_monitor": false, "master_volume": 1, "music_volume": 1, "sfx_volume": -2})", nullptr,
       false, "sfx_volume", 0.0},
      {"music as text",
       R"({"show_performance_monitor": false, "master_volume": 1, "music_volume": "0.3", "sfx_volume": 0.9})",
       nullptr, true, "music_volume", 0.8},
      {"monitor as 1",
       R"({"show_performance_monitor": 1, "master_volume": 1, "music_volume": 0.5, "sfx_volume": 0.9})", nullptr,
       true, "show_performance_monitor", false},
      {"volume missing", R"({"show_performance_monitor": true, "master_volume": 1, "music_volume": 0.5})", nullptr,
       true, "show_performance_monitor", true},
  };
  for (const auto& c : cases) {
    // All cases share one path, so this replaces whatever the previous case left there, including
    // a rewritten file.
    put(c.text);
    writes = 0;
    LogCapture logs;
    SettingsStore store(path, counting_writer());
    EXPECT_EQ(store.get_setting(c.key), c.expected) << c.what;
    EXPECT_EQ(writes, c.rewritten ? 1 : 0) << c.what;
    if (c.warning) {
      EXPECT_TRUE(logs.contains(c.warning)) << c.what;
    } else {
      EXPECT_TRUE(logs.warnings().empty()) << c.what;
    }
    if (!c.rewritten) {
      EXPECT_EQ(file_text(), c.text) << c.what;  // corrected in memory only
    }
    // Five settings are present whatever the file held; even "{}" is filled up from the defaults.
    EXPECT_EQ(store.settings().size(), 5u) << c.what;
  }
}

// A file that cannot be read is not damage: defaults for this session, and
// nothing is written over it.
TEST_F(SettingsTest, UnreadableFileWarnsAndIsLeftAlone) {
  fs::create_directories(path);  // a folder where the file should be cannot be read as one
  LogCapture logs;
  SettingsStore store(path, counting_writer());
  EXPECT_TRUE(logs.contains("Vornglade settings could not be opened; using defaults."));
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(store.settings(), SettingsStore::DEFAULTS());
  // A change is normally saved straight away. Here the store has to remember that loading could
  // not open the file, and keep the change in memory without trying to write.
  store.set_music_volume(0.3);
  EXPECT_DOUBLE_EQ(store.music_volume(), 0.3) << "the change applies for this session";
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(fs::is_directory(path));
}

// Hostile settings files: the game starts with sound values, nothing crashes,
// and an invalid file is replaced by the cleaned settings.
TEST_F(SettingsTest, HostileFilesLoadWithSoundValues) {
  // deep(3) gives "[[[]]]". The brackets balance, so the text is well formed and only its depth
  // can get it refused.
  auto deep = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  std::string huge_list = "[";
  // Gives "[0,0,...,0]" with two million zeros, about four million characters. It is well-formed
  // JSON too, refused for its size.
  for (int i = 0; i < 2000000; ++i) huge_list += i ? ",0" : "0";
  huge_list += "]";
  // `valid_json` means accepted by the loader, so the too deep and too long texts count as false.
  // An expected `music` of 0.8 is the default, and 1.0 is a huge but finite number clamped. 1e400
  // does not fit a double and spoils the whole file, while 1e300 fits and is clamped.
  struct Case {
    const char* what;
    std::string text;
    bool valid_json;  // false: replaced by defaults
    double music;
  } cases[] = {
      {"100,000-deep array", "{\"music_volume\":0.3,\"x\":" + deep(100000) + "}", false, 0.8},
      {"1e400", "{\"music_volume\":1e400}", false, 0.8},
      {"NaN", "{\"music_volume\":NaN}", false, 0.8},
      {"invalid UTF-8", "{\"render_quality\":\"\xff\xfe\",\"music_volume\":0.3}", false, 0.8},
      {"unsigned 64-bit", "{\"music_volume\":18446744073709551615}", true, 1.0},
      {"1e300", "{\"music_volume\":1e300,\"sfx_volume\":-1e300}", true, 1.0},
      {"wrong container types", "{\"music_volume\":[0.3],\"render_quality\":{}}", true, 0.8},
      {"truncated", std::string(kComplete).substr(0, 40), false, 0.8},
      {"2,000,000-entry list", "{\"music_volume\":0.3,\"x\":" + huge_list + "}", false, 0.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.text);
    writes = 0;
    LogCapture logs;
    SettingsStore store(path, counting_writer());
    EXPECT_DOUBLE_EQ(store.music_volume(), c.music);
    for (double v : {store.master_volume(), store.music_volume(), store.sfx_volume()}) {
      EXPECT_GE(v, 0.0);
      EXPECT_LE(v, 1.0);
    }
    EXPECT_TRUE(SettingsStore::is_render_quality(store.render_quality()));
    EXPECT_EQ(logs.contains("Vornglade settings JSON is invalid; using defaults."), !c.valid_json);
    EXPECT_EQ(writes, 1) << "an invalid or incomplete file is rewritten";
    // The file written back must parse and match memory exactly, so the next start loads the same
    // values.
    auto written = parse_object(file_text());
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, store.settings());
  }
}

TEST_F(SettingsTest, ChangesWriteAndNotifyOnlyOnRealChange) {
  put(kComplete);
  SettingsStore store(path, counting_writer());
  // One list for all three signals, so the comparisons below also fix the order in which they
  // fire.
  std::vector<std::string> events;
  auto a = store.setting_changed.connect([&](std::string key, Record value) {
    events.push_back("setting:" + key + "=" + value.dump());
  });
  auto b = store.show_performance_monitor_changed.connect(
      [&](bool on) { events.push_back(std::string("monitor:") + (on ? "on" : "off")); });
  auto c = store.audio_settings_changed.connect([&](double m, double mu, double s) {
    events.push_back("audio:" + Record(m).dump() + "," + Record(mu).dump() + "," + Record(s).dump());
  });

  writes = 0;
  store.set_master_volume(0.5);       // same value
  store.set_render_quality("ultra");  // not a quality
  store.set_render_quality("performance");
  // NaN is unequal even to itself, so a plain "is it different" check would take it for a change.
  // It has to be refused before that.
  store.set_music_volume(std::nan(""));
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(events.empty());

  // The clamped value is what gets compared and stored: 1.4 becomes 1.0 and is written, and the
  // following 1.0 is no change. The audio signal carries all three volumes, not just the changed
  // one.
  store.set_master_volume(1.4);  // clamped to 1.0
  store.set_master_volume(1.0);  // already 1.0
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"setting:master_volume=1.0", "audio:1.0,0.25,0.75"}));
  events.clear();

  // Toggling returns the new state. The file starts with true, so the results are false, then
  // true, and the two saves bring the count from 1 to 3.
  EXPECT_FALSE(store.toggle_performance_monitor());
  EXPECT_TRUE(store.toggle_performance_monitor());
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(events, (std::vector<std::string>{"setting:show_performance_monitor=false", "monitor:off",
                                              "setting:show_performance_monitor=true", "monitor:on"}));
  events.clear();

  store.set_render_quality("quality");
  EXPECT_EQ(events, (std::vector<std::string>{"setting:render_quality=\"quality\""}));
  // Read back from disk: the last save must still hold the master volume changed earlier, not just
  // the setting that triggered it.
  auto reloaded = parse_object(file_text());
  ASSERT_TRUE(reloaded);
  EXPECT_EQ((*reloaded)["render_quality"], "quality");
  EXPECT_EQ((*reloaded)["master_volume"], 1.0);
}

TEST_F(SettingsTest, VolumesAreWrittenInTheirShortestForm) {
  SettingsStore store(path, counting_writer());
  store.set_master_volume(0.1 + 0.25);                   // 0.35000000000000003
  // Widening a float to double keeps its error, so the store has to round the value itself to get
  // back to 0.35.
  store.set_music_volume(static_cast<double>(0.35f));    // a float slider's 0.3499999940395355
  store.set_sfx_volume(0.7 * 0.5);
  const std::string text = file_text();
  for (const char* key : {"master_volume", "music_volume", "sfx_volume"})
    EXPECT_NE(text.find("\"" + std::string(key) + "\": 0.35,\n"), std::string::npos) << key << "\n" << text;
  // Catches a tail such as 0.35000000000000003. The comma required directly after 0.35 above rules
  // out extra digits for each volume.
  EXPECT_EQ(text.find("0000"), std::string::npos) << text;
  EXPECT_DOUBLE_EQ(store.master_volume(), 0.35);
}

TEST_F(SettingsTest, FailedSaveStillAppliesAndNotifies) {
  put(kComplete);
  SettingsStore store(path, counting_writer());
  // Set after construction, so that loading is unaffected and only the saves below fail.
  fail_writes = true;
  int notified = 0;
  auto a = store.setting_changed.connect([&](std::string, Record) { ++notified; });
  LogCapture logs;
  store.set_sfx_volume(0.1);
  EXPECT_TRUE(logs.contains("Vornglade settings could not be saved."));
  EXPECT_EQ(notified, 1);
  // Memory and listeners move on although the disk did not, so the player's change holds for the
  // session.
  EXPECT_DOUBLE_EQ(store.sfx_volume(), 0.1);
  EXPECT_FALSE(store.save());
  // The file on disk is still the last good one, whole.
  EXPECT_EQ(file_text(), kComplete);
}
