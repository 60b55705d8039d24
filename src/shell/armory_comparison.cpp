// The comparison panel: selection, input modality, the close countdown,
// placement beside the item and the side-by-side content.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_root.h"
#include "presentation/menu_theme.h"
#include "presentation/vorn_icon_library.h"
#include "shell/armory_screen.h"
#include "shell/armory_style.h"

namespace vg {

namespace {

constexpr const char* DASH = "\u2014";

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for
// negative values, which a plain char can hold for bytes above 127.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An empty string counts as missing, so the fallback covers both cases.
std::string text_or(const Record& item, const char* key, const char* fallback) {
  auto value = get_string(item, key);
  return value && !value->empty() ? *value : fallback;
}

Label* add_label(Control& parent, const std::string& name, const std::string& text, int size, Color color) {
  auto* label = parent.add_named<Label>(name, text);
  label->set_font_size(size);
  label->set_color(color);
  return label;
}

}  // namespace

// ---------------------------------------------------------------- pure parts

Vec2 ArmoryScreen::place_comparison(Rect2 a, Vec2 size, Vec2 bounds, bool tall, std::optional<Rect2> window) {
  // The item rectangle, the result and the optional window are all in the frame's coordinates,
  // with bounds as the frame's size. The wide form tries right, left, below, above, then beside
  // the item past the frame's edge, and takes the first that fits.
  const float w = size.x, h = size.y;
  float x = 0, y = 0;
  if (!tall) {
    // Beside the item, right or left; else below or above it; never centred on it.
    const float right = a.position.x + a.size.x + GAP, left = a.position.x - w - GAP;
    x = right;
    y = a.position.y - 12;
    if (right + w > bounds.x - MARGIN) {
      x = left;
      if (left < MARGIN) {
        const float below = a.position.y + a.size.y + GAP, above = a.position.y - h - GAP;
        x = a.position.x + a.size.x / 2 - w / 2;
        if (below + h <= bounds.y - MARGIN) {
          y = below;
        } else if (above >= MARGIN) {
          y = above;
        } else if (window && right + w <= window->end().x - 2 && a.position.y - 12 + h <= window->end().y) {
          // Beside it still, reaching past the frame into the window's edge.
          return Vec2(right, std::clamp(a.position.y - 12, window->position.y, window->end().y - h));
        } else if (window && left >= window->position.x + 2 && a.position.y - 12 + h <= window->end().y) {
          // Like the branch before it, this returns directly: the clamps at the end would pull the
          // panel back inside the frame and over the item.
          return Vec2(left, std::clamp(a.position.y - 12, window->position.y, window->end().y - h));
        } else {
          // No room clear of it: flush to the side with more room, over as little of it as can be.
          const bool more_right = bounds.x - MARGIN - right >= a.position.x - GAP - MARGIN;
          // Compares the free width on both sides. In a frame 1000 wide with the item from 400 to
          // 500, that is 500 on the right against 400 on the left, each less GAP and MARGIN, so
          // the panel goes flush right. y keeps its value of 12 above the item's top.
          x = more_right ? bounds.x - w - MARGIN : MARGIN;
        }
      }
    }
  } else {
    x = a.position.x + a.size.x / 2 - w / 2;
    y = a.position.y + a.size.y + GAP;
    // The tall form has only below and above. When neither fits, the clamp below decides and the
    // panel may cover part of the item.
    if (y + h > bounds.y - MARGIN) y = a.position.y - h - GAP;
  }
  // The inner max keeps the upper limit from falling under the lower one, for which std::clamp is
  // undefined. A panel larger than the frame therefore starts at MARGIN and runs over the far
  // edge.
  x = std::clamp(x, MARGIN, std::max(MARGIN, bounds.x - w - MARGIN));
  y = std::clamp(y, MARGIN, std::max(MARGIN, bounds.y - h - MARGIN));
  return Vec2(x, y);
}

// Turns "crit_chance" into "Crit Chance". Capitals already in the text are kept, and a letter
// after a plain space is raised as well, so a display name passes through as readily as an id.
std::string ArmoryScreen::title_case(std::string_view id) {
  std::string out;
  bool start = true;
  for (char c : id) {
    if (c == '_') {
      out += ' ';
      start = true;
      continue;
    }
    out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    start = c == ' ';
  }
  return out;
}

// Returns a vector of pairs and not a map, so that the affixes keep the order they have on the
// item; the comparison rows are listed in that order.
std::vector<std::pair<std::string, Record>> ArmoryScreen::_armory_affix_map(const Record& item) {
  std::vector<std::pair<std::string, Record>> out;
  const Record* affixes = get_array(item, "affixes");
  if (!affixes) return out;
  for (const Record& affix : *affixes) {
    if (!affix.is_object()) continue;
    std::string id = string_or(affix, "id", "");
    // Affixes without an id share the key "stat", so several of them on one item fall together
    // into one entry.
    if (id.empty()) id = "stat";
    std::string name = string_or(affix, "name", "");
    if (name.empty()) name = string_or(affix, "id", "");
    if (name.empty()) name = "Stat";
    Record entry{{"name", name}, {"value", number_or(affix, "value", 0.0)}, {"unit", string_or(affix, "unit", "")}};
    // A repeated id replaces the value but keeps the first one's place: a=3, b=1, a=5 becomes a=5,
    // b=1. The values are not added up.
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == id; });
    if (it != out.end()) {
      it->second = std::move(entry);
    } else {
      out.emplace_back(id, std::move(entry));
    }
  }
  return out;
}

// ---------------------------------------------------------------- modality

void ArmoryScreen::observe_input(const UiEvent& e) {
  using T = UiEvent::Type;
  // Decides which of touch, mouse and keyboard is in charge. The item handlers and the close
  // countdown read the result, so it has to be current before they act on the same input.
  const std::int64_t now = now_msec();
  switch (e.type) {
    case T::TouchDown:
    case T::TouchUp:
    case T::TouchMove:
      // A finger dragging the bag is touch as much as its tap.
      armory_last_touch_msec = now;
      armory_input_modality = "touch";
      return;
    case T::PointerMove:
    case T::PointerDown:
    case T::PointerUp:
      // Tracked before the touch test below can return, so the flag follows the left button for
      // pointer events made from touch too. The focus handler reads it to tell a click from
      // keyboard movement.
      if (e.type == T::PointerDown && e.button == PointerButton::Left) left_button_held_ = true;
      if (e.type == T::PointerUp && e.button == PointerButton::Left) left_button_held_ = false;
      // Holds only positions of a real pointer; pointer_over_comparison() tests it against the
      // panel's rectangle, where a finger's last position would count as hovering.
      if (!e.from_touch) pointer_position_ = e.position;
      // A pointer event shortly after a touch counts as touch even when it is not marked as such.
      // Only marked events renew the time, so unmarked ones cannot stretch the window by
      // themselves.
      if (e.from_touch || now - armory_last_touch_msec <= TOUCH_WINDOW_MSEC) {
        if (e.from_touch) armory_last_touch_msec = now;
        armory_input_modality = "touch";
        return;
      }
      // Only the change to the mouse releases the pin and the keyboard's hold and starts the
      // countdown; later mouse events leave a running countdown alone.
      if (armory_input_modality != "mouse") {
        armory_comparison_pinned = false;
        armory_keyboard_focus_item_id.clear();
        armory_tooltip_close_timer = ARMORY_TOOLTIP_HANDOFF_DELAY;
      }
      armory_input_modality = "mouse";
      return;
    case T::KeyDown:
      // Overwrites the time of the last touch, against which pointer events and item presses are
      // measured, so that the keyboard takes over from touch at once.
      armory_last_touch_msec = NO_TOUCH_MSEC;
      if (armory_input_modality != "keyboard") {
        armory_comparison_pinned = false;
        armory_tooltip_close_timer = ARMORY_TOOLTIP_HANDOFF_DELAY;
      }
      armory_input_modality = "keyboard";
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- handlers

void ArmoryScreen::_on_armory_item_mouse_entered(const std::string& id) {
  // The hovered item is recorded before the selection, and while it is set the countdown is held
  // in every modality. Hover takes over from keyboard focus, so the focus item is forgotten.
  armory_pointer_item_id = id;
  armory_keyboard_focus_item_id.clear();
  armory_tooltip_close_timer = 0.0;
  _select_armory_item(id, false);
}

void ArmoryScreen::_on_armory_item_mouse_exited(const std::string& id) {
  // When the pointer goes straight to a neighbour, the neighbour's enter may come before this
  // exit. The test keeps the late exit from clearing the new item and starting the countdown.
  if (armory_pointer_item_id != id) return;
  armory_pointer_item_id.clear();
  armory_tooltip_close_timer = ARMORY_TOOLTIP_HANDOFF_DELAY;
}

void ArmoryScreen::_on_armory_item_focus_entered(const std::string& id) {
  // The rows next to focus are built, for the next arrow.
  refresh_bag_window();
  // Set while _dismiss_armory_comparison() gives focus back to the item; selecting here would open
  // the panel that was just closed.
  if (returning_focus_) return;
  // Focus that came from a click or a touch selects the item but records no focus item, so it does
  // not count as the keyboard holding the panel.
  if (armory_input_modality != "keyboard" || left_button_held_) {
    _select_armory_item(id, false);
    return;
  }
  armory_keyboard_focus_item_id = id;
  armory_tooltip_close_timer = 0.0;
  _select_armory_item(id, false);
}

void ArmoryScreen::_on_armory_item_focus_exited(const std::string& id) {
  // An exit that arrives after focus has been recorded on another item must not clear that newer
  // record.
  if (armory_keyboard_focus_item_id != id) return;
  armory_keyboard_focus_item_id.clear();
  armory_tooltip_close_timer = ARMORY_TOOLTIP_HANDOFF_DELAY;
}

void ArmoryScreen::_on_armory_item_pressed(const std::string& id) {
  // The recent touch time is tested as well as the modality. A touch press pins the panel because
  // a finger leaves no hover to hold it open; any other press passes false, which leaves an
  // existing pin on the same item in place.
  const bool touch = armory_input_modality == "touch" || now_msec() - armory_last_touch_msec <= TOUCH_WINDOW_MSEC;
  if (touch) {
    armory_keyboard_focus_item_id.clear();
    _select_armory_item(id, true);
  } else {
    _select_armory_item(id, false);
  }
}

void ArmoryScreen::_on_armory_comparison_mouse_entered() {
  armory_pointer_over_comparison = true;
  armory_tooltip_close_timer = 0.0;
}

void ArmoryScreen::_on_armory_comparison_mouse_exited() {
  // Leaving the panel for a control inside it can also end up here, so the pointer is tested again
  // before the countdown starts.
  if (pointer_over_comparison()) {
    armory_pointer_over_comparison = true;
    armory_tooltip_close_timer = 0.0;
  } else {
    armory_pointer_over_comparison = false;
    armory_tooltip_close_timer = ARMORY_TOOLTIP_HANDOFF_DELAY;
  }
}

// Either test is enough: the hovered control is the panel or lies inside it, or the last real
// pointer position falls within its rectangle. A hidden panel is never under the pointer.
bool ArmoryScreen::pointer_over_comparison() const {
  Control* panel = armory_comparison_panel.get();
  if (!panel || !panel->is_visible_in_tree()) return false;
  if (UiRoot* root = ui()) {
    if (Control* hovered = root->hovered(); hovered && (hovered == panel || panel->is_ancestor_of(hovered))) return true;
  }
  return panel->global_rect().contains(pointer_position_);
}

bool ArmoryScreen::focus_inside_comparison() const {
  Control* panel = armory_comparison_panel.get();
  UiRoot* root = ui();
  Control* focused = root ? root->focus_owner() : nullptr;
  return panel && focused && (focused == panel || panel->is_ancestor_of(focused));
}

bool ArmoryScreen::comparison_open() const {
  Control* panel = armory_comparison_panel.get();
  return visible() && panel && panel->visible();
}

// ---------------------------------------------------------------- selection

void ArmoryScreen::_select_armory_item(const std::string& id, bool pin) {
  // An id the profile no longer knows is ignored and leaves the present selection as it was.
  if (!deps_.profile || deps_.profile->find_item(id).empty()) return;
  // Selecting the same item again keeps its pin and its live value; only a different item resets
  // them. A value already asked for under the new id is kept too.
  if (id != armory_selected_item_id) {
    armory_comparison_pinned = false;
    // Another item: the last live value belongs to the old one.
    if (live_preview_asked_item_ != id) last_live_preview_ = Record::object();
    live_preview_asked_item_.clear();
  }
  if (pin) armory_comparison_pinned = true;
  armory_tooltip_close_timer = 0.0;
  armory_selected_item_id = id;
  // Runs on reselection too, so an armed sale never outlasts a selection and must be armed again.
  armory_sell_armed_item_id.clear();
  armory_sell_preview = Record::object();
  refresh_bag_window();  // the selection's cell anchors the panel
  restyle_bag();
  Control* panel = armory_comparison_panel.get();
  if (panel) {
    panel->show();
    _populate_comparison();
    // The panel must be shown and filled first: positioning returns early for a hidden panel and
    // takes its size from the content.
    _position_armory_comparison(id);
    // Positions a second time later, when sizes and places may have settled. The id is captured by
    // value, and the call does nothing if another item has been selected by then.
    if (deps_.defer) deps_.defer([this, id] { _position_armory_comparison(id); });
  }
  const Record item = deps_.profile->find_item(id);
  std::string rarity = text_or(item, "rarity", "common");
  if (!rarity.empty()) rarity[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(rarity[0])));
  set_status(text_or(item, "name", "Item") + " selected \u2022 " + rarity + " \u2022 Item level " +
                 std::to_string(get_int(item, "item_level", 1, 1000000).value_or(1)),
             CREAM);
}

// Runs once per tick with the elapsed time, in the same unit as the two countdowns: the rest
// before the live value is requested, and the delay before an unheld panel closes.
void ArmoryScreen::_tick_armory_comparison_tooltip(double delta) {
  // A finished frame: the last build's widgets may go.
  if (!retired_.empty() && !deps_.defer) retired_.clear();
  // The panel may live in the overlay and not under this screen, so hiding the screen would not
  // hide it by itself.
  if (deps_.overlay) deps_.overlay->set_visible(visible());
  // The live value is asked for once the selection has rested.
  if (!live_preview_pending_item_.empty()) {
    if (live_preview_pending_item_ != armory_selected_item_id) {
      live_preview_pending_item_.clear();
    } else if ((live_preview_rest_ -= delta) <= 0.0) {
      // Copied before the member is cleared, since the request still needs the id. Clearing first
      // also means one rest leads to one request.
      const std::string id = live_preview_pending_item_;
      live_preview_pending_item_.clear();
      ask_live_preview(id);
    }
  }
  Control* panel = armory_comparison_panel.get();
  // A pinned panel never times out; it stays until it is dismissed or its pin is released.
  if (!panel || !panel->is_visible_in_tree() || armory_comparison_pinned) return;
  // Asked anew each tick, since the panel can move or be rebuilt under a pointer that stands
  // still.
  if (armory_input_modality == "mouse") armory_pointer_over_comparison = pointer_over_comparison();
  const bool keyboard = armory_input_modality == "keyboard";
  // Keyboard focus resting on the selected item holds the panel too (focus
  // that came back quietly, after a rebuild or a closed panel, set no focus item).
  auto* focused = ui() ? dynamic_cast<ArmoryItemButton*>(ui()->focus_owner()) : nullptr;
  const bool focus_on_selection = focused && focused->item_id == armory_selected_item_id;
  // One reason is enough to hold the panel. The two focus reasons count only in keyboard modality,
  // so focus left behind on a button does not keep the panel open for a mouse that has moved away.
  const bool held = !armory_pointer_item_id.empty() || armory_pointer_over_comparison ||
                    (keyboard && (!armory_keyboard_focus_item_id.empty() || focus_on_selection)) ||
                    (keyboard && focus_inside_comparison());
  if (held) {
    armory_tooltip_close_timer = 0.0;
    return;
  }
  // Zero means that no countdown is running. The first unheld tick only starts it, and later ones
  // count down. Were the delay 0.25 and each tick 0.1, the first tick would set 0.25, the next two
  // leave 0.15 and 0.05, and the fourth close the panel.
  if (armory_tooltip_close_timer <= 0.0) {
    armory_tooltip_close_timer = ARMORY_TOOLTIP_HANDOFF_DELAY;
    return;
  }
  armory_tooltip_close_timer -= delta;
  if (armory_tooltip_close_timer <= 0.0) _dismiss_armory_comparison();
}

void ArmoryScreen::_dismiss_armory_comparison() {
  // The id, the focus and the open state are read before anything is cleared or hidden, because
  // the status line and the return of focus at the end depend on how things stood before.
  const std::string was = armory_selected_item_id;
  const bool focus_in_panel = focus_inside_comparison();
  Control* shown_panel = armory_comparison_panel.get();
  const bool was_open = !was.empty() || (shown_panel && shown_panel->visible());
  armory_selected_item_id.clear();
  armory_tooltip_close_timer = 0.0;
  armory_pointer_item_id.clear();
  armory_pointer_over_comparison = false;
  armory_keyboard_focus_item_id.clear();
  armory_comparison_pinned = false;
  armory_sell_armed_item_id.clear();
  live_preview_pending_item_.clear();
  restyle_bag();
  if (Control* panel = armory_comparison_panel.get()) panel->hide();
  // Only a comparison that was open is said to be closed.
  if (was_open) set_status("Comparison closed \u2022 Tap any bag item to inspect its permanent roll.", MUTED);
  // Focus inside the closed panel goes back to the item it showed, without opening it again.
  if (focus_in_panel) {
    // The flag is up only around the grab, so that _on_armory_item_focus_entered() skips its
    // selection for this one change of focus.
    returning_focus_ = true;
    // Looks up the remembered id, as the selected id is already empty. If the item has no button
    // now, for example after it was sold, focus goes to the screen's primary control.
    if (Control* anchor = _armory_item_anchor(was)) {
      anchor->grab_focus();
    } else if (Control* primary = primary_control()) {
      primary->grab_focus();
    }
    returning_focus_ = false;
  }
}

// ---------------------------------------------------------------- placement

Control* ArmoryScreen::_armory_item_anchor(const std::string& id) const {
  // One item can have several buttons, in the bag and among the equipment slots. The one under the
  // pointer comes first, then the focused one, then the bag, then the slots, so the panel opens
  // beside the button in use.
  if (id.empty()) return nullptr;
  UiRoot* root = ui();
  if (root) {
    // Climbs from the hovered control, because the pointer may be over something inside the
    // button. Buttons outside the layer are passed over.
    for (Control* c = root->hovered(); c; c = c->parent_control()) {
      if (auto* b = dynamic_cast<ArmoryItemButton*>(c); b && b->item_id == id && deps_.layer->is_ancestor_of(b)) return b;
    }
    if (auto* b = dynamic_cast<ArmoryItemButton*>(root->focus_owner());
        b && b->item_id == id && deps_.layer->is_ancestor_of(b))
      return b;
  }
  // The bag builds only some of its rows, so an item may have no button here, or a reference whose
  // control is gone; both fall through to the equipment slots.
  if (auto it = armory_inventory_buttons.find(id); it != armory_inventory_buttons.end() && it->second.get())
    return it->second.get();
  if (Control* slots = armory_equipment_list.get()) {
    for (Control* c : slots->child_controls(false))
      if (auto* b = dynamic_cast<ArmoryItemButton*>(c); b && b->item_id == id) return b;
  }
  return nullptr;
}

void ArmoryScreen::_position_armory_comparison(const std::string& id) {
  Control* panel = armory_comparison_panel.get();
  // The deferred call can arrive after the selection has changed or the panel has closed, so both
  // are tested again here.
  if (id != armory_selected_item_id || !panel || !panel->visible()) return;
  Control* anchor = _armory_item_anchor(id);
  Control* parent = panel->parent_control();
  Control* frame = comparison_frame_.get();
  if (!anchor || !anchor->is_visible_in_tree() || !parent || !frame) return;
  const Form& form = comparison_form(portrait());
  const Vec2 content = panel->minimum_size();
  // The design size is a minimum; longer content makes the panel grow, and the placement uses the
  // grown size.
  const Vec2 size(std::max(form.design_size.x, content.x), std::max(form.design_size.y, content.y));
  panel->set_size(size);
  const Rect2 a(anchor->global_position() - frame->global_position(), anchor->size());
  const Vec2 view = ui() ? ui()->viewport_size() : frame->size();
  // The viewport seen from the frame: with the frame at (100, 40) and a view of 1280 by 720, it
  // runs from (-100, -40) to (1180, 680).
  const Rect2 window(-frame->global_position(), view);
  const Vec2 at = place_comparison(a, size, frame->size(), portrait(), window);
  // Goes from frame to parent coordinates by way of global ones, because the panel's parent can be
  // the overlay. With the frame at (100, 40) and the parent at the origin, (300, 60) becomes (400,
  // 100).
  panel->set_position(at + frame->global_position() - parent->global_position());
}

// ---------------------------------------------------------------- frame

void ArmoryScreen::_build_armory_comparison_tooltip(Control& parent, bool tall) {
  const Form& form = comparison_form(tall);
  // The frame remains the control that bounds the placement even when the overlay hosts the panel.
  comparison_frame_ = NodeRef<Control>(&parent);
  Control& host = deps_.overlay ? static_cast<Control&>(*deps_.overlay) : parent;
  auto* panel = host.add_named<PanelBox>("ArmoryComparisonTooltip");
  panel->set_style(MenuTheme::surface(MenuTheme::BLUE, GOLD, 16));
  panel->set_position(form.first_position);
  panel->set_size(form.design_size);
  panel->set_pointer_filter(PointerFilter::Stop);
  connections_ += panel->pointer_entered.connect([this] { _on_armory_comparison_mouse_entered(); });
  connections_ += panel->pointer_exited.connect([this] { _on_armory_comparison_mouse_exited(); });
  auto* column = panel->add_named<VBox>("ArmoryComparisonColumn");
  column->set_separation(8);
  auto* title_row = column->add_named<HBox>("ArmoryComparisonTitleRow");
  auto* title = add_label(*title_row, "ArmoryComparisonTitle", "ITEM COMPARISON", form.title_font, GOLD);
  title->set_h_size_flags(kSizeExpandFill);
  title->set_align(HAlign::Left, VAlign::Center);
  auto* close = title_row->add_named<Button>("ArmoryComparisonClose", "CLOSE");
  close->set_focus_mode(FocusMode::All);
  close->set_custom_minimum_size(form.close_size);
  close->set_font_size(tall ? 20 : 15);
  ArmoryStyle::_style_armory_tab(*close, false, CORAL);
  connections_ += close->pressed.connect([this] { _dismiss_armory_comparison(); });
  auto* list = column->add_named<VBox>("ArmoryComparisonList");
  list->set_separation(6);
  list->set_custom_minimum_size(form.list_minimum);
  // The other methods reach the panel and its list through these references and test them for
  // null, so they can be called before this has run.
  armory_comparison_panel = NodeRef<Control>(panel);
  armory_comparison_list = NodeRef<Control>(list);
  panel->hide();
}

// ---------------------------------------------------------------- content

std::unique_ptr<Control> ArmoryScreen::_armory_item_summary(const Record& item, const std::string& caption,
                                                            float width) const {
  // An empty record stands for a slot with nothing in it and gets the locked icon and fixed texts.
  // The caller receives ownership of the row and adds it to a parent.
  auto row = std::make_unique<HBox>();
  row->set_name("ArmoryItemSummary");
  row->set_separation(10);
  row->set_custom_minimum_size(Vec2(std::max(218.0f, width), 76));
  row->set_h_size_flags(kSizeExpandFill);
  auto* icon = row->add_named<ImageRect>("ArmorySummaryIcon");
  icon->set_image(VornIconLibrary::get_icon(item.empty() ? std::string(VornIconLibrary::LOCKED_SLOT)
                                                         : MenuUiKit::_item_icon_id(item)));
  icon->set_stretch(ImageStretch::Fit);
  icon->set_expand(true);
  icon->set_custom_minimum_size(Vec2(62, 62));
  icon->set_v_size_flags(kSizeShrinkCenter);
  icon->set_pointer_filter(PointerFilter::Ignore);
  auto* words = row->add_named<VBox>("ArmorySummaryWords");
  words->set_h_size_flags(kSizeExpandFill);
  words->set_separation(2);
  add_label(*words, "ArmorySummaryCaption", caption, 12, MUTED);
  auto* name = add_label(*words, "ArmorySummaryName", item.empty() ? "Empty slot" : text_or(item, "name", "Item"),
                         16, item.empty() ? EMPTY_SLOT : _rarity_color(string_or(item, "rarity", "")));
  name->set_autowrap(true);
  std::string source = "No gear equipped";
  if (!item.empty()) source = find_field(item, "source_name") ? string_or(item, "source_name", "")
                                                               : VornItemFactory::compatibility_label(item);
  auto* line = add_label(*words, "ArmorySummarySource", source, 12, MUTED);
  line->set_ellipsis(true);
  return row;
}

void ArmoryScreen::_armory_comparison_row(Control& list, const std::string& stat, double new_value, double worn_value,
                                          const std::string& unit) const {
  auto* row = list.add_named<HBox>("ArmoryComparisonRow");
  row->set_separation(8);
  row->set_custom_minimum_size(Vec2(0, 25));
  // The widths match those of the heading in _populate_comparison(); change both together or the
  // columns no longer line up. 168 + 82 + 82 + 105 plus three gaps of 8 make 461, just inside the
  // scroll area's 462.
  auto cell = [&](const std::string& name, const std::string& text, float width, Color color, HAlign align) {
    Label* l = add_label(*row, name, text, 14, color);
    l->set_custom_minimum_size(Vec2(width, 0));
    l->set_align(align, VAlign::Center);
    return l;
  };
  cell("ArmoryStatName", stat, 168, CREAM, HAlign::Left);
  cell("ArmoryStatNew", _armory_number(new_value) + unit, 82, CREAM, HAlign::Right);
  // A worn value of zero or less is shown as a dash, which also covers an empty slot and a stat
  // the worn item lacks.
  cell("ArmoryStatWorn", worn_value <= 0 ? std::string(DASH) : _armory_number(worn_value) + unit, 82, MUTED,
       HAlign::Right);
  const double d = new_value - worn_value;
  // The tolerance grows with the values but never falls below 1e-9, so a rounding remainder such
  // as 0.1 + 0.2 against 0.3 shows as no change and not as a tiny gain.
  const bool zero = std::fabs(d) <= 1e-9 * std::max({1.0, std::fabs(new_value), std::fabs(worn_value)});
  if (zero) {
    cell("ArmoryStatChange", DASH, 105, MUTED, HAlign::Right);
  } else {
    // The change is new less worn: 12 against 9 gives a gain of 3 with a plus sign, in the
    // positive group. For a loss no sign is added here.
    Label* change = cell("ArmoryStatChange", (d > 0 ? "+" : "") + _armory_number(d) + unit, 105, d > 0 ? MINT : CORAL,
                         HAlign::Right);
    change->add_to_group(d > 0 ? "armory_positive_delta" : "armory_negative_delta");
  }
}

void ArmoryScreen::link_comparison_focus(Control* anchor) {
  // The keyboard's way in and out: Tab from the item enters the panel's
  // actions, and leaving the last (or the first, backwards) returns to it.
  Control* panel = armory_comparison_panel.get();
  if (!panel) return;
  std::vector<Control*> ring = UiRoot::focus_candidates(panel);
  if (ring.empty()) return;
  // Candidates such as CLOSE, EQUIP, SELL become EQUIP, SELL, CLOSE. The empty case has to be
  // ruled out first, since begin() + 1 would be invalid.
  std::rotate(ring.begin(), ring.begin() + 1, ring.end());  // the actions first, CLOSE last
  UiRoot::link_focus_ring(ring);
  if (!anchor) return;
  // Opens the ring at the item: Next goes from the item to the first action, and Next from CLOSE
  // comes back to it, as does Previous from the first action. Without an anchor the ring stays
  // closed on itself.
  anchor->set_focus_neighbor(FocusDir::Next, ring.front());
  ring.back()->set_focus_neighbor(FocusDir::Next, anchor);
  ring.front()->set_focus_neighbor(FocusDir::Previous, anchor);
}

// Rebuilds the whole list for the selected item; nothing from the last build is reused. Without a
// profile or a list it leaves everything as it is.
void ArmoryScreen::_populate_comparison() {
  Control* list = armory_comparison_list.get();
  if (!list || !deps_.profile) return;
  while (list->child_count() > 0) {
    // remove_child gives back ownership, and the old widget goes to retire() so that it is not
    // destroyed in the middle of the rebuild.
    std::unique_ptr<Node> old = list->remove_child(list->child(list->child_count() - 1));
    retire(std::move(old));
  }
  // Cleared so that they do not go on pointing at the last build's widgets. For a worn item they
  // stay empty, as no sell button is made.
  armory_sell_button = {};
  armory_sell_status_label = {};
  const bool tall = portrait();
  const Form& form = comparison_form(tall);
  const Record s = deps_.profile->find_item(armory_selected_item_id);
  const std::string slot = string_or(s, "slot", "");
  Record e = Record::object();
  const Record loadout = deps_.profile->equipped_for_hero(armory_hero_kind);
  // The loadout gives an item id for each slot. A slot that is absent or holds no string leaves e
  // empty, and an empty e means nothing is worn there in all that follows.
  if (const Record* id = find_field(loadout, slot); id && id->is_string()) e = deps_.profile->find_item(id->get<std::string>());

  const bool wearable = VornItemFactory::is_item_compatible_with_hero(s, armory_hero_kind);
  const std::string label = upper(VornItemFactory::compatibility_label(s));
  const std::string hero_class = deps_.hero_class_label ? upper(deps_.hero_class_label(armory_hero_kind)) : "";
  auto* compat = add_label(*list, "ArmoryCompatibilityLabel",
                           wearable ? "COMPATIBLE \u2022 " + label
                                    : "WRONG CLASS \u2022 " + label + " \u2022 ACTIVE: " + hero_class,
                           form.compatibility_font, wearable ? MINT : CORAL);
  compat->set_autowrap(true);
  std::string details = upper(text_or(s, "rarity", "common")) + "  \u2022  ITEM LEVEL " +
                        std::to_string(get_int(s, "item_level", 1, 1000000).value_or(1)) + "  \u2022  " +
                        upper(text_or(s, "slot", "gear"));
  if (auto source = get_string(s, "source_name"); source && !source->empty()) details += "  \u2022  DROPPED BY " + upper(*source);
  add_label(*list, "ArmoryItemDetails", details, tall ? 15 : 13, CREAM)->set_autowrap(true);

  auto* summaries = list->add_named<HBox>("ArmorySummaries");
  summaries->set_separation(10);
  const float half = (form.list_minimum.x - 12) / 2;
  summaries->add_child(_armory_item_summary(s, "SELECTED", half));
  ArmoryStyle::_armory_divider(*summaries, Vec2(2, 0));
  summaries->add_child(_armory_item_summary(e, "EQUIPPED", half));

  auto* heading = list->add_named<HBox>("ArmoryStatHeading");
  heading->set_separation(8);
  for (const auto& [text, width, align] : {std::tuple{"STAT", 168.0f, HAlign::Left}, std::tuple{"NEW", 82.0f, HAlign::Right},
                                           std::tuple{"WORN", 82.0f, HAlign::Right},
                                           std::tuple{"CHANGE", 105.0f, HAlign::Right}}) {
    Label* l = add_label(*heading, std::string("ArmoryHeading") + text, text, 12, MUTED);
    l->set_custom_minimum_size(Vec2(width, 0));
    l->set_align(align);
  }
  auto* scroll = list->add_named<ScrollArea>("ArmoryStatScroll");
  scroll->set_custom_minimum_size(Vec2(462, tall ? 180 : 142));
  scroll->set_v_size_flags(kSizeExpandFill);
  auto* stats = scroll->add_named<VBox>("ArmoryStatList");
  stats->set_separation(2);
  for (const auto& [item, who] : {std::pair<const Record*, const char*>{&s, "Selected"}, std::pair<const Record*, const char*>{&e, "Equipped"}}) {
    if (item->empty()) continue;
    if (const std::string effect = VornItemFactory::intrinsic_description(*item); !effect.empty())
      add_label(*stats, "ArmoryIntrinsicEffect", std::string(who) + " effect: " + effect, 13, MINT)->set_autowrap(true);
  }
  // With nothing worn the level is passed as 0, so a level 12 item shows a dash under WORN and a
  // gain of 12.
  _armory_comparison_row(*stats, "Item level", static_cast<double>(get_int(s, "item_level", 1, 1000000).value_or(1)),
                         e.empty() ? 0.0 : static_cast<double>(get_int(e, "item_level", 1, 1000000).value_or(1)), "");
  const auto s_affixes = _armory_affix_map(s);
  const auto e_affixes = _armory_affix_map(e);
  // Returns a pointer into the vector it is given, so both affix vectors must stay unchanged while
  // the rows are being made.
  auto find = [](const auto& map, const std::string& id) -> const Record* {
    for (const auto& [k, v] : map)
      if (k == id) return &v;
    return nullptr;
  };
  std::vector<std::string> order;
  for (const auto& [id, v] : s_affixes) order.push_back(id);
  // The selected item's affixes come first and those found only on the worn item follow: a, b
  // against b, c gives a, b, c, each once.
  for (const auto& [id, v] : e_affixes)
    if (!find(s_affixes, id)) order.push_back(id);
  for (const std::string& id : order) {
    const Record* sa = find(s_affixes, id);
    const Record* ea = find(e_affixes, id);
    std::string name = sa ? string_or(*sa, "name", "") : ea ? string_or(*ea, "name", "") : id;
    std::string unit = sa ? string_or(*sa, "unit", "") : "";
    // The selected item's unit is preferred, and the worn item's fills in when that is missing or
    // empty. In the row below, the side without the affix counts as 0, so a stat that would be
    // lost appears as a negative change.
    if (unit.empty() && ea) unit = string_or(*ea, "unit", "");
    _armory_comparison_row(*stats, title_case(name.empty() ? id : name), sa ? number_or(*sa, "value", 0.0) : 0.0,
                           ea ? number_or(*ea, "value", 0.0) : 0.0, unit);
  }

  auto* actions = list->add_named<HBox>("ArmoryComparisonActions");
  actions->set_separation(10);
  actions->set_h_size_flags(kSizeShrinkEnd);
  const Vec2 button_size(tall ? 220 : 190, tall ? 52 : 38);
  const int button_font = tall ? 20 : 15;
  // Ids are compared because the selection can be the very item in the slot. Such an item can only
  // be unequipped here; the sell button belongs to the other branch. The test for an empty e keeps
  // two missing ids from counting as equal.
  const bool worn = !e.empty() && string_or(e, "id", "") == string_or(s, "id", "");
  if (worn) {
    auto* unequip = actions->add_named<Button>("ArmoryUnequipButton", "UNEQUIP");
    unequip->set_focus_mode(FocusMode::All);
    unequip->set_custom_minimum_size(button_size);
    unequip->set_font_size(button_font);
    ArmoryStyle::_style_armory_tab(*unequip, false, CORAL);
    // The slot is captured by value, as the press comes long after this function has returned. The
    // equip and sell handlers take no argument and work on the state at the time of the press.
    connections_ += unequip->pressed.connect([this, slot] { _unequip_armory_slot(slot); });
  } else {
    auto* equip = actions->add_named<Button>("ArmoryEquipButton", wearable ? "EQUIP" : "WRONG CLASS");
    equip->set_focus_mode(FocusMode::All);
    equip->set_custom_minimum_size(button_size);
    equip->set_font_size(button_font);
    ArmoryStyle::_style_armory_tab(*equip, wearable, wearable ? GOLD : CORAL);
    equip->set_disabled(!wearable);
    connections_ += equip->pressed.connect([this] { _equip_selected_item(); });
    auto* sell = actions->add_named<Button>("ArmorySellButton", "CHECKING VALUE\u2026");
    sell->set_focus_mode(FocusMode::All);
    sell->set_custom_minimum_size(Vec2(button_size.x + 40, button_size.y));
    sell->set_font_size(button_font);
    ArmoryStyle::_style_armory_tab(*sell, false, CORAL);
    // Starts disabled under its waiting text; the sale preview requested at the end of this
    // function is what enables it.
    sell->set_disabled(true);
    connections_ += sell->pressed.connect([this] { _on_armory_sell_pressed(); });
    armory_sell_button = NodeRef<Button>(sell);
    auto* status = add_label(*list, "ArmorySellStatus", "", tall ? 16 : 13, MUTED);
    status->set_autowrap(true);
    status->set_align(HAlign::Right);
    armory_sell_status_label = NodeRef<Label>(status);
  }
  // The sale's first preview enables its button, so the keyboard's ring comes after it.
  if (!worn) _request_armory_sale_preview(armory_selected_item_id);
  // Has to follow every rebuild, since the earlier links lead to controls that have been removed.
  // The anchor is looked up again because the item's button may have changed too.
  link_comparison_focus(_armory_item_anchor(armory_selected_item_id));
}

}  // namespace vg
