// The loadout view: the paper area with the hero preview and the seven
// slots, the bag with its class filter, and equipping.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "online/online_client.h"
#include "platform/scene/node_2d.h"
#include "platform/ui/box_container.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/option_list.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_root.h"
#include "presentation/hero_animation_sprite.h"
#include "presentation/menu_theme.h"
#include "presentation/vorn_armory_visual.h"
#include "presentation/vorn_icon_library.h"
#include "run/vorn_class_registry.h"
#include "shell/armory_bag_grid.h"
#include "shell/armory_screen.h"
#include "shell/armory_style.h"

namespace vg {

namespace {

constexpr Color DARK = Color::from_rgba8(0x07, 0x1f, 0x29);
constexpr Color PLUM = Color::from_rgba8(0x3d, 0x27, 0x34);
constexpr Color SELECTED_FILL = Color::from_rgba8(0x17, 0x38, 0x42);
constexpr Color HOVER_FILL = Color::from_rgba8(0x22, 0x51, 0x58);
constexpr Color HOVER_PLUM = Color::from_rgba8(0x4b, 0x2a, 0x39);
constexpr Color PRESSED_FILL = Color::from_rgba8(0x2c, 0x62, 0x62);
constexpr Color EMPTY_CAPTION = Color::from_rgba8(0x75, 0x95, 0x8f);
constexpr Color BADGE_EDGE = Color::from_rgba8(0xff, 0xd1, 0xdb);
// Side of the square used for bag cells, empty cells and equipment slots. The badge and caption
// offsets below are worked out against this size.
constexpr float CELL = 68;

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which a plain char can hold.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Lowers the whole text before raising the first letter, so "MAIN HAND" becomes "Main hand".
std::string first_capital(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// An empty string counts as missing, so callers get the fallback for both.
std::string text_of(const Record& item, const char* key, const char* fallback) {
  auto value = get_string(item, key);
  return value && !value->empty() ? *value : fallback;
}

std::int64_t item_level(const Record& item) { return get_int(item, "item_level", 1, 1000000).value_or(1); }

// The preview sprite is a 2D node: this host keeps it on the paper frame's origin.
class ArmoryPreviewHost : public Control {
 public:
  ArmoryPreviewHost() {
    set_name("ArmoryHeroPreviewHost");
    set_pointer_filter(PointerFilter::Ignore);
    // The host owns the node through add_child; anchor_ is a plain pointer to it and is valid for
    // as long as the child stays in place.
    anchor_ = static_cast<Node2D*>(add_child(std::make_unique<Node2D>("ArmoryHeroPreviewAnchor")));
  }
  Node2D* anchor() const { return anchor_; }
  void layout_children() override {
    Control::layout_children();
    // The anchor is a 2D node, not a control, so the host passes its own global position on by
    // hand in each layout pass.
    anchor_->position = global_position();
  }

 private:
  Node2D* anchor_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- formats

Color ArmoryScreen::_rarity_color(std::string_view rarity) {
  if (rarity == "common") return Color::from_rgba8(0xd7, 0xde, 0xd8);
  if (rarity == "uncommon") return Color::from_rgba8(0x69, 0xdb, 0x87);
  if (rarity == "rare") return Color::from_rgba8(0x58, 0xa6, 0xff);
  if (rarity == "epic") return Color::from_rgba8(0xb7, 0x79, 0xff);
  if (rarity == "legendary") return Color::from_rgba8(0xff, 0xb8, 0x4d);
  // An unknown rarity ends here, and so does a missing one, which make_item_button passes as an
  // empty text.
  return CREAM;
}

std::string ArmoryScreen::_armory_number(double value) {
  // NaN and infinity are shown as 0, so the steps below only handle finite numbers.
  if (!std::isfinite(value)) return "0";
  const double whole = std::round(value);
  // The tolerance grows with the value, so rounding noise from arithmetic does not bring out
  // decimals: 2.9999999999 is within 3e-9 of 3 and prints as "3".
  if (std::fabs(value - whole) <= 1e-9 * std::max(1.0, std::fabs(value))) {
    char text[32];
    // Comparing with 0.0 is also true for negative zero, which would otherwise print as "-0".
    std::snprintf(text, sizeof text, "%.0f", whole == 0.0 ? 0.0 : whole);
    return text;
  }
  char text[48];
  // Two decimals first, then the trailing zeros go, then a bare point: 12.5 gives "12.50" and ends
  // as "12.5", while 3.004 gives "3.00", then "3." and ends as "3".
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  // Small negative values get this far: -0.001 prints as "-0.00" and is stripped to "-0".
  if (out == "-0") out = "0";
  return out;
}

// Counts the empty cells that follow the items, so the last row is full and a small bag still
// shows a minimum number of cells. With 10 columns, 5 items get 15 fillers (the minimum of 20),
// and 23 items get 7 (three full rows).
int ArmoryScreen::filler_cells(int shown, int columns) {
  // At least one column, as the row count below divides by it.
  const int c = std::max(1, columns);
  const int minimum = c <= 4 ? 16 : 2 * c;
  const int rows = (std::max(0, shown) + c - 1) / c;
  // Never negative, because rows * c is the item count rounded up to whole rows.
  return std::max(minimum, rows * c) - std::max(0, shown);
}

// Builds the text line by line: name, rarity and level, slot and class, an optional warning and
// source, a blank line, then the stats. item_description returns the same text, which makes it the
// spoken name of item buttons as well.
std::string ArmoryScreen::_armory_item_tooltip(const Record& item) const {
  std::vector<std::string> lines;
  lines.push_back(text_of(item, "name", "Unknown Item"));
  lines.push_back(upper(text_of(item, "rarity", "common")) + " \u2022 ITEM LEVEL " + std::to_string(item_level(item)));
  const std::string label = VornItemFactory::compatibility_label(item);
  lines.push_back(upper(text_of(item, "slot", "GEAR")) + " \u2022 " + upper(label));
  if (!VornItemFactory::is_item_compatible_with_hero(item, armory_hero_kind))
    lines.push_back("WRONG CLASS \u2022 Requires " + label);
  if (auto source = get_string(item, "source_name"); source && !source->empty()) lines.push_back("Dropped by " + *source);
  lines.emplace_back();
  if (const Record* affixes = get_array(item, "affixes")) {
    for (const Record& affix : *affixes) {
      if (!affix.is_object()) continue;
      std::string name = string_or(affix, "name", "");
      // The label falls back from name to id and then to the word "Stat", so a value is never
      // shown without one.
      if (name.empty()) name = string_or(affix, "id", "");
      if (name.empty()) name = "Stat";
      lines.push_back("+" + _armory_number(number_or(affix, "value", 0.0)) + string_or(affix, "unit", "") + " " + name);
    }
  }
  if (const std::string intrinsic = VornItemFactory::intrinsic_description(item); !intrinsic.empty())
    lines.push_back(intrinsic);
  std::string out;
  // The line break goes in front of each line but the first, so the text does not end with one.
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// ---------------------------------------------------------------- class filter

std::vector<std::string> ArmoryScreen::_armory_equipped_item_ids() const {
  // Gathers what all heroes wear, not just the one on screen. _populate_inventory leaves these ids
  // out, so an item worn by another hero does not show up in this hero's bag.
  std::vector<std::string> ids;
  if (!deps_.profile) return ids;
  std::unordered_set<std::string> seen;
  const Record heroes = VornItemFactory::HEROES();
  // With no hero list to go by, kinds 0 and 1 are asked for.
  const std::size_t count = heroes.is_array() && !heroes.empty() ? heroes.size() : 2;
  for (std::size_t i = 0; i < count; ++i) {
    // The hero's own "kind" is used where there is one; its place in the list stands in when it is
    // missing.
    const std::int64_t kind = heroes.is_array() && i < heroes.size() ? int_or(heroes[i], "kind", static_cast<std::int64_t>(i))
                                                                     : static_cast<std::int64_t>(i);
    const Record loadout = deps_.profile->equipped_for_hero(kind);
    for (const auto& id : loadout) {
      if (!id.is_string() || id.get_ref<const std::string&>().empty()) continue;
      // insert reports true only the first time an id is seen, so an id found in two loadouts is
      // listed once and the order of finding is kept.
      if (seen.insert(id.get<std::string>()).second) ids.push_back(id.get<std::string>());
    }
  }
  return ids;
}

// Decides by the item's base definition, not by the item itself. _populate_inventory relies on
// this when it reuses one answer for all items of a base.
bool ArmoryScreen::_armory_item_matches_class(const Record& item) const {
  if (armory_class_filter == "all") return true;
  const Record base = VornItemFactory::base_definition_by_id(string_or(item, "base_id", ""));
  // An item whose base is unknown appears only under "all", since nothing tells which class it
  // suits.
  if (!base.is_object() || base.empty()) return false;
  const Record* classes = get_array(base, "class_ids");
  // No class list means the base is shared, so it passes every class filter.
  if (!classes || classes->empty()) return true;
  return std::any_of(classes->begin(), classes->end(),
                     [&](const Record& id) { return id.is_string() && id.get_ref<const std::string&>() == armory_class_filter; });
}

OptionList* ArmoryScreen::_make_armory_class_filter(Control& parent, bool tall) {
  auto* list = parent.add_named<OptionList>("ArmoryClassFilter");
  list->add_item("All classes", "all");
  // The visible text is the class name, but the value carried is the class id, which is what
  // _armory_item_matches_class compares with "class_ids".
  for (const Record& row : VornClassRegistry::class_definitions())
    list->add_item(string_or(row, "name", "") + " gear", string_or(row, "id", ""));
  if (!list->select_value(armory_class_filter)) list->select_value("all");
  list->set_tooltip_text("Filter gear by class compatibility, including equipment shared by all classes.");
  list->set_focus_mode(FocusMode::All);
  MenuTheme::button(*list);
  list->set_custom_minimum_size(tall ? Vec2(230, 84) : Vec2(230, 38));
  list->set_font_size(tall ? 26 : 18);
  list->set_constant_override("row_separation", tall ? 56 : 12);
  list->set_v_size_flags(kSizeShrinkCenter);
  // Connected after the first selection is made, so setting up the list cannot run the handler and
  // refill a bag while the view is still being built.
  connections_ += list->item_selected.connect([this, list](int index) {
    if (index >= 0 && index < list->item_count()) _on_class_filter_chosen(list->item(index).value);
  });
  armory_class_filter_list = NodeRef<OptionList>(list);
  return list;
}

// The new filter is stored first because _populate_inventory reads it. The comparison is closed
// before the refill, as the item it belongs to may be filtered out of the bag.
void ArmoryScreen::_on_class_filter_chosen(const std::string& filter_id) {
  armory_class_filter = filter_id.empty() ? "all" : filter_id;
  _dismiss_armory_comparison();
  _populate_inventory();
}

// ---------------------------------------------------------------- item buttons

void ArmoryScreen::_style_armory_inventory_icon(ArmoryItemButton& b, bool selected) const {
  // For an item of the wrong class, CORAL replaces the rarity colour, so rarity is not visible on
  // its edge.
  const Color accent = b.compatible ? b.rarity_color : CORAL;
  const bool incompatible = !b.compatible;
  // Selection and class mismatch combine here. A selected item that fits has a GOLD edge, one that
  // does not keeps CORAL on a PLUM fill. Unselected items share the DARK fill, and a mismatch then
  // shows by its edge: CORAL and 3 wide instead of 2.
  StyleBox normal = ArmoryStyle::_armory_flat_style(
      selected && incompatible ? PLUM : selected ? SELECTED_FILL : DARK.with_alpha(0.87f),
      (selected && !incompatible ? GOLD : accent).with_alpha(selected ? 0.98f : 0.78f),
      selected || incompatible ? 3 : 2, 10, 4);
  b.set_style_override("normal", normal);
  b.set_style_override("hover", ArmoryStyle::_armory_flat_style(incompatible ? HOVER_PLUM : HOVER_FILL, accent, 3, 10, 4));
  b.set_style_override("pressed", ArmoryStyle::_armory_flat_style(PRESSED_FILL, CREAM, 2, 10, 4));
  StyleBox focus = ArmoryStyle::_armory_flat_style(incompatible ? PLUM : SELECTED_FILL, CREAM, 2, 10, 4);
  // Focus draws its edge only and leaves the fill to the other states.
  focus.draw_center = false;
  b.set_style_override("focus", focus);
}

// Empty slots carry a fixed text. For items the description is put together when it is asked for,
// through the screen, so it follows the current hero and profile and no cell has to store it.
std::string ArmoryItemButton::accessible_name() const {
  if (!fixed_name.empty() || !screen || item_id.empty()) return fixed_name;
  return screen->item_description(item_id);
}

// Looks the item up again by id, so an item that has since left the profile gives an empty text
// and not an outdated one.
std::string ArmoryScreen::item_description(const std::string& item_id) const {
  if (!deps_.profile) return "";
  const Record item = deps_.profile->find_item(item_id);
  return item.empty() ? std::string() : _armory_item_tooltip(item);
}

// The handlers capture the id by value and do not touch the button. `into` decides how long they
// last: slots use the screen's connections_, bag cells their own set, which drop_bag_cell clears
// before a cell is reused.
void ArmoryScreen::connect_item_handlers(ArmoryItemButton& b, ConnectionSet& into) {
  const std::string id = b.item_id;
  into += b.pressed.connect([this, id] { _on_armory_item_pressed(id); });
  into += b.focus_entered.connect([this, id] { _on_armory_item_focus_entered(id); });
  into += b.focus_exited.connect([this, id] { _on_armory_item_focus_exited(id); });
  into += b.pointer_entered.connect([this, id] { _on_armory_item_mouse_entered(id); });
  into += b.pointer_exited.connect([this, id] { _on_armory_item_mouse_exited(id); });
}

// Makes a button that is not yet connected, styled or marked as compatible; the callers do that,
// because slots and bag cells differ there. Ownership passes to the caller.
std::unique_ptr<ArmoryItemButton> ArmoryScreen::make_item_button(const Record& item, const std::string& name) const {
  auto b = std::make_unique<ArmoryItemButton>();
  b->set_name(name);
  b->set_focus_mode(FocusMode::All);
  b->set_custom_minimum_size(Vec2(CELL, CELL));
  b->set_cursor_shape(CursorShape::PointingHand);
  b->item_id = string_or(item, "id", "");
  b->rarity_color = _rarity_color(string_or(item, "rarity", ""));
  b->screen = this;
  auto* icon = b->add_named<ImageRect>("ArmoryItemIcon");
  icon->set_anchors_preset(AnchorPreset::FullRect);
  icon->set_offsets(6, 6, -6, -6);
  icon->set_image(VornIconLibrary::get_icon(MenuUiKit::_item_icon_id(item)));
  icon->set_stretch(ImageStretch::Scale);
  icon->set_expand(true);
  // The icon covers most of the button, so it must ignore the pointer for the button to get the
  // clicks.
  icon->set_pointer_filter(PointerFilter::Ignore);
  return b;
}

// ---------------------------------------------------------------- slots

void ArmoryScreen::_populate_equipment() {
  // Only adds children and clears none, so it needs a layer without slots; build_paper_area calls
  // it on the one it has just made.
  Control* layer = armory_equipment_list.get();
  if (!layer || !deps_.profile) return;
  const Record loadout = deps_.profile->equipped_for_hero(armory_hero_kind);
  const bool tall = portrait();
  for (const SlotRow& row : SLOTS) {
    const std::string slot(row.id);
    // Stays empty when the slot holds no id and also when the profile no longer knows the id, so
    // both cases are drawn as an empty slot.
    Record item = Record::object();
    if (const Record* id = find_field(loadout, slot); id && id->is_string())
      item = deps_.profile->find_item(id->get<std::string>());
    ArmoryItemButton* b = nullptr;
    Color edge = EMPTY_SLOT;
    if (item.empty()) {
      b = layer->add_named<ArmoryItemButton>("ArmorySlot_" + slot);
      b->set_focus_mode(FocusMode::All);
      b->set_text("+");
      b->set_font_size(30);
      b->set_color_override("font_color", MINT);
      b->set_color_override("font_hover_color", MINT);
      b->set_color_override("font_focus_color", MINT);
      const std::string caption = first_capital(std::string(row.caption));
      b->set_tooltip_text(caption + " slot \u2022 Empty");
      b->fixed_name = caption + " slot, empty";
      const std::string title = "Empty " + slot + " slot";
      // The title is captured by value because the handler runs long after this pass of the loop
      // has ended.
      connections_ += b->pressed.connect([this, title, b] {
        if (deps_.show_help)
          deps_.show_help(title,
                          "Find equipment on expeditions, then select a compatible item in your bag to equip it here.", b);
      });
    } else {
      // The layer takes ownership and hands back a plain pointer. The cast holds because
      // make_item_button has just built an ArmoryItemButton.
      b = static_cast<ArmoryItemButton*>(layer->add_child(make_item_button(item, "ArmorySlot_" + slot)));
      edge = b->rarity_color;
      connect_item_handlers(*b, connections_);
    }
    b->slot = true;
    b->slot_id = slot;
    b->add_to_group("armory_equipment_slot");
    b->set_position(row.position);
    b->set_size(Vec2(CELL, CELL));
    b->set_custom_minimum_size(Vec2(CELL, CELL));
    b->set_style_override("normal", ArmoryStyle::_armory_flat_style(DARK.with_alpha(0.87f), edge.with_alpha(item.empty() ? 1 : 0.72f), 2, 10, 4));
    b->set_style_override("hover", ArmoryStyle::_armory_flat_style(HOVER_FILL, edge, 3, 10, 4));
    b->set_style_override("pressed", ArmoryStyle::_armory_flat_style(PRESSED_FILL, CREAM, 2, 10, 4));
    StyleBox focus = ArmoryStyle::_armory_flat_style(SELECTED_FILL, CREAM, 2, 10, 4);
    focus.draw_center = false;
    b->set_style_override("focus", focus);
    auto* caption = layer->add_named<Label>("ArmorySlotCaption_" + slot, std::string(row.caption));
    caption->set_pointer_filter(PointerFilter::Ignore);
    caption->set_font_size(12);
    caption->set_color(item.empty() ? EMPTY_CAPTION : b->rarity_color);
    caption->set_align(HAlign::Center);
    // The caption is 74 wide and the slot 68, so -3 lets it stick out equally on both sides. 69
    // puts it one unit below the slot.
    caption->set_position(row.position + Vec2(-3, 69));
    caption->set_size(Vec2(74, 16));
    // In portrait the caption is hidden, not left out, so the child exists in both layouts.
    caption->set_visible(!tall);
  }
}

// ---------------------------------------------------------------- bag

ArmoryBagGrid* ArmoryScreen::bag_grid() const { return static_cast<ArmoryBagGrid*>(armory_inventory_list.get()); }

// Points into the profile's own inventory, so use the result at once and do not keep it across a
// change to the profile. Indexes past the last item belong to filler cells and give null, which
// make_bag_cell turns into an empty cell.
const Record* ArmoryScreen::bag_item(int index) const {
  if (!deps_.profile || index < 0 || index >= static_cast<int>(bag_items.size())) return nullptr;
  const Record* inventory = get_array(deps_.profile->data(), "inventory");
  if (!inventory) return nullptr;
  const std::string& id = bag_items[static_cast<std::size_t>(index)];
  auto is_it = [&id](const Record& item) {
    const Record* field = item.is_object() ? find_field(item, "id") : nullptr;
    return field && field->is_string() && field->get_ref<const std::string&>() == id;
  };
  // Where it was when the bag was filled, unless the inventory moved since.
  const std::size_t at = bag_item_slots_[static_cast<std::size_t>(index)];
  // The remembered position counts only if the id still matches. If an item was filed at 12 and an
  // earlier one has been removed, 12 now holds something else, or nothing, and the scan below
  // finds it at 11.
  if (at < inventory->size() && is_it((*inventory)[at])) return &(*inventory)[at];
  for (const Record& item : *inventory)
    if (is_it(item)) return &item;
  return nullptr;
}

// Must run before _populate_inventory, which finds the grid through armory_inventory_list and has
// it filled through these callbacks. bag_grid's static_cast relies on an ArmoryBagGrid being
// stored here.
void ArmoryScreen::setup_bag_grid(ArmoryBagGrid& grid) {
  grid.set_name("ArmoryInventoryGrid");
  grid.make_cell = [this](int index) { return make_bag_cell(index); };
  grid.drop_cell = [this](int, std::unique_ptr<Node> cell) { drop_bag_cell(std::move(cell)); };
  grid.kept_rows = [this] { return kept_bag_rows(); };
  grid.window_changed = [this] { link_bag_focus(); };
  armory_inventory_list = NodeRef<Control>(&grid);
}

// Works out which items the bag shows and in what order, then gives the grid a cell count. The
// cells themselves come from make_bag_cell when the grid asks for them, so a large inventory costs
// little here.
void ArmoryScreen::_populate_inventory() {
  ArmoryBagGrid* grid = bag_grid();
  if (!grid || !deps_.profile) return;
  // The grid is emptied before the lists, so a cell number from the old fill is not looked up in
  // the new lists.
  grid->reset(0);
  armory_inventory_buttons.clear();
  bag_items.clear();
  bag_index_.clear();
  bag_item_slots_.clear();

  const std::vector<std::string> equipped_list = _armory_equipped_item_ids();
  const std::unordered_set<std::string> equipped(equipped_list.begin(), equipped_list.end());
  // The class filter reads the item's base only: asked once per base.
  std::unordered_map<std::string, bool> base_matches;
  int total = 0;
  if (const Record* inventory = get_array(deps_.profile->data(), "inventory")) {
    bag_items.reserve(inventory->size());
    bag_item_slots_.reserve(inventory->size());
    bag_index_.reserve(inventory->size());
    for (std::size_t at = 0; at < inventory->size(); ++at) {
      const Record& item = (*inventory)[at];
      const Record* field = item.is_object() ? find_field(item, "id") : nullptr;
      // An item without a text id is left out, since bag_item could not find it again.
      if (!field || !field->is_string()) continue;
      const std::string& id = field->get_ref<const std::string&>();
      if (id.empty() || equipped.count(id)) continue;
      // Counted before the class filter, so the label can give both numbers, such as "12 shown"
      // and "40 in bag".
      ++total;
      if (armory_class_filter != "all") {
        // try_emplace reports `fresh` only for a base not met before; later items of that base
        // reuse the stored answer.
        auto [match, fresh] = base_matches.try_emplace(string_or(item, "base_id", ""), false);
        if (fresh) match->second = _armory_item_matches_class(item);
        if (!match->second) continue;
      }
      // These three stay in step: id to cell number, cell number to id, cell number to inventory
      // position. With four items of which the second is worn, cells 0, 1 and 2 point to positions
      // 0, 2 and 3.
      bag_index_[id] = static_cast<int>(bag_items.size());
      bag_items.push_back(id);
      bag_item_slots_.push_back(at);
    }
  }
  const int shown = static_cast<int>(bag_items.size());
  // The portrait layout makes no such label; the cast then gives null and the text is skipped.
  if (Label* count = dynamic_cast<Label*>(deps_.layer->find_control("ArmoryBagCount"))) {
    count->set_text(armory_class_filter == "all"
                        ? std::to_string(total) + " items"
                        : std::to_string(shown) + " shown \u00b7 " + std::to_string(total) + " in bag");
  }
  // Items and fillers together make whole rows: with 8 columns, 23 items get one filler and the
  // grid has 24 cells.
  grid->reset(shown + filler_cells(shown, grid->columns()));
  grid->refresh();
}

// The grid calls this for a cell it needs. Class fit, style, handlers and the button map are set
// again even for a reused cell, because hero and selection may have changed since it was built.
std::unique_ptr<Control> ArmoryScreen::make_bag_cell(int index) {
  if (const Record* item = bag_item(index)) {
    const std::string& id = bag_items[static_cast<std::size_t>(index)];
    const bool compatible = VornItemFactory::is_item_compatible_with_hero(*item, armory_hero_kind);
    std::unique_ptr<ArmoryItemButton> b;
    // The last build's cell of this item, when there is one (an item never changes under its id).
    if (auto kept = cell_pool_.find(id); kept != cell_pool_.end()) {
      // The pool holds plain nodes, but drop_bag_cell puts only item buttons in it, so the cast
      // holds.
      b.reset(static_cast<ArmoryItemButton*>(kept->second.release()));
      // The entry is null after release and has to go, or the next lookup would hand out an empty
      // pointer.
      cell_pool_.erase(kept);
      // The old links name neighbours from the earlier arrangement; link_bag_focus sets new ones.
      b->clear_focus_neighbors();
      if (compatible) {
        // The cell may have been built for a hero who could not use the item, and would otherwise
        // keep its warning.
        if (Node* badge = b->find_child("WrongClassBadge", false)) retire(b->remove_child(badge));
      }
    } else {
      b = make_item_button(*item, "ArmoryItem_" + id);
      b->add_to_group("armory_inventory_item");
      // Counts newly built cells only; reused ones do not add to it.
      ++bag_cells_made;
    }
    b->compatible = compatible;
    _style_armory_inventory_icon(*b, id == armory_selected_item_id);
    // Connected to the cell's own set, so the handlers can be dropped with the cell while the
    // screen's other connections stay.
    connect_item_handlers(*b, b->handlers);
    armory_inventory_buttons[id] = NodeRef<ArmoryItemButton>(b.get());
    // A reused cell may still have its badge, so it is looked for first to avoid adding a second.
    if (!compatible && !b->find_child("WrongClassBadge", false)) {
      auto* badge = b->add_named<Button>("WrongClassBadge", "!");
      badge->set_focus_mode(FocusMode::None);
      badge->set_pointer_filter(PointerFilter::Ignore);
      badge->set_font_size(12);
      // 46 plus the width of 19 ends at 65, which leaves 3 units to the right edge of the cell.
      badge->set_position(Vec2(46, 2));
      badge->set_size(Vec2(19, 19));
      badge->set_custom_minimum_size(Vec2(19, 19));
      // A radius of 9.5 is half of the 19-unit side, which makes the box a circle.
      StyleBox disc = ArmoryStyle::_armory_flat_style(CORAL, BADGE_EDGE, 1, 9.5f, 0);
      for (const char* state : {"normal", "hover", "pressed", "disabled"}) badge->set_style_override(state, disc);
      badge->set_color_override("font_color", CREAM);
    }
    return b;
  }
  // The empty cells that complete the rows (or an item that left the inventory).
  auto cell = std::make_unique<PanelBox>();
  cell->set_name("ArmoryEmptyCell");
  cell->set_style(ArmoryStyle::_armory_flat_style(DARK.with_alpha(0.45f), CREAM.with_alpha(0.08f), 1, 10, 0));
  cell->set_custom_minimum_size(Vec2(CELL, CELL));
  cell->set_pointer_filter(PointerFilter::Ignore);
  return cell;
}

// The counterpart of make_bag_cell: takes a cell over from the grid and either pools it under its
// item id or retires it. Filler cells are not item buttons and are always retired.
void ArmoryScreen::drop_bag_cell(std::unique_ptr<Node> cell) {
  if (auto* b = dynamic_cast<ArmoryItemButton*>(cell.get())) {
    // Handlers go first, so a cell in the pool no longer reacts, and make_bag_cell can connect it
    // again without events arriving twice.
    b->handlers.clear();
    // The entry is removed only if it still refers to this very button; a newer cell for the same
    // item may already have taken it.
    if (auto it = armory_inventory_buttons.find(b->item_id); it != armory_inventory_buttons.end() && it->second.get() == b)
      armory_inventory_buttons.erase(it);
    if (pool_cells_) {
      cell_pool_[b->item_id] = std::move(cell);
      return;
    }
  }
  retire(std::move(cell));
}

// Names the rows whose cells must stay built even when they are out of view. Without it, scrolling
// could take away the cell that has the focus, anchors the comparison or lies under the pointer.
std::set<int> ArmoryScreen::kept_bag_rows() const {
  std::set<int> rows;
  ArmoryBagGrid* grid = bag_grid();
  if (!grid) return rows;
  const int columns = grid->columns();
  auto row_of = [&](const std::string& id) {
    auto it = bag_index_.find(id);
    // -1 stands for an id that is not in the bag, such as a worn or filtered item. Otherwise the
    // division drops the rest: index 23 with 10 columns is in row 2.
    return it == bag_index_.end() ? -1 : it->second / columns;
  };
  // Keyboard focus keeps its neighbours' rows, so arrows always land on a cell.
  if (UiRoot* root = ui()) {
    // Equipment slots are ArmoryItemButtons as well, so the type alone is not enough; the focused
    // button must also sit inside the grid.
    if (auto* f = dynamic_cast<ArmoryItemButton*>(root->focus_owner()); f && grid->is_ancestor_of(f)) {
      if (const int r = row_of(f->item_id); r >= 0) rows.insert({r - 1, r, r + 1});
    }
  }
  // The comparison's anchor, and the cell under the pointer.
  for (const std::string* id : {&armory_selected_item_id, &armory_pointer_item_id})
    if (const int r = row_of(*id); r >= 0) rows.insert(r);
  return rows;
}

// Unlike _populate_inventory, this leaves the item lists as they are and only has the grid bring
// its cells up to date.
void ArmoryScreen::refresh_bag_window() {
  if (ArmoryBagGrid* grid = bag_grid()) grid->refresh();
}

void ArmoryScreen::link_bag_focus() {
  // Arrows walk the grid; Tab from a cell goes into an open comparison (set on selection).
  ArmoryBagGrid* grid = bag_grid();
  if (!grid) return;
  const int columns = grid->columns();
  const int n = static_cast<int>(bag_items.size());
  // Fillers lie at n and above, so they are never offered as a neighbour.
  auto at = [&](int i) { return i >= 0 && i < n ? grid->cell(i) : nullptr; };
  for (const auto& [i, c] : grid->built()) {
    if (i >= n) continue;
    // Left and right stop at the row's ends and do not wrap: with 10 columns, cell 20 has no left
    // neighbour and cell 19 no right one. Null is set on purpose, as it replaces a link from an
    // earlier window.
    c->set_focus_neighbor(FocusDir::Left, i % columns > 0 ? at(i - 1) : nullptr);
    c->set_focus_neighbor(FocusDir::Right, i % columns < columns - 1 ? at(i + 1) : nullptr);
    c->set_focus_neighbor(FocusDir::Up, at(i - columns));
    // With 23 items in 10 columns, down from cell 15 would be 25, which is past the last item, so
    // there is no link.
    c->set_focus_neighbor(FocusDir::Down, at(i + columns));
  }
}

// Only cells that are built now are touched. Those built later compare themselves with the
// selected id in make_bag_cell.
void ArmoryScreen::restyle_bag() {
  for (auto& [id, ref] : armory_inventory_buttons)
    if (ArmoryItemButton* b = ref.get()) _style_armory_inventory_icon(*b, id == armory_selected_item_id);
}

// ---------------------------------------------------------------- loadout views

Control* ArmoryScreen::build_paper_area(Control& parent) {
  const Color accent = armory_hero_kind == 0 ? MINT : GOLD;
  auto* frame = parent.add_named<Control>("ArmoryPaperFrame");
  frame->set_pointer_filter(PointerFilter::Pass);
  // The size is fixed because the slot positions in SLOTS are coordinates inside this frame. Both
  // layouts only move the frame and do not scale it.
  frame->set_size(Vec2(VornArmoryVisual::FRAME_W, VornArmoryVisual::FRAME_H));
  frame->set_custom_minimum_size(Vec2(VornArmoryVisual::FRAME_W, VornArmoryVisual::FRAME_H));
  // Back to front: the hero, the paper doll, the slots.
  auto* host = frame->add_child(std::make_unique<ArmoryPreviewHost>());
  static_cast<Control*>(host)->set_anchors_preset(AnchorPreset::FullRect);
  auto sprite = MenuUiKit::_make_armory_hero_preview(armory_hero_kind, Vec2(),
                                                     deps_.profile->equipped_items_for_hero(armory_hero_kind));
  sprite->z_index = 0;
  sprite->play_preview_idle();
  // The sprite must be set up before this line, as the move leaves the local pointer null.
  static_cast<ArmoryPreviewHost*>(host)->anchor()->add_child(std::move(sprite));
  auto* doll = frame->add_named<VornArmoryVisual>("ArmoryConnectorVisual");
  doll->configure(VornArmoryVisual::Kind::PAPER_DOLL, accent);
  doll->set_anchors_preset(AnchorPreset::FullRect);
  auto* slots = frame->add_named<Control>("ArmoryEquipmentSlots");
  slots->set_anchors_preset(AnchorPreset::FullRect);
  slots->set_pointer_filter(PointerFilter::Pass);
  // Has to be set before _populate_equipment, which finds its layer through it.
  armory_equipment_list = NodeRef<Control>(slots);
  _populate_equipment();
  return frame;
}

// The wide layout: a paper area with a minimum width of 372 on the left, and the bag, which takes
// the remaining width and scrolls by itself.
void ArmoryScreen::_build_armory_loadout(Control& content) {
  const Color accent = armory_hero_kind == 0 ? MINT : GOLD;
  const std::string name = deps_.hero_name ? deps_.hero_name(armory_hero_kind) : "Hero";
  auto* row = content.add_named<HBox>("ArmoryLoadoutRow");
  row->set_anchors_preset(AnchorPreset::FullRect);
  row->set_separation(14);

  auto* paper = row->add_named<Control>("ArmoryPaperArea");
  paper->set_clip_contents(true);
  paper->set_pointer_filter(PointerFilter::Pass);
  paper->set_custom_minimum_size(Vec2(372, 0));
  auto* frame = build_paper_area(*paper);
  // 34 units down, which leaves room for the ribbon placed at the top of the same area.
  frame->set_position(Vec2(6, 34));
  auto* ribbon = paper->add_named<PanelBox>("ArmoryEquippedRibbon");
  // The words keep clear of the ribbon's accent edge.
  ribbon->set_style(MenuUiKit::_ribbon_style(MenuTheme::INK.with_alpha(0.7f), accent, 8, 6).set_content_margin(kSideLeft, 12));
  ribbon->set_position(Vec2(6, 0));
  ribbon->set_pointer_filter(PointerFilter::Ignore);
  auto* title = ribbon->add_named<Label>("ArmoryEquippedTitle", upper(name) + " \u2022 EQUIPPED");
  title->set_font_size(15);
  title->set_color(accent);

  ArmoryStyle::_armory_divider(*row, Vec2(2, 0));

  auto* bag = row->add_named<VBox>("ArmoryBagArea");
  bag->set_separation(8);
  bag->set_h_size_flags(kSizeExpandFill);
  auto* head = bag->add_named<HBox>("ArmoryBagHead");
  head->set_separation(12);
  auto* icon = head->add_named<VornArmoryVisual>("ArmoryBagIcon");
  icon->configure(VornArmoryVisual::Kind::BAG, VIOLET);
  icon->set_custom_minimum_size(Vec2(38, 38));
  icon->set_pointer_filter(PointerFilter::Stop);
  icon->set_tooltip_text("Character inventory");
  // _populate_inventory finds this label by its name, so the two texts must agree. "0 items"
  // stands only until the bag is filled.
  auto* count = head->add_named<Label>("ArmoryBagCount", "0 items");
  count->set_font_size(17);
  count->set_color(VIOLET);
  count->set_align(HAlign::Left, VAlign::Center);
  count->set_h_size_flags(kSizeExpandFill);
  _make_armory_class_filter(*head, false);
  auto* scroll = bag->add_named<ScrollArea>("ArmoryBagScroll");
  scroll->set_v_size_flags(kSizeExpandFill);
  // Keeps the focused cell in view when the arrow keys move past the visible rows.
  scroll->set_follow_focus(true);
  auto* grid = static_cast<ArmoryBagGrid*>(scroll->add_child(std::make_unique<ArmoryBagGrid>(10, CELL, 8)));
  setup_bag_grid(*grid);
  // Comes last, since it needs the grid registered and the count label in place.
  _populate_inventory();
}

// The tall layout stacks the same parts in two panels. It has no count label and adds no scroll
// area of its own, so the bag grows with its rows inside the given column.
void ArmoryScreen::_build_portrait_armory_loadout(Control& column) {
  const Color accent = armory_hero_kind == 0 ? MINT : GOLD;
  const std::string name = deps_.hero_name ? deps_.hero_name(armory_hero_kind) : "Hero";
  auto* equipped = column.add_named<PanelBox>("PortraitEquippedPanel");
  equipped->set_style(MenuUiKit::_ribbon_style(MenuTheme::INK.with_alpha(0.8f), accent, 12, 10).set_content_margin(kSideLeft, 16));
  auto* box = equipped->add_named<VBox>("PortraitEquippedColumn");
  box->set_separation(6);
  auto* title = box->add_named<Label>("ArmoryEquippedTitle", upper(name) + " \u2022 EQUIPPED");
  title->set_font_size(22);
  title->set_color(accent);
  auto* paper = box->add_named<Control>("ArmoryPaperArea");
  paper->set_clip_contents(true);
  paper->set_pointer_filter(PointerFilter::Pass);
  paper->set_custom_minimum_size(Vec2(640, 400));
  auto* frame = build_paper_area(*paper);
  frame->set_position(Vec2(140, 36));

  auto* bag = column.add_named<PanelBox>("PortraitInventoryPanel");
  bag->set_style(MenuUiKit::_ribbon_style(MenuTheme::INK.with_alpha(0.8f), VIOLET, 12, 12).set_content_margin(kSideLeft, 16));
  auto* inner = bag->add_named<VBox>("PortraitInventoryColumn");
  inner->set_separation(10);
  auto* heading = inner->add_named<Label>("PortraitInventoryHeading", "INVENTORY BAG  \u2022  TAP TO COMPARE");
  heading->set_font_size(22);
  heading->set_color(VIOLET);
  auto* filter = _make_armory_class_filter(*inner, true);
  filter->set_h_size_flags(kSizeShrinkBegin);
  auto* grid = static_cast<ArmoryBagGrid*>(inner->add_child(std::make_unique<ArmoryBagGrid>(8, CELL, 8)));
  grid->set_h_size_flags(kSizeShrinkCenter);
  // The same order as in the wide layout: register the grid, then fill it.
  setup_bag_grid(*grid);
  _populate_inventory();
}

// ---------------------------------------------------------------- equip

void ArmoryScreen::_equip_selected_item() {
  // Checks the choice and the class first, so the store is only asked for something it could
  // accept. A refusal leaves the panel and the selection as they were.
  if (!deps_.profile) return;
  const Record item = deps_.profile->find_item(armory_selected_item_id);
  // Reached when nothing is selected and also when the selected item has left the profile.
  if (item.empty()) return set_status("Choose an item from your bag first.", CORAL);
  if (!VornItemFactory::is_item_compatible_with_hero(item, armory_hero_kind))
    return set_status("That item belongs to another class.", CORAL);
  // Copied so that the focus step at the end does not depend on what the rebuild does to the
  // selection.
  const std::string id = armory_selected_item_id;
  if (!deps_.profile->equip_item(id, armory_hero_kind)) {
    // The store refuses a listed or offered item plainly; that is no storage trouble.
    const std::string reason = deps_.profile->gear_sale_block_reason(id);
    // The reasons are compared word for word. If their wording changes in the store, a locked item
    // would be reported as a storage problem.
    const bool locked = reason == "Auction-listed items cannot be sold." || reason == "Trade-offered items cannot be sold.";
    return set_status(locked ? LOCKED_EQUIP_TEXT : STORAGE_TEXT, CORAL);
  }
  _rebuild_armory_panel();
  // Set after the rebuild, so the message belongs to the new panel and is not replaced along with
  // the old one.
  set_status("Gear equipped. It will apply on the next expedition.", MINT);
  if (deps_.online) deps_.online->queue_profile_sync();
  // The rebuild may have removed the button that had the focus. The item's new place takes it only
  // when nothing else holds it, so focus set elsewhere is not taken away.
  if (Control* slot = _armory_item_anchor(id); slot && ui() && ui()->focus_owner() == nullptr) slot->grab_focus();
}

void ArmoryScreen::_unequip_armory_slot(const std::string& slot_id) {
  if (!deps_.profile) return;
  // Kept from before the rebuild, so the item can be found again afterwards, now that it is back
  // in the bag.
  const std::string id = armory_selected_item_id;
  if (!deps_.profile->unequip_slot(armory_hero_kind, slot_id)) return set_status(STORAGE_TEXT, CORAL);
  _rebuild_armory_panel();
  std::string caption = slot_id;
  // Only the first letter changes; unlike first_capital, the rest of the id stays as it is.
  if (!caption.empty()) caption[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(caption[0])));
  set_status(caption + " slot unequipped.", MINT);
  if (deps_.online) deps_.online->queue_profile_sync();
  // As after equipping, focus moves to the item only if the rebuild left it with no owner.
  if (Control* cell = _armory_item_anchor(id); cell && ui() && ui()->focus_owner() == nullptr) cell->grab_focus();
}

}  // namespace vg
