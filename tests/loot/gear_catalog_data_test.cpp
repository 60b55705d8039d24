// The game's own catalogue: every base drawable, wearable and valid.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/log.h"

using namespace vg;

namespace {

// Every gear picture of the two gear atlases.
const std::vector<std::string> GEAR_ICON_IDS = {
    "sunstring_bow",        "dawnleaf_hood",       "ranger_bloomcoat",  "brightfletch_grips", "dewstep_boots",
    "amberfire_locket",     "mycelial_staff",      "mooncap_cowl",      "elderbark_mantle",   "sporeweave_wraps",
    "mossroot_treads",      "whispering_morel",    "reedwind_bow",      "briarstring_longbow", "stormfletch_bow",
    "falconleaf_circlet",   "trailwatch_cap",      "hedgerunner_coat",  "quickthorn_bracers", "thistledrift_boots",
    "dewdrop_focus",        "rotroot_wand",        "moonwell_crook",    "sporeseer_veil",     "mycelium_jerkin",
    "hollowbark_vest",      "wispkeeper_wraps",    "bogwalker_sandals", "barkstitch_wraps",   "pebblethread_hood",
    "stonepetal_medallion", "cinderseed_charm",    "riverstone_locket", "dewglass_pendant",   "beetleplate_cuirass",
    "vornstep_soles"};

// The equipment overlays: slot and which hero sheets have a variant (Revorad, Rivuvovu).
struct Visual {
  std::string slot;
  bool revorad;
  bool rivuvovu;
};
// Twelve rows, one for each distinct overlay. A base without art of its own borrows one of these
// by naming it in visual_base, so there are far more bases than rows.
const std::map<std::string, Visual> VISUALS = {
    {"sunstring_bow", {"weapon", true, false}},   {"dawnleaf_hood", {"head", true, false}},
    {"ranger_bloomcoat", {"chest", true, false}}, {"brightfletch_grips", {"gloves", true, false}},
    {"dewstep_boots", {"boots", true, true}},     {"amberfire_locket", {"charm", true, true}},
    {"mycelial_staff", {"weapon", false, true}},  {"mooncap_cowl", {"head", false, true}},
    {"elderbark_mantle", {"chest", true, true}},  {"sporeweave_wraps", {"gloves", false, true}},
    {"mossroot_treads", {"boots", true, true}},   {"whispering_morel", {"charm", true, true}}};

// Compared for equality with the catalogue's affix ids, so adding or removing an affix in the data
// means changing this set too. Pools of single bases are checked against it as well.
const std::set<std::string> HERO_AFFIXES = {
    "damage_percent", "max_health",       "armor",          "move_speed_percent", "cooldown_reduction_percent",
    "crit_chance_percent", "pickup_radius", "area_percent", "duration_percent",   "gold_find_percent",
    "item_find_percent", "health_regen"};

// Allowed keys for a base's intrinsic modifiers. Unlike the affix set this is an upper bound: a
// key that no base uses passes, but a key outside it fails.
const std::set<std::string> HERO_MODIFIERS = {
    "projectile_speed_multiplier", "duration_multiplier", "projectile_pierce", "lifesteal",   "echo_chance",
    "area_multiplier",             "attack_range",        "max_health",        "pickup_radius", "damage_reduction",
    "dodge_chance",                "focus_gain_multiplier", "close_damage_bonus", "armor",    "slow_strength",
    "thorns_damage",               "regeneration",        "crit_multiplier",   "xp_multiplier", "speed"};

// Reads relative to the game's resource folder. A file that cannot be opened or parsed gives an
// empty Record and no error, so a caller notices it through its own checks, such as the chapter
// count below.
Record read_json(const std::string& relative) {
  std::ifstream in(std::string(VG_RESOURCE_DIR) + "/" + relative);
  std::ostringstream text;
  text << in.rdbuf();
  return parse_record(text.str()).value_or(Record());
}

// Text entries of a list field; none when the field is absent.
std::vector<std::string> strings(const Record& row, std::string_view key) {
  std::vector<std::string> out;
  if (const Record* list = get_array(row, key))
    for (const auto& v : *list)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

class GearCatalogData : public ::testing::Test {
 protected:
  // Loads the real data before each test. The catalogue is static state shared by the whole
  // process, so a test must not rely on what an earlier one left there. A failed assertion in
  // SetUp makes gtest skip the test body.
  void SetUp() override { ASSERT_TRUE(VornItemCatalog::load(VG_RESOURCE_DIR)); }
};

}  // namespace

// Walks the bases once and gathers two sets on the way, ids and visuals_used. The row checks catch
// bad values; the set comparisons after the loop catch what no single row can show, such as an
// icon without a base or an overlay that nobody uses.
TEST_F(GearCatalogData, BasesCoverTheGearIconsAndOverlays) {
  const Record bases = VornItemCatalog::bases();
  std::set<std::string> ids;
  std::set<std::string> visuals_used;
  const Record heroes = VornItemFactory::HEROES();
  std::set<std::string> hero_ids, class_ids;
  for (const auto& h : heroes) hero_ids.insert(h["id"].get<std::string>());
  const Record hero_file = read_json("data/hero_classes.json");
  for (const auto& c : hero_file["classes"]) class_ids.insert(c["id"].get<std::string>());
  // Stops the test if the roster changes, because the overlay check below knows just two hero
  // columns.
  ASSERT_EQ(hero_ids, (std::set<std::string>{"revorad", "rivuvovu"}));

  for (const auto& b : bases) {
    const std::string id = b["base_id"];
    SCOPED_TRACE(id);
    EXPECT_TRUE(ids.insert(id).second) << "base ids are unique";
    EXPECT_FALSE(string_or(b, "name", "").empty());
    const std::string slot = b["slot"];
    EXPECT_NE(std::find(VornItemFactory::SLOTS.begin(), VornItemFactory::SLOTS.end(), slot),
              VornItemFactory::SLOTS.end());
    // An unknown rarity resolves to the definition of "common", so asking for the definition is
    // not enough. Comparing its id with the text that went in exposes the fallback: "mythic" would
    // come back as "common" and differ.
    EXPECT_EQ(VornItemFactory::rarity_definition(b["rarity"].get<std::string>()).id, b["rarity"].get<std::string>());
    EXPECT_TRUE(hero_ids.count(b["required_hero"]));
    for (const auto& c : strings(b, "class_ids")) EXPECT_TRUE(class_ids.count(c)) << c;

    // The overlay: one of the twelve, for the same slot, shown on at least one hero who may wear it.
    const std::string visual = string_or(b, "visual_base", id);
    // Fatal, unlike most checks here, because the at() calls below would throw for an overlay
    // outside the table.
    ASSERT_TRUE(VISUALS.count(visual)) << visual;
    visuals_used.insert(visual);
    EXPECT_EQ(VISUALS.at(visual).slot, slot);
    // Answered by the factory from the catalogue's class and hero rows, not from the base's own
    // text, so an empty list means a base that nobody can wear.
    const auto kinds = VornItemFactory::compatible_hero_kinds_for_base(id);
    EXPECT_FALSE(kinds.empty());
    bool shown = false;
    for (auto k : kinds) {
      // Kind 0 is revorad; any other kind reads the rivuvovu column. The roster assertion above is
      // what makes this two-way choice valid.
      const bool variant = k == 0 ? VISUALS.at(visual).revorad : VISUALS.at(visual).rivuvovu;
      // Head and gloves can be shown without a hero variant, but only on a base that says legacy
      // is false. A row that omits the flag counts as legacy and gets no fallback.
      const bool fallback = !bool_or(b, "legacy", true) && (slot == "head" || slot == "gloves");
      shown = shown || variant || fallback;
    }
    EXPECT_TRUE(shown);

    if (const Record* intrinsic = get_object(b, "intrinsic")) {
      EXPECT_FALSE(string_or(*intrinsic, "label", "").empty());
      const Record* mods = get_object(*intrinsic, "modifiers");
      // Fatal so that the loop below does not dereference a null pointer when an intrinsic has a
      // label but no modifiers.
      ASSERT_NE(mods, nullptr);
      for (auto it = mods->begin(); it != mods->end(); ++it) {
        EXPECT_TRUE(HERO_MODIFIERS.count(it.key())) << it.key();
        EXPECT_TRUE(is_finite_number(it.value()));
      }
    }
    for (const auto& a : strings(b, "affix_pool")) EXPECT_TRUE(HERO_AFFIXES.count(a)) << a;
  }
  // Equality works both ways: an icon without a base fails, and so does a base without an icon.
  EXPECT_EQ(ids, std::set<std::string>(GEAR_ICON_IDS.begin(), GEAR_ICON_IDS.end()));
  // Sizes are enough here, since each name in visuals_used was already found in VISUALS. A smaller
  // count means an overlay that no base wears.
  EXPECT_EQ(visuals_used.size(), VISUALS.size());
  // No base can have the slot "shoulders", because a base's slot must equal its overlay's and no
  // overlay uses it. The slot must still be in the list, and the affix test below asks for affixes
  // on it too.
  EXPECT_NE(std::find(VornItemFactory::SLOTS.begin(), VornItemFactory::SLOTS.end(), "shoulders"),
            VornItemFactory::SLOTS.end());
}

TEST_F(GearCatalogData, AffixesAreTheHeroesOwn) {
  std::set<std::string> ids;
  // Counts affixes by slot. An affix whose slots list is absent or empty adds to none of them.
  std::map<std::string, int> per_slot;
  for (const auto& a : VornItemCatalog::affixes()) {
    const std::string id = a["id"];
    SCOPED_TRACE(id);
    ids.insert(id);
    for (const char* key : {"min", "max", "step", "tier_scale"}) EXPECT_TRUE(get_number(a, key).has_value()) << key;
    EXPECT_LE(a["min"].get<double>(), a["max"].get<double>());
    // Shipped data is held to a stricter rule than the generator, which also accepts a step of 0
    // and then yields the low bound.
    EXPECT_GT(a["step"].get<double>(), 0.0);
    // Zero is allowed and means the range does not grow with the tier; a negative scale would
    // shrink it at higher tiers.
    EXPECT_GE(a["tier_scale"].get<double>(), 0.0);
    for (const auto& s : strings(a, "slots")) ++per_slot[s];
  }
  EXPECT_EQ(ids, HERO_AFFIXES);
  // Indexing creates a zero for a slot that no affix named, so such a slot fails the minimum of
  // three and is not skipped.
  for (auto slot : VornItemFactory::SLOTS) EXPECT_GE(per_slot[std::string(slot)], 3) << slot;
}

// Checks the drop tables first as data and then by rolling. A base may stand in a pool and still
// be shut out by the rarity limits of tier and rank, which only the rolled part can reveal.
TEST_F(GearCatalogData, EveryFamilyDropsValidItemsAtEveryTierAndRank) {
  const Record sources = VornItemCatalog::sources();
  // Together with the contains check for three names, this rules out a fourth family that the
  // loops below would not visit.
  EXPECT_EQ(sources.size(), 3u);
  std::set<std::string> pooled;
  for (const char* family : {"frostfrog", "beetle", "lantern_moth"}) {
    ASSERT_TRUE(sources.contains(family)) << family;
    const Record& s = sources[family];
    EXPECT_NE(std::find(VornItemFactory::VALID_RANKS.begin(), VornItemFactory::VALID_RANKS.end(),
                        s["default_rank"].get<std::string>()),
              VornItemFactory::VALID_RANKS.end());
    // Pools the family's common list with the lists kept for single ranks, so a base that drops
    // from one rank alone counts as reachable.
    for (const auto& id : strings(s, "base_ids")) pooled.insert(id);
    for (auto it = s["rank_base_ids"].begin(); it != s["rank_base_ids"].end(); ++it)
      for (const auto& id : it.value()) pooled.insert(id.get<std::string>());
  }
  for (const auto& id : GEAR_ICON_IDS) EXPECT_TRUE(pooled.count(id)) << id << " never drops";
  for (const auto& id : pooled) EXPECT_FALSE(VornItemCatalog::base_by_id(id).empty()) << id;

  const Record chapters = read_json("data/expedition_chapters.json");
  ASSERT_EQ(chapters.size(), 5u);
  for (const auto& chapter : chapters)
    EXPECT_TRUE(sources.contains(chapter["source"].get<std::string>())) << chapter["source"];

  // One fixed seed and one factory for all combinations keep the run repeatable. The generator
  // carries on from one combination to the next, so reordering the loops changes what is rolled.
  VornItemFactory factory(2026);
  std::set<std::string> dropped;
  for (const char* family : {"frostfrog", "beetle", "lantern_moth"}) {
    for (const char* rank : {"normal", "elite", "boss", "auto"}) {
      for (std::int64_t tier = 1; tier <= 5; ++tier) {
        // 3 families x 4 ranks x 5 tiers x 40 rolls makes 2400 items, which the last line needs in
        // order to see each base at least once.
        for (int i = 0; i < 40; ++i) {
          const Record item = factory.generate_item_for_source(family, tier, rank);
          ASSERT_FALSE(item.empty()) << family << " " << rank << " tier " << tier;
          ASSERT_TRUE(VornItemFactory::validate_item(item)) << dump_record(item);
          // A pass through the profile file keeps it valid.
          ASSERT_TRUE(VornItemFactory::validate_item(parse_record(dump_record(item)).value()));
          dropped.insert(item["base_id"]);
        }
      }
    }
  }
  EXPECT_EQ(dropped.size(), GEAR_ICON_IDS.size());
}

TEST(GearCatalogLoad, MissingOrMalformedFilesWarnAndYieldNothing) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("vg-catalog-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "data");
  struct Case {
    const char* what;
    const char* gear;  // nullptr: no file
    const char* warning;
  };
  for (const Case& c : {Case{"missing", nullptr, "Missing canonical gear catalog"},
                        Case{"not JSON", "{\"items\": [", "not valid JSON"},
                        Case{"not an object", "[1, 2]", "not a JSON object"}}) {
    // Clears what the previous case wrote. For the first case there is nothing to remove, which is
    // not an error.
    std::filesystem::remove(dir / "data/gear_catalog.json");
    // The temporary stream closes at the end of the statement, so the text is on disk before load
    // reads it.
    if (c.gear) std::ofstream(dir / "data/gear_catalog.json") << c.gear;
    // A good hero file stands beside the bad gear file, so the failure and the warning can come
    // from the gear catalogue alone.
    std::ofstream(dir / "data/hero_classes.json") << read_json("data/hero_classes.json").dump();
    // Created before load so that the warning falls within its lifetime.
    LogCapture log;
    EXPECT_FALSE(VornItemCatalog::load(dir)) << c.what;
    EXPECT_TRUE(log.contains(c.warning)) << c.what;
    // A failed load leaves an empty catalogue, and the factory then answers with empty results and
    // a neutral label instead of throwing.
    EXPECT_TRUE(VornItemCatalog::bases().empty());
    VornItemFactory factory(1);
    EXPECT_TRUE(factory.generate_item_for_source("frostfrog", 3, "boss").empty());
    EXPECT_TRUE(factory.roll_shared_drops("frostfrog").empty());
    EXPECT_EQ(VornItemFactory::compatibility_label(Record{{"base_id", "sunstring_bow"}}), "Unknown equipment");
  }
  std::filesystem::remove_all(dir);
}
