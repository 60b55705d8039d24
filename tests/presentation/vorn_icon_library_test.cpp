/*
 * Checks that icon ids lead to real pictures. The helpers gather the ids used by the catalogues,
 * load atlas images and count visible pixels. The first test joins them: an id is looked up, its
 * atlas loaded and its cell checked against the atlas size before pixels are counted. The other
 * two tests load no image and compare the lookup with fixed rectangles and with the seams of the
 * expanded gear atlas.
 */
#include "presentation/vorn_icon_library.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "abilities/ability_catalog.h"
#include "abilities/ability_expansion.h"
#include "platform/core/record.h"

namespace vg {
namespace {

// Lets unique_ptr release surfaces through SDL_FreeSurface, since SDL allocates them and they must
// not be passed to delete.
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A generated atlas as straight RGBA bytes.
Surface load_atlas(std::string_view path) {
  const std::string full = std::string(VG_RESOURCE_DIR) + "/" + std::string(path);
  SDL_Surface* raw = IMG_Load(full.c_str());
  if (!raw) return nullptr;
  // The conversion returns a new surface, so `raw` has to be freed separately. RGBA32 names a byte
  // order, which puts alpha at byte 3 of each pixel on any platform, and opaque_pixels relies on
  // that. A failed conversion yields null, just as a failed load does.
  Surface s(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
  SDL_FreeSurface(raw);
  return s;
}

// Opaque pixels inside a rectangle of the atlas.
int opaque_pixels(SDL_Surface* s, const PixelRect& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y) {
    // Rows are `pitch` bytes apart, which can be more than 4 * w. The rectangle is not checked
    // here, so the caller must make sure that it lies inside the surface.
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = r.x; x < r.x + r.w; ++x) n += row[x * 4 + 3] > 32 ? 1 : 0;
  }
  return n;
}

// Every icon id the catalogues use: the upgrade, fusion and expansion ids (their
// `icon` field is the card's glyph, not a picture), the gear bases and the pickups.
std::set<std::string> catalogue_icon_ids() {
  std::set<std::string> ids = {"xp_pickup", "gold_pickup", "heart_pickup", "locked_slot"};
  auto take = [&](const std::vector<Record>& rows) {
    for (const Record& r : rows) {
      if (auto id = get_string(r, "id")) ids.insert(*id);
    }
  };
  take(AbilityCatalog::UPGRADES());
  take(AbilityCatalog::FUSIONS());
  take(AbilityExpansion::UPGRADES());
  for (const auto& id : AbilityCatalog::ACTIVE_IDS()) ids.insert(id);
  std::ifstream in(std::string(VG_SOURCE_DIR) + "/data/gear_catalog.json");
  std::stringstream text;
  text << in.rdbuf();
  const auto gear = parse_object(text.str());
  // This cannot be ASSERT_TRUE, because gtest's fatal assertions need a function that returns
  // void. The `if` below keeps a failed parse from being dereferenced.
  EXPECT_TRUE(gear.has_value());
  if (gear) {
    for (const Record& base : *get_array(*gear, "items")) {
      if (auto id = get_string(base, "base_id")) ids.insert(*id);
    }
  }
  return ids;
}

TEST(IconLibrary, EveryCatalogueIdResolvesToAPaintedCell) {
  const auto ids = catalogue_icon_ids();
  EXPECT_GT(ids.size(), 90u);
  std::map<std::string, Surface> atlases;
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(VornIconLibrary::has_icon(id));
    const auto region = VornIconLibrary::icon_region(id);
    ASSERT_TRUE(region.has_value());
    ASSERT_GT(region->rect.w, 0);
    ASSERT_GT(region->rect.h, 0);
    // A new key starts as a null Surface, so an atlas is decoded on first use and then shared by
    // the later ids that point to it.
    auto& atlas = atlases[std::string(region->atlas)];
    if (!atlas) atlas = load_atlas(region->atlas);
    ASSERT_NE(atlas, nullptr) << region->atlas;
    ASSERT_LE(region->rect.x + region->rect.w, atlas->w);
    ASSERT_LE(region->rect.y + region->rect.h, atlas->h);
    // Something is painted in the cell, not just an empty square.
    EXPECT_GT(opaque_pixels(atlas.get(), region->rect), region->rect.w * region->rect.h / 20);
  }
}

TEST(IconLibrary, LookupTable) {
  struct Case {
    const char* id;
    const char* atlas;
    PixelRect rect;
  };
  const Case cases[] = {
      {"basic_shot", "assets/ability-icons-v1.png", {0, 0, 256, 256}},
      {"revorad_attack", "assets/ability-icons-v1.png", {0, 0, 256, 256}},
      {"vorn_core", "assets/ability-icons-v1.png", {256, 1024, 256, 256}},
      {"gold_pickup", "assets/pickups-v2.png", {128, 0, 128, 128}},  // never the ability-atlas cell
      {"heart_pickup", "assets/pickups-v2.png", {256, 0, 128, 128}},
      {"vornstep_soles", "assets/gear-icons-expanded-v1.png", {1280, 774, 256, 250}},
      {"dewdrop_focus", "assets/gear-icons-expanded-v1.png", {512, 267, 256, 266}},
      {"reedwind_bow", "assets/gear-icons-expanded-v1.png", {0, 0, 256, 277}},
      {"locked_slot", "assets/passive-icons-v1.png", {1280, 1024, 256, 256}},
      {"starfall_covenant", "assets/ability-icons-expanded-v1.png", {768, 512, 256, 256}},
      {"whispering_morel", "assets/gear-icons-v1.png", {1280, 256, 256, 256}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto r = VornIconLibrary::icon_region(c.id);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->atlas, c.atlas);
    EXPECT_EQ(r->rect, c.rect);
  }
  // Ids must match exactly: "Basic_Shot" is not found although "basic_shot" is. A failed lookup
  // gives false, no region and an invalid icon, not an error.
  for (const char* id : {"friends", "", "Basic_Shot"}) {
    EXPECT_FALSE(VornIconLibrary::has_icon(id)) << id;
    EXPECT_FALSE(VornIconLibrary::icon_region(id).has_value()) << id;
    EXPECT_FALSE(VornIconLibrary::get_icon(id).valid()) << id;
  }
}

TEST(IconLibrary, ExpandedGearCellsFollowTheirColumnSeamsAndTileTheAtlas) {
  // Each column's four cells run from the top to the bottom edge without a gap.
  for (int col = 0; col < 6; ++col) {
    // Columns split at different heights, so y adds up the heights of the cells above instead of
    // using a fixed step. Ids are stored row by row, six to a row: row 3, column 5 is index 3 * 6
    // + 5 = 23, and that cell ends its column at 774 + 250 = 1024.
    int y = 0;
    for (int row = 0; row < 4; ++row) {
      const auto& id = AssetManifest::EXPANDED_GEAR_IDS[static_cast<std::size_t>(row * 6 + col)];
      const auto r = VornIconLibrary::icon_region(id);
      ASSERT_TRUE(r.has_value()) << id;
      EXPECT_EQ(r->rect.x, col * 256) << id;
      EXPECT_EQ(r->rect.y, y) << id;
      y += r->rect.h;
    }
    EXPECT_EQ(y, 1024) << "column " << col;
  }
}

}  // namespace
}  // namespace vg
