#pragma once
// The hero collection: every hero as a portrait card under its class. A first
// press selects a hero; a second press on the selected card opens its details.
#include <string>
#include <functional>
#include <vector>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/control.h"
#include "presentation/menu_ui_kit.h"

namespace vg {

class Button;
class UiLayer;

class HeroCollection : public Control {
 public:
  static constexpr const char* CLASS_HELP_TAIL =
      "\n\nHeroes in this class can wear the same compatible gear. Each hero keeps their own loadout.";

  // Builds the screen into `layer`: backdrop, header, the classes with their
  // cards, the hint and the bottom navigation. `classes` are class rows in
  // order; `heroes_of` gives the hero rows of a class id in order.
  static HeroCollection* build(UiLayer& layer, const MenuUiKit::MenuContext& context, const std::vector<Record>& classes,
                               const std::function<std::vector<Record>(const std::string&)>& heroes_of,
                               int hero_count);
  HeroCollection(const MenuUiKit::MenuContext& context, const std::vector<Record>& classes,
                 const std::function<std::vector<Record>(const std::string&)>& heroes_of, int hero_count);

  // Shows `kind` as the one selected card.
  void show_selected(int kind);
  Button* card(int kind) const;

  // One slot per hero kind; a kind without a class keeps an empty slot.
  std::vector<Button*> hero_select_buttons;
  Signal<int> portrait_pressed;

 private:
  ConnectionSet connections_;
};

}  // namespace vg
