// The menu builders of the UI kit: numbers, header chips, navigation, icons.
#include <gtest/gtest.h>

#include "platform/ui/box_container.h"
#include "platform/ui/image_rect.h"
#include "presentation/menu_ui_kit.h"
#include "shell/shell_game.h"

namespace vg {
namespace {

TEST(MenuUiKitNumbers, CompactNumbers) {
  struct Case {
    std::int64_t value;
    const char* text;
  } cases[] = {{0, "0"},           {999, "999"},          {1000, "1.0K"},           {1500, "1.5K"},
               {999999, "1000.0K"}, {1000000, "1.0M"},     {2500000, "2.5M"},        {-40, "-40"},
               {9007199254740991, "9007199254.7M"}};
  for (const Case& c : cases) EXPECT_EQ(MenuUiKit::_compact_number(c.value), c.text) << c.value;
}

TEST(MenuUiKitIcons, ItemIconsFallBackToTheLockedSlot) {
  struct Case {
    Record item;
    const char* id;
  } cases[] = {{Record{{"icon_id", "sunstring_bow"}, {"base_id", "reedwind_bow"}}, "sunstring_bow"},
               {Record{{"base_id", "reedwind_bow"}}, "reedwind_bow"},
               {Record{{"icon_id", ""}, {"base_id", ""}}, "locked_slot"},
               {Record{{"icon_id", 7}}, "locked_slot"},
               {Record::object(), "locked_slot"}};
  for (const Case& c : cases) EXPECT_EQ(MenuUiKit::_item_icon_id(c.item), c.id) << dump_record(c.item);
}

TEST(MenuUiKitIcons, UnknownIconAddsNothingToTheButton) {
  auto button = MenuUiKit::_make_menu_button("Go");
  const std::size_t before = button->child_count();
  EXPECT_EQ(MenuUiKit::_attach_button_icon(*button, "no_such_icon"), nullptr);
  EXPECT_EQ(button->child_count(), before);
  EXPECT_FALSE(button->clip_contents());
}

TEST(MenuUiKitFrame, BackdropsAndSectionHelp) {
  UiLayer menu, other;
  menu.set_name("HeroSelectLayer");
  other.set_name("ResultLayer");
  MenuUiKit::_screen_backdrop(other);
  auto* dim = other.find<ColorRect>("ScreenBackdrop");
  ASSERT_NE(dim, nullptr);
  EXPECT_FLOAT_EQ(dim->color().a, 0.84f);
  EXPECT_EQ(dim->pointer_filter(), PointerFilter::Ignore);
  MenuUiKit::_screen_backdrop(menu, 0.2f);
  EXPECT_NE(menu.find<ImageRect>("ScreenBackdrop"), nullptr);  // the camp picture, whatever the opacity
  EXPECT_NE(menu.find<ColorRect>("ScreenVeil"), nullptr);
  for (const char* section : {"Vornglade", "Heroes", "Armory", "Friends", "Co-op", "Co-op Expeditions"})
    EXPECT_FALSE(MenuUiKit::_menu_section_help(section).empty()) << section;
  EXPECT_EQ(MenuUiKit::_menu_section_help("Co-op"), MenuUiKit::_menu_section_help("Co-op Expeditions"));
}

TEST(MenuUiKitHeader, ChipsRefreshOnlyLiveLabels) {
  for (const bool portrait : {false, true}) {
    ShellGame g(portrait ? 720 : 1280, portrait ? 1280 : 720);
    ASSERT_EQ(g.main->is_portrait_phone_layout(), portrait);
    const std::size_t gold_labels = g.tree.group_size(MenuUiKit::GOLD_GROUP);
    // The camp, the heroes, the co-op lobby and the Friends screen each have a header; only landscape headers
    // carry the gear chip.
    EXPECT_EQ(gold_labels, 4u);
    EXPECT_EQ(g.tree.group_size(MenuUiKit::GEAR_GROUP), portrait ? 0u : 4u);
    g.services.profile->add_gold(1500);
    // A screen that was rebuilt: its old chip is gone and must be skipped.
    g.main->hero_select_layer->find<Control>(portrait ? "PortraitTopStatusBar" : "MenuTopStatusBar")->queue_free();
    g.frame();
    g.main->show_menu();
    auto* gold = g.main->menu_layer->find<Label>("GoldLabel");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->text(), "G  1.5K");
    if (!portrait) {
      EXPECT_EQ(g.main->menu_layer->find<Label>("GearLabel")->text(), "GEAR  0");
    }
  }
}

TEST(MenuUiKitNavigation, TheActiveEntryStaysPressedAndStillRuns) {
  ShellGame g;
  Button* camp = g.main->menu_layer->find<Button>("Nav_camp");
  Button* heroes = g.main->menu_layer->find<Button>("Nav_heroes");
  ASSERT_NE(camp, nullptr);
  EXPECT_TRUE(camp->is_pressed());
  EXPECT_FALSE(heroes->is_pressed());
  EXPECT_TRUE(camp->has_mark("phone_text_scaled"));
  // Pressing the active Camp entry returns to the camp (a save and a refresh) and stays pressed.
  g.main->selected_dungeon = 3;  // beyond the new profile's progress
  g.press(camp);
  EXPECT_TRUE(camp->is_pressed());
  EXPECT_EQ(g.main->selected_dungeon, 0);
  EXPECT_TRUE(g.main->menu_layer->visible());
  // Another entry runs its screen; its own button stays released on the camp.
  g.press(heroes);
  EXPECT_FALSE(heroes->is_pressed());
  EXPECT_TRUE(g.main->hero_select_layer->visible());
  EXPECT_TRUE(g.main->hero_select_layer->find<Button>("Nav_heroes")->is_pressed());
  // A help card open over a screen closes with any navigation.
  g.menus().context().show_help("t", "b", nullptr);
  g.press(g.main->hero_select_layer->find<Button>("Nav_camp"));
  EXPECT_TRUE(g.main->menu_layer->visible());
}

}  // namespace
}  // namespace vg
