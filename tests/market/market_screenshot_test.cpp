// The market drawn by the real renderer code on the software renderer, with
// the real fonts and icons, in landscape and in portrait: listings (own and
// others'), incoming and outgoing trades and a selected item. Saved into
// the build folder (and /work/wt/shots when it exists) to be looked at; the
// layout is checked: no two visible controls one can press or type into
// overlap, and every visible text fits its box.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/software_renderer.h"
#include "market/market_fixture.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_text.h"
#include "presentation/sprite_textures.h"

namespace vg {
namespace {

struct Shot {
  const char* name;
  int width, height;
};

// The part of a control left visible by the clipping controls above it.
Rect2 shown_rect(const Control& c, Vec2 screen) {
  Rect2 r = c.global_rect().intersection(Rect2(0, 0, screen.x, screen.y));
  for (const Control* p = c.parent_control(); p && r.size.x > 0; p = p->parent_control())
    if (p->clip_contents()) r = r.intersection(p->global_rect());
  return r;
}

void collect(Control& c, std::vector<Control*>& out) {
  if (!c.is_visible_in_tree()) return;
  out.push_back(&c);
  for (std::size_t i = 0; i < c.child_count(); ++i)
    if (auto* child = dynamic_cast<Control*>(c.child(i))) collect(*child, out);
}

bool interactive(const Control& c) {
  return c.focus_mode() != FocusMode::None && c.pointer_filter() != PointerFilter::Ignore &&
         (dynamic_cast<const BaseButton*>(&c) || dynamic_cast<const TextEntry*>(&c));
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

void check_layout(Control& market_root, Vec2 screen, const TextMetrics* metrics) {
  std::vector<Control*> all;
  collect(market_root, all);
  std::vector<std::pair<Control*, Rect2>> controls;
  for (Control* c : all) {
    const Rect2 r = shown_rect(*c, screen);
    if (r.size.x <= 0 || r.size.y <= 0) continue;
    if (interactive(*c)) controls.push_back({c, r});
    // Every text fits its box.
    if (auto* label = dynamic_cast<Label*>(c); label && !label->text().empty()) {
      const float height = ui_line_height(metrics, label->font_size());
      EXPECT_LE(height, c->size().y + 1) << c->name() << " is cut vertically";
      for (const std::string& line : lines(label->text()))
        if (!label->ellipsis()) {
          EXPECT_LE(ui_text_width(metrics, line, label->font_size()), std::min(c->size().x, r.size.x) + 1)
              << c->name() << ": " << line;
        }
    }
    if (auto* button = dynamic_cast<Button*>(c); button && !button->text().empty()) {
      const auto parts = lines(button->text());
      EXPECT_LE(ui_line_height(metrics, button->font_size()) * static_cast<float>(parts.size()), c->size().y)
          << c->name() << " is cut vertically";
      // Against the width left visible: a box cut off by its scroll area hides its text too.
      float margins = 12;
      if (const StyleBox* box = button->get_style("normal"))
        margins = std::max(margins, box->content_margin[0] + box->content_margin[2]);
      for (const std::string& line : parts)
        EXPECT_LE(ui_text_width(metrics, line, button->font_size()), std::min(c->size().x, r.size.x) - margins)
            << c->name() << ": " << line;
    }
    if (auto* entry = dynamic_cast<TextEntry*>(c)) {
      const std::string shown = entry->text().empty() ? entry->placeholder() : entry->text();
      EXPECT_LE(ui_text_width(metrics, shown, entry->font_size()), c->size().x - 8) << c->name() << ": " << shown;
    }
  }
  EXPECT_GT(controls.size(), 8u);
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      if (controls[i].first->is_ancestor_of(controls[j].first) || controls[j].first->is_ancestor_of(controls[i].first))
        continue;
      EXPECT_FALSE(controls[i].second.intersects(controls[j].second))
          << controls[i].first->name() << " overlaps " << controls[j].first->name();
    }
}

class MarketScreenshot : public ::testing::TestWithParam<Shot> {};

TEST_P(MarketScreenshot, ListingsTradesAndTheSelection) {
  const Shot shot = GetParam();
  test::SoftwareRenderer target(shot.width, shot.height);
  ASSERT_NE(target.renderer, nullptr);
  FontCache fonts(target.renderer, VG_RESOURCE_DIR);
  ASSERT_TRUE(fonts.ok());
  TextureCache textures(target.renderer, VG_RESOURCE_DIR);
  SpriteTextures::install(&textures);
  Canvas canvas(target.renderer, &fonts);
  {
    MarketGame g(shot.width, shot.height);
    g.main->ui_root()->set_text_metrics(&fonts);
    const std::string id = g.add_item("revorad", "weapon", 4);
    ASSERT_FALSE(id.empty());
    g.open_market(id);
    // Real rolled gear, so each row shows its own icon and rarity.
    Record listings = Record::array();
    for (int i = 0; listings.size() < 200 && i < 2000; ++i) {
      Record item = g.factory.generate_item_for_source(i % 2 ? "frostfrog" : "beetle", 1 + i % 5, i % 3 ? "normal" : "elite");
      if (item.empty()) continue;
      const int n = static_cast<int>(listings.size());
      listings.push_back(Record{{"id", "l" + std::to_string(n)},
                                {"item_id", item["id"]},
                                {"item", item},
                                {"price", 40 + n * 13},
                                {"seller_name", n % 2 ? "Wanderer-3fa9" : "Ozel"},
                                {"is_own", n == 1}});
    }
    g.answer_listings(listings);
    // The incoming one asks for an item in return, which its row names.
    Record asks = g.trade("t1", true);
    asks["requested_item_id"] = "it-9";
    asks["requested_item"] = Record{{"id", "it-9"}, {"name", "Ember Greaves"}};
    g.answer_trades(Record::array({asks, g.trade("t2", false, "Lantern Charm")}));
    g.frame();
    g.frame();

    // Portrait is looked at twice: at the top, and scrolled down to the trades.
    for (int pass = 0; pass < (shot.width > shot.height ? 1 : 2); ++pass) {
      if (pass == 1) {
        auto* scroll = g.find<ScrollArea>("PortraitArmoryScroll");
        ASSERT_NE(scroll, nullptr);
        scroll->set_scroll(scroll->max_scroll());
        g.frame();
        g.frame();
      }
      canvas.set_target(nullptr);
      canvas.clear(Color(0, 0, 0, 1));
      SceneRenderer scene;
      scene.draw(g.tree.root(), canvas);
      canvas.flush();
      const std::string name = std::string(shot.name) + (pass ? "_trades" : "");
      const std::string out = std::string(VG_BINARY_DIR) + "/market_" + name + ".png";
      EXPECT_EQ(IMG_SavePNG(target.surface, out.c_str()), 0) << IMG_GetError();
      if (std::filesystem::is_directory("/work/wt/shots"))
        IMG_SavePNG(target.surface, ("/work/wt/shots/x2_market_" + name + ".png").c_str());
      Control* root = g.find(shot.width > shot.height ? "ArmoryContentPanel" : "PortraitArmoryScroll");
      ASSERT_NE(root, nullptr);
      check_layout(*root, Vec2(static_cast<float>(shot.width), static_cast<float>(shot.height)), &fonts);
    }
    ASSERT_NE(g.row("ArmoryListing_0"), nullptr);
    ASSERT_NE(g.row("ArmoryTrade_1"), nullptr);
  }
  SpriteTextures::install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MarketScreenshot,
                         ::testing::Values(Shot{"landscape", 1280, 720}, Shot{"portrait", 720, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
