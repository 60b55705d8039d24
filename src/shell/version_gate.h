#pragma once
// The version gate: a full-screen card that tells the player what the live
// service thinks of this client (checking, offline, update available, update
// required). Every state keeps a way back to solo play.
#include <functional>
#include <string>
#include <string_view>

#include "online/vorn_client_version_policy.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/ui_root.h"

namespace vg {

class Button;
class Label;
class PanelBox;

class VersionGate : public UiLayer {
 public:
  static constexpr int DEPTH = 500;

  explicit VersionGate(bool portrait);

  // Applies a status record: texts, which buttons show, and (for update
  // statuses) whether the gate shows, which only happens when `safe` is true.
  void apply_status(const Record& status, const std::string& client_version, bool safe);
  // The status word of a version status, as the gate reads it (unknown words are Offline).
  using Word = VersionWord;
  static Word word_of(const Record& status) { return version_word_of(status); }
  // Shows the gate and traps focus in it; `return_focus` gets focus back on close.
  void open(Control* return_focus);
  // Hides the gate; focus goes back to the remembered control when it still
  // shows, else to `fallback_focus`, never to a hidden button.
  void close();
  bool is_open() const { return visible(); }

  // The remembered update link, and whether a link may be opened at all: an
  // absolute https address without blanks or control characters.
  const std::string& update_link() const { return update_link_; }
  static bool safe_update_link(std::string_view url);

  // Where focus goes when the gate hides and the remembered control is gone.
  std::function<Control*()> fallback_focus;

  Signal<> update_pressed;
  Signal<> retry_pressed;
  Signal<> continue_pressed;

  PanelBox* card = nullptr;
  Label* kicker = nullptr;
  Label* title = nullptr;
  Label* message = nullptr;
  Button* update_button = nullptr;
  Button* retry_button = nullptr;
  Button* continue_button = nullptr;

 private:
  void hide_and_return_focus();
  // Focus left on a control that no longer shows moves to the first live one.
  void keep_focus_live();

  std::string update_link_;
  ControlRef return_focus_;
  ConnectionSet connections_;
};

}  // namespace vg
