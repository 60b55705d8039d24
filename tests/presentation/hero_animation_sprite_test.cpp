/*
 * Drives the animated hero sprite through its public calls and reads back the sheet regions,
 * flips, depths and waist cuts that it and its equipment layers end up with. Most tests equip a
 * hero through make(), pick a frame or pose, then compare regions with cell(), where indices 0 to
 * 5 are the walk row and 6 to 11 the attack row. The body draws the legs or the whole figure, its
 * AttackUpper child the upper body of the split pose, and an equipment layer carries an upper
 * layer of its own in the same way. Gear rules come from the small catalogue installed in SetUp,
 * so a base has to be listed there before a test can equip it.
 */
#include "presentation/hero_animation_sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "presentation/presentation_fixture.h"
#include "presentation/enemy_animation_sprite.h"

namespace vg {
namespace {

// Hero sheets are 6 × 2 cells of 192 pixels.
Rect2 cell(int index) { return Rect2(static_cast<float>(index % 6) * 192.0f, static_cast<float>(index / 6) * 192.0f, 192, 192); }

// Googletest builds a fresh fixture for each test, so the sprite starts unconfigured and nothing
// carries over from one test to the next except the installed catalogue, which SetUp puts in place
// again.
class HeroSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override { test::install_overlay_catalogue(); }

  // Configures before equipping, because the hero decides which items may be worn and which visual
  // they show. With the default empty list the sprite ends up with no equipment layers. The result
  // refers to the fixture's own sprite, so a second call changes the same object.
  HeroAnimationSprite& make(int hero, std::vector<std::string> items = {}) {
    sprite.configure(hero);
    sprite.apply_equipment(items);
    return sprite;
  }
  // Keeps the order of equipment(), which lets a test compare the order of layers as well as their
  // names and depths.
  std::vector<std::pair<std::string, int>> layer_names_and_z() const {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& l : sprite.equipment()) out.emplace_back(l.layer->name(), l.layer->z_index);
    return out;
  }
  // Looks an item up by its base id and gives the id of the visual drawn for it, which can differ.
  // A dash stands for no layer, so a skipped item can be compared in the same table as a shown
  // one.
  std::string visual_of(std::string_view base) const {
    const auto* l = sprite.equipment_for(base);
    return l ? l->visual_id : std::string("-");
  }

  HeroAnimationSprite sprite;
};

// There are two heroes, so index 7 ends at 1. The body starts on cell 0, while the hidden upper
// body already waits on cell 6, the first attack frame: column 0, row 1. The waist cut belongs to
// the hero: 0.72 of the cell here, against the 0.70 that the hero 0 tests use.
TEST_F(HeroSpriteTest, ConfigureScalesTheCellAndShowsWalkFrameZero) {
  sprite.configure(7, 126.0f);  // clamped to Rivuvovu
  EXPECT_EQ(sprite.hero_index(), 1);
  EXPECT_EQ(sprite.sheet(), "assets/rivuvovu-animations-v3.png");
  EXPECT_FLOAT_EQ(sprite.scale.x, 126.0f / 192.0f);
  EXPECT_EQ(sprite.current_row(), 0);
  EXPECT_EQ(sprite.current_frame(), 0);
  EXPECT_EQ(sprite.region(), cell(0));
  ASSERT_NE(sprite.attack_upper(), nullptr);
  EXPECT_FALSE(sprite.attack_upper()->visible());
  EXPECT_EQ(sprite.attack_upper()->region(), cell(6));
  EXPECT_FLOAT_EQ(sprite.attack_upper()->waist_cut, 0.72f);
  EXPECT_FALSE(sprite.preview_idle());
}

// The layers stay in the order in which the items were given, here with depths 55, 60, 20, 50, 10.
// Stacking comes from z_index alone, so the list must not be taken as sorted by depth.
TEST_F(HeroSpriteTest, LayersAreNamedAfterTheBaseAndStackByTheirSlotDepth) {
  make(0, {"dawnleaf_hood", "sunstring_bow", "ranger_bloomcoat", "amberfire_locket", "dewstep_boots"});
  const std::vector<std::pair<std::string, int>> expected = {{"Equipped_dawnleaf_hood", 55},
                                                             {"Equipped_sunstring_bow", 60},
                                                             {"Equipped_ranger_bloomcoat", 20},
                                                             {"Equipped_amberfire_locket", 50},
                                                             {"Equipped_dewstep_boots", 10}};
  EXPECT_EQ(layer_names_and_z(), expected);
  // Every layer lies above the body and its attack upper body (depth 0).
  EXPECT_EQ(sprite.attack_upper()->z_index, 0);
  // The bloomcoat has its own file; the others follow the overlay naming.
  EXPECT_EQ(sprite.equipment_for("ranger_bloomcoat")->layer->sheet(), "assets/revorad-ranger-bloomcoat-overlay-v2.png");
  EXPECT_EQ(sprite.equipment_for("dewstep_boots")->layer->sheet(), "assets/equipment/revorad/dewstep_boots-overlay-v1.png");
  // Each layer shows the body's frame and carries a hidden upper layer.
  for (const auto& l : sprite.equipment()) {
    EXPECT_EQ(l.layer->region(), cell(0)) << l.base_id;
    ASSERT_TRUE(l.upper) << l.base_id;
    EXPECT_EQ(l.upper->name(), "AttackUpper");
    EXPECT_FALSE(l.upper->visible());
  }
}

// Applying equipment replaces the old set instead of adding to it. The child count catches old
// layers left behind in the tree, which the equipment list by itself would not show.
TEST_F(HeroSpriteTest, ApplyingReplacesLayersAndRepeatsGiveTheSameLayers) {
  make(0, {"dewstep_boots", "sunstring_bow"});
  const auto first = layer_names_and_z();
  sprite.apply_equipment(std::vector<std::string>{"dewstep_boots", "sunstring_bow"});
  EXPECT_EQ(layer_names_and_z(), first);
  EXPECT_EQ(sprite.child_count(), 3u);  // AttackUpper + two layers, the old ones freed
  sprite.apply_equipment(std::vector<std::string>{});
  EXPECT_TRUE(sprite.equipment().empty());
  EXPECT_EQ(sprite.child_count(), 1u);
}

// Layers are told apart by base id, not by visual. The stormfletch bow borrows the sunstring
// picture and is recognised by its tint, while a base without a tint in the catalogue stays plain
// white.
TEST_F(HeroSpriteTest, SameBaseTwiceIsOneLayerTwoBasesOfOneVisualAreTwo) {
  make(0, {"sunstring_bow", "sunstring_bow", "stormfletch_bow"});
  ASSERT_EQ(sprite.equipment().size(), 2u);
  EXPECT_EQ(visual_of("stormfletch_bow"), "sunstring_bow");
  EXPECT_EQ(sprite.equipment_for("stormfletch_bow")->layer->modulate, Color::hex("9fc7ff"));
  EXPECT_EQ(sprite.equipment_for("sunstring_bow")->layer->modulate, Color(1, 1, 1, 1));
}

// In a record array an object is read through its base_id and a string is taken as the base id
// itself. Of the four entries two name a base, so two layers appear and the other entries do not
// stop the rest.
TEST_F(HeroSpriteTest, ItemRecordsAndBareIdsAreBothAccepted) {
  sprite.configure(0);
  Record items = Record::array();
  items.push_back(parse_object(R"({"id": "x1", "base_id": "dewstep_boots", "slot": "boots"})").value());
  items.push_back("sunstring_bow");
  items.push_back(42);                         // neither: ignored
  items.push_back(Record::object());           // no base id: ignored
  sprite.apply_equipment(items);
  EXPECT_EQ(sprite.equipment().size(), 2u);
}

// Which visual each base shows on each hero ("-": no layer).
TEST_F(HeroSpriteTest, FallbacksAndSkips) {
  struct Case {
    int hero;
    const char* base;
    const char* visual;
  };
  // Traced through the catalogue: pebble_hood asks for the dawnleaf_hood visual, which hero 0 can
  // show directly. Hero 1 cannot, and since the item is marked legacy false and sits in the head
  // slot, the hero's own mooncap_cowl takes its place. The same entry without the legacy field,
  // bare_hood, gives no layer. open_coat is also legacy false, yet its chest slot keeps it from
  // falling back on hero 1.
  const Case cases[] = {
      {0, "dewstep_boots", "dewstep_boots"},
      {1, "dewstep_boots", "dewstep_boots"},
      {1, "pebble_hood", "mooncap_cowl"},         // non-legacy head: this hero's own head visual
      {0, "pebble_hood", "dawnleaf_hood"},
      {1, "old_hood", "-"},                       // legacy: no fall-back
      {1, "bare_hood", "-"},                      // no legacy field counts as legacy
      {0, "bark_wraps", "brightfletch_grips"},    // non-legacy gloves fall back too
      {1, "open_coat", "-"},                      // chest never falls back
      {0, "open_coat", "ranger_bloomcoat"},
      {1, "sunstring_bow", "-"},                  // class cannot wear it
      {0, "mycelial_staff", "-"},
      {0, "plain_ring", "-"},                     // no overlay visual
      {0, "no_such_base", "-"},                   // not in the catalogue
      {0, "odd_class_boots", "-"},                // a class nobody has
  };
  for (const Case& c : cases) {
    make(c.hero, {c.base});
    EXPECT_EQ(visual_of(c.base), c.visual) << "hero " << c.hero << " base " << c.base;
  }
}

// The arguments are walk frame 2, attack frame 4, legs facing right and aim facing left. The legs
// therefore show cell 2 and the upper body cell 10, which is column 4 of the attack row, and only
// the upper parts are flipped.
TEST_F(HeroSpriteTest, SplitPoseCutsAtTheWaistButNeverTheWeapon) {
  make(0, {"sunstring_bow", "dewstep_boots"});
  sprite.set_run_attack_frame(2, 4, false, true);
  EXPECT_TRUE(sprite.split_pose());
  EXPECT_EQ(sprite.split, WaistSplit::Lower);
  EXPECT_EQ(sprite.region(), cell(2));
  SheetSprite* upper = sprite.attack_upper();
  EXPECT_TRUE(upper->visible());
  EXPECT_EQ(upper->region(), cell(10));
  EXPECT_EQ(upper->split, WaistSplit::Upper);
  EXPECT_TRUE(upper->flip_h);
  EXPECT_FALSE(sprite.flip_h);

  const auto* bow = sprite.equipment_for("sunstring_bow");
  // The bow's lower layer loses its region, so the weapon is drawn once, whole, by its upper
  // layer. Cutting it at the waist would remove the part that hangs below the line.
  EXPECT_FALSE(bow->layer->has_region());
  EXPECT_EQ(bow->upper->region(), cell(10));
  EXPECT_EQ(bow->upper->split, WaistSplit::None);
  EXPECT_TRUE(bow->upper->visible());
  EXPECT_TRUE(bow->upper->flip_h);

  const auto* boots = sprite.equipment_for("dewstep_boots");
  EXPECT_EQ(boots->layer->region(), cell(2));
  EXPECT_EQ(boots->layer->split, WaistSplit::Lower);
  EXPECT_EQ(boots->upper->region(), cell(10));
  EXPECT_EQ(boots->upper->split, WaistSplit::Upper);
}

// For hero 0 the line lies at 0.70 × 192 = 134.4. The legs take 134.4 to 192 of the walk cell,
// 57.6 pixels high, and the upper body takes 192 to 326.4 of the sheet. The last check is on the
// drawn rectangles: they must touch, or a gap or doubled strip would show at the waist.
TEST_F(HeroSpriteTest, WaistCutPartsMeetAtTheWaistLine) {
  sprite.configure(0);
  sprite.set_run_attack_frame(0, 0, false, false);
  const auto lower = sprite.visible_part();
  const auto upper = sprite.attack_upper()->visible_part();
  ASSERT_TRUE(lower && upper);
  const float waist = 0.70f * 192.0f;
  EXPECT_FLOAT_EQ(lower->source.position.y, waist);
  EXPECT_FLOAT_EQ(lower->source.size.y, 192.0f - waist);
  EXPECT_FLOAT_EQ(upper->source.position.y, 192.0f);  // attack row
  EXPECT_FLOAT_EQ(upper->source.size.y, waist);
  EXPECT_FLOAT_EQ(upper->dest.end().y, lower->dest.position.y);
}

// While the pose is split, set_facing follows the aim and leaves the legs and their layers as they
// were. Once a walk frame ends the split, the same call turns the whole figure.
TEST_F(HeroSpriteTest, FacingInTheSplitPoseTurnsOnlyTheUpperBody) {
  make(0, {"dewstep_boots"});
  sprite.set_run_attack_frame(1, 1, false, false);
  sprite.set_facing(true);
  EXPECT_FALSE(sprite.flip_h);
  EXPECT_FALSE(sprite.equipment_for("dewstep_boots")->layer->flip_h);
  EXPECT_TRUE(sprite.attack_upper()->flip_h);
  EXPECT_TRUE(sprite.equipment_for("dewstep_boots")->upper->flip_h);
  sprite.set_walk_frame(1);
  sprite.set_facing(true);
  EXPECT_TRUE(sprite.flip_h);
  EXPECT_TRUE(sprite.equipment_for("dewstep_boots")->layer->flip_h);
}

// The two halves treat a bad index differently even in the split pose. The walk frame wraps, so -1
// becomes 5 and 7 becomes 1, but the attack frame clamps, so 9 becomes 5 and -3 becomes 0. Outside
// the split both clamp: walk frame 9 gives 5, where wrapping would give 3.
TEST_F(HeroSpriteTest, FramesWrapInTheSplitPoseAndClampOutsideIt) {
  sprite.configure(0);
  sprite.set_run_attack_frame(-1, 9, false, false);
  EXPECT_EQ(sprite.split_walk_frame(), 5);
  EXPECT_EQ(sprite.split_attack_frame(), 5);
  sprite.set_run_attack_frame(7, -3, false, false);
  EXPECT_EQ(sprite.split_walk_frame(), 1);
  EXPECT_EQ(sprite.split_attack_frame(), 0);
  sprite.set_walk_frame(9);
  EXPECT_EQ(sprite.current_frame(), 5);
  EXPECT_EQ(sprite.region(), cell(5));
  sprite.set_attack_frame(-4);
  EXPECT_EQ(sprite.current_row(), 1);
  EXPECT_EQ(sprite.region(), cell(6));
}

// The legs already show walk frame 0 when the split ends, so a shortcut that skips an unchanged
// frame number must also look at the pose. Otherwise the body would stay cut, and the bow's lower
// layer, which has no region during the split, would stay empty.
TEST_F(HeroSpriteTest, LeavingTheSplitPoseRedrawsEvenTheSameFrame) {
  make(0, {"dewstep_boots", "sunstring_bow"});
  sprite.set_run_attack_frame(0, 3, true, true);
  sprite.set_walk_frame(0);
  EXPECT_FALSE(sprite.split_pose());
  EXPECT_EQ(sprite.split, WaistSplit::None);
  EXPECT_FALSE(sprite.attack_upper()->visible());
  for (const auto& l : sprite.equipment()) {
    EXPECT_FALSE(l.upper->visible()) << l.base_id;
    EXPECT_EQ(l.layer->region(), cell(0)) << l.base_id;
    EXPECT_EQ(l.layer->split, WaistSplit::None) << l.base_id;
  }
}

// Attack frame 3 is cell 3 + 6 = 9. The second item arrives while that frame is showing, so a new
// layer has to take the body's present cell instead of walk frame 0.
TEST_F(HeroSpriteTest, LayersFollowEveryFrameChange) {
  make(1, {"dewstep_boots"});
  sprite.set_attack_frame(3);
  EXPECT_EQ(sprite.equipment_for("dewstep_boots")->layer->region(), cell(9));
  // A layer added later starts on the current frame.
  sprite.apply_equipment(std::vector<std::string>{"dewstep_boots", "amberfire_locket"});
  EXPECT_EQ(sprite.equipment_for("amberfire_locket")->layer->region(), cell(9));
}

// The sprite remembers the offset and rotation, since a layer built after the call receives them
// too. Without that, changing gear in the middle of an attack would leave the new piece out of
// line with the body.
TEST_F(HeroSpriteTest, UpperPoseMovesEveryUpperLayer) {
  make(0, {"dewstep_boots"});
  sprite.set_upper_attack_pose({3, -2}, 0.25f);
  EXPECT_EQ(sprite.attack_upper()->position, Vec2(3, -2));
  EXPECT_FLOAT_EQ(sprite.equipment_for("dewstep_boots")->upper->rotation, 0.25f);
  sprite.apply_equipment(std::vector<std::string>{"sunstring_bow"});
  EXPECT_EQ(sprite.equipment_for("sunstring_bow")->upper->position, Vec2(3, -2));
}

// Moving and attacking gives the split pose, attacking alone the whole attack cell 2 + 6 = 8, and
// neither gives walk frame 0 even though walk_frame still holds 3. The facing changes source as
// well: the standing shot follows aim_left, while the idle hero turns back to leg_left.
TEST_F(HeroSpriteTest, ActorPoseChoosesSplitAttackWalkOrIdle) {
  sprite.configure(0);
  HeroSpritePose pose;
  pose.moving = pose.attacking = true;
  pose.walk_frame = 3;
  pose.attack_frame = 2;
  pose.leg_left = false;
  pose.aim_left = true;
  pose.upper_offset = {0, -4};
  sprite.show_pose(pose);
  EXPECT_TRUE(sprite.split_pose());
  EXPECT_FALSE(sprite.flip_h);
  EXPECT_TRUE(sprite.attack_upper()->flip_h);
  EXPECT_EQ(sprite.attack_upper()->position, Vec2(0, -4));
  pose.moving = false;
  sprite.show_pose(pose);
  EXPECT_FALSE(sprite.split_pose());
  EXPECT_EQ(sprite.region(), cell(8));
  EXPECT_TRUE(sprite.flip_h);  // a standing shot faces its aim
  pose.attacking = false;
  sprite.show_pose(pose);
  EXPECT_EQ(sprite.region(), cell(0));
  EXPECT_FALSE(sprite.flip_h);
}

// A quarter breath is 0.7 seconds, so a full one lasts 2.8, and the settling motion runs at half
// that rate. The first second passes before the idle starts and does not count towards it. At the
// quarter the sprite is 1.35 units above its anchor, slightly narrower and taller; at 1.4 seconds
// the breath is back at zero and so is the height.
TEST_F(HeroSpriteTest, ArmoryIdleBobsAroundItsAnchor) {
  sprite.configure(0, 210.0f);
  sprite.position = {100, 200};
  const Vec2 anchor_scale = sprite.scale;
  sprite.process(1.0);
  EXPECT_EQ(sprite.position, Vec2(100, 200));  // off until started
  sprite.play_preview_idle();
  sprite.process(0.7);  // a quarter breath: breath = 1, settle = sin(pi/4)
  EXPECT_NEAR(sprite.position.y, 200.0f - 1.35f, 1e-4);
  EXPECT_NEAR(sprite.scale.x, anchor_scale.x * 0.997f, 1e-6);
  EXPECT_NEAR(sprite.scale.y, anchor_scale.y * 1.005f, 1e-6);
  EXPECT_NEAR(sprite.rotation, 0.004f * std::sin(PI / 4.0f), 1e-6);
  sprite.process(0.7);  // half a breath
  EXPECT_NEAR(sprite.position.y, 200.0f, 1e-4);
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

// In the run the hero is filtered like its parent (linearly, as the enemies are), so
// shrinking its 192-pixel cells to 126 units keeps the outlines whole; every layer
// follows the body, and a preview that asks for nearest filtering gets it throughout.
TEST_F(HeroSpriteTest, LayersFollowTheBodysFilteringWhichFollowsItsParent) {
  Node2D actor("HeroActor");
  auto* body = actor.emplace_child<HeroAnimationSprite>("HeroVisual");
  body->configure(1);
  body->apply_equipment(std::vector<std::string>{"mycelial_staff", "dewstep_boots", "mooncap_cowl"});
  body->set_run_attack_frame(1, 2, false, true);
  // Three bases are requested, but mooncap_cowl is a visual here and has no catalogue entry, so
  // two layers are enough. The check keeps the filter loops from passing on the body alone.
  ASSERT_GE(body->equipment().size(), 2u);
  // Reads the filters anew at each call, so the same lambda serves before and after set_filter. It
  // covers the upper layers too, which are separate sprites and could miss a change made to the
  // body.
  auto all_filters = [&] {
    std::vector<TextureFilter> out{body->filter(), body->attack_upper()->filter()};
    for (const auto& l : body->equipment()) {
      out.push_back(l.layer->filter());
      out.push_back(l.upper->filter());
    }
    return out;
  };
  for (TextureFilter f : all_filters()) EXPECT_EQ(f, TextureFilter::Linear);
  EnemyAnimationSprite beetle;
  beetle.configure(1);
  EXPECT_EQ(beetle.filter(), TextureFilter::Linear);
  body->set_filter(TextureFilter::Nearest);
  for (TextureFilter f : all_filters()) EXPECT_EQ(f, TextureFilter::Nearest);
}

// The split pose keeps its cut (the upper part ends at the waist line, the legs start
// there) and overlaps the halves with short fades across the line, so they join as one
// body; the weapon, drawn whole, has no fade.
TEST_F(HeroSpriteTest, HalvesOverlapWithFadesAcrossTheWaist) {
  // The bloomcoat stands for gear that is cut at the waist, the bow for gear that is not. The fade
  // of the upper body continues below its cut, from 192 + 134.4 = 326.4 in the sheet, while the
  // legs' fade ends at 134.4, so the two strips cross the line from opposite sides.
  make(0, {"sunstring_bow", "ranger_bloomcoat"});
  sprite.set_run_attack_frame(0, 3, false, false);
  const float waist = 0.70f * 192.0f;
  const auto upper = sprite.attack_upper()->visible_part();
  const auto band = sprite.attack_upper()->blend_part();
  const auto lower = sprite.visible_part();
  ASSERT_TRUE(upper && band && lower);
  EXPECT_FLOAT_EQ(upper->source.end().y, 192.0f + waist);
  EXPECT_FLOAT_EQ(lower->source.position.y, waist);
  EXPECT_FLOAT_EQ(band->source.position.y, 192.0f + waist);
  EXPECT_FLOAT_EQ(band->source.size.y, HeroAnimationSprite::WAIST_BLEND);
  EXPECT_FLOAT_EQ(band->dest.position.y, upper->dest.end().y);
  // The legs fade in over as many pixels above the line, under the upper body.
  const auto legs = sprite.blend_part();
  ASSERT_TRUE(legs.has_value());
  EXPECT_FLOAT_EQ(legs->source.end().y, waist);
  EXPECT_FLOAT_EQ(legs->source.size.y, HeroAnimationSprite::WAIST_BLEND);
  EXPECT_FLOAT_EQ(legs->dest.end().y, lower->dest.position.y);
  EXPECT_TRUE(sprite.equipment_for("ranger_bloomcoat")->upper->blend_part().has_value());
  EXPECT_TRUE(sprite.equipment_for("ranger_bloomcoat")->layer->blend_part().has_value());
  EXPECT_FALSE(sprite.equipment_for("sunstring_bow")->upper->blend_part().has_value());
  // Outside the split pose nothing is cut, so nothing fades.
  sprite.set_walk_frame(0);
  EXPECT_FALSE(sprite.blend_part().has_value());
}

}  // namespace
}  // namespace vg
