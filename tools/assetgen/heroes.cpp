// The two heroes, posed by a small skeleton so that the body and every equipment overlay
// are drawn from the same joints, frame for frame.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "painter.h"

namespace vg::art {

namespace {

constexpr float PI = 3.14159265358979f;
// Side of one square animation frame in pixels; a sheet is six of these wide and two high.
constexpr int CELL = AssetManifest::HERO_CELL;
// Height of the floor inside a cell. Ankles are placed 5 above it because the boot drawn by
// draw_leg reaches 5 below the ankle.
constexpr float GROUND = 178.0f;
constexpr float THIGH = 21.0f;
constexpr float SHIN = 21.0f;
constexpr float UPPER_ARM = 17.0f;
constexpr float FORE_ARM = 16.0f;

// Three joints in absolute cell coordinates: hip, knee and ankle for a leg, or shoulder, elbow and
// wrist for an arm.
struct Limb {
  V2 root, mid, end;
};

// A complete frame description, filled by the pose functions and then only read while drawing.
// Joints are stored as final positions, not as angles, so moving the hip afterwards does not carry
// the neck, head or limbs along.
struct Pose {
  int hero = 0;
  V2 hip;
  float lean = 0;  // forward tilt of the torso
  V2 neck;
  V2 head;
  float head_tilt = 0;
  Limb leg[2];  // 0 far, 1 near
  Limb arm[2];  // 0 far (bow arm), 1 near
  float sway = 0;   // coat hem and cape swing
  float draw = 0;   // bow draw, 0 rest .. 1 full
  // True while an arrow lies on the string. Both the body and the bow overlay test it, so the
  // arrow vanishes from both in the same frame.
  bool arrow = false;
  bool string_loose = false;  // just released: the string quivers
  float bow_angle = 0;        // 0: upright
  bool eyes_closed = false;
  float hat_tilt = 0;
  // Also serves as the centre of the burst, so it is set even in frames where orb_r is 0 and no
  // ball is drawn.
  V2 orb;  // Rivuvovu's spore ball
  float orb_r = 0;
  float burst = 0;  // spores scattering after a toss
  bool sitting = false;
  // Read by staff_overlay to decide which hand holds the staff.
  bool attack_row = false;
};

// Angle 0 points straight down and positive angles lean toward +x. With angle 0.52 and length 21
// the result is about 10.4 forward and 18.2 down.
V2 leg_point(V2 from, float angle, float length) { return from + V2{std::sin(angle) * length, std::cos(angle) * length}; }

// The bend is subtracted from the thigh angle, so a positive value folds the shin backwards.
// make_arm adds its second angle instead, which folds the forearm forwards.
Limb make_leg(V2 root, float thigh_angle, float knee_bend) {
  Limb l;
  l.root = root;
  l.mid = leg_point(root, thigh_angle, THIGH);
  l.end = leg_point(l.mid, thigh_angle - knee_bend, SHIN);
  return l;
}

// Arm angles: 0 hangs down, positive swings forward (toward +x).
Limb make_arm(V2 root, float upper, float fore) {
  Limb l;
  l.root = root;
  l.mid = leg_point(root, upper, UPPER_ARM);
  l.end = leg_point(l.mid, upper + fore, FORE_ARM);
  return l;
}

// Needs hip, lean and head_tilt set beforehand, and has to run again if one of them changes. The
// head sits 20 from the neck, turned by lean and tilt together.
void place_torso(Pose& p, float torso_len) {
  p.neck = p.hip + V2{std::sin(p.lean) * torso_len, -std::cos(p.lean) * torso_len};
  p.head = p.neck + V2{std::sin(p.lean + p.head_tilt) * 20.0f, -std::cos(p.lean + p.head_tilt) * 20.0f};
}

// Reads the neck, so it gives a useful result only after place_torso. The far shoulder lies 5
// ahead of the neck and the near one 4 behind, both 5 down the torso, which hints at a body turned
// slightly to the viewer.
V2 shoulder(const Pose& p, int side) {
  const V2 across = rot({1, 0}, p.lean);
  const V2 down = rot({0, 1}, p.lean);
  return p.neck + across * (side == 0 ? 5.0f : -4.0f) + down * 5.0f;
}

// Walk: six frames that pass through contact, down, pass and up twice over, each leg
// half a cycle apart, with a bob and counter-swinging arms.
Pose walk_pose(int hero, int frame) {
  Pose p;
  p.hero = hero;
  // Six frames of 60 degrees each make one full cycle. A seventh frame would equal frame 0, so the
  // animation loops without a jump.
  const float ph = 2 * PI * static_cast<float>(frame) / 6.0f;
  const float swing = 0.52f;
  float thigh[2], bend[2];
  for (int s = 0; s < 2; ++s) {
    const float q = ph + (s == 1 ? 0.0f : PI);
    // The thigh moves forward while cos(q) is positive, and the bend computed next grows with the
    // square of that cosine. In frame 0 the near thigh hangs vertically with its bend at the peak
    // of 1.02, while the far leg stands nearly straight at 0.12.
    thigh[s] = swing * std::sin(q);
    // The leg bends while it travels forward through the air.
    bend[s] = 0.12f + 0.9f * std::max(0.0f, std::cos(q)) * std::max(0.0f, std::cos(q));
  }
  // The hip keeps one x in all walking frames; the hero steps on the spot.
  const float hipx = 92.0f;
  float low = 0;
  for (int s = 0; s < 2; ++s) {
    // A trial run with the hip at the origin measures how far down the lower ankle reaches. The
    // hip is then set so this ankle lands on the floor, and that is where the bob comes from: a
    // reach of 41.85 in frame 0 puts the hip at y 131.15, one of 39.79 in frame 1 at 133.21.
    const Limb l = make_leg({0, 0}, thigh[s], bend[s]);
    low = std::max(low, l.end.y);
  }
  p.hip = {hipx, GROUND - 5.0f - low};
  // Twice the phase gives one nod per step rather than per full cycle. The head tilt runs against
  // the lean, so their sum stays between 0.075 and 0.085 and the head looks steady.
  p.lean = 0.08f + 0.025f * std::cos(2 * ph);
  p.head_tilt = -0.03f * std::cos(2 * ph);
  // The legs are shifted sideways only, so the ankle height found in the trial run still holds.
  for (int s = 0; s < 2; ++s) p.leg[s] = make_leg(p.hip + V2{s == 0 ? 3.0f : -3.0f, 0}, thigh[s], bend[s]);
  place_torso(p, hero == 0 ? 31.0f : 30.0f);
  const float arm_swing = 0.45f * std::sin(ph);
  p.arm[0] = make_arm(shoulder(p, 0), -arm_swing + 0.1f, 0.35f);
  p.arm[1] = make_arm(shoulder(p, 1), arm_swing + 0.1f, 0.45f + 0.2f * std::max(0.0f, std::sin(ph)));
  // The phase offset keeps the cloth out of step with the legs.
  p.sway = -0.5f * std::sin(ph + 0.6f);
  p.bow_angle = 0.1f + 0.15f * std::sin(ph);
  p.orb_r = 0;
  return p;
}

// Stance shared by the attack frames: feet planted apart.
void stance(Pose& p, float crouch) {
  // This height is a first guess. The shift further down replaces it with one measured from the
  // legs, so crouch affects the final pose through the knee bends.
  p.hip = {88.0f, GROUND - 5.0f - (THIGH + SHIN) * 0.97f + crouch};
  p.leg[0] = make_leg(p.hip + V2{3, 0}, -0.32f, 0.08f + crouch * 0.03f);
  p.leg[1] = make_leg(p.hip + V2{-3, 0}, 0.34f, 0.1f + crouch * 0.04f);
  // Drop the hip so that both feet touch the ground.
  const float low = std::max(p.leg[0].end.y, p.leg[1].end.y);
  // Measured from the lower ankle, which ends exactly 5 above the floor; the other foot may stay
  // slightly higher. With crouch 0 the legs reach 40.2 and 39.3, a difference of about one pixel.
  const float dy = GROUND - 5.0f - low;
  p.hip.y += dy;
  // Leg joints are absolute and must follow the hip by hand. Neck, head and arms are not moved, so
  // stance has to come before place_torso.
  for (auto& l : p.leg) {
    l.root.y += dy;
    l.mid.y += dy;
    l.end.y += dy;
  }
}

Pose revorad_attack(int frame) {
  // frame indexes the six-entry tables below, so it must be 0 to 5. The order of the steps
  // matters: stance fixes the hip, place_torso derives the neck from it, and the shoulders and
  // arms follow from the neck.
  Pose p;
  p.hero = 0;
  // Raise, draw, full draw, release, follow through, and down on one knee.
  const float crouch[] = {0, 2, 3, 2, 1, 0};
  stance(p, crouch[frame]);
  p.lean = std::array<float, 6>{0.02f, -0.04f, -0.08f, 0.05f, 0.06f, 0.4f}[static_cast<std::size_t>(frame)];
  place_torso(p, 31.0f);
  const V2 s0 = shoulder(p, 0), s1 = shoulder(p, 1);
  switch (frame) {
    case 0:
      p.arm[0] = make_arm(s0, 1.05f, 0.35f);
      p.arm[1] = make_arm(s1, 0.9f, 0.8f);
      p.draw = 0.05f;
      p.arrow = true;
      p.bow_angle = 0.25f;
      break;
    case 1:
      p.arm[0] = make_arm(s0, 1.45f, 0.1f);
      p.arm[1] = make_arm(s1, 1.2f, 1.1f);
      // Above the 0.3 threshold in bow_geom, so from this frame the string is pulled to the near
      // hand instead of following the formula.
      p.draw = 0.45f;
      p.arrow = true;
      p.bow_angle = 0.05f;
      break;
    case 2:
      // The far arm is straight and almost horizontal, since PI / 2 is about 1.57, while the near
      // elbow folds sharply to bring the hand back with the string.
      p.arm[0] = make_arm(s0, 1.58f, 0.0f);
      p.arm[1] = make_arm(s1, 1.35f, 1.65f);
      p.draw = 1.0f;
      p.arrow = true;
      p.bow_angle = 0.0f;
      break;
    case 3:
      p.arm[0] = make_arm(s0, 1.6f, 0.0f);
      p.arm[1] = make_arm(s1, 1.75f, 1.95f);
      // arrow keeps its default of false from here on, so the shot leaves the picture as the
      // string springs back.
      p.draw = 0.0f;
      p.string_loose = true;
      p.bow_angle = -0.04f;
      break;
    case 4:
      p.arm[0] = make_arm(s0, 1.25f, 0.15f);
      p.arm[1] = make_arm(s1, 0.4f, 0.6f);
      p.draw = 0.0f;
      p.bow_angle = 0.2f;
      break;
    default: {
      // Kneeling: far knee on the ground, head bowed, bow lowered to the ground.
      p.hip = {84.0f, GROUND - 30.0f};
      p.leg[0] = make_leg(p.hip + V2{3, 0}, 1.25f, 1.3f);
      // Joints are given directly: the knee is 21 below the hip, at y 169, and the shin lies back
      // almost flat, with the ankle at y 172.
      p.leg[1] = {p.hip + V2{-3, 0}, p.hip + V2{-1, 21}, p.hip + V2{-22, 24}};
      p.lean = 0.42f;
      p.head_tilt = 0.35f;
      // The hip, lean and tilt have just changed, so the torso is placed again and the shoulders
      // are recomputed. s0 and s1 still belong to the upright torso and can't be used here.
      place_torso(p, 30.0f);
      p.arm[0] = make_arm(shoulder(p, 0), 0.55f, 0.1f);
      p.arm[1] = make_arm(shoulder(p, 1), 0.15f, 0.2f);
      p.bow_angle = 0.9f;
      p.eyes_closed = true;
      break;
    }
  }
  p.sway = frame == 3 ? -0.35f : 0.15f;
  return p;
}

Pose rivuvovu_attack(int frame) {
  // Follows the same order as revorad_attack, with the same limit of 0 to 5 on frame. The ball is
  // positioned from the near hand, so orb must be set after arm[1].
  Pose p;
  p.hero = 1;
  // Gather, wind up, toss, follow through, recover, and slumped on the ground.
  const float crouch[] = {1, 3, 2, 3, 1, 0};
  stance(p, crouch[frame]);
  const float leans[] = {0.0f, -0.16f, 0.18f, 0.26f, 0.08f, 0};
  p.lean = leans[frame];
  place_torso(p, 30.0f);
  const V2 s0 = shoulder(p, 0), s1 = shoulder(p, 1);
  switch (frame) {
    case 0:
      p.arm[0] = make_arm(s0, 0.7f, 1.2f);
      p.arm[1] = make_arm(s1, 0.55f, 1.3f);
      p.orb = p.arm[1].end + V2{5, -4};
      p.orb_r = 6;
      break;
    case 1:
      p.arm[0] = make_arm(s0, 1.2f, 0.2f);
      p.arm[1] = make_arm(s1, -1.1f, -1.3f);
      p.orb = p.arm[1].end + V2{-2, -7};
      p.orb_r = 9;
      break;
    case 2:
      p.arm[0] = make_arm(s0, -0.4f, 0.4f);
      p.arm[1] = make_arm(s1, 2.2f, 0.2f);
      // The larger forward offset shows the ball just leaving the hand; in the two frames before,
      // it is held close to the wrist.
      p.orb = p.arm[1].end + V2{14, -6};
      p.orb_r = 10;
      break;
    case 3:
      p.arm[0] = make_arm(s0, -0.6f, 0.5f);
      p.arm[1] = make_arm(s1, 1.75f, 0.05f);
      // orb_r stays 0, so the ball is gone and orb marks where the spores spread from.
      p.burst = 1;
      p.orb = p.arm[1].end + V2{10, -6};
      break;
    case 4:
      p.arm[0] = make_arm(s0, 0.2f, 0.5f);
      p.arm[1] = make_arm(s1, 0.9f, 0.7f);
      p.burst = 0.45f;
      p.orb = p.arm[1].end + V2{14, -14};
      break;
    default: {
      // Sitting slumped with the cap pulled askew.
      p.sitting = true;
      // Everything set by stance is replaced here: the hip drops to y 157 and the legs stretch out
      // nearly level. Torso and arms have to be rebuilt after it.
      p.hip = {78.0f, GROUND - 21.0f};
      p.leg[0] = make_leg(p.hip + V2{4, 0}, 1.35f, -0.05f);
      p.leg[1] = make_leg(p.hip + V2{-2, 2}, 1.3f, 0.15f);
      p.lean = -0.32f;
      p.head_tilt = 0.42f;
      place_torso(p, 28.0f);
      p.arm[0] = make_arm(shoulder(p, 0), -0.25f, 0.2f);
      p.arm[1] = make_arm(shoulder(p, 1), 0.5f, 0.5f);
      p.eyes_closed = true;
      p.hat_tilt = 0.55f;
      break;
    }
  }
  p.sway = frame == 2 ? -0.3f : 0.2f;
  return p;
}

// Row 0 is the walk and any other row the attack; hero 0 is Revorad and any other value Rivuvovu.
Pose pose_for(int hero, int row, int col) {
  if (row == 0) return walk_pose(hero, col);
  Pose p = hero == 0 ? revorad_attack(col) : rivuvovu_attack(col);
  p.attack_row = true;
  return p;
}

// ---------------------------------------------------------------- palettes

struct Palette {
  // The palettes fill these by position, so a reordered or inserted field would silently shift
  // colours unless both lists change with it. hood also colours Rivuvovu's mushroom cap.
  Rgba skin, hair, coat, coat_dark, trim, belt, legs, boots, hood, accent;
};

Palette revorad_palette() {
  return {hex(0xf0c39b), hex(0xb5552b), hex(0x3f8f55), hex(0x2c6a40), hex(0xe6c45a),
          hex(0x7a4f2c), hex(0x5b4634), hex(0x6e4124), hex(0x2f7447), hex(0xf2e6c4)};
}
Palette rivuvovu_palette() {
  return {hex(0xeec7a6), hex(0x5b3b2a), hex(0x7453b5), hex(0x523a8c), hex(0xc7b0f2),
          hex(0x4a3566), hex(0x3b2f52), hex(0x4f3a2a), hex(0xd9543e), hex(0x8fe1cf)};
}

// Counterpart of style_of with a thinner default outline, suited to figures drawn in a small cell.
Style st(Rgba c, float lw = 2.6f) {
  Style s;
  s.fill = c;
  s.line_width = lw;
  return s;
}

// ---------------------------------------------------------------- body parts

void draw_leg(Painter& g, const Limb& l, Rgba trousers, Rgba boot, bool far) {
  // The far limb is darkened to separate it from the near one where they cross.
  const Rgba c = far ? shade(trousers, -0.22f) : trousers;
  g.limb({l.root, l.mid, l.end}, 10.5f, 9.0f, c, 2.4f);
  // Boot: a rounded shoe pointing forward.
  Path b;
  const V2 e = l.end;
  // Reaches from 4.5 above the ankle to 5 below it, which puts the sole exactly on GROUND for an
  // ankle at GROUND - 5. The shoe stays level whatever the angle of the shin.
  b.round_rect(e.x - 6.5f, e.y - 4.5f, 15.0f, 9.5f, 4.5f);
  g.shape(b, st(far ? shade(boot, -0.22f) : boot, 2.4f));
}

void draw_arm(Painter& g, const Limb& l, Rgba sleeve, Rgba skin, bool far) {
  const Rgba c = far ? shade(sleeve, -0.2f) : sleeve;
  g.limb({l.root, l.mid, l.end}, 9.5f, 8.0f, c, 2.4f);
  Path h;
  h.circle(l.end, 5.2f);
  g.shape(h, st(far ? shade(skin, -0.15f) : skin, 2.2f));
}

// Torso of a coat from shoulders to a flared hem that swings with the stride.
Path torso_path(const Pose& p, float shoulder_w, float hem_w, float hem_drop) {
  const V2 across = rot({1, 0}, p.lean);
  const V2 down = rot({0, 1}, p.lean);
  const V2 top = p.neck + down * 2.0f;
  // The shoulders turn with the lean, but the hem hangs straight down from the hip, as cloth
  // would.
  const V2 hem = p.hip + V2{0, hem_drop};
  // A sway of 0.5 moves the front of the hem by 3 pixels and the rear corner by 4.2, so the back
  // of the coat swings further.
  const V2 sway{p.sway * 6.0f, 0};
  Path t;
  t.move(top - across * (shoulder_w * 0.5f));
  t.quad(top + V2{0, -4} + down * -1.0f, top + across * (shoulder_w * 0.5f));
  t.quad(p.hip + across * (shoulder_w * 0.55f), hem + V2{hem_w * 0.5f, 0} + sway);
  t.quad(hem + V2{0, 4} + sway, hem - V2{hem_w * 0.5f, 0} + sway * 1.4f);
  t.quad(p.hip - across * (shoulder_w * 0.55f), top - across * (shoulder_w * 0.5f));
  t.close();
  return t;
}

void draw_face(Painter& g, const Pose& p, const Palette& pal, float r) {
  Path face;
  face.ellipse(p.head + V2{2, 1}, r, r * 0.95f, p.lean);
  g.shape(face, st(pal.skin, 2.6f));
  // One eye, set toward +x, makes the face look forward. It turns with the head, while the face
  // ellipse turns with the torso's lean.
  const V2 eye = p.head + rot({r * 0.45f, -r * 0.05f}, p.lean + p.head_tilt);
  if (p.eyes_closed) {
    g.stroke(quad_points(eye + V2{-3.5f, 0}, eye + V2{0, 3}, eye + V2{3.5f, 0}, 6), 2.2f, 2.2f, ink());
  } else {
    Path e;
    e.ellipse(eye, 2.6f, 3.6f);
    g.flat(e, ink());
    g.dot(eye + V2{0.8f, -1.2f}, 1.0f, hex(0xffffff));
  }
  // Cheek blush.
  g.dot(p.head + rot({r * 0.2f, r * 0.38f}, p.lean), 3.2f, hex(0xe88a7a, 0.45f));
}

// ---------------------------------------------------------------- Revorad

struct BowGeom {
  V2 grip, top, bottom, nock;
};

// Derives the bow from the pose alone, so the plain bow, the overlay bow and the arrow agree on
// the same points. The far hand is the grip.
BowGeom bow_geom(const Pose& p) {
  BowGeom b;
  b.grip = p.arm[0].end;
  const float a = p.bow_angle + (p.arm[0].end.x > p.neck.x + 20 ? 0.0f : 0.0f);
  const V2 up = rot({0, -1}, a);
  // The tips bend back as the string is drawn: 4 behind the grip line at rest, 7 at full draw.
  b.top = b.grip + up * 30.0f + rot({-1, 0}, a) * (4.0f + 3.0f * p.draw);
  b.bottom = b.grip - up * 30.0f + rot({-1, 0}, a) * (4.0f + 3.0f * p.draw);
  const V2 back = rot({-1, 0}, a);
  // Applies to a slack or barely drawn string; at draw 0.05 the nock lies 8.3 behind the grip.
  b.nock = b.grip + back * (7.0f + 26.0f * p.draw);
  // For a real draw the nock snaps to the near hand, so fingers and string meet whatever the arm
  // angles are.
  if (p.draw > 0.3f) b.nock = p.arm[1].end;
  return b;
}

void draw_bow(Painter& g, const Pose& p, Rgba wood, float width, bool fancy) {
  const BowGeom b = bow_geom(p);
  const V2 fwd = rot({1, 0}, p.bow_angle);
  const float flex = 10.0f + 6.0f * p.draw;
  // String first, behind the limbs.
  const Rgba string = hex(0xf4ecd0);
  if (p.string_loose) {
    // A released string passes through no nock. Two curves, bowed to opposite sides and one half
    // transparent, suggest the vibration.
    g.stroke(quad_points(b.top, b.grip + fwd * 4.0f, b.bottom, 10), 1.6f, 1.6f, string);
    g.stroke(quad_points(b.top, b.grip - fwd * 2.0f, b.bottom, 10), 1.0f, 1.0f, with_alpha(string, 0.5f));
  } else {
    g.stroke({b.top, b.nock, b.bottom}, 1.8f, 1.8f, string);
  }
  // The control point is pushed forward of the grip by flex, so the limbs belly out ahead of the
  // hand and curve back to the tips; drawing increases the curve.
  const Polygon limb_top = quad_points(b.grip, b.grip + fwd * flex + (b.top - b.grip) * 0.55f, b.top, 14);
  const Polygon limb_bot = quad_points(b.grip, b.grip + fwd * flex + (b.bottom - b.grip) * 0.55f, b.bottom, 14);
  g.limb(limb_top, width, width * 0.45f, wood, 2.2f, false);
  g.limb(limb_bot, width, width * 0.45f, wood, 2.2f, false);
  if (fancy) {
    // A small sun at the grip and gilded tips.
    g.dot(b.grip + fwd * 2.0f, 6.5f, ink());
    g.dot(b.grip + fwd * 2.0f, 4.5f, hex(0xffe27a));
    g.dot(b.top, 3.2f, hex(0xfff3b0));
    g.dot(b.bottom, 3.2f, hex(0xfff3b0));
  } else {
    g.dot(b.grip, 3.8f, hex(0x3b2a1c));
  }
}

// tail is the nock. dir must have unit length, because the shaft and all the head and feather
// offsets are scaled by it. The point of the head lies 7 beyond length.
void draw_arrow(Painter& g, V2 tail, V2 dir, float length) {
  const V2 tip = tail + dir * length;
  g.stroke({tail, tip}, 4.2f, 4.2f, ink());
  g.stroke({tail, tip}, 2.2f, 2.2f, hex(0xd8b27a));
  Path head;
  const V2 n{-dir.y, dir.x};
  head.add({tip + dir * 7.0f, tip + n * 4.0f, tip - n * 4.0f});
  g.shape(head, st(hex(0xcfd8de), 1.6f));
  Path fl;
  fl.add({tail, tail - dir * 6.0f + n * 4.5f, tail + dir * 4.0f});
  g.flat(fl, hex(0xd64b3c));
  Path fl2;
  fl2.add({tail, tail - dir * 6.0f - n * 4.5f, tail + dir * 4.0f});
  g.flat(fl2, hex(0xf2e6c4));
}

// Paints from back to front: quiver, cape, far leg and arm, near leg, coat, head, bow, arrow, near
// arm. Moving a call changes what hides what; the near arm comes last so its hand lies over the
// string.
void draw_revorad(Painter& g, const Pose& p) {
  const Palette pal = revorad_palette();
  const V2 across = rot({1, 0}, p.lean);
  // Quiver on the back, arrows sticking up.
  {
    const V2 q0 = p.neck - across * 10.0f + rot({0, 1}, p.lean) * 4.0f;
    const V2 qdir = rot({0, 1}, p.lean - 0.5f);
    for (int i = 0; i < 3; ++i) {
      const V2 base = q0 + across * (static_cast<float>(i) * 3.0f - 3.0f);
      // qdir points down the quiver, so subtracting it lifts the feathers above the opening. The
      // quiver body is drawn afterwards and covers the lower ends of the shafts.
      const V2 tip = base - qdir * 12.0f;
      g.stroke({base, tip}, 2.5f, 2.5f, ink());
      Path f;
      f.ellipse(tip, 2.8f, 4.5f, p.lean - 0.5f);
      g.shape(f, st(i == 1 ? hex(0xf2e6c4) : hex(0xd64b3c), 1.4f));
    }
    Path q;
    q.add({q0 - across * 6.0f, q0 + across * 6.0f, q0 + across * 4.0f + qdir * 30.0f, q0 - across * 4.0f + qdir * 30.0f});
    g.shape(q, st(hex(0x8a5a2b), 2.4f));
  }
  // Cape tail behind.
  {
    const V2 top = p.neck + rot({-6, 2}, p.lean);
    // The tip follows hip and sway, so the cape trails the stride while its top stays fixed to the
    // shoulders.
    const V2 tip = p.hip + V2{-20.0f + p.sway * 8.0f, 8.0f};
    Path c;
    c.move(top).quad(top + V2{-16, 10}, tip).quad(tip + V2{10, -2}, p.hip + V2{-2, -6}).close();
    g.shape(c, st(pal.coat_dark, 2.4f));
  }
  draw_leg(g, p.leg[0], pal.legs, pal.boots, true);
  draw_arm(g, p.arm[0], pal.coat, pal.skin, true);
  draw_leg(g, p.leg[1], pal.legs, pal.boots, false);
  // Coat with a belt and a gold buckle.
  g.shape(torso_path(p, 25.0f, 30.0f, 14.0f), st(pal.coat, 2.6f));
  {
    const V2 down = rot({0, 1}, p.lean);
    const V2 b = p.hip - down * 3.0f;
    g.stroke({b - across * 12.0f, b + across * 12.0f}, 5.0f, 5.0f, pal.belt);
    Path buckle;
    buckle.round_rect(b.x + across.x * 2 - 3, b.y - 3, 6, 6, 1.5f);
    g.shape(buckle, st(pal.trim, 1.4f));
    // Collar trim.
    g.stroke(quad_points(p.neck - across * 8.0f, p.neck + down * 7.0f, p.neck + across * 8.0f, 8), 3.0f, 3.0f, pal.trim);
  }
  // Head: hood back, face, fringe, hood front.
  const float r = 19.0f;
  const float tilt = p.lean + p.head_tilt;
  {
    Path hood;
    const V2 h = p.head;
    // hood_overlay computes this point with the same formula to place its bud, so the two must
    // change together.
    const V2 tip = h + rot({-24.0f - p.sway * 4.0f, -12.0f}, tilt);
    hood.move(h + rot({r + 3, 6}, tilt))
        .quad(h + rot({r + 2, -r - 6}, tilt), h + rot({-2, -r - 5}, tilt))
        .quad(h + rot({-18, -r + 2}, tilt), tip)
        .quad(h + rot({-14, -2}, tilt), h + rot({-r - 2, 10}, tilt))
        .quad(h + rot({0, r + 8}, tilt), h + rot({r + 3, 6}, tilt))
        .close();
    g.shape(hood, st(pal.hood, 2.6f));
  }
  draw_face(g, p, pal, r * 0.8f);
  {
    // Auburn fringe peeking out of the hood.
    Path fr;
    const V2 h = p.head;
    // The fringe and the rim are drawn over the face, which itself covers the middle of the hood,
    // so the hood appears to wrap around the head.
    fr.move(h + rot({-6, -r * 0.55f}, tilt))
        .quad(h + rot({6, -r * 0.95f}, tilt), h + rot({r * 0.85f, -r * 0.35f}, tilt))
        .quad(h + rot({6, -r * 0.4f}, tilt), h + rot({-6, -r * 0.55f}, tilt))
        .close();
    g.shape(fr, st(pal.hair, 1.8f));
    // Hood rim over the brow.
    g.stroke(quad_points(h + rot({-8, -r * 0.75f}, tilt), h + rot({10, -r * 1.08f}, tilt),
                         h + rot({r * 1.0f, -r * 0.2f}, tilt), 10),
             4.0f, 2.0f, shade(pal.hood, -0.25f));
  }
  draw_bow(g, p, hex(0x8a5a2b), 4.5f, false);
  if (p.arrow) {
    const BowGeom b = bow_geom(p);
    const V2 dir = rot({1, 0}, p.bow_angle);
    // The arrow extends 12 past the grip but is at least 30 long. In frame 0 the nock is 8.3 from
    // the grip, which gives 20.3, so the minimum applies.
    draw_arrow(g, b.nock, dir, std::max(len(b.grip - b.nock) + 12.0f, 30.0f));
  }
  draw_arm(g, p.arm[1], pal.coat, pal.skin, false);
}

// ---------------------------------------------------------------- Rivuvovu

void draw_cap(Painter& g, V2 c, float w, float tilt, Rgba cap, Rgba spots, bool gills) {
  if (gills) {
    // The underside goes first; the dome then hides its upper half and leaves a strip of gills
    // below the rim.
    Path under;
    under.ellipse(c + rot({0, 4}, tilt), w * 0.48f, 6.0f, tilt);
    g.shape(under, st(hex(0xe9cda2), 2.2f));
    for (int i = -3; i <= 3; ++i) {
      const V2 a = c + rot({static_cast<float>(i) * w * 0.12f, 2.0f}, tilt);
      g.stroke({a, a + rot({static_cast<float>(i) * 1.0f, 5.0f}, tilt)}, 1.0f, 1.0f, hex(0xb89572));
    }
  }
  Path dome;
  dome.move(c + rot({-w * 0.55f, 2}, tilt))
      .cubic(c + rot({-w * 0.55f, -w * 0.62f}, tilt), c + rot({w * 0.55f, -w * 0.62f}, tilt), c + rot({w * 0.55f, 2}, tilt))
      .quad(c + rot({0, 8}, tilt), c + rot({-w * 0.55f, 2}, tilt))
      .close();
  g.shape(dome, st(cap, 2.8f));
  // Spot positions are fractions of the cap's width and the radii are meant for a width of 60. At
  // 58 the first spot becomes about 6.4 by 5.3, so the pattern scales with any cap.
  const V2 sp[] = {{-0.28f, -0.22f}, {0.1f, -0.36f}, {0.34f, -0.14f}, {-0.05f, -0.1f}, {-0.42f, -0.04f}};
  const float sr[] = {5.5f, 4.5f, 4.0f, 3.0f, 2.6f};
  for (int i = 0; i < 5; ++i) {
    Path s;
    s.ellipse(c + rot(sp[i] * w, tilt), sr[i] * w / 60.0f * 1.2f, sr[i] * w / 60.0f, tilt);
    g.flat(s, spots);
  }
}

void draw_spore_orb(Painter& g, V2 c, float r, Rgba glow) {
  Path halo;
  halo.circle(c, r * 2.1f);
  g.radial(halo, c, r * 2.1f, with_alpha(glow, 0.55f), with_alpha(glow, 0.0f));
  Path core;
  core.circle(c, r);
  g.shape(core, st(glow, 2.0f));
  g.dot(c + V2{-r * 0.3f, -r * 0.35f}, r * 0.3f, hex(0xffffff, 0.85f));
}

// Uses the same back-to-front order as draw_revorad. The cap follows the face so that it sits over
// the brow, and the near arm closes the frame in front of ball and spores.
void draw_rivuvovu(Painter& g, const Pose& p) {
  const Palette pal = rivuvovu_palette();
  const V2 across = rot({1, 0}, p.lean);
  const V2 down = rot({0, 1}, p.lean);
  draw_leg(g, p.leg[0], pal.legs, pal.boots, true);
  draw_arm(g, p.arm[0], pal.coat, pal.skin, true);
  draw_leg(g, p.leg[1], pal.legs, pal.boots, false);
  // Robe: longer hem with a scalloped trim like mushroom gills.
  // Sitting, the robe gathers on the ground instead of hanging below the hip.
  const float hem_drop = p.sitting ? 11.0f : 19.0f;
  g.shape(torso_path(p, 24.0f, 36.0f, hem_drop), st(pal.coat, 2.6f));
  {
    // Repeats the sway factor of torso_path and lies 1 above the hem's drop, so the row of dots
    // stays on the edge of the robe as it swings.
    const V2 hem = p.hip + V2{p.sway * 6.0f, hem_drop - 1.0f};
    for (int i = -2; i <= 2; ++i) g.dot(hem + V2{static_cast<float>(i) * 6.5f, 0}, 2.6f, pal.trim);
    // Sash and a spore pouch.
    const V2 b = p.hip - down * 4.0f;
    g.stroke({b - across * 12.0f, b + across * 12.0f}, 4.5f, 4.5f, pal.belt);
    Path pouch;
    pouch.ellipse(b + across * -8.0f + down * 7.0f, 5.5f, 6.5f);
    g.shape(pouch, st(hex(0x9b7a4e), 2.0f));
    g.dot(b + across * -8.0f + down * 7.0f, 1.8f, pal.accent);
    g.stroke(quad_points(p.neck - across * 8.0f, p.neck + down * 8.0f, p.neck + across * 8.0f, 8), 3.0f, 3.0f, pal.trim);
  }
  const float r = 18.0f;
  const float tilt = p.lean + p.head_tilt;
  {
    // Hair under the cap.
    Path hair;
    hair.ellipse(p.head + rot({-3, -2}, tilt), r * 0.95f, r * 0.85f, tilt);
    g.shape(hair, st(pal.hair, 2.4f));
  }
  draw_face(g, p, pal, r * 0.8f);
  // The anchor turns with the full head tilt, but the cap itself takes half of it and so stays
  // more level than the head. hat_tilt enters both in full, which pulls the cap askew when he
  // sits.
  draw_cap(g, p.head + rot({-1, -r * 0.78f}, tilt + p.hat_tilt), 58.0f, tilt * 0.5f + p.hat_tilt, pal.hood,
           hex(0xfbeedd), true);
  if (p.orb_r > 0) draw_spore_orb(g, p.orb, p.orb_r, pal.accent);
  if (p.burst > 0) {
    const V2 c = p.orb;
    for (int i = 0; i < 7; ++i) {
      const float a = -1.05f + static_cast<float>(i) * 0.15f;
      // Spores fan up and forward, with odd ones pushed out twice as far by burst. At burst 1
      // spore 5 is 45 from the centre; at 0.45 it is 34.
      const float d = 5.0f + 4.0f * static_cast<float>(i) + 10.0f * p.burst * static_cast<float>(1 + i % 2);
      draw_spore_orb(g, c + polar(a, d), 2.5f + static_cast<float>(i % 2) * 1.5f, pal.accent);
    }
  }
  // A couple of drifting spores around the caster in every frame.
  if (!p.sitting) {
    // The phase comes from the pose, not from a clock or random source. Drift varies between
    // frames, yet rendering the same frame again gives the same picture.
    const float t = p.hip.y * 0.37f + p.arm[1].end.x * 0.11f;
    g.dot(p.head + V2{-30, -8 + std::sin(t) * 3}, 2.2f, with_alpha(pal.accent, 0.8f));
    g.dot(p.head + V2{-22, 22 + std::cos(t) * 3}, 1.6f, with_alpha(pal.accent, 0.7f));
  }
  draw_arm(g, p.arm[1], pal.coat, pal.skin, false);
}

// ---------------------------------------------------------------- equipment overlays

void boots_overlay(Painter& g, const Pose& p, Rgba main, Rgba accent, bool roots) {
  for (int s = 0; s < 2; ++s) {
    const V2 e = p.leg[s].end;
    const Rgba c = s == 0 ? shade(main, -0.2f) : main;
    // Shaft up the shin, then the foot.
    const V2 up = p.leg[s].mid - e;
    // Covers 45 percent of the shin, about 9.5 of its 21 pixels.
    const V2 shaft = e + up * 0.45f;
    g.limb({e, shaft}, 12.0f, 12.0f, c, 2.2f, false);
    Path b;
    // Slightly larger than the boot in draw_leg on every side, so the body's own boot and its
    // outline stay hidden underneath. Enlarging that boot means enlarging this one.
    b.round_rect(e.x - 7.5f, e.y - 5.5f, 17.5f, 11.0f, 5.0f);
    g.shape(b, st(c, 2.4f));
    g.stroke({shaft + V2{-6, 0}, shaft + V2{6, 0}}, 3.0f, 3.0f, accent);
    if (roots) {
      g.stroke(quad_points(e + V2{-6, 4}, e + V2{-10, 8}, e + V2{-13, 6}, 6), 2.2f, 1.0f, shade(main, -0.35f));
      g.dot(shaft + V2{0, 3}, 2.4f, accent);
    } else {
      // A dewdrop on the cuff.
      Path d;
      const V2 c0 = e + V2{3, -1};
      d.move(c0 + V2{0, -5}).quad(c0 + V2{4, 1}, c0 + V2{0, 3}).quad(c0 + V2{-4, 1}, c0 + V2{0, -5}).close();
      g.shape(d, st(hex(0xcff4ff), 1.2f));
    }
  }
}

void gloves_overlay(Painter& g, const Pose& p, Rgba main, Rgba accent, bool wraps) {
  for (int s = 0; s < 2; ++s) {
    const Limb& a = p.arm[s];
    const Rgba c = s == 0 ? shade(main, -0.2f) : main;
    // The cuff starts 55 percent of the way from wrist to elbow, roughly 8.8 pixels up the
    // forearm.
    const V2 cuff = lerp(a.end, a.mid, 0.55f);
    g.limb({cuff, a.end}, 10.5f, 9.5f, c, 2.2f, false);
    Path h;
    // A radius of 6 covers the bare hand of 5.2 drawn by draw_arm.
    h.circle(a.end, 6.0f);
    g.shape(h, st(c, 2.2f));
    if (wraps) {
      for (int i = 0; i < 3; ++i) {
        const V2 m = lerp(cuff, a.end, 0.2f + 0.3f * static_cast<float>(i));
        const V2 d = a.end - cuff;
        // The floor keeps the division defined if cuff and wrist coincide. The bands lie 20, 50
        // and 80 percent of the way from cuff to wrist.
        const V2 n = V2{-d.y, d.x} * (1.0f / std::max(len(d), 1e-3f));
        g.stroke({m - n * 5.0f, m + n * 5.0f + d * 0.08f}, 1.6f, 1.6f, accent);
      }
    } else {
      g.stroke({cuff - V2{0, 0}, lerp(cuff, a.end, 0.25f)}, 11.0f, 11.0f, accent);
      g.dot(a.end + V2{1, -1}, 2.0f, shade(accent, 0.4f));
    }
  }
}

void charm_overlay(Painter& g, const Pose& p, bool morel) {
  const V2 across = rot({1, 0}, p.lean);
  const V2 down = rot({0, 1}, p.lean);
  if (morel) {
    // A small morel hanging from the belt.
    const V2 c = p.hip + across * 9.0f + down * 4.0f;
    // The cord is drawn before the cap, which hides its lower end.
    g.stroke({c, c + down * 6.0f}, 1.4f, 1.4f, ink());
    Path cap;
    cap.ellipse(c + down * 11.0f, 4.5f, 6.5f, p.lean);
    g.shape(cap, st(hex(0xb08a5a), 1.8f));
    for (int i = 0; i < 3; ++i) g.dot(c + down * (8.0f + 3.0f * static_cast<float>(i)) + across * ((i % 2) ? 1.5f : -1.5f), 1.1f, hex(0x5c4028));
    g.dot(c + down * 10.0f + across * 6.0f, 1.5f, hex(0x9ff5e0, 0.8f));
  } else {
    // Amber locket on a gold chain at the collar.
    const V2 c = p.neck + down * 11.0f + across * 2.0f;
    // The chain's control point lies just above the locket, so the curve sags toward it and
    // follows the lean of the torso.
    g.stroke(quad_points(p.neck - across * 7.0f, c + down * -2.0f, p.neck + across * 7.0f, 8), 1.6f, 1.6f, hex(0xe6b84a));
    Path l;
    l.ellipse(c, 5.0f, 6.0f);
    g.shape(l, st(hex(0xf0962e), 2.0f));
    g.dot(c + V2{-1.2f, -1.5f}, 1.8f, hex(0xffe3a0));
  }
}

void mantle_overlay(Painter& g, const Pose& p) {
  const V2 across = rot({1, 0}, p.lean);
  const V2 down = rot({0, 1}, p.lean);
  const V2 top = p.neck + down * 1.0f;
  Path m;
  // The lower edge alternates between 12 and 17 down the torso to look like torn bark. All points
  // use across and down, so the mantle leans as one piece with the shoulders.
  m.move(top - across * 15.0f)
      .quad(top + down * -6.0f, top + across * 15.0f)
      .quad(top + across * 16.0f + down * 12.0f, top + across * 9.0f + down * 16.0f)
      .line(top + across * 3.0f + down * 12.0f)
      .line(top - across * 3.0f + down * 17.0f)
      .line(top - across * 10.0f + down * 12.0f)
      .quad(top - across * 17.0f + down * 12.0f, top - across * 15.0f)
      .close();
  g.shape(m, st(hex(0x7a5a3a), 2.6f));
  for (int i = 0; i < 3; ++i) {
    const V2 a = top + across * (static_cast<float>(i) * 8.0f - 8.0f) + down * 2.0f;
    g.stroke({a, a + down * 8.0f}, 1.5f, 1.5f, hex(0x4f3824));
  }
  g.dot(top + across * -11.0f + down * 6.0f, 3.0f, hex(0x7fb86a));
}

void coat_overlay(Painter& g, const Pose& p) {
  // Ranger bloomcoat: a longer teal coat with blossom embroidery and a gold hem.
  g.shape(torso_path(p, 27.0f, 34.0f, 17.0f), st(hex(0x2f8c84), 2.6f));
  const V2 across = rot({1, 0}, p.lean);
  const V2 down = rot({0, 1}, p.lean);
  // Matches the hem of the torso path above: its drop of 17 less 1, and the same sway factor.
  // Changing the coat's length means changing this too.
  const V2 hem = p.hip + V2{p.sway * 6.0f, 16.0f};
  g.stroke({hem - V2{15, 0}, hem + V2{15, 0}}, 3.0f, 3.0f, hex(0xe6c45a));
  const V2 flowers[] = {p.neck + down * 12.0f + across * 5.0f, p.hip + down * 8.0f - across * 6.0f,
                        p.hip + down * 10.0f + across * 8.0f};
  for (auto f : flowers) {
    // 1.2566 is a fifth of a full circle, so five dots form the petals around the yellow centre.
    for (int i = 0; i < 5; ++i) g.dot(f + polar(static_cast<float>(i) * 1.2566f, 2.8f), 2.2f, hex(0xf6a3c0));
    g.dot(f, 1.5f, hex(0xffe27a));
  }
  const V2 b = p.hip - down * 3.0f;
  g.stroke({b - across * 13.0f, b + across * 13.0f}, 5.0f, 5.0f, hex(0x6b4326));
}

void hood_overlay(Painter& g, const Pose& p) {
  // Dawnleaf hood: leaves laid like shingles over the hood, from the brow back to the tip.
  const float tilt = p.lean + p.head_tilt;
  const V2 h = p.head;
  // Must equal the head radius used in draw_revorad, or the leaves and rim would float off the
  // hood.
  const float r = 19.0f;
  for (int i = 0; i < 6; ++i) {
    // Steps back 0.36 radians a leaf, from just ahead of the crown at -1.35 to level with the back
    // of the head at -3.15. Later leaves overlap earlier ones like shingles.
    const float a = -1.35f - 0.36f * static_cast<float>(i) + tilt;
    const V2 c = h + polar(a, r + 3.0f - static_cast<float>(i) * 0.4f) + V2{-static_cast<float>(i) * 1.2f, 0};
    const float dir = a - PI / 2;  // tangent, pointing back over the crown
    Path leaf;
    const V2 d = polar(dir, 9.0f);
    const V2 n{-d.y * 0.5f, d.x * 0.5f};
    leaf.move(c - d).quad(c + n, c + d).quad(c - n, c - d).close();
    g.shape(leaf, st(i % 2 ? hex(0x9bd46a) : hex(0x6fbf5a), 2.0f));
  }
  // One dawn-coloured bud at the hood's tip.
  const V2 tip = h + rot({-24.0f - p.sway * 4.0f, -12.0f}, tilt);
  g.dot(tip, 4.5f, ink());
  g.dot(tip, 3.0f, hex(0xffa55a));
  g.stroke(quad_points(h + rot({-8, -r * 0.75f}, tilt), h + rot({10, -r * 1.1f}, tilt), h + rot({r * 1.0f, -r * 0.2f}, tilt), 10),
           4.5f, 2.5f, hex(0x4e9a45));
}

void cowl_overlay(Painter& g, const Pose& p) {
  // Mooncap cowl: a midnight cap with a silver crescent, over the red cap.
  const float r = 18.0f;
  const float tilt = p.lean + p.head_tilt;
  // Same anchor and turn as the red cap in draw_rivuvovu. At width 62 against 58 this one
  // overhangs it by about 2 pixels a side, so no red shows at the rim.
  const V2 c = p.head + rot({-1, -r * 0.78f}, tilt + p.hat_tilt);
  const float t = tilt * 0.5f + p.hat_tilt;
  draw_cap(g, c, 62.0f, t, hex(0x2e3f7c), hex(0xb8c8ff), true);
  Path moon;
  const V2 m = c + rot({4, -14}, t);
  moon.circle(m, 7.0f);
  g.flat(moon, hex(0xf2f0d8));
  Path bite;
  // The crescent is a full disc partly painted over in the cap's own colour. A new cap colour has
  // to be set here as well.
  bite.circle(m + V2{3.5f, -2.0f}, 6.0f);
  g.flat(bite, hex(0x2e3f7c));
}

void staff_overlay(Painter& g, const Pose& p) {
  // Mycelial staff in the near hand: a crooked stick crowned with glowing caps.
  // Walking, the near hand carries the staff; attacking, the near arm throws the spores,
  // so the staff stays in the far hand for the whole cycle instead of hopping between hands.
  const Limb& a = p.attack_row ? p.arm[0] : p.arm[1];
  const V2 dir = a.end - a.mid;
  const float ang = std::atan2(dir.y, dir.x);
  // The staff stands roughly upright, leaning with the arm.
  const float lean = 0.3f + std::clamp(ang - PI / 2, -1.2f, 1.2f) * 0.2f;
  const V2 up = rot({0, -1}, lean);
  // The staff is 92 long above the hand, or shorter if its top would pass y 30. With the hand at y
  // 110 and a lean of 0.3 that leaves about 83.7, which keeps the caps inside the cell.
  const V2 top = a.end + up * std::min(92.0f, (a.end.y - 30.0f) / std::max(0.3f, -up.y));
  // The foot of the staff stops short of the cell's bottom edge.
  const float below = std::clamp((static_cast<float>(CELL) - 10.0f - a.end.y) / std::max(0.3f, -up.y), 0.0f, 22.0f);
  const V2 bottom = a.end - up * below;
  g.limb(cubic_points(bottom, a.end + V2{-3, 6}, a.end + up * 50.0f + V2{6, 0}, top, 20), 5.5f, 4.0f, hex(0x7a5632), 2.2f, false);
  g.stroke(quad_points(top, top + V2{6, -4}, top + V2{9, 4}, 8), 3.0f, 2.0f, hex(0x7a5632));
  const V2 caps[] = {top + V2{-2, -4}, top + V2{8, 0}, top + V2{-7, 3}};
  const float cw[] = {20.0f, 14.0f, 11.0f};
  // Counts down so that the largest cap, index 0, ends up in front of the two smaller ones.
  for (int i = 2; i >= 0; --i) {
    Path glow;
    glow.circle(caps[i], cw[i]);
    g.radial(glow, caps[i], cw[i], hex(0x8fe1cf, 0.45f), hex(0x8fe1cf, 0.0f));
    draw_cap(g, caps[i], cw[i], 0.2f * static_cast<float>(i - 1), hex(0x58c9b5), hex(0xe8fff6), false);
  }
  Path h;
  // Redraws the hand at its usual size, so the fingers close over the stick instead of vanishing
  // behind it.
  h.circle(a.end, 5.2f);
  g.shape(h, st(hex(0xeec7a6), 2.2f));
}

// Maps an item name to its overlay. A name that matches no branch draws nothing and reports no
// error, so a misspelt one yields an empty sheet.
void draw_visual(Painter& g, const Pose& p, std::string_view visual) {
  if (visual == "sunstring_bow") {
    draw_bow(g, p, hex(0xe2a93a), 5.5f, true);
    if (p.arrow) {
      const BowGeom b = bow_geom(p);
      // Same nock, direction and length rule as in draw_revorad, so this arrow lies exactly over
      // the one on the body sheet.
      draw_arrow(g, b.nock, rot({1, 0}, p.bow_angle), std::max(len(b.grip - b.nock) + 12.0f, 30.0f));
    }
    // The near hand stays in front of the string.
    Path h;
    h.circle(p.arm[1].end, 5.2f);
    g.shape(h, st(hex(0xf0c39b), 2.2f));
  } else if (visual == "dawnleaf_hood") {
    hood_overlay(g, p);
  } else if (visual == "ranger_bloomcoat") {
    coat_overlay(g, p);
  } else if (visual == "brightfletch_grips") {
    gloves_overlay(g, p, hex(0xb9773a), hex(0xffd25a), false);
  } else if (visual == "dewstep_boots") {
    boots_overlay(g, p, hex(0x5f9fc9), hex(0xd9f3ff), false);
  } else if (visual == "amberfire_locket") {
    charm_overlay(g, p, false);
  } else if (visual == "mycelial_staff") {
    staff_overlay(g, p);
  } else if (visual == "mooncap_cowl") {
    cowl_overlay(g, p);
  } else if (visual == "elderbark_mantle") {
    mantle_overlay(g, p);
  } else if (visual == "sporeweave_wraps") {
    gloves_overlay(g, p, hex(0x8a6fc2), hex(0x8fe1cf), true);
  } else if (visual == "mossroot_treads") {
    boots_overlay(g, p, hex(0x4f7a3a), hex(0x9bd46a), true);
  } else if (visual == "whispering_morel") {
    charm_overlay(g, p, true);
  }
}

}  // namespace

// An empty visual renders the hero's body; any other renders the equipment alone on an otherwise
// empty frame. Both use the same pose for a given row and column, so the two sheets line up when
// stacked.
Image hero_sheet(int hero, std::string_view visual) {
  Image sheet(CELL * 6, CELL * 2);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 6; ++col) {
      const Pose p = pose_for(hero, row, col);
      // Every pose gets its own cell-sized image, so strokes that run over the edge can't reach a
      // neighbouring frame, and the finishing step works on one pose at a time.
      Image frame(CELL, CELL);
      Painter g(frame);
      if (visual.empty()) {
        if (hero == 0)
          draw_revorad(g, p);
        else
          draw_rivuvovu(g, p);
        finish_sprite(frame, 1.6f, 0.22f, 2, 3, 3);
        // Added after finish_sprite so the shadow isn't treated as part of the figure, and widened
        // for the sitting pose. Overlay frames get none, as a second shadow would darken the one
        // under the body.
        ground_shadow(frame, {p.hip.x + 2.0f, GROUND - 2.0f}, p.sitting ? 40.0f : 34.0f, 7.5f, 0.38f);
      } else {
        draw_visual(g, p, visual);
        finish_sprite(frame, 1.2f, 0.0f, 0, 0, 0);
      }
      sheet.draw(frame, col * CELL, row * CELL);
    }
  }
  return sheet;
}

}  // namespace vg::art
