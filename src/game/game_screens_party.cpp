// The persistent party's badge and dialog, wired between the online client,
// the camp and the run: the dialog's notifications become party requests,
// the client's party state and action outcomes reach the dialog, and the
// camp's play and co-op buttons say what pressing them does now.
#include <algorithm>

#include "game/game_screens.h"
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/ui/button.h"
#include "run/expedition_chapters.h"
#include "run/run_controller.h"
#include "screens/party_panel.h"
#include "screens/social_hub.h"
#include "shell/camp_screen.h"

namespace vg {

namespace {

// A missing profile counts as 0. The clamp runs in 64 bits before the cast, so a stored
// 5,000,000,000 becomes 1000 instead of being cut down to an unrelated int.
int unlocked_chapter(RunController& run) {
  const ProfileStore* profile = run.services().profile.get();
  return static_cast<int>(std::clamp<std::int64_t>(profile ? profile->unlocked_dungeon() : 0, 0, 1'000));
}

}  // namespace

// Until this has run, the panel pointer is null and the party handlers below return early or skip
// the panel.
void GameScreens::build_persistent_party_panel(UiLayer& layer) {
  persistent_party_panel = layer.add_named<VornPersistentPartyPanel>("PersistentPartyView", run_.portrait_phone_layout);
  std::vector<std::string> labels;
  // Labels are added in row order, so a label's position is the chapter index that start_requested
  // is checked against.
  for (const Record& row : ExpeditionChapters::rows())
    labels.push_back("Chapter " + CampScreen::chapter_label(row) + " \u2022 " + string_or(row, "name", ""));
  persistent_party_panel->configure(labels, unlocked_chapter(run_));
  persistent_party_panel->set_selected_chapter(run_.selected_dungeon, unlocked_chapter(run_));
  VornPersistentPartyPanel& panel = *persistent_party_panel;
  // The handlers look up the online client on each signal instead of capturing it, so a press
  // without a client does nothing.
  party_connections_ += panel.invitation_answered.connect([this](std::string id, bool accept) {
    if (OnlineClient* online = run_.services().online.get()) online->respond_party_invite(id, accept);
  });
  party_connections_ += panel.start_requested.connect([this](int chapter) {
    OnlineClient* online = run_.services().online.get();
    // With five rows, chapters 0 to 4 pass; -1 or 5 is dropped before any feedback or request.
    if (!online || chapter < 0 || chapter >= static_cast<int>(ExpeditionChapters::rows().size())) return;
    // Shown before the request goes out, because on_party_action_completed writes to the same
    // feedback and its outcome must be the later text.
    persistent_party_panel->show_feedback("Starting the party expedition\u2026", true);
    online->start_party_match(chapter);
  });
  party_connections_ += panel.chapter_change_requested.connect([this] {
    persistent_party_panel->dismiss();
    run_.show_menu();
  });
  party_connections_ += panel.leave_requested.connect([this] {
    OnlineClient* online = run_.services().online.get();
    if (!online) return;
    online->leave_party();
    // The match id is read after the party request; the lobby is left as well only if an id is
    // still held then.
    if (!online->current_match_id().empty()) online->leave_lobby();
  });
  // Gives the panel an empty party, no invitations and no local account until the first
  // on_party_state_changed.
  panel.set_party_state(Record::object(), Record::array(), "");
}

// The layer shows while the panel has something on show: its badge.
void GameScreens::_sync_party_layer() {
  // Two members share this name: the run's is the layer, this class's is the panel inside it. Call
  // this after any change that may show or hide the badge.
  if (UiLayer* layer = run_.persistent_party_panel; layer && persistent_party_panel)
    layer->set_visible(persistent_party_panel->badge->visible());
}

void GameScreens::on_party_state_changed(const Record& party, const Record& invitations) {
  if (!persistent_party_panel) return;
  const OnlineClient* online = run_.services().online.get();
  const Record account = online ? online->account_metadata() : Record::object();
  // "account_id" wins and "id" is the fallback; with no client or neither field, the panel gets an
  // empty id.
  std::string local = string_or(account, "account_id", "");
  if (local.empty()) local = string_or(account, "id", "");
  persistent_party_panel->set_party_state(party, invitations, local);
  _sync_party_layer();
  _refresh_camp_party_labels();
}

void GameScreens::_refresh_camp_party_labels() {
  if (!camp_screen || !camp_screen->play_button || !camp_screen->coop_button) return;
  const OnlineClient* online = run_.services().online.get();
  const bool in_party = online && !online->current_party.empty();
  Button& play = *camp_screen->play_button;
  // Tested before party membership, so a member with a match to exit sees "Leave game" beside
  // "Your party". Outside the menu state the party text applies instead.
  if (run_._active_party_match_needs_exit() && run_.game_state == GameState::Menu) {
    play.set_text("Leave game");
    play.set_tooltip_text("End the previous expedition and stay with your party.");
  } else if (in_party) {
    play.set_text("Party expedition");
    play.set_tooltip_text("Open your party. The leader can start when everyone is ready.");
  } else {
    play.set_text("Play expedition");
    play.set_tooltip_text("Start a solo expedition.");
  }
  camp_screen->coop_button->set_text(in_party ? "Your party" : "Play co-op");
}

void GameScreens::on_party_action_completed(const std::string& action, const std::string& message, bool success) {
  // The Friends screen sent the invitation: its status line tells how it went.
  if (action == "invite" && social_hub && social_hub->visible()) social_hub->show_party_feedback(message, success);
  if (!persistent_party_panel) return;
  persistent_party_panel->show_feedback(message, success);
  // A successful abandon from camp turns "Leave game" back.
  if (action == "abandon" && success) _refresh_camp_party_labels();
}

void GameScreens::set_party_menu_available(bool available) {
  if (!persistent_party_panel) return;
  persistent_party_panel->set_menu_available(available);
  _sync_party_layer();
  // The camp's chapter, kept in step without rebuilding an open dialog every frame.
  const int unlocked = unlocked_chapter(run_);
  // Compares the chapter as limited by progress: selected 7 with 3 unlocked gives 3.
  const int wanted = std::clamp(run_.selected_dungeon, 0, std::max(0, unlocked));
  // last_unlocked_chapter_ starts at -1 and unlocked is never below 0, so the first call always
  // updates the panel.
  if (wanted != persistent_party_panel->selected_chapter() || unlocked != last_unlocked_chapter_) {
    last_unlocked_chapter_ = unlocked;
    persistent_party_panel->set_selected_chapter(run_.selected_dungeon, unlocked);
  }
}

// False means nothing was opened: no panel, no client or no current party.
bool GameScreens::open_party_panel() {
  const OnlineClient* online = run_.services().online.get();
  if (!persistent_party_panel || !online || online->current_party.empty()) return false;
  persistent_party_panel->open_panel();
  _sync_party_layer();
  return true;
}

bool GameScreens::dismiss_party_panel() { return persistent_party_panel && persistent_party_panel->dismiss(); }

}  // namespace vg
