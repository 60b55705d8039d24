// The debug sandbox from the camp: the setup screen, a run with the AI
// companion, the debug controls and their grants, and a profile that the
// whole sandbox run leaves as it was.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "game/game_screens.h"
#include "common/layout_check.h"

#include "abilities/ability_catalog.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/bus_mixer.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/option_list.h"
#include "platform/ui/slider.h"
#include "presentation/audio_director.h"
#include "run/debug_companion.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "shell/debug_sandbox.h"
#include "shell/settings_screen.h"
#include "shell/settings_screen_flow.h"
#include "shell/tutorial_flow.h"
#include "shell/tutorial_overlay.h"
#include "shell/tutorial_practice_field.h"
#include "shell_game.h"

namespace vg {
namespace {

// Plays the sandbox through ShellGame: keys, button presses and frames go in, and the run, the
// overlay and the profile are read back. sandbox() reaches the DebugSandbox under test, and
// start_sandbox() takes a game from the camp into a running sandbox, so the camp has to be showing
// when it is called. The grants are also called directly, which lets a test pass ids that no
// button offers. Each test builds its own ShellGame, so no run or profile state carries over
// between tests.
DebugSandbox& sandbox(ShellGame& g) { return *g.screens->debug_sandbox; }

// From the camp's sandbox button, with the default starter.
void start_sandbox(ShellGame& g) {
  // A failed ASSERT returns from this helper only and the calling test goes on, so callers assert
  // again what they depend on, such as the two heroes or the controls button.
  ASSERT_TRUE(g.tab_to("CampDebugButton"));
  g.key(key::kReturn);
  ASSERT_TRUE(sandbox(g).setup_open());
  EXPECT_EQ(g.focus(), "DebugStarterAbility");
  g.press(sandbox(g).start_button);
  g.frame();
  ASSERT_EQ(g.main->game_state, GameState::Playing);
  ASSERT_TRUE(g.main->debug_mode);
}

// The first entry is basic_shot for both heroes, shown under a name that depends on the class. The
// entries after it come from the catalog and are held to the class of the hero.
TEST(SandboxSetup, StarterListFollowsTheHeroClass) {
  ShellGame g;
  for (int kind : {0, 1}) {
    const auto entries = DebugSandbox::starter_entries(kind);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].first, kind == 1 ? "Spore Bloom \u00b7 default" : "Signature Shot \u00b7 default");
    EXPECT_EQ(entries[0].second, "basic_shot");
    const std::string class_id = VornClassRegistry::class_id_for_hero(kind);
    // Starts at 1 because entry 0 is the default checked above; basic_shot must not turn up a
    // second time further down.
    for (std::size_t i = 1; i < entries.size(); ++i) {
      EXPECT_TRUE(AbilityCatalog::is_active(entries[i].second)) << entries[i].second;
      EXPECT_NE(entries[i].second, "basic_shot");
      EXPECT_TRUE(AbilityCatalog::allowed_for_class(entries[i].second, class_id)) << entries[i].second;
      const Record& row = AbilityCatalog::definition(entries[i].second);
      std::string rarity = string_or(row, "rarity", "");
      // The list shows the rarity with a capital, so the expected label is built the same way: a
      // stored "rare" would have to read "Rare".
      rarity[0] = static_cast<char>(std::toupper(rarity[0]));
      EXPECT_EQ(entries[i].first, string_or(row, "name", "") + " \u00b7 " + rarity);
    }
  }
  // The hero kind is set before the setup screen opens, because the labels and the starter list
  // checked below have to match that hero.
  g.main->selected_hero_kind = 1;
  g.main->_open_debug_setup();
  // Only the first eight characters, the length of the name, are compared, since the label also
  // carries the companion's name.
  EXPECT_EQ(sandbox(g).setup_hero_label->text().substr(0, 8), "Rivuvovu");
  EXPECT_NE(sandbox(g).setup_hero_label->text().find("AI companion: Revorad"), std::string::npos);
  EXPECT_EQ(sandbox(g).starter_select->item(0).text, "Spore Bloom \u00b7 default");
}

// An ordinary run and a sandbox run follow each other in the same game, so the controls are seen
// to be refused first and offered afterwards.
TEST(SandboxRun, ACompanionFollowsTheControlsPauseAndOnlySandboxRunsShowThem) {
  ShellGame g;
  // An ordinary run: no "DEBUG", and the controls refuse to open.
  g.main->_on_camp_play_pressed();
  g.main->_open_debug_controls();
  // The refused call must not even create the layer, so a null pointer is expected here rather
  // than a hidden layer.
  EXPECT_EQ(g.main->debug_controls_layer, nullptr);
  g.main->_end_run(false);
  // Ending the run leads to the results, and start_sandbox() has to find the camp's button by Tab,
  // so the menu is brought back first.
  g.main->show_menu();

  start_sandbox(g);
  ASSERT_EQ(g.main->heroes.size(), 2u);
  VornHero* companion = g.main->heroes[1];
  EXPECT_TRUE(companion->debug_ai_controlled);
  ASSERT_EQ(g.tree.group_size("debug_runtime"), 1u);
  EXPECT_NE(g.main->find_child("DebugCompanionAI", false), nullptr);
  EXPECT_EQ(g.main->selected_dungeon, 0);
  // The AI gets half a second of play to pick a direction; a length above zero is enough, as the
  // direction itself depends on where the enemies stand.
  g.frames_for(0.5);
  EXPECT_GT(companion->debug_ai_movement.length(), 0.0f) << "enemies stand around the party";

  DebugSandbox& s = sandbox(g);
  ASSERT_NE(s.controls_button, nullptr);
  EXPECT_TRUE(s.controls_button->visible());
  g.press(s.controls_button);
  ASSERT_TRUE(s.controls_open());
  EXPECT_TRUE(g.tree.paused());
  EXPECT_EQ(s.status_label->text(), DebugSandbox::PAUSED_STATUS);
  // The list follows the order of the heroes, so index 1 is the companion. The level-up step below
  // relies on that when it selects entry 1.
  ASSERT_EQ(s.target_select->item_count(), 2);
  EXPECT_EQ(s.target_select->item(0).text, "P1 \u00b7 " + g.main->heroes[0]->hero_name);
  EXPECT_EQ(s.target_select->item(1).text, "P2 \u00b7 " + companion->hero_name + " \u00b7 AI");
  // The run clock is noted while the game is paused. After a second of frames it must be exactly
  // equal, not just close, and it may grow again only once the overlay is closed.
  const double clock = g.main->elapsed;
  g.frames_for(1.0);
  EXPECT_EQ(g.main->elapsed, clock);
  g.key(key::kEscape);
  EXPECT_FALSE(s.controls_open());
  EXPECT_FALSE(g.tree.paused());
  g.frames_for(0.5);
  EXPECT_GT(g.main->elapsed, clock);

  // Heal: a fallen hero stands again at full health.
  g.press(s.controls_button);
  // Ten times the full health in one blow makes sure the hero falls. The call is made directly, so
  // it works although the tree is paused.
  companion->take_damage(companion->max_health * 10.0f);
  ASSERT_FALSE(companion->active);
  g.press(g.find<Button>("DebugHealParty"));
  EXPECT_TRUE(companion->active);
  EXPECT_EQ(companion->health, companion->max_health);
  EXPECT_EQ(s.status_label->text(), DebugSandbox::HEALED_STATUS);
  EXPECT_TRUE(s.controls_open());

  // Level up the AI hero: only it chooses, then play goes on.
  s.target_select->set_selected(1);
  const int level = g.main->team_level;
  g.press(s.level_up_button);
  EXPECT_EQ(g.main->game_state, GameState::LevelUp);
  EXPECT_EQ(g.main->team_level, level + 1);
  EXPECT_EQ(g.main->team_essence, 0.0);
  // The party has two heroes, but the queue may hold just the one picked in the target list. An
  // entry for the first hero would leave a choice open after the companion's, and play would not
  // resume below.
  ASSERT_EQ(g.main->upgrade_queue.size(), 1u);
  EXPECT_EQ(g.main->upgrade_queue[0], companion);
  EXPECT_FALSE(s.controls_open());
  ASSERT_FALSE(g.main->current_upgrade_choices.empty());
  // Read before the choice, because the check afterwards is for exactly one more. Taking the first
  // offered upgrade will do, as the test doesn't depend on which one it is.
  const int chosen = companion->upgrades_chosen;
  ASSERT_TRUE(g.main->_choose_upgrade(string_or(g.main->current_upgrade_choices[0], "id", "")));
  EXPECT_EQ(companion->upgrades_chosen, chosen + 1);
  EXPECT_EQ(g.main->game_state, GameState::Playing);
  EXPECT_FALSE(g.tree.paused());
}

// Returns the id of the first union in the catalog whose permission for the class equals allowed;
// passing false therefore finds one the class may not have. A component narrows the search to
// unions that require it. The result is empty when nothing fits, and callers have to check for
// that.
std::string fusion_for(const std::string& class_id, bool allowed, const std::string& component = "") {
  for (const Record& row : AbilityCatalog::FUSIONS()) {
    const std::string id = string_or(row, "id", "");
    if (AbilityCatalog::allowed_for_class(id, class_id) != allowed) continue;
    if (!component.empty()) {
      const auto& parts = AbilityCatalog::fusion_requirements(id);
      // A union is passed over when none of its requirements is the wanted component; the rank
      // that the requirement asks for plays no part.
      if (std::none_of(parts.begin(), parts.end(), [&](const FusionRequirement& r) { return r.id == component; }))
        continue;
    }
    return id;
  }
  return "";
}

// The DEBUG button sits clear of OPTIONS, keeps the touch stick off itself,
// and its controls work from the keyboard alone, focus staying on them.
TEST(SandboxRun, TheDebugButtonAndItsControlsAreWithinReachOfEveryInput) {
  ShellGame g;
  start_sandbox(g);
  Button* debug = sandbox(g).controls_button;
  ASSERT_NE(debug, nullptr);
  ASSERT_TRUE(debug->is_visible_in_tree());
  // The layout is brought up to date before positions are compared, so that the rectangles belong
  // to the screen as it now stands.
  g.ui()->layout();
  EXPECT_EQ(test::layout_report(*g.ui()), "");
  auto* options = g.find<Button>("IngameSettingsButton");
  ASSERT_NE(options, nullptr);
  EXPECT_FALSE(debug->global_rect().intersects(options->global_rect()));
  g.frame();
  bool blocked = false;
  // One single blocked rectangle has to enclose the whole button. Two that each cover half of it
  // would not count, and neither would a mere overlap.
  for (const Rect2& r : g.main->touch_blocked_rects) blocked = blocked || r.encloses(debug->global_rect());
  EXPECT_TRUE(blocked) << "the touch stick would start under the DEBUG button";

  // Keyboard: focus DEBUG, open, Tab to a grant, grant it; the focus stays in the overlay.
  EXPECT_EQ(debug->focus_mode(), FocusMode::All);
  debug->grab_focus();
  g.key(key::kReturn);
  ASSERT_TRUE(sandbox(g).controls_open());
  Control* overlay = g.main->debug_controls_layer;
  bool granted = false;
  // Tabs until the first grant has focus, at most 40 times, so a missing grant ends in a failed
  // check instead of an endless loop. On the way each focused control has to lie inside the
  // overlay.
  for (int i = 0; i < 40 && !granted; ++i) {
    g.key(key::kTab);
    Control* f = g.ui()->focus_owner();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(overlay->is_ancestor_of(f)) << "focus left the overlay for " << f->name();
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test.
    if (f->name().rfind("DebugFusion_", 0) == 0) {
      const std::string id = f->name();
      g.key(key::kReturn);
      g.frame();
      granted = true;
      // Focus is asked for again after the grant and a frame instead of reusing the earlier
      // pointer, since the question is which control holds it now. It has to exist, lie in the
      // overlay and be visible.
      Control* after = g.ui()->focus_owner();
      ASSERT_NE(after, nullptr) << "the grant dropped the focus";
      EXPECT_TRUE(overlay->is_ancestor_of(after)) << after->name();
      EXPECT_TRUE(after->is_visible_in_tree());
    }
  }
  EXPECT_TRUE(granted) << "no grant reached by Tab";
  // Past the last control Tab comes round inside the overlay.
  for (int i = 0; i < 30; ++i) {
    g.key(key::kTab);
    ASSERT_TRUE(overlay->is_ancestor_of(g.ui()->focus_owner()));
  }
}

// The rows of the table run in order on one hero: the second row finds the union owned only
// because the first has just granted it. Reordering them would change the expected results.
TEST(SandboxGrant, NewOwnedAndRefusedEvolutions) {
  ShellGame g;
  start_sandbox(g);
  DebugSandbox& s = sandbox(g);
  g.press(s.controls_button);
  VornHero* hero = g.main->heroes[0];
  // A union with the signature in it: its bonus shows in the hero's damage.
  const std::string fresh = fusion_for(hero->class_id, true, "basic_shot");
  const std::string foreign = fusion_for(hero->class_id, false);
  ASSERT_FALSE(fresh.empty());
  // The bonus is a fifth of the union's power above 1, so a power of 1.5 would give (1.5 - 1) *
  // 0.2 = 0.1. The assertion below makes sure there is a bonus to see at all.
  const double bonus = (AbilityCatalog::power_for(fresh) - 1.0) * 0.2;
  ASSERT_GT(bonus, 0.0);
  const std::string name = string_or(AbilityCatalog::definition(fresh), "name", "");

  struct Case {
    const char* what;
    std::string id;
    DebugSandbox::Grant expected;
    double damage_factor;  // over the damage before this grant; 0: raised by the component ranks too
    std::string status;    // "" when the status line stays as it was
  };
  const Case cases[] = {
      {"new", fresh, DebugSandbox::Grant::Granted, 0.0, name + " granted to " + hero->hero_name + "."},
      {"owned", fresh, DebugSandbox::Grant::AlreadyOwned, 1.0, name + " could not be granted to " + hero->hero_name + "."},
      {"other class", foreign, DebugSandbox::Grant::Refused, 1.0, ""},
      {"no such union", "no_such_union", DebugSandbox::Grant::Refused, 1.0, ""},
  };
  for (const Case& c : cases) {
    if (c.id.empty()) continue;  // every union fits this class
    // Damage, status and count are read anew for each row, so a row is compared with what the
    // previous one left. The two refused rows must therefore keep the "could not be granted" text
    // of the owned row.
    const float damage = hero->damage;
    const std::string status = s.status_label->text();
    const std::size_t owned = hero->fusion_order.size();
    EXPECT_EQ(s.grant_fusion(c.id), c.expected) << c.what;
    // A factor of 0 skips the comparison for the new union, whose component ranks also raise the
    // damage; a factor of 1 demands that the damage has not moved.
    if (c.damage_factor > 0.0) {
      EXPECT_NEAR(hero->damage, damage * c.damage_factor, 1e-3) << c.what;
    }
    EXPECT_EQ(s.status_label->text(), c.status.empty() ? status : c.status) << c.what;
    EXPECT_EQ(hero->fusion_order.size(), owned + (c.expected == DebugSandbox::Grant::Granted ? 1 : 0)) << c.what;
  }
  EXPECT_TRUE(hero->has_fusion(fresh));
  EXPECT_NEAR(hero->fusion_rarity_bonus["basic_shot"], bonus, 1e-6);
  // The grant also brings the components up to the ranks the union requires. A higher rank is
  // accepted, since the hero may already have had one.
  for (const FusionRequirement& part : AbilityCatalog::fusion_requirements(fresh))
    EXPECT_GE(hero->get_upgrade_level(part.id), part.rank) << part.id;
  g.frame();
  auto* button = g.find<Button>("DebugFusion_" + fresh);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "\u2713 " + name);
  EXPECT_TRUE(button->is_disabled());
}

// From the camp: the settings and the volume heard on the bus, the tutorial to
// its end, then a sandbox run with its companion to the boss's fall. The
// profile is the same afterwards.
TEST(SandboxRun, FromTheCampSettingsTutorialAndASandboxRunLeaveTheProfileUnchanged) {
  HeadlessServiceOptions options;
  options.audio = true;
  ShellGame g(1280, 720, options);
  // The bus is connected to the settings before the slider moves, so that the change made by the
  // keys reaches the mixer.
  g.services.audio->follow_volumes(g.services.settings->audio_settings_changed);
  // Held by value and taken before the first action, so later changes in the store cannot alter
  // what the end of the test compares with.
  const Record profile_before = g.services.profile->data();

  // Settings from the camp's header, the master volume down with the keyboard.
  ASSERT_TRUE(g.tab_to("MenuSettingsButton"));
  g.key(key::kReturn);
  ASSERT_TRUE(g.tab_to("MASTER VOLUME Slider"));
  const BusMixer& buses = g.services.audio_backend->buses();
  const float before = buses.volume_db(BusMixer::MASTER);
  for (int i = 0; i < 4; ++i) g.key(key::kLeft);
  EXPECT_NEAR(g.services.settings->master_volume(), 0.8, 1e-9);
  // The setting is linear and the bus is in decibels, so the expected value is converted before
  // the two are compared.
  EXPECT_NEAR(buses.volume_db(BusMixer::MASTER), BusMixer::linear_to_db(0.8f), 1e-4);
  EXPECT_LT(buses.volume_db(BusMixer::MASTER), before);

  // The tutorial, from the settings, to its end.
  ASSERT_TRUE(g.tab_to("PlayTutorial"));
  g.key(key::kReturn);
  TutorialOverlay& t = *g.screens->tutorial_flow->overlay;
  ASSERT_TRUE(t.is_open());
  // Each pass completes the current step where it needs that and only then presses Next: step 4 by
  // a choice, steps 1 to 3 by the demonstration and 3.2 seconds of frames. The guard stops a
  // tutorial that never closes, and the assertion after the loop reports it.
  for (int guard = 0; guard < 40 && t.is_open(); ++guard) {
    if (t.step() == 4 && !t.step_complete()) g.press(t.choices[0]);
    if (t.step() >= 1 && t.step() <= 3 && !t.step_complete()) {
      g.press(t.show_me_button);
      g.frames_for(3.2);
    }
    g.press(t.next_button);
    g.frame();
  }
  ASSERT_FALSE(t.is_open());
  EXPECT_TRUE(g.screens->tutorial_flow->progress().is_completed(g.screens->tutorial_flow->identity()));
  EXPECT_TRUE(g.main->menu_layer->visible());

  // The sandbox with its companion, to the boss.
  start_sandbox(g);
  ASSERT_EQ(g.main->heroes.size(), 2u);
  EXPECT_TRUE(g.main->heroes[1]->debug_ai_controlled);
  g.frames_for(1.0);
  // The cast gives null while no boss stands, so the loop below repeats it each frame, for up to
  // 600 frames.
  auto* boss = dynamic_cast<VornEnemy*>(g.main->active_boss.get());
  for (int i = 0; i < 600 && !boss; ++i) {
    g.frame();
    boss = dynamic_cast<VornEnemy*>(g.main->active_boss.get());
  }
  ASSERT_NE(boss, nullptr) << "the boss stands at once";
  boss->take_damage(boss->max_health * 10.0f, g.main->heroes[0]);
  for (int i = 0; i < 120 && g.main->game_state != GameState::Result; ++i) g.frame();
  ASSERT_EQ(g.main->game_state, GameState::Result);
  auto* title = g.find<Label>("ResultTitle");
  ASSERT_NE(title, nullptr);
  bool sandbox_text = false;
  // The notice may stand in one of three labels, and a label that is not found is skipped; one
  // match is enough.
  for (const char* name : {"ResultTitle", "ResultLine", "ResultChapterLine"})
    if (auto* label = g.find<Label>(name); label && label->text() == "DEBUG SANDBOX  \u2022  NO REWARDS SAVED")
      sandbox_text = true;
  EXPECT_TRUE(sandbox_text);
  // Pending writes are waited for first; otherwise the file could be read before a late change
  // reached it.
  g.services.profile->wait_for_writes();
  EXPECT_EQ(g.services.profile->data(), profile_before);
  // A second store on the same folder reads what is on disk, so a change that was written but is
  // not visible in memory would still show up.
  ProfileStore reread(g.clock, g.dir, [] { return std::string("00112233445566778899aabbccddeeff"); });
  reread.load();
  EXPECT_EQ(reread.data(), profile_before);
}

}  // namespace
}  // namespace vg
