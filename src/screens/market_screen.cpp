/*
 * Builds the market view of the armory, an auction half and a direct trade half, and runs its
 * requests. The service's answers replace listings_ or trades_, and the windowed lists bind their
 * rows from those records by index. A pressed row is held by its ID until the next list arrives,
 * so it cannot be sent twice. A successful action starts a chain: the economy profile is fetched,
 * then the auction list if the armory was not rebuilt, and a received auction list leads to a
 * request for the trades. Answers that arrive while the view is not built are dropped.
 */
#include "screens/market_screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/number_field.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/text_entry.h"
#include "platform/render/shape_builder.h"
#include "platform/ui/ui_root.h"
#include "presentation/menu_theme.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/vorn_icon_library.h"
#include "screens/market_list_window.h"
#include "screens/market_operations.h"
#include "screens/market_rows.h"
#include "screens/record_release.h"
#include "shell/armory_screen.h"
#include "shell/armory_style.h"

namespace vg {

namespace {

constexpr Color GOLD = ArmoryScreen::GOLD;
constexpr Color MINT = ArmoryScreen::MINT;
constexpr Color VIOLET = ArmoryScreen::VIOLET;
constexpr Color MUTED = ArmoryScreen::MUTED;
constexpr Color CREAM = ArmoryScreen::CREAM;
constexpr Color ROW_FILL = Color::from_rgba8(0x07, 0x1f, 0x29, 0xd8);
constexpr Color ROW_HOVER = Color::from_rgba8(0x17, 0x38, 0x42, 0xf0);

constexpr const char* SYNCING_LISTINGS = "Syncing player listings\u2026";
constexpr const char* NO_LISTINGS = "No player listings yet.";
constexpr const char* NO_TRADES = "No pending trades.";
constexpr const char* HELD = "  \u2022  WAITING\u2026";

// A row of the two lists: a left-aligned caption with an icon tile in its left part.
class MarketRow : public Button {
 public:
  // The list index the row is bound to now, -1 before the first binding. kept_rows reads it to
  // keep the focused row built.
  int index = -1;
  PanelBox* tile = nullptr;
  ImageRect* icon = nullptr;
  // The press connection of the current binding. It is cleared on unbinding and before a new
  // binding, so a pooled row never acts for the index it showed earlier.
  ConnectionSet handlers;
};

// `text_left`: the caption's left margin (the room for the icon tile in portrait, whose text has no indent).
void style_row(MarketRow& row, Color rarity, float icon_size, float text_left = 8) {
  // The four states and the focus ring share this base, so the caption keeps the same left margin
  // whichever of them is drawn.
  auto flat = [text_left](Color fill, Color edge, float width) {
    StyleBox box = ArmoryStyle::_armory_flat_style(fill, edge, width, 8, 8);
    box.set_content_margin(kSideLeft, text_left);
    return box;
  };
  row.set_style_override("normal", flat(ROW_FILL, rarity.with_alpha(0.72f), 1));
  row.set_style_override("hover", flat(ROW_HOVER, rarity, 2));
  row.set_style_override("pressed", flat(ROW_HOVER, rarity, 2));
  row.set_style_override("disabled", flat(ROW_FILL, rarity.with_alpha(0.3f), 1));
  StyleBox ring = flat(Color(0, 0, 0, 0), CREAM, 2);
  // Without a centre the ring is a border alone and leaves the row's fill as it is.
  ring.draw_center = false;
  row.set_style_override("focus", ring);
  for (const char* key : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"})
    row.set_color_override(key, rarity);
  row.set_color_override("font_disabled_color", rarity.with_alpha(0.55f));
  // Also sets the tile's size, so make_row has to assign row.tile before it calls this.
  if (row.tile) {
    row.tile->set_style(ArmoryStyle::_armory_flat_style(Color::from_rgba8(0x10, 0x2e, 0x38), rarity, 2, 8, 4));
    row.tile->set_size(Vec2(icon_size, icon_size));
  }
}

std::string icon_id(const Record& item) {
  // The ID found here just tells whether the item has an icon_id or a base_id at all. With
  // neither, the locked slot is shown; otherwise the kit picks the icon from the whole item.
  const std::string id = MarketRows::text(item, "icon_id", MarketRows::text(item, "base_id"));
  return id.empty() ? "locked_slot" : MenuUiKit::_item_icon_id(item);
}

}  // namespace

MarketScreen::MarketScreen(Deps deps) : deps_(std::move(deps)) {
  // Operations passed in take precedence over the online client. When there are none, the wrapper
  // made here is owned by own_operations_, and deps_.operations merely borrows it, so the rest of
  // the class uses one pointer for both cases.
  if (!deps_.operations && deps_.online) {
    own_operations_ = std::make_unique<OnlineMarketOperations>(deps_.online);
    deps_.operations = own_operations_.get();
  }
  if (OnlineClient* o = deps_.online) {
    signals_ += o->economy_action_completed.connect(
        [this](std::string a, std::string m, bool s) { _on_economy_action_completed(a, m, s); });
  }
}

MarketScreen::~MarketScreen() = default;

void MarketScreen::defer(std::function<void()> fn) {
  if (deps_.defer) {
    deps_.defer(std::move(fn));
  } else {
    // Without a deferral hook the function runs right here, inside the caller. Callers therefore
    // set the state it depends on before they call defer.
    fn();
  }
}

// Portrait text is enlarged by the game as each control is added (at least
// 24 pt), so both layouts name the same sizes here.
int MarketScreen::font(int size) const { return size; }

std::string MarketScreen::selected_id() const { return deps_.armory ? deps_.armory->armory_selected_item_id : ""; }

// Null when the list is gone or not yet built; the callers test for that.
MarketListWindow* MarketScreen::auction_list() const {
  return dynamic_cast<MarketListWindow*>(armory_auction_list.get());
}
MarketListWindow* MarketScreen::trade_list() const { return dynamic_cast<MarketListWindow*>(armory_trade_list.get()); }

bool MarketScreen::built() const {
  // A build the armory has since replaced is detached (and freed at the frame's end).
  Control* list = armory_auction_list.get();
  // All three conditions are needed: the list exists, it is still in the tree, and the armory is
  // showing the market. The answer handlers and the deferred requests use this to do nothing once
  // the player has moved on.
  return list && list->is_inside_tree() && deps_.armory && deps_.armory->armory_view == ArmoryScreen::View::Market;
}

void MarketScreen::set_status(const std::string& text) {
  if (!deps_.armory) return;
  if (Label* status = deps_.armory->armory_status_label.get()) status->set_text(text);
}

// ---------------------------------------------------------------- building

void MarketScreen::_build_armory_market(Control& content) { build(content, false); }

void MarketScreen::_build_portrait_armory_market(Control& column) { build(column, true); }

void MarketScreen::build(Control& parent, bool portrait) {
  // Kept as a member because rows are made and bound later, during layout and scrolling, when the
  // argument is gone.
  portrait_ = portrait;
  // The last build's connections and references go first, so nothing below can reach controls that
  // are being replaced.
  build_connections_.clear();
  armory_auction_list = {};
  armory_trade_list = {};
  armory_price_spin = {};
  trade_target_field = {};
  own_trade_id_field = {};
  selected_label = {};
  auction_placeholder = {};
  trade_placeholder = {};
  // A new build shows nothing of the last one's lists until the answers come.
  retire_list(std::exchange(listings_, Record::array()));
  retire_list(std::exchange(trades_, Record::array()));
  if (portrait) {
    auto* auction = parent.add_named<PanelBox>("PortraitAuctionPanel");
    auction->set_style(MenuUiKit::_ribbon_style(MenuTheme::INK.with_alpha(0.8f), GOLD, 12, 14));
    build_auction_half(*auction, true);
    auto* trades = parent.add_named<PanelBox>("PortraitDirectTradePanel");
    trades->set_style(MenuUiKit::_ribbon_style(MenuTheme::INK.with_alpha(0.8f), VIOLET, 12, 14));
    build_trade_half(*trades, true);
  } else {
    auto* row = parent.add_named<HBox>("ArmoryMarketRow");
    row->set_anchors_preset(AnchorPreset::FullRect);
    row->set_separation(14);
    build_auction_half(*row, false)->set_stretch_ratio(1.15f);
    ArmoryStyle::_armory_divider(*row, Vec2(2, 0));
    build_trade_half(*row, false);
  }
  // Runs last because it needs both lists, the refresh button and the trade ID field to exist.
  link_focus();
}

Control* MarketScreen::build_auction_half(Control& parent, bool portrait) {
  auto* half = parent.add_named<VBox>("ArmoryAuctionHalf");
  half->set_separation(portrait ? 12 : 8);
  half->set_h_size_flags(kSizeExpandFill);

  auto* head = half->add_named<HBox>("ArmoryAuctionHead");
  head->set_separation(12);
  auto* title = head->add_named<Label>("ArmoryAuctionTitle", "AUCTION HOUSE");
  title->set_font_size(font(19));
  title->set_color(GOLD);
  // An empty record stands for no profile, no selection or an item the profile no longer finds;
  // all three show as NONE in the muted colour.
  const Record item = deps_.profile && !selected_id().empty() ? deps_.profile->find_item(selected_id()) : Record();
  const std::string name = item.empty() ? "NONE" : MarketRows::upper(MarketRows::text(item, "name", "item"));
  // In portrait the label gets a line of its own below the title; otherwise it shares the title's
  // line and is pushed to the right. The cast gives both branches the common type Control*, which
  // the conditional expression requires.
  auto* selected = (portrait ? static_cast<Control*>(half) : head)->add_named<Label>("ArmoryMarketSelected", "SELECTED: " + name);
  selected->set_font_size(font(14));
  selected->set_color(item.empty() ? MUTED : ArmoryScreen::_rarity_color(MarketRows::text(item, "rarity")));
  selected->set_ellipsis(true);
  selected->set_h_size_flags(kSizeExpandFill);
  selected->set_align(portrait ? HAlign::Left : HAlign::Right, VAlign::Center);
  title->set_align(HAlign::Left, VAlign::Center);
  selected_label = NodeRef<Label>(selected);

  auto* controls = half->add_named<HBox>("ArmoryAuctionControls");
  controls->set_separation(10);
  auto* prefix = controls->add_named<Label>("ArmoryPricePrefix", "G ");
  prefix->set_font_size(font(17));
  prefix->set_color(GOLD);
  prefix->set_align(HAlign::Left, VAlign::Center);
  auto* price = controls->add_named<NumberField>("ArmoryPriceSpin", static_cast<double>(MarketRows::PRICE_MIN),
                                                 static_cast<double>(MarketRows::PRICE_MAX), 1.0);
  // The field starts at 100 on each build, so a price typed before a rebuild is not carried over.
  price->set_value_no_signal(static_cast<double>(MarketRows::PRICE_DEFAULT));
  price->set_custom_minimum_size(Vec2(portrait ? 190 : 130, portrait ? 56 : 38));
  price->set_font_size(font(16));
  price->set_focus_mode(FocusMode::All);
  price->set_tooltip_text("Price in gold");
  armory_price_spin = NodeRef<NumberField>(price);
  auto* list_button = controls->add_named<Button>("ArmoryListItemButton", "LIST ITEM");
  list_button->set_focus_mode(FocusMode::All);
  list_button->set_font_size(font(15));
  list_button->set_custom_minimum_size(Vec2(portrait ? 180 : 118, portrait ? 56 : 38));
  ArmoryStyle::_style_armory_tab(*list_button, true, GOLD);
  build_connections_ += list_button->pressed.connect([this] { _list_selected_item(); });
  auto* refresh = controls->add_named<Button>("ArmoryRefreshButton", "REFRESH");
  refresh->set_focus_mode(FocusMode::All);
  refresh->set_font_size(font(15));
  refresh->set_custom_minimum_size(Vec2(portrait ? 170 : 110, portrait ? 56 : 38));
  ArmoryStyle::_style_armory_tab(*refresh, false, MINT);
  // This asks for the auction list alone, but the trades follow: _on_auction_list_received
  // requests them once the listings are in.
  build_connections_ += refresh->pressed.connect([this] {
    if (deps_.operations) deps_.operations->fetch_auction();
  });

  auto [placeholder, list] = add_row_list(*half, true, portrait);
  placeholder->set_text(SYNCING_LISTINGS);
  auction_placeholder = NodeRef<Label>(placeholder);
  armory_auction_list = NodeRef<Control>(list);
  return half;
}

Control* MarketScreen::build_trade_half(Control& parent, bool portrait) {
  auto* half = parent.add_named<VBox>("ArmoryTradeHalf");
  half->set_separation(portrait ? 12 : 8);
  half->set_h_size_flags(kSizeExpandFill);
  auto* title = half->add_named<Label>("ArmoryTradeTitle", "DIRECT TRADES");
  title->set_font_size(font(19));
  title->set_color(VIOLET);

  auto* offer_row = half->add_named<HBox>("ArmoryTradeOfferRow");
  offer_row->set_separation(10);
  auto* target = offer_row->add_named<TextEntry>("ArmoryTradeTarget");
  target->set_placeholder(portrait ? "Friend's full device ID" : "Target device ID");
  target->set_font_size(font(15));
  target->set_max_length(128);
  target->set_h_size_flags(kSizeExpandFill);
  target->set_custom_minimum_size(Vec2(160, portrait ? 56 : 38));
  target->set_focus_mode(FocusMode::All);
  trade_target_field = NodeRef<TextEntry>(target);
  auto* offer = offer_row->add_named<Button>("ArmoryOfferButton", "OFFER SELECTED ITEM");
  offer->set_focus_mode(FocusMode::All);
  offer->set_font_size(font(15));
  offer->set_custom_minimum_size(Vec2(portrait ? 300 : 196, portrait ? 56 : 38));
  ArmoryStyle::_style_armory_tab(*offer, true, VIOLET);
  build_connections_ += offer->pressed.connect([this] { _offer_selected_item(); });
  // Submitting the field does the same as the offer button, with the same checks.
  build_connections_ += target->text_submitted.connect([this](std::string) { _offer_selected_item(); });

  auto* own = half->add_named<TextEntry>("ArmoryOwnTradeId");
  own->set_text_no_signal(deps_.profile ? deps_.profile->device_id() : "");
  // Not editable but still focusable, because focus is what selects the ID for copying.
  own->set_editable(false);
  own->set_font_size(font(13));
  own->set_custom_minimum_size(Vec2(160, portrait ? 52 : 34));
  own->set_focus_mode(FocusMode::All);
  own->set_tooltip_text("Your full trade ID \u2014 tap to select and copy");
  own_trade_id_field = NodeRef<TextEntry>(own);
  build_connections_ += own->focus_entered.connect([this] {
    // Looked up through the member reference rather than a captured pointer, so a field that is
    // gone is skipped.
    if (TextEntry* field = own_trade_id_field.get()) field->select_all();
  });

  auto [placeholder, list] = add_row_list(*half, false, portrait);
  // Hidden until show_trades decides: unlike the auction half, this one has no syncing text while
  // its answer is awaited.
  placeholder->hide();
  trade_placeholder = NodeRef<Label>(placeholder);
  armory_trade_list = NodeRef<Control>(list);
  return half;
}

std::pair<Label*, MarketListWindow*> MarketScreen::add_row_list(Control& half, bool auction, bool portrait) {
  const std::string kind = auction ? "Auction" : "Trade";
  // Each list scrolls in its own area (in portrait a few rows tall, so the
  // other panel stays within reach).
  auto* scroll = half.add_named<ScrollArea>("Armory" + kind + "Scroll");
  scroll->set_v_size_flags(kSizeExpandFill);
  scroll->set_follow_focus(true);
  const float row_height = auction ? auction_row() : trade_row();
  // Room for four listings or three trades with their gaps. With rows 60 tall, the auction area
  // would be at least 4 * 66 = 264 high.
  if (portrait) scroll->set_custom_minimum_size(Vec2(0, (auction ? 4 : 3) * (row_height + 6)));
  auto* holder = scroll->add_named<VBox>("Armory" + kind + "ListColumn");
  holder->set_separation(portrait ? 6 : 4);
  auto* placeholder = holder->add_named<Label>("Armory" + kind + "Placeholder", "");
  placeholder->set_font_size(font(14));
  placeholder->set_color(MUTED);
  auto* list = holder->add_named<MarketListWindow>("Armory" + kind + "List", row_height, portrait ? 6.0f : 4.0f);
  list->set_h_size_flags(kSizeExpandFill);
  // The callbacks capture this, so the list must not call them after the screen is destroyed.
  list->make_row = [this, auction] { return make_row(auction); };
  if (auction) list->bind_row = [this](Control& row, int index) { bind_listing(row, index); };
  else list->bind_row = [this](Control& row, int index) { bind_trade(row, index); };
  // The cast holds because make_row creates nothing but MarketRow controls for these lists.
  list->unbind_row = [](Control& row) { static_cast<MarketRow&>(row).handlers.clear(); };
  // The focused row stays built, so focus never falls off a scrolled list.
  list->kept_rows = [list] {
    std::set<int> keep;
    if (UiRoot* root = list->ui_root()) {
      // The parent test matters because both lists hold MarketRow controls. Without it, focus on
      // trade 5 would also keep listing 5 built.
      if (auto* focused = dynamic_cast<MarketRow*>(root->focus_owner()); focused && focused->parent() == list)
        keep.insert(focused->index);
    }
    return keep;
  };
  // The focus links are plain pairs between neighbouring rows, so they have to be set again
  // whenever rows come or go.
  list->window_changed = [this] { link_focus(); };
  return {placeholder, list};
}

// Makes the parts that stay the same for the row's whole life; the texts, colours and press
// handler come with bind_common. The row belongs to the list that asked for it, and moves between
// its children and its pool.
std::unique_ptr<Control> MarketScreen::make_row(bool auction) const {
  auto row = std::make_unique<MarketRow>();
  row->set_focus_mode(FocusMode::All);
  row->set_content_align(HAlign::Left);
  row->set_font_size(portrait_ ? font(13) : 13);
  row->set_cursor_shape(CursorShape::PointingHand);
  const float size = auction ? 50 : 46;
  // The icon tile, framed in the rarity colour.
  auto* tile = row->add_named<PanelBox>("MarketRowTile");
  // The tile and the icon let the pointer through, so a click on them reaches the row button
  // underneath.
  tile->set_pointer_filter(PointerFilter::Ignore);
  // Centres the tile vertically: in a row 70 tall, a tile of 50 starts at (70 - 50) / 2 = 10.
  tile->set_position(Vec2(10, ((auction ? auction_row() : trade_row()) - size) / 2));
  tile->set_size(Vec2(size, size));
  row->tile = tile;
  auto* icon = tile->add_named<ImageRect>("MarketRowIcon");
  icon->set_pointer_filter(PointerFilter::Ignore);
  icon->set_anchors_preset(AnchorPreset::FullRect);
  // Insets the icon by 5 on each side, so a 50 wide tile holds an icon 40 wide inside its frame.
  icon->set_offsets(5, 5, -5, -5);
  icon->set_expand(true);
  icon->set_stretch(ImageStretch::Scale);
  row->icon = icon;
  style_row(*row, MUTED, size);
  return row;
}

// Sets everything that differs between records, because the row may come from the pool with
// another record's looks. look.item is borrowed and read during this call alone, so it need not
// outlive it.
void MarketScreen::bind_common(Control& control, int index, const RowLook& look) {
  auto& row = static_cast<MarketRow&>(control);
  row.index = index;
  // Clearing first keeps one press handler per row. A row bound again in place, as after a press,
  // would otherwise run its action twice on the next click.
  row.handlers.clear();
  row.set_name(look.name);
  row.set_text(look.text + (look.held ? HELD : ""));
  row.set_disabled(look.held);
  row.set_tooltip_text(look.tooltip);
  if (row.icon) row.icon->set_image(VornIconLibrary::get_icon(icon_id(*look.item)));
  // In portrait the caption must clear the tile itself: the tile starts at 10 and is 50 wide, so
  // it ends at 60, and the margin of 50 + 26 = 76 leaves a gap of 16.
  style_row(row, ArmoryScreen::_rarity_color(MarketRows::text(*look.item, "rarity")), look.icon_size,
            portrait_ ? look.icon_size + 26 : 8);
  row.handlers += row.pressed.connect(look.press);
}

// Binds from listings_ at the moment of the call, so a row scrolled back into view picks up the
// current held state. An index past the end gives a row of default texts instead of reading out of
// range.
void MarketScreen::bind_listing(Control& control, int index) {
  static const Record none = Record::object();
  // Both sides lvalues: the row reads the kept listing, never a copy of it.
  const Record& listing = listings_.is_array() && index < static_cast<int>(listings_.size()) ? listings_[index] : none;
  RowLook look;
  look.name = "ArmoryListing_" + std::to_string(index);
  look.text = portrait_ ? MarketRows::portrait_auction_row_text(listing) : MarketRows::auction_row_text(listing);
  // A listing without an ID reads as "" and is never held, since press_listing does not insert
  // empty IDs.
  look.held = held_listings_.count(MarketRows::text(listing, "id")) > 0;
  look.tooltip = MarketRows::is_own(listing) ? "Click to cancel" : "Click to buy";
  look.item = &MarketRows::item_of(listing, "item");
  look.icon_size = 50;
  // The handler remembers the index, not the listing. That is correct only while listings_ keeps
  // its order, which is why a new list drops all rows and binds them afresh.
  look.press = [this, index] { press_listing(index); };
  bind_common(control, index, look);
}

// The trade counterpart of bind_listing. The device ID decides the direction; with no profile it
// is empty, and the trade is shown as outgoing.
void MarketScreen::bind_trade(Control& control, int index) {
  static const Record none = Record::object();
  const Record& trade = trades_.is_array() && index < static_cast<int>(trades_.size()) ? trades_[index] : none;
  const std::string device = deps_.profile ? deps_.profile->device_id() : "";
  RowLook look;
  look.name = "ArmoryTrade_" + std::to_string(index);
  look.text = portrait_ ? MarketRows::portrait_trade_row_text(trade, device) : MarketRows::trade_row_text(trade, device);
  look.held = held_trades_.count(MarketRows::text(trade, "id")) > 0;
  look.tooltip = MarketRows::is_incoming(trade, device) ? "Click to accept" : "Click to cancel";
  look.item = &MarketRows::item_of(trade, "offered_item");
  look.icon_size = 46;
  look.press = [this, index] { press_trade(index); };
  bind_common(control, index, look);
}

// Called after a build and after each change of a list's window. Both lists are linked again in
// full, which is cheap because only built rows are visited.
void MarketScreen::link_focus() {
  // Up and Down walk each list; the first row goes up to the controls above it.
  auto link = [](MarketListWindow* list, Control* above) {
    if (!list) return;
    for (const auto& [i, c] : list->built()) {
      // row gives null for an index that is not built. With rows 4 to 6 built, row 5 links to 4
      // and 6, while row 4 gets null for Up and row 6 null for Down.
      c->set_focus_neighbor(FocusDir::Up, i > 0 ? list->row(i - 1) : above);
      c->set_focus_neighbor(FocusDir::Down, list->row(i + 1));
    }
  };
  Control* refresh = nullptr;
  if (Control* list = armory_auction_list.get(); list && list->parent_control())
    if (Control* half = list->parent_control(); half) {
      // Climbs from the list's parent and asks each ancestor for the button, stopping at the first
      // that finds it. The button sits outside the scroll area, so the nearest parents do not have
      // it.
      for (Control* p = half; p && !refresh; p = p->parent_control()) refresh = p->find_control("ArmoryRefreshButton");
    }
  link(auction_list(), refresh);
  link(trade_list(), own_trade_id_field.get());
}

// ---------------------------------------------------------------- rows

void MarketScreen::show_rows(MarketListWindow* list, Label* placeholder, const Record& rows, const char* empty) {
  if (!list) return;
  // Anything but an array counts as no rows, which shows the placeholder with the empty text.
  const int n = rows.is_array() ? static_cast<int>(rows.size()) : 0;
  if (placeholder) {
    placeholder->set_text(empty);
    placeholder->set_visible(n == 0);
  }
  // Resets even if the count is unchanged, because the built rows still show the old records. The
  // reset leaves no row bound, and the refresh binds the needed ones at once instead of waiting
  // for the queued layout.
  list->reset(n);
  list->refresh();
}

void MarketScreen::show_listings() { show_rows(auction_list(), auction_placeholder.get(), listings_, NO_LISTINGS); }

void MarketScreen::show_trades() { show_rows(trade_list(), trade_placeholder.get(), trades_, NO_TRADES); }

namespace {

// Only map rows count; anything else in the list is dropped in place.
Record only_maps(Record rows) {
  // An answer that is no array becomes an empty one, so the list members keep their type.
  if (!rows.is_array()) return Record::array();
  auto& list = rows.get_ref<Record::array_t&>();
  // Filtering happens before any row is bound, so a row index always refers to the filtered list:
  // of a map, a number and a map, the second map becomes index 1. The order of the maps is kept.
  list.erase(std::remove_if(list.begin(), list.end(), [](const Record& r) { return !r.is_object(); }), list.end());
  return rows;
}

}  // namespace

void MarketScreen::retire_list(Record old) {
  // A long list is taken apart on the release worker, never in a frame.
  if (old.is_array() && old.size() > 64) release_.release(std::move(old));
}

void MarketScreen::_on_auction_list_received(Record listings) {
  if (!built()) return;
  // What the service lists now settles every listing pressed before.
  held_listings_.clear();
  // The old list is set aside so that the assignment below does not free it on the spot.
  Record old = std::move(listings_);
  listings_ = only_maps(std::move(listings));
  retire_list(std::move(old));
  show_listings();
  // The trades are requested after the listings have been handled, so one fetch_auction refreshes
  // both halves in turn.
  defer([this] { _request_trades(); });
}

// False when there are no operations to ask, otherwise whatever fetch_auction reports.
bool MarketScreen::_request_auction() { return deps_.operations && deps_.operations->fetch_auction(); }

void MarketScreen::_request_trades() {
  if (built() && deps_.operations) deps_.operations->fetch_trades();
}

void MarketScreen::_on_trade_list_received(Record trades) {
  if (!built()) return;
  // Held trades are released in the same way as held listings: a fresh list replaces the guess
  // about what became of them.
  held_trades_.clear();
  Record old = std::move(trades_);
  trades_ = only_maps(std::move(trades));
  retire_list(std::move(old));
  show_trades();
}

// Buys the listing, or cancels it if it is the player's own. The ID is held before the call, and
// the row is bound again afterwards to show the waiting state. A refusal during the call releases
// the ID at once; otherwise it stays held until the next auction list.
void MarketScreen::press_listing(int index) {
  if (!deps_.operations || !listings_.is_array() || index < 0 || index >= static_cast<int>(listings_.size())) return;
  // A copy, so it stays valid even if listings_ is replaced while the request runs.
  const Record listing = listings_[index];
  const std::string id = MarketRows::text(listing, "id");
  // Nothing can be sent without an ID, and a second press on a waiting listing is ignored here.
  if (id.empty() || held_listings_.count(id)) return;
  const bool own = MarketRows::is_own(listing);
  held_listings_.insert(id);
  // calling_ is set for the length of the call alone. _on_economy_action_completed compares it
  // with the reported action to tell a refusal made during the call from a later failure.
  calling_ = own ? "auction_cancel" : "auction_buy";
  // Cleared before the call, or an earlier refusal would release this listing by mistake.
  refused_at_once_ = false;
  if (own) {
    deps_.operations->cancel_auction_listing(id);
  } else {
    deps_.operations->buy_auction_listing(id);
  }
  calling_.clear();
  // Refused before anything was sent: the row may be pressed again.
  if (refused_at_once_) held_listings_.erase(id);
  // Only a built row needs binding now; one that has left the view reads held_listings_ when it is
  // bound again.
  if (MarketListWindow* list = auction_list(); list && list->row(index)) bind_listing(*list->row(index), index);
}

// Works like press_listing, with its own set of held IDs: an incoming trade is accepted, any other
// is cancelled.
void MarketScreen::press_trade(int index) {
  if (!deps_.operations || !trades_.is_array() || index < 0 || index >= static_cast<int>(trades_.size())) return;
  const Record trade = trades_[index];
  const std::string id = MarketRows::text(trade, "id");
  if (id.empty() || held_trades_.count(id)) return;
  const bool incoming = MarketRows::is_incoming(trade, deps_.profile ? deps_.profile->device_id() : "");
  held_trades_.insert(id);
  calling_ = incoming ? "trade_accept" : "trade_cancel";
  refused_at_once_ = false;
  if (incoming) {
    deps_.operations->accept_trade_offer(id);
  } else {
    deps_.operations->cancel_trade_offer(id);
  }
  calling_.clear();
  if (refused_at_once_) held_trades_.erase(id);
  if (MarketListWindow* list = trade_list(); list && list->row(index)) bind_trade(*list->row(index), index);
}

// ---------------------------------------------------------------- actions

void MarketScreen::_list_selected_item() {
  if (!deps_.profile || !deps_.operations) return;
  const std::string id = selected_id();
  const std::string blocked = MarketRows::block_reason(*deps_.profile, id, "list");
  // An empty selection is caught here too, as block_reason answers an empty ID with the text
  // asking for an item.
  if (!blocked.empty()) return set_status(blocked);
  const NumberField* field = armory_price_spin.get();
  const std::int64_t price =
      MarketRows::price_of(field ? field->value() : static_cast<double>(MarketRows::PRICE_DEFAULT));
  const Record item = deps_.profile->find_item(id);
  // Shown before the request, so a message reported while the call runs is not overwritten by this
  // text.
  set_status("Listing " + MarketRows::text(item, "name", "item") + " for " + std::to_string(price) + " gold\u2026");
  deps_.operations->create_auction_listing(id, price);
}

void MarketScreen::_offer_selected_item() {
  if (!deps_.profile || !deps_.operations) return;
  const std::string id = selected_id();
  const std::string blocked = MarketRows::block_reason(*deps_.profile, id, "offer");
  if (!blocked.empty()) return set_status(blocked);
  const TextEntry* target = trade_target_field.get();
  // Blanks around a pasted ID are removed: " abc " is sent as "abc".
  deps_.operations->create_trade_offer(target ? MarketRows::trimmed(target->text()) : "", id);
}

// Receives the outcome of all economy actions, not just the market's, and decides what to ask for
// next. Success leads to a profile fetch, a failed press to a fresh list, and a refusal made
// during the call to no request at all.
void MarketScreen::_on_economy_action_completed(const std::string& action, const std::string& message, bool success) {
  // A refusal reported while its call runs means nothing was sent.
  const bool at_once = !success && !calling_.empty() && action == calling_;
  if (at_once) refused_at_once_ = true;
  const std::string state = deps_.game_state ? deps_.game_state() : "";
  if (!success && action == "economy_sync" && state == "boss_settling" && deps_.enter_boss_settlement)
    deps_.enter_boss_settlement(message);
  // (The status line shows the message: the armory writes it.)
  const bool visible = deps_.armory && deps_.armory->visible();
  // Only the profile answer that belongs to a market action is taken here. The flag is cleared
  // whether or not the fetch succeeded, so one action continues the chain at most once.
  if (action == "economy_profile" && chain_pending_) {
    chain_pending_ = false;
    // A profile that changed nothing the armory shows rebuilds nothing and
    // asks for nothing: the listings are asked for here instead.
    if (visible && built() && deps_.armory->rebuild_count == rebuilds_at_action_)
      defer([this] {
        // Checked again because the deferred function may run after the view has been left.
        if (built() && deps_.operations) deps_.operations->fetch_auction();
      });
    return;
  }
  // rfind with position 0 is a prefix test: "auction_buy" passes and "economy_sync" does not.
  const bool market_action = action.rfind("auction_", 0) == 0 || action.rfind("trade_", 0) == 0;
  // A refusal made during the call changed nothing, so the lists need no refresh; the press method
  // releases the row itself.
  if (!market_action || !visible || at_once) return;
  if (success) {
    chain_pending_ = true;
    // Noted before the profile is requested, so a rebuild caused by that profile shows up as a
    // difference.
    rebuilds_at_action_ = deps_.armory->rebuild_count;
    defer([this] { _request_profile_after_economy_action(); });
  } else if (action == "auction_buy" || action == "auction_cancel") {
    // The answer was lost or the service refused: ask it what became of the
    // pressed row (it stays held until the list arrives).
    defer([this] {
      if (built() && deps_.operations) deps_.operations->fetch_auction();
    });
  } else if (action == "trade_accept" || action == "trade_cancel") {
    // The trade list is asked for directly; its arrival releases the held trade and leaves the
    // auction list alone.
    defer([this] { _request_trades(); });
  }
}

void MarketScreen::_request_profile_after_economy_action() {
  // Tests visibility anew, since the armory may have been closed between the action and this
  // deferred call.
  if (deps_.armory && deps_.armory->visible() && deps_.operations) deps_.operations->fetch_economy_profile();
}

}  // namespace vg
