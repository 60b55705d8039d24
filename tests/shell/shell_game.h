#pragma once
// The whole game without a window, driven like a player at the keyboard or
// with a controller: raw key and pad events go to the input actions and to
// the interface, as the main loop hands them on, then one frame runs.
#include <string>
#include <vector>

#include "game/game_screens.h"
#include "platform/input/input_event.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "run/run_controller.h"
#include "run/run_harness.h"
#include "shell/menu_screens.h"

namespace vg {

struct ShellGame : RunHarness {
  explicit ShellGame(int w = 1280, int h = 720, const HeadlessServiceOptions& options = {})
      : RunHarness(w, h, options) {
    boot();
    frame();
  }

  UiRoot* ui() const { return main->ui_root(); }
  MenuScreens& menus() const { return *screens->menus; }

  void deliver(const InputEvent& e) {
    std::vector<InputEvent> actions;
    input.handle(e, actions);
    ui()->handle_input(e);
    for (const InputEvent& a : actions) ui()->handle_input(a);
  }
  void key(std::int32_t code, std::uint16_t modifiers = 0) {
    deliver(InputEvent::key_event(code, true, modifiers));
    deliver(InputEvent::key_event(code, false, modifiers));
    frame();
  }
  void pad(PadButton button) {
    InputEvent e;
    e.type = InputEventType::PadButtonDown;
    e.button = static_cast<int>(button);
    deliver(e);
    e.type = InputEventType::PadButtonUp;
    deliver(e);
    frame();
  }

  // A press as the toolkit delivers it (toggle buttons flip first): focus, then Enter.
  void press(Control* control) {
    control->grab_focus();
    ui()->handle_event(UiEvent::key_down(UiKey::Enter));
  }

  // A version status as the online client announces it.
  void announce_version(const Record& status) { services.online->version_status_changed.emit(status); }

  std::string focus() const {
    Control* f = ui()->focus_owner();
    return f ? f->name() : std::string("<none>");
  }
  // Repeats `step` until the focus is on `name` (at most `limit` steps).
  template <class Step>
  bool step_to(const std::string& name, Step step, int limit = 60) {
    for (int i = 0; i < limit && focus() != name; ++i) step();
    return focus() == name;
  }
  bool tab_to(const std::string& name) {
    return step_to(name, [this] { key(key::kTab); });
  }
  bool pad_to(const std::string& name) {
    return step_to(name, [this] { pad(PadButton::RightShoulder); });
  }
  template <class T = Control>
  T* find(const std::string& name) const {
    return dynamic_cast<T*>(ui()->find_child(name, true));
  }
};

}  // namespace vg
