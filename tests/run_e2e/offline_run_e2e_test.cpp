// Whole offline runs through the real game root: start from the camp, play
// on the fixed-rate loop, pause, fall, read the result and go back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "abilities/ability_catalog.h"
#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"
#include "platform/ui/label.h"
#include "run/expedition_chapters.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run_e2e/e2e_game.h"

namespace vg {
namespace {

using test::E2eGame;

// What the run's enemy bookkeeping must hold after every frame: every entry
// of the registry is a live, standing enemy of the tree.
void expect_registry_clean(RunController& c) {
  EXPECT_EQ(c.enemy_registry.size(), c.enemy_registry.enemies().size()) << "a freed enemy is still registered";
  for (VornEnemy* e : c.enemy_registry.enemies()) {
    EXPECT_FALSE(e->dead) << "a dead enemy is still registered";
    EXPECT_FALSE(e->is_queued_for_deletion());
  }
}

Record read_profile_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = parse_record(text.str());
  return parsed ? *parsed : Record();
}

struct HeroCase {
  int kind;
  const char* name;
};

class OfflineRun : public ::testing::TestWithParam<HeroCase> {};

TEST_P(OfflineRun, NinetySecondsOfPlayKillEnemiesThatArriveOutOfSight) {
  E2eGame g;
  ASSERT_TRUE(g.data_problems.empty()) << g.data_problems.front();
  g.boot();
  RunController& c = *g.main;
  ASSERT_EQ(c.game_state, GameState::Menu);
  c.selected_hero_kind = GetParam().kind;
  c._select_dungeon(0);
  c._on_camp_play_pressed();
  ASSERT_EQ(c.game_state, GameState::Playing);
  ASSERT_EQ(c.heroes.size(), 1u);
  VornHero* hero = c.heroes[0];
  EXPECT_EQ(hero->hero_kind, GetParam().kind);
  // Level-ups and survival are other tests' matter: whatever the drops and
  // however the horde spreads, the run stays in play for its 90 s.
  c.essence_needed = std::numeric_limits<int>::max();
  hero->max_health = hero->health = 1e9f;

  std::set<ObjectId> seen;
  int spawned = 0;
  int seen_inside_view = 0;
  // An arrow already in flight can meet an enemy on the tick it arrives, before
  // any frame shows it: such an enemy still counts as spawned.
  auto died_unseen = c.enemy_died.connect([&](VornEnemy* e, Vec2, int, bool) {
    if (e && seen.insert(e->object_id()).second) ++spawned;
  });
  const std::int64_t clock_before = g.clock.monotonic_us();
  g.frames_for(90.0, [&] {
    std::vector<Vec2> around;
    for (VornEnemy* e : c.enemy_registry.enemies()) around.push_back(e->position);
    g.kite(hero->position, around);
    const ViewRecord view = c._local_world_view();
    for (VornEnemy* e : c.enemy_registry.enemies()) {
      if (!seen.insert(e->object_id()).second) continue;
      ++spawned;
      // Seen a tick after it was placed: it has moved a few units at most.
      const Vec2 d = e->position - view.center;
      if (std::fabs(d.x) <= view.half.x && std::fabs(d.y) <= view.half.y) ++seen_inside_view;
      EXPECT_TRUE(RunController::ARENA_BOUNDS.contains(e->position));
    }
    expect_registry_clean(c);
  });

  EXPECT_EQ(c.game_state, GameState::Playing);
  EXPECT_TRUE(hero->active);
  EXPECT_NEAR(c.elapsed, 90.0, 1.0 / 60.0);
  EXPECT_NEAR(static_cast<double>(g.clock.monotonic_us() - clock_before) / 1e6, 90.0, 0.01);
  EXPECT_GT(spawned, 20);
  EXPECT_EQ(seen_inside_view, 0);
  // The hero's shots did the killing, each counted once by the run and by the hero.
  EXPECT_GT(c.total_enemies_defeated, 0);
  EXPECT_EQ(hero->kills, c.total_enemies_defeated);
  EXPECT_GT(hero->damage_done, 0.0f);
  EXPECT_EQ(static_cast<std::size_t>(spawned - c.total_enemies_defeated), c.enemy_registry.size());
  EXPECT_GT(g.services.audio->last_played("enemy_down"), AudioDirector::NEVER_PLAYED);

  // The build menu pauses the run: the run clock and every actor stand still
  // while the wall clock goes on.
  g.steer({});
  g.press("toggle_build_menu");
  ASSERT_TRUE(c.build_menu_open);
  ASSERT_TRUE(g.tree.paused());
  const double paused_at = c.elapsed;
  const int kills = c.total_enemies_defeated;
  std::vector<std::pair<VornEnemy*, Vec2>> frozen;
  for (VornEnemy* e : c.enemy_registry.enemies()) frozen.emplace_back(e, e->position);
  const std::int64_t wall = g.clock.monotonic_us();
  g.frames_for(3.0);
  EXPECT_DOUBLE_EQ(c.elapsed, paused_at);
  EXPECT_EQ(c.total_enemies_defeated, kills);
  EXPECT_NEAR(static_cast<double>(g.clock.monotonic_us() - wall) / 1e6, 3.0, 0.01);
  for (auto& [e, at] : frozen) EXPECT_EQ(e->position, at);
  g.press("toggle_build_menu");
  EXPECT_FALSE(g.tree.paused());
  g.frames_for(1.0);
  EXPECT_GT(c.elapsed, paused_at + 0.9);
}

INSTANTIATE_TEST_SUITE_P(BothHeroes, OfflineRun,
                         ::testing::Values(HeroCase{0, "Revorad"}, HeroCase{1, "Rivuvovu"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OfflineRunEnd, AFallenHeroEndsTheRunAndTheReturnButtonLeadsToTheCamp) {
  E2eGame g;
  g.boot();
  RunController& c = *g.main;
  c.selected_hero_kind = 0;
  c._on_camp_play_pressed();
  ASSERT_EQ(c.heroes.size(), 1u);
  VornHero* hero = c.heroes[0];
  // A hero that cannot fight back and falls to the first few hits.
  hero->set_basic_attack_enabled(false);
  hero->max_health = hero->health = 12.0f;

  for (int i = 0; i < 60 * 120 && c.game_state == GameState::Playing; ++i) g.frame();
  ASSERT_EQ(c.game_state, GameState::Result);
  EXPECT_FALSE(hero->active);
  EXPECT_LT(c.elapsed, ExpeditionChapters::duration(0));
  EXPECT_TRUE(g.tree.paused());
  ASSERT_TRUE(c.layer_shows(c.result_layer));
  EXPECT_FALSE(c.layer_shows(c.hud_layer));
  auto* title = c.result_layer->find<Label>("ResultTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "THE VORN PREVAILS");

  // The result holds: nothing moves and a second end changes nothing.
  const double ended_at = c.elapsed;
  g.frames_for(2.0);
  EXPECT_DOUBLE_EQ(c.elapsed, ended_at);
  EXPECT_EQ(c.game_state, GameState::Result);

  auto* back = c.result_layer->find<Button>("ReturnButton");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->text(), "RETURN TO CAMP");
  ASSERT_TRUE(g.click(back));
  EXPECT_EQ(c.game_state, GameState::Menu);
  EXPECT_FALSE(g.tree.paused());
  EXPECT_TRUE(c.layer_shows(c.menu_layer));
  EXPECT_FALSE(c.layer_shows(c.result_layer));

  // The profile on disk is whole and loads as the same player.
  const Record saved = read_profile_file(g.services.profile->storage_path());
  ASSERT_TRUE(saved.is_object());
  EXPECT_TRUE(ProfileStore::valid_profile_snapshot(saved));
  ProfileStore reread(g.clock, g.user.path(), [] { return std::string("ffffffffffffffffffffffffffffffff"); });
  reread.load();
  EXPECT_EQ(reread.device_id(), test::DEVICE_ID);

  // A new run from the camp starts clean.
  c._on_camp_play_pressed();
  EXPECT_EQ(c.game_state, GameState::Playing);
  EXPECT_EQ(c.total_enemies_defeated, 0);
  EXPECT_DOUBLE_EQ(c.elapsed, 0.0);
  EXPECT_TRUE(c.heroes[0]->active);
}

TEST(OfflineRunEnd, AnUnbeatenBossEndsTheRunAsALossNinetySecondsAfterTheChapterTime) {
  E2eGame g;
  g.boot();
  RunController& c = *g.main;
  c._on_camp_play_pressed();
  VornHero* hero = c.heroes[0];
  hero->max_health = hero->health = 1e9f;  // nobody falls
  int boss_calls = 0;
  Connection due = c.boss_spawn_due.connect([&] { ++boss_calls; });
  const double duration = ExpeditionChapters::duration(0);
  c.elapsed = duration - 1.0;
  c.midboss_events[0.45] = c.midboss_events[0.78] = true;

  double result_at = -1.0;
  g.frames_for(2.0);
  // A level-up on the way takes its card; the chapter's clock waits meanwhile.
  for (int i = 0; i < 60 * 120 && (c.game_state == GameState::Playing || c.game_state == GameState::LevelUp); ++i) {
    if (c.game_state == GameState::LevelUp) c._autoplay_level_up();
    g.frame();
    expect_registry_clean(c);
    if (c.game_state == GameState::Result) result_at = c.elapsed;
  }
  ASSERT_EQ(c.game_state, GameState::Result);
  EXPECT_TRUE(hero->active);
  EXPECT_GE(result_at, duration + RunController::FINALE_GRACE);
  EXPECT_LT(result_at, duration + RunController::FINALE_GRACE + 1.5 / 60.0);
  // The boss came when the chapter's time was up and was never beaten.
  EXPECT_GE(boss_calls, 1);
  EXPECT_TRUE(c.boss_spawned);
  EXPECT_FALSE(c.boss_defeated);
  ASSERT_NE(c.result_layer->find<Label>("ResultTitle"), nullptr);
  EXPECT_EQ(c.result_layer->find<Label>("ResultTitle")->text(), "THE VORN PREVAILS");

  // Back at the camp the finished run's actors are still in the world. The
  // hero falling to them and its last arrows end nothing and count nothing.
  ASSERT_TRUE(g.click(c.result_layer->find<Button>("ReturnButton")));
  ASSERT_EQ(c.game_state, GameState::Menu);
  const int kills = c.total_enemies_defeated;
  hero->max_health = hero->health = 1.0f;
  const std::string profile_text = [&] {
    std::ifstream in(g.services.profile->storage_path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  g.frames_for(20.0, [&] { expect_registry_clean(c); });
  EXPECT_EQ(c.game_state, GameState::Menu);
  EXPECT_FALSE(g.tree.paused());
  EXPECT_EQ(c.total_enemies_defeated, kills);
  std::ifstream in(g.services.profile->storage_path());
  std::stringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), profile_text);
}

TEST(OfflineRunDeaths, AnEnemyIsRemovedAndCountedOnceAndLeavesTheTreeAtTheFrameEnd) {
  E2eGame g;
  g.boot();
  RunController& c = *g.main;
  c._on_camp_play_pressed();
  c.fixed_tick(1.0 / 60.0);
  auto enemies = c.enemy_registry.enemies();
  ASSERT_GE(enemies.size(), 2u);
  VornEnemy* victim = enemies[0];
  NodeRef<VornEnemy> ref(victim);
  const Vec2 at = victim->position;
  int relayed = 0;
  Connection seen = c.enemy_died.connect([&](VornEnemy*, Vec2, int, bool) { ++relayed; });
  victim->take_damage(victim->health + 5.0f, c.heroes[0]);
  EXPECT_EQ(relayed, 1);
  EXPECT_EQ(c.total_enemies_defeated, 1);
  EXPECT_EQ(c.heroes[0]->kills, 1);
  EXPECT_FALSE(c.enemy_registry.contains(victim->object_id()));
  EXPECT_EQ(c.enemy_registry.size(), enemies.size() - 1);
  // Still in the grid until its next rebuild, but no query finds it.
  EXPECT_NE(c.find_nearest_enemy(at, 1.0f), victim);
  // A repeated notice finds nothing more to remove or count.
  c.enemy_died.emit(victim, at, 1, false);
  EXPECT_EQ(c.total_enemies_defeated, 1);
  EXPECT_EQ(c.enemy_registry.size(), enemies.size() - 1);
  EXPECT_NE(ref.get(), nullptr);
  g.frame();
  EXPECT_EQ(ref.get(), nullptr);
}

TEST(OfflineRunToast, TheToastLineHoldsThenFadesAndANewToastRestartsIt) {
  E2eGame g;
  g.boot();
  RunController& c = *g.main;
  c._on_camp_play_pressed();
  auto* toast = dynamic_cast<Label*>(c.loot_toast_label);
  ASSERT_NE(toast, nullptr);
  EXPECT_FALSE(toast->visible());
  c.toast_requested.emit("BROOD VANGUARD \u2014 BREAK THE ENCIRCLEMENT", RunController::CORAL);
  EXPECT_TRUE(toast->is_visible_in_tree());
  EXPECT_EQ(toast->text(), "BROOD VANGUARD \u2014 BREAK THE ENCIRCLEMENT");
  g.frames_for(1.5);
  EXPECT_FLOAT_EQ(toast->modulate().a, 1.0f);
  g.frames_for(0.3);  // 1.8 s: fading
  EXPECT_GT(toast->modulate().a, 0.0f);
  EXPECT_LT(toast->modulate().a, 1.0f);
  c._show_loot_toast("XP MAGNET", RunController::MINT);  // starts over at full opacity
  EXPECT_FLOAT_EQ(toast->modulate().a, 1.0f);
  EXPECT_EQ(toast->text(), "XP MAGNET");
  g.frames_for(1.5);
  EXPECT_TRUE(toast->visible());
  g.frames_for(0.6);  // 2.1 s: gone
  EXPECT_FALSE(toast->visible());
  // The line keeps its timing while the world is paused.
  c._show_loot_toast("PAUSED TOAST", RunController::GOLD);
  g.press("toggle_build_menu");
  ASSERT_TRUE(g.tree.paused());
  g.frames_for(2.2);
  EXPECT_FALSE(toast->visible());
}

TEST(OfflineRunGear, EquippedGearChangesTheHeroInTheRealStart) {
  E2eGame g;
  g.boot();
  RunController& c = *g.main;
  auto stats = [](const VornHero& h) {
    return std::vector<float>{h.speed,        h.max_health,   h.damage,         h.attack_cooldown, h.attack_range,
                              h.armor,        h.regeneration, h.crit_chance,    h.crit_multiplier, h.dodge_chance,
                              h.lifesteal,    h.area_multiplier, h.cooldown_multiplier, h.pickup_radius,
                              h.damage_reduction, h.xp_multiplier, h.gold_find_multiplier, h.item_find_multiplier,
                              h.projectile_speed_multiplier, float(h.projectile_count), float(h.projectile_pierce)};
  };
  c._on_camp_play_pressed();
  const auto bare = stats(*c.heroes[0]);

  VornItemFactory factory(99);
  int equipped = 0;
  for (const char* family : {"beetle", "frostfrog", "lantern_moth"}) {
    for (int i = 0; i < 20 && equipped < 3; ++i) {
      Record item = factory.generate_item_for_source(family, 3, "elite", "", "revorad");
      if (!item.is_object() || item.empty() || !VornItemFactory::is_item_compatible_with_hero(item, 0)) continue;
      ASSERT_TRUE(g.services.profile->add_item(item));
      if (g.services.profile->equip_item(string_or(item, "id", ""), 0)) ++equipped;
    }
  }
  ASSERT_GT(equipped, 0);
  ASSERT_GT(g.services.profile->equipped_items_for_hero(0).size(), 0u);
  c._on_camp_play_pressed();
  EXPECT_NE(stats(*c.heroes[0]), bare);
  EXPECT_FALSE(c.heroes[0]->equipment_visuals.empty());
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

TEST(StartUpTables, EveryTableIsReadFromTheGivenFolderAndEachMissingOneIsReported) {
  test::TempDir empty(false);
  const auto problems = GameBootstrap::load_data_tables(empty.path().string());
  auto mentions = [&](const std::string& file) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(file) != std::string::npos; });
  };
  EXPECT_TRUE(mentions(ExpeditionChapters::FILE_NAME));
  EXPECT_TRUE(mentions("ability_scopes.json"));
  EXPECT_TRUE(mentions("gear_catalog.json"));
  EXPECT_TRUE(VornItemCatalog::bases().empty());

  EXPECT_TRUE(GameBootstrap::load_data_tables(VG_RESOURCE_DIR).empty());
  EXPECT_FALSE(VornItemCatalog::bases().empty());
  EXPECT_FALSE(AbilityCatalog::exclusive_class("bloom_barrage").empty());
  EXPECT_NE(AbilityCatalog::class_directory(), nullptr);
}

}  // namespace
}  // namespace vg
