#pragma once
// The auto-attack cycle's tables: stages, release moments, shot styles,
// recovery, poses and wind-up cues, for Revorad's nine-stage bow cycle (with
// its volley and rapid specials) and Rivuvovu's three-stage spore cycle.
// VornHero runs the cycle (vorn_hero_attack.cpp); everything here is pure.
#include <array>

#include "platform/core/math.h"

namespace vg {

class Canvas;
class VornHero;

enum class AttackCueShape { QuickArc, HeldArc, SnapLines, SpecialArc, SporeArc };

// Which sprite frames, when the shot leaves and how the body moves for one attack.
struct AttackStageInfo {
  std::array<int, 6> frames{};
  int release_step = 2;       // animation step 0..5 at which the shot leaves
  int shot_style = 0;         // style of the release (specials: 4 or 9)
  float recovery = 1.0f;      // multiplier on attack_cooldown
  float lean = 0.0f;          // Revorad: twist; Rivuvovu: tilt (radians)
  float shift_x = 0.0f;       // Revorad: shift x; Rivuvovu: reach
  float lift = 0.0f;
  AttackCueShape cue = AttackCueShape::QuickArc;
  Color cue_color;
  bool held_charge = false;   // Revorad cue charges over half the animation (held stages, specials)
};

// How the hero's sprite is posed while an attack runs. The sprite sits 35
// units above the origin; standing, the whole sprite takes the shift and twist,
// moving, only the upper body does.
struct HeroAttackPose {
  static constexpr Vec2 SPRITE_ANCHOR{0.0f, -35.0f};
  bool split = false;              // running attack: legs walk, upper body attacks
  int frame = 0;                   // attack frame (whole sprite, or upper body when split)
  Vec2 sprite_offset = SPRITE_ANCHOR;
  float sprite_rotation = 0.0f;
  Vec2 upper_offset;
  float upper_rotation = 0.0f;
};

class HeroAttackCycle {
 public:
  static constexpr float ATTACK_ANIMATION_DURATION = 0.6f;
  static constexpr float REVORAD_RAPID_INTERVAL = 0.09f;
  static constexpr float START_DELAY = 0.25f;         // after a cancel, a revive or set-up
  static constexpr float NO_TARGET_RETRY = 0.12f;
  static constexpr float ABANDON_RETRY = 0.06f;
  static constexpr float MUZZLE_DISTANCE = 28.0f;
  static constexpr int REVORAD_STAGES = 9;
  static constexpr int RIVUVOVU_STAGES = 3;
  static constexpr int BLOOM_BARRAGE_ARROWS = 3;
  static constexpr float FINISHER_DAMAGE = 0.85f;

  static constexpr std::array<int, 6> REVORAD_QUICK_FRAMES{0, 1, 2, 2, 5, 5};
  static constexpr std::array<int, 6> REVORAD_HELD_FRAMES{0, 0, 1, 2, 2, 5};
  static constexpr std::array<int, 6> REVORAD_SNAP_FRAMES{1, 2, 2, 5, 5, 5};
  static constexpr std::array<int, 6> RIVUVOVU_CAST_FRAMES{0, 1, 2, 3, 1, 0};
  static constexpr std::array<int, 6> RIVUVOVU_TOSS_FRAMES{0, 2, 2, 3, 1, 0};
  static constexpr std::array<int, 6> RIVUVOVU_FINISHER_FRAMES{0, 1, 2, 3, 3, 0};
  static constexpr std::array<float, 3> REVORAD_RECOVERY_MULTIPLIERS{0.77f, 0.77f, 1.46f};
  static constexpr std::array<float, 3> RIVUVOVU_RECOVERY_MULTIPLIERS{0.85f, 0.7f, 1.45f};

  // Stage of the next attack, 1-based: (attacks fired mod 9) + 1, or mod 3 for Rivuvovu.
  static int stage_for(int attacks_fired, bool rivuvovu);
  // 4 (volley) for attack numbers 4, 12, 20 ..., 9 (rapid) for 8, 16, 24 ...; 0
  // otherwise and for every hero but Revorad.
  static int special_style_for(int attack_number, bool revorad);
  static float recovery_multiplier(int stage, bool rivuvovu);
  // The stage's row; a special takes the special row's look but keeps the
  // stage's recovery. `revorad` false and `rivuvovu` false: Revorad's cycle
  // with plain shots.
  static AttackStageInfo stage_info(int stage, int special_style, bool rivuvovu, bool revorad = true);
  // Progress 0..1 of an animation with `animation_left` seconds to go.
  static float progress(float animation_left);
  // Animation step 0..5 for a progress.
  static int animation_step(float progress);
  // The pose at progress p: `side` is -1 when aiming left. A Rivuvovu frame 2
  // shows as frame 1 on a running upper body.
  static HeroAttackPose pose(const AttackStageInfo& info, float p, int step, float side, bool moving, bool rivuvovu);

  // The wind-up cue under a hero (its ring when the next attack is a special
  // or a finisher, and the charging bow or spore arc during an animation).
  static void draw_cue(Canvas& canvas, const VornHero& hero);
};

}  // namespace vg
