/*
 * Plays the level-up frame through the same UI events a player causes, once in landscape and once
 * in portrait. SetUp boots a headless run and gathers enough essence to open the frame; the tests
 * then send keys, pad buttons, clicks or touches to the UI root. A pick is judged by its effect:
 * the hero's rank or the game state, compared with ranks copied beforehand. Cards are looked up
 * afresh from the choice box, because a closed frame's cards go away.
 */
#include <gtest/gtest.h>

#include <functional>

#include "abilities/ability_catalog.h"
#include "platform/ui/box_container.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_root.h"
#include "presentation/level_up_frame.h"
#include "run/run_harness.h"
#include "run/run_controller.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

// portrait is the expected outcome, not an input: SetUp compares it with what the game chose from
// width and height.
struct Layout {
  const char* name;
  int width, height;
  bool portrait;
};

class LevelUpFrameTest : public ::testing::TestWithParam<Layout> {
 protected:
  // The screen size goes in before boot, so the game starts with the layout under test.
  LevelUpFrameTest() : h(GetParam().width, GetParam().height) {}
  void SetUp() override {
    h.boot();
    main = h.main;
    ASSERT_NE(main, nullptr);
    // A failed assertion in SetUp keeps the test body from running, so no test works on the wrong
    // layout.
    ASSERT_EQ(main->portrait_phone_layout, GetParam().portrait);
    h.frame();
    main->_start_game(1, 0);
    h.frame();
    hero = main->heroes.at(0);
    // The first level needs 10 essence by the director's table, so 20 is enough to open the frame.
    main->_on_essence_collected(20);
    ASSERT_EQ(main->game_state, GameState::LevelUp);
    h.frame();  // lays the cards out
  }
  std::vector<Control*> cards() const {
    std::vector<Control*> out;
    // Cards marked for deletion may still be children for a while and must not count as choices.
    for (Control* c : main->choice_box->child_controls(false))
      if (!c->is_queued_for_deletion()) out.push_back(c);
    return out;
  }
  std::string focused() const {
    Control* f = main->ui_root()->focus_owner();
    // With no focus this gives a readable word, so a failed comparison shows it plainly.
    return f ? f->name() : "<none>";
  }
  void key(UiKey k, bool shift = false) {
    main->ui_root()->handle_event(UiEvent::key_down(k, shift));
  }
  void click(Vec2 p) {
    // The move comes first, as with a real mouse, so the pointer is already over the card when the
    // button goes down.
    main->ui_root()->handle_event(UiEvent::pointer_move(p));
    main->ui_root()->handle_event(UiEvent::pointer_down(p));
    main->ui_root()->handle_event(UiEvent::pointer_up(p));
  }
  void tap(Vec2 p) {
    // Both events carry the same finger number, which makes them one tap.
    main->ui_root()->handle_event(UiEvent::touch(UiEvent::Type::TouchDown, 3, p));
    main->ui_root()->handle_event(UiEvent::touch(UiEvent::Type::TouchUp, 3, p));
  }
  // The rank the hero gained (or 1 for a run bonus that needs no rank).
  bool took(const std::string& card_name, const std::map<std::string, int>& ranks_before) const {
    // Cuts the prefix: "Offer_abc" gives "abc". The name must be at least as long as the prefix,
    // or substr throws.
    const std::string id = card_name.substr(std::string("Offer_").size());
    if (AbilityCatalog::is_run_bonus(id)) return main->game_state == GameState::Playing;
    const auto it = ranks_before.find(id);
    // An ability absent from the old ranks counts as rank 0, so a first pick must give 1 and a
    // pick at rank 2 must give 3.
    return hero->get_upgrade_level(id) == (it == ranks_before.end() ? 0 : it->second) + 1;
  }

  // Runs the game that main and hero point into; neither pointer is owned here.
  RunHarness h;
  RunController* main = nullptr;
  VornHero* hero = nullptr;
};

TEST_P(LevelUpFrameTest, ThreeCardsLineUpForTheLayout) {
  const auto row = cards();
  ASSERT_EQ(row.size(), 3u);
  const Vec2 screen = main->ui_root()->viewport_size();
  const Vec2 minimum = GetParam().portrait ? Vec2(620, 242) : Vec2(348, 372);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const Rect2 r = row[i]->global_rect();
    SCOPED_TRACE(row[i]->name());
    EXPECT_GE(r.size.x, minimum.x);
    EXPECT_GE(r.size.y, minimum.y);
    // On screen, whole.
    EXPECT_GE(r.position.x, 0);
    EXPECT_GE(r.position.y, 0);
    EXPECT_LE(r.position.x + r.size.x, screen.x);
    EXPECT_LE(r.position.y + r.size.y, screen.y);
    // The first card has no neighbour to measure against.
    if (i == 0) continue;
    const Rect2 prev = row[i - 1]->global_rect();
    if (GetParam().portrait) {
      // A column: same left edge, 18 px below the card above.
      EXPECT_FLOAT_EQ(r.position.x, prev.position.x);
      EXPECT_FLOAT_EQ(r.position.y, prev.position.y + prev.size.y + LevelUpFrame::CARD_GAP);
    } else {
      EXPECT_FLOAT_EQ(r.position.y, prev.position.y);
      EXPECT_FLOAT_EQ(r.position.x, prev.position.x + prev.size.x + LevelUpFrame::CARD_GAP);
    }
  }
  EXPECT_NE(main->level_layer->find_child(GetParam().portrait ? "PortraitLevelUpPanel" : "LevelUpPanel", true),
            nullptr);
}

TEST_P(LevelUpFrameTest, KeysAndPadMoveFocusAroundTheRowAndConfirmPicks) {
  const auto row = cards();
  ASSERT_EQ(row.size(), 3u);
  const std::string a = row[0]->name(), b = row[1]->name(), c = row[2]->name();
  // The first card is focused as the frame opens.
  EXPECT_EQ(focused(), a);
  const UiKey forward = GetParam().portrait ? UiKey::Down : UiKey::Right;
  const UiKey back = GetParam().portrait ? UiKey::Up : UiKey::Left;
  // Each step starts from the card the last one left. Arrow keys follow the layout's direction,
  // while the pad's four directions work in both layouts: PadDown on c wraps to a, and PadUp on a
  // wraps back to c.
  const std::vector<std::pair<UiKey, std::string>> steps = {
      {forward, b}, {UiKey::Tab, c}, {forward, a},  // around the end
      {back, c},    {UiKey::PadLeft, b}, {UiKey::PadRight, c}, {UiKey::PadDown, a}, {UiKey::PadUp, c},
      {UiKey::PadNext, a}, {UiKey::PadPrevious, c}};
  for (const auto& [k, expected] : steps) {
    key(k);
    EXPECT_EQ(focused(), expected);
  }
  key(UiKey::Tab, /*shift=*/true);
  EXPECT_EQ(focused(), b);

  // A copy, taken before the confirm changes the hero's ranks.
  const auto ranks = hero->upgrade_levels;
  key(UiKey::Enter);
  EXPECT_TRUE(took(b, ranks)) << b;
  EXPECT_EQ(main->game_state, GameState::Playing);
  EXPECT_FALSE(main->level_layer->visible());
}

TEST_P(LevelUpFrameTest, APadConfirmPicksTheFocusedCard) {
  const auto row = cards();
  ASSERT_EQ(row.size(), 3u);
  // One step along the layout's direction leaves the first card, so the confirm must act on the
  // focus and not simply on the first offer.
  key(GetParam().portrait ? UiKey::PadDown : UiKey::PadRight);
  const auto ranks = hero->upgrade_levels;
  key(UiKey::PadAccept);
  EXPECT_TRUE(took(row[1]->name(), ranks)) << row[1]->name();
  EXPECT_EQ(main->game_state, GameState::Playing);
}

TEST_P(LevelUpFrameTest, MouseAndTouchPickTheCardUnderThem) {
  for (const bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "mouse");
    if (main->game_state != GameState::LevelUp) {
      // The mouse pass closed the frame, so the touch pass needs another level-up.
      main->_on_essence_collected(1000);
      ASSERT_EQ(main->game_state, GameState::LevelUp);
      // The new cards need a frame to be laid out before their rectangles can be aimed at.
      h.frame();
    }
    const auto row = cards();
    ASSERT_EQ(row.size(), 3u);
    // Neither input aims at the first card, which has the focus at opening; picking the focused
    // card instead of the one hit would fail.
    Control* target = row[touch ? 2 : 1];
    // Kept as a copy, since the card itself is on its way out once picked.
    const std::string name = target->name();
    const auto ranks = hero->upgrade_levels;
    const Vec2 at = target->global_rect().center();
    if (touch) {
      tap(at);
    } else {
      click(at);
    }
    EXPECT_TRUE(took(name, ranks)) << name;
    EXPECT_EQ(main->game_state, GameState::Playing);
  }
}

TEST_P(LevelUpFrameTest, ThePickedCardsFrameHandsTheScreenBackToTheRun) {
  key(UiKey::Enter);
  ASSERT_EQ(main->game_state, GameState::Playing);
  // The closed frame's cards are cleared away by the time this frame ends.
  h.frame();
  // No card of the closed frame keeps the focus or the screen.
  Control* owner = main->ui_root()->focus_owner();
  // Focus may be nowhere or on a control outside the level-up layer; both leave the keys to the
  // run.
  EXPECT_TRUE(owner == nullptr || !main->level_layer->is_ancestor_of(owner));
  EXPECT_TRUE(cards().empty());
  EXPECT_TRUE(main->hud_layer->visible());
}

// The layout's name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, LevelUpFrameTest,
                         ::testing::Values(Layout{"landscape", 1280, 720, false}, Layout{"portrait", 720, 1280, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
