// The layout check the screen tests share: it must see what a player sees.
#include <gtest/gtest.h>

#include "common/layout_check.h"
#include "platform/ui/button.h"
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

}  // namespace
}  // namespace vg
