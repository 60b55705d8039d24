// The focus ring every overlay traps, the menu button looks and the help card.
#include <gtest/gtest.h>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform_ui/ui_fixture.h"
#include "presentation/menu_theme.h"
#include "shell/menu_help.h"

namespace vg {
namespace {

// An overlay with a disabled button, a hidden row, a label and three live
// buttons, beside a screen button outside it.
class FocusTrapTest : public UiFixture {
 protected:
  // Child order fixes the ring: A, Off, B, H inside the hidden row, Note, C. With Off disabled and
  // H under a hidden parent, the live controls are A, B and C, and every table below counts on
  // that order.
  FocusTrapTest() {
    auto* screen = root->emplace_child<UiLayer>();
    outside = screen->add_named<Button>("Outside", "Outside");
    outside->set_focus_mode(FocusMode::All);
    overlay = root->emplace_child<UiLayer>();
    overlay->set_name("Overlay");
    auto* column = overlay->add_named<VBox>("Column");
    column->set_anchors_preset(AnchorPreset::FullRect);
    for (const char* name : {"A", "Off", "B"}) column->add_named<Button>(name, name)->set_focus_mode(FocusMode::All);
    b("Off")->set_disabled(true);
    // H is neither hidden nor disabled itself; only its parent row is hidden. The trap therefore
    // has to look at visibility through the ancestors, not just at the button's own flag.
    auto* hidden = column->add_named<HBox>("HiddenRow");
    hidden->add_named<Button>("H", "H")->set_focus_mode(FocusMode::All);
    hidden->hide();
    column->add_named<Label>("Note", "text");
    column->add_named<Button>("C", "C")->set_focus_mode(FocusMode::All);
    frame();
  }
  // Finds buttons under the overlay only, so Outside needs its own pointer. The result is used
  // unchecked; the name must exist.
  Button* b(const std::string& name) { return overlay->find<Button>(name); }
  std::string neighbor(const char* from, FocusDir d) {
    Control* n = b(from)->focus_neighbor(d);
    return n ? n->name() : "<none>";
  }

  // Borrowed pointers to nodes in the tree under root; the fixture never deletes them.
  UiLayer* overlay = nullptr;
  Button* outside = nullptr;
};

// Next, Down and Right all step forward, while Previous, Up and Left step back. From A, Next gives
// B because Off is passed over; from C it wraps to A, passing over H and the label on the way.
TEST_F(FocusTrapTest, LinksLiveControlsIntoARingThatWrapsBothWays) {
  MenuTheme::trap_focus(overlay);
  struct Case {
    const char* from;
    FocusDir dir;
    const char* to;
  };
  const Case cases[] = {
      {"A", FocusDir::Next, "B"},     {"A", FocusDir::Down, "B"},     {"A", FocusDir::Right, "B"},
      {"B", FocusDir::Next, "C"},     {"C", FocusDir::Next, "A"},     {"C", FocusDir::Down, "A"},
      {"A", FocusDir::Previous, "C"}, {"A", FocusDir::Up, "C"},       {"A", FocusDir::Left, "C"},
      {"B", FocusDir::Previous, "A"}, {"C", FocusDir::Previous, "B"},
  };
  for (const Case& c : cases) EXPECT_EQ(neighbor(c.from, c.dir), c.to) << c.from << " " << int(c.dir);
  // Skipped controls get no links.
  EXPECT_EQ(b("Off")->focus_neighbor(FocusDir::Next), nullptr);
  // H was left out because of its hidden parent, the other reason for skipping besides being
  // disabled.
  EXPECT_EQ(overlay->find<Button>("H")->focus_neighbor(FocusDir::Next), nullptr);
}

// Besides linking, the call moves the focus to the first live control, A, when nothing or an
// outside control has it. A focus already on B or C stays put, so calling the trap again on an
// open overlay does not throw the player back to the start.
TEST_F(FocusTrapTest, PullsFocusInsideOnlyWhenItIsOutside) {
  struct Case {
    const char* focused_before;  // nullptr: nothing focused, "Outside": the screen below
    const char* focused_after;
  };
  const Case cases[] = {{nullptr, "A"}, {"Outside", "A"}, {"B", "B"}, {"C", "C"}};
  for (const Case& c : cases) {
    // The focus outlives a pass, so it is cleared to keep each row independent of the one before.
    root->set_focus(nullptr);
    if (c.focused_before) {
      if (std::string(c.focused_before) == "Outside") outside->grab_focus();
      else b(c.focused_before)->grab_focus();
    }
    MenuTheme::trap_focus(overlay);
    EXPECT_EQ(focus_name(), c.focused_after) << (c.focused_before ? c.focused_before : "none");
  }
}

// The trap puts the focus on A, and each step starts where the last one ended, so the rows cannot
// be reordered. Three Tabs go B, C, A; then Up wraps back to C and Down wraps forward to A.
TEST_F(FocusTrapTest, TabAndArrowsStayInsideTheOverlay) {
  MenuTheme::trap_focus(overlay);
  const std::pair<UiKey, const char*> walk[] = {{UiKey::Tab, "B"},  {UiKey::Tab, "C"},   {UiKey::Tab, "A"},
                                                {UiKey::Up, "C"},   {UiKey::Down, "A"},  {UiKey::Left, "C"},
                                                {UiKey::Right, "A"}};
  for (const auto& [k, to] : walk) {
    key(k);
    EXPECT_EQ(focus_name(), to);
  }
}

// The links are a snapshot taken by the call. Code that enables, disables, shows or hides a
// control in an open overlay has to call the trap again before the ring matches.
TEST_F(FocusTrapTest, RingFollowsControlsThatChangeBetweenCalls) {
  MenuTheme::trap_focus(overlay);
  EXPECT_EQ(neighbor("A", FocusDir::Next), "B");
  // B becomes disabled, the hidden row shows: the next call rebuilds the ring.
  b("B")->set_disabled(true);
  // Showing the row is enough to make H live. It sits between B and C in the tree, so with B
  // disabled the new ring is A, H, C.
  overlay->find<Control>("HiddenRow")->show();
  MenuTheme::trap_focus(overlay);
  EXPECT_EQ(neighbor("A", FocusDir::Next), "H");
  EXPECT_EQ(neighbor("H", FocusDir::Next), "C");
  EXPECT_EQ(neighbor("C", FocusDir::Next), "A");
}

// Off and H are already out, so disabling A, B and C leaves nothing to focus. The call must then
// neither take the focus from the screen below nor write any links.
TEST_F(FocusTrapTest, OverlayWithoutLiveControlsChangesNothing) {
  for (const char* name : {"A", "B", "C"}) b(name)->set_disabled(true);
  outside->grab_focus();
  MenuTheme::trap_focus(overlay);
  EXPECT_EQ(focus_name(), "Outside");
  EXPECT_EQ(b("A")->focus_neighbor(FocusDir::Next), nullptr);
  MenuTheme::trap_focus(nullptr);  // no root at all
  EXPECT_EQ(focus_name(), "Outside");
}

// Hiding A and B leaves C as the only live control. Its links point back to itself instead of
// staying empty, so no direction leads out of the overlay.
TEST_F(FocusTrapTest, SingleControlLinksToItselfInAllSixDirections) {
  for (const char* name : {"A", "B"}) b(name)->hide();
  MenuTheme::trap_focus(overlay);
  for (FocusDir d : {FocusDir::Left, FocusDir::Up, FocusDir::Right, FocusDir::Down, FocusDir::Next, FocusDir::Previous})
    EXPECT_EQ(neighbor("C", d), "C");
  EXPECT_EQ(focus_name(), "C");
}

// A primary button ignores the tint for its normal edge: the first row passes AQUA but expects
// PRIMARY_EDGE. The tint still shows on its pressed edge, which is why that check uses c.tint for
// all rows.
TEST(MenuThemeLooks, ButtonStatesFollowPrimaryAndTint) {
  struct Case {
    bool primary;
    Color tint;
    Color fill, edge, text;
  };
  const Case cases[] = {
      {true, MenuTheme::AQUA, MenuTheme::GOLD, MenuTheme::PRIMARY_EDGE, MenuTheme::INK},
      {false, MenuTheme::AQUA, MenuTheme::CARD, MenuTheme::AQUA, MenuTheme::CREAM},
      {false, MenuTheme::LILAC, MenuTheme::CARD, MenuTheme::LILAC, MenuTheme::CREAM},
  };
  for (const Case& c : cases) {
    Button button("X");
    MenuTheme::button(button, c.primary, c.tint);
    const StyleBox* normal = button.get_style("normal");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->bg_color, c.fill);
    EXPECT_EQ(normal->border_color[kSideLeft], c.edge);
    EXPECT_EQ(button.get_color("font_color"), c.text);
    EXPECT_EQ(button.get_color("font_focus_color"), c.text);
    EXPECT_EQ(button.get_color("font_disabled_color"), MenuTheme::DISABLED_TEXT);
    EXPECT_EQ(button.get_style("hover")->border_color[kSideTop], MenuTheme::CREAM);
    EXPECT_EQ(button.get_style("pressed")->border_color[kSideTop], c.tint);
    EXPECT_EQ(button.get_style("pressed")->shadow_size, 0);
    EXPECT_EQ(button.get_style("disabled")->bg_color, MenuTheme::DISABLED_FILL);
    const StyleBox* ring = button.get_style("focus");
    // The focus ring draws only its border, so the fill of the button's current state stays
    // visible beneath it.
    EXPECT_FALSE(ring->draw_center);
    for (Side s : {kSideLeft, kSideTop, kSideRight, kSideBottom}) EXPECT_EQ(ring->border_width[s], 3);
    EXPECT_EQ(button.cursor_shape(), CursorShape::PointingHand);
  }
  const StyleBox surface = MenuTheme::surface();
  EXPECT_EQ(surface.border_width[kSideTop], 3);
  EXPECT_EQ(surface.border_width[kSideBottom], 2);
  EXPECT_EQ(surface.shadow_offset, Vec2(0, 4));
}

// A help card beside a screen with one button, which plays the control that opened the card and
// may get the focus back.
class MenuHelpTest : public UiFixture {
 protected:
  MenuHelpTest() {
    auto* screen = root->emplace_child<UiLayer>();
    opener = screen->add_named<Button>("Opener", "?");
    opener->set_focus_mode(FocusMode::All);
    // The root takes ownership of the card, and the cast recovers the concrete type from the
    // returned pointer.
    help = static_cast<MenuHelp*>(root->add_child(std::make_unique<MenuHelp>()));
    frame();
  }
  Button* opener = nullptr;
  MenuHelp* help = nullptr;
};

// The close button is the card's only stop, so Tab and all four arrows must leave the focus there.
TEST_F(MenuHelpTest, ShowsTextsAndKeepsFocusOnGotIt) {
  EXPECT_FALSE(help->is_open());
  opener->grab_focus();
  help->show_help("Title", "Body", opener);
  frame();
  EXPECT_TRUE(help->is_open());
  EXPECT_EQ(help->title_label->text(), "Title");
  EXPECT_EQ(help->close_button->text(), "Got it");
  EXPECT_EQ(focus_name(), "CloseHelp");
  for (UiKey k : {UiKey::Tab, UiKey::Down, UiKey::Up, UiKey::Left, UiKey::Right}) {
    key(k);
    EXPECT_EQ(focus_name(), "CloseHelp");
  }
  // A second card replaces texts and source.
  help->show_help("Second", "Other", nullptr);
  EXPECT_EQ(help->body_label->text(), "Other");
  // The null source has to overwrite the opener of the first card; otherwise closing the second
  // would send the focus to a control that did not open it.
  EXPECT_EQ(help->source_control(), nullptr);
  EXPECT_EQ(focus_name(), "CloseHelp");
}

// The source is judged when the card closes, not when it opens: in "hidden_source" the opener is
// still visible at show_help and is hidden afterwards. Without a usable source the focus ends on
// nothing.
TEST_F(MenuHelpTest, ClosingReturnsFocusOnlyToALiveVisibleSource) {
  struct Case {
    const char* how;  // "got_it", "dim", "hidden_source", "no_source"
    const char* focus_after;
  };
  const Case cases[] = {{"got_it", "Opener"}, {"dim", "Opener"}, {"hidden_source", "<none>"}, {"no_source", "<none>"}};
  for (const Case& c : cases) {
    // The "hidden_source" pass leaves the opener hidden. It is shown again so that "no_source"
    // ends without focus because of its null source, not because the opener is out of sight.
    opener->show();
    root->set_focus(nullptr);
    const std::string how = c.how;
    help->show_help("T", "B", how == "no_source" ? nullptr : opener);
    frame();
    if (how == "hidden_source") opener->hide();
    if (how == "dim") {
      click(Vec2(5, 5));  // outside the card
    } else {
      click(help->close_button);
    }
    EXPECT_FALSE(help->is_open()) << c.how;
    EXPECT_EQ(focus_name(), c.focus_after) << c.how;
  }
}

}  // namespace
}  // namespace vg
