#pragma once
// A small modal card for a screen that is not in this build yet: what it
// will hold and a way back to where the player was.
#include <string>

#include "platform/ui/ui_root.h"

namespace vg {

class Button;
class Label;

class PlaceholderPanel : public UiLayer {
 public:
  static constexpr int DEPTH = 210;
  PlaceholderPanel();

  void open(const std::string& title, const std::string& body, Control* source);
  void close();
  bool is_open() const { return visible(); }

  Label* title_label = nullptr;
  Label* body_label = nullptr;
  Button* back_button = nullptr;

 private:
  ControlRef source_;
  ConnectionSet connections_;
};

}  // namespace vg
