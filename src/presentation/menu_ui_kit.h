#pragma once
// The small builders every screen is assembled from: box styles, buttons,
// portraits, icon tiles, chips, the menu header, section help, the bottom
// navigation. Builders return fresh widgets and keep no state.
//
// Sections: in-run panel pieces (level-up cards, results, build menu, HUD)
// and menu pieces (camp, heroes, armory, social). Add to the section you use.
#include <memory>
#include <string>

#include "platform/ui/style_box.h"
#include "presentation/menu_theme.h"
#include "presentation/run_palette.h"

namespace vg {

class AbilityHero;
class Button;
class ColorRect;
class Control;
class Label;
class PanelBox;

class MenuUiKit {
 public:
  // ---- in-run panel pieces ----

  // The mark that tells the portrait text enlargement to leave a control's size alone.
  static constexpr const char* PHONE_TEXT_SCALED = "phone_text_scaled";
  // The colour of the plain dim laid over the run by in-run overlays.
  static constexpr Color DIM_COLOR{0.015f, 0.07f, 0.095f, 1.0f};

  // Bordered box: the border on every side, all corners rounded, the inner
  // margin on every side and a faint 1 px shadow moved 1 px down.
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
};

}  // namespace vg
