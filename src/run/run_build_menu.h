#pragma once
// The build menu ("CURRENT BUILDS") and the leave-game flow of a run: the
// menu's hero cards with their abilities, RESUME and LEAVE GAME, the
// confirmation whose words depend on the situation, and leaving, either by
// asking the service to abandon the party's expedition or by ending the run
// as a loss. The run controller owns one and forwards its named operations.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/core/signal.h"

namespace vg {

class Control;
class Dialog;
class RunController;
class VornHero;

class RunBuildMenu {
 public:
  static constexpr const char* TITLE = "CURRENT BUILDS";
  static constexpr const char* ONLINE_HINT = "ONLINE MATCH CONTINUES WHILE THIS MENU IS OPEN";
  static constexpr const char* OFFLINE_HINT = "EXPEDITION PAUSED";
  static constexpr const char* LEAVE_TOOLTIP = "End this expedition and review saved and lost rewards.";
  static constexpr const char* DIALOG_TITLE = "Leave game?";
  static constexpr const char* TEXT_PARTY =
      "Leaving ends the current co-op expedition for both players. Saved rewards remain saved. Your party stays together.";
  static constexpr const char* TEXT_SHARED =
      "Leaving ends the current co-op expedition for both players. Saved rewards remain saved.";
  static constexpr const char* TEXT_SOLO = "Leave this expedition and review your saved and lost rewards?";
  static constexpr const char* RETRY_PREFIX = "Could not leave the expedition. Please try again. ";
  static constexpr const char* EMPTY_SLOT = "EMPTY SLOT\nNew growth appears at level-up.";

  explicit RunBuildMenu(RunController& run);
  ~RunBuildMenu();

  // Builds the leave dialog into the controller's `party_abandon_dialog` layer.
  void build_dialog();

  void open();
  void close();
  // The run's options action (key O, pad Back): settings over the run, from
  // play, the loot phase or the open build menu.
  void open_options();

  bool active_party_match_needs_exit() const;
  bool has_active_game_to_leave() const;
  // The words the confirmation would show now.
  std::string confirmation_text() const;
  void request_leave_confirmation();
  void confirm_leave();
  // The service's answer to an abandon request.
  void on_abandon_answer(const std::string& message, bool success);

  Dialog* dialog() const { return dialog_; }
  bool dialog_open() const;
  // Cancels the open dialog (the back action).
  bool dismiss_dialog();

  // One card of the menu and one inventory column of a card.
  std::unique_ptr<Control> make_build_card(const VornHero& hero) const;
  std::unique_ptr<Control> build_inventory_text(const std::string& heading, const std::vector<std::string>& ids,
                                                const VornHero& hero) const;

 private:
  void show_dialog(const std::string& text);
  bool shared_game() const;

  RunController& run_;
  Dialog* dialog_ = nullptr;
  ConnectionSet connections_;
};

}  // namespace vg
