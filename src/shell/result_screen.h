#pragma once
// The result screen's plain form (a title, a line and the way back to the
// camp), and the plain card with the chosen chapter, hero and a play button
// that stood in the camp layer before the full camp.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/control.h"

namespace vg {

class Button;
class Label;
class UiLayer;

class ResultScreen : public Control {
 public:
  struct Texts {
    // Data-table problems found at start-up, shown so the player knows why play is off.
    std::vector<std::string> problems;
    // Phone layout: a narrower card and the chapter line on two lines.
    bool portrait = false;
  };

  explicit ResultScreen(Texts texts);

  void set_chapter(int index, const Record& chapter);
  void set_hero(const Record& hero);
  void set_status(const std::string& text);
  // A line about the player's profile (kept aside, restored, not saving); "" hides it.
  void set_profile_notice(const std::string& text);
  void set_play_enabled(bool enabled);

  Button* play_button() const { return play_; }
  Label* chapter_label() const { return chapter_; }
  Label* status_label() const { return status_; }
  Label* problems_label() const { return problems_; }
  Label* profile_notice_label() const { return profile_notice_; }

  Signal<> play_pressed;
  Signal<int> chapter_chosen;
  Signal<> settings_pressed;

  // The result layer's stand-in: a title, a line and a way back to the camp.
  static void build_result_panel(UiLayer& layer, std::function<void()> on_return);
  static void show_result(UiLayer* layer, bool victory, const Record& chapter, double elapsed_seconds);

 private:
  ConnectionSet connections_;
  int chapter_index_ = 0;
  bool portrait_ = false;
  Label* chapter_ = nullptr;
  Label* story_ = nullptr;
  Label* hero_ = nullptr;
  Label* status_ = nullptr;
  Label* problems_ = nullptr;
  Label* profile_notice_ = nullptr;
  Button* play_ = nullptr;
};

}  // namespace vg
