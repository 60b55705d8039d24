// The camp's chapter picker follows the profile's progress: locked chapters
// say so, explain the lock when pressed and can never be selected.
#include <gtest/gtest.h>

#include "run/expedition_chapters.h"
#include "shell/camp_screen.h"
#include "shell/hero_details.h"
#include "shell/menu_help.h"
#include "shell/shell_game.h"

namespace vg {
namespace {

TEST(CampChapters, LocksFollowTheProfileProgress) {
  // `unlocked` is the highest open index, counted from 0. Each cleared chapter opens the next:
  // three clears open index 3. Five clears still give 4, the last of the five chapters.
  struct Case {
    const char* what;
    int cleared;  // chapters whose guardian fell
    int unlocked;
  } cases[] = {{"new profile", 0, 0}, {"first guardian down", 1, 1}, {"three down", 3, 3}, {"all down", 5, 4}};
  for (const Case& c : cases) {
    // A new game for each case, so that progress from one row does not leak into the next.
    ShellGame g;
    for (int i = 0; i < c.cleared; ++i) g.services.profile->complete_dungeon(i);
    g.main->show_menu();
    CampScreen* camp = g.menus().camp;
    ASSERT_EQ(camp->camp_chapter_buttons.size(), 5u) << c.what;
    const Record& rows = ExpeditionChapters::rows();
    for (int i = 0; i < 5; ++i) {
      Button* b = camp->camp_chapter_buttons[std::size_t(i)];
      // With one chapter cleared, indexes 0 and 1 are open and 2 to 4 are locked.
      const bool locked = i > c.unlocked;
      const std::string name = string_or(rows[std::size_t(i)], "name", "");
      EXPECT_TRUE(b->visible()) << c.what << " " << i;
      EXPECT_FALSE(b->is_disabled()) << c.what << " " << i;  // locked ones still explain themselves
      const std::string tail = "  \u2022  Locked";
      const std::string& text = b->text();
      // The length is tested first because the sizes are unsigned: for a text shorter than the
      // tail the subtraction would wrap to a huge position and compare would throw.
      EXPECT_EQ(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0, locked)
          << c.what << " " << text;
      EXPECT_NE(b->text().find(name), std::string::npos) << c.what;
      EXPECT_EQ(b->tooltip_text(),
                locked ? std::string("Defeat the previous guardian to unlock.") : string_or(rows[std::size_t(i)], "story", ""))
          << c.what << " " << i;
    }
    // Choosing every chapter in turn: the locked ones are refused and explain why.
    for (int i = 0; i < 5; ++i) {
      // Closes the explanation left by the previous locked chapter; otherwise the open panel would
      // fail the check for an unlocked chapter or pass unearned for the next locked one.
      g.menus().help->close_help();
      const int before = g.main->selected_dungeon;
      camp->camp_chapter_buttons[std::size_t(i)]->pressed.emit();
      if (i <= c.unlocked) {
        EXPECT_EQ(g.main->selected_dungeon, i) << c.what;
        EXPECT_FALSE(g.menus().help->is_open()) << c.what;
        EXPECT_TRUE(camp->camp_chapter_buttons[std::size_t(i)]->get_style("normal")->bg_color == MenuTheme::GOLD)
            << c.what << " the selected chapter is the primary one";
      } else {
        EXPECT_EQ(g.main->selected_dungeon, before) << c.what;
        ASSERT_TRUE(g.menus().help->is_open()) << c.what;
        EXPECT_EQ(g.menus().help->title_label->text(), "Chapter locked");
        // A locked index is at least 1, so there is a previous row. The text names the direct
        // predecessor even when earlier chapters are unbeaten too: on a new profile, pressing
        // index 3 names the boss of index 2.
        const Record& previous = rows[std::size_t(i - 1)];
        EXPECT_EQ(g.menus().help->body_label->text(), "Defeat " + string_or(previous, "boss", "") + " in " +
                                                          string_or(previous, "name", "") + " to unlock this chapter.");
        EXPECT_EQ(g.menus().help->source_control(), camp->camp_chapter_buttons[std::size_t(i)]);
      }
    }
    // Straight calls are refused the same way.
    g.main->_select_dungeon(0);
    // Selecting 0 first gives a known state that the refused call must leave alone. With
    // everything cleared, the index passed here is 5, past the end of the list, and it must be
    // refused as well.
    g.main->_select_dungeon(c.unlocked + 1);
    EXPECT_EQ(g.main->selected_dungeon, 0) << c.what;
  }
}

TEST(CampChapters, SelectionNeverPassesTheUnlockedChapter) {
  ShellGame g;
  g.services.profile->complete_dungeon(0);
  g.services.profile->complete_dungeon(1);
  g.main->_select_dungeon(2);
  ASSERT_EQ(g.main->selected_dungeon, 2);
  // Something else (an online host's chapter) set it beyond the player's progress.
  g.main->selected_dungeon = 4;
  // The field was set directly, past the check in _select_dungeon, so the refresh has to correct
  // it. It falls back to the highest unlocked chapter, 2, and not to the first.
  g.main->_refresh_menu_summary();
  EXPECT_EQ(g.main->selected_dungeon, 2);
  // A profile that went back (another identity's) pulls the selection back on the next refresh.
  ASSERT_TRUE(g.services.profile->transact([](Record& d) {
    d["dungeon_progress"] = Record{{"unlocked", 0}, {"clears", Record::array()}};
    return true;
  }));
  g.main->show_menu();
  EXPECT_EQ(g.main->selected_dungeon, 0);
}

TEST(CampChapters, SummaryTextsAndRecord) {
  // Durations are in seconds and shown as whole minutes, cut off and not rounded: 659.9 is 10.998
  // minutes and reads 10, and 59 seconds read 0.
  struct Case {
    double seconds;
    const char* minutes;
  } cases[] = {{600, "10 MIN"}, {630, "10 MIN"}, {659.9, "10 MIN"}, {660, "11 MIN"}, {59, "0 MIN"}};
  for (const Case& c : cases) {
    const Record row{{"name", "Glade"}, {"duration", c.seconds}, {"story", "Moss."}};
    EXPECT_EQ(CampScreen::chapter_summary(row), std::string("Glade  \u2022  ") + c.minutes + "\nMoss.") << c.seconds;
  }
  // A numeric chapter is shown as a Roman numeral, 3 as III, while a text such as "Prologue" is
  // kept as it is.
  EXPECT_EQ(CampScreen::chapter_button_text(Record{{"chapter", 3}, {"name", "Thicket"}}, false), "III   Thicket");
  EXPECT_EQ(CampScreen::chapter_button_text(Record{{"chapter", "Prologue"}, {"name", "Camp"}}, true),
            "Prologue   Camp  \u2022  Locked");

  ShellGame g;
  ASSERT_TRUE(g.services.profile->transact([](Record& d) {
    d["total_runs"] = 7;
    d["victories"] = 2;
    d["best_level"] = 14;
    return true;
  }));
  // The test shows the menu after each profile edit before it reads a label, so it relies on the
  // refresh made then and not on labels that follow the profile live.
  g.main->show_menu();
  CampScreen* camp = g.menus().camp;
  EXPECT_EQ(camp->menu_profile_label->text(), "7 adventures  \u2022  2 victories");
  // One of each reads in the singular.
  ASSERT_TRUE(g.services.profile->transact([](Record& d) {
    d["total_runs"] = 1;
    d["victories"] = 1;
    return true;
  }));
  g.main->show_menu();
  EXPECT_EQ(camp->menu_profile_label->text(), "1 adventure  \u2022  1 victory");
  ASSERT_TRUE(g.services.profile->transact([](Record& d) {
    d["total_runs"] = 7;
    d["victories"] = 2;
    return true;
  }));
  g.main->show_menu();
  EXPECT_EQ(camp->menu_profile_label->tooltip_text(), "Best level: 14");
  EXPECT_EQ(camp->menu_account_button->text(), "Profile & account");
  // Nothing was selected in this game, so the label describes the first chapter.
  EXPECT_EQ(camp->menu_dungeon_label->text(), CampScreen::chapter_summary(ExpeditionChapters::rows()[0]));
}

TEST(CampReturn, EveryScreenComesBackToTheCamp) {
  ShellGame g;
  // From the heroes, with the details sheet open.
  g.main->_show_hero_selection();
  // The details sheet lies over the hero selection, so show_menu has two things to close here, not
  // one.
  g.main->_show_hero_details(0, nullptr);
  ASSERT_TRUE(g.menus().details->is_open());
  g.main->show_menu();
  EXPECT_FALSE(g.menus().details->is_open());
  EXPECT_FALSE(g.main->hero_select_layer->visible());
  EXPECT_TRUE(g.main->menu_layer->visible());
  // From a run and from its results; the camp is never paused.
  g.main->_on_camp_play_pressed();
  ASSERT_EQ(g.main->game_state, GameState::Playing);
  g.main->show_menu();
  EXPECT_EQ(g.main->game_state, GameState::Menu);
  EXPECT_FALSE(g.tree.paused());
  EXPECT_FALSE(g.main->hud_layer->visible());
  g.main->_on_camp_play_pressed();
  // Ends the second run as a victory, so this return starts from the result screen, whereas the
  // first left in the middle of play.
  g.main->_end_run(true);
  g.main->show_menu();
  EXPECT_EQ(g.main->game_state, GameState::Menu);
  EXPECT_FALSE(g.main->result_layer->visible());
  EXPECT_TRUE(g.main->menu_layer->visible());
  // Focus has to land on the play button again, so that keyboard or gamepad input has a place to
  // start after the result screen is hidden.
  EXPECT_EQ(g.focus(), "CampPlayButton");
  // Already at the camp: nothing visible changes.
  g.main->show_menu();
  EXPECT_TRUE(g.main->menu_layer->visible());
  EXPECT_EQ(g.focus(), "CampPlayButton");
}

}  // namespace
}  // namespace vg
