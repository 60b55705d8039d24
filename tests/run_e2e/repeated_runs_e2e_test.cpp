// Runs back to back in one process, drawn the way the window draws them:
// nothing of an ended run stays behind (scene nodes, loaded textures, glyph
// pages, texture memory), so the fifth run leaves the camp as the first did.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/render/texture.h"
#include "platform/scene/scene_tree.h"
#include "run/vorn_hero.h"
#include "run_e2e/rendered_game.h"

namespace vg {
namespace {

struct Footprint {
  std::size_t tree_nodes = 0;
  std::size_t live_nodes = 0;
  std::size_t textures = 0;
  int glyph_pages = 0;
  std::size_t texture_bytes = 0;

  bool operator==(const Footprint&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Footprint& f) {
  return out << "{nodes " << f.tree_nodes << ", live " << f.live_nodes << ", textures " << f.textures << ", pages "
             << f.glyph_pages << ", bytes " << f.texture_bytes << "}";
}

Footprint measure(test::RenderedGame& g) {
  return {g.tree.node_count(), Node::live_count(), g.textures.size(), g.fonts.page_count(),
          static_cast<std::size_t>(Texture::bytes_in_use())};
}

// One run: four seconds of play, the hero's fall, the result, back to the camp;
// every sixth frame is drawn (the software renderer is slow, and each picture
// of the run is drawn many times over all the same).
void play_one_run(test::RenderedGame& g) {
  RunController& c = *g.main;
  c._on_camp_play_pressed();
  ASSERT_EQ(c.game_state, GameState::Playing);
  for (int i = 0; i < 240; ++i) {
    g.frame();
    if (i % 6 == 0) g.draw();
  }
  ASSERT_FALSE(c.heroes.empty());
  c.heroes[0]->take_damage(1.0e6f);
  for (int i = 0; i < 30; ++i) {
    g.frame();
    if (i % 6 == 0) g.draw();
  }
  ASSERT_EQ(c.game_state, GameState::Result);
  c.show_menu();
  for (int i = 0; i < 30; ++i) {
    g.frame();
    if (i % 6 == 0) g.draw();
  }
}

TEST(RepeatedRuns, TheFifthRunLeavesTheCampAsTheFirstDid) {
  test::RenderedGame g;
  ASSERT_TRUE(g.data_problems.empty());
  g.boot_rendered();
  g.draw();
  play_one_run(g);
  const Footprint first = measure(g);
  for (int run = 2; run <= 5; ++run) play_one_run(g);
  EXPECT_EQ(measure(g), first);
}

}  // namespace
}  // namespace vg
