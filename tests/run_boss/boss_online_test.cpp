// The boss in an online match, against a recording client that plays the
// service: which boss states count, whose hits are sent, which receipts are
// taken, and the loot clock and gold the service reports after the boss.
#include <gtest/gtest.h>

#include <string>

#include "common/recording_online_client.h"
#include "loot/profile_store.h"
#include "run/boss_encounter.h"
#include "run/boss_patterns.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run_e2e/e2e_game.h"

namespace vg {
namespace {

// Turns a started run into an online match by setting the controller's online fields, then plays
// the service by emitting its messages on the recording client. Tests read back what the
// controller and the boss kept, and which calls went out. The host device is chosen before the
// boss spawns, because the host creates the boss itself while the other device waits for an
// "alive" state. From there the messages lead from the fight through settling to loot and saving,
// with revisions ordering the boss states.
constexpr const char* MATCH = "match-7";
constexpr const char* PARTNER = "fedcba9876543210fedcba9876543210";

struct OnlineBoss : ::testing::Test {
  test::E2eGame g;
  // Not owned: the services hold the client once SetUp has moved it, and this pointer stays for
  // emitting messages and reading calls.
  RecordingOnlineClient* online = nullptr;
  RunController* c = nullptr;

  void SetUp() override {
    auto client = std::make_unique<RecordingOnlineClient>(g.clock);
    online = client.get();
    online->match_id = MATCH;
    // The client goes in before boot(), so the game starts up with the recording one.
    g.services.online = std::move(client);
    g.boot();
    c = g.main;
    c->_start_game(1, 0);
    // This device in a match hosted by `host`.
    c->online_mode = true;
    c->online_match_id = MATCH;
    c->online_local_device_id = test::DEVICE_ID;
    // By default the partner hosts; a test that needs this device as host overwrites the field
    // before it calls _spawn_boss().
    c->online_host_device_id = PARTNER;
    c->online_hero_by_device[test::DEVICE_ID] = c->heroes[0];
    c->boss_owner_generation = g.services.profile->economy_identity_generation();
    c->boss_owner_id = g.services.profile->economy_owner();
  }
  // The extra fields are written last and so replace the basic ones; the "revision as text" case
  // depends on that.
  Record state(std::int64_t revision, const char* status, Record extra = Record::object()) {
    Record s{{"match_id", MATCH}, {"revision", revision}, {"status", status}};
    for (auto& [k, v] : extra.items()) s[k] = v;
    return s;
  }
  // Null while no boss is active, so tests assert the spawn before they use it.
  VornEnemy* boss() { return dynamic_cast<VornEnemy*>(c->active_boss.get()); }
};

TEST_F(OnlineBoss, TheOtherDeviceSpawnsOnTheServicesWordHiddenUntilThePattern) {
  c->elapsed = 600.0;
  EXPECT_FALSE(c->_spawn_boss());  // "pending": the other device waits
  online->boss_state_received.emit(state(1, "alive", {{"max_hp", 5200}, {"hp", 5200}}));
  ASSERT_NE(boss(), nullptr);
  // The state carried health but no pattern, so the boss exists without being shown yet.
  EXPECT_FALSE(boss()->visible());
  // Starts from the boss's own snapshot, so the pattern has every field in the expected form and
  // only three values differ.
  Record pattern = boss()->boss_snapshot();
  pattern["cycle"] = 1;
  pattern["elapsed"] = 0.2;
  pattern["attack"] = "charge";
  online->boss_state_received.emit(state(2, "alive", {{"pattern", pattern}}));
  EXPECT_TRUE(boss()->visible());
  EXPECT_EQ(boss()->boss_patterns->cycle, 1);
  EXPECT_TRUE(c->boss_is_replica());
}

TEST_F(OnlineBoss, BossStatesKeepTheirValuesAgainstStaleOrMalformedOnes) {
  c->online_host_device_id = test::DEVICE_ID;  // the host
  c->elapsed = 600.0;
  ASSERT_TRUE(c->_spawn_boss());
  EXPECT_EQ(online->calls("send_boss_begin").size(), 1u);
  // The baseline for the table: revision 8, health 4000, 70 seconds left and 500 damage credited.
  online->boss_state_received.emit(state(8, "alive", {{"max_hp", 5200}, {"hp", 4000}, {"remaining_seconds", 70},
                                                      {"damage_totals", {{test::DEVICE_ID, 500}}}}));
  VornHero& hero = *c->heroes[0];
  // Read after the baseline's 500, so the loop checks growth only: a total of 650 must add 150 to
  // the hero.
  const float credited = hero.damage_done;
  struct Case {
    const char* what;
    Record state;
    float hp;
    double remaining;
    double credited;
  };
  // The cases build on each other, so their order matters. Revision 7 is dropped, but 8 is taken
  // again and sets health to 3900. Unusable health values leave that 3900 in place. Time left
  // behaves differently: when it is absent or not a number it becomes 90, so it goes 70, 90, 60
  // and back to 90. Damage totals only rise, from 500 to 650; 300 and a text value change nothing.
  const Case cases[] = {
      {"older revision", state(7, "alive", {{"hp", 10}}), 4000, 70, 500},
      {"same revision again", state(8, "alive", {{"hp", 3900}}), 3900, 90, 500},
      {"health as text", state(9, "alive", {{"hp", "12"}, {"remaining_seconds", 60}}), 3900, 60, 500},
      {"health past any boss", state(10, "alive", {{"hp", 1e300}, {"max_hp", -5}}), 3900, 90, 500},
      {"time left as text", state(11, "alive", {{"remaining_seconds", "x"}}), 3900, 90, 500},
      {"a lower damage total", state(12, "alive", {{"damage_totals", {{test::DEVICE_ID, 300}}}}), 3900, 90, 500},
      {"a higher damage total", state(13, "alive", {{"damage_totals", {{test::DEVICE_ID, 650}}}}), 3900, 90, 650},
      {"damage total as text", state(14, "alive", {{"damage_totals", {{test::DEVICE_ID, "900"}}}}), 3900, 90, 650},
      {"revision as text", state(0, "alive", {{"revision", "99"}, {"hp", 1}}), 3900, 90, 650},
      {"another match", [&] { Record s = state(20, "alive", {{"hp", 1}}); s["match_id"] = "other"; return s; }(), 3900, 90, 650},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    online->boss_state_received.emit(k.state);
    EXPECT_FLOAT_EQ(boss()->health, k.hp);
    EXPECT_FLOAT_EQ(boss()->max_health, 5200.0f);
    EXPECT_DOUBLE_EQ(c->boss_server_remaining, k.remaining);
    EXPECT_DOUBLE_EQ(c->boss_damage_credited, k.credited);
    EXPECT_FLOAT_EQ(hero.damage_done - credited, static_cast<float>(k.credited - 500));
  }
  // States with bad fields still moved the revision on to 14, while the text "99" and the other
  // match's 20 did not.
  EXPECT_EQ(c->boss_server_revision, 14);
}

TEST_F(OnlineBoss, OnlyThisDevicesHeroHitsAreSentAndOnlyWhileTheBossFights) {
  c->online_host_device_id = test::DEVICE_ID;
  c->elapsed = 600.0;
  ASSERT_TRUE(c->_spawn_boss());
  VornHero& hero = *c->heroes[0];
  online->boss_state_received.emit(state(1, "alive", {{"max_hp", 5200}, {"hp", 5200}}));
  // The blow returns 0 and leaves the health alone; the amount goes to the service, and health
  // changes only when a state reports it.
  EXPECT_FLOAT_EQ(boss()->take_damage(40.0f, &hero), 0.0f);  // the service owns its health
  ASSERT_EQ(online->calls("send_boss_hit").size(), 1u);
  EXPECT_DOUBLE_EQ(online->calls("send_boss_hit")[0]["amount"].get<double>(), 40.0);
  hero.locally_controlled = false;  // the partner's hero on this device
  boss()->take_damage(40.0f, &hero);
  hero.locally_controlled = true;
  // A paused boss is still "alive", so the status alone does not decide whether a hit is sent.
  online->boss_state_received.emit(state(2, "alive", {{"paused", true}}));
  boss()->take_damage(40.0f, &hero);
  // Three blows, one message: the partner's hero and the pause each held one back.
  EXPECT_EQ(online->calls("send_boss_hit").size(), 1u);
  EXPECT_FLOAT_EQ(boss()->health, 5200.0f);
  EXPECT_EQ(c->boss_encounter().boss_line_text(), "BOSS PAUSED \u2014 WAITING FOR YOUR PARTNER");
}

TEST_F(OnlineBoss, AVictoryTakesOnlyThisPlayersReceiptAndADefeatAfterItChangesNothing) {
  c->online_host_device_id = test::DEVICE_ID;
  c->elapsed = 600.0;
  ASSERT_TRUE(c->_spawn_boss());
  online->boss_state_received.emit(state(1, "alive"));
  Record receipt{{"id", "rcpt-1"},   {"match_id", MATCH}, {"profile_device_id", PARTNER}, {"persistence", "server"},
                 {"gold", 90},       {"xp", 250},         {"items", Record::array()},     {"heart_heal_percent", 0}};
  // The match is the right one and only the receipt's profile_device_id differs, so that field
  // alone keeps the game waiting.
  online->boss_victory_received.emit(Record{{"match_id", MATCH}, {"receipt", receipt}});
  EXPECT_EQ(c->game_state, GameState::Playing);  // another player's receipt: still waiting
  receipt["profile_device_id"] = test::DEVICE_ID;
  const int level = c->team_level;
  const int needed = c->essence_needed;
  // Leaves the team 40 short of a level whatever the level costs, so the 250 xp must cross it.
  c->team_essence = needed - 40;
  online->boss_victory_received.emit(Record{{"match_id", MATCH}, {"receipt", receipt}});
  EXPECT_EQ(c->game_state, GameState::PostBossLoot);
  EXPECT_EQ(c->boss_result_receipt["id"], "rcpt-1");
  EXPECT_GT(c->team_level, level);  // 250 xp, 40 to go: levels at once, silently
  EXPECT_FALSE(c->layer_shows(c->level_layer));
  // Exactly one call over both messages: the partner's receipt did not start the barrier.
  EXPECT_EQ(online->calls("begin_boss_reward_barrier").size(), 1u);
  // Revision 99 is far above those sent before, so the defeat cannot be ignored merely for being
  // old.
  online->boss_defeat_received.emit(Record{{"match_id", MATCH}, {"revision", 99}});
  EXPECT_EQ(c->game_state, GameState::PostBossLoot);
}

TEST_F(OnlineBoss, TheLootClockOnlyRunsDownAndGoldTotalsCreditTheirGrowth) {
  c->online_host_device_id = test::DEVICE_ID;
  c->elapsed = 600.0;
  ASSERT_TRUE(c->_spawn_boss());
  online->boss_state_received.emit(state(1, "alive"));
  // The final blow is confirmed; the receipt comes two seconds later.
  online->boss_state_received.emit(state(2, "settling"));
  ASSERT_EQ(c->game_state, GameState::BossSettling);
  // Arrives while the boss is still settling, before the loot phase exists. The 52 seconds are
  // kept and run down meanwhile, so two seconds later the phase opens with 50.
  online->boss_loot_state_received.emit(Record{{"match_id", MATCH}, {"revision", 1}, {"remaining_seconds", 52}});
  g.frames_for(2.0);
  const Record receipt{{"id", "rcpt-2"}, {"match_id", MATCH},         {"profile_device_id", test::DEVICE_ID},
                       {"persistence", "server"}, {"gold", 10}, {"xp", 0}, {"items", Record::array()}};
  online->boss_victory_received.emit(Record{{"match_id", MATCH}, {"receipt", receipt}});
  ASSERT_EQ(c->game_state, GameState::PostBossLoot);
  EXPECT_NEAR(c->post_boss_remaining, 50.0, 0.05);
  // A newer revision, yet 55 is more than the 50 left, so the clock is not raised.
  online->boss_loot_state_received.emit(Record{{"match_id", MATCH}, {"revision", 2}, {"remaining_seconds", 55}});
  EXPECT_NEAR(c->post_boss_remaining, 50.0, 0.05);
  // Taken after the receipt, so its 10 gold cannot mix with the growth measured below.
  const std::int64_t gold = c->run_gold_collected;
  online->boss_loot_state_received.emit(
      Record{{"match_id", MATCH}, {"revision", 3}, {"gold_totals", {{test::DEVICE_ID, 40}}}});
  // Totals are cumulative: 40 credits 40, and the lower 25 credits nothing and takes nothing back.
  // Adding the reports up would give 65.
  online->boss_loot_state_received.emit(
      Record{{"match_id", MATCH}, {"revision", 4}, {"gold_totals", {{test::DEVICE_ID, 25}}}});
  EXPECT_EQ(c->run_gold_collected, gold + 40);
  // The service says this device is done: the loot phase ends at once.
  online->boss_loot_state_received.emit(Record{{"match_id", MATCH}, {"revision", 5}, {"own_finished", true}});
  // About 50 seconds were still on the clock, so it is the service's word and not the time that
  // ends the phase.
  EXPECT_EQ(c->game_state, GameState::PostBossSaving);
  EXPECT_FALSE(online->calls("finish_boss_loot").empty());
}

}  // namespace
}  // namespace vg
