/*
 * Builds the screen on which the player picks a hero: a scrolling column with a heading and a grid
 * of toggle cards for each class that has heroes. The static build() puts the shared backdrop,
 * header and navigation around the control, and the constructor creates the cards and files each
 * one under its hero kind. A press only emits portrait_pressed with that kind. The owner decides
 * whether this selects a hero or opens the details, then calls show_selected() to repaint the
 * cards, since the screen itself does not store the selection.
 */
#include "shell/hero_collection.h"

#include <algorithm>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/flow_grid.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_root.h"
#include "presentation/menu_theme.h"
#include "presentation/run_palette.h"

namespace vg {

HeroCollection* HeroCollection::build(UiLayer& layer, const MenuUiKit::MenuContext& context,
                                      const std::vector<Record>& classes,
                                      const std::function<std::vector<Record>(const std::string&)>& heroes_of,
                                      int hero_count) {
  MenuUiKit::_screen_backdrop(layer);
  MenuUiKit::_make_top_status_bar(context, layer, "Heroes", "CHOOSE YOUR WANDERER");
  // The layer takes ownership of the new control, so the returned pointer is only borrowed and
  // must not be deleted by the caller.
  auto* screen = static_cast<HeroCollection*>(
      layer.add_child(std::make_unique<HeroCollection>(context, classes, heroes_of, hero_count)));
  MenuUiKit::_make_bottom_nav(context, layer, "heroes");
  return screen;
}

HeroCollection::HeroCollection(const MenuUiKit::MenuContext& context, const std::vector<Record>& classes,
                               const std::function<std::vector<Record>(const std::string&)>& heroes_of,
                               int hero_count) {
  const bool portrait = context.portrait;
  set_name("HeroCollectionBody");
  set_pointer_filter(PointerFilter::Pass);
  set_anchors_preset(AnchorPreset::FullRect);
  if (portrait) {
    set_offsets(20, MenuUiKit::PORTRAIT_CONTENT_TOP, -20, -MenuUiKit::PORTRAIT_CONTENT_BOTTOM);
  } else {
    set_offsets(40, MenuUiKit::LANDSCAPE_CONTENT_TOP, -40, -MenuUiKit::LANDSCAPE_CONTENT_BOTTOM);
  }
  auto* scroll = add_named<ScrollArea>(portrait ? "PortraitHeroSelectionScroll" : "HeroCollectionScroll");
  scroll->set_anchors_preset(AnchorPreset::FullRect);
  scroll->set_follow_focus(true);
  auto* column = scroll->add_named<VBox>("HeroCollectionColumn");
  column->set_separation(20);
  auto* title = column->add_named<Label>("HeroCollectionTitle", "Choose your wanderer");
  title->set_font_size(30);
  title->set_color(RunPalette::GOLD);

  // Slots start as null, which tells a kind without a card from one that has it. The max() keeps a
  // negative count from turning into a huge size in the cast.
  hero_select_buttons.assign(static_cast<std::size_t>(std::max(0, hero_count)), nullptr);
  const float side = portrait ? 150.0f : 132.0f;
  for (const Record& hero_class : classes) {
    const std::string id = string_or(hero_class, "id", "");
    const std::vector<Record> heroes = heroes_of ? heroes_of(id) : std::vector<Record>{};
    // A class without heroes gets no heading either. With an empty heroes_of this holds for every
    // class, and only the title and the hint remain.
    if (heroes.empty()) continue;
    const std::string class_name = string_or(hero_class, "name", id);
    auto* heading = column->add_named<HBox>("HeroClassRow_" + id);
    heading->set_separation(12);
    auto* label = heading->add_named<Label>("HeroClass_" + id, class_name);
    label->set_font_size(26);
    label->set_color(Color::hex(string_or(hero_class, "color", "#fff6db")));
    label->set_h_size_flags(kSizeExpandFill);
    label->set_align(HAlign::Left, VAlign::Center);
    auto help = MenuUiKit::_make_help_button(context, class_name,
                                             string_or(hero_class, "description", "") + CLASS_HELP_TAIL, "?");
    help->set_name("HeroClassHelp_" + id);
    heading->add_child(std::move(help));

    auto* grid = column->add_named<FlowGrid>("HeroClassCards_" + id);
    grid->set_separation(18, 18);
    for (const Record& hero : heroes) {
      const int kind = static_cast<int>(int_or(hero, "kind", -1));
      // The kind is used as an index into hero_select_buttons below. With a hero_count of 2, only
      // kinds 0 and 1 get a card; a row without a kind reads as -1 and is skipped.
      if (kind < 0 || kind >= hero_count) continue;
      const std::string name = string_or(hero, "name", "");
      auto* card = grid->add_named<Button>("HeroPortrait_" + std::to_string(kind));
      card->set_toggle_mode(true);
      card->set_focus_mode(FocusMode::All);
      card->set_custom_minimum_size(Vec2(side, side));
      card->set_tooltip_text(name + " \u00b7 " + class_name +
                             "\nSelect this hero. Activate the selected portrait again for abilities, class gear and "
                             "stats.");
      MenuUiKit::_style_choice_button(*card, false, kind == 0 ? RunPalette::MINT : RunPalette::GOLD);
      // The portrait is 16 smaller than the card, which matches the inset of 8 on each side: a
      // card of 132 holds a portrait of 116.
      auto portrait_frame = MenuUiKit::_make_hero_portrait(kind, Vec2(side - 16, side - 16));
      portrait_frame->set_anchors_preset(AnchorPreset::FullRect);
      portrait_frame->set_offsets(8, 8, -8, -8);
      card->add_child(std::move(portrait_frame));
      card->set_clip_contents(true);
      connections_ += card->pressed.connect([this, kind] { portrait_pressed.emit(kind); });
      hero_select_buttons[std::size_t(kind)] = card;
    }
  }
  auto* hint = column->add_named<Label>("HeroCollectionHint", "Select a portrait. Select it again for details.");
  hint->set_font_size(18);
  hint->set_color(RunPalette::MUTED);
  hint->set_autowrap(true);
}

// Returns null both for a kind out of range and for an empty slot, so callers must test the
// result.
Button* HeroCollection::card(int kind) const {
  if (kind < 0 || kind >= static_cast<int>(hero_select_buttons.size())) return nullptr;
  return hero_select_buttons[std::size_t(kind)];
}

void HeroCollection::show_selected(int kind) {
  for (int k = 0; k < static_cast<int>(hero_select_buttons.size()); ++k) {
    Button* card = hero_select_buttons[std::size_t(k)];
    if (!card) continue;
    const bool selected = k == kind;
    MenuUiKit::_style_choice_button(*card, selected, k == 0 ? RunPalette::MINT : RunPalette::GOLD);
    // Sets the toggle state without a signal. A signal would come back as a press on the selected
    // hero, which the owner takes as a request for details.
    card->set_pressed_no_signal(selected);
    // The selected card looks selected, not pushed.
    if (const StyleBox* normal = card->get_style("normal")) card->set_style_override("pressed", *normal);
  }
}

}  // namespace vg
