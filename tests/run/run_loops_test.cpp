#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <filesystem>
#include <fstream>
#include <functional>

#include "game/game_screens.h"
#include "abilities/ability_catalog.h"
#include "loot/vorn_item_catalog.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "run/run_director.h"
#include "presentation/missing_art.h"
#include "presentation/asset_manifest.h"
#include "run/run_harness.h"
#include "platform/ui/button.h"
#include "shell/camp_screen.h"
#include "shell/debug_sandbox.h"

using namespace vg;

namespace {

struct StepLog {
  std::vector<std::string> steps;
  void attach(RunController* main) {
    main->step_observer = [this](std::string_view s) { steps.emplace_back(s); };
  }
  bool has(const std::string& s) const { return std::find(steps.begin(), steps.end(), s) != steps.end(); }
  // The logged steps among `names`, in the order they ran.
  std::vector<std::string> only(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const std::string& s : steps)
      if (std::find(names.begin(), names.end(), s) != names.end()) out.push_back(s);
    return out;
  }
};

void start_run(RunHarness& h) {
  h.screens->camp_screen->play_button->pressed.emit();
  ASSERT_EQ(h.main->game_state, GameState::Playing);
}

}  // namespace

TEST(RunLoops, CountdownFieldsReArmAtZeroOrBelow) {
  struct Case {
    double timer, delta, period;
    bool fires;
    double after;
  } cases[] = {
      {0.0, 0.016, 0.1, true, 0.1},   {0.1, 0.05, 0.1, false, 0.05}, {0.05, 0.05, 0.1, true, 0.1},
      {0.02, 0.5, 0.05, true, 0.05},  {10.0, 0.0, 10.0, false, 10.0}, {0.1 - 5.0 / 60.0, 1.0 / 60.0, 0.1, true, 0.1},
  };
  for (const auto& c : cases) {
    double t = c.timer;
    EXPECT_EQ(RunController::countdown(t, c.delta, c.period), c.fires) << c.timer << " " << c.delta;
    EXPECT_DOUBLE_EQ(t, c.after);
  }
}

TEST(RunLoops, PerFrameStepsRunInOrderInEveryState) {
  RunHarness h;
  h.boot();
  StepLog log;
  log.attach(h.main);
  h.frame();
  // The order of the steps that do something today; the others get tests of
  // what they do as they are built.
  EXPECT_EQ(log.only({"web_gameplay_state", "audio_context", "touch_gating", "performance_timer"}),
            (std::vector<std::string>{"web_gameplay_state", "audio_context", "touch_gating", "performance_timer"}));
  log.steps.clear();
  h.press("toggle_performance");
  EXPECT_TRUE(h.main->performance_visible);
  const auto perf = std::find(log.steps.begin(), log.steps.end(), "performance_toggle");
  ASSERT_NE(perf, log.steps.end());
  EXPECT_EQ(*(perf + 1), "performance_timer");
}

TEST(RunLoops, TutorialOpenEndsTheFrameAndTakesTheBackAction) {
  RunHarness h;
  h.boot();
  start_run(h);
  h.main->tutorial_layer->show();
  StepLog log;
  log.attach(h.main);
  const bool stick_before = h.main->touch_gameplay_active;
  h.press("toggle_build_menu");
  EXPECT_FALSE(h.main->tutorial_layer->visible());
  EXPECT_FALSE(h.main->build_menu_open);  // only the tutorial closed
  EXPECT_EQ(log.steps.back() == "tutorial_focus" || log.has("tutorial_focus"), true);
  EXPECT_FALSE(log.has("touch_gating"));
  EXPECT_FALSE(log.has("performance_timer"));
  EXPECT_FALSE(log.has("back_action"));
  EXPECT_EQ(h.main->touch_gameplay_active, stick_before);
}

TEST(RunLoops, FixedTickRunsTheRunStepsInOrder) {
  RunHarness h;
  h.boot();
  start_run(h);
  StepLog log;
  log.attach(h.main);
  h.main->fixed_tick(1.0 / 60.0);
  const std::vector<std::string> working{"run_clock",  "director_phase", "director_spawns", "camera",
                                         "hud",        "enemy_grid",     "arena_clamp"};
  EXPECT_EQ(log.only(working), working);
  EXPECT_NEAR(h.main->elapsed, 1.0 / 60.0, 1e-12);
  // The HUD refreshes ten times a second, the grid twenty, the profile every ten seconds.
  log.steps.clear();
  for (int i = 0; i < 600; ++i) h.main->fixed_tick(1.0 / 60.0);
  auto count = [&](const char* s) { return std::count(log.steps.begin(), log.steps.end(), s); };
  EXPECT_EQ(count("run_clock"), 600);
  EXPECT_EQ(count("hud"), 100);
  EXPECT_EQ(count("enemy_grid"), 200);
  EXPECT_EQ(count("profile_save"), 1);
}

// The run's one-line toast: the director's phase name on the first tick, in
// MINT, at font size 21 with an ink outline of 8; held, then faded out, and
// still fading while the world is paused.
TEST(RunLoops, TheFirstTickNamesThePhaseInTheToastLine) {
  RunHarness h;
  h.boot();
  auto* toast = h.main->hud_layer->find<Label>("LootToast");
  ASSERT_NE(toast, nullptr);
  EXPECT_FALSE(toast->is_visible_in_tree());
  start_run(h);
  EXPECT_FALSE(toast->visible());
  h.frame();
  ASSERT_TRUE(toast->is_visible_in_tree());
  EXPECT_EQ(toast->text(), RunDirector::phase_name(0, 0));
  EXPECT_EQ(toast->font_size(), 21);
  EXPECT_FLOAT_EQ(toast->get_constant("outline_size"), 8.0f);
  EXPECT_EQ(toast->get_color("font_color"), RunController::MINT);
  EXPECT_EQ(toast->get_color("outline_color"), RunController::INK);
  h.tree.set_paused(true);
  h.frames_for(2.5);
  EXPECT_FALSE(toast->visible());
}

TEST(RunLoops, SandboxNeverSavesTheProfileOrTicksCheckpoints) {
  RunHarness h;
  h.boot();
  h.main->_start_game(2, 0, true, "");
  ASSERT_TRUE(h.main->debug_mode);
  StepLog log;
  log.attach(h.main);
  for (int i = 0; i < 60 * 25; ++i) h.main->fixed_tick(1.0 / 60.0);
  EXPECT_FALSE(log.has("profile_save"));
  EXPECT_FALSE(log.has("checkpoint_tick"));
  EXPECT_LE(h.main->profile_save_timer, 0.0);  // the timer is not re-armed in the sandbox
}

TEST(RunLoops, NothingAdvancesWhileTheTreeIsPaused) {
  RunHarness h;
  h.boot();
  start_run(h);
  h.frames_for(1.0);
  const double before = h.main->elapsed;
  EXPECT_NEAR(before, 1.0, 0.02);

  // Build menu open offline.
  h.press("toggle_build_menu");
  ASSERT_TRUE(h.main->build_menu_open);
  EXPECT_TRUE(h.tree.paused());
  h.frames_for(2.0);
  EXPECT_DOUBLE_EQ(h.main->elapsed, before);
  h.press("toggle_build_menu");
  EXPECT_FALSE(h.main->build_menu_open);
  EXPECT_FALSE(h.tree.paused());

  // Settings open during a run: the clock, spawns, saves and checkpoints stand still.
  h.main->_open_settings();
  EXPECT_TRUE(h.tree.paused());
  StepLog log;
  log.attach(h.main);
  const double at_settings = h.main->elapsed;
  h.frames_for(12.0);
  EXPECT_DOUBLE_EQ(h.main->elapsed, at_settings);
  EXPECT_FALSE(log.has("run_clock"));
  EXPECT_FALSE(log.has("checkpoint_tick"));
  EXPECT_FALSE(log.has("profile_save"));
  // Any other pause (the sandbox controls) freezes the run the same way.
  h.main->_close_settings();
  h.tree.set_paused(true);
  h.frames_for(1.0);
  EXPECT_DOUBLE_EQ(h.main->elapsed, at_settings);
  h.tree.set_paused(false);
  h.frames_for(0.5);
  EXPECT_GT(h.main->elapsed, at_settings);
}

TEST(RunLoops, BackActionClosesOneThingPerPress) {
  RunHarness h;
  h.boot();
  start_run(h);
  h.main->_open_settings();
  h.press("toggle_build_menu");
  EXPECT_FALSE(h.main->settings_layer->visible());
  EXPECT_FALSE(h.main->build_menu_open);  // not in the same frame
  EXPECT_FALSE(h.tree.paused());

  // The chain's order: the highest open overlay goes first.
  h.main->version_gate_layer->show();
  h.main->hero_details->show();
  h.main->menu_help->show();
  h.press("toggle_build_menu");
  EXPECT_FALSE(h.main->version_gate_layer->visible());
  EXPECT_TRUE(h.main->hero_details->visible());
  h.press("toggle_build_menu");
  EXPECT_FALSE(h.main->hero_details->visible());
  EXPECT_TRUE(h.main->menu_help->visible());
  h.press("toggle_build_menu");
  EXPECT_FALSE(h.main->menu_help->visible());
  EXPECT_FALSE(h.main->build_menu_open);
  h.press("toggle_build_menu");
  EXPECT_TRUE(h.main->build_menu_open);

  // In the camp, a screen goes back to the camp; nothing opens the build menu there.
  h.main->show_menu();
  h.main->hero_select_layer->show();
  h.press("toggle_build_menu");
  EXPECT_FALSE(h.main->hero_select_layer->visible());
  EXPECT_TRUE(h.main->menu_layer->visible());
  h.press("toggle_build_menu");
  EXPECT_FALSE(h.main->build_menu_open);
}

TEST(RunLoops, PerformanceLineShowsOnlyInPlayAndNamesTheWorldRenderSize) {
  auto text_of = [](RunHarness& h) { return dynamic_cast<Label*>(h.main->performance_label)->text(); };
  auto shows = [](RunHarness& h) { return h.main->performance_label->visible(); };

  // A phone in portrait on "auto": the world is drawn at 0.67 of the canvas, 30 ticks a second.
  RunHarness phone(720, 1280);
  phone.display.touch_screen = true;
  phone.boot();
  phone.services.settings->set_show_performance_monitor(true);
  EXPECT_FALSE(shows(phone));  // the camp never shows it
  start_run(phone);
  EXPECT_TRUE(shows(phone));
  const std::string portrait = text_of(phone);
  EXPECT_EQ(portrait.rfind("60 FPS \u2022 16.7ms \u2022 ", 0), 0u) << portrait;
  EXPECT_NE(portrait.find("\nWORLD 482\u00d7858 \u2022 30 Hz \u2022 "), std::string::npos) << portrait;
  EXPECT_NE(portrait.find(" ms physics \u2022 "), std::string::npos) << portrait;
  phone.services.settings->set_show_performance_monitor(false);
  EXPECT_FALSE(shows(phone));

  RunHarness desk;
  desk.boot();
  desk.services.settings->set_show_performance_monitor(true);
  start_run(desk);
  struct Case {
    double fps;
    Color color;
  } cases[] = {{120, RunController::MINT}, {100, RunController::MINT}, {99, RunController::GOLD},
               {55, RunController::GOLD},  {54, Color::hex("ff7890")}};
  for (const auto& c : cases) {
    desk.display.fps = c.fps;
    desk.main->_update_performance_overlay();
    EXPECT_EQ(dynamic_cast<Label*>(desk.main->performance_label)->get_color("font_color"), c.color) << c.fps;
  }
  desk.display.fps = 120;
  desk.main->_update_performance_overlay();
  const std::string landscape = text_of(desk);
  EXPECT_EQ(landscape.rfind("120 FPS  \u2022  8.3 ms  \u2022  ", 0), 0u) << landscape;
  EXPECT_NE(landscape.find(" nodes  [F3 / SETTINGS]"), std::string::npos) << landscape;
  EXPECT_EQ(landscape.find("WORLD"), std::string::npos);
}

TEST(RunStates, TableOfTreePauseAndGameplayWord) {
  RunHarness h;
  h.boot();
  struct Case {
    GameState state;
    bool paused;
    const char* word;
  } cases[] = {
      {GameState::Playing, false, "playing"},        {GameState::LevelUp, true, "paused"},
      {GameState::BossSettling, true, "saving"},    {GameState::PostBossLoot, false, "postbossloot"},
      {GameState::PostBossSaving, true, "saving"}, {GameState::Result, true, "result"},
      {GameState::Menu, false, "camp"},
  };
  for (const auto& c : cases) {
    h.main->_set_game_state(c.state);
    EXPECT_EQ(h.tree.paused(), c.paused) << c.state;
    ASSERT_FALSE(h.web->gameplay_words.empty());
    EXPECT_EQ(h.web->gameplay_words.back(), c.word) << c.state;
  }
  // The word is told only when it changes.
  const std::size_t told = h.web->gameplay_words.size();
  h.frames_for(0.2);
  EXPECT_EQ(h.web->gameplay_words.size(), told);
  h.main->online_layer->show();
  h.frame();
  EXPECT_EQ(h.web->gameplay_words.back(), "lobby");
}

TEST(RunStates, AnOfflineRunFromCampToResultAndBack) {
  RunHarness h;
  h.boot();
  ASSERT_FALSE(h.web->gameplay_words.empty());
  EXPECT_EQ(h.web->gameplay_words.front(), "camp");
  EXPECT_TRUE(h.web->before_reload);  // the page saves the profile before an update reload

  start_run(h);
  EXPECT_EQ(h.web->gameplay_words.back(), "playing");
  EXPECT_TRUE(h.main->hud_layer->visible());
  EXPECT_FALSE(h.main->menu_layer->visible());
  h.frame();
  EXPECT_TRUE(h.main->touch_gameplay_active);

  h.press("toggle_build_menu");
  h.frame();
  EXPECT_EQ(h.web->gameplay_words.back(), "paused");
  EXPECT_FALSE(h.main->touch_gameplay_active);
  h.press("toggle_build_menu");
  h.frame();
  EXPECT_EQ(h.web->gameplay_words.back(), "playing");

  // Chapter 0 lasts 600 s; without the boss beaten the run is lost 90 s later.
  h.main->elapsed = 689.99;
  h.main->fixed_tick(0.005);
  EXPECT_EQ(h.main->game_state, GameState::Playing);
  h.main->fixed_tick(0.01);
  EXPECT_EQ(h.main->game_state, GameState::Result);
  EXPECT_TRUE(h.tree.paused());
  EXPECT_EQ(h.web->gameplay_words.back(), "result");
  EXPECT_TRUE(h.main->result_layer->visible());
  EXPECT_FALSE(h.main->hud_layer->visible());
  EXPECT_EQ(h.main->result_layer->find<Label>("ResultTitle")->text(), "THE VORN PREVAILS");
  const double ended_at = h.main->elapsed;
  h.frames_for(1.0);
  EXPECT_DOUBLE_EQ(h.main->elapsed, ended_at);  // the result holds the clock

  h.main->result_layer->find<Button>("ReturnButton")->pressed.emit();
  EXPECT_EQ(h.main->game_state, GameState::Menu);
  EXPECT_FALSE(h.tree.paused());
  EXPECT_EQ(h.web->gameplay_words.back(), "camp");
  EXPECT_TRUE(h.main->menu_layer->visible());
  EXPECT_FALSE(h.main->result_layer->visible());

  // A beaten boss ends the run as a victory on the next tick.
  start_run(h);
  EXPECT_DOUBLE_EQ(h.main->elapsed, 0.0);
  h.main->boss_defeated = true;
  h.main->fixed_tick(1.0 / 60.0);
  EXPECT_EQ(h.main->result_layer->find<Label>("ResultTitle")->text(), "THE BLOOM ENDURES");
}

TEST(RunStates, TwoStartsInARowMakeDifferentRunIds) {
  RunHarness h;
  h.boot();
  start_run(h);
  const std::string first = h.main->boss_solo_run_id;
  h.clock.advance_us(1);
  start_run(h);
  EXPECT_NE(h.main->boss_solo_run_id, first);
  EXPECT_EQ(h.main->boss_solo_run_id.rfind("solo-" + h.services.profile->device_id() + "-", 0), 0u);
}

TEST(RunStates, BrokenChapterTableIsShownAndPlayIsRefused) {
  RunHarness h;
  {
    LogCapture logs;
    ExpeditionChapters::load_text("[{\"chapter\": 1}]", "data/expedition_chapters.json");
  }
  h.boot();
  ASSERT_FALSE(h.main->data_problems().empty());
  Label* problems = h.screens->camp_screen->notice_label;
  EXPECT_TRUE(problems->visible());
  EXPECT_NE(problems->text().find("data/expedition_chapters.json"), std::string::npos);
  EXPECT_TRUE(h.screens->camp_screen->play_button->is_disabled());
  h.main->_on_camp_play_pressed();
  EXPECT_EQ(h.main->game_state, GameState::Menu);
  h.frames_for(0.5);  // and the camp keeps running
}

// Data present but pictures missing: the camp says which folder it searched
// and which pictures are not there, as it does for the data; runs stay possible.
TEST(RunStates, MissingPicturesAreShownOnTheStartScreenWithTheFolderSearched) {
  const std::string tree_without_art = VG_SOURCE_DIR;  // data/ but no generated assets/
  struct Case {
    std::string resource_dir;
    bool reported;
  };
  for (const Case& c : {Case{tree_without_art, true}, Case{VG_RESOURCE_DIR, false}}) {
    SCOPED_TRACE(c.resource_dir);
    HeadlessServiceOptions options;
    options.resource_dir = c.resource_dir;
    RunHarness h(1280, 720, options);
    h.boot();
    const std::string text = h.screens->camp_screen->notice_label->text();
    const std::string folder = (std::filesystem::path(c.resource_dir) / "assets").lexically_normal().string();
    EXPECT_EQ(text.find("Pictures missing") != std::string::npos, c.reported) << text;
    EXPECT_EQ(text.find(folder) != std::string::npos, c.reported) << text;
    EXPECT_FALSE(h.screens->camp_screen->play_button->is_disabled());
  }
}

// One picture gone from a complete folder: that one is named, with the count.
TEST(RunStates, OneMissingPictureIsNamed) {
  const auto dir = std::filesystem::temp_directory_path() / ("vg_art_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::set<std::string> paths;
  for (const AssetEntry& e : AssetManifest::entries()) paths.insert(std::string(e.path));
  ASSERT_GT(paths.size(), 3u);
  const std::string gone = *std::next(paths.begin(), 2);
  for (const std::string& p : paths) {
    if (p == gone) continue;
    std::filesystem::create_directories((dir / p).parent_path());
    std::ofstream(dir / p) << "x";
  }
  EXPECT_EQ(MissingArt::files(dir.string()), std::vector<std::string>{gone});
  const std::string line = MissingArt::report(dir.string());
  EXPECT_NE(line.find("1 of " + std::to_string(paths.size())), std::string::npos) << line;
  EXPECT_NE(line.find(std::filesystem::path(gone).filename().string()), std::string::npos) << line;
  std::filesystem::remove_all(dir);
  EXPECT_EQ(MissingArt::files(VG_RESOURCE_DIR), std::vector<std::string>{});
}

// A gear catalogue or scope file that is missing or malformed is said on the
// start screen, and no run starts that would make items nothing can check.
TEST(RunStates, BrokenGearCatalogueOrScopesAreShownAndPlayIsRefused) {
  struct Case {
    const char* what;
    std::function<void()> break_it;
    const char* expected;
  };
  const Case cases[] = {
      {"no gear catalogue", [] { VornItemCatalog::install(Record::object(), VornItemCatalog::tables().hero_classes); },
       "Gear catalogue"},
      {"an affix out of range",
       [] {
         Record gear = VornItemCatalog::tables().gear;
         gear["affixes"][0]["max"] = 1e300;
         VornItemCatalog::install(gear, VornItemCatalog::tables().hero_classes);
       },
       "Gear catalogue"},
      {"malformed ability scopes", [] { AbilityCatalog::install_scopes(AbilityScopes::parse("[1]")); },
       "Ability scopes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness h;
    {
      LogCapture logs;
      c.break_it();
    }
    h.boot();
    const auto& problems = h.main->data_problems();
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(h.screens->camp_screen->notice_label->text().find(c.expected), std::string::npos)
        << h.screens->camp_screen->notice_label->text();
    EXPECT_TRUE(h.screens->camp_screen->play_button->is_disabled());
    h.main->_on_camp_play_pressed();
    EXPECT_EQ(h.main->game_state, GameState::Menu);
    // Nor does a party's start from the service, nor the sandbox: the same line says why.
    const std::string own = h.services.profile->device_id();
    Record players = Record::array();
    players.push_back({{"device_id", own}, {"seat", 0}, {"hero", 0}});
    players.push_back({{"device_id", "mate"}, {"seat", 1}, {"hero", 1}});
    h.services.online->match_started.emit(players, 7, own);
    EXPECT_EQ(h.main->game_state, GameState::Menu);
    EXPECT_FALSE(h.main->online_mode);
    EXPECT_TRUE(h.main->heroes.empty());
    EXPECT_NE(h.main->online_status_message().find(c.expected), std::string::npos) << h.main->online_status_message();
    EXPECT_NE(h.screens->camp_screen->notice_label->text().find(h.main->_runs_refused_reason()), std::string::npos)
        << h.screens->camp_screen->notice_label->text();
    h.main->_open_debug_setup();
    h.screens->debug_sandbox->start_match();
    EXPECT_EQ(h.main->game_state, GameState::Menu);
    EXPECT_TRUE(h.main->heroes.empty());
  }
  // The next harness reads the shipped tables again.
  GameBootstrap::load_data_tables(std::string(VG_SOURCE_DIR));
}

// The profile's load notice is on the first camp until a run starts, and not again.
TEST(RunStates, ProfileNoticeIsShownOnceOnTheCamp) {
  RunHarness h;
  // A damaged profile file is found at load: kept aside, a new profile started.
  std::ofstream(h.dir / ProfileStore::PROFILE_FILE, std::ios::trunc) << "{\"device_id\": \"abc";
  {
    LogCapture logs;
    h.services.profile = std::make_unique<ProfileStore>(h.clock, h.dir);
    h.services.profile->load();
  }
  ASSERT_EQ(h.services.profile->load_notice().kind, ProfileStore::LoadNotice::Kind::NewProfile);
  h.boot();
  Label* notice = h.screens->camp_screen->profile_notice_label;
  EXPECT_TRUE(notice->visible());
  EXPECT_NE(notice->text().find("kept aside as vornglade_profile.json.corrupt-"), std::string::npos) << notice->text();
  EXPECT_NE(notice->text().find("a new profile was started"), std::string::npos);
  h.main->_select_dungeon(0);  // the camp refreshes; the notice stays
  EXPECT_TRUE(notice->visible());
  start_run(h);
  h.main->show_menu();
  EXPECT_FALSE(notice->visible()) << "told once";
}
