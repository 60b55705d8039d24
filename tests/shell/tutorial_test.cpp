// The tutorial: its seven steps driven by input actions as a player drives
// them, the practice field's drills on their own, and the camp's offer.
#include <gtest/gtest.h>

#include "game/game_screens.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/panel.h"
#include "platform/ui/switch.h"
#include "shell/tutorial_flow.h"
#include "shell/tutorial_overlay.h"
#include "shell/tutorial_practice_field.h"
#include "shell_game.h"

namespace vg {
namespace {

constexpr double DT = 1.0 / 60.0;

// ---------------------------------------------------------------- the field alone

TEST(PracticeFieldFit, ScaleAndCentredOrigin) {
  const struct {
    Vec2 size;
    float scale;
    Vec2 origin;
  } cases[] = {
      {{720, 135}, 0.375f, {180, 0}},
      {{960, 360}, 1.0f, {0, 0}},
      {{960, 720}, 1.0f, {0, 180}},
      {{0, 300}, 0.0f, {0, 150}},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(PracticeField::fit_scale(c.size), c.scale);
    EXPECT_FLOAT_EQ(PracticeField::fit_origin(c.size).x, c.origin.x);
    EXPECT_FLOAT_EQ(PracticeField::fit_origin(c.size).y, c.origin.y);
  }
}

struct DrillCase {
  const char* name;
  int step;
  Vec2 push;      // the movement actions' vector, held throughout
  bool assisted;  // "Show me"
  double seconds;
  bool reached;
};

class PracticeDrill : public ::testing::TestWithParam<DrillCase> {};

TEST_P(PracticeDrill, GoalMetOnceOrNot) {
  const DrillCase& c = GetParam();
  PracticeField field;
  field.begin(c.step);
  field.assisted = c.assisted;
  int reached = 0;
  auto connection = field.objective_reached.connect([&] { ++reached; });
  for (int i = 0; i < static_cast<int>(c.seconds / DT); ++i) field.tick(DT, c.push);
  EXPECT_EQ(field.reached(), c.reached) << c.name;
  EXPECT_EQ(reached, c.reached ? 1 : 0) << c.name;
  const Vec2 p = field.hero_position();
  EXPECT_TRUE(p.x >= 60 && p.x <= 900 && p.y >= 100 && p.y <= 290) << c.name;
}

const DrillCase DRILLS[] = {
    {"ring reached walking right", 1, {1, 0}, false, 2.5, true},
    {"ring not reached in too little time", 1, {1, 0}, false, 1.5, false},
    {"walking away never reaches it, and stops at the edge", 1, {-1, -1}, false, 4.0, false},
    {"show me walks there whatever the player pushes", 1, {-1, 0}, true, 2.5, true},
    {"three shots land while standing near the dummy", 2, {0, 0}, false, 3.0, true},
    {"two shots are not enough", 2, {0, 0}, false, 2.7, false},
    {"the shard is collected walking right", 3, {1, 0}, false, 1.0, true},
    {"no drill in the story", 0, {1, 0}, false, 5.0, false},
    {"no drill at the level-up picture", 4, {1, 0}, true, 5.0, false},
};

INSTANTIATE_TEST_SUITE_P(Drills, PracticeDrill, ::testing::ValuesIn(DRILLS),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(PracticeFieldDrill, AnOutOfRangeHeroHoldsItsShotAndFiresAtOnceBackInRange) {
  PracticeField field;
  field.set_size({960, 360});
  field.begin(2);
  // Dragged to the far corner: 611 units from the target.
  UiEvent down;
  down.type = UiEvent::Type::PointerDown;
  down.button = PointerButton::Left;
  down.position = {60, 100};
  field.gui_input(down);
  for (int i = 0; i < 240; ++i) field.tick(DT, {});
  // It stops within 8 units of the pointer, far beyond shooting range.
  EXPECT_LE(field.hero_position().distance_to({60, 100}), PracticeField::POINTER_STOP);
  EXPECT_GT(field.hero_position().distance_to(field.target_position()), 600.0f);
  const int hits = field.hits();
  ASSERT_LT(hits, PracticeField::HITS_NEEDED);
  for (int i = 0; i < 120; ++i) field.tick(DT, {});
  EXPECT_EQ(field.hits(), hits);
  EXPECT_LT(field.shot_fraction(), 0.0) << "no shot starts out of range";
  // Back in range: the shot clock has run all along, so the shot goes at once.
  UiEvent move;
  move.type = UiEvent::Type::PointerMove;
  move.position = {400, 215};
  field.gui_input(move);
  int ticks = 0;
  while (field.shot_fraction() < 0.0 && ticks < 120) {
    field.tick(DT, {});
    ++ticks;
  }
  EXPECT_LT(field.hero_position().distance_to(field.target_position()), PracticeField::SHOT_RANGE);
  EXPECT_LE(ticks, 40) << "fired the tick it came back in range";
  // A pointer held within 8 units of the hero leaves it standing; losing focus releases it.
  UiEvent near = move;
  near.position = field.hero_position() + Vec2(5, 0);
  field.gui_input(near);
  const Vec2 before = field.hero_position();
  field.tick(DT, {});
  EXPECT_EQ(field.hero_position(), before);
  UiEvent lost;
  lost.type = UiEvent::Type::FocusLost;
  field.gui_input(lost);
  EXPECT_FALSE(field.pointer_down());
}

TEST(PracticeFieldDrill, ASecondTouchIsIgnoredAndAnUntrackedReleaseDoesNothing) {
  PracticeField field;
  field.set_size({960, 360});
  field.begin(1);
  UiEvent first;
  first.type = UiEvent::Type::TouchDown;
  first.finger = 3;
  first.position = {700, 215};
  field.gui_input(first);
  UiEvent second = first;
  second.finger = 4;
  second.position = {100, 100};
  field.gui_input(second);
  UiEvent release_other = second;
  release_other.type = UiEvent::Type::TouchUp;
  field.gui_input(release_other);
  EXPECT_TRUE(field.pointer_down());
  for (int i = 0; i < 30; ++i) field.tick(DT, {});
  EXPECT_GT(field.hero_position().x, 240.0f) << "follows the first finger";
}

// ---------------------------------------------------------------- the overlay in the game

HeadlessServiceOptions first_start() {
  HeadlessServiceOptions options;
  options.tutorial_seen = false;
  return options;
}

// A first start: the player backs out of the camp's offer, then opens the
// tutorial again from the settings.
struct TutorialGame : ShellGame {
  TutorialGame() : ShellGame(1280, 720, first_start()) {
    if (screens->tutorial_flow->is_open()) key(key::kEscape);
    main->_open_settings();
    frame();
    press(find<Button>("PlayTutorial"));
    frame();
  }
  TutorialOverlay& t() const { return *screens->tutorial_flow->overlay; }
  void enter() { key(key::kReturn); }
  void hold(const char* action, double seconds) {
    input.action_press(action);
    frames_for(seconds);
    input.action_release(action);
    frame();
  }
};

TEST(TutorialSteps, SevenStepsDrivenByInputActionsEndCompleted) {
  TutorialGame g;
  TutorialOverlay& t = g.t();
  ASSERT_TRUE(t.is_open());
  EXPECT_FALSE(g.main->settings_layer->visible());
  EXPECT_TRUE(g.tree.paused());
  const std::string identity = "guest:" + g.services.profile->device_id();
  EXPECT_EQ(t.identity, identity);
  ASSERT_FALSE(g.screens->tutorial_flow->progress().is_completed(identity));
  bool completed = false;
  int dismissals = 0;
  auto connection = t.dismissed.connect([&](bool c) {
    completed = c;
    ++dismissals;
  });

  // 0: the story; its beats follow the field's clock.
  EXPECT_EQ(t.progress_label->text(), "FIRST BLOOM  /  1 OF 7");
  EXPECT_EQ(t.next_button->text(), "Skip intro");
  EXPECT_EQ(g.focus(), "TutorialNext");
  EXPECT_TRUE(t.back_button->is_disabled());
  EXPECT_FALSE(t.show_me_button->visible());
  g.frames_for(6.2);
  EXPECT_EQ(t.guide_text->text(), TutorialOverlay::STORY()[1]);
  g.frames_for(6.0);
  EXPECT_EQ(t.guide_text->text(), TutorialOverlay::STORY()[2]);
  g.frames_for(6.0);
  EXPECT_EQ(t.next_button->text(), "Let's practice");
  EXPECT_EQ(t.guide_text->text(), TutorialOverlay::STORY()[2]);
  g.enter();

  // 1: walk into the ring with the movement actions.
  ASSERT_EQ(t.step(), 1);
  EXPECT_TRUE(t.next_button->is_disabled());
  EXPECT_EQ(g.focus(), "TutorialShowMe");
  g.enter();  // a press of a disabled Continue does nothing either way
  g.hold("p1_right", 2.2);
  ASSERT_TRUE(t.field->reached());
  EXPECT_FALSE(t.next_button->is_disabled());
  EXPECT_TRUE(t.show_me_button->is_disabled());
  EXPECT_EQ(t.objective_label->text(), TutorialOverlay::WELL_DONE);
  EXPECT_EQ(g.focus(), "TutorialNext");
  g.enter();

  // 2: three automatic hits while standing still.
  ASSERT_EQ(t.step(), 2);
  g.frames_for(3.1);
  ASSERT_TRUE(t.field->reached());
  g.enter();

  // 3: "Show me" walks the hero onto the shard.
  ASSERT_EQ(t.step(), 3);
  g.enter();
  EXPECT_TRUE(t.field->assisted);
  g.frames_for(1.2);
  ASSERT_TRUE(t.field->reached());
  g.enter();

  // 4: a practice choice; back to 3 and forward again re-enables both.
  ASSERT_EQ(t.step(), 4);
  EXPECT_EQ(g.focus(), "ChoiceStrongerAttacks");
  g.key(key::kTab);
  EXPECT_EQ(g.focus(), "ChoiceFasterMovement");
  g.enter();
  EXPECT_NE(t.guide_text->text().find("Faster movement"), std::string::npos);
  EXPECT_TRUE(t.choices[0]->is_disabled());
  EXPECT_TRUE(t.choices[1]->is_disabled());
  EXPECT_FALSE(t.next_button->is_disabled());
  g.press(t.back_button);
  ASSERT_EQ(t.step(), 3);
  EXPECT_FALSE(t.field->reached()) << "the drill restarts";
  t.advance();  // Continue is disabled again: nothing happens
  ASSERT_EQ(t.step(), 3);
  g.press(t.show_me_button);
  g.frames_for(1.2);
  g.enter();
  ASSERT_EQ(t.step(), 4);
  EXPECT_FALSE(t.choices[0]->is_disabled());
  g.enter();  // "Stronger attacks"
  g.enter();  // Continue

  // 5 and 6 are complete at once; the last one goes back to camp.
  ASSERT_EQ(t.step(), 5);
  g.enter();
  ASSERT_EQ(t.step(), 6);
  EXPECT_EQ(t.next_button->text(), "Back to camp");
  EXPECT_EQ(dismissals, 0);
  g.enter();
  EXPECT_FALSE(t.is_open());
  EXPECT_EQ(dismissals, 1);
  EXPECT_TRUE(completed);
  t.close(true);  // a second close of a hidden overlay emits nothing
  EXPECT_EQ(dismissals, 1);
  EXPECT_FALSE(g.tree.paused());
  EXPECT_TRUE(g.screens->tutorial_flow->progress().is_completed(identity));
  TutorialProgress reread(g.screens->tutorial_flow->progress().file_path());
  EXPECT_TRUE(reread.is_completed(identity));
}

TEST(TutorialSteps, FocusRingCyclesThroughTheLiveControlsAndBackExitsUncompleted) {
  TutorialGame g;
  TutorialOverlay& t = g.t();
  g.enter();  // step 1: Calm motion, Exit, Back, Show me (Continue is disabled)
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    seen.push_back(g.focus());
    g.key(key::kTab);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"TutorialShowMe", "CalmMotion", "ExitTutorial", "TutorialBack",
                                            "TutorialShowMe"}));
  // Calm motion: the card shows at once and the guide stands still.
  g.press(t.calm_switch);
  EXPECT_TRUE(t.calm_motion());
  EXPECT_TRUE(t.field->reduced_motion);
  g.press(t.back_button);
  EXPECT_EQ(t.guide_card->modulate().a, 1.0f);
  g.press(t.calm_switch);  // it lasts for the process: put it back
  bool completed = true;
  auto connection = t.dismissed.connect([&](bool c) { completed = c; });
  g.key(key::kEscape);
  EXPECT_FALSE(t.is_open());
  EXPECT_FALSE(completed);
  const std::string identity = "guest:" + g.services.profile->device_id();
  EXPECT_FALSE(g.screens->tutorial_flow->progress().should_offer(identity));
  EXPECT_FALSE(g.screens->tutorial_flow->progress().is_completed(identity));
}

// ---------------------------------------------------------------- the offer

TEST(TutorialOffer, AFreshGuestIsOfferedItOnceInTheIdleCamp) {
  ShellGame g(1280, 720, first_start());
  TutorialFlow& flow = *g.screens->tutorial_flow;
  ASSERT_TRUE(flow.is_open()) << "opened by itself on the first camp frame";
  EXPECT_TRUE(g.tree.paused());
  g.key(key::kEscape);
  EXPECT_FALSE(flow.is_open());
  EXPECT_FALSE(g.tree.paused());
  EXPECT_EQ(g.focus(), "CampPlayButton");
  const std::string identity = "guest:" + g.services.profile->device_id();
  EXPECT_FALSE(flow.progress().should_offer(identity));
  // Re-armed by a change of sign-in: evaluated again, not offered again.
  g.services.online->auth_state_changed.emit(false, Record::object());
  g.frame();
  EXPECT_FALSE(flow.is_open());
  EXPECT_FALSE(g.main->tutorial_pending);
}

TEST(TutorialOffer, NotOfferedBehindTheSettingsAndNeverToAGuestWhoHasPlayed) {
  {
    ShellGame g(1280, 720, first_start());
    g.key(key::kEscape);  // backs out of the first offer
    ASSERT_FALSE(g.screens->tutorial_flow->is_open());
    std::filesystem::remove(g.screens->tutorial_flow->progress().file_path());
  }
  ShellGame g(1280, 720, first_start());
  TutorialFlow& flow = *g.screens->tutorial_flow;
  g.key(key::kEscape);
  // A guest with a finished run and no record: arming again offers nothing.
  std::filesystem::remove(flow.progress().file_path());
  flow.progress().load();
  ASSERT_TRUE(flow.progress().should_offer(flow.identity()));
  ASSERT_TRUE(g.services.profile->transact([](Record& data) {
    data["total_runs"] = 1;
    return true;
  }));
  g.main->_open_settings();
  g.services.online->auth_state_changed.emit(false, Record::object());
  g.frame();
  EXPECT_TRUE(g.main->tutorial_pending) << "not evaluated while the settings show";
  g.main->_close_settings();
  g.frame();
  EXPECT_FALSE(g.main->tutorial_pending);
  EXPECT_FALSE(flow.is_open());
}

}  // namespace
}  // namespace vg
