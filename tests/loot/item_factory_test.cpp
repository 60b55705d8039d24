/*
 * Pins down how loot is rolled, from the choice of a base to the finished record, and what a
 * stored item must satisfy to be accepted again. The tests run on a small fixture catalogue held
 * in static state, so it is installed anew before each one and two tests can replace it for
 * themselves. Results depend on the seed and on the exact sequence of draws, so an extra or
 * reordered draw in the factory shows up as different ids. Rolling, validation, rarity repair and
 * hero compatibility are all measured against the same catalogue, not against what an item says of
 * itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "loot/loot_fixture.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/hash.h"

using namespace vg;

namespace {

class ItemFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { test::install_fixture_catalog(); }
};

// Keeps the order in which the affixes were rolled, so a caller that does not care about order has
// to turn the result into a set.
std::vector<std::string> affix_ids(const Record& item) {
  std::vector<std::string> ids;
  for (const auto& a : item["affixes"]) ids.push_back(a["id"].get<std::string>());
  return ids;
}

}  // namespace

// Pins the generator, the string hash, the draw order and the affix arithmetic:
// any change to one of them moves these ids.
TEST_F(ItemFactoryTest, GoldenIdsPerSeed) {
  struct Case {
    // The id shows the low 31 bits of the seed in hex: 42 becomes 0000002a, -7 becomes 7ffffff9,
    // and INT64_MIN, whose low bits are all zero, becomes 00000000. Distinct seeds can therefore
    // share this part of the id.
    std::int64_t seed;
    const char* family;
    std::int64_t tier;
    const char* rank;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {1, "frostfrog", 1, "normal",
       {"itm-00000001-000001-1e16953b", "itm-00000001-000002-00671c8c", "itm-00000001-000003-40978e2f",
        "itm-00000001-000004-4e088b26"}},
      {42, "frostfrog", 3, "auto",
       {"itm-0000002a-000001-4baf13e5", "itm-0000002a-000002-0860c5af", "itm-0000002a-000003-4e8bbd8a",
        "itm-0000002a-000004-3f92179b"}},
      {-7, "frostfrog", 2, "elite",
       {"itm-7ffffff9-000001-1f29f99d", "itm-7ffffff9-000002-034bcc21", "itm-7ffffff9-000003-5b2a22ed",
        "itm-7ffffff9-000004-3387749b"}},
      {0x1234567890abLL, "lantern_moth", 3, "normal",
       {"itm-567890ab-000001-3dc5d873", "itm-567890ab-000002-71ca11ec", "itm-567890ab-000003-2f3c8615",
        "itm-567890ab-000004-2b605e2c"}},
      {INT64_MIN, "frostfrog", 5, "boss",
       {"itm-00000000-000001-21657ac0", "itm-00000000-000002-04a34591", "itm-00000000-000003-7e2c1d73",
        "itm-00000000-000004-1ba425bb"}},
  };
  for (const auto& c : cases) {
    // A new factory for each case, so the serials start at 000001. All four items come from one
    // generator, so a wrong draw count in the first also changes those after it.
    VornItemFactory factory(c.seed);
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i) got.push_back(factory.generate_item_for_source(c.family, c.tier, c.rank)["id"]);
    EXPECT_EQ(got, c.ids) << "seed " << c.seed;
  }
}

TEST_F(ItemFactoryTest, IdCarriesSeedSerialAndFingerprintOfTheContents) {
  VornItemFactory factory(-5);
  const Record item = factory.generate_item_for_source("frostfrog", 3, "normal");
  ASSERT_FALSE(item.empty());
  // Rebuilds the text that is hashed, field by field and in order, with the full signed seed and
  // the serial in front. Because the affixes go in as dumped JSON, a change in how records are
  // written would change the ids as well.
  const std::string source = "-5:1:frostfrog:" + item["base_id"].get<std::string>() + ":" +
                             item["required_hero"].get<std::string>() + ":" + item["rarity"].get<std::string>() +
                             ":" + dump_record(item["affixes"]) + ":" +
                             std::to_string(item["item_level"].get<std::int64_t>());
  char expected[64];
  // The mask keeps 31 bits, so the hash part never starts above 7. In the seed part, -5 is
  // fffffffb in 32 bits and 7ffffffb after the same mask.
  std::snprintf(expected, sizeof expected, "itm-7ffffffb-000001-%08x", string_hash(source) & 0x7fffffffu);
  EXPECT_EQ(item["id"], expected);
  // The hash starts at position 20: "itm-" takes 4 characters, the seed 8, the serial 6, and two
  // more dashes follow. This holds while the serial has six digits.
  EXPECT_EQ(item["roll_fingerprint"], std::string(expected).substr(20));
  // Stored as text and in full, unlike the shortened form in the id.
  EXPECT_EQ(item["roll_seed"], "-5");
  EXPECT_EQ(item["roll_serial"], 1);
}

// The draws of one item, taken by hand from a generator with the same seed:
// base, then two per affix (which one, then its step), then the item level.
TEST_F(ItemFactoryTest, DrawOrderBaseThenAffixPairsThenLevel) {
  for (std::int64_t seed : {3, 99, 1234, 777777}) {
    VornItemFactory factory(seed);
    const Record item = factory.generate_item_for_source("lantern_moth", 3, "normal");
    // Seeded like the factory and then advanced by hand in step with it. Each call below stands
    // for one the factory makes, so none may be left out even where its result is not used.
    Pcg32 g(static_cast<std::uint64_t>(seed));
    // At tier 3 this family has two candidates, so the first draw is 0 or 1 in their pool order.
    const char* base = g.range_int(0, 1) == 0 ? "mail_e" : "soles_l";
    ASSERT_EQ(item["base_id"], base);
    // A base with a single-affix pool gets that one affix, however many its rarity would allow.
    std::vector<std::string> pool = std::string(base) == "mail_e"
                                        ? std::vector<std::string>{"armor", "health_regen", "pickup_radius"}
                                        : std::vector<std::string>{"armor"};
    std::vector<std::pair<std::string, double>> expected;
    while (!pool.empty()) {
      // Picks without replacement: the chosen id is erased, so the next range is one shorter and
      // no affix comes twice.
      const auto pick = static_cast<std::size_t>(g.range_int(0, static_cast<std::int64_t>(pool.size()) - 1));
      const std::string id = pool[pick];
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
      if (id == "armor") {
        // Five steps, 0 to 4, give values from 1.0 to 3.0 at 0.5 apart.
        expected.emplace_back(id, 1.0 + 0.5 * static_cast<double>(g.range_int(0, 4)));
      } else if (id == "health_regen") {
        // The range has room for one step only, so the result can only be 0, but the factory still
        // makes the call and this copy follows it.
        g.range_int(0, 0);
        expected.emplace_back(id, 0.1);
      } else {
        g.range_int(0, 0);
        expected.emplace_back(id, 10.0);
      }
    }
    // Tier 3 gives levels 21 to 30, ten to a tier: the base of 20 is (3 - 1) x 10. This is drawn
    // last, after all the affixes.
    const std::int64_t level = 20 + g.range_int(1, 10);
    ASSERT_EQ(item["affixes"].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(item["affixes"][i]["id"], expected[i].first);
      EXPECT_DOUBLE_EQ(item["affixes"][i]["value"].get<double>(), expected[i].second);
    }
    EXPECT_EQ(item["item_level"], level);
    // Equal states prove more than equal values: a surplus draw at the end would leave this item
    // right and spoil the next one.
    EXPECT_EQ(factory.generator().state(), g.state()) << "no draw beyond the item's own";
  }
}

TEST_F(ItemFactoryTest, GeneratedRecordHasEveryKey) {
  VornItemFactory factory(8);
  // Family and rank are given in mixed case; the record must hold them in lower case, at the top
  // level and in the nested source alike.
  const Record item = factory.generate_item_for_source("FrostFrog", 2, "ELITE");
  // An exact count, so a key that is added or dropped has to be noticed here.
  ASSERT_EQ(item.size(), 30u);
  EXPECT_EQ(item["schema_version"], 2);
  EXPECT_EQ(item["icon_id"], item["base_id"]);
  EXPECT_EQ(item["mob_family"], "frostfrog");
  EXPECT_EQ(item["source_rank"], "elite");
  EXPECT_EQ(item["source"], (Record{{"mob_family", "frostfrog"}, {"name", "Frost Frog"}, {"rank", "elite"}}));
  EXPECT_EQ(item["dungeon_tier"], 2);
  // One less than the tier, while tier 0 also maps to 0; the validation cases below rely on the
  // same rule.
  EXPECT_EQ(item["dungeon_id"], 1);
  // Tier 2 covers levels 11 to 20.
  EXPECT_GE(item["item_level"].get<int>(), 11);
  EXPECT_LE(item["item_level"].get<int>(), 20);
  EXPECT_EQ(item["binding"], "character_bound");
  EXPECT_EQ(item["bound_character_id"], "");
  EXPECT_EQ(item["locked"], false);
  EXPECT_EQ(item["hero_kind"], item["required_hero_kind"]);
  EXPECT_EQ(item["origin_hero"], item["required_hero"]);
  EXPECT_TRUE(VornItemFactory::validate_item(item));
}

TEST_F(ItemFactoryTest, SeedZeroIsSeedOne) {
  VornItemFactory zero(0), one(1);
  for (int i = 0; i < 5; ++i) {
    const Record a = zero.generate_item_for_source("frostfrog", 3);
    // Compares entire records, ids included, so seed 0 has to be replaced before anything is
    // derived from it.
    EXPECT_EQ(a, one.generate_item_for_source("frostfrog", 3));
    EXPECT_EQ(a["roll_seed"], "1");
  }
}

TEST_F(ItemFactoryTest, SerialRisesOnlyWithAnItem) {
  VornItemFactory factory(11);
  // Continues from serial 41, as when a profile is loaded, so that the next item is number 42.
  factory.reset(11, 41);
  const std::uint64_t state = factory.generator().state();
  // An unknown family and an impossible rarity window both give an empty record. Neither may use
  // up a serial or a draw, or a failed attempt would alter later items.
  EXPECT_TRUE(factory.generate_item_for_source("no_family").empty());
  EXPECT_TRUE(factory.generate_item_for_source("lantern_moth", 1).empty()) << "epic floor above the tier-1 cap";
  EXPECT_EQ(factory.item_serial(), 41);
  EXPECT_EQ(factory.generator().state(), state) << "an empty generation draws nothing";
  const Record item = factory.generate_item_for_source("frostfrog");
  EXPECT_EQ(item["roll_serial"], 42);
  EXPECT_NE(item["id"].get<std::string>().find("-000042-"), std::string::npos);
  // Six digits are a minimum width, not a limit: a longer serial is written out in full and not
  // cut.
  factory.reset(11, 1234567);
  EXPECT_NE(factory.generate_item_for_source("frostfrog")["id"].get<std::string>().find("-1234568-"),
            std::string::npos);
  // A negative serial is raised to 0.
  factory.reset(11, -3);
  EXPECT_EQ(factory.item_serial(), 0);
}

// The tier sets the highest rarity and the rank the lowest. For frostfrog, tier 1 stops at rare,
// tier 2 at epic and tier 3 admits legendary, while elite shuts out the common bow_c and boss
// starts at epic. Tier 0 behaves as tier 1.
TEST_F(ItemFactoryTest, RarityWindowDecidesWhichBasesDrop) {
  struct Case {
    const char* family;
    std::int64_t tier;
    const char* rank;
    std::set<std::string> bases;
  };
  const std::vector<Case> cases = {
      {"frostfrog", 1, "normal", {"bow_c", "staff_u", "cap_r"}},
      {"frostfrog", 0, "normal", {"bow_c", "staff_u", "cap_r"}},
      {"frostfrog", 1, "elite", {"staff_u", "cap_r"}},
      {"frostfrog", 3, "auto", {"bow_c", "staff_u", "cap_r", "mail_e", "soles_l"}},
      {"frostfrog", 2, "boss", {"mail_e"}},
      {"frostfrog", 4, "boss", {"mail_e", "soles_l"}},
      {"lantern_moth", 2, "normal", {"mail_e"}},
      {"lantern_moth", 3, "champion", {"mail_e", "soles_l"}},
  };
  for (const auto& c : cases) {
    VornItemFactory factory(5);
    std::set<std::string> seen;
    // With at most five candidates, 200 rolls are enough to see each of them, so the set shows
    // both what can drop and what cannot.
    for (int i = 0; i < 200; ++i) {
      const Record item = factory.generate_item_for_source(c.family, c.tier, c.rank);
      ASSERT_FALSE(item.empty());
      EXPECT_EQ(item["rarity"], VornItemFactory::canonical_rarity_for_base(item["base_id"].get<std::string>()));
      seen.insert(item["base_id"]);
    }
    EXPECT_EQ(seen, c.bases) << c.family << " tier " << c.tier << " " << c.rank;
  }
  VornItemFactory factory(5);
  // The floor for boss is epic and the cap for tier 1 is rare, so no rarity fits and nothing
  // drops.
  EXPECT_TRUE(factory.generate_item_for_source("frostfrog", 1, "boss").empty());
}

TEST_F(ItemFactoryTest, ForcedHeroAndSlotFilterWithFallback) {
  VornItemFactory factory(21);
  for (int i = 0; i < 50; ++i) {
    // The hero and slot filters ignore case, as "RIVUVOVU" here and "Boots" below show.
    EXPECT_EQ(factory.generate_item_for_source("frostfrog", 3, "normal", "", "RIVUVOVU")["required_hero"], "rivuvovu");
    EXPECT_EQ(factory.generate_item_for_source("frostfrog", 3, "normal", "", "", "Boots")["base_id"], "soles_l");
    EXPECT_EQ(factory.generate_item_for_source("frostfrog", 3, "normal", "common", "revorad", "weapon")["base_id"],
              "bow_c");
  }
  // Nothing matches both: the filters are dropped, the window still holds.
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i)
    seen.insert(factory.generate_item_for_source("frostfrog", 1, "normal", "", "rivuvovu", "head")["base_id"]);
  // The tier 1 cap still applies after the fallback, so the epic and legendary bases stay out
  // although the filters were given up.
  EXPECT_EQ(seen, (std::set<std::string>{"bow_c", "staff_u", "cap_r"}));
}

// Restricts the rolls to weapons so that just two affixes can occur, and checks scaling, step size
// and bounds on each.
TEST_F(ItemFactoryTest, AffixArithmetic) {
  VornItemFactory factory(77);
  bool saw_damage = false;
  for (int i = 0; i < 300; ++i) {
    const Record item = factory.generate_item_for_source("frostfrog", 3, "normal", "", "", "weapon");
    // A common weapon takes one affix from its candidates; the other weapon in this window takes
    // two.
    ASSERT_EQ(item["affixes"].size(), item["rarity"] == "common" ? 1u : 2u);
    for (const auto& a : item["affixes"]) {
      if (a["id"] == "damage_percent") {
        // min 4, max 8, step 0.5, tier scale 0.25 at tier 3: 6.0 to 12.0 in steps of 0.5.
        saw_damage = true;
        // The scale grows by whole tiers above the first: 1 + 0.25 x (3 - 1) = 1.5, so the low
        // bound is 4 x 1.5 = 6.
        EXPECT_EQ(a["rolled_min"], 6.0);
        EXPECT_EQ(a["rolled_max"], 12.0);
        const double v = a["value"].get<double>();
        // Doubling turns steps of 0.5 into whole numbers, which a double holds exactly, so the
        // comparison needs no tolerance.
        EXPECT_EQ(v * 2, std::floor(v * 2));
        EXPECT_GE(v, 6.0);
        EXPECT_LE(v, 12.0);
        EXPECT_EQ(a["unit"], "%");
        EXPECT_EQ(a["name"], "Damage");
      } else {
        EXPECT_EQ(a["id"], "crit_chance_percent");
        EXPECT_EQ(a["rolled_min"], 2.0);
        EXPECT_EQ(a["rolled_max"], 4.0);
      }
    }
  }
  // Guards against an empty pass: without it the checks above would succeed even if the affix were
  // not rolled once.
  EXPECT_TRUE(saw_damage);
}

// Covers the cases where fewer affixes exist than the rarity asks for, and ranges that leave no
// room for a second step.
TEST_F(ItemFactoryTest, AffixCandidatesPoolsAndNarrowRanges) {
  VornItemFactory factory(4);
  for (int i = 0; i < 100; ++i) {
    // Tier 4 boss drops are either the legendary boots or the epic chest, and the two are checked
    // in separate ways below.
    const Record item = factory.generate_item_for_source("frostfrog", 4, "boss");
    if (item["base_id"] == "soles_l") {
      // Legendary (five affixes) with a one-affix pool on a slot with no slot affixes.
      EXPECT_EQ(affix_ids(item), std::vector<std::string>{"armor"});
      continue;
    }
    // Epic (four affixes) on a chest with three candidates: all three, none twice.
    auto ids = affix_ids(item);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()),
              (std::set<std::string>{"armor", "health_regen", "pickup_radius"}));
    for (const auto& a : item["affixes"]) {
      if (a["id"] == "health_regen") {  // range narrower than one step: always the low value
        EXPECT_EQ(a["value"], 0.1);
        EXPECT_EQ(a["rolled_min"], 0.1);
        // The upper bound is recorded as scaled even though the value cannot reach it.
        EXPECT_EQ(a["rolled_max"], 0.12);
      }
      if (a["id"] == "pickup_radius") {  // step 0 must not divide by zero
        EXPECT_EQ(a["value"], 10.0);
        EXPECT_EQ(a["rolled_max"], 20.0);
      }
    }
  }
}

// Takes one valid epic item and breaks it in one way for each case. The cases marked true matter
// as much as the others: they mark which changes must still be accepted.
TEST_F(ItemFactoryTest, ValidationRules) {
  VornItemFactory factory(31);
  // The slot is forced because the expectations depend on this base: its home hero has kind 1 and
  // it appears in the pools of both families.
  const Record good = factory.generate_item_for_source("frostfrog", 4, "boss", "", "", "chest");
  ASSERT_EQ(good["base_id"], "mail_e");
  ASSERT_TRUE(VornItemFactory::validate_item(good));
  // The bounds of this very roll, caught by the range cases below. Up to 0.001 beyond either end
  // is accepted: top + 0.001 passes and top + 0.0015 fails.
  const double top = good["affixes"][0]["rolled_max"].get<double>();
  const double bottom = good["affixes"][0]["rolled_min"].get<double>();

  struct Case {
    const char* what;
    // Edits a copy in place, so a case can change several fields at once where one field alone
    // would fail for a different reason.
    std::function<void(Record&)> change;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"missing binding", [](Record& i) { i.erase("binding"); }, false},
      {"schema 3", [](Record& i) { i["schema_version"] = 3; }, false},
      {"schema 2.0 after JSON", [](Record& i) { i["schema_version"] = 2.0; }, true},
      {"empty id", [](Record& i) { i["id"] = ""; }, false},
      {"id of another form", [](Record& i) { i["id"] = "x"; }, true},
      {"unknown slot", [](Record& i) { i["slot"] = "tail"; }, false},
      {"icon differs", [](Record& i) { i["icon_id"] = "bow_c"; }, false},
      {"unknown hero", [](Record& i) { i["required_hero"] = "nobody"; }, false},
      {"hero kind mismatch", [](Record& i) { i["required_hero_kind"] = 0; }, false},
      {"hero kind as real", [](Record& i) { i["required_hero_kind"] = 1.0; i["hero_kind"] = 1.0; }, true},
      {"hero_kind differs", [](Record& i) { i["hero_kind"] = 0; }, false},
      {"dungeon id off", [](Record& i) { i["dungeon_id"] = 4; }, false},
      {"tier 0 keeps chapter 0", [](Record& i) { i["dungeon_tier"] = 0; i["dungeon_id"] = 0; }, true},
      {"rarity differs from base", [](Record& i) { i["rarity"] = "legendary"; }, false},
      {"rarity outside the table", [](Record& i) { i["rarity"] = "mythic"; }, false},
      {"affixes not a list", [](Record& i) { i["affixes"] = Record::object(); }, false},
      {"rank auto", [](Record& i) { i["source_rank"] = "auto"; i["source"]["rank"] = "auto"; }, false},
      {"source map name differs", [](Record& i) { i["source"]["name"] = "Frog"; }, false},
      {"source not a map", [](Record& i) { i["source"] = "frostfrog"; }, false},
      {"name differs from base", [](Record& i) { i["name"] = "Renamed Mail"; }, false},
      {"home hero differs from base",
       [](Record& i) { i["required_hero"] = "revorad"; i["required_hero_kind"] = 0; i["hero_kind"] = 0; }, false},
      {"source name no longer the table's",
       [](Record& i) { i["source_name"] = "Old Frog"; i["source"]["name"] = "Old Frog"; }, false},
      {"unknown family", [](Record& i) { i["mob_family"] = "wolf"; i["source"]["mob_family"] = "wolf"; }, false},
      {"family of another table",
       [](Record& i) {
         // Family and source name are each stored twice, and the name must be the one in the
         // family's table, so all four have to change together. The item then stays valid because
         // mail_e belongs to the lantern_moth table as well.
         i["mob_family"] = "lantern_moth";
         i["source"]["mob_family"] = "lantern_moth";
         i["source_name"] = "Lantern Moth";
         i["source"]["name"] = "Lantern Moth";
       },
       true},
      {"duplicate affix", [](Record& i) { i["affixes"].push_back(i["affixes"][0]); }, false},
      {"affix not a map", [](Record& i) { i["affixes"].push_back(3); }, false},
      {"affix without rolled_min", [](Record& i) { i["affixes"][0].erase("rolled_min"); }, false},
      {"value just above max", [top](Record& i) { i["affixes"][0]["value"] = top + 0.001; }, true},
      {"value above max", [top](Record& i) { i["affixes"][0]["value"] = top + 0.0015; }, false},
      {"value just below min", [bottom](Record& i) { i["affixes"][0]["value"] = bottom - 0.0009; }, true},
      {"value below min", [bottom](Record& i) { i["affixes"][0]["value"] = bottom - 0.002; }, false},
      {"unexamined fields", [](Record& i) { i["item_level"] = 999; i.erase("roll_fingerprint"); i["binding"] = "x"; },
       true},
      {"not an object", [](Record& i) { i = Record::array(); }, false},
  };
  for (const auto& c : cases) {
    // Starts each case from the untouched item, so the changes do not add up.
    Record item = good;
    c.change(item);
    EXPECT_EQ(VornItemFactory::validate_item(item), c.valid) << c.what;
  }
  // A base found only in a rank's own pool still belongs to the table.
  const Record ranked = factory.generate_item_for_source("lantern_moth", 1, "elite");
  // Here an elite drop is the common bow_c, which elite drops of frostfrog leave out; it comes
  // from the list that this family keeps for the rank. Validation has to look through those lists
  // too, not just the family's general one.
  ASSERT_EQ(ranked["base_id"], "bow_c");
  EXPECT_TRUE(VornItemFactory::validate_item(ranked));
}

TEST_F(ItemFactoryTest, CanonicalRarityComesFromTheCatalogue) {
  // The three rarity fields agree with one another but not with the catalogue, where this base is
  // rare, so all three must be rewritten.
  Record item{{"base_id", "cap_r"}, {"rarity", "common"}, {"rarity_name", "Common"}, {"rarity_color", "#d7ded8"}};
  const Record fixed = VornItemFactory::canonicalize_item_rarity(item);
  EXPECT_EQ(fixed["rarity"], "rare");
  EXPECT_EQ(fixed["rarity_name"], "Rare");
  EXPECT_EQ(fixed["rarity_color"], "#58a6ff");
  EXPECT_EQ(item["rarity"], "common") << "the input is not changed";
  Record unknown{{"base_id", "gone"}, {"rarity", "epic"}};
  // Without a catalogue row there is nothing to correct by, so the record comes back as it was.
  EXPECT_EQ(VornItemFactory::canonicalize_item_rarity(unknown), unknown);
  EXPECT_EQ(VornItemFactory::rarity_definition("mythic").id, "common");
  // Tiers outside the table use its nearest end: -3 counts as the first tier, and 9 keeps the
  // highest cap.
  EXPECT_EQ(VornItemFactory::rarity_cap_for_tier(-3), "rare");
  EXPECT_EQ(VornItemFactory::rarity_cap_for_tier(2), "epic");
  EXPECT_EQ(VornItemFactory::rarity_cap_for_tier(9), "legendary");
}

TEST_F(ItemFactoryTest, CompatibilityFollowsTheCatalogueNotTheItem) {
  using Kinds = std::vector<std::int64_t>;
  EXPECT_EQ(VornItemFactory::compatible_hero_kinds_for_base("bow_c"), (Kinds{0}));
  EXPECT_EQ(VornItemFactory::compatible_hero_kinds_for_base("cap_r"), (Kinds{0, 1}));
  EXPECT_EQ(VornItemFactory::compatible_hero_kinds_for_base("soles_l"), (Kinds{0, 1}));
  EXPECT_EQ(VornItemFactory::compatible_hero_kinds_for_base("gone"), Kinds{});

  // The item claims both hero kinds while its base allows kind 0 alone. The claim must have no
  // effect, or an edited or outdated item could be worn by the wrong hero.
  const Record bow{{"base_id", "bow_c"}, {"compatible_hero_kinds", {0, 1}}};
  EXPECT_TRUE(VornItemFactory::is_item_compatible_with_hero(bow, 0));
  EXPECT_FALSE(VornItemFactory::is_item_compatible_with_hero(bow, 1));
  // An item whose base is unknown fits no hero.
  EXPECT_FALSE(VornItemFactory::is_item_compatible_with_hero(Record{{"base_id", "gone"}}, 0));

  EXPECT_EQ(VornItemFactory::compatibility_label(bow), "Ranger");
  // Both heroes can wear these boots and the cap below, yet the labels differ: the boots list the
  // classes by name, the cap is open to all.
  EXPECT_EQ(VornItemFactory::compatibility_label(Record{{"base_id", "soles_l"}}), "Ranger / Spore Caller");
  EXPECT_EQ(VornItemFactory::compatibility_label(Record{{"base_id", "cap_r"}}), "All classes");
  EXPECT_EQ(VornItemFactory::compatibility_label(Record{{"base_id", "gone"}}), "Unknown equipment");
  EXPECT_EQ(VornItemFactory::intrinsic_description(Record{{"base_id", "cap_r"}}), "+30 attack range");
  EXPECT_EQ(VornItemFactory::intrinsic_description(bow), "");

  // A hero whose class has no row wears nothing, not even gear for every class.
  Record heroes = test::fixture_hero_classes();
  // Points the second hero at a class id that has no row, while the first hero stays as it was.
  heroes["heroes"][1]["class_id"] = "ghost";
  // Replaces the shared catalogue for the rest of this test; the next SetUp puts the fixture back.
  VornItemCatalog::install(test::fixture_gear_catalog(), heroes);
  // Kind 1 drops out even for the cap that is open to all classes, because a hero must first
  // resolve to a known class.
  EXPECT_EQ(VornItemFactory::compatible_hero_kinds_for_base("cap_r"), (Kinds{0}));
}

TEST_F(ItemFactoryTest, CatalogueReadsAreCopies) {
  // Changes the returned record and reads the base again; handing out a reference would let any
  // caller edit the shared catalogue.
  Record base = VornItemCatalog::base_by_id("cap_r");
  base["name"] = "Changed";
  EXPECT_EQ(VornItemCatalog::base_by_id("cap_r")["name"], "Trail Cap");
  EXPECT_TRUE(VornItemCatalog::base_by_id("gone").empty());
  EXPECT_EQ(VornItemCatalog::bases().size(), 5u);
  EXPECT_EQ(VornItemCatalog::sources().size(), 2u);
  EXPECT_EQ(VornItemCatalog::affixes().size(), 5u);
  EXPECT_EQ(VornItemFactory::HEROES().size(), 2u);
  EXPECT_EQ(capitalised_words("spore_caller"), "Spore Caller");
  // An underscore and an inner capital letter both start a new word.
  EXPECT_EQ(capitalised_words("moonCaller_x"), "Moon Caller X");
}

// Scaled bounds with a third decimal snap halves away from zero, and a range
// that is a whole number of steps keeps its top step despite rounding error.
TEST_F(ItemFactoryTest, AffixSnappingAndStepCount) {
  // A catalogue with one base and two affixes, its numbers chosen so that plain floating-point
  // arithmetic would land on the wrong side of a step or a rounding.
  Record gear = parse_object(R"({
    "items": [{"base_id": "charm_u", "name": "Dew Charm", "slot": "charm", "rarity": "uncommon",
               "required_hero": "revorad", "affix_pool": ["health_regen", "pickup_radius"]}],
    "sources": {"frostfrog": {"display_name": "Frost Frog", "default_rank": "normal", "base_ids": ["charm_u"]}},
    "affixes": [
      {"id": "health_regen", "name": "Health Regen", "unit": "/s", "min": 0.1, "max": 0.4, "step": 0.05,
       "tier_scale": 0.25, "slots": []},
      {"id": "pickup_radius", "name": "Pickup Radius", "unit": "", "min": 0.1, "max": 0.7, "step": 0.1,
       "tier_scale": 0, "slots": []}
    ]})").value();
  VornItemCatalog::install(gear, test::fixture_hero_classes());
  VornItemFactory factory(19);
  std::set<double> radius_values;
  for (int i = 0; i < 200; ++i) {
    const Record item = factory.generate_item_for_source("frostfrog", 2);
    // An uncommon base takes two affixes and the pool holds exactly two, so both ranges are
    // checked on each roll.
    ASSERT_EQ(item["affixes"].size(), 2u);
    for (const auto& a : item["affixes"]) {
      if (a["id"] == "health_regen") {
        // 0.1 x 1.25 = 0.125 snaps up to 0.13, not down to 0.12.
        EXPECT_EQ(a["rolled_min"], 0.13);
        // 0.4 x 1.25 = 0.5, which needs no snapping.
        EXPECT_EQ(a["rolled_max"], 0.5);
      } else {
        // (0.7 - 0.1) / 0.1 computes just under 6: still six steps, so 0.7 can roll.
        radius_values.insert(a["value"].get<double>());
      }
    }
    // Validation has to accept the snapped bounds and the values rolled from them.
    EXPECT_TRUE(VornItemFactory::validate_item(item));
  }
  // Sets of doubles compare exactly, so values must be rounded after stepping: 0.1 + 2 x 0.1
  // computes to slightly more than 0.3 and would otherwise not match.
  EXPECT_EQ(radius_values, (std::set<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}));
}
