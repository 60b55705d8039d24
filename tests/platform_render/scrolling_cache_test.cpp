/*
 * Draws one smooth picture into a 64 by 64 software renderer to check a cache that keeps a drawing
 * between frames. The first test renders every view twice, straight to the canvas and through the
 * cache, and compares the pixels. The second counts how often the paint callback runs as the view
 * shifts, zooms or gets a new key. In both, a view transform is pushed on the canvas before the
 * cache is asked to draw and popped afterwards.
 */
#include "platform/render/scrolling_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/render/canvas.h"
#include "common/software_renderer.h"

namespace vg {
namespace {

constexpr int kSize = 64;

// A smooth picture over the world square [-200, 200), drawn through the canvas.
struct Field {
  std::unique_ptr<Texture> texture;
  explicit Field(SDL_Renderer* r) {
    std::vector<uint8_t> px;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) px.insert(px.end(), {uint8_t(x * 8), uint8_t(y * 8), uint8_t(128 + x * 2), 255});
    texture = Texture::from_rgba(r, 32, 32, px.data(), TextureFilter::Linear);
  }
  void paint(Canvas& c) const {
    SpriteStyle style;
    style.blend = BlendMode::Opaque;
    c.draw_texture_rect(*texture, Rect2{-200, -200, 400, 400}, style);
  }
};

std::vector<test::Pixel> grab(const test::SoftwareRenderer& sw) {
  std::vector<test::Pixel> out;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) out.push_back(sw.at(x, y));
  return out;
}

// Views of a 64 px window on the world: scaled, between pixels, moving.
Transform2D view_at(Vec2 centre, float zoom) {
  // The rightmost step applies first: the centre goes to the origin, is scaled, then lands
  // mid-window. With centre (10, 0) and zoom 2, world point (11, 0) becomes (1, 0), then (2, 0),
  // then (34, 32).
  return Transform2D::translation({kSize * 0.5f, kSize * 0.5f}) * Transform2D::scaling({zoom, zoom}) * Transform2D::translation(-centre);
}

TEST(ScrollingCache, LooksLikeTheDrawingItKeeps) {
  struct Case {
    const char* name;
    Vec2 centre;
    float zoom;
  };
  const Case cases[] = {
      {"one to one", {0, 0}, 1.0f},
      {"zoomed out between pixels", {13.37f, -41.6f}, 0.92f},
      {"zoomed in", {-120.2f, 77.5f}, 1.6f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<test::Pixel> ways[2];
    for (int cached = 0; cached < 2; ++cached) {
      // Each way gets a fresh renderer, so no pixels carry over from the other. Locals are
      // destroyed in reverse order, so the cache and the texture go before the renderer they use.
      test::SoftwareRenderer sw(kSize, kSize);
      Field field(sw.renderer);
      Canvas c(sw.renderer, nullptr);
      ScrollingCache cache(16.0f);
      c.clear(Color{0, 0, 0, 1});
      c.push_transform(view_at(k.centre, k.zoom));
      if (cached) ASSERT_TRUE(cache.draw(c, 1, Rect2{-200, -200, 400, 400}, [&](Canvas& p) { field.paint(p); }));
      else field.paint(c);
      c.pop_transform();
      c.flush();
      ways[cached] = grab(sw);
    }
    int worst = 0;
    for (std::size_t i = 0; i < ways[0].size(); ++i) {
      const test::Pixel a = ways[0][i], b = ways[1][i];
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
    // One texel of the picture is 8 levels: what differs is rounding, not place.
    EXPECT_LE(worst, 8);
  }
}

TEST(ScrollingCache, PaintsAgainOnlyWhenTheViewLeavesItOrTheKeyChanges) {
  test::SoftwareRenderer sw(kSize, kSize);
  Field field(sw.renderer);
  Canvas c(sw.renderer, nullptr);
  ScrollingCache cache(16.0f);
  int paints = 0;
  const auto draw_at = [&](Vec2 centre, std::uint64_t key, float zoom = 1.0f) {
    c.set_target(nullptr);
    c.push_transform(view_at(centre, zoom));
    const bool drawn = cache.draw(c, key, std::nullopt, [&](Canvas& p) {
      ++paints;
      field.paint(p);
    });
    c.pop_transform();
    return drawn;
  };
  EXPECT_TRUE(draw_at({0, 0}, 7));
  EXPECT_EQ(paints, 1);
  // The view is 64 units wide, so at x = 15 it spans -17 to 47, still inside the first view of -32
  // to 32 widened by 16 on each side.
  for (float x = 0; x <= 15; x += 1.5f) EXPECT_TRUE(draw_at({x, -x * 0.5f}, 7));  // within the margin
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(cache.area().encloses(Rect2{-32, -32, 64, 64}));
  // Spans 28 to 92, past 48, which is the first view's right edge plus the margin.
  EXPECT_TRUE(draw_at({60, 0}, 7));  // the view left the kept area
  EXPECT_EQ(paints, 2);
  EXPECT_TRUE(draw_at({60, 0}, 8));  // what is drawn changed
  EXPECT_EQ(paints, 3);
  // The window now shows 64 / 1.2, about 53.3 units, so 33.3 to 86.7 across, within the 28 to 92
  // painted before.
  EXPECT_TRUE(draw_at({60, 0}, 8, 1.2f));  // zooming in stays inside
  EXPECT_EQ(paints, 3);
  EXPECT_EQ(cache.paints(), paints);

  // Views it cannot serve are left to the caller, without painting.
  ScrollingCache small(16.0f, {128, 128});
  c.push_transform(view_at({0, 0}, 0.25f));  // 256 world units across
  EXPECT_FALSE(small.draw(c, 1, std::nullopt, [&](Canvas&) { ++paints; }));
  c.pop_transform();
  c.push_transform(Transform2D::rotation(0.3f));
  EXPECT_FALSE(small.draw(c, 1, std::nullopt, [&](Canvas&) { ++paints; }));
  c.pop_transform();
  EXPECT_EQ(paints, 3);
}

}  // namespace
}  // namespace vg
