#pragma once
// The small builders every screen is assembled from: box styles, buttons,
// portraits, icon tiles, chips, the menu header, section help, the bottom
// navigation. Builders return fresh widgets and keep no state.
//
// Sections: in-run panel pieces (level-up cards, results, build menu, HUD)
// and menu pieces (camp, heroes, armory, social). Add to the section you use.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/record.h"
#include "platform/render/texture.h"
#include "platform/ui/style_box.h"
#include "presentation/menu_theme.h"
#include "presentation/run_palette.h"

namespace vg {

class AbilityHero;
class Button;
class ColorRect;
class Control;
class HeroAnimationSprite;
class Label;
class PanelBox;
class ProfileStore;
class SceneTree;

class MenuUiKit {
 public:
  // ---- in-run panel pieces ----

  // The mark that tells the portrait text enlargement to leave a control's size alone.
  static constexpr const char* PHONE_TEXT_SCALED = "phone_text_scaled";
  // The colour of the plain dim laid over the run by in-run overlays.
  static constexpr Color DIM_COLOR{0.015f, 0.07f, 0.095f, 1.0f};

  // Bordered box: the border on every side, all corners rounded, the inner
  // margin on every side and a faint 1 px shadow moved 1 px down.
  // The keyboard focus ring of a kit button: a bright edge just outside the
  // button and a light wash, never a shadow, so focus reads as highlighted.
  static StyleBox _focus_ring_style(Color edge, float radius = 15);
  static StyleBox _panel_style(Color fill, Color edge = Color(1, 1, 1, 0.16f), float radius = 18,
                               float border_width = 2, float margin = 24);
  // Borderless box with a soft 2 px shadow; a visible accent draws a 5 px
  // stripe down the left side.
  static StyleBox _open_surface_style(Color fill, Color accent = Color(0, 0, 0, 0), float radius = 18,
                                      float margin = 18);
  // The open surface with a 6 px accent stripe and no shadow.
  static StyleBox _ribbon_style(Color fill, Color accent, float radius = 12, float margin = 9);
  // Transparent, the inner margin only.
  static StyleBox _clear_style(float margin = 0);
  // A small pill: 1 px border, radius 8, 5 px inner margin at the sides and 3 above and below.
  static StyleBox _badge_style(Color fill, Color edge);

  // The in-run button (build menu, settlement, post-boss panel, results,
  // sandbox): at least 250 x 58, text 23; the accent form is gold with ink text.
  static std::unique_ptr<Button> _make_button(const std::string& caption, bool accent = false);
  // The plain dim over a whole layer: DIM_COLOR at the given opacity, letting the pointer through.
  static std::unique_ptr<ColorRect> _plain_dim(float opacity = 0.84f);
  // One text line of an offer card: word-wrapped, transparent to the pointer
  // and marked so the portrait enlargement keeps its size.
  static std::unique_ptr<Label> _offer_label(const std::string& text, int font_size, Color color);
  // A small labelled chip: the colour at 17 % on an open surface, one size-16 label in it.
  static std::unique_ptr<PanelBox> _make_stat_chip(const std::string& text, Color color = RunPalette::MINT);
  // The icon id of an ability for a hero: the spore caster's signature has its own picture.
  static std::string _ability_icon_id(const std::string& ability_id, const AbilityHero* hero = nullptr);

  // ---- menu pieces ----

  // What the menu builders reach of the running game: the layout, the help
  // card, the settings screen, the screens behind the bottom navigation and
  // the profile the header chips read. Any part may be left empty.
  struct MenuContext {
    bool portrait = false;
    const ProfileStore* profile = nullptr;
    std::function<void(const std::string& title, const std::string& body, Control* source)> show_help;
    std::function<void()> close_help;
    std::function<void()> open_settings;
    // A bottom-navigation entry by key: "camp", "heroes", "armory", "online", "social".
    std::function<void(const std::string& key)> open_section;
  };

  struct NavEntry {
    std::string_view key;
    std::string_view caption;
    std::string_view icon_id;
    std::string_view tooltip;
  };
  static const std::vector<NavEntry>& NAV_ENTRIES();

  static constexpr const char* GOLD_GROUP = "ui_status_gold";
  static constexpr const char* GEAR_GROUP = "ui_status_gear";
  static constexpr const char* NAV_GROUP = "menu_navigation";
  static constexpr std::string_view FRIENDS_PICTURE = "assets/friends.png";
  static constexpr std::string_view SETTINGS_PICTURE = "assets/settings-gear.png";
  // The five menu screens' layers, by node name (their backdrop is the camp picture).
  static bool is_menu_screen_layer(const Control& layer);

  // Buttons.
  static std::unique_ptr<Button> _make_menu_button(const std::string& caption, bool primary = false);
  static std::unique_ptr<Button> _make_help_button(const MenuContext& context, const std::string& title,
                                                   const std::string& body, const std::string& caption = "Details");
  static void _style_choice_button(Button& button, bool selected, Color tint = RunPalette::MINT);

  // Portraits and icons.
  static AtlasRegion _hero_portrait_texture(int hero_kind);
  static std::unique_ptr<Control> _make_hero_portrait(int hero_kind, Vec2 size = Vec2(180, 180));
  // The armory's paper-doll hero: idling, wearing `equipped_items`.
  static std::unique_ptr<HeroAnimationSprite> _make_armory_hero_preview(int hero_kind, Vec2 paper_doll_position,
                                                                        const Record& equipped_items);
  static std::unique_ptr<Control> _make_icon_tile(const std::string& icon_id, Vec2 size = Vec2(64, 64),
                                                  Color border = RunPalette::MINT);
  // Lays an icon tile over a button; nothing when no picture exists for the id.
  static Control* _attach_button_icon(Button& button, const std::string& icon_id, Vec2 icon_size = Vec2(52, 52),
                                      Vec2 position = Vec2(9, 8), Color border = RunPalette::MINT);
  static std::string _item_icon_id(const Record& item);
  static std::unique_ptr<Label> _section_label(const std::string& text, Color color = RunPalette::MINT);
  static std::string _compact_number(std::int64_t value);

  // Screen frame.
  static void _screen_backdrop(Control& layer, float opacity = 0.84f);
  static Control* _make_top_status_bar(const MenuContext& context, Control& layer, const std::string& section,
                                       const std::string& subtitle = "");
  static Control* _build_menu_header(const MenuContext& context, Control& layer, const std::string& section,
                                     const std::string& subtitle, bool portrait);
  static std::string _menu_section_help(const std::string& section);
  static Control* _make_bottom_nav(const MenuContext& context, Control& layer, const std::string& active_key);
  // Rewrites every live header chip from the profile.
  static void _refresh_status_bars(SceneTree* tree, const ProfileStore* profile);

  // Where the menu screens keep their scrolling content, clear of both bars.
  static constexpr float PORTRAIT_CONTENT_TOP = 126;
  static constexpr float PORTRAIT_CONTENT_BOTTOM = 128;
  static constexpr float LANDSCAPE_CONTENT_TOP = 100;
  static constexpr float LANDSCAPE_CONTENT_BOTTOM = 92;
};

}  // namespace vg
