#pragma once
// Single-line text editing state: code points, caret, selection, length limit
// and a small undo history. Knows nothing about drawing or input devices.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vg {

class TextEditModel {
 public:
  // Text is stored as code points, so the caret can never split a character.
  void set_text(std::string_view utf8);  // clears history, caret to end
  std::string text() const;
  const std::u32string& code_points() const { return text_; }
  std::size_t length() const { return text_.size(); }

  // 0 = unlimited. Shrinking the limit cuts the text.
  void set_max_length(std::size_t code_points);
  std::size_t max_length() const { return max_length_; }

  std::size_t caret() const { return caret_; }
  void set_caret(std::size_t pos, bool extend_selection = false);
  bool has_selection() const { return anchor_ != caret_; }
  std::size_t selection_begin() const { return anchor_ < caret_ ? anchor_ : caret_; }
  std::size_t selection_end() const { return anchor_ < caret_ ? caret_ : anchor_; }
  std::string selected_text() const;
  void select_all();
  void deselect() { anchor_ = caret_; }
  void select(std::size_t from, std::size_t to);

  // Editing. Each returns true when the text changed. Insertion replaces the
  // selection, drops control characters and keeps only what fits the limit.
  bool insert(std::string_view utf8);
  bool backspace(bool word = false);
  bool delete_forward(bool word = false);
  bool delete_selection();

  void move_left(bool extend, bool word = false);
  void move_right(bool extend, bool word = false);
  void move_home(bool extend) { set_caret(0, extend); }
  void move_end(bool extend) { set_caret(text_.size(), extend); }

  bool undo();
  bool redo();

  std::size_t word_start_before(std::size_t pos) const;
  std::size_t word_end_after(std::size_t pos) const;

 private:
  struct Snapshot {
    std::u32string text;
    std::size_t caret = 0;
    std::size_t anchor = 0;
  };
  void remember();
  void erase_range(std::size_t from, std::size_t to);

  std::u32string text_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  std::size_t max_length_ = 0;
  // Restores the newest snapshot of `from`, keeping the current state in `to`.
  bool step_history(std::vector<Snapshot>& from, std::vector<Snapshot>& to);
  std::vector<Snapshot> undo_;
  std::vector<Snapshot> redo_;
};

}  // namespace vg
