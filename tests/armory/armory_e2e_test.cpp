// From the camp to the armory and back into a run, the way a player goes:
// gear a run dropped and banked is equipped with the keyboard and worn by the
// hero in the next run; another piece is compared and sold for the gold its
// sell button promised.
#include <gtest/gtest.h>

#include "armory/armory_fixture.h"
#include "run/run_checkpoint_driver.h"
#include "run/vorn_hero.h"
#include "shell/menu_screens.h"

namespace vg {
namespace {

TEST(ArmoryEndToEnd, EquipWhatARunDroppedWearItNextRunAndSellAnotherForThePromisedGold) {
  ArmoryGame g;
  // A run: two pieces of Revorad's gear picked up, banked by the first checkpoint.
  g.main->_start_game(1, 0);
  g.frame();
  VornHero* hero = g.main->heroes.at(0);
  hero->max_health = hero->health = 1e9f;
  std::vector<std::string> dropped;
  for (int i = 0; i < 400 && dropped.size() < 2; ++i) {
    Record item = g.main->item_factory->generate_item_for_source("frostfrog", 1, "normal", "", "revorad");
    if (item.empty() || !VornItemFactory::is_item_compatible_with_hero(item, 0)) continue;
    const Record payload{{"item", item}, {"owner_player_id", 1}, {"pickup_match_id", g.main->checkpoint_driver().match_id}};
    g.main->elapsed = 299.0;
    ASSERT_TRUE(g.main->_on_loot_collected("item", payload, hero));
    dropped.push_back(item["id"].get<std::string>());
  }
  ASSERT_EQ(dropped.size(), 2u);
  g.main->elapsed = 300.0;
  g.main->checkpoint_tick();
  for (const std::string& id : dropped) ASSERT_FALSE(g.profile().find_item(id).empty()) << "not banked";

  // Back at the camp, the armory by the keyboard alone.
  g.main->show_menu();
  g.frame();
  ASSERT_TRUE(g.main->menu_layer->visible());
  auto tab_to = [&](const std::string& name) {
    for (int i = 0; i < 120 && g.focus() != name; ++i) g.key(key::kTab);
    return g.focus() == name;
  };
  ASSERT_TRUE(tab_to("Nav_armory"));
  g.key(key::kReturn);
  ASSERT_TRUE(g.main->armory_layer->visible());
  EXPECT_EQ(g.focus(), "ArmoryItem_" + dropped[0]);
  EXPECT_FALSE(g.armory().comparison_open());

  // Compare the first piece, and equip it from the panel.
  g.key(key::kReturn);
  ASSERT_TRUE(g.armory().comparison_open());
  EXPECT_EQ(g.armory().armory_selected_item_id, dropped[0]);
  g.key(key::kTab);
  ASSERT_EQ(g.focus(), "ArmoryEquipButton");
  g.key(key::kReturn);
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Gear equipped. It will apply on the next expedition.");
  const std::string slot = g.profile().find_item(dropped[0])["slot"];
  EXPECT_EQ(g.profile().equipped_for_hero(0).value(slot, ""), dropped[0]);
  EXPECT_EQ(g.slot(slot)->item_id, dropped[0]);

  // The other piece: its sell button promises a value; two presses sell it for that.
  ArmoryItemButton* other = g.bag(dropped[1]);
  ASSERT_NE(other, nullptr);
  other->grab_focus();
  g.frame();
  g.key(key::kReturn);
  ASSERT_TRUE(g.armory().comparison_open());
  ASSERT_TRUE(g.tab_to("ArmorySellButton"));
  const std::string promised = g.text("ArmorySellButton");
  ASSERT_EQ(promised.rfind("SELL FOR ", 0), 0u) << promised;
  const std::int64_t value = std::stoll(promised.substr(9));
  const std::int64_t gold = g.profile().gold();
  g.key(key::kReturn);
  EXPECT_EQ(g.text("ArmorySellButton"), "CONFIRM SALE \u2022 " + std::to_string(value) + " GOLD");
  g.key(key::kReturn);
  EXPECT_EQ(g.profile().gold(), gold + value);
  EXPECT_TRUE(g.profile().find_item(dropped[1]).empty());

  // The next run: the hero wears it.
  for (int i = 0; i < 2 && g.main->armory_layer->visible(); ++i) g.key(key::kEscape);
  ASSERT_TRUE(g.main->menu_layer->visible());
  g.main->_start_game(1, 0);
  g.frame();
  const VornHero* next = g.main->heroes.at(0);
  const std::string base = g.profile().find_item(dropped[0])["base_id"];
  EXPECT_NE(std::find(next->equipment_visuals.begin(), next->equipment_visuals.end(), base),
            next->equipment_visuals.end());
}

}  // namespace
}  // namespace vg
