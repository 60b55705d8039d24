// A bag of hundreds of items: only the rows in or near the view hold cells,
// and the keyboard, the gamepad, the wheel, a finger drag and the
// comparison's anchor still reach every item of the bag.
#include <gtest/gtest.h>

#include <cmath>

#include "armory/armory_fixture.h"
#include "platform/ui/scroll_area.h"
#include "shell/armory_bag_grid.h"

namespace vg {
namespace {

constexpr int ITEMS = 300;

struct BigBag : ArmoryGame {
  BigBag(int w, int h) : ArmoryGame(w, h) {
    Record d = profile().snapshot();
    VornItemFactory f(77);
    const char* families[] = {"frostfrog", "beetle", "lantern_moth"};
    for (int i = 0; static_cast<int>(d["inventory"].size()) < ITEMS && i < ITEMS * 4; ++i) {
      Record item = f.generate_item_for_source(families[i % 3], 1 + i % 5, "normal");
      if (!item.empty()) d["inventory"].push_back(std::move(item));
    }
    profile().restore(d);
    open();
  }
  ArmoryBagGrid* grid() const { return find<ArmoryBagGrid>("ArmoryInventoryGrid"); }
  ScrollArea* scroll() const {
    return find<ScrollArea>(armory().portrait() ? "PortraitArmoryScroll" : "ArmoryBagScroll");
  }
  const std::string& item(int i) const { return armory().bag_items.at(static_cast<std::size_t>(i)); }
  int columns() const { return grid()->columns(); }
  // The cell of bag index i is built and wholly inside the scroll's view.
  bool in_view(int i) const {
    ArmoryItemButton* b = bag(item(i));
    if (!b) return false;
    const Rect2 v = scroll()->global_rect(), r = b->global_rect();
    return r.top() >= v.top() - 0.5f && r.bottom() <= v.bottom() + 0.5f;
  }
  // Every item whose row shows in the bag's view has its cell.
  ::testing::AssertionResult view_is_built() const {
    const Rect2 v = scroll()->global_rect();
    const float top = grid()->global_position().y, pitch = grid()->pitch();
    const int shown = static_cast<int>(armory().bag_items.size());
    const int first = std::max(0, static_cast<int>(std::floor((v.top() - top) / pitch)));
    const int last = static_cast<int>(std::floor((v.bottom() - top) / pitch));
    for (int r = first; r <= last; ++r)
      for (int i = r * columns(); i < std::min(shown, (r + 1) * columns()); ++i)
        if (!bag(item(i))) return ::testing::AssertionFailure() << "no cell for bag index " << i;
    return ::testing::AssertionSuccess();
  }
  std::size_t built() const { return armory().armory_inventory_buttons.size(); }
  void pad(UiKey k) {
    UiEvent e;
    e.type = UiEvent::Type::KeyDown;
    e.key = k;
    event(e);
    e.type = UiEvent::Type::KeyUp;
    event(e);
    frame();

  }
  void wheel(Vec2 at, float y) {
    UiEvent e;
    e.type = UiEvent::Type::Wheel;
    e.position = at;
    e.wheel = Vec2(0, y);
    event(e);
    frame();
  }
  void touch(UiEvent::Type type, Vec2 at) {
    UiEvent e;
    e.type = type;
    e.position = at;
    e.finger = 2;
    event(e);
  }
};

TEST(ArmoryBagWindow, KeyboardAndGamepadWalkTheWholeBagWhileOnlyAWindowIsBuilt) {
  struct Case {
    const char* what;
    int w, h, columns;
  } cases[] = {{"landscape", 1280, 720, 10}, {"portrait", 720, 1280, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BigBag g(c.w, c.h);
    ASSERT_EQ(g.armory().bag_items.size(), static_cast<std::size_t>(ITEMS));
    ASSERT_EQ(g.columns(), c.columns);
    if (c.w > c.h) EXPECT_EQ(g.text("ArmoryBagCount"), std::to_string(ITEMS) + " items");
    // Focus lands on the first item, as with a small bag; a window is built.
    EXPECT_EQ(g.focus(), "ArmoryItem_" + g.item(0));
    EXPECT_TRUE(g.view_is_built());
    EXPECT_LT(g.built(), static_cast<std::size_t>(ITEMS / 2));
    // No more than the rows the view holds, a row either side, and the rows kept
    // for focus (three), the selection and the pointer.
    const auto window = static_cast<std::size_t>((g.scroll()->size().y / g.grid()->pitch() + 8) * c.columns);
    const int last_row = (ITEMS - 1) / c.columns;
    // Down to the last row, the keyboard and the d-pad taking turns.
    for (int r = 1; r <= last_row; ++r) {
      if (r % 2) {
        g.key(key::kDown);
      } else {
        g.pad(UiKey::PadDown);
      }
      const int at = r * c.columns;
      ASSERT_EQ(g.focus(), "ArmoryItem_" + g.item(at)) << "row " << r;
      EXPECT_EQ(g.armory().armory_selected_item_id, g.item(at)) << "row " << r;
      EXPECT_TRUE(g.in_view(at)) << "row " << r;
      EXPECT_TRUE(g.view_is_built()) << "row " << r;
      EXPECT_LE(g.built(), window) << "row " << r;
    }
    // Along the last row to the last item.
    for (int i = last_row * c.columns + 1; i < ITEMS; ++i) {
      g.pad(UiKey::PadRight);
      ASSERT_EQ(g.focus(), "ArmoryItem_" + g.item(i));
    }
    // And back up to the first row.
    for (int r = last_row - 1; r >= 0; --r) g.key(key::kUp);
    EXPECT_EQ(g.focus(), "ArmoryItem_" + g.item(ITEMS - 1 - last_row * c.columns));
    EXPECT_TRUE(g.in_view(ITEMS - 1 - last_row * c.columns));
    EXPECT_TRUE(g.view_is_built());
  }
}

TEST(ArmoryBagWindow, WheelAndFingerDragBuildTheRowsComingIntoViewAndTheAnchorStays) {
  BigBag g(1280, 720);
  ArmoryScreen& a = g.armory();
  // The first column stays clear of the panel beside the items picked here.
  const Vec2 free(g.scroll()->global_rect().left() + 34, g.centre(g.scroll()).y);
  // The mouse picks an item of the first row.
  const std::string picked = g.item(1);
  g.move_pointer(g.centre(g.bag(picked)));
  g.frame();
  ASSERT_TRUE(a.comparison_open());
  const auto window = static_cast<std::size_t>((g.scroll()->size().y / g.grid()->pitch() + 8) * g.columns());
  // The wheel to the end of the bag: every row in view has its cells, no more than a window.
  for (int i = 0; i < 200 && g.scroll()->scroll() < g.scroll()->max_scroll(); ++i) {
    g.wheel(free, -1);
    ASSERT_TRUE(g.view_is_built()) << "wheel step " << i;
    ASSERT_LE(g.built(), window);
  }
  ASSERT_EQ(g.scroll()->scroll(), g.scroll()->max_scroll());
  EXPECT_TRUE(g.in_view(ITEMS - 1));
  // Away from the bag the panel closes; the last item answers the pointer as the first did.
  g.move_pointer(Vec2(5, 5));
  g.frames_for(0.5);
  ASSERT_FALSE(a.comparison_open());
  ArmoryItemButton* last = g.bag(g.item(ITEMS - 1));
  g.move_pointer(g.centre(last));
  g.frame();
  ASSERT_TRUE(a.comparison_open());
  EXPECT_EQ(a.armory_selected_item_id, g.item(ITEMS - 1));
  EXPECT_FALSE(a.armory_comparison_panel.get()->global_rect().intersects(last->global_rect()));

  // A finger drags the bag back towards its top: touch all along. The cell it
  // pressed is the selection, and keeps its cell out of view as the panel's anchor.
  auto* pressed = dynamic_cast<ArmoryItemButton*>(g.ui()->control_at(free));
  ASSERT_NE(pressed, nullptr);
  const std::string pressed_id = pressed->item_id;
  const float before = g.scroll()->scroll();
  Vec2 finger = free;
  g.touch(UiEvent::Type::TouchDown, finger);
  for (int i = 0; i < 30; ++i) {
    finger.y += 20;
    g.touch(UiEvent::Type::TouchMove, finger);
    g.frame();
    ASSERT_TRUE(g.view_is_built()) << "drag step " << i;
  }
  g.touch(UiEvent::Type::TouchUp, finger);
  g.frame();
  EXPECT_NEAR(g.scroll()->scroll(), before - 600, 1.0f);
  EXPECT_EQ(a.armory_input_modality, "touch");
  EXPECT_EQ(a.armory_selected_item_id, pressed_id);
  ASSERT_NE(g.bag(pressed_id), nullptr);
  EXPECT_FALSE(g.bag(pressed_id)->global_rect().intersects(g.scroll()->global_rect()));
  EXPECT_EQ(a._armory_item_anchor(pressed_id), g.bag(pressed_id));
  // A cell the drag brought into view takes a tap.
  const int next = (static_cast<int>(g.scroll()->scroll() / g.grid()->pitch()) + 1) * g.columns();
  ASSERT_TRUE(g.in_view(next));
  g.tap(g.centre(g.bag(g.item(next))));
  g.frame();
  EXPECT_EQ(a.armory_selected_item_id, g.item(next));
  EXPECT_TRUE(a.armory_comparison_pinned);
  // The item picked first is long gone from the window.
  EXPECT_EQ(g.bag(picked), nullptr);
}

TEST(ArmoryBagWindow, AnUnequippedItemLandsAtTheEndOfTheBagWithFocusOnItsCell) {
  BigBag g(1280, 720);
  const std::string bow = g.add_item("revorad", "weapon");
  ASSERT_TRUE(g.profile().equip_item(bow, 0));
  g.open();
  g.armory()._select_armory_item(bow);
  g.frame();
  ASSERT_NE(g.find<Button>("ArmoryUnequipButton"), nullptr);
  g.find<Button>("ArmoryUnequipButton")->grab_focus();
  g.find<Button>("ArmoryUnequipButton")->pressed.emit();
  g.frame();
  g.frame();
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Weapon slot unequipped.");
  ASSERT_EQ(g.armory().bag_items.back(), bow);
  EXPECT_EQ(g.focus(), "ArmoryItem_" + bow);
  EXPECT_TRUE(g.in_view(ITEMS));
  EXPECT_TRUE(g.view_is_built());
}

}  // namespace
}  // namespace vg
