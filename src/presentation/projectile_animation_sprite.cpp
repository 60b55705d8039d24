/*
 * Cuts the projectile sheet into the frames of one row and shows one frame at a time. configure
 * must run first, since set_frame_index does nothing while the frame list is empty.
 */
#include "presentation/projectile_animation_sprite.h"

#include <algorithm>
#include <cmath>

#include "presentation/asset_manifest.h"
#include "presentation/sprite_textures.h"

namespace vg {

std::vector<Rect2> ProjectileAnimationSprite::row_frames(Vec2 sheet_size, int row) {
  std::vector<Rect2> out;
  const long long w = static_cast<long long>(sheet_size.x);
  const long long h = static_cast<long long>(sheet_size.y);
  if (w < FRAMES || h < 2) return out;
  const long long k = std::clamp(row, 0, 1);
  const long long y0 = k * h / 2, y1 = (k + 1) * h / 2;
  for (long long i = 0; i < FRAMES; ++i) {
    // Shared integer edges leave neither gap nor overlap: a sheet 10 wide is cut at 0, 2, 5, 7 and
    // 10.
    const long long x0 = i * w / FRAMES, x1 = (i + 1) * w / FRAMES;
    out.push_back(Rect2(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                        static_cast<float>(y1 - y0)));
  }
  return out;
}

void ProjectileAnimationSprite::configure(int projectile_kind, float display_cell_height) {
  hide();
  kind_ = std::clamp(projectile_kind, 0, 1);
  set_sheet(std::string(AssetManifest::PROJECTILE_SHEET));
  const Vec2 size = SpriteTextures::sheet_size(AssetManifest::PROJECTILE_SHEET);
  frames_ = row_frames(size, kind_);
  if (!frames_.empty() && is_finite(display_cell_height) && display_cell_height > 0.0f) {
    const float s = display_cell_height / (size.y / 2.0f);
    scale = {s, s};
  }
  // Forgetting the old frame makes the next call set the region even when frame 0 was already
  // showing.
  frame_ = -1;
  set_frame_index(0);
  show();
}

void ProjectileAnimationSprite::set_frame_index(int frame) {
  if (frames_.empty()) return;
  // The second remainder brings negative indices into range: -1 becomes 3, and 5 becomes 1.
  const int f = ((frame % FRAMES) + FRAMES) % FRAMES;
  if (f == frame_) return;
  frame_ = f;
  set_region(frames_[static_cast<std::size_t>(f)]);
}

}  // namespace vg
