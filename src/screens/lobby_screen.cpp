/*
 * Builds the widget tree once, in the constructor, and keeps raw pointers to the widgets that
 * change later; the tree owns them. Creating or joining a party passes the name field and the
 * current selection to the online client. Results come back through the three notifications, two
 * of which empty the one shared list with clear_list() and refill it, with open parties or with
 * the joined party's members. Rows taken out wait in retired_ until process() runs, so a handler
 * can rebuild the list that its own button sits in.
 */
#include "screens/lobby_screen.h"

#include <algorithm>

#include "online/online_client.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_root.h"
#include "presentation/menu_theme.h"
#include "presentation/menu_ui_kit.h"

namespace vg {

namespace {

constexpr Color PANEL_FILL = Color::from_rgba8(0x10, 0x2c, 0x45, 0xf0);
constexpr Color PANEL_EDGE = Color::from_rgba8(0x66, 0x9a, 0xbe);
// Has two uses: it starts the default name, and open() recognises a name the player hasn't
// replaced by it. Both must keep using the same text.
constexpr const char* DEFAULT_NAME_PREFIX = "Wanderer-";
constexpr const char* FINDING_TEXT = "FINDING PUBLIC LOBBIES\u2026";

}  // namespace

VornLobbyScreen::VornLobbyScreen(Deps deps) : deps_(std::move(deps)) {
  set_name("VornLobbyScreen");
  set_anchors_preset(AnchorPreset::FullRect);
  set_pause_mode(PauseMode::Always);
  set_pointer_filter(PointerFilter::Ignore);
  build_content();
  // With a separate layer, that layer's visibility opens and closes the screen, so the screen
  // itself stays visible inside it. Without one, or when the layer is the screen, it has to start
  // hidden itself.
  if (!deps_.layer || deps_.layer == this) hide();
}

VornLobbyScreen::~VornLobbyScreen() = default;

// The caller owns the label until add_child() takes it over. The call sites cast the pointer
// add_child() returns back to Label, which holds because the child was made as one right there.
std::unique_ptr<Label> VornLobbyScreen::make_text(const std::string& text, int size, Color color,
                                                  const std::string& name) const {
  auto label = std::make_unique<Label>(text);
  label->set_name(name);
  label->set_font_size(size);
  label->set_color(color);
  label->set_pointer_filter(PointerFilter::Ignore);
  return label;
}

// ---------------------------------------------------------------- building

void VornLobbyScreen::build_content() {
  // Both layouts use the same two builders and differ in the container around them: portrait
  // stacks card and browser in one scrolled column, landscape sets them side by side in a panel.
  // The builders return their root so that the sizes can be set here, per layout.
  const bool portrait = deps_.portrait;
  if (portrait) {
    auto* scroll = add_named<ScrollArea>("PortraitLobbyScroll");
    scroll->set_anchors_preset(AnchorPreset::FullRect);
    // The anchors sit on the parent's edges, so positive left and top offsets and negative right
    // and bottom ones all move the area inwards.
    scroll->set_offsets(20, MenuUiKit::PORTRAIT_CONTENT_TOP, -20, -MenuUiKit::PORTRAIT_CONTENT_BOTTOM);
    scroll->set_follow_focus(true);
    scroll->set_follow_margin(24);
    auto* column = scroll->add_named<VBox>("PortraitLobbyColumn");
    column->set_separation(16);
    // At this width the 660-wide card and browser are centred with 10 to spare on each side. Their
    // minimum heights and the gap add up to 485 + 16 + 500 = 1001, which is why the column sits in
    // a scroll area.
    column->set_custom_minimum_size(Vec2(680, 0));
    Control* card = build_party_card(*column);
    card->set_custom_minimum_size(Vec2(660, 485));
    card->set_h_size_flags(kSizeShrinkCenter);
    Control* browser = build_browser(*column);
    browser->set_custom_minimum_size(Vec2(660, 500));
    browser->set_h_size_flags(kSizeShrinkCenter);
  } else {
    auto* panel = add_named<PanelBox>("OnlineLobbyPanel");
    panel->set_style(MenuUiKit::_panel_style(PANEL_FILL, PANEL_EDGE, 22, 2, 18));
    panel->set_anchors_preset(AnchorPreset::FullRect);
    panel->set_offsets(24, MenuUiKit::LANDSCAPE_CONTENT_TOP, -24, -MenuUiKit::LANDSCAPE_CONTENT_BOTTOM);
    auto* row = panel->add_named<HBox>("OnlineLobbyColumns");
    row->set_separation(18);
    Control* card = build_party_card(*row);
    card->set_custom_minimum_size(Vec2(365, 485));
    card->set_v_size_flags(kSizeShrinkCenter);
    Control* browser = build_browser(*row);
    // The card keeps its 365 minimum width, and the browser takes what is left of the row.
    browser->set_h_size_flags(kSizeExpandFill);
  }
  // Must come after the builders: the hero name and hosting chapter labels are created empty and
  // get their first text here.
  refresh_summary();
}

Control* VornLobbyScreen::build_party_card(Control& parent) {
  const bool portrait = deps_.portrait;
  auto* card = parent.add_named<PanelBox>("OnlinePartyCard");
  card->set_style(MenuTheme::surface(MenuTheme::BLUE, MenuTheme::SURFACE_EDGE, 14, 20));
  auto* column = card->add_named<VBox>("OnlinePartyCardColumn");
  column->set_separation(portrait ? 10 : 8);

  column->add_child(MenuUiKit::_section_label("Your party card", GOLD))->set_name("OnlinePartyCardKicker");
  auto* title = static_cast<Label*>(column->add_child(make_text("Bring your best hero", portrait ? 28 : 25, CREAM, "OnlinePartyCardTitle")));
  title->set_autowrap(true);
  if (!portrait) column->add_child(make_text("DISPLAY NAME", 14, MINT, "OnlineDisplayNameCaption"));

  auto entry = std::make_unique<TextEntry>();
  entry->set_name("OnlineNameEdit");
  entry->set_max_length(NAME_LIMIT);
  if (portrait) entry->set_placeholder("Display name");
  entry->set_tooltip_text("The name other wanderers see in your party");
  entry->set_font_size(portrait ? 20 : 17);
  entry->set_custom_minimum_size(Vec2(0, portrait ? 56 : 40));
  entry->set_focus_mode(FocusMode::All);
  online_name_edit = static_cast<TextEntry*>(column->add_child(std::move(entry)));
  // The prefix takes 9 of the 20 characters, so at most the first 11 of the device id are shown.
  // The cut is made here so that the text fits the entry's own limit.
  online_name_edit->set_text_no_signal(LobbyRows::first_chars(DEFAULT_NAME_PREFIX + deps_.short_device_id, NAME_LIMIT));

  // The hero the player brings, as chosen in Heroes.
  auto* summary = column->add_named<PanelBox>("OnlineHeroSummary");
  summary->set_style(MenuTheme::surface(MenuTheme::CARD, MINT, 12));
  summary->set_pointer_filter(PointerFilter::Ignore);
  auto* summary_row = summary->add_named<HBox>("OnlineHeroSummaryRow");
  summary_row->set_separation(12);
  Node* portrait_frame = summary_row->add_child(MenuUiKit::_make_hero_portrait(0, Vec2(90, 90)));
  // The frame is built for hero 0 merely as a start; refresh_summary() swaps the image inside it.
  // The pointer stays null if the frame has no ImageRect of that name, so it is tested before use.
  online_hero_portrait = dynamic_cast<ImageRect*>(portrait_frame->find_child("HeroPortrait", true));
  auto* names = summary_row->add_named<VBox>("OnlineHeroSummaryText");
  names->set_separation(2);
  names->set_v_size_flags(kSizeShrinkCenter);
  names->set_h_size_flags(kSizeExpandFill);
  online_hero_name_label = static_cast<Label*>(names->add_child(make_text("", 25, CREAM, "OnlineHeroName")));
  online_hero_name_label->set_ellipsis(true);
  names->add_child(make_text("Selected in Heroes", 15, MINT, "OnlineHeroSummaryCaption"));

  // The chapter a hosted party sets out for.
  auto* hosting = column->add_named<PanelBox>("OnlineHostingChapter");
  hosting->set_style(MenuUiKit::_badge_style(Color(MenuTheme::GOLD.r, MenuTheme::GOLD.g, MenuTheme::GOLD.b, 0.14f), GOLD));
  hosting->set_pointer_filter(PointerFilter::Ignore);
  hosting_chapter_label = static_cast<Label*>(hosting->add_child(make_text("", 16, GOLD, "OnlineHostingChapterLabel")));
  hosting_chapter_label->set_align(HAlign::Center, VAlign::Center);
  hosting_chapter_label->set_ellipsis(true);
  hosting_chapter_label->add_to_group(HOSTING_GROUP);

  online_status_label = static_cast<Label*>(column->add_child(make_text("READY", 16, MINT, "OnlineStatus")));
  online_status_label->set_align(HAlign::Center, VAlign::Center);
  online_status_label->set_autowrap(true);
  // Takes the card's spare height, so a status message that wraps onto more lines has room to grow
  // into.
  online_status_label->set_v_size_flags(kSizeExpandFill);

  auto create = MenuUiKit::_make_menu_button("Create a party", true);
  create->set_name("OnlineCreateParty");
  create->set_font_size(20);
  create->set_custom_minimum_size(Vec2(0, portrait ? 60 : 52));
  create->set_tooltip_text("Open a public party for your hero and chapter");
  create_button = static_cast<Button*>(column->add_child(std::move(create)));
  // Kept in links_, apart from row_links_: clear_list() empties the latter at each rebuild, while
  // this button lasts as long as the screen.
  links_ += create_button->pressed.connect([this] { _create_online_lobby(); });

  if (!portrait) column->add_child(make_text("Your party. One adventure.", 13, MUTED, "OnlineFootnote"));
  return card;
}

Control* VornLobbyScreen::build_browser(Control& parent) {
  const bool portrait = deps_.portrait;
  auto* browser = parent.add_named<PanelBox>("OnlineBrowser");
  browser->set_style(MenuTheme::surface(MenuTheme::INK, MenuTheme::SURFACE_EDGE, 14, 20));
  auto* column = browser->add_named<VBox>("OnlineBrowserColumn");
  column->set_separation(8);
  auto* head = column->add_named<HBox>("OnlineBrowserHead");
  head->set_separation(12);
  online_browser_title = static_cast<Label*>(head->add_child(make_text("Open parties", 28, GOLD, "OnlineBrowserTitle")));
  online_browser_title->set_h_size_flags(kSizeExpandFill);
  online_browser_title->set_align(HAlign::Left, VAlign::Center);
  auto refresh = MenuUiKit::_make_menu_button("REFRESH");
  refresh->set_name("OnlineRefresh");
  refresh->set_font_size(17);
  refresh->set_custom_minimum_size(Vec2(portrait ? 150 : 130, portrait ? 56 : 44));
  refresh->set_tooltip_text("Look for open parties again");
  refresh_button = static_cast<Button*>(head->add_child(std::move(refresh)));
  links_ += refresh_button->pressed.connect([this] { _refresh_lobbies(); });
  if (!portrait) {
    // Stays null in portrait, so code that changes the note has to test the pointer first.
    online_browser_note = static_cast<Label*>(column->add_child(make_text("Pick a party and jump in.", 15, MUTED, "OnlineBrowserNote")));
  }
  auto* scroll = column->add_named<ScrollArea>("OnlinePartyScroll");
  scroll->set_v_size_flags(kSizeExpandFill);
  if (portrait) scroll->set_custom_minimum_size(Vec2(0, 380));
  _prepare_party_scroll(*scroll);
  online_party_scroll = scroll;
  // Holds whatever the last notification put there: party buttons, member rows or a single line of
  // text. The container stays; its children are replaced.
  online_lobby_list = scroll->add_named<VBox>("OnlineLobbyList");
  online_lobby_list->set_separation(8);
  online_lobby_list->set_h_size_flags(kSizeExpandFill);
  return browser;
}

// The scroll area can take the focus itself, not just its rows. The notifications rely on this
// when they remove the focused row and need somewhere in the list to put the focus.
void VornLobbyScreen::_prepare_party_scroll(ScrollArea& scroll) {
  scroll.set_focus_mode(FocusMode::All);
  scroll.set_follow_focus(true);
  scroll.set_follow_margin(8);
  scroll.set_key_scrolling(64, 0.8f, true);
  scroll.set_tooltip_text("Up and Down, Page Up and Page Down, Home and End scroll the list");
}

// ---------------------------------------------------------------- opening

bool VornLobbyScreen::shown() const {
  // Both tests are needed: the layer may be visible while the screen inside it is hidden, and the
  // reverse.
  const Control* screen = deps_.layer ? deps_.layer : this;
  return screen->is_visible_in_tree() && is_visible_in_tree();
}

void VornLobbyScreen::open() {
  if (deps_.layer) deps_.layer->show();
  show();
  // The hero or chapter may have been changed since the screen was built or last opened, so the
  // summary is read again at each opening.
  refresh_summary();
  OnlineClient* online = deps_.online;
  // Searching backwards from position 0 makes rfind() a "starts with" test. A field holding
  // "Wanderer-ab12" takes the account's username, while a typed "Mira" is kept. An empty username
  // leaves the default in place.
  if (online && online->is_signed_in() && online_name_edit &&
      online_name_edit->text().rfind(DEFAULT_NAME_PREFIX, 0) == 0) {
    const std::string username = string_or(online->account_metadata(), "username", "");
    if (!username.empty()) online_name_edit->set_text_no_signal(LobbyRows::first_chars(username, NAME_LIMIT));
  }
  // Set before the request goes out: if the client reports a status during the call, that message
  // stays instead of being overwritten by this one.
  _on_online_status_changed(FINDING_TEXT, false);
  if (online) online->refresh_lobbies();
  if (UiRoot* ui = ui_root(); ui && create_button) {
    ui->layout();
    ui->set_focus(create_button);
  }
}

void VornLobbyScreen::close() {
  if (deps_.layer) deps_.layer->hide();
  // With a separate layer the screen keeps its own visible flag and disappears along with the
  // layer. open() shows both, so it works after either way of closing.
  if (!deps_.layer || deps_.layer == this) hide();
}

void VornLobbyScreen::refresh_summary() {
  // The callbacks in deps_ are optional: without them the hero is kind 0, its name is empty and
  // the chapter is the first.
  const int kind = deps_.selected_hero_kind ? deps_.selected_hero_kind() : 0;
  if (online_hero_portrait) online_hero_portrait->set_image(MenuUiKit::_hero_portrait_texture(kind));
  if (online_hero_name_label) {
    const std::string name = deps_.hero_name ? deps_.hero_name(kind) : std::string();
    online_hero_name_label->set_text(name);
    online_hero_name_label->set_tooltip_text(name);
  }
  if (hosting_chapter_label && !deps_.chapters.empty()) {
    // The chapter table is known not to be empty here, so last is at least 0 and the clamp has a
    // valid range. With 3 chapters a selection of 7 shows the third, index 2.
    const int last = static_cast<int>(deps_.chapters.size()) - 1;
    const int chapter = std::clamp(deps_.selected_chapter ? deps_.selected_chapter() : 0, 0, last);
    const Chapter& row = deps_.chapters[static_cast<std::size_t>(chapter)];
    hosting_chapter_label->set_text("Chapter " + row.chapter + "  \u2022  " + row.name);
  }
}

// Destroys the rows that clear_list() set aside, once the handler that removed them has returned.
void VornLobbyScreen::process(double) { retired_.clear(); }

// ---------------------------------------------------------------- actions

void VornLobbyScreen::_create_online_lobby() {
  if (!deps_.online) return;
  deps_.online->create_lobby(online_name_edit ? online_name_edit->text() : std::string(),
                             deps_.selected_hero_kind ? deps_.selected_hero_kind() : 0,
                             deps_.selected_chapter ? deps_.selected_chapter() : 0);
}

void VornLobbyScreen::_join_online_lobby(const std::string& lobby_id) {
  if (!deps_.online) return;
  // Sends the chapter this player has selected, not the host's chapter shown on the row.
  deps_.online->join_lobby(lobby_id, online_name_edit ? online_name_edit->text() : std::string(),
                           deps_.selected_hero_kind ? deps_.selected_hero_kind() : 0,
                           deps_.selected_chapter ? deps_.selected_chapter() : 0);
}

void VornLobbyScreen::_refresh_lobbies() {
  if (deps_.online) deps_.online->refresh_lobbies();
}

// ---------------------------------------------------------------- the list

void VornLobbyScreen::clear_list() {
  // The connections go first, so the old buttons no longer lead to a join while they wait in
  // retired_.
  row_links_.clear();
  if (!online_lobby_list) return;
  // A row may be the control whose press is being handled: it goes at the next frame.
  while (online_lobby_list->child_count() > 0) {
    // Takes the first child each time, because every removal moves the remaining ones up.
    Node* child = online_lobby_list->child(0);
    // A press on a row runs _join_online_lobby(), and an answer given within that call would come
    // back here while the button is still emitting its signal. Keeping ownership in retired_ lets
    // the button outlive that call.
    if (auto owned = online_lobby_list->remove_child(child)) retired_.push_back(std::move(owned));
  }
}

std::string VornLobbyScreen::row_text(const Record& row, const std::vector<Chapter>& chapters, bool portrait) {
  return LobbyRows::row_text(LobbyRows::open_party(row, chapters.size()), chapters, portrait);
}

void VornLobbyScreen::_on_lobby_list_received(const Record& rows) {
  const bool portrait = deps_.portrait;
  if (online_browser_title) online_browser_title->set_text("Open parties");
  if (online_browser_note) online_browser_note->set_text("Pick a party and jump in.");
  // Has to be asked before clear_list(): once the rows have left the tree, the list is no longer
  // an ancestor of the focused one.
  const bool had_focus = ui_root() && online_lobby_list && online_lobby_list->is_ancestor_of(ui_root()->focus_owner());
  clear_list();
  if (!online_lobby_list) return;
  std::size_t count = 0;
  if (rows.is_array()) {
    for (const Record& row : rows) {
      if (!row.is_object()) continue;
      // The chapter count passed here comes from the same table row_text() reads below, so the
      // index it yields fits that table.
      const LobbyRows::OpenParty p = LobbyRows::open_party(row, deps_.chapters.size());
      auto button = std::make_unique<Button>(LobbyRows::row_text(p, deps_.chapters, portrait));
      button->set_name("Lobby_" + p.id);
      button->set_focus_mode(FocusMode::All);
      button->set_font_size(17);
      button->set_content_align(HAlign::Left);
      button->set_custom_minimum_size(Vec2(0, portrait ? ROW_HEIGHT_PORTRAIT : ROW_HEIGHT_LANDSCAPE));
      button->set_h_size_flags(kSizeExpandFill);
      MenuTheme::button(*button, false, MINT);
      button->set_style_override("normal", MenuUiKit::_panel_style(MenuTheme::CARD, Color(MINT.r, MINT.g, MINT.b, 0.7f), 14, 1, 14));
      button->set_style_override("hover", MenuUiKit::_panel_style(MenuTheme::CARD, GOLD, 14, 1, 14));
      button->set_tooltip_text(LobbyRows::row_tooltip(p));
      // A full party stays listed but can't be pressed: 2 of 2 is disabled, 1 of 2 can be joined.
      button->set_disabled(p.full());
      auto* added = static_cast<Button*>(online_lobby_list->add_child(std::move(button)));
      // Captured by value, because p ends with this pass of the loop while the connection lasts
      // until the next clear_list().
      const std::string id = p.id;
      row_links_ += added->pressed.connect([this, id] { _join_online_lobby(id); });
      ++count;
    }
  }
  // Counts the rows added, not the entries received, so an answer that isn't an array, or holds no
  // objects, also shows the empty-list text.
  if (count == 0) {
    auto* line = static_cast<Label*>(online_lobby_list->add_child(make_text(EMPTY_LIST_TEXT, 17, CREAM, "OnlineNoParties")));
    line->set_align(HAlign::Center, VAlign::Center);
    line->set_autowrap(true);
  }
  // The list was rebuilt under the player's focus: it stays in the list.
  if (had_focus && online_party_scroll) ui_root()->set_focus(online_party_scroll);
}

// ---------------------------------------------------------------- the joined party

void VornLobbyScreen::_on_online_lobby_changed(const Record& lobby, const Record& players) {
  // An empty or malformed lobby leaves title, status and list as they were; it doesn't bring back
  // the open parties. _on_lobby_list_received() does that.
  if (!lobby.is_object() || lobby.empty()) return;
  const std::string code = string_or(lobby, "code", "");
  const std::int64_t capacity = LobbyRows::capacity(lobby);
  const std::vector<LobbyRows::Member> members = LobbyRows::members(players);
  // The players in use are counted from the member records, not read from a field of the lobby, so
  // the status line, the rows and the open places below agree with each other.
  const auto count = static_cast<std::int64_t>(members.size());
  _on_online_status_changed(LobbyRows::room_status(code, count, capacity), false);
  if (online_browser_title) online_browser_title->set_text("Your party");
  if (online_browser_note) online_browser_note->set_text("Party members and connection status.");
  const bool had_focus = ui_root() && online_lobby_list && online_lobby_list->is_ancestor_of(ui_root()->focus_owner());
  clear_list();
  if (!online_lobby_list) return;
  for (const LobbyRows::Member& member : members) {
    // A player without a seat takes the number of rows already listed.
    const std::int64_t seat = member.seat ? *member.seat : static_cast<std::int64_t>(online_lobby_list->child_count());
    // The number goes into the widget's name alone; the caption from member_text() shows no seat.
    const std::string suffix = std::to_string(seat);
    const std::string class_label = deps_.hero_class_label ? deps_.hero_class_label(member.hero) : std::string();
    auto* row = online_lobby_list->add_named<PanelBox>("PartyMember_" + suffix);
    row->set_style(MenuUiKit::_panel_style(MenuTheme::CARD, Color(MINT.r, MINT.g, MINT.b, 0.5f), 14, 1, 8));
    row->set_custom_minimum_size(Vec2(0, MEMBER_ROW_HEIGHT));
    row->set_pointer_filter(PointerFilter::Ignore);
    auto* line = row->add_named<HBox>("PartyMemberRow");
    line->set_separation(12);
    // Hero and class label both come from the member's own record, not from the local selection
    // that the party card shows.
    line->add_child(MenuUiKit::_make_hero_portrait(member.hero, Vec2(60, 60)));
    auto* label = static_cast<Label*>(line->add_child(
        make_text(LobbyRows::member_text(member, class_label), deps_.portrait ? 22 : 20, CREAM, "PartyMemberLabel")));
    label->set_h_size_flags(kSizeExpandFill);
    label->set_v_size_flags(kSizeShrinkCenter);
  }
  // Added after the member rows, so it closes the list and isn't counted by the seat fallback
  // above. With 2 members and a capacity of 4 it reads "2 open places".
  auto* places = static_cast<Label*>(
      online_lobby_list->add_child(make_text(LobbyRows::open_places(count, capacity), 17, MINT, "PartyOpenPlaces")));
  places->set_align(HAlign::Center, VAlign::Center);
  // Member rows are plain panels without a press action, so the focus goes to the scroll area,
  // where the keys can still move the list.
  if (had_focus && online_party_scroll) ui_root()->set_focus(online_party_scroll);
}

// ---------------------------------------------------------------- the status line

void VornLobbyScreen::_on_online_status_changed(const std::string& message, bool is_error) {
  if (!online_status_label) return;
  online_status_label->set_text(message);
  online_status_label->set_tooltip_text(message);
  online_status_label->set_color(is_error ? PINK : MINT);
}

}  // namespace vg
