#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "run/run_controller.h"
#include "run/run_director.h"
#include "run/run_harness.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

constexpr double TICK = 1.0 / 60.0;

std::vector<VornEnemy*> registered(RunController& c) {
  std::vector<VornEnemy*> out;
  c.enemy_registry.for_each_enemy([&](VornEnemy& e) { out.push_back(&e); });
  return out;
}

struct SpawnHarness {
  RunHarness h;
  RunController* c = nullptr;
  std::vector<std::pair<std::string, Color>> toasts;
  int boss_calls = 0;
  ConnectionSet links;

  explicit SpawnHarness(bool sandbox = false) {
    h.boot();
    c = h.main;
    links += c->toast_requested.connect([this](std::string text, Color color) { toasts.emplace_back(text, color); });
    links += c->boss_spawn_due.connect([this] { ++boss_calls; });
    c->_start_game(sandbox ? 2 : 1, 0, sandbox, "");
  }
};

TEST(ControllerSpawning, FirstTickSpawnsAWaveOutOfSightInsideTheArena) {
  SpawnHarness s;
  ASSERT_EQ(s.c->game_state, GameState::Playing);
  s.c->fixed_tick(TICK);
  const auto enemies = registered(*s.c);
  ASSERT_EQ(enemies.size(), 5u);
  EXPECT_NEAR(s.c->spawn_timer, 2.597, 0.001);
  for (VornEnemy* e : enemies) {
    EXPECT_EQ(e->parent(), s.c);
    EXPECT_EQ(e->owner, s.c);
    EXPECT_TRUE(e->is_in_group("enemies"));
    EXPECT_FALSE(e->elite);
    EXPECT_NE(e->enemy_kind, 0);  // no frost frogs in the first minutes of chapter 0
    EXPECT_FALSE(s.c->_inside_any_gameplay_view(e->position));
    EXPECT_TRUE(RunController::ARENA_BOUNDS.contains(e->position));
  }
  // The next wave waits for the interval.
  for (int i = 0; i < 150; ++i) s.c->fixed_tick(TICK);
  EXPECT_EQ(registered(*s.c).size(), 5u);
  for (int i = 0; i < 10; ++i) s.c->fixed_tick(TICK);
  EXPECT_EQ(registered(*s.c).size(), 10u);
}

TEST(ControllerSpawning, SpawnedEnemiesChaseInTheTreeAndFreezeWhileItIsPaused) {
  SpawnHarness s;
  s.h.frame();
  const auto enemies = registered(*s.c);
  ASSERT_FALSE(enemies.empty());
  std::vector<Vec2> before;
  for (VornEnemy* e : enemies) before.push_back(e->position);
  s.h.frames_for(0.5);
  for (std::size_t i = 0; i < enemies.size(); ++i) EXPECT_NE(enemies[i]->position, before[i]) << i;
  // A paused world (a level-up, the build menu) stops them although their parent keeps running.
  s.h.tree.set_paused(true);
  for (std::size_t i = 0; i < enemies.size(); ++i) before[i] = enemies[i]->position;
  const float cooldown = enemies[0]->special_cooldown();
  s.h.frames_for(0.5);
  for (std::size_t i = 0; i < enemies.size(); ++i) EXPECT_EQ(enemies[i]->position, before[i]) << i;
  EXPECT_FLOAT_EQ(enemies[0]->special_cooldown(), cooldown);
}

TEST(ControllerSpawning, SpawnedEnemiesReportTheirDeathThroughTheController) {
  SpawnHarness s;
  s.c->fixed_tick(TICK);
  std::vector<int> essences;
  Connection c = s.c->enemy_died.connect([&](VornEnemy*, Vec2, int essence, bool) { essences.push_back(essence); });
  VornEnemy* first = registered(*s.c).front();
  first->take_damage(first->health + 1.0f, s.c->heroes.front());
  EXPECT_EQ(essences, std::vector<int>{1});
  EXPECT_EQ(s.c->heroes.front()->kills, 1);
}

TEST(ControllerSpawning, ElitesAreNeverMothsWhereNormalEnemiesAre) {
  SpawnHarness s;
  s.c->elapsed = 100.0;  // moth share 0.26, no frogs yet
  int moths = 0;
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(s.c->_spawn_enemy(false));
  for (VornEnemy* e : registered(*s.c)) moths += e->enemy_kind == 2;
  EXPECT_GT(moths, 0);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(s.c->_spawn_enemy(true));
  int elites = 0;
  for (VornEnemy* e : registered(*s.c)) {
    if (!e->elite) continue;
    ++elites;
    EXPECT_EQ(e->enemy_kind, 1);
    EXPECT_EQ(e->essence, 5);
  }
  EXPECT_EQ(elites, 40);
}

TEST(ControllerSpawning, VanguardArrivesOnceAtFortyFivePercent) {
  SpawnHarness s;
  s.c->spawn_timer = 1e9;
  s.c->next_elite_at = std::numeric_limits<double>::infinity();
  s.c->elapsed = 0.45 * RunDirector::duration(0) - 0.5 * TICK;
  s.c->fixed_tick(TICK);
  auto enemies = registered(*s.c);
  ASSERT_EQ(enemies.size(), 1u);
  VornEnemy* v = enemies[0];
  EXPECT_EQ(v->enemy_kind, 1);
  EXPECT_TRUE(v->elite);
  EXPECT_EQ(v->essence, 16);
  EXPECT_NEAR(v->max_health, 2.0 * 4.5 * RunDirector::health(s.c->elapsed, 0), 0.01);
  EXPECT_FLOAT_EQ(v->health, v->max_health);
  EXPECT_FLOAT_EQ(v->sprite().scale, 1.22f);
  // The clock enters the fourth phase at the same moment: its name first, then the vanguard.
  ASSERT_EQ(s.toasts.size(), 2u);
  EXPECT_EQ(s.toasts[0].first, RunDirector::phase_name(0, 3));
  EXPECT_EQ(s.toasts[1].first, "BROOD VANGUARD \u2014 BREAK THE ENCIRCLEMENT");
  EXPECT_EQ(s.toasts[1].second, RunController::CORAL);
  for (int i = 0; i < 30; ++i) s.c->fixed_tick(TICK);
  EXPECT_EQ(registered(*s.c).size(), 1u);
  EXPECT_EQ(s.toasts.size(), 2u);
}

TEST(ControllerSpawning, NoVanguardOrEliteIntoAFullRegistry) {
  SpawnHarness s;
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(s.c->_spawn_enemy(false));
  s.c->_spawn_vanguard();
  EXPECT_EQ(registered(*s.c).size(), 60u);
  EXPECT_TRUE(s.toasts.empty());
  s.c->spawn_timer = 1e9;
  s.c->elapsed = s.c->next_elite_at;
  s.c->fixed_tick(TICK);
  EXPECT_EQ(registered(*s.c).size(), 60u);
  EXPECT_GT(s.c->next_elite_at, s.c->elapsed + 54.0);  // the slot is used up anyway
}

TEST(ControllerSpawning, SandboxScenarioPlacesItsRingAndCallsForTheBoss) {
  // The sandbox start runs the scenario itself, around the heroes' start.
  SpawnHarness s(true);
  const Vec2 centre = s.c->_party_center();
  EXPECT_EQ(s.c->selected_dungeon, 0);
  EXPECT_DOUBLE_EQ(s.c->elapsed, RunDirector::duration(0));
  EXPECT_EQ(s.c->director_phase, 7);
  EXPECT_DOUBLE_EQ(s.c->spawn_timer, 9999.0);
  EXPECT_TRUE(std::isinf(s.c->next_elite_at));
  const auto enemies = registered(*s.c);
  ASSERT_EQ(enemies.size(), 11u);  // the ring, then the boss placed at once
  EXPECT_TRUE(enemies.back()->boss);
  EXPECT_TRUE(s.c->boss_spawned);
  const Rect2 inner = RunController::ARENA_BOUNDS.grow(-35.0f);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const float ring = i % 2 == 0 ? 330.0f : 455.0f;
    const Vec2 on_ring = inner.clamp(centre + Vec2{std::cos(TAU * i / 10.0f), std::sin(TAU * i / 10.0f)} * ring);
    EXPECT_EQ(enemies[static_cast<std::size_t>(i)]->enemy_kind, i % 3);
    EXPECT_FALSE(enemies[static_cast<std::size_t>(i)]->elite);
    EXPECT_EQ(enemies[static_cast<std::size_t>(i)]->position, s.c->resolve_environment_position(on_ring, 28.0f));
  }
  EXPECT_EQ(s.boss_calls, 1);
  ASSERT_FALSE(s.toasts.empty());
  EXPECT_EQ(s.toasts.back().first, "DEBUG SANDBOX \u2022 10-MINUTE THREAT \u2022 NO REWARDS");
  EXPECT_EQ(s.toasts.back().second, RunController::VIOLET);
  // The boss stands: nobody calls for another.
  s.c->fixed_tick(TICK);
  EXPECT_EQ(s.boss_calls, 1);
}

TEST(ControllerSpawning, BossListenerEndsTheDirectorsWork) {
  SpawnHarness s;
  Connection place = s.c->boss_spawn_due.connect([&] { s.c->boss_spawned = true; });
  s.c->elapsed = RunDirector::duration(0);
  s.c->midboss_events[0.45] = s.c->midboss_events[0.78] = true;
  s.c->fixed_tick(TICK);
  EXPECT_TRUE(s.c->boss_spawned);
  const std::size_t count = registered(*s.c).size();
  for (int i = 0; i < 600; ++i) s.c->fixed_tick(TICK);
  EXPECT_EQ(registered(*s.c).size(), count);
  EXPECT_EQ(s.boss_calls, 1);
}

// The director names each phase as the run clock enters it, with the
// chapter's own names in MINT: the first tick of a run names the phase it
// starts in, and nothing is named once the boss stands. (Vanguards crossed on
// the way call in CORAL.)
TEST(ControllerSpawning, EachPhaseIsNamedAsTheClockEntersIt) {
  for (int chapter : {0, 3}) {
    SCOPED_TRACE(chapter);
    SpawnHarness s;
    s.c->_start_game(1, 0);
    s.c->selected_dungeon = chapter;  // as if the chapter were open to this profile
    s.toasts.clear();
    s.c->spawn_timer = 1e9;
    s.c->next_elite_at = std::numeric_limits<double>::infinity();
    const double length = RunDirector::duration(chapter);
    auto named = [&] {
      std::vector<std::string> out;
      for (const auto& [text, colour] : s.toasts)
        if (colour == RunController::MINT) out.push_back(text);
      return out;
    };
    auto names = [&](std::initializer_list<int> phases) {
      std::vector<std::string> out;
      for (int p : phases) out.push_back(RunDirector::phase_name(chapter, p));
      return out;
    };
    s.c->fixed_tick(TICK);
    EXPECT_EQ(named(), names({0}));
    EXPECT_FALSE(named().front().empty());
    // Ticks inside a phase name nothing more.
    for (int i = 0; i < 30; ++i) s.c->fixed_tick(TICK);
    EXPECT_EQ(named(), names({0}));
    // Just before 15 % of the chapter, then across it.
    s.c->elapsed = 0.15 * length - 0.5 * TICK;
    s.c->fixed_tick(TICK);
    EXPECT_EQ(named(), names({0, 1}));
    EXPECT_EQ(s.c->director_phase, 1);
    // A jump across several phases names only the one the clock lands in.
    s.c->elapsed = 0.66 * length;
    s.c->fixed_tick(TICK);
    EXPECT_EQ(named(), names({0, 1, 5}));
    // With the boss standing the last phase passes unnamed.
    s.c->boss_spawned = true;
    s.c->elapsed = 0.95 * length;
    s.c->fixed_tick(TICK);
    EXPECT_EQ(named(), names({0, 1, 5}));
    EXPECT_EQ(s.c->director_phase, 5);
  }
}

}  // namespace
}  // namespace vg
