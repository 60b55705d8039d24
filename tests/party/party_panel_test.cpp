// The party badge and dialog: the member state and status texts, the badge's
// visibility and count, when the dialog opens by itself (once per new first
// invitation, in camp, outside a party), START following the service alone,
// unchanged polls leaving the dialog untouched, and the notifications of
// its buttons. Drawn on the software renderer in both layouts with the real
// fonts: saved to look at, and checked that nothing overlaps and text fits.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/layout_check.h"
#include "common/software_renderer.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/scene/canvas_layer.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/theme.h"
#include "presentation/menu_theme.h"
#include "screens/party_panel.h"

using namespace vg;

namespace {

// The username is built from the id, so member("acc-b", true, true) has an empty name and the
// username acc-b_u.
Record member(const std::string& id, bool connected, bool ready, const std::string& state = "camp",
              const std::string& name = "") {
  return Record{{"account_id", id}, {"name", name}, {"username", id + "_u"}, {"connected", connected},
                {"ready", ready},   {"state", state}};
}

// The leader defaults to acc-a, so a test chooses between the leader's and a member's view by the
// local id it passes along. The status stays "ready" in every party built here; can_start is what
// varies.
Record party(Record members, bool can_start = false, const std::string& leader = "acc-a") {
  return Record{{"id", "party-1"}, {"status", "ready"}, {"leader_account_id", leader}, {"can_start", can_start},
                {"members", std::move(members)}};
}

Record invitation(const std::string& id, const std::string& from) {
  return Record{{"id", id}, {"from", Record{{"username", from}}}};
}

// The tree owns the nodes, and ui and panel are plain pointers into it. links is declared last and
// so is destroyed first, before the log its callbacks write to and before the tree that holds the
// panel. The callbacks capture this, so a fixture must stay where it was built.
struct PanelFixture {
  SceneTree tree;
  UiRoot* ui = nullptr;
  VornPersistentPartyPanel* panel = nullptr;
  std::vector<std::string> log;
  ConnectionSet links;

  explicit PanelFixture(bool portrait = false) {
    ui = tree.root()->emplace_child<UiRoot>();
    // The viewport must match the layout passed to the panel below; DrawnAndLaidOut uses the same
    // two sizes for its picture.
    ui->set_viewport_size(portrait ? Vec2(720, 1280) : Vec2(1280, 720));
    auto theme = Theme::make_default();
    theme->default_font_size = 20;
    for (const char* kind : {"Label", "Button"}) theme->set_color(kind, "font_color", MenuTheme::CREAM);
    MenuTheme::install_tooltips(*theme);
    ui->set_theme(theme);
    auto* layer = ui->emplace_child<CanvasLayer>("PersistentPartyLayer", VornPersistentPartyPanel::DEPTH);
    panel = layer->emplace_child<VornPersistentPartyPanel>(portrait);
    // The names are numbered from one but indexed from zero, so index 1 is "Chapter 2".
    panel->configure({"Chapter 1 \u2022 Mossy Hollow", "Chapter 2 \u2022 Ember Fen", "Chapter 3 \u2022 Frost Reach"}, 1);
    // Each notification adds one line to the log, so a test can check the order, the arguments and
    // that nothing was raised twice.
    links += panel->invitation_answered.connect(
        [this](std::string id, bool accept) { log.push_back("answer " + id + (accept ? " accept" : " decline")); });
    links += panel->start_requested.connect([this](int c) { log.push_back("start " + std::to_string(c)); });
    links += panel->leave_requested.connect([this] { log.push_back("leave"); });
    links += panel->chapter_change_requested.connect([this] { log.push_back("choose chapter"); });
  }
  void frame() { tree.process_frame(0.016); }
  // The dialog counts as open only when the panel and the shade behind it are both visible.
  bool dialog_shows() const { return panel->panel->visible() && panel->shade->visible(); }
};

}  // namespace

TEST(PartyPanel, MemberStatesAndStatusLines) {
  struct Case {
    Record member;
    const char* text;
  };
  // The order of precedence is connection, then ready, then state. A disconnected member reads as
  // reconnecting although ready is true, and a ready one reads "Ready" although its state is
  // "playing". Only a connected member who is not ready gets a text from the state, and there
  // "camp" reads as "Connecting".
  const Case states[] = {
      {member("a", false, true), "Disconnected \u2022 reconnecting"},
      {member("a", true, true, "playing"), "Ready"},
      {member("a", true, false, "playing"), "In expedition"},
      {member("a", true, false, "looting"), "Collecting rewards"},
      {member("a", true, false, "saving"), "Saving result"},
      {member("a", true, false, "result"), "Viewing result"},
      {member("a", true, false, "camp"), "Connecting"},
  };
  for (const Case& c : states) EXPECT_EQ(VornPersistentPartyPanel::member_state_text(c.member), c.text) << c.text;

  struct Status {
    bool leader, can_start, all_ready;
    std::size_t members;
    const char* text;
  };
  // For the leader, can_start decides first; without it, a party of one is told to invite someone
  // and a larger one to wait. For other members, all_ready picks between waiting for the leader
  // and waiting for the party.
  const Status lines[] = {
      {true, true, true, 2, "Everyone is ready. Choose a chapter."},
      {true, false, false, 1, "Invite a friend to begin."},
      {true, false, true, 2, "Waiting for all members to return and connect."},
      {false, false, true, 2, "Waiting for the leader to choose the next chapter."},
      {false, false, false, 2, "Waiting for the party to return and connect."},
  };
  for (const Status& s : lines)
    EXPECT_EQ(VornPersistentPartyPanel::status_text(s.leader, s.can_start, s.all_ready, s.members), s.text) << s.text;
}

TEST(PartyPanel, TheLeaderSeesStartFollowTheServiceAlone) {
  struct Case {
    const char* what;
    Record party;
    std::string local;
    bool start_visible, start_enabled;
    const char* status;
  };
  // The second and third rows hold the same two ready members and differ only in can_start, so
  // START must take its enabled state from the service and not work it out from the members. In
  // the last row the local player is acc-b, not the leader, so START is hidden and not merely
  // disabled.
  const Case cases[] = {
      {"a party of one", party(Record::array({member("acc-a", true, true)})), "acc-a", true, false,
       "Invite a friend to begin."},
      {"two ready members, but the service says no", party(Record::array({member("acc-a", true, true), member("acc-b", true, true)})),
       "acc-a", true, false, "Waiting for all members to return and connect."},
      {"the service says yes", party(Record::array({member("acc-a", true, true), member("acc-b", true, true)}), true),
       "acc-a", true, true, "Everyone is ready. Choose a chapter."},
      {"a member, the other disconnected",
       party(Record::array({member("acc-a", false, true), member("acc-b", true, true)})), "acc-b", false, false,
       "Waiting for the party to return and connect."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each row keeps an open dialog or an earlier party from leaking into the
    // next one.
    PanelFixture p;
    p.panel->set_party_state(c.party, Record::array(), c.local);
    p.panel->open_panel();
    ASSERT_TRUE(p.dialog_shows());
    EXPECT_EQ(p.panel->start_button->visible(), c.start_visible);
    EXPECT_EQ(!p.panel->start_button->is_disabled(), c.start_enabled);
    // Changing the chapter is offered to the leader alone, but unlike START it is expected
    // whenever the leader sees the dialog, even while can_start is false.
    EXPECT_EQ(p.panel->change_chapter_button->visible(), c.start_visible);
    EXPECT_TRUE(p.panel->leave_button->visible());
    EXPECT_EQ(p.panel->status_label->text(), c.status);
    EXPECT_EQ(p.panel->title_label->text(), "Your party");
    // The badge counts disconnected members too: the last row still expects 2.
    EXPECT_EQ(p.panel->badge->text(), "PARTY \u2022 " + std::to_string(c.party["members"].size()));
  }
}

TEST(PartyPanel, InvitationsOpenTheDialogOncePerNewFirstInvitationInCamp) {
  PanelFixture p;
  EXPECT_FALSE(p.panel->badge->visible());
  // During a run: the badge hides and nothing opens.
  p.panel->set_menu_available(false);
  // The invitations arrive while the menu is unavailable. They must be remembered, because no
  // further poll comes before the dialog is expected to open.
  p.panel->set_party_state(Record::object(), Record::array({invitation("i1", "ada"), invitation("i2", "bob")}), "acc-c");
  EXPECT_FALSE(p.panel->badge->visible());
  EXPECT_FALSE(p.dialog_shows());
  // Back in camp: it opens by itself.
  p.panel->set_menu_available(true);
  ASSERT_TRUE(p.dialog_shows());
  EXPECT_EQ(p.panel->badge->text(), "INVITATION \u2022 2");
  EXPECT_EQ(p.panel->title_label->text(), "Party invitation");
  EXPECT_EQ(p.panel->status_label->text(), "Accept to stay together across matches.");
  EXPECT_FALSE(p.panel->start_button->visible());
  EXPECT_FALSE(p.panel->leave_button->visible());
  // Closed, the same invitation never opens it again.
  EXPECT_TRUE(p.panel->dismiss());
  // dismiss returns true only when it closed an open dialog, so the second call reports that there
  // was nothing left to close.
  EXPECT_FALSE(p.panel->dismiss());
  // Leaving camp and coming back is what opened the dialog before; this time i1 has already been
  // shown, so it must stay closed.
  p.panel->set_menu_available(false);
  p.panel->set_menu_available(true);
  EXPECT_FALSE(p.dialog_shows());
  // Declining the first: the second becomes first and opens it.
  p.panel->set_party_state(Record::object(), Record::array({invitation("i2", "bob")}), "acc-c");
  EXPECT_TRUE(p.dialog_shows());
  // The rows answer with their ids.
  Node* row = p.panel->find_child("PartyInvite_0", true);
  ASSERT_NE(row, nullptr);
  auto* accept = dynamic_cast<Button*>(row->find_child("PartyInviteAccept", true));
  ASSERT_NE(accept, nullptr);
  // The signal is emitted directly, so this checks the wiring of the button and not pointer input
  // or hit testing.
  accept->pressed.emit();
  EXPECT_EQ(p.log, std::vector<std::string>({"answer i2 accept"}));
  // Neither a party nor an invitation: closed, badge gone.
  p.panel->set_party_state(Record::object(), Record::array(), "acc-c");
  EXPECT_FALSE(p.dialog_shows());
  EXPECT_FALSE(p.panel->badge->visible());
}

TEST(PartyPanel, UnchangedPollsLeaveTheDialogAloneAndButtonsRaiseTheirNotifications) {
  PanelFixture p;
  // can_start is true and acc-a is the local leader, so START is usable when it is pressed further
  // down.
  const Record two = party(Record::array({member("acc-a", true, true, "camp", "Ada"), member("acc-b", true, true)}), true);
  p.panel->set_party_state(two, Record::array(), "acc-a");
  // Index 2 is asked for, but the highest unlocked index is 1, so the selection comes down to it.
  // The label then reads "Chapter 2 • Ember Fen" and START later reports 1.
  p.panel->set_selected_chapter(2, 1);  // only chapter 2 is unlocked: index 1
  p.panel->open_panel();
  p.frame();
  Node* first_card = p.panel->find_child("PartyMember_0", true);
  ASSERT_NE(first_card, nullptr);
  auto* text = dynamic_cast<Label*>(first_card->find_child("PartyMemberText", true));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Ada \u2022 Leader\nReady");
  EXPECT_EQ(p.panel->chapter_label->text(), "Chapter 2 \u2022 Ember Fen");
  // The same state again: nothing is rebuilt.
  p.panel->set_party_state(two, Record::array(), "acc-a");
  p.frame();
  // Comparing the node pointer shows that the card itself survived, which equal text would not
  // prove. The frame before it gives a postponed rebuild the chance to show up.
  EXPECT_EQ(p.panel->find_child("PartyMember_0", true), first_card);
  // Feedback takes over the status line, replacing the text worked out from the party.
  p.panel->show_feedback("Party update in progress. Try again in a moment.", false);
  EXPECT_EQ(p.panel->status_label->text(), "Party update in progress. Try again in a moment.");
  p.panel->start_button->pressed.emit();
  p.panel->change_chapter_button->pressed.emit();
  p.panel->leave_button->pressed.emit();
  // One press gives one entry, in the order pressed, and START carries the index of the chosen
  // chapter.
  EXPECT_EQ(p.log, std::vector<std::string>({"start 1", "choose chapter", "leave"}));
}

namespace {
// The name goes into both the picture's file name and the test's name, so it must be unique and
// hold only letters, digits and underscores, as GoogleTest requires.
struct Shot {
  const char* name;
  bool portrait;
  bool invitation;
};
class PartyPanelShot : public ::testing::TestWithParam<Shot> {};
}  // namespace

TEST_P(PartyPanelShot, DrawnAndLaidOut) {
  const Shot shot = GetParam();
  const int w = shot.portrait ? 720 : 1280, h = shot.portrait ? 1280 : 720;
  // The target is declared before the font cache and the canvas, which both use its renderer, so
  // it is destroyed after them.
  test::SoftwareRenderer target(w, h);
  ASSERT_NE(target.renderer, nullptr);
  FontCache fonts(target.renderer, VG_RESOURCE_DIR);
  ASSERT_TRUE(fonts.ok());
  Canvas canvas(target.renderer, &fonts);
  {
    // The inner block ends the fixture before the fonts and the canvas go, since its UI root is
    // given a pointer to the font cache.
    PanelFixture p(shot.portrait);
    // The real font metrics must be in place before the party state fills the labels, or text
    // would be measured differently from how it is drawn.
    p.ui->set_text_metrics(&fonts);
    if (shot.invitation) {
      p.panel->set_party_state(Record::object(),
                               Record::array({invitation("i1", "ada_of_the_glade"), invitation("i2", "bob")}), "acc-c");
    } else {
      // The leader's view shows START and the chapter button as well as leave, and the second card
      // pairs a longer name with the long disconnected text, so this shot puts the layout under
      // more strain.
      p.panel->set_party_state(party(Record::array({member("acc-a", true, true, "camp", "Ada"),
                                                    member("acc-b", false, false, "playing", "Bobbin of the Fen")}),
                                     false),
                               Record::array(), "acc-a");
      p.panel->set_selected_chapter(1, 1);
    }
    p.panel->open_panel();
    // Nothing else here advances the tree, so these frames are what let the newly opened dialog be
    // laid out before it is drawn and measured.
    for (int i = 0; i < 3; ++i) p.frame();
    canvas.set_target(nullptr);
    canvas.clear(Color(0.09f, 0.26f, 0.35f, 1));
    SceneRenderer scene;
    scene.draw(p.tree.root(), canvas);
    // Flushing must come before the surface is saved, so that drawing still queued in the canvas
    // reaches the picture.
    canvas.flush();
    const std::string out = std::string(VG_BINARY_DIR) + "/party_panel_" + shot.name + ".png";
    EXPECT_EQ(IMG_SavePNG(target.surface, out.c_str()), 0) << IMG_GetError();
    // An empty report means that no overlap or overflowing text was found. The saved picture is
    // not compared with anything, so this is the check that guards the layout.
    EXPECT_EQ(test::layout_report(*p.ui), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PartyPanelShot,
                         ::testing::Values(Shot{"landscape_party", false, false}, Shot{"portrait_party", true, false},
                                           Shot{"landscape_invitation", false, true},
                                           Shot{"portrait_invitation", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });
