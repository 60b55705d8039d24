/*
 * Checks the ability catalog from two sides: its fixed tables and the class scopes read from a
 * JSON file. The table tests compare rows, id lists and lookups with one another, so a row added
 * in one place must be matched elsewhere. The scope tests feed broken, partial and shipped files
 * to the loader and then ask the catalog what each class may use. Catalog scopes and the class
 * table are process-wide state, so tests that depend on them go through a fixture or a child
 * process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "abilities/ability_catalog.h"
#include "abilities/ability_expansion.h"
#include "abilities/upgrade_rarity.h"
#include "ability_test_support.h"
#include "platform/core/log.h"
#include "presentation/asset_manifest.h"

using namespace vg;
using namespace vg::abilities_test;

namespace {

std::string id_of(const Record& row) { return row["id"].get<std::string>(); }

}  // namespace

TEST(AbilityCatalogTables, RowsHaveEveryFieldWithTheRightType) {
  const std::set<std::string> tiers = {"common", "uncommon", "rare", "epic", "legendary"};
  for (const Record& row : AbilityCatalog::UPGRADES()) {
    SCOPED_TRACE(dump_record(row));
    // ASSERT ends the test at the first row of the wrong size, and the trace prints that row. Five
    // text fields plus "max" make six, so an extra field fails here even when the known ones are
    // right.
    ASSERT_EQ(row.size(), 6u);
    for (const char* key : {"id", "name", "description", "icon", "rarity"}) EXPECT_TRUE(row[key].is_string());
    EXPECT_TRUE(row["max"].is_number_integer());
    EXPECT_GE(row["max"].get<int>(), 1);
    EXPECT_TRUE(tiers.count(row["rarity"].get<std::string>()));
  }
  for (const Record& row : AbilityCatalog::FUSIONS()) {
    SCOPED_TRACE(dump_record(row));
    // A union row also has six fields, but "requirements" takes the place of "max", and it must
    // name two components.
    ASSERT_EQ(row.size(), 6u);
    EXPECT_FALSE(row.contains("max"));
    EXPECT_EQ(row["requirements"].size(), 2u);
    EXPECT_TRUE(tiers.count(row["rarity"].get<std::string>()));
  }
  for (const Record& row : AbilityCatalog::FALLBACKS()) {
    SCOPED_TRACE(dump_record(row));
    // Five fields because there is no icon. A max of 0 sets these rows apart from upgrades, whose
    // max is at least 1.
    EXPECT_EQ(row.size(), 5u);
    EXPECT_FALSE(row.contains("icon"));
    EXPECT_EQ(row["max"], 0);
    EXPECT_EQ(row["rarity"], "common");
  }
  for (const Record& row : AbilityExpansion::UPGRADES()) {
    EXPECT_EQ(row["icon"], row["id"]);
    EXPECT_EQ(row["max"], 5);
  }
}

TEST(AbilityCatalogTables, CountsOrderAndUniqueIds) {
  EXPECT_EQ(AbilityCatalog::BASE_UPGRADES().size(), 36u);
  // ASSERT rather than EXPECT, because a shorter table would make the indexes 35 and 36 below run
  // out of range.
  ASSERT_EQ(AbilityCatalog::UPGRADES().size(), 48u);
  EXPECT_EQ(AbilityCatalog::FUSIONS().size(), 12u);
  EXPECT_EQ(AbilityCatalog::FALLBACKS().size(), 3u);
  EXPECT_EQ(AbilityCatalog::ACTIVE_IDS().size(), 21u);
  EXPECT_EQ(id_of(AbilityCatalog::UPGRADES().front()), "basic_shot");
  // Index 35 is the last of the 36 base rows and 36 the first of the 12 that follow them, so this
  // pair pins the seam between the two groups.
  EXPECT_EQ(id_of(AbilityCatalog::UPGRADES()[35]), "vorn_nova");
  EXPECT_EQ(id_of(AbilityCatalog::UPGRADES()[36]), "seed_lance");
  EXPECT_EQ(id_of(AbilityCatalog::UPGRADES().back()), "starfall_covenant");
  // The active list has the same seam: nine base ids at 0 to 8, then twelve more, 21 in all.
  EXPECT_EQ(AbilityCatalog::ACTIVE_IDS()[8], "vorn_nova");
  EXPECT_EQ(AbilityCatalog::ACTIVE_IDS()[9], "seed_lance");
  EXPECT_EQ(AbilityCatalog::CONSUMABLE_IDS(), std::vector<std::string>{"recovery_burst"});

  // No union or run bonus id hides an upgrade in definition().
  std::set<std::string> ids;
  // insert reports false for an id already in the set, so this catches duplicates across the three
  // tables as well as within one. The 48 + 12 + 3 rows must give 63 different ids.
  for (const auto* table : {&AbilityCatalog::UPGRADES(), &AbilityCatalog::FUSIONS(), &AbilityCatalog::FALLBACKS()})
    for (const Record& row : *table) EXPECT_TRUE(ids.insert(id_of(row)).second) << id_of(row);
  for (const std::string& id : AbilityCatalog::ACTIVE_IDS()) EXPECT_TRUE(ids.count(id)) << id;
}

// Follows each requirement back to its own row. The component must be a known upgrade, neither a
// union nor a run bonus, and the rank asked for must lie between 1 and that upgrade's max, or the
// union could not be reached.
TEST(AbilityCatalogTables, UnionRequirementsNameRealUpgradesWithinTheirMaxRank) {
  for (const Record& row : AbilityCatalog::FUSIONS()) {
    const std::string id = id_of(row);
    const auto& ordered = AbilityCatalog::fusion_requirements(id);
    // Guards the indexes 0 and 1 used next.
    ASSERT_EQ(ordered.size(), 2u) << id;
    EXPECT_NE(ordered[0].id, ordered[1].id);
    for (const FusionRequirement& r : ordered) {
      const Record& component = AbilityCatalog::definition(r.id);
      ASSERT_FALSE(component.empty()) << id << " needs unknown " << r.id;
      EXPECT_FALSE(AbilityCatalog::is_fusion(r.id));
      EXPECT_FALSE(AbilityCatalog::is_run_bonus(r.id));
      EXPECT_GE(r.rank, 1);
      EXPECT_LE(r.rank, component["max"].get<int>()) << id;
      // The ranks exist twice, in the row's object and in the ordered list; the two must agree.
      EXPECT_EQ(row["requirements"][r.id], r.rank);
    }
  }
  // Stored order, not key order: Thorn Halo comes before Barkskin.
  EXPECT_EQ(AbilityCatalog::fusion_requirements("briar_bastion")[0].id, "thorn_halo");
  EXPECT_EQ(AbilityCatalog::fusion_requirements("lunar_return")[1].id, "projectile_speed");
}

TEST(AbilityCatalogTables, EveryIdHasAnAbilityOrPassiveIcon) {
  const std::set<std::string_view> atlases = {AssetManifest::ABILITY_ATLAS, AssetManifest::EXPANDED_ABILITY_ATLAS,
                                              AssetManifest::PASSIVE_ATLAS};
  // Fallback rows are left out because they carry no icon.
  for (const auto* table : {&AbilityCatalog::UPGRADES(), &AbilityCatalog::FUSIONS()})
    for (const Record& row : *table) {
      const auto region = AssetManifest::icon_region(id_of(row));
      // The region is optional, so the test must stop here before the next line reads through it.
      ASSERT_TRUE(region.has_value()) << id_of(row);
      EXPECT_TRUE(atlases.count(region->atlas)) << id_of(row) << " is drawn from " << region->atlas;
    }
}

TEST(AbilityCatalogTables, KindsFollowFromTheLists) {
  // Each row of the three tables is counted under one kind, so the numbers below add up to all 63
  // rows. The upgrades alone give 1 + 20 + 1 + 26 = 48, and signature plus active gives the 21
  // active ids. A new row needs its count changed here too.
  std::map<UpgradeKind, int> counts;
  for (const auto* table : {&AbilityCatalog::UPGRADES(), &AbilityCatalog::FUSIONS(), &AbilityCatalog::FALLBACKS()})
    for (const Record& row : *table) ++counts[AbilityCatalog::kind_of(id_of(row))];
  EXPECT_EQ(counts[UpgradeKind::Signature], 1);
  EXPECT_EQ(counts[UpgradeKind::Active], 20);
  EXPECT_EQ(counts[UpgradeKind::Consumable], 1);
  EXPECT_EQ(counts[UpgradeKind::RunBonus], 3);
  EXPECT_EQ(counts[UpgradeKind::Union], 12);
  EXPECT_EQ(counts[UpgradeKind::Passive], 26);

  EXPECT_EQ(AbilityCatalog::kind_of("basic_shot"), UpgradeKind::Signature);
  // The signature shot has a kind of its own but still counts as active.
  EXPECT_TRUE(AbilityCatalog::is_active("basic_shot"));
  EXPECT_EQ(AbilityCatalog::kind_of("time_bloom"), UpgradeKind::Active);
  EXPECT_EQ(AbilityCatalog::kind_of("recovery_burst"), UpgradeKind::Consumable);
  EXPECT_EQ(AbilityCatalog::kind_of("run_reach"), UpgradeKind::RunBonus);
  EXPECT_EQ(AbilityCatalog::kind_of("vorn_core"), UpgradeKind::Union);
  EXPECT_TRUE(AbilityCatalog::is_passive("overcharge"));
  EXPECT_EQ(AbilityCatalog::kind_of("no_such_thing"), UpgradeKind::Unknown);
  // An unknown id must not end up as passive just because it is in none of the other lists.
  EXPECT_FALSE(AbilityCatalog::is_passive("no_such_thing"));
  EXPECT_EQ(AbilityCatalog::MAX_ACTIVE_ABILITIES, 5);
  EXPECT_EQ(AbilityCatalog::MAX_PASSIVE_ABILITIES, 5);
}

TEST(AbilityCatalogTables, LookupsAndTheirDefaults) {
  // The lookup spans the three tables: an upgrade, a union and a run bonus are each found by id
  // alone.
  EXPECT_EQ(AbilityCatalog::definition("pierce")["name"], "Piercing Sap");
  EXPECT_EQ(AbilityCatalog::definition("stormswarm")["icon"], "ϟ");
  EXPECT_EQ(AbilityCatalog::definition("run_guard")["name"], "Bark Renewal");
  // A missing id gives an empty object, not null, so callers can test empty() on the result.
  EXPECT_TRUE(AbilityCatalog::definition("missing").is_object());
  EXPECT_TRUE(AbilityCatalog::definition("missing").empty());
  EXPECT_TRUE(AbilityCatalog::definition("").empty());

  EXPECT_EQ(AbilityCatalog::rarity_for("vorn_nova"), "legendary");
  EXPECT_EQ(AbilityCatalog::rarity_for("eclipse_garden"), "legendary");
  // Unknown ids fall back to "common" and a power of 1.0, which leaves a product unchanged.
  EXPECT_EQ(AbilityCatalog::rarity_for("missing"), "common");
  EXPECT_DOUBLE_EQ(AbilityCatalog::power_for("lifesteal"), 1.42);
  EXPECT_DOUBLE_EQ(AbilityCatalog::power_for("briar_bastion"), 1.25);
  EXPECT_DOUBLE_EQ(AbilityCatalog::power_for("missing"), 1.0);
}

// ---- class scopes ----

class AbilityScopeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name in the path keeps the folders of this fixture's tests apart when they run at
    // the same time.
    dir_ = std::filesystem::temp_directory_path() /
           ("vg_scopes_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "data");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a loader reads it.
  void write(const std::string& text) { std::ofstream(dir_ / "data" / "ability_scopes.json") << text; }

  std::filesystem::path dir_;
};

TEST_F(AbilityScopeFiles, BrokenFilesAreReportedAndLeaveEveryIdOpen) {
  struct Case {
    const char* text;  // nullptr: no file at all
    const char* error_part;
  };
  // The cases go from outside in: no file, text that doesn't parse, a wrong top-level type, a
  // missing key, and a key with the wrong type.
  const Case cases[] = {
      {nullptr, "is missing"},
      {"", "not a JSON object"},
      {"{\"exclusive\": {", "not a JSON object"},
      {"[1, 2]", "not a JSON object"},
      {"{\"other\": {}}", "no \"exclusive\""},
      {"{\"exclusive\": [\"bloom_barrage\"]}", "not an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    // Clears the file of the previous case; otherwise a case without text would read old content.
    std::filesystem::remove(dir_ / "data" / "ability_scopes.json");
    if (c.text) write(c.text);
    LogCapture log;
    const AbilityScopes scopes = AbilityCatalog::load_scopes(dir_);
    EXPECT_FALSE(scopes.ok());
    EXPECT_NE(scopes.error.find(c.error_part), std::string::npos) << scopes.error;
    EXPECT_TRUE(scopes.exclusive.empty());
    EXPECT_TRUE(log.contains("Missing canonical ability scopes"));
    // load_scopes also puts its result into effect, so a failed load must leave the catalog
    // without restrictions.
    EXPECT_EQ(AbilityCatalog::exclusive_class("bloom_barrage"), "");
  }
}

TEST_F(AbilityScopeFiles, BadEntriesAreSkippedAndOtherKeysIgnored) {
  // Three of the four entries are dropped, for a value that is no string, an empty id and an empty
  // class. One bad entry doesn't fail the load, so ok() stays true and bloom_barrage survives.
  write(R"({"exclusive": {"bloom_barrage": "ranger", "lifebloom": 3, "": "ranger", "sunbeam": ""},
            "note": "ignored"})");
  LogCapture log;
  const AbilityScopes scopes = AbilityScopes::load(dir_);
  EXPECT_TRUE(scopes.ok()) << scopes.error;
  EXPECT_EQ(scopes.exclusive, (std::map<std::string, std::string>{{"bloom_barrage", "ranger"}}));
  EXPECT_TRUE(log.contains("lifebloom"));
}

// The scope map is read once per process, so its first use runs in a fresh child.
// The game finds its resource folder beside the executable when no folder is set
// in the environment; the test binary has the built one beside it.
TEST(AbilityCatalogFirstUse, ReadsTheShippedFileWithoutAnExplicitLoad) {
  // This style starts the test binary again for the child, so nothing read earlier in the parent
  // carries over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool from_environment : {true, false}) {
    SCOPED_TRACE(from_environment ? "resource folder from the environment" : "resource folder beside the executable");
    // A failed EXPECT in the child would not reach the parent, so the result travels as the exit
    // code. The unsetenv also stays in the child and leaves the parent's environment as it was.
    // The first round relies on the variable being set from outside.
    EXPECT_EXIT(
        {
          if (!from_environment) unsetenv("VORNGLADE_RESOURCES");
          LogCapture log;
          const bool ok = AbilityCatalog::exclusive_class("bloom_barrage") == RANGER && log.warnings().empty();
          std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// SetUp puts the shipped scopes and class table back before each test, so a test may replace
// either without affecting the next.
class AbilityCatalogScopes : public CatalogFixture {};

TEST_F(AbilityCatalogScopes, ShippedFileMakesOnlyBloomBarrageExclusiveToTheRanger) {
  // Reads the file directly to check its content; the exclusive_class calls below check what SetUp
  // installed in the catalog.
  const AbilityScopes shipped = AbilityScopes::load(VG_RESOURCE_DIR);
  ASSERT_TRUE(shipped.ok()) << shipped.error;
  EXPECT_EQ(shipped.exclusive, (std::map<std::string, std::string>{{"bloom_barrage", RANGER}}));
  EXPECT_EQ(AbilityCatalog::exclusive_class("bloom_barrage"), RANGER);
  EXPECT_EQ(AbilityCatalog::exclusive_class("damage"), "");
}

TEST_F(AbilityCatalogScopes, AllowedForClass) {
  // Permission takes three things: a known id, a known class, and no scope that gives the id to
  // another class. Unions and run bonuses pass by the same rule.
  EXPECT_TRUE(AbilityCatalog::allowed_for_class("bloom_barrage", RANGER));
  EXPECT_FALSE(AbilityCatalog::allowed_for_class("bloom_barrage", SPORE_CLASS));
  EXPECT_TRUE(AbilityCatalog::allowed_for_class("vorn_core", SPORE_CLASS));
  EXPECT_TRUE(AbilityCatalog::allowed_for_class("run_mend", SPORE_CLASS));
  EXPECT_FALSE(AbilityCatalog::allowed_for_class("missing", RANGER));
  EXPECT_FALSE(AbilityCatalog::allowed_for_class("damage", "no_class"));
  EXPECT_FALSE(AbilityCatalog::allowed_for_class("damage", ""));
  AbilityCatalog::set_class_directory(nullptr);  // no class table: no class exists
  EXPECT_FALSE(AbilityCatalog::allowed_for_class("damage", RANGER));
}

TEST_F(AbilityCatalogScopes, ScopeLabels) {
  EXPECT_EQ(AbilityCatalog::scope_label("basic_shot"), "HERO UNIQUE");
  EXPECT_EQ(AbilityCatalog::scope_label("damage"), "ALL HEROES");
  EXPECT_EQ(AbilityCatalog::scope_label("bloom_barrage"), "RANGER ONLY");

  AbilityScopes scopes;
  // Gives the signature shot a scope on purpose: its label must stay "HERO UNIQUE", so the
  // signature test comes before the scope test.
  scopes.exclusive = {{"basic_shot", SPORE_CLASS}, {"sunbeam", SPORE_CLASS}, {"chain_bolt", "storm_caller"}};
  AbilityCatalog::install_scopes(scopes);
  EXPECT_EQ(AbilityCatalog::scope_label("basic_shot"), "HERO UNIQUE");
  EXPECT_EQ(AbilityCatalog::scope_label("sunbeam"), "SPORE CALLER ONLY");
  AbilityCatalog::set_class_directory(nullptr);
  // With no class table the label is built from the class id, with the underscore as a space:
  // "storm_caller" becomes "STORM CALLER".
  EXPECT_EQ(AbilityCatalog::scope_label("chain_bolt"), "STORM CALLER ONLY");
}

TEST_F(AbilityCatalogScopes, ActivesForAClass) {
  AbilityScopes scopes;
  scopes.exclusive = {{"sunbeam", SPORE_CLASS}};
  AbilityCatalog::install_scopes(scopes);
  const auto ranger = AbilityCatalog::active_for_class(RANGER);
  // One of the 21 active ids belongs to the other class, which leaves 20 here, with the signature
  // shot still first.
  ASSERT_EQ(ranger.size(), 20u);
  EXPECT_EQ(id_of(ranger.front()), "basic_shot");
  for (const Record& row : ranger) EXPECT_NE(id_of(row), "sunbeam");
  EXPECT_EQ(AbilityCatalog::active_for_class(SPORE_CLASS).size(), 21u);
  EXPECT_TRUE(AbilityCatalog::active_for_class("no_class").empty());
}

TEST(AbilityCatalogNames, SignatureName) {
  FakeHero revorad;
  FakeHero rivuvovu;
  // Both heroes keep the default ranger class, so the name must follow this flag and not the class
  // id. A null hero gets the default name.
  rivuvovu.rivuvovu = true;
  EXPECT_EQ(AbilityCatalog::signature_name_for(nullptr), "Signature Shot");
  EXPECT_EQ(AbilityCatalog::signature_name_for(&revorad), "Signature Shot");
  EXPECT_EQ(AbilityCatalog::signature_name_for(&rivuvovu), "Spore Bloom");
}
