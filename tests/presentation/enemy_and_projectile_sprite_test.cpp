#include <gtest/gtest.h>

#include "presentation/enemy_animation_sprite.h"
#include "presentation/projectile_animation_sprite.h"

namespace vg {
namespace {

TEST(EnemySprite, FramesMapOntoEachKindsSheet) {
  struct Case {
    int kind;
    int frame;
    bool attack;
    int column, row;
    float shift;  // sheet pixels to the right
    const char* sheet;
  };
  const Case cases[] = {
      {0, 3, false, 3, 0, 0, "assets/frostfrog-animations-v1.png"},
      {0, 3, true, 3, 1, 48, "assets/frostfrog-animations-v1.png"},
      {0, 1, true, 1, 1, 2, "assets/frostfrog-animations-v1.png"},
      {0, 4, true, 4, 1, 21, "assets/frostfrog-animations-v1.png"},
      {1, 0, false, 0, 1, 0, "assets/enemy-walk-animations-v2.png"},  // the beetle walks on row 1
      {1, 5, true, 5, 1, 0, "assets/enemy-walk-animations-v2.png"},
      {2, 4, false, 1, 1, 0, "assets/lantern-moth-v1.png"},
      {2, 2, true, 2, 0, 0, "assets/lantern-moth-v1.png"},
      {7, 2, false, 2, 1, 0, "assets/enemy-walk-animations-v2.png"},  // unknown kinds look like beetles
  };
  for (const Case& c : cases) {
    EnemyAnimationSprite s;
    s.configure(c.kind, 70.0f);
    if (c.attack) s.set_attack_frame(c.frame);
    else s.set_frame_index(c.frame);
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " frame " << c.frame << " attack " << c.attack);
    EXPECT_EQ(s.sheet(), c.sheet);
    EXPECT_EQ(s.column(), c.column);
    EXPECT_EQ(s.row(), c.row);
    EXPECT_EQ(s.offset, Vec2(c.shift, 0));
    const Vec2 cell = s.cell_size();
    EXPECT_EQ(s.region(), Rect2(cell.x * static_cast<float>(c.column), cell.y * static_cast<float>(c.row), cell.x, cell.y));
  }
}

TEST(EnemySprite, ConfigureScalesAndStartsOnWalkFrameZero) {
  EnemyAnimationSprite s;
  s.set_frame_index(3);  // before configure: nothing
  EXPECT_FALSE(s.configured());
  EXPECT_EQ(s.frame(), -1);
  s.configure(0, 76.0f);
  EXPECT_TRUE(s.visible());
  EXPECT_FLOAT_EQ(s.scale.y, 76.0f / 192.0f);
  EXPECT_EQ(s.frame(), 0);
  EXPECT_FALSE(s.attacking());
  EXPECT_EQ(s.grid(), (std::array<int, 2>{6, 2}));
  s.configure(2);
  EXPECT_EQ(s.grid(), (std::array<int, 2>{3, 2}));
}

TEST(EnemySprite, FramesWrapAndRepeatsDoNothing) {
  EnemyAnimationSprite s;
  s.configure(1);
  s.set_frame_index(8);
  EXPECT_EQ(s.frame(), 2);
  s.set_frame_index(-1);
  EXPECT_EQ(s.frame(), 5);
  // The flag is part of the frame: the same index as an attack changes the frog's cell.
  EnemyAnimationSprite frog;
  frog.configure(0);
  frog.set_frame_index(3);
  frog.set_attack_frame(3);
  EXPECT_TRUE(frog.attacking());
  EXPECT_EQ(frog.row(), 1);
  frog.set_frame_index(3);
  EXPECT_EQ(frog.row(), 0);
  EXPECT_EQ(frog.offset, Vec2());
}

// The sheet draws the leaping body 48 pixels left of its cell centre on attack frame 3,
// so the shift puts it back where it stood; a left-facing frog is the mirror image,
// picture and shift alike, and stays on its spot too.
TEST(EnemySprite, TheFlipMirrorsThePictureAndTheLeapShift) {
  EnemyAnimationSprite frog;
  frog.configure(0);
  frog.set_attack_frame(3);
  const auto right = frog.visible_part();
  frog.flip_h = true;
  const auto left = frog.visible_part();
  ASSERT_TRUE(right && left);
  EXPECT_FLOAT_EQ(right->dest.center().x, 48.0f);
  EXPECT_FLOAT_EQ(left->dest.center().x, -48.0f);
  EXPECT_EQ(right->dest.size, left->dest.size);
  // Walking frames have no shift in either facing.
  frog.set_frame_index(3);
  EXPECT_FLOAT_EQ(frog.visible_part()->dest.center().x, 0.0f);
}

TEST(ProjectileSprite, RowIsTheKindAndFramesWrap) {
  ProjectileAnimationSprite p;
  p.set_frame_index(2);  // before configure: nothing
  EXPECT_EQ(p.frame(), -1);
  p.configure(5, 40.0f);
  EXPECT_EQ(p.kind(), 1);
  EXPECT_FLOAT_EQ(p.scale.x, 40.0f / 128.0f);
  EXPECT_EQ(p.frame(), 0);
  EXPECT_EQ(p.region(), Rect2(0, 128, 128, 128));
  p.set_frame_index(6);
  EXPECT_EQ(p.frame(), 2);
  EXPECT_EQ(p.region(), Rect2(256, 128, 128, 128));
  p.set_frame_index(-1);
  EXPECT_EQ(p.frame(), 3);
  p.configure(-3);
  EXPECT_EQ(p.kind(), 0);
  EXPECT_EQ(p.region(), Rect2(0, 0, 128, 128));
}

TEST(ProjectileSprite, CellsTileASheetWhoseSizeDoesNotDivideEvenly) {
  const auto frames = ProjectileAnimationSprite::row_frames({515, 257}, 1);
  ASSERT_EQ(frames.size(), 4u);
  float x = 0;
  for (const Rect2& f : frames) {
    EXPECT_EQ(f.position.x, x);
    x = f.end().x;
    EXPECT_EQ(f.position.y, 128);
    EXPECT_EQ(f.end().y, 257);
  }
  EXPECT_EQ(x, 515);
  EXPECT_EQ(frames[1], Rect2(128, 128, 129, 129));  // floor(515/4)=128 .. floor(1030/4)=257
}

}  // namespace
}  // namespace vg
