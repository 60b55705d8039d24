/*
 * Builds small scene trees, draws them with a SceneRenderer and reads the pixels back, along with
 * checks of view sizes, the camera, command line options and instance batches. A world view is
 * drawn through its camera into a picture, which a WorldImage then places in the window; when the
 * two match pixel for pixel, the renderer may draw the view straight into the window instead.
 * Several tests draw one scene with such a shortcut on and off and compare the results, since a
 * shortcut may save work but must not change the picture.
 */
#include "platform/render/scene_renderer.h"

#include <gtest/gtest.h>

#include "platform/render/app.h"
#include "platform/render/camera_2d.h"
#include "platform/render/canvas.h"
#include "platform/render/world_view.h"
#include "platform/scene/canvas_layer.h"
#include "platform/scene/node_2d.h"
#include "platform/scene/scene_tree.h"
#include "common/software_renderer.h"

namespace vg {
namespace {

using test::near;

// A Node2D that fills a rectangle in its own coordinates.
Node2D* box(Node* parent, const char* name, Rect2 rect, Color color, int z = 0) {
  auto* n = parent->emplace_child<Node2D>(name);
  n->z_index = z;
  // The callback runs long after this function returns, so it captures the rectangle and colour by
  // value. The parent owns the node; the returned pointer is just for further set-up.
  n->set_draw_callback([rect, color](Canvas& c) { c.fill_rect(rect, color); });
  return n;
}

class Clipper : public Node2D, public ClipsChildren {
 public:
  // The rectangle is in the node's own coordinates, so a parent's scale enlarges the clip too.
  std::optional<Rect2> child_clip_rect() const override { return Rect2{0, 0, 10, 10}; }
};

TEST(SceneDrawing, LayersThenZThenTreeOrder) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  SceneTree tree;
  Node* root = tree.root();
  auto* below = root->emplace_child<CanvasLayer>("Below", -1);
  box(below, "Blue", {0, 0, 64, 64}, Color{0, 0, 1, 1});
  box(root, "RedHighZ", {0, 0, 32, 64}, Color{1, 0, 0, 1}, 1);
  box(root, "GreenLater", {0, 0, 64, 32}, Color{0, 1, 0, 1});
  auto* above = root->emplace_child<CanvasLayer>("Above", 5);
  above->offset = {40, 40};
  box(above, "Yellow", {0, 0, 8, 8}, Color{1, 1, 0, 1});
  auto* hidden = box(root, "Hidden", {0, 0, 64, 64}, Color{1, 1, 1, 1}, 9);
  // Its z of 9 would put white over the whole main layer, so a missed visibility check could not
  // go unnoticed.
  hidden->hide();

  c.clear(Color{0, 0, 0, 1});
  SceneRenderer r;
  // The pixels are read with no flush in between, so draw must leave nothing queued on the canvas.
  r.draw(root, c);
  EXPECT_TRUE(near(sw.at(10, 10), 255, 0, 0));  // z 1 over the later z 0
  EXPECT_TRUE(near(sw.at(40, 10), 0, 255, 0));
  EXPECT_TRUE(near(sw.at(50, 50), 0, 0, 255));  // layer -1 shows where the main layer has nothing
  EXPECT_TRUE(near(sw.at(42, 42), 255, 255, 0));
  EXPECT_EQ(r.drawn_nodes(), 5);  // the root and four boxes; the hidden one is skipped
}

TEST(SceneDrawing, TransformsChainAndModulateTints) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  SceneTree tree;
  auto* parent = tree.root()->emplace_child<Node2D>("Parent");
  parent->position = {10, 0};
  parent->scale = {2, 2};
  parent->modulate = Color{1, 0.5f, 1, 1};
  auto* child = box(parent, "Child", {0, 0, 4, 4}, Color{1, 1, 1, 1});
  child->position = {5, 5};  // lands at 10 + 2 * 5 = 20, size 8
  auto* clip = parent->emplace_child<Clipper>();
  clip->position = {0, 10};  // clips children to (10, 20)-(30, 40)
  box(clip, "Clipped", {0, 0, 30, 30}, Color{0, 0, 1, 1});

  c.clear(Color{0, 0, 0, 1});
  SceneRenderer r;
  // The transform passed in applies on top of the tree and moves it down by one row: the child
  // covers y 11 to 19 and the clip y 21 to 41. Halving green through the parent's modulate turns
  // the white child into 255, 128, 255.
  r.draw(tree.root(), c, Transform2D::translation({0, 1}));
  EXPECT_TRUE(near(sw.at(21, 12), 255, 128, 255, 4));
  EXPECT_TRUE(near(sw.at(19, 12), 0, 0, 0));
  EXPECT_TRUE(near(sw.at(29, 30), 0, 0, 255));
  EXPECT_TRUE(near(sw.at(35, 30), 0, 0, 0));  // clipped away
}

TEST(WorldViewDrawing, SubtreeGoesThroughTheViewAtItsRenderScale) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  SceneTree tree;
  auto* view = tree.root()->emplace_child<WorldView>();
  view->set_logical_size({64, 64});
  // Half of 64 gives a picture 32 pixels wide, while the camera and the view's own layers keep
  // working in 64 logical units. The image stretches the picture back to 64.
  view->resize_for({64, 64}, 0.5f);
  view->set_clear_color(Color{0, 0, 1, 1});
  view->camera().set_target({100, 100});
  // World square around the camera's target: the middle of the view.
  box(view, "Thing", {96, 96, 8, 8}, Color{1, 0, 0, 1});
  auto* ui = view->emplace_child<CanvasLayer>("ViewUI", 3);
  box(ui, "Corner", {0, 0, 8, 8}, Color{0, 1, 0, 1});  // layers in the view ignore its camera
  auto* image = tree.root()->emplace_child<WorldImage>();
  image->set_view(view);
  image->size = {64, 64};
  image->filter = TextureFilter::Nearest;

  c.clear(Color{0, 0, 0, 1});
  SceneRenderer r;
  r.draw(tree.root(), c);
  ASSERT_NE(view->target(), nullptr);
  EXPECT_EQ(view->target()->width(), 32);
  EXPECT_TRUE(near(sw.at(32, 32), 255, 0, 0));
  EXPECT_TRUE(near(sw.at(2, 2), 0, 255, 0));
  EXPECT_TRUE(near(sw.at(50, 10), 0, 0, 255));
  // The result is in logical units: the camera's target sits at 32, not at pixel 16 of the smaller
  // picture.
  EXPECT_EQ(view->world_to_screen({100, 100}), (Vec2{32, 32}));
}

TEST(WorldViewSizing, ScaleIsClampedAndSizesAreWhole) {
  WorldView v;
  v.resize_for({1280, 720}, 0.67f);
  // 1280 * 0.67 = 857.6 and 720 * 0.67 = 482.4, each rounded to the nearest whole number. The
  // scale is held between 0.375 and 1, so 0.1 gives 480 by 270 and 3 gives the full size. A side
  // that would round to 0, or is negative or not a number, becomes 1.
  EXPECT_EQ(v.pixel_size(), (Vec2{858, 482}));
  v.resize_for({1280, 720}, 0.1f);
  EXPECT_EQ(v.pixel_size(), (Vec2{480, 270}));
  v.resize_for({1280, 720}, 3.0f);
  EXPECT_EQ(v.pixel_size(), (Vec2{1280, 720}));
  v.resize_for({1, 1}, 0.375f);
  EXPECT_EQ(v.pixel_size(), (Vec2{1, 1}));
  v.set_pixel_size({NAN, -4});
  EXPECT_EQ(v.pixel_size(), (Vec2{1, 1}));
  EXPECT_EQ(WorldView::clamp_render_scale(NAN), 1.0f);
}

TEST(Camera, ConversionsZoomAndSmoothing) {
  Camera2D cam;
  const Vec2 view{800, 600};
  cam.set_target({100, 50});
  cam.set_zoom(2.0f);
  EXPECT_EQ(cam.world_to_screen({100, 50}, view), (Vec2{400, 300}));
  // Ten world units at zoom 2 are 20 pixels right of the view's centre at 400. The visible width
  // is 800 / 2 = 400, starting at 100 - 200 = -100.
  EXPECT_EQ(cam.world_to_screen({110, 50}, view), (Vec2{420, 300}));
  const Vec2 back = cam.screen_to_world({123, 456}, view);
  EXPECT_NEAR(cam.world_to_screen(back, view).x, 123, 1e-3);
  EXPECT_NEAR(cam.world_to_screen(back, view).y, 456, 1e-3);
  const Rect2 seen = cam.visible_rect(view);
  EXPECT_NEAR(seen.size.x, 400, 1e-3);
  EXPECT_NEAR(seen.position.x, -100, 1e-3);
  // A zoom of zero would leave the way back from screen to world without an answer, so the old
  // value stays.
  cam.set_zoom(0.0f);  // ignored
  EXPECT_EQ(cam.zoom(), (Vec2{2, 2}));

  cam.set_smoothing(true, 5.0f);
  cam.set_target({1100, 50});
  cam.update(0.1f);
  EXPECT_GT(cam.center().x, 100);
  EXPECT_LT(cam.center().x, 1100);
  // Two half steps equal one full step: independent of frame rate.
  Camera2D a = cam, b = cam;
  // The copies start from the same point halfway through a move. Closing a fixed share of the gap
  // per call would fail here: half per call leaves 1/2 after one update but 1/4 after two.
  a.update(0.2f);
  b.update(0.1f);
  b.update(0.1f);
  EXPECT_NEAR(a.center().x, b.center().x, 1e-2);
  cam.reset_smoothing();
  EXPECT_EQ(cam.center(), (Vec2{1100, 50}));
}

TEST(AppArguments, ParsesTheHeadlessOptions) {
  std::string error;
  const char* good[] = {"vornglade", "--frames", "120", "--screenshot", "out.png", "--size", "720x1280", "--fps", "30", "--no-vsync"};
  // The count must match the array, program name included.
  auto o = AppOptions::parse(10, good, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->frames, 120);
  EXPECT_EQ(o->screenshot, "out.png");
  EXPECT_EQ(o->window.width, 720);
  EXPECT_EQ(o->window.height, 1280);
  EXPECT_EQ(o->max_fps, 30);
  EXPECT_FALSE(o->window.vsync);
  const char* shot_only[] = {"vornglade", "--screenshot", "x.png"};
  // A screenshot without a frame count runs for one frame.
  EXPECT_EQ(AppOptions::parse(3, shot_only, error)->frames, 1);

  // Covers a missing value, zero, trailing characters after a number, a size without its second
  // part, a zero width and an unknown option.
  const std::vector<std::vector<const char*>> bad = {
      {"vornglade", "--frames"}, {"vornglade", "--frames", "0"}, {"vornglade", "--frames", "12x"},
      {"vornglade", "--size", "100"}, {"vornglade", "--size", "0x5"}, {"vornglade", "--what"}};
  for (const auto& args : bad) {
    // Cleared so that the message of an earlier case cannot satisfy the check for this one.
    error.clear();
    EXPECT_FALSE(AppOptions::parse(static_cast<int>(args.size()), args.data(), error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace vg

#include "platform/render/instance_batch.h"

namespace vg {
namespace {

TEST(InstanceBatchDrawing, CellsTransformsAndVisibleCount) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  // 2 × 1 cells: red, then blue.
  std::vector<uint8_t> px;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) px.insert(px.end(), {uint8_t(x < 8 ? 255 : 0), 0, uint8_t(x < 8 ? 0 : 255), 255});
  auto tex = Texture::from_rgba(sw.renderer, 16, 8, px.data(), TextureFilter::Nearest);
  InstanceBatch batch;
  batch.set_texture(tex.get());
  batch.set_atlas_grid(2, 1);
  batch.set_quad({-4, -4, 8, 8});
  batch.resize(3);
  batch.instance(0).transform = Transform2D::translation({10, 10});
  batch.instance(1).transform = Transform2D::translation({30, 10});
  // The first custom value picks the atlas cell. Instance 0 leaves it alone and shows cell 0, the
  // red one.
  batch.instance(1).custom[0] = 1;
  batch.instance(2).transform = Transform2D::translation({50, 10});
  batch.instance(2).custom[0] = 99;  // clamped to the last cell
  batch.set_visible_count(2);
  c.clear(Color{0, 0, 0, 1});
  c.take_batch_count();
  batch.draw(c);
  c.flush();
  EXPECT_EQ(c.take_batch_count(), 1);
  // Two visible quads of two triangles each need 2 * 6 = 12 indices; the third instance adds none.
  EXPECT_EQ(batch.mesh().indices.size(), 12u);
  EXPECT_TRUE(near(sw.at(10, 10), 255, 0, 0));
  EXPECT_TRUE(near(sw.at(30, 10), 0, 0, 255));
  EXPECT_TRUE(near(sw.at(50, 10), 0, 0, 0));  // beyond the visible count
  EXPECT_EQ(batch.source_for(batch.instance(2)), (Rect2{8, 0, 8, 8}));
  // Not a number cannot be clamped like 99 was, so it falls back to cell 0.
  batch.instance(2).custom[0] = NAN;
  EXPECT_EQ(batch.source_for(batch.instance(2)), (Rect2{0, 0, 8, 8}));
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

// A world view shown pixel for pixel, with a camera, blended and additive
// shapes, a clipped child and a layer of its own, over a window backdrop.
struct DirectScene {
  // The tree owns the nodes and must be declared first, because the initialisers of view and image
  // add nodes to it.
  SceneTree tree;
  WorldView* view = tree.root()->emplace_child<WorldView>();
  WorldImage* image = tree.root()->emplace_child<WorldImage>();
  explicit DirectScene(Vec2 image_at) {
    view->set_logical_size({48, 40});
    view->set_pixel_size({48, 40});
    view->set_clear_color(Color{0.1f, 0.2f, 0.3f, 1});
    // The target appears at the view's centre (24, 20), so world points move by (14, 24). The
    // clipper lands at (-6, 4), where the view's left edge cuts its 10-unit clip down to 4
    // columns.
    view->camera().set_target({10, -4});
    box(view, "Ground", {-100, -100, 200, 200}, Color{0.3f, 0.6f, 0.2f, 1}, -10);
    box(view, "Glass", {0, -10, 20, 30}, Color{1, 0, 0, 0.4f});
    auto* glow = view->emplace_child<Node2D>("Glow");
    glow->set_draw_callback([](Canvas& c) {
      c.set_blend_mode(BlendMode::Additive);
      c.fill_circle({14, 2}, 9, Color{0.2f, 0.2f, 0.9f, 0.7f});
      // The blend mode belongs to the canvas the nodes share, so the callback sets it back to
      // normal.
      c.set_blend_mode(BlendMode::Normal);
    });
    auto* clipper = view->emplace_child<Clipper>();
    clipper->position = {-20, -20};
    box(clipper, "Clipped", {0, 0, 40, 40}, Color{1, 1, 0, 1}, 2);
    auto* ui = view->emplace_child<CanvasLayer>("ViewUI", 3);
    box(ui, "Badge", {40, 30, 20, 20}, Color{0, 1, 1, 0.8f});  // runs past the view's edge
    // Added last but with z -1, so it is painted before the image and shows around it.
    box(tree.root(), "Backdrop", {0, 0, 64, 64}, Color{0.5f, 0.5f, 0.5f, 1}, -1);
    image->set_view(view);
    image->size = {48, 40};
    image->position = image_at;
  }
};

TEST(WorldViewDrawing, APixelForPixelViewIsDrawnStraightInWithTheSamePicture) {
  for (const Vec2 at : {Vec2{0, 0}, Vec2{7, 11}}) {
    test::SoftwareRenderer through_picture, straight;
    Canvas a(through_picture.renderer, nullptr), b(straight.renderer, nullptr);
    a.set_fill_counting(true);
    b.set_fill_counting(true);
    // Declared after the renderers, so the scene and the picture held by its view are destroyed
    // before them.
    DirectScene scene(at);
    SceneRenderer ra, rb;
    ra.set_direct_views(false);
    a.clear(Color{0, 0, 0, 1});
    ra.draw(scene.tree.root(), a);
    b.clear(Color{0, 0, 0, 1});
    rb.draw(scene.tree.root(), b);
    EXPECT_EQ(ra.direct_views(), 0);
    EXPECT_EQ(rb.direct_views(), 1);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const test::Pixel p = through_picture.at(x, y);
        ASSERT_TRUE(near(straight.at(x, y), p.r, p.g, p.b, 1)) << at.x << "," << at.y << " at " << x << "," << y;
      }
    }
    // The picture's blit is the one pass saved.
    EXPECT_NEAR(a.take_fill_pixels() - b.take_fill_pixels(), 48.0 * 40.0, 1.0);
  }
}

TEST(WorldViewDrawing, AScaledViewStillGoesThroughItsPicture) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  DirectScene scene({0, 0});
  scene.view->set_pixel_size({24, 20});  // a render scale of one half
  // The picture is 24 by 20 but shown at 48 by 40, so its pixels do not match the window's.
  SceneRenderer r;
  r.draw(scene.tree.root(), c);
  EXPECT_EQ(r.direct_views(), 0);
  ASSERT_NE(scene.view->target(), nullptr);
  // With the size matching again, the half-pixel position is the one thing left that rules out
  // direct drawing.
  scene.view->set_pixel_size({48, 40});
  scene.image->position = {0.5f, 0};  // between pixels
  r.draw(scene.tree.root(), c);
  EXPECT_EQ(r.direct_views(), 0);
}

// A node that fills a rectangle with one colour and says so when it is opaque.
class Curtain : public Node2D, public CoversOpaquely {
 public:
  Curtain(Rect2 rect, Color color) : Node2D("Curtain"), rect_(rect), color_(color) {}
  void draw(Canvas& c) override { c.fill_rect(rect_, color_); }
  std::optional<Rect2> opaque_cover() override {
    // Judges by the node's own colour alone. Fading by a parent is the renderer's to notice, as
    // the case with a modulate alpha of 0.5 checks.
    return color_.a >= 1.0f ? std::optional<Rect2>(rect_) : std::nullopt;
  }

 private:
  Rect2 rect_;
  Color color_;
};

// What lies under an opaque cover of the whole target is not drawn, and a world
// view shown only there is not drawn at all; anything that could show is.
TEST(CoveredDrawing, OnlyWhatCannotShowIsSkipped) {
  struct Case {
    const char* name;
    Rect2 rect;
    Color color;
    float modulate_alpha;
    int layer;  // the curtain's canvas layer; the window's boxes are on 0, the badge on 2
    bool skips;
  };
  // The curtain on layer 1 hides the world view but not the badge on layer 2; on layer 3 it hides
  // both. One missing row is enough to forbid skipping, because the scene shows through in row 63.
  const Case cases[] = {
      {"opaque over everything", {0, 0, 64, 64}, {0.2f, 0.3f, 0.4f, 1}, 1, 1, true},
      {"larger than the target", {-10, -10, 90, 80}, {0.2f, 0.3f, 0.4f, 1}, 1, 1, true},
      {"translucent", {0, 0, 64, 64}, {0.2f, 0.3f, 0.4f, 0.95f}, 1, 1, false},
      {"faded by its parent", {0, 0, 64, 64}, {0.2f, 0.3f, 0.4f, 1}, 0.5f, 1, false},
      {"one pixel short", {0, 0, 64, 63}, {0.2f, 0.3f, 0.4f, 1}, 1, 1, false},
      {"above the badge's layer", {0, 0, 64, 64}, {0.2f, 0.3f, 0.4f, 1}, 1, 3, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<test::Pixel> ways[2];
    int covered_views = 0, covered_nodes = 0;
    bool view_drawn = false;
    for (int skip = 0; skip < 2; ++skip) {
      test::SoftwareRenderer sw;
      Canvas c(sw.renderer, nullptr);
      DirectScene scene({7, 11});
      auto* layer = scene.tree.root()->emplace_child<CanvasLayer>("Menu", k.layer);
      auto* holder = layer->emplace_child<Node2D>("Fader");
      holder->modulate = Color{1, 1, 1, k.modulate_alpha};
      holder->add_child(std::make_unique<Curtain>(k.rect, k.color));
      auto* top = scene.tree.root()->emplace_child<CanvasLayer>("Top", 2);
      box(top, "TopBadge", {20, 20, 10, 10}, Color{1, 0, 1, 1});
      SceneRenderer r;
      r.set_skip_covered(skip == 1);
      r.set_direct_views(false);  // the view goes through its picture: not drawing it shows
      c.clear(Color{0, 0, 0, 1});
      r.draw(scene.tree.root(), c);
      c.flush();
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ways[skip].push_back(sw.at(x, y));
      if (skip == 1) {
        covered_views = r.covered_views();
        covered_nodes = r.covered_nodes();
        // The view gets its target when it is first drawn through a picture, so a null target
        // proves it was skipped.
        view_drawn = scene.view->target() != nullptr;
      }
    }
    int differing = 0;
    for (std::size_t i = 0; i < ways[0].size(); ++i) {
      const test::Pixel p = ways[0][i];
      // A tolerance of 0, because skipping must leave the picture exactly as it was.
      if (!near(ways[1][i], p.r, p.g, p.b, 0)) ++differing;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(covered_views, k.skips ? 1 : 0);
    EXPECT_EQ(view_drawn, !k.skips);
    EXPECT_EQ(covered_nodes > 0, k.skips);
  }
}

}  // namespace
}  // namespace vg
