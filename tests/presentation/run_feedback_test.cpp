/*
 * Tests three kinds of run feedback: floating damage numbers, motes swept toward a point, and the
 * marker for a partner out of view. Objects are mostly driven directly, given input and then a
 * chosen number of seconds, and their entries, motes or marker state are read back without
 * drawing. One sweep runs inside a SceneTree, because its behaviour under a pause and its removal
 * depend on the tree. The marker tests edit a fake world and then call refresh, or process where
 * timing matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/scene_tree.h"
#include "presentation/combat_feedback.h"
#include "presentation/magnet_sweep_effect.h"
#include "presentation/teammate_indicator.h"

namespace vg {
namespace {

// The cap is 12 with reduced visuals and 32 without. The five extra hits are refused instead of
// pushing out old entries, so the texts still run from "1" to the cap. `f` is given the address of
// `reduced`, so the flag has to outlive it.
TEST(CombatFeedback, CapsAliveNumbersAndDropsTheNewest) {
  for (bool reduced : {false, true}) {
    CombatFeedback f;
    f.set_reduced_visuals_source(&reduced);
    const int cap = reduced ? 12 : 32;
    for (int i = 0; i < cap + 5; ++i) f.hit({0, 0}, static_cast<float>(i + 1));
    ASSERT_EQ(static_cast<int>(f.entries().size()), cap) << reduced;
    EXPECT_EQ(f.entries().front().text, "1");
    EXPECT_EQ(f.entries().back().text, std::to_string(cap));  // the oldest stay
    // Once numbers expire there is room again.
    f.process(0.7);
    EXPECT_TRUE(f.entries().empty());
    f.hit({0, 0}, 3.0f);
    EXPECT_EQ(f.entries().size(), 1u);
  }
}

TEST(CombatFeedback, ShowsTheCeilingOfTheAmount) {
  const std::pair<float, const char*> cases[] = {{12.1f, "13"}, {12.0f, "12"}, {0.2f, "1"},
                                                 {7.0f, "7"},   {0.0f, "0"},   {999.5f, "1000"}};
  for (const auto& [amount, text] : cases) EXPECT_EQ(CombatFeedback::amount_text(amount), text) << amount;
  CombatFeedback f;
  f.hit({0, 0}, std::numeric_limits<float>::quiet_NaN());
  f.hit({0, 0}, std::numeric_limits<float>::infinity());
  f.hit({std::numeric_limits<float>::infinity(), 0}, 5.0f);
  EXPECT_TRUE(f.entries().empty());
}

TEST(CombatFeedback, NumbersRiseAndFadeInTheirLastQuarterSecond) {
  Pcg32 rng(7);
  CombatFeedback f;
  f.rng = &rng;
  for (int i = 0; i < 20; ++i) f.hit({100, 200}, 5.0f, i % 2 == 1);
  for (const auto& e : f.entries()) {
    EXPECT_LE(std::abs(e.point.x - 100.0f), 10.0f);
    EXPECT_FLOAT_EQ(e.point.y, 200.0f - 38.0f);
  }
  EXPECT_EQ(f.entries()[1].hurt, true);
  // Numbers start 38 above the hit and rise 34 a second: 200 - 38 - 13.6 = 148.4 after 0.4 s.
  f.process(0.4);
  const auto& e = f.entries()[0];
  EXPECT_NEAR(e.point.y, 200.0f - 38.0f - 34.0f * 0.4f, 1e-3);
  EXPECT_FLOAT_EQ(CombatFeedback::alpha_for(e.life), 1.0f);
  // 0.55 s have now passed. Alpha is the remaining life divided by 0.25, so 0.4 means 0.1 s left
  // of a 0.65 s life. At 0.4 s there were still 0.25 s left, which is why alpha was 1.
  f.process(0.15);
  EXPECT_NEAR(CombatFeedback::alpha_for(f.entries()[0].life), 0.4f, 1e-3);
  EXPECT_EQ(CombatFeedback::color_for(true), Color::hex("ff8891"));
  EXPECT_EQ(CombatFeedback::color_for(false), Color::hex("fff0b7"));
}

TEST(CombatFeedback, ReducedVisualsRedrawAtMostTwentyTimesASecond) {
  for (bool reduced : {false, true}) {
    CombatFeedback f;
    f.set_reduced_visuals_source(&reduced);
    f.hit({0, 0}, 1.0f);
    // Reduced visuals redraw every 0.05 s, here every third frame, so 30 frames give 10 redraws.
    // Otherwise each process call redraws.
    for (int i = 0; i < 30; ++i) f.process(1.0 / 60.0);  // half a second
    EXPECT_EQ(f.redraws(), reduced ? 10 : 30) << reduced;
  }
}

// With 24 motes for 100 points, mote k starts at point k * 100 / 24, rounded down: k = 6 gives 25
// and k = 23 gives 95.
TEST(MagnetSweep, MotesSpreadOverLongListsAndEaseOut) {
  std::vector<int> picked;
  for (int k = 0; k < 24; ++k) picked.push_back(MagnetSweepEffect::origin_index(k, 100));
  const std::vector<int> head(picked.begin(), picked.begin() + 7);
  EXPECT_EQ(head, (std::vector<int>{0, 4, 8, 12, 16, 20, 25}));
  EXPECT_EQ(picked.back(), 95);
  EXPECT_EQ(MagnetSweepEffect::origin_index(2, 3), 2);  // short lists: one mote each

  MagnetSweepEffect sweep;
  std::vector<Vec2> points;
  for (int i = 0; i < 100; ++i) points.push_back({static_cast<float>(i), 0});
  sweep.setup(points, {0, 100});
  EXPECT_EQ(sweep.motes().size(), 24u);
  // 0.24 s is half of the 0.48 s sweep, and the ease is 1 - 0.5 * 0.5 = 0.75. Mote 1 starts at
  // point 4, (4, 0), so on its way to (0, 100) it stands at (1, 75), with its trail ending at y =
  // 66.
  sweep.process(0.24);
  const auto motes = sweep.motes();
  // p = 0.5, e = 0.75: three quarters of the way, alpha 1 - 0.65 p.
  EXPECT_NEAR(motes[1].position.y, 75.0f, 1e-3);
  EXPECT_NEAR(motes[1].position.x, 4.0f * 0.25f, 1e-3);
  EXPECT_NEAR(motes[1].alpha, 1.0f - 0.325f, 1e-5);
  EXPECT_NEAR(motes[1].radius, 3.0f * (1.0f - 0.225f), 1e-5);
  EXPECT_NEAR(motes[1].trail_end.y, 75.0f - 0.12f * 75.0f, 1e-3);
  EXPECT_NEAR(sweep.ring_radius(), 22.0f, 1e-4);
  EXPECT_NEAR(sweep.ring_alpha(), 0.35f, 1e-5);
}

// Once the sweep is freed the raw pointer dangles, so only the NodeRef may be asked about it. The
// first 20 frames make 0.4 s, short of the 0.48 s duration; five more make 0.5 s.
TEST(MagnetSweep, PlaysThroughAPauseAndFreesItself) {
  SceneTree tree;
  auto* sweep = tree.root()->emplace_child<MagnetSweepEffect>();
  NodeRef<MagnetSweepEffect> ref(sweep);
  sweep->setup({{0, 0}}, {10, 10});
  tree.set_paused(true);
  for (int i = 0; i < 20; ++i) tree.process_frame(0.02);
  EXPECT_TRUE(ref);  // 0.4 s
  for (int i = 0; i < 5; ++i) tree.process_frame(0.02);
  EXPECT_FALSE(ref);
}

struct FakeWorld : IndicatorWorld {
  void fill_indicator_state(IndicatorWorldState& out) const override { out = state; }
  IndicatorWorldState state;
};

// `world` is declared before `marker`, so it is destroyed after it and the marker's pointer stays
// valid for the marker's whole life.
class PartnerMarkerTest : public ::testing::Test {
 protected:
  PartnerMarkerTest() {
    world.state.playing = true;
    marker.world = &world;
    marker.area_size = {1280, 720};
  }
  FakeWorld world;
  TeammateIndicator marker;
};

TEST_F(PartnerMarkerTest, OnlinePartnerOffScreenGetsAMarkerAtTheSafeEdge) {
  world.state.online_mode = true;
  world.state.heroes = {{true, 1, true, {640, 360}}, {false, 1, true, {-50, 360}}};
  marker.refresh();
  ASSERT_TRUE(marker.marker_visible());
  EXPECT_EQ(marker.marker_position(), Vec2(64, 360));
  EXPECT_TRUE(marker.direction().is_equal_approx({-1, 0}));
  EXPECT_EQ(marker.caption(), "PARTNER");
  EXPECT_EQ(marker.state_color(), Color::hex("80dbed"));
  world.state.heroes[1].active = false;
  marker.refresh();
  EXPECT_EQ(marker.caption(), "REVIVE");
  EXPECT_EQ(marker.state_color(), Color::hex("ffcf5c"));
}

TEST_F(PartnerMarkerTest, WhoCountsAsAPartnerAndWhereTheSafeZoneEnds) {
  struct Case {
    bool online;
    IndicatorHero partner;
    bool shown;
  };
  const Case cases[] = {
      {false, {true, 1, true, {-500, 360}}, false},  // offline without a companion
      {false, {true, 2, true, {-500, 360}}, true},   // the sandbox companion
      {true, {true, 2, true, {-500, 360}}, false},   // online: locally controlled is never the partner
      {true, {false, 1, true, {640, 360}}, false},   // in view
      {true, {false, 1, true, {640, 150}}, true},    // under the HUD's top band
      {true, {false, 1, true, {640, 640}}, true},    // under the bottom band (720 - 100)
      {true, {false, 1, true, {640, 620}}, false},   // on the band's edge
      {true, {false, 1, true, {1250, 360}}, true},
  };
  for (const Case& c : cases) {
    world.state.online_mode = c.online;
    world.state.heroes = {c.partner};
    marker.refresh();
    EXPECT_EQ(marker.marker_visible(), c.shown) << c.partner.world_position.x << "," << c.partner.world_position.y;
  }
}

TEST_F(PartnerMarkerTest, FollowsTheCanvasTransformAndHidesOutsidePlay) {
  world.state.online_mode = true;
  world.state.canvas_transform = Transform2D::translation({640, 360});  // camera on the world origin
  world.state.heroes = {{false, 1, true, {0, -400}}};
  marker.refresh();
  ASSERT_TRUE(marker.marker_visible());
  // The transform puts the hero at (0 + 640, -400 + 360) = (640, -40), and the marker is held back
  // at y = 210.
  EXPECT_EQ(marker.marker_position(), Vec2(640, 210));
  EXPECT_TRUE(marker.direction().is_equal_approx({0, -1}));
  // Evaluated every 0.1 s: the state change shows only at the next evaluation.
  marker.process(0.0);
  world.state.playing = false;  // a level-up
  marker.process(0.05);
  EXPECT_TRUE(marker.marker_visible());
  // 0.05 + 0.06 = 0.11 s passes the interval, so this call evaluates again and sees that play has
  // stopped.
  marker.process(0.06);
  EXPECT_FALSE(marker.marker_visible());
  marker.world = nullptr;
  marker.refresh();
  EXPECT_FALSE(marker.marker_visible());
}

}  // namespace
}  // namespace vg
