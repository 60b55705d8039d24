/*
 * Checks text entry from the bottom up: UTF-8 conversion, the editing model without any interface,
 * then the text and number fields driven by simulated keys, typed text, clicks and the clipboard.
 * Carets and length limits count code points, not bytes, which is why many inputs mix one-byte and
 * longer characters. The field tests work on whichever control has focus, so a field must grab it
 * before keys or text are sent. Signal handlers record what the fields report, and the tests
 * compare those records to tell silent changes from announced ones.
 */
#include <gtest/gtest.h>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/number_field.h"
#include "platform/ui/text_edit_model.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/utf8.h"
#include "ui_fixture.h"

namespace vg {
namespace {

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(utf8_decode("a\xC3\xA9"), U"a\u00e9");
  EXPECT_EQ(utf8_decode("\xF0\x9F\x98\x80"), U"\U0001F600");
  // Malformed input is never dropped silently. The refused sequences below give one replacement
  // character per byte, two for the two-byte one and three for the three-byte one, rather than one
  // per sequence.
  EXPECT_EQ(utf8_decode("\xC3"), U"\uFFFD");          // cut short
  EXPECT_EQ(utf8_decode("\xC0\xAF"), U"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(utf8_decode("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // surrogate
  EXPECT_EQ(utf8_encode(U"\u00e9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
  // Six bytes but five characters: the length counts code points.
  EXPECT_EQ(utf8_length("h\xC3\xA9llo"), 5u);
}

// Each case: start text, caret, action, then the text and caret it must end with.
TEST(TextEditModel, EditingByCodePoints) {
  struct Case {
    const char* name;
    const char* start;
    std::size_t caret;
    // A limit of 0 means no limit; otherwise it is a number of characters, as the carets are.
    std::size_t limit;
    std::function<void(TextEditModel&)> act;
    const char* text;
    std::size_t caret_after;
  };
  // Literals such as "a\xC3\xA9" "b" are split because a hex escape takes in all hex digits that
  // follow it, and b is one.
  const Case cases[] = {
      {"insert multi-byte", "ab", 1, 0, [](TextEditModel& m) { m.insert("\xC3\xA9"); }, "a\xC3\xA9" "b", 2},
      {"backspace removes a whole character", "a\xC3\xA9" "b", 2, 0, [](TextEditModel& m) { m.backspace(); }, "ab", 1},
      {"delete forward an emoji", "x\xF0\x9F\x98\x80y", 1, 0, [](TextEditModel& m) { m.delete_forward(); }, "xy", 1},
      {"limit cuts an insertion", "abc", 3, 5, [](TextEditModel& m) { m.insert("\xC3\xA9\xC3\xA9\xC3\xA9"); },
       "abc\xC3\xA9\xC3\xA9", 5},
      {"full: nothing goes in", "abcde", 2, 5, [](TextEditModel& m) { m.insert("z"); }, "abcde", 2},
      {"selection replaced within the limit", "abcde", 0, 5,
       [](TextEditModel& m) {
         // Replacing removes the selection first: "bc" goes, three characters remain, and the
         // limit of 5 leaves room for "XY" but not for "Z".
         m.select(1, 3);
         m.insert("XYZ");
       },
       "aXYde", 3},
      {"control characters dropped", "", 0, 0, [](TextEditModel& m) { m.insert("a\nb\tc\x7f"); }, "abc", 3},
      {"word left then delete word", "hello big world", 15, 0,
       [](TextEditModel& m) {
         // The caret jumps from 15 to 10, the start of "world"; the word-wise backspace then
         // removes "big " with its space and leaves the caret at 6.
         m.move_left(false, true);
         m.backspace(true);
       },
       "hello world", 6},
      {"shift-select then type", "abcd", 0, 0,
       [](TextEditModel& m) {
         // The first argument extends the selection: two steps select "ab", which the typed letter
         // replaces.
         m.move_right(true);
         m.move_right(true);
         m.insert("Z");
       },
       "Zcd", 1},
      {"undo then redo", "ab", 2, 0,
       [](TextEditModel& m) {
         m.insert("c");
         // Undo restores the caret along with the text: both are back to "ab" and 2.
         m.undo();
       },
       "ab", 2},
  };
  for (const Case& c : cases) {
    TextEditModel m;
    // The order matters: set_text() applies the limit and puts the caret at the end, so the limit
    // is set before it and the caret after it.
    m.set_max_length(c.limit);
    m.set_text(c.start);
    m.set_caret(c.caret);
    c.act(m);
    EXPECT_EQ(m.text(), c.text) << c.name;
    EXPECT_EQ(m.caret(), c.caret_after) << c.name;
  }
}

TEST(TextEditModel, ShorterLimitCutsAndSetTextHonoursIt) {
  TextEditModel m;
  m.set_text("\xC3\xA9t\xC3\xA9 long");
  // Setting a limit shortens text that is already there. The cut falls after three characters,
  // which take five bytes here.
  m.set_max_length(3);
  EXPECT_EQ(m.text(), "\xC3\xA9t\xC3\xA9");
  m.set_text("abcdef");
  EXPECT_EQ(m.text(), "abc");
  EXPECT_EQ(m.caret(), 3u);
}

class TextEntryTest : public UiFixture {
 protected:
  TextEntryTest() {
    entry = root->emplace_child<UiLayer>()->add_named<TextEntry>("Password");
    entry->set_custom_minimum_size(Vec2(300, 48));
    conn = entry->text_changed.connect([this](const std::string& t) { changes.push_back(t); });
    frame();
    // Keys and typed text go to the focus owner, so without this they would not reach the entry.
    // Focus also starts text input on the fake host.
    entry->grab_focus();
  }
  TextEntry* entry = nullptr;
  std::vector<std::string> changes;
  Connection conn;
};

TEST_F(TextEntryTest, SecretModeMasksAndNeverCopiesOut) {
  entry->set_secret(true);
  entry->set_max_length(6);
  type("p\xC3\xA4ss");       // 4 characters, 5 bytes
  type("w\xE2\x82\xAC" "rd");  // only 2 more fit
  // The limit of 6 counts characters although the stored text takes 9 bytes, and the mask likewise
  // shows one dot per character, so it does not reveal the longer encodings.
  EXPECT_EQ(entry->text(), "p\xC3\xA4ssw\xE2\x82\xAC");
  std::string six_dots;
  for (int i = 0; i < 6; ++i) six_dots += "\xE2\x80\xA2";
  EXPECT_EQ(entry->display_text(), six_dots);
  // A known value is placed first so that any write by copy or cut, even of an empty string, would
  // show.
  clipboard.text = "untouched";
  key(UiKey::A, false, true);
  key(UiKey::C, false, true);
  key(UiKey::X, false, true);
  EXPECT_EQ(clipboard.text, "untouched");
  EXPECT_EQ(entry->text(), "p\xC3\xA4ssw\xE2\x82\xAC");  // cut refused as well
}

TEST_F(TextEntryTest, PasteTypingAndDeletingNotify) {
  entry->set_max_length(8);
  clipboard.text = "line one\nline two";
  key(UiKey::V, false, true);
  EXPECT_EQ(entry->text(), "line one");  // newline became a space, the rest did not fit
  key(UiKey::Backspace);
  key(UiKey::Home);
  key(UiKey::Delete);
  EXPECT_EQ(entry->text(), "ine on");
  // One entry for each change of text: the paste, Backspace and Delete. Home moved the caret alone
  // and so adds none.
  EXPECT_EQ(changes, (std::vector<std::string>{"line one", "line on", "ine on"}));

  // Copy out of a normal field works.
  key(UiKey::A, false, true);
  key(UiKey::C, false, true);
  EXPECT_EQ(clipboard.text, "ine on");

  // The silent setter does not notify; the plain one does.
  entry->set_text_no_signal("quiet");
  entry->set_text("loud");
  EXPECT_EQ(changes.back(), "loud");
  // Three earlier changes plus "loud"; neither the copy nor "quiet" was counted.
  EXPECT_EQ(changes.size(), 4u);
}

TEST_F(TextEntryTest, ImeCompositionIsShownButOnlyTheResultIsKept) {
  EXPECT_TRUE(text_input.active);
  send(UiEvent::text_editing("\xE3\x81\x8B", 1));  // か while composing
  EXPECT_EQ(entry->composition(), "\xE3\x81\x8B");
  // The composed text is kept apart from the real text until it is committed, so a caller reading
  // text() never sees an unfinished character.
  EXPECT_EQ(entry->text(), "");
  EXPECT_TRUE(key(UiKey::Backspace));  // the IME owns the keys meanwhile
  type("\xE6\xBC\xA2");                 // 漢 committed
  EXPECT_EQ(entry->text(), "\xE6\xBC\xA2");
  EXPECT_EQ(entry->composition(), "");
  // Leaving the field ends text input.
  entry->release_focus();
  EXPECT_FALSE(text_input.active);
  // Exactly one stop: losing focus must end the session that grabbing it began, and no more than
  // once.
  EXPECT_EQ(text_input.stops, 1);
}

TEST_F(TextEntryTest, ClickPlacesTheCaretAndSubmitFires) {
  entry->set_text("abcdef");
  // 10 px per character: a click 32 px into the text lands after the third.
  const Rect2 area = entry->global_rect();
  const float text_x = area.position.x + 10;  // inner margin of the default field style
  // 32 / 10 = 3.2, so the nearest gap between characters is the one after the third.
  click(Vec2(text_x + 32, area.center().y));
  EXPECT_EQ(entry->model().caret(), 3u);
  std::string submitted;
  auto c = entry->text_submitted.connect([&](const std::string& t) { submitted = t; });
  key(UiKey::Enter);
  EXPECT_EQ(submitted, "abcdef");
  // Keys that are not editing keys are left for navigation.
  EXPECT_FALSE(entry->gui_input(UiEvent::key_down(UiKey::Up)));
  EXPECT_FALSE(entry->gui_input(UiEvent::key_down(UiKey::Escape)));
}

TEST_F(TextEntryTest, NumberFieldChecksWhatWasTyped) {
  auto* box = root->emplace_child<UiLayer>()->add_named<VBox>("Form");
  auto* field = box->add_named<NumberField>("Price", 1, 5000, 1);
  // Gives Tab another control to move to.
  box->add_named<Button>("Sell", "Sell");
  std::vector<double> values;
  auto c = field->value_changed.connect([&](double v) { values.push_back(v); });
  frame();
  field->grab_focus();
  // Selecting everything first makes the typed text replace the old number instead of adding to
  // it.
  key(UiKey::A, false, true);
  type("12x3");  // the letter is refused
  EXPECT_EQ(field->text(), "123");
  key(UiKey::Enter);
  EXPECT_EQ(field->value(), 123);
  key(UiKey::Up);
  EXPECT_EQ(field->value(), 124);
  key(UiKey::A, false, true);
  type("99999");
  key(UiKey::Tab);  // leaving commits, clamped to the maximum
  EXPECT_EQ(field->value(), 5000);
  EXPECT_EQ(field->text(), "5000");
  field->grab_focus();
  key(UiKey::A, false, true);
  type("-");
  key(UiKey::Enter);  // not a number: back to the last good value
  EXPECT_EQ(field->text(), "5000");
  field->set_value_no_signal(7);
  // One report per committed change. Typing does not report half-entered numbers, going back to
  // 5000 is no change, and the silent setter adds nothing although it does update the text.
  EXPECT_EQ(values, (std::vector<double>{123, 124, 5000}));
  EXPECT_EQ(field->text(), "7");
}

}  // namespace
}  // namespace vg
