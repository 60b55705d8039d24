// The build menu and the leave-game flow: opening and closing by the back
// action, the hero cards, the confirmation's words, a solo leave that ends
// the run once and returns to the camp once, and the party abandon request
// that a quick second press cannot send twice.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/recording_online_client.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "run/booted_run.h"
#include "run/run_build_menu.h"
#include "run/vorn_hero.h"

using namespace vg;

namespace {

// Adds lookups by node name to the booted run. They search the build layer afresh on every call,
// so a test needs no pointer that outlives a change of the menu.
struct BuildMenuRun : BootedRun {
  // The party's run as its match starts it (camp play asks to leave first).
  void start() {
    main->_start_game(1, main->selected_hero_kind);
    // ASSERT works here because start() returns void; on failure it leaves start(), while the
    // calling test goes on.
    ASSERT_EQ(main->game_state, GameState::Playing);
    h.frame();
  }
  Label* label(const char* name) { return main->build_layer->find<Label>(name); }
  Button* button(const char* name) { return main->build_layer->find<Button>(name); }
  Dialog* dialog() { return main->build_menu().dialog(); }
};

}  // namespace

TEST_F(BuildMenuRun, BackOpensTheMenuThatPausesTheExpeditionAndBackClosesIt) {
  start();
  const double before = main->elapsed;
  // The same action opens the menu, closes it and, in a later test, cancels the leave dialog.
  h.press("toggle_build_menu");
  ASSERT_TRUE(main->build_menu_open);
  EXPECT_TRUE(main->layer_shows(main->build_layer));
  EXPECT_TRUE(h.tree.paused());
  EXPECT_EQ(label("BuildTitle")->text(), "CURRENT BUILDS");
  EXPECT_EQ(label("BuildHint")->text(), "EXPEDITION PAUSED");
  // Keyboard and pad start on RESUME.
  EXPECT_EQ(main->ui_root()->focus_owner(), button("BuildResumeButton"));
  EXPECT_EQ(button("BuildLeaveGameButton")->tooltip_text(), RunBuildMenu::LEAVE_TOOLTIP);
  h.frames_for(0.5);
  EXPECT_DOUBLE_EQ(main->elapsed, before);  // the run clock stands still

  h.press("toggle_build_menu");
  EXPECT_FALSE(main->build_menu_open);
  EXPECT_FALSE(main->layer_shows(main->build_layer));
  EXPECT_FALSE(h.tree.paused());
  h.frames_for(0.5);
  EXPECT_GT(main->elapsed, before);

  // RESUME closes it too; opening outside play does nothing.
  main->_open_build_menu();
  button("BuildResumeButton")->pressed.emit();
  EXPECT_FALSE(main->build_menu_open);
  // The state is set by hand to reach the guard in _open_build_menu without a real level-up, and
  // is put back afterwards.
  main->game_state = GameState::LevelUp;
  main->_open_build_menu();
  EXPECT_FALSE(main->build_menu_open);
  main->game_state = GameState::Playing;
}

TEST_F(BuildMenuRun, TheCardListsTheHerosBuild) {
  start();
  VornHero* hero = main->heroes.front();
  // The signature shot is there from the start, so one added ability gives the 2/5 in the heading
  // below, while the passives stay at 0/5.
  ASSERT_TRUE(main->_apply_upgrade_or_fusion(hero, "thorn_halo"));
  main->_open_build_menu();
  auto* card = main->build_layer->find<Control>("BuildCard_P1");
  ASSERT_NE(card, nullptr);
  const std::string title = card->find<Label>("CardTitle")->text();
  EXPECT_NE(title.find("P1  \u2022  REVORAD\n100 / 100 HP  \u2022  0 KILLS"), std::string::npos) << title;
  auto* actives = card->find<Control>("ActiveColumn");
  auto* passives = card->find<Control>("PassiveColumn");
  EXPECT_EQ(actives->find<Label>("Heading")->text(), "ACTIVE ABILITIES  2/5  \u2022  SIGNATURE INCLUDED");
  EXPECT_EQ(passives->find<Label>("Heading")->text(), "PASSIVE ABILITIES  0/5");
  EXPECT_EQ(passives->find<Label>("EmptySlot")->text(), RunBuildMenu::EMPTY_SLOT);
  auto* shot = actives->find<Control>("Ability_basic_shot");
  ASSERT_NE(shot, nullptr);
  // rfind with position 0 can match only at the start, so this is a prefix test. The level number
  // is left open.
  EXPECT_EQ(shot->find<Label>("AbilityText")->text().rfind("SIGNATURE SHOT\nACTIVE  \u2022  LV ", 0), 0u);
  auto* halo = actives->find<Control>("Ability_thorn_halo");
  ASSERT_NE(halo, nullptr);
  EXPECT_NE(halo->find<Label>("AbilityText")->text().find("ACTIVE  \u2022  LV 1"), std::string::npos);
}

TEST_F(BuildMenuRun, ASoloLeaveAsksThenEndsTheRunOnceAndReturnsToTheCampOnce) {
  start();
  main->_open_build_menu();
  button("BuildLeaveGameButton")->pressed.emit();
  ASSERT_TRUE(main->build_menu().dialog_open());
  EXPECT_EQ(dialog()->title_label()->text(), "Leave game?");
  EXPECT_EQ(dialog()->body_label()->text(), RunBuildMenu::TEXT_SOLO);
  EXPECT_EQ(dialog()->ok_button()->text(), "LEAVE GAME");

  // Cancelling changes nothing, and Escape on the dialog does not also close the menu.
  h.press("toggle_build_menu");
  // One press closes one thing: the dialog goes and the menu under it stays, ready for the second
  // attempt.
  EXPECT_FALSE(main->build_menu().dialog_open());
  EXPECT_TRUE(main->build_menu_open);

  button("BuildLeaveGameButton")->pressed.emit();
  dialog()->ok_button()->pressed.emit();
  EXPECT_EQ(main->game_state, GameState::Result);
  EXPECT_FALSE(main->build_menu_open);
  // A second confirmation, however quick, finds nothing to leave.
  main->_confirm_leave_game();
  // The run is already in the Result state, so neither call may bring the dialog back.
  main->_request_leave_game_confirmation();
  EXPECT_FALSE(main->build_menu().dialog_open());

  auto* back = main->result_layer->find<Button>("ReturnButton");
  ASSERT_NE(back, nullptr);
  back->pressed.emit();
  h.frame();
  EXPECT_EQ(main->game_state, GameState::Menu);
  EXPECT_TRUE(main->layer_shows(main->menu_layer));
  // The pointer is used again after the camp is back, so this also relies on the result layer
  // keeping its button rather than deleting it.
  back->pressed.emit();  // a stale second press: still the camp, nothing restarts
  h.frame();
  EXPECT_EQ(main->game_state, GameState::Menu);
}

namespace {

// Swaps a recording client into the services before boot, so that the controller connects its
// handlers to that one; answers can then be emitted by hand and sent requests counted. The default
// party has the local account acc-7 in match m-1 and not ready, a situation in which leaving needs
// an abandon request.
struct PartyRun : ::testing::Test {
  RunHarness h;
  RunController* main = nullptr;
  RecordingOnlineClient* online = nullptr;
  void SetUp() override {
    auto client = std::make_unique<RecordingOnlineClient>(h.clock);
    // The raw pointer is taken before the move, since client is null afterwards. It stays valid as
    // long as the services own the object.
    online = client.get();
    h.services.online = std::move(client);
    h.boot();
    main = h.main;
    ASSERT_NE(main, nullptr);
    h.frame();
    online->account = {{"account_id", "acc-7"}, {"username", "wanderer"}};
    online->party = {{"active_match_id", "m-1"},
                     {"status", "in_match"},
                     {"members", Record::array({{{"account_id", "acc-7"}, {"ready", false}}})}};
  }
  // The party's run as its match starts it (camp play asks to leave first).
  void start() {
    main->_start_game(1, main->selected_hero_kind);
    ASSERT_EQ(main->game_state, GameState::Playing);
    h.frame();
  }
  Button* button(const char* name) { return main->build_layer->find<Button>(name); }
  Dialog* dialog() { return main->build_menu().dialog(); }
};

}  // namespace

// Three situations give three texts: a party match not yet left, a match id without a party, and
// neither. Emptying the party and later the match id walks through them.
TEST_F(PartyRun, TheWordsFollowTheSituation) {
  start();
  EXPECT_EQ(main->build_menu().confirmation_text(), RunBuildMenu::TEXT_PARTY);
  online->party = Record::object();
  online->match_id = "m-1";
  EXPECT_EQ(main->build_menu().confirmation_text(), RunBuildMenu::TEXT_SHARED);
  online->match_id.clear();
  EXPECT_EQ(main->build_menu().confirmation_text(), RunBuildMenu::TEXT_SOLO);
}

// An exit is needed when the match id is filled, the status is "in_match" and no member row shows
// the local account as ready. Doubt counts as not ready: a missing local row, or a members value
// of 7 instead of a list, still gives true. The row with other before me_ready shows that the
// search goes beyond the first entry.
TEST_F(PartyRun, AParyMatchNeedsAnExitUntilTheLocalMemberIsReady) {
  struct Case {
    const char* what;
    Record party;
    bool needs_exit;
  };
  const Record me_ready = {{"account_id", "acc-7"}, {"ready", true}};
  const Record me_waiting = {{"account_id", "acc-7"}, {"ready", false}};
  const Record other = {{"account_id", "acc-9"}, {"ready", true}};
  const Case cases[] = {
      {"no party", Record::object(), false},
      {"no match", {{"active_match_id", ""}, {"status", "in_match"}, {"members", Record::array({me_waiting})}}, false},
      {"not in a match", {{"active_match_id", "m"}, {"status", "lobby"}, {"members", Record::array({me_waiting})}}, false},
      {"local member ready", {{"active_match_id", "m"}, {"status", "in_match"}, {"members", Record::array({other, me_ready})}}, false},
      {"local member not ready", {{"active_match_id", "m"}, {"status", "in_match"}, {"members", Record::array({me_waiting})}}, true},
      {"local account missing", {{"active_match_id", "m"}, {"status", "in_match"}, {"members", Record::array({other})}}, true},
      {"members not a list", {{"active_match_id", "m"}, {"status", "in_match"}, {"members", 7}}, true},
  };
  for (const Case& c : cases) {
    online->party = c.party;
    EXPECT_EQ(main->_active_party_match_needs_exit(), c.needs_exit) << c.what;
  }
}

TEST_F(PartyRun, CampPlayAsksToLeaveAPartyMatchNotLeftYet) {
  // No run was started here, so the dialog opens over the camp, and confirming it sends the same
  // abandon request as leaving from a run.
  main->_on_camp_play_pressed();
  EXPECT_EQ(main->game_state, GameState::Menu) << "no run starts";
  ASSERT_TRUE(main->build_menu().dialog_open());
  EXPECT_EQ(dialog()->body_label()->text(), RunBuildMenu::TEXT_PARTY);
  dialog()->ok_button()->pressed.emit();
  EXPECT_EQ(online->calls("abandon_party_expedition").size(), 1u);
}

TEST_F(PartyRun, ADoublePressSendsOneAbandonAndTheAnswerDecides) {
  start();
  main->_open_build_menu();
  button("BuildLeaveGameButton")->pressed.emit();
  ASSERT_EQ(dialog()->body_label()->text(), RunBuildMenu::TEXT_PARTY);
  dialog()->ok_button()->pressed.emit();
  // This flag holds back a second request: confirming sets it, and an answer of either kind clears
  // it.
  EXPECT_TRUE(main->game_leave_pending);
  main->_confirm_leave_game();  // the quick second press
  main->_request_leave_game_confirmation();
  EXPECT_EQ(online->calls("abandon_party_expedition").size(), 1u);
  EXPECT_FALSE(main->build_menu().dialog_open());
  EXPECT_EQ(main->game_state, GameState::Playing);  // nothing else until the answer

  // A failed answer keeps the run and offers the dialog again with the reason.
  online->party_action_completed.emit("abandon", "Party service busy.", false);
  EXPECT_FALSE(main->game_leave_pending);
  EXPECT_EQ(main->game_state, GameState::Playing);
  ASSERT_TRUE(main->build_menu().dialog_open());
  // The text that came with the failed answer is shown after RETRY_PREFIX.
  EXPECT_EQ(dialog()->body_label()->text(), std::string(RunBuildMenu::RETRY_PREFIX) + "Party service busy.");

  // Confirmed again, answered yes: the run ends as a loss, once.
  dialog()->ok_button()->pressed.emit();
  // The count reaches 2 because the failed answer cleared the pending flag and so allowed another
  // send.
  EXPECT_EQ(online->calls("abandon_party_expedition").size(), 2u);
  online->party_action_completed.emit("abandon", "", true);
  EXPECT_EQ(main->game_state, GameState::Result);
  EXPECT_FALSE(main->game_leave_pending);
  online->party_action_completed.emit("abandon", "", true);  // a duplicate answer changes nothing
  EXPECT_EQ(main->game_state, GameState::Result);
}

TEST_F(PartyRun, ARefusedAbandonIsOfferedAgainAtOnce) {
  start();
  // Here the client turns the request down in the call itself, so the test emits no answer that
  // could clear the flag. The controller has to undo the pending state and reopen the dialog
  // before the button's emit returns.
  online->abandon_result = false;
  main->_request_leave_game_confirmation();
  dialog()->ok_button()->pressed.emit();
  EXPECT_FALSE(main->game_leave_pending);
  EXPECT_EQ(main->game_state, GameState::Playing);
  ASSERT_TRUE(main->build_menu().dialog_open());
  EXPECT_EQ(dialog()->body_label()->text().rfind(RunBuildMenu::RETRY_PREFIX, 0), 0u);
}
