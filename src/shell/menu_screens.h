#pragma once
// The run controller's menu operations: the camp, the hero collection and
// its details sheet, the help card, the version gate and the placeholder
// card, built once with the interface and driven from here. The controller
// keeps its specified names as thin forwarding methods.
#include <functional>
#include <string>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/control.h"
#include "presentation/menu_ui_kit.h"

namespace vg {

class CampScreen;
class HeroCollection;
class HeroDetails;
class MenuHelp;
class PlaceholderPanel;
class RunController;
class UiLayer;
class VersionGate;

class MenuScreens {
 public:
  explicit MenuScreens(RunController& controller);
  ~MenuScreens();

  MenuUiKit::MenuContext context();

  // ---- building (once, in the controller's building order) ----
  void build_camp(UiLayer& layer);
  void build_hero_collection(UiLayer& layer);
  MenuHelp* build_help();
  HeroDetails* build_details();
  VersionGate* build_version_gate();
  PlaceholderPanel* build_placeholder();

  // ---- camp and navigation ----
  void show_menu();
  void refresh_menu_summary();
  void select_dungeon(int chapter);
  void show_hero_selection();
  // A bottom-navigation entry: "camp", "heroes", "armory", "online", "social".
  void open_section(const std::string& key);
  // A screen of a later build: a card saying what it will hold.
  void open_placeholder(const std::string& key, Control* source);

  // ---- heroes ----
  void on_hero_portrait_pressed(int kind);
  // Selects, stores and shows a hero. The profile keeps the old selection,
  // and so does the screen, when the save is refused; false then.
  bool select_hero(int kind);
  void show_hero_details(int kind, Control* source);
  std::string hero_class_label(int kind) const;

  // ---- version gate ----
  void on_version_status_changed(const Record& status);
  void show_version_gate_for_online();
  void close_version_gate();
  void open_client_update();
  void replay_pending_version_status();
  bool updates_safe_to_present() const;
  const Record& pending_version_status() const { return pending_version_status_; }

  // ---- focus ----
  // Every frame: focus stays inside the topmost open overlay.
  void trap_overlay_focus();
  // The control a screen opens on (the camp's play button, the selected hero card).
  Control* primary_control() const;
  void focus_primary();
  // The back action for the overlays of this collaborator; true when it closed one.
  bool close_topmost_overlay();

  CampScreen* camp = nullptr;
  HeroCollection* heroes = nullptr;
  MenuHelp* help = nullptr;
  HeroDetails* details = nullptr;
  VersionGate* gate = nullptr;
  PlaceholderPanel* placeholder = nullptr;

 private:
  template <class T>
  T* add_overlay(const char* name, int depth);
  int hero_count() const;
  void refresh_status_bars();

  RunController& rc_;
  Record pending_version_status_ = Record();
  ControlRef version_return_focus_;
  ConnectionSet connections_;
};

}  // namespace vg
