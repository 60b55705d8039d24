/*
 * Pins the exact sentences shown on upgrade cards by comparing whole strings with literals.
 * Catalogue rows get their rarity from UpgradeRarity::decorate and then go to
 * AbilityCatalog::describe with a hero or null; the row decides the ability, the hero decides the
 * signature wording and the rank shown for an active. The last case calls
 * AbilityExpansion::describe directly with an id, a rank and a hero, so owned ranks play no part
 * in its numbers. A change to a tier's power, a stat's step or the rounding shows up here as a
 * changed string.
 */
#include <gtest/gtest.h>

#include "abilities/ability_catalog.h"
#include "abilities/ability_expansion.h"
#include "abilities/upgrade_rarity.h"
#include "ability_test_support.h"

using namespace vg;
using namespace vg::abilities_test;

namespace {

// Takes the rarity from the catalogue rather than from a draw, so the expected numbers are fixed.
Record offer_of(const std::string& id) { return UpgradeRarity::decorate(AbilityCatalog::definition(id)); }

// Adds the mark that a ready union carries in a drawn row. describe looks for it in the row it is
// given, so a plain catalogue row of the same id reads differently.
Record union_offer(const std::string& id) {
  Record offer = offer_of(id);
  offer["fusion"] = true;
  return offer;
}

}  // namespace

// The printed number is the ability's step times the power of its catalogue tier. Crit is rare: 8%
// × 1.25 = 10.0%. Thorns step by 7, and 7 × 1.12 = 7.84 prints as +7.8. Damage is common with
// power 1.0, so its 18.0% is the plain step.
TEST(CardText, PassiveAndConsumableFormatsAtTheRowRarity) {
  // The minus in these strings is the typographic sign, not the ASCII hyphen, and the match is
  // exact, so a minus typed from the keyboard makes a row fail.
  const std::pair<const char*, const char*> cases[] = {
      {"damage", "+18.0% attack damage"},
      {"cooldown", "−11.2% attack cooldowns"},
      {"speed", "+10.0% move speed"},
      {"health", "+18.0% max health; fully heal"},
      {"range", "+20.0% targeting range"},
      {"magnet", "+45.0 px pickup radius"},
      {"armor", "−1.50 damage per hit"},
      {"regen", "+0.45 health per second"},
      {"projectile_speed", "+15.7% projectile speed"},
      {"crit", "+10.0% critical chance (85% cap)"},
      {"crit_power", "+43.8% critical damage"},
      {"dodge", "+8.8% dodge (45% cap)"},
      {"lifesteal", "Heal 1.70% damage dealt (15% cap)"},
      {"area", "+15.7% attack area"},
      {"duration", "+16.8% effect duration"},
      {"thorns", "Return +7.8 damage per hit"},
      {"recovery_burst", "Heal 28.0% max health"},
      {"execution", "+4.4% execute threshold (30% cap)"},
      {"echo", "+14.2% extra shot chance (65% cap)"},
      {"slow", "+10.0% hit slow (60% cap)"},
      {"focus", "+20.2% duo charge speed"},
      {"vitality", "+8.5% damage reduction (45% cap)"},
      {"overcharge", "+31.2% damage; −2% speed"},
      {"xp_gain", "+13.4% essence gained"},
      {"close_damage", "+17.9% close-range damage"},
      {"projectile", "+1 projectile to aimed volleys.\n+1.5% extra shot chance."},
      {"pierce", "Projectiles pass through +1 enemy.\n+1.5% extra shot chance."},
      {"run_mend", "Recover 20.0% max health"},
      {"run_guard", "Recover 12.0% max health"},
      {"run_reach", "+8.0 px pickup radius"},
  };
  FakeHero hero;
  for (const auto& [id, text] : cases) EXPECT_EQ(AbilityCatalog::describe(offer_of(id), &hero), text) << id;
}

// The signature is one ability with two wordings. A null hero gets the same arrow wording as the
// default hero, so a card can be described before any hero exists.
TEST(CardText, SignatureTextDependsOnTheHero) {
  FakeHero revorad;
  FakeHero rivuvovu;
  // The flag alone switches the wording here; class_id is left as it was.
  rivuvovu.rivuvovu = true;
  const std::string shot = "+12.0% damage; −6.0% shot cooldown. Extra shot at rank 3 & 5.";
  EXPECT_EQ(AbilityCatalog::describe(offer_of("basic_shot"), &revorad), shot);
  EXPECT_EQ(AbilityCatalog::describe(offer_of("basic_shot"), nullptr), shot);
  EXPECT_EQ(AbilityCatalog::describe(offer_of("basic_shot"), &rivuvovu),
            "Spore Bloom: +12.0% damage; −6.0% cast cooldown. Infect, puff, then cloud. Extra spore on casts 1–2 at "
            "ranks 3 and 5; rank 5 empowers the cloud.");
}

TEST(CardText, UnionsNameTheirComponentsInStoredOrder) {
  FakeHero rivuvovu;
  rivuvovu.rivuvovu = true;
  const std::pair<const char*, const char*> cases[] = {
      {"bloom_barrage",
       "Revorad's aimed shot gains three additional arrows\nRequires Signature Shot rank 3 + Twin Bloom rank 2. "
       "Combines their slots. +8.4% power to its active components."},
      {"briar_bastion",
       "Thorn Halo and Barkskin fuse into an armored cutting ring\nRequires Thorn Halo rank 3 + Barkskin rank 3. "
       "Combines their slots. +5.0% power to its active components."},
      {"vorn_core",
       "Vorn Nova and Wild Growth fuse into a volatile world-breaking core\nRequires Vorn Nova rank 3 + Wild Growth "
       "rank 3. Combines their slots. +13.0% power to its active components."},
  };
  for (const auto& [id, text] : cases) EXPECT_EQ(AbilityCatalog::describe(union_offer(id), &rivuvovu), text) << id;
  // Without the union mark only the description is printed.
  EXPECT_EQ(AbilityCatalog::describe(offer_of("briar_bastion"), &rivuvovu),
            "Thorn Halo and Barkskin fuse into an armored cutting ring");
}

// An id that the catalogue doesn't know counts as common. Its power is 1.0, the bonus works out as
// 0%, and the sentence is left out instead of printing +0.0%.
TEST(CardText, ACommonUnionShowsNoPowerLine) {
  Record row{{"id", "homebrew"},
             {"description", "Two become one"},
             {"fusion", true},
             {"requirements", {{"damage", 2}, {"mystery", 1}}}};
  // A component known to the catalogue prints its display name, while an unknown one falls back to
  // its raw id, as with mystery.
  EXPECT_EQ(AbilityCatalog::describe(row, nullptr),
            "Two become one\nRequires Sharpened Strikes rank 2 + mystery rank 1. Combines their slots.");
}

// The rarity written in the row is ignored in favour of the catalogue's. Were it used, the
// legendary claim would print 18 × 1.65 = 29.7%.
TEST(CardText, OfferRarityNeverChangesTheText) {
  Record offer = offer_of("damage");
  offer["rarity"] = "legendary";
  EXPECT_EQ(AbilityCatalog::describe(offer, nullptr), "+18.0% attack damage");
  EXPECT_EQ(UpgradeRarity::describe(offer, nullptr), "+18.0% attack damage");
  // A row with an unknown id keeps its own description, and an empty row gives an empty string
  // rather than an error.
  EXPECT_EQ(AbilityCatalog::describe(Record{{"id", "missing"}, {"description", "x"}}, nullptr), "x");
  EXPECT_EQ(AbilityCatalog::describe(Record::object(), nullptr), "");
}

// The card tells the player what picking it gives, so the numbers are for the owned rank plus one.
// With nothing owned that is rank 1, the same sentence as the rank 1 row of the table in the next
// test.
TEST(CardText, ActivesShowTheNumbersOfTheNextRank) {
  FakeHero hero;
  EXPECT_EQ(AbilityCatalog::describe(offer_of("thorn_halo"), &hero), "A 104-radius halo deals 8 damage. Every 0.4s.");
  // Owning rank 2 makes the card show rank 3: the radius goes from 104 to 128 and the damage from
  // 8 to 14, while the interval stays at 0.4s.
  hero.with("thorn_halo", 2);
  EXPECT_EQ(AbilityCatalog::describe(offer_of("thorn_halo"), &hero), "A 128-radius halo deals 14 damage. Every 0.4s.");
  // Without a hero there are no numbers to show.
  EXPECT_EQ(AbilityCatalog::describe(offer_of("thorn_halo"), nullptr), "Orbiting leaves damage nearby enemies");
}

// The rank is passed in and used as it is, with no step to the next one. The rank 3 rows catch
// growth that a rank 1 row can't show, such as frost_orbit going from 2 buds to 3 while its slow
// stays at 30%.
TEST(CardText, AreaActiveSentences) {
  struct Case {
    const char* id;
    int rank;
    const char* text;
  };
  // A hero with every multiplier at 1 and a targeting range of 300.
  const Case cases[] = {
      {"thorn_halo", 1, "A 104-radius halo deals 8 damage. Every 0.4s."},
      {"sunseed", 1, "Fires 7 piercing seeds for 15 damage each. Every 4.5s."},
      {"root_pulse", 1, "Three root waves deal 14 total within 169 over 1.6s; slow 42%. Every 5.5s."},
      {"fireflies", 1, "Strikes up to 4 targets within 375 for 21 each. Every 2.9s."},
      {"spore_field", 1, "A 88-radius field deals 7 every 0.48s for 3.0s. Every 6.2s."},
      {"moon_boomerang", 1, "A ring from 65 to 255 deals 30 damage. Every 4.0s."},
      {"guardian_wisp", 1, "Heals you 3.5 and strikes one target for 28 within 300. Every 4.1s."},
      {"vorn_nova", 1, "Blasts every enemy within 465 for 71 damage. Every 10.4s."},
      {"seed_lance", 1, "Pierces a 364 × 34 lane for 22 damage. Every 2.2s."},
      {"petal_fan", 1, "Three petal sweeps deal 24 total in a 75° cone reaching 198 over 0.7s. Every 3.1s."},
      {"frost_orbit", 1, "2 orbiting buds hit within 40 for 6 damage and 30% slow. Every 0.5s."},
      {"bramble_mine", 1,
       "Arms in 0.9s; three thorn waves deal 56 total within 107 over 1.2s and slow 60%. Every 5.2s."},
      {"chain_bolt", 1, "Chains to 4 enemies, 24 damage each; 158 jump range. Every 4.2s."},
      {"healing_rain", 1, "Allies within 147 heal 2.3 each 0.75s for 3.0s. Every 9.1s."},
      {"gravity_well", 1, "Pulls within 144; 11 damage each 0.5s for 3.0s. Every 7.7s."},
      {"meteor_garden", 1, "Three 83-radius meteors deal 67 each after 0.9s. Every 7.7s."},
      {"sunbeam", 1, "A 410 × 54 beam deals 13 each 0.3s for 1.5s. Every 7.2s."},
      {"spirit_pack", 1, "Three seeking spirits deal 28 each within 250. Every 4.8s."},
      {"time_bloom", 1, "Slows 70% within 288 for 2.0s, then bursts for 129. Every 11.5s."},
      {"starfall_covenant", 1, "4 sequential marked strikes deal 84 within 78 each; party heals 11.5. Every 12.5s."},
      {"root_pulse", 3, "Three root waves deal 24 total within 217 over 2.0s; slow 50%. Every 4.2s."},
      {"guardian_wisp", 3, "Heals you 6.4 and strikes one target for 48 within 300. Every 3.1s."},
      {"frost_orbit", 3, "3 orbiting buds hit within 48 for 10 damage and 30% slow. Every 0.5s."},
      {"healing_rain", 3, "Allies within 171 heal 3.9 each 0.75s for 3.0s. Every 8.3s."},
      {"starfall_covenant", 3,
       "6 sequential marked strikes deal 140 within 94 each; party heals 18.1. Every 11.5s."},
  };
  FakeHero hero;
  for (const Case& c : cases) EXPECT_EQ(AbilityExpansion::describe(c.id, c.rank, hero), c.text) << c.id;
  // The signature and the passives have no sentence here; an empty string tells the caller so.
  // Their text comes from AbilityCatalog::describe.
  EXPECT_EQ(AbilityExpansion::describe("basic_shot", 1, hero), "");
  EXPECT_EQ(AbilityExpansion::describe("damage", 1, hero), "");
}
