/*
 * Gives menu widgets their common look and keeps keyboard focus within an overlay. `surface` is
 * the base box, from which the button states and the tooltip panel are derived; `trap_focus` works
 * on a finished widget tree, so call it once the controls exist.
 */
#include "presentation/menu_theme.h"

#include "platform/ui/base_button.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"

namespace vg {

StyleBox MenuTheme::surface(Color fill, Color edge, float margin, float radius) {
  StyleBox box(fill);
  // The top width is set last because the call for all sides would overwrite it.
  box.set_border_color_all(edge).set_border_width_all(2).set_border_width(kSideTop, 3);
  box.set_corner_radius_all(radius).set_content_margin_all(margin);
  box.set_shadow(SURFACE_SHADOW, 4, Vec2(0, 4));
  return box;
}

void MenuTheme::button(BaseButton& b, bool primary, Color tint) {
  const Color fill = primary ? GOLD : CARD;
  const Color text = primary ? INK : CREAM;
  constexpr float margin = 12;
  constexpr float radius = 16;
  b.set_style_override("normal", surface(fill, primary ? PRIMARY_EDGE : tint, margin, radius));
  b.set_style_override("hover", surface(lighten(fill, 0.12f), CREAM, margin, radius));
  StyleBox pressed = surface(darken(fill, 0.08f), tint, margin, radius);
  // Dropping the shadow makes the pressed button look pushed down onto the page.
  pressed.shadow_size = 0;
  pressed.shadow_color = Color(0, 0, 0, 0);
  b.set_style_override("pressed", pressed);
  b.set_style_override("disabled", surface(DISABLED_FILL, DISABLED_EDGE, margin, radius));
  StyleBox ring = surface(Color(0, 0, 0, 0), CREAM, margin, radius);
  ring.set_border_width_all(3);
  // Only the edge is drawn, so the ring does not cover the state box or caption.
  ring.draw_center = false;
  ring.shadow_size = 0;
  ring.shadow_color = Color(0, 0, 0, 0);
  b.set_style_override("focus", ring);
  for (const char* state : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"})
    b.set_color_override(state, text);
  b.set_color_override("font_disabled_color", DISABLED_TEXT);
  b.set_cursor_shape(CursorShape::PointingHand);
}

void MenuTheme::install_tooltips(Theme& theme) {
  theme.set_style("Tooltip", "panel", surface(INK, AQUA, 14, 14));
  theme.set_color("Tooltip", "font_color", CREAM);
  theme.set_font_size("Tooltip", "font_size", 20);
}

void MenuTheme::trap_focus(Control* root) {
  if (!root) return;
  // Visible, enabled controls that take focus from pointer and keyboard, in
  // tree order; hidden subtrees and separate windows are left out.
  const std::vector<Control*> ring = UiRoot::focus_candidates(root);
  if (ring.empty()) return;
  UiRoot::link_focus_ring(ring);
  UiRoot* ui = root->ui_root();
  // The ring is already linked here; without a UI root there is just no focus to move.
  if (!ui) return;
  Control* focused = ui->focus_owner();
  // Focus already at or below `root` stays where it is.
  const bool inside = focused && (focused == root || root->is_ancestor_of(focused));
  if (!inside) ui->set_focus(ring.front());
}

}  // namespace vg
