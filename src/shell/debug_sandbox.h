#pragma once
// The debug sandbox's two screens and their handlers: the setup screen in the
// camp (hero line, starter attack, start) and the debug controls during a
// sandbox run (target hero, level-up, heal, evolution grants). The run itself
// is an ordinary offline run in sandbox mode; nothing of it is saved.
#include <string>
#include <vector>

#include "platform/core/signal.h"
#include "platform/ui/control.h"

namespace vg {

class Button;
class Label;
class OptionList;
class RunController;
class ScrollArea;
class UiLayer;
class VornHero;

class DebugSandbox {
 public:
  static constexpr int SETUP_DEPTH = 180;
  static constexpr int CONTROLS_DEPTH = 190;
  static constexpr const char* PAUSED_STATUS = "Sandbox paused \u00b7 evolution requirements are granted automatically.";
  static constexpr const char* HEALED_STATUS = "Party restored to full health.";
  static constexpr const char* RESULT_TITLE = "DEBUG SANDBOX  \u2022  NO REWARDS SAVED";
  static constexpr const char* RESULT_NOTE = "DEBUG RUN \u2022 PROGRESSION AND REWARDS DISABLED";

  enum class Grant { Granted, AlreadyOwned, Refused };

  explicit DebugSandbox(RunController& controller);
  ~DebugSandbox();

  // ---- setup screen ----
  void open_setup();
  void close_setup();
  void start_match();
  // The starter entries for a hero: (text, ability id), the default first.
  static std::vector<std::pair<std::string, std::string>> starter_entries(int hero_kind);

  // ---- debug controls ----
  // Every run start: builds the controls on the first sandbox run and shows
  // the HUD's "DEBUG" button in sandbox runs only.
  void on_run_start(bool sandbox);
  void open_controls();
  void close_controls();
  VornHero* target_hero() const;
  void refresh_fusions();
  Grant grant_fusion(const std::string& fusion_id);
  void level_up_target();
  void heal_party();
  bool controls_open() const;
  bool setup_open() const;

  UiLayer* setup_layer = nullptr;
  Label* setup_hero_label = nullptr;
  OptionList* starter_select = nullptr;
  Button* start_button = nullptr;
  Button* controls_button = nullptr;
  UiLayer* controls_layer = nullptr;
  OptionList* target_select = nullptr;
  Control* fusion_list = nullptr;
  Label* status_label = nullptr;
  Button* level_up_button = nullptr;
  Button* resume_button = nullptr;

 private:
  void build_setup();
  void build_controls();
  UiLayer* add_overlay(const char* name, int depth);
  void link_controls_focus();

  RunController& rc_;
  ScrollArea* fusion_scroll_ = nullptr;
  ControlRef setup_return_focus_;
  ConnectionSet connections_;
};

}  // namespace vg
