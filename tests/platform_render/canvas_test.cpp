/*
 * Draws small pictures with a Canvas into a software renderer and reads pixels back to check where
 * things land and how they blend. Quads are gathered into batches, so the tests flush before they
 * read a pixel. Text takes a longer way: the font cache lays out a line and keeps its glyphs on
 * atlas pages, from which the canvas draws, so cache and canvas share one renderer. Colours are
 * compared with a tolerance where blending or filtering rounds. The wrapping test needs no
 * renderer, as it runs on fixed-width metrics.
 */
#include "platform/render/canvas.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <algorithm>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/font_cache.h"
#include "platform/render/texture.h"
#include "common/software_renderer.h"

namespace vg {
namespace {

using test::near;

const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kBlack{0, 0, 0, 1};

// Left half red, right half blue.
std::unique_ptr<Texture> red_blue(SDL_Renderer* r) {
  std::vector<uint8_t> px;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) px.insert(px.end(), {uint8_t(x < 8 ? 255 : 0), 0, uint8_t(x < 8 ? 0 : 255), 255});
  return Texture::from_rgba(r, 16, 2, px.data(), TextureFilter::Nearest);
}

TEST(CanvasDrawing, TransformAndClipStacksApply) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  c.set_target(nullptr);
  c.clear(kBlack);
  // The rectangle spans x 10 to 30 before the shift and 15 to 35 after it, so column 16 is red and
  // column 12 keeps the clear colour.
  c.push_transform(Transform2D::translation({5, 0}));
  c.fill_rect({10, 10, 20, 20}, kRed);
  c.pop_transform();
  c.push_clip({0, 40, 20, 24});
  c.fill_rect({0, 40, 64, 24}, kBlue);
  c.pop_clip();
  c.flush();
  EXPECT_TRUE(near(sw.at(16, 15), 255, 0, 0));
  EXPECT_TRUE(near(sw.at(12, 15), 0, 0, 0));  // shifted right by 5
  EXPECT_TRUE(near(sw.at(10, 50), 0, 0, 255));
  EXPECT_TRUE(near(sw.at(30, 50), 0, 0, 0));  // outside the clip
  // Popping more than was pushed is harmless.
  c.pop_clip();
  // With both stacks already empty, the extra pops must leave no shift and no clip behind: the
  // next rectangle lands at its own coordinates.
  c.pop_transform();
  c.fill_rect({40, 0, 4, 4}, kRed);
  c.flush();
  EXPECT_TRUE(near(sw.at(41, 1), 255, 0, 0));
}

TEST(CanvasDrawing, AdditiveBlendAddsAndNormalBlendCovers) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  c.clear(Color{0.25f, 0.25f, 0.25f, 1});
  c.set_blend_mode(BlendMode::Additive);
  // On the grey of 0.25, adding gives 0.5, or 128 of 255. Back in normal mode an opaque fill stays
  // at 64, and white at half alpha gives 0.5 + 0.5 * 0.25 = 0.625, or 159.
  c.fill_rect({0, 0, 10, 10}, Color{0.25f, 0.25f, 0.25f, 1});
  c.set_blend_mode(BlendMode::Normal);
  c.fill_rect({20, 0, 10, 10}, Color{0.25f, 0.25f, 0.25f, 1});
  c.fill_rect({40, 0, 10, 10}, Color{1, 1, 1, 0.5f});
  c.flush();
  EXPECT_TRUE(near(sw.at(5, 5), 128, 128, 128, 4));
  EXPECT_TRUE(near(sw.at(25, 5), 64, 64, 64, 4));
  EXPECT_TRUE(near(sw.at(45, 5), 159, 159, 159, 4));
}

TEST(CanvasSprites, FlipRotationTintAndRegions) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  auto tex = red_blue(sw.renderer);
  ASSERT_TRUE(tex);
  c.clear(kBlack);
  c.draw_texture_rect(*tex, {0, 0, 20, 10});
  SpriteStyle flipped;
  flipped.flip_h = true;
  c.draw_texture_rect(*tex, {0, 12, 20, 10}, flipped);
  SpriteStyle turned;
  turned.rotation = PI / 2;  // about the centre (30, 45): left end goes to the top
  // Once turned, the sprite covers x 25 to 35 and y 35 to 55 with its halves meeting at y 45, so
  // rows 38 and 52 read one colour each.
  c.draw_texture_rect(*tex, {20, 40, 20, 10}, turned);
  SpriteStyle tinted;
  tinted.tint = Color{0.5f, 1, 1, 1};
  c.draw_texture_rect(*tex, {40, 0, 20, 10}, tinted);
  // The move leaves tex empty, so the draws that use it must come before this line.
  Atlas atlas = Atlas::grid(std::shared_ptr<Texture>(std::move(tex)), 2, 1);
  c.draw_region(atlas.cell(1, 0), {40, 20, 10, 10});
  EXPECT_FALSE(atlas.cell(2, 0).valid());
  c.flush();
  EXPECT_TRUE(near(sw.at(4, 5), 255, 0, 0));
  EXPECT_TRUE(near(sw.at(15, 5), 0, 0, 255));
  EXPECT_TRUE(near(sw.at(4, 17), 0, 0, 255));
  EXPECT_TRUE(near(sw.at(15, 17), 255, 0, 0));
  EXPECT_TRUE(near(sw.at(30, 38), 255, 0, 0));
  EXPECT_TRUE(near(sw.at(30, 52), 0, 0, 255));
  EXPECT_TRUE(near(sw.at(44, 5), 128, 0, 0, 4));
  EXPECT_TRUE(near(sw.at(45, 25), 0, 0, 255));
}

TEST(CanvasBatching, OneBatchPerTextureAndBlendRun) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  auto tex = red_blue(sw.renderer);
  // Taking the count also resets it, so this call drops what came before and later checks see just
  // their own draws.
  c.take_batch_count();
  // 600 quads make two batches, because texture and blend mode stay the same within a run. The
  // loop further down alternates fill and sprite five times, which breaks the run at each step and
  // gives ten.
  for (int i = 0; i < 300; ++i) c.fill_rect({float(i % 60), 0, 2, 2}, kRed);
  for (int i = 0; i < 300; ++i) c.draw_texture_rect(*tex, {float(i % 60), 10, 2, 2});
  c.flush();
  EXPECT_EQ(c.take_batch_count(), 2);
  for (int i = 0; i < 5; ++i) {
    c.fill_rect({0, 0, 1, 1}, kRed);
    c.draw_texture_rect(*tex, {0, 0, 1, 1});
  }
  c.flush();
  EXPECT_EQ(c.take_batch_count(), 10);
  SpriteStyle add;
  add.blend = BlendMode::Additive;
  // These three draws share a texture, so the blend alone splits them: one normal quad, then two
  // additive ones in a common batch.
  c.draw_texture_rect(*tex, {0, 0, 1, 1});
  c.draw_texture_rect(*tex, {0, 0, 1, 1}, add);
  c.draw_texture_rect(*tex, {0, 0, 1, 1}, add);
  c.flush();
  EXPECT_EQ(c.take_batch_count(), 2);
}

// Pictures far larger than the target, reaching past its edges, are cut to what
// shows; what shows must not move or stretch. Each case draws the same picture
// both ways (cut and whole) and compares every pixel.
TEST(CanvasSprites, APictureReachingPastTheTargetLooksTheSameCut) {
  constexpr int kSize = 64;
  std::vector<uint8_t> px;
  // Red rises by 4 levels for a texel in x and green by 4 for one in y, so a small shift or
  // stretch shows as a difference in level. A flat picture would hide it.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) px.insert(px.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t(255 - x * 2), 255});
  struct Case {
    const char* name;
    Rect2 source;
    Rect2 dest;
    Transform2D transform;
    bool flip_h;
    std::optional<Rect2> clip;
    BlendMode blend;
    float alpha;
  };
  // Where a cut falls inside a texel, the source must lose the same share as the destination. In
  // the first case 64 texels cover 211.2 units, or 3.3 units a texel, and 97.3 units lie left of
  // the target, so the visible part begins about 29.5 texels in.
  const Case cases[] = {
      {"magnified past every edge", {0, 0, 64, 64}, {-97.3f, -120.6f, 211.2f, 256.4f}, {}, false, std::nullopt, BlendMode::Opaque, 1},
      {"past the left and top only", {8, 4, 40, 48}, {-30.5f, -11.25f, 80, 96}, {}, false, std::nullopt, BlendMode::Normal, 1},
      {"translucent, flipped, past the right", {0, 0, 64, 64}, {20.7f, 3, 150, 40}, {}, true, std::nullopt, BlendMode::Normal, 0.6f},
      {"under a scaled transform", {0, 0, 64, 64}, {-40, -35, 120, 110}, Transform2D{{1.087f, 0}, {0, 1.087f}, {3.4f, -2.2f}}, false,
       std::nullopt, BlendMode::Opaque, 1},
      {"inside a fractional clip", {0, 0, 64, 64}, {-50, -60, 200, 190}, {}, false, Rect2{10.6f, 7.3f, 30.2f, 41.5f},
       BlendMode::Normal, 1},
      {"minified past the bottom", {0, 0, 64, 64}, {5, 30, 40, 45}, {}, false, std::nullopt, BlendMode::Opaque, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<test::Pixel> ways[2];
    for (int cut = 0; cut < 2; ++cut) {
      test::SoftwareRenderer sw(kSize, kSize);
      // An SDL texture belongs to the renderer that made it, so each way builds its own.
      auto tex = Texture::from_rgba(sw.renderer, kSize, kSize, px.data(), TextureFilter::Linear);
      ASSERT_TRUE(tex);
      Canvas c(sw.renderer, nullptr);
      // Index 0 holds the pixels of whole quads and index 1 those of cut ones. Both lists are
      // filled row by row, so equal indices mean the same pixel.
      c.set_clip_quads(cut == 1);
      c.clear(kBlack);
      if (k.clip) c.set_clip(k.clip);
      c.push_transform(k.transform);
      SpriteStyle style;
      style.flip_h = k.flip_h;
      style.blend = k.blend;
      style.opacity = k.alpha;
      c.draw_texture_region(*tex, k.source, k.dest, style);
      c.flush();
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) ways[cut].push_back(sw.at(x, y));
    }
    int worst = 0;
    for (std::size_t i = 0; i < ways[0].size(); ++i) {
      const test::Pixel a = ways[0][i], b = ways[1][i];
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
    // Rounding of the scaled source only: one texel step of the picture is 4 levels.
    EXPECT_LE(worst, 6);
  }
}

TEST(Textures, ColourKeyCacheAndMissingFiles) {
  test::SoftwareRenderer sw;
  const auto dir = std::filesystem::temp_directory_path() / ("vg_tex_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "assets");
  {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_RGBA32);
    auto* p = static_cast<uint8_t*>(s->pixels);
    // RGBA32 means bytes in the order red, green, blue, alpha on any machine: one magenta pixel,
    // then a green one. They form a single row, so the copy need not mind the surface's pitch.
    const uint8_t px[] = {255, 0, 255, 255, 10, 200, 30, 255};
    std::memcpy(p, px, sizeof px);
    ASSERT_EQ(IMG_SavePNG(s, (dir / "assets/sheet.png").c_str()), 0);
    SDL_FreeSurface(s);
  }
  TextureCache cache(sw.renderer, dir.string());
  TextureLoadOptions keyed;
  keyed.color_key = 0xff00ff;
  auto a = cache.get("assets/sheet.png", keyed);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width(), 2);
  // The same path and options give back the same object. The options are part of the lookup, so
  // keyed and plain copies of one file live side by side.
  EXPECT_EQ(cache.get("assets/sheet.png", keyed), a);
  auto plain = cache.get("assets/sheet.png");
  EXPECT_NE(plain, a);

  Canvas c(sw.renderer, nullptr);
  c.clear(kBlack);
  c.draw_texture_rect(*a, {0, 0, 20, 10});
  c.draw_texture_rect(*plain, {0, 20, 20, 10});
  c.flush();
  EXPECT_TRUE(near(sw.at(3, 5), 0, 0, 0));  // keyed to transparent
  EXPECT_TRUE(near(sw.at(15, 5), 10, 200, 30));
  EXPECT_TRUE(near(sw.at(3, 25), 255, 0, 255));

  // Capture starts here so that the count covers the missing file alone. The second request also
  // returns null but adds no warning.
  LogCapture log;
  EXPECT_EQ(cache.get("assets/missing.png"), nullptr);
  EXPECT_EQ(log.warnings().size(), 1u);
  EXPECT_EQ(cache.get("assets/missing.png"), nullptr);
  EXPECT_EQ(log.warnings().size(), 1u);  // warned once
  std::filesystem::remove_all(dir);
}

class FontTest : public ::testing::Test {
 protected:
  // Members are built in order and destroyed in reverse, so the renderer must stay above the cache
  // that uses it.
  test::SoftwareRenderer sw{160, 64};
  FontCache fonts{sw.renderer, VG_RESOURCE_DIR};
};

TEST_F(FontTest, LoadsFromTheResourceFolderAndCoversFallbackGlyphs) {
  ASSERT_TRUE(fonts.ok());
  EXPECT_EQ(fonts.display_font_path(), std::string(VG_RESOURCE_DIR) + "/assets/fonts/LeagueSpartan-Bold.otf");
  for (char32_t cp : {U'•', U'—', U'…', U'×', U'’', U'✓', U'▾', U'▴', U'→', U'✕', U'⇄'}) EXPECT_TRUE(fonts.has_glyph(cp)) << int(cp);
  EXPECT_FALSE(fonts.display_font_has(U'✓'));  // drawn from the fallback font
  EXPECT_TRUE(fonts.display_font_has(U'V'));
}

TEST_F(FontTest, MeasuresScaleWithSize) {
  const float w16 = fonts.measure_width("Vornglade", 16), w32 = fonts.measure_width("Vornglade", 32);
  EXPECT_GT(w16, 40);
  EXPECT_NEAR(w32 / w16, 2.0f, 0.15f);
  EXPECT_GT(fonts.line_height(20), 16.0f);
  EXPECT_GT(fonts.measure_width("✓✓", 20), fonts.measure_width("✓", 20));
  // The width stops at the first line break although the second line is longer, while measure
  // counts both lines for the height.
  EXPECT_EQ(fonts.measure_width("ab\ncdef", 20), fonts.measure_width("ab", 20));
  EXPECT_EQ(fonts.measure(std::string("ab\ncdef"), 20).y, 2 * fonts.line_height(20));
}

// Columns of the target that have ink (bright pixels) in rows y0..y1.
std::pair<int, int> ink_columns(const test::SoftwareRenderer& sw, int w, int y0, int y1) {
  // A region without ink returns lo = w and hi = -1, which callers spot by lo > hi. The test looks
  // at the red channel alone, so green or blue text would count as blank.
  int lo = w, hi = -1;
  for (int x = 0; x < w; ++x)
    for (int y = y0; y < y1; ++y)
      if (sw.at(x, y).r > 128) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  return {lo, hi};
}

TEST_F(FontTest, TextLandsInsideItsBoxWithAlignment) {
  Canvas c(sw.renderer, &fonts);
  TextStyle style;
  style.size = 18;
  const std::string text = "Go ✓";
  const float width = fonts.measure_width(text, style.size);
  // The box spans x 10 to 150. A text 40 wide would start at 10, at 10 + 100 / 2 = 60 or at 110.
  const struct {
    HAlign align;
    float expected_left;
  } cases[] = {{HAlign::Left, 10}, {HAlign::Center, 10 + (140 - width) / 2}, {HAlign::Right, 150 - width}};
  for (const auto& k : cases) {
    c.clear(kBlack);
    c.draw_text_box(text, {10, 5, 140, 30}, style, k.align, VAlign::Center);
    c.flush();
    const auto [lo, hi] = ink_columns(sw, 160, 0, 64);
    ASSERT_LE(lo, hi);
    EXPECT_NEAR(lo, k.expected_left, 3.0f);
    EXPECT_NEAR(hi, k.expected_left + width, 4.0f);
  }
  EXPECT_GE(fonts.page_count(), 1);
}

TEST_F(FontTest, OutlineDrawsAroundTheGlyphs) {
  Canvas c(sw.renderer, &fonts);
  TextStyle style;
  style.size = 24;
  style.color = Color{0, 1, 0, 1};
  style.outline = 3;
  style.outline_color = Color{1, 0, 0, 1};
  c.clear(kBlack);
  c.draw_text("I", {20, 10}, style);
  c.flush();
  int green = 0, red = 0;
  int red_lo = 160, green_lo = 160;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 160; ++x) {
      const auto p = sw.at(x, y);
      // Fill and outline use different channels, and these thresholds leave out the blended pixels
      // where the two meet.
      if (p.g > 200 && p.r < 60) {
        ++green;
        green_lo = std::min(green_lo, x);
      }
      if (p.r > 200 && p.g < 60) {
        ++red;
        red_lo = std::min(red_lo, x);
      }
    }
  EXPECT_GT(green, 20);
  EXPECT_GT(red, 20);
  EXPECT_NEAR(green_lo - red_lo, 3, 1);  // the ring is centred on the glyph
}

// A window dragged through many sizes draws its text at ever new pixel sizes.
// The sizes share atlas pages, and past the limit the cache starts again
// instead of growing; text still draws afterwards.
TEST_F(FontTest, ManySizesShareAtlasPagesAndTrimKeepsThemBounded) {
  Canvas c(sw.renderer, &fonts);
  const std::string text = "LEVEL 3 \u2022 THREAT 2 \u2022 GOLD 120";
  std::vector<GlyphQuad> quads;
  for (int size = 10; size <= 40; ++size) {
    // The quads pile up unread; the calls matter for the glyphs they put in the cache.
    fonts.layout_line(text, size, 0, {0, 0}, quads);
    fonts.layout_line(text, size, 3, {0, 0}, quads);
  }
  // Sixty-two faces of one short line fit one page.
  EXPECT_EQ(fonts.page_count(), 1);
  for (int round = 0; round < 4; ++round) {
    // A round brings 72 sizes and its own outline width, so the cache keeps meeting new faces. The
    // limit is checked after trim, since the pages may go past it while a round runs.
    for (int size = 41; size <= 256; size += 3) {
      quads.clear();
      fonts.layout_line(text + std::to_string(round), size, round, {0, 0}, quads);
    }
    fonts.trim();
    EXPECT_LE(fonts.page_count(), FontCache::kMaxPages) << round;
  }
  c.clear(kBlack);
  TextStyle style;
  style.size = 18;
  c.draw_text("Go", {10, 10}, style);
  c.flush();
  const auto [lo, hi] = ink_columns(sw, 160, 0, 64);
  EXPECT_LT(lo, hi);
}

TEST(TextMetricsWrap, BreaksAtSpacesThenInsideLongWords) {
  FixedTextMetrics m(0.5f, 1.25f);  // 5 units per code point at size 10
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
  };
  // The width is inclusive: eleven code points at 5 units make 55 and still fit in 55, while at 30
  // the line breaks and the space there is dropped. A line takes at least one code point even if
  // that is too wide, as "x" at width 1 shows. Empty text gives one empty line.
  const Case cases[] = {
      {"hello world", 30, {"hello", "world"}},
      {"hello world", 55, {"hello world"}},
      {"a b c d", 15, {"a b", "c d"}},
      {"abcdefgh", 20, {"abcd", "efgh"}},
      {"one\n\ntwo", 100, {"one", "", "two"}},
      {"—…✓ ab", 15, {"—…✓", "ab"}},
      {"", 10, {""}},
      {"x", 1, {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(m.wrap(c.text, 10, c.width), c.lines);
  }
  // Nine bytes of UTF-8 but three code points, so the width is 3 * 5.
  EXPECT_EQ(m.measure_width("—…✓", 10), 15.0f);
  size_t i = 0;
  // A byte that cannot begin a character and a sequence cut short both read as U+FFFD.
  EXPECT_EQ(next_code_point("\xff", i), 0xFFFDu);
  i = 0;
  EXPECT_EQ(next_code_point("\xe2\x80", i), 0xFFFDu);
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

// A disc's edge pixel is partly covered: the canvas feathers by one target pixel,
// whatever the transform's scale.
TEST(CanvasShapes, DiscEdgesAreFeatheredByOnePixel) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  c.clear(kBlack);
  EXPECT_FLOAT_EQ(c.pixel_feather(), 1.0f);
  // The edge passes through the centre of pixel 9 (x 9.5), 6.5 from the centre.
  c.fill_circle({16, 16}, 6.5f, Color{1, 1, 1, 1}, 96);
  c.push_transform(Transform2D::scaling({2, 2}));
  // The feather is measured in the coordinates being drawn with: at scale 2, half a unit is one
  // target pixel.
  EXPECT_FLOAT_EQ(c.pixel_feather(), 0.5f);
  c.fill_circle({24, 8}, 3.25f, Color{1, 1, 1, 1}, 96);  // the same disc at (48, 16), drawn at scale 2
  c.pop_transform();
  c.flush();
  for (int cx : {16, 48}) {
    SCOPED_TRACE(cx);
    // The edge lies at cx - 6.5, so pixel cx - 9 is wholly outside, cx - 7 about half covered and
    // cx - 5 wholly inside.
    EXPECT_EQ(sw.at(cx - 9, 16).r, 0);
    EXPECT_GT(sw.at(cx - 7, 16).r, 64);
    EXPECT_LT(sw.at(cx - 7, 16).r, 192);
    EXPECT_GT(sw.at(cx - 5, 16).r, 250);
    EXPECT_GT(sw.at(cx, 16).r, 250);
  }
}

}  // namespace
}  // namespace vg
