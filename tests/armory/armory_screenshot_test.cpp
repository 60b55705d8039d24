// The armory drawn by the real renderer code on the software renderer, with
// the real fonts, icons and art: a full loadout, a bag of gear and an open
// comparison, in landscape and in portrait. Saved into the build folder (and
// /work/wt/shots when it exists) to be looked at.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "common/layout_check.h"

#include <filesystem>
#include <set>
#include <string>

#include "armory/armory_fixture.h"
#include "common/software_renderer.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "platform/ui/scroll_area.h"
#include "presentation/sprite_textures.h"

namespace vg {
namespace {

struct Shot {
  const char* name;
  int width, height;
};

class ArmoryScreenshot : public ::testing::TestWithParam<Shot> {};

// Draws the screen, saves it, and checks the comparison is drawn over the bag.
void draw_and_check(test::SoftwareRenderer& target, Canvas& canvas, ArmoryGame& g, const Shot& shot,
                    const std::string& prefix) {
  canvas.set_target(nullptr);
  canvas.clear(Color(0, 0, 0, 1));
  SceneRenderer scene;
  scene.draw(g.tree.root(), canvas);
  canvas.flush();
  const std::string out = std::string(VG_BINARY_DIR) + "/armory_" + prefix + shot.name + ".png";
  EXPECT_EQ(IMG_SavePNG(target.surface, out.c_str()), 0) << IMG_GetError();
  if (std::filesystem::is_directory("/work/wt/shots"))
    IMG_SavePNG(target.surface, (std::string("/work/wt/shots/x1_armory_") + prefix + shot.name + ".png").c_str());
  ASSERT_TRUE(g.armory().comparison_open());

  // The panel is drawn over the bag: many colours inside it.
  const Rect2 r = g.armory().armory_comparison_panel.get()->global_rect();
  std::set<std::uint32_t> colours;
  for (int y = static_cast<int>(r.position.y) + 4; y < static_cast<int>(r.position.y + r.size.y) - 4; y += 3)
    for (int x = static_cast<int>(r.position.x) + 4; x < static_cast<int>(r.position.x + r.size.x) - 4; x += 3) {
      const test::Pixel p = target.at(x, y);
      colours.insert(static_cast<std::uint32_t>((p.r << 16) | (p.g << 8) | p.b));
    }
  EXPECT_GT(colours.size(), 40u);
  EXPECT_GE(r.position.x, 0);
  EXPECT_LE(r.position.x + r.size.x, static_cast<float>(shot.width));
  // Beside the item it compares, never over it.
  if (Control* item = g.bag(g.armory().armory_selected_item_id))
    EXPECT_FALSE(r.intersects(item->global_rect())) << "the comparison covers the item it compares";
}

// The item in focus and its ring, grown by the ring's width: never under the panel.
Rect2 with_ring(const Control* c) {
  const Rect2 r = c->global_rect();
  return Rect2(r.position - Vec2(5, 5), r.size + Vec2(10, 10));
}

TEST_P(ArmoryScreenshot, FullLoadoutAndAnOpenComparison) {
  const Shot shot = GetParam();
  test::SoftwareRenderer target(shot.width, shot.height);
  ASSERT_NE(target.renderer, nullptr);
  FontCache fonts(target.renderer, VG_RESOURCE_DIR);
  ASSERT_TRUE(fonts.ok());
  TextureCache textures(target.renderer, VG_RESOURCE_DIR);
  SpriteTextures::install(&textures);
  Canvas canvas(target.renderer, &fonts);
  {
    ArmoryGame g(shot.width, shot.height);
    g.main->ui_root()->set_text_metrics(&fonts);
    // Every slot the catalogue fills for Revorad, worn; a bag of both heroes' gear.
    for (const ArmoryScreen::SlotRow& row : ArmoryScreen::SLOTS) {
      const std::string id = g.add_item("revorad", std::string(row.id), 4);
      if (id.empty()) continue;
      ASSERT_TRUE(g.profile().equip_item(id, 0)) << row.id << " " << g.profile().find_item(id).dump();
    }
    std::string compared;
    for (int i = 0; i < 26; ++i) {
      const std::string id = g.add_item(i % 3 == 2 ? "rivuvovu" : "revorad", i % 2 ? "weapon" : "", 2 + i % 3);
      if (i == 1) compared = id;
    }
    ASSERT_FALSE(compared.empty());
    g.open();
    ASSERT_TRUE(g.main->armory_layer->visible());
    g.frame();
    // The screen's own layout, before a comparison floats over the bag.
    EXPECT_EQ(test::layout_report(*g.main->ui_root()), "") << shot.name;
    g.tap(g.centre(g.bag(compared)));  // a tap pins the panel
    g.frames_for(0.5);
    EXPECT_TRUE(g.armory().comparison_open());
    draw_and_check(target, canvas, g, shot, "");
  }
  SpriteTextures::install(nullptr);
}

// A bag of 2,000 items scrolled halfway, with a comparison pinned on an item
// that came into view.
TEST_P(ArmoryScreenshot, ALargeBagScrolledHalfway) {
  const Shot shot = GetParam();
  test::SoftwareRenderer target(shot.width, shot.height);
  ASSERT_NE(target.renderer, nullptr);
  FontCache fonts(target.renderer, VG_RESOURCE_DIR);
  ASSERT_TRUE(fonts.ok());
  TextureCache textures(target.renderer, VG_RESOURCE_DIR);
  SpriteTextures::install(&textures);
  Canvas canvas(target.renderer, &fonts);
  {
    ArmoryGame g(shot.width, shot.height);
    g.main->ui_root()->set_text_metrics(&fonts);
    for (const char* slot : {"weapon", "head", "boots"}) {
      const std::string id = g.add_item("revorad", slot, 4);
      ASSERT_FALSE(id.empty());
      ASSERT_TRUE(g.profile().equip_item(id, 0));
    }
    Record d = g.profile().snapshot();
    VornItemFactory factory(4242);
    const char* families[] = {"frostfrog", "beetle", "lantern_moth"};
    for (int i = 0; d["inventory"].size() < 2003 && i < 8000; ++i) {
      Record item = factory.generate_item_for_source(families[i % 3], 1 + i % 5, i % 4 ? "normal" : "elite");
      if (!item.empty()) d["inventory"].push_back(std::move(item));
    }
    g.profile().restore(d);
    g.open();
    g.frame();
    auto* scroll = g.find<ScrollArea>(shot.width > shot.height ? "ArmoryBagScroll" : "PortraitArmoryScroll");
    ASSERT_NE(scroll, nullptr);
    scroll->set_scroll(scroll->max_scroll() / 2);
    g.frame();
    // The first cell whose row shows whole, a little into the view.
    ArmoryItemButton* picked = nullptr;
    const Rect2 view = scroll->global_rect();
    for (const std::string& id : g.armory().bag_items) {
      ArmoryItemButton* b = g.bag(id);
      if (b && b->global_rect().top() > view.top() + 150 && b->global_rect().left() > view.left() + 40) {
        picked = b;
        break;
      }
    }
    ASSERT_NE(picked, nullptr);
    g.tap(g.centre(picked));
    g.frames_for(0.5);
    EXPECT_TRUE(g.armory().comparison_open());
    EXPECT_EQ(g.armory().armory_selected_item_id, picked->item_id);
    draw_and_check(target, canvas, g, shot, "bag2000_");
  }
  SpriteTextures::install(nullptr);
}

// Every cell of the first two rows compared in turn by keys: the panel opens
// beside the cell, never over it or its focus ring, whatever its column.
TEST_P(ArmoryScreenshot, EveryColumnComparedByKeysKeepsItsCellInView) {
  const Shot shot = GetParam();
  test::SoftwareRenderer target(shot.width, shot.height);
  ASSERT_NE(target.renderer, nullptr);
  FontCache fonts(target.renderer, VG_RESOURCE_DIR);
  ASSERT_TRUE(fonts.ok());
  TextureCache textures(target.renderer, VG_RESOURCE_DIR);
  SpriteTextures::install(&textures);
  Canvas canvas(target.renderer, &fonts);
  {
    ArmoryGame g(shot.width, shot.height);
    g.main->ui_root()->set_text_metrics(&fonts);
    for (int i = 0; i < 20; ++i) g.add_item(i % 3 == 2 ? "rivuvovu" : "revorad", i % 2 ? "weapon" : "", 2 + i % 3);
    g.open();
    g.frame();
    std::vector<ArmoryItemButton*> cells;
    float first_row = -1;
    for (const std::string& id : g.armory().bag_items) {
      ArmoryItemButton* b = g.bag(id);
      if (!b || !b->is_visible_in_tree()) continue;
      if (first_row < 0) first_row = b->global_rect().top();
      if (b->global_rect().top() > first_row + 2.5f * b->global_rect().size.y) break;
      cells.push_back(b);
    }
    ASSERT_GE(cells.size(), 4u);
    int n = 0;
    for (ArmoryItemButton* cell : cells) {
      SCOPED_TRACE(cell->name());
      cell->grab_focus();
      g.key(key::kReturn);  // pins the comparison
      g.frames_for(0.3);
      ASSERT_TRUE(g.armory().comparison_open());
      ASSERT_EQ(g.main->ui_root()->focus_owner(), cell);
      const Rect2 panel = g.armory().armory_comparison_panel.get()->global_rect();
      EXPECT_FALSE(panel.intersects(with_ring(cell)))
          << "panel at " << panel.position.x << "," << panel.position.y << " " << panel.size.x << "x" << panel.size.y
          << " over the cell at " << cell->global_rect().position.x << "," << cell->global_rect().position.y;
      // What the pointer reaches at the cell's middle is the cell itself.
      const Control* hit = g.main->ui_root()->control_at(cell->global_rect().center());
      EXPECT_TRUE(hit == cell || (hit && cell->is_ancestor_of(hit))) << (hit ? hit->name() : "nothing");
      if (n++ == 0) draw_and_check(target, canvas, g, shot, "first_column_");
    }
  }
  SpriteTextures::install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ArmoryScreenshot,
                         ::testing::Values(Shot{"landscape", 1280, 720}, Shot{"portrait", 720, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
