#pragma once
// An enemy drawn from the sheet of its kind: a six-step walk cycle and a six-step
// attack cycle mapped onto that sheet's grid. The frost frog's attack frames are
// shifted to the right so that its leap stays anchored (the sheet draws the body that
// much further left); a left-facing frog is mirrored with its shift, so it stays
// anchored too instead of lurching backwards.
//
//   kind 0 frost frog   6 × 2   walk row 0, attack row 1 (shifted)
//   kind 1 beetle       6 × 2   walk and attack both row 1
//   kind 2 lantern moth 3 × 2   frame f at column f mod 3, row f div 3, walking and attacking
// Any other kind is drawn like the beetle.
#include <array>

#include "presentation/sheet_sprite.h"

namespace vg {

class EnemyAnimationSprite : public SheetSprite {
 public:
  static constexpr int FRAMES = 6;
  static constexpr float DEFAULT_HEIGHT = 96.0f;

  explicit EnemyAnimationSprite(std::string name = "EnemySprite") : SheetSprite(std::move(name)) {
    flip_mirrors_offset = true;
  }

  void configure(int enemy_kind, float display_cell_height = DEFAULT_HEIGHT);
  void set_frame_index(int frame) { change_frame(frame, false); }
  void set_attack_frame(int frame) { change_frame(frame, true); }
  // One tick of the enemy actor: an attack frame of -1 means walking.
  void show_pose(int walk_frame, int attack_frame, bool facing_left) {
    if (attack_frame >= 0) set_attack_frame(attack_frame);
    else set_frame_index(walk_frame);
    flip_h = facing_left;
  }

  int kind() const { return kind_; }
  bool configured() const { return columns_ > 0; }
  int frame() const { return frame_; }
  bool attacking() const { return attacking_; }
  int column() const { return column_; }
  int row() const { return row_; }
  std::array<int, 2> grid() const { return {columns_, 2}; }
  Vec2 cell_size() const { return cell_; }
  // Times the drawn position was told to jump instead of gliding.
  int interpolation_resets() const { return interpolation_resets_; }
  void reset_interpolation() { ++interpolation_resets_; }

  // The cell (column, row) a frame of this kind shows.
  static std::array<int, 2> cell_for(int kind, int frame, bool attacking);
  // The drawing offset of a frame, in sheet pixels.
  static Vec2 anchor_for(int kind, int frame, bool attacking);

 private:
  void change_frame(int frame, bool attacking);

  int kind_ = 1;
  int columns_ = 0;
  Vec2 sheet_size_;
  Vec2 cell_;
  int frame_ = -1;
  bool attacking_ = false;
  int column_ = 0;
  int row_ = 0;
  int interpolation_resets_ = 0;
};

}  // namespace vg
