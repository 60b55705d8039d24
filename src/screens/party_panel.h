#pragma once
// The persistent party's badge and dialog, drawn over the menu screens. A
// pure view: it shows the party and the invitations the online client
// reports, and raises notifications that the run controller turns into
// party requests. The badge shows in the menu while there is a party or an
// invitation; the dialog opens from it, from the camp's play and co-op
// entries, or by itself once per new first invitation in camp.
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_root.h"

namespace vg {

class Button;
class Label;
class VBox;
class ScrollArea;
class PanelBox;

// The dim backdrop behind the dialog: it swallows the pointer, and any press
// on it closes the dialog.
class PartyShade final : public ColorRect {
 public:
  PartyShade() : ColorRect(Color(0.02f, 0.08f, 0.11f, 0.78f)) { set_pointer_filter(PointerFilter::Stop); }
  bool gui_input(const UiEvent& e) override {
    if (e.type == UiEvent::Type::PointerDown || e.type == UiEvent::Type::TouchDown) pressed.emit();
    return true;
  }
  Signal<> pressed;
};

class VornPersistentPartyPanel : public UiLayer {
 public:
  static constexpr int DEPTH = 450;
  static constexpr const char* BADGE_TOOLTIP = "Open your party, invitations and next expedition";
  static constexpr const char* CARD_TOOLTIP = "Party membership remains until someone chooses Leave Party.";

  // The member's line of state; the first condition that applies wins.
  static std::string member_state_text(const Record& member);
  // The status line of a party view.
  static std::string status_text(bool leader, bool can_start, bool all_ready, std::size_t members);

  explicit VornPersistentPartyPanel(bool portrait);

  void configure(std::vector<std::string> chapter_labels, int unlocked_chapter);
  // `unlocked` is the profile's unlocked chapter now.
  void set_selected_chapter(int chapter, int unlocked);
  void set_menu_available(bool available);
  void set_party_state(const Record& party, const Record& invitations, const std::string& local_account_id);
  void open_panel();
  bool dismiss();
  void show_feedback(const std::string& message, bool success);

  bool dialog_open() const { return open_; }
  int selected_chapter() const { return selected_chapter_; }

  Signal<std::string, bool> invitation_answered;  // invite id, accept
  Signal<int> start_requested;                    // chapter
  Signal<> chapter_change_requested;
  Signal<> leave_requested;

  Button* badge = nullptr;
  PartyShade* shade = nullptr;
  PanelBox* panel = nullptr;
  Label* title_label = nullptr;
  Label* status_label = nullptr;
  VBox* invite_box = nullptr;
  VBox* roster_box = nullptr;
  Label* chapter_caption = nullptr;
  Label* chapter_label = nullptr;
  Button* close_button = nullptr;
  Button* change_chapter_button = nullptr;
  Button* start_button = nullptr;
  Button* leave_button = nullptr;

 private:
  void _refresh();
  void _request_open();

  Record party_ = Record::object();
  Record incoming_ = Record::array();
  std::string local_account_id_;
  std::vector<std::string> chapters_;
  int selected_chapter_ = 0;
  int unlocked_chapter_ = 0;
  bool open_ = false;
  bool menu_available_ = true;
  std::string last_invite_key_;
  std::string seen_invite_key_;
  std::string state_fingerprint_;
  bool portrait_ = false;
  ScrollArea* scroll_ = nullptr;
  ConnectionSet connections_;
  ConnectionSet row_connections_;
};

}  // namespace vg
