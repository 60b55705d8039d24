/*
 * Plays six runs in one process and prints node, texture, glyph page and resident memory figures
 * at each result and again at the menu, so that growth from run to run can be read off the output.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "run_e2e/rendered_game.h"
#include "run/vorn_hero.h"
#include "platform/scene/scene_tree.h"
namespace vg { namespace {
// The second field of statm counts resident pages; times 4 gives kilobytes for 4 KiB pages, so
// 2560 pages read as 10240.
long rss_kb() { FILE* f = fopen("/proc/self/statm", "r"); long a=0,b=0; fscanf(f, "%ld %ld", &a, &b); fclose(f); return b*4; }
TEST(Scratch, Runs) {
  test::RenderedGame g;
  g.boot_rendered();
  RunController& c = *g.main;
  g.draw();
  for (int run = 0; run < 6; ++run) {
    c._on_camp_play_pressed();
    for (int i = 0; i < 240; ++i) { g.frame(); g.draw(); }
    c.heroes[0]->take_damage(10000.0f);
    for (int i = 0; i < 30; ++i) { g.frame(); g.draw(); }
    if (run == 0) g.save("/tmp/f1_result.png");
    printf("run %d state=%s nodes=%zu live=%zu tex=%zu pages=%d rss=%ld\n", run, c.game_state.c_str(), g.tree.node_count(), Node::live_count(), g.textures.size(), g.fonts.page_count(), rss_kb());
    c.show_menu();
    for (int i = 0; i < 30; ++i) { g.frame(); g.draw(); }
    printf("  menu nodes=%zu live=%zu tex=%zu pages=%d rss=%ld\n", g.tree.node_count(), Node::live_count(), g.textures.size(), g.fonts.page_count(), rss_kb());
  }
}
}}
