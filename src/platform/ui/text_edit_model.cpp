/*
 * Edits a line of text held as code points, with a caret and an anchor that span the selection
 * when they differ. Edits first check that there is something to do, then call remember to store
 * the old state, and only then change the text. Undo and redo swap states between two stacks.
 * Positions are code point indexes from 0 to the text length.
 */
#include "platform/ui/text_edit_model.h"

#include <algorithm>

#include "platform/ui/utf8.h"

namespace vg {

namespace {
constexpr std::size_t kUndoDepth = 64;

// Above ASCII, everything but the ideographic space and the no-break space counts as a word
// character, so punctuation of other scripts joins words.
bool is_word_char(char32_t c) {
  if (c >= 0x80) return c != 0x3000 && c != 0x00A0;  // letters of other scripts
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }
}  // namespace

void TextEditModel::set_text(std::string_view utf8) {
  text_.clear();
  for (char32_t c : utf8_decode(utf8)) {
    // Skipped before the limit check, so control characters use up no room.
    if (is_control(c)) continue;
    if (max_length_ != 0 && text_.size() >= max_length_) break;
    text_.push_back(c);
  }
  caret_ = anchor_ = text_.size();
  undo_.clear();
  redo_.clear();
}

std::string TextEditModel::text() const { return utf8_encode(text_); }

void TextEditModel::set_max_length(std::size_t code_points) {
  max_length_ = code_points;
  if (max_length_ != 0 && text_.size() > max_length_) {
    text_.resize(max_length_);
    // Both ends must stay inside the shortened text, because later erases and inserts index with
    // them.
    caret_ = std::min(caret_, text_.size());
    anchor_ = std::min(anchor_, text_.size());
  }
}

void TextEditModel::set_caret(std::size_t pos, bool extend_selection) {
  caret_ = std::min(pos, text_.size());
  if (!extend_selection) anchor_ = caret_;
}

std::string TextEditModel::selected_text() const {
  return utf8_encode(std::u32string_view(text_).substr(selection_begin(), selection_end() - selection_begin()));
}

void TextEditModel::select_all() {
  anchor_ = 0;
  caret_ = text_.size();
}

// from may lie after to; the caret lands on to, and selection_begin and selection_end sort the
// pair.
void TextEditModel::select(std::size_t from, std::size_t to) {
  anchor_ = std::min(from, text_.size());
  caret_ = std::min(to, text_.size());
}

// Must run before the text changes. A new edit makes the redo states stale, so they are dropped,
// and the oldest undo state goes once there are more than 64.
void TextEditModel::remember() {
  undo_.push_back(Snapshot{text_, caret_, anchor_});
  if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
  redo_.clear();
}

void TextEditModel::erase_range(std::size_t from, std::size_t to) {
  text_.erase(from, to - from);
  caret_ = anchor_ = from;
}

bool TextEditModel::insert(std::string_view utf8) {
  std::u32string add;
  for (char32_t c : utf8_decode(utf8)) {
    if (!is_control(c)) add.push_back(c);
  }
  // The limit applies to what remains after the selection is replaced: with limit 10, length 9 and
  // 3 selected, 6 are kept and 4 more fit.
  const std::size_t kept = text_.size() - (selection_end() - selection_begin());
  if (max_length_ != 0) {
    const std::size_t room = max_length_ > kept ? max_length_ - kept : 0;
    if (add.size() > room) add.resize(room);
  }
  if (add.empty() && !has_selection()) return false;
  // One snapshot covers both the erase and the insert, so a single undo brings back the replaced
  // selection.
  remember();
  if (has_selection()) erase_range(selection_begin(), selection_end());
  text_.insert(caret_, add);
  caret_ += add.size();
  anchor_ = caret_;
  return true;
}

bool TextEditModel::delete_selection() {
  if (!has_selection()) return false;
  remember();
  erase_range(selection_begin(), selection_end());
  return true;
}

bool TextEditModel::backspace(bool word) {
  if (has_selection()) return delete_selection();
  // Returning before remember keeps a key press with no effect from adding an undo step or
  // clearing redo.
  if (caret_ == 0) return false;
  const std::size_t from = word ? word_start_before(caret_) : caret_ - 1;
  remember();
  erase_range(from, caret_);
  return true;
}

bool TextEditModel::delete_forward(bool word) {
  if (has_selection()) return delete_selection();
  if (caret_ >= text_.size()) return false;
  const std::size_t to = word ? word_end_after(caret_) : caret_ + 1;
  remember();
  erase_range(caret_, to);
  return true;
}

// Skips separators, then the word before them: in "foo bar  " position 9 drops to 7, then to 4.
std::size_t TextEditModel::word_start_before(std::size_t pos) const {
  pos = std::min(pos, text_.size());
  while (pos > 0 && !is_word_char(text_[pos - 1])) --pos;
  while (pos > 0 && is_word_char(text_[pos - 1])) --pos;
  return pos;
}

std::size_t TextEditModel::word_end_after(std::size_t pos) const {
  pos = std::min(pos, text_.size());
  while (pos < text_.size() && !is_word_char(text_[pos])) ++pos;
  while (pos < text_.size() && is_word_char(text_[pos])) ++pos;
  return pos;
}

void TextEditModel::move_left(bool extend, bool word) {
  // A plain move with a selection only collapses it to that side, without a further step.
  if (!extend && has_selection() && !word) {
    set_caret(selection_begin());
    return;
  }
  const std::size_t to = word ? word_start_before(caret_) : (caret_ > 0 ? caret_ - 1 : 0);
  set_caret(to, extend);
}

void TextEditModel::move_right(bool extend, bool word) {
  if (!extend && has_selection() && !word) {
    set_caret(selection_end());
    return;
  }
  const std::size_t to = word ? word_end_after(caret_) : std::min(caret_ + 1, text_.size());
  set_caret(to, extend);
}

// Saves the current state itself, since remember would clear the redo stack that undo has to fill.
bool TextEditModel::step_history(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
  if (from.empty()) return false;
  to.push_back(Snapshot{text_, caret_, anchor_});
  // A copy, because pop_back destroys the element.
  const Snapshot s = from.back();
  from.pop_back();
  text_ = s.text;
  caret_ = s.caret;
  anchor_ = s.anchor;
  return true;
}

bool TextEditModel::undo() { return step_history(undo_, redo_); }

bool TextEditModel::redo() { return step_history(redo_, undo_); }

}  // namespace vg
