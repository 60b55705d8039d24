/*
 * Builds the flat boxes, tab looks and divider lines that several screens share. The tab styling
 * makes each of its state boxes through the same flat-box helper, so fill, border and text colour
 * change with the state while corners and margins stay alike. Nothing is kept between calls.
 */
#include "shell/armory_style.h"

#include "platform/ui/base_button.h"
#include "platform/ui/image_rect.h"

namespace vg {

namespace {
constexpr Color INK = Color::from_rgba8(0x10, 0x2e, 0x38);
constexpr Color CREAM = Color::from_rgba8(0xff, 0xf6, 0xdb);
constexpr Color MUTED = Color::from_rgba8(0xa9, 0xc9, 0xc3);
}  // namespace

StyleBox ArmoryStyle::_armory_flat_style(Color background, Color border, float border_width, float corner_radius,
                                         float inner_margin) {
  StyleBox box(background);
  box.set_border(border_width, border);
  box.set_corner_radius_all(corner_radius);
  box.set_content_margin_all(inner_margin);
  return box;
}

void ArmoryStyle::_style_armory_tab(BaseButton& b, bool selected, Color accent) {
  constexpr float radius = 7;
  const Color clear(0, 0, 0, 0);
  b.set_style_override("normal", selected ? _armory_flat_style(accent, accent, 1, radius, 8)
                                          : _armory_flat_style(clear, accent.with_alpha(0.30f), 1, radius, 8));
  b.set_style_override("hover", selected ? _armory_flat_style(accent, accent, 1, radius, 8)
                                         : _armory_flat_style(accent.with_alpha(0.20f), accent, 1, radius, 8));
  b.set_style_override("pressed", _armory_flat_style(accent.with_alpha(0.34f), accent, 2, radius, 8));
  b.set_style_override("disabled", _armory_flat_style(clear, accent.with_alpha(0.18f), 1, radius, 8));
  StyleBox ring = _armory_flat_style(clear, CREAM, 2, radius, 8);
  // The ring leaves its middle undrawn, so focus adds an edge without a fill of its own.
  ring.draw_center = false;
  b.set_style_override("focus", ring);
  b.set_color_override("font_color", selected ? INK : MUTED);
  b.set_color_override("font_hover_color", selected ? INK : CREAM);
  // A pressed box is only 34% accent, even on a selected tab, so its text is cream where the solid
  // accent fill takes ink.
  b.set_color_override("font_pressed_color", CREAM);
  b.set_color_override("font_focus_color", selected ? INK : CREAM);
  b.set_color_override("font_disabled_color", MUTED.with_alpha(0.6f));
  b.set_cursor_shape(CursorShape::PointingHand);
}

Control* ArmoryStyle::_armory_divider(Control& parent, Vec2 size, Color color, Vec2 position) {
  auto* line = parent.add_named<ColorRect>("ArmoryDivider", color);
  line->set_pointer_filter(PointerFilter::Ignore);
  // The minimum size serves a parent that lays out its children; position and size serve one that
  // does not.
  line->set_custom_minimum_size(size);
  line->set_position(position);
  line->set_size(size);
  return line;
}

}  // namespace vg
