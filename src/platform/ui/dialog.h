#pragma once
// A modal card in the middle of a dimmed screen: title, body, optional extra
// controls, and one or two buttons. While shown it keeps focus and pointer to
// itself; closing gives focus back to the control that opened it, if that still
// exists and is visible.
#include <string>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"

namespace vg {

class Dialog : public Control {
 public:
  explicit Dialog(std::string ok_text = "OK", std::string cancel_text = {});
  std::string theme_kind() const override { return "Dialog"; }
  bool is_window() const override { return true; }

  // Shows the dialog with these texts and gives focus to the confirm button.
  void popup(std::string title, std::string body, Control* source = nullptr);
  // Hides it; `confirmed` or `canceled` follows.
  void close(bool confirmed);
  bool is_open() const { return visible(); }
  // Pressing the dim area outside the card closes it (as cancel). On by default.
  void set_dismiss_on_outside(bool d) { dismiss_outside_ = d; }
  void set_card_width(float w) {
    card_width_ = w;
    queue_layout();
  }

  PanelBox* card() const { return card_; }
  VBox* body_box() const { return extra_; }  // extra controls go here, under the body text
  Label* title_label() const { return title_; }
  Label* body_label() const { return body_; }
  Button* ok_button() const { return ok_; }
  Button* cancel_button() const { return cancel_; }

  bool gui_input(const UiEvent& e) override;
  void layout_children() override;
  void draw_control(Canvas& canvas) override;

  Signal<> confirmed;
  Signal<> canceled;

 private:
  PanelBox* card_ = nullptr;
  Label* title_ = nullptr;
  Label* body_ = nullptr;
  VBox* extra_ = nullptr;
  Button* ok_ = nullptr;
  Button* cancel_ = nullptr;
  ControlRef source_;
  bool dismiss_outside_ = true;
  float card_width_ = 520;
  ConnectionSet connections_;
};

}  // namespace vg
