// Runs the real game binary headless and looks at the picture it saves.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

struct Shot {
  int exit_code = -1;
  int width = 0;
  int height = 0;
  size_t distinct_colours = 0;
};

Shot run_game(const std::string& extra_args, const std::string& name, const std::string& env = "") {
  const std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
  const std::string png = (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".png")).string();
  std::filesystem::remove(png);
  const std::string cmd = env + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + exe + "' --frames 120 --screenshot '" + png + "' " + extra_args;
  Shot shot;
  const int status = std::system(cmd.c_str());
  shot.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  SDL_Surface* raw = IMG_Load(png.c_str());
  if (!raw) return shot;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  shot.width = s->w;
  shot.height = s->h;
  std::set<uint32_t> colours;
  for (int y = 0; y < s->h; y += 3) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; x += 3) colours.insert(row[x]);
  }
  shot.distinct_colours = colours.size();
  SDL_FreeSurface(s);
  std::filesystem::remove(png);
  return shot;
}

TEST(Smoke, HeadlessRunSavesTheComposedFrame) {
  struct Case {
    const char* args;
    int width, height;
  };
  const Case cases[] = {{"", 1280, 720}, {"--size 720x1280", 720, 1280}, {"--size 1000x500", 1000, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Shot shot = run_game(c.args, "vornglade_smoke");
    EXPECT_EQ(shot.exit_code, 0);
    EXPECT_EQ(shot.width, c.width);
    EXPECT_EQ(shot.height, c.height);
    // Background, shapes and anti-aliased text: far more than one flat colour.
    EXPECT_GT(shot.distinct_colours, 50u);
  }
}

// A forced portrait canvas opens a portrait window, as --size 720x1280 does;
// an explicit --size still wins.
TEST(Smoke, ForcedPortraitOpensAPortraitWindow) {
  struct Case {
    const char* args;
    int width, height;
  };
  for (const Case& c : {Case{"", 720, 1280}, Case{"--size 1000x500", 1000, 500}}) {
    SCOPED_TRACE(c.args);
    const Shot shot = run_game(c.args, "vornglade_portrait", "VORNGLADE_FORCE_PORTRAIT_UI=1");
    EXPECT_EQ(shot.exit_code, 0);
    EXPECT_EQ(shot.width, c.width);
    EXPECT_EQ(shot.height, c.height);
  }
}

// A portrait screen (an X server taller than wide): the game opens upright,
// in the phone layout, without being told.
TEST(Smoke, APortraitScreenOpensThePhoneLayoutByItself) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
  const auto user = std::filesystem::temp_directory_path() / ("vornglade_upright_" + std::to_string(::getpid()));
  std::filesystem::create_directories(user);
  const std::string png = (user / "shot.png").string();
  const std::string cmd = "env -u SDL_VIDEODRIVER -u VORNGLADE_FORCE_PORTRAIT_UI SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "
                          "VORNGLADE_USER_DIR='" + user.string() + "' xvfb-run -a -s '-screen 0 1000x1800x24' '" + exe +
                          "' --frames 60 --screenshot '" + png + "' >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  SDL_Surface* shot = IMG_Load(png.c_str());
  ASSERT_NE(shot, nullptr) << IMG_GetError();
  EXPECT_GT(shot->h, shot->w) << shot->w << "x" << shot->h;
  SDL_FreeSurface(shot);
  std::filesystem::remove_all(user);
}

// Without a screen (no X or Wayland display, no driver asked for) the game
// says so in one line and exits instead of running invisibly.
TEST(Smoke, WithoutADisplayItSaysSoAndExits) {
  const std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
  const std::string err = (std::filesystem::temp_directory_path() / ("vornglade_nodisplay_" + std::to_string(::getpid()) + ".txt")).string();
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 20 '" + exe +
                          "' 2>'" + err + "' >/dev/null";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 124) << "still running after 20 s";
  std::string text;
  if (FILE* f = std::fopen(err.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  std::filesystem::remove(err);
  EXPECT_NE(text.find("no display: set DISPLAY or run under xvfb-run; SDL said "), std::string::npos) << text;
}

// A machine without a sound card or a keyring: the start says so in one short
// line each, not a page of the sound libraries' own complaints.
TEST(Smoke, WithoutSoundOrKeyringTheStartSaysSoInOneLineEach) {
  const std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
  const auto user = std::filesystem::temp_directory_path() / ("vornglade_quiet_" + std::to_string(::getpid()));
  std::filesystem::create_directories(user);
  const std::string cmd = "env -u SDL_AUDIODRIVER -u ALSOFT_DRIVERS DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "
                          "VORNGLADE_USER_DIR='" + user.string() + "' SDL_VIDEODRIVER=dummy '" + exe +
                          "' --frames 30 --screenshot '" + (user / "shot.png").string() + "' 2>&1 >/dev/null";
  std::string out;
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, p)) out += line;
    EXPECT_EQ(::pclose(p), 0) << out;
  }
  std::filesystem::remove_all(user);
  int lines = 0, sound = 0, keyring = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    ++lines;
    if (line.find("sound") != std::string::npos) ++sound;
    if (line.find("Secret Service") != std::string::npos) ++keyring;
    EXPECT_LE(line.size(), 140u) << line;
  }
  EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
  EXPECT_EQ(out.find("AL lib"), std::string::npos) << out;
  EXPECT_LE(sound, 1) << out;
  EXPECT_LE(keyring, 1) << out;
  EXPECT_LE(lines, 2) << out;
}

TEST(Smoke, BadArgumentsFailWithoutAWindow) {
  const std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
  for (const char* args : {"--frames", "--frames -3", "--size 12", "--bogus", "--autoplay-runs", "--autoplay-runs 0",
                           "--autoplay-runs 3x"}) {
    SCOPED_TRACE(args);
    const int status = std::system(("SDL_VIDEODRIVER=dummy '" + exe + "' " + args + " 2>/dev/null").c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  }
}

// Runs back to back: each is left, the camp comes back and the next starts;
// the memory line after each is what tools/measure_frame.sh reads, and the
// game quits after the last, long before the frame cap.
TEST(Smoke, AutoplayRunsFollowEachOtherAndReportMemory) {
  const std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
  const auto user = std::filesystem::temp_directory_path() / ("vornglade_runs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(user);
  const std::string cmd = "VORNGLADE_USER_DIR='" + user.string() + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + exe +
                          "' --autoplay-runs 2 --frames 3000 2>&1";
  std::string out;
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    EXPECT_EQ(::pclose(p), 0) << out;
  }
  std::filesystem::remove_all(user);
  EXPECT_NE(out.find("memory: after run 1: resident "), std::string::npos) << out;
  EXPECT_NE(out.find("memory: after run 2: resident "), std::string::npos) << out;
  EXPECT_EQ(out.find("memory: after run 3:"), std::string::npos) << out;
}

}  // namespace
