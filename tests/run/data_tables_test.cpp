/*
 * Loads the chapter and hero class tables, first as shipped and then broken in known ways, and
 * checks both the load report and what the readers return afterwards. Both tables are static, so a
 * load in one test would be seen by the next; the fixture reloads them around every test. A failed
 * load drops the earlier table instead of keeping it, and the readers then answer with empty or
 * zero values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "run/expedition_chapters.h"
#include "run/vorn_class_registry.h"

using namespace vg;

namespace {

std::string data_path(const char* name) { return std::string(VG_SOURCE_DIR) + "/" + name; }

std::string read(const std::string& path) {
  std::string text;
  // A non-fatal check is needed because ASSERT macros return without a value and so compile only
  // in void functions.
  EXPECT_TRUE(read_text_file(path, text)) << path;
  return text;
}

// Every test starts and ends with the shipped tables.
class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override { TearDown(); }
  void TearDown() override {
    ExpeditionChapters::load_file(data_path(ExpeditionChapters::FILE_NAME));
    VornClassRegistry::load_file(data_path(VornClassRegistry::FILE_NAME));
  }
};

}  // namespace

TEST_F(TablesTest, ShippedChapterTableIsCompleteAndClampsIndices) {
  auto report = ExpeditionChapters::load_file(data_path(ExpeditionChapters::FILE_NAME));
  ASSERT_TRUE(report.ok) << report.summary();
  EXPECT_DOUBLE_EQ(ExpeditionChapters::duration(0), 600.0);
  std::set<std::string> families;
  for (int i = 0; i < ExpeditionChapters::COUNT; ++i) {
    const Record& row = ExpeditionChapters::definition(i);
    families.insert(row["source"].get<std::string>());
    EXPECT_EQ(row["phase_names"].size(), 8u);
  }
  for (const auto& f : families) EXPECT_TRUE(f == "frostfrog" || f == "beetle" || f == "lantern_moth") << f;
  // Comparing addresses proves that the same row is returned, not an equal copy. With five rows,
  // -1 clamps to 0 and 7 to 4.
  EXPECT_EQ(&ExpeditionChapters::definition(-1), &ExpeditionChapters::definition(0));
  EXPECT_EQ(&ExpeditionChapters::definition(7), &ExpeditionChapters::definition(4));
  EXPECT_DOUBLE_EQ(ExpeditionChapters::duration(9), ExpeditionChapters::duration(4));
  EXPECT_DOUBLE_EQ(ExpeditionChapters::boss_health(-3), ExpeditionChapters::boss_health(0));
}

TEST_F(TablesTest, BrokenChapterFilesAreReportedAndLeaveNoTable) {
  const Record good = *parse_record(read(data_path(ExpeditionChapters::FILE_NAME)));
  // Both helpers start from a fresh copy of the good table and spoil one row, so a reported key
  // points to that one change. They use rows 2 and 1, which also shows that the checks go past the
  // first row.
  auto without = [&](const char* key) {
    Record t = good;
    t[2].erase(key);
    return t.dump();
  };
  auto with = [&](const char* key, Record value) {
    Record t = good;
    t[1][key] = std::move(value);
    return t.dump();
  };
  Record four = good;
  // Erasing index 4 removes the fifth and last row.
  four.erase(4);
  struct Case {
    const char* what;
    std::string text;
    // A fragment that the report's summary must contain; for most keys it includes the quotation
    // marks.
    const char* expected;
  } cases[] = {
      {"not JSON", "[{\"chapter\": 1,", "not valid JSON"},
      {"an object", "{}", "JSON array"},
      {"four rows", four.dump(), "4 chapters"},
      {"no duration", without("duration"), "\"duration\""},
      {"no source", without("source"), "\"source\""},
      {"ground 3", with("ground", 3), "\"ground\""},
      {"boss kind 1.5", with("boss_kind", 1.5), "\"boss_kind\""},
      {"seven phases", with("phase_names", Record::array({"a", "b", "c", "d", "e", "f", "g"})), "phase_names"},
      {"bad colour", with("tint", "#12345"), "\"tint\""},
      {"negative hp", with("boss_hp", -5), "\"boss_hp\""},
      {"duration as text", with("duration", "600"), "\"duration\""},
      // Every number is bounded, so no reader turns a huge one into an integer.
      {"duration 1e10", with("duration", 1e10), "\"duration\""},
      {"duration under a second", with("duration", 0.5), "\"duration\""},
      {"chapter label 1e30", with("chapter", 1e30), "\"chapter\""},
      {"chapter label 2.5", with("chapter", 2.5), "\"chapter\""},
      {"boss hp 1e300", with("boss_hp", 1e300), "\"boss_hp\""},
      {"speed 1e9", with("speed", 1e9), "\"speed\""},
  };
  for (const auto& c : cases) {
    LogCapture logs;
    auto report = ExpeditionChapters::load_text(c.text, "chapters.json");
    EXPECT_FALSE(report.ok) << c.what;
    EXPECT_NE(report.summary().find(c.expected), std::string::npos) << c.what << ": " << report.summary();
    // The first case starts with the shipped table loaded, so a false here means the failed load
    // dropped it.
    EXPECT_FALSE(ExpeditionChapters::loaded()) << c.what;
    // Reading a broken table never crashes and never invents chapter values.
    EXPECT_TRUE(ExpeditionChapters::definition(0).empty()) << c.what;
    EXPECT_EQ(ExpeditionChapters::duration(0), 0.0) << c.what;
  }
}

TEST_F(TablesTest, MissingChapterFileIsReported) {
  LogCapture logs;
  auto report = ExpeditionChapters::load_file("/nonexistent/expedition_chapters.json");
  EXPECT_FALSE(report.ok);
  EXPECT_NE(report.summary().find("missing"), std::string::npos);
  EXPECT_FALSE(ExpeditionChapters::loaded());
}

TEST_F(TablesTest, ShippedHeroTableHasBothHeroesWithTheirClasses) {
  auto report = VornClassRegistry::load_file(data_path(VornClassRegistry::FILE_NAME));
  ASSERT_TRUE(report.ok) << report.summary();
  auto heroes = VornClassRegistry::hero_definitions();
  ASSERT_EQ(heroes.size(), 2u);
  EXPECT_EQ(VornClassRegistry::hero_by_kind(0)["id"], "revorad");
  EXPECT_EQ(VornClassRegistry::hero_by_kind(1)["id"], "rivuvovu");
  for (const auto& hero : heroes) {
    const std::string class_id = hero["class_id"].get<std::string>();
    EXPECT_FALSE(VornClassRegistry::class_definition(class_id).empty()) << class_id;
    EXPECT_EQ(VornClassRegistry::heroes_for_class(class_id).size(), 1u);
  }
  // Hero lookups don't clamp as the chapter ones do: an unknown kind or id gives an empty record.
  EXPECT_TRUE(VornClassRegistry::hero_by_kind(2).empty());
  EXPECT_TRUE(VornClassRegistry::hero_by_id("nobody").empty());
}

TEST_F(TablesTest, RegistryHandsOutCopies) {
  Record hero = VornClassRegistry::hero_by_kind(0);
  hero["name"] = "Changed";
  EXPECT_NE(VornClassRegistry::hero_by_kind(0)["name"], "Changed");
  auto all = VornClassRegistry::hero_definitions();
  // If the list shared the registry's data, kind 1 would no longer be found after this write.
  all[1]["kind"] = 7;
  EXPECT_EQ(VornClassRegistry::hero_by_kind(1)["id"], "rivuvovu");
}

TEST_F(TablesTest, ClassLabelsAndBaseCompatibility) {
  const std::string revorad_class = VornClassRegistry::class_id_for_hero(0);
  EXPECT_EQ(VornClassRegistry::class_label(revorad_class),
            VornClassRegistry::class_definition(revorad_class)["name"].get<std::string>());
  // These labels match the id split at underscores and before an inner capital, with a capital at
  // the start of each word: "frostFen_guard" becomes "Frost", "Fen" and "Guard".
  EXPECT_EQ(VornClassRegistry::class_label("moss_light_keeper"), "Moss Light Keeper");
  EXPECT_EQ(VornClassRegistry::class_label("frostFen_guard"), "Frost Fen Guard");

  const Record revorad = VornClassRegistry::hero_by_kind(0);
  const Record rivuvovu = VornClassRegistry::hero_by_kind(1);
  // A base without class_ids fits heroes of any known class; with the list, the hero's class must
  // be in it. The stray hero is refused even by the open base because its class has no definition,
  // and an empty base is refused too.
  const Record open_base = {{"id", "cloak"}};
  const Record ranger_base = {{"id", "bow"}, {"class_ids", Record::array({revorad_class})}};
  Record stray = revorad;
  stray["class_id"] = "no_such_class";
  struct Case {
    // The members are references. Brace initialisation keeps the Record::object() temporary alive
    // as long as the array; a constructor would not.
    const Record& base;
    const Record& hero;
    bool expected;
  } cases[] = {
      {open_base, revorad, true},   {open_base, rivuvovu, true}, {ranger_base, revorad, true},
      {ranger_base, rivuvovu, false}, {open_base, stray, false}, {Record::object(), revorad, false},
  };
  for (const auto& c : cases) EXPECT_EQ(VornClassRegistry::is_base_compatible(c.base, c.hero), c.expected);
}

TEST_F(TablesTest, UnusableHeroFileGivesAnEmptyRegistry) {
  // The three texts fail in different ways: nothing to parse, valid JSON of the wrong shape, and
  // broken syntax.
  for (const char* text : {"", "[1, 2]", "{not json"}) {
    LogCapture logs;
    auto report = VornClassRegistry::load_text(text, "hero_classes.json");
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(VornClassRegistry::hero_definitions().empty());
    EXPECT_EQ(VornClassRegistry::class_id_for_hero(0), "");
    // Labels still work without a table because they can be built from the id.
    EXPECT_EQ(VornClassRegistry::class_label("spore_caller"), "Spore Caller");
  }
  LogCapture logs;
  VornClassRegistry::load_file("/nonexistent/hero_classes.json");
  EXPECT_TRUE(logs.contains("Missing canonical hero class data"));
  EXPECT_TRUE(VornClassRegistry::hero_definitions().empty());
}
