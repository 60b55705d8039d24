#pragma once
// The settings overlay: graphics quality, the performance overlay, the three
// volumes, the tutorial replay, the account section and, during a run, the
// way out of it. Every control writes the settings store at once; there is no
// apply button. Built once in the layout chosen at start-up.
#include <memory>
#include <string>

#include "platform/core/signal.h"
#include "platform/ui/ui_root.h"

namespace vg {

class Button;
class CheckBox;
class Label;
class OptionList;
class SettingsStore;
class Slider;

class SettingsScreen : public UiLayer {
 public:
  static constexpr int DEPTH = 100;
  static constexpr const char* ACCOUNT_SHUT = "ACCOUNT & CROSS-DEVICE  \u25be";
  static constexpr const char* ACCOUNT_OPEN = "ACCOUNT & CROSS-DEVICE  \u25b4";
  static constexpr const char* ACCOUNT_UNAVAILABLE =
      "The live service is unavailable. Guest progress is still safe locally.";
  static constexpr const char* TUTORIAL_ENABLED_TIP = "Replay Rivuvovu's story and guided practice.";
  static constexpr const char* TUTORIAL_DISABLED_TIP = "Return to camp to practice.";

  struct Options {
    bool portrait = false;
    bool touch = false;
    std::string short_device_id;
    SettingsStore* settings = nullptr;
  };

  // `graphics_block` holds the quality list named "RenderQuality" (bound to
  // the store by its builder); `account_widget` is the account panel, or none
  // while accounts are not available in this build.
  SettingsScreen(const Options& options, std::unique_ptr<Control> graphics_block,
                 std::unique_ptr<Control> account_widget = nullptr);

  // "MASTER VOLUME  35%": the value times 100, rounded half away from zero.
  static std::string volume_caption(const std::string& caption, double value);

  // What an opening resets, without change notifications.
  void sync_from_store();
  void set_performance_checked(bool enabled);
  void set_leave_state(bool visible, bool disabled);
  void set_tutorial_enabled(bool enabled);
  void set_account_open(bool open);
  bool account_open() const;
  // The control an opening focuses: the quality list.
  Control* primary_control() const;

  Signal<> done_pressed;
  Signal<> tutorial_pressed;
  Signal<> leave_pressed;

  OptionList* render_quality = nullptr;
  CheckBox* fps_toggle = nullptr;
  Button* account_toggle = nullptr;
  Control* account_widget = nullptr;
  Label* account_note = nullptr;
  Label* footer_note = nullptr;
  Button* leave_button = nullptr;
  Button* tutorial_button = nullptr;
  Button* done_button = nullptr;
  Slider* master_slider = nullptr;
  Slider* music_slider = nullptr;
  Slider* sfx_slider = nullptr;
  Label* master_caption = nullptr;
  Label* music_caption = nullptr;
  Label* sfx_caption = nullptr;

 private:
  std::unique_ptr<Control> make_volume_setting(const std::string& caption, double value, Slider*& slider,
                                               Label*& label, void (SettingsStore::*setter)(double));
  std::unique_ptr<Control> make_display_section(std::unique_ptr<Control> graphics_block);
  std::unique_ptr<Control> make_audio_section();
  std::unique_ptr<Control> make_account_section(std::unique_ptr<Control> widget);
  std::unique_ptr<Control> make_footer();
  std::unique_ptr<Control> make_header();
  std::unique_ptr<Label> text(const std::string& value, int size, bool caption = false);

  Options options_;
  ConnectionSet connections_;
};

}  // namespace vg
