/*
 * Keeps the party state last handed in and redraws a badge and a modal dialog from it. The
 * constructor builds the fixed controls once; the setters then store what they are given and call
 * _refresh, which derives visibility, texts and rows from the stored fields. An open request is
 * only the flag open_, so the dialog appears when that flag meets an available menu and a party or
 * invitation to show. Button presses leave as signals and change no party data here; the result
 * comes back through set_party_state. Configure the chapter labels before selecting a chapter,
 * because the selection is clamped to them.
 */
#include "screens/party_panel.h"

#include <algorithm>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "presentation/menu_theme.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/run_palette.h"

namespace vg {

namespace {

using P = RunPalette;

// Portrait text is enlarged once, to at least 24.
int text_size(bool portrait, int size) {
  // Integer arithmetic rounds 118 % up: 30 gives (3540 + 99) / 100 = 36, while 18 gives 22 and is
  // lifted to 24. Landscape sizes pass unchanged.
  if (!portrait) return size;
  const int grown = static_cast<int>((size * 118 + 99) / 100);
  return std::max(grown, 24);
}

// The first non-empty of "name" and "username" wins, so an empty name falls through to the
// username, and a member with neither still gets a readable card.
std::string member_name(const Record& member) {
  for (const char* key : {"name", "username"}) {
    const std::string value = string_or(member, key, "");
    if (!value.empty()) return value;
  }
  return "Wanderer";
}

}  // namespace

// A missing "connected" counts as disconnected and hides everything else. Readiness beats the
// state: a connected, ready member whose state is "result" reads "Ready". An unknown or missing
// state reads "Connecting".
std::string VornPersistentPartyPanel::member_state_text(const Record& member) {
  if (!bool_or(member, "connected", false)) return "Disconnected \u2022 reconnecting";
  if (bool_or(member, "ready", false)) return "Ready";
  const std::string state = string_or(member, "state", "");
  if (state == "playing") return "In expedition";
  if (state == "looting") return "Collecting rewards";
  if (state == "saving") return "Saving result";
  if (state == "result") return "Viewing result";
  return "Connecting";
}

// The member count matters only to a leader who cannot start: with 1 member the line asks for an
// invitation, with 3 it waits for them. For the others only all_ready decides, and can_start is
// not looked at.
std::string VornPersistentPartyPanel::status_text(bool leader, bool can_start, bool all_ready, std::size_t members) {
  if (leader) {
    if (can_start) return "Everyone is ready. Choose a chapter.";
    return members < 2 ? "Invite a friend to begin." : "Waiting for all members to return and connect.";
  }
  return all_ready ? "Waiting for the leader to choose the next chapter." : "Waiting for the party to return and connect.";
}

VornPersistentPartyPanel::VornPersistentPartyPanel(bool portrait) : portrait_(portrait) {
  set_name("PersistentPartyPanel");
  // The panel keeps handling input while the rest of the tree is paused.
  set_pause_mode(PauseMode::Always);
  set_anchors_preset(AnchorPreset::FullRect);
  // The layer spans the whole screen, so it must not take the pointer itself, or the menu beneath
  // would be unreachable even with the dialog closed.
  set_pointer_filter(PointerFilter::Ignore);

  // The shade swallows the pointer behind the dialog; a press on it closes.
  shade = add_named<PartyShade>("PersistentPartyShade");
  shade->set_anchors_preset(AnchorPreset::FullRect);
  connections_ += shade->pressed.connect([this] { dismiss(); });

  auto* center = add_named<CenterBox>("PersistentPartyCenter");
  center->set_anchors_preset(AnchorPreset::FullRect);
  // The centering box covers the shade completely; ignoring the pointer lets a press beside the
  // dialog reach the shade and close it.
  center->set_pointer_filter(PointerFilter::Ignore);
  panel = center->add_named<PanelBox>("PersistentPartyDialog");
  panel->set_style(MenuUiKit::_panel_style(MenuTheme::CARD, P::MINT, 22));
  const float width = portrait_ ? 640 : 620;
  panel->set_custom_minimum_size(Vec2(width, portrait_ ? 820 : 600));
  auto* column = panel->add_named<VBox>("PartyDialogColumn");
  column->set_separation(12);

  auto* head = column->add_named<HBox>("PartyDialogHead");
  head->set_separation(12);
  title_label = head->add_named<Label>("PartyTitle", "Your party");
  title_label->set_font_size(text_size(portrait_, 30));
  title_label->set_color(MenuTheme::GOLD);
  title_label->set_h_size_flags(kSizeExpandFill);
  close_button = static_cast<Button*>(head->add_child(MenuUiKit::_make_button("\u2715")));
  close_button->set_name("PartyCloseButton");
  close_button->set_custom_minimum_size(portrait_ ? Vec2(64, 64) : Vec2(54, 54));
  close_button->set_tooltip_text("Close party panel");
  connections_ += close_button->pressed.connect([this] { dismiss(); });

  status_label = column->add_named<Label>("PartyStatus", "");
  status_label->set_font_size(text_size(portrait_, 18));
  status_label->set_autowrap(true);
  // Wrapping needs a width to wrap at: 620 - 48 = 572 in landscape, 640 - 48 = 592 in portrait,
  // the same as the scroll area below.
  status_label->set_custom_minimum_size(Vec2(width - 48, 0));
  status_label->set_color(P::MUTED);

  scroll_ = column->add_named<ScrollArea>("PartyScroll");
  scroll_->set_v_size_flags(kSizeExpandFill);
  scroll_->set_follow_focus(true);
  scroll_->set_custom_minimum_size(Vec2(width - 48, portrait_ ? 380 : 250));
  auto* inner = scroll_->add_named<VBox>("PartyScrollColumn");
  inner->set_separation(10);
  inner->set_h_size_flags(kSizeExpandFill);
  invite_box = inner->add_named<VBox>("PartyInvitations");
  invite_box->set_separation(8);
  roster_box = inner->add_named<VBox>("PartyMembers");
  roster_box->set_separation(8);
  chapter_caption = inner->add_named<Label>("PartyNextChapterCaption", "NEXT CHAPTER");
  chapter_caption->set_font_size(text_size(portrait_, 14));
  chapter_caption->set_color(P::MINT);
  chapter_label = inner->add_named<Label>("PartySelectedChapter", "");
  chapter_label->set_font_size(text_size(portrait_, 20));
  chapter_label->set_color(MenuTheme::CREAM);

  // Builds one of the action buttons under the scroll area, so they stay in place while the rows
  // scroll. A null tooltip is allowed: the start button gets its own from _refresh, since it
  // depends on can_start.
  auto make = [&](const char* name, const char* caption, bool accent, const char* tooltip) {
    auto* button = static_cast<Button*>(column->add_child(MenuUiKit::_make_button(caption, accent)));
    button->set_name(name);
    button->set_font_size(text_size(portrait_, 19));
    button->set_custom_minimum_size(Vec2(0, portrait_ ? 72 : 52));
    if (tooltip) button->set_tooltip_text(tooltip);
    return button;
  };
  change_chapter_button = make("PartyChooseChapterButton", "CHOOSE CHAPTER IN CAMP", false,
                               "Use the Camp chapter cards to choose an unlocked expedition.");
  connections_ += change_chapter_button->pressed.connect([this] { chapter_change_requested.emit(); });
  start_button = make("PartyStartButton", "START NEXT EXPEDITION", true, nullptr);
  // The chapter is read at the press, not when the handler is connected, so a later selection is
  // the one sent.
  connections_ += start_button->pressed.connect([this] { start_requested.emit(selected_chapter_); });
  leave_button = make("PartyLeaveButton", "LEAVE PARTY", false, "Leave this party. The others can continue together.");
  connections_ += leave_button->pressed.connect([this] { leave_requested.emit(); });

  // The badge, bottom right (higher in portrait, above the bottom navigation).
  badge = add_named<Button>("PersistentPartyBadge", "PARTY");
  badge->set_style_override("normal", MenuUiKit::_badge_style(MenuTheme::CARD, MenuTheme::GOLD));
  badge->set_font_size(text_size(portrait_, 18));
  badge->set_tooltip_text(BADGE_TOOLTIP);
  badge->set_anchors_preset(AnchorPreset::BottomRight);
  const Vec2 badge_size = portrait_ ? Vec2(250, 64) : Vec2(220, 50);
  const float bottom = portrait_ ? 150 : 110;
  // Offsets count from the bottom right corner, so they are negative. In landscape the badge spans
  // -244 to -24 across and -160 to -110 down; in portrait -274 to -24 and -214 to -150.
  badge->set_offsets(-badge_size.x - 24, -bottom - badge_size.y, -24, -bottom);
  connections_ += badge->pressed.connect([this] { open_panel(); });

  // The fingerprint starts empty, which no dumped array equals, so this first call gets past the
  // duplicate check and hides the badge and dialog.
  set_party_state(Record::object(), Record::array(), "");
  _refresh();
}

// The selection is left as it was, even if the new list is shorter; _refresh clamps only the index
// of the label it shows. Call set_selected_chapter afterwards to bring the selection itself into
// range.
void VornPersistentPartyPanel::configure(std::vector<std::string> chapter_labels, int unlocked_chapter) {
  chapters_ = std::move(chapter_labels);
  unlocked_chapter_ = unlocked_chapter;
  _refresh();
}

void VornPersistentPartyPanel::set_selected_chapter(int chapter, int unlocked) {
  unlocked_chapter_ = unlocked;
  // The upper bound is the lower of the last label and the unlocked chapter: with 5 labels and
  // unlocked 2, asking for 4 selects 2. With no labels the bound is 0. The outer max below keeps
  // the clamp's range valid when the unlocked value is negative.
  const int last = std::min(std::max(0, static_cast<int>(chapters_.size()) - 1), unlocked_chapter_);
  selected_chapter_ = std::clamp(chapter, 0, std::max(0, last));
  _refresh();
}

// Only sets the flag; the caller must run _refresh afterwards for the dialog to appear.
void VornPersistentPartyPanel::_request_open() { open_ = true; }

void VornPersistentPartyPanel::set_menu_available(bool available) {
  if (available == menu_available_) return;
  menu_available_ = available;
  // Catches up on an invitation that arrived while the menu was away: set_party_state recorded its
  // key as last but not as seen. Marking it seen here keeps the next return to the menu from
  // opening the dialog for it again.
  if (available && !incoming_.empty() && party_.empty() && last_invite_key_ != seen_invite_key_) {
    _request_open();
    seen_invite_key_ = last_invite_key_;
  }
  _refresh();
}

void VornPersistentPartyPanel::set_party_state(const Record& party, const Record& invitations,
                                               const std::string& local_account_id) {
  // Compares the whole input as text, so a repeated identical report neither rebuilds the rows nor
  // overwrites a feedback message. The account id is part of it because it decides who is shown
  // the leader's controls.
  const std::string fingerprint = dump_record(Record::array({party, invitations, local_account_id}));
  if (fingerprint == state_fingerprint_) return;
  state_fingerprint_ = fingerprint;
  // Anything but an object becomes an empty one, so party_.empty() alone can mean "no party"
  // everywhere else.
  party_ = party.is_object() ? party : Record::object();
  incoming_ = invitations.is_array() ? invitations : Record::array();
  local_account_id_ = local_account_id;
  std::string key;
  if (!incoming_.empty() && incoming_[0].is_object()) key = string_or(incoming_[0], "id", "");
  // Only a change of the first invitation's id opens the dialog; more invitations behind it do
  // not. An invitation without an id gives an empty key and never opens it here.
  if (!key.empty() && key != last_invite_key_ && party_.empty() && menu_available_) {
    _request_open();
    seen_invite_key_ = key;
  }
  // Must follow the comparison above. It is stored even when the dialog stayed closed, which is
  // what set_menu_available relies on.
  last_invite_key_ = key;
  // Drops a leftover open request, so the next party does not bring the dialog up unasked.
  if (party_.empty() && incoming_.empty()) open_ = false;
  _refresh();
}

// With nothing to show or the menu away, the request is kept and the dialog stays hidden, hence
// the visibility check before the focus moves.
void VornPersistentPartyPanel::open_panel() {
  _request_open();
  _refresh();
  if (panel->visible()) badge->grab_focus();
}

// Returns whether an open request was withdrawn, so a caller can tell a dismissal from a call that
// did nothing.
bool VornPersistentPartyPanel::dismiss() {
  if (!open_) return false;
  open_ = false;
  _refresh();
  return true;
}

// The message lasts until the next _refresh that draws the dialog, which writes the regular status
// over it. An empty message leaves the current line alone.
void VornPersistentPartyPanel::show_feedback(const std::string& message, bool success) {
  if (message.empty()) return;
  status_label->set_text(message);
  status_label->set_color(success ? P::MINT : P::CORAL);
}

void VornPersistentPartyPanel::_refresh() {
  // The badge is the last control the constructor builds, so a null badge means the others may not
  // exist yet either.
  if (!badge) return;
  const bool in_party = !party_.empty();
  // 1. The badge.
  const bool badge_shows = menu_available_ && (in_party || !incoming_.empty());
  badge->set_visible(badge_shows);
  const Record* members = get_array(party_, "members");
  const std::size_t member_count = members ? members->size() : 0;
  // Invitations take precedence over the party size: 2 invitations beside a party of 3 read
  // "INVITATION • 2".
  badge->set_text(!incoming_.empty() ? "INVITATION \u2022 " + std::to_string(incoming_.size())
                                     : "PARTY \u2022 " + std::to_string(member_count));
  // 2. The dialog.
  const bool dialog = open_ && badge_shows;
  shade->set_visible(dialog);
  panel->set_visible(dialog);
  if (!dialog) return;
  // 3. Rows are rebuilt; the old ones go at the end of the frame, since a
  // pressed row may be what asked for this refresh.
  row_connections_.clear();
  for (VBox* box : {invite_box, roster_box}) {
    for (std::size_t i = 0; i < box->child_count(); ++i) {
      // Old rows live on until the frame ends, so they give up their names to the new rows and are
      // hidden at once. Deferred freeing also keeps the child indices steady during this loop.
      box->child(i)->set_name("PartyRowGone");
      box->child(i)->set_visible(false);
      box->child(i)->queue_free();
    }
  }
  // Both widths stay 32 below the scroll area's minimum width (592 and 572).
  const float row_width = portrait_ ? 560 : 540;
  int index = 0;
  for (const Record& invite : incoming_) {
    if (!invite.is_object()) continue;
    const std::string id = string_or(invite, "id", "");
    std::string from = string_or(invite.value("from", Record::object()), "username", "");
    if (from.empty()) from = "wanderer";
    auto* row = invite_box->add_named<VBox>("PartyInvite_" + std::to_string(index++));
    row->set_separation(6);
    auto* line = row->add_named<Label>("PartyInviteText", "@" + from + " invited you to adventure together.");
    line->set_font_size(text_size(portrait_, 18));
    line->set_autowrap(true);
    line->set_custom_minimum_size(Vec2(row_width, 0));
    line->set_color(MenuTheme::CREAM);
    auto* buttons = row->add_named<HBox>("PartyInviteButtons");
    buttons->set_separation(10);
    for (const auto& [caption, accept] : {std::pair{"ACCEPT", true}, std::pair{"DECLINE", false}}) {
      auto* b = static_cast<Button*>(buttons->add_child(MenuUiKit::_make_button(caption, accept)));
      b->set_name(accept ? "PartyInviteAccept" : "PartyInviteDecline");
      b->set_font_size(text_size(portrait_, 18));
      b->set_custom_minimum_size(Vec2(200, portrait_ ? 64 : 48));
      // The id is copied, since incoming_ may be replaced before the press. The init-capture is
      // there because C++17 lambdas cannot capture a structured binding directly.
      row_connections_ += b->pressed.connect([this, id, accept = accept] { invitation_answered.emit(id, accept); });
    }
  }
  // 4. The invitation view.
  if (!in_party) {
    title_label->set_text("Party invitation");
    status_label->set_text("Accept to stay together across matches.");
    status_label->set_color(P::MUTED);
    for (Control* c : {static_cast<Control*>(chapter_caption), static_cast<Control*>(chapter_label),
                       static_cast<Control*>(change_chapter_button), static_cast<Control*>(start_button),
                       static_cast<Control*>(leave_button)})
      c->set_visible(false);
    return;
  }
  // 5-6. The party view.
  title_label->set_text("Your party");
  const std::string leader_id = string_or(party_, "leader_account_id", "");
  // Without the empty check, a missing leader id would match a local account id not yet known, and
  // the leader's controls would appear.
  const bool leader = !leader_id.empty() && leader_id == local_account_id_;
  // A party of one is never all ready, however ready that member is. From 2 up, a single member
  // who is disconnected or not ready turns it false for good in this pass.
  bool all_ready = member_count >= 2;
  index = 0;
  if (members) {
    for (const Record& member : *members) {
      if (!member.is_object()) continue;
      const bool is_leader = string_or(member, "account_id", "") == leader_id && !leader_id.empty();
      const bool good = bool_or(member, "connected", false) && bool_or(member, "ready", false);
      all_ready = all_ready && good;
      auto* card = roster_box->add_named<PanelBox>("PartyMember_" + std::to_string(index++));
      card->set_style(MenuUiKit::_panel_style(MenuTheme::CARD, is_leader ? MenuTheme::GOLD : Color(1, 1, 1, 0.16f), 14));
      card->set_tooltip_text(CARD_TOOLTIP);
      card->set_custom_minimum_size(Vec2(row_width, 0));
      auto* text = card->add_named<Label>("PartyMemberText", member_name(member) + (is_leader ? " \u2022 Leader" : "") +
                                                                 "\n" + member_state_text(member));
      text->set_font_size(text_size(portrait_, 19));
      text->set_color(good ? P::MINT : P::MUTED);
    }
  }
  // 7.
  chapter_label->set_text(chapters_.empty() ? "Choose a chapter in Camp"
                                            : chapters_[static_cast<std::size_t>(
                                                  std::clamp(selected_chapter_, 0, static_cast<int>(chapters_.size()) - 1))]);
  chapter_caption->set_visible(leader);
  chapter_label->set_visible(leader);
  change_chapter_button->set_visible(leader);
  // Shown explicitly because the invitation view hides it; unlike the chapter controls, it is for
  // every member.
  leave_button->set_visible(true);
  // 8-9.
  const bool can_start = bool_or(party_, "can_start", false);
  start_button->set_visible(leader);
  // The start button follows the party record's can_start, not the all_ready worked out above,
  // which only chooses the status line of those who do not lead.
  start_button->set_disabled(!can_start);
  start_button->set_tooltip_text(can_start ? "Start the selected chapter together."
                                           : "All party members must be connected and back from the previous match.");
  // 10.
  status_label->set_text(status_text(leader, can_start, all_ready, member_count));
  status_label->set_color(can_start ? P::MINT : P::MUTED);
}

}  // namespace vg
