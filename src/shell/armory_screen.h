#pragma once
#include <optional>
// The armory: the loadout of one hero on a paper doll beside the bag, a
// class filter, a comparison panel that follows mouse, keyboard and touch,
// equip and unequip through the profile's transactions, and the two-press
// vendor sale. The screen is rebuilt from nothing after every change.
//
// Files: armory_screen.cpp (opening, views, rebuild, received profiles),
// armory_bag.cpp (slots, bag, class filter, equip), armory_comparison.cpp
// (selection, modality, placement, content), armory_sale.cpp (the sale).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_event.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/run_palette.h"

namespace vg {

class Clock;
class Label;
class OnlineClient;
class OptionList;
class ProfileStore;
class UiLayer;
class UiRoot;

class ArmoryScreen;
class ArmoryBagGrid;

// A bag cell or an equipment slot, with the tags the armory reads back.
class ArmoryItemButton : public Button {
 public:
  std::string item_id;  // empty for an empty slot
  std::string slot_id;  // slots only
  Color rarity_color{1, 1, 1, 1};
  bool compatible = true;
  bool slot = false;
  // The description read out as the button's name; an item's is made when asked.
  std::string accessible_name() const;
  std::string fixed_name;
  const ArmoryScreen* screen = nullptr;
  // The armory's handlers on this cell (they go with it).
  ConnectionSet handlers;
};

class ArmoryScreen {
 public:
  static constexpr double ARMORY_TOOLTIP_HANDOFF_DELAY = 0.4;
  static constexpr std::int64_t TOUCH_WINDOW_MSEC = 600;
  static constexpr std::int64_t NO_TOUCH_MSEC = -100000;
  // A selection must rest this long before the service is asked for its live value.
  static constexpr double LIVE_PREVIEW_REST_SECONDS = 0.25;
  static constexpr float GAP = 10;
  static constexpr float MARGIN = 12;

  static constexpr Color GOLD = RunPalette::GOLD;
  static constexpr Color MINT = RunPalette::MINT;
  static constexpr Color CORAL = RunPalette::CORAL;
  static constexpr Color VIOLET = RunPalette::VIOLET;
  static constexpr Color CREAM = RunPalette::CREAM;
  static constexpr Color MUTED = RunPalette::MUTED;
  static constexpr Color INK = RunPalette::INK;
  static constexpr Color SKY = RunPalette::SKY;
  static constexpr Color EMPTY_SLOT = Color::from_rgba8(0x52, 0x71, 0x6c);

  static constexpr const char* LOCKED_EQUIP_TEXT =
      "Listed or offered items cannot be equipped. Cancel the listing or trade first.";
  static constexpr const char* STORAGE_TEXT = "Could not save the equipment change. Free device storage and try again.";

  struct SlotRow {
    std::string_view id;
    std::string_view caption;
    Vec2 position;
  };
  static constexpr std::array<SlotRow, 7> SLOTS = {{
      {"weapon", "WEAPON", {8, 40}},
      {"gloves", "GLOVES", {8, 142}},
      {"boots", "BOOTS", {8, 244}},
      {"head", "HEAD", {284, 4}},
      {"shoulders", "SHOULDER", {284, 88}},
      {"chest", "CHEST", {284, 172}},
      {"charm", "CHARM", {284, 256}},
  }};

  struct Form {
    Vec2 design_size;
    Vec2 first_position;
    int title_font;
    Vec2 close_size;
    Vec2 list_minimum;
    int compatibility_font;
  };
  static const Form& comparison_form(bool portrait);

  // What the screen reaches of the running game.
  struct Deps {
    UiLayer* layer = nullptr;
    // Where the comparison panel floats, drawn over the screen and its hero
    // sprite; without one it floats in the screen itself.
    UiLayer* overlay = nullptr;
    // Makes the overlay at the first opening, when none was given.
    std::function<UiLayer*()> make_overlay;
    ProfileStore* profile = nullptr;
    OnlineClient* online = nullptr;
    const Clock* clock = nullptr;
    std::function<bool()> portrait;
    std::function<MenuUiKit::MenuContext()> context;
    // Header chips, and the camp's summaries.
    std::function<void()> refresh_status_bars;
    std::function<void()> refresh_menu_summary;
    std::function<void(const std::string& title, const std::string& body, Control* source)> show_help;
    // Closes the hero details sheet and the help card, hides the other menu screens.
    std::function<void()> leave_other_screens;
    std::function<void()> open_settings;
    // Asks for the auction listings (the market); false when nothing was sent.
    std::function<bool()> fetch_auction;
    // Runs after the current notification, later in the same frame.
    std::function<void(std::function<void()>)> defer;
    // The hero's display name and class label by kind.
    std::function<std::string(int)> hero_name;
    std::function<std::string(int)> hero_class_label;
  };

  explicit ArmoryScreen(Deps deps);
  ~ArmoryScreen();
  ArmoryScreen(const ArmoryScreen&) = delete;
  ArmoryScreen& operator=(const ArmoryScreen&) = delete;

  // ---- screen ----
  void _show_armory();
  void _rebuild_armory_panel();
  void _switch_armory_view(const std::string& next_view);
  void _on_economy_profile_received(const Record& profile);
  // Economy messages go to the status line while the screen shows.
  void _on_economy_action_completed(const std::string& action, const std::string& message, bool success);
  bool visible() const;
  bool portrait() const;
  // The market's listings request (wired when the market view exists).
  void set_fetch_auction(std::function<bool()> fetch) { deps_.fetch_auction = std::move(fetch); }
  // Builds the market view (given an online identity) into the content area or the portrait column.
  void set_build_market(std::function<void(Control&, bool)> build) { build_market_ = std::move(build); }
  // The control the screen opens on.
  Control* primary_control() const;

  // ---- slots, bag, class filter, equip ----
  std::vector<std::string> _armory_equipped_item_ids() const;
  bool _armory_item_matches_class(const Record& item) const;
  std::string _armory_item_tooltip(const Record& item) const;
  // The description of an item of the profile ("" when there is none).
  std::string item_description(const std::string& item_id) const;
  static std::string _armory_number(double value);
  static Color _rarity_color(std::string_view rarity);
  // Empty cells that complete the bag's rows (at least two full rows).
  static int filler_cells(int shown, int columns);
  void _equip_selected_item();
  void _unequip_armory_slot(const std::string& slot_id);
  void _on_class_filter_chosen(const std::string& filter_id);

  // ---- comparison ----
  // Every input event, before any widget sees it.
  void observe_input(const UiEvent& e);
  void _tick_armory_comparison_tooltip(double delta);
  void _dismiss_armory_comparison();
  bool comparison_open() const;
  void _select_armory_item(const std::string& item_id, bool pin = false);
  void _on_armory_item_mouse_entered(const std::string& item_id);
  void _on_armory_item_mouse_exited(const std::string& item_id);
  void _on_armory_item_focus_entered(const std::string& item_id);
  void _on_armory_item_focus_exited(const std::string& item_id);
  void _on_armory_item_pressed(const std::string& item_id);
  void _on_armory_comparison_mouse_entered();
  void _on_armory_comparison_mouse_exited();
  void _position_armory_comparison(const std::string& item_id);
  Control* _armory_item_anchor(const std::string& item_id) const;
  // Where a panel of `size` goes beside `anchor` inside `bounds` (both in the parent's coordinates).
  // `window`: the whole window in the same coordinates; where the frame has no
  // room beside the anchor, the panel may reach past the frame into it.
  static Vec2 place_comparison(Rect2 anchor, Vec2 size, Vec2 bounds, bool portrait,
                               std::optional<Rect2> window = std::nullopt);
  // affix id → {name, value, unit}, in the item's order (a repeated id keeps its first place).
  static std::vector<std::pair<std::string, Record>> _armory_affix_map(const Record& item);
  static std::string title_case(std::string_view id);

  // ---- sale ----
  void _request_armory_sale_preview(const std::string& item_id);
  void _apply_armory_sale_preview(const Record& preview);
  void _on_armory_sell_pressed();
  void _on_gear_sale_preview_received(const Record& preview);
  void _on_gear_sale_completed(const Record& result);
  std::string _first_armory_item_id() const;

  // ---- state ----
  int armory_hero_kind = 0;
  // The armory's two tabs; "loadout" and "market" are their names.
  enum class View { Loadout, Market };
  View armory_view = View::Loadout;
  std::string armory_class_filter = "all";
  std::string armory_selected_item_id;
  double armory_tooltip_close_timer = 0.0;
  std::string armory_pointer_item_id;
  bool armory_pointer_over_comparison = false;
  std::string armory_keyboard_focus_item_id;
  bool armory_comparison_pinned = false;
  std::int64_t armory_last_touch_msec = NO_TOUCH_MSEC;
  std::string armory_input_modality = "mouse";
  Record armory_sell_preview = Record::object();
  std::string armory_sell_armed_item_id;
  // The item whose sale is on its way (the button reads "SELLING…").
  std::string armory_selling_item_id;
  bool sell_retry_tag = false;

  // Widgets of the current build (null when the build has none).
  NodeRef<Control> armory_inventory_list;
  NodeRef<Control> armory_equipment_list;
  NodeRef<Control> armory_comparison_panel;
  NodeRef<Control> armory_comparison_list;
  NodeRef<Button> armory_sell_button;
  NodeRef<Label> armory_sell_status_label;
  NodeRef<Label> armory_status_label;
  NodeRef<OptionList> armory_class_filter_list;
  NodeRef<Button> armory_loadout_tab;
  // The bag cells that are built now (the grid builds the rows in or near its view).
  std::map<std::string, NodeRef<ArmoryItemButton>> armory_inventory_buttons;
  // The ids the bag shows, in their order.
  std::vector<std::string> bag_items;

  // Counts, for tests and the report: rebuilds done, live previews asked for.
  int rebuild_count = 0;
  int live_preview_requests = 0;
  // Bag cells made new (the others were taken back from the last build).
  int bag_cells_made = 0;

 private:
  // screen
  void build_landscape();
  void build_portrait();
  void build_title_row(Control& parent, bool portrait);
  void _build_armory_loadout(Control& content);
  void _build_portrait_armory_loadout(Control& column);
  Control* build_paper_area(Control& parent);
  void build_market(Control& parent, bool portrait);
  void set_status(const std::string& text, Color color);
  std::string loadout_status_text() const;
  void restore_focus_by_name(const std::string& name);
  std::string profile_fingerprint() const;
  // bag
  void _populate_equipment();
  void _populate_inventory();
  OptionList* _make_armory_class_filter(Control& parent, bool portrait);
  void _style_armory_inventory_icon(ArmoryItemButton& button, bool selected) const;
  std::unique_ptr<ArmoryItemButton> make_item_button(const Record& item, const std::string& name) const;
  void connect_item_handlers(ArmoryItemButton& button, ConnectionSet& into);
  std::unique_ptr<Control> make_bag_cell(int index);
  void drop_bag_cell(std::unique_ptr<Node> cell);
  std::set<int> kept_bag_rows() const;
  // Builds and drops bag rows for the view, keyboard focus and the selection.
  void refresh_bag_window();
  ArmoryBagGrid* bag_grid() const;
  void setup_bag_grid(ArmoryBagGrid& grid);
  // Keeps a detached node alive until the frame ends.
  void retire(std::unique_ptr<Node> node);
  // The shown item at `index` of the bag, read in place (null when gone).
  const Record* bag_item(int index) const;
  void link_bag_focus();
  void restyle_bag();
  // comparison
  void _build_armory_comparison_tooltip(Control& parent, bool portrait);
  void _populate_comparison();
  std::unique_ptr<Control> _armory_item_summary(const Record& item, const std::string& caption, float width) const;
  void _armory_comparison_row(Control& list, const std::string& stat, double new_value, double worn_value,
                              const std::string& unit) const;
  bool pointer_over_comparison() const;
  bool focus_inside_comparison() const;
  void link_comparison_focus(Control* anchor);
  // sale
  void set_sell_button(const std::string& text, bool enabled);
  void set_sell_status(const std::string& text, Color color);
  void ask_live_preview(const std::string& item_id);

  UiRoot* ui() const;
  std::int64_t now_msec() const;

  Deps deps_;
  std::function<void(Control&, bool)> build_market_;
  ConnectionSet connections_;
  // Children of the last build, freed after the current frame.
  std::vector<std::unique_ptr<Node>> retired_;
  bool retire_queued_ = false;
  // Bag cells of the last build, by item id, for the next build to take
  // back (what it does not take is freed with the retired nodes).
  std::unordered_map<std::string, std::unique_ptr<Node>> cell_pool_;
  bool pool_cells_ = false;
  // The control whose coordinates place the comparison panel.
  NodeRef<Control> comparison_frame_;
  Vec2 pointer_position_;
  bool left_button_held_ = false;
  std::string last_fingerprint_;
  // The bag's shown items: their place in the bag, and in the profile's inventory.
  std::unordered_map<std::string, int> bag_index_;
  std::vector<std::size_t> bag_item_slots_;
  // The live preview waiting for its selection to rest.
  std::string live_preview_pending_item_;
  double live_preview_rest_ = 0.0;
  std::string live_preview_asked_item_;
  Record last_live_preview_ = Record::object();
  // A sync that was refused at once leaves the opening text alone no longer.
  bool syncing_ = false;
  // Focus going back to an item from a closed panel selects nothing.
  bool returning_focus_ = false;
};

}  // namespace vg
