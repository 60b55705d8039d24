// What a run looks like: the actors' animated bodies, the enemy batches, the
// combat numbers, the partner marker, the ground picture and the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "loot/vorn_item_catalog.h"
#include "platform/scene/scene_tree.h"
#include "presentation/asset_manifest.h"
#include "presentation/enemy_animation_sprite.h"
#include "presentation/hero_animation_sprite.h"
#include "presentation/projectile_animation_sprite.h"
#include "run/expedition_chapters.h"
#include "run/run_controller.h"
#include "run/booted_run.h"
#include "run/run_harness.h"
#include "run/shot_style.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run/vorn_projectile.h"
#include "run/world_camera_node.h"

namespace vg {
namespace {

// Tests start a run, place actors by hand and then advance either one actor with tick() or the
// whole world with h.frame().
struct RunPresentation : BootedRun {
  // The switch is static, so it would carry over into later tests if a failed assertion left the
  // body early.
  void TearDown() override { SettingsStore::reduced_visuals = false; }
  // Puts an enemy straight into the world. It is set up and placed before it is registered, so the
  // registry never holds a half-built one.
  VornEnemy* enemy(int kind, Vec2 at, bool elite = false) {
    auto* e = main->emplace_child<VornEnemy>();
    e->owner = main;
    e->setup(kind, 0.0, elite, main->selected_dungeon);
    e->position = at;
    main->enemy_registry.register_enemy(e);
    return e;
  }
  Camera2D& camera() { return dynamic_cast<WorldCameraNode*>(main->world_camera)->camera(); }
};

TEST_F(RunPresentation, EnemiesWearTheSpriteOfTheirKindAndShowTheirTick) {
  main->_start_game(1, 0);
  struct Case {
    int kind;
    bool elite;
    bool vanguard;
    float height;
    float lift;
  };
  // Height and lift are the expected values. Both elites are 112 tall whatever their kind, and a
  // vanguard is 1.22 times that, about 136.6; the lift follows the kind, 16 for kind 0 and 9 for
  // the others here.
  const Case cases[] = {{0, false, false, 76, 16}, {1, false, false, 70, 9}, {2, false, false, 70, 9},
                        {0, true, false, 112, 16}, {1, true, true, 112 * 1.22f, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " elite " << c.elite);
    VornEnemy* e = enemy(c.kind, main->heroes[0]->position + Vec2{300, 0}, c.elite);
    if (c.vanguard) e->make_vanguard();
    EnemyAnimationSprite* s = e->visual();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), "EnemySprite");
    EXPECT_EQ(s->parent(), e);
    EXPECT_EQ(s->kind(), c.kind);
    // Scale times cell height is the height on screen, so the check holds for any size of the
    // source picture.
    EXPECT_NEAR(s->scale.y * s->cell_size().y, c.height, 0.01f);
    EXPECT_FLOAT_EQ(s->position.y, -c.lift);
    // Walking towards the hero on its left: it faces left and walks its cycle.
    for (int i = 0; i < 20; ++i) e->tick(1.0f / 60.0f);
    EXPECT_TRUE(s->flip_h);
    EXPECT_EQ(s->frame(), e->sprite().frame);
    EXPECT_EQ(s->attacking(), e->sprite().attack_frame >= 0);
    EXPECT_EQ(s->modulate, e->sprite().tint);
    e->take_damage(1.0f);
    // The hit tint shows at once, without another tick.
    EXPECT_EQ(s->modulate, VornEnemy::HIT_TINT);
  }
  // A boss body grown by its patterns is redrawn at its new size on its next tick.
  VornEnemy* boss = enemy(1, main->heroes[0]->position + Vec2{0, 300}, true);
  boss->boss = true;
  // Only the wanted height changes here; the sprite's scale follows in the tick.
  boss->sprite().display_height = 190.0f;
  boss->tick(1.0f / 60.0f);
  EXPECT_NEAR(boss->visual()->scale.y * boss->visual()->cell_size().y, 190.0f, 0.01f);
}

TEST_F(RunPresentation, HeroBodyFollowsPoseFacingTintAndGear) {
  ASSERT_TRUE(VornItemCatalog::load(VG_RESOURCE_DIR));
  main->_start_game(1, 0);
  VornHero* hero = main->heroes[0];
  HeroAnimationSprite* body = hero->visual();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->name(), "HeroVisual");
  EXPECT_EQ(body->hero_index(), 0);
  EXPECT_EQ(body->position, (Vec2{0, -35}));
  EXPECT_NEAR(body->scale.y * body->frames()[0].size.y, 126.0f, 0.01f);
  // The health bar is drawn above the body.
  ASSERT_NE(hero->overlay(), nullptr);
  // Later siblings are drawn over earlier ones.
  EXPECT_GT(hero->overlay()->index_in_parent(), body->index_in_parent());

  // The fields up to aim_left are set on the hero; row, shown_frame and flipped are what the body
  // must then show.
  struct Case {
    const char* what;
    VornHero::Pose pose;
    int frame;
    bool split;
    bool leg_left, aim_left;
    int row, shown_frame;
    bool flipped;
  };
  // Facing follows the legs unless the hero shoots while standing, where it follows the aim. In
  // the split pose the body keeps the walking row, frame and leg direction, and the upper part
  // shows the attack.
  const Case cases[] = {
      {"idle", VornHero::Pose::Idle, 0, false, true, false, 0, 0, true},
      {"walking left", VornHero::Pose::Walk, 4, false, true, false, 0, 4, true},
      {"shooting left while standing", VornHero::Pose::Attack, 2, false, false, true, 1, 2, true},
      {"shooting left while running right", VornHero::Pose::Attack, 3, true, false, true, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero->pose = c.pose;
    hero->pose_frame = c.frame;
    // During an attack the walk frame is 1, different from both attack frames used, so a mix-up of
    // the two counters would show.
    hero->_walk_frame = c.pose == VornHero::Pose::Attack ? 1 : c.frame;
    hero->_leg_facing_left = c.leg_left;
    hero->_aim_facing_left = c.aim_left;
    hero->attack_pose = HeroAttackPose{};
    hero->attack_pose.split = c.split;
    hero->attack_pose.sprite_offset = {4, -38};
    hero->attack_pose.sprite_rotation = 0.1f;
    // Copies the fields to the body directly, with no frame in between.
    hero->sync_visual();
    EXPECT_EQ(body->split_pose(), c.split);
    EXPECT_EQ(body->current_row(), c.row);
    EXPECT_EQ(body->current_frame(), c.shown_frame);
    EXPECT_EQ(body->flip_h, c.flipped);
    if (c.split) {
      EXPECT_EQ(body->split_attack_frame(), c.frame);
      // The upper part turns to the aim on the left while the legs still face right.
      EXPECT_TRUE(body->attack_upper()->flip_h);
    }
    EXPECT_EQ(body->position, (Vec2{4, -38}));
    EXPECT_FLOAT_EQ(body->rotation, 0.1f);
  }

  // A hurt hero is tinted; worn gear is dressed on the next tick.
  hero->attack_pose = HeroAttackPose{};
  hero->equipment_visuals = {"sunstring_bow", "dawnleaf_hood", "mycelial_staff"};
  hero->take_damage(5.0f);
  h.frame();
  EXPECT_FLOAT_EQ(body->modulate.g, 0.55f);
  ASSERT_EQ(body->equipment().size(), 2u);  // the staff is not Revorad's
  EXPECT_NE(body->equipment_for("sunstring_bow"), nullptr);
  // With the attack pose cleared, the body is back at its resting offset.
  EXPECT_EQ(body->position, (Vec2{0, -35}));

  // Fallen: the last attack frame, greyed.
  hero->take_damage(1e6f);
  hero->_hurt_timer = 0.0f;
  hero->take_damage(1e6f);
  h.frame();
  EXPECT_FALSE(hero->active);
  EXPECT_EQ(body->current_row(), 1);
  EXPECT_EQ(body->current_frame(), 5);
  EXPECT_LT(body->modulate.a, 1.0f);
}

TEST_F(RunPresentation, ShotsAnimateAndTheCapsuleRisesStraightUp) {
  main->_start_game(1, 1);
  VornHero* hero = main->heroes[0];
  hero->area_multiplier = 1.5f;
  hero->projectile_attack_style = shot_style::SPORE_CAPSULE;
  auto shots = VornProjectile::create_fan(*main, main, hero, hero->position, Vec2{1, 1}.normalized(), 10.0f, 1, 1);
  // The style is put back right after the shot is made; the checks below show that the shot keeps
  // the look and flight it was created with.
  hero->projectile_attack_style = 0;
  ASSERT_EQ(shots.size(), 1u);
  VornProjectile* shot = shots[0];
  ProjectileAnimationSprite* look = shot->visual();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->name(), "Visual");
  EXPECT_EQ(look->kind(), 1);
  // The drawn height is 40 × 1.5 × 1.16 = 69.6, so the hero's area multiplier enlarges the picture
  // too.
  EXPECT_NEAR(look->scale.y * look->frames()[0].size.y, 40.0f * 1.5f * 1.16f, 0.01f);
  EXPECT_EQ(look->frame(), 0);
  for (int i = 0; i < 17; ++i) shot->tick(1.0f / 60.0f);  // 0.283 s: near the top of the lob
  EXPECT_EQ(look->frame(), 3);
  // The shot flies diagonally, so a lift that turned with its direction would show up as a
  // sideways offset.
  const Vec2 rise = look->global_position() - shot->global_position();
  EXPECT_NEAR(rise.x, 0.0f, 0.01f);
  EXPECT_NEAR(rise.y, -shot->_sprite.lift, 0.01f);
  EXPECT_GT(shot->_sprite.lift, 37.0f);
}

TEST_F(RunPresentation, ReducedVisualsBatchTheCrowdButNotTheElites) {
  main->_start_game(1, 0);
  const Vec2 near = main->heroes[0]->position + Vec2{0, 400};
  VornEnemy* frog = enemy(0, near);
  VornEnemy* beetle = enemy(1, near + Vec2{60, 0});
  VornEnemy* moth = enemy(2, near + Vec2{120, 0});
  // Same kind as the beetle, so only the elite flag can keep it out of the batch.
  VornEnemy* elite = enemy(1, near + Vec2{180, 0}, true);
  SettingsStore::reduced_visuals = true;
  h.frame();
  for (VornEnemy* e : {frog, beetle, moth}) EXPECT_FALSE(e->visual()->visible());
  EXPECT_TRUE(elite->visual()->visible());
  auto* batches = main->mob_batch_renderer;
  // A batch lists its enemies by object id, one list for each kind.
  auto batched = [&](VornEnemy* e) {
    const auto& slots = batches->slots(e->enemy_kind);
    return std::find(slots.begin(), slots.end(), e->object_id()) != slots.end();
  };
  EXPECT_TRUE(batched(frog));
  EXPECT_TRUE(batched(beetle));
  EXPECT_TRUE(batched(moth));
  EXPECT_FALSE(batched(elite));
  // Every ordinary enemy of the run is in a batch (far fewer than a batch holds).
  int ordinary = 0;
  // Counted from the registry instead of assuming three, because the run may have enemies of its
  // own.
  main->enemy_registry.for_each_enemy([&](VornEnemy& e) { ordinary += !e.elite && !e.dead; });
  EXPECT_EQ(batches->visible_instances(0) + batches->visible_instances(1) + batches->visible_instances(2), ordinary);

  // A dead enemy leaves its batch at once; lifting the switch gives every sprite back.
  beetle->dead = true;
  h.frame();
  EXPECT_FALSE(batched(beetle));
  SettingsStore::reduced_visuals = false;
  h.frame();
  // The beetle is left out because it is dead.
  for (VornEnemy* e : {frog, moth, elite}) EXPECT_TRUE(e->visual()->visible());
  EXPECT_EQ(batches->visible_instances(0) + batches->visible_instances(2), 0);
}

TEST_F(RunPresentation, HitsBecomeFloatingNumbers) {
  main->_start_game(1, 0);
  VornEnemy* e = enemy(1, main->heroes[0]->position + Vec2{300, 0});
  // 12.1 is shown as 13: the number is rounded up, not to the nearest.
  e->take_damage(12.1f);
  main->heroes[0]->take_damage(7.0f);
  const auto& numbers = main->combat_feedback->entries();
  // Entries are in the order of the hits, the enemy's first and the hero's second.
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers[0].text, "13");
  EXPECT_FALSE(numbers[0].hurt);
  EXPECT_TRUE(numbers[1].hurt);
  // They stop with the world.
  h.tree.set_paused(true);
  // A full second while paused removes nothing, though the same second of running time below is
  // enough for the 13 to go.
  h.frames_for(1.0);
  EXPECT_EQ(main->combat_feedback->entries().size(), 2u);
  h.tree.set_paused(false);
  h.frames_for(1.0);
  // Looks for the old text instead of an empty list, since the continuing run may add new numbers.
  for (const auto& n : main->combat_feedback->entries()) EXPECT_NE(n.text, "13");
}

TEST_F(RunPresentation, CameraStartsOnTheHeroGlidesAfterItAndJumpsWithATeleport) {
  main->_start_game(1, 0);
  VornHero* hero = main->heroes[0];
  h.frame();
  EXPECT_EQ(camera().target(), hero->position);
  EXPECT_EQ(camera().center(), hero->position);  // no glide in from the camp's view
  EXPECT_NEAR(camera().zoom().x, 1.03 / 1.12, 1e-4);

  // A step of 120 is followed smoothly: after two frames the target is on the hero, but the centre
  // is still strictly between the old and new places.
  hero->position += Vec2{120, 0};
  h.frame();
  h.frame();
  EXPECT_EQ(camera().target(), hero->position);
  EXPECT_GT(camera().center().x, hero->position.x - 120.0f);
  EXPECT_LT(camera().center().x, hero->position.x);

  // This move is about 860 units long and the centre arrives within one frame, without a glide.
  hero->position += Vec2{-700, 500};
  h.frame();
  EXPECT_EQ(camera().center(), hero->position);

  // A new run starts on its own heroes.
  main->_start_game(1, 0);
  h.frame();
  // The hero is read from the list again because the pointer above belongs to the previous run.
  EXPECT_EQ(camera().center(), main->heroes[0]->position);
}

TEST_F(RunPresentation, TwoHeroesPullTheZoomOutAsTheyPartAndTheMarkerFindsThePartner) {
  main->_start_game(2, 0);
  ASSERT_EQ(main->heroes.size(), 2u);
  VornHero* one = main->heroes[0];
  VornHero* two = main->heroes[1];
  one->position = {0, -500};
  two->position = {0, 500};
  // Two seconds give the zoom time to settle, as it approaches its target gradually.
  h.frames_for(2.0);
  // The target is the midpoint between the two heroes.
  EXPECT_EQ(camera().target(), (Vec2{0, 0}));
  EXPECT_NEAR(main->_camera_zoom_target(), 0.56, 1e-6);
  // The settled zoom is the target divided by 1.12, here 0.5. The tolerance is wider than for the
  // target itself because the approach may not be quite finished.
  EXPECT_NEAR(main->camera_zoom, 0.56 / 1.12, 1e-3);

  auto* marker = main->teammate_indicator;
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->world, main);
  EXPECT_EQ(marker->area_size, main->ui_root()->viewport_size());
  // At 500 apart both heroes fit on the screen, so there is nothing to point at.
  one->position = {0, -250};
  two->position = {0, 250};
  h.frame();
  marker->refresh();
  EXPECT_FALSE(marker->marker_visible());  // both in view

  // At 3400 apart the partner is out of view even with the camera zoomed out.
  one->position = {0, -1700};
  two->position = {0, 1700};
  h.frame();
  marker->refresh();
  EXPECT_TRUE(marker->marker_visible());
  // The direction is close to a unit vector pointing down, as y grows downwards.
  EXPECT_GT(marker->direction().y, 0.9f);  // player 2 is below
  EXPECT_FALSE(marker->partner_down());
  // refresh() reads the partner's state itself, so no frame is needed for the change to show.
  two->active = false;
  marker->refresh();
  EXPECT_TRUE(marker->partner_down());
  main->show_menu();
  // The menu hides the marker even though the partner is still far away.
  marker->refresh();
  EXPECT_FALSE(marker->marker_visible());
}

TEST_F(RunPresentation, EachChapterDressesTheGroundWithItsPicture) {
  // Every guardian defeated, so every chapter can be chosen.
  for (int chapter = 0; chapter + 1 < ExpeditionChapters::COUNT; ++chapter) h.services.profile->complete_dungeon(chapter);
  for (int chapter = 0; chapter < ExpeditionChapters::COUNT; ++chapter) {
    SCOPED_TRACE(chapter);
    // An index into GROUNDS, with 0 when the chapter names none.
    const int ground = static_cast<int>(int_or(ExpeditionChapters::definition(chapter), "ground", 0));
    // The picture is given twice, as a texture name in the dungeon list and through the chapter's
    // ground index, and the two must agree.
    EXPECT_EQ(string_or(RunController::DUNGEONS()[std::size_t(chapter)], "texture", ""),
              AssetManifest::GROUNDS[std::size_t(ground)]);
    // Choosing the chapter is enough to set the ground; no run has to be started.
    main->_select_dungeon(chapter);
    EXPECT_EQ(main->ground_index, ground);
  }
}

}  // namespace
}  // namespace vg
