#include "presentation/menu_ui_kit.h"

#include <algorithm>

#include "abilities/ability_hero.h"
#include "platform/ui/button.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"

namespace vg {

// ---- in-run panel pieces ----

StyleBox MenuUiKit::_panel_style(Color fill, Color edge, float radius, float border_width, float margin) {
  StyleBox box(fill);
  box.set_border(border_width, edge).set_corner_radius_all(radius).set_content_margin_all(margin);
  box.set_shadow(Color(0.0f, 0.04f, 0.06f, 0.18f), 1, Vec2(0, 1));
  return box;
}

StyleBox MenuUiKit::_open_surface_style(Color fill, Color accent, float radius, float margin) {
  StyleBox box(fill);
  box.set_corner_radius_all(radius).set_content_margin_all(margin);
  if (accent.a > 0.0f) {
    box.set_border_width(kSideLeft, 5);
    box.set_border_color(kSideLeft, accent.with_alpha(std::min(0.92f, accent.a)));
  }
  box.set_shadow(Color(0.0f, 0.03f, 0.05f, 0.24f), 2, Vec2(0, 2));
  return box;
}

StyleBox MenuUiKit::_ribbon_style(Color fill, Color accent, float radius, float margin) {
  StyleBox box = _open_surface_style(fill, accent, radius, margin);
  if (accent.a > 0.0f) box.set_border_width(kSideLeft, 6);
  box.set_shadow(Color(0, 0, 0, 0), 0);
  return box;
}

StyleBox MenuUiKit::_clear_style(float margin) {
  StyleBox box(Color(0, 0, 0, 0));
  box.set_content_margin_all(margin);
  return box;
}

StyleBox MenuUiKit::_badge_style(Color fill, Color edge) {
  StyleBox box(fill);
  box.set_border(1, edge).set_corner_radius_all(8);
  box.set_content_margin(kSideLeft, 5).set_content_margin(kSideRight, 5);
  box.set_content_margin(kSideTop, 3).set_content_margin(kSideBottom, 3);
  return box;
}

std::unique_ptr<Button> MenuUiKit::_make_button(const std::string& caption, bool accent) {
  using P = RunPalette;
  auto button = std::make_unique<Button>(caption);
  button->set_custom_minimum_size(Vec2(250, 58));
  button->set_font_size(23);
  button->set_focus_mode(FocusMode::All);
  if (accent) {
    button->set_style_override("normal", _panel_style(P::GOLD, Color::hex("fff0ad"), 15, 2, 11));
    button->set_style_override("hover", _panel_style(Color::hex("ffe08a"), P::CREAM, 13, 2, 11));
    button->set_style_override("pressed", _panel_style(Color::hex("eeb84e"), P::GOLD, 13, 2, 11));
  } else {
    button->set_style_override("normal",
                               _panel_style(Color::hex("163b43").with_alpha(0.91f),
                                            Color::hex("68b69d").with_alpha(0.8f), 15, 1, 11));
    button->set_style_override("hover", _panel_style(Color::hex("2d6563"), P::CREAM, 13, 2, 11));
    button->set_style_override("pressed", _panel_style(Color::hex("173d45"), P::GOLD, 13, 2, 11));
  }
  button->set_style_override("focus", _panel_style(Color(0, 0, 0, 0), P::GOLD, 13, 2, 9));
  const Color text = accent ? P::INK : P::CREAM;
  for (const char* item : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"})
    button->set_color_override(item, text);
  return button;
}

std::unique_ptr<ColorRect> MenuUiKit::_plain_dim(float opacity) {
  auto dim = std::make_unique<ColorRect>(DIM_COLOR.with_alpha(std::clamp(opacity, 0.0f, 1.0f)));
  dim->set_name("ScreenBackdrop");
  dim->set_anchors_preset(AnchorPreset::FullRect);
  dim->set_pointer_filter(PointerFilter::Ignore);
  return dim;
}

std::unique_ptr<Label> MenuUiKit::_offer_label(const std::string& text, int font_size, Color color) {
  auto label = std::make_unique<Label>(text);
  label->set_autowrap(true);
  label->set_font_size(font_size);
  label->set_color(color);
  label->set_pointer_filter(PointerFilter::Ignore);
  label->set_mark(PHONE_TEXT_SCALED);
  return label;
}

std::unique_ptr<PanelBox> MenuUiKit::_make_stat_chip(const std::string& text, Color color) {
  auto chip = std::make_unique<PanelBox>();
  chip->set_name("StatChip");
  chip->set_style(_open_surface_style(color.with_alpha(0.17f), Color(0, 0, 0, 0), 12, 10));
  chip->set_pointer_filter(PointerFilter::Ignore);
  auto* label = chip->add_named<Label>("StatChipLabel", text);
  label->set_font_size(16);
  label->set_color(color);
  return chip;
}

std::string MenuUiKit::_ability_icon_id(const std::string& ability_id, const AbilityHero* hero) {
  if (ability_id == "basic_shot" && hero && hero->has_rivuvovu_signature()) return "rivuvovu_attack";
  return ability_id;
}

// ---- menu pieces ----

}  // namespace vg
