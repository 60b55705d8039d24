// Enemies and the heroes' shots.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "painter.h"

namespace vg::art {

namespace {

constexpr float PI = 3.14159265358979f;
// The drawing code places things at fixed pixel positions, such as ground lines near 170, so a new
// cell size does not rescale the art by itself.
constexpr int CELL = AssetManifest::ENEMY_CELL;
// Where the frog's body sits in its walk frames (sheet pixels from the cell's left).
constexpr float FROG_X = 100.0f;

Style st(Rgba c, float lw = 2.8f) {
  Style s;
  s.fill = c;
  s.line_width = lw;
  return s;
}

// Layers white, iris, pupil and highlight in that order. A look of 1 moves the gaze right and 0
// leaves it straight ahead; the pupil shifts by 0.38 r against 0.3 r for the iris, so it leads the
// gaze.
void eye(Painter& g, V2 c, float r, Rgba iris, float look) {
  Path w;
  w.circle(c, r);
  g.shape(w, st(hex(0xfffbf0), 2.4f));
  Path pu;
  pu.ellipse(c + V2{r * 0.3f * look, r * 0.05f}, r * 0.5f, r * 0.62f);
  g.flat(pu, iris);
  g.dot(c + V2{r * 0.38f * look, r * 0.05f}, r * 0.28f, ink());
  g.dot(c + V2{r * 0.05f, -r * 0.35f}, r * 0.2f, hex(0xffffff));
}

// ---------------------------------------------------------------- frost frog

struct FrogPose {
  float hop = 0;        // lift off the ground
  float squash = 0;     // + squashed wide, - stretched tall
  float leg_reach = 0;  // 0 folded .. 1 kicked out
  float mouth = 0;      // 0 shut .. 1 wide
  float tongue = 0;     // tongue length in pixels
  // Angle the whole frog is turned about the centre of its body.
  float tilt = 0;
};

// Paints from back to front: back leg, body, markings, mouth, tongue, front leg, eyes. Nearly
// every part is placed from the body centre and its half sizes bw and bh, so squash and hop carry
// through to the whole figure. cx is the body's centre in cell pixels.
void draw_frog(Painter& g, const FrogPose& f, float cx) {
  const float ground = 170.0f;
  const float bw = 46.0f * (1 + f.squash * 0.18f);
  const float bh = 36.0f * (1 - f.squash * 0.2f);
  // Subtracting bh keeps the belly 8 pixels above the ground at any squash when hop is 0. Squash
  // 0.7 gives bh = 36 * 0.86 = 30.96, so the centre drops by about 5 pixels from the neutral pose.
  const V2 body{cx, ground - bh - 8.0f - f.hop};
  const Rgba skin = hex(0x86cdec), dark = hex(0x3c78ad), belly = hex(0xe8f8ff);
  // Moves the body centre to the origin, turns, and moves back, so the tilt pivots on the body. It
  // applies to everything drawn up to the pop at the end.
  g.push(Affine::translate(-body.x, -body.y).then(Affine::rotation(f.tilt)).then(Affine::translate(body.x, body.y)));
  // Back leg: folded thigh and a long foot that kicks out in the hop.
  {
    const V2 hip = body + V2{-bw * 0.55f, bh * 0.35f};
    const V2 knee = hip + V2{-10.0f - 14.0f * f.leg_reach, 10.0f + 6.0f * f.leg_reach};
    // Adding part of the hop pushes the foot back down relative to the raised body, so the leg
    // stretches in the air: the foot rises by only 0.6 of the hop.
    const V2 foot = knee + V2{12.0f - 26.0f * f.leg_reach, 14.0f - 6.0f * f.leg_reach + f.hop * 0.4f};
    Path thigh;
    thigh.ellipse(hip + V2{-4, 4}, 20, 15, -0.4f);
    g.shape(thigh, st(skin));
    g.limb({knee, foot}, 9, 7, shade(skin, -0.1f), 2.6f);
    Path toes;
    toes.ellipse(foot + V2{4, 1}, 10, 4.5f);
    g.shape(toes, st(shade(skin, -0.1f), 2.4f));
  }
  // Body.
  Path b;
  b.ellipse(body, bw, bh);
  g.shape(b, st(skin, 3.0f));
  Path bel;
  bel.ellipse(body + V2{bw * 0.28f, bh * 0.42f}, bw * 0.55f, bh * 0.45f, -0.15f);
  g.flat(bel, belly);
  // Frost spots and crystals on the back.
  const V2 spots[] = {{-0.45f, -0.45f}, {-0.1f, -0.7f}, {-0.6f, 0.0f}, {0.05f, -0.25f}};
  for (auto s : spots) g.dot(body + V2{s.x * bw, s.y * bh}, 5.0f, with_alpha(dark, 0.7f));
  for (int i = 0; i < 3; ++i) {
    // The middle crystal sits 0.08 bh lower than its neighbours, and the next lines make it 19
    // pixels tall against their 14.
    const V2 base = body + V2{(-0.55f + 0.25f * static_cast<float>(i)) * bw, -bh * (0.78f - 0.08f * static_cast<float>(i == 1))};
    Path c;
    const float hgt = 14.0f + 5.0f * static_cast<float>(i % 2);
    c.add({base + V2{-5, 4}, base + V2{0, -hgt}, base + V2{5, 4}});
    g.shape(c, st(hex(0xe6fbff), 2.0f));
  }
  // Mouth line and the tongue.
  const V2 mouth = body + V2{bw * 0.78f, bh * 0.05f};
  // A nearly shut mouth is drawn as a curved line; above the threshold it becomes an opening whose
  // half height grows from 3 towards 11 pixels.
  if (f.mouth > 0.05f) {
    Path m;
    m.ellipse(mouth + V2{-2, 2}, 12.0f, 3.0f + 8.0f * f.mouth, 0.1f);
    g.shape(m, st(hex(0x7a2840), 2.4f));
  } else {
    g.stroke(quad_points(mouth + V2{-18, -2}, mouth + V2{-6, 6}, mouth + V2{6, 0}, 8), 2.6f, 2.6f, ink());
  }
  if (f.tongue > 0) {
    // The tip climbs slightly as the tongue grows: length 64 puts it 64 pixels out and 5.84 up.
    // The middle control point lies 6 pixels below the mouth, which makes the tongue sag.
    const V2 tip = mouth + V2{f.tongue, -2.0f - f.tongue * 0.06f};
    g.limb(quad_points(mouth, mouth + V2{f.tongue * 0.5f, 6}, tip, 12), 7.0f, 6.0f, hex(0xf27b9b), 2.2f, false);
    Path t;
    t.circle(tip, 7.5f);
    g.shape(t, st(hex(0xf58fab), 2.4f));
  }
  // Front leg.
  {
    const V2 sh = body + V2{bw * 0.35f, bh * 0.55f};
    // As with the back foot, half the hop is given back so that the front leg hangs down while the
    // body is up.
    const V2 hand = sh + V2{6.0f + 6.0f * f.leg_reach, 14.0f + f.hop * 0.5f - f.squash * 4.0f};
    g.limb({sh, hand}, 8, 7, skin, 2.6f);
    Path toes;
    toes.ellipse(hand + V2{3, 1}, 7, 3.5f);
    g.shape(toes, st(skin, 2.2f));
  }
  // Eyes sit up on top like two domes.
  Path dome;
  dome.circle(body + V2{bw * 0.25f, -bh * 0.78f}, 15.0f);
  g.shape(dome, st(skin, 2.8f));
  eye(g, body + V2{bw * 0.3f, -bh * 0.82f}, 11.0f, hex(0xffd85a), 1.0f);
  g.pop();
}

// ---------------------------------------------------------------- beetle

void draw_beetle(Painter& g, int frame, bool charging) {
  // Six frames make one full leg cycle, so frame 5 leads back into frame 0.
  const float ph = 2 * PI * static_cast<float>(frame) / 6.0f;
  const float ground = 168.0f;
  // The absolute value gives two bobs per cycle, one for each set of three legs.
  const float bob = 2.0f * std::fabs(std::sin(ph));
  const float lean = charging ? 0.1f : 0.0f;
  const V2 body{86.0f + (charging ? 4.0f : 0.0f), ground - 44.0f - bob};
  const Rgba shell = hex(0xc4643a), shell_dark = hex(0x7a3422), leg = hex(0x2e2326), head = hex(0x3e2c2c);
  g.push(Affine::translate(-body.x, -body.y).then(Affine::rotation(lean)).then(Affine::translate(body.x, body.y)));
  // Legs: a tripod gait, three legs each side half a cycle apart.
  auto legs = [&](bool far) {
    for (int i = 0; i < 3; ++i) {
      // On the near side the outer legs get phase 0 and the middle one half a cycle; the far side
      // is the reverse. The near outer legs therefore move together with the far middle leg.
      const float q = ph + (((i % 2) == 0) != far ? 0.0f : PI);
      const V2 root = body + V2{-24.0f + 24.0f * static_cast<float>(i), 14.0f};
      const float reach = 9.0f * std::sin(q);
      // The cosine is positive while the sine in reach is growing, so a foot is lifted as it
      // swings forward and stays down as it slides back.
      const float lift = std::max(0.0f, std::cos(q)) * 7.0f;
      const V2 knee = root + V2{reach * 0.5f + (static_cast<float>(i) - 1) * 6.0f, 12.0f - lift * 0.5f};
      // The height is taken from the ground and not from the body, so the bob bends the legs
      // instead of lifting planted feet.
      const V2 foot = V2{root.x + reach + (static_cast<float>(i) - 1) * 12.0f, ground - lift + (charging ? 0.0f : 0.0f)};
      const Rgba c = far ? shade(leg, -0.2f) : leg;
      g.limb({root, knee + V2{0, -6}, foot}, 5.5f, 4.0f, c, 2.2f, false);
    }
  };
  // The far legs go in before the head and shell, and the near legs after them, so that the body
  // overlaps one set and is overlapped by the other.
  legs(true);
  // Head with a forward horn and mandibles.
  {
    const V2 h = body + V2{56, 6};
    Path hd;
    hd.ellipse(h, 18, 15);
    g.shape(hd, st(head));
    Path horn;
    horn.move(h + V2{4, -10}).quad(h + V2{26, -30}, h + V2{34, -34}).quad(h + V2{24, -16}, h + V2{14, -2}).close();
    g.shape(horn, st(hex(0xe8b070), 2.6f));
    g.stroke(quad_points(h + V2{12, 8}, h + V2{24, 10}, h + V2{24, 18}, 8), 3.5f, 2.0f, ink());
    eye(g, h + V2{6, -2}, 5.5f, hex(0xff6a4a), 1.0f);
  }
  // Shell: a tall dome split by a seam, with a hard highlight.
  Path sh;
  sh.move(body + V2{-50, 16}).cubic(body + V2{-52, -40}, body + V2{30, -52}, body + V2{46, 10}).quad(body + V2{0, 24}, body + V2{-50, 16}).close();
  Style s = st(shell, 3.0f);
  s.shade = 0.42f;
  g.shape(sh, s);
  g.stroke(quad_points(body + V2{-6, -38}, body + V2{-12, -10}, body + V2{-8, 18}, 10), 2.6f, 2.6f, shell_dark);
  g.stroke(quad_points(body + V2{-34, -18}, body + V2{-18, -36}, body + V2{8, -38}, 10), 5.0f, 2.0f, hex(0xffd8b0, 0.8f));
  for (int i = 0; i < 3; ++i) g.dot(body + V2{-30.0f + 14.0f * static_cast<float>(i), -4.0f + 4.0f * static_cast<float>(i % 2)}, 3.0f, hex(0xf0a070, 0.7f));
  legs(false);
  if (charging) {
    // Dust kicked up behind.
    for (int i = 0; i < 3; ++i) {
      // Each puff's age runs from 0 to 1 and wraps, with the three a third of a cycle apart: frame
      // 3 and i = 2 give 0.5 + 0.667, which wraps to 0.167. With age a puff drifts left, rises,
      // grows and fades, and six frames bring the pattern back to its start.
      const float k = std::fmod(static_cast<float>(frame) / 6.0f + static_cast<float>(i) / 3.0f, 1.0f);
      g.dot(V2{44.0f - 26.0f * k, ground - 4.0f - 8.0f * k}, 4.0f + 4.0f * k, hex(0xc8b89a, 0.55f * (1 - k)));
    }
  }
  g.pop();
}

// ---------------------------------------------------------------- lantern moth

void draw_moth(Painter& g, int frame) {
  const float ph = 2 * PI * static_cast<float>(frame) / 6.0f;
  const float flap = std::cos(ph);  // 1 up, -1 down
  // The bob is a quarter cycle off the flap, so the body is at its middle height when the wings
  // reach an extreme: frame 0 has flap 1 and no offset.
  const V2 c{96.0f, 92.0f + 5.0f * std::sin(ph)};
  const Rgba wing = hex(0xc79a5e), wing_dark = hex(0x8c5f3a), glow = hex(0xffd36a);
  // Glow halo from the lantern abdomen.
  Path halo;
  halo.circle(c + V2{0, 30}, 44);
  // Painted first so that the glow lies behind the wings and body, fading to clear at the rim.
  g.radial(halo, c + V2{0, 30}, 44, hex(0xffe08a, 0.5f), hex(0xffe08a, 0.0f));
  for (int side = -1; side <= 1; side += 2) {
    const float sx = static_cast<float>(side);
    // The rotation takes the opposite sign on each side, so the two wings rise and fall together
    // as mirror images.
    const float lift = 0.55f * flap;
    // Upper wing.
    g.push(Affine::translate(-c.x, -c.y).then(Affine::scaling(1.0f, 1.0f)).then(Affine::rotation(-sx * lift)).then(Affine::translate(c.x, c.y)));
    // The wings are widest at either end of the beat: flap 1 or -1 gives 60 pixels, while the
    // frames at 0.5 or -0.5 give 52.5.
    const float span = 60.0f * (0.75f + 0.25f * std::fabs(flap));
    Path w;
    w.move(c + V2{sx * 4, -6})
        .cubic(c + V2{sx * span * 0.5f, -50}, c + V2{sx * span * 1.1f, -38}, c + V2{sx * span, -2})
        .quad(c + V2{sx * span * 0.6f, 12}, c + V2{sx * 4, 6})
        .close();
    g.shape(w, st(wing, 2.8f));
    Path spot;
    spot.circle(c + V2{sx * span * 0.62f, -18}, 9);
    g.shape(spot, st(hex(0x5bb8c9), 2.0f));
    g.dot(c + V2{sx * span * 0.62f, -18}, 3.5f, ink());
    g.stroke(quad_points(c + V2{sx * 8, -2}, c + V2{sx * span * 0.4f, -24}, c + V2{sx * span * 0.9f, -20}, 8), 1.6f, 1.0f, wing_dark);
    // Lower wing.
    Path lw;
    // Drawn before the pop, so the lower wing turns with the upper one, and its width follows the
    // same span.
    lw.move(c + V2{sx * 4, 4}).cubic(c + V2{sx * span * 0.7f, 8}, c + V2{sx * span * 0.75f, 40}, c + V2{sx * 14, 34}).close();
    g.shape(lw, st(shade(wing, -0.15f), 2.6f));
    g.pop();
  }
  // Body with a glowing lantern belly.
  Path ab;
  // The body parts come after both wings and cover the places where the wings join.
  ab.ellipse(c + V2{0, 28}, 13, 20);
  g.shape(ab, st(glow, 2.8f));
  for (int i = 0; i < 3; ++i) g.stroke({c + V2{-11, 20.0f + 7.0f * static_cast<float>(i)}, c + V2{11, 20.0f + 7.0f * static_cast<float>(i)}}, 1.8f, 1.8f, hex(0xd08a2a));
  g.dot(c + V2{-4, 24}, 4, hex(0xfff6c8, 0.9f));
  Path th;
  th.ellipse(c + V2{0, 0}, 12, 13);
  g.shape(th, st(hex(0x9c7448), 2.6f));
  Path hd;
  hd.circle(c + V2{0, -16}, 11);
  g.shape(hd, st(hex(0xb48a58), 2.6f));
  eye(g, c + V2{-5, -17}, 4.5f, hex(0x3a2a20), 0);
  eye(g, c + V2{5, -17}, 4.5f, hex(0x3a2a20), 0);
  // Feathery antennae.
  for (int side = -1; side <= 1; side += 2) {
    const float sx = static_cast<float>(side);
    const Polygon a = quad_points(c + V2{sx * 4, -25}, c + V2{sx * 10, -44}, c + V2{sx * 22, -46}, 10);
    g.stroke(a, 2.6f, 1.6f, ink());
    // Barbs start at the fourth point of the curve and take every second one, which leaves the
    // base of the antenna bare.
    for (std::size_t i = 3; i < a.size(); i += 2) g.stroke({a[i], a[i] + V2{sx * 3, -4}}, 1.4f, 1.4f, ink());
  }
}

// ---------------------------------------------------------------- projectiles

void draw_arrow_shot(Painter& g, int frame) {
  const V2 c{64, 64};
  // A streak of light behind the arrow that flickers frame to frame.
  const float flick = 0.75f + 0.25f * std::sin(static_cast<float>(frame) * 1.7f);
  Path trail;
  trail.move(c + V2{-62, 0}).line(c + V2{-10, -9}).line(c + V2{-10, 9}).close();
  // Fades from clear at the pointed tail to its strongest just behind the middle of the arrow;
  // flick changes only that stronger end.
  g.gradient(trail, c + V2{-62, 0}, hex(0xfff2b0, 0.0f), c + V2{-10, 0}, hex(0xfff2b0, 0.7f * flick));
  // The wide ink stroke under the 5.5 pixel shaft leaves an outline of 2.75 pixels on each side.
  g.stroke({c + V2{-40, 0}, c + V2{34, 0}}, 11.0f, 11.0f, ink());
  g.stroke({c + V2{-40, 0}, c + V2{34, 0}}, 5.5f, 5.5f, hex(0xe0b574));
  Path head;
  head.add({c + V2{58, 0}, c + V2{30, -15}, c + V2{36, 0}, c + V2{30, 15}});
  g.shape(head, st(hex(0xe6eef2), 3.5f));
  for (int s = -1; s <= 1; s += 2) {
    Path f;
    const float fs = static_cast<float>(s);
    // The outer tip of each feather moves between 16 and 18 pixels on even and odd frames, which
    // makes the fletching flutter.
    f.add({c + V2{-26, 0}, c + V2{-48, fs * (16.0f + 2.0f * static_cast<float>(frame % 2))}, c + V2{-40, 0}});
    g.shape(f, st(s < 0 ? hex(0xd64b3c) : hex(0xf2e6c4), 3.0f));
  }
}

void draw_spore_shot(Painter& g, int frame) {
  const V2 c{64, 64};
  // A quarter turn per frame gives scales of 1, 1.08, 1 and 0.92, so the pulse closes after the
  // sheet's four frames.
  const float pulse = 1.0f + 0.08f * std::sin(static_cast<float>(frame) * PI / 2);
  Path halo;
  halo.circle(c, 56 * pulse);
  g.radial(halo, c, 56 * pulse, hex(0x8fe1cf, 0.6f), hex(0x8fe1cf, 0.0f));
  Path core;
  core.circle(c, 30 * pulse);
  Style s = st(hex(0x6fd3b9), 3.0f);
  g.shape(core, s);
  for (int i = 0; i < 5; ++i) {
    const float a = static_cast<float>(i) * 2 * PI / 5 + static_cast<float>(frame) * PI / 8;
    g.dot(c + polar(a, 14.0f), 5.0f, hex(0xd8fff3));
  }
  for (int i = 0; i < 6; ++i) {
    // This ring turns against the inner dots. Four frames turn it by 120 degrees, two dot
    // spacings, and the radii alternate from dot to dot, so the ring matches itself when the
    // animation loops.
    const float a = static_cast<float>(i) * 2 * PI / 6 - static_cast<float>(frame) * PI / 6;
    g.dot(c + polar(a, 42.0f + 4.0f * static_cast<float>(i % 2)), 4.0f, hex(0xc8b0ff, 0.9f));
  }
  g.dot(c + V2{-10, -11}, 7.0f, hex(0xffffff, 0.9f));
}

}  // namespace

// Row 0 holds the walk and row 1 the attack, six frames each. Both rows use the same draw_frog and
// differ only in pose and horizontal anchor.
Image frostfrog_sheet() {
  Image sheet(CELL * 6, CELL * 2);
  for (int col = 0; col < 6; ++col) {
    // Walk: a short hop per cycle, squash on landing, stretch on take-off.
    const float ph = 2 * PI * static_cast<float>(col) / 6.0f;
    FrogPose w;
    // Only the first half of the cycle leaves the ground: columns 1 and 2 are about 12 pixels up,
    // and columns 4 and 5 stay at 0.
    w.hop = 14.0f * std::max(0.0f, std::sin(ph));
    // The squash swings fully on the ground and is cut to 0.3 of that in the air: column 1 gives
    // 0.6 * 0.5 * 0.3 = 0.09, column 5 gives 0.6 * 0.5 = 0.3.
    w.squash = 0.6f * std::cos(ph) * (std::sin(ph) < 0 ? 1.0f : 0.3f);
    // The phase lead of 0.4 starts the kick before the body lifts: column 0 already has a reach of
    // about 0.39 with no hop.
    w.leg_reach = std::max(0.0f, std::sin(ph + 0.4f));
    w.tilt = -0.08f * std::sin(ph);
    // Attack: crouch, mouth open, tongue out on a little rise, full lash, reel in, settle.
    // The frog stands its ground while it spits: the game shifts attack frame f right by
    // FROG_ATTACK_ANCHORS[f], so the body is drawn that much further left in its cell and
    // lands on the same spot in every frame.
    const FrogPose attacks[6] = {
        {0, 0.7f, 0, 0, 0, 0.05f},           {3, -0.3f, 0.2f, 0.6f, 20, -0.08f}, {6, -0.5f, 0.3f, 1.0f, 46, -0.12f},
        {4, -0.2f, 0.3f, 1.0f, 64, -0.04f},  {2, 0.2f, 0.15f, 0.7f, 34, 0.02f},  {0, 0.5f, 0, 0.1f, 0, 0.04f}};
    for (int row = 0; row < 2; ++row) {
      // Each pose gets an image of its own, so nothing it draws can land in a neighbouring cell
      // and finish_sprite works on one frame at a time.
      Image frame(CELL, CELL);
      Painter g(frame);
      const FrogPose& f = row == 0 ? w : attacks[col];
      const float anchor = row == 0 ? 0.0f : static_cast<float>(AssetManifest::FROG_ATTACK_ANCHORS[static_cast<std::size_t>(col)]);
      const float cx = FROG_X - anchor;
      draw_frog(g, f, cx);
      finish_sprite(frame, 1.6f, 0.2f, 2, 3, 3);
      // Added after finish_sprite, so that pass sees the frog alone. The shadow follows cx and
      // narrows with height: a hop of 12 takes it from 48 to 40.8.
      ground_shadow(frame, {cx, 168.0f}, 48.0f - f.hop * 0.6f, 8.0f, 0.36f);
      sheet.draw(frame, col * CELL, row * CELL);
    }
  }
  return sheet;
}

// Row 0 is the walk and row 1 the charge; both use the same six-frame leg cycle.
Image beetle_sheet() {
  Image sheet(CELL * 6, CELL * 2);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 6; ++col) {
      Image frame(CELL, CELL);
      Painter g(frame);
      draw_beetle(g, col, row == 1);
      finish_sprite(frame, 1.6f, 0.2f, 2, 3, 3);
      // The shadow keeps one place and size in both rows, although the charging body is drawn 4
      // pixels further right.
      ground_shadow(frame, {92.0f, 166.0f}, 56.0f, 8.0f, 0.38f);
      sheet.draw(frame, col * CELL, row * CELL);
    }
  return sheet;
}

Image moth_sheet() {
  Image sheet(CELL * 3, CELL * 2);
  for (int f = 0; f < 6; ++f) {
    Image frame(CELL, CELL);
    Painter g(frame);
    draw_moth(g, f);
    finish_sprite(frame, 1.6f, 0.18f, 2, 4, 3);
    // The moth flies: a faint shadow far below.
    ground_shadow(frame, {96.0f, 176.0f}, 30.0f, 6.0f, 0.22f);
    // One six-frame flap is split over two rows of three: frame 4 lands in column 1 of row 1.
    sheet.draw(frame, (f % 3) * CELL, (f / 3) * CELL);
  }
  return sheet;
}

// Row 0 is the arrow and row 1 the spore, four frames each. Unlike the creatures, they get no
// ground shadow.
Image projectile_sheet() {
  constexpr int PC = AssetManifest::PROJECTILE_CELL;
  Image sheet(PC * 4, PC * 2);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 4; ++col) {
      Image frame(PC, PC);
      Painter g(frame);
      if (row == 0)
        draw_arrow_shot(g, col);
      else
        draw_spore_shot(g, col);
      finish_sprite(frame, 1.5f, 0.0f, 0, 0, 0);
      sheet.draw(frame, col * PC, row * PC);
    }
  return sheet;
}

}  // namespace vg::art
