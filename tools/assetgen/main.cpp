// vg_assetgen: draws every picture of the game's resources.
//   vg_assetgen --out <resource folder>           write every asset under <folder>/assets
//   vg_assetgen --contact-sheet <file.png>        one labelled overview of all pictures
//   vg_assetgen --only <substring> ...            restrict to paths containing the text
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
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

bool save_png(const Image& img, const fs::path& path) {
  std::vector<std::uint8_t> bytes = img.rgba8();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), img.w, img.h, 32, img.w * 4, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) {
    std::fprintf(stderr, "vg_assetgen: cannot make a surface for %s: %s\n", path.c_str(), SDL_GetError());
    return false;
  }
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) std::fprintf(stderr, "vg_assetgen: cannot write %s: %s\n", path.c_str(), IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

std::string_view visual_of_overlay(std::string_view path, int& hero) {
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
  for (int i = 0; i < 3; ++i)
    if (p == A::GROUNDS[static_cast<std::size_t>(i)]) return ground(i);
  if (p == A::CAMP_PICTURE) return camp_picture();
  if (p == A::COURTYARD) return courtyard();
  if (p == A::APP_ICON) return app_icon();
  for (int i = 0; i < 3; ++i)
    if (p == A::VECTOR_ICONS[static_cast<std::size_t>(i)].png_path) return ui_icon(i, e.width);
  return Image(e.width, e.height);
}

// Every picture in a labelled grid over a dark backdrop; large pictures are scaled down.
Image contact_sheet(const std::vector<std::pair<std::string, Image>>& pics) {
  const int tile_w = 620, tile_h = 360, cols = 5, label_h = 22;
  const int rows = static_cast<int>((pics.size() + cols - 1) / cols);
  Image out(cols * tile_w, rows * (tile_h + label_h));
  out.fill_all([](float x, float y) {
    const bool check = (static_cast<int>(x) / 16 + static_cast<int>(y) / 16) % 2 == 0;
    return check ? hex(0x2a3640) : hex(0x34424d);
  });
  for (std::size_t i = 0; i < pics.size(); ++i) {
    const int cx = static_cast<int>(i % cols) * tile_w;
    const int cy = static_cast<int>(i / cols) * (tile_h + label_h);
    const Image& img = pics[i].second;
    const float s = std::min({1.0f, static_cast<float>(tile_w - 8) / static_cast<float>(img.w),
                              static_cast<float>(tile_h - 8) / static_cast<float>(img.h)});
    const int nw = std::max(1, static_cast<int>(static_cast<float>(img.w) * s));
    const int nh = std::max(1, static_cast<int>(static_cast<float>(img.h) * s));
    out.draw(img.scaled(nw, nh), cx + 4, cy + 4);
    std::string label = pics[i].first;
    if (label.rfind("assets/", 0) == 0) label = label.substr(7);
    draw_label(out, cx + 6, cy + tile_h + 4, label, hex(0xfff8e7), 2);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir;
  std::string contact;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (a == "--contact-sheet" && i + 1 < argc) {
      contact = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      only.push_back(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: vg_assetgen [--out <resource folder>] [--contact-sheet <file.png>] [--only <text>]\n");
      return 2;
    }
  }
  if (out_dir.empty() && contact.empty()) {
    std::fprintf(stderr, "vg_assetgen: nothing to do (give --out or --contact-sheet)\n");
    return 2;
  }
  SDL_SetMainReady();
  bool ok = true;
  std::vector<std::pair<std::string, Image>> pics;
  for (const AssetEntry& e : AssetManifest::entries()) {
    if (!only.empty() && std::none_of(only.begin(), only.end(), [&](const std::string& o) {
          return std::string_view(e.path).find(o) != std::string_view::npos;
        }))
      continue;
    Image img = render(e);
    if (img.w != e.width || img.h != e.height) {
      std::fprintf(stderr, "vg_assetgen: %.*s drawn at %dx%d, manifest says %dx%d\n", static_cast<int>(e.path.size()),
                   e.path.data(), img.w, img.h, e.width, e.height);
      ok = false;
    }
    if (!out_dir.empty()) ok = save_png(img, fs::path(out_dir) / std::string(e.path)) && ok;
    if (!contact.empty()) pics.emplace_back(std::string(e.path), std::move(img));
  }
  if (!out_dir.empty() && only.empty()) {
    for (std::size_t i = 0; i < AssetManifest::VECTOR_ICONS.size(); ++i) {
      const fs::path svg = fs::path(out_dir) / std::string(AssetManifest::VECTOR_ICONS[i].svg_path);
      std::error_code ec;
      fs::create_directories(svg.parent_path(), ec);
      std::ofstream f(svg, std::ios::binary | std::ios::trunc);
      f << ui_icon_svg(static_cast<int>(i));
      ok = static_cast<bool>(f) && ok;
    }
  }
  if (!contact.empty()) ok = save_png(contact_sheet(pics), contact) && ok;
  return ok ? 0 : 1;
}
