#pragma once
// The camp: the home screen between runs. The selected hero, the chapters of
// the expedition with their locks, a summary of the chosen chapter, the
// player's record, the account button and the three ways into play.
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/control.h"
#include "presentation/menu_ui_kit.h"

namespace vg {

class Button;
class Label;
class UiLayer;

class CampScreen : public Control {
 public:
  // What the camp shows; the run controller fills it on every refresh.
  struct View {
    int hero_kind = 0;
    Record hero_row = Record::object();  // name, subclass, detail
    Record chapters = Record::array();   // the chapter rows, in order
    int selected_chapter = 0;
    int unlocked_chapter = 0;  // the highest chapter the profile has opened
    std::int64_t total_runs = 0;
    std::int64_t victories = 0;
    std::int64_t best_level = 1;
    std::string account_caption = "Profile & account";
    // Lines the player should read at once: data problems (coral), then notices.
    std::vector<std::string> problems;
    std::string status;
    // What happened to the profile (kept aside, restored, not saving); "" for nothing.
    std::string profile_notice;
    bool runs_allowed = true;
  };

  // Builds the camp into `layer` (backdrop, header, body, bottom navigation).
  static CampScreen* build(UiLayer& layer, const MenuUiKit::MenuContext& context);
  explicit CampScreen(const MenuUiKit::MenuContext& context);

  void refresh(const View& view);
  const View& view() const { return view_; }

  // "1" → "Chapter I"-style labels use Roman numerals; any text is kept as is.
  static std::string chapter_label(const Record& row);
  static std::string chapter_button_text(const Record& row, bool locked);
  static std::string chapter_summary(const Record& row);
  static std::string locked_help_body(const Record& previous_row);

  Signal<> play_pressed;
  Signal<> coop_pressed;
  Signal<> debug_pressed;
  Signal<> change_hero_pressed;
  Signal<> account_pressed;
  // An unlocked chapter was chosen (locked ones explain themselves).
  Signal<int> chapter_chosen;

  Control* menu_hero_portrait = nullptr;
  Label* menu_hero_name_label = nullptr;
  Label* menu_hero_role_label = nullptr;
  Label* menu_dungeon_label = nullptr;
  Label* menu_profile_label = nullptr;
  Button* menu_account_button = nullptr;
  Button* play_button = nullptr;
  Button* coop_button = nullptr;
  Button* debug_button = nullptr;
  Button* change_hero_button = nullptr;
  Label* notice_label = nullptr;
  Label* profile_notice_label = nullptr;
  std::vector<Button*> camp_chapter_buttons;

 private:
  void build_adventure(Control& column);
  void build_journey(Control& panel);
  void on_chapter_pressed(int index);
  void set_portrait(int kind);

  MenuUiKit::MenuContext context_;
  View view_;
  Control* hero_card_ = nullptr;
  int portrait_kind_ = -1;
  ConnectionSet connections_;
};

}  // namespace vg
