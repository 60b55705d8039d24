/*
 * Checks how a level-up row is put together: which upgrades a hero may be offered, which unions
 * are ready, how near unions are pushed into the row, and how gaps are filled. ready_unions feeds
 * gather_candidates, and that list serves prioritize_union_offer, which may change a drawn row.
 * Two miss counters are passed by reference and belong to the caller, who must keep them from one
 * drawing to the next for the forced offers to work. The steps are tested one by one with
 * hand-made rows, then together through build_offers.
 */
#include <gtest/gtest.h>

#include "abilities/ability_catalog.h"
#include "abilities/level_up_offers.h"
#include "abilities/upgrade_rarity.h"
#include "ability_test_support.h"

using namespace vg;
using namespace vg::abilities_test;

namespace {

// Keeps the order of the row, so one comparison covers both which cards are there and where they
// stand.
std::vector<std::string> ids_of(const std::vector<Record>& offers) {
  std::vector<std::string> out;
  for (const Record& o : offers) out.push_back(o["id"].get<std::string>());
  return out;
}

Record offer(const std::string& id) { return UpgradeRarity::decorate(AbilityCatalog::definition(id)); }

// Makes a row by hand, so the forcing and filling steps can be tested without a random draw before
// them.
std::vector<Record> offers_of(std::initializer_list<const char*> ids) {
  std::vector<Record> out;
  for (const char* id : ids) out.push_back(offer(id));
  return out;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// One set of draw inputs for the whole suite; results then differ through the hero, the counters
// and the generator.
const OfferDraw DRAW{5, 60, 600, 0, 0};

// GoogleTest builds a new fixture object for each test, so rng_ starts from the same seed every
// time and the order of tests doesn't matter.
class LevelUpOffersTest : public CatalogFixture {
 protected:
  // Signature plus four actives, and five passives.
  static FakeHero full_hero() {
    FakeHero hero;
    for (const char* id : {"thorn_halo", "sunseed", "root_pulse", "fireflies"}) hero.with(id, 1);
    for (const char* id : {"damage", "speed", "armor", "regen", "crit"}) hero.with(id, 1);
    return hero;
  }
  // Looks the definition up by id, so the limits checked are those of the catalogue and not
  // numbers copied into the tests.
  bool available(const FakeHero& hero, const char* id, bool special = false) {
    return LevelUpOffers::upgrade_is_available(hero, AbilityCatalog::definition(id), special);
  }
  Pcg32 rng_{99};
};

}  // namespace

TEST_F(LevelUpOffersTest, AvailabilityFollowsClassRanksAndSlots) {
  FakeHero fresh;
  EXPECT_TRUE(available(fresh, "damage"));
  EXPECT_TRUE(available(fresh, "basic_shot"));
  EXPECT_TRUE(available(fresh, "recovery_burst"));
  EXPECT_FALSE(available(fresh, "focus"));
  // The same hero and the same upgrade: the special flag alone opens focus, so callers must pass
  // it through for such upgrades to appear.
  EXPECT_TRUE(available(fresh, "focus", true));
  EXPECT_FALSE(available(fresh, "run_mend"));  // max 0: run bonuses only come from the fill
  // A class outside the upgrade's scope is refused even a basic passive.
  fresh.class_id = "no_class";
  EXPECT_FALSE(available(fresh, "damage"));

  FakeHero capped;
  // Both ranks sit at their maximum, where another rank is refused.
  capped.with("projectile", 3).with("basic_shot", 5);
  EXPECT_FALSE(available(capped, "projectile"));
  EXPECT_FALSE(available(capped, "basic_shot"));

  FakeHero fused;
  // The union takes over its components: neither can be ranked up any more, although the hero
  // still has the ranks.
  fused.with("thorn_halo", 3).with("armor", 3).fused("briar_bastion");
  EXPECT_FALSE(available(fused, "thorn_halo"));
  EXPECT_FALSE(available(fused, "armor"));

  // Five actives, the signature and owned unions included: no new active, but ranks and passives.
  FakeHero five;
  five.with("sunseed", 1).with("root_pulse", 1).with("thorn_halo", 3).with("armor", 3).fused("briar_bastion");
  five.with("fireflies", 1);
  // The five are the signature, sunseed, root_pulse, fireflies and the union. Thorn Halo was
  // absorbed, and counting it as well would give six.
  ASSERT_EQ(five.active_inventory(AbilityCatalog::ACTIVE_IDS()).size(), 5u);
  EXPECT_FALSE(available(five, "spore_field"));
  EXPECT_FALSE(available(five, "time_bloom"));
  EXPECT_TRUE(available(five, "sunseed"));
  EXPECT_TRUE(available(five, "damage"));

  const FakeHero full = full_hero();
  // Full means that active and passive slots are both used up. The hero called five still has room
  // for passives, so it isn't full. Once full, new passives and the recovery consumable go too,
  // and just ranks of owned abilities remain.
  EXPECT_TRUE(LevelUpOffers::full_ability_loadout(full));
  EXPECT_FALSE(LevelUpOffers::full_ability_loadout(five));
  EXPECT_FALSE(available(full, "recovery_burst"));
  EXPECT_FALSE(available(full, "cooldown"));
  EXPECT_TRUE(available(full, "damage"));
  EXPECT_TRUE(available(full, "thorn_halo"));
}

TEST_F(LevelUpOffersTest, ReadyUnionsRespectClassScopeAndOwnership) {
  FakeHero ranger;
  // Bloom barrage needs signature rank 3 and projectile rank 2, which are met exactly. Briar
  // bastion needs 3 and 3, and armor stands at 2, so one rank short keeps it out.
  ranger.with("basic_shot", 3).with("projectile", 2).with("thorn_halo", 3).with("armor", 2);
  const auto ready = LevelUpOffers::ready_unions(ranger);
  ASSERT_EQ(ids_of(ready), std::vector<std::string>{"bloom_barrage"});
  EXPECT_EQ(ready[0]["fusion"], true);
  EXPECT_EQ(ready[0]["rarity"], "epic");

  FakeHero spore = ranger;
  spore.class_id = SPORE_CLASS;
  spore.rivuvovu = true;
  // The ranks are the ones that made the union ready a moment ago; the class alone rules it out.
  EXPECT_TRUE(LevelUpOffers::ready_unions(spore).empty());

  // An owned union is not offered a second time, though its rank requirements are still met.
  ranger.fused("bloom_barrage");
  EXPECT_TRUE(LevelUpOffers::ready_unions(ranger).empty());

  // Ready unions lead the candidates, then upgrades in catalogue order.
  FakeHero hero;
  hero.with("thorn_halo", 3).with("armor", 3);
  const auto candidates =
      LevelUpOffers::gather_candidates(hero, false, LevelUpOffers::ready_unions(hero));
  ASSERT_GE(candidates.size(), 3u);
  EXPECT_EQ(candidates[0]["id"], "briar_bastion");
  EXPECT_EQ(candidates[1]["id"], "basic_shot");
  EXPECT_EQ(candidates[2]["id"], "damage");
}

TEST_F(LevelUpOffersTest, ProgressCandidatesComeFromTheNearestStartedUnions) {
  FakeHero hero;
  hero.with("thorn_halo", 2).with("armor", 3);  // briar bastion: 1 rank missing
  hero.with("sunseed", 1).with("area", 1);      // solar grove: 4 ranks missing
  auto candidates = LevelUpOffers::gather_candidates(hero, false, {});
  // The union with the fewest missing ranks supplies the candidates. Armor already has its 3
  // ranks, so of the two components just thorn_halo is still needed.
  EXPECT_EQ(ids_of(LevelUpOffers::started_union_component_candidates(hero, candidates)),
            std::vector<std::string>{"thorn_halo"});

  hero.with("moon_boomerang", 2).with("projectile_speed", 3);  // lunar return: also 1 missing
  // The candidates must be gathered again after the hero changes, since the list is a snapshot.
  // With two unions tied at one missing rank, the components of both come back.
  candidates = LevelUpOffers::gather_candidates(hero, false, {});
  EXPECT_EQ(ids_of(LevelUpOffers::started_union_component_candidates(hero, candidates)),
            (std::vector<std::string>{"thorn_halo", "moon_boomerang"}));

  // A union whose missing components cannot be offered is skipped; the next nearest one counts:
  // eclipse garden (sunseed 1, moon 2: 3 missing) before solar grove (4 missing), with only the
  // components that can be offered.
  std::vector<Record> no_halo_or_moon;
  for (const Record& c : candidates)
    if (c["id"] != "thorn_halo" && c["id"] != "moon_boomerang") no_halo_or_moon.push_back(c);
  // Solar grove would bring area along as well, which is still a candidate; its absence shows that
  // the search stopped at the nearer union.
  EXPECT_EQ(ids_of(LevelUpOffers::started_union_component_candidates(hero, no_halo_or_moon)),
            std::vector<std::string>{"sunseed"});

  FakeHero unstarted;
  // A union counts as started once its components are owned, not just one of them. Thorn Halo
  // alone gives nothing, even though the candidates passed in contain it.
  unstarted.with("thorn_halo", 2);
  EXPECT_TRUE(LevelUpOffers::started_union_component_candidates(unstarted, candidates).empty());
}

TEST_F(LevelUpOffersTest, ReadyUnionIsForcedAtTheSecondMiss) {
  FakeHero hero;
  hero.with("thorn_halo", 3).with("armor", 3);
  const auto ready = LevelUpOffers::ready_unions(hero);
  const auto candidates = LevelUpOffers::gather_candidates(hero, false, ready);
  // The progress count starts one miss short of forcing a component. A ready union takes
  // precedence, so the first call clears it to 0 without touching the row.
  int ready_misses = 0, progress_misses = 3;

  auto offers = offers_of({"damage", "speed", "range"});
  LevelUpOffers::prioritize_union_offer(hero, offers, candidates, ready, ready_misses, progress_misses, rng_, DRAW);
  EXPECT_EQ(ids_of(offers), (std::vector<std::string>{"damage", "speed", "range"}));
  EXPECT_EQ(ready_misses, 1);
  EXPECT_EQ(progress_misses, 0);

  // The second call finds ready_misses at 1, so this miss is the second. The last card gives way,
  // the first two stay, and the count returns to 0.
  LevelUpOffers::prioritize_union_offer(hero, offers, candidates, ready, ready_misses, progress_misses, rng_, DRAW);
  EXPECT_EQ(ids_of(offers), (std::vector<std::string>{"damage", "speed", "briar_bastion"}));
  EXPECT_EQ(offers[2]["fusion"], true);
  EXPECT_EQ(offers[2]["rarity"], "rare");
  EXPECT_EQ(ready_misses, 0);

  // Offered: the count starts again.
  ready_misses = 1;
  // The row already holds the union from the call before, so this time the count is cleared by the
  // offer itself.
  LevelUpOffers::prioritize_union_offer(hero, offers, candidates, ready, ready_misses, progress_misses, rng_, DRAW);
  EXPECT_EQ(ready_misses, 0);

  // A shorter row gets the union added instead of replacing a card.
  ready_misses = 1;
  auto short_row = offers_of({"damage"});
  LevelUpOffers::prioritize_union_offer(hero, short_row, candidates, ready, ready_misses, progress_misses, rng_,
                                        DRAW);
  EXPECT_EQ(ids_of(short_row), (std::vector<std::string>{"damage", "briar_bastion"}));
}

// The hero lacks one halo rank for briar bastion. Three misses in a row are let through and
// counted; the fourth replaces the last card with the missing component.
TEST_F(LevelUpOffersTest, StartedUnionComponentIsForcedAtTheFourthMiss) {
  FakeHero hero;
  hero.with("thorn_halo", 2).with("armor", 3);
  const auto candidates = LevelUpOffers::gather_candidates(hero, false, {});
  // ready_misses starts at 1 to show that having no ready union clears it, so an old miss can't
  // carry over to a later union.
  int ready_misses = 1, progress_misses = 0;
  for (int miss = 1; miss <= 3; ++miss) {
    // The call may change the row it is given, so each round starts from a new one.
    auto offers = offers_of({"damage", "speed", "range"});
    LevelUpOffers::prioritize_union_offer(hero, offers, candidates, {}, ready_misses, progress_misses, rng_, DRAW);
    EXPECT_EQ(ids_of(offers), (std::vector<std::string>{"damage", "speed", "range"}));
    EXPECT_EQ(progress_misses, miss);
    EXPECT_EQ(ready_misses, 0);
  }
  auto offers = offers_of({"damage", "speed", "range"});
  LevelUpOffers::prioritize_union_offer(hero, offers, candidates, {}, ready_misses, progress_misses, rng_, DRAW);
  EXPECT_EQ(ids_of(offers), (std::vector<std::string>{"damage", "speed", "thorn_halo"}));
  EXPECT_EQ(progress_misses, 0);

  // An offered component resets the count; so does having no started union.
  progress_misses = 2;
  auto with_halo = offers_of({"thorn_halo", "speed"});
  LevelUpOffers::prioritize_union_offer(hero, with_halo, candidates, {}, ready_misses, progress_misses, rng_, DRAW);
  EXPECT_EQ(progress_misses, 0);
  FakeHero fresh;
  progress_misses = 3;
  LevelUpOffers::prioritize_union_offer(fresh, offers, candidates, {}, ready_misses, progress_misses, rng_, DRAW);
  EXPECT_EQ(progress_misses, 0);
}

TEST_F(LevelUpOffersTest, PityHoldsAcrossRedraws) {
  // Every drawing counts, a redraw after a refused pick included: a ready union never misses
  // two drawings in a row, and a started union's component never misses four.
  FakeHero ready_hero;
  ready_hero.with("thorn_halo", 3).with("armor", 3);
  FakeHero started_hero;
  // Nothing is ever picked, so both unions stay open for all 30 drawings and the counters are the
  // one thing carried along.
  started_hero.with("thorn_halo", 1).with("armor", 1);
  for (int seed = 1; seed <= 10; ++seed) {
    // Both heroes draw from the same generator but have their own counters; sharing those would
    // let one hero's offers clear the other's misses.
    Pcg32 rng(static_cast<std::uint64_t>(seed));
    int ready_misses = 0, progress_misses = 0, ready_run = 0, progress_run = 0, forced_seen = 0;
    int started_ready_misses = 0, started_progress_misses = 0;
    for (int drawing = 0; drawing < 30; ++drawing) {
      const auto a = ids_of(LevelUpOffers::build_offers(ready_hero, false, ready_misses, progress_misses, rng, DRAW));
      // Counts drawings in a row without the union. A limit below 2 allows a single miss.
      ready_run = contains(a, "briar_bastion") ? 0 : ready_run + 1;
      ASSERT_LT(ready_run, 2) << "seed " << seed;
      ASSERT_EQ(a.size(), 3u);

      const auto b = ids_of(LevelUpOffers::build_offers(started_hero, false, started_ready_misses,
                                                        started_progress_misses, rng, DRAW));
      // Either component ends the run of misses, because both are still short of their rank.
      progress_run = contains(b, "thorn_halo") || contains(b, "armor") ? 0 : progress_run + 1;
      ASSERT_LT(progress_run, 4) << "seed " << seed;
      // Counts the drawings that showed a component, whether it was drawn or forced, so the run
      // check above can't pass on rows that never held one.
      forced_seen += progress_run == 0 ? 1 : 0;
      EXPECT_EQ(progress_misses, 0);  // a ready union clears the progress count
    }
    EXPECT_GT(forced_seen, 0);
  }
}

TEST_F(LevelUpOffersTest, RunBonusesFillTheRowWhileTheLoadoutIsNotFull) {
  FakeHero hero;
  std::vector<Record> none;
  // The fill doesn't ask upgrade_is_available, which refuses these bonuses, and adds them in a
  // fixed order until the row has three cards.
  LevelUpOffers::fill_run_bonuses(none, hero);
  EXPECT_EQ(ids_of(none), (std::vector<std::string>{"run_mend", "run_guard", "run_reach"}));
  EXPECT_EQ(none[2]["rarity"], "common");

  auto two = offers_of({"damage", "speed"});
  // Drawn cards stay in front and a single bonus closes the gap.
  LevelUpOffers::fill_run_bonuses(two, hero);
  EXPECT_EQ(ids_of(two), (std::vector<std::string>{"damage", "speed", "run_mend"}));

  std::vector<Record> full_row;
  LevelUpOffers::fill_run_bonuses(full_row, full_hero());
  EXPECT_TRUE(full_row.empty());

  // A full build whose every upgrade is at its maximum gets nothing at all.
  FakeHero maxed;
  // Five actives and five passives make the loadout full, and each rank is set to its catalogue
  // maximum. The set must not complete a union either, since a ready union would be offered and
  // the row would no longer be empty.
  for (const char* id : {"basic_shot", "thorn_halo", "sunseed", "guardian_wisp", "seed_lance", "damage", "speed",
                         "health", "range", "magnet"})
    maxed.with(id, AbilityCatalog::definition(id)["max"].get<int>());
  int r = 0, p = 0;
  EXPECT_TRUE(LevelUpOffers::build_offers(maxed, true, r, p, rng_, DRAW).empty());
}
