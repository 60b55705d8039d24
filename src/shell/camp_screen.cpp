/*
 * Shows the camp: a banner with notices, the hero card, the ways into play, and the chapter list
 * with the player's record. The constructor builds the widgets once, in a portrait or landscape
 * arrangement, and leaves the changing texts empty. Each refresh then stores the view it is given
 * and writes names, chapters, notices and button states from it, so it must run before the screen
 * has anything to say. Presses change nothing here: they go out as signals, or open a help card
 * for a locked chapter, and a later refresh brings the result back.
 */
#include "shell/camp_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/margin_box.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_root.h"
#include "loot/profile_store.h"
#include "presentation/asset_manifest.h"
#include "presentation/menu_theme.h"
#include "presentation/run_palette.h"
#include "presentation/sprite_textures.h"

namespace vg {

namespace {

const char* const BULLET = "  \u2022  ";

std::string roman(std::int64_t n) {
  static const std::pair<int, const char*> parts[] = {{10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
  std::string out;
  for (const auto& [value, text] : parts) {
    while (n >= value) {
      out += text;
      n -= value;
    }
  }
  return out;
}

Label* add_label(Control* parent, const std::string& name, const std::string& text, int size, Color color) {
  auto* label = parent->add_named<Label>(name, text);
  label->set_font_size(size);
  label->set_color(color);
  return label;
}

// The kit's button comes back from the parent as a base pointer, hence the cast; the parent owns
// it and callers only borrow it. The width of 160 is a minimum, which the expand flags set by some
// callers may exceed.
Button* add_button(Control* parent, const std::string& name, const std::string& caption, bool primary, float height,
                   int text_size) {
  auto* b = static_cast<Button*>(parent->add_child(MenuUiKit::_make_menu_button(caption, primary)));
  b->set_name(name);
  b->set_custom_minimum_size(Vec2(160, height));
  b->set_font_size(text_size);
  return b;
}

}  // namespace

// A text chapter is shown as it stands, and only a number is turned into a Roman numeral. A row
// with neither gets an empty label instead of an error.
std::string CampScreen::chapter_label(const Record& row) {
  if (auto text = get_string(row, "chapter")) return *text;
  if (auto n = get_int(row, "chapter", 1, 10)) return roman(*n);
  return "";
}

// A locked third chapter named Fen reads "III   Fen  •  Locked". The bullet is made a std::string
// because two plain character pointers cannot be added.
std::string CampScreen::chapter_button_text(const Record& row, bool locked) {
  return chapter_label(row) + "   " + string_or(row, "name", "") + (locked ? std::string(BULLET) + "Locked" : "");
}

std::string CampScreen::chapter_summary(const Record& row) {
  const double seconds = number_or(row, "duration", 0.0);
  // Whole minutes, rounded down: 119 seconds show as 1 MIN and 59 as 0 MIN. A negative duration
  // counts as zero.
  const long minutes = static_cast<long>(std::trunc(std::max(0.0, seconds) / 60.0));
  return string_or(row, "name", "") + BULLET + std::to_string(minutes) + " MIN\n" + string_or(row, "story", "");
}

// Takes the row before the locked one, since that chapter's guardian holds the key. The fallback
// words keep the sentence whole when the row lacks a boss or a name.
std::string CampScreen::locked_help_body(const Record& previous_row) {
  return "Defeat " + string_or(previous_row, "boss", "the guardian") + " in " +
         string_or(previous_row, "name", "the previous chapter") + " to unlock this chapter.";
}

// The layer owns the camp it is given; the returned pointer is borrowed and lasts no longer than
// that child. The backdrop goes in first and the navigation last, with the camp body between them.
CampScreen* CampScreen::build(UiLayer& layer, const MenuUiKit::MenuContext& context) {
  MenuUiKit::_screen_backdrop(layer);
  MenuUiKit::_make_top_status_bar(context, layer, "Vornglade");
  auto* camp = static_cast<CampScreen*>(layer.add_child(std::make_unique<CampScreen>(context)));
  MenuUiKit::_make_bottom_nav(context, layer, "camp");
  return camp;
}

CampScreen::CampScreen(const MenuUiKit::MenuContext& context) : context_(context) {
  set_name("CampBody");
  set_pointer_filter(PointerFilter::Pass);
  set_anchors_preset(AnchorPreset::FullRect);
  if (context_.portrait) {
    // With the anchors on the full rectangle, the right and bottom offsets are negative to move
    // those edges inward, leaving room for the status bar and the navigation.
    set_offsets(20, MenuUiKit::PORTRAIT_CONTENT_TOP, -20, -MenuUiKit::PORTRAIT_CONTENT_BOTTOM);
    // Portrait stacks everything in one scrolling column, and following focus brings a button
    // reached by keyboard into view.
    auto* scroll = add_named<ScrollArea>("PortraitCampScroll");
    scroll->set_anchors_preset(AnchorPreset::FullRect);
    scroll->set_follow_focus(true);
    auto* column = scroll->add_named<VBox>("CampColumn");
    column->set_separation(16);
    column->set_custom_minimum_size(Vec2(660, 0));
    column->set_h_size_flags(kSizeShrinkCenter);
    auto* adventure = column->add_named<VBox>("CampAdventure");
    adventure->set_separation(14);
    build_adventure(*adventure);
    auto* journey = column->add_named<PanelBox>("CampJourney");
    journey->set_style(MenuTheme::surface());
    build_journey(*journey);
  } else {
    set_offsets(20, MenuUiKit::LANDSCAPE_CONTENT_TOP, -20, -MenuUiKit::LANDSCAPE_CONTENT_BOTTOM);
    auto* row = add_named<HBox>("CampRow");
    row->set_anchors_preset(AnchorPreset::FullRect);
    row->set_separation(16);
    auto* adventure = row->add_named<VBox>("CampAdventure");
    adventure->set_separation(12);
    // The two columns and their gap need at least 772 + 16 + 434 = 1222 units. Only the adventure
    // side expands, so it takes the width beyond that while the journey panel keeps its own.
    adventure->set_custom_minimum_size(Vec2(772, 0));
    adventure->set_h_size_flags(kSizeExpandFill);
    build_adventure(*adventure);
    auto* journey = row->add_named<PanelBox>("CampJourney");
    journey->set_style(MenuTheme::surface(MenuTheme::BLUE, MenuTheme::SURFACE_EDGE, 16));
    journey->set_custom_minimum_size(Vec2(434, 0));
    build_journey(*journey);
  }
}

void CampScreen::build_adventure(Control& column) {
  const bool portrait = context_.portrait;
  // The banner: the camp picture with a shade from the left and the call to
  // adventure. It grows with its words, so that no notice is cut off.
  auto* banner = column.add_named<MarginBox>("CampIllustration");
  // Only the height is a minimum, with the width left to the column. Ground, picture, shade and
  // words are added in that order, so each lies over the one before.
  banner->set_custom_minimum_size(Vec2(0, portrait ? 286 : 274));
  banner->set_clip_contents(true);
  banner->set_pointer_filter(PointerFilter::Ignore);
  // The whole picture, never cut: fitted to the banner's height at its right
  // end, on a ground of the ink the shade fades from.
  auto* ground = banner->add_named<ColorRect>("CampBannerGround", MenuTheme::INK);
  ground->set_anchors_preset(AnchorPreset::FullRect);
  ground->set_pointer_filter(PointerFilter::Ignore);
  auto* picture = banner->add_named<ImageRect>("CampPicture");
  picture->set_anchors_preset(AnchorPreset::FullRect);
  // Without a usable picture the ink ground stays visible, and the words still have a dark base to
  // stand on.
  if (auto texture = SpriteTextures::get(AssetManifest::CAMP_PICTURE); texture && texture->valid())
    picture->set_texture(texture.get());
  picture->set_stretch(ImageStretch::Fit);
  picture->set_h_align(HAlign::Right);
  picture->set_expand(true);
  picture->set_pointer_filter(PointerFilter::Ignore);
  auto* shade = banner->add_named<GradientRect>("CampShade");
  shade->set_anchors_preset(AnchorPreset::FullRect);
  shade->set_horizontal(true);
  // Nearly solid ink under the words at the left, half strength in the middle, and gone at 85% of
  // the width, where the picture shows unshaded.
  shade->set_stops({{0.0f, MenuTheme::INK.with_alpha(0.92f)}, {0.5f, MenuTheme::INK.with_alpha(0.5f)},
                    {0.85f, MenuTheme::INK.with_alpha(0.0f)}});
  auto* margin = banner->add_named<MarginBox>("CampBannerMargin", 26.0f);
  margin->set_anchors_preset(AnchorPreset::FullRect);
  auto* words = margin->add_named<VBox>("CampBannerWords");
  words->set_separation(8);
  auto kicker = MenuUiKit::_section_label("The wilds are calling");
  kicker->set_name("CampKicker");
  words->add_child(std::move(kicker));
  auto* headline = add_label(words, "CampHeadline", "Adventure is\nin bloom.", 45, MenuTheme::CREAM);
  headline->set_outline(4, MenuTheme::INK.with_alpha(0.6f));
  // An empty control that takes the spare height, which keeps the headline at the top and pushes
  // the notices and the closing line to the bottom.
  auto* push = words->add<Control>();
  push->set_v_size_flags(kSizeExpandFill);
  // Two separate notices: this one carries problems and status and changes colour with them, the
  // gold one below carries the profile's message. Both stay hidden until a refresh has text for
  // them.
  notice_label = add_label(words, "CampNotice", "", 16, RunPalette::MINT);
  notice_label->set_autowrap(true);
  notice_label->set_custom_minimum_size(Vec2(portrait ? 560 : 520, 0));
  notice_label->set_h_size_flags(kSizeShrinkBegin);
  notice_label->set_outline(3, MenuTheme::INK);
  notice_label->hide();
  profile_notice_label = add_label(words, "CampProfileNotice", "", 16, RunPalette::GOLD);
  profile_notice_label->set_autowrap(true);
  profile_notice_label->set_custom_minimum_size(Vec2(portrait ? 560 : 520, 0));
  profile_notice_label->set_h_size_flags(kSizeShrinkBegin);
  profile_notice_label->set_outline(3, MenuTheme::INK);
  profile_notice_label->hide();
  add_label(words, "CampLine", "A little courage. A little chaos.", 18, MenuTheme::CREAM);

  // The hero card.
  auto* card = column.add_named<PanelBox>("CampHeroCard");
  card->set_style(MenuTheme::surface(MenuTheme::CARD, RunPalette::MINT, 12, 18));
  hero_card_ = card;
  auto* row = card->add_named<HBox>("CampHeroRow");
  row->set_separation(16);
  auto* slot = row->add_named<Control>("CampHeroPortraitSlot");
  slot->set_custom_minimum_size(Vec2(104, 104));
  slot->set_pointer_filter(PointerFilter::Ignore);
  // The slot stays empty here; set_portrait fills it once the hero's kind is known, and its fixed
  // minimum keeps the card's layout steady meanwhile.
  menu_hero_portrait = slot;
  auto* names = row->add_named<VBox>("CampHeroNames");
  names->set_h_size_flags(kSizeExpandFill);
  names->set_v_size_flags(kSizeShrinkCenter);
  names->set_separation(4);
  menu_hero_name_label = add_label(names, "CampHeroName", "", 30, MenuTheme::CREAM);
  menu_hero_role_label = add_label(names, "CampHeroRole", "", 18, RunPalette::MINT);
  change_hero_button = add_button(row, "CampChangeHeroButton", "Change", false, 56, 22);
  change_hero_button->set_v_size_flags(kSizeShrinkCenter);
  // The button's press is passed on as the screen's own signal, so listeners need not know the
  // widget. The connection is kept in connections_ because the handler captures this.
  connections_ += change_hero_button->pressed.connect([this] { change_hero_pressed.emit(); });

  // The ways into play.
  BoxContainer* actions = nullptr;
  // Portrait gives Play a row of its own and puts the other two in a second row. In landscape this
  // points at the same row as actions, so all three stand side by side and Play's stretch ratio
  // gives it the larger share.
  BoxContainer* second = nullptr;
  if (portrait) {
    actions = column.add_named<VBox>("CampActions");
    actions->set_separation(12);
  } else {
    actions = column.add_named<HBox>("CampActions");
    actions->set_separation(12);
  }
  play_button = add_button(actions, "CampPlayButton", "Play expedition", true, 72, 28);
  play_button->set_h_size_flags(kSizeExpandFill);
  if (!portrait) play_button->set_stretch_ratio(1.6f);
  if (portrait) {
    second = actions->add_named<HBox>("CampSecondActions");
    second->set_separation(12);
  } else {
    second = actions;
  }
  coop_button = add_button(second, "CampCoopButton", "Play co-op", false, 72, 22);
  coop_button->set_h_size_flags(kSizeExpandFill);
  debug_button = add_button(second, "CampDebugButton", portrait ? "DEBUG TEST MATCH" : "Debug sandbox", false, 72, 22);
  debug_button->set_h_size_flags(kSizeExpandFill);
  debug_button->set_tooltip_text(
      "Test abilities with an AI companion, ten endgame mobs and the Chapter I boss. No rewards are saved.");
  connections_ += play_button->pressed.connect([this] { play_pressed.emit(); });
  connections_ += coop_button->pressed.connect([this] { coop_pressed.emit(); });
  connections_ += debug_button->pressed.connect([this] { debug_pressed.emit(); });
}

void CampScreen::build_journey(Control& panel) {
  const bool portrait = context_.portrait;
  auto* column = panel.add_named<VBox>("CampJourneyColumn");
  column->set_separation(portrait ? 12 : 8);
  auto* heading = column->add_named<HBox>("CampJourneyHeading");
  heading->set_separation(12);
  auto* title = add_label(heading, "CampJourneyTitle", "Your next adventure", 26, MenuTheme::CREAM);
  title->set_h_size_flags(kSizeExpandFill);
  title->set_align(HAlign::Left, VAlign::Center);
  auto help = MenuUiKit::_make_help_button(
      context_, "The vorn road",
      "Defeat each chapter's guardian to unlock the next. Later chapters offer stronger equipment.\n\nYour selected "
      "chapter is used for solo play and any lobby you host.",
      "?");
  help->set_name("CampJourneyHelp");
  heading->add_child(std::move(help));

  // In landscape the chapters and their summary scroll inside the panel, so
  // the record line and the account button stay in view.
  Control* list_parent = column;
  // Portrait needs no inner scroll area, as the whole column already scrolls; there the buttons go
  // straight into the panel's column.
  if (!portrait) {
    auto* scroll = column->add_named<ScrollArea>("CampChapterScroll");
    scroll->set_v_size_flags(kSizeExpandFill);
    scroll->set_follow_focus(true);
    auto* list = scroll->add_named<VBox>("CampChapterList");
    list->set_separation(8);
    list_parent = list;
  }
  camp_chapter_buttons.clear();
  // The number of buttons is fixed, and a button's place in the vector is its chapter index, which
  // refresh and on_chapter_pressed both rely on. Rows past CHAPTER_COUNT get no button.
  for (int i = 0; i < ProfileStore::CHAPTER_COUNT; ++i) {
    auto* b = add_button(list_parent, "CampChapter_" + std::to_string(i), "", false, 62, 20);
    b->set_content_align(HAlign::Left);
    b->hide();  // shown by the refresh for every chapter row
    // The index is captured by value, since the loop variable is gone by the time of a press.
    connections_ += b->pressed.connect([this, i] { on_chapter_pressed(i); });
    camp_chapter_buttons.push_back(b);
  }
  // The chosen chapter's summary stays in view below the list.
  menu_dungeon_label = add_label(column, "CampChapterSummary", "", 17, RunPalette::GOLD);
  menu_dungeon_label->set_autowrap(true);

  if (portrait) {
    auto* gap = column->add<Control>();
    gap->set_custom_minimum_size(Vec2(0, 8));
  }
  menu_profile_label = add_label(column, "CampProfileLine", "", 18, MenuTheme::CREAM);
  menu_account_button = add_button(column, "CampAccountButton", "Profile & account", false, 52, 19);
  connections_ += menu_account_button->pressed.connect([this] { account_pressed.emit(); });
}

void CampScreen::set_portrait(int kind) {
  // The same hero again keeps the portrait already built. Without a slot the kind is not recorded,
  // so a later call can still build it.
  if (kind == portrait_kind_ || !menu_hero_portrait) return;
  portrait_kind_ = kind;
  // The old portrait must leave first, or the new one would be laid over it.
  for (Control* child : menu_hero_portrait->child_controls(false)) menu_hero_portrait->remove_child(child);
  auto portrait = MenuUiKit::_make_hero_portrait(kind, Vec2(104, 104));
  portrait->set_anchors_preset(AnchorPreset::FullRect);
  menu_hero_portrait->add_child(std::move(portrait));
}

void CampScreen::refresh(const View& view) {
  // Kept because a chapter press comes later and needs the same rows and unlock limit that the
  // buttons were drawn from.
  view_ = view;
  set_portrait(view.hero_kind);
  menu_hero_name_label->set_text(string_or(view.hero_row, "name", ""));
  menu_hero_role_label->set_text(string_or(view.hero_row, "subclass", ""));
  menu_hero_role_label->set_tooltip_text(string_or(view.hero_row, "detail", ""));

  // Anything but an array counts as no chapters: the summary is empty, every chapter button hides
  // and Play is disabled.
  const Record& rows = view.chapters.is_array() ? view.chapters : Record::array();
  const int count = static_cast<int>(rows.size());
  // The inner max keeps the upper bound from falling to -1 when there are no rows, which
  // std::clamp does not allow. With 5 rows, a selection of 9 becomes 4.
  const int selected = std::clamp(view.selected_chapter, 0, std::max(0, count - 1));
  menu_dungeon_label->set_text(count > 0 ? chapter_summary(rows[std::size_t(selected)]) : "");

  // Two 64-bit numbers of up to 20 characters and the longest words come to 69 bytes with the
  // terminator, so the line fits. One run and three wins read "1 adventure  •  3 victories".
  char line[96];
  std::snprintf(line, sizeof line, "%lld adventure%s%s%lld victor%s", static_cast<long long>(view.total_runs),
                view.total_runs == 1 ? "" : "s", BULLET, static_cast<long long>(view.victories),
                view.victories == 1 ? "y" : "ies");
  menu_profile_label->set_text(line);
  menu_profile_label->set_tooltip_text("Best level: " + std::to_string(view.best_level));
  menu_account_button->set_text(view.account_caption);

  for (int i = 0; i < static_cast<int>(camp_chapter_buttons.size()); ++i) {
    Button* b = camp_chapter_buttons[std::size_t(i)];
    b->set_visible(i < count);
    // Buttons without a row are hidden and skipped before the row is read, as the index would lie
    // past the end of the array.
    if (i >= count) continue;
    const Record& row = rows[std::size_t(i)];
    // The limit itself is open: with unlocked_chapter at 2, indices 0 to 2 can be chosen and 3
    // onward are locked.
    const bool locked = i > view.unlocked_chapter;
    b->set_text(chapter_button_text(row, locked));
    b->set_tooltip_text(locked ? "Defeat the previous guardian to unlock." : string_or(row, "story", ""));
    b->set_mark("locked", locked);
    MenuUiKit::_style_choice_button(*b, i == selected, locked ? MenuTheme::LILAC : RunPalette::MINT);
  }

  std::string notice;
  // The line break goes in only once there is text before it, so two problems and a status make
  // three lines with no blank one at either end.
  for (const std::string& problem : view.problems) notice += (notice.empty() ? "" : "\n") + problem;
  const bool problems = !view.problems.empty();
  if (!view.status.empty()) notice += (notice.empty() ? "" : "\n") + view.status;
  notice_label->set_text(notice);
  // One problem is enough to turn the whole notice coral, including a status line that shares it.
  notice_label->set_color(problems ? RunPalette::CORAL : RunPalette::MINT);
  notice_label->set_visible(!notice.empty());
  profile_notice_label->set_text(view.profile_notice);
  profile_notice_label->set_visible(!view.profile_notice.empty());
  // Only Play depends on the chapters and on leave to run; the co-op and debug buttons are not
  // touched by a refresh.
  play_button->set_disabled(count == 0 || !view.runs_allowed);
}

// Checks the index against the stored rows, so a press before the first usable view does nothing.
// An open chapter is only announced: the highlight and summary stay as they are until a refresh
// brings the new selection.
void CampScreen::on_chapter_pressed(int index) {
  const Record& rows = view_.chapters;
  if (!rows.is_array() || index < 0 || index >= static_cast<int>(rows.size())) return;
  if (index <= view_.unlocked_chapter) {
    chapter_chosen.emit(index);
    return;
  }
  // Locked chapters are never disabled: a press explains the lock.
  Button* source = camp_chapter_buttons[std::size_t(index)];
  // The help names the guardian of the row just before the pressed one. Without a help handler in
  // the context, the press has no effect.
  if (context_.show_help) context_.show_help("Chapter locked", locked_help_body(rows[std::size_t(index - 1)]), source);
}

}  // namespace vg
