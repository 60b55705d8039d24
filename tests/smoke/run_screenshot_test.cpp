// Starts a real run headless (the game binary with --autoplay) and looks at the
// saved frame: the camp panel is gone and the world of a run is drawn instead.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

struct Picture {
  int exit_code = -1;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

// Runs the game for `frames` frames in its own user folder and loads the saved PNG.
Picture run_game(const std::string& extra_args, const std::string& name, int frames) {
  const auto base = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base / "user");
  const std::string png = (base / "shot.png").string();
  const std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
  const std::string cmd = "VORNGLADE_USER_DIR='" + (base / "user").string() +
                          "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null '" + exe + "' --frames " +
                          std::to_string(frames) + " --screenshot '" + png + "' " + extra_args + " 2>/dev/null";
  Picture picture;
  const int status = std::system(cmd.c_str());
  picture.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (SDL_Surface* raw = IMG_Load(png.c_str())) {
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    picture.width = s->w;
    picture.height = s->h;
    for (int y = 0; y < s->h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) picture.pixels.push_back(row[x] & 0xffffffu);
    }
    SDL_FreeSurface(s);
  }
  std::filesystem::remove_all(base);
  return picture;
}

int channel_gap(std::uint32_t a, std::uint32_t b) {
  int gap = 0;
  for (int shift : {0, 8, 16}) gap = std::max(gap, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
  return gap;
}

TEST(RunScreenshot, AutoplayShowsARunInsteadOfTheCamp) {
  const Picture camp = run_game("", "vornglade_camp", 90);
  const Picture run = run_game("--autoplay", "vornglade_run", 240);
  ASSERT_EQ(camp.exit_code, 0);
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.width, 1280);
  ASSERT_EQ(run.height, 720);
  ASSERT_EQ(camp.pixels.size(), run.pixels.size());

  // A textured ground, sprites and the clock: far from one flat colour.
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < run.pixels.size(); i += 7) colours.insert(run.pixels[i]);
  EXPECT_GT(colours.size(), 200u);

  // Where the camp panel stood (its middle), the run's world shows instead.
  std::size_t changed = 0, total = 0;
  for (int y = 150; y < 570; y += 2) {
    for (int x = 400; x < 880; x += 2) {
      const std::size_t i = static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x);
      changed += channel_gap(camp.pixels[i], run.pixels[i]) > 24;
      ++total;
    }
  }
  EXPECT_GT(changed * 2, total);
}

}  // namespace
