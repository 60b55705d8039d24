// The co-op lobby screen in the whole game without a window: where the Co-op
// entry leads (party panel, version gate, the lobby), the screen's states as
// the online client's notifications drive them (finding, an empty and a
// filled list, connecting, a joined party by seat, errors), the rows' texts
// in both layouts, and the screen walked by keyboard, controller, pointer
// and touch.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/scroll_area.h"
#include "screens/lobby_screen.h"
#include "screens/party_panel.h"
#include "screens/social_game.h"
#include "shell/version_gate.h"

namespace vg {
namespace {

struct LobbyGame : SocialGame {
  using SocialGame::SocialGame;
  VornLobbyScreen& lobby() const { return *screens->lobby_screen; }
  template <class T = Control>
  T* in_lobby(const std::string& name) const {
    return dynamic_cast<T*>(main->online_layer->find_control(name));
  }
  // The Co-op entry with the service usable, the list's request run out.
  // A guest session already held: the client asks for none while the test runs.
  void open_lobby() {
    if (!online->online_identity) guest_online();
    online->usable = true;
    main->screens().show_online_lobbies();
    settle();
  }
  std::string status() const { return lobby().online_status_label->text(); }
  bool status_is_error() const {
    return lobby().online_status_label->get_color("font_color") == VornLobbyScreen::PINK;
  }
  // The names of the list's entries, in order.
  std::vector<std::string> list() const {
    std::vector<std::string> out;
    for (Control* c : lobby().online_lobby_list->child_controls()) out.push_back(c->name());
    return out;
  }
  Button* row(const std::string& id) const { return in_lobby<Button>("Lobby_" + id); }
  void pad(PadButton button) {
    InputEvent e;
    e.type = InputEventType::PadButtonDown;
    e.button = static_cast<int>(button);
    deliver(e);
    e.type = InputEventType::PadButtonUp;
    deliver(e);
    frame();
  }
};

Record open_party(const std::string& id, Record fields) {
  fields["id"] = id;
  return fields;
}

const Record LIST = Record::array(
    {open_party("a1", {{"code", "MOSS42"}, {"host_name", "ada"}, {"players", 1}, {"capacity", 2}, {"host_dungeon", 0}}),
     open_party("b2", {{"code", "FEN777"}, {"host_name", "bob"}, {"players", 2}, {"capacity", 2}, {"host_dungeon", 1}}),
     open_party("c3", {{"players", 1}, {"host_dungeon", 99}}),
     open_party("d4", {{"code", "ZERO00"}, {"host_name", "cy"}, {"players", 0}, {"capacity", 0}})});

Record player(std::int64_t seat, const std::string& name, int hero, bool host, bool connected) {
  return Record{{"seat", seat}, {"name", name}, {"hero", hero}, {"is_host", host}, {"connected", connected}};
}

TEST(LobbyScreen, TheCoopEntryLeadsToThePartyTheGateOrTheLobby) {
  {
    SCOPED_TRACE("offline: the version gate");
    LobbyGame g;
    g.main->screens().show_online_lobbies();
    g.frame();
    EXPECT_TRUE(g.screens->menus->gate->is_open());
    EXPECT_FALSE(g.main->online_layer->visible());
    EXPECT_FALSE(g.sent("list"));
  }
  {
    SCOPED_TRACE("in a persistent party: the party panel");
    LobbyGame g;
    g.online->usable = true;
    g.online->current_party = Record{{"id", "party-1"}, {"members", Record::array()}};
    g.main->screens().show_online_lobbies();
    g.frame();
    EXPECT_TRUE(g.screens->persistent_party_panel->dialog_open());
    EXPECT_FALSE(g.main->online_layer->visible());
    EXPECT_FALSE(g.sent("list"));
  }
  {
    SCOPED_TRACE("online: the lobby, finding, focused on Create a party");
    LobbyGame g;
    g.guest_online();
    g.online->usable = true;
    // What the line said as the list's request left (the channel then says it is contacting).
    std::string when_asked;
    bool error_when_asked = true;
    ConnectionSet watch;
    watch += g.online->request_state_changed.connect([&](Record state) {
      if (string_or(state, "kind", "") != "list" || !when_asked.empty()) return;
      when_asked = g.status();
      error_when_asked = g.status_is_error();
    });
    g.main->screens().show_online_lobbies();
    EXPECT_EQ(when_asked, "FINDING PUBLIC LOBBIES\u2026");
    EXPECT_FALSE(error_when_asked);
    EXPECT_TRUE(g.sent("list"));
    g.frame();
    EXPECT_TRUE(g.main->online_layer->visible());
    EXPECT_FALSE(g.main->menu_layer->visible());
    EXPECT_EQ(g.focus(), "OnlineCreateParty");
    EXPECT_EQ(g.web->gameplay_words.back(), "lobby");
    // The default name holds its first 20 characters.
    const std::string name = "Wanderer-" + g.services.profile->short_device_id();
    EXPECT_EQ(g.lobby().online_name_edit->text(), name.substr(0, VornLobbyScreen::NAME_LIMIT));
    // The back action returns to the camp.
    g.key(key::kEscape);
    EXPECT_FALSE(g.main->online_layer->visible());
    EXPECT_TRUE(g.main->menu_layer->visible());
  }
}

TEST(LobbyScreen, ASignedInPlayerBringsTheAccountsName) {
  struct Case {
    const char* what;
    std::string typed;  // empty: the default name stays
    std::string username;
    std::string shown;
  };
  const Case cases[] = {
      {"the default name becomes the username", "", "ada_vorn", "ada_vorn"},
      {"a long username is cut to 20", "", "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrst"},
      {"a chosen name stays", "Fern", "ada_vorn", "Fern"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LobbyGame g;
    g.sign_in(c.username);
    if (!c.typed.empty()) g.lobby().online_name_edit->set_text_no_signal(c.typed);
    g.open_lobby();
    EXPECT_EQ(g.lobby().online_name_edit->text(), c.shown);
  }
}

TEST(LobbyScreen, StatesFollowTheClientsNotifications) {
  LobbyGame g;
  g.open_lobby();
  OnlineClient& o = *g.online;
  const std::vector<std::string> ROWS = {"Lobby_a1", "Lobby_b2", "Lobby_c3", "Lobby_d4"};
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string status;
    bool error;
    std::string title;
    std::vector<std::string> list;
  };
  const Step steps[] = {
      {"a list arrives, then the client's line", [&] {
         o.lobby_list_received.emit(LIST);
         o.connection_status_changed.emit("PUBLIC LOBBIES UPDATED", false);
       }, "PUBLIC LOBBIES UPDATED", false, "Open parties", ROWS},
      {"an empty list", [&] { o.lobby_list_received.emit(Record::array()); }, "PUBLIC LOBBIES UPDATED", false,
       "Open parties", {"OnlineNoParties"}},
      {"a list that is no list", [&] { o.lobby_list_received.emit(Record("nope")); }, "PUBLIC LOBBIES UPDATED", false,
       "Open parties", {"OnlineNoParties"}},
      {"a refused request", [&] { o.connection_status_changed.emit("Another online request is still running.", true); },
       "Another online request is still running.", true, "Open parties", {"OnlineNoParties"}},
      {"connecting to a created lobby", [&] { o.connection_status_changed.emit("LOBBY MOSS42 \u2014 CONNECTING\u2026", false); },
       "LOBBY MOSS42 \u2014 CONNECTING\u2026", false, "Open parties", {"OnlineNoParties"}},
      {"the joined party, out of seat order", [&] {
         o.lobby_changed.emit(Record{{"code", "MOSS42"}, {"capacity", 2}},
                              Record::array({player(1, "bob", 1, false, false), player(0, "ada", 0, true, true)}));
       }, "ROOM MOSS42  \u2022  2/2 WANDERERS", false, "Your party", {"PartyMember_0", "PartyMember_1", "PartyOpenPlaces"}},
      {"an empty lobby record changes nothing", [&] { o.lobby_changed.emit(Record::object(), Record::array()); },
       "ROOM MOSS42  \u2022  2/2 WANDERERS", false, "Your party", {"PartyMember_0", "PartyMember_1", "PartyOpenPlaces"}},
      {"more players than places, one without a seat", [&] {
         Record unseated = player(0, "cy", 0, false, true);
         unseated.erase("seat");
         o.lobby_changed.emit(Record{{"code", "MOSS42"}},
                              Record::array({player(2, "ada", 0, true, true), unseated, player(1, "bob", 1, false, true)}));
       }, "ROOM MOSS42  \u2022  3/2 WANDERERS", false, "Your party", {"PartyMember_0", "PartyMember_1", "PartyMember_2", "PartyOpenPlaces"}},
      {"the run refuses the match's start", [&] { o.match_started.emit(Record::array(), 7, "host-device"); },
       "The expedition roster is incomplete or unsupported.", true, "Your party", {"PartyMember_0", "PartyMember_1", "PartyMember_2", "PartyOpenPlaces"}},
      {"a fresh list wins again", [&] { o.lobby_list_received.emit(LIST); }, "The expedition roster is incomplete or unsupported.",
       true, "Open parties", ROWS},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    g.frame();
    EXPECT_EQ(g.status(), s.status);
    EXPECT_EQ(g.status_is_error(), s.error);
    EXPECT_EQ(g.lobby().online_browser_title->text(), s.title);
    EXPECT_EQ(g.lobby().online_browser_note->text(),
              s.title == "Your party" ? "Party members and connection status." : "Pick a party and jump in.");
    EXPECT_EQ(g.list(), s.list);
    if (s.list.front() == "OnlineNoParties") {
      EXPECT_EQ(g.in_lobby<Label>("OnlineNoParties")->text(), VornLobbyScreen::EMPTY_LIST_TEXT);
    }
  }
}

TEST(LobbyScreen, OpenPartyRowsAndTheRoster) {
  LobbyGame g;
  g.open_lobby();
  g.online->lobby_list_received.emit(LIST);
  g.frame();
  struct Row {
    const char* id;
    const char* text;
    bool disabled;
    const char* tooltip;
  };
  const Row rows[] = {
      {"a1", "ROOM MOSS42  \u2022  ADA  \u2022  1 / 2 WANDERERS\nCHAPTER I  \u2014  MOSSLIGHT HOLLOW    JOIN  >", false,
       "1 of 2 places filled."},
      {"b2", "ROOM FEN777  \u2022  BOB  \u2022  2 / 2 WANDERERS\nCHAPTER II  \u2014  RIMEWATER FEN    PARTY FULL", true,
       "2 of 2 places filled."},
      // No code, host or capacity: the defaults; a chapter beyond the table is the last.
      {"c3", "ROOM ------  \u2022  WANDERER  \u2022  1 / 2 WANDERERS\nCHAPTER V  \u2014  THE VORNHEART    JOIN  >", false,
       "1 of 2 places filled."},
      // A capacity of 0 counts one place.
      {"d4", "ROOM ZERO00  \u2022  CY  \u2022  0 / 1 WANDERERS\nCHAPTER I  \u2014  MOSSLIGHT HOLLOW    JOIN  >", false,
       "0 of 1 places filled."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    Button* b = g.row(r.id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), r.text);
    EXPECT_EQ(b->is_disabled(), r.disabled);
    EXPECT_EQ(b->tooltip_text(), r.tooltip);
  }
  // The portrait form of the same rows.
  std::vector<VornLobbyScreen::Chapter> chapters = {{"I", "Mosslight Hollow"}, {"II", "Rimewater Fen"}};
  EXPECT_EQ(VornLobbyScreen::row_text(LIST[0], chapters, true),
            "ROOM MOSS42  \u2022  ADA  \u2022  1/2\nCHAPTER I  \u2014  MOSSLIGHT HOLLOW\nTAP TO JOIN  >");
  EXPECT_EQ(VornLobbyScreen::row_text(LIST[1], chapters, true),
            "ROOM FEN777  \u2022  BOB  \u2022  2/2\nCHAPTER II  \u2014  RIMEWATER FEN\nPARTY FULL");
  // A name far beyond any the service gives is cut, not spilled.
  Record long_name = LIST[0];
  long_name["host_name"] = std::string(60, 'x');
  EXPECT_NE(VornLobbyScreen::row_text(long_name, chapters, false).find(std::string(23, 'X') + "\u2026  \u2022"),
            std::string::npos);

  // The roster: by seat, the host marked, a dropped player reconnecting.
  g.online->lobby_changed.emit(Record{{"code", "MOSS42"}, {"capacity", 2}},
                               Record::array({player(1, "bob", 1, false, false), player(0, "ada", 0, true, true)}));
  g.frame();
  auto member = [&](const std::string& seat) {
    Control* row = g.in_lobby("PartyMember_" + seat);
    return row ? dynamic_cast<Label*>(row->find_child("PartyMemberLabel", true))->text() : std::string("<none>");
  };
  const std::string first_class = g.screens->menus->hero_class_label(0);
  const std::string second_class = g.screens->menus->hero_class_label(1);
  EXPECT_EQ(member("0"), "ada \u00b7 Host\n" + first_class + " \u00b7 Connected");
  EXPECT_EQ(member("1"), "bob\n" + second_class + " \u00b7 Reconnecting");
  EXPECT_EQ(g.in_lobby<Label>("PartyOpenPlaces")->text(), "0 open places");
  EXPECT_EQ(g.in_lobby("PartyMember_0")->custom_minimum_size().y, VornLobbyScreen::MEMBER_ROW_HEIGHT);
  g.online->lobby_changed.emit(Record{{"code", "MOSS42"}, {"capacity", 2}}, Record::array({player(0, "ada", 0, true, true)}));
  g.frame();
  EXPECT_EQ(g.in_lobby<Label>("PartyOpenPlaces")->text(), "1 open places");
  EXPECT_EQ(g.status(), "ROOM MOSS42  \u2022  1/2 WANDERERS");
}

TEST(LobbyScreen, TheCardFollowsTheSelectionAndReturningLeavesThePublicLobby) {
  LobbyGame g;
  g.open_lobby();
  EXPECT_EQ(g.lobby().online_hero_name_label->text(), "Revorad");
  EXPECT_EQ(g.lobby().hosting_chapter_label->text(), "Chapter I  \u2022  Mosslight Hollow");
  g.main->screens().select_hero(1);
  EXPECT_EQ(g.lobby().online_hero_name_label->text(), "Rivuvovu");
  EXPECT_TRUE(g.lobby().hosting_chapter_label->is_in_group(VornLobbyScreen::HOSTING_GROUP));
  // In a public lobby, the camp leaves it; without one nothing is sent.
  g.main->show_menu();
  EXPECT_TRUE(g.online->calls("leave_lobby").empty());
  g.open_lobby();
  g.online->lobby = Record{{"id", "l1"}, {"code", "MOSS42"}};
  g.main->show_menu();
  EXPECT_EQ(g.online->calls("leave_lobby").size(), 1u);
  // A persistent party keeps its lobby.
  g.online->party = Record{{"id", "party-1"}};
  g.main->show_menu();
  EXPECT_EQ(g.online->calls("leave_lobby").size(), 1u);
}

// Every control by keyboard, controller, pointer and touch: the party card's
// controls and the list's rows, the list's own scrolling keys, the back action.
TEST(LobbyScreen, WalkedWithoutAndWithThePointer) {
  LobbyGame g;
  g.guest_online();
  g.online->usable = true;
  // From the camp by keyboard.
  ASSERT_TRUE(g.main->menu_layer->visible());
  for (int i = 0; i < 60 && g.focus() != "CampCoopButton"; ++i) g.key(key::kTab);
  ASSERT_EQ(g.focus(), "CampCoopButton");
  g.key(key::kReturn);
  ASSERT_TRUE(g.main->online_layer->visible());
  EXPECT_EQ(g.focus(), "OnlineCreateParty");
  g.settle();
  // A long list to scroll.
  Record many = Record::array();
  for (int i = 0; i < 12; ++i)
    many.push_back(open_party("r" + std::to_string(i), {{"code", "ROOM" + std::to_string(10 + i)}, {"host_name", "host"}}));
  g.online->lobby_list_received.emit(many);
  g.frame();
  // Tab reaches the name, REFRESH, the list and its rows.
  std::vector<std::string> seen;
  for (int i = 0; i < 40; ++i) {
    g.key(key::kTab);
    seen.push_back(g.focus());
  }
  for (const char* name : {"OnlineNameEdit", "OnlineRefresh", "OnlinePartyScroll", "Lobby_r0", "Lobby_r11"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
  // The list's keys while it has focus.
  ScrollArea& scroll = *g.lobby().online_party_scroll;
  ASSERT_GT(scroll.max_scroll(), 0.0f);
  g.ui()->set_focus(&scroll);
  scroll.set_scroll(0);
  g.key(key::kDown);
  EXPECT_EQ(scroll.scroll(), 64.0f);
  EXPECT_EQ(g.focus(), "OnlinePartyScroll");
  g.key(key::kPageDown);
  EXPECT_EQ(scroll.scroll(), std::min(scroll.max_scroll(), 64.0f + std::floor(scroll.size().y * 0.8f)));
  g.key(key::kEnd);
  EXPECT_EQ(scroll.scroll(), scroll.max_scroll());
  g.key(key::kHome);
  EXPECT_EQ(scroll.scroll(), 0.0f);
  g.key(key::kUp);
  EXPECT_EQ(scroll.scroll(), 0.0f);
  EXPECT_EQ(g.focus(), "OnlinePartyScroll");

  // Enter on a row joins it; the create button creates.
  struct Press {
    const char* what;
    std::function<void(Control*)> press;
  };
  const Press presses[] = {
      {"keyboard", [&](Control* c) { c->grab_focus(); g.key(key::kReturn); }},
      {"controller", [&](Control* c) { c->grab_focus(); g.pad(PadButton::A); }},
      {"pointer", [&](Control* c) { g.click(c); }},
      {"touch", [&](Control* c) { g.tap(c); }},
  };
  // This guest's inventory is not restored yet: the client refuses the
  // create and the join, and the status line says why, in pink.
  const std::string refused = "Your account inventory must be restored before uploading changes.";
  for (const Press& p : presses) {
    SCOPED_TRACE(p.what);
    g.settle();
    g.lobby()._on_online_status_changed("", false);
    p.press(g.row("r3"));
    EXPECT_EQ(g.status(), refused);
    EXPECT_TRUE(g.status_is_error());
    g.lobby()._on_online_status_changed("", false);
    p.press(g.lobby().create_button);
    EXPECT_EQ(g.status(), refused);
    g.settle();
    g.started.clear();
    p.press(g.lobby().refresh_button);
    EXPECT_TRUE(g.sent("list"));
  }
  // The controller's back button returns to the camp.
  g.pad(PadButton::B);
  EXPECT_TRUE(g.main->menu_layer->visible());
  EXPECT_FALSE(g.main->online_layer->visible());
}

}  // namespace
}  // namespace vg
