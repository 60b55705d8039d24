/*
 * Checks how an ability id, a rank and a hero's state turn into one record of combat numbers. Most
 * tests start from a neutral hero whose area, duration, cooldown and damage multipliers are 1.0,
 * change a few inputs and compare the result with the base value or with a plain hero. Expected
 * values are often written as products, so the factors that take part can be read from the test.
 */
#include <gtest/gtest.h>

#include "abilities/ability_expansion.h"
#include "ability_test_support.h"

using namespace vg;
using namespace vg::abilities_test;

namespace {
double num(const Record& r, const char* key) { return r[key].get<double>(); }
}  // namespace

TEST(AbilityExpansionStats, DefaultsAndRankLimits) {
  FakeHero hero;
  const Record halo = AbilityExpansion::stats("thorn_halo", 1, hero);
  EXPECT_DOUBLE_EQ(num(halo, "radius"), 104);
  EXPECT_DOUBLE_EQ(num(halo, "damage"), 8);
  EXPECT_DOUBLE_EQ(num(halo, "cooldown"), 0.38);
  for (const char* key : {"duration", "heal"}) EXPECT_DOUBLE_EQ(num(halo, key), 0) << key;
  EXPECT_FALSE(halo.contains("count"));

  // Ranks are limited to 1 to 5: 0 and -4 act as 1, and 7 acts as 5.
  EXPECT_EQ(AbilityExpansion::stats("chain_bolt", 0, hero), AbilityExpansion::stats("chain_bolt", 1, hero));
  EXPECT_EQ(AbilityExpansion::stats("chain_bolt", -4, hero), AbilityExpansion::stats("chain_bolt", 1, hero));
  EXPECT_EQ(AbilityExpansion::stats("chain_bolt", 7, hero), AbilityExpansion::stats("chain_bolt", 5, hero));

  std::vector<int> buds;
  for (int rank = 1; rank <= 5; ++rank) buds.push_back(AbilityExpansion::stats("frost_orbit", rank, hero)["count"]);
  // The count grows at every second rank, in line with 2 + rank / 2 in whole numbers: rank 3 gives
  // 2 + 1 = 3.
  EXPECT_EQ(buds, (std::vector<int>{2, 3, 3, 4, 4}));

  // Not an area active: only the defaults, cooldown through the hero's multiplier.
  hero.stats["cooldown_multiplier"] = 0.8;
  const Record none = AbilityExpansion::stats("damage", 3, hero);
  EXPECT_EQ(none.size(), 5u);
  EXPECT_DOUBLE_EQ(num(none, "cooldown"), 0.8);
}

TEST(AbilityExpansionStats, PulseTicksSpreadOverTheLifetime) {
  FakeHero hero;
  EXPECT_NEAR(num(AbilityExpansion::stats("petal_fan", 2, hero), "tick"), 0.32, 1e-12);
  EXPECT_NEAR(num(AbilityExpansion::stats("bramble_mine", 1, hero), "tick"), 0.605, 1e-12);
  const Record pulse = AbilityExpansion::stats("root_pulse", 1, hero);
  EXPECT_NEAR(num(pulse, "duration"), 1.55, 1e-12);
  // Three pulses have two gaps between them: (1.55 - 0.04) / 2 = 0.755, so the last pulse lands
  // shortly before the end.
  EXPECT_NEAR(num(pulse, "tick"), 0.755, 1e-12);
  EXPECT_EQ(pulse["pulses"], 3);
  // The floor of 0.08 s holds for very short lives.
  hero.stats["duration_multiplier"] = 0.01;
  EXPECT_DOUBLE_EQ(num(AbilityExpansion::stats("petal_fan", 1, hero), "tick"), 0.08);
}

TEST(AbilityExpansionStats, UnionMultipliers) {
  FakeHero plain;
  FakeHero both;
  both.fusions = {"briar_bastion", "spore_bastion", "solar_grove", "eclipse_garden"};
  EXPECT_EQ(AbilityExpansion::stats("sunseed", 4, both)["count"], 23);
  const Record a = AbilityExpansion::stats("thorn_halo", 2, plain);
  const Record b = AbilityExpansion::stats("thorn_halo", 2, both);
  // Dividing by the plain hero's value cancels base and rank, leaving the combined factor of the
  // unions.
  EXPECT_NEAR(num(b, "radius") / num(a, "radius"), 1.475, 1e-12);
  EXPECT_NEAR(num(b, "damage") / num(a, "damage"), 1.6875, 1e-12);
  EXPECT_NEAR(num(AbilityExpansion::stats("spore_field", 1, both), "radius"), 88 * 1.25, 1e-9);

  FakeHero sanctuary;
  sanctuary.fusions = {"astral_sanctuary"};
  sanctuary.stats["max_health"] = 250;
  EXPECT_DOUBLE_EQ(num(AbilityExpansion::stats("vorn_nova", 1, plain), "heal"), 0);
  // 20 is 0.08 of the 250 maximum health and is the same at ranks 1 and 5, so rank plays no part.
  EXPECT_DOUBLE_EQ(num(AbilityExpansion::stats("vorn_nova", 1, sanctuary), "heal"), 20);
  EXPECT_DOUBLE_EQ(num(AbilityExpansion::stats("vorn_nova", 5, sanctuary), "heal"), 20);

  FakeHero storm;
  storm.fusions = {"stormswarm", "rooted_tempest"};
  storm.stats["crit_multiplier"] = 2.0;
  // The plain hero has a crit multiplier of 1.5, yet the expected value doesn't divide by it: crit
  // enters the damage through the unions alone.
  EXPECT_NEAR(num(AbilityExpansion::stats("fireflies", 1, storm), "damage"),
              num(AbilityExpansion::stats("fireflies", 1, plain), "damage") * 2.0 * 1.35, 1e-9);
}

TEST(AbilityExpansionStats, HeroMultipliers) {
  FakeHero hero;
  hero.stats["cooldown_multiplier"] = 0.5;
  hero.stats["area_multiplier"] = 2.0;
  hero.stats["attack_range"] = 400;
  hero.damage_mult = 1.5;
  hero.fusion_rarity_bonus["guardian_wisp"] = 0.5;  // limited to 0.13
  // Each multiplier acts on its own field of the halo: 0.38 * 0.5 = 0.19, 104 * 2 = 208 and 8 *
  // 1.5 = 12.
  EXPECT_DOUBLE_EQ(num(AbilityExpansion::stats("thorn_halo", 1, hero), "cooldown"), 0.19);
  EXPECT_DOUBLE_EQ(num(AbilityExpansion::stats("frost_orbit", 1, hero), "cooldown"), 0.25);
  EXPECT_DOUBLE_EQ(num(AbilityExpansion::stats("thorn_halo", 1, hero), "radius"), 208);
  EXPECT_DOUBLE_EQ(num(AbilityExpansion::stats("thorn_halo", 1, hero), "damage"), 12);
  // Reach of the wisp and the fireflies follows the targeting range, not the area.
  EXPECT_DOUBLE_EQ(num(AbilityExpansion::stats("guardian_wisp", 1, hero), "radius"), 400);
  // 400 * 1.25 = 500; the area multiplier of 2.0 leaves no trace.
  EXPECT_DOUBLE_EQ(num(AbilityExpansion::stats("fireflies", 1, hero), "radius"), 500);
  // Heals use the ability's power (epic 1.42 with its bonus), not the hero's damage.
  EXPECT_NEAR(num(AbilityExpansion::stats("guardian_wisp", 1, hero), "heal"), 2.5 * 1.42 * 1.13, 1e-9);
}
