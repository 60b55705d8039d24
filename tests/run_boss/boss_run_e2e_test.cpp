// Chapter 0 from the camp's start button to the result screen and back: the
// boss wakes when the chapter's time is up, falls, its reward is banked, the
// loot phase runs its 60 seconds, and the result screen tells what the file
// holds. The hero is made to survive and to hit hard here, in the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "loot/profile_store.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "run/boss_encounter.h"
#include "run/boss_patterns.h"
#include "run/expedition_chapters.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run_e2e/rendered_game.h"

namespace vg {
namespace {

// The test-only hook: a hero that nothing fells and whose arrows fell anything.
void make_champion(VornHero& hero) {
  hero.max_health = hero.health = 1e9f;
  hero.damage = 20000.0f;
}

VornEnemy* the_boss(RunController& c) { return dynamic_cast<VornEnemy*>(c.active_boss.get()); }

std::int64_t whole(const Record& profile, const char* key) { return profile.value(key, std::int64_t{0}); }

TEST(BossRun, ChapterZeroFromTheCampToTheResultAndBack) {
  test::E2eGame g;
  g.boot();
  RunController& c = *g.main;
  c.autoplay_first_card = true;  // level-ups take their first card
  ASSERT_TRUE(g.click(c.menu_layer->find<Button>("CampPlayButton")));
  ASSERT_EQ(c.game_state, GameState::Playing);
  ASSERT_EQ(c.selected_dungeon, 0);
  make_champion(*c.heroes[0]);
  g.frames_for(20.0);
  // The long middle of the chapter is skipped; its milestones count as passed.
  c.elapsed = ExpeditionChapters::duration(0) - 2.0;
  c.midboss_events[0.45] = c.midboss_events[0.78] = true;
  double spawned_at = -1.0;
  for (int i = 0; i < 60 * 4 && spawned_at < 0.0; ++i) {
    g.frame();
    if (c.boss_spawned) spawned_at = c.elapsed;
  }
  ASSERT_GE(spawned_at, 600.0);
  EXPECT_LT(spawned_at, 600.0 + 2.0 / 60.0);
  VornEnemy* boss = the_boss(c);
  ASSERT_NE(boss, nullptr);
  EXPECT_TRUE(boss->boss);
  EXPECT_EQ(c.boss_encounter().boss_line_text().rfind("BOSS \u2014 ", 0), 0u);
  g.frame();
  EXPECT_EQ(g.services.audio->current_music(), "boss");

  // The fight: the boss walks in and falls to the champion's arrows.
  const std::int64_t gold_before = g.services.profile->gold();
  for (int i = 0; i < 60 * 80 && c.game_state == GameState::Playing; ++i) g.frame();
  ASSERT_EQ(c.game_state, GameState::PostBossLoot) << "boss health " << (boss ? boss->health : -1.0f);
  EXPECT_TRUE(c.boss_defeated);
  const Record receipt = c.boss_result_receipt;
  EXPECT_EQ(string_or(receipt, "persistence", ""), "local");
  EXPECT_EQ(string_or(receipt, "id", ""), c.boss_solo_run_id);
  ProfileStore& profile = *g.services.profile;
  EXPECT_TRUE(profile.has_boss_reward_receipt(c.boss_solo_run_id, c.boss_solo_run_id));
  EXPECT_EQ(profile.unlocked_dungeon(), 0);  // cleared when the run is won, at its end
  EXPECT_GE(int_or(receipt, "gold", 0), 0);  // the boss roll may give no gold
  EXPECT_GE(profile.gold(), gold_before + int_or(receipt, "gold", 0));
  EXPECT_TRUE(c.enemy_registry.enemies().empty());
  EXPECT_DOUBLE_EQ(c.post_boss_remaining, RunController::POST_BOSS_LOOT_SECONDS);
  g.frame();
  EXPECT_EQ(g.services.audio->current_music(), "menu");  // the loot phase plays the menu music

  // The loot phase: the hero walks free for 60 seconds.
  const double loot_started = static_cast<double>(g.clock.monotonic_ms());
  for (int i = 0; i < 60 * 70 && c.game_state == GameState::PostBossLoot; ++i) {
    g.steer(Vec2(std::cos(i * 0.01f), std::sin(i * 0.01f)));
    g.frame();
  }
  const double loot_seconds = (static_cast<double>(g.clock.monotonic_ms()) - loot_started) / 1000.0;
  EXPECT_NEAR(loot_seconds, 60.0, 0.1);
  ASSERT_EQ(c.game_state, GameState::Result);
  EXPECT_EQ(c.result_layer->find<Label>("ResultTitle")->text(), "THE BLOOM ENDURES");
  EXPECT_NE(c.result_layer->find<Label>("ResultChapterLine")->text().find("NEXT CHAPTER UNLOCKED"), std::string::npos);
  const std::string boss_line = c.result_layer->find<Label>("BossRewardReceiptSummary")->text();
  EXPECT_EQ(boss_line.rfind("BOSS REWARDS SAVED  \u2022  +" + std::to_string(int_or(receipt, "gold", 0)) + " gold", 0), 0u)
      << boss_line;
  const Record summary = c.checkpoint_result_summary();
  const std::int64_t secured = int_or(summary, "secured_gold", -1);
  EXPECT_NE(c.result_layer->find<Label>("ResultSavedCheckpointRewards")
                ->text()
                .find("\u2022  " + std::to_string(secured) + " GOLD  \u2022"),
            std::string::npos);

  // Back at the camp; the file on disk holds what the screen said.
  ASSERT_TRUE(g.click(c.result_return_button.get()));
  ASSERT_EQ(c.game_state, GameState::Menu);
  profile.wait_for_writes();
  ProfileStore reread(g.clock, g.user.path(), [] { return std::string(test::DEVICE_ID); });
  reread.load();
  EXPECT_EQ(reread.gold(), gold_before + secured);
  EXPECT_EQ(whole(reread.data(), "gold_earned_total"), gold_before + secured);
  EXPECT_EQ(whole(reread.data(), "victories"), 1);
  EXPECT_EQ(whole(reread.data(), "total_runs"), 1);
  EXPECT_EQ(reread.unlocked_dungeon(), 1);
  EXPECT_EQ(reread.data()["boss_reward_receipts"].size(), 1u);
  for (const Record& item : receipt["items"]) EXPECT_FALSE(reread.find_item(item.value("id", "")).empty());
}

TEST(BossRun, ThePicturesOfTheFightAndOfTheResult) {
  test::RenderedGame g;
  g.boot_rendered();
  RunController& c = *g.main;
  c.autoplay_first_card = true;
  c._on_camp_play_pressed();
  make_champion(*c.heroes[0]);
  c.heroes[0]->damage = 30.0f;  // the fight lasts long enough to be seen
  c.elapsed = ExpeditionChapters::duration(0) - 0.5;
  c.midboss_events[0.45] = c.midboss_events[0.78] = true;
  for (int i = 0; i < 120 && !c.boss_spawned; ++i) g.frame();
  VornEnemy* boss = the_boss(c);
  ASSERT_NE(boss, nullptr);
  // Brought into view, then caught in the warning of an attack.
  boss->position = c.heroes[0]->position + Vec2(230, -40);
  boss->reset_motion_interpolation();
  for (int i = 0; i < 600 && !(boss->boss_patterns->cycle >= 3 && boss->boss_patterns->phase() == BossPatterns::Phase::Warning &&
                               boss->boss_patterns->elapsed > 0.5);
       ++i)
    g.frame();
  g.draw();
  const char* dir = std::getenv("VORNGLADE_SHOT_DIR");
  if (dir) g.save(std::string(dir) + "/b1_boss_fight.png");
  // The telegraph is drawn in the chapter's accent around the boss.
  EXPECT_TRUE(boss->boss_patterns->phase() == BossPatterns::Phase::Warning);

  boss->take_damage(1e9f, c.heroes[0]);
  g.frame();
  ASSERT_EQ(c.game_state, GameState::PostBossLoot);
  g.frames_for(2.0);
  g.draw();
  if (dir) g.save(std::string(dir) + "/b1_post_boss_loot.png");
  c._request_post_boss_exit();
  g.frame();
  ASSERT_EQ(c.game_state, GameState::Result);
  g.frame();
  g.draw();
  if (dir) g.save(std::string(dir) + "/b1_result_victory.png");
  EXPECT_NE(c.result_layer->find<Label>("BossRewardReceiptSummary"), nullptr);
}

TEST(BossRun, ThePortraitResultHoldsItsCards) {
  test::RenderedGame g(720, 1280);
  g.boot_rendered();
  RunController& c = *g.main;
  ASSERT_TRUE(c.is_portrait_phone_layout());
  c._on_camp_play_pressed();
  make_champion(*c.heroes[0]);
  c.elapsed = ExpeditionChapters::duration(0);
  ASSERT_TRUE(c._spawn_boss());
  the_boss(c)->take_damage(1e9f, c.heroes[0]);
  ASSERT_EQ(c.game_state, GameState::PostBossLoot);
  g.frame();
  g.draw();
  const char* dir = std::getenv("VORNGLADE_SHOT_DIR");
  if (dir) g.save(std::string(dir) + "/b1_post_boss_loot_portrait.png");
  c._request_post_boss_exit();
  g.frame();
  ASSERT_EQ(c.game_state, GameState::Result);
  g.frame();
  g.draw();
  if (dir) g.save(std::string(dir) + "/b1_result_portrait.png");
  auto* panel = c.result_layer->find<Control>("PortraitResultPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_GE(panel->size().x, 680.0f);
  EXPECT_LE(panel->global_rect().position.y + panel->size().y, 1280.0f);
  EXPECT_GE(panel->global_rect().position.y, 0.0f);
}

}  // namespace
}  // namespace vg
