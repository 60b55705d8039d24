/*
 * Builds one card in the constructor and reuses it for every popup. popup fills the texts, shows
 * the control and registers it as modal with the UiRoot; close reverses this and then emits a
 * signal. Both buttons, the Escape and PadBack keys and presses outside the card all end in close,
 * so hiding and focus return happen in one place.
 */
#include "platform/ui/dialog.h"

#include <algorithm>

#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_root.h"

namespace vg {

Dialog::Dialog(std::string ok_text, std::string cancel_text) {
  set_name("Dialog");
  set_anchors_preset(AnchorPreset::FullRect);
  hide();
  card_ = add_named<PanelBox>("DialogCard");
  card_->set_theme_variation("Dialog");
  auto* column = card_->add_named<VBox>("DialogColumn");
  column->set_separation(18);
  title_ = column->add_named<Label>("DialogTitle");
  title_->set_autowrap(true);
  title_->set_font_size(28);
  title_->set_theme_variation("DialogTitle");
  body_ = column->add_named<Label>("DialogBody");
  body_->set_autowrap(true);
  extra_ = column->add_named<VBox>("DialogExtra");
  auto* row = column->add_named<HBox>("DialogButtons");
  row->set_alignment(BoxAlign::End);
  row->set_separation(12);
  // Without a cancel text no button is made and cancel_ stays null, so callers of cancel_button()
  // must check it.
  if (!cancel_text.empty()) {
    cancel_ = row->add_named<Button>("DialogCancel", cancel_text);
    cancel_->set_custom_minimum_size(Vec2(140, 52));
    connections_ += cancel_->pressed.connect([this] { close(false); });
  }
  ok_ = row->add_named<Button>("DialogOk", ok_text);
  ok_->set_custom_minimum_size(Vec2(140, 52));
  connections_ += ok_->pressed.connect([this] { close(true); });
}

void Dialog::popup(std::string title, std::string body, Control* source) {
  title_->set_text(std::move(title));
  title_->set_visible(!title_->text().empty());
  body_->set_text(std::move(body));
  body_->set_visible(!body_->text().empty());
  source_ = ControlRef(source);
  show();
  if (UiRoot* root = ui_root()) {
    root->push_modal(this);
    root->set_focus(ok_);
  }
}

void Dialog::close(bool was_confirmed) {
  // A second close does nothing, so each popup yields at most one signal.
  if (!visible()) return;
  hide();
  if (UiRoot* root = ui_root()) {
    root->remove_modal(this);
    // The dialog is already hidden here, so a focus still on one of its buttons counts as not
    // visible and is dropped.
    if (!root->restore_focus(source_)) {
      if (Control* f = root->focus_owner(); f && !f->is_visible_in_tree()) root->set_focus(nullptr);
    }
  }
  source_ = ControlRef();
  // Emitted last, so a handler may call popup again without its new source_ being cleared.
  if (was_confirmed) {
    confirmed.emit();
  } else {
    canceled.emit();
  }
}

bool Dialog::gui_input(const UiEvent& e) {
  if (e.is_press()) {
    if (dismiss_outside_ && !card_->global_rect().contains(e.position)) close(false);
    return true;
  }
  if (e.type == UiEvent::Type::KeyDown && (e.key == UiKey::Escape || e.key == UiKey::PadBack)) {
    close(false);
    return true;
  }
  return e.is_pointer();
}

void Dialog::layout_children() {
  const Vec2 m = card_->minimum_size();
  // At least the card's minimum, otherwise card_width_ less a 16 margin per side: with minimum
  // 300, card width 520 and screen 400, w is 368.
  const float w = std::min(std::max(m.x, card_width_), std::max(m.x, size().x - 32));
  card_->apply_rect(Rect2(Vec2(), Vec2(w, m.y)));  // settle wrapped text at this width
  const Vec2 m2 = card_->minimum_size();
  card_->apply_rect(Rect2((size().x - w) / 2, (size().y - m2.y) / 2, w, m2.y));
}

void Dialog::draw_control(Canvas& canvas) { ui_paint_rect(canvas, global_rect(), get_color("veil_color")); }

}  // namespace vg
