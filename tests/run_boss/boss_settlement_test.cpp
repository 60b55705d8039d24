// The solo settlement and loot phase in the running game: a full disk keeps
// the run waiting with its message until a retry succeeds, a repeat pays
// nothing, an owner change keeps the reward for its owner, a fallen hero
// walks the loot phase, and leaving from it ends the run as not won.
#include <gtest/gtest.h>

#include <string>

#include "loot/profile_store.h"
#include "platform/storage/atomic_file.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "run/boss_settlement.h"
#include "run/run_checkpoint_driver.h"
#include "run/run_end.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run_e2e/e2e_game.h"

namespace vg {
namespace {

struct Settlement : ::testing::Test {
  test::E2eGame g;
  RunController* c = nullptr;
  void SetUp() override {
    g.boot();
    c = g.main;
    c->_on_camp_play_pressed();
    c->heroes[0]->max_health = c->heroes[0]->health = 1e9f;
    c->elapsed = 600.0;
    ASSERT_TRUE(c->_spawn_boss());
  }
  VornEnemy* boss() { return dynamic_cast<VornEnemy*>(c->active_boss.get()); }
  std::string status() {
    auto* label = c->result_layer->find<Label>("SettlementStatus");
    return label ? label->text() : "";
  }
};

TEST_F(Settlement, AFullDiskKeepsTheRewardWaitingUntilARetrySucceeds) {
  ProfileStore& profile = *g.services.profile;
  const std::int64_t gold = profile.gold();
  profile.set_fault_hook([](AtomicStep s) { return s == AtomicStep::WriteTemp; });
  boss()->take_damage(1e9f, c->heroes[0]);
  ASSERT_EQ(c->game_state, GameState::BossSettling);
  EXPECT_TRUE(g.tree.paused());
  // Nothing was staged in this run: the message names the reward that waits.
  EXPECT_EQ(status(), std::string(BossSettlement::REWARD_FAILED_TEXT) + RunEnd::boss_reward_text(c->boss_pending_receipt));
  EXPECT_EQ(c->ui_root()->focus_owner(), c->result_layer->find<Button>("SettlementRetryButton"));
  // The timer retries every 3 s; still full.
  g.frames_for(3.5);
  EXPECT_EQ(c->game_state, GameState::BossSettling);
  EXPECT_EQ(profile.gold(), gold);
  EXPECT_FALSE(profile.has_boss_reward_receipt(c->boss_solo_run_id));
  // Space is freed; the player presses RETRY SAVE.
  profile.set_fault_hook({});
  ASSERT_TRUE(g.click(c->result_layer->find<Button>("SettlementRetryButton")));
  ASSERT_EQ(c->game_state, GameState::PostBossLoot);
  EXPECT_NEAR(c->post_boss_remaining, 60.0, 1.0 / 30.0);
  const std::int64_t paid = profile.gold();
  EXPECT_EQ(paid, gold + int_or(c->boss_result_receipt, "gold", 0));
  EXPECT_EQ(profile.unlocked_dungeon(), 0);  // not before the run is won
  // A retry after the success changes nothing.
  const Record after = profile.snapshot();
  c->_retry_boss_settlement();
  c->_complete_boss_settlement(c->boss_result_receipt);
  EXPECT_EQ(profile.snapshot(), after);
  EXPECT_EQ(c->game_state, GameState::PostBossLoot);
}

TEST_F(Settlement, AnOwnerChangeKeepsTheRewardForItsOwnerAndOffersTheCamp) {
  ProfileStore& profile = *g.services.profile;
  c->boss_owner_id = "someone-before";  // the profile's owner changed during the run
  boss()->take_damage(1e9f, c->heroes[0]);
  ASSERT_EQ(c->game_state, GameState::BossSettling);
  EXPECT_EQ(status(), BossSettlement::OWNER_CHANGED_TEXT);
  EXPECT_FALSE(profile.has_boss_reward_receipt(c->boss_solo_run_id, "", "someone-before"));
  EXPECT_TRUE(profile.data()["boss_reward_receipts"].empty());
  c->_retry_boss_settlement();
  auto* back = c->result_layer->find<Button>("SettlementReturnButton");
  ASSERT_NE(back, nullptr);
  int buttons = 0;
  for (const auto& child : back->parent()->children())
    if (child->name() == "SettlementReturnButton") ++buttons;
  EXPECT_EQ(buttons, 1);  // offered once
  ASSERT_TRUE(g.click(back));
  EXPECT_EQ(c->game_state, GameState::Menu);
}

TEST_F(Settlement, AFallenHeroWalksTheLootPhaseAndLeavingEndsTheRunNotWon) {
  // Two heroes on this device; the second is down when the boss falls.
  c->_start_game(2, 0);
  ASSERT_EQ(c->heroes.size(), 2u);
  c->elapsed = 600.0;
  ASSERT_TRUE(c->_spawn_boss());
  VornHero& hero = *c->heroes[1];
  hero.take_damage(2e9f);
  ASSERT_FALSE(hero.active);
  ASSERT_EQ(c->game_state, GameState::Playing);
  boss()->take_damage(1e9f, c->heroes[0]);
  ASSERT_EQ(c->game_state, GameState::PostBossLoot);
  EXPECT_TRUE(hero.active);
  EXPECT_FLOAT_EQ(hero.health, hero.max_health);
  // With reward items that have no picture the marker shows only its text.
  EXPECT_NE(c->post_boss_feedback.get(), nullptr);
  EXPECT_EQ(c->hud_layer->find<Label>("PostBossCountdown")->text(), "SAFE TO EXPLORE  \u2022  01:00");
  g.frames_for(1.5);
  EXPECT_EQ(c->hud_layer->find<Label>("PostBossCountdown")->text(), "SAFE TO EXPLORE  \u2022  00:59");
  const std::int64_t victories = g.services.profile->data().value("victories", std::int64_t{0});
  c->_end_run(false);  // the player leaves the expedition
  ASSERT_EQ(c->game_state, GameState::Result);
  EXPECT_EQ(c->result_layer->find<Label>("ResultRibbonLabel")->text(), "EXPEDITION ENDED");
  EXPECT_EQ(g.services.profile->data().value("victories", std::int64_t{0}), victories);
  EXPECT_TRUE(g.services.profile->has_boss_reward_receipt(c->boss_solo_run_id));  // the reward stays saved
  // A run left in the loot phase is not won: no clear, no unlock.
  EXPECT_EQ(g.services.profile->unlocked_dungeon(), 0);
  EXPECT_EQ(g.services.profile->data()["dungeon_progress"]["clears"][0], 0);
}

TEST_F(Settlement, AFailedSaveWithStagedLootNamesBothTheRewardAndTheLoot) {
  ProfileStore& profile = *g.services.profile;
  const std::string match = c->checkpoint_driver().match_id;
  ASSERT_TRUE(profile.checkpoint_stage_event(
      match, Record{{"event_id", "g1"}, {"kind", "gold"}, {"amount", 5}, {"chapter_tier", 1}}, 10.0));
  profile.set_fault_hook([](AtomicStep s) { return s == AtomicStep::WriteTemp; });
  boss()->take_damage(1e9f, c->heroes[0]);
  ASSERT_EQ(c->game_state, GameState::BossSettling);
  EXPECT_EQ(status(), std::string(BossSettlement::CHECKPOINT_FAILED_TEXT) + RunEnd::boss_reward_text(c->boss_pending_receipt));
  profile.set_fault_hook({});
}

TEST(SettlementTexts, TheCountdownRoundsUp) {
  EXPECT_EQ(BossSettlement::countdown_text(60.0), "SAFE TO EXPLORE  \u2022  01:00");
  EXPECT_EQ(BossSettlement::countdown_text(59.01), "SAFE TO EXPLORE  \u2022  01:00");
  EXPECT_EQ(BossSettlement::countdown_text(0.2), "SAFE TO EXPLORE  \u2022  00:01");
  EXPECT_EQ(BossSettlement::countdown_text(0.0), "SAFE TO EXPLORE  \u2022  00:00");
  EXPECT_EQ(BossSettlement::countdown_text(-3.0), "SAFE TO EXPLORE  \u2022  00:00");
}

}  // namespace
}  // namespace vg
