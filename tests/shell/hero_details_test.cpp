// The hero details sheet reads its stats from a temporary hero set up with
// the real rules, before and after the gear the hero wears.
#include <gtest/gtest.h>

#include "platform/ui/box_container.h"
#include "shell/hero_collection.h"
#include "shell/hero_details.h"
#include "shell/shell_game.h"

namespace vg {
namespace {

// Checks the sheet in three layers: how a number is written, which stats a hero gets with and
// without gear, and what the open sheet shows and where focus goes when it closes. item() makes
// the gear, which the snapshot test passes in directly and the sheet test puts into the profile.
// stat() finds a row by id and returns null when there is none; its pointer leads into the
// snapshot passed in, so that snapshot has to outlive it.
const Record* stat(const Record& snapshot, const std::string& id) {
  for (const Record& row : snapshot["stats"])
    if (string_or(row, "id", "") == id) return &row;
  return nullptr;
}

// Builds gear whose only affix raises max_health, so a change in another stat can't come from it.
// The id tells single items apart and the base decides whether a hero can wear it, which the
// snapshot cases use separately.
Record item(const char* id, const char* base, double health) {
  return Record{{"id", id}, {"base_id", base}, {"affixes", Record::array({Record{{"id", "max_health"}, {"value", health}}})}};
}

// Percentages are stored as fractions, so 0.05 becomes "5 %" and 0.125 becomes "12.5 %". Trailing
// zeros go, and -0.001 rounds to "0" without a minus sign.
TEST(HeroDetailsValue, FormatsNumbersWithTheirUnits) {
  struct Case {
    double value;
    const char* unit;
    const char* text;
  } cases[] = {{0.05, "%", "5 %"},       {0.78, "s", "0.78 s"}, {225, "px/s", "225 px/s"}, {1.5, "", "1.5"},
               {1.75, "x", "1.75 x"},    {100, "", "100"},      {0.125, "%", "12.5 %"},    {0, "%", "0 %"},
               {1.02, "s", "1.02 s"},    {340, "", "340"},      {28, "", "28"},           {-0.001, "", "0"}};
  for (const Case& c : cases) EXPECT_EQ(HeroDetails::_value(c.value, c.unit), c.text) << c.value << " " << c.unit;
}

TEST(HeroDetailsSnapshot, StartingStatsWithAndWithoutGear) {
  RunHarness h;  // loads the tables
  const auto& rows = RunController::HERO_DATA();
  struct Case {
    const char* what;
    int kind;
    Record items;
    // Counts the items handed in, not those that take effect: gear the hero cannot wear still
    // counts 1 while health stays at 100, and the same item twice counts 2 while health rises to
    // 110, not 120.
    std::int64_t count;
    std::vector<std::pair<const char*, std::pair<double, double>>> expect;  // id -> base, equipped
    const char* signature;
  } cases[] = {
      {"bow hero, no gear", 0, Record::array(), 0,
       {{"max_health", {100, 100}}, {"damage", {18, 18}}, {"attack_cooldown", {0.78, 0.78}},
        {"attack_range", {390, 390}}, {"speed", {225, 225}}, {"crit_chance", {0.05, 0.05}},
        {"crit_multiplier", {1.75, 1.75}}, {"pickup_radius", {85, 85}}},
       "Signature Shot"},
      {"spore hero, no gear", 1, Record::array(), 0,
       {{"damage", {24, 24}}, {"attack_cooldown", {1.02, 1.02}}, {"attack_range", {440, 440}}}, "Spore Bloom"},
      {"bow hero, +10 health", 0, Record::array({item("cap", "trailwatch_cap", 10)}), 1,
       {{"max_health", {100, 110}}, {"damage", {18, 18}}}, "Signature Shot"},
      {"bow hero, gear it cannot wear", 0, Record::array({item("focus", "dewdrop_focus", 10)}), 1,
       {{"max_health", {100, 100}}}, "Signature Shot"},
      {"the same item twice counts once", 0,
       Record::array({item("cap", "trailwatch_cap", 10), item("cap", "trailwatch_cap", 10)}), 2,
       {{"max_health", {100, 110}}}, "Signature Shot"},
  };
  for (const auto& c : cases) {
    const Record snap = HeroDetails::hero_snapshot(c.kind, rows[std::size_t(c.kind)], c.items);
    // The snapshot must have a row for each known stat, even though a case lists only the ones it
    // cares about.
    EXPECT_EQ(snap["stats"].size(), HeroDetails::STATS().size()) << c.what;
    // The fallback of -1 is a value no case expects, so a missing field fails here instead of
    // passing for a count of 0. The stat rows below use it the same way.
    EXPECT_EQ(int_or(snap, "equipment_count", -1), c.count) << c.what;
    EXPECT_EQ(string_or(snap, "signature_name", ""), c.signature) << c.what;
    EXPECT_EQ(int_or(snap, "signature_rank", 0), 1) << c.what;
    EXPECT_DOUBLE_EQ(number_or(snap, "windup", 0), 0.6) << c.what;
    for (const auto& [id, values] : c.expect) {
      const Record* row = stat(snap, id);
      // The row is read through the pointer right after this, so a missing stat has to end the
      // test here.
      ASSERT_NE(row, nullptr) << c.what << " " << id;
      EXPECT_NEAR(number_or(*row, "base", -1), values.first, 1e-4) << c.what << " " << id;
      EXPECT_NEAR(number_or(*row, "equipped", -1), values.second, 1e-4) << c.what << " " << id;
    }
  }
  const Record snap = HeroDetails::hero_snapshot(1, rows[1], Record::array());
  EXPECT_EQ(string_or(snap, "role", ""), "Sporecaller \u00b7 Spore Caster");
  EXPECT_TRUE(bool_or(snap, "spore_bloom", false));
  // Asserted before the entry is read as a string, because the next line needs it to exist.
  ASSERT_TRUE(snap["ability_previews"].contains("basic_shot"));
  EXPECT_EQ(snap["ability_previews"]["basic_shot"].get<std::string>().rfind("Rank upgrade: ", 0), 0u);
}

TEST(HeroDetailsSheet, ShowsRowsBeforeAndAfterGear) {
  ShellGame g;
  auto* sheet = g.menus().details;
  // Looks the label up again on each call, so the checks after the sheet is refilled do not hold
  // on to a label from before. The name is put together from the stat, as in "Stat_damage".
  auto value = [&](const char* field) { return sheet->find<Label>(std::string("Stat_") + field); };

  g.main->_show_hero_details(0, nullptr);
  ASSERT_TRUE(sheet->is_open());
  EXPECT_EQ(g.focus(), "CloseHeroDetails");
  EXPECT_EQ(sheet->title->text(), "Revorad");
  EXPECT_EQ(sheet->find<Label>("StatsIntro")->text(), "No gear equipped. Run upgrades are not included.");
  const std::pair<const char*, const char*> plain[] = {
      {"max_health", "100"},      {"damage", "18"},         {"attack_cooldown", "0.78 s"}, {"attack_range", "390"},
      {"speed", "225"},      {"crit_chance", "5 %"},   {"crit_multiplier", "1.75 x"}, {"pickup_radius", "85"}};
  // The game's own numbers, never screen units.
  for (const char* field : {"attack_range", "speed", "pickup_radius"})
    EXPECT_EQ(value(field)->text().find("px"), std::string::npos) << field;
  for (const auto& [field, text] : plain) {
    ASSERT_NE(value(field), nullptr) << field;
    EXPECT_EQ(value(field)->text(), text) << field;
    EXPECT_FALSE(value(field)->has_mark("changed")) << field;
  }
  EXPECT_EQ(sheet->find<Label>("SignatureText")->text().rfind("Signature Shot \u00b7 rank 1\n", 0), 0u);
  // Searched for inside the text, because the co-op paragraph may say more than this one sentence.
  EXPECT_NE(sheet->find<Label>("CoopText")->text().find("Damage: 28 + 1.8 per team level \u00b7 radius 340."),
            std::string::npos);
  EXPECT_NE(sheet->find<Label>("HeroAbility_basic_shot"), nullptr);

  // Now with one item of +10 health: only that row changes, and is marked.
  ASSERT_TRUE(g.services.profile->add_item(item("cap-1", "trailwatch_cap", 10)));
  // The item is added to the profile first and then referred to by its id. The outer key "0" is
  // the hero kind, so hero 1 gets no gear from this.
  ASSERT_TRUE(g.services.profile->transact([](Record& d) {
    d["equipped"]["0"]["head"] = "cap-1";
    return true;
  }));
  // Makes sure the profile itself resolves the reference to one worn item, so that a wrong number
  // further down points to the sheet.
  ASSERT_EQ(g.services.profile->equipped_items_for_hero(0).size(), 1u);
  g.main->_show_hero_details(1, nullptr);  // another hero first: the sheet holds only the latest
  g.main->_show_hero_details(0, nullptr);
  EXPECT_EQ(sheet->title->text(), "Revorad");
  EXPECT_EQ(sheet->find<Label>("StatsIntro")->text(),
            "Base \u2192 with your 1 equipped items. Run upgrades are not included.");
  EXPECT_EQ(value("max_health")->text(), "100 \u2192 110");
  EXPECT_TRUE(value("max_health")->has_mark("changed"));
  // With gear on, unchanged rows show both numbers too, so only the mark tells a changed row from
  // the others.
  EXPECT_EQ(value("damage")->text(), "18 \u2192 18");
  EXPECT_FALSE(value("damage")->has_mark("changed"));
  EXPECT_EQ(sheet->scroll->scroll(), 0.0f);
  // The sheet has been filled three times by now, for heroes 0, 1 and 0. If old entries were left
  // behind, more than one signature text would be counted.
  int signature_entries = 0;
  for (Control* c : sheet->content->child_controls(false)) signature_entries += c->name() == "SignatureText";
  EXPECT_EQ(signature_entries, 1);
}

TEST(HeroDetailsSheet, ClosingReturnsFocusToTheCardThatOpenedIt) {
  ShellGame g;
  g.main->_show_hero_selection();
  Button* card = g.menus().heroes->card(0);
  ASSERT_EQ(g.focus(), "HeroPortrait_0");
  struct Case {
    const char* how;
    std::function<void()> close;
  } cases[] = {{"close button", [&] { g.press(g.menus().details->close_button); }},
               {"backdrop", [&] { g.menus().details->dismiss_button->pressed.emit(); }},
               {"back action", [&] { g.key(key::kEscape); }}};
  // The three ways of closing share one game, and each round needs the card still selected from
  // the round before; otherwise a single press would select it and not open the sheet. That is why
  // the pressed state is checked at the end of each round.
  for (const auto& c : cases) {
    g.press(card);  // the selected card: the second press opens the sheet
    ASSERT_TRUE(g.menus().details->is_open()) << c.how;
    c.close();
    EXPECT_FALSE(g.menus().details->is_open()) << c.how;
    EXPECT_EQ(g.focus(), "HeroPortrait_0") << c.how;
    EXPECT_TRUE(card->is_pressed()) << c.how;
    EXPECT_TRUE(g.main->hero_select_layer->visible()) << c.how;
  }
}

}  // namespace
}  // namespace vg
