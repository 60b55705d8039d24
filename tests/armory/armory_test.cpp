// The armory screen headless: opening and its status lines, the bag and its
// class filter, equipping through the profile's transactions, the
// comparison's modality and placement, and received profiles.
#include <gtest/gtest.h>

#include "game/game_screens.h"
#include <functional>

#include "armory/armory_fixture.h"
#include "platform/ui/option_list.h"
#include "presentation/vorn_armory_visual.h"
#include "shell/menu_help.h"
#include "shell/menu_screens.h"

namespace vg {
namespace {

using Step = AtomicStep;

// ---- pure parts ----

TEST(ArmoryFormats, NumbersRaritiesAndFillerCells) {
  // The expected texts mean rounding to at most two decimals and then dropping trailing zeros:
  // 1.999 rounds up to "2" and is not shown as "2.00", while 2.5 stays "2.5". The 0.1 + 0.2 row
  // hides the binary remainder that a plain print at full precision would show.
  struct {
    double value;
    const char* text;
  } numbers[] = {{2.0, "2"}, {2.5, "2.5"}, {1.0 / 3.0, "0.33"}, {-3.0, "-3"}, {0.25, "0.25"}, {-2.333, "-2.33"},
                 {12.0000000001, "12"}, {1.999, "2"}, {0.1 + 0.2, "0.3"}};
  for (const auto& n : numbers) EXPECT_EQ(ArmoryScreen::_armory_number(n.value), n.text) << n.value;

  // Rarity ids are matched by exact case: "Rare" is as unknown as "mythic" or an empty id, and all
  // three fall back to the cream colour.
  EXPECT_EQ(ArmoryScreen::_rarity_color("rare"), Color::from_rgba8(0x58, 0xa6, 0xff));
  EXPECT_EQ(ArmoryScreen::_rarity_color("legendary"), Color::from_rgba8(0xff, 0xb8, 0x4d));
  for (const char* other : {"", "Rare", "mythic"}) EXPECT_EQ(ArmoryScreen::_rarity_color(other), ArmoryScreen::CREAM) << other;

  // In these rows the shown items plus fillers come to at least 16 cells, rounded up to whole
  // rows. No items in 10 columns need 16, so two rows of 10 make 20; 21 items in 10 columns get 9
  // more to reach 30. A column count of zero must still give 16 and not divide by zero.
  struct {
    int shown, columns, fillers;
  } cells[] = {{0, 10, 20}, {0, 8, 16}, {21, 10, 9}, {17, 8, 7}, {20, 10, 0}, {3, 4, 13}, {0, 0, 16}, {40, 8, 0}};
  for (const auto& c : cells)
    EXPECT_EQ(ArmoryScreen::filler_cells(c.shown, c.columns), c.fillers) << c.shown << " in " << c.columns;
}

TEST(ArmoryPlacement, PanelSitsBesideItsAnchorAndStaysOnScreen) {
  // The expected points follow from a 10 unit gap and a 12 unit margin. Right of the anchor is 100
  // + 68 + 10 = 178, with the top 12 above the anchor at 88. In the flip case the right side would
  // end at 978 + 610 = 1588, past 1240, so the panel goes to 900 - 10 - 610 = 280.
  const Vec2 land(1240, 520), tall(720, 1280);
  const Vec2 wide(610, 390), big(660, 500);
  struct Case {
    const char* what;
    Rect2 anchor;
    Vec2 size, bounds;
    bool portrait;
    Vec2 at;
  } cases[] = {
      {"right of the anchor", Rect2(100, 100, 68, 68), wide, land, false, {178, 88}},
      {"flips left near the right edge", Rect2(900, 100, 68, 68), wide, land, false, {280, 88}},
      // Neither side fits: below it, else above it, else flush to the roomier side, never centred on it.
      {"below when neither side fits", Rect2(560, 20, 68, 68), Vec2(700, 390), land, false, {244, 98}},
      {"above when neither side fits", Rect2(560, 420, 68, 68), Vec2(700, 390), land, false, {244, 20}},
      {"flush to the roomier side", Rect2(560, 100, 68, 68), Vec2(700, 390), land, false, {528, 88}},
      {"flush left when the left has more room", Rect2(900, 100, 68, 68), Vec2(1000, 390), land, false, {12, 88}},
      {"clamped below the top", Rect2(100, 4, 68, 68), wide, land, false, {178, 12}},
      {"clamped above the bottom", Rect2(100, 400, 68, 68), wide, land, false, {178, 118}},
      {"portrait: below the anchor", Rect2(200, 300, 68, 68), big, tall, true, {12, 378}},
      {"portrait: above an anchor near the bottom", Rect2(200, 900, 68, 68), big, tall, true, {12, 390}},
      {"portrait: centred on a middle anchor", Rect2(326, 200, 68, 68), Vec2(600, 500), tall, true, {60, 278}},
      {"too large: pinned to the margin", Rect2(100, 100, 68, 68), Vec2(1300, 600), land, false, {12, 12}},
  };
  // Panels below or above are centred on the anchor and then clamped: 560 + 34 - 350 = 244 fits as
  // it is, but in portrait 200 + 34 - 330 = -96 becomes the margin, 12. The lowest allowed top
  // works the same way: 520 - 12 - 390 = 118. A panel larger than the window keeps its top left
  // corner at the margin.
  for (const Case& c : cases) {
    const Vec2 at = ArmoryScreen::place_comparison(c.anchor, c.size, c.bounds, c.portrait);
    EXPECT_FLOAT_EQ(at.x, c.at.x) << c.what;
    EXPECT_FLOAT_EQ(at.y, c.at.y) << c.what;
  }
}

TEST(ArmoryVisual, PaperDollKeepsItsProportionsAndMinimumStrokes) {
  struct Case {
    Vec2 size;
    float scale;
    Vec2 origin;
  } cases[] = {{{360, 344}, 1, {0, 0}}, {{720, 344}, 1, {180, 0}}, {{360, 688}, 1, {0, 172}}, {{180, 172}, 0.5f, {0, 0}}};
  // The doll is laid out in a 360 by 344 frame, scaled by the smaller of the two ratios and
  // centred in what is left. At 720 by 344 the ratios are 2 and 1, so the scale is 1 and the spare
  // 360 units of width put the origin at 180.
  for (const Case& c : cases) {
    const auto d = VornArmoryVisual::paper_doll_geometry(c.size);
    EXPECT_FLOAT_EQ(d.scale, c.scale);
    EXPECT_FLOAT_EQ(d.origin.x, c.origin.x);
    EXPECT_FLOAT_EQ(d.origin.y, c.origin.y);
    EXPECT_FLOAT_EQ(d.centre.x, c.origin.x + 180 * c.scale);
    EXPECT_FLOAT_EQ(d.outer_radius, 106.5f * c.scale);
  }
  // Here the scale is 34 / 344, about 0.1, at which scaled strokes would almost vanish. The widths
  // and the dot radius expected below are the lower limits that hold at such sizes.
  const auto tiny = VornArmoryVisual::paper_doll_geometry({36, 34});
  EXPECT_FLOAT_EQ(tiny.outer_width, 1.5f);
  EXPECT_FLOAT_EQ(tiny.inner_width, 1.0f);
  EXPECT_FLOAT_EQ(tiny.connector_width, 1.5f);
  EXPECT_FLOAT_EQ(tiny.dot_radius, 3.0f);
  EXPECT_FLOAT_EQ(VornArmoryVisual::bag_geometry({10, 10}).line_width, 2.0f);
  // Each connector starts at the middle of its slot button's inner edge.
  const auto frame = VornArmoryVisual::paper_doll_geometry({360, 344});
  // Connectors and slots are paired by index alone, so the ids are asserted first: a change of
  // order in one table would otherwise compare a connector with another slot's button.
  for (std::size_t i = 0; i < ArmoryScreen::SLOTS.size(); ++i) {
    const auto& slot = ArmoryScreen::SLOTS[i];
    ASSERT_EQ(VornArmoryVisual::CONNECTORS[i].slot, slot.id);
    // Slot buttons are 68 units square and the frame's middle is x = 180. For a button on the left
    // half the inner edge is its right side, hence the added 68; on the right half it is the
    // button's own x. Half of 68 gives the 34 used for the height.
    const float inner_x = slot.position.x < 180 ? slot.position.x + 68 : slot.position.x;
    EXPECT_FLOAT_EQ(frame.connectors[i].first.x, inner_x) << slot.id;
    EXPECT_FLOAT_EQ(frame.connectors[i].first.y, slot.position.y + 34) << slot.id;
  }
}

// ---- the screen ----

TEST(ArmoryScreen, OpensInTheLoadoutOnTheSelectedHeroWithItsOnlineStatus) {
  // The three flags set up the fake online service before the armory opens; syncs is how many sync
  // requests opening must make. A request goes out when there is an identity and a usable service,
  // and it still counts as one when it is refused at once.
  struct Case {
    const char* what;
    bool identity, usable, sync_answer;
    const char* subtitle;
    const char* status;
    int syncs;
  } cases[] = {
      // The service was found unreachable: the armory does not claim to be connecting.
      {"no identity, offline", false, false, true, "LOCAL LOADOUT \u2022 VENDOR SALE",
       "LOCAL ARMORY \u2022 CLOUD MARKET OFFLINE; LOADOUT AND VENDOR SALES WORK", 0},
      {"identity, service usable", true, true, true, "EQUIP \u2022 COMPARE \u2022 TRADE", "SYNCING YOUR DEVICE ARMORY\u2026", 1},
      // A sync refused at once gets no answer: the line does not wait for one.
      {"sync refused at once", true, true, false, "EQUIP \u2022 COMPARE \u2022 TRADE", "Select a piece of gear to compare.", 1},
      {"identity, service away", true, false, true, "EQUIP \u2022 COMPARE \u2022 TRADE",
       "OFFLINE ARMORY \u2022 CLOUD MARKET WILL RETURN WHEN THE SERVICE RECONNECTS", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArmoryGame g;
    g.online->online_identity = c.identity;
    g.online->usable = c.usable;
    g.online->sync_answer = c.sync_answer;
    // Hero 1 and the market view are set before opening to show where each value comes from: the
    // hero is taken from the profile, while the view left over from earlier is reset to the
    // loadout.
    ASSERT_TRUE(g.profile().set_selected_hero(1));
    g.armory().armory_view = ArmoryScreen::View::Market;
    g.open();
    EXPECT_TRUE(g.main->armory_layer->visible());
    EXPECT_FALSE(g.main->menu_layer->visible());
    EXPECT_EQ(g.armory().armory_view, ArmoryScreen::View::Loadout);
    EXPECT_EQ(g.armory().armory_hero_kind, 1);
    EXPECT_EQ(g.text("ArmoryActiveHeroLabel"), "Rivuvovu  \u2022  Sporecaller gear");
    EXPECT_EQ(g.find<Control>("MenuTopStatusBar")->tooltip_text(), c.subtitle);
    EXPECT_EQ(g.text("ArmoryStatusLabel"), c.status);
    // This must be an ASSERT, since the next check reads the first recorded call and would index
    // an empty list if no sync had been made.
    ASSERT_EQ(g.online->calls("sync_economy").size(), static_cast<std::size_t>(c.syncs));
    if (c.syncs) {
      EXPECT_EQ(g.online->calls("sync_economy")[0]["player_name"], "Wanderer-001122-334455");
    }
    // The primary control holds focus, and no comparison opened by itself.
    EXPECT_EQ(g.focus(), "ArmoryLoadoutTab");
    EXPECT_FALSE(g.armory().comparison_open());
    // The market tab: co-op is ready only with a usable service; offline it says so.
    g.armory()._switch_armory_view("market");
    g.frame();
    // The chip texts are joined with a bar between them, so that the end of one chip and the start
    // of the next cannot form a match together.
    std::string chips;
    // The walk calls itself for child nodes, which a lambda held in an auto variable cannot do by
    // name; std::function gives it a name to capture by reference.
    std::function<void(const Node&)> walk = [&](const Node& n) {
      if (const auto* label = dynamic_cast<const Label*>(&n); label && n.name() == "StatChipLabel")
        chips += label->text() + "|";
      for (const auto& child : n.children()) walk(*child);
    };
    walk(*g.main->armory_layer);
    // With an identity the market itself is there; without one, its placeholder's chips.
    if (!c.identity) EXPECT_NE(chips.find(c.usable ? "CO-OP READY" : "CO-OP OFFLINE"), std::string::npos) << chips;
    if (!c.identity) {
      EXPECT_EQ(g.text("ArmoryStatusLabel"),
                "The cloud market is offline \u2022 Local loadout and vendor sales remain available.");
    }
  }
}

TEST(ArmoryScreen, BagCountsFiltersAndMarksGearOfTheOtherClass) {
  ArmoryGame g;
  const std::string bow = g.add_item("revorad", "weapon");
  const std::string staff = g.add_item("rivuvovu", "weapon");
  const std::string boots = g.add_item("revorad", "boots");
  const std::string worn = g.add_item("revorad", "head");
  // The odd item starts as a copy of a real one so that the profile accepts its shape. It needs an
  // id of its own, and its base id is one that the gear catalogue does not know.
  Record unknown = g.profile().find_item(bow);
  unknown["id"] = "itm-unknown-base";
  unknown["base_id"] = "no_such_base";
  ASSERT_TRUE(g.profile().add_item(unknown));
  ASSERT_TRUE(g.profile().equip_item(worn, 0));
  g.open();
  // Five items are owned and one is worn, so the bag counts four. The item with the unknown base
  // is counted like the others.
  EXPECT_EQ(g.text("ArmoryBagCount"), "4 items");
  EXPECT_EQ(g.bag(worn), nullptr);  // worn gear is on the doll, not in the bag
  EXPECT_EQ(g.slot("head")->item_id, worn);
  EXPECT_EQ(g.slot("chest")->text(), "+");
  EXPECT_EQ(g.slot("shoulders")->tooltip_text(), "Shoulder slot \u2022 Empty");
  ASSERT_NE(g.bag(staff)->find_child("WrongClassBadge"), nullptr);
  // An item whose base is unknown cannot be shown to suit the active hero, so it carries the same
  // badge as gear made for the other class.
  ASSERT_NE(g.bag("itm-unknown-base")->find_child("WrongClassBadge"), nullptr);
  EXPECT_EQ(g.bag(bow)->find_child("WrongClassBadge"), nullptr);
  EXPECT_NE(g.bag(bow)->accessible_name().find("WEAPON \u2022 RANGER"), std::string::npos) << g.bag(bow)->accessible_name();
  EXPECT_NE(g.bag(staff)->accessible_name().find("WRONG CLASS \u2022 Requires Sporecaller"), std::string::npos);

  // The expected ids stand in the order in which the items were added, so a filter must keep the
  // bag's order. The unknown base matches neither class and shows up under "all" alone. The count
  // text names both numbers while a class filter is on and falls back to the plain total without
  // one.
  struct {
    const char* filter;
    std::vector<std::string> shown;
    const char* count;
  } filters[] = {{"ranger", {bow, boots}, "2 shown \u00b7 4 in bag"},
                 // Boots are made for every class.
                 {"sporecaller", {staff, boots}, "2 shown \u00b7 4 in bag"},
                 {"all", {bow, staff, boots, "itm-unknown-base"}, "4 items"}};
  // An item is selected first so that the first filter change has a selection and a comparison to
  // clear; without it those two checks would pass on a screen that never clears anything.
  g.armory()._select_armory_item(bow);
  for (const auto& f : filters) {
    SCOPED_TRACE(f.filter);
    auto* list = g.find<OptionList>("ArmoryClassFilter");
    ASSERT_TRUE(list->select_value(f.filter, true));
    EXPECT_EQ(g.armory().armory_class_filter, f.filter);
    EXPECT_EQ(g.text("ArmoryBagCount"), f.count);
    EXPECT_EQ(g.armory().bag_items, f.shown);
    // The filter closes the comparison and drops the selection, nothing else.
    EXPECT_FALSE(g.armory().comparison_open());
    EXPECT_EQ(g.armory().armory_selected_item_id, "");
  }
  // The one rebuild is the opening itself. A selection and three filter changes must refresh the
  // bag in place, without building the whole screen again.
  EXPECT_EQ(g.armory().rebuild_count, 1);
  // The filter stays for the next opening.
  g.find<OptionList>("ArmoryClassFilter")->select_value("ranger", true);
  g.main->show_menu();
  g.open();
  EXPECT_EQ(g.find<OptionList>("ArmoryClassFilter")->selected_value(), "ranger");
}

// Whichever column of the bag an item is in, its comparison opens beside,
// below or above it, never over it (where the window leaves it room).
TEST(ArmoryScreen, TheComparisonNeverCoversTheItemItCompares) {
  // Both a landscape and a portrait window are used because the placement rules differ between
  // them. Sixteen items spread over the bag's columns, so that anchors near both sides of the
  // window are tried.
  for (const Vec2 size : {Vec2(1280, 720), Vec2(720, 1280)}) {
    SCOPED_TRACE(size.x);
    ArmoryGame g(static_cast<int>(size.x), static_cast<int>(size.y));
    std::vector<std::string> ids;
    for (int i = 0; i < 16; ++i) ids.push_back(g.add_item("revorad", i % 2 ? "weapon" : "", 2 + i % 3));
    g.open();
    for (const std::string& id : ids) {
      if (id.empty() || !g.bag(id)) continue;
      g.armory()._select_armory_item(id, true);
      // Frames run before the rectangles are read, so the panel is measured after it has been laid
      // out for the item just selected.
      g.frames_for(0.1);
      ASSERT_TRUE(g.armory().comparison_open());
      const Rect2 panel = g.armory().armory_comparison_panel.get()->global_rect();
      const Rect2 item = g.bag(id)->global_rect();
      // Where the window leaves no room clear of the item on any side, no placement can help.
      const Vec2 view = g.main->ui_root()->viewport_size();
      // To clear the item on one side, the panel needs its own size, the gap towards the item and
      // the margin towards the window's edge. The item counts as having room if at least one of
      // the four sides offers that much; otherwise the overlap is not checked for it.
      const float need_x = panel.size.x + ArmoryScreen::GAP + ArmoryScreen::MARGIN;
      const float need_y = panel.size.y + ArmoryScreen::GAP + ArmoryScreen::MARGIN;
      const bool room = item.position.x - need_x >= 0.0f || item.end().x + need_x <= view.x ||
                        item.position.y - need_y >= 0.0f || item.end().y + need_y <= view.y;
      if (room) EXPECT_FALSE(panel.intersects(item)) << id << " at " << item.position.x << "," << item.position.y;
    }
  }
}

TEST(ArmoryScreen, AFilterChangeWithNoComparisonOpenSaysNothingOfOne) {
  ArmoryGame g;
  g.add_item("revorad", "weapon");
  g.open();
  // The line shown after opening is kept so that the filter change can be compared with it. The
  // last check then makes sure that this line was not itself a message about a closed comparison.
  const std::string before = g.text("ArmoryStatusLabel");
  ASSERT_FALSE(g.armory().comparison_open());
  ASSERT_TRUE(g.find<OptionList>("ArmoryClassFilter")->select_value("ranger", true));
  EXPECT_EQ(g.text("ArmoryStatusLabel"), before);
  EXPECT_EQ(g.text("ArmoryStatusLabel").find("Comparison closed"), std::string::npos);
}

TEST(ArmoryScreen, EquipAndUnequipGoThroughTheProfileAndRefusalsLeaveItAlone) {
  // The storage rows fail the atomic save at two different steps, writing the temporary file and
  // replacing the old one. A refusal at either step must show the same text and leave the profile
  // in memory as it was, not just the file on disk.
  struct Case {
    const char* what;
    std::function<void(ArmoryGame&, const std::string& item)> arrange;
    bool unequip;
    const char* status;
    bool changed;
  } cases[] = {
      {"equip", {}, false, "Gear equipped. It will apply on the next expedition.", true},
      {"equip refused by storage",
       [](ArmoryGame& g, const std::string&) { g.profile().set_fault_hook([](Step s) { return s == Step::WriteTemp; }); },
       false, ArmoryScreen::STORAGE_TEXT, false},
      {"equip of a listed item",
       [](ArmoryGame& g, const std::string& item) { g.profile().set_economy_item_lock(item, "auction", "listing-9"); },
       false, ArmoryScreen::LOCKED_EQUIP_TEXT, false},
      {"equip of an offered item",
       [](ArmoryGame& g, const std::string& item) { g.profile().set_economy_item_lock(item, "trade", "trade-3"); },
       false, ArmoryScreen::LOCKED_EQUIP_TEXT, false},
      {"unequip", {}, true, "Weapon slot unequipped.", true},
      {"unequip refused by storage",
       [](ArmoryGame& g, const std::string&) { g.profile().set_fault_hook([](Step s) { return s == Step::Replace; }); },
       true, ArmoryScreen::STORAGE_TEXT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArmoryGame g;
    g.online->online_identity = true;
    const std::string old_bow = g.add_item("revorad", "weapon");
    const std::string bow = g.add_item("revorad", "weapon");
    // For an equip the older bow is worn, so a success is a swap and the old item has to return to
    // the bag. For an unequip the tested bow itself is worn, which makes the panel offer the other
    // button.
    ASSERT_TRUE(g.profile().equip_item(c.unequip ? bow : old_bow, 0));
    g.open();
    // The fault or lock is set after the setup and the opening, so that it meets the button press
    // and not the earlier saves. The snapshot comes after it, because a lock is itself a change to
    // the profile and belongs to the state that must be kept.
    if (c.arrange) c.arrange(g, bow);
    const Record before = g.profile().snapshot();
    const int rebuilds = g.armory().rebuild_count;
    g.armory()._select_armory_item(bow);
    if (c.unequip) {
      ASSERT_NE(g.find<Button>("ArmoryUnequipButton"), nullptr);
      EXPECT_EQ(g.find<Button>("ArmoryEquipButton"), nullptr);
      g.find<Button>("ArmoryUnequipButton")->pressed.emit();
    } else {
      g.find<Button>("ArmoryEquipButton")->pressed.emit();
    }
    // The fault is lifted before the next frame, so that the refusal checked below comes from the
    // button press alone.
    g.profile().set_fault_hook({});
    g.frame();
    EXPECT_EQ(g.text("ArmoryStatusLabel"), c.status);
    // A successful change queues exactly one profile sync and rebuilds the screen once; a refused
    // one does neither, so nothing is sent for a change that was not saved.
    EXPECT_EQ(g.online->calls("queue_profile_sync").size(), c.changed ? 1u : 0u);
    EXPECT_EQ(g.armory().rebuild_count, rebuilds + (c.changed ? 1 : 0));
    if (!c.changed) {
      // The default value lets a key that is absent both before and after compare as equal. The
      // dirty mark is checked as well, since a refused change must not leave the profile claiming
      // that it has equipment to send.
      EXPECT_EQ(g.profile().data().value("equipped", Record()), before.value("equipped", Record()));
      EXPECT_EQ(g.profile().data().value("equipped_dirty", false), before.value("equipped_dirty", false));
      continue;
    }
    // The selection survives the rebuild, in its new place.
    EXPECT_EQ(g.armory().armory_selected_item_id, bow);
    if (c.unequip) {
      EXPECT_EQ(g.slot("weapon")->text(), "+");
      ASSERT_NE(g.bag(bow), nullptr);
    } else {
      EXPECT_EQ(g.slot("weapon")->item_id, bow);
      EXPECT_EQ(g.bag(bow), nullptr);
      ASSERT_NE(g.bag(old_bow), nullptr);  // the replaced item is back in the bag
    }
  }
}

TEST(ArmoryScreen, WrongClassAndEmptySlotsExplainThemselves) {
  ArmoryGame g;
  const std::string staff = g.add_item("rivuvovu", "weapon");
  g.open();
  g.armory()._select_armory_item(staff);
  auto* equip = g.find<Button>("ArmoryEquipButton");
  ASSERT_NE(equip, nullptr);
  EXPECT_EQ(equip->text(), "WRONG CLASS");
  EXPECT_TRUE(equip->is_disabled());
  EXPECT_EQ(g.text("ArmoryCompatibilityLabel"), "WRONG CLASS \u2022 SPORECALLER \u2022 ACTIVE: RANGER");
  // It can still be sold.
  EXPECT_EQ(g.text("ArmorySellButton").rfind("SELL FOR ", 0), 0u) << g.text("ArmorySellButton");
  // The equip function is called directly, past the disabled button, because it has to refuse the
  // wrong class by itself and not rely on the button's state.
  g.armory()._equip_selected_item();
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "That item belongs to another class.");

  g.slot("shoulders")->pressed.emit();
  ASSERT_TRUE(g.screens->menus->help->is_open());
  EXPECT_EQ(g.screens->menus->help->title_label->text(), "Empty shoulders slot");
}

TEST(ArmoryComparison, ContentAgainstTheWornItemOfTheSlot) {
  ArmoryGame g;
  const std::string worn = g.add_item("revorad", "weapon");
  const std::string other = g.add_item("revorad", "weapon");
  const std::string charm = g.add_item("revorad", "charm");
  ASSERT_TRUE(g.profile().equip_item(worn, 0));
  // The worn bow has an affix the other lacks.
  Record d = g.profile().snapshot();
  // The extra affix is written into a snapshot and restored, which gives a known difference
  // between the two bows whatever their rolled affixes are. It is done before opening, so the
  // screen is built from the edited item.
  for (Record& item : d["inventory"])
    if (item["id"] == worn) item["affixes"].push_back({{"id", "only_worn_stat"}, {"value", 4}, {"unit", "%"}});
  g.profile().restore(d);
  g.open();

  // Reads the table as text, one list per row: stat name, new value, worn value, change. Other
  // children of the list are skipped by name. Call it again after each selection, since it returns
  // copies of what is shown at that moment.
  auto rows = [&] {
    std::vector<std::vector<std::string>> out;
    for (Control* row : g.find<Control>("ArmoryStatList")->child_controls(false)) {
      if (row->name() != "ArmoryComparisonRow") continue;
      std::vector<std::string> cells;
      for (Control* cell : row->child_controls(false)) cells.push_back(static_cast<Label*>(cell)->text());
      out.push_back(cells);
    }
    return out;
  };
  // Against an empty slot: every change is the new value.
  g.armory()._select_armory_item(charm);
  std::vector<std::string> names;
  for (Control* c : g.find<Control>("ArmorySummaries")->child_controls(false))
    if (auto* n = dynamic_cast<Label*>(c->find_control("ArmorySummaryName"))) names.push_back(n->text());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "Empty slot");
  for (const auto& r : rows()) {
    EXPECT_EQ(r[2], "\u2014") << r[0];
    EXPECT_EQ(r[3], "+" + r[1]) << r[0];
  }
  // The worn item itself: only UNEQUIP, and nothing changes.
  g.armory()._select_armory_item(worn);
  EXPECT_NE(g.find<Button>("ArmoryUnequipButton"), nullptr);
  EXPECT_EQ(g.find<Button>("ArmorySellButton"), nullptr);
  for (const auto& r : rows()) EXPECT_EQ(r[3], "\u2014") << r[0];
  // Another bow: the worn-only affix shows 0 new and a coral loss.
  g.armory()._select_armory_item(other);
  // The loop skips rows with other names, so without this flag the test would pass even if the
  // worn-only stat had no row at all.
  bool found = false;
  for (const auto& r : rows()) {
    if (r[0] != "Only Worn Stat") continue;
    found = true;
    // A stat that the new item lacks counts as 0 and keeps the unit of the worn one: 0% against 4%
    // gives -4%.
    EXPECT_EQ(r[1], "0%");
    EXPECT_EQ(r[2], "4%");
    EXPECT_EQ(r[3], "-4%");
  }
  EXPECT_TRUE(found);
  EXPECT_FALSE(g.tree.nodes_in_group("armory_negative_delta").empty());
  // The separator must start right after the item's name, so its position equals the length of the
  // name in bytes. This holds only if the status line begins with the name and nothing before it.
  EXPECT_EQ(g.text("ArmoryStatusLabel").find(" selected \u2022 "), g.profile().find_item(other)["name"].get<std::string>().size());
}

TEST(ArmoryComparison, MouseTouchAndKeyboardHoldThePanelTheirOwnWay) {
  ArmoryGame g;
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(g.add_item("revorad", ""));
  g.open();
  ArmoryScreen& a = g.armory();
  // These pointers are used until the keyboard part near the end, so nothing in between may
  // rebuild the bag's buttons.
  auto* first = g.bag(ids[0]);
  auto* second = g.bag(ids[1]);

  // Mouse: entering opens, moving to the panel keeps it, leaving both closes 0.4 s later.
  g.move_pointer(g.centre(first));
  g.frame();
  ASSERT_TRUE(a.comparison_open());
  EXPECT_EQ(a.armory_selected_item_id, ids[0]);
  g.move_pointer(g.centre(a.armory_comparison_panel.get()));
  // A full second is well past the 0.4 s closing delay, so the panel is held open by the pointer
  // resting on it and not by time left over.
  g.frames_for(1.0);
  EXPECT_TRUE(a.comparison_open());
  g.move_pointer(Vec2(5, 5));
  // The two waits bracket the delay: after 0.3 s the panel is still open, and after 0.5 s in total
  // it has closed.
  g.frames_for(0.3);
  EXPECT_TRUE(a.comparison_open());
  g.frames_for(0.2);
  EXPECT_FALSE(a.comparison_open());
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Comparison closed \u2022 Tap any bag item to inspect its permanent roll.");
  EXPECT_EQ(a.armory_selected_item_id, "");

  // Touch: a tap pins; pointer copies soon after keep touch; a finger
  // dragging the bag is touch too, however long it lasts.
  g.tap(g.centre(second));
  g.frame();
  ASSERT_TRUE(a.comparison_open());
  EXPECT_TRUE(a.armory_comparison_pinned);
  EXPECT_EQ(a.armory_input_modality, "touch");
  // Half a second after the tap a pointer move arrives close to the same spot. It must still count
  // as an echo of the touch and not switch the screen to mouse handling, which would unpin the
  // panel.
  g.clock.advance_us(500000);
  g.move_pointer(g.centre(second) + Vec2(3, 3));
  EXPECT_EQ(a.armory_input_modality, "touch");
  EXPECT_TRUE(a.armory_comparison_pinned);
  UiEvent drag;
  drag.type = UiEvent::Type::TouchMove;
  drag.finger = 1;
  // Forty frames of 0.05 s make a drag of two seconds. The pointer copy that follows comes about
  // 2.5 s after the tap, so it tests that a long drag is still treated as touch at its end.
  for (int i = 0; i < 40; ++i) {
    drag.position = Vec2(700, 300 + i);
    g.event(drag);
    g.frame(0.05);
  }
  UiEvent copy;
  copy.type = UiEvent::Type::PointerMove;
  copy.from_touch = true;
  copy.position = Vec2(700, 340);
  g.event(copy);
  EXPECT_EQ(a.armory_input_modality, "touch");
  EXPECT_TRUE(a.armory_comparison_pinned);
  g.frames_for(1.0);
  EXPECT_TRUE(a.comparison_open());
  // A key press unpins it and it closes 0.4 s later.
  g.key(key::kLeft);
  EXPECT_EQ(a.armory_input_modality, "keyboard");
  // The key press also forgets the time of the last touch, so that later pointer moves are not
  // taken for copies of a touch that is over.
  EXPECT_EQ(a.armory_last_touch_msec, ArmoryScreen::NO_TOUCH_MSEC);
  EXPECT_FALSE(a.armory_comparison_pinned);

  // Keyboard: focus along the bag moves the panel; into the panel keeps it.
  g.frames_for(1.0);
  second->grab_focus();
  g.frame();
  ASSERT_TRUE(a.comparison_open());
  EXPECT_EQ(a.armory_selected_item_id, ids[1]);
  const Vec2 at_second = a.armory_comparison_panel.get()->position();
  g.key(key::kRight);
  EXPECT_EQ(g.focus(), "ArmoryItem_" + ids[2]);
  EXPECT_EQ(a.armory_selected_item_id, ids[2]);
  EXPECT_NE(a.armory_comparison_panel.get()->position(), at_second);
  g.key(key::kTab);  // into the panel's first action
  EXPECT_EQ(g.focus(), "ArmoryEquipButton");
  // With the focus on a button inside the panel, the closing delay must not run out, even though
  // the bag item no longer has the focus.
  g.frames_for(1.0);
  EXPECT_TRUE(a.comparison_open());
  g.key(key::kEscape);  // the back action closes the panel first, focus goes back to the item
  EXPECT_FALSE(a.comparison_open());
  EXPECT_TRUE(g.main->armory_layer->visible());
  EXPECT_EQ(g.focus(), "ArmoryItem_" + ids[2]);
  g.key(key::kEscape);  // then leaves for the camp
  EXPECT_FALSE(g.main->armory_layer->visible());
  EXPECT_TRUE(g.main->menu_layer->visible());
}

TEST(ArmoryScreen, AReceivedProfileRebuildsAndChainsOnlyWhenItChangedSomething) {
  ArmoryGame g;
  g.online->online_identity = true;
  g.online->usable = true;
  int fetches = 0;
  ArmoryScreen& a = g.armory();
  // The real request for listings is replaced by a counter that reports success, so each check can
  // tell exactly how many requests were made.
  a.set_fetch_auction([&fetches] {
    ++fetches;
    return true;
  });
  g.add_item("revorad", "weapon");
  g.open();
  a._switch_armory_view("market");
  EXPECT_EQ(fetches, 1);
  ASSERT_NE(g.find<Control>("ArmoryAuctionList"), nullptr) << "with an identity the market itself shows";
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Choose gear in Loadout, then list it or make a direct offer here.");
  const int rebuilds = a.rebuild_count;
  // Listings answer -> trades asked -> a trade answer carries the same profile
  // again: as long as nothing the screen shows changed, nothing is asked.
  for (int i = 0; i < 5; ++i) {
    // Each round also runs a frame, because a request may be put off until after the notification;
    // without the frame such a request would go unseen here.
    g.online->economy_profile_received.emit(g.profile().snapshot());
    g.frame();
  }
  EXPECT_EQ(a.rebuild_count, rebuilds);
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Armory synced \u2022 Loading player listings\u2026");
  // A profile that changed the bag rebuilds and asks once, after the notification.
  g.add_item("revorad", "boots");
  g.online->economy_profile_received.emit(g.profile().snapshot());
  // The rebuild happens within the notification itself, while the request waits for the next
  // frame. That is why the count is still 1 here and becomes 2 after the frame.
  EXPECT_EQ(a.rebuild_count, rebuilds + 1);
  EXPECT_EQ(fetches, 1);
  g.frame();
  EXPECT_EQ(fetches, 2);
  // The loadout view says so in its own words.
  a._switch_armory_view("loadout");
  g.add_item("revorad", "head");
  g.online->economy_profile_received.emit(g.profile().snapshot());
  EXPECT_EQ(g.text("ArmoryStatusLabel"), "Armory synced \u2022 Gear rolls and equipment are up to date.");
  // Hidden: only the chips and the camp are refreshed.
  g.main->show_menu();
  const int hidden = a.rebuild_count;
  g.add_item("revorad", "chest");
  g.online->economy_profile_received.emit(g.profile().snapshot());
  // The bag did change, so the count stays the same because the screen is hidden, not because the
  // profiles match.
  EXPECT_EQ(a.rebuild_count, hidden);
  // Any id but "market" is the loadout; every opening starts there.
  a._switch_armory_view("shop");
  EXPECT_EQ(a.armory_view, ArmoryScreen::View::Loadout);
}

}  // namespace
}  // namespace vg
