/*
 * Works out what a basic attack looks like and when it releases, from counters and timers that the
 * hero owns. A count of fired attacks gives the stage and possibly a special style; stage_info()
 * turns these into frames, release step, movement and cue. The time left on the animation becomes
 * a progress, then a step, and pose() combines them with the stage row. draw_cue() follows the
 * same path from the hero's fields and only reads the hero.
 */
#include "run/hero_attack_cycle.h"

#include <algorithm>
#include <cmath>

#include "platform/render/canvas.h"
#include "run/shot_style.h"
#include "run/timer_allowance.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

// Unpacks 0xRRGGBB by shifting: 0x8cebd6 gives red 140, green 235 and blue 214.
constexpr Color rgb(int hex) { return Color::from_rgba8((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff); }

constexpr Color QUICK_CUE = rgb(0x8cebd6);
constexpr Color HELD_CUE = rgb(0xd1b4ff);
constexpr Color SNAP_CUE = rgb(0xffcf78);
constexpr Color SPECIAL_CUE = rgb(0xfff3a7);
constexpr Color CAST_CUE = rgb(0x8deec6);
constexpr Color TOSS_CUE = rgb(0xc0a4ff);
constexpr Color FINISHER_CUE = rgb(0xf0c3ff);
constexpr Color SPECIAL_RING{1.0f, 0.78f, 0.33f, 0.42f};
constexpr Color FINISHER_RING = Color::from_rgba8(0xd9, 0xa9, 0xff, 122);  // opacity 0.48
constexpr Vec2 RING_CENTER{0.0f, 8.0f};

Color with_alpha(Color c, float a) {
  c.a = clampf(a, 0.0f, 1.0f);
  return c;
}

int positive_mod(int value, int modulus) {
  // C++ gives the remainder the sign of the dividend, so -1 % 9 is -1; adding the modulus makes it
  // 8, a usable index. The modulus must be positive.
  const int r = value % modulus;
  return r < 0 ? r + modulus : r;
}

}  // namespace

int HeroAttackCycle::stage_for(int attacks_fired, bool rivuvovu) {
  return positive_mod(attacks_fired, rivuvovu ? RIVUVOVU_STAGES : REVORAD_STAGES) + 1;
}

int HeroAttackCycle::special_style_for(int attack_number, bool revorad) {
  if (!revorad) return 0;
  // Attack numbers count from 1, so callers pass the fired count plus one; 0 would land on the
  // rapid case. The period of 8 drifts against the nine stages: attack 4 is stage 4, but attack 12
  // is stage 3, and the pairing repeats after 72 attacks.
  const int m = positive_mod(attack_number, 8);
  if (m == 4) return shot_style::VOLLEY;
  if (m == 0) return shot_style::RAPID;
  return 0;
}

float HeroAttackCycle::recovery_multiplier(int stage, bool rivuvovu) {
  // Out-of-range stages are clamped here, so 0 reads the first entry and 5 the last, whereas the
  // line below wraps: stages 3, 6 and 9 all read 1.46.
  if (rivuvovu) return RIVUVOVU_RECOVERY_MULTIPLIERS[static_cast<std::size_t>(std::clamp(stage - 1, 0, 2))];
  return REVORAD_RECOVERY_MULTIPLIERS[static_cast<std::size_t>(positive_mod(stage - 1, 3))];
}

AttackStageInfo HeroAttackCycle::stage_info(int stage, int special_style, bool rivuvovu, bool revorad) {
  AttackStageInfo info;
  // Set before any branch, so a special keeps the recovery of the stage it falls on: attack 12
  // looks like a special but recovers with stage 3's 1.46.
  info.recovery = recovery_multiplier(stage, rivuvovu);
  if (rivuvovu) {
    info.cue = AttackCueShape::SporeArc;
    switch (std::clamp(stage, 1, 3)) {
      case 1:
        info.frames = RIVUVOVU_CAST_FRAMES;
        info.release_step = 2;
        info.shot_style = shot_style::SPORE_CAST;
        info.shift_x = 6.0f;
        info.lift = 4.0f;
        info.lean = -0.06f;
        info.cue_color = CAST_CUE;
        break;
      case 2:
        info.frames = RIVUVOVU_TOSS_FRAMES;
        info.release_step = 3;
        info.shot_style = shot_style::SPORE_TOSS;
        info.shift_x = 11.0f;
        info.lift = 4.0f;
        info.lean = 0.12f;
        info.cue_color = TOSS_CUE;
        break;
      default:
        info.frames = RIVUVOVU_FINISHER_FRAMES;
        info.release_step = 4;
        info.shot_style = shot_style::SPORE_CAPSULE;
        info.shift_x = 17.0f;
        info.lift = 8.0f;
        info.lean = -0.18f;
        info.cue_color = FINISHER_CUE;
        break;
    }
    return info;
  }

  // Tested before the stage kind because a special replaces the look of whatever stage it lands
  // on.
  if (special_style != 0) {
    info.frames = REVORAD_HELD_FRAMES;
    info.release_step = 3;
    info.shot_style = special_style;
    info.lean = -0.19f;
    info.shift_x = -7.0f;
    info.lift = 7.0f;
    info.cue = AttackCueShape::SpecialArc;
    info.cue_color = SPECIAL_CUE;
    info.held_charge = true;
    return info;
  }
  const int kind = positive_mod(stage - 1, 3);  // 0 quick, 1 held, 2 snap
  if (kind == 0) {
    info.frames = REVORAD_QUICK_FRAMES;
    info.release_step = 2;
    info.lean = 0.045f;
    info.shift_x = 3.0f;
    info.lift = 2.0f;
    info.cue = AttackCueShape::QuickArc;
    info.cue_color = QUICK_CUE;
  } else if (kind == 1) {
    info.frames = REVORAD_HELD_FRAMES;
    info.release_step = 3;
    info.lean = -0.13f;
    info.shift_x = -7.0f;
    info.lift = 2.0f;
    info.cue = AttackCueShape::HeldArc;
    info.cue_color = HELD_CUE;
    // Stage 9 also has kind 2, so it must be caught before the general snap branch, which then
    // serves stages 3 and 6.
    info.held_charge = true;
  } else if (stage == REVORAD_STAGES) {
    // The closing shot: a quick draw with the snap's colour, style and long recovery.
    info.frames = REVORAD_QUICK_FRAMES;
    info.release_step = 2;
    info.lean = 0.045f;
    info.shift_x = 3.0f;
    info.lift = 2.0f;
    info.cue = AttackCueShape::QuickArc;
    info.cue_color = SNAP_CUE;
  } else {
    info.frames = REVORAD_SNAP_FRAMES;
    info.release_step = 2;
    info.lean = 0.16f;
    info.shift_x = 11.0f;
    info.lift = 7.0f;
    info.cue = AttackCueShape::SnapLines;
    info.cue_color = SNAP_CUE;
  }
  // Kinds 0, 1 and 2 become styles 1, 2 and 3, so the closing stage 9 still shoots with style 3
  // despite its quick frames.
  info.shot_style = revorad ? kind + 1 : shot_style::PLAIN;
  return info;
}

float HeroAttackCycle::progress(float animation_left) {
  // With 0.6 s left this is 0, with 0.3 s left 0.5; a timer that has run below zero counts as
  // finished and gives 1.
  return 1.0f - std::max(animation_left, 0.0f) / ATTACK_ANIMATION_DURATION;
}

int HeroAttackCycle::animation_step(float p) {
  // Written as a negated comparison so that NaN also returns 0 and does not reach the integer
  // cast.
  if (!(p > 0.0f)) return 0;
  // A step is 0.1 s; the timers' rounding allowance, in steps.
  constexpr float allowance = 6.0f * TIMER_ALLOWANCE_F / ATTACK_ANIMATION_DURATION;
  // The cast truncates, so a timer that rounds to 2.9999 steps would still show step 2; the
  // allowance lifts it to 3. Progress 1 gives 6, which the clamp brings back to the last frame, 5.
  return std::clamp(static_cast<int>(p * 6.0f + allowance), 0, 5);
}

HeroAttackPose HeroAttackCycle::pose(const AttackStageInfo& info, float p, int step, float side, bool moving,
                                     bool rivuvovu) {
  HeroAttackPose pose;
  pose.frame = info.frames[static_cast<std::size_t>(std::clamp(step, 0, 5))];
  // Half a sine wave: 0 at the start, 1 halfway and 0 at the end, so the body leaves its rest
  // position and returns to it without a jump.
  const float a = std::sin(std::min(p, 1.0f) * PI);
  // Side mirrors the sideways shift and the twist but not the lift, and negative y is up. A
  // finisher at its peak aiming left shifts by (-17, -8) and twists by 0.18.
  const Vec2 shift{side * a * info.shift_x, -a * info.lift};
  const float twist = side * info.lean * a;
  if (moving) {
    pose.split = true;
    if (rivuvovu && pose.frame == 2) pose.frame = 1;
    pose.upper_offset = shift;
    pose.upper_rotation = twist;
  } else {
    pose.sprite_offset = HeroAttackPose::SPRITE_ANCHOR + shift;
    pose.sprite_rotation = twist;
  }
  return pose;
}

void HeroAttackCycle::draw_cue(Canvas& canvas, const VornHero& hero) {
  if (!hero.active) return;
  const bool rivuvovu = hero.is_rivuvovu_signature();
  const bool revorad = hero.hero_id == "revorad";
  const bool animating = hero._attack_animation > 0.0f;
  const float p = progress(hero._attack_animation);
  const Vec2 aim = hero._attack_direction;
  // The aim turned by a quarter: (1, 0) becomes (0, 1). It spreads lines to both sides of the
  // shot.
  const Vec2 across{-aim.y, aim.x};
  const float aim_angle = aim.angle();

  if (rivuvovu) {
    // Two attacks past a multiple of three means the next one is stage 3, so the ring announces
    // the finisher even while no animation runs.
    if (positive_mod(hero._basic_attacks_fired, 3) == 2) canvas.stroke_circle(RING_CENTER, 33.0f, FINISHER_RING, 2.0f, 40);
    if (!animating || hero._attack_stage == 0) return;
    const AttackStageInfo info = stage_info(hero._attack_stage, 0, true);
    const bool finisher = hero._attack_stage == 3;
    // The charge fills close to the release: 0.66 of 0.6 s is about 0.4 s, the finisher's step 4.
    // At progress 0.33 the finisher has charge 0.5, opacity 0.49 and radius 19.
    const float charge = std::min(p / (finisher ? 0.66f : 0.45f), 1.0f);
    float opacity = 0.2f + 0.58f * charge;
    if (hero._attack_fired) opacity *= 0.38f;
    const Vec2 hand = Vec2{0.0f, -39.0f} + aim * (hero._attack_stage == 2 ? 23.0f : 32.0f);
    const float radius = 10.0f + charge * (finisher ? 18.0f : 9.0f);
    const float start = 4.0f * p;
    canvas.arc(hand, radius, start, start + 1.45f * PI, 2.5f, with_alpha(info.cue_color, opacity), 20);
    if (finisher) {
      // The inner arc turns against the outer one, since its start angle falls as progress rises.
      const float inner_start = -5.0f * p;
      canvas.arc(hand, radius * 0.58f, inner_start, inner_start + PI, 2.0f, with_alpha(info.cue_color, opacity), 16);
    }
    return;
  }

  if (special_style_for(hero._basic_attacks_fired + 1, revorad) != 0) {
    canvas.stroke_circle(RING_CENTER, 32.0f, SPECIAL_RING, 2.0f, 40);
  }
  if (!animating || hero._attack_stage == 0) return;
  const AttackStageInfo info = stage_info(hero._attack_stage, hero._attack_special_style, false, revorad);
  // Full at 0.3 s for held attacks and at about 0.2 s for the others, which matches their release
  // steps 3 and 2.
  const float charge = std::min(p / (info.held_charge ? 0.5f : 0.33f), 1.0f);
  float opacity = 0.18f + 0.56f * charge;
  // After the shot the cue fades with the rest of the animation: a full 0.74 drops to about 0.26
  // at progress 0.5 and to 0 at the end.
  if (hero._attack_fired) opacity *= std::max(0.0f, 1.0f - p) * 0.7f;
  const Color color = with_alpha(info.cue_color, opacity);
  const Vec2 hand = Vec2{0.0f, -35.0f} + aim * 28.0f;
  switch (info.cue) {
    case AttackCueShape::QuickArc: {
      const float radius = 15.0f + 5.0f * charge;
      canvas.arc(hand, radius, aim_angle - 1.0f, aim_angle + 1.0f, 2.0f, color, 16);
      canvas.line(hand + across * 15.5f, hand - across * 15.5f, color, 1.0f);
      break;
    }
    case AttackCueShape::HeldArc: {
      const Vec2 centre = hand - aim * 8.0f;
      canvas.arc(centre, 26.0f, aim_angle - 1.15f, aim_angle + 1.15f, 2.5f, color, 18);
      canvas.line(hand - aim * 20.0f, hand + aim * 10.0f, color, 1.5f);
      break;
    }
    case AttackCueShape::SnapLines:
      for (const float spread : {-14.0f, 0.0f, 14.0f}) {
        // The three lines share one start behind the hand and end 14 units apart, forming a fan.
        canvas.line(hand - aim * 10.0f, hand + aim * 42.0f + across * spread, color, 1.5f);
      }
      break;
    case AttackCueShape::SpecialArc:
    // Spore attacks have returned above, so this label only keeps the switch complete.
    case AttackCueShape::SporeArc:
      canvas.arc(hand, 27.0f, aim_angle - 1.1f, aim_angle + 1.1f, 3.0f, color, 18);
      canvas.line(hand - aim * 12.0f, hand + aim * 34.0f, color, 2.0f);
      break;
  }
}

}  // namespace vg
