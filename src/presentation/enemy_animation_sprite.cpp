/*
 * Picks the sheet and grid for an enemy kind, then turns frame requests into a region of that
 * sheet and a drawing offset. Configuring measures the sheet and sets the scale; later frame
 * changes rely on that size and column count, and do nothing while the column count is zero.
 */
#include "presentation/enemy_animation_sprite.h"

#include <cmath>

#include "presentation/asset_manifest.h"
#include "presentation/sprite_textures.h"

namespace vg {

namespace {
// The second remainder handles negative frames: -1 % 6 is -1 in C++, which becomes 5 here.
int wrap6(int f) { return ((f % 6) + 6) % 6; }
}  // namespace

std::array<int, 2> EnemyAnimationSprite::cell_for(int kind, int frame, bool attacking) {
  const int f = wrap6(frame);
  // Frame 4 gives column 1, row 1.
  if (kind == 2) return {f % 3, f / 3};
  if (kind == 0) return {f, attacking ? 1 : 0};
  return {f, 1};
}

Vec2 EnemyAnimationSprite::anchor_for(int kind, int frame, bool attacking) {
  if (kind != 0 || !attacking) return {};
  return {static_cast<float>(AssetManifest::FROG_ATTACK_ANCHORS[static_cast<std::size_t>(wrap6(frame))]), 0.0f};
}

void EnemyAnimationSprite::configure(int enemy_kind, float display_cell_height) {
  hide();
  kind_ = enemy_kind;
  std::string_view sheet = AssetManifest::ENEMY_SHEET;
  columns_ = 6;
  if (enemy_kind == 0) {
    sheet = AssetManifest::FROSTFROG_SHEET;
  } else if (enemy_kind == 2) {
    sheet = AssetManifest::MOTH_SHEET;
    columns_ = 3;
  }
  set_sheet(std::string(sheet));
  sheet_size_ = SpriteTextures::sheet_size(sheet);
  if (!(sheet_size_.x > 0.0f && sheet_size_.y > 0.0f)) {
    columns_ = 0;  // no sheet: frame requests do nothing
    set_region(std::nullopt);
    show();
    return;
  }
  cell_ = {sheet_size_.x / static_cast<float>(columns_), sheet_size_.y / 2.0f};
  if (is_finite(display_cell_height) && display_cell_height > 0.0f) {
    // One sheet cell ends up display_cell_height units tall, with its proportions kept; an invalid
    // height leaves the scale alone.
    const float s = display_cell_height / cell_.y;
    scale = {s, s};
  }
  // No wrapped frame equals -1, so the call below cannot take its early return and the new sheet
  // gets its region and offset.
  frame_ = -1;
  change_frame(0, false);
  if (is_inside_tree()) reset_interpolation();
  show();
}

void EnemyAnimationSprite::change_frame(int frame, bool attacking) {
  if (columns_ <= 0) return;
  const int f = wrap6(frame);
  if (f == frame_ && attacking == attacking_) return;
  frame_ = f;
  attacking_ = attacking;
  const auto cell = cell_for(kind_, f, attacking);
  column_ = cell[0];
  row_ = cell[1];
  // Cell edges tile the sheet exactly.
  const float x0 = std::floor(static_cast<float>(column_) * sheet_size_.x / static_cast<float>(columns_));
  // The right edge uses the same formula as the next column's left edge, so rounding leaves no gap
  // or overlap. A sheet 100 wide in 6 columns gives 0 to 16, then 16 to 33.
  const float x1 = std::floor(static_cast<float>(column_ + 1) * sheet_size_.x / static_cast<float>(columns_));
  const float y0 = std::floor(static_cast<float>(row_) * sheet_size_.y / 2.0f);
  const float y1 = std::floor(static_cast<float>(row_ + 1) * sheet_size_.y / 2.0f);
  set_region(Rect2(x0, y0, x1 - x0, y1 - y0));
  offset = anchor_for(kind_, f, attacking);
}

}  // namespace vg
