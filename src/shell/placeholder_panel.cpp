/*
 * Builds a modal card over a full-screen dismiss button, fills in its text when opened and gives
 * focus back when closed. The constructor creates the whole tree once and leaves it hidden. open
 * stores the control that asked for the card, and close uses that reference to return focus there.
 */
#include "shell/placeholder_panel.h"

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "presentation/menu_theme.h"
#include "presentation/menu_ui_kit.h"

namespace vg {

PlaceholderPanel::PlaceholderPanel() {
  set_name("PlaceholderPanel");
  set_pause_mode(PauseMode::Always);
  auto* dim = add_named<Button>("DismissPlaceholder");
  dim->set_anchors_preset(AnchorPreset::FullRect);
  // The veil takes presses but not focus, so keyboard or pad navigation can't land on it.
  dim->set_focus_mode(FocusMode::None);
  const StyleBox veil(Color::from_rgba8(0x10, 0x2a, 0x4b, 0xbd));
  // One style for these three states keeps the veil from changing when hovered or pressed.
  for (const char* state : {"normal", "hover", "pressed"}) dim->set_style_override(state, veil);
  connections_ += dim->pressed.connect([this] { close(); });

  auto* center = add_named<CenterBox>("PlaceholderCenter");
  center->set_anchors_preset(AnchorPreset::FullRect);
  // Ignoring the pointer here lets presses beside the card reach the dismiss button underneath.
  center->set_pointer_filter(PointerFilter::Ignore);
  auto* card = center->add_named<PanelBox>("PlaceholderCard");
  card->set_style(MenuTheme::surface(MenuTheme::BLUE, MenuTheme::LILAC, 26));
  card->set_custom_minimum_size(Vec2(560, 0));
  auto* column = card->add_named<VBox>("PlaceholderColumn");
  column->set_separation(18);
  auto kicker = MenuUiKit::_section_label("Coming to the glade", MenuTheme::LILAC);
  column->add_child(std::move(kicker));
  title_label = column->add_named<Label>("PlaceholderTitle", "");
  title_label->set_font_size(30);
  title_label->set_color(MenuTheme::GOLD);
  title_label->set_autowrap(true);
  title_label->set_custom_minimum_size(Vec2(508, 0));
  body_label = column->add_named<Label>("PlaceholderBody", "");
  body_label->set_font_size(21);
  body_label->set_color(MenuTheme::CREAM);
  body_label->set_autowrap(true);
  body_label->set_custom_minimum_size(Vec2(508, 0));
  back_button = static_cast<Button*>(column->add_child(MenuUiKit::_make_menu_button("Back", true)));
  back_button->set_name("PlaceholderBack");
  back_button->set_custom_minimum_size(Vec2(0, 58));
  // Each direction leads back to the button itself, which keeps focus on the card.
  for (FocusDir d : {FocusDir::Up, FocusDir::Down, FocusDir::Left, FocusDir::Right, FocusDir::Next, FocusDir::Previous})
    back_button->set_focus_neighbor(d, back_button);
  connections_ += back_button->pressed.connect([this] { close(); });
  hide();
}

void PlaceholderPanel::open(const std::string& title, const std::string& body, Control* source) {
  source_ = ControlRef(source);
  title_label->set_text(title);
  body_label->set_text(body);
  show();
  back_button->grab_focus();
}

// A repeated call returns early and leaves focus alone.
void PlaceholderPanel::close() {
  if (!visible()) return;
  hide();
  if (UiRoot* ui = ui_root()) {
    Control* focused = ui->focus_owner();
    // Read before restore_focus, which may change the owner.
    const bool inside = focused && (focused == this || is_ancestor_of(focused));
    // If the source can't take focus back, focus is cleared only when it was still inside the
    // hidden card; focus held elsewhere stays.
    if (!ui->restore_focus(source_) && inside) ui->set_focus(nullptr);
  }
  source_ = ControlRef();
}

}  // namespace vg
