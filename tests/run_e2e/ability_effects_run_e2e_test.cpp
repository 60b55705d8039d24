// The spore caster in a real offline run: its shots infect and open clouds,
// the lingering effects kill through the run's own kill path, and a run with
// several ability effects on screen is drawn the way the window draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "presentation/ability_vfx.h"
#include "run/spore_bloom_effects.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run_e2e/rendered_game.h"
#include "settings/settings_store.h"

namespace vg {
namespace {

using test::E2eGame;
using test::RenderedGame;

using test::enemy_positions;

TEST(SporeBloomRun, TheSporeCastersLingeringEffectsKillLikeAnyShot) {
  E2eGame g;
  ASSERT_TRUE(g.data_problems.empty()) << g.data_problems.front();
  g.boot();
  RunController& c = *g.main;
  c.selected_hero_kind = 1;
  c._select_dungeon(0);
  c._on_camp_play_pressed();
  ASSERT_EQ(c.game_state, GameState::Playing);
  VornHero* hero = c.heroes.at(0);
  ASSERT_TRUE(hero->is_rivuvovu_signature());
  SporeBloomEffects* spores = hero->spore_bloom.get();
  ASSERT_NE(spores, nullptr);
  EXPECT_EQ(spores->parent(), hero);

  // This run is about the spores, not about surviving a tougher crowd.
  hero->max_health = hero->health = 100000.0f;
  int most_infected = 0;
  int most_clouds = 0;
  g.frames_for(75.0, [&] {
    // Early enemies fall to one spore; tougher ones live long enough to carry infections.
    for (VornEnemy* e : c.enemy_registry.enemies()) {
      if (e->max_health < 150.0f) e->health = e->max_health = 150.0f;
    }
    g.kite(hero->position, enemy_positions(c));
    most_infected = std::max(most_infected, spores->infection_count());
    most_clouds = std::max(most_clouds, spores->cloud_count());
  });
  ASSERT_TRUE(hero->active) << "the spore caster fell";
  EXPECT_GT(most_infected, 0);
  EXPECT_GT(most_clouds, 0);
  EXPECT_LE(most_clouds, SporeBloomEffects::MAX_CLOUDS);
  EXPECT_GT(spores->damage_dealt, 0.0f);
  // Kills by infections, clouds and puffs are the hero's kills and the run's.
  // Which blow lands last in a crowd is chance, so one infection is made to finish an enemy.
  VornEnemy* victim = nullptr;
  for (VornEnemy* e : c.enemy_registry.enemies())
    if (!e->dead && !e->boss) victim = e;
  ASSERT_NE(victim, nullptr);
  NodeRef<VornEnemy> victim_ref(victim);
  const int kills_before = c.total_enemies_defeated;
  const int infection_kills_before = spores->kills_by_infection;
  victim->health = 1.0f;
  spores->on_projectile_hit(victim, SporeBloomEffects::STYLE_INFECT, 0, victim->position);
  g.frames_for(1.0, [&] { g.kite(hero->position, enemy_positions(c)); });
  EXPECT_TRUE(!victim_ref.get() || victim_ref.get()->dead);
  EXPECT_EQ(spores->kills_by_infection, infection_kills_before + 1);
  EXPECT_GE(c.total_enemies_defeated, kills_before + 1);
  const int spore_kills = spores->kills_by_infection + spores->kills_by_cloud + spores->kills_by_puff;
  EXPECT_EQ(hero->kills, c.total_enemies_defeated);
  EXPECT_GE(c.total_enemies_defeated, spore_kills);

  // The world pauses: the layer's clock stands still with it.
  g.steer({});
  g.press("toggle_build_menu");
  ASSERT_TRUE(g.tree.paused());
  const double held = spores->time();
  g.frames_for(2.0);
  EXPECT_EQ(spores->time(), held);
  g.press("toggle_build_menu");
  g.frames_for(0.5);
  EXPECT_GT(spores->time(), held + 0.4);

  // Going down clears every lingering effect at once.
  spores->on_projectile_hit(nullptr, SporeBloomEffects::STYLE_CAPSULE, 99, hero->position);
  ASSERT_GT(spores->cloud_count(), 0);
  hero->_hurt_timer = 0.0f;  // a crowd's last touch may still hold the grace after a hit
  hero->take_damage(1.0e6f);
  EXPECT_FALSE(hero->active);
  EXPECT_EQ(spores->cloud_count(), 0);
  EXPECT_EQ(spores->infection_count(), 0);
}

// Spawns the effects a built-up fight shows around the hero.
void spawn_fight_effects(RunController& c, VornHero& hero) {
  const Vec2 h = hero.position;
  std::vector<VornEnemy*> foes = c.enemy_registry.enemies();
  std::sort(foes.begin(), foes.end(), [h](VornEnemy* a, VornEnemy* b) {
    return a->position.distance_squared_to(h) < b->position.distance_squared_to(h);
  });
  const Vec2 aim = foes.empty() ? h + Vec2{200, 0} : foes.front()->position;
  const float dir = std::atan2(aim.y - h.y, aim.x - h.x);
  AbilityVfx::spawn(&c, "thorn_halo", h, 2 * 120.0f, 3.0f);
  AbilityVfx::spawn_shape(&c, "moon_boomerang", h, AbilityShape::ring(230, 170), 3.0f);
  AbilityVfx::spawn_shape(&c, "petal_fan", h, AbilityShape::cone(260, 0.55f, dir + 2.2f), 3.0f);
  AbilityVfx::spawn_shape(&c, "seed_lance", h, AbilityShape::line(420, 22, dir), 3.0f);
  AbilityVfx::spawn_shape(&c, "sunbeam", h, AbilityShape::line(380, 30, dir - 2.0f), 3.0f);
  AbilityVfx::spawn_shape(&c, "gravity_well", h + Vec2{-330, -120}, AbilityShape::circle(120), 3.0f);
  AbilityVfx::spawn_shape(&c, "time_bloom", h + Vec2{320, 150}, AbilityShape::circle(110), 3.0f);
  AbilityVfx::spawn_shape(&c, "healing_rain", h + Vec2{-260, 170}, AbilityShape::circle(100), 3.0f);
  AbilityVfx::spawn_shape(&c, "meteor_garden", h + Vec2{360, -170}, AbilityShape::circle(90), 3.0f);
  AbilityVfx::spawn(&c, "vorn_nova", h + Vec2{0, -250}, 2 * 80.0f, 3.0f);
  AbilityVfx::spawn(&c, "spore_field", h + Vec2{140, 230}, 2 * 90.0f, 3.0f);
  AbilityVfx::spawn_shape(&c, "chain_bolt", h + Vec2{-120, -40},
                          AbilityShape::line(220, 4, -2.6f), 3.0f);
  for (std::size_t i = 0; i < foes.size() && i < 6; ++i) {
    AbilityVfx::spawn(&c, "fireflies", foes[i]->position, 36.0f, 3.0f);
    if (SporeBloomEffects* s = hero.spore_bloom.get()) {
      s->on_projectile_hit(foes[i], SporeBloomEffects::STYLE_INFECT, 900, foes[i]->position);
    }
  }
  if (SporeBloomEffects* s = hero.spore_bloom.get()) {
    s->on_projectile_hit(nullptr, SporeBloomEffects::STYLE_CAPSULE, 901, h + Vec2{-150, 60});
  }
}

TEST(AbilityEffectsPicture, AFightWithSeveralEffectsOnScreen) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced);
    RenderedGame g;
    ASSERT_TRUE(g.data_problems.empty());
    g.boot_rendered();
    RunController& c = *g.main;
    c.selected_hero_kind = 1;
    c._select_dungeon(0);
    c._on_camp_play_pressed();
    ASSERT_EQ(c.game_state, GameState::Playing);
    VornHero& hero = *c.heroes.at(0);
    g.frames_for(25.0, [&] { g.kite(hero.position, enemy_positions(c)); });
    g.steer({});
    SettingsStore::reduced_visuals = reduced;
    const int before = AbilityVfx::live_count();
    spawn_fight_effects(c, hero);
    EXPECT_GE(AbilityVfx::live_count(), before + 12);
    g.frames_for(0.4);
    EXPECT_GE(static_cast<int>(g.tree.group_size(AbilityVfx::GROUP)), 12);
    for (Node* n : g.tree.nodes_in_group(AbilityVfx::GROUP)) {
      EXPECT_TRUE(static_cast<AbilityVfx*>(n)->was_render_ready_on_tree_entry())
          << static_cast<AbilityVfx*>(n)->ability_id();
    }
    g.draw();
    const std::string out =
        std::string(VG_BINARY_DIR) + (reduced ? "/ability_effects_reduced.png" : "/ability_effects_full.png");
    EXPECT_TRUE(g.save(out)) << out;
    SettingsStore::reduced_visuals = false;
  }
}

}  // namespace
}  // namespace vg
