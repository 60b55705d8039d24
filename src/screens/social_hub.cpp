/*
 * Builds the Friends screen as three sections (profile, friend list, inbox) over one status line,
 * and keeps them in step with the online client. Data moves in a circle: `_start_refresh` asks for
 * friends, the answer is stored in the public lists, the sections are rebuilt from them, and
 * `chain` then asks for the trades. Button presses go out as client calls, delegate calls or
 * signals, and their results come back through the client's signals, which set the status line and
 * fetch again. Sections are rebuilt whole, so widgets taken out wait in `retired_` until the next
 * `process`, and each section's connections are dropped with its widgets.
 */
#include "screens/social_hub.h"

#include <algorithm>

#include "online/online_client.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_root.h"
#include "presentation/menu_theme.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/sprite_textures.h"
#include "screens/social_rows.h"

namespace vg {

namespace {

constexpr Color SECTION_FILL = Color::from_rgba8(0x10, 0x2c, 0x45, 0xf0);
constexpr Color SECTION_EDGE = Color::from_rgba8(0x66, 0x9a, 0xbe);
constexpr Color RULE = Color::from_rgba8(0x8f, 0xe1, 0xcf, 0x40);
constexpr const char* FRIENDS_ICON = "assets/friends.png";
constexpr const char* TRADE_ICON = "assets/trade-arrows.png";
// Mark set on a REMOVE button by its first press. It lives on the button itself, so a rebuilt row
// starts without it.
constexpr const char* CONFIRMING = "remove_confirming";

constexpr const char* PROFILE_HELP_TITLE = "Friends & your profile";
constexpr const char* PROFILE_HELP_TEXT =
    "Add a friend using their exact username. Friends can see when you are online.\n\n"
    "For live trades, both players must be connected. You can also send an item as a gift.\n\n"
    "Guest profiles work on this device. Create an account in Settings to recover your progress on another device.";

// Anything that is not an array becomes an empty one, so the four stored lists can be walked and
// inserted into without checking their type again.
Record copy_list(const Record& list) { return list.is_array() ? list : Record::array(); }

}  // namespace

// The fallback used when no delegate is supplied: the invitation goes straight to the client,
// while opening and closing a trade do nothing.
void SocialHubDelegate::invite_to_trade(OnlineClient& online, const std::string& target) {
  online.invite_friend_trade(target);
}

// The order matters here. The portrait flag is set before `build_content`, because the widget
// builders read it for their sizes, and the sections exist before the client's signals are
// connected, because the handlers rebuild them. Without a supplied delegate the hub owns a default
// one and points `deps_.delegate` at it.
VornSocialHub::VornSocialHub(Deps deps) : deps_(std::move(deps)) {
  set_name("VornSocialHub");
  set_anchors_preset(AnchorPreset::FullRect);
  set_pause_mode(PauseMode::Always);
  set_pointer_filter(PointerFilter::Ignore);
  _portrait_layout = deps_.portrait;
  if (!deps_.delegate) {
    own_delegate_ = std::make_unique<SocialHubDelegate>();
    deps_.delegate = own_delegate_.get();
  }
  build_content();
  if (OnlineClient* online = deps_.online) {
    online_links_ += online->auth_state_changed.connect([this](bool, Record) { on_auth_state_changed(); });
    // All three lists are replaced before anything is redrawn, so the inbox is not built from a
    // mix of old and new requests. The trades are asked for last, which is how one refresh covers
    // both without two requests at once.
    online_links_ += online->friends_received.connect([this](Record f, Record in, Record out) {
      friends = copy_list(f);
      incoming_requests = copy_list(in);
      outgoing_requests = copy_list(out);
      _refresh_friend_list();
      _refresh_activity();
      chain([this] { deps_.online->fetch_friend_trades(); });
    });
    online_links_ += online->friend_action_completed.connect([this](std::string action, std::string message, bool ok) {
      _set_status(message, !ok);
      // A completion named "list" stops here: fetching the friends again in answer to a fetch
      // would go round without end. Any other success may have changed the lists, so the username
      // field is emptied and the friends are fetched again; a failure leaves the typed name in
      // place to be corrected.
      if (ok && action != "list") {
        if (friend_username_edit) friend_username_edit->set_text_no_signal("");
        chain([this] { deps_.online->fetch_friends(); });
      }
    });
    // Heartbeat presence is not shown: a friend's state comes from the friend list.
    online_links_ += online->friend_trades_received.connect([this](Record trades) {
      friend_trades = copy_list(trades);
      _refresh_activity();
    });
    online_links_ += online->friend_trade_action_completed.connect(
        [this](std::string action, std::string message, bool ok) {
          _set_status(message, !ok);
          // Same rule as for friend actions: a "list" completion starts no new fetch.
          if (ok && action != "list") chain([this] { deps_.online->fetch_friend_trades(); });
        });
    // Merges one changed trade into the list without a fetch. With trades A and B stored, a new B
    // takes the old one's place, while an unknown C goes to the front, giving C, A, B. A trade
    // without an id matches nothing and is inserted as new.
    online_links_ += online->friend_trade_changed.connect([this](Record trade) {
      if (!trade.is_object()) return;
      const std::string id = string_or(trade, "id", "");
      bool replaced = false;
      for (Record& row : friend_trades) {
        if (row.is_object() && !id.empty() && string_or(row, "id", "") == id) {
          row = trade;
          replaced = true;
          break;
        }
      }
      if (!replaced) friend_trades.insert(friend_trades.begin(), trade);
      _refresh_activity();
    });
  }
  // The hub starts hidden in its own right only when no separate layer controls it. Under a layer
  // its own flag stays on, and `shown` gives the answer by looking at both.
  if (deps_.layer != nullptr && deps_.layer != this) {
    // The layer holds the screen's visibility.
  } else {
    hide();
  }
}

VornSocialHub::~VornSocialHub() {
  // A dialog placed in another host is not among the hub's children and would outlive it, with a
  // `canceled` handler still holding `this`. It leaves the modal stack first and is then taken
  // from its host. A dialog under the hub goes with the hub's other children.
  if (_help_dialog && _help_dialog->parent() && _help_dialog->parent() != this) {
    if (UiRoot* root = _help_dialog->ui_root()) root->remove_modal(_help_dialog);
    _help_dialog->parent()->remove_child(_help_dialog);
  }
}

// Takes a child out of the tree at once but keeps it alive until the next `process`. A rebuild can
// start from inside the handler of a button that is being removed, and destroying that button
// there would pull it away under its own signal.
void VornSocialHub::retire(Node* child) {
  if (!child || !child->parent()) return;
  if (auto owned = child->parent()->remove_child(child)) retired_.push_back(std::move(owned));
}

// Takes child 0 each time, since every removal moves the rest down by one. A null box is accepted,
// so the refresh methods can call this before their own null check.
void VornSocialHub::clear_box(VBox* box) {
  if (!box) return;
  while (box->child_count() > 0) retire(box->child(0));
}

// Both the layer and the hub must be visible in the tree. Polling, chained requests and the help
// dialog's clean-up depend on this answer, not on the hub's own flag.
bool VornSocialHub::shown() const {
  const Control* screen = deps_.layer ? deps_.layer : this;
  return screen->is_visible_in_tree() && is_visible_in_tree();
}

std::unique_ptr<Button> VornSocialHub::make_button(const std::string& caption, bool accent,
                                                   const std::string& name) const {
  auto button = MenuUiKit::_make_menu_button(caption, accent);
  button->set_name(name);
  button->set_font_size(15);
  button->set_custom_minimum_size(Vec2(_portrait_layout ? 120 : 96, _portrait_layout ? 60 : 40));
  return button;
}

std::unique_ptr<Label> VornSocialHub::make_text(const std::string& text, int size, Color color,
                                                const std::string& name) const {
  auto label = std::make_unique<Label>(text);
  label->set_name(name);
  // Portrait text is enlarged once by the game's phone readability pass.
  label->set_font_size(size);
  label->set_color(color);
  // Wrapping is the default for text made here. Callers that need a single line, such as names,
  // headings and states, turn it off again, and some add an ellipsis.
  label->set_autowrap(true);
  return label;
}

void VornSocialHub::add_rule(VBox& box) const {
  auto* line = box.add_named<ColorRect>("SocialRule", RULE);
  line->set_custom_minimum_size(Vec2(0, 1));
  line->set_pointer_filter(PointerFilter::Ignore);
}

// Returns the outer card, for the caller to set its share of the row, and writes the inner box
// into `content`, which is the member the refresh methods later empty and refill. The icon and
// title sit outside `content`, so they survive every rebuild.
Control* VornSocialHub::make_section(Control& parent, const std::string& name, const std::string& title,
                                     const char* icon, VBox*& content, bool scrolling) {
  auto* card = parent.add_named<PanelBox>(name);
  card->set_style(MenuUiKit::_panel_style(SECTION_FILL, SECTION_EDGE, 18, 2, _portrait_layout ? 18 : 14));
  card->set_h_size_flags(kSizeExpandFill);
  card->set_v_size_flags(kSizeExpandFill);
  auto* column = card->add_named<VBox>(name + "Column");
  column->set_separation(_portrait_layout ? 12 : 8);
  auto* head = column->add_named<HBox>(name + "Head");
  head->set_separation(10);
  auto* image = head->add_named<ImageRect>(name + "Icon");
  // A texture that cannot be loaded leaves the picture empty. The minimum size below still holds
  // its place, so the heading does not shift.
  if (auto texture = SpriteTextures::get(icon); texture && texture->valid()) image->set_texture(texture.get());
  image->set_stretch(ImageStretch::Fit);
  image->set_expand(true);
  image->set_custom_minimum_size(_portrait_layout ? Vec2(40, 40) : Vec2(30, 30));
  image->set_pointer_filter(PointerFilter::Ignore);
  auto* heading = static_cast<Label*>(head->add_child(make_text(title, 18, GOLD, name + "Title")));
  heading->set_autowrap(false);
  heading->set_h_size_flags(kSizeExpandFill);
  // A section gets its own scroll area only in landscape. In portrait it would sit inside the
  // page's scroll area, one scroll within another.
  if (scrolling && !_portrait_layout) {
    auto* scroll = column->add_named<ScrollArea>(name + "Scroll");
    scroll->set_follow_focus(true);
    scroll->set_follow_margin(12);
    scroll->set_v_size_flags(kSizeExpandFill);
    content = scroll->add_named<VBox>(name + "Content");
  } else {
    // In portrait the whole page scrolls.
    content = column->add_named<VBox>(name + "Content");
  }
  content->set_separation(_portrait_layout ? 12 : 8);
  content->set_h_size_flags(kSizeExpandFill);
  return card;
}

// Runs once, from the constructor. It makes the lasting frame and fills the member pointers
// (`identity_box`, `friend_list_box`, `activity_box` and the two labels) that the refresh methods
// write to, which is why those are called last.
void VornSocialHub::build_content() {
  const bool portrait = _portrait_layout;
  auto* frame = add_named<VBox>("SocialFrame");
  frame->set_anchors_preset(AnchorPreset::FullRect);
  if (portrait) {
    frame->set_offsets(20, MenuUiKit::PORTRAIT_CONTENT_TOP, -20, -MenuUiKit::PORTRAIT_CONTENT_BOTTOM);
  } else {
    // Right and bottom offsets are negative because the frame is anchored to the full rectangle:
    // they pull those edges inward by the margin.
    frame->set_offsets(24, MenuUiKit::LANDSCAPE_CONTENT_TOP, -24, -MenuUiKit::LANDSCAPE_CONTENT_BOTTOM);
  }
  frame->set_separation(portrait ? 12 : 10);
  frame->set_pointer_filter(PointerFilter::Ignore);

  auto* title_row = frame->add_named<HBox>("SocialTitleRow");
  title_row->set_separation(18);
  auto* title = static_cast<Label*>(title_row->add_child(make_text("Friends & gifts", 26, CREAM, "SocialTitle")));
  title->set_autowrap(false);
  account_state_label = static_cast<Label*>(title_row->add_child(make_text("", 16, GOLD, "SocialAccountState")));
  account_state_label->set_autowrap(false);
  account_state_label->set_h_size_flags(kSizeExpandFill);
  account_state_label->set_align(HAlign::Left, VAlign::Center);
  title_row->set_custom_minimum_size(Vec2(0, portrait ? 44 : 36));

  Control* sections_parent = nullptr;
  if (portrait) {
    auto* scroll = frame->add_named<ScrollArea>("PortraitSocialScroll");
    scroll->set_follow_focus(true);
    scroll->set_follow_margin(24);
    scroll->set_v_size_flags(kSizeExpandFill);
    auto* page = scroll->add_named<VBox>("PortraitSocialPage");
    page->set_separation(16);
    page->set_h_size_flags(kSizeExpandFill);
    sections_parent = page;
  } else {
    auto* row = frame->add_named<HBox>("SocialSections");
    row->set_separation(16);
    row->set_v_size_flags(kSizeExpandFill);
    sections_parent = row;
  }
  Control* profile = make_section(*sections_parent, "SocialProfileSection", "YOUR PROFILE", FRIENDS_ICON, identity_box, false);
  Control* list = make_section(*sections_parent, "SocialFriendsSection", "FRIENDS", FRIENDS_ICON, friend_list_box, true);
  Control* inbox = make_section(*sections_parent, "SocialInboxSection", "INBOX", TRADE_ICON, activity_box, true);
  // Shares of the row in landscape. The ratios add up to 3.1, so apart from minimum sizes the
  // profile gets about 29% of the width, the friends 39% and the inbox 32%.
  if (!portrait) {
    profile->set_stretch_ratio(0.9f);
    list->set_stretch_ratio(1.2f);
    inbox->set_stretch_ratio(1.0f);
  }

  status_label = static_cast<Label*>(frame->add_child(make_text("", 16, MINT, "SocialStatus")));
  status_label->set_autowrap(false);
  status_label->set_ellipsis(true);
  status_label->set_align(HAlign::Center, VAlign::Center);
  status_label->set_custom_minimum_size(Vec2(0, portrait ? 40 : 28));

  // The first fill. Without a client or an identity each section shows its connecting or idle
  // text, so no box is blank before the first answer.
  _refresh_identity();
  _refresh_friend_list();
  _refresh_activity();
}

// ---------------------------------------------------------------- opening and polling

void VornSocialHub::open() {
  // Shows the last known lists at once and asks for new ones behind them. Without an identity yet,
  // no request is made here; `on_auth_state_changed` or the timer in `process` starts the first
  // one when the identity arrives. The timer is not reset, so `process` may ask again on the next
  // frame, and the busy check in `_start_refresh` drops that second request while the first is
  // running.
  if (deps_.layer) deps_.layer->show();
  show();
  _refresh_identity();
  _refresh_friend_list();
  _refresh_activity();
  if (deps_.online && deps_.online->has_online_identity()) {
    _start_refresh();
  } else {
    _set_status("Connecting your secure guest profile\u2026", false);
  }
}

// The dialog may hang in another host, so hiding the hub or its layer would not surely hide it; it
// is closed by hand first. With a separate layer only the layer is hidden, and the hub's own flag
// stays on for the next opening.
void VornSocialHub::close() {
  if (_help_dialog && _help_dialog->visible()) {
    _help_dialog->hide();
    if (UiRoot* root = _help_dialog->ui_root()) root->remove_modal(_help_dialog);
  }
  if (deps_.delegate) deps_.delegate->close_trade();
  if (deps_.layer) deps_.layer->hide();
  if (!deps_.layer || deps_.layer == this) hide();
}

void VornSocialHub::process(double delta) {
  // Done before the early return below, so widgets taken out in an earlier frame are freed even
  // while the screen is hidden or offline.
  retired_.clear();
  // Another screen took over under an open dialog: the dialog goes too.
  if (_help_dialog && _help_dialog->visible() && !shown()) {
    _help_dialog->hide();
    if (UiRoot* root = _help_dialog->ui_root()) root->remove_modal(_help_dialog);
  }
  if (!shown() || !deps_.online || !deps_.online->has_online_identity()) return;
  // The countdown stands still while the screen is hidden or has no identity. It restarts from the
  // full 5 seconds and drops any overshoot: at -0.01 it becomes 5.0, not 4.99.
  _refresh_timer -= delta;
  if (_refresh_timer <= 0.0) {
    _refresh_timer = REFRESH_SECONDS;
    _start_refresh();
  }
}

void VornSocialHub::_start_refresh() {
  OnlineClient* online = deps_.online;
  // Asks for the friends only; the trades follow from the `friends_received` handler. With an
  // identity but no usable connection the status line says so, and the next tick tries again.
  if (!online || !online->has_online_identity()) return;
  if (!online->can_use_online()) {
    _set_status(OFFLINE_TEXT, true);
    return;
  }
  // A busy client means this round is skipped, not queued. A missing "busy" field counts as not
  // busy.
  if (bool_or(online->request_state(), "busy", false)) return;
  online->fetch_friends();
}

// Checked when the chained call runs, not when it is queued: by then the screen may have closed,
// the identity gone or another request started. A fetch dropped for this reason is made up for by
// the next timed refresh.
bool VornSocialHub::may_chain() const {
  return shown() && deps_.online && deps_.online->has_online_identity() &&
         !bool_or(deps_.online->request_state(), "busy", false);
}

void VornSocialHub::chain(std::function<void()> fetch) {
  // The answer being handled still holds the channel: ask at the end of the frame.
  auto run = [this, fetch = std::move(fetch)] {
    if (may_chain()) fetch();
  };
  // The supplied `defer` comes first, then the scene tree's deferred call; outside a tree the call
  // runs at once. A supplied `defer` must not run its call after the hub is gone, since the lambda
  // holds `this`.
  if (deps_.defer) {
    deps_.defer(std::move(run));
  } else if (tree()) {
    tree()->call_deferred(*this, std::move(run));
  } else {
    run();
  }
}

// The stored lists belong to the identity that was active before, so they are emptied before the
// sections are drawn again; otherwise the earlier account's friends and trades would stay up until
// the next answer. An open trade is closed for the same reason.
void VornSocialHub::on_auth_state_changed() {
  friends = Record::array();
  incoming_requests = Record::array();
  outgoing_requests = Record::array();
  friend_trades = Record::array();
  if (deps_.delegate) deps_.delegate->close_trade();
  _refresh_identity();
  _refresh_friend_list();
  _refresh_activity();
  if (shown() && deps_.online && deps_.online->has_online_identity()) _start_refresh();
}

// Empty when there is no client or its metadata has no id. The inbox rows are built with this
// value.
std::string VornSocialHub::local_account_id() const {
  if (!deps_.online) return "";
  return string_or(deps_.online->account_metadata(), "account_id", "");
}

// ---------------------------------------------------------------- the three sections

void VornSocialHub::_refresh_identity() {
  // Runs at construction, on opening and when the identity changes, but not on the timed refresh,
  // so a half-typed username survives the polling. `friend_username_edit` is set to null because
  // the old field has just been retired; the connecting branch leaves it null, and its users check
  // for that.
  clear_box(identity_box);
  identity_links_.clear();
  friend_username_edit = nullptr;
  if (!identity_box) return;
  OnlineClient* online = deps_.online;
  if (!online || !online->has_online_identity()) {
    account_state_label->set_text("GUEST \u2022 CONNECTING");
    account_state_label->set_tooltip_text("");
    account_state_label->set_color(GOLD);
    identity_box->add_child(make_text("Hello, wanderer!", 20, CREAM, "SocialHello"));
    auto* connecting =
        static_cast<Label*>(identity_box->add_child(make_text("Connecting your guest profile\u2026", 15, MUTED, "SocialConnecting")));
    connecting->set_tooltip_text("Your local game remains available while we connect friends and trading.");
    auto* settings = static_cast<Button*>(identity_box->add_child(make_button("ACCOUNT SETTINGS", true, "SocialAccountSettings")));
    settings->set_h_size_flags(kSizeExpandFill);
    identity_links_ += settings->pressed.connect([this] { settings_requested.emit(); });
    return;
  }
  std::string username = SocialRows::trim(string_or(online->account_metadata(), "username", ""));
  // A missing or blank username still gives a readable handle, "@Wanderer".
  if (username.empty()) username = "Wanderer";
  const bool guest = online->is_guest_identity();
  account_state_label->set_text(guest ? "GUEST ONLINE" : "ONLINE");
  account_state_label->set_tooltip_text("Connected as @" + username);
  account_state_label->set_color(MINT);
  auto* handle = static_cast<Label*>(identity_box->add_child(make_text("@" + username, 20, CREAM, "SocialHandle")));
  handle->set_autowrap(false);
  handle->set_ellipsis(true);
  handle->set_tooltip_text("@" + username);
  identity_box->add_child(make_text(guest ? "Guest profile" : "Account linked", 15, MUTED, "SocialIdentityKind"));
  identity_box->add_child(make_text("ADD A FRIEND", 15, GOLD, "SocialAddFriendCaption"));

  auto entry = std::make_unique<TextEntry>();
  entry->set_name("SocialFriendUsername");
  entry->set_placeholder("username");
  entry->set_max_length(USERNAME_LIMIT);
  entry->set_tooltip_text("Enter an exact Vornglade username");
  entry->set_font_size(15);
  entry->set_custom_minimum_size(Vec2(0, _portrait_layout ? 60 : 40));
  entry->set_h_size_flags(kSizeExpandFill);
  entry->set_focus_mode(FocusMode::All);
  friend_username_edit = static_cast<TextEntry*>(identity_box->add_child(std::move(entry)));
  identity_links_ += friend_username_edit->text_submitted.connect([this](std::string) { _send_friend_request(); });

  auto* send = static_cast<Button*>(identity_box->add_child(make_button("SEND REQUEST", true, "SocialSendRequest")));
  send->set_h_size_flags(kSizeExpandFill);
  identity_links_ += send->pressed.connect([this] { _send_friend_request(); });
  auto* party = static_cast<Button*>(identity_box->add_child(make_button("INVITE TO PARTY", false, "SocialInviteToParty")));
  party->set_h_size_flags(kSizeExpandFill);
  party->set_tooltip_text(
      "Invite an existing friend by username to a party that stays together between expeditions.");
  identity_links_ += party->pressed.connect([this] { _invite_entry_to_party(); });
  auto help = make_button("?  About friends", false, "SocialHelpButton");
  help->set_h_size_flags(kSizeExpandFill);
  help->set_tooltip_text(PROFILE_HELP_TEXT);
  auto* help_button = static_cast<Button*>(identity_box->add_child(std::move(help)));
  // The button is passed along as the popup's source. The bare pointer holds because clearing
  // `identity_links_` drops this handler whenever the button is replaced.
  identity_links_ += help_button->pressed.connect(
      [this, help_button] { _show_help(PROFILE_HELP_TITLE, PROFILE_HELP_TEXT, help_button); });
}

void VornSocialHub::_refresh_friend_list() {
  // Rebuilds every row from `friends`. Row names carry the index, so they are unique within one
  // build but do not stay with a friend when the order changes; the actions use `target` instead.
  clear_box(friend_list_box);
  list_links_.clear();
  if (!friend_list_box) return;
  if (!deps_.online || !deps_.online->has_online_identity()) {
    friend_list_box->add_child(make_text("Connecting your guest friends list\u2026", 15, MUTED, "SocialFriendsConnecting"));
    return;
  }
  const std::vector<SocialRows::Friend> rows = SocialRows::friends(friends);
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const SocialRows::Friend& entry = rows[index];
    const std::string suffix = std::to_string(index);
    const bool online = entry.online;
    const std::string& name = entry.name;
    const std::string target = entry.target;

    auto* row = friend_list_box->add_named<VBox>("SocialFriend_" + suffix);
    row->set_separation(6);
    auto* line = row->add_named<HBox>("SocialFriendLine_" + suffix);
    line->set_separation(10);
    auto* state = static_cast<Label*>(
        line->add_child(make_text(online ? "ONLINE" : "OFFLINE", 14, online ? MINT : MUTED, "SocialFriendState_" + suffix)));
    state->set_autowrap(false);
    auto* label = static_cast<Label*>(line->add_child(make_text("@" + name, 16, CREAM, "SocialFriendName_" + suffix)));
    label->set_autowrap(false);
    label->set_ellipsis(true);
    label->set_tooltip_text("@" + name);
    label->set_h_size_flags(kSizeExpandFill);

    auto* buttons = row->add_named<HBox>("SocialFriendButtons_" + suffix);
    buttons->set_separation(8);
    auto* invite = static_cast<Button*>(buttons->add_child(make_button("INVITE", true, "SocialFriendInvite_" + suffix)));
    invite->set_tooltip_text("Invite @" + name + " to your persistent party");
    invite->set_h_size_flags(kSizeExpandFill);
    // The handlers take `target` by value, because `rows` is gone when this function returns, long
    // before a press. An invitation to the party is open for offline friends too, unlike a trade.
    list_links_ += invite->pressed.connect([this, target] { party_invite_requested.emit(target); });
    auto* trade = static_cast<Button*>(buttons->add_child(make_button("TRADE", online, "SocialFriendTrade_" + suffix)));
    trade->set_disabled(!online);
    trade->set_tooltip_text(online ? "Trade items or send a gift" : "This friend needs to be online to trade");
    trade->set_h_size_flags(kSizeExpandFill);
    list_links_ += trade->pressed.connect([this, target] { _invite_friend_to_trade(target); });
    auto* remove = static_cast<Button*>(buttons->add_child(make_button("REMOVE", false, "SocialFriendRemove_" + suffix)));
    remove->set_tooltip_text("Remove @" + name + " from friends; click twice to confirm");
    remove->set_h_size_flags(kSizeExpandFill);
    list_links_ += remove->pressed.connect([this, remove, target] { _press_remove(remove, target); });
    add_rule(*friend_list_box);
  }
  if (rows.empty()) {
    friend_list_box->add_child(make_text("Your next adventure is better together.", 16, CREAM, "SocialNoFriends"));
    friend_list_box->add_child(make_text("Add a friend to get started.", 15, MUTED, "SocialNoFriendsHint"));
  }
}

void VornSocialHub::_refresh_activity() {
  // Rebuilds the inbox from three of the stored lists, so it must run after any of them changes.
  // The friend list is not needed here.
  clear_box(activity_box);
  activity_links_.clear();
  if (!activity_box) return;
  if (!deps_.online || !deps_.online->has_online_identity()) {
    activity_box->add_child(make_text("Friend requests and trade invites appear here.", 15, MUTED, "SocialInboxIdle"));
    return;
  }
  const std::vector<SocialRows::Inbox> rows =
      SocialRows::inbox(incoming_requests, outgoing_requests, friend_trades, local_account_id());
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const SocialRows::Inbox& entry = rows[index];
    const char* kind = entry.kind == SocialRows::InboxKind::Incoming   ? "Incoming"
                       : entry.kind == SocialRows::InboxKind::Outgoing ? "Outgoing"
                                                                         : "Trade";
    // The index counts through the joined list, not within a kind: an incoming request followed by
    // a trade gives "Incoming_0" and "Trade_1".
    const std::string suffix = std::string(kind) + "_" + std::to_string(index);
    Color color = CREAM;
    if (entry.kind == SocialRows::InboxKind::Outgoing) color = MUTED;
    if (entry.kind == SocialRows::InboxKind::Trade) color = entry.active ? MINT : GOLD;
    auto* row = activity_box->add_named<VBox>("SocialInbox" + suffix);
    row->set_separation(6);
    row->add_child(make_text(entry.line, 15, color, "SocialInboxLine" + suffix));
    auto* buttons = row->add_named<HBox>("SocialInboxButtons" + suffix);
    buttons->set_separation(8);
    const std::string id = entry.id;
    if (entry.kind == SocialRows::InboxKind::Outgoing) {
      auto* pending = static_cast<Label*>(buttons->add_child(make_text("PENDING", 14, GOLD, "SocialPending" + suffix)));
      pending->set_autowrap(false);
    } else if (entry.kind == SocialRows::InboxKind::Trade && (entry.active || entry.sent_by_me)) {
      auto* open = static_cast<Button*>(buttons->add_child(make_button("OPEN", true, "SocialOpenTrade" + suffix)));
      open->set_h_size_flags(kSizeExpandFill);
      // The row's trade is copied into the handler, as `rows` does not outlive this function. OPEN
      // therefore hands over the trade as it was when the row was built; a changed trade rebuilds
      // the inbox and with it this copy.
      const Record copy = entry.trade;
      activity_links_ += open->pressed.connect([this, copy] {
        if (deps_.delegate) deps_.delegate->open_trade(copy);
      });
    } else {
      // What is left is an incoming request, or a trade that is neither active nor sent by this
      // player. Both get the same two buttons, and this flag decides which of the client's two
      // answer calls they make.
      const bool request = entry.kind == SocialRows::InboxKind::Incoming;
      auto* accept = static_cast<Button*>(buttons->add_child(make_button("ACCEPT", true, "SocialAccept" + suffix)));
      accept->set_h_size_flags(kSizeExpandFill);
      activity_links_ += accept->pressed.connect([this, id, request] {
        if (!deps_.online) return;
        request ? deps_.online->respond_friend_request(id, true) : deps_.online->respond_friend_trade(id, true);
      });
      auto* decline = static_cast<Button*>(buttons->add_child(make_button("DECLINE", false, "SocialDecline" + suffix)));
      decline->set_h_size_flags(kSizeExpandFill);
      activity_links_ += decline->pressed.connect([this, id, request] {
        if (!deps_.online) return;
        request ? deps_.online->respond_friend_request(id, false) : deps_.online->respond_friend_trade(id, false);
      });
    }
    add_rule(*activity_box);
  }
  if (rows.empty()) activity_box->add_child(make_text("You are all caught up.", 15, MUTED, "SocialCaughtUp"));
}

// ---------------------------------------------------------------- actions

void VornSocialHub::_send_friend_request() {
  // Surrounding blanks are trimmed before the length is checked, so " ab " counts as 2 and is
  // refused, while "abc" is sent. The field is not emptied here but when the client reports
  // success, so a refused name can be corrected.
  const std::string name = SocialRows::trim(friend_username_edit ? friend_username_edit->text() : std::string());
  if (name.size() < 3) {
    _set_status("Enter a valid username first.", true);
    return;
  }
  if (deps_.online) deps_.online->send_friend_request(name);
}

void VornSocialHub::_invite_entry_to_party() {
  // Only an empty name is refused here, with no minimum length. The hub sends out the signal and
  // leaves the invitation to whoever listens; `show_party_feedback` lets that side write the
  // outcome to the status line.
  const std::string name = SocialRows::trim(friend_username_edit ? friend_username_edit->text() : std::string());
  if (name.empty()) {
    _set_status("Enter a username to invite.", true);
    return;
  }
  party_invite_requested.emit(name);
}

// Removal takes two presses on the same button. An armed button has no time limit of its own, but
// each friends answer rebuilds the list and so disarms it. After the second press the row stays
// until the client reports success and the list is fetched again.
void VornSocialHub::_press_remove(Button* button, const std::string& target) {
  if (!button) return;
  if (!button->has_mark(CONFIRMING)) {
    // The first press only arms this button; a rebuilt list starts over.
    button->set_mark(CONFIRMING);
    button->set_text("CONFIRM");
    // All four states are coloured, since a button under the pointer or holding the focus would
    // otherwise keep its usual text colour.
    for (const char* state : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"})
      button->set_color_override(state, CORAL);
    return;
  }
  if (deps_.online) deps_.online->remove_friend(target);
}

void VornSocialHub::_invite_friend_to_trade(const std::string& target) {
  // The status is set before the call, so an answer that arrives during it is not overwritten by
  // this waiting text.
  _set_status("Sending a live trade invitation\u2026", false);
  if (deps_.online && deps_.delegate) deps_.delegate->invite_to_trade(*deps_.online, target);
}

void VornSocialHub::show_party_feedback(const std::string& message, bool success) { _set_status(message, !success); }

void VornSocialHub::_set_status(const std::string& message, bool error) {
  if (!status_label) return;
  status_label->set_text(message);
  // The status label is a single line that ends in an ellipsis when it is too long; the tooltip
  // keeps the whole message readable.
  status_label->set_tooltip_text(message);
  status_label->set_color(error ? CORAL : MINT);
}

// ---------------------------------------------------------------- help

bool VornSocialHub::dismiss_help() {
  // Returns true when a dialog was closed here or had been closed moments before, so a caller can
  // tell that the same key press has already been used.
  const std::int64_t frame = tree() ? static_cast<std::int64_t>(tree()->frame_count()) : 0;
  if (_help_dialog && _help_dialog->visible()) {
    _help_dialog->hide();
    if (UiRoot* root = _help_dialog->ui_root()) root->remove_modal(_help_dialog);
    _help_dismissed_frame = frame;
    return true;
  }
  // Covers the frame of the dismissal and the one after it: closed in frame 100, this is true in
  // 100 and 101 and false in 102. The starting value of -2 keeps it false in frame 0, since 0 is
  // greater than -1.
  return frame <= _help_dismissed_frame + 1;
}

void VornSocialHub::_show_help(const std::string& title, const std::string& text, Control* source) {
  Control* host = deps_.dialog_host ? deps_.dialog_host : this;
  // One help dialog exists at a time. The old one leaves the modal stack, is retired like any
  // other widget, and its pointer is cleared so that nothing reaches it after it is freed.
  if (_help_dialog) {
    if (UiRoot* root = _help_dialog->ui_root()) root->remove_modal(_help_dialog);
    retire(_help_dialog);
    _help_dialog = nullptr;
  }
  auto dialog = std::make_unique<Dialog>("Got it");
  dialog->set_name("SocialHelpDialog");
  dialog->set_pause_mode(PauseMode::Always);
  const Vec2 window = ui_root() ? ui_root()->viewport_size() : Vec2(1280, 720);
  // The card shrinks with a small window: 1280 wide gives 520, while 400 wide gives 360. The
  // minimum height follows the same rule with 300 as its limit.
  dialog->set_card_width(std::min(520.0f, window.x * 0.9f));
  dialog->card()->set_custom_minimum_size(Vec2(0, std::min(300.0f, window.y * 0.9f)));
  dialog->set_dismiss_on_outside(false);
  MenuTheme::button(*dialog->ok_button(), true);
  dialog->ok_button()->set_font_size(18);
  dialog->body_label()->set_font_size(17);
  // The host owns the dialog from here on and `_help_dialog` is a plain pointer to it, which is
  // why the destructor has to look after a dialog in another host.
  _help_dialog = static_cast<Dialog*>(host->add_child(std::move(dialog)));
  // Notes the frame in which the dialog closes itself, so `dismiss_help` still reports it as
  // handled in that frame and the next. The connection is not held in a set; it goes with the
  // dialog.
  _help_dialog->canceled.connect_forever([this] {
    _help_dismissed_frame = tree() ? static_cast<std::int64_t>(tree()->frame_count()) : 0;
  });
  _help_dialog->popup(title, text, source);
}

}  // namespace vg
