#pragma once
// A hero's shot drawn from one row of the projectile sheet (4 columns by 2 rows):
// row 0 is Revorad's arrow, row 1 Rivuvovu's spore; the columns are its frames.
#include <vector>

#include "presentation/sheet_sprite.h"

namespace vg {

class ProjectileAnimationSprite : public SheetSprite {
 public:
  static constexpr int FRAMES = 4;
  static constexpr float DEFAULT_HEIGHT = 72.0f;
  // One animation frame lasts this long.
  static constexpr float FRAME_SECONDS = 0.075f;

  explicit ProjectileAnimationSprite(std::string name = "ProjectileSprite") : SheetSprite(std::move(name)) {}

  void configure(int projectile_kind, float display_cell_height = DEFAULT_HEIGHT);
  void set_frame_index(int frame);

  int kind() const { return kind_; }
  int frame() const { return frame_; }
  const std::vector<Rect2>& frames() const { return frames_; }

  // The four frames of a row, with edges floor(i × size / count) so they tile the sheet.
  static std::vector<Rect2> row_frames(Vec2 sheet_size, int row);

 private:
  int kind_ = 0;
  int frame_ = -1;
  std::vector<Rect2> frames_;
};

}  // namespace vg
