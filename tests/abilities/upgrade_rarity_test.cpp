/*
 * Checks the rarity rules behind upgrade offers: the tier table, how a tier's power scales a stat,
 * how weights move with progress and fortune, and how offers are drawn. weights turns the run's
 * state into five percentages, pick_tier maps one real draw to a filled tier, and select_offers
 * then picks a row within that tier. The generator is passed in and advanced, so the number and
 * order of draws are part of the behaviour; several tests replay them on a second generator with
 * the same seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "abilities/ability_catalog.h"
#include "abilities/upgrade_rarity.h"
#include "ability_test_support.h"

using namespace vg;
using namespace vg::abilities_test;

namespace {

std::vector<std::string> ids_of(const std::vector<Record>& offers) {
  std::vector<std::string> out;
  for (const Record& o : offers) out.push_back(o["id"].get<std::string>());
  return out;
}

// Left undecorated on purpose of the tests below: select_offers has to find the rarity by itself.
Record row(const std::string& id) { return AbilityCatalog::definition(id); }

// State and increment together fix all further output of a PCG32, so equality means that both
// generators have used the same number of draws.
bool same_state(const Pcg32& a, const Pcg32& b) { return a.state() == b.state() && a.increment() == b.increment(); }

// The first seed whose first real draw satisfies the test.
template <typename Test>
std::uint64_t seed_where(Test test) {
  // There is no upper limit, so a condition that no draw can meet would loop forever. Each seed
  // gets its own probe, which keeps the result repeatable.
  for (std::uint64_t seed = 1;; ++seed) {
    Pcg32 probe(seed);
    if (test(probe.randd())) return seed;
  }
}

}  // namespace

TEST(UpgradeRarityTiers, Table) {
  const auto& tiers = UpgradeRarity::TIERS();
  ASSERT_EQ(tiers.size(), 5u);
  const char* ids[] = {"common", "uncommon", "rare", "epic", "legendary"};
  const char* colors[] = {"c5d6cf", "75e29e", "66c5ff", "ce93ff", "ffd16e"};
  const double powers[] = {1.0, 1.12, 1.25, 1.42, 1.65};
  double early = 0, late = 0;
  for (size_t i = 0; i < tiers.size(); ++i) {
    EXPECT_EQ(tiers[i]["id"], ids[i]);
    EXPECT_EQ(tiers[i]["color"], colors[i]);
    EXPECT_DOUBLE_EQ(tiers[i]["power"].get<double>(), powers[i]);
    // The six fields are id, name, color, power, early and late, so an added field fails here.
    EXPECT_EQ(tiers[i].size(), 6u);
    early += tiers[i]["early"].get<double>();
    late += tiers[i]["late"].get<double>();
  }
  EXPECT_EQ(tiers[3]["name"], "Epic");
  EXPECT_DOUBLE_EQ(early, 100);
  EXPECT_DOUBLE_EQ(late, 100);

  EXPECT_EQ(UpgradeRarity::tier("rare")["name"], "Rare");
  // Unknown, empty and wrongly cased ids fall back to common; a display name such as Epic is not
  // accepted as an id.
  EXPECT_EQ(UpgradeRarity::tier("mythic")["id"], "common");
  EXPECT_EQ(UpgradeRarity::tier("")["id"], "common");
  EXPECT_EQ(UpgradeRarity::tier("Epic")["id"], "common");
}

TEST(UpgradeRarityTiers, ScalarStatsAndCaps) {
  const auto& stats = UpgradeRarity::SCALAR_STATS();
  ASSERT_EQ(stats.size(), 24u);
  EXPECT_EQ(stats.front(), "damage");
  EXPECT_EQ(stats[8], "projectile_speed_multiplier");
  EXPECT_EQ(stats.back(), "close_damage_bonus");
  EXPECT_EQ(UpgradeRarity::CAPS().size(), 7u);
  // A cap on a name outside the scalar stats would have no stat to act on, so a misspelt key is
  // caught here.
  for (const auto& [name, cap] : UpgradeRarity::CAPS())
    EXPECT_NE(std::find(stats.begin(), stats.end(), name), stats.end()) << name;
  EXPECT_EQ(UpgradeRarity::cap_for("crit_chance"), 0.85);
  EXPECT_EQ(UpgradeRarity::cap_for("execute_threshold"), 0.3);
  EXPECT_FALSE(UpgradeRarity::cap_for("damage").has_value());

  // A rare dodge rank on gear dodge 0.5: the raw step drops to the cap, and that drop is scaled too.
  EXPECT_DOUBLE_EQ(UpgradeRarity::scaled_stat("dodge_chance", 0.5, 0.45, 1.25), 0.4375);
  // Rare crit on 0.8: 0.8 + 0.1, limited to 0.85.
  EXPECT_DOUBLE_EQ(UpgradeRarity::scaled_stat("crit_chance", 0.8, 0.88, 1.25), 0.85);
  // Power scales the step and not the total: 0 + (7 − 0) × 1.12 = 7.84. The dodge case above works
  // the same way with a negative step: 0.5 + (0.45 − 0.5) × 1.25 = 0.4375.
  EXPECT_DOUBLE_EQ(UpgradeRarity::scaled_stat("thorns_damage", 0, 7, 1.12), 7.84);
}

TEST(UpgradeRarityWeights, WorkedValues) {
  struct Case {
    int level;
    double elapsed, luck;
    UpgradeRarity::Weights expected;
  };
  // Halfway through a run each weight is the mean of its start and end values, as in (65 + 36) / 2
  // = 50.5. Full fortune multiplies the tiers by 1, 1.25, 1.5, 1.75 and 2 and brings the sum back
  // to 100: 65, 31.25, 12, 3.15 and 0.4 add up to 111.8, and 65 / 111.8 gives 58.14%.
  const Case cases[] = {
      {1, 0, 0, {65, 25, 8, 1.8, 0.2}},
      {31, 0, 0, {36, 32, 22, 8, 2}},
      {16, 0, 0, {50.5, 28.5, 15, 4.9, 1.1}},
      {1, 300, 0, {50.5, 28.5, 15, 4.9, 1.1}},  // half of a 600 s chapter
      {1, 0, 1, {58.14, 27.95, 10.73, 2.82, 0.36}},
      {31, 0, 1, {28.35, 31.5, 25.98, 11.02, 3.15}},
      {1, 0, 7, {58.14, 27.95, 10.73, 2.82, 0.36}},  // fortune above 1 acts as 1
      {1, 0, -3, {65, 25, 8, 1.8, 0.2}},             // negative fortune acts as 0
      {99, 99999, 0, {36, 32, 22, 8, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " elapsed " << c.elapsed << " luck " << c.luck);
    const auto w = UpgradeRarity::weights(c.level, c.elapsed, 600, c.luck);
    // The expected values are rounded to two decimals, which can be off by 0.005; the tolerance
    // sits just above that.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(w[i], c.expected[i], 0.006) << "tier " << i;
    EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 100.0, 1e-9);
  }
  // Level progress runs from level 1 to level 31: (16 − 1) / 30 = 0.5.
  EXPECT_DOUBLE_EQ(UpgradeRarity::progress(16, 0, 600), 0.5);
  EXPECT_DOUBLE_EQ(UpgradeRarity::progress(1, 300, 600), 0.5);
  EXPECT_DOUBLE_EQ(UpgradeRarity::progress(1, 0.5, 0), 0.5);  // duration below 1 counts as 1
  EXPECT_DOUBLE_EQ(UpgradeRarity::fortune(0.25, 0.5), 0.75);
  // Luck and the hero bonus add up before the limit.
  EXPECT_EQ(UpgradeRarity::weights(1, 0, 600, 0.6, 0.6), UpgradeRarity::weights(1, 0, 600, 1.0, 0.0));
  // Numbers that are not finite count as the run's start and no fortune.
  EXPECT_EQ(UpgradeRarity::weights(1, NAN, INFINITY, NAN, -INFINITY), UpgradeRarity::weights(1, 0, 600));
}

TEST(UpgradeRarityDraw, RoundingNeverLeavesADrawWithoutATier) {
  // The largest double below 1, the worst case for a draw that stays under 1.
  const double top = std::nextafter(1.0, 0.0);
  const auto w = UpgradeRarity::weights(1, 0, 600, 0.5);
  // With these weights, subtracting each tier from top * total still leaves a sliver above zero.
  double sliver = top * std::accumulate(w.begin(), w.end(), 0.0);
  for (double x : w) sliver -= x;
  // Guards the setup: if other weights left no remainder, the checks below would pass without
  // reaching the rounding case.
  ASSERT_GT(sliver, 0.0);
  // A remainder after the last subtraction goes to the last filled tier, so closing tier 4 gives
  // 3. At the other end a draw of 0.0 takes the first filled tier, and -1 is returned when none is
  // filled.
  EXPECT_EQ(UpgradeRarity::pick_tier(w, {true, true, true, true, true}, top), 4);
  EXPECT_EQ(UpgradeRarity::pick_tier(w, {true, true, true, true, false}, top), 3);
  EXPECT_EQ(UpgradeRarity::pick_tier(w, {true, false, true, false, false}, 0.0), 0);
  EXPECT_EQ(UpgradeRarity::pick_tier(w, {false, false, true, false, false}, 0.0), 2);
  EXPECT_EQ(UpgradeRarity::pick_tier(w, {false, false, false, false, false}, 0.5), -1);
}

TEST(UpgradeRarityDraw, DecorateTakesTheCatalogueRarity) {
  Record claimed{{"id", "damage"}, {"rarity", "legendary"}, {"fusion", true}, {"note", 7}};
  // Neither the rarity claimed in the row nor the epic argument counts, since the catalogue lists
  // damage as common. Other fields pass through unchanged.
  const Record decorated = UpgradeRarity::decorate(claimed, "epic");
  EXPECT_EQ(decorated["rarity"], "common");
  EXPECT_EQ(decorated["fusion"], true);
  EXPECT_EQ(decorated["note"], 7);
  EXPECT_EQ(claimed["rarity"], "legendary");  // the original is untouched
  EXPECT_EQ(UpgradeRarity::decorate(Record{{"id", "unknown"}})["rarity"], "common");
  EXPECT_EQ(UpgradeRarity::decorate(row("guardian_wisp"))["rarity"], "epic");
}

TEST(UpgradeRaritySelect, NothingToOfferDrawsNothing) {
  Pcg32 rng(42), twin(42);
  EXPECT_TRUE(UpgradeRarity::select_offers({}, rng, 1, 0, 600).empty());
  // An unknown id, a row without an id and a value that isn't an object are all skipped without an
  // error.
  EXPECT_TRUE(UpgradeRarity::select_offers({Record{{"id", "nope"}}, Record{{"name", "no id"}}, Record(5)}, rng, 1, 0,
                                           600)
                  .empty());
  EXPECT_TRUE(UpgradeRarity::select_offers({row("damage")}, rng, 1, 0, 600, 0, 0, 0).empty());
  // An empty result must leave the generator untouched; otherwise a pointless call would shift
  // every later draw of a seeded run.
  EXPECT_TRUE(same_state(rng, twin));
}

TEST(UpgradeRaritySelect, TwoDrawsPerOfferARealThenAnInteger) {
  // With a single filled tier the outcome of the real draw is certain, yet it is still used up.
  // That keeps the cost at two draws per offer.
  const std::vector<Record> commons = {row("damage"), row("speed"), row("range")};
  Pcg32 rng(7), twin(7);
  const auto offers = UpgradeRarity::select_offers(commons, rng, 1, 0, 600);

  std::vector<std::string> pool = {"damage", "speed", "range"}, expected;
  while (!pool.empty()) {
    twin.randd();
    // range_int includes both ends, hence the size minus one. The pool keeps its order when a pick
    // is erased, so the index always refers to the cards still left.
    const auto pick = static_cast<size_t>(twin.range_int(0, static_cast<std::int64_t>(pool.size()) - 1));
    expected.push_back(pool[pick]);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  EXPECT_EQ(ids_of(offers), expected);
  EXPECT_TRUE(same_state(rng, twin));
}

TEST(UpgradeRaritySelect, TierIsPickedByTheRealDrawAmongFilledTiers) {
  // Common 65 and legendary 0.2 at the start of a run: the legendary one needs a draw above 65 / 65.2.
  const std::vector<Record> candidates = {row("damage"), row("vorn_nova")};
  // The two filled tiers total 65.2. A draw of 0.9975 lands at 65.04, past the 65 of common, while
  // 0.99 lands at 64.55 and stays inside it.
  const std::uint64_t high = seed_where([](double u) { return u > 0.9975; });
  const std::uint64_t low = seed_where([](double u) { return u < 0.99; });
  Pcg32 a(high), b(low);
  EXPECT_EQ(ids_of(UpgradeRarity::select_offers(candidates, a, 1, 0, 600, 0, 0, 1)), std::vector<std::string>{"vorn_nova"});
  EXPECT_EQ(ids_of(UpgradeRarity::select_offers(candidates, b, 1, 0, 600, 0, 0, 1)), std::vector<std::string>{"damage"});
  // Fewer distinct candidates than asked for: each comes once.
  Pcg32 c(high);
  // Once the legendary row is taken its tier is empty, so the second offer is common whatever the
  // draw, and the row ends at two cards instead of three.
  EXPECT_EQ(ids_of(UpgradeRarity::select_offers(candidates, c, 1, 0, 600)),
            (std::vector<std::string>{"vorn_nova", "damage"}));
}

TEST(UpgradeRaritySelect, GroupingByCatalogueRarity) {
  Pcg32 rng(3);
  // Duplicates: the first copy wins. A claimed rarity plays no part.
  Record first = row("echo");
  first["note"] = "first";
  Record second = row("echo");
  second["note"] = "second";
  second["rarity"] = "common";
  const std::vector<Record> epics = {first, second, row("lifesteal"), row("vitality"), row("overcharge")};
  // Four distinct epics compete for three places, so echo can be left out of a row. Twenty rounds
  // give it repeated chances to appear, and the note then tells which copy was kept.
  for (int round = 0; round < 20; ++round) {
    const auto offers = UpgradeRarity::select_offers(epics, rng, 1, 0, 600);
    ASSERT_EQ(offers.size(), 3u);
    std::set<std::string> distinct;
    for (const Record& o : offers) {
      EXPECT_EQ(o["rarity"], "epic");
      distinct.insert(o["id"].get<std::string>());
      if (o["id"] == "echo") {
        EXPECT_EQ(o["note"], "first");
      }
    }
    EXPECT_EQ(distinct.size(), 3u);
  }
}

TEST(UpgradeRaritySelect, FrequenciesFollowTheWeights) {
  const std::vector<Record> one_per_tier = {row("damage"), row("cooldown"), row("crit"), row("echo"),
                                            row("vorn_nova")};
  const auto w = UpgradeRarity::weights(11, 120, 600, 0.3, 0.2);
  Pcg32 rng(2024);
  std::map<std::string, int> seen;
  // At 30000 draws the standard error is below 0.3 percentage points, so the tolerance of 1.0
  // leaves room for chance. All five tiers hold a row, so the weights apply without being shared
  // out again.
  const int draws = 30000;
  for (int i = 0; i < draws; ++i)
    ++seen[UpgradeRarity::select_offers(one_per_tier, rng, 11, 120, 600, 0.3, 0.2, 1)[0]["rarity"]];
  for (int i = 0; i < 5; ++i) {
    const std::string id = UpgradeRarity::TIERS()[static_cast<size_t>(i)]["id"];
    EXPECT_NEAR(100.0 * seen[id] / draws, w[i], 1.0) << id;
  }
}

TEST(UpgradeRaritySelect, RollFollowsTheWeights) {
  Pcg32 rng(11);
  std::map<std::string, int> seen;
  // Level 31 is the end of the level scale, where common has 36 and legendary 2. Dividing a count
  // out of 50000 by 500 gives a percentage.
  for (int i = 0; i < 50000; ++i) ++seen[UpgradeRarity::roll(rng, 31, 0, 600)];
  EXPECT_NEAR(seen["common"] / 500.0, 36, 0.8);
  EXPECT_NEAR(seen["legendary"] / 500.0, 2, 0.3);
}
