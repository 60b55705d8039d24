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

Shot run_game(const std::string& extra_args, const std::string& name) {
  const std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
  const std::string png = (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".png")).string();
  std::filesystem::remove(png);
  const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + exe + "' --frames 120 --screenshot '" + png + "' " + extra_args;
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

TEST(Smoke, BadArgumentsFailWithoutAWindow) {
  const std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
  for (const char* args : {"--frames", "--frames -3", "--size 12", "--bogus"}) {
    SCOPED_TRACE(args);
    const int status = std::system(("SDL_VIDEODRIVER=dummy '" + exe + "' " + args + " 2>/dev/null").c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  }
}

}  // namespace
