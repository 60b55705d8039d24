#pragma once
// One line of editable UTF-8 text: caret, selection, a limit in characters,
// placeholder, secret mode (shown masked, never copied out), clipboard and
// IME composition. The clipboard and text input come from the UiRoot.
#include <cstddef>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/text_edit_model.h"

namespace vg {

class TextEntry : public Control {
 public:
  TextEntry();
  std::string theme_kind() const override { return "TextEntry"; }

  // Emits `text_changed` when the text changes; the silent form never does.
  void set_text(std::string_view t);
  void set_text_no_signal(std::string_view t) { model_.set_text(t); }
  std::string text() const { return model_.text(); }
  void set_placeholder(std::string p) { placeholder_ = std::move(p); }
  const std::string& placeholder() const { return placeholder_; }
  void set_secret(bool s) { secret_ = s; }
  bool secret() const { return secret_; }
  void set_secret_char(std::string c) { secret_char_ = c.empty() ? std::string("*") : std::move(c); }
  // Limit in characters (code points); 0 = none. A shorter limit cuts the text.
  void set_max_length(std::size_t n) { model_.set_max_length(n); }
  std::size_t max_length() const { return model_.max_length(); }
  void set_editable(bool e) {
    editable_ = e;
    queue_layout();
  }
  bool editable() const { return editable_; }
  const TextEditModel& model() const { return model_; }
  void select_all() { model_.select_all(); }
  void set_caret(std::size_t pos) { model_.set_caret(pos); }

  // What is drawn: the text, or one mask character per character in secret mode.
  std::string display_text() const;
  const std::string& composition() const { return composition_; }
  // Caret position for a point (screen coordinates).
  std::size_t index_at(float x) const;

  Vec2 content_minimum_size() const override;
  bool gui_input(const UiEvent& e) override;
  void draw_control(Canvas& canvas) override;
  bool wants_text_input() const override { return editable_; }
  Rect2 text_input_rect() const override;
  void on_focus_changed(bool focused) override;

  Signal<std::string> text_changed;
  Signal<std::string> text_submitted;

 protected:
  // Which typed characters are taken; number fields narrow it.
  virtual bool accept_char(char32_t) const { return true; }
  virtual void on_submit() { text_submitted.emit(text()); }
  bool insert_text(std::string_view utf8);
  Rect2 text_area() const;
  TextEditModel model_;

 private:
  float prefix_width(std::size_t chars) const;
  void keep_caret_visible();
  void edited();

  std::string placeholder_;
  bool secret_ = false;
  std::string secret_char_ = "\xE2\x80\xA2";  // •
  bool editable_ = true;
  std::string composition_;
  int composition_cursor_ = 0;
  bool selecting_ = false;
  float scroll_x_ = 0;
  double last_edit_time_ = 0;
};

}  // namespace vg
