/*
 * Checks how collected essence turns into team levels, and when a gain opens the level-up screen.
 * A table drives _on_essence_collected once per row from a restarted run, covering bonuses,
 * distance, shared gains, game states and range limits. Later tests follow a surplus across two
 * pickups and push the level cost and the level itself to the largest int. The expected numbers
 * rest on two facts: a point of essence is worth 0.5, and the first level costs 10.
 */
#include <gtest/gtest.h>

#include <limits>

#include "level_up_fixture.h"
#include "run/run_director.h"
#include "run/team_progression.h"

namespace vg {
namespace {

// One essence gain from a fresh run, in a given state.
struct GainCase {
  const char* name;
  GameState state;
  int heroes;
  float xp_multiplier;       // every hero's
  double proximity;          // what the co-op rule answers for two apart heroes
  bool shared;               // confirmed by the service
  double essence_before;
  int value;
  int level_after;
  double essence_after;
  bool opens_level_up;
};

// Worked rows: 14 * 0.5 * 1.5 = 10.5 pays 10 and leaves 0.5; 40 * 0.5 * 0.5 = 10 for apart heroes;
// 9 + 20 - 10 = 19 for the waiting surplus. After the boss, 500 pays levels 1 to 18, which cost
// 495 together, and leaves 5. Dropped values leave the earlier 3 untouched.
const GainCase kGains[] = {
    {"twenty essence reach level two", GameState::Playing, 1, 1.0f, 1.0, false, 0, 20, 2, 0.0, true},
    {"nineteen fall short", GameState::Playing, 1, 1.0f, 1.0, false, 0, 19, 1, 9.5, false},
    {"the best essence bonus multiplies", GameState::Playing, 1, 1.5f, 1.0, false, 0, 14, 2, 0.5, true},
    {"an essence bonus below one counts as one", GameState::Playing, 1, 0.5f, 1.0, false, 0, 20, 2, 0.0, true},
    {"apart heroes gain less", GameState::Playing, 2, 1.0f, 0.5, false, 0, 40, 2, 0.0, true},
    {"apart heroes fall short at twenty", GameState::Playing, 2, 1.0f, 0.5, false, 0, 20, 1, 5.0, false},
    {"shared essence ignores bonus and distance", GameState::Playing, 2, 2.0f, 0.5, true, 0, 20, 2, 0.0, true},
    {"a big sweep raises one level and keeps the surplus", GameState::Playing, 1, 1.0f, 1.0, false, 0, 1000, 2, 490.0, true},
    {"a surplus past the next threshold waits", GameState::Playing, 1, 1.0f, 1.0, false, 9, 40, 2, 19.0, true},
    {"after the boss every level is paid at once", GameState::PostBossLoot, 1, 1.0f, 1.0, false, 0, 1000, 19, 5.0, false},
    {"during a level-up essence only gathers", GameState::LevelUp, 1, 1.0f, 1.0, false, 0, 100, 1, 50.0, false},
    {"during the settlement essence only gathers", GameState::BossSettling, 1, 1.0f, 1.0, false, 0, 100, 1, 50.0, false},
    {"the largest value is taken", GameState::Playing, 1, 1.0f, 1.0, false, 0, 100000, 2, 49990.0, true},
    {"a value above the range is dropped", GameState::Playing, 1, 1.0f, 1.0, true, 3, 100001, 1, 3.0, false},
    {"a negative value is dropped", GameState::Playing, 1, 1.0f, 1.0, true, 3, -40, 1, 3.0, false},
};

struct EssenceGain : LevelUpRun {};

TEST_F(EssenceGain, FollowsTheGainTable) {
  for (const GainCase& c : kGains) {
    SCOPED_TRACE(c.name);
    // Each row expects its level counted from 1, so the run must be restarted here before the
    // row's values are set.
    start(c.heroes);
    ASSERT_EQ(main->heroes.size(), static_cast<std::size_t>(c.heroes));
    for (std::size_t i = 0; i < main->heroes.size(); ++i) {
      main->heroes[i]->xp_multiplier = c.xp_multiplier;
      // Puts a second hero 400 units away, beyond the 100 at which the rule below starts to answer
      // with the row's factor.
      main->heroes[i]->position = Vec2(400.0f * static_cast<float>(i), 0);
    }
    const double proximity = c.proximity;
    // Replaces the real co-op rule, so the table does not depend on its tuning. The factor is
    // captured by value because the callback is stored in the grid and outlives this loop pass.
    main->enemy_grid.coop_xp_multiplier = [proximity](int, float distance) {
      return distance > 100.0f ? static_cast<float>(proximity) : 1.0f;
    };
    main->team_essence = c.essence_before;
    // Set last before the gain, because the state decides whether the essence pays one level, pays
    // many or only gathers.
    main->_set_game_state(c.state);

    main->_on_essence_collected(c.value, c.shared);

    EXPECT_EQ(main->team_level, c.level_after);
    EXPECT_DOUBLE_EQ(main->team_essence, c.essence_after);
    // The stored cost has to match the level reached, also in rows where no level was gained.
    EXPECT_EQ(main->essence_needed, RunDirector::xp_needed(main->team_level));
    if (c.opens_level_up) {
      EXPECT_EQ(main->game_state, GameState::LevelUp);
      EXPECT_TRUE(h.tree.paused());
      EXPECT_TRUE(main->level_layer->visible());
      EXPECT_FALSE(main->hud_layer->visible());
      EXPECT_EQ(main->upgrade_queue.size(), static_cast<std::size_t>(c.heroes));
      EXPECT_EQ(main->current_upgrade_choices.size(), 3u);
    } else {
      // Covers the post-boss row too: eighteen levels are paid there, yet the state stays and no
      // level-up layer opens.
      EXPECT_EQ(main->game_state, c.state);
      EXPECT_FALSE(main->level_layer->visible());
    }
  }
}

TEST_F(EssenceGain, TheSurplusOpensTheNextLevelUpAtTheNextPickup) {
  start();
  main->_on_essence_collected(1000);
  ASSERT_EQ(main->game_state, GameState::LevelUp);
  // Picking more essence while choosing only gathers.
  main->_on_essence_collected(10);
  // 490 + 5 = 495 would cover the next cost of 12 many times over, but no level is paid while a
  // choice is open.
  EXPECT_EQ(main->team_level, 2);
  EXPECT_DOUBLE_EQ(main->team_essence, 495.0);

  ASSERT_TRUE(main->_choose_upgrade(offer_ids().front()));
  // Choosing returns to play even though the surplus could pay again; levels are checked at a
  // pickup, not when the choice closes.
  EXPECT_EQ(main->game_state, GameState::Playing);
  EXPECT_FALSE(h.tree.paused());
  EXPECT_FALSE(main->level_layer->visible());
  EXPECT_TRUE(main->hud_layer->visible());

  // The smallest next pickup pays level three from the surplus: 495 - 12.
  main->_on_essence_collected(0);
  EXPECT_EQ(main->team_level, 3);
  EXPECT_DOUBLE_EQ(main->team_essence, 483.0);
  EXPECT_EQ(main->game_state, GameState::LevelUp);
}

TEST_F(EssenceGain, TheEssenceCostNeverOverflows) {
  // The cost grows with the level and saturates instead of wrapping around.
  const int levels[] = {1, 18, 19, 1000, 1000000, 100000000, std::numeric_limits<int>::max() - 1,
                        std::numeric_limits<int>::max()};
  // The list must stay in ascending order, since each cost is compared with the one before it.
  int previous = 0;
  for (int level : levels) {
    const int need = RunDirector::xp_needed(level);
    EXPECT_GE(need, previous) << level;
    EXPECT_GT(need, 0) << level;
    previous = need;
  }
  EXPECT_EQ(RunDirector::xp_needed(std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
  // Below the first level a level still costs something.
  EXPECT_GE(RunDirector::xp_needed(0), 1);
  EXPECT_GE(RunDirector::xp_needed(std::numeric_limits<int>::min()), 1);
}

// PostBossLoot is used because it pays levels in a row, which is where an unbounded count would
// step past the largest int.
TEST_F(EssenceGain, TheLevelStopsAtItsLargestValue) {
  start();
  main->_set_game_state(GameState::PostBossLoot);
  main->team_level = std::numeric_limits<int>::max() - 1;
  // Set by hand, as the real cost this high is far above the 50000 this pickup brings. One level
  // is paid for 1, and the cost is then recomputed to its ceiling.
  main->essence_needed = 1;
  main->team_essence = 0;
  main->_on_essence_collected(100000);
  EXPECT_EQ(main->team_level, std::numeric_limits<int>::max());
  EXPECT_EQ(main->essence_needed, std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace vg
