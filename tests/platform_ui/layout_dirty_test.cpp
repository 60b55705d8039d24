// Layout runs only where something changed, and theme values kept per control
// follow theme changes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ui/box_container.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "ui_fixture.h"

namespace vg {
namespace {

// A box that counts how often it places its children.
class CountingBox : public VBox {
 public:
  // Hides the base version and counts each call before passing it on; without the call to VBox the
  // children would never be placed.
  void layout_children() override {
    ++layouts;
    VBox::layout_children();
  }
  int layouts = 0;
};

// Keeps two counting boxes as siblings in one layer, so a change in the left one can be checked
// for leaving the right one alone. The counters are set to zero only after two frames, once the
// layout caused by building the scene is done.
class LayoutDirty : public UiFixture {
 protected:
  LayoutDirty() {
    auto* layer = root->emplace_child<UiLayer>();
    left = layer->add_named<CountingBox>("Left");
    left->set_anchors_preset(AnchorPreset::TopLeft);
    left_label = left->add_named<Label>("LeftLabel", "left");
    right = layer->add_named<CountingBox>("Right");
    right->set_anchors_preset(AnchorPreset::TopRight);
    right->add_named<Label>("RightLabel", "right");
    frame();
    frame();
    left->layouts = right->layouts = 0;
  }

 public:
  // These are public because the change functions in the cases reach them through a plain
  // LayoutDirty reference, which protected access would not allow from a test derived from it.
  CountingBox* left = nullptr;
  CountingBox* right = nullptr;
  Label* left_label = nullptr;
};

TEST_F(LayoutDirty, AQuietFrameLaysNothingOut) {
  for (int i = 0; i < 5; ++i) {
    frame();
    root->layout_before_draw();
  }
  EXPECT_EQ(left->layouts, 0);
  EXPECT_EQ(right->layouts, 0);
}

TEST_F(LayoutDirty, EachChangeLaysOutItsOwnBranchOnly) {
  struct Case {
    const char* name;
    std::function<void(LayoutDirty&)> change;
  };
  const Case cases[] = {
      {"text", [](LayoutDirty& t) { t.left_label->set_text("a longer text"); }},
      {"font size", [](LayoutDirty& t) { t.left_label->set_font_size(30); }},
      {"minimum size", [](LayoutDirty& t) { t.left_label->set_custom_minimum_size(Vec2(300, 40)); }},
      {"hidden", [](LayoutDirty& t) { t.left_label->hide(); }},
      {"a child added", [](LayoutDirty& t) { t.left->add_named<Label>("More", "more"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    left->layouts = right->layouts = 0;
    c.change(*this);
    frame();
    // The changed branch may need more than one pass, so only a lower bound is set; the other
    // branch must have none.
    EXPECT_GE(left->layouts, 1);
    EXPECT_EQ(right->layouts, 0);
    // Undoes the hidden case. The frame after it uses up the pending layout, so the next case
    // starts from a quiet tree.
    left_label->show();
    frame();
  }
}

TEST_F(LayoutDirty, SettingTheSameTextAgainAsksForNothing) {
  left_label->set_text("left");
  frame();
  EXPECT_EQ(left->layouts, 0);
}

TEST_F(LayoutDirty, ATextSetAfterUpdateIsMeasuredBeforeDrawing) {
  frame();
  left_label->set_text("twelve chars");
  // No frame runs after the text is set, so this call alone has to bring the size up to date.
  root->layout_before_draw();
  EXPECT_FLOAT_EQ(left->size().x, 120);  // 10 px a character
}

TEST_F(LayoutDirty, KeptThemeValuesFollowAThemeChange) {
  const Color before = left_label->get_color("font_color");
  auto theme = std::make_shared<Theme>();
  theme->set_color("Label", "font_color", Color(1, 0, 0, 1));
  root->set_theme(theme);
  EXPECT_EQ(left_label->get_color("font_color"), Color(1, 0, 0, 1));
  // The theme is edited in place after the root has been given it, so a kept value must notice
  // this without another set_theme().
  theme->set_color("Label", "font_color", Color(0, 1, 0, 1));
  EXPECT_EQ(left_label->get_color("font_color"), Color(0, 1, 0, 1));
  // A theme on the branch itself wins over the root's.
  auto own = std::make_shared<Theme>();
  own->set_color("Label", "font_color", before);
  left->set_theme(own);
  EXPECT_EQ(left_label->get_color("font_color"), before);
  // Moved out of that branch, the label sees the root's theme again.
  auto moved = left->remove_child(left_label);
  // remove_child() hands the label back, and passing it on here keeps it alive, so left_label
  // still points to it.
  right->add_child(std::move(moved));
  EXPECT_EQ(left_label->get_color("font_color"), Color(0, 1, 0, 1));
}

TEST_F(LayoutDirty, AThemeWithBiggerTextResizesTheControls) {
  const float before = left->size().y;
  auto theme = std::make_shared<Theme>();
  theme->default_font_size = 40;
  root->set_theme(theme);
  frame();
  // A line is 1.25 times the font size high: 25 at the default size of 20 and 50 at 40. The box
  // holds just this one label, so its height doubles too.
  EXPECT_FLOAT_EQ(left->size().y, 2 * before);
  EXPECT_GE(right->layouts, 1);
}

}  // namespace
}  // namespace vg
