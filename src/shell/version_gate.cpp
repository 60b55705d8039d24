/*
 * Builds a modal card once, hidden, then changes its texts and buttons each time a status record
 * arrives. A status word drives the whole card: it picks the wording, the visible buttons and, for
 * some words, whether the card opens or closes. Button presses are passed on as signals, and the
 * owner decides what they do. Opening and closing share one remembered control, so that keyboard
 * focus can go back where it came from. Since a status can hide the button that holds focus, focus
 * is checked again after each change while the card shows.
 */
#include "shell/version_gate.h"

#include <cctype>
#include <utility>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "presentation/menu_theme.h"
#include "presentation/menu_ui_kit.h"

namespace vg {

namespace {

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for bytes above 0x7f.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Puts `a` in place of the first %s and `b` in place of the next one. The second search starts
// behind the inserted text, so a %s inside `a` is left alone. With one placeholder `b` goes
// unused; with none the pattern comes back unchanged. "v%s is out, you have v%s" with "1.3" and
// "1.2" gives "v1.3 is out, you have v1.2".
std::string fill(std::string pattern, const std::string& a, const std::string& b = "") {
  const auto first = pattern.find("%s");
  if (first == std::string::npos) return pattern;
  pattern.replace(first, 2, a);
  const auto second = pattern.find("%s", first + a.size());
  if (second != std::string::npos) pattern.replace(second, 2, b);
  return pattern;
}

bool live(const Control* c) { return c && c->is_visible_in_tree() && c->can_take_keyboard_focus(); }

}  // namespace

VersionGate::VersionGate(bool portrait) {
  set_name("VersionGateLayer");
  set_pause_mode(PauseMode::Always);

  auto* dim = add_named<ColorRect>("VersionGateDim", Color::from_rgba8(0x03, 0x15, 0x1d, 0xeb));
  dim->set_anchors_preset(AnchorPreset::FullRect);
  dim->set_pointer_filter(PointerFilter::Stop);

  auto* center = add_named<CenterBox>("VersionGateCenter");
  center->set_anchors_preset(AnchorPreset::FullRect);
  card = center->add_named<PanelBox>("VersionGateCard");
  card->set_style(MenuTheme::surface(MenuTheme::BLUE, MenuTheme::GOLD, 28, 24));
  card->set_custom_minimum_size(portrait ? Vec2(664, 720) : Vec2(610, 420));
  auto* column = card->add_named<VBox>("VersionGateColumn");
  column->set_separation(16);
  column->set_alignment(BoxAlign::Center);

  auto kicker_label = MenuUiKit::_section_label("LIVE VERSION CHECK");
  kicker_label->set_align(HAlign::Center);
  // add_child takes the label over and the local is moved from, so the pointer to keep is the one
  // it returns.
  kicker = static_cast<Label*>(column->add_child(std::move(kicker_label)));
  kicker->set_name("VersionGateKicker");
  title = column->add_named<Label>("VersionGateTitle", "");
  title->set_font_size(portrait ? 38 : 34);
  title->set_color(MenuTheme::CREAM);
  title->set_autowrap(true);
  title->set_align(HAlign::Center);
  message = column->add_named<Label>("VersionGateMessage", "");
  message->set_font_size(19);
  message->set_color(MenuTheme::CREAM);
  message->set_autowrap(true);
  message->set_align(HAlign::Center);
  message->set_custom_minimum_size(Vec2(portrait ? 540 : 550, 0));

  // An empty control that takes the column's spare height and so pushes the buttons towards the
  // lower edge.
  auto* spacer = column->add<Control>();
  spacer->set_v_size_flags(kSizeExpandFill);

  BoxContainer* buttons = nullptr;
  if (portrait) {
    buttons = column->add_named<VBox>("VersionGateButtons");
  } else {
    buttons = column->add_named<HBox>("VersionGateButtons");
  }
  buttons->set_separation(12);
  buttons->set_alignment(BoxAlign::Center);
  auto add_button = [&](const char* name, const char* caption, bool primary) {
    auto* b = static_cast<Button*>(buttons->add_child(MenuUiKit::_make_menu_button(caption, primary)));
    b->set_name(name);
    if (portrait) b->set_custom_minimum_size(Vec2(540, 64));
    return b;
  };
  update_button = add_button("VersionUpdateButton", "UPDATE GAME", true);
  retry_button = add_button("VersionRetryButton", "RETRY", false);
  continue_button = add_button("VersionContinueButton", "PLAY SOLO", false);
  // These lambdas hold a bare `this`, so they must not run after the gate is gone; connections_
  // keeps their handles. They just pass the press on: hiding the gate or opening the link is up to
  // the listener.
  connections_ += update_button->pressed.connect([this] { update_pressed.emit(); });
  connections_ += retry_button->pressed.connect([this] { retry_pressed.emit(); });
  connections_ += continue_button->pressed.connect([this] { continue_pressed.emit(); });
  hide();
}

bool VersionGate::safe_update_link(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size() || url.size() > 2048) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;  // control characters and blanks
  }
  // A host must follow the scheme.
  const std::string_view rest = url.substr(scheme.size());
  return !rest.empty() && rest.front() != '/' && rest.front() != '@' && rest.front() != ':';
}

void VersionGate::apply_status(const Record& status, const std::string& client_version, bool safe) {
  const Word word = word_of(status);
  const std::string client = string_or(status, "client_version", client_version);
  const std::string latest = string_or(status, "latest_version", "");
  update_link_ = string_or(status, "update_url", "");
  const bool update_word = word == Word::UpdateAvailable || word == Word::UpdateRequired;

  update_button->set_visible(!update_link_.empty() && update_word);
  retry_button->set_visible(word == Word::Offline || word == Word::UpdateRequired);
  continue_button->set_visible(word != Word::Current && word != Word::Compatible);

  // Taken before any branch opens or hides the gate, so that an already open gate gets new texts
  // without being opened a second time.
  const bool was_open = visible();
  std::string label = upper(string_or(status, "update_label", ""));
  if (label.empty()) label = "UPDATE GAME";
  if (word == Word::Checking) {
    title->set_text("CHECKING LIVE VERSION");
    message->set_text(fill("Vornglade v%s is checking compatibility with the live service.", client));
    continue_button->set_text("BACK TO CAMP");
  } else if (word == Word::Current || word == Word::Compatible) {
    if (was_open) hide_and_return_focus();
  } else if (word == Word::UpdateAvailable) {
    title->set_text("UPDATE AVAILABLE");
    message->set_text(fill("Vornglade v%s is available. Your v%s client remains compatible, so you can update now or "
                           "continue playing.",
                           latest, client));
    update_button->set_text(label);
    continue_button->set_text("CONTINUE");
    // When `safe` turns false while the gate is open, the next update status closes it again.
    if (safe) {
      if (!was_open) open(nullptr);
    } else if (was_open) {
      hide_and_return_focus();
    }
  } else if (word == Word::UpdateRequired) {
    title->set_text("UPDATE REQUIRED FOR ONLINE");
    message->set_text(fill("This v%s client is no longer compatible with the live service. Update to v%s to use "
                           "co-op, trading and the Auction House. Solo expeditions remain available.",
                           client, latest));
    update_button->set_text(label);
    continue_button->set_text("PLAY SOLO");
    if (safe) {
      if (!was_open) open(nullptr);
    } else if (was_open) {
      hide_and_return_focus();
    }
  } else {
    // Like the checking branch, this one sets texts but neither opens nor closes the gate; they
    // show if it is open already or is opened later.
    title->set_text("PLAYING OFFLINE");
    message->set_text(
        "The live service could not be reached. Solo expeditions and local progress still work; co-op, trading and "
        "the Auction House will reconnect after a successful retry.");
    continue_button->set_text("PLAY SOLO");
  }
  // The visibility changes above may have hidden the focused button. For example, pressing Retry
  // while offline can lead to the checking state, which hides Retry; focus then has to move to a
  // button that still shows.
  if (visible()) keep_focus_live();
}

void VersionGate::open(Control* return_focus) {
  // A null argument keeps the control remembered earlier.
  if (return_focus) return_focus_ = ControlRef(return_focus);
  show();
  MenuTheme::trap_focus(this);
  keep_focus_live();
}

void VersionGate::close() {
  if (!visible()) return;
  hide_and_return_focus();
}

// Reads the focus owner before hiding, since afterwards it may no longer tell whether focus was
// inside the gate. The remembered control is cleared before use, so a later close can't return to
// a stale one. Focus then goes to the first that applies: the remembered control, whatever outside
// control already has it, a live fallback, or nothing.
void VersionGate::hide_and_return_focus() {
  UiRoot* ui = ui_root();
  Control* focused = ui ? ui->focus_owner() : nullptr;
  const bool inside = focused && (focused == this || is_ancestor_of(focused));
  hide();
  const ControlRef back = return_focus_;
  return_focus_ = ControlRef();
  if (!ui) return;
  if (ui->restore_focus(back)) return;
  if (!inside && focused) return;  // focus was elsewhere and stays there
  Control* fallback = fallback_focus ? fallback_focus() : nullptr;
  ui->set_focus(live(fallback) ? fallback : nullptr);
}

// Leaves focus alone when it sits on a live control in the gate. Otherwise it links the current
// candidates into a ring and focuses the first; with no candidates, focus stays as it is.
void VersionGate::keep_focus_live() {
  UiRoot* ui = ui_root();
  if (!ui) return;
  Control* focused = ui->focus_owner();
  const bool inside = focused && is_ancestor_of(focused);
  if (inside && live(focused)) return;
  const auto ring = UiRoot::focus_candidates(this);
  if (!ring.empty()) {
    UiRoot::link_focus_ring(ring);
    ui->set_focus(ring.front());
  }
}

}  // namespace vg
