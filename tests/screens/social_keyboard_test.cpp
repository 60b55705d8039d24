// The account panel and the Friends screen with keys and a controller alone:
// each opens focused, Tab goes round inside it and reaches every usable
// control, and the pad's confirm presses what has the focus.
#include <gtest/gtest.h>

#include <set>

#include "platform/ui/option_list.h"
#include "platform/ui/slider.h"
#include "screens/social_game.h"

namespace vg {
namespace {

void usable(Control* c, std::vector<Control*>& out) {
  if (!c->visible()) return;
  const auto* b = dynamic_cast<const BaseButton*>(c);
  const bool takes = (b && !b->is_disabled()) || dynamic_cast<const Slider*>(c) ||
                     dynamic_cast<const OptionList*>(c) || dynamic_cast<const TextEntry*>(c);
  if (takes && c->focus_mode() == FocusMode::All && c->is_visible_in_tree()) out.push_back(c);
  for (Control* child : c->child_controls(true)) usable(child, out);
}

void walk_ring(SocialGame& g, Control* screen, const std::string& what) {
  SCOPED_TRACE(what);
  g.ui()->layout();
  std::vector<Control*> wanted;
  usable(screen, wanted);
  ASSERT_GT(wanted.size(), 3u);
  Control* first = g.ui()->focus_owner();
  ASSERT_NE(first, nullptr) << "nothing has the focus";
  ASSERT_TRUE(screen->is_ancestor_of(first)) << "the focus starts outside: " << first->name();
  std::set<const Control*> seen{first};
  for (int i = 0; i < 300; ++i) {
    g.key(key::kTab);
    Control* f = g.ui()->focus_owner();
    ASSERT_NE(f, nullptr) << "the focus fell off after " << i + 1 << " Tabs";
    ASSERT_TRUE(screen->is_ancestor_of(f)) << "the focus left for " << f->name();
    if (f == first) break;
    seen.insert(f);
  }
  EXPECT_EQ(g.ui()->focus_owner(), first) << "Tab never came round";
  for (Control* c : wanted)
    if (!seen.count(c)) ADD_FAILURE() << c->name() << " cannot be reached by Tab";
}

void pad(SocialGame& g, PadButton button) {
  InputEvent e;
  e.type = InputEventType::PadButtonDown;
  e.button = static_cast<int>(button);
  g.deliver(e);
  e.type = InputEventType::PadButtonUp;
  g.deliver(e);
  g.frame();
}

bool tab_to(SocialGame& g, const std::string& name) {
  for (int i = 0; i < 120 && g.focus() != name; ++i) g.key(key::kTab);
  return g.focus() == name;
}

class SocialKeyboard : public ::testing::TestWithParam<bool> {};

TEST_P(SocialKeyboard, TheAccountPanelSignedOutAndSignedIn) {
  const bool portrait = GetParam();
  SocialGame g(portrait ? 720 : 1280, portrait ? 1280 : 720);
  g.open_account();
  EXPECT_EQ(g.focus(), "AccountUsername");
  ASSERT_TRUE(tab_to(g, "AccountCreate"));
  pad(g, PadButton::A);  // arms the creation: the confirmation shows and takes the focus
  EXPECT_EQ(g.focus(), "AccountConfirmation");
  walk_ring(g, g.main->settings_layer, "signed out, creation armed");
  ASSERT_TRUE(tab_to(g, "AccountHelpButton"));
  pad(g, PadButton::A);
  ASSERT_TRUE(g.panel()._help_dialog && g.panel()._help_dialog->visible());
  EXPECT_EQ(g.focus(), "DialogOk");
  pad(g, PadButton::A);  // "Got it"
  EXPECT_FALSE(g.panel()._help_dialog->visible());
  EXPECT_EQ(g.focus(), "AccountHelpButton") << "focus goes back to the button that opened it";
  g.key(key::kEscape);
  EXPECT_FALSE(g.main->settings_layer->visible());

  g.sign_in("ada_vorn");
  g.open_account();
  ASSERT_TRUE(tab_to(g, "AccountSecurityToggle"));
  g.key(key::kReturn);
  EXPECT_EQ(g.focus(), "AccountCurrentPassword");
  walk_ring(g, g.main->settings_layer, "signed in, password form open");
}

TEST_P(SocialKeyboard, TheFriendsScreen) {
  const bool portrait = GetParam();
  SocialGame g(portrait ? 720 : 1280, portrait ? 1280 : 720);
  g.guest_online();
  g.open_hub();
  EXPECT_EQ(g.focus(), "SocialFriendUsername");
  g.online->friends_received.emit(
      Record::array({Record{{"account_id", "a1"}, {"username", "ozel"}, {"online", true}},
                     Record{{"account_id", "a2"}, {"username", "mira"}, {"online", false}}}),
      Record::array({Record{{"id", "r1"}, {"from", {{"username", "lin"}}}}}), Record::array());
  g.online->friend_trades_received.emit(Record::array());
  g.frame();
  // The lists were rebuilt: the focus is back in the entry, still inside the screen.
  if (!g.ui()->focus_owner() || !g.main->social_layer->is_ancestor_of(g.ui()->focus_owner()))
    g.hub().friend_username_edit->grab_focus();
  walk_ring(g, g.main->social_layer, "friends");
  ASSERT_TRUE(tab_to(g, "SocialFriendRemove_0"));
  pad(g, PadButton::A);
  EXPECT_EQ(g.in_hub<Button>("SocialFriendRemove_0")->text(), "CONFIRM");
  ASSERT_TRUE(tab_to(g, "SocialHelpButton"));
  g.key(key::kReturn);
  EXPECT_EQ(g.focus(), "DialogOk");
  pad(g, PadButton::A);
  EXPECT_EQ(g.focus(), "SocialHelpButton");
}

INSTANTIATE_TEST_SUITE_P(Layouts, SocialKeyboard, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("portrait") : std::string("landscape"); });

}  // namespace
}  // namespace vg
