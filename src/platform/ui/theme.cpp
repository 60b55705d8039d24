/*
 * Holds the look values of each control kind in nested maps and builds the toolkit's default look.
 * Every setter stores its value and then moves both generation counters, which is how
 * UiRoot::layout() learns that sizes may have changed. The getters search this theme alone and
 * report a missing item; trying fallback() next is left to the caller, as UiRoot does for its
 * tooltip. make_default() goes through the same setters, so the first call of fallback() moves the
 * counters too.
 */
#include "platform/ui/theme.h"

namespace vg {

void Theme::set_style(const std::string& kind, const std::string& name, StyleBox box) {
  // Creates the kind and the item when they are missing and overwrites the old box otherwise.
  styles_[kind][name] = box;
  // Counted even when the new value equals the old one, so setting a theme item every frame would
  // make UiRoot lay out every control every frame.
  content_changed();
}
void Theme::set_color(const std::string& kind, const std::string& name, Color c) {
  colors_[kind][name] = c;
  content_changed();
}
void Theme::set_font_size(const std::string& kind, const std::string& name, int size) {
  font_sizes_[kind][name] = size;
  content_changed();
}
void Theme::set_constant(const std::string& kind, const std::string& name, float value) {
  constants_[kind][name] = value;
  content_changed();
}

// The pointer leads into the map and is null for a missing item. Map entries stay in place when
// others are added, so it remains usable while the theme lives, and a later set_style() on the
// same item shows through it.
const StyleBox* Theme::style(const std::string& kind, const std::string& name) const {
  return find(styles_, kind, name);
}
// Returns a copy; nullopt means the item is not set here, which differs from a set but fully
// transparent colour.
std::optional<Color> Theme::color(const std::string& kind, const std::string& name) const {
  if (const Color* c = find(colors_, kind, name)) return *c;
  return std::nullopt;
}
std::optional<int> Theme::font_size(const std::string& kind, const std::string& name) const {
  if (const int* v = find(font_sizes_, kind, name)) return *v;
  return std::nullopt;
}
// As with colours, a constant set to 0 is found and returned, while a missing one gives nullopt.
std::optional<float> Theme::constant(const std::string& kind, const std::string& name) const {
  if (const float* v = find(constants_, kind, name)) return *v;
  return std::nullopt;
}

// Built on the first call and kept until the program ends, so references and style pointers taken
// from it do not expire.
const Theme& Theme::fallback() {
  static const std::shared_ptr<Theme> theme = make_default();
  return *theme;
}

std::shared_ptr<Theme> Theme::make_default() {
  auto t = std::make_shared<Theme>();
  const Color ink = color_hex(0x163958);
  const Color blue = color_hex(0x24567c);
  const Color card = color_hex(0x28658b);
  const Color cream = color_hex(0xfff8e7);
  const Color aqua = color_hex(0x8fe1cf);
  const Color muted = color_hex(0xa9bdcf);
  const Color shadow = color_hex(0x102a4b, 0.4f);

  auto surface = [&](Color fill, Color edge, float margin, float radius) {
    StyleBox b(fill);
    // The thicker top edge must come after the call for all sides, which would set it back to 2.
    b.set_border_color_all(edge).set_border_width_all(2).set_border_width(kSideTop, 3);
    b.set_corner_radius_all(radius).set_content_margin_all(margin).set_shadow(shadow, 4, Vec2(0, 4));
    return b;
  };

  t->set_color("Label", "font_color", cream);
  t->set_color("Label", "outline_color", color_hex(0x0b1e30));
  t->set_constant("Label", "line_spacing", 2);

  // Buttons and everything that presses like one.
  StyleBox focus(Color(0, 0, 0, 0));
  focus.set_border(3, cream).set_corner_radius_all(16);
  // Only the border is wanted here, because the ring goes over a control whose own face must stay
  // visible.
  focus.draw_center = false;
  for (const char* kind : {"Button", "OptionList", "CheckBox", "Switch"}) {
    // Compared as std::string because `kind` is a char pointer, and == on two pointers would
    // compare addresses instead of letters.
    const bool flat = std::string(kind) == "CheckBox" || std::string(kind) == "Switch";
    StyleBox normal = flat ? flat_box(Color(0, 0, 0, 0), 12, 10) : surface(card, aqua, 12, 16);
    StyleBox hover = flat ? flat_box(with_alpha(aqua, 0.12f), 12, 10) : surface(lighten(card, 0.12f), cream, 12, 16);
    StyleBox pressed = flat ? flat_box(with_alpha(aqua, 0.2f), 12, 10) : surface(darken(card, 0.08f), aqua, 12, 16);
    // Takes away the shadow that surface() gave the box, so a pressed button looks pushed down.
    pressed.shadow_size = 0;
    StyleBox disabled =
        flat ? flat_box(Color(0, 0, 0, 0), 12, 10) : surface(color_hex(0x304e69), color_hex(0x627c96), 12, 16);
    t->set_style(kind, "normal", normal);
    t->set_style(kind, "hover", hover);
    t->set_style(kind, "pressed", pressed);
    t->set_style(kind, "disabled", disabled);
    t->set_style(kind, "focus", focus);
    t->set_color(kind, "font_color", cream);
    t->set_color(kind, "font_hover_color", cream);
    t->set_color(kind, "font_pressed_color", cream);
    t->set_color(kind, "font_focus_color", cream);
    t->set_color(kind, "font_disabled_color", muted);
    t->set_constant(kind, "h_separation", 10);
  }
  t->set_color("CheckBox", "check_color", aqua);
  t->set_color("Switch", "check_color", aqua);
  t->set_color("Switch", "track_off_color", color_hex(0x0f2a40));
  t->set_style("OptionList", "popup", surface(ink, aqua, 6, 12));
  t->set_style("OptionList", "item_hover", flat_box(with_alpha(aqua, 0.22f), 8, 0));

  // Slider and progress bar.
  t->set_style("Slider", "track", flat_box(color_hex(0x0f2a40), 5, 0));
  t->set_style("Slider", "track_fill", flat_box(aqua, 5, 0));
  StyleBox grabber = flat_box(cream, 11, 0);
  grabber.set_border(2, aqua);
  t->set_style("Slider", "grabber", grabber);
  // A copy, because `focus` with its radius of 16 is used again below as the base for the text
  // fields.
  StyleBox slider_focus = focus;
  slider_focus.set_corner_radius_all(10);
  // ui_paint_style() grows the rectangle by this much, which puts the ring outside the slider
  // without changing its layout.
  slider_focus.expand_margin = 4;
  t->set_style("Slider", "focus", slider_focus);
  // The 11 passed for the grabber's box is half of this 22, and the 5 passed for the track is half
  // of its height of 10; change them together.
  t->set_constant("Slider", "grabber_size", 22);
  t->set_constant("Slider", "track_height", 10);
  StyleBox bar_bg = flat_box(color_hex(0x0f2a40), 8, 0);
  bar_bg.set_border(1, with_alpha(aqua, 0.4f));
  t->set_style("ProgressBar", "background", bar_bg);
  t->set_style("ProgressBar", "fill", flat_box(aqua, 8, 0));
  t->set_color("ProgressBar", "font_color", cream);

  // Text entry and number field.
  for (const char* kind : {"TextEntry", "NumberField"}) {
    StyleBox field = flat_box(color_hex(0x0f2a40), 10, 10);
    field.set_border(2, with_alpha(aqua, 0.6f));
    t->set_style(kind, "normal", field);
    // Copied after the border is set, so the read-only field differs in its background alone.
    StyleBox ro = field;
    ro.set_bg(color_hex(0x1b3b55));
    t->set_style(kind, "read_only", ro);
    StyleBox f = focus;
    f.set_corner_radius_all(10);
    t->set_style(kind, "focus", f);
    t->set_color(kind, "font_color", cream);
    t->set_color(kind, "placeholder_color", with_alpha(muted, 0.75f));
    t->set_color(kind, "caret_color", cream);
    t->set_color(kind, "selection_color", with_alpha(aqua, 0.35f));
  }

  t->set_style("Panel", "panel", surface(blue, color_hex(0x669abe), 18, 22));
  t->set_style("PanelBox", "panel", surface(blue, color_hex(0x669abe), 18, 22));
  t->set_style("Tooltip", "panel", surface(ink, aqua, 14, 14));
  t->set_color("Tooltip", "font_color", cream);
  // The one font size set here; it matches the 18 that UiRoot falls back to when it finds none.
  t->set_font_size("Tooltip", "font_size", 18);
  t->set_style("Dialog", "panel", surface(blue, aqua, 26, 22));
  t->set_color("Dialog", "veil_color", color_hex(0x102a4b, 0.74f));
  t->set_color("DialogTitle", "font_color", color_hex(0xffce63));

  t->set_constant("BoxContainer", "separation", 8);
  t->set_constant("GridContainer", "h_separation", 8);
  t->set_constant("GridContainer", "v_separation", 8);
  t->set_constant("FlowGrid", "h_separation", 8);
  t->set_constant("FlowGrid", "v_separation", 8);
  t->set_style("ScrollArea", "scrollbar", flat_box(with_alpha(ink, 0.6f), 4, 0));
  t->set_style("ScrollArea", "grabber", flat_box(with_alpha(aqua, 0.7f), 4, 0));
  return t;
}

}  // namespace vg
