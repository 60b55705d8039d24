#pragma once
// The one modal help card of the interface: a title, a body and "Got it" on a
// card in the middle of a dimmed screen. Help buttons, locked chapters and
// empty equipment slots open it; every change of screen closes it.
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/ui_root.h"

namespace vg {

class Button;
class Label;

class MenuHelp : public UiLayer {
 public:
  static constexpr int DEPTH = 200;
  MenuHelp();

  // Replaces the texts and the source of an open card; "Got it" takes focus.
  void show_help(const std::string& title, const std::string& body, Control* source = nullptr);
  // Hides the card; focus goes back to the source when it still exists and shows.
  void close_help();
  bool is_open() const { return visible(); }

  Control* source_control() const { return source_control_.get(); }
  Label* title_label = nullptr;
  Label* body_label = nullptr;
  Button* close_button = nullptr;
  Button* dismiss_button = nullptr;

 private:
  ControlRef source_control_;
  ConnectionSet connections_;
};

}  // namespace vg
