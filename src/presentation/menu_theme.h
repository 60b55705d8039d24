#pragma once
// The shared look of the menu screens and their overlays: the menu palette,
// the surface box, the button styling, tooltips and the focus trap.
// (Palette and operations are filled in with the camp screens.)
#include "platform/core/math.h"

namespace vg {

struct MenuTheme {
  static constexpr Color INK = Color::from_rgba8(0x16, 0x39, 0x58);
  static constexpr Color BLUE = Color::from_rgba8(0x24, 0x56, 0x7c);
  static constexpr Color CARD = Color::from_rgba8(0x28, 0x65, 0x8b);
  static constexpr Color CREAM = Color::from_rgba8(0xff, 0xf8, 0xe7);
  static constexpr Color AQUA = Color::from_rgba8(0x8f, 0xe1, 0xcf);
  static constexpr Color GOLD = Color::from_rgba8(0xff, 0xce, 0x63);
  static constexpr Color LILAC = Color::from_rgba8(0xcb, 0xb1, 0xff);
};

}  // namespace vg
