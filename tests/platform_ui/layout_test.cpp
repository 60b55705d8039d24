#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/flow_grid.h"
#include "platform/ui/grid_container.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/margin_box.h"
#include "platform/ui/panel.h"
#include "ui_fixture.h"
#include "common/software_renderer.h"

namespace vg {
namespace {

// Makes a child without text, so its size in a test comes from the given minimum and the
// container's rules alone.
Control* block(Control* parent, const std::string& name, Vec2 min, int h_flags = kSizeFill, float ratio = 1) {
  auto* c = parent->add_named<ColorRect>(name);
  c->set_custom_minimum_size(min);
  c->set_h_size_flags(h_flags);
  c->set_stretch_ratio(ratio);
  return c;
}

TEST_F(UiFixture, RowSharesFreeSpaceByRatioAndKeepsMinimums) {
  struct Case {
    const char* name;
    std::vector<std::tuple<float, int, float>> kids;  // min width, flags, ratio
    std::vector<float> xs, widths;
  };
  // One gap of 10 leaves 990 for two children. A lone expander gets 990 - 100 = 890, and ratios
  // 1:3 give 247.5 and 742.5. An even split would be 495 each, but the child with the 800 minimum
  // keeps its 800 and the other gets the remaining 190. The centred child sits at (1000 - 100) / 2
  // = 450.
  const Case cases[] = {
      {"no expand packs at the start", {{100, kSizeFill, 1}, {50, kSizeFill, 1}}, {0, 110}, {100, 50}},
      {"one expands", {{100, kSizeFill, 1}, {50, kSizeExpandFill, 1}}, {0, 110}, {100, 890}},
      {"ratios 1:3", {{0, kSizeExpandFill, 1}, {0, kSizeExpandFill, 3}}, {0, 257.5f}, {247.5f, 742.5f}},
      {"a large minimum keeps it", {{800, kSizeExpandFill, 1}, {0, kSizeExpandFill, 1}}, {0, 810}, {800, 190}},
      {"shrink centre", {{100, kSizeExpand | kSizeShrinkCenter, 1}}, {450}, {100}},
  };
  for (const Case& c : cases) {
    auto* layer = root->emplace_child<UiLayer>();
    auto* row = layer->add_named<HBox>("Row");
    row->set_separation(10);
    row->set_size(Vec2(1000, 40));
    int i = 0;
    for (auto [w, flags, ratio] : c.kids) block(row, "k" + std::to_string(i++), Vec2(w, 20), flags, ratio);
    frame();
    const auto kids = row->child_controls();
    // Stops the test on a mismatch, because the loop below uses the same index for the children
    // and for the expected values.
    ASSERT_EQ(kids.size(), c.xs.size()) << c.name;
    for (std::size_t k = 0; k < kids.size(); ++k) {
      EXPECT_FLOAT_EQ(kids[k]->position().x, c.xs[k]) << c.name << " #" << k;
      EXPECT_FLOAT_EQ(kids[k]->size().x, c.widths[k]) << c.name << " #" << k;
      EXPECT_FLOAT_EQ(kids[k]->size().y, 40) << c.name;  // cross axis fills
    }
    root->remove_child(layer);
  }
}

TEST_F(UiFixture, ColumnMinimumAddsChildrenAndGaps) {
  auto* col = root->emplace_child<UiLayer>()->add_named<VBox>("Col");
  col->set_separation(20);
  block(col, "a", Vec2(300, 40));
  block(col, "b", Vec2(120, 60));
  block(col, "hidden", Vec2(999, 999))->hide();
  // The width is that of the widest child, 300, and the height is 40 + 20 + 60 = 120. The hidden
  // child adds neither its size nor a gap.
  EXPECT_EQ(col->minimum_size(), Vec2(300, 120));
}

TEST_F(UiFixture, GridColumnsAndFlowRows) {
  auto* layer = root->emplace_child<UiLayer>();
  auto* grid = layer->add_named<GridContainer>("Grid", 3);
  grid->set_separation(8, 8);
  // Child 1 widens the middle column to 80 and child 4 raises the second row to 30; the others
  // stay 40 x 20.
  for (int i = 0; i < 5; ++i) block(grid, "g" + std::to_string(i), Vec2(i == 1 ? 80 : 40, i == 4 ? 30 : 20));
  EXPECT_EQ(grid->minimum_size(), Vec2(40 + 80 + 40 + 16, 20 + 30 + 8));
  auto* flow = layer->add_named<FlowGrid>("Flow");
  flow->set_separation(18, 18);
  flow->set_position(Vec2(0, 200));
  // The height of 10 is too small on purpose: the grid has to grow to fit the rows it wraps into.
  flow->set_size(Vec2(500, 10));
  for (int i = 0; i < 5; ++i) block(flow, "f" + std::to_string(i), Vec2(150, 150));
  frame();
  // Three cards fit in 500 (150*3 + 36); the rest wrap.
  EXPECT_EQ(flow->find_control("f2")->position(), Vec2(336, 0));
  EXPECT_EQ(flow->find_control("f3")->position(), Vec2(0, 168));
  // Two rows of 150 with a gap of 18 between them.
  EXPECT_FLOAT_EQ(flow->size().y, 318);
  // Child 4 falls in the second column of the second row, at x 40 + 8 and y 20 + 8. Its own
  // minimum width is 40, but it is stretched to the column's 80.
  EXPECT_EQ(grid->find_control("g4")->rect(), Rect2(48, 28, 80, 30));
}

TEST_F(UiFixture, AnchorsPlaceTopLevelControls) {
  auto* layer = root->emplace_child<UiLayer>();
  auto* centred = layer->add_named<ColorRect>("Card");
  centred->set_size(Vec2(560, 300));
  centred->set_anchors_preset(AnchorPreset::Center);
  auto* bar = layer->add_named<ColorRect>("Bar");
  // The width can be left at 0 because TopWide stretches the bar between the side margins.
  bar->set_size(Vec2(0, 94));
  bar->set_anchors_preset(AnchorPreset::TopWide, 20);
  auto* corner = layer->add_named<ColorRect>("Corner");
  corner->set_size(Vec2(54, 54));
  corner->set_anchors_preset(AnchorPreset::BottomRight, 16);
  frame();
  // Centred means (1280 - 560) / 2 = 360 and (720 - 300) / 2 = 210. The bar loses 20 at either
  // side, and the corner box ends 16 short of the right and bottom edges: 1280 - 16 - 54 = 1210
  // and 720 - 16 - 54 = 650.
  EXPECT_EQ(centred->global_rect(), Rect2(360, 210, 560, 300));
  EXPECT_EQ(bar->global_rect(), Rect2(20, 20, 1240, 94));
  EXPECT_EQ(corner->global_rect(), Rect2(1210, 650, 54, 54));
  // The presets are not applied again: the anchors alone must place the controls anew when the
  // window changes.
  root->set_viewport_size(Vec2(720, 1280));  // portrait
  frame();
  EXPECT_EQ(centred->global_rect(), Rect2(80, 490, 560, 300));
  EXPECT_EQ(bar->global_rect(), Rect2(20, 20, 680, 94));
}

TEST_F(UiFixture, PanelAndMarginInsetTheirChildren) {
  auto* layer = root->emplace_child<UiLayer>();
  auto* panel = layer->add_named<PanelBox>("Card");
  StyleBox box(Color(0.1f, 0.2f, 0.3f, 1));
  // The top margin is set after the common one, so it ends up as 30 while the other three sides
  // stay at 24.
  box.set_content_margin_all(24).set_content_margin(kSideTop, 30);
  panel->set_style(box);
  auto* margin = panel->add_named<MarginBox>("Inset");
  margin->set_margins(5, 6, 7, 8);
  auto* label = margin->add_named<Label>("Title", "Chapter locked");  // 14 chars: 140 x 25
  frame();
  // Width: the label's 140, the inset's 5 + 7 and the panel's 24 + 24. Height: 25, then 6 + 8,
  // then 30 + 24.
  EXPECT_EQ(panel->minimum_size(), Vec2(140 + 12 + 48, 25 + 14 + 54));
  // The insets add up: x is 24 + 5 and y is 30 + 6.
  EXPECT_EQ(label->global_rect(), Rect2(29, 36, 140, 25));
  auto* centre = layer->add_named<CenterBox>("Centre");
  centre->set_anchors_preset(AnchorPreset::FullRect);
  auto* c = block(centre, "c", Vec2(100, 50));
  frame();
  EXPECT_EQ(c->global_rect(), Rect2(590, 335, 100, 50));
}

TEST_F(UiFixture, LabelWrapsAndCutsWithAnEllipsis) {
  auto* layer = root->emplace_child<UiLayer>();
  auto* wrapped = layer->add_named<Label>("Body", "Defeat each chapter guardian to unlock the next");
  wrapped->set_autowrap(true);
  wrapped->set_size(Vec2(200, 10));  // 20 characters a line
  auto* cut = layer->add_named<Label>("Title", "Co-op Expeditions");
  cut->set_ellipsis(true);
  cut->set_size(Vec2(100, 25));
  frame();
  // "Defeat each chapter" is 19 characters, so the next word would pass the limit of 20 and moves
  // to a new line.
  EXPECT_EQ(wrapped->visible_lines(),
            (std::vector<std::string>{"Defeat each chapter", "guardian to unlock", "the next"}));
  EXPECT_FLOAT_EQ(wrapped->size().y, 3 * 25 + 2 * 2);  // lines plus the theme's line spacing
  // Nine characters and the ellipsis make ten, which at 10 pixels each fill the 100 exactly.
  EXPECT_EQ(cut->visible_lines(), (std::vector<std::string>{"Co-op Exp\xE2\x80\xA6"}));
  // A label that may be cut asks for no width, where its 17 characters would otherwise need 170.
  EXPECT_FLOAT_EQ(cut->minimum_size().x, 0);
}

TEST_F(UiFixture, ButtonMinimumHoldsCaptionIconAndStyleMargins) {
  // The caption opens with a line break, so its first line is empty but still counts towards the
  // height.
  auto* b = root->emplace_child<UiLayer>()->add_named<Button>("Nav_camp", "\nCamp");
  // Two lines of 4 characters at size 21: 42 x 52.5, plus the style's 12 px margins.
  b->set_font_size(21);
  b->set_mark("phone_text_scaled");
  EXPECT_TRUE(b->has_mark("phone_text_scaled"));
  const Vec2 m = b->minimum_size();
  EXPECT_FLOAT_EQ(m.x, 42 + 24);
  EXPECT_FLOAT_EQ(m.y, 52.5f + 24);
  b->set_custom_minimum_size(Vec2(160, 56));
  // The custom minimum is a floor for each axis on its own: 160 beats the 66 the caption needs,
  // while the 76.5 it needs in height beats 56.
  EXPECT_EQ(b->minimum_size(), Vec2(160, 76.5f));
}

TEST_F(UiFixture, NamesAndPathsFindControls) {
  auto* layer = root->emplace_child<UiLayer>();
  layer->set_name("Camp");
  auto* bar = layer->add_named<HBox>("MenuTopStatusBar");
  auto* gold = bar->add_named<Label>("Gold", "G  12");
  gold->add_to_group("ui_status_gold");
  // find() looks for the name below the layer at some depth, here two levels down, while at()
  // follows a path one step at a time.
  EXPECT_EQ(layer->find<Label>("Gold"), gold);
  EXPECT_EQ(layer->at<Label>("MenuTopStatusBar/Gold"), gold);
  EXPECT_EQ(layer->at<Button>("MenuTopStatusBar/Gold"), nullptr);  // wrong kind
  EXPECT_EQ(tree.nodes_in_group("ui_status_gold").size(), 1u);
  // Leaving the tree also takes the label out of its group, without a separate call.
  bar->remove_child(gold);
  EXPECT_EQ(tree.nodes_in_group("ui_status_gold").size(), 0u);
}

// A backdrop lets the renderer skip what lies under it only where it is truly
// opaque: a picture with one clear pixel, a tint or a fade leaves it see-through.
TEST_F(UiFixture, OnlyOpaqueBackdropsCoverWhatIsBelow) {
  test::SoftwareRenderer sw(8, 8);
  std::vector<uint8_t> solid(4 * 4 * 4, 255), holed = solid;
  // Byte 4 * 5 + 3 is the alpha of texel 5, at column 1 of row 1. At 254 it is a single step below
  // solid, which is enough to lose opacity.
  holed[4 * 5 + 3] = 254;  // one texel a little see-through
  auto solid_tex = Texture::from_rgba(sw.renderer, 4, 4, solid.data());
  auto holed_tex = Texture::from_rgba(sw.renderer, 4, 4, holed.data());
  ASSERT_TRUE(solid_tex && holed_tex);
  EXPECT_TRUE(solid_tex->opaque());
  EXPECT_FALSE(holed_tex->opaque());
  struct Case {
    const char* name;
    const Texture* texture;  // nullptr: a colour
    Color color;
    float parent_alpha;
    ImageStretch stretch;
    std::optional<Rect2> cover;
  };
  const Rect2 area(100, 50, 400, 200);
  // In the fitted case the square picture is scaled to the area's height of 200 and centred in its
  // width of 400, so it starts at 100 + (400 - 200) / 2 = 200 and covers only that square.
  const Case cases[] = {
      {"opaque colour", nullptr, Color(0.1f, 0.2f, 0.3f, 1), 1, ImageStretch::Scale, area},
      {"translucent colour", nullptr, Color(0.1f, 0.2f, 0.3f, 0.99f), 1, ImageStretch::Scale, std::nullopt},
      {"faded parent", nullptr, Color(0.1f, 0.2f, 0.3f, 1), 0.5f, ImageStretch::Scale, std::nullopt},
      {"opaque picture covering", solid_tex.get(), Color(1, 1, 1, 1), 1, ImageStretch::Cover, area},
      {"opaque picture fitted", solid_tex.get(), Color(1, 1, 1, 1), 1, ImageStretch::Fit, Rect2(200, 50, 200, 200)},
      {"picture with a clear texel", holed_tex.get(), Color(1, 1, 1, 1), 1, ImageStretch::Cover, std::nullopt},
      {"translucent tint", solid_tex.get(), Color(1, 1, 1, 0.5f), 1, ImageStretch::Cover, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto* layer = root->emplace_child<UiLayer>();
    auto* parent = layer->add_named<Control>("Parent");
    parent->set_modulate(Color(1, 1, 1, k.parent_alpha));
    // Two views of the same object: one to ask for the cover, the other to place it, since
    // pictures and colours share these interfaces but are set up differently.
    CoversOpaquely* cover = nullptr;
    Control* shown = nullptr;
    if (k.texture) {
      auto* image = parent->add_named<ImageRect>("Backdrop");
      image->set_texture(k.texture);
      image->set_stretch(k.stretch);
      image->set_tint(k.color);
      image->set_expand(true);
      cover = image;
      shown = image;
    } else {
      auto* rect = parent->add_named<ColorRect>("Backdrop", k.color);
      cover = rect;
      shown = rect;
    }
    shown->set_position(area.position);
    shown->set_size(area.size);
    const std::optional<Rect2> got = cover->opaque_cover();
    // Stops here on a mismatch, so k.cover is known to hold a value when it is read below.
    ASSERT_EQ(got.has_value(), k.cover.has_value());
    if (got) {
      EXPECT_EQ(got->position, k.cover->position);
      EXPECT_EQ(got->size, k.cover->size);
    }
    root->remove_child(layer);
  }
}

}  // namespace
}  // namespace vg
