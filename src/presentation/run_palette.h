#pragma once
// The run's own colours: HUD, in-run panels, toasts, results. The menu screens
// paint with MenuTheme instead; three names (GOLD, CREAM, INK) exist in both
// with different values, so each palette is its own type and a colour is
// always named with its palette.
#include "platform/core/math.h"

namespace vg {

struct RunPalette {
  static constexpr Color GOLD = Color::from_rgba8(0xff, 0xcf, 0x5c);
  static constexpr Color CREAM = Color::from_rgba8(0xff, 0xf6, 0xdb);
  static constexpr Color INK = Color::from_rgba8(0x10, 0x2e, 0x38);
  static constexpr Color MINT = Color::from_rgba8(0x8f, 0xe1, 0xbd);
  static constexpr Color PANEL_DARK = Color::from_rgba8(0x0b, 0x29, 0x34, 0xf2);
  static constexpr Color PANEL_MID = Color::from_rgba8(0x12, 0x3b, 0x43, 0xf5);
  static constexpr Color PANEL_LIGHT = Color::from_rgba8(0x1b, 0x4c, 0x50, 0xf4);
  static constexpr Color MUTED = Color::from_rgba8(0xa9, 0xc9, 0xc3);
  static constexpr Color CORAL = Color::from_rgba8(0xff, 0x78, 0x95);
  static constexpr Color VIOLET = Color::from_rgba8(0xbd, 0x8c, 0xff);
  static constexpr Color SKY = Color::from_rgba8(0x6d, 0xcd, 0xf4);
  static constexpr Color LIME = Color::from_rgba8(0xc4, 0xef, 0x6f);
  static constexpr Color TANGERINE = Color::from_rgba8(0xff, 0x9f, 0x59);
};

}  // namespace vg
