// Hero selection: the stored hero comes back at start-up, a first press
// selects and stores, a second press opens the details, and a refused save
// leaves the old selection everywhere.
#include <gtest/gtest.h>

#include "game/game_screens.h"
#include "run/vorn_hero.h"
#include "shell/camp_screen.h"
#include "shell/hero_collection.h"
#include "shell/hero_details.h"
#include "shell/shell_game.h"

namespace vg {
namespace {

// Follows the selected hero through the places that have to agree on it: the run's hero kind, the
// profile in memory and on disk, the pressed card and the name in the camp. The tests set the
// stored hero or press a card and then compare these places. pressed_cards() counts the pressed
// cards, skipping null entries, so that a second card left pressed is noticed.
int pressed_cards(const HeroCollection& heroes) {
  int n = 0;
  for (Button* card : heroes.hero_select_buttons) n += card && card->is_pressed() ? 1 : 0;
  return n;
}

// A stored number outside the two heroes goes to the nearest valid one: 7 becomes 1 and -3 becomes
// 0.
TEST(HeroSelection, StoredHeroIsSelectedAtStartUp) {
  struct Case {
    std::int64_t stored;
    int kind;
  } cases[] = {{0, 0}, {1, 1}, {7, 1}, {-3, 0}};
  for (const Case& c : cases) {
    RunHarness h;
    // Written before boot(), since the stored hero is picked up at start-up.
    ASSERT_TRUE(h.services.profile->transact([&](Record& d) {
      d["selected_hero"] = c.stored;
      return true;
    }));
    h.boot();
    h.frame();
    EXPECT_EQ(h.main->selected_hero_kind, c.kind) << c.stored;
    HeroCollection* heroes = h.screens->menus->heroes;
    EXPECT_TRUE(heroes->card(c.kind)->is_pressed()) << c.stored;
    EXPECT_EQ(pressed_cards(*heroes), 1) << c.stored;
    EXPECT_EQ(h.screens->menus->camp->menu_hero_name_label->text(), c.kind == 0 ? "Revorad" : "Rivuvovu");
  }
}

TEST(HeroSelection, CardsAreGroupedByClass) {
  ShellGame g;
  HeroCollection* heroes = g.menus().heroes;
  ASSERT_EQ(heroes->hero_select_buttons.size(), 2u);
  for (const char* id : {"ranger", "sporecaller"}) {
    EXPECT_NE(g.find<Label>(std::string("HeroClass_") + id), nullptr) << id;
    EXPECT_NE(g.find<Button>(std::string("HeroClassHelp_") + id), nullptr) << id;
  }
  // The card's index is the hero kind, so card 0 has to sit in the ranger group and card 1 in the
  // sporecaller group.
  EXPECT_TRUE(g.find<Control>("HeroClassCards_ranger")->is_ancestor_of(heroes->card(0)));
  EXPECT_TRUE(g.find<Control>("HeroClassCards_sporecaller")->is_ancestor_of(heroes->card(1)));
  EXPECT_EQ(heroes->card(1)->tooltip_text(),
            "Rivuvovu \u00b7 Sporecaller\nSelect this hero. Activate the selected portrait again for abilities, class "
            "gear and stats.");
}

TEST(HeroSelection, FirstPressSelectsAndStoresSecondOpensTheSheet) {
  ShellGame g;
  g.main->_show_hero_selection();
  HeroCollection* heroes = g.menus().heroes;
  Button* card = heroes->card(1);
  g.press(card);
  EXPECT_EQ(g.main->selected_hero_kind, 1);
  EXPECT_EQ(g.services.profile->selected_hero(), 1);
  // Saved on disk, not only in memory.
  ProfileStore reread(g.clock, g.dir);
  reread.load();
  EXPECT_EQ(reread.selected_hero(), 1);
  EXPECT_EQ(pressed_cards(*heroes), 1);
  EXPECT_TRUE(card->is_pressed());
  EXPECT_FALSE(g.menus().details->is_open());

  g.press(card);
  ASSERT_TRUE(g.menus().details->is_open());
  EXPECT_TRUE(card->is_pressed());  // the second press leaves it selected
  // The sheet remembers the card that opened it, and closing it below gives focus back to that
  // card.
  EXPECT_EQ(g.menus().details->source_control(), card);
  EXPECT_EQ(string_or(g.menus().details->snapshot(), "name", ""), "Rivuvovu");
  g.menus().details->close_details();
  EXPECT_EQ(g.focus(), "HeroPortrait_1");
}

TEST(HeroSelection, RefusedSaveKeepsTheOldSelection) {
  ShellGame g;
  g.main->_show_hero_selection();
  HeroCollection* heroes = g.menus().heroes;
  ASSERT_EQ(g.main->selected_hero_kind, 0);
  // Returning true makes the save fail at the step that writes the temporary file; the other steps
  // are left alone.
  g.services.profile->set_fault_hook([](AtomicStep step) { return step == AtomicStep::WriteTemp; });
  g.press(heroes->card(1));
  EXPECT_EQ(g.main->selected_hero_kind, 0);
  EXPECT_EQ(g.services.profile->selected_hero(), 0);
  // The raw data is read as well as the accessor, because the accessor alone might hide a wrong
  // number left in the record.
  EXPECT_EQ(int_or(g.services.profile->data(), "selected_hero", -1), 0);
  EXPECT_TRUE(heroes->card(0)->is_pressed());
  EXPECT_FALSE(heroes->card(1)->is_pressed());
  EXPECT_EQ(g.menus().camp->menu_hero_name_label->text(), "Revorad");
  // A run still starts with the hero that is stored.
  g.main->_on_camp_play_pressed();
  ASSERT_FALSE(g.main->heroes.empty());
  EXPECT_EQ(g.main->heroes.front()->hero_kind, 0);

  // Once saving works again the same press goes through.
  g.main->show_menu();
  g.main->_show_hero_selection();
  // An empty hook takes the fault away, so the press below can be saved.
  g.services.profile->set_fault_hook({});
  g.press(heroes->card(1));
  EXPECT_EQ(g.main->selected_hero_kind, 1);
  EXPECT_EQ(g.services.profile->selected_hero(), 1);
}

}  // namespace
}  // namespace vg
