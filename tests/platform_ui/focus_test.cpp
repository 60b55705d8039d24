/*
 * Checks how focus moves through the control tree by Tab, arrows, pad buttons and pointer.
 * FocusTest builds a small menu; its tests put focus on a control, send a key and compare
 * focus_name() with the expected name. key() returns whether the press was used. Explicit
 * neighbour links come before the tree order and layout, and layers and open dialogs limit how far
 * focus can travel.
 */
#include <gtest/gtest.h>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/grid_container.h"
#include "platform/ui/label.h"
#include "platform/scene/canvas_layer.h"
#include "ui_fixture.h"

namespace vg {
namespace {

// The menu stacks Play, a row of A, B and C, a hidden box with H, a label and Quit. B is disabled,
// so the Tab order comes to Play, A, C, Quit. The row inside the column gives the arrow keys both
// axes to work on.
class FocusTest : public UiFixture {
 protected:
  FocusTest() {
    auto* layer = root->emplace_child<UiLayer>();
    menu = layer->add_named<VBox>("Menu");
    menu->set_anchors_preset(AnchorPreset::FullRect);
    menu->add_named<Button>("Play", "Play");
    auto* row = menu->add_named<HBox>("Row");
    row->add_named<Button>("A", "A");
    row->add_named<Button>("B", "B")->set_disabled(true);
    row->add_named<Button>("C", "C");
    auto* hidden = menu->add_named<VBox>("Hidden");
    hidden->add_named<Button>("H", "H");
    // H itself is not hidden, just its parent, so skipping it takes a look at the controls above
    // it.
    hidden->hide();
    menu->add_named<Label>("Info", "not focusable");
    menu->add_named<Button>("Quit", "Quit");
    frame();
  }
  // Callers use the result without a check, so the name must exist under the menu.
  Button* b(const std::string& name) { return menu->find<Button>(name); }
  VBox* menu = nullptr;
};

TEST_F(FocusTest, TabOrderSkipsHiddenDisabledAndUnfocusableAndWraps) {
  struct Case {
    const char* from;
    UiKey key;
    bool shift;
    const char* to;
  };
  const Case cases[] = {
      {"Play", UiKey::Tab, false, "A"},   {"A", UiKey::Tab, false, "C"},      {"C", UiKey::Tab, false, "Quit"},
      {"Quit", UiKey::Tab, false, "Play"},  // wraps forward
      {"Play", UiKey::Tab, true, "Quit"},   // wraps backward
      {"C", UiKey::Tab, true, "A"},       {"A", UiKey::PadNext, false, "C"}, {"A", UiKey::PadPrevious, false, "Play"},
  };
  for (const Case& c : cases) {
    // Setting the start for each case keeps one wrong move from upsetting the cases after it.
    b(c.from)->grab_focus();
    EXPECT_TRUE(key(c.key, c.shift)) << c.from;
    EXPECT_EQ(focus_name(), c.to) << "from " << c.from;
  }
}

TEST_F(FocusTest, TabFromAControlThatJustBecameDisabledGoesOnInOrder) {
  b("C")->grab_focus();
  // C keeps its place as the starting point although it can no longer take focus. Forward from
  // there comes Quit; backward comes A, because B is disabled too.
  b("C")->set_disabled(true);
  key(UiKey::Tab);
  EXPECT_EQ(focus_name(), "Quit");
  // Enabled again so that it can take focus for the backward half.
  b("C")->set_disabled(false);
  b("C")->grab_focus();
  b("C")->set_disabled(true);
  key(UiKey::Tab, true);
  EXPECT_EQ(focus_name(), "A");
}

TEST_F(FocusTest, ArrowsFollowTheLayout) {
  struct Case {
    const char* from;
    UiKey key;
    const char* to;
  };
  // Down from A reaches Quit past the hidden box and the label, neither of which can take focus.
  // Unlike Tab, an arrow with nothing in its direction leaves focus where it is.
  const Case cases[] = {
      {"Play", UiKey::Down, "A"},  {"A", UiKey::Right, "C"},  // B is disabled
      {"C", UiKey::Left, "A"},     {"A", UiKey::Down, "Quit"}, {"Quit", UiKey::Up, "A"},
      {"Play", UiKey::Up, "Play"},  // nothing above: stays
      {"A", UiKey::PadRight, "C"}, {"C", UiKey::PadDown, "Quit"},
  };
  for (const Case& c : cases) {
    b(c.from)->grab_focus();
    key(c.key);
    EXPECT_EQ(focus_name(), c.to) << "from " << c.from;
  }
}

TEST_F(FocusTest, ArrowsInAGrid) {
  // Takes the menu's buttons out of the running, so that just the grid is left.
  menu->hide();
  auto* grid = root->emplace_child<UiLayer>()->add_named<GridContainer>("Grid", 3);
  for (int i = 0; i < 6; ++i) {
    // Equal sizes line the cells up in three columns, G0 to G2 above G3 to G5, so the cell below
    // is the index plus 3.
    grid->add_named<Button>("G" + std::to_string(i), "G")->set_custom_minimum_size(Vec2(60, 40));
  }
  // The arrows go by where controls lie, so the new grid has to be laid out first.
  frame();
  struct Case {
    int from;
    UiKey key;
    int to;
  };
  // Arrows stop at the edge: Right from 5 and Down from 3 stay put. Tab goes by order and wraps,
  // from 5 to 0.
  const Case cases[] = {{0, UiKey::Right, 1}, {0, UiKey::Down, 3}, {4, UiKey::Up, 1}, {5, UiKey::Left, 4},
                        {5, UiKey::Right, 5}, {3, UiKey::Down, 3}, {1, UiKey::Tab, 2}, {5, UiKey::Tab, 0}};
  for (const Case& c : cases) {
    grid->find<Button>("G" + std::to_string(c.from))->grab_focus();
    key(c.key);
    EXPECT_EQ(focus_name(), "G" + std::to_string(c.to)) << "from G" << c.from;
  }
}

TEST_F(FocusTest, ExplicitNeighboursWinAndInvalidOnesFallBack) {
  // A ring of two, the way an overlay traps focus.
  Button* play = b("Play");
  Button* quit = b("Quit");
  // All six directions from Play lead to Quit, while Quit has links back for Next, Down and Right.
  // The presses below use Tab from Play, Down from Quit and Left from Play.
  for (FocusDir d : {FocusDir::Next, FocusDir::Down, FocusDir::Right}) play->set_focus_neighbor(d, quit);
  for (FocusDir d : {FocusDir::Previous, FocusDir::Up, FocusDir::Left}) play->set_focus_neighbor(d, quit);
  for (FocusDir d : {FocusDir::Next, FocusDir::Down, FocusDir::Right}) quit->set_focus_neighbor(d, play);
  play->grab_focus();
  key(UiKey::Tab);
  EXPECT_EQ(focus_name(), "Quit");
  key(UiKey::Down);
  EXPECT_EQ(focus_name(), "Play");
  key(UiKey::Left);
  EXPECT_EQ(focus_name(), "Quit");

  // A link to a control that cannot take focus is passed over.
  play->set_focus_neighbor(FocusDir::Next, menu->find<Button>("H"));
  // H sits in the hidden box, so its link does not count and Tab goes by tree order, from Play to
  // A.
  play->grab_focus();
  key(UiKey::Tab);
  EXPECT_EQ(focus_name(), "A");

  // A control linked to itself keeps focus in every direction.
  Button* a = b("A");
  // Relies on the six FocusDir values being numbered 0 to 5.
  for (int d = 0; d < 6; ++d) a->set_focus_neighbor(static_cast<FocusDir>(d), a);
  a->grab_focus();
  for (UiKey k : {UiKey::Tab, UiKey::Up, UiKey::Down, UiKey::Left, UiKey::Right}) {
    key(k);
    EXPECT_EQ(focus_name(), "A");
  }
}

TEST_F(FocusTest, RestoreOnlyToAControlThatExistsAndIsVisible) {
  // A ControlRef notices when its control is destroyed and then tests false, where a plain pointer
  // would dangle.
  ControlRef play(b("Play"));
  ControlRef c(b("C"));
  b("Quit")->grab_focus();

  // C still exists, so the reference stays good, but a hidden control is refused and focus remains
  // on Quit.
  b("C")->hide();
  EXPECT_FALSE(root->restore_focus(c));
  EXPECT_EQ(focus_name(), "Quit");

  auto removed = menu->remove_child(b("Play"));
  // remove_child hands the button over to the caller; it is destroyed here, and this is what
  // empties the reference.
  removed.reset();
  EXPECT_FALSE(play);
  EXPECT_FALSE(root->restore_focus(play));
  EXPECT_EQ(focus_name(), "Quit");

  b("C")->show();
  EXPECT_TRUE(root->restore_focus(c));
  EXPECT_EQ(focus_name(), "C");
}

TEST_F(FocusTest, HidingTheFocusedControlDropsFocus) {
  b("A")->grab_focus();
  // Hides the row and not A itself, so focus must also be dropped when a parent disappears.
  menu->find<HBox>("Row")->hide();
  frame();
  EXPECT_EQ(root->focus_owner(), nullptr);
  // Nothing focused: the next Tab starts again at the first control.
  EXPECT_TRUE(key(UiKey::Tab));
  EXPECT_EQ(focus_name(), "Play");
}

// A keyboard or pad player who has not used the mouse: with nothing focused,
// any navigation key focuses the first control of the topmost shown layer
// (an open dialog first), and the press goes no further.
TEST_F(FocusTest, NavigationWithNothingFocusedFocusesTheFirstControl) {
  for (UiKey k : {UiKey::Tab, UiKey::Down, UiKey::Up, UiKey::Left, UiKey::Right, UiKey::PadDown, UiKey::PadUp,
                  UiKey::PadLeft, UiKey::PadRight, UiKey::PadNext, UiKey::PadPrevious}) {
    SCOPED_TRACE(int(k));
    // The round before left Play focused, so focus has to be cleared to test the next key.
    root->set_focus(nullptr);
    EXPECT_TRUE(key(k));
    EXPECT_EQ(focus_name(), "Play");
  }
  // Play disabled: the first that can take focus.
  root->set_focus(nullptr);
  b("Play")->set_disabled(true);
  key(UiKey::Down);
  EXPECT_EQ(focus_name(), "A");
  b("Play")->set_disabled(false);

  // A layer shown above the menu wins; a hidden one does not count.
  auto* over = root->emplace_child<CanvasLayer>("Over", 5)->emplace_child<VBox>();
  // The label comes first in the box but cannot take focus, so Close is the first candidate.
  over->add_named<Label>("Note", "text");
  over->add_named<Button>("Close", "Close");
  frame();
  root->set_focus(nullptr);
  key(UiKey::Tab);
  EXPECT_EQ(focus_name(), "Close");
  // Hides the box inside the layer, not the layer itself. A layer with nothing visible to focus is
  // passed over in favour of the menu.
  over->hide();
  root->set_focus(nullptr);
  key(UiKey::Tab);
  EXPECT_EQ(focus_name(), "Play");

  // While the keys steer the game, they are left alone.
  root->set_navigation_focuses_first(false);
  root->set_focus(nullptr);
  // The false result shows that the press was not used and remains free for the game.
  EXPECT_FALSE(key(UiKey::Down));
  EXPECT_EQ(root->focus_owner(), nullptr);
  // Switched back on, so that the check below shows Enter itself does not take focus.
  root->set_navigation_focuses_first(true);
  // Keys that do not navigate never take focus.
  EXPECT_FALSE(key(UiKey::Enter));
  EXPECT_EQ(root->focus_owner(), nullptr);
}

TEST_F(FocusTest, ModalDialogKeepsFocusAndReturnsIt) {
  auto* dialog = root->emplace_child<UiLayer>()->add_named<Dialog>("Help", "Got it", "Cancel");
  b("C")->grab_focus();
  // The last argument is the control that gets focus back when the dialog closes.
  dialog->popup("Title", "Body", b("C"));
  frame();
  EXPECT_EQ(focus_name(), "DialogOk");
  // Tab cycles inside the dialog only.
  key(UiKey::Tab);
  EXPECT_EQ(focus_name(), "DialogCancel");
  key(UiKey::Tab);
  EXPECT_EQ(focus_name(), "DialogOk");
  // The menu below is out of reach of the pointer too.
  click(b("Quit"));
  EXPECT_FALSE(dialog->is_open());  // a press on the dim area closes it
  // The press landed where Quit lies, yet focus returns to C, so Quit never received it.
  EXPECT_EQ(focus_name(), "C");

  // A source hidden meanwhile does not get focus back.
  int canceled = 0;
  auto conn = dialog->canceled.connect([&] { ++canceled; });
  dialog->popup("Title", "Body", b("C"));
  // Hidden while the dialog is open. Escape still closes it with one canceled signal, but focus
  // ends on nothing rather than on a control out of sight.
  b("C")->hide();
  key(UiKey::Escape);
  EXPECT_EQ(canceled, 1);
  EXPECT_EQ(root->focus_owner(), nullptr);
}

TEST_F(FocusTest, FocusRingCandidatesSkipWindows) {
  auto* dialog = menu->add_named<Dialog>("Inner");
  // Shown on purpose: its buttons are then missing from the candidates because they belong to a
  // window, not because they are hidden.
  dialog->show();
  const auto cands = UiRoot::focus_candidates(menu);
  std::vector<std::string> names;
  for (Control* c : cands) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Play", "A", "C", "Quit"}));
}

TEST_F(FocusTest, LinkedRingWrapsInEveryDirection) {
  // The ring leaves A out, so Tab from Play goes to C where tree order would give A. Right and
  // Down follow the ring forward, Left and Up backward.
  std::vector<Control*> ring{b("Play"), b("C"), b("Quit")};
  UiRoot::link_focus_ring(ring);
  struct Case {
    const char* from;
    UiKey key;
    bool shift;
    const char* to;
  };
  const Case cases[] = {
      {"Play", UiKey::Tab, false, "C"},  {"Quit", UiKey::Tab, false, "Play"}, {"Play", UiKey::Tab, true, "Quit"},
      {"Quit", UiKey::Down, false, "Play"}, {"Play", UiKey::Up, false, "Quit"}, {"C", UiKey::Right, false, "Quit"},
      {"C", UiKey::Left, false, "Play"}, {"Play", UiKey::PadDown, false, "C"},
  };
  for (const Case& c : cases) {
    b(c.from)->grab_focus();
    key(c.key, c.shift);
    EXPECT_EQ(focus_name(), c.to) << "from " << c.from;
  }
  // A ring of one links the control to itself in all six directions, which holds focus there.
  UiRoot::link_focus_ring({b("A")});
  for (int d = 0; d < 6; ++d) EXPECT_EQ(b("A")->focus_neighbor(static_cast<FocusDir>(d)), b("A"));
}

// Uses the bare fixture, so no menu is present. Two boxes share layer 100 and a third sits in
// layer 1; Tab crosses between the two boxes and wraps back to Display without reaching Play.
TEST_F(UiFixture, TabStaysInsideOneCanvasLayer) {
  auto* overlay = root->emplace_child<CanvasLayer>("Settings", 100);
  auto* left = overlay->emplace_child<VBox>();
  left->add_named<Button>("Display", "Display");
  auto* right = overlay->emplace_child<VBox>();
  // Moves the second box to the side so that it does not lie over the first.
  right->set_position(Vec2(600, 0));
  right->add_named<Button>("Audio", "Audio");
  auto* other = root->emplace_child<CanvasLayer>("Camp", 1)->emplace_child<VBox>();
  other->add_named<Button>("Play", "Play");
  frame();
  left->find<Button>("Display")->grab_focus();
  key(UiKey::Tab);
  EXPECT_EQ(focus_name(), "Audio");
  key(UiKey::Tab);
  EXPECT_EQ(focus_name(), "Display");
}

}  // namespace
}  // namespace vg
