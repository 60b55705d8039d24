/*
 * Builds two cards from the same styling helpers: one with the chosen chapter, hero and play
 * button, and one that reports how a run ended. The first is an object whose setters rewrite
 * labels made in the constructor, while its buttons only emit signals, so the listener decides
 * what changes and calls the setters again. The second is made by a static function inside a layer
 * passed in, and a later static call finds its labels by name. No pointer links those two calls;
 * the names alone do.
 */
#include "shell/result_screen.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/style_box.h"
#include "platform/ui/ui_root.h"

namespace vg {
namespace {

const Color kGold = color_hex(0xffcf5c);
const Color kCream = color_hex(0xfff6db);
const Color kMuted = color_hex(0xa9c9c3);
const Color kMint = color_hex(0x8fe1bd);
const Color kCoral = color_hex(0xff7895);
const Color kInk = color_hex(0x102e38);

Label* add_label(Control* parent, const std::string& name, const std::string& text, int size, Color color) {
  auto* label = parent->add_named<Label>(name, text);
  label->set_font_size(size);
  label->set_color(color);
  label->set_align(HAlign::Center);
  return label;
}

// Shared by both cards. It returns a fresh value, so a caller can adjust its copy, as the portrait
// layout does with the content margin, without changing the other card.
StyleBox card_style() {
  StyleBox box(color_hex(0x0b2934, 0.95f));
  box.set_border(2, color_hex(0x55a08c)).set_corner_radius_all(22).set_content_margin_all(36);
  box.set_shadow(color_hex(0x000000, 0.35f), 18, Vec2(0, 8));
  return box;
}

}  // namespace

// The label pointers used by the setters are all filled here, so the setters can use them without
// null checks once construction is done.
ResultScreen::ResultScreen(Texts texts) : portrait_(texts.portrait) {
  set_name("ResultScreen");
  const float width = portrait_ ? 600.0f : 560.0f;
  auto* backdrop = add_named<Panel>("Backdrop");
  backdrop->set_anchors_preset(AnchorPreset::FullRect);
  backdrop->set_style(StyleBox(color_hex(0x071a22, 0.55f)));
  backdrop->set_pointer_filter(PointerFilter::Ignore);

  auto* center = add_named<CenterBox>("Center");
  center->set_anchors_preset(AnchorPreset::FullRect);
  auto* card = center->add_named<PanelBox>("Card");
  StyleBox style = card_style();
  // Must come before set_style, which is handed the adjusted box.
  if (portrait_) style.set_content_margin_all(24);
  card->set_style(style);
  auto* column = card->add_named<VBox>("Column");
  column->set_separation(14);
  column->set_custom_minimum_size(Vec2(width, 0));

  add_label(column, "Title", "VORNGLADE", 64, kGold)->set_outline(8, kInk);
  add_label(column, "Tagline", "Hold the glade until the guardian wakes.", 20, kMuted);

  auto* chapter_row = column->add_named<HBox>("ChapterRow");
  chapter_row->set_separation(12);
  auto* previous = chapter_row->add_named<Button>("PreviousChapter", "\u25c0");
  previous->set_custom_minimum_size(Vec2(56, 52));
  chapter_ = chapter_row->add_named<Label>("Chapter", "");
  chapter_->set_font_size(24);
  chapter_->set_color(kCream);
  chapter_->set_align(HAlign::Center, VAlign::Center);
  chapter_->set_h_size_flags(kSizeExpandFill);
  auto* next = chapter_row->add_named<Button>("NextChapter", "\u25b6");
  next->set_custom_minimum_size(Vec2(56, 52));
  // The arrows emit the neighbouring index without changing chapter_index_ or checking a range: at
  // index 0 the left arrow emits -1. The listener has to bound the value, then call set_chapter to
  // move the card.
  connections_ += previous->pressed.connect([this] { chapter_chosen.emit(chapter_index_ - 1); });
  connections_ += next->pressed.connect([this] { chapter_chosen.emit(chapter_index_ + 1); });

  story_ = add_label(column, "Story", "", 17, kMuted);
  story_->set_autowrap(true);
  story_->set_custom_minimum_size(Vec2(width, 0));
  hero_ = add_label(column, "Hero", "", 20, kMint);

  play_ = column->add_named<Button>("PlayButton", "PLAY");
  play_->set_font_size(30);
  play_->set_custom_minimum_size(Vec2(320, 72));
  play_->set_h_size_flags(kSizeShrinkCenter);
  play_->set_focus_mode(FocusMode::All);
  connections_ += play_->pressed.connect([this] { play_pressed.emit(); });
  auto* settings = column->add_named<Button>("SettingsButton", "SETTINGS");
  settings->set_custom_minimum_size(Vec2(220, 48));
  settings->set_h_size_flags(kSizeShrinkCenter);
  settings->set_focus_mode(FocusMode::All);
  connections_ += settings->pressed.connect([this] { settings_pressed.emit(); });

  status_ = add_label(column, "Status", "", 16, kMuted);
  profile_notice_ = add_label(column, "ProfileNotice", "", 16, kGold);
  profile_notice_->set_autowrap(true);
  profile_notice_->set_custom_minimum_size(Vec2(width, 0));
  // Hidden until set_profile_notice gets a non-empty text, so the column starts without a blank
  // notice.
  profile_notice_->set_visible(false);
  // Joins the problems with a line break between entries and none at the ends: "a" and "b" become
  // "a\nb". An empty list gives an empty string, which hides the label below.
  std::string problems;
  for (const auto& p : texts.problems) problems += (problems.empty() ? "" : "\n") + p;
  problems_ = add_label(column, "Problems", problems, 16, kCoral);
  problems_->set_autowrap(true);
  problems_->set_custom_minimum_size(Vec2(width, 0));
  problems_->set_visible(!problems.empty());
}

// The index is stored even for an empty record, so the arrows count from the last index given. An
// empty record shows a fixed message and clears the story, leaving nothing from the previous
// chapter.
void ResultScreen::set_chapter(int index, const Record& chapter) {
  chapter_index_ = index;
  if (chapter.empty()) {
    chapter_->set_text("No chapters available");
    story_->set_text("");
    return;
  }
  std::string label;
  // The chapter field may be text or a whole number from 0 to 9999. Text wins; if neither reading
  // succeeds, the label stays empty and the heading is just "CHAPTER " before the name.
  if (auto text = get_string(chapter, "chapter")) label = *text;
  else if (auto n = get_int(chapter, "chapter", 0, 9999)) label = std::to_string(*n);
  // Seconds become the nearest whole minute: 930 / 60 = 15.5, which std::round takes to 16. A
  // missing duration, or a value checked_int does not accept, shows as 0.
  const int minutes = static_cast<int>(checked_int(std::round(number_or(chapter, "duration", 0.0) / 60.0), 0, 9999).value_or(0));
  chapter_->set_text("CHAPTER " + label + (portrait_ ? "\n" : "  \u2022  ") + string_or(chapter, "name", "") +
                     "  \u2022  " + std::to_string(minutes) + " MIN");
  story_->set_text(string_or(chapter, "story", "") + "\nGuardian: " + string_or(chapter, "boss", ""));
}

// An empty record blanks the line, so the separator never stands alone without a hero.
void ResultScreen::set_hero(const Record& hero) {
  if (hero.empty()) {
    hero_->set_text("");
    return;
  }
  hero_->set_text(string_or(hero, "name", "") + "  \u00b7  " + string_or(hero, "subclass", ""));
}

void ResultScreen::set_status(const std::string& text) { status_->set_text(text); }

// Visibility follows the text, so passing an empty string is how a caller removes the notice.
void ResultScreen::set_profile_notice(const std::string& text) {
  profile_notice_->set_text(text);
  profile_notice_->set_visible(!text.empty());
}

void ResultScreen::set_play_enabled(bool enabled) { play_->set_disabled(!enabled); }

// Call once per layer before show_result, which looks up ResultTitle and ResultLine by these
// names. Renaming either label here without changing the lookup would leave its text empty.
void ResultScreen::build_result_panel(UiLayer& layer, std::function<void()> on_return) {
  // The result covers the run: the world, its actors and their labels stay under a backdrop.
  auto* backdrop = layer.add_named<ColorRect>("ResultBackdrop", color_hex(0x071a22, 0.9f));
  backdrop->set_anchors_preset(AnchorPreset::FullRect);
  auto* center = layer.add_named<CenterBox>("ResultCenter");
  center->set_anchors_preset(AnchorPreset::FullRect);
  auto* card = center->add_named<PanelBox>("ResultCard");
  card->set_style(card_style());
  auto* column = card->add_named<VBox>("ResultColumn");
  column->set_separation(16);
  column->set_custom_minimum_size(Vec2(480, 0));
  add_label(column, "ResultTitle", "", 44, kGold)->set_outline(6, kInk);
  add_label(column, "ResultLine", "", 20, kCream);
  auto* back = column->add_named<Button>("ReturnButton", "RETURN TO CAMP");
  back->set_custom_minimum_size(Vec2(300, 64));
  back->set_h_size_flags(kSizeShrinkCenter);
  back->set_focus_mode(FocusMode::All);
  // This function is static and has no ConnectionSet to keep the connection in, so it is made
  // permanent. Whatever on_return captures must outlive the button.
  back->pressed.connect_forever(std::move(on_return));
}

// A null layer is ignored, and each label is looked up on its own, so a missing one is skipped
// while the other is still updated.
void ResultScreen::show_result(UiLayer* layer, bool victory, const Record& chapter, double elapsed_seconds) {
  if (!layer) return;
  if (auto* title = layer->find<Label>("ResultTitle")) title->set_text(victory ? "VICTORY" : "EXPEDITION LOST");
  if (auto* line = layer->find<Label>("ResultLine")) {
    // With 0.0 as the first argument, std::max turns a NaN time into 0 as well as a negative one.
    // A value checked_int refuses also becomes 0.
    const int total = static_cast<int>(checked_int(std::max(0.0, elapsed_seconds), 0, 359999).value_or(0));
    char clock[32];
    // Minutes are not carried into hours: 754 seconds print as 12:34 and 3725 as 62:05. The upper
    // limit of 359999 gives 5999:59, well within the buffer.
    std::snprintf(clock, sizeof clock, "%02d:%02d", total / 60, total % 60);
    line->set_text(string_or(chapter, "name", "") + "  \u2022  survived " + clock);
  }
}

}  // namespace vg
