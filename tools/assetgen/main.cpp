// vg_assetgen: draws every picture of the game's resources.
//   vg_assetgen --out <resource folder>           write every asset under <folder>/assets
//   vg_assetgen --contact-sheet <file.png>        one labelled overview of all pictures
//   vg_assetgen --preview <file.png>              mock battles at game scale, one per ground
//   vg_assetgen --only <substring> ...            restrict to paths containing the text
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "art.h"
#include "presentation/asset_manifest.h"

namespace fs = std::filesystem;
using namespace vg;
using namespace vg::art;

namespace {

// Failures are printed and returned as false, so main can go on with the remaining pictures and
// fold the result into its exit status.
bool save_png(const Image& img, const fs::path& path) {
  // SDL does not copy these pixels: the surface points into the vector, so bytes must stay alive
  // and unresized until SDL_FreeSurface, which leaves the buffer itself to the vector. The row
  // pitch is img.w * 4 because each pixel is four packed bytes.
  std::vector<std::uint8_t> bytes = img.rgba8();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), img.w, img.h, 32, img.w * 4, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) {
    std::fprintf(stderr, "vg_assetgen: cannot make a surface for %s: %s\n", path.c_str(), SDL_GetError());
    return false;
  }
  // The error_code overload keeps a failed folder creation from throwing. The code is not read
  // here; a folder that really is absent shows up as the IMG_SavePNG error below.
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) std::fprintf(stderr, "vg_assetgen: cannot write %s: %s\n", path.c_str(), IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

// Inverts AssetManifest::overlay_path by building the path for each hero and visual id until one
// equals the given path. It returns the id and sets hero, or returns an empty view with hero at -1
// when nothing matches.
std::string_view visual_of_overlay(std::string_view path, int& hero) {
  // Tested ahead of the table search, so this path gives hero 0 and this id whatever the table
  // holds.
  if (path == AssetManifest::BLOOMCOAT_OVERLAY) {
    hero = 0;
    return "ranger_bloomcoat";
  }
  for (int h = 0; h < 2; ++h) {
    for (const auto& v : AssetManifest::EQUIPMENT_VISUALS) {
      if (AssetManifest::overlay_path(h, v.id) == path) {
        hero = h;
        return v.id;
      }
    }
  }
  hero = -1;
  return {};
}

// Picks the drawing function by comparing the manifest path, except for overlays, which are
// recognised by group and then resolved to a hero and a visual. A path that matches nothing gets
// an undrawn image of the manifest's size, which therefore passes the size check in main.
Image render(const AssetEntry& e) {
  using A = AssetManifest;
  const std::string_view p = e.path;
  if (p == A::HERO_SHEETS[0]) return hero_sheet(0, {});
  if (p == A::HERO_SHEETS[1]) return hero_sheet(1, {});
  if (e.group == AssetGroup::equipment_overlay) {
    int hero = 0;
    const std::string_view visual = visual_of_overlay(p, hero);
    return hero_sheet(hero, visual);
  }
  if (p == A::FROSTFROG_SHEET) return frostfrog_sheet();
  if (p == A::ENEMY_SHEET) return beetle_sheet();
  if (p == A::MOTH_SHEET) return moth_sheet();
  if (p == A::PROJECTILE_SHEET) return projectile_sheet();
  if (p == A::ABILITY_ATLAS) return ability_atlas();
  if (p == A::EXPANDED_ABILITY_ATLAS) return expanded_ability_atlas();
  if (p == A::PASSIVE_ATLAS) return passive_atlas();
  if (p == A::GEAR_ATLAS) return gear_atlas();
  if (p == A::EXPANDED_GEAR_ATLAS) return expanded_gear_atlas();
  if (p == A::PICKUP_ATLAS) return pickup_atlas();
  if (p == A::VFX_NATURE) return vfx_sheet(false);
  if (p == A::VFX_ARCANE) return vfx_sheet(true);
  if (p == A::BLOOM_BURST) return bloom_burst_sheet();
  if (p == A::GARDEN_PROPS) return garden_props();
  if (p == A::LANDMARKS) return landmarks();
  for (int i = 0; i < 3; ++i)
    if (p == A::GROUNDS[static_cast<std::size_t>(i)]) return ground(i);
  for (int i = 0; i < 3; ++i)
    if (p == A::GROUND_DETAILS[static_cast<std::size_t>(i)]) return ground_detail(i);
  if (p == A::CAMP_PICTURE) return camp_picture();
  if (p == A::COURTYARD) return courtyard();
  if (p == A::APP_ICON) return app_icon();
  // Unlike the other drawing calls, this one is handed the width from the manifest entry.
  for (int i = 0; i < 3; ++i)
    if (p == A::VECTOR_ICONS[static_cast<std::size_t>(i)].png_path) return ui_icon(i, e.width);
  return Image(e.width, e.height);
}

// Every picture in a labelled grid over a dark backdrop; large pictures are scaled down.
Image contact_sheet(const std::vector<std::pair<std::string, Image>>& pics) {
  const int tile_w = 620, tile_h = 360, cols = 5, label_h = 22;
  // Rounds up so that a part-filled last row still gets space: 10 pictures give 14 / 5 = 2 rows,
  // 11 give 15 / 5 = 3.
  const int rows = static_cast<int>((pics.size() + cols - 1) / cols);
  Image out(cols * tile_w, rows * (tile_h + label_h));
  out.fill_all([](float x, float y) {
    // Squares of 16 pixels: at (20, 5) the sum is 1 + 0, odd, so the lighter colour; at (20, 20)
    // it is 1 + 1, even, so the darker one.
    const bool check = (static_cast<int>(x) / 16 + static_cast<int>(y) / 16) % 2 == 0;
    return check ? hex(0x2a3640) : hex(0x34424d);
  });
  for (std::size_t i = 0; i < pics.size(); ++i) {
    const int cx = static_cast<int>(i % cols) * tile_w;
    const int cy = static_cast<int>(i / cols) * (tile_h + label_h);
    const Image& img = pics[i].second;
    // The tighter of the two fits wins, and the 1.0 cap keeps small pictures at their own size.
    // The 8 pixels leave a margin of 4 on each side. A 1224x352 picture gives min(1, 0.5, 1) = 0.5
    // and is drawn at 612x176.
    const float s = std::min({1.0f, static_cast<float>(tile_w - 8) / static_cast<float>(img.w),
                              static_cast<float>(tile_h - 8) / static_cast<float>(img.h)});
    // Truncation could turn a very thin picture into size zero: 4000x2 scales by 0.153, and its
    // height of 0.3 would become 0.
    const int nw = std::max(1, static_cast<int>(static_cast<float>(img.w) * s));
    const int nh = std::max(1, static_cast<int>(static_cast<float>(img.h) * s));
    out.draw(img.scaled(nw, nh), cx + 4, cy + 4);
    std::string label = pics[i].first;
    // 7 is the length of "assets/"; the prefix is dropped only when the path starts with it.
    if (label.rfind("assets/", 0) == 0) label = label.substr(7);
    draw_label(out, cx + 6, cy + tile_h + 4, label, hex(0xfff8e7), 2);
  }
  return out;
}

// A mock battle at game scale, to judge readability: ground, props, both heroes, the three
// enemies (one elite), shots, pickups and an effect.
Image preview(int chapter_ground) {
  Image out(1280, 720);
  // The ground as the game lays it: the colour picture stretched over the arena (about
  // 3.3 units a texel), the detail tile over it at one texel a unit.
  const Image ground_img = ground(chapter_ground);
  const float stretch = 2200.0f / static_cast<float>(ground_img.w);
  // The two extra texels make up for the truncation, so the stretched picture still reaches the
  // right and bottom edges. With a ground 550 wide, stretch is 4, the crop is 322x182 and the
  // result 1288x728, enough for 1280x720.
  out.draw(ground_img.crop(0, 0, static_cast<int>(1280 / stretch) + 2, static_cast<int>(720 / stretch) + 2)
               .scaled(static_cast<int>((1280 / stretch + 2) * stretch), static_cast<int>((720 / stretch + 2) * stretch)),
           0, 0);
  const Image detail = ground_detail(chapter_ground);
  // The steps are the tile's own size, so both must be above zero for the loops to end.
  for (int y = 0; y < out.h; y += detail.h)
    for (int x = 0; x < out.w; x += detail.w) out.draw(detail, x, y);
  // Cuts one frame out of a sheet. The grid size comes first, then the zero-based column and row;
  // cell sizes are whole-number divisions of the sheet.
  auto cell = [](const Image& sheet, int cols, int rows, int c, int r) {
    const int cw = sheet.w / cols, ch = sheet.h / rows;
    return sheet.crop(c * cw, r * ch, cw, ch);
  };
  // Draws img centred on (cx, cy), scaled so that the whole cell, not just the figure in it, is
  // height pixels tall, with the width in proportion. A 100x200 cell at height 50 becomes 25x50,
  // and with cx 110 its left edge lands at 97.
  auto put = [&](const Image& img, float height, float cx, float cy, bool flip = false) {
    const float s = height / static_cast<float>(img.h);
    Image sc = img.scaled(std::max(1, static_cast<int>(static_cast<float>(img.w) * s)), std::max(1, static_cast<int>(height)));
    // Mirrors left to right into a second image, since writing in place would overwrite pixels
    // still to be read. In a row 25 wide, column 0 takes column 24; the four channels of each
    // pixel keep their order.
    if (flip) {
      Image f(sc.w, sc.h);
      for (int y = 0; y < sc.h; ++y)
        for (int x = 0; x < sc.w; ++x)
          for (int k = 0; k < 4; ++k)
            f.px[static_cast<std::size_t>((y * sc.w + x) * 4 + k)] = sc.px[static_cast<std::size_t>((y * sc.w + (sc.w - 1 - x)) * 4 + k)];
      sc = f;
    }
    out.draw(sc, static_cast<int>(cx - static_cast<float>(sc.w) / 2), static_cast<int>(cy - static_cast<float>(sc.h) / 2));
  };
  const Image props = garden_props();
  // The index runs along the rows of the 3x2 sheet, and odd ones sit 20 lower. For i = 4 this is
  // column 1, row 1, drawn at (950, 90).
  for (int i = 0; i < 6; ++i) put(cell(props, 3, 2, i % 3, i / 3), 230, 110.0f + 210.0f * static_cast<float>(i), 90.0f + (i % 2) * 20.0f);
  const Image rev = hero_sheet(0, {});
  const Image riv = hero_sheet(1, {});
  const Image coat = hero_sheet(0, "ranger_bloomcoat");
  const Image hood = hero_sheet(0, "dawnleaf_hood");
  const Image staff = hero_sheet(1, "mycelial_staff");
  const Image cowl = hero_sheet(1, "mooncap_cowl");
  for (int f = 0; f < 6; ++f) {
    const float x = 120.0f + 90.0f * static_cast<float>(f);
    // Each garment layer uses the same cell, height and centre as the body beneath it; changing
    // one alone would pull the layers apart. The body has to come first because later draws cover
    // earlier ones.
    put(cell(rev, 6, 2, f, 1), 126, x, 330);
    put(cell(coat, 6, 2, f, 1), 126, x, 330);
    put(cell(hood, 6, 2, f, 1), 126, x, 330);
    put(cell(riv, 6, 2, f, 0), 126, x, 460);
    put(cell(staff, 6, 2, f, 0), 126, x, 460);
    put(cell(cowl, 6, 2, f, 0), 126, x, 460);
  }
  const Image frog = frostfrog_sheet(), beetle = beetle_sheet(), moth = moth_sheet();
  // The moth sheet is only three columns wide, so f = 3 wraps to column 0 of the second row, while
  // the other two sheets keep the column and vary or fix the row.
  for (int f = 0; f < 4; ++f) {
    put(cell(frog, 6, 2, f, f % 2), 76, 720.0f + 70.0f * static_cast<float>(f), 300, true);
    put(cell(beetle, 6, 2, f, 1), 70, 720.0f + 70.0f * static_cast<float>(f), 400, true);
    put(cell(moth, 3, 2, f % 3, f / 3), 70, 720.0f + 70.0f * static_cast<float>(f), 490);
  }
  // One larger copy of each enemy, 112 tall against 70 or 76, placed to the right of the last
  // small one at x = 930.
  put(cell(beetle, 6, 2, 2, 1), 112, 1080, 400, true);
  put(cell(frog, 6, 2, 3, 1), 112, 1080, 290, true);
  put(cell(moth, 3, 2, 1, 0), 112, 1080, 510);
  const Image proj = projectile_sheet();
  put(cell(proj, 4, 2, 0, 0), 36, 660, 330);
  put(cell(proj, 4, 2, 1, 1), 40, 660, 460);
  const Image pick = pickup_atlas();
  for (int k = 0; k < 3; ++k) put(cell(pick, 3, 1, k, 0), 28, 400.0f + 40.0f * static_cast<float>(k), 620);
  const Image vfx = vfx_sheet(true);
  put(cell(vfx, 4, 4, 1, 3), 100, 900, 640);
  const Image bloom = bloom_burst_sheet();
  put(cell(bloom, 6, 2, 3, 0), 100, 1100, 640);
  return out;
}

// Both heroes fully dressed, layers stacked by depth as the game does.
Image dressed() {
  // The outer index is the hero, and each inner list is in drawing order, so a later entry covers
  // an earlier one where they overlap.
  const std::array<std::array<std::string_view, 6>, 2> outfits = {{
      {"mossroot_treads", "ranger_bloomcoat", "brightfletch_grips", "amberfire_locket", "dawnleaf_hood", "sunstring_bow"},
      {"dewstep_boots", "elderbark_mantle", "sporeweave_wraps", "whispering_morel", "mooncap_cowl", "mycelial_staff"},
  }};
  const int cell = AssetManifest::HERO_CELL;
  Image out(cell * 6, cell * 4);
  out.fill_all([](float, float) { return hex(0x5a8a50); });
  for (int hero = 0; hero < 2; ++hero) {
    Image sheet = hero_sheet(hero, {});
    // Whole sheets are overlaid at the origin, which dresses all frames at once and relies on
    // every overlay sharing the body sheet's cell layout. Each hero fills two rows of cells, so
    // the second starts at cell * 2.
    for (auto v : outfits[static_cast<std::size_t>(hero)]) sheet.draw(hero_sheet(hero, v), 0, 0);
    out.draw(sheet, 0, hero * cell * 2);
  }
  return out;
}

}  // namespace

// Status 2 means the arguments were malformed or asked for nothing; otherwise the status is 0 or
// 1, taken from ok.
int main(int argc, char** argv) {
  std::string out_dir;
  std::string contact;
  std::vector<std::string> only;
  std::string preview_path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A flag that comes last without its value fails the i + 1 test and ends in the usage message.
    // Each --only takes one text, so several texts need the flag repeated.
    if (a == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (a == "--contact-sheet" && i + 1 < argc) {
      contact = argv[++i];
    } else if (a == "--preview" && i + 1 < argc) {
      preview_path = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      only.push_back(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: vg_assetgen [--out <resource folder>] [--contact-sheet <file.png>] [--preview <file.png>] [--only <text>]\n");
      return 2;
    }
  }
  if (!preview_path.empty()) {
    bool ok = true;
    for (int g = 0; g < 3; ++g) {
      std::string p = preview_path;
      const auto dot = p.rfind('.');
      // The number goes before the extension, so shot.png becomes shot-0.png; a name without a dot
      // gets it at the end.
      p.insert(dot == std::string::npos ? p.size() : dot, "-" + std::to_string(g));
      // The save stands first in the && so that it still runs after an earlier one has failed.
      ok = save_png(preview(g), p) && ok;
    }
    std::string p = preview_path;
    const auto dot = p.rfind('.');
    p.insert(dot == std::string::npos ? p.size() : dot, "-dressed");
    ok = save_png(dressed(), p) && ok;
    if (out_dir.empty() && contact.empty()) return ok ? 0 : 1;
  }
  if (out_dir.empty() && contact.empty()) {
    std::fprintf(stderr, "vg_assetgen: nothing to do (give --out or --contact-sheet)\n");
    return 2;
  }
  SDL_SetMainReady();
  bool ok = true;
  std::vector<std::pair<std::string, Image>> pics;
  for (const AssetEntry& e : AssetManifest::entries()) {
    // An empty list lets everything through; otherwise one matching text is enough. The test comes
    // before render, so skipped pictures are not drawn at all.
    if (!only.empty() && std::none_of(only.begin(), only.end(), [&](const std::string& o) {
          return std::string_view(e.path).find(o) != std::string_view::npos;
        }))
      continue;
    Image img = render(e);
    // A size mismatch makes the run fail, but the picture is still written and can be looked at.
    if (img.w != e.width || img.h != e.height) {
      std::fprintf(stderr, "vg_assetgen: %.*s drawn at %dx%d, manifest says %dx%d\n", static_cast<int>(e.path.size()),
                   e.path.data(), img.w, img.h, e.width, e.height);
      ok = false;
    }
    if (!out_dir.empty()) ok = save_png(img, fs::path(out_dir) / std::string(e.path)) && ok;
    // Must stay after the save, because the move leaves img without usable contents.
    if (!contact.empty()) pics.emplace_back(std::string(e.path), std::move(img));
  }
  // The SVG files are not manifest entries in their own right, so the --only filter cannot select
  // them and they are written only on an unrestricted run. The index pairs each svg_path with the
  // same icon number that render uses for its PNG.
  if (!out_dir.empty() && only.empty()) {
    for (std::size_t i = 0; i < AssetManifest::VECTOR_ICONS.size(); ++i) {
      const fs::path svg = fs::path(out_dir) / std::string(AssetManifest::VECTOR_ICONS[i].svg_path);
      std::error_code ec;
      fs::create_directories(svg.parent_path(), ec);
      std::ofstream f(svg, std::ios::binary | std::ios::trunc);
      f << ui_icon_svg(static_cast<int>(i));
      // A file that could not be opened also leaves the stream in a failed state, so this one test
      // covers it too.
      ok = static_cast<bool>(f) && ok;
    }
  }
  if (!contact.empty()) ok = save_png(contact_sheet(pics), contact) && ok;
  return ok ? 0 : 1;
}
