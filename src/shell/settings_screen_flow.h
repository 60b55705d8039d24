#pragma once
// The run controller's settings operations: building the overlay, opening
// and closing it with the pause and focus rules, and keeping its check box in
// step with the performance setting.
#include <functional>
#include <memory>

#include "platform/core/signal.h"
#include "platform/ui/control.h"

namespace vg {

class RunController;
class SettingsScreen;

class SettingsScreenFlow {
 public:
  explicit SettingsScreenFlow(RunController& controller);

  // `account_widget`: the account panel, when this build has one.
  SettingsScreen* build(std::unique_ptr<Control> account_widget = nullptr);
  void open();
  void open_account();
  // The closing steps; nothing happens while the overlay is hidden.
  void close();
  bool is_open() const;
  void on_performance_setting_changed(bool enabled);

  SettingsScreen* screen = nullptr;
  // The account panel's rebuild at every opening, and its username focus.
  std::function<void()> account_refresh;
  std::function<void()> account_focus;
  bool settings_was_gameplay = false;

 private:
  void on_leave_pressed();

  RunController& rc_;
  ControlRef return_focus_;
  ConnectionSet connections_;
};

}  // namespace vg
