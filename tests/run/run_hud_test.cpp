// The run HUD: its words for run states, its refresh on the HUD period, the
// ability dock's rebuilds and cooldown sweeps, and what it keeps clear of
// the touch stick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_bar.h"
#include "presentation/run_hud.h"
#include "run/booted_run.h"
#include "run/hero_ability_hooks.h"
#include "run/vorn_hero.h"

using namespace vg;

namespace {

// One active hero in seat 1 at full health. Fields left at their defaults read as LEVEL 1, THREAT
// 1 and GOLD 0 in the tables below.
RunHudState solo_at(double elapsed) {
  RunHudState s;
  s.elapsed = elapsed;
  s.heroes = {{1, true, 100.0, 100.0}};
  return s;
}

}  // namespace

TEST(RunHudTexts, ClockFromTheRunState) {
  struct Case {
    const char* what;
    RunHudState state;
    const char* clock;
  };
  // 540.8 s elapsed of 600 leaves 59.2 s. The clock rounds up, so this reads 01:00 and 00:00 is
  // not shown while part of a second remains.
  RunHudState almost = solo_at(600.0 - 59.2);
  RunHudState over = solo_at(700.0);
  // Once the boss is out the clock counts to 690 s instead of 600: 690 - 600 = 90 s reads 01:30,
  // and 645 s elapsed reads 00:45.
  RunHudState boss_out = solo_at(600.0);
  boss_out.boss_spawned = true;
  RunHudState grace_half = solo_at(645.0);
  grace_half.boss_spawned = true;
  // Online, 600 - 100 = 500 s reads 08:20. The local 10 s would have read 09:50.
  RunHudState online_clock = solo_at(10.0);
  online_clock.online = true;
  online_clock.match_clock = 100.0;  // the service's clock wins over the local one
  // A negative match clock means none has arrived yet, so the text falls back to the local elapsed
  // time: 600 - 10 = 590 s, 09:50.
  RunHudState online_unknown = online_clock;
  online_unknown.match_clock = -1.0;
  // The local clock would leave 690 - 650 = 40 s. The 43 expected shows that boss_remaining is
  // used instead, rounded up from 42.3.
  RunHudState online_boss = solo_at(650.0);
  online_boss.online = true;
  online_boss.boss_spawned = true;
  online_boss.boss_remaining = 42.3;
  // 700 s is past even the boss grace, so 01:00 can only come from post_boss_remaining.
  RunHudState post_boss = solo_at(700.0);
  post_boss.boss_spawned = true;
  post_boss.post_boss = true;
  post_boss.post_boss_remaining = 60.0;
  // NaN fails every ordered comparison and has no defined conversion to an integer, so it needs
  // its own answer, 00:00.
  RunHudState broken = solo_at(std::numeric_limits<double>::quiet_NaN());
  // The clock counts down, so a hugely negative elapsed time means a huge remainder. It is capped
  // at 359999 s, which is 5999 minutes and 59 seconds.
  RunHudState huge = solo_at(-1e300);
  const Case cases[] = {
      {"start", solo_at(0.0), "10:00"},
      {"59.2 s left reads a whole minute", almost, "01:00"},
      {"past the end", over, "00:00"},
      {"the boss arrives: finale grace", boss_out, "01:30"},
      {"half the grace", grace_half, "00:45"},
      {"online match clock", online_clock, "08:20"},
      {"online before the service's clock", online_unknown, "09:50"},
      {"online boss seconds", online_boss, "00:43"},
      {"post-boss loot", post_boss, "01:00"},
      {"no number", broken, "00:00"},
      {"beyond the clock", huge, "5999:59"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunHud::texts(c.state).clock, c.clock) << c.what;
}

TEST(RunHudTexts, LevelCaptionsHealthAndHint) {
  struct Case {
    const char* what;
    RunHudState state;
    RunHudTexts want;
  };
  // Health rounds up as the clock does: 73.2 of 120 reads 74/120, so a hero with a sliver of
  // health left does not read 0.
  RunHudState solo = solo_at(30.0);
  solo.team_level = 4;
  solo.threat = 2;
  solo.gold = 137;
  solo.heroes = {{1, true, 73.2, 120.0}};
  RunHudState duo = solo_at(30.0);
  duo.xp_multiplier = 1.08;
  duo.party_special = true;
  duo.focus = 40.0;
  duo.heroes = {{1, true, 80.0, 100.0}, {2, true, 99.01, 100.0}};
  RunHudState distant = duo;
  distant.xp_multiplier = 0.45;
  RunHudState ready_apart = duo;
  ready_apart.focus = 100.0;
  // Heroes already in contact when the burst is ready have to part first, so the caption and the
  // hint both change from the apart case.
  RunHudState ready_touching = ready_apart;
  ready_touching.heroes_touching = true;
  // The partner stays in the list with health 99.01 and the focus stays at 100. The inactive flag
  // alone must give DEFEATED, grey the burst and drop its hint.
  RunHudState partner_down = ready_apart;
  partner_down.heroes[1].active = false;
  partner_down.xp_multiplier = 1.0;
  // Without the special the burst caption greys out, but the distance hint depends on the link and
  // must stay.
  RunHudState pair_without_special = distant;
  pair_without_special.party_special = false;
  const std::string dot = "  \u2022  ";
  const Case cases[] = {
      {"solo", solo,
       {"", "LEVEL 4" + dot + "THREAT 2" + dot + "GOLD 137", "ESSENCE" + dot + "SOLO 100%",
        "BLOOM BURST" + dot + "CO-OP PAIR ONLY", true, "P1  74/120", ""}},
      {"duo charging", duo,
       {"", "LEVEL 1" + dot + "THREAT 1" + dot + "GOLD 0", "SHARED ESSENCE" + dot + "LINK 108%",
        "BLOOM BURST" + dot + "CHARGING", false, "P1  80/100" + dot + "P2  100/100", ""}},
      {"duo far apart", distant,
       {"", "LEVEL 1" + dot + "THREAT 1" + dot + "GOLD 0", "SHARED ESSENCE" + dot + "DISTANT LINK 45%",
        "BLOOM BURST" + dot + "CHARGING", false, "P1  80/100" + dot + "P2  100/100",
        "ZOVADURIV DISTANT \u2014 ESSENCE YIELD REDUCED"}},
      {"burst ready, apart", ready_apart,
       {"", "LEVEL 1" + dot + "THREAT 1" + dot + "GOLD 0", "SHARED ESSENCE" + dot + "LINK 108%",
        "BLOOM BURST" + dot + "TOUCH TO CAST", false, "P1  80/100" + dot + "P2  100/100",
        "BLOOM BURST READY \u2014 TOUCH TO UNLEASH"}},
      {"burst ready, touching", ready_touching,
       {"", "LEVEL 1" + dot + "THREAT 1" + dot + "GOLD 0", "SHARED ESSENCE" + dot + "LINK 108%",
        "BLOOM BURST" + dot + "SEPARATE + TOUCH", false, "P1  80/100" + dot + "P2  100/100",
        "BLOOM BURST READY \u2014 SEPARATE, THEN TOUCH"}},
      {"partner down falls back to solo words", partner_down,
       {"", "LEVEL 1" + dot + "THREAT 1" + dot + "GOLD 0", "ESSENCE" + dot + "SOLO 100%",
        "BLOOM BURST" + dot + "CO-OP PAIR ONLY", true, "P1  80/100" + dot + "P2  DEFEATED", ""}},
      {"a pair without a special still hears the distance", pair_without_special,
       {"", "LEVEL 1" + dot + "THREAT 1" + dot + "GOLD 0", "SHARED ESSENCE" + dot + "DISTANT LINK 45%",
        "BLOOM BURST" + dot + "CO-OP PAIR ONLY", true, "P1  80/100" + dot + "P2  100/100",
        "ZOVADURIV DISTANT \u2014 ESSENCE YIELD REDUCED"}},
  };
  for (const Case& c : cases) {
    // The clock is not compared here, which is why the first string of each expected value is
    // empty.
    const RunHudTexts t = RunHud::texts(c.state);
    EXPECT_EQ(t.level_line, c.want.level_line) << c.what;
    EXPECT_EQ(t.essence_caption, c.want.essence_caption) << c.what;
    EXPECT_EQ(t.focus_caption, c.want.focus_caption) << c.what;
    EXPECT_EQ(t.focus_greyed, c.want.focus_greyed) << c.what;
    EXPECT_EQ(t.health_line, c.want.health_line) << c.what;
    EXPECT_EQ(t.focus_hint, c.want.focus_hint) << c.what;
  }
}

TEST(RunHudDefinitions, UnknownIdsGetANameFromTheirWords) {
  const Record known = RunHud::ability_definition("thorn_halo");
  EXPECT_FALSE(known.value("description", "").empty());
  const Record unknown = RunHud::ability_definition("glass_moth_swarm");
  EXPECT_EQ(unknown.value("name", ""), "Glass Moth Swarm");
  // The fallback "x" would come back if the key were absent, so this proves the description is
  // present and empty. The fallback 0 below does the same for max.
  EXPECT_EQ(unknown.value("description", "x"), "");
  EXPECT_EQ(unknown.value("max", 0), 1);
}

namespace {

struct HudRun : BootedRun {
  RunHud& hud() { return *main->hud; }
  // A fatal assertion needs a function returning void, and it leaves only this function: the
  // calling test carries on after a failure here.
  void start() {
    main->_on_camp_play_pressed();
    ASSERT_EQ(main->game_state, GameState::Playing);
  }
};

// Cooldowns as an ability controller would report them.
struct FakeCooldowns : HeroAbilityHooks {
  std::map<std::string, double> share;
  double cooldown_fraction(const std::string& id) const override {
    // Looked up with find because the method is const and operator[] would insert. An id without
    // an entry reports 0.
    const auto it = share.find(id);
    return it == share.end() ? 0.0 : it->second;
  }
};

}  // namespace

TEST_F(HudRun, TheHudShowsTheRunAndRefreshesOnItsPeriod) {
  start();
  EXPECT_EQ(hud().time_label->text(), "10:00");
  EXPECT_EQ(hud().level_label->text(), "LEVEL 1  \u2022  THREAT 1  \u2022  GOLD 0");
  EXPECT_EQ(hud().essence_caption->text(), "ESSENCE  \u2022  SOLO 100%");
  EXPECT_EQ(hud().health_label->text(), "P1  100/100");
  EXPECT_TRUE(hud().top_panel->is_visible_in_tree());
  EXPECT_TRUE(hud().settings_button->is_visible_in_tree());

  // Between two refreshes a change waits for the next one.
  h.frame();
  main->run_gold_collected = 25;
  main->team_essence = 4;
  // One frame of 1/60 s is shorter than the 0.1 s period, so the label must still hold the old
  // gold.
  h.frame();
  EXPECT_EQ(hud().level_label->text(), "LEVEL 1  \u2022  THREAT 1  \u2022  GOLD 0");
  // 0.1 s makes six frames, enough for the refresh timer to run out once.
  h.frames_for(0.1);
  EXPECT_EQ(hud().level_label->text(), "LEVEL 1  \u2022  THREAT 1  \u2022  GOLD 25");
  EXPECT_DOUBLE_EQ(hud().essence_bar->value(), 4.0);
  EXPECT_DOUBLE_EQ(hud().essence_bar->max(), 10.0);

  // The threat follows the director's phases of the local clock.
  main->elapsed = 599.0;
  // Called directly, this skips the refresh timer and runs no tick, so elapsed is still exactly
  // 599 and one second is left.
  main->_update_hud();
  EXPECT_EQ(hud().level_label->text(), "LEVEL 1  \u2022  THREAT 8  \u2022  GOLD 25");
  EXPECT_EQ(hud().time_label->text(), "00:01");
}

TEST_F(HudRun, TheDockRebuildsOnlyWhenTheBuildChangesAndShowsCooldowns) {
  start();
  VornHero* hero = main->heroes.front();
  FakeCooldowns cooldowns;
  // The hero keeps a plain pointer to this local object, so it is cleared at the end of the test,
  // before the object goes out of scope.
  hero->ability_hooks = &cooldowns;
  ASSERT_TRUE(main->_apply_upgrade_or_fusion(hero, "thorn_halo"));
  main->_update_hud();
  auto* badge = hud().ability_rows->find<Control>("Badge_thorn_halo");
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(hud().ability_dock->is_visible_in_tree());
  auto* level = badge->find<Label>("Level");
  EXPECT_EQ(level->text(), "1");

  // No change in levels: the same badge stays, only its sweep follows the timer.
  cooldowns.share["thorn_halo"] = 0.4;
  main->_update_hud();
  // Comparing the pointers shows that the badge was kept, where a rebuilt one would only look the
  // same.
  EXPECT_EQ(hud().ability_rows->find<Control>("Badge_thorn_halo"), badge);
  const std::string signature = hud().dock_signature();

  // A rank more changes the signature and the chip.
  ASSERT_TRUE(main->_apply_upgrade_or_fusion(hero, "thorn_halo"));
  main->_update_hud();
  EXPECT_NE(hud().dock_signature(), signature);
  // Looked up again because the rebuild replaces the badges, and the earlier pointer must not be
  // used after it.
  auto* rebuilt = hud().ability_rows->find<Control>("Badge_thorn_halo");
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->find<Label>("Level")->text(), "2");
  hero->ability_hooks = nullptr;
}

TEST_F(HudRun, TouchMustNotStartOverTheHudsControls) {
  start();
  h.frame();
  const auto rects = main->touch_blocked_rects;
  // A control counts as blocked only if a rectangle equals its global one exactly; mere overlap is
  // not enough.
  auto contains = [&](const Control* c) {
    for (const Rect2& r : rects)
      if (r == c->global_rect()) return true;
    return false;
  };
  EXPECT_TRUE(contains(hud().top_panel));
  EXPECT_TRUE(contains(hud().settings_button));
  EXPECT_FALSE(contains(hud().ability_dock));  // empty dock: hidden
  // The options button opens the settings.
  hud().settings_button->pressed.emit();
  EXPECT_TRUE(main->layer_shows(main->settings_layer));
}

TEST(RunHudPortrait, ThePortraitHudStacksItsLinesUnderTheDock) {
  RunHarness h(720, 1280);
  h.boot();
  h.frame();
  RunHud& hud = *h.main->hud;
  // The layout follows the window's shape: this harness is 720 wide and 1280 high.
  EXPECT_TRUE(hud.portrait());
  EXPECT_EQ(hud.top_panel->name(), "PortraitGameplayTopPanel");
  EXPECT_EQ(hud.ability_dock->name(), "PortraitAbilityDock");
  EXPECT_EQ(hud.essence_caption->text(), "ESSENCE");
  // The portrait button has no caption, so its tooltip carries the words.
  EXPECT_EQ(hud.settings_button->text(), "");
  EXPECT_EQ(hud.settings_button->tooltip_text(), "Settings, account and performance");
  h.main->_on_camp_play_pressed();
  h.frames_for(0.2);
  // No boss has spawned, so the text is set by hand to give the line a height for the stacking
  // check.
  hud.boss_label->set_text("BOSS \u2014 THE THORN MOTHER");
  h.main->_show_loot_toast("A LONG TOAST LINE THAT HAS TO WRAP ON A PHONE SCREEN", RunController::GOLD);
  h.frame();
  // Boss line, hint, toast: top to bottom, below the top panel, none over another.
  const Rect2 panel = hud.top_panel->global_rect();
  const Rect2 boss = hud.boss_label->global_rect();
  const Rect2 toast = hud.loot_toast->global_rect();
  // Touching edges are allowed; only an overlap fails.
  EXPECT_GE(boss.top(), panel.bottom());
  EXPECT_GE(toast.top(), boss.bottom());
}
