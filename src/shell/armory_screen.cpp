/*
 * Builds the armory screen and keeps it in step with the profile. Opening the screen, switching
 * tabs and receiving a changed profile go through one full rebuild, which takes down the old
 * controls, empties the references to them and lays out a portrait or landscape tree with the
 * loadout or the market. Because the controls are replaced, focus is carried across by name, and a
 * status line has to be set after the rebuild. Old nodes are kept for a deferred call, so a button
 * may rebuild the screen from its own press handler.
 */
#include "shell/armory_screen.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/core/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_root.h"
#include "presentation/menu_theme.h"
#include "presentation/sprite_textures.h"
#include "shell/armory_bag_grid.h"
#include "shell/armory_style.h"

namespace vg {

namespace {

constexpr const char* SYNCING = "SYNCING YOUR DEVICE ARMORY\u2026";
constexpr const char* LOCAL_ARMORY = "LOCAL ARMORY \u2022 CONNECTING SECURE GUEST MARKET";
constexpr const char* OFFLINE_ARMORY = "OFFLINE ARMORY \u2022 CLOUD MARKET WILL RETURN WHEN THE SERVICE RECONNECTS";
constexpr const char* MARKET_NO_IDENTITY =
    "Connecting your secure guest market \u2022 Local loadout and vendor sales remain available.";
// The service answered that it cannot be reached: nothing is connecting.
constexpr const char* LOCAL_OFFLINE_ARMORY = "LOCAL ARMORY \u2022 CLOUD MARKET OFFLINE; LOADOUT AND VENDOR SALES WORK";
constexpr const char* MARKET_OFFLINE =
    "The cloud market is offline \u2022 Local loadout and vendor sales remain available.";
constexpr const char* MARKET_STATUS = "Choose gear in Loadout, then list it or make a direct offer here.";

// The last version check found no service (before any answer it is still connecting).
bool service_known_offline(const OnlineClient* online) {
  // With no client nothing can connect, so that counts as offline. A missing or non-boolean
  // "reachable" counts as not yet known and gives false.
  if (!online) return true;
  const Record* reachable = find_field(online->version_status(), "reachable");
  return reachable && reachable->is_boolean() && !reachable->get<bool>();
}

const char* market_line(const OnlineClient* online) {
  // An identity wins over reachability: a player who has one gets the trading hint even when the
  // last check found the service offline.
  if (online && online->has_online_identity()) return MARKET_STATUS;
  return service_known_offline(online) ? MARKET_OFFLINE : MARKET_NO_IDENTITY;
}

}  // namespace

ArmoryScreen::ArmoryScreen(Deps deps) : deps_(std::move(deps)) {}

ArmoryScreen::~ArmoryScreen() = default;

UiRoot* ArmoryScreen::ui() const { return deps_.layer ? deps_.layer->ui_root() : nullptr; }

std::int64_t ArmoryScreen::now_msec() const { return deps_.clock ? deps_.clock->monotonic_ms() : 0; }

bool ArmoryScreen::visible() const { return deps_.layer && deps_.layer->visible(); }

bool ArmoryScreen::portrait() const { return deps_.portrait && deps_.portrait(); }

const ArmoryScreen::Form& ArmoryScreen::comparison_form(bool portrait) {
  static const Form landscape{{610, 390}, {590, 58}, 18, {112, 36}, {570, 330}, 12};
  static const Form tall{{660, 500}, {30, 245}, 22, {112, 44}, {620, 420}, 14};
  return portrait ? tall : landscape;
}

std::string ArmoryScreen::loadout_status_text() const {
  return portrait() ? "Tap a piece of gear to compare." : "Select a piece of gear to compare.";
}

void ArmoryScreen::set_status(const std::string& text, Color color) {
  // Text set while no label exists is dropped, not kept for the next build.
  if (Label* label = armory_status_label.get()) {
    label->set_text(text);
    label->set_color(color);
  }
}

// Tries the selected item, then the first bag cell, then the loadout tab. Each candidate can be
// missing, the tab as well before the first build, so callers check for null.
Control* ArmoryScreen::primary_control() const {
  if (!armory_selected_item_id.empty()) {
    if (Control* anchor = _armory_item_anchor(armory_selected_item_id); anchor && anchor->can_take_keyboard_focus())
      return anchor;
  }
  if (!bag_items.empty()) {
    if (ArmoryBagGrid* grid = bag_grid()) {
      if (Control* first = grid->ensure_cell(0)) return first;
    }
  }
  return armory_loadout_tab.get();
}

namespace {

// A 64-bit hash of a record's content, read in place (a text dump of a large
// bag costs more than a frame).
void mix(std::uint64_t& h, std::uint64_t v) {
  // The running value is shifted and added into the new one, so order counts: ids "a", "b" and ids
  // "b", "a" give different results.
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

void mix_text(std::uint64_t& h, std::string_view text) {
  // The text is hashed on its own before it is folded in with its length, so boundaries count:
  // "ab" then "c" differs from "a" then "bc", and an empty string is still mixed in.
  std::uint64_t x = 1469598103934665603ull;
  for (char c : text) x = (x ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  mix(h, x ^ text.size());
}

void hash_record(std::uint64_t& h, const Record& r) {
  // The type goes in first, so an empty array, an empty object and null stay apart; null adds
  // nothing more than this. A number stored signed and the same number stored unsigned also
  // differ, which at worst costs one extra rebuild.
  mix(h, static_cast<std::uint64_t>(r.type()) + 1);
  switch (r.type()) {
    case Record::value_t::object:
      mix(h, r.size());
      for (const auto& [key, value] : r.items()) {
        mix_text(h, key);
        hash_record(h, value);
      }
      return;
    case Record::value_t::array:
      // The count marks where the array ends: without it [[1],2] and [[1,2]] would feed in the
      // same values.
      mix(h, r.size());
      for (const Record& value : r) hash_record(h, value);
      return;
    case Record::value_t::string:
      return mix_text(h, r.get_ref<const std::string&>());
    case Record::value_t::boolean:
      return mix(h, r.get<bool>() ? 1 : 2);
    case Record::value_t::number_integer:
      return mix(h, static_cast<std::uint64_t>(r.get<std::int64_t>()));
    case Record::value_t::number_unsigned:
      return mix(h, r.get<std::uint64_t>());
    case Record::value_t::number_float: {
      const double d = r.get<double>();
      std::uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      return mix(h, bits);
    }
    default:
      return;
  }
}

}  // namespace

std::string ArmoryScreen::profile_fingerprint() const {
  // The hash is returned as text and compared in _on_economy_profile_received with the one stored
  // at the last rebuild. An empty string stands for no profile.
  if (!deps_.profile) return "";
  // The parts of the profile the screen shows. A rolled item never changes
  // under its id, so the bag is read by its ids (and each item's field
  // count); walking every roll of a large bag would cost a frame.
  const Record& d = deps_.profile->data();
  std::uint64_t h = 0;
  if (const Record* inventory = get_array(d, "inventory")) {
    mix(h, inventory->size());
    for (const Record& item : *inventory) {
      const Record* id = item.is_object() ? find_field(item, "id") : nullptr;
      if (id && id->is_string()) {
        mix_text(h, id->get_ref<const std::string&>());
        // Code that changes a field of a bag item in place leaves id and field count as they were,
        // so it has to ask for the rebuild itself; adding a field is noticed.
        mix(h, item.size());
      } else {
        hash_record(h, item);
      }
    }
  }
  for (const char* key : {"equipped", "gold", "economy_item_locks"}) {
    // The key goes in even when its part is missing, so the same value under "gold" and under
    // "equipped" is told apart.
    mix_text(h, key);
    if (const Record* part = find_field(d, key)) hash_record(h, *part);
  }
  return std::to_string(h);
}

// ---------------------------------------------------------------- opening

void ArmoryScreen::_show_armory() {
  if (!deps_.layer || !deps_.profile) return;
  if (deps_.leave_other_screens) deps_.leave_other_screens();
  if (deps_.refresh_status_bars) deps_.refresh_status_bars();
  armory_hero_kind = static_cast<int>(deps_.profile->selected_hero());
  armory_view = View::Loadout;
  // Made on the first opening and kept; later openings reuse it, and a rebuild empties it without
  // removing it.
  if (!deps_.overlay && deps_.make_overlay) deps_.overlay = deps_.make_overlay();
  deps_.layer->show();
  if (deps_.overlay) deps_.overlay->show();
  _rebuild_armory_panel();
  syncing_ = false;
  OnlineClient* online = deps_.online;
  if (!online || !online->has_online_identity()) {
    set_status(service_known_offline(online) ? LOCAL_OFFLINE_ARMORY : LOCAL_ARMORY, GOLD);
  } else if (online->can_use_online()) {
    set_status(SYNCING, MUTED);
    // Raised before the call, so a reply handled inside it can already lower the flag.
    syncing_ = true;
    if (!online->sync_economy("Wanderer-" + deps_.profile->short_device_id())) {
      // Refused at once (too soon after the last sync, or the channel is
      // busy): no answer will come to replace the line.
      syncing_ = false;
      set_status(loadout_status_text(), MUTED);
    }
  } else {
    set_status(OFFLINE_ARMORY, GOLD);
  }
  // Focus lands on the screen without opening a comparison by itself.
  returning_focus_ = true;
  if (Control* primary = primary_control()) primary->grab_focus();
  returning_focus_ = false;
}

void ArmoryScreen::_switch_armory_view(const std::string& next_view) {
  // Any name other than "market" opens the loadout.
  armory_view = next_view == "market" ? View::Market : View::Loadout;
  _rebuild_armory_panel();
  // The rebuild has replaced the tab that was pressed, so focus goes to the new one, found by
  // name. A set tab reference also shows that there was a layer to build on.
  if (armory_loadout_tab.get()) {
    if (Control* tab = deps_.layer->find_control(armory_view == View::Market ? "ArmoryMarketTab" : "ArmoryLoadoutTab"))
      tab->grab_focus();
  }
  OnlineClient* online = deps_.online;
  if (armory_view == View::Market && online && online->has_online_identity() && online->can_use_online() &&
      deps_.fetch_auction)
    deps_.fetch_auction();
}

void ArmoryScreen::_on_economy_profile_received(const Record&) {
  if (deps_.refresh_status_bars) deps_.refresh_status_bars();
  if (deps_.refresh_menu_summary) deps_.refresh_menu_summary();
  // Cleared before the visibility check, so a reply that finds the screen closed still ends the
  // sync.
  syncing_ = false;
  if (!visible()) return;
  // A profile that changes nothing the screen shows (a trade list answer
  // carries one every time) neither rebuilds nor asks for more, so the
  // listings → trades → profile answers cannot chase each other forever.
  const std::string fingerprint = profile_fingerprint();
  // Worked out before the rebuild, which stores the new hash: comparing afterwards would always
  // say unchanged, and the fetch below needs the answer too.
  const bool changed = fingerprint != last_fingerprint_;
  if (changed) _rebuild_armory_panel();
  if (armory_view == View::Market) {
    set_status("Armory synced \u2022 Loading player listings\u2026", MUTED);
    if (changed && deps_.fetch_auction) {
      // The deferred call owns a copy of the callback and so does not depend on this screen.
      auto fetch = deps_.fetch_auction;
      if (deps_.defer) {
        deps_.defer([fetch] { fetch(); });
      } else {
        fetch();
      }
    }
  } else {
    set_status("Armory synced \u2022 Gear rolls and equipment are up to date.", MUTED);
  }
}

void ArmoryScreen::_on_economy_action_completed(const std::string&, const std::string& message, bool success) {
  if (!visible() || message.empty()) return;
  syncing_ = false;
  set_status(message, success ? MINT : CORAL);
}

void ArmoryScreen::retire(std::unique_ptr<Node> node) {
  // Takes ownership of a detached node and keeps it for the deferred call, since the caller may be
  // running inside a handler of that very node. The queued flag makes one call do for a whole
  // teardown: five nodes retired in a row queue it once.
  if (!node) return;
  retired_.push_back(std::move(node));
  if (deps_.defer && !retire_queued_) {
    retire_queued_ = true;
    deps_.defer([this] {
      retire_queued_ = false;
      retired_.clear();
      // Bag cells the new build did not take back are freed with the rest.
      cell_pool_.clear();
    });
  }
}

void ArmoryScreen::restore_focus_by_name(const std::string& name) {
  if (name.empty() || !deps_.layer) return;
  // Held up during the grab, so that getting focus back does not open a comparison as a player's
  // own move would.
  returning_focus_ = true;
  // The old pointer is of no use after a rebuild; a control of the same name takes its place. If
  // there is none, or it cannot take focus, primary_control() decides.
  Control* again = deps_.layer->find_control(name);
  if (again && again->can_take_keyboard_focus()) {
    again->grab_focus();
  } else if (Control* primary = primary_control()) {
    primary->grab_focus();
  }
  returning_focus_ = false;
}

// ---------------------------------------------------------------- rebuild

void ArmoryScreen::_rebuild_armory_panel() {
  if (!deps_.layer || !deps_.profile) return;
  ++rebuild_count;
  connections_.clear();  // the old build's handlers (safe while one of them runs)
  // 1. The comparison's hold state.
  armory_tooltip_close_timer = 0.0;
  armory_pointer_item_id.clear();
  armory_pointer_over_comparison = false;
  armory_keyboard_focus_item_id.clear();
  armory_comparison_pinned = false;
  // 2. The selection survives while its item is in the inventory.
  if (!armory_selected_item_id.empty() && deps_.profile->find_item(armory_selected_item_id).empty())
    armory_selected_item_id.clear();
  // 3. Out with the old build: detached at once, freed after this frame.
  std::string focused_name;
  UiRoot* root = ui();
  if (root) {
    // Read before the bag grid is reset, because that can take the focused cell out of the layer
    // and its name would be lost.
    if (Control* f = root->focus_owner(); f && deps_.layer->is_ancestor_of(f)) focused_name = f->name();
  }
  // The bag's cells first, without their handlers: the new build takes them back.
  if (ArmoryBagGrid* grid = bag_grid()) {
    pool_cells_ = true;
    grid->reset(0);
    pool_cells_ = false;
  }
  for (Control* holder : {static_cast<Control*>(deps_.layer), static_cast<Control*>(deps_.overlay)}) {
    if (!holder) continue;
    if (root) {
      if (Control* f = root->focus_owner(); f && holder->is_ancestor_of(f)) focused_name = f->name();
    }
    while (holder->child_count() > 0) {
      std::unique_ptr<Node> old = holder->remove_child(holder->child(holder->child_count() - 1));
      if (old) {
        old->hide();
        retire(std::move(old));
      }
    }
  }
  // Focus is released so that it does not stay on a detached node. An owner outside both holders
  // left the name empty and is not touched.
  if (root && !focused_name.empty()) root->set_focus(nullptr);
  // These references are filled again by the build below. While they are empty, helpers such as
  // set_status do nothing, and the focus fallback has no tab.
  armory_inventory_list = {};
  armory_equipment_list = {};
  armory_comparison_panel = {};
  armory_comparison_list = {};
  armory_sell_button = {};
  armory_sell_status_label = {};
  armory_status_label = {};
  armory_class_filter_list = {};
  armory_loadout_tab = {};
  armory_sell_preview = Record::object();
  // A half-made sale ends with the old panel: with the armed id gone, the next press arms again
  // rather than sells.
  armory_sell_armed_item_id.clear();
  armory_selling_item_id.clear();
  sell_retry_tag = false;
  armory_inventory_buttons.clear();
  bag_items.clear();
  bag_index_.clear();
  bag_item_slots_.clear();
  live_preview_pending_item_.clear();
  // Stored by each full rebuild, whoever asked for it, so the next profile is compared with what
  // is on the screen.
  last_fingerprint_ = profile_fingerprint();
  // 4-5.
  if (portrait()) {
    build_portrait();
  } else {
    build_landscape();
  }
  if (!focused_name.empty()) restore_focus_by_name(focused_name);
}

void ArmoryScreen::build_title_row(Control& parent, bool tall) {
  const bool market = armory_view == View::Market;
  auto* row = parent.add_named<HBox>("ArmoryTitleRow");
  row->set_separation(14);
  auto* titles = row->add_named<VBox>("ArmoryTitles");
  titles->set_separation(2);
  titles->set_h_size_flags(kSizeExpandFill);
  auto* title = titles->add_named<Label>("ArmoryTitle", market ? "MARKET" : "LOADOUT");
  title->set_font_size(tall ? 30 : 24);
  title->set_color(GOLD);
  const std::string name = deps_.hero_name ? deps_.hero_name(armory_hero_kind) : "Hero";
  const std::string label = deps_.hero_class_label ? deps_.hero_class_label(armory_hero_kind) : "";
  auto* hero = titles->add_named<Label>("ArmoryActiveHeroLabel", name + "  \u2022  " + label + " gear");
  hero->set_font_size(tall ? 22 : 16);
  hero->set_color(armory_hero_kind == 0 ? MINT : GOLD);
  for (const auto& [id, view, caption] : {std::tuple{"loadout", View::Loadout, "LOADOUT"},
                                         std::tuple{"market", View::Market, "MARKET"}}) {
    // The press handler outlives this loop, so it captures its own string.
    const std::string view_id = id;
    auto* tab = row->add_named<Button>(view == View::Loadout ? "ArmoryLoadoutTab" : "ArmoryMarketTab", caption);
    tab->set_focus_mode(FocusMode::All);
    tab->set_custom_minimum_size(Vec2(tall ? 150 : 124, tall ? 56 : 40));
    tab->set_font_size(tall ? 22 : 17);
    tab->set_v_size_flags(kSizeShrinkCenter);
    ArmoryStyle::_style_armory_tab(*tab, armory_view == view, GOLD);
    // The handler rebuilds the panel and so takes away the tab it was called from; retire() keeps
    // that tab alive until the handler has returned.
    connections_ += tab->pressed.connect([this, view_id] { _switch_armory_view(view_id); });
    if (view == View::Loadout) armory_loadout_tab = NodeRef<Button>(tab);
  }
}

void ArmoryScreen::build_landscape() {
  UiLayer& layer = *deps_.layer;
  const MenuUiKit::MenuContext context = deps_.context ? deps_.context() : MenuUiKit::MenuContext{};
  const bool identity = deps_.online && deps_.online->has_online_identity();
  MenuUiKit::_screen_backdrop(layer);
  MenuUiKit::_build_menu_header(context, layer, "Armory",
                                identity ? "EQUIP \u2022 COMPARE \u2022 TRADE" : "LOCAL LOADOUT \u2022 VENDOR SALE", false);
  auto* panel = layer.add_named<PanelBox>("ArmoryContentPanel");
  panel->set_style(MenuTheme::surface(MenuTheme::BLUE, MenuTheme::SURFACE_EDGE, 14));
  panel->set_anchors_preset(AnchorPreset::FullRect);
  // Under FullRect the right and bottom offsets count from the far edges, hence the minus signs.
  panel->set_offsets(20, MenuUiKit::LANDSCAPE_CONTENT_TOP, -20, -MenuUiKit::LANDSCAPE_CONTENT_BOTTOM);
  auto* root = panel->add_named<Control>("ArmoryContentRoot");
  root->set_pointer_filter(PointerFilter::Pass);
  auto* column = root->add_named<VBox>("ArmoryContentColumn");
  column->set_anchors_preset(AnchorPreset::FullRect);
  column->set_separation(8);
  build_title_row(*column, false);
  ArmoryStyle::_armory_divider(*column, Vec2(0, 2));
  auto* content = column->add_named<Control>("ArmoryViewContent");
  content->set_pointer_filter(PointerFilter::Pass);
  content->set_v_size_flags(kSizeExpandFill);
  if (armory_view == View::Market) {
    build_market(*content, false);
  } else {
    _build_armory_loadout(*content);
  }
  auto* status = column->add_named<Label>("ArmoryStatusLabel");
  status->set_font_size(15);
  status->set_color(MUTED);
  status->set_ellipsis(true);
  armory_status_label = NodeRef<Label>(status);
  if (armory_view == View::Market) {
    status->set_text(market_line(deps_.online));
  } else {
    status->set_text(loadout_status_text());
  }
  // Goes on the plain root beside the column; inside the VBox it would take a row of its own and
  // push the gear aside.
  if (armory_view == View::Loadout) _build_armory_comparison_tooltip(*root, false);
  MenuUiKit::_make_bottom_nav(context, layer, "armory");
}

void ArmoryScreen::build_portrait() {
  UiLayer& layer = *deps_.layer;
  const MenuUiKit::MenuContext context = deps_.context ? deps_.context() : MenuUiKit::MenuContext{};
  const bool identity = deps_.online && deps_.online->has_online_identity();
  MenuUiKit::_screen_backdrop(layer);
  MenuUiKit::_build_menu_header(context, layer, "Armory",
                                identity ? "EQUIP \u2022 COMPARE \u2022 TRADE" : "LOCAL LOADOUT \u2022 VENDOR SALE", true);
  auto* scroll = layer.add_named<ScrollArea>("PortraitArmoryScroll");
  scroll->set_anchors_preset(AnchorPreset::FullRect);
  scroll->set_offsets(20, MenuUiKit::PORTRAIT_CONTENT_TOP, -20, -MenuUiKit::PORTRAIT_CONTENT_BOTTOM);
  scroll->set_follow_focus(true);
  auto* column = scroll->add_named<VBox>("PortraitArmoryColumn");
  column->set_separation(12);
  column->set_custom_minimum_size(Vec2(680, 0));
  auto* header = column->add_named<PanelBox>("PortraitArmoryHeader");
  header->set_style(MenuUiKit::_ribbon_style(MenuTheme::INK.with_alpha(0.86f), SKY, 12, 14));
  build_title_row(*header, true);
  if (armory_view == View::Market) {
    build_market(*column, true);
  } else {
    _build_portrait_armory_loadout(*column);
  }
  auto* status = column->add_named<Label>("ArmoryStatusLabel");
  status->set_font_size(20);
  status->set_color(MUTED);
  // Portrait wraps a long line, where landscape cuts it with an ellipsis.
  status->set_autowrap(true);
  armory_status_label = NodeRef<Label>(status);
  if (armory_view == View::Market) {
    status->set_text(market_line(deps_.online));
  } else {
    status->set_text(loadout_status_text());
  }
  // Attached to the layer, not the column, so it stays put while the gear scrolls.
  if (armory_view == View::Loadout) _build_armory_comparison_tooltip(layer, true);
  MenuUiKit::_make_bottom_nav(context, layer, "armory");
}

// ---------------------------------------------------------------- market

void ArmoryScreen::build_market(Control& parent, bool tall) {
  const bool identity = deps_.online && deps_.online->has_online_identity();
  // The working market is built by a hook, and only for a player with an identity. Otherwise a
  // gate is shown with one of two texts: no identity asks for an account, an identity without the
  // hook announces the market for later.
  if (identity && build_market_) return build_market_(parent, tall);
  auto* gate = parent.add_named<PanelBox>("ArmoryMarketAccountGate");
  gate->set_style(MenuTheme::surface(MenuTheme::INK, VIOLET, tall ? 22 : 18));
  // In landscape the parent is a plain Control, so the gate has to anchor itself; in portrait the
  // parent is a VBox, which places it.
  if (!tall) {
    gate->set_anchors_preset(AnchorPreset::FullRect);
    gate->set_offsets(120, 8, -120, -8);
  }
  auto* column = gate->add_named<VBox>("ArmoryMarketGateColumn");
  column->set_separation(tall ? 16 : 12);
  auto* heading = column->add_named<HBox>("ArmoryMarketGateHeading");
  heading->set_separation(14);
  auto* emblem = heading->add_named<ImageRect>("ArmoryMarketGateEmblem");
  emblem->set_custom_minimum_size(Vec2(48, 48));
  emblem->set_tint(VIOLET);
  emblem->set_pointer_filter(PointerFilter::Ignore);
  if (auto texture = SpriteTextures::get(MenuUiKit::SETTINGS_PICTURE); texture && texture->valid())
    emblem->set_texture(texture.get());
  emblem->set_expand(true);
  auto* words = heading->add_named<VBox>("ArmoryMarketGateWords");
  words->set_h_size_flags(kSizeExpandFill);
  words->add_child(MenuUiKit::_section_label("Cloud market", VIOLET));
  auto* title = words->add_named<Label>("ArmoryMarketGateTitle",
                                        identity ? "THE MARKET OPENS IN A COMING UPDATE" : "ONLINE MARKET REQUIRES AN ACCOUNT");
  title->set_font_size(tall ? 28 : 22);
  title->set_color(CREAM);
  title->set_autowrap(true);
  auto* copy = column->add_named<Label>(
      "ArmoryMarketGateCopy",
      identity ? "Auctions and player trades are on their way. Your loadout and vendor gear sales work now."
               : "Create a free account to use the Auction House and player trades. Solo expeditions, online co-op, "
                 "local loadouts and vendor gear sales remain available without signing in.");
  copy->set_font_size(tall ? 20 : 16);
  copy->set_color(MUTED);
  copy->set_autowrap(true);
  auto* chips = column->add_named<HBox>("ArmoryMarketGateChips");
  chips->set_separation(10);
  // Asked separately from the identity, so a player without one can still be shown as co-op ready.
  const bool coop = deps_.online && deps_.online->can_use_online();
  for (const auto& [text, color] : {std::pair{"SOLO READY", GOLD}, coop ? std::pair{"CO-OP READY", MINT}
                                                                         : std::pair{"CO-OP OFFLINE", MUTED},
                                    std::pair{"LOCAL GEAR READY", SKY}})
    chips->add_child(MenuUiKit::_make_stat_chip(text, color));
  auto* buttons = column->add_named<HBox>("ArmoryMarketGateButtons");
  buttons->set_separation(12);
  if (!identity) {
    auto* cta = static_cast<Button*>(buttons->add_child(MenuUiKit::_make_menu_button("OPEN ACCOUNT SETTINGS", true)));
    cta->set_name("ArmoryMarketAccountCTA");
    cta->set_font_size(tall ? 22 : 18);
    auto open = deps_.open_settings;
    connections_ += cta->pressed.connect([open] {
      if (open) open();
    });
  }
  auto* back = static_cast<Button*>(buttons->add_child(MenuUiKit::_make_menu_button("BACK TO LOADOUT")));
  back->set_name("ArmoryMarketBackToLoadout");
  back->set_font_size(tall ? 22 : 18);
  // Leads through the same rebuild as the tabs, so this button is retired while its handler runs.
  connections_ += back->pressed.connect([this] { _switch_armory_view("loadout"); });
}

}  // namespace vg
