#pragma once
// The style integer a hero's shot request carries. The projectile, the fan
// and its sound and the spore bloom layer read it.
namespace vg {

namespace shot_style {

inline constexpr int PLAIN = 0;          // heroes other than Revorad and Rivuvovu: no trail
inline constexpr int QUICK = 1;          // Revorad stages 1, 4, 7
inline constexpr int HELD = 2;           // Revorad stages 2, 5, 8
inline constexpr int SNAP = 3;           // Revorad stages 3, 6, 9
inline constexpr int VOLLEY = 4;         // Revorad volley special: a wider fan
inline constexpr int SPORE_CAST = 5;     // Rivuvovu cast: infects
inline constexpr int SPORE_TOSS = 6;     // Rivuvovu toss: infects, infected enemies puff
inline constexpr int SPORE_CAPSULE = 7;  // Rivuvovu finisher: a lobbed capsule that opens a cloud
inline constexpr int RAPID = 9;          // Revorad rapid special: single arrows 0.09 s apart

inline constexpr float FAN_STEP = 0.16f;
inline constexpr float VOLLEY_FAN_STEP = 0.18f;
inline constexpr float SIDE_SPORE_DAMAGE = 0.45f;

inline constexpr float fan_step(int style) { return style == VOLLEY ? VOLLEY_FAN_STEP : FAN_STEP; }
// Styles whose hits go to the spore bloom layer.
inline constexpr bool is_spore(int style) { return style == SPORE_CAST || style == SPORE_TOSS || style == SPORE_CAPSULE; }
// Styles whose off-centre pellets deal the side-spore share.
inline constexpr bool has_side_spores(int style) { return style == SPORE_CAST || style == SPORE_TOSS; }

// Flight speed in units per second before the hero's speed multiplier.
inline constexpr float base_speed(int kind, int style) {
  if (kind == 0) return 720.0f;
  return style == SPORE_CAPSULE ? 430.0f : 520.0f;
}

}  // namespace shot_style

}  // namespace vg
