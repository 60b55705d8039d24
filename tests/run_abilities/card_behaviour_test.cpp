// Every area active's offer card against what the ability then does: the
// card shows the numbers of the next rank, so the hero takes that rank and
// casts once; the reach, the damage and the cooldown it acts with are those
// the card printed (to the card's own rounding).
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_catalog.h"
#include "run_abilities/ability_fixture.h"

namespace vg::ability_test {
namespace {

std::vector<float> numbers_in(const std::string& text) {
  std::vector<float> out;
  static const std::regex number(R"(\d+(\.\d+)?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    out.push_back(std::stof(it->str()));
  return out;
}

// Damage as the card rounds it ("%.0f"); a tenth more for float dust.
constexpr float ROUNDING = 0.51f;

enum class Dealt { PerHit, Total };

struct CardRow {
  const char* id;
  int reach;   // index of the printed reach around the hero (-1: the area stands elsewhere)
  int damage;  // index of the printed damage
  Dealt dealt;
  float strikes = 1.0f;  // printed damage × strikes = what one cast deals to the target
};

TEST(CardBehaviour, EveryAreaActiveDoesWhatItsCardSays) {
  const CardRow rows[] = {
      {"thorn_halo", 0, 1, Dealt::PerHit},     {"root_pulse", 1, 0, Dealt::Total},
      {"fireflies", 1, 2, Dealt::PerHit},      {"spore_field", -1, 1, Dealt::PerHit},
      {"moon_boomerang", 1, 2, Dealt::PerHit}, {"guardian_wisp", 2, 1, Dealt::PerHit},
      {"vorn_nova", 0, 1, Dealt::PerHit},      {"seed_lance", 0, 2, Dealt::PerHit},
      {"petal_fan", 2, 0, Dealt::Total},       {"bramble_mine", -1, 1, Dealt::Total},
      {"chain_bolt", -1, 1, Dealt::PerHit},    {"gravity_well", -1, 1, Dealt::PerHit},
      {"meteor_garden", -1, 1, Dealt::Total, 3.0f}, {"sunbeam", 0, 2, Dealt::PerHit},
      {"spirit_pack", -1, 0, Dealt::PerHit},   {"time_bloom", 1, 3, Dealt::PerHit},
      {"starfall_covenant", -1, 1, Dealt::PerHit},
  };
  for (const CardRow& row : rows)
    for (int held = 1; held <= 4; ++held) {
      SCOPED_TRACE(std::string(row.id) + " held at rank " + std::to_string(held));
      AbilityRig rig;
      // A hero whose gear and passives moved every multiplier the numbers read.
      rig.hero->area_multiplier = 1.2f;
      rig.hero->duration_multiplier = 1.1f;
      rig.hero->cooldown_multiplier = 0.85f;
      rig.hero->damage = 27.0f;
      rig.hero->upgrade_levels[row.id] = held;
      const std::string card = AbilityCatalog::describe(AbilityCatalog::definition(row.id), rig.hero);
      const std::vector<float> n = numbers_in(card);
      ASSERT_GE(n.size(), 2u) << card;
      const float printed_damage = n.at(static_cast<std::size_t>(row.damage));
      const float printed_cooldown = n.back();

      // The target on +x (lanes and cones aim at it), a second enemy just beyond the printed reach.
      const float reach = row.reach >= 0 ? n.at(static_cast<std::size_t>(row.reach)) : 160.0f;
      VornEnemy* target = rig.world.add_enemy({reach - 2.0f, 0});
      VornEnemy* beyond = row.reach >= 0 ? rig.world.add_enemy({reach + 2.0f, 0}) : nullptr;
      rig.hero->upgrade_levels[row.id] = held + 1;
      rig.give(row.id, held + 1);

      float first_hit = 0.0f;
      for (int i = 0; i < 360; ++i) {
        rig.abilities->step(TICK);
        if (i == 0) {
          EXPECT_NEAR(rig.abilities->_timers[row.id], printed_cooldown, 0.051f) << card;
        }
        rig.abilities->_timers[row.id] = std::max(rig.abilities->_timers[row.id], 100.0f);  // one cast
        if (first_hit == 0.0f) first_hit = rig.world.lost(target);
      }
      const float dealt = row.dealt == Dealt::Total ? rig.world.lost(target) : first_hit;
      EXPECT_NEAR(dealt, printed_damage * row.strikes, ROUNDING * row.strikes) << card;
      if (beyond) {
        EXPECT_EQ(rig.world.lost(beyond), 0.0f) << "beyond the printed reach: " << card;
      }
    }
}

TEST(CardBehaviour, CountsAndHealsOnTheCardAreThoseOfTheCast) {
  for (int held = 1; held <= 4; ++held) {
    SCOPED_TRACE("held at rank " + std::to_string(held));
    {
      AbilityRig rig;
      rig.hero->upgrade_levels["sunseed"] = held;
      const std::vector<float> n =
          numbers_in(AbilityCatalog::describe(AbilityCatalog::definition("sunseed"), rig.hero));
      int seeds = 0;
      float seed_damage = 0.0f;
      rig.hero->projectile_requested.connect_forever([&](VornHero*, Vec2, Vec2, float d, int, int) {
        ++seeds;
        seed_damage = d;
      });
      rig.give("sunseed", held + 1);
      rig.abilities->step(TICK);
      EXPECT_EQ(seeds, static_cast<int>(n[0]));
      EXPECT_NEAR(seed_damage, n[1], ROUNDING);
    }
    {
      AbilityRig rig;
      rig.hero->upgrade_levels["healing_rain"] = held;
      const std::vector<float> n =
          numbers_in(AbilityCatalog::describe(AbilityCatalog::definition("healing_rain"), rig.hero));
      rig.hero->health = 10.0f;
      rig.give("healing_rain", held + 1);
      rig.run(2 * TICK);
      EXPECT_NEAR(rig.hero->health - 10.0f, n[1], 0.051f);
    }
    {
      AbilityRig rig;
      rig.hero->upgrade_levels["chain_bolt"] = held;
      const std::vector<float> n =
          numbers_in(AbilityCatalog::describe(AbilityCatalog::definition("chain_bolt"), rig.hero));
      // More enemies than links, each within the printed jump range of the last.
      std::vector<VornEnemy*> row;
      for (int i = 0; i < 10; ++i) row.push_back(rig.world.add_enemy({100.0f + (n[2] - 3.0f) * i, 0}));
      rig.give("chain_bolt", held + 1);
      rig.abilities->step(TICK);
      int struck = 0;
      for (VornEnemy* e : row) struck += rig.world.lost(e) > 0.0f;
      EXPECT_EQ(struck, static_cast<int>(n[0]));
    }
  }
}

}  // namespace
}  // namespace vg::ability_test
