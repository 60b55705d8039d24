// The layout check the screen tests share: it must see what a player sees.
#include <gtest/gtest.h>

#include "common/layout_check.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "ui_fixture.h"

namespace vg {
namespace {

struct LayoutCheck : UiFixture {
  UiLayer* layer(const char* name) {
    auto* l = root->emplace_child<UiLayer>();
    l->set_name(name);
    l->set_anchors_preset(AnchorPreset::FullRect);
    return l;
  }
  Button* button(Control& parent, const char* name, Rect2 r, const char* text = "OK") {
    auto* b = parent.add_named<Button>(name, text);
    b->set_position(r.position);
    b->set_size(r.size);
    return b;
  }
  std::string report() { return test::layout_report(*root); }
};

TEST_F(LayoutCheck, ASoundScreenHasNoProblems) {
  UiLayer* screen = layer("Screen");
  button(*screen, "A", Rect2(10, 10, 200, 40));
  button(*screen, "B", Rect2(10, 60, 200, 40));
  EXPECT_EQ(report(), "");
}

TEST_F(LayoutCheck, OverlappingAndCoveringControlsAreFound) {
  UiLayer* hud = layer("Hud");
  button(*hud, "Options", Rect2(1000, 98, 176, 48));
  button(*hud, "Debug", Rect2(1010, 86, 150, 52));  // drawn over Options
  const std::string r = report();
  EXPECT_NE(r.find("'Options'"), std::string::npos) << r;
  EXPECT_NE(r.find("is covered by 'Debug'"), std::string::npos) << r;
}

TEST_F(LayoutCheck, TextThatDoesNotFitOrLeavesTheWindowIsFound) {
  UiLayer* screen = layer("Screen");
  auto* box = screen->add_named<Control>("Box");
  box->set_position(Vec2(10, 10));
  box->set_size(Vec2(60, 30));
  box->add_named<Label>("Long", "A LINE MUCH WIDER THAN ITS BOX");
  button(*screen, "Edge", Rect2(1200, 100, 200, 40), "EDGE");
  const std::string r = report();
  EXPECT_NE(r.find("'Long' \"A LINE MUCH WIDER THAN ITS BOX\" at 10,10"), std::string::npos) << r;
  EXPECT_NE(r.find("spills out of 'Box'"), std::string::npos) << r;
  EXPECT_NE(r.find("'Edge' \"EDGE\" at 1200,100"), std::string::npos) << r;
  EXPECT_NE(r.find("is cut off by the window edge"), std::string::npos) << r;
}

TEST_F(LayoutCheck, WhatLiesUnderAnOpaqueScreenIsNotOnShow) {
  UiLayer* below = layer("Below");
  button(*below, "Under", Rect2(10, 10, 200, 40));
  UiLayer* above = layer("Above");
  auto* dim = above->add_named<ColorRect>("Dim", Color(0, 0, 0, 0.9f));
  dim->set_anchors_preset(AnchorPreset::FullRect);
  button(*above, "Over", Rect2(20, 20, 200, 40));  // overlaps Under, which is hidden
  EXPECT_EQ(report(), "");
}

// The focus left on the screen under an open dialog, whose ring the dialog's
// backdrop must hide.
TEST_F(LayoutCheck, FocusLeftBelowAnOpenDialogIsFound) {
  UiLayer* below = layer("Below");
  Button* under = button(*below, "Under", Rect2(10, 10, 200, 40));
  UiLayer* above = layer("Above");
  auto* dialog = above->add_named<Dialog>("Confirm", "LEAVE", "CANCEL");
  dialog->set_anchors_preset(AnchorPreset::FullRect);
  dialog->popup("Leave?", "Really?");
  under->grab_focus();
  frame();
  const std::string r = report();
  EXPECT_NE(r.find("the focus 'Under'"), std::string::npos) << r;
  dialog->cancel_button()->grab_focus();
  EXPECT_EQ(report(), "");
}

// Words on a framed card keep clear of its border; words in a scrolling list
// keep clear of its bar; words under a control that takes the pointer are hidden.
TEST_F(LayoutCheck, TextOnABorderUnderABarOrUnderAControlIsFound) {
  UiLayer* screen = layer("Screen");
  auto* card = screen->add_named<PanelBox>("Card");
  StyleBox frame_box(Color(0.1f, 0.2f, 0.3f, 1));
  frame_box.set_border(3, Color(1, 1, 1, 1)).set_content_margin_all(4);
  card->set_style(frame_box);
  card->set_position(Vec2(10, 10));
  card->set_size(Vec2(300, 80));
  card->add_named<Label>("Tight", "WORDS RIGHT AT THE EDGE");
  auto* scroll = screen->add_named<ScrollArea>("List");
  scroll->set_position(Vec2(400, 10));
  scroll->set_size(Vec2(200, 100));
  auto* rows = scroll->add_named<VBox>("Rows");
  for (int i = 0; i < 6; ++i) {
    auto* row = rows->add_named<Label>("Row", "A ROW OF WORDS");
    row->set_font_size(10);
    row->set_custom_minimum_size(Vec2(200, 30));  // as wide as the whole list
  }
  auto* words = screen->add_named<Label>("Hidden", "HALF UNDER A BUTTON");
  words->set_position(Vec2(700, 200));
  button(*screen, "Over", Rect2(760, 190, 200, 40));
  frame();
  const std::string r = report();
  EXPECT_NE(r.find("'Tight' \"WORDS RIGHT AT THE EDGE\""), std::string::npos) << r;
  EXPECT_NE(r.find("touches the border of 'Card'"), std::string::npos) << r;
  EXPECT_NE(r.find("'Hidden' \"HALF UNDER A BUTTON\""), std::string::npos) << r;
  EXPECT_NE(r.find("lies under 'Over'"), std::string::npos) << r;
  // The list's own width leaves the bar its gutter: no row runs under it.
  EXPECT_EQ(r.find("runs under the scroll bar"), std::string::npos) << r;
  for (Control* row : rows->child_controls())
    EXPECT_LE(row->global_rect().right(), scroll->global_rect().right() - ScrollArea::kGutter + 0.5f);
}

}  // namespace
}  // namespace vg
