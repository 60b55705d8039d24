/*
 * Shows one trade between the local player and a friend, held as a record in active_trade, and
 * turns presses into requests to the trade operations. News arrives through the notification
 * handlers, which replace the record and rebuild the panel; its status then picks the invitation,
 * active or closed view. Item picks change only selected_offer_ids until the offer is submitted,
 * and no press edits active_trade itself. A rebuild can start inside a button's own press handler,
 * so old controls are detached and kept until the next process call. Focus is carried across
 * rebuilds by item id and control name.
 */
#include "screens/live_trade_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "loot/profile_store.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/grid_container.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/vorn_icon_library.h"
#include "screens/live_trade_operations.h"
#include "shell/armory_style.h"

namespace vg {

namespace {

// The social screens' own palette.
constexpr Color MINT = Color::from_rgba8(0x8f, 0xe1, 0xbd);
constexpr Color GOLD = Color::from_rgba8(0xff, 0xce, 0x63);
constexpr Color CREAM = Color::from_rgba8(0xff, 0xf8, 0xe7);
constexpr Color MUTED = Color::from_rgba8(0xa9, 0xbd, 0xcf);
constexpr Color CORAL = Color::from_rgba8(0xff, 0x91, 0xa5);
constexpr Color PANEL_FILL = Color::from_rgba8(0x0b, 0x26, 0x33, 0xf6);
constexpr Color CARD_FILL = Color::from_rgba8(0x10, 0x33, 0x42, 0xf0);
constexpr Color TILE_FILL = Color::from_rgba8(0x07, 0x1f, 0x29, 0xe0);
constexpr Color TILE_HOVER = Color::from_rgba8(0x17, 0x38, 0x42, 0xf0);

// The same colour as MINT, as hex text because it stands in for an item's missing rarity_color
// string.
constexpr const char* DEFAULT_RARITY_COLOR = "#8fe1bd";
constexpr const char* WANDERER = "wanderer";

// Changes ASCII a to z only; the bytes of multi-byte UTF-8 characters pass through unchanged.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// An empty string counts as absent and gives the fallback too, so nested calls can try one key
// after another.
std::string text_of(const Record& record, const char* key, const std::string& fallback = "") {
  if (auto v = get_string(record, key); v && !v->empty()) return *v;
  return fallback;
}

// The pattern must hold exactly one %s. The name goes in as an argument, so a percent sign in it
// is plain text; results over 511 bytes are cut.
std::string format(const char* pattern, const std::string& a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, pattern, a.c_str());
  return buf;
}

StyleBox tile_style(Color fill, Color edge, float width) {
  return ArmoryStyle::_armory_flat_style(fill, edge, width, 10, 4);
}

// The slot as words: "off_hand" -> "Off Hand".
std::string slot_words(const std::string& slot) {
  std::string out;
  bool start = true;
  for (char c : slot) {
    if (c == '_') {
      out += ' ';
      start = true;
      continue;
    }
    out += start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    // A plain space starts a new word as well, not just an underscore.
    start = c == ' ';
  }
  return out;
}

// Whole numbers lose their decimals and others get two: 12.0 gives "12", 2.5 gives "2.50".
std::string affix_value(double value) {
  char buf[64];
  if (std::round(value) == value && std::fabs(value) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", value);
  else std::snprintf(buf, sizeof buf, "%.2f", value);
  return buf;
}

// Carries the item's id, so that a rebuild can tell from the focused control alone which item had
// focus.
class TradeItemButton : public Button {
 public:
  std::string item_id;
};

}  // namespace

// One generation of the panel's controls. While it is shown, trade_panel owns the tree and root
// only points at it; once taken down, detached owns it. Members are destroyed in reverse order, so
// the connections go before the controls they belong to.
struct LiveTradeOverlay::Build {
  Control* root = nullptr;
  std::unique_ptr<Node> detached;
  ConnectionSet connections;
};

// Sets up only the parts that outlive a rebuild: the backdrop and an empty panel. The contents
// come with the first _rebuild_trade_panel.
LiveTradeOverlay::LiveTradeOverlay(Deps deps) : deps_(std::move(deps)) {
  set_name("LiveTradeLayer");
  set_anchors_preset(AnchorPreset::FullRect);
  set_pause_mode(PauseMode::Always);
  // The dim backdrop takes every press, so nothing under the overlay is reached.
  auto* dim = add_named<ColorRect>("LiveTradeDim", Color(MenuUiKit::DIM_COLOR.r, MenuUiKit::DIM_COLOR.g,
                                                          MenuUiKit::DIM_COLOR.b, 0.84f));
  dim->set_anchors_preset(AnchorPreset::FullRect);
  dim->set_pointer_filter(PointerFilter::Stop);
  trade_panel = add_named<PanelBox>(deps_.portrait ? "PortraitTradePanel" : "TradePanel");
  StyleBox panel = ArmoryStyle::_armory_flat_style(PANEL_FILL, MINT.with_alpha(0.55f), 2, 22, 18);
  trade_panel->set_style(panel);
  if (deps_.portrait) {
    trade_panel->set_anchors_preset(AnchorPreset::FullRect, 24);
  } else {
    trade_panel->set_anchors(0.5f, 0.5f, 0.5f, 0.5f);
    // Offsets count from the centre anchor, so 1040 by 620 runs from -520 to 520 across and -310
    // to 310 down.
    trade_panel->set_offsets(-LANDSCAPE_WIDTH / 2, -LANDSCAPE_HEIGHT / 2, LANDSCAPE_WIDTH / 2, LANDSCAPE_HEIGHT / 2);
  }
  hide();
}

// Defined here because Build is an incomplete type in the header, and the unique_ptr members need
// it complete to be destroyed.
LiveTradeOverlay::~LiveTradeOverlay() = default;

// Portrait enlarges by 1.18, rounds up and never goes below 24: 26 gives 30.68, so 31, while 16
// gives 19 and is raised to 24. The tiny subtraction stops a product that lands a hair above a
// whole number from gaining an extra point.
int LiveTradeOverlay::font(int size) const {
  if (!deps_.portrait) return size;
  return std::max(24, static_cast<int>(std::ceil(size * 1.18 - 1e-9)));
}

void LiveTradeOverlay::process(double) { retired_.clear(); }

void LiveTradeOverlay::set_status(const std::string& text, bool error) {
  if (deps_.set_status) deps_.set_status(text, error);
}

std::string LiveTradeOverlay::local_id() const { return deps_.local_account_id ? deps_.local_account_id() : ""; }

// The pointer leads into active_trade, so it must not be kept across an assignment to that record.
// Null when no participant other than the local account is listed.
const Record* LiveTradeOverlay::partner() const {
  const std::string me = local_id();
  if (const Record* list = get_array(active_trade, "participants")) {
    for (const Record& p : *list)
      if (p.is_object() && text_of(p, "account_id") != me) return &p;
  }
  return nullptr;
}

// A missing account, offers table or list gives an empty array, so callers can loop over the
// result or test empty() without further checks.
Record LiveTradeOverlay::offer_of(const std::string& account_id) const {
  if (account_id.empty()) return Record::array();
  if (const Record* offers = get_object(active_trade, "offers"))
    if (const Record* list = get_array(*offers, account_id)) return *list;
  return Record::array();
}

bool LiveTradeOverlay::confirmed_of(const std::string& account_id) const {
  if (account_id.empty()) return false;
  if (const Record* confirmed = get_object(active_trade, "confirmed")) return bool_or(*confirmed, account_id, false);
  return false;
}

// A record without a status counts as an invitation, and so gets the invitation view.
std::string LiveTradeOverlay::status() const { return text_of(active_trade, "status", "invited"); }

// One-sided trades are named from the local player's side: giving without receiving is a gift to
// confirm, the reverse a gift to accept. With nothing on either side the neutral wording stays,
// and build_active disables the button.
std::string LiveTradeOverlay::confirm_text(bool local_offers, bool partner_offers) {
  if (local_offers && !partner_offers) return "CONFIRM GIFT";
  if (!local_offers && partner_offers) return "ACCEPT GIFT";
  return "CONFIRM TRADE";
}

// Every field has a fallback, so a sparse record still gives a readable text. A rare "Oak Bow" in
// slot "main_hand" at level 7 with a 2.5 "%" affix "Haste" reads "Oak Bow • RARE", "Main Hand •
// Item level 7", "+2.50% Haste", then the source line.
std::string LiveTradeOverlay::_item_tooltip(const Record& item) {
  std::string out = text_of(item, "name", "Unknown item") + " \u2022 " +
                    upper(text_of(item, "rarity_name", text_of(item, "rarity", "gear")));
  const std::int64_t level = get_int(item, "item_level", -1000000000, 1000000000).value_or(1);
  out += "\n" + slot_words(text_of(item, "slot", "gear")) + " \u2022 Item level " + std::to_string(level);
  if (const Record* affixes = get_array(item, "affixes")) {
    for (const Record& affix : *affixes) {
      if (!affix.is_object()) continue;
      const double value = get_number(affix, "value").value_or(0.0);
      out += "\n+" + affix_value(value) + text_of(affix, "unit") + " " +
             text_of(affix, "name", text_of(affix, "id", "Stat"));
    }
  }
  const std::string source = text_of(item, "source_name", text_of(item, "mob_family", "Unknown source"));
  if (!source.empty()) out += "\nDropped by " + source;
  return out;
}

// Collects the ids worn by heroes 0 and 1 first, then keeps the inventory items outside that set,
// in inventory order. Locked items stay in the result; item_button shows them disabled.
std::vector<Record> LiveTradeOverlay::offerable_items() const {
  std::vector<Record> out;
  if (!deps_.profile) return out;
  std::set<std::string> worn;
  for (std::int64_t hero : {0, 1}) {
    const Record loadout = deps_.profile->equipped_for_hero(hero);
    if (!loadout.is_object()) continue;
    // Slots whose value is not a string name no item and are passed over.
    for (const auto& [slot, id] : loadout.items())
      if (id.is_string()) worn.insert(id.get<std::string>());
  }
  const Record inventory = deps_.profile->inventory();
  if (!inventory.is_array()) return out;
  for (const Record& item : inventory) {
    const std::string id = text_of(item, "id");
    if (id.empty() || worn.count(id)) continue;
    out.push_back(item);
  }
  return out;
}

// Derives the lock from the wording of the profile's sale block reason: the case-sensitive words
// "Auction" and "Trade" must stay in that text for the locks to show. Any other reason gives "",
// so an item that cannot be sold for some different cause can still be offered.
std::string LiveTradeOverlay::lock_reason(const std::string& item_id) const {
  if (!deps_.profile) return "";
  const std::string why = deps_.profile->gear_sale_block_reason(item_id);
  if (why.find("Auction") != std::string::npos) return "LOCKED \u2022 LISTED AT AUCTION";
  if (why.find("Trade") != std::string::npos) return "LOCKED \u2022 OFFERED IN A TRADE";
  return "";
}

// ---- entry points --------------------------------------------------------------

void LiveTradeOverlay::reset_selection_to_server_offer() {
  // Reads the offer out of active_trade, so callers must assign the new record first. Picks not
  // yet sent are lost here.
  selected_offer_ids.clear();
  const Record offer = offer_of(local_id());
  for (const Record& item : offer) {
    const std::string id = text_of(item, "id");
    if (id.empty() || std::find(selected_offer_ids.begin(), selected_offer_ids.end(), id) != selected_offer_ids.end())
      continue;
    // Repeats were skipped above and take up no room: 13 entries with one id repeated still give
    // 12 picks.
    if (selected_offer_ids.size() >= MAX_OFFER_ITEMS) break;
    selected_offer_ids.push_back(id);
  }
}

// Replaces whatever trade was shown, along with its picks and the inspected item.
// confirm_held_for_ is left alone on purpose of the hold: closing and reopening the same trade
// does not release a confirmation still waiting for its answer.
void LiveTradeOverlay::_open_trade(const Record& trade) {
  active_trade = trade.is_object() ? trade : Record::object();
  selected_offer_ids.clear();
  _inspected_item = Record::object();
  reset_selection_to_server_offer();
  focus_item_id_.clear();
  focus_name_.clear();
  // On a hidden overlay the rebuild skips its own focus step, which is why focus is taken
  // separately after show().
  _rebuild_trade_panel();
  show();
  // Opens focused, so a keyboard or a controller can work it at once.
  if (first_focus_) first_focus_->grab_focus();
}

// Sends nothing and keeps active_trade, so later notifications still update the trade while the
// overlay is hidden.
void LiveTradeOverlay::close_overlay() {
  if (!visible()) return;
  hide();
  if (UiRoot* ui = ui_root()) {
    Control* focused = ui->focus_owner();
    // Focus is dropped only when it lies inside the overlay; left there, key presses would go to a
    // hidden button. Focus held elsewhere on the screen is not disturbed.
    if (focused && is_ancestor_of(focused)) ui->set_focus(nullptr);
  }
}

// Looks only for the trade already held. Other trades in the list open nothing, and a list without
// the held trade changes nothing.
void LiveTradeOverlay::on_friend_trades_received(const Record& trades) {
  const std::string id = text_of(active_trade, "id");
  if (id.empty() || !trades.is_array()) return;
  for (const Record& trade : trades) {
    if (!trade.is_object() || text_of(trade, "id") != id) continue;
    // A newer state of the held confirmation's trade settles it.
    if (trade != active_trade) confirm_held_for_.clear();
    // Must come after the comparison above: assigned first, the two records would always be equal
    // and the held confirmation would never be released by a poll.
    active_trade = trade;
    // The local selection stays: a poll never drops chosen items not yet sent.
    if (visible()) _rebuild_trade_panel();
    return;
  }
}

// Unlike a poll, a change to the held trade releases the confirmation and resets the picks to the
// offer the service now holds. It rebuilds even while hidden but does not show the overlay again.
void LiveTradeOverlay::on_friend_trade_changed(const Record& trade) {
  if (!trade.is_object()) return;
  const std::string id = text_of(trade, "id");
  if (!id.empty() && id == text_of(active_trade, "id")) {
    confirm_held_for_.clear();
    active_trade = trade;
    reset_selection_to_server_offer();
    _rebuild_trade_panel();
    return;
  }
  const std::string state = text_of(trade, "status", "invited");
  // Another trade takes over the overlay only if it is active or this player sent the invitation.
  // An invitation from a friend, with status "invited" and their id in invited_by, is ignored here
  // and has to be opened through _open_trade.
  if (state == "active" || text_of(trade, "invited_by") == local_id()) _open_trade(trade);
}

// Only failure releases the hold here. After a success the button stays held until a changed trade
// record arrives through one of the two handlers above.
void LiveTradeOverlay::on_friend_trade_action_completed(const std::string& action, const std::string&, bool success) {
  if (action == "confirm" && !success && !confirm_held_for_.empty()) {
    confirm_held_for_.clear();
    if (visible()) _rebuild_trade_panel();
  }
}

// Changes the local picks only; nothing is sent before _submit_offer. Removing is tried before the
// limit is checked, so a full selection of 12 can still be reduced.
void LiveTradeOverlay::_toggle_offer_item(const std::string& item_id) {
  auto it = std::find(selected_offer_ids.begin(), selected_offer_ids.end(), item_id);
  if (it != selected_offer_ids.end()) {
    selected_offer_ids.erase(it);
  } else if (selected_offer_ids.size() < MAX_OFFER_ITEMS) {
    selected_offer_ids.push_back(item_id);
  } else {
    set_status(TOO_MANY, true);
  }
  // The count, the gold edges and the tiles are all drawn from the selection at build time, so
  // they change only through a rebuild.
  _rebuild_trade_panel();
}

// Sends the whole selection rather than the difference, and an empty selection as an empty array.
// The offer cards keep showing the old offer until the service reports the change.
void LiveTradeOverlay::_submit_offer() {
  if (!deps_.operations) return;
  Record ids = Record::array();
  for (const std::string& id : selected_offer_ids) ids.push_back(id);
  deps_.operations->set_friend_trade_offer(text_of(active_trade, "id"), ids);
}

// ---- building ---------------------------------------------------------------------

Label* LiveTradeOverlay::text_label(Control& parent, const std::string& name, const std::string& text, int size) {
  auto* label = parent.add_named<Label>(name, text);
  label->set_font_size(font(size));
  label->set_color(CREAM);
  label->set_mark(MenuUiKit::PHONE_TEXT_SCALED);
  return label;
}

Button* LiveTradeOverlay::action_button(Control& parent, const std::string& name, const std::string& caption,
                                        bool accent) {
  auto owned = MenuUiKit::_make_button(caption, accent);
  // Taken before the move below, after which owned is empty and the parent holds the button.
  Button* button = owned.get();
  parent.add_child(std::move(owned));
  button->set_name(name);
  button->set_font_size(font(deps_.portrait ? 21 : 20));
  // The zero width in portrait goes with the expand flag below: buttons share the row's width
  // instead of asking for 210 each. Callers may override both afterwards.
  button->set_custom_minimum_size(Vec2(deps_.portrait ? 0 : 210, deps_.portrait ? 70 : 54));
  button->set_mark(MenuUiKit::PHONE_TEXT_SCALED);
  if (deps_.portrait) button->set_h_size_flags(kSizeExpandFill);
  return button;
}

void LiveTradeOverlay::show_item_details(const Record& item, Control* source) {
  if (deps_.show_help) deps_.show_help(text_of(item, "name", "Item details"), _item_tooltip(item), source);
}

// Makes both kinds of tile. A selectable one, in the inventory, toggles the item in the local
// selection; the other kind, in an offer card, opens the item's details.
Button* LiveTradeOverlay::item_button(Control& parent, const Record& item, bool selectable) {
  const float size = deps_.portrait ? 72 : 58;
  auto* button = parent.add<TradeItemButton>();
  button->item_id = text_of(item, "id");
  // The rebuild searches for this name to give focus back to the same item, so the prefix must
  // match the one used there.
  button->set_name("TradeItem_" + button->item_id);
  button->set_custom_minimum_size(Vec2(size, size));
  button->set_focus_mode(FocusMode::All);
  button->set_tooltip_text(_item_tooltip(item));
  // Tested for tiles in the offer cards too, so an offered item that is still selected has the
  // gold edge in both places.
  const bool chosen =
      std::find(selected_offer_ids.begin(), selected_offer_ids.end(), button->item_id) != selected_offer_ids.end();
  const Color rarity = Color::hex(text_of(item, "rarity_color", DEFAULT_RARITY_COLOR), MINT);
  const Color edge = chosen ? GOLD : rarity;
  const float width = chosen ? 4 : 2;
  button->set_style_override("normal", tile_style(TILE_FILL, edge, width));
  button->set_style_override("hover", tile_style(TILE_HOVER, edge, width + 1));
  button->set_style_override("pressed", tile_style(TILE_HOVER, edge, width + 1));
  button->set_style_override("disabled", tile_style(TILE_FILL, edge.with_alpha(0.35f), width));
  StyleBox ring = tile_style(Color(0, 0, 0, 0), CREAM, 3);
  // Without a filled centre the focus ring leaves the tile and its icon visible.
  ring.draw_center = false;
  button->set_style_override("focus", ring);
  std::string icon_id = text_of(item, "icon_id", text_of(item, "base_id", "locked_slot"));
  const AtlasRegion icon = VornIconLibrary::get_icon(icon_id);
  if (icon.valid()) {
    auto* image = button->add_named<ImageRect>("Icon");
    image->set_image(icon);
    image->set_stretch(ImageStretch::Fit);
    image->set_anchors_preset(AnchorPreset::FullRect, 7);
    // The icon covers most of the tile, and ignoring the pointer lets presses through to the
    // button.
    image->set_pointer_filter(PointerFilter::Ignore);
  }
  const std::string item_id = button->item_id;
  if (selectable) {
    const std::string locked = lock_reason(item_id);
    // A chosen item stays enabled even when it reports a lock, because being part of this trade's
    // offer can be what locks it. Disabled, it could no longer be taken out of the offer.
    if (!locked.empty() && !chosen) {
      // Listed at auction or offered in a direct trade: shown, never chosen.
      button->set_disabled(true);
      button->set_tooltip_text(locked + "\n" + _item_tooltip(item));
      auto* badge = button->add_named<Label>("LockBadge", "LOCKED");
      badge->set_font_size(deps_.portrait ? 13 : 11);
      badge->set_mark(MenuUiKit::PHONE_TEXT_SCALED);
      badge->set_color(CORAL);
      badge->set_align(HAlign::Center, VAlign::Bottom);
      badge->set_anchors_preset(AnchorPreset::FullRect, 3);
      badge->set_pointer_filter(PointerFilter::Ignore);
    }
    // The item is captured by value, since the list it comes from is local to build_active and
    // gone by the time the handler runs. Focus alone marks the item for ITEM DETAILS without
    // selecting it.
    build_->connections += button->focus_entered.connect([this, item] {
      _inspected_item = item;
      focus_item_id_ = text_of(item, "id");
    });
    build_->connections += button->pressed.connect([this, item, item_id] {
      _inspected_item = item;
      // Set before the toggle, whose rebuild uses it to return focus to this item's new tile.
      focus_item_id_ = item_id;
      _toggle_offer_item(item_id);
    });
  } else {
    build_->connections += button->pressed.connect([this, item, button] { show_item_details(item, button); });
  }
  return button;
}

// Draws the offer as the service holds it, not the local picks. Confirmation shows three ways: the
// heading's word, its colour and a stronger card edge.
Control* LiveTradeOverlay::offer_view(Control& parent, const std::string& title, const Record& items, bool confirmed,
                                      bool local) {
  auto* card = parent.add_named<PanelBox>(local ? "YourOffer" : "PartnerOffer");
  const Color accent = local ? MINT : GOLD;
  card->set_style(ArmoryStyle::_armory_flat_style(CARD_FILL, accent.with_alpha(confirmed ? 0.9f : 0.35f),
                                                  confirmed ? 2 : 1, 14, 10));
  card->set_h_size_flags(kSizeExpandFill);
  auto* column = card->add_named<VBox>("OfferColumn");
  column->set_separation(8);
  auto* heading =
      text_label(*column, "OfferHeading", title + "  \u2022  " + (confirmed ? "CONFIRMED" : "REVIEWING"), 17);
  heading->set_color(confirmed ? accent : CREAM);
  heading->set_ellipsis(true);
  // A long name can be cut with an ellipsis, so the tooltip repeats the whole heading.
  heading->set_tooltip_text(heading->text());
  if (items.empty()) {
    auto* none = text_label(*column, "NothingOffered", "Nothing offered", 16);
    none->set_color(MUTED);
    none->set_custom_minimum_size(Vec2(0, deps_.portrait ? 66 : 58));
    none->set_align(HAlign::Left, VAlign::Center);
    return card;
  }
  // In landscape the two cards sit side by side, so each has six columns: six tiles of 58 and five
  // gaps of 6 make 378. In portrait eight tiles of 72 and seven gaps make 618.
  auto* grid = column->add_named<GridContainer>("OfferGrid", deps_.portrait ? 8 : 6);
  grid->set_separation(6, 6);
  std::size_t shown = 0;
  for (const Record& item : items) {
    // Entries that are not objects do not count towards the limit, as shown grows only with a
    // tile.
    if (shown >= MAX_OFFER_ITEMS) break;
    if (!item.is_object()) continue;
    item_button(*grid, item, false);
    ++shown;
  }
  return card;
}

void LiveTradeOverlay::build_title(Control& column) {
  auto* row = column.add_named<HBox>("TradeTitleRow");
  row->set_separation(14);
  auto art = MenuUiKit::_make_icon_tile("gold_pickup", Vec2(48, 48), GOLD);
  art->set_name("TradeArt");
  row->add_child(std::move(art));
  const Record* other = partner();
  const std::string name = other ? text_of(*other, "username", WANDERER) : WANDERER;
  title_label = text_label(*row, "TradeTitle", "LIVE TRADE  \u2022  @" + name, 26);
  title_label->set_color(GOLD);
  title_label->set_h_size_flags(kSizeExpandFill);
  title_label->set_ellipsis(true);
  title_label->set_align(HAlign::Left, VAlign::Center);
  title_label->set_custom_minimum_size(Vec2(0, 48));
  close_button = action_button(*row, "TradeClose", "CLOSE", false);
  close_button->set_custom_minimum_size(Vec2(deps_.portrait ? 150 : 140, deps_.portrait ? 60 : 48));
  // Undoes the expansion that action_button sets in portrait, which would make CLOSE compete with
  // the title for width.
  close_button->set_h_size_flags(kSizeShrinkEnd);
  build_->connections += close_button->pressed.connect([this] { close_overlay(); });
}

void LiveTradeOverlay::build_invitation(Control& column) {
  const Record* other = partner();
  const std::string name = other ? text_of(*other, "username", WANDERER) : WANDERER;
  const bool sent = text_of(active_trade, "invited_by") == local_id();
  // The lambda fills the middle of the panel for the sent or received case, then adds the action
  // row last so that it ends up at the bottom, pushed down by the expanding control.
  auto* actions = [&]() -> Control* {
    if (sent) {
      explanation_label->set_text(
          format("Waiting for @%s to accept. Both of you must remain online before items can be offered.", name));
      auto* pending = text_label(column, "InvitationPending", "INVITATION PENDING", 40);
      pending->set_color(GOLD);
      pending->set_align(HAlign::Center, VAlign::Center);
      pending->set_v_size_flags(kSizeExpandFill);
    } else {
      explanation_label->set_text(format(
          "@%s wants to open a live item trade. No item moves until you both review the final offers and confirm.",
          name));
      auto* spacer = column.add_named<Control>("InvitationSpace");
      spacer->set_v_size_flags(kSizeExpandFill);
    }
    auto* row = column.add_named<HBox>("TradeActions");
    row->set_separation(12);
    row->set_alignment(BoxAlign::Center);
    return row;
  }();
  // Copied into the handlers, so each button acts on the trade it was built for. A press only
  // sends the request; the view changes when the service reports back.
  const std::string id = text_of(active_trade, "id");
  if (sent) {
    cancel_button = action_button(*actions, "TradeCancelInvitation", "CANCEL INVITATION", false);
    build_->connections += cancel_button->pressed.connect([this, id] {
      if (deps_.operations) deps_.operations->cancel_friend_trade(id);
    });
  } else {
    accept_button = action_button(*actions, "TradeAccept", "ACCEPT TRADE", true);
    decline_button = action_button(*actions, "TradeDecline", "DECLINE", false);
    build_->connections += accept_button->pressed.connect([this, id] {
      if (deps_.operations) deps_.operations->respond_friend_trade(id, true);
    });
    build_->connections += decline_button->pressed.connect([this, id] {
      if (deps_.operations) deps_.operations->respond_friend_trade(id, false);
    });
  }
}

// Serves every status other than "invited" and "active"; a trade with status "cancelled" reads
// "This trade is CANCELLED. No items can be changed."
void LiveTradeOverlay::build_closed(Control& column) {
  explanation_label->set_text(format("This trade is %s. No items can be changed.", upper(status())));
  auto* spacer = column.add_named<Control>("ClosedSpace");
  spacer->set_v_size_flags(kSizeExpandFill);
  auto* row = column.add_named<HBox>("TradeActions");
  row->set_alignment(BoxAlign::Center);
  done_button = action_button(*row, "TradeDone", "DONE", true);
  build_->connections += done_button->pressed.connect([this] { close_overlay(); });
}

void LiveTradeOverlay::build_active(Control& column) {
  explanation_label->set_text("Choose items, update your offer, then confirm.");
  explanation_label->set_tooltip_text("Choose up to 12 unequipped items. Any offer change clears both confirmations.");
  // Placed next to the explanation label by way of its parent, which is a row in landscape and the
  // main column in portrait.
  how_button = action_button(*explanation_label->parent_control(), "TradeHowItWorks", "How trading works", false);
  how_button->set_custom_minimum_size(Vec2(deps_.portrait ? 0 : 230, deps_.portrait ? 60 : 44));
  how_button->set_h_size_flags(deps_.portrait ? kSizeExpandFill : kSizeShrinkEnd);
  build_->connections += how_button->pressed.connect([this] {
    if (deps_.show_help)
      deps_.show_help("How trading works",
                      "Choose up to 12 unequipped items and tap Update offer. Any offer change clears both "
                      "confirmations. Items move only after both players confirm the offers the service holds.",
                      how_button);
  });

  const std::string me = local_id();
  const Record* other = partner();
  const std::string partner_id = other ? text_of(*other, "account_id") : "";
  const std::string partner_name = other ? text_of(*other, "username", WANDERER) : WANDERER;
  // Both lists are the service's offers. The cards and the confirm button go by them, so picks not
  // yet sent affect neither.
  const Record mine = offer_of(me);
  const Record theirs = offer_of(partner_id);

  Control* offers = deps_.portrait ? static_cast<Control*>(column.add_named<VBox>("TradeOffers"))
                                   : static_cast<Control*>(column.add_named<HBox>("TradeOffers"));
  // The cast relies on both branches above creating a box container.
  static_cast<BoxContainer*>(offers)->set_separation(12);
  offer_view(*offers, "YOUR OFFER", mine, confirmed_of(me), true);
  offer_view(*offers, "@" + upper(partner_name) + " OFFERS", theirs, confirmed_of(partner_id), false);

  auto* heading_row = column.add_named<HBox>("TradeInventoryHeading");
  heading_row->set_separation(12);
  // Counts the local picks, which can differ from YOUR OFFER until the offer is sent. The 12 is
  // written out here, in the help texts and in TOO_MANY, so a change to MAX_OFFER_ITEMS has to
  // reach all of them.
  inventory_heading = text_label(*heading_row, "TradeInventoryCount",
                                 "YOUR INVENTORY  \u2022  " + std::to_string(selected_offer_ids.size()) + " / 12 SELECTED",
                                 18);
  inventory_heading->set_color(MINT);
  inventory_heading->set_h_size_flags(kSizeExpandFill);
  inventory_heading->set_align(HAlign::Left, VAlign::Center);
  inventory_heading->set_custom_minimum_size(Vec2(0, deps_.portrait ? 60 : 44));
  details_button = action_button(*heading_row, "TradeItemDetails", "ITEM DETAILS", false);
  details_button->set_custom_minimum_size(Vec2(deps_.portrait ? 230 : 200, deps_.portrait ? 60 : 44));
  details_button->set_h_size_flags(kSizeShrinkEnd);
  details_button->set_tooltip_text(
      "Tap or focus an inventory item, then open its details. Your offer is sent only when you tap Update offer.");
  build_->connections += details_button->pressed.connect([this] {
    // The inspected item survives rebuilds and is emptied only by _open_trade, so this help
    // appears until a first item is focused or pressed.
    if (_inspected_item.empty()) {
      if (deps_.show_help)
        deps_.show_help("Item details",
                        "Tap or focus an inventory item, then open Item details to see its stats.\n\n"
                        "Your selection stays local until you tap Update offer.",
                        details_button);
      return;
    }
    show_item_details(_inspected_item, details_button);
  });

  const std::vector<Record> items = offerable_items();
  // In portrait the whole page already scrolls, so the grid goes straight into the column.
  Control* grid_parent = &column;
  if (!deps_.portrait) {
    // Landscape: the grid scrolls inside the fixed panel.
    auto* scroll = column.add_named<ScrollArea>("TradeInventoryScroll");
    scroll->set_v_size_flags(kSizeExpandFill);
    scroll->set_clip_contents(true);
    scroll->set_follow_focus(true);
    grid_parent = scroll;
  }
  if (items.empty()) {
    auto* none = text_label(*grid_parent, "TradeInventoryEmpty", "No unequipped items are available to offer.", 17);
    none->set_color(MUTED);
    none->set_autowrap(true);
  } else {
    // Twelve tiles of 58 with eleven gaps of 6 take 762 of the 1040 wide landscape panel.
    auto* grid = grid_parent->add_named<GridContainer>("TradeInventoryGrid", deps_.portrait ? 8 : 12);
    grid->set_separation(6, 6);
    for (const Record& item : items) item_button(*grid, item, true);
  }

  auto* actions = column.add_named<HBox>("TradeActions");
  actions->set_separation(12);
  actions->set_alignment(BoxAlign::Center);
  const std::string id = text_of(active_trade, "id");
  update_button = action_button(*actions, "TradeUpdateOffer", "UPDATE OFFER", false);
  build_->connections += update_button->pressed.connect([this] { _submit_offer(); });
  // Worked out from the member, not the button, so every rebuild during the wait shows the button
  // held again.
  const bool held = !confirm_held_for_.empty() && confirm_held_for_ == id;
  confirm_button = action_button(*actions, "TradeConfirm",
                                 held ? "CONFIRMING\u2026" : confirm_text(!mine.empty(), !theirs.empty()), true);
  confirm_button->set_tooltip_text("Review both offers. Items move after both players confirm.");
  // One filled side is enough, since a gift is a valid trade; only two empty offers or a waiting
  // confirmation disable the button.
  confirm_button->set_disabled((mine.empty() && theirs.empty()) || held);
  build_->connections += confirm_button->pressed.connect([this, id] {
    if (!deps_.operations || !confirm_held_for_.empty()) return;
    // Held until the service's next word on this trade: a lost answer is never confirmed twice.
    confirm_held_for_ = id;
    // The hold is set before sending, so a failure reported during the call itself would find it
    // in place and release it.
    deps_.operations->confirm_friend_trade(id);
    // The rebuild disables the confirm button, which had focus, so focus is sent to CANCEL TRADE
    // instead.
    focus_name_ = "TradeCancel";
    _rebuild_trade_panel();
  });
  cancel_button = action_button(*actions, "TradeCancel", "CANCEL TRADE", false);
  build_->connections += cancel_button->pressed.connect([this, id] {
    if (deps_.operations) deps_.operations->cancel_friend_trade(id);
  });
}

// Replaces all controls in the panel in a fixed order: note the focus, retire the old build,
// create the new one, pick its first focus, then restore focus. Control pointers taken before a
// call are stale after it.
void LiveTradeOverlay::_rebuild_trade_panel() {
  // Which control had focus, to give it back after the rebuild.
  if (UiRoot* ui = ui_root()) {
    if (Control* focused = ui->focus_owner(); focused && is_ancestor_of(focused)) {
      if (auto* item = dynamic_cast<TradeItemButton*>(focused)) {
        focus_item_id_ = item->item_id;
        if (focus_name_.empty()) focus_name_ = focused->parent_control() ? focused->parent_control()->name() : "";
      } else if (focus_name_.empty()) {
        // A name already set, as the confirm handler does, wins over the focused control.
        focus_name_ = focused->name();
        focus_item_id_.clear();
      }
    }
  }
  if (build_) {
    // Detaching before the new controls are added also means that the find_control calls below
    // meet only new ones, although both builds use the same names.
    build_->detached = trade_panel->remove_child(build_->root);
    retired_.push_back(std::move(build_));
  }
  // Has to exist before the builders run, as they store their connections in it.
  build_ = std::make_unique<Build>();
  // Each view creates only some of these, and link_focus skips the null ones. Left alone, they
  // would point into the retired build.
  title_label = explanation_label = inventory_heading = nullptr;
  close_button = confirm_button = update_button = cancel_button = accept_button = decline_button = done_button =
      details_button = how_button = nullptr;

  Control* page = trade_panel;
  if (deps_.portrait) {
    auto* scroll = trade_panel->add_named<ScrollArea>("PortraitTradeScroll");
    scroll->set_follow_focus(true);
    scroll->set_clip_contents(true);
    build_->root = scroll;
    page = scroll;
  }
  auto* column = page->add_named<VBox>("TradeColumn");
  column->set_separation(deps_.portrait ? 16 : 10);
  column->set_h_size_flags(kSizeExpandFill);
  // The root must be the direct child of trade_panel for the next remove_child: the scroll area in
  // portrait, the column itself in landscape.
  if (!build_->root) build_->root = column;

  build_title(*column);
  // Landscape keeps the help button beside the explanation; portrait puts it under.
  Control* explain_parent = column;
  if (!deps_.portrait) {
    auto* explain_row = column->add_named<HBox>("TradeExplanationRow");
    explain_row->set_separation(12);
    explain_parent = explain_row;
  }
  // Created empty here because each of the three view builders sets its text.
  explanation_label = text_label(*explain_parent, "TradeExplanation", "", 18);
  explanation_label->set_autowrap(true);
  explanation_label->set_h_size_flags(kSizeExpandFill);
  explanation_label->set_custom_minimum_size(Vec2(deps_.portrait ? 600 : 0, 0));

  const std::string state = status();
  // A status other than these two, known or not, falls to the closed view, which offers no trade
  // request at all.
  if (state == "invited") build_invitation(*column);
  else if (state != "active") build_closed(*column);
  else build_active(*column);
  link_focus();

  // Focus back where it was: the same item, else the same control, else the first.
  Control* target = nullptr;
  if (!focus_item_id_.empty()) target = trade_panel->find_control("TradeItem_" + focus_item_id_);
  // After a confirm press focus_item_id_ may still name a tile from earlier; dropping that match
  // lets CANCEL TRADE win.
  if (target && focus_name_ == "TradeCancel") target = nullptr;
  if (!target && !focus_name_.empty()) target = trade_panel->find_control(focus_name_);
  // A button that the new build disabled cannot take the focus back, so first_focus_ is used.
  if (target && dynamic_cast<BaseButton*>(target) && static_cast<BaseButton*>(target)->is_disabled()) target = nullptr;
  if (UiRoot* ui = ui_root(); ui && visible()) {
    Control* focused = ui->focus_owner();
    // Focus that is already on a live control in the overlay is left alone; focus outside it, or
    // on the detached old build, is moved in.
    if (!focused || !is_ancestor_of(focused) || !focused->is_inside_tree()) {
      if (Control* pick = target ? target : first_focus_) pick->grab_focus();
    }
  }
  // A leftover name would keep the next rebuild from noting the control that has focus then.
  focus_name_.clear();
}

void LiveTradeOverlay::link_focus() {
  // Order: the inventory, then the actions, then the rest; the first one enabled opens focused.
  first_focus_ = nullptr;
  // Walked before the grid, so this pick stands only when no inventory tile is enabled. With two
  // empty offers the confirm button is disabled and UPDATE OFFER is picked, then the first
  // unlocked tile, if there is one, replaces it.
  for (Control* c : std::initializer_list<Control*>{accept_button, confirm_button, update_button, done_button,
                                                    cancel_button, close_button}) {
    if (!c) continue;
    if (auto* b = dynamic_cast<BaseButton*>(c); b && b->is_disabled()) continue;
    first_focus_ = c;
    break;
  }
  if (Control* grid = trade_panel->find_control("TradeInventoryGrid"); grid && grid->child_count() > 0) {
    for (std::size_t i = 0; i < grid->child_count(); ++i) {
      auto* b = dynamic_cast<BaseButton*>(grid->child(i));
      if (b && !b->is_disabled()) {
        first_focus_ = b;
        break;
      }
    }
  }
}

}  // namespace vg
