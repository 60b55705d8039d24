/*
 * Shows a single modal help card whose controls are built once and kept hidden between uses.
 * show_help() swaps in the texts, remembers the control that asked and moves the focus to "Got
 * it"; that button and the dimmed background both end in close_help(), which hides the card and
 * hands the focus back.
 */
#include "shell/menu_help.h"

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "presentation/menu_theme.h"

namespace vg {

MenuHelp::MenuHelp() {
  set_name("MenuHelp");
  set_pause_mode(PauseMode::Always);

  // A press anywhere outside the card dismisses it; focus never lands here.
  dismiss_button = add_named<Button>("DismissHelp");
  dismiss_button->set_anchors_preset(AnchorPreset::FullRect);
  dismiss_button->set_focus_mode(FocusMode::None);
  const StyleBox veil(Color::from_rgba8(0x10, 0x2a, 0x4b, 0xbd));
  for (const char* state : {"normal", "hover", "pressed"}) dismiss_button->set_style_override(state, veil);
  connections_ += dismiss_button->pressed.connect([this] { close_help(); });

  auto* center = add_named<CenterBox>("HelpCenter");
  center->set_anchors_preset(AnchorPreset::FullRect);
  // This box covers the whole screen as well, so it has to ignore the pointer for presses beside
  // the card to reach the dismiss button beneath it.
  center->set_pointer_filter(PointerFilter::Ignore);
  auto* card = center->add_named<PanelBox>("HelpCard");
  card->set_style(MenuTheme::surface(MenuTheme::BLUE, MenuTheme::AQUA, 26));
  // Only the width is fixed; the height of 0 is a minimum, so the card grows with its wrapped
  // text.
  card->set_custom_minimum_size(Vec2(560, 0));
  auto* column = card->add_named<VBox>("HelpColumn");
  column->set_separation(20);

  title_label = column->add_named<Label>("HelpTitle");
  title_label->set_autowrap(true);
  title_label->set_custom_minimum_size(Vec2(508, 0));
  title_label->set_font_size(30);
  title_label->set_color(MenuTheme::GOLD);
  body_label = column->add_named<Label>("HelpBody");
  body_label->set_autowrap(true);
  body_label->set_custom_minimum_size(Vec2(508, 0));
  body_label->set_font_size(22);
  body_label->set_color(MenuTheme::CREAM);

  close_button = column->add_named<Button>("CloseHelp", "Got it");
  close_button->set_custom_minimum_size(Vec2(0, 58));
  MenuTheme::button(*close_button, true);
  // While the card is open, keyboard and controller focus stay on "Got it".
  for (FocusDir d : {FocusDir::Up, FocusDir::Down, FocusDir::Left, FocusDir::Right, FocusDir::Next, FocusDir::Previous})
    close_button->set_focus_neighbor(d, close_button);
  connections_ += close_button->pressed.connect([this] { close_help(); });

  hide();
}

void MenuHelp::show_help(const std::string& title, const std::string& body, Control* source) {
  source_control_ = ControlRef(source);
  title_label->set_text(title);
  body_label->set_text(body);
  show();
  close_button->grab_focus();
}

void MenuHelp::close_help() {
  // Screen changes call this even when no card is open, and such a call must not move the focus.
  if (!visible()) return;
  hide();
  if (UiRoot* ui = ui_root()) {
    // Focus never stays on the hidden card: back to the source, else nowhere.
    Control* focused = ui->focus_owner();
    const bool inside = focused && (focused == this || is_ancestor_of(focused));
    if (!ui->restore_focus(source_control_) && inside) ui->set_focus(nullptr);
  }
  // Cleared last, because restore_focus() above still needs it.
  source_control_ = ControlRef();
}

}  // namespace vg
