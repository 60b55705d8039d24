// Ability effects: the live cap (queued effects included), life and fading,
// frames per kind of art, sprite placement per shape, and what reduced visuals
// leave of the footprint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../common/software_renderer.h"
#include "platform/render/canvas.h"
#include "platform/scene/node_2d.h"
#include "platform/scene/scene_tree.h"
#include "presentation/ability_vfx.h"
#include "presentation/sheet_sprite.h"

namespace vg {
namespace {

// Time advances in whole steps of this length, so tolerances on times are best thought of in
// frames.
constexpr double FRAME = 1.0 / 60.0;

// A world node in a tree, with the reduced-visuals switch the effects read.
struct EffectWorld {
  SceneTree tree;
  Node2D* world = nullptr;
  bool reduced = false;

  EffectWorld() {
    world = tree.root()->emplace_child<Node2D>("World");
    // The source is one pointer shared by all effects, so two of these worlds must not overlap:
    // the second would replace the first one's switch, and either destructor clears it for both.
    AbilityVfx::set_reduced_visuals_source(&reduced);
  }
  // Cleared because the switch is a member and the shared pointer would otherwise outlive it.
  ~EffectWorld() { AbilityVfx::set_reduced_visuals_source(nullptr); }
  void run(double seconds) {
    // Rounded to the nearest frame, so 0.25 s is 15 frames and an inexact quotient does not lose
    // one.
    const int frames = static_cast<int>(std::lround(seconds / FRAME));
    for (int i = 0; i < frames; ++i) tree.process_frame(FRAME);
  }
  // Counts effects that have entered the tree, while live_count() also includes those still
  // waiting outside it. The cap tests rely on that difference.
  std::size_t tagged() { return tree.group_size(AbilityVfx::GROUP); }
};

TEST(AbilityVfxCap, TheFortyNinthRequestIsRefusedUntilOneExpires) {
  EffectWorld w;
  // Long-lived effects, and one short one that expires first.
  ASSERT_NE(AbilityVfx::spawn(w.world, "thorn_halo", {0, 0}, 100.0f, 0.2f), nullptr);
  // Starts at 1 because the short effect already holds one place: 1 + 47 = 48.
  for (int i = 1; i < AbilityVfx::MAX_ACTIVE_EFFECTS; ++i)
    ASSERT_NE(AbilityVfx::spawn(w.world, "vorn_nova", {float(i), 0}, 100.0f, 5.0f), nullptr) << i;
  EXPECT_EQ(AbilityVfx::live_count(), 48);
  EXPECT_EQ(AbilityVfx::spawn(w.world, "root_pulse", {0, 0}, 80.0f), nullptr);
  // The bloom has its own spawn function but shares the same cap.
  EXPECT_EQ(AbilityVfx::spawn_bloom(w.world, {0, 0}, 120.0f), nullptr);

  w.run(0.25);  // the short one has expired
  EXPECT_EQ(AbilityVfx::live_count(), 47);
  // One expiry frees one place: this request takes it and the next is refused again.
  EXPECT_NE(AbilityVfx::spawn(w.world, "root_pulse", {0, 0}, 80.0f), nullptr);
  EXPECT_EQ(AbilityVfx::spawn(w.world, "root_pulse", {0, 0}, 80.0f), nullptr);
}

TEST(AbilityVfxCap, EffectsNotYetInTheTreeCountTowardTheCap) {
  EffectWorld w;
  // A batch spawned under a node that joins the world only later, the way a cast
  // queues its effects before they enter the scene.
  auto pending = std::make_unique<Node2D>("PendingBatch");
  // The parent is in no tree yet, so these 40 do not appear in the group but must still use up
  // places.
  for (int i = 0; i < 40; ++i) ASSERT_NE(AbilityVfx::spawn(pending.get(), "spore_field", {0, 0}, 90.0f, 2.0f), nullptr);
  EXPECT_EQ(w.tagged(), 0u);
  int accepted = 0;
  // 48 - 40 = 8 places are left, so 12 of the 20 requests come back null. Counting group members
  // alone would have let all 20 in and put 60 on screen once the batch joined.
  for (int i = 0; i < 20; ++i) accepted += AbilityVfx::spawn(w.world, "thorn_halo", {0, 0}, 90.0f, 2.0f) != nullptr;
  EXPECT_EQ(accepted, 8);
  w.world->add_child(std::move(pending));
  EXPECT_EQ(w.tagged(), 48u);  // never more on screen than the cap
}

TEST(AbilityVfxCap, RefusesWithoutParentOrArtAndFreesWithItsParent) {
  {
    // The inner scope destroys the world before the last check. The count is shared by all worlds,
    // so places not given back here would be missing in the tests that follow.
    EffectWorld w;
    EXPECT_EQ(AbilityVfx::spawn(nullptr, "thorn_halo", {0, 0}, 80.0f), nullptr);
    EXPECT_EQ(AbilityVfx::spawn(w.world, "no_such_ability", {0, 0}, 80.0f), nullptr);
    EXPECT_NE(AbilityVfx::spawn(w.world, "seed_lance", {0, 0}, 80.0f), nullptr);  // has an icon
    EXPECT_EQ(AbilityVfx::live_count(), 1);
  }
  EXPECT_EQ(AbilityVfx::live_count(), 0);  // freed with the world, nothing leaks into the cap
}

TEST(AbilityVfxLife, LivesItsDurationFadesInTheLastFifthAndStopsWhilePaused) {
  EffectWorld w;
  AbilityVfx* zero = AbilityVfx::spawn(w.world, "vorn_nova", {0, 0}, 100.0f, 0.0f);
  AbilityVfx* one = AbilityVfx::spawn(w.world, "vorn_nova", {0, 0}, 100.0f, 1.0f);
  ASSERT_TRUE(zero && one);
  // A duration of 0 is raised to the minimum, which from the checks below is longer than four
  // frames and over by the sixth.
  EXPECT_FLOAT_EQ(zero->duration(), AbilityVfx::MIN_DURATION);
  w.run(4 * FRAME);  // 0.067 s
  EXPECT_FALSE(zero->expired());
  EXPECT_FLOAT_EQ(one->opacity(), 1.0f);
  w.run(2 * FRAME);  // 0.1 s
  // The short effect has been freed by now, so its pointer must not be used from here on.
  EXPECT_EQ(w.tagged(), 1u);

  w.run(0.8);  // 0.9 s
  // The fade covers 0.8 s to 1.0 s of a one-second life, so at 0.9 s half is left: (1 - 0.9) / 0.2
  // = 0.5. The tolerance allows for the time being a sum of frame steps.
  EXPECT_NEAR(one->opacity(), 0.5f, 0.03f);
  EXPECT_NEAR(one->modulate.a, one->opacity(), 1e-6f);
  w.tree.set_paused(true);
  const float held = one->elapsed();
  w.run(2.0);
  // The effect is still alive after two seconds of paused frames, although it had just 0.1 s left.
  EXPECT_FLOAT_EQ(one->elapsed(), held);
  w.tree.set_paused(false);
  w.run(0.15);
  EXPECT_EQ(w.tagged(), 0u);
}

TEST(AbilityVfxFrames, EachKindOfArtAnimatesOnceOverTheLife) {
  struct Case {
    const char* id;
    int frames;
    float duration;
  };
  const Case cases[] = {
      {"thorn_halo", 4, 0.55f},     // a row of the nature sheet
      {"vorn_nova", 4, 0.78f},      // a row of the arcane sheet
      {"bloom_burst", 6, 0.86f},    // the bloom emblem
      {"gravity_well", 1, 2.0f},    // an expansion ability shows its icon all its life
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EffectWorld w;
    // The bloom takes no duration here, so its table entry checks the built-in one, while the
    // others check that the value passed in is kept.
    AbilityVfx* e = std::string(c.id) == "bloom_burst" ? AbilityVfx::spawn_bloom(w.world, {0, 0}, 120.0f)
                                                       : AbilityVfx::spawn(w.world, c.id, {0, 0}, 120.0f, c.duration);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->frame_count(), c.frames);
    EXPECT_FLOAT_EQ(e->duration(), c.duration);
    std::vector<int> seen;
    // Copied before any frame runs, so the single-image case can be compared with it throughout.
    const Rect2 first = *e->visual()->region();
    int frames_lived = 0;
    // The effect may be freed inside process_frame(), which would leave the plain pointer
    // dangling. The reference turns false instead and ends the loop.
    for (NodeRef<AbilityVfx> ref(e); ref && !ref->expired(); ++frames_lived) {
      // Records a frame index when it changes, so the list shows the order of play. With four
      // frames it must read 0, 1, 2, 3; an animation that looped would add another 0.
      if (seen.empty() || seen.back() != ref->frame_index()) seen.push_back(ref->frame_index());
      if (c.frames == 1) {
        EXPECT_EQ(*ref->visual()->region(), first);
      }
      w.tree.process_frame(FRAME);
    }
    // A life of 0.55 s is 33 frames; two frames of slack cover rounding at either end.
    EXPECT_NEAR(frames_lived * FRAME, c.duration, 2 * FRAME);
    std::vector<int> expected;
    for (int i = 0; i < c.frames; ++i) expected.push_back(i);
    EXPECT_EQ(seen, expected);
  }
}

TEST(AbilityVfxPlacement, SpriteSizeAndPlaceFollowTheShape) {
  struct Case {
    const char* what;
    AbilityShape shape;
    float size;
    Vec2 offset;
  };
  // Built outside the table: GCC 12 fails on a lambda inside this aggregate at -O3.
  AbilityShape widthless = AbilityShape::line(100, 0, 0);
  // An absent half width differs from one of 0: the sprite then gets a default size instead of
  // vanishing.
  widthless.half_width.reset();
  // Factors can be read off the rows. A circle gives 0.68 of its radius, held to 22..100: radius
  // 20 would give 13.6 and radius 300 would give 204. The cone's sprite sits 110 px along its 200
  // px reach, and a line's at half its length, (0, 150) when it points along +y. A ring takes its
  // band, 150 - 140 = 10, centred at 145, and is not raised to the circle's minimum.
  const Case cases[] = {
      {"small circle clamps up", AbilityShape::circle(20), 22.0f, {0, 0}},
      {"big circle clamps down", AbilityShape::circle(300), 100.0f, {0, 0}},
      {"circle", AbilityShape::circle(100), 68.0f, {0, 0}},
      {"cone", AbilityShape::cone(200, 0.5f, 0.0f), 70.0f, {110, 0}},
      {"line", AbilityShape::line(300, 20, PI / 2), 34.0f, {0, 150}},
      {"line without width", widthless, 20.4f, {50, 0}},
      {"thin ring keeps to its band", AbilityShape::ring(150, 140), 10.0f, {145, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EffectWorld w;
    AbilityVfx* e = AbilityVfx::spawn_shape(w.world, "petal_fan", {0, 0}, c.shape);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->sprite_size(), c.size, 1e-3f);
    EXPECT_NEAR(e->sprite_offset().x, c.offset.x, 1e-3f);
    EXPECT_NEAR(e->sprite_offset().y, c.offset.y, 1e-3f);
    const Rect2 frame = *e->visual()->region();
    // The scale is chosen so that the longer side of the art frame comes out at the sprite size,
    // whatever the frame's proportions.
    EXPECT_NEAR(std::max(frame.size.x, frame.size.y) * e->visual()->scale.x, c.size, 1e-3f);
  }
}

TEST(AbilityVfxPlacement, WorldPointsLandInTheParentsSpace) {
  EffectWorld w;
  w.world->position = {100, 50};
  AbilityVfx* e = AbilityVfx::spawn(w.world, "sunseed", {130, 90}, 56.0f, 0.52f);
  ASSERT_NE(e, nullptr);
  // Spawning with a bare radius rather than a shape gives an accent footprint.
  EXPECT_EQ(e->footprint().kind, AbilityShape::Kind::Accent);
  // Callers pass world coordinates and the effect stores them relative to its parent: (130, 90) -
  // (100, 50) = (30, 40).
  EXPECT_EQ(e->position, (Vec2{30, 40}));
  EXPECT_EQ(e->global_position(), (Vec2{130, 90}));
  EXPECT_EQ(e->z_index, AbilityVfx::Z);
}

// Draws one effect centred in a 200 x 200 picture and measures it.
struct Drawn {
  int lit = 0;           // pixels brighter than the background
  int interior_max = 0;  // brightest channel well inside the area (away from the rim)
};
// Calls the effect's own draw(), so the result measures its footprint; the sprite is not part of
// it, which is why a full-visuals accent counts as drawing nothing. The area should stay within
// 100 px of the origin to fit in the picture.
Drawn draw_effect(std::string_view id, const AbilityShape& shape, bool reduced) {
  EffectWorld w;
  w.reduced = reduced;
  AbilityVfx* e = AbilityVfx::spawn_shape(w.world, id, {0, 0}, shape, 2.0f);
  EXPECT_NE(e, nullptr);
  // A fatal assertion cannot be used in a function that returns a value, so the failure is
  // recorded above and the function leaves here before using the pointer.
  if (!e) return {};
  // Late enough for the effect to have developed, and well before the fade, which for a life of 2
  // s starts at 1.6 s.
  w.run(0.3);
  test::SoftwareRenderer sw(200, 200);
  Canvas canvas(sw.renderer, nullptr);
  canvas.set_target(nullptr);
  canvas.clear(Color{0, 0, 0, 1});
  canvas.push_transform(Transform2D::translation({100, 100}));
  e->draw(canvas);
  canvas.pop_transform();
  // Queued drawing has to reach the renderer before pixels are read.
  canvas.flush();
  Drawn d;
  // Every second pixel in both directions is enough here, so lit is a sample count and not an
  // area.
  for (int y = 0; y < 200; y += 2) {
    for (int x = 0; x < 200; x += 2) {
      const test::Pixel p = sw.at(x, y);
      const int m = std::max({p.r, p.g, p.b});
      if (m > 4) ++d.lit;
      // Staying within 0.7 of the radius, 56 px for a radius of 80, keeps the bright rim out of
      // the measurement.
      if (std::hypot(x - 100.0, y - 100.0) < 0.7 * shape.radius) d.interior_max = std::max(d.interior_max, m);
    }
  }
  return d;
}

TEST(AbilityVfxReducedVisuals, FootprintPerShapeAndSetting) {
  struct Case {
    const char* what;
    const char* id;
    AbilityShape shape;
    bool reduced;
    bool draws;
    bool lively_inside;  // ribbons, motes or a motif inside the area
  };
  // Reduced visuals do not simply draw less: a ring without a band draws nothing at full visuals
  // but shows its two rims when reduced, while accents have no footprint in either setting.
  const Case cases[] = {
      {"circle, full", "thorn_halo", AbilityShape::circle(80), false, true, true},
      {"circle, reduced: flat disc and rim", "thorn_halo", AbilityShape::circle(80), true, true, false},
      {"spore field, reduced", "spore_field", AbilityShape::circle(80), true, true, false},
      {"ring with no band, full: sprite only", "moon_boomerang", AbilityShape::ring(80, 80), false, false, false},
      {"ring with no band, reduced: its two rims", "moon_boomerang", AbilityShape::ring(80, 80), true, true, false},
      {"accent, full", "fireflies", AbilityShape::accent(80), false, false, false},
      {"accent, reduced", "guardian_wisp", AbilityShape::accent(80), true, false, false},
      {"cone, reduced", "petal_fan", AbilityShape::cone(80, 0.6f, 0.0f), true, true, false},
      {"lane, reduced", "seed_lance", AbilityShape::line(90, 14, 0.0f), true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Drawn d = draw_effect(c.id, c.shape, c.reduced);
    EXPECT_EQ(d.lit > 0, c.draws) << d.lit;
    // The interior is judged for circles alone, so lively_inside has no effect in the other rows.
    if (c.shape.kind == AbilityShape::Kind::Circle) {
      EXPECT_EQ(d.interior_max > 40, c.lively_inside) << d.interior_max;
    }
  }
}

TEST(AbilityVfxReducedVisuals, RedrawsAtMostTwentyTimesASecond) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced);
    EffectWorld w;
    w.reduced = reduced;
    // A life of 3 s outlasts the two seconds measured, so the pointer stays valid throughout the
    // loop.
    AbilityVfx* e = AbilityVfx::spawn(w.world, "root_pulse", {0, 0}, 120.0f, 3.0f);
    ASSERT_NE(e, nullptr);
    int redraws = 0;
    for (int i = 0; i < 120; ++i) {  // two seconds
      // The flag is cleared before each step, so the sum counts frames that asked for a redraw.
      e->clear_redraw_queued();
      w.tree.process_frame(FRAME);
      redraws += e->redraw_queued();
    }
    if (reduced) {
      // Twenty a second over two seconds is 40, with one more allowed for where the interval
      // begins. The lower bound makes sure the effect still animates; at full visuals each of the
      // 120 frames redraws.
      EXPECT_LE(redraws, 41);
      EXPECT_GE(redraws, 35);
    } else {
      EXPECT_EQ(redraws, 120);
    }
  }
}

}  // namespace
}  // namespace vg
