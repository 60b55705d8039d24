// The whole game walked with the keyboard alone: the camp, the heroes and
// their details, the chapters, the settings (each section this build has), the tutorial,
// the armory with a comparison and a sale, a run with its build menu, the
// options and the leave dialog, the result, and the sandbox with its
// controls. On every screen and overlay Tab goes round once: each control on
// show must be reached, and the focus must never fall off the overlay.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/base_button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/option_list.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_entry.h"
#include "loot/vorn_item_factory.h"
#include "run/run_build_menu.h"
#include "shell/armory_screen.h"
#include "shell/debug_sandbox.h"
#include "shell/hero_details.h"
#include "shell/menu_help.h"
#include "shell/settings_screen_flow.h"
#include "shell/tutorial_flow.h"
#include "shell/tutorial_overlay.h"
#include "shell_game.h"

namespace vg {
namespace {

bool hidden_by_scroll(const Control* c) {
  for (const Control* up = c->parent_control(); up; up = up->parent_control())
    if (up->clip_contents() && !up->global_rect().intersects(c->global_rect())) return true;
  return false;
}

// The controls a player can see and use inside `root`.
void usable(Control* c, std::vector<Control*>& out) {
  if (!c->visible()) return;
  const auto* b = dynamic_cast<const BaseButton*>(c);
  const bool takes = (b && !b->is_disabled()) || dynamic_cast<const Slider*>(c) || dynamic_cast<const OptionList*>(c) ||
                     dynamic_cast<const TextEntry*>(c);
  if (takes && c->focus_mode() == FocusMode::All && c->is_visible_in_tree() && !hidden_by_scroll(c)) out.push_back(c);
  for (Control* child : c->child_controls(true)) usable(child, out);
}

// Tab goes round `screen` once: the focus stays inside it and reaches every
// usable control (`skip`: controls that are on show but belong elsewhere).
void walk_ring(ShellGame& g, Control* screen, const std::string& what, const std::set<std::string>& skip = {}) {
  SCOPED_TRACE(what);
  ASSERT_NE(screen, nullptr);
  g.ui()->layout();
  std::vector<Control*> wanted;
  usable(screen, wanted);
  std::set<const Control*> seen;
  Control* first = g.ui()->focus_owner();
  ASSERT_NE(first, nullptr) << "nothing has the focus";
  ASSERT_TRUE(screen == first || screen->is_ancestor_of(first)) << "the focus starts outside: " << first->name();
  seen.insert(first);
  for (int i = 0; i < 400; ++i) {
    g.key(key::kTab);
    Control* f = g.ui()->focus_owner();
    ASSERT_NE(f, nullptr) << "the focus fell off after " << i + 1 << " Tabs";
    ASSERT_TRUE(screen == f || screen->is_ancestor_of(f)) << "the focus left for " << f->name();
    if (f == first) break;
    seen.insert(f);
  }
  EXPECT_EQ(g.ui()->focus_owner(), first) << "Tab never came round";
  for (Control* c : wanted)
    if (!seen.count(c) && !skip.count(c->name())) ADD_FAILURE() << c->name() << " cannot be reached by Tab";
}

TEST(KeyboardWalk, EveryScreenAndOverlayWithKeysAlone) {
  ShellGame g;
  RunController& c = *g.main;

  // The camp, and a locked chapter's card.
  walk_ring(g, c.menu_layer, "camp");
  ASSERT_TRUE(g.tab_to("CampChapter_1"));
  g.key(key::kReturn);
  ASSERT_TRUE(g.menus().help->is_open());
  walk_ring(g, g.menus().help, "chapter card");
  g.key(key::kEscape);
  EXPECT_EQ(g.focus(), "CampChapter_1");

  // Heroes and a hero's details.
  ASSERT_TRUE(g.tab_to("CampChangeHeroButton"));
  g.key(key::kReturn);
  walk_ring(g, c.hero_select_layer, "heroes");
  ASSERT_TRUE(g.tab_to("HeroPortrait_1"));
  g.key(key::kReturn);  // selects the hero
  g.key(key::kReturn);  // a second press opens the details
  ASSERT_TRUE(g.menus().details->is_open());
  walk_ring(g, g.menus().details, "details");
  g.key(key::kEscape);
  g.key(key::kEscape);
  ASSERT_TRUE(c.menu_layer->visible());

  // The settings, with the account section open too.
  ASSERT_TRUE(g.tab_to("MenuSettingsButton"));
  g.key(key::kReturn);
  ASSERT_TRUE(c.layer_shows(c.settings_layer));
  walk_ring(g, c.settings_layer, "settings");
  // The account section opens when this build has one; shut, it takes no focus.
  if (auto* toggle = g.find<Button>("SettingsAccountToggle"); toggle && !toggle->is_disabled()) {
    ASSERT_TRUE(g.tab_to("SettingsAccountToggle"));
    g.key(key::kReturn);
    walk_ring(g, c.settings_layer, "settings with the account section");
  }

  // The tutorial from the settings: its story and the walk.
  ASSERT_TRUE(g.tab_to("PlayTutorial"));
  g.key(key::kReturn);
  TutorialOverlay& t = *g.screens->tutorial_flow->overlay;
  ASSERT_TRUE(t.is_open());
  walk_ring(g, &t, "tutorial story");
  t.advance();
  g.frame();
  walk_ring(g, &t, "tutorial walk");
  ASSERT_TRUE(g.tab_to("ExitTutorial"));
  g.key(key::kReturn);
  ASSERT_FALSE(t.is_open());
  if (c.layer_shows(c.settings_layer)) g.key(key::kEscape);
  ASSERT_TRUE(c.menu_layer->visible());

  // The armory: the loadout, a comparison and a sale.
  const std::string item = [&] {
    Record it;
    for (int i = 0; i < 50 && (it.is_null() || it.empty()); ++i)
      it = c.item_factory ? c.item_factory->generate_item_for_source("beetle", 1, "normal") : Record();
    if (it.empty()) {
      VornItemFactory factory(99);
      for (int i = 0; i < 50 && (it.is_null() || it.empty()); ++i) it = factory.generate_item_for_source("beetle", 1, "normal");
    }
    EXPECT_TRUE(g.services.profile->add_item(it));
    return string_or(it, "id", "");
  }();
  ASSERT_FALSE(item.empty());
  ASSERT_TRUE(g.tab_to("Nav_armory"));
  g.key(key::kReturn);
  ASSERT_TRUE(c.armory_layer->visible());
  walk_ring(g, c.armory_layer, "armory", {"Nav_camp", "Nav_heroes", "Nav_armory", "Nav_online", "Nav_social"});
  ASSERT_TRUE(g.tab_to("ArmoryItem_" + item));
  g.key(key::kReturn);  // pins the comparison
  ArmoryScreen& armory = *g.screens->armory;
  ASSERT_TRUE(armory.comparison_open());
  ASSERT_TRUE(g.tab_to("ArmorySellButton"));
  g.frames_for(2.0);  // the selection rests and its live value arrives
  // Two presses: the first arms the sale, the second sends it.
  auto* sell = g.find<Button>("ArmorySellButton");
  ASSERT_NE(sell, nullptr);
  g.key(key::kReturn);
  EXPECT_EQ(sell->text().rfind("CONFIRM SALE", 0), 0u) << sell->text();
  EXPECT_EQ(g.focus(), "ArmorySellButton");
  const std::int64_t gold_before = g.services.profile->gold();
  g.key(key::kReturn);
  EXPECT_TRUE(armory.armory_sell_armed_item_id.empty()) << "the confirmation was not taken";
  g.frames_for(0.5);
  // Sold offline: the item left the bag and its value reached the gold.
  EXPECT_TRUE(g.services.profile->find_item(item).empty()) << "the sale did not take the item";
  EXPECT_GT(g.services.profile->gold(), gold_before);
  g.key(key::kEscape);
  if (!c.menu_layer->visible()) g.key(key::kEscape);
  ASSERT_TRUE(c.menu_layer->visible());

  // A run: the build menu, the options, the leave dialog and the result.
  ASSERT_TRUE(g.tab_to("CampPlayButton"));
  g.key(key::kReturn);
  ASSERT_EQ(c.game_state, GameState::Playing);
  g.key(key::kEscape);
  ASSERT_TRUE(c.build_menu_open);
  walk_ring(g, c.build_layer, "build menu");
  ASSERT_TRUE(g.tab_to("BuildOptionsButton"));
  g.key(key::kReturn);
  ASSERT_TRUE(c.layer_shows(c.settings_layer));
  walk_ring(g, c.settings_layer, "options in the run");
  g.key(key::kEscape);
  g.key(key::kEscape);
  ASSERT_TRUE(c.build_menu_open);
  ASSERT_TRUE(g.tab_to("BuildLeaveGameButton"));
  g.key(key::kReturn);
  ASSERT_TRUE(c.build_menu().dialog_open());
  walk_ring(g, c.build_menu().dialog(), "leave dialog");
  c.build_menu().dialog()->ok_button()->grab_focus();
  g.key(key::kReturn);
  ASSERT_EQ(c.game_state, GameState::Result);
  walk_ring(g, c.result_layer, "result");
  g.key(key::kReturn);
  ASSERT_EQ(c.game_state, GameState::Menu);

  // The sandbox: its setup, a run and its controls.
  ASSERT_TRUE(g.tab_to("CampDebugButton"));
  g.key(key::kReturn);
  ASSERT_TRUE(g.screens->debug_sandbox->setup_open());
  walk_ring(g, c.debug_setup_layer, "sandbox setup");
  ASSERT_TRUE(g.tab_to(g.screens->debug_sandbox->start_button->name()));
  g.key(key::kReturn);
  ASSERT_EQ(c.game_state, GameState::Playing);
  g.screens->debug_sandbox->controls_button->grab_focus();
  g.key(key::kReturn);
  ASSERT_TRUE(g.screens->debug_sandbox->controls_open());
  walk_ring(g, c.debug_controls_layer, "sandbox controls");
}

}  // namespace
}  // namespace vg
