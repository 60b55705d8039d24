#pragma once
// Entry points of the art generator: one drawing per manifest picture.
#include <string>
#include <string_view>

#include "presentation/asset_manifest.h"
#include "raster.h"

namespace vg::art {

// Hero sheets and overlays: hero 0 Revorad, 1 Rivuvovu; an empty visual draws the body.
Image hero_sheet(int hero, std::string_view visual);

Image frostfrog_sheet();
Image beetle_sheet();
Image moth_sheet();
Image projectile_sheet();

Image ability_atlas();
Image expanded_ability_atlas();
Image passive_atlas();
Image gear_atlas();
Image expanded_gear_atlas();
Image pickup_atlas();

Image vfx_sheet(bool arcane);
Image bloom_burst_sheet();
Image garden_props();
Image landmarks();
Image ground(int index);
Image ground_detail(int index);
Image camp_picture();
Image courtyard();
Image app_icon();
// UI vector icons: the picture and its SVG text, by index of VECTOR_ICONS.
Image ui_icon(int index, int size);
std::string ui_icon_svg(int index);

// Labels for the contact sheet: a tiny bitmap font.
void draw_label(Image& img, int x, int y, std::string_view text, Rgba colour, int scale);

}  // namespace vg::art
