// The generated pictures against the manifest: files, sizes, grids, icon cells, seams,
// frame insets, equipment overlays for the gear catalogue, and byte-for-byte repeatability.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/record.h"
#include "presentation/asset_manifest.h"

namespace vg {
namespace {

namespace fs = std::filesystem;

fs::path resource(std::string_view rel) { return fs::path(VG_RESOURCE_DIR) / std::string(rel); }

// A file that cannot be opened gives an empty string and no error, so a caller that compares two
// files must first check that one of them is not empty.
std::string read_bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A loaded picture as straight RGBA bytes.
struct Picture {
  // The pixels are packed without padding, four bytes each, in rows from the top. A default
  // Picture with width 0 stands for one that could not be loaded, which is why tests assert the
  // width before they read any pixel.
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  // The alpha byte is the fourth of its pixel: in a picture 10 wide, the pixel (3, 2) has it at (2
  // * 10 + 3) * 4 + 3 = 95. Coordinates are not checked, so a caller must keep its rectangle
  // inside the picture.
  std::uint8_t alpha(int x, int y) const { return rgba[static_cast<std::size_t>((y * w + x) * 4 + 3)]; }
  // How many pixels of the rectangle are not fully transparent.
  int opaque_in(const PixelRect& r) const {
    // Alpha up to 8 of 255 counts as empty, so faint traces left by soft edges do not make a cell
    // look drawn or an edge look touched.
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) n += alpha(x, y) > 8 ? 1 : 0;
    return n;
  }
  // Topmost row with a visible pixel inside the rectangle, or -1.
  int top_in(const PixelRect& r) const {
    // The result is counted from the rectangle's own top, so cells in different rows of a sheet
    // can be compared. The threshold of 64 is higher than the one above, so a faint glow over a
    // figure is not taken for its top.
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x)
        if (alpha(x, y) > 64) return y - r.y;
    return -1;
  }
};

std::optional<Picture> load(std::string_view rel) {
  const fs::path p = resource(rel);
  SDL_Surface* raw = IMG_Load(p.c_str());
  if (raw == nullptr) return std::nullopt;
  // Files may decode to different pixel layouts; this format has the byte order red, green, blue,
  // alpha on every platform, which is what Picture relies on. The first surface is freed before
  // the result is checked, so a failed conversion does not leak it.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (s == nullptr) return std::nullopt;
  Picture pic;
  pic.w = s->w;
  pic.h = s->h;
  pic.rgba.resize(static_cast<std::size_t>(s->w * s->h * 4));
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    // SDL may pad each row, so the pitch can be larger than width * 4. Copying row by row drops
    // the padding; one copy of the whole block would shift every row after the first.
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    std::copy(row, row + s->w * 4, pic.rgba.begin() + static_cast<std::ptrdiff_t>(y) * s->w * 4);
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return pic;
}

// Pictures are large; each is loaded once for the whole test program.
const Picture& picture(std::string_view rel) {
  // A picture that fails to load is stored as an empty one, so it is not tried again and its width
  // of 0 shows the failure to each test that asks. References into a std::map stay valid when more
  // entries are added, so tests may hold one picture while loading others. The std::less<>
  // comparator allows the lookup without building a string.
  static std::map<std::string, Picture, std::less<>> cache;
  auto it = cache.find(rel);
  if (it == cache.end()) it = cache.emplace(std::string(rel), load(rel).value_or(Picture{})).first;
  return it->second;
}

TEST(AssetFiles, EveryManifestPictureExistsAtItsSize) {
  // An empty manifest would let this loop and similar ones pass without checking a single picture.
  ASSERT_FALSE(AssetManifest::entries().empty());
  for (const AssetEntry& e : AssetManifest::entries()) {
    SCOPED_TRACE(std::string(e.path));
    const Picture& pic = picture(e.path);
    ASSERT_GT(pic.w, 0) << "missing or unreadable: " << resource(e.path);
    EXPECT_EQ(pic.w, e.width);
    EXPECT_EQ(pic.h, e.height);
    EXPECT_GT(pic.opaque_in({0, 0, pic.w, pic.h}), 0) << "blank picture";
  }
}

TEST(AssetFiles, VectorIconsKeepTheirSvgBesideThePicture) {
  for (const auto& v : AssetManifest::VECTOR_ICONS) {
    SCOPED_TRACE(std::string(v.svg_path));
    const std::string text = read_bytes(resource(v.svg_path));
    // The tag must stand at the very start of the file: a search backwards from position 0 can
    // match nowhere else.
    EXPECT_EQ(text.rfind("<svg", 0), 0u);
    EXPECT_NE(text.find("viewBox=\"0 0 128 128\""), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
    EXPECT_NE(AssetManifest::find(v.png_path), nullptr);
  }
}

TEST(AssetGrids, CellsTileEachSheetExactly) {
  for (const AssetEntry& e : AssetManifest::entries()) {
    SCOPED_TRACE(std::string(e.path));
    long long area = 0;
    for (int r = 0; r < e.rows; ++r)
      for (int c = 0; c < e.columns; ++c) {
        const auto cell = AssetManifest::cell_rect(e, c, r);
        ASSERT_TRUE(cell.has_value());
        // The areas of all cells must add up to the area of the sheet. If a width that does not
        // divide evenly were cut by plain integer division, the leftover columns would make the
        // sum too small.
        area += static_cast<long long>(cell->w) * cell->h;
      }
    EXPECT_EQ(area, static_cast<long long>(e.width) * e.height);
    // One column past the end and a negative row must give no rectangle; they are neither clamped
    // nor wrapped to a neighbouring cell.
    EXPECT_FALSE(AssetManifest::cell_rect(e, e.columns, 0).has_value());
    EXPECT_FALSE(AssetManifest::cell_rect(e, 0, -1).has_value());
  }
}

TEST(AssetGrids, SheetLayoutsOfTheActors) {
  struct Case {
    std::string_view path;
    int columns, rows;
  };
  const Case cases[] = {
      {AssetManifest::HERO_SHEETS[0], 6, 2},   {AssetManifest::HERO_SHEETS[1], 6, 2},
      {AssetManifest::FROSTFROG_SHEET, 6, 2},  {AssetManifest::ENEMY_SHEET, 6, 2},
      {AssetManifest::MOTH_SHEET, 3, 2},       {AssetManifest::PROJECTILE_SHEET, 4, 2},
      {AssetManifest::VFX_NATURE, 4, 4},       {AssetManifest::VFX_ARCANE, 4, 4},
      {AssetManifest::BLOOM_BURST, 6, 2},      {AssetManifest::GARDEN_PROPS, 3, 2},
      {AssetManifest::ABILITY_ATLAS, 5, 5},    {AssetManifest::EXPANDED_ABILITY_ATLAS, 4, 3},
      {AssetManifest::PASSIVE_ATLAS, 6, 5},    {AssetManifest::GEAR_ATLAS, 6, 2},
      {AssetManifest::PICKUP_ATLAS, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path));
    const AssetEntry* e = AssetManifest::find(c.path);
    // A failed ASSERT ends the whole test, so the direct lookups after the loop cannot be null:
    // the three atlases they use are all in the table above.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->columns, c.columns);
    EXPECT_EQ(e->rows, c.rows);
  }
  EXPECT_EQ(AssetManifest::find(AssetManifest::ABILITY_ATLAS)->width, 5 * AssetManifest::CELL_SIZE);
  EXPECT_EQ(AssetManifest::find(AssetManifest::PASSIVE_ATLAS)->height, 5 * AssetManifest::CELL_SIZE);
  EXPECT_EQ(AssetManifest::find(AssetManifest::GEAR_ATLAS)->width, 6 * AssetManifest::CELL_SIZE);
}

TEST(AssetGrids, EveryCellOfEveryActorSheetIsDrawn) {
  for (const AssetEntry& e : AssetManifest::entries()) {
    if (e.group != AssetGroup::hero_sheet && e.group != AssetGroup::enemy_sheet && e.group != AssetGroup::projectile_sheet &&
        e.group != AssetGroup::effect_sheet && e.group != AssetGroup::scenery && e.group != AssetGroup::equipment_overlay)
      continue;
    const Picture& pic = picture(e.path);
    // The cell rectangles come from the manifest and not from the loaded picture, so the sizes
    // must agree before pixels are read, or the reads could run past the buffer.
    ASSERT_EQ(pic.w, e.width) << e.path;
    for (int r = 0; r < e.rows; ++r)
      for (int c = 0; c < e.columns; ++c)
        EXPECT_GT(pic.opaque_in(*AssetManifest::cell_rect(e, c, r)), 20) << e.path << " cell " << c << "," << r;
  }
}

// A drawing that runs into the edge of its cell is cut off when the frame is shown
// (and its neighbour bleeds in under filtering): no cell may have a visible pixel on
// its outermost rows and columns, unless the layout says that its pictures fill
// their cells edge to edge.
// The cells a picture is cut into: its grid, or for the expanded gear atlas the icon
// regions between its seams.
std::vector<PixelRect> drawing_cells(const AssetEntry& e) {
  std::vector<PixelRect> out;
  // The rows of this atlas are not evenly spaced: the dewdrop_focus icon covers y 267 to 533,
  // where even rows of 256 would cut at 256 and 512. Its regions are therefore taken from the icon
  // table, as grid cells would slice through the icons.
  if (e.path == AssetManifest::EXPANDED_GEAR_ATLAS) {
    for (const auto& cell : AssetManifest::icon_cells())
      if (cell.region.atlas == e.path) out.push_back(cell.region.rect);
    return out;
  }
  for (int r = 0; r < e.rows; ++r)
    for (int c = 0; c < e.columns; ++c) out.push_back(*AssetManifest::cell_rect(e, c, r));
  return out;
}

TEST(AssetGrids, NoDrawingTouchesTheEdgeOfItsCell) {
  // The count shows that the loop really looked at cells. Marking too many layouts as edge to edge
  // would skip them without a failure, and the total would then fall below the limit at the end.
  int checked = 0;
  for (const AssetEntry& e : AssetManifest::entries()) {
    if (e.edge_to_edge) continue;
    const Picture& pic = picture(e.path);
    ASSERT_EQ(pic.w, e.width) << e.path;
    for (const PixelRect& cell : drawing_cells(e)) {
      ++checked;
      // Four strips one pixel thick cover the outline of the cell. A corner pixel belongs to two
      // of them, so a drawing that reaches a corner is reported for both edges.
      const PixelRect sides[4] = {{cell.x, cell.y, cell.w, 1},
                                  {cell.x, cell.y + cell.h - 1, cell.w, 1},
                                  {cell.x, cell.y, 1, cell.h},
                                  {cell.x + cell.w - 1, cell.y, 1, cell.h}};
      const char* names[4] = {"top", "bottom", "left", "right"};
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(pic.opaque_in(sides[k]), 0)
            << e.path << " cell at " << cell.x << "," << cell.y << " touches its " << names[k] << " edge";
    }
  }
  // The actor sheets, effects, props and icons are all checked; only full pictures are not.
  EXPECT_GT(checked, 300);
}

// Ground pictures repeat: the colour layer beyond the arena, the detail tile all over it.
// Across each wrap-around seam (last column to first, last row to first) a picture
// changes no more than between neighbouring columns or rows inside it.
TEST(GroundTiles, EveryGroundPictureWrapsWithoutASeam) {
  // The channel is widened to int so that the difference of two values can be negative before its
  // absolute value is taken.
  auto px = [](const Picture& p, int x, int y, int k) { return static_cast<int>(p.rgba[static_cast<std::size_t>((y * p.w + x) * 4 + k)]); };
  // Mean difference of all four channels between column a and b (or rows, when `rows`).
  auto step = [&](const Picture& p, int a, int b, bool rows) {
    const int n = rows ? p.w : p.h;
    double sum = 0;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 4; ++k)
        sum += std::abs(rows ? px(p, i, a, k) - px(p, i, b, k) : px(p, a, i, k) - px(p, b, i, k));
    return sum / (4.0 * n);
  };
  std::vector<std::string_view> paths(AssetManifest::GROUNDS.begin(), AssetManifest::GROUNDS.end());
  paths.insert(paths.end(), AssetManifest::GROUND_DETAILS.begin(), AssetManifest::GROUND_DETAILS.end());
  for (std::string_view path : paths) {
    SCOPED_TRACE(std::string(path));
    const Picture& pic = picture(path);
    // A picture that failed to load has width 0, and the averages below would then divide by zero
    // or by a negative count.
    ASSERT_GT(pic.w, 8);
    for (bool rows : {false, true}) {
      const int size = rows ? pic.h : pic.w;
      double inside = 0;
      for (int i = 1; i < size; ++i) inside += step(pic, i - 1, i, rows);
      inside /= size - 1;
      // The step across the wrap may be twice the mean step inside, plus half a level. With a mean
      // of 1.5 the limit is 3.5; the constant keeps an almost flat picture, whose mean is near 0,
      // from failing over a tiny difference.
      EXPECT_LE(step(pic, size - 1, 0, rows), 2.0 * inside + 0.5) << (rows ? "rows" : "columns");
    }
  }
  // The detail tile is laid at one texel per world unit: it must be large enough that a
  // landscape view (about 1400 units across) shows it little more than once.
  EXPECT_GE(AssetManifest::GROUND_DETAIL_SIZE, 1024);
}

TEST(AssetGrids, EffectFramesStayInsideTheirInset) {
  for (std::string_view path : {AssetManifest::VFX_NATURE, AssetManifest::VFX_ARCANE, AssetManifest::BLOOM_BURST}) {
    const AssetEntry& e = *AssetManifest::find(path);
    ASSERT_EQ(e.frame_inset, 5);
    const Picture& pic = picture(path);
    ASSERT_EQ(pic.w, e.width);
    for (int r = 0; r < e.rows; ++r)
      for (int c = 0; c < e.columns; ++c) {
        const PixelRect cell = *AssetManifest::cell_rect(e, c, r);
        const PixelRect frame = *AssetManifest::frame_rect(e, c, r);
        EXPECT_EQ(frame.x, cell.x + 5);
        EXPECT_EQ(frame.w, cell.w - 10);
        // The frame lies within its cell, so equal pixel counts mean that nothing visible is left
        // in the border between them. This also covers the top and bottom, whose coordinates are
        // not compared above.
        EXPECT_EQ(pic.opaque_in(cell), pic.opaque_in(frame)) << path << " cell " << c << "," << r << " bleeds into its inset";
      }
  }
}

TEST(HeroSheets, OverlaysShareTheirHeroSheetSize) {
  int overlays = 0;
  for (int hero = 0; hero < 2; ++hero) {
    const AssetEntry* body = AssetManifest::find(AssetManifest::HERO_SHEETS[static_cast<std::size_t>(hero)]);
    ASSERT_NE(body, nullptr);
    for (const auto& v : AssetManifest::EQUIPMENT_VISUALS) {
      const std::string path = AssetManifest::overlay_path(hero, v.id);
      // An empty path means that this hero has no overlay for the visual, which is allowed. The
      // total after the loop keeps such gaps from growing unnoticed.
      if (path.empty()) continue;
      ++overlays;
      const AssetEntry* e = AssetManifest::find(path);
      ASSERT_NE(e, nullptr) << path;
      EXPECT_EQ(e->width, body->width) << path;
      EXPECT_EQ(e->height, body->height) << path;
      EXPECT_EQ(picture(path).w, body->width) << path;
    }
  }
  EXPECT_EQ(overlays, 17);  // nine for Revorad, eight for Rivuvovu
  EXPECT_EQ(AssetManifest::overlay_path(0, "ranger_bloomcoat"), "assets/revorad-ranger-bloomcoat-overlay-v2.png");
  EXPECT_EQ(AssetManifest::overlay_path(1, "dewstep_boots"), "assets/equipment/rivuvovu/dewstep_boots-overlay-v1.png");
  EXPECT_EQ(AssetManifest::overlay_path(1, "sunstring_bow"), "");
  // Hero kinds other than 0 and 1 give an empty path and must not index past the tables; an
  // unknown visual id does the same.
  EXPECT_EQ(AssetManifest::overlay_path(2, "dewstep_boots"), "");
  EXPECT_EQ(AssetManifest::overlay_path(0, "no_such_visual"), "");
}

// The game shifts frost-frog attack frame f right by FROG_ATTACK_ANCHORS[f] so that the
// frog holds its ground while it spits: the sheet must draw the body that much further
// left. The back of the frog (its leftmost solid pixel; the tongue reaches right) lands
// on the same spot in every attack frame once shifted, within the play of its legs.
TEST(EnemySheets, FrogAttackFramesAreDrawnPerTheirAnchors) {
  const AssetEntry& e = *AssetManifest::find(AssetManifest::FROSTFROG_SHEET);
  const Picture& pic = picture(e.path);
  ASSERT_EQ(pic.w, e.width);
  // Columns are scanned from the left and each one is searched from top to bottom, so the first
  // solid pixel found is the leftmost of the cell. The result is relative to the cell, which makes
  // frames in different columns comparable.
  auto back_of_frog = [&](int column, int row) {
    const PixelRect r = *AssetManifest::cell_rect(e, column, row);
    for (int x = r.x; x < r.x + r.w; ++x)
      for (int y = r.y; y < r.y + r.h; ++y)
        if (pic.alpha(x, y) > 160) return x - r.x;  // solid body, not the soft shadow
    return -1;
  };
  const int standing = back_of_frog(0, 1);
  ASSERT_GE(standing, 0);
  for (int f = 1; f < 6; ++f) {
    // If, for example, the back stands at 60 in frame 0 and the anchor of this frame is 12, the
    // back must be drawn between 48 - 10 = 38 and 48 + 10 = 58. A changed anchor therefore needs
    // the sheet drawn anew, and the other way round.
    const int shifted = back_of_frog(f, 1) + AssetManifest::FROG_ATTACK_ANCHORS[static_cast<std::size_t>(f)];
    EXPECT_NEAR(shifted, standing, 10) << "attack frame " << f;
  }
}

TEST(HeroSheets, FallenPoseLiesLowerThanStanding) {
  for (int hero = 0; hero < 2; ++hero) {
    const AssetEntry& e = *AssetManifest::find(AssetManifest::HERO_SHEETS[static_cast<std::size_t>(hero)]);
    const Picture& pic = picture(e.path);
    ASSERT_EQ(pic.w, e.width);
    const int standing = pic.top_in(*AssetManifest::cell_rect(e, 0, AssetManifest::WALK_ROW));
    // Rows count downwards, so a larger value means a lower top. The fallen pose is the last cell
    // of the attack row; if that cell were empty, the result of -1 would fail the check below.
    const int fallen = pic.top_in(*AssetManifest::cell_rect(e, 5, AssetManifest::ATTACK_ROW));
    EXPECT_GT(fallen, standing + 8) << e.path;
  }
}

TEST(HeroSheets, WalkFramesAreDistinctPoses) {
  for (std::string_view path : AssetManifest::HERO_SHEETS) {
    const AssetEntry& e = *AssetManifest::find(path);
    const Picture& pic = picture(path);
    ASSERT_EQ(pic.w, e.width);
    // Equal frames collapse into one entry of the set. Only the alpha values are kept, so two
    // frames that differ in colour but share an outline count as the same pose.
    std::set<std::vector<std::uint8_t>> seen;
    for (int c = 0; c < 6; ++c) {
      const PixelRect r = *AssetManifest::cell_rect(e, c, AssetManifest::WALK_ROW);
      std::vector<std::uint8_t> alpha;
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) alpha.push_back(pic.alpha(x, y));
      seen.insert(alpha);
    }
    EXPECT_EQ(seen.size(), 6u) << path;
  }
}

TEST(IconAtlases, EveryCellHoldsAGlyph) {
  std::set<std::string_view> ids;
  for (const auto& cell : AssetManifest::icon_cells()) {
    SCOPED_TRACE(std::string(cell.id));
    ids.insert(cell.id);
    const Picture& pic = picture(cell.region.atlas);
    ASSERT_GT(pic.w, 0);
    const PixelRect& r = cell.region.rect;
    // The region must lie inside the picture before its pixels are counted, since the count does
    // not check bounds.
    ASSERT_LE(r.x + r.w, pic.w);
    ASSERT_LE(r.y + r.h, pic.h);
    // At least an eighth of the region must be visible: 8192 pixels for a cell of 256 by 256, and
    // 2048 for a pickup of 128 by 128.
    EXPECT_GT(pic.opaque_in(r), r.w * r.h / 8);
  }
  // 25 ability cells, 12 expanded, 30 passive, 12 gear, 24 expanded gear, 3 pickups.
  EXPECT_EQ(AssetManifest::icon_cells().size(), 25u + 12u + 30u + 12u + 24u + 3u);
}

TEST(IconAtlases, NeighbouringIconsAreDistinct) {
  for (std::string_view atlas : {AssetManifest::ABILITY_ATLAS, AssetManifest::PASSIVE_ATLAS, AssetManifest::GEAR_ATLAS,
                                 AssetManifest::EXPANDED_ABILITY_ATLAS, AssetManifest::EXPANDED_GEAR_ATLAS}) {
    const Picture& pic = picture(atlas);
    std::set<std::vector<std::uint8_t>> seen;
    int cells = 0;
    for (const auto& cell : AssetManifest::icon_cells()) {
      if (cell.region.atlas != atlas) continue;
      ++cells;
      // Compare the centre 128 × 128 of each cell: the glyph, not the shared tile.
      const PixelRect& r = cell.region.rect;
      std::vector<std::uint8_t> px;
      // The offsets 64 and 192 are the middle half of a cell 256 wide. They do not fit the pickup
      // atlas, whose cells are 128 wide and would be read past their right side, and that atlas is
      // not in the list.
      for (int y = r.y + r.h / 2 - 64; y < r.y + r.h / 2 + 64; ++y)
        px.insert(px.end(), pic.rgba.begin() + (y * pic.w + r.x + 64) * 4, pic.rgba.begin() + (y * pic.w + r.x + 192) * 4);
      seen.insert(px);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), cells) << atlas;
  }
}

TEST(IconAtlases, ExpandedGearRowsMeetAtTheirSeams) {
  const Picture& pic = picture(AssetManifest::EXPANDED_GEAR_ATLAS);
  ASSERT_EQ(pic.h, 1024);
  for (int col = 0; col < 6; ++col) {
    // Each column has its own seams, because the icons of one row do not all start at the same
    // height. Four rows have three inner seams, at index 1 to 3.
    const auto& edges = AssetManifest::GEAR_ROW_SEAMS[static_cast<std::size_t>(col)];
    for (int k = 1; k < 4; ++k) {
      const int seam = edges[static_cast<std::size_t>(k)];
      // Each icon's tile stays inside its own row: the rows at a seam are clear across the
      // column, while the tiles on both sides reach close to it.
      const PixelRect at_seam{col * 256 + 40, seam - 2, 176, 4};
      const PixelRect above{col * 256 + 40, seam - 14, 176, 4};
      const PixelRect below{col * 256 + 40, seam + 10, 176, 4};
      // The four rows around the seam must be clear. Each strip is 176 by 4, or 704 pixels, so the
      // limit of 600 below asks for tiles that are nearly solid from 10 rows away on either side.
      EXPECT_EQ(pic.opaque_in(at_seam), 0) << "column " << col << " seam " << seam;
      EXPECT_GT(pic.opaque_in(above), 600) << "column " << col << " seam " << seam;
      EXPECT_GT(pic.opaque_in(below), 600) << "column " << col << " seam " << seam;
    }
  }
}

TEST(IconAtlases, RegionsOfTheLibraryTables) {
  struct Case {
    std::string_view id;
    std::string_view atlas;
    PixelRect rect;
  };
  // Some ids are aliases: basic_shot and revorad_attack share one cell. The expanded gear regions
  // follow the seams of their column, and in the last row the height runs to the bottom of the
  // atlas: 774 + 250 = 1024.
  const Case cases[] = {
      {"basic_shot", AssetManifest::ABILITY_ATLAS, {0, 0, 256, 256}},
      {"revorad_attack", AssetManifest::ABILITY_ATLAS, {0, 0, 256, 256}},
      {"rivuvovu_attack", AssetManifest::ABILITY_ATLAS, {0, 256, 256, 256}},
      {"gold_pickup", AssetManifest::PICKUP_ATLAS, {128, 0, 128, 128}},
      {"vornstep_soles", AssetManifest::EXPANDED_GEAR_ATLAS, {1280, 774, 256, 250}},
      {"dewdrop_focus", AssetManifest::EXPANDED_GEAR_ATLAS, {512, 267, 256, 266}},
      {"locked_slot", AssetManifest::PASSIVE_ATLAS, {1280, 1024, 256, 256}},
      {"starfall_covenant", AssetManifest::EXPANDED_ABILITY_ATLAS, {768, 512, 256, 256}},
      {"whispering_morel", AssetManifest::GEAR_ATLAS, {1280, 256, 256, 256}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id));
    const auto region = AssetManifest::icon_region(c.id);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->atlas, c.atlas);
    EXPECT_EQ(region->rect, c.rect);
    EXPECT_TRUE(AssetManifest::has_icon(c.id));
  }
  // Lookup is by exact case, so "Basic_Shot" is not found although "basic_shot" is.
  for (std::string_view missing : {"friends", "", "Basic_Shot"}) {
    EXPECT_FALSE(AssetManifest::icon_region(missing).has_value()) << missing;
    EXPECT_FALSE(AssetManifest::has_icon(missing)) << missing;
  }
}

// ---------------------------------------------------------------- gear catalogue

struct HeroClass {
  int kind;
  std::string class_id;
};

std::vector<HeroClass> hero_classes() {
  std::vector<HeroClass> out;
  const auto doc = parse_object(read_bytes(fs::path(VG_SOURCE_DIR) / "data/hero_classes.json"));
  if (!doc) return out;
  for (const auto& h : doc->value("heroes", Record::array())) {
    // Each field's type is checked before it is read, and an entry that does not fit is left out.
    // The caller asserts that two heroes remain, so a damaged or unreadable file shows up there.
    if (h.is_object() && h.contains("kind") && h["kind"].is_number_integer() && h.contains("class_id") && h["class_id"].is_string())
      out.push_back({h["kind"].get<int>(), h["class_id"].get<std::string>()});
  }
  return out;
}

TEST(EquipmentOverlays, EveryCatalogueVisualHasItsOverlayFiles) {
  const auto doc = parse_object(read_bytes(fs::path(VG_SOURCE_DIR) / "data/gear_catalog.json"));
  ASSERT_TRUE(doc.has_value());
  ASSERT_TRUE(doc->contains("items") && (*doc)["items"].is_array());
  const auto heroes = hero_classes();
  ASSERT_EQ(heroes.size(), 2u);
  std::set<std::string> visuals_used;
  for (const auto& base : (*doc)["items"]) {
    ASSERT_TRUE(base.is_object());
    const std::string id = base.value("base_id", "");
    // Several bases may share one drawing by naming it here; a base that names none is drawn under
    // its own id.
    const std::string visual = base.value("visual_base", id);
    SCOPED_TRACE(id);
    const EquipmentVisual* v = AssetManifest::equipment_visual(visual);
    ASSERT_NE(v, nullptr) << "no overlay visual " << visual;
    EXPECT_EQ(v->slot, base.value("slot", "")) << "visual of another slot";
    visuals_used.insert(visual);
    // Some hero that may wear the base sees it drawn.
    int drawn = 0;
    for (const auto& h : heroes) {
      const auto classes = base.value("class_ids", Record::array());
      // An empty class list means that any hero may wear the base; otherwise one of its entries
      // must equal the hero's class id.
      bool wearable = classes.empty();
      for (const auto& c : classes) wearable = wearable || (c.is_string() && c.get<std::string>() == h.class_id);
      const std::string path = AssetManifest::overlay_path(h.kind, visual);
      // A wearer without an overlay is accepted as long as another hero that may wear the base has
      // one. Paths of heroes that cannot wear it are not counted, so they cannot hide a gap.
      if (wearable && !path.empty()) {
        ++drawn;
        EXPECT_TRUE(fs::exists(resource(path))) << path;
      }
    }
    EXPECT_GT(drawn, 0) << "no wearer of " << id << " gets an overlay";
  }
  // Each visual collected was found in the table above, so equal counts mean that the catalogue
  // uses the whole table and no drawing is left without gear.
  EXPECT_EQ(visuals_used.size(), AssetManifest::EQUIPMENT_VISUALS.size());
}

// ---------------------------------------------------------------- repeatability

TEST(AssetGenerator, SameBytesOnEveryRun) {
  // The process id keeps test programs that run at the same time out of each other's folder.
  // Clearing it first removes what an earlier run with the same id may have left, so old output
  // cannot pass for new.
  const fs::path out = fs::temp_directory_path() / ("vg_assetgen_" + std::to_string(static_cast<long long>(::getpid())));
  fs::remove_all(out);
  // The paths are quoted because they may contain spaces. Drawing everything would be slow, so the
  // run is limited to a few pictures; a picture added to the list below needs its own --only here.
  const std::string cmd = std::string("\"") + VG_ASSETGEN + "\" --out \"" + out.string() +
                          "\" --only pickups --only frostfrog --only ground-vornheart --only settings-gear";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (std::string_view rel : {AssetManifest::PICKUP_ATLAS, AssetManifest::FROSTFROG_SHEET, AssetManifest::GROUNDS[2],
                               AssetManifest::VECTOR_ICONS[0].png_path}) {
    const std::string fresh = read_bytes(out / std::string(rel));
    // Two unreadable files would both read as empty and compare as equal, so the fresh one is
    // checked first.
    ASSERT_FALSE(fresh.empty()) << rel;
    EXPECT_EQ(fresh, read_bytes(resource(rel))) << rel;
  }
  fs::remove_all(out);
}

}  // namespace
}  // namespace vg
