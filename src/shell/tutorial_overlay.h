#pragma once
// The tutorial: a full-screen overlay that leads the player through seven
// steps under the heading "FIRST BLOOM" with Rivuvovu as the guide — a short
// story, three drills on the practice field, a practice upgrade choice, a
// word on co-op and a send-off. It ends by emitting `dismissed(completed)`.
#include <array>
#include <string>

#include "platform/core/signal.h"
#include "platform/ui/ui_root.h"

namespace vg {

class Button;
class Label;
class PanelBox;
class PracticeField;
class Switch;

class TutorialOverlay : public UiLayer {
 public:
  static constexpr int DEPTH = 600;
  static constexpr int STEP_COUNT = 7;
  static constexpr double BEAT_SECONDS = 6.0;
  static constexpr double STORY_SECONDS = 18.0;
  static constexpr const char* WELL_DONE = "Well done! Continue whenever you're ready.";

  static const std::array<const char*, STEP_COUNT>& TITLES();
  static const std::array<const char*, STEP_COUNT>& COPY();
  static const std::array<const char*, STEP_COUNT>& OBJECTIVES();
  static const std::array<const char*, 3>& STORY();

  TutorialOverlay();

  // Shows step 0 for `identity`, remembering the focused control.
  void open(const std::string& for_identity, int selected_hero);
  // Hides, gives focus back and emits `dismissed`; nothing while hidden.
  void close(bool completed);
  // Hides without a dismissal (a change of identity).
  void hide_without_dismissal();
  void advance();
  void back();
  void show_me();
  void choose(int index);
  bool is_open() const { return visible(); }

  // While the practice hero walks (steps 2 to 4), the movement keys move the
  // hero only, never the button focus.
  bool gui_input(const UiEvent& e) override;
  bool hero_walks() const { return visible() && step_ >= 1 && step_ <= 3; }

  // One frame while visible: the guide's bob and the story beats.
  void process(double delta) override;
  void frame(double delta);

  Signal<bool> dismissed;

  std::string identity;
  int step() const { return step_; }
  bool step_complete() const { return step_complete_; }
  // Calm motion: kept for as long as the application runs.
  bool calm_motion() const;

  Label* progress_label = nullptr;
  Switch* calm_switch = nullptr;
  Button* exit_button = nullptr;
  Label* title_label = nullptr;
  PracticeField* field = nullptr;
  Label* objective_label = nullptr;
  PanelBox* guide_card = nullptr;
  Control* guide_portrait = nullptr;
  Label* guide_text = nullptr;
  std::array<Button*, 2> choices{};
  Button* back_button = nullptr;
  Button* show_me_button = nullptr;
  Button* next_button = nullptr;

 private:
  void set_step(int step);
  void on_objective_reached();
  void refresh_focus_ring();
  void focus(Control* control);

  int step_ = 0;
  bool step_complete_ = false;
  int last_beat_ = -1;
  double fade_ = 1.0;
  ControlRef return_focus_;
  ConnectionSet connections_;
};

}  // namespace vg
