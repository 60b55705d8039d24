#pragma once
// The armory's box and tab looks, shared with the market and the settings
// screens' account toggle.
#include "platform/ui/style_box.h"

namespace vg {

class BaseButton;
class Control;

struct ArmoryStyle {
  static constexpr Color DIVIDER = Color::from_rgba8(0x70, 0xbb, 0xa4, 0x55);
  // Fill, one border colour of uniform width, uniform corners and inner margin.
  static StyleBox _armory_flat_style(Color background, Color border, float border_width = 1, float corner_radius = 8,
                                     float inner_margin = 6);
  // Selected: the accent with ink text; unselected: clear with a faint accent edge and muted text.
  static void _style_armory_tab(BaseButton& button, bool selected, Color accent);
  // A thin rectangle that ignores the pointer; added to `parent`.
  static Control* _armory_divider(Control& parent, Vec2 size, Color color = DIVIDER, Vec2 position = Vec2());
};

}  // namespace vg
