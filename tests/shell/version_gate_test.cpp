// The version gate over every policy status, its update link and its focus.
#include <gtest/gtest.h>

#include "shell/camp_screen.h"
#include "shell/shell_game.h"
#include "shell/version_gate.h"

namespace vg {
namespace {

Record status(const char* word, const char* url = "https://vornglade.example/update") {
  return Record{{"status", word},         {"client_version", "0.23.0"}, {"latest_version", "0.24.0"},
                {"update_url", url},      {"update_label", "Update game"}, {"message", "service text"}};
}

TEST(VersionGateStatus, EveryStatusAtTheCampAndDuringARun) {
  struct Case {
    Record status;
    // False starts a run before the status is announced, so the same update_available record is
    // expected to open the gate in one row and stay hidden in the next.
    bool safe;
    bool shown;  // from a hidden gate
    const char* title;
    // Only the start of the message is compared, which leaves the rest of the wording free. An
    // empty string here, in title or in go_on_caption skips that check.
    const char* message_start;
    bool update, retry, go_on;
    const char* go_on_caption;
  } cases[] = {
      {status("checking"), true, false, "CHECKING LIVE VERSION", "Vornglade v0.23.0 is checking", false, false, true,
       "BACK TO CAMP"},
      {status("offline"), true, false, "PLAYING OFFLINE", "The live service could not be reached.", false, true, true,
       "PLAY SOLO"},
      {status("banana"), true, false, "PLAYING OFFLINE", "The live service could not be reached.", false, true, true,
       "PLAY SOLO"},
      {Record::object(), true, false, "PLAYING OFFLINE", "The live service", false, true, true, "PLAY SOLO"},
      {status("update_available"), true, true, "UPDATE AVAILABLE", "Vornglade v0.24.0 is available. Your v0.23.0",
       true, false, true, "CONTINUE"},
      {status("update_available"), false, false, "UPDATE AVAILABLE", "Vornglade v0.24.0", true, false, true,
       "CONTINUE"},
      {status("update_required"), true, true, "UPDATE REQUIRED FOR ONLINE", "This v0.23.0 client", true, true, true,
       "PLAY SOLO"},
      {status("update_required", ""), true, true, "UPDATE REQUIRED FOR ONLINE", "This v0.23.0 client", false, true,
       true, "PLAY SOLO"},
      {status("current"), true, false, "", "", false, false, false, ""},
      {status("compatible"), true, false, "", "", false, false, false, ""},
  };
  for (const Case& c : cases) {
    // A fresh game for each row, so an earlier status cannot leave the gate open or its buttons
    // set.
    ShellGame g;
    VersionGate* gate = g.menus().gate;
    if (!c.safe) g.main->_on_camp_play_pressed();
    g.announce_version(c.status);
    const std::string what = dump_record(c.status) + (c.safe ? " at the camp" : " in a run");
    // Texts and buttons are checked below even when the gate is closed: "checking" does not open
    // it, yet its title and its continue button must already be in place.
    EXPECT_EQ(gate->is_open(), c.shown) << what;
    if (*c.title) {
      EXPECT_EQ(gate->title->text(), c.title) << what;
    }
    if (*c.message_start) {
      // rfind with position 0 can match only at the very start, so a result of 0 means the message
      // begins with the expected text; a match further in does not count.
      EXPECT_EQ(gate->message->text().rfind(c.message_start, 0), 0u) << gate->message->text();
    }
    EXPECT_NE(gate->message->text(), "service text") << what;
    EXPECT_EQ(gate->update_button->visible(), c.update) << what;
    EXPECT_EQ(gate->retry_button->visible(), c.retry) << what;
    EXPECT_EQ(gate->continue_button->visible(), c.go_on) << what;
    if (*c.go_on_caption) {
      EXPECT_EQ(gate->continue_button->text(), c.go_on_caption) << what;
    }
    // The record says "Update game" while the button must read in capitals. With an empty link, as
    // in the second update_required row, the button is hidden and its caption is not looked at.
    if (c.update) {
      EXPECT_EQ(gate->update_button->text(), "UPDATE GAME") << what;
    }
    // Solo play never waits on the gate: the camp is still there underneath.
    if (c.safe) {
      EXPECT_TRUE(g.main->menu_layer->visible()) << what;
    }
  }
}

TEST(VersionGateStatus, AnUpdateDuringARunWaitsForTheResults) {
  ShellGame g;
  VersionGate* gate = g.menus().gate;
  g.main->_on_camp_play_pressed();
  // Announced once, in mid-run. The gate must open at the end of the run with no second
  // announcement, so the status has to be remembered until then.
  g.announce_version(status("update_available"));
  EXPECT_FALSE(gate->is_open());
  g.main->_end_run(false);
  EXPECT_TRUE(gate->is_open());
  EXPECT_EQ(gate->continue_button->text(), "CONTINUE");
  // Continue closes the gate but does not settle the update: the next show_menu must open it
  // again.
  g.press(gate->continue_button);
  EXPECT_FALSE(gate->is_open());
  // Every return to the camp shows it again until the service reports a current client.
  g.main->show_menu();
  EXPECT_TRUE(gate->is_open());
  g.announce_version(status("current"));
  EXPECT_FALSE(gate->is_open());
  // Once "current" has replaced the pending update, returning to the camp must no longer open the
  // gate.
  g.main->show_menu();
  EXPECT_FALSE(gate->is_open());
}

TEST(VersionGateFocus, AStatusThatHidesTheGateLeavesFocusOnALiveControl) {
  struct Case {
    const char* what;
    Record hiding;
  } cases[] = {{"current", status("current")},
               {"compatible", status("compatible")},
               {"an update during a run", status("update_available")}};
  for (const Case& c : cases) {
    ShellGame g;
    VersionGate* gate = g.menus().gate;
    ASSERT_TRUE(g.tab_to("Nav_online")) << c.what;
    // Opening the gate by keyboard from Nav_online makes that button the place focus has to return
    // to when the gate hides.
    g.key(key::kReturn);
    ASSERT_TRUE(gate->is_open()) << c.what;
    ASSERT_EQ(g.focus(), "VersionRetryButton") << c.what;
    // Sets the state directly instead of starting a run, so the gate is still open and holding
    // focus when the status arrives. At the camp update_available would show the gate; here it
    // must hide it.
    if (std::string(c.what) == "an update during a run") g.main->game_state = GameState::Playing;  // not safe to present
    g.announce_version(c.hiding);
    EXPECT_FALSE(gate->is_open()) << c.what;
    Control* f = g.ui()->focus_owner();
    // Stops the test on a null owner, because the checks below dereference it.
    ASSERT_NE(f, nullptr) << c.what;
    EXPECT_TRUE(f->is_visible_in_tree()) << c.what << " " << f->name();
    EXPECT_EQ(f->name(), "Nav_online") << c.what;
  }
  // The control that opened the gate is gone: focus goes to the screen's primary control.
  ShellGame g;
  VersionGate* gate = g.menus().gate;
  g.main->_show_version_gate_for_online();
  ASSERT_TRUE(gate->is_open());
  // Reopened with no opener named, and Nav_online is hidden next, so the earlier return target
  // cannot be used and the fallback is what gets tested.
  gate->open(nullptr);
  g.main->menu_layer->find<Button>("Nav_online")->hide();
  g.announce_version(status("current"));
  EXPECT_EQ(g.focus(), "CampPlayButton");
}

TEST(VersionGateFocus, AButtonHiddenByANewStatusGivesFocusToALiveOne) {
  ShellGame g;
  VersionGate* gate = g.menus().gate;
  g.announce_version(status("update_required"));
  ASSERT_TRUE(gate->is_open());
  gate->retry_button->grab_focus();
  // A retry: "checking" hides RETRY and the update button while the gate stays open.
  g.announce_version(status("checking"));
  // "checking" does not open a closed gate, as the status table shows, but it must not close one
  // that is already open.
  ASSERT_TRUE(gate->is_open());
  EXPECT_EQ(g.focus(), "VersionContinueButton");
  EXPECT_EQ(gate->continue_button->text(), "BACK TO CAMP");
}

TEST(VersionGateLink, OnlyAbsoluteHttpsLinksWithoutControlCharacters) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {{"https://vornglade.example/update", true},
               {"HTTPS://vornglade.example/", true},
               {"https://store.example/app?id=1&x=%20", true},
               {"http://vornglade.example/update", false},
               {"", false},
               {"https://", false},
               {"https:///etc/passwd", false},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"/update", false},
               {"vornglade.example/update", false},
               {"https://example.com/a b", false},
               {"https://example.com/\nrm -rf", false},
               {"https://example.com/\x7f", false},
               {"https://example.com/;$(reboot)", true}};  // harmless: never reaches a shell
  for (const Case& c : cases) EXPECT_EQ(VersionGate::safe_update_link(c.url), c.ok) << c.url;
}

TEST(VersionGateLink, UpdateButtonSavesThenOpensThroughTheSystemOrThePage) {
  struct Case {
    const char* what;
    const char* url;
    bool page;
    // How many links reach open_url after one press; page_requests counts the presses handed to
    // the web page instead. No row expects both.
    int opened;
    int page_requests;
  } cases[] = {{"desktop, https", "https://vornglade.example/update", false, 1, 0},
               {"desktop, plain http", "http://vornglade.example/update", false, 0, 0},
               {"desktop, control character", "https://vornglade.example/\tx", false, 0, 0},
               {"web page with the bridge", "https://vornglade.example/update", true, 0, 1}};
  for (const Case& c : cases) {
    ShellGame g;
    g.web->offers_update_bridge = c.page;
    std::vector<std::string> opened;
    // Stands in for the system's link opener: it records the link and reports success, so no
    // browser starts. It holds opened by reference, so it must not be called after this pass of
    // the loop.
    g.services.open_url = [&opened](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    g.announce_version(status("update_required", c.url));
    ASSERT_TRUE(g.menus().gate->is_open()) << c.what;
    // The button shows even for the plain http and control character links; those are refused when
    // it is pressed, not by hiding it.
    ASSERT_TRUE(g.menus().gate->update_button->visible()) << c.what;
    g.press(g.menus().gate->update_button);
    EXPECT_EQ(static_cast<int>(opened.size()), c.opened) << c.what;
    for (const std::string& url : opened) EXPECT_EQ(url, c.url) << c.what;
    EXPECT_EQ(g.web->update_requests, c.page_requests) << c.what;
    // Not while a run is on.
    g.main->game_state = GameState::Playing;
    // Calls the handler directly with a run on. The count must stay as it was: 1 in the first row,
    // not 2.
    g.main->_open_client_update();
    EXPECT_EQ(static_cast<int>(opened.size()), c.opened) << c.what;
  }
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

TEST(WebBridge, GameplayWordsOncePerChangeAndASaveBeforeReload) {
  ShellGame g;
  // The first word is said during start-up, before the test has run a frame.
  EXPECT_EQ(g.web->gameplay_words, (std::vector<std::string>{"camp"}));
  g.frames_for(0.2);  // every frame asks; nothing new is said
  g.main->_on_camp_play_pressed();
  g.frames_for(0.2);
  g.main->_end_run(false);
  g.main->show_menu();
  g.frames_for(0.2);
  // The repeated frames add nothing, so the list holds one word for each change of state, and
  // "camp" appears again because the game came back to it.
  EXPECT_EQ(g.web->gameplay_words, (std::vector<std::string>{"camp", "playing", "result", "camp"}));
  // The page's reload hook saves the profile first.
  ASSERT_TRUE(g.web->before_reload);
  g.services.profile->add_gold(5, false);
  g.web->before_reload();
  // A second store on the same folder, loaded afresh, so the 5 gold has to come from what was
  // stored and not from the live profile object.
  ProfileStore reread(g.clock, g.dir);
  reread.load();
  EXPECT_EQ(reread.gold(), 5);
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

// The service's own policy message never reaches the camp; the client's
// offline line does.
TEST(VersionGateStatus, TheCampNeverShowsTheServicesPolicyMessage) {
  ShellGame g;
  Record live = status("current");
  live["reachable"] = true;
  // A phrase that is easy to search for, sent with a reachable service and a current client, so
  // the notice has no offline line to show.
  live["message"] = "Buy the season pass today!";
  g.announce_version(live);
  g.main->show_menu();
  g.frame();
  // Taken once and read again after the second announcement, so the camp must keep the same label
  // object across show_menu.
  const Label* notice = g.menus().camp->notice_label;
  EXPECT_EQ(notice->text().find("season pass"), std::string::npos) << notice->text();
  Record offline = status("offline");
  offline["reachable"] = false;
  offline["message"] = "The live service could not be reached.";
  g.announce_version(offline);
  g.main->show_menu();
  g.frame();
  // Looks for a fragment only, so the notice may put other words around the offline line.
  EXPECT_NE(notice->text().find("could not be reached"), std::string::npos) << notice->text();
}

}  // namespace
}  // namespace vg
