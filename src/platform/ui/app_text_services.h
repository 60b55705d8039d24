#pragma once
// The window's clipboard and text input (with the IME's candidate window) as
// the interface root uses them.
#include "platform/render/app.h"
#include "platform/ui/ui_event.h"

namespace vg {

class AppTextServices final : public Clipboard, public TextInputHost {
 public:
  explicit AppTextServices(App& app) : app_(app) {}
  std::string get_text() override { return app_.clipboard_text(); }
  void set_text(const std::string& text) override { app_.set_clipboard_text(text); }
  void start_text_input(Rect2 caret) override {
    app_.set_text_input_rect(caret);
    app_.set_text_input(true);
  }
  void set_text_input_rect(Rect2 caret) override { app_.set_text_input_rect(caret); }
  void stop_text_input() override { app_.set_text_input(false); }

 private:
  App& app_;
};

}  // namespace vg
