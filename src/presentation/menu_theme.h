#pragma once
// The shared look of the menu screens and their overlays: the menu palette,
// the surface box, the button styling, tooltips and the focus trap. No state:
// constants and operations that every screen calls.
#include "platform/core/math.h"
#include "platform/ui/style_box.h"

namespace vg {

class BaseButton;
class Control;
class Theme;

struct MenuTheme {
  static constexpr Color INK = Color::from_rgba8(0x16, 0x39, 0x58);
  static constexpr Color BLUE = Color::from_rgba8(0x24, 0x56, 0x7c);
  static constexpr Color CARD = Color::from_rgba8(0x28, 0x65, 0x8b);
  static constexpr Color CREAM = Color::from_rgba8(0xff, 0xf8, 0xe7);
  static constexpr Color AQUA = Color::from_rgba8(0x8f, 0xe1, 0xcf);
  static constexpr Color GOLD = Color::from_rgba8(0xff, 0xce, 0x63);
  static constexpr Color LILAC = Color::from_rgba8(0xcb, 0xb1, 0xff);

  // Fixed colours beside the palette.
  static constexpr Color SURFACE_EDGE = Color::from_rgba8(0x66, 0x9a, 0xbe);
  static constexpr Color SURFACE_SHADOW = Color::from_rgba8(0x10, 0x2a, 0x4b, 0x66);
  static constexpr Color PRIMARY_EDGE = Color::from_rgba8(0xff, 0xf0, 0xb2);
  static constexpr Color DISABLED_FILL = Color::from_rgba8(0x30, 0x4e, 0x69);
  static constexpr Color DISABLED_EDGE = Color::from_rgba8(0x62, 0x7c, 0x96);
  static constexpr Color DISABLED_TEXT = Color::from_rgba8(0xa9, 0xbd, 0xcf);

  // A rounded card: the fill, a 2 px edge (3 px on top), the inner margin on
  // every side and a soft shadow 4 px below.
  static StyleBox surface(Color fill = BLUE, Color edge = SURFACE_EDGE, float margin = 18, float radius = 22);
  // Styles an existing button in place: gold primary or card-blue secondary,
  // with its hover, pressed, disabled and focus-ring looks and text colours.
  static void button(BaseButton& button, bool primary = false, Color tint = AQUA);
  // Every tooltip of the interface: an ink card with an aqua edge, cream text.
  static void install_tooltips(Theme& theme);
  // Links the focusable controls under `root` into a ring (Tab, Shift+Tab,
  // arrows and pad directions cycle and wrap) and pulls focus inside when it
  // is elsewhere. Nothing happens when `root` offers no focusable control.
  static void trap_focus(Control* root);
};

}  // namespace vg
