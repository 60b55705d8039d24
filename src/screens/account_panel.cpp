/*
 * Builds the account section of the settings and turns its presses into calls on the online client
 * and the profile store. _build makes the whole panel anew from the client's present state and
 * picks the signed-in or the signed-out view; a change of sign-in state runs it again. Submits
 * check their fields first, copy the password out, empty the entries and then call the client,
 * whose answer arrives through signals connected in the constructor. Login has an extra step: a
 * guest profile with progress raises a warning and has to be archived before the client is called.
 * Replaced controls are parked in a list and freed in process, so handlers may rebuild the panel
 * they belong to.
 */
#include "screens/account_panel.h"

#include <algorithm>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/utf8.h"
#include "presentation/menu_theme.h"
#include "presentation/menu_ui_kit.h"

namespace vg {

namespace {

constexpr Color CREAM = Color::from_rgba8(0xff, 0xf8, 0xe7);
constexpr Color MUTED = Color::from_rgba8(0xbf, 0xd3, 0xdf);
constexpr Color GOLD = Color::from_rgba8(0xff, 0xce, 0x63);
constexpr Color WARNING_FILL = Color::from_rgba8(0x3a, 0x22, 0x3a);
constexpr Color WARNING_EDGE = Color::from_rgba8(0xff, 0x78, 0x95);
constexpr Color CARD_FILL = Color::from_rgba8(0x10, 0x30, 0x4a);

constexpr const char* HELP_TITLE = "Accounts & progress";
constexpr const char* HELP_TEXT =
    "Sign in to restore an existing account's heroes, gear, gold and friends. Create an account to save this guest "
    "profile across devices.\n\n"
    "New usernames start with a letter and use 3\u201320 letters, numbers or _. New passwords need 10\u2013128 "
    "characters.\n\n"
    "Progress saves locally, then syncs when online. Guest play works offline. Passwords are never saved on this "
    "device.";

// Strips blanks at both ends and leaves inner ones: " a b " has first 1 and last 3, so three
// characters from index 1 give "a b".
std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks has no first character to keep; without this return, substr would
  // be asked to start at npos and throw.
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Plain ASCII ranges, independent of locale: a byte of a multi-byte UTF-8 character is neither
// letter nor digit here, so accented names fail the username check.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The client's signals are linked before the first build and stay linked across rebuilds in
// online_links_, whereas links to the panel's own controls sit in view_links_ and are renewed by
// each _build.
VornAccountSettings::VornAccountSettings(Deps deps) : deps_(std::move(deps)) {
  set_name("VornAccountSettings");
  set_separation(deps_.portrait ? 16 : 10);
  set_pause_mode(PauseMode::Always);
  if (OnlineClient* online = deps_.online) {
    // Both arguments are ignored because _build asks the client itself whether it is signed in.
    // The rebuild also makes a new, empty status line, so a message shown before it is gone
    // afterwards.
    online_links_ += online->auth_state_changed.connect([this](bool, Record) { _build(); });
    // A failed result leaves the view standing, with the reason in the status line and the
    // password entries empty; the username stays for another try.
    online_links_ += online->auth_action_completed.connect([this](std::string, std::string message, bool success) {
      _set_status(message, !success);
      _clear_passwords();
    });
    // A state record without a "busy" field counts as idle, so the buttons are enabled.
    online_links_ += online->request_state_changed.connect(
        [this](Record state) { _update_busy_state(bool_or(state, "busy", false)); });
  }
  _build();
}

VornAccountSettings::~VornAccountSettings() {
  // The dialog may live in another control; it goes with the panel.
  if (_help_dialog && _help_dialog->parent()) {
    // The root is asked for while the dialog is still attached, and its modal entry goes first;
    // the node returned by remove_child is not kept, so the dialog is destroyed on the next line.
    if (UiRoot* root = _help_dialog->ui_root()) root->remove_modal(_help_dialog);
    _help_dialog->parent()->remove_child(_help_dialog);
  }
}

// Frees what retire parked, at a point outside the button and entry signals that caused the
// rebuild.
void VornAccountSettings::process(double) {
  retired_.clear();
  // Settings closed under an open dialog: the dialog goes too, and with it its hold on the input.
  if (_help_dialog && _help_dialog->visible() && !is_visible_in_tree()) {
    _help_dialog->hide();
    if (UiRoot* root = _help_dialog->ui_root()) root->remove_modal(_help_dialog);
  }
}

// Detaches a control and keeps ownership of it until the next process call. Destroying it at once
// would pull a button away while its own pressed signal is still running. A null or parentless
// child is ignored.
void VornAccountSettings::retire(Node* child) {
  if (!child || !child->parent()) return;
  if (auto owned = child->parent()->remove_child(child)) retired_.push_back(std::move(owned));
}

// Outside a tree there is no frame count and this gives 0; the initial -2 of _help_dismissed_frame
// keeps even frame 0 from looking like a recent dismissal.
std::int64_t VornAccountSettings::frame_number() const {
  return tree() ? static_cast<std::int64_t>(tree()->frame_count()) : 0;
}

// A null entry reads as empty text, so the checks can run whichever view is built and then fail on
// the empty value.
std::string VornAccountSettings::entry_text(const TextEntry* entry) const { return entry ? entry->text() : ""; }

// The caller receives ownership and passes it to add_child, then keeps the raw pointer that
// add_child returns. That pointer is good until the next _build, which resets it.
std::unique_ptr<TextEntry> VornAccountSettings::make_entry(const std::string& placeholder, std::size_t limit,
                                                           bool secret, const std::string& name) {
  auto entry = std::make_unique<TextEntry>();
  entry->set_name(name);
  entry->set_placeholder(placeholder);
  entry->set_max_length(limit);
  // Secret entries draw "•" per character and never hand their text to the clipboard.
  entry->set_secret(secret);
  entry->set_secret_char("\xE2\x80\xA2");
  entry->set_font_size(15);
  entry->set_custom_minimum_size(Vec2(0, deps_.portrait ? 60 : 40));
  entry->set_h_size_flags(kSizeExpandFill);
  entry->set_focus_mode(FocusMode::All);
  return entry;
}

std::unique_ptr<Button> VornAccountSettings::make_button(const std::string& caption, bool accent,
                                                         const std::string& name) {
  auto button = MenuUiKit::_make_menu_button(caption, accent);
  button->set_name(name);
  button->set_font_size(15);
  button->set_custom_minimum_size(Vec2(0, deps_.portrait ? 64 : 44));
  button->set_h_size_flags(kSizeExpandFill);
  return button;
}

std::unique_ptr<Label> VornAccountSettings::make_text(const std::string& text, int size, Color color,
                                                      const std::string& name) {
  auto label = std::make_unique<Label>(text);
  label->set_name(name);
  // Portrait text is enlarged once by the game's phone readability pass.
  label->set_font_size(size);
  label->set_color(color);
  label->set_autowrap(true);
  return label;
}

// May be called at any time, also from a handler of a control it replaces. Order matters: old
// controls are retired, their links and pointers dropped, the new view built, and last the busy
// state applied, since fresh buttons know nothing of a request already running.
void VornAccountSettings::_build() {
  // 1. A clean slate.
  while (child_count() > 0) retire(child(0));
  view_links_.clear();
  // Emptied along with the pointers below, because _update_busy_state walks this list and the old
  // buttons are freed on the next frame.
  action_buttons.clear();
  body = nullptr;
  username_edit = password_edit = confirmation_edit = nullptr;
  current_password_edit = new_password_edit = new_password_confirmation_edit = nullptr;
  login_warning = nullptr;
  status_label = nullptr;
  sign_in_button = create_button = keep_guest_button = archive_login_button = nullptr;
  security_toggle = change_password_button = sign_out_button = nullptr;
  security_form = nullptr;
  // A rebuilt form starts with its confirmation entry hidden, and this flag has to agree with
  // that.
  _registration_mode = false;

  // 2. The heading row.
  auto* heading = add_named<HBox>("AccountHeading");
  heading->set_separation(10);
  auto* title = static_cast<Label*>(heading->add_child(make_text("Your Vorn account", 19, GOLD, "AccountHeadingTitle")));
  title->set_h_size_flags(kSizeExpandFill);
  auto help = MenuUiKit::_make_menu_button("?");
  help->set_name("AccountHelpButton");
  help->set_font_size(17);
  help->set_custom_minimum_size(deps_.portrait ? Vec2(64, 60) : Vec2(44, 40));
  help->set_tooltip_text("About accounts and progress");
  help_button = static_cast<Button*>(heading->add_child(std::move(help)));
  // The heading stands outside body, so the help button stays visible while the login warning
  // hides the form.
  view_links_ += help_button->pressed.connect([this] { _show_help(); });

  // 3. The view.
  body = add_named<VBox>("AccountBody");
  body->set_separation(deps_.portrait ? 14 : 9);
  // Without a client the panel shows the signed-out view; its submits then stop in
  // _valid_common_fields with the service message.
  const bool signed_in = deps_.online && deps_.online->is_signed_in();
  signed_in ? build_signed_in(*body) : build_signed_out(*body);

  // 4. The status line.
  status_label = static_cast<Label*>(add_child(make_text("", 15, CONFIRM_COLOR, "AccountStatus")));

  // 5. The busy state as it is now.
  _update_busy_state(deps_.online && bool_or(deps_.online->request_state(), "busy", false));
}

// Creates every part of the signed-out view at once, including the confirmation entry and the
// login warning, which start hidden. Later steps just switch visibility, so text already typed
// survives them.
void VornAccountSettings::build_signed_out(VBox& view) {
  view.add_child(make_text("Bring your adventures with you", 18, CREAM, "AccountFormTitle"));
  view.add_child(make_text("Sign in to restore your progress, or save this guest profile with a new account.", 15,
                           MUTED, "AccountFormText"));
  username_edit = static_cast<TextEntry*>(view.add_child(make_entry("Username", USERNAME_LIMIT, false, "AccountUsername")));
  username_edit->set_tooltip_text("3\u201320 letters, numbers or _. Start with a letter.");
  password_edit = static_cast<TextEntry*>(view.add_child(make_entry("Password", PASSWORD_LIMIT, true, "AccountPassword")));
  password_edit->set_tooltip_text("New accounts need a password of 10\u2013128 characters.");
  // Enter in the password entry follows the mode: it moves on to the confirmation once creation is
  // armed, and tries to log in before that.
  view_links_ += password_edit->text_submitted.connect([this](std::string) {
    if (_registration_mode) {
      if (confirmation_edit && ui_root()) ui_root()->set_focus(confirmation_edit);
    } else {
      _login();
    }
  });
  confirmation_edit = static_cast<TextEntry*>(
      view.add_child(make_entry("Confirm password \u2022 used when creating", PASSWORD_LIMIT, true, "AccountConfirmation")));
  confirmation_edit->hide();
  view_links_ += confirmation_edit->text_submitted.connect([this](std::string) { _register(); });

  sign_in_button = static_cast<Button*>(view.add_child(make_button("SIGN IN \u2022 EXISTING ACCOUNT", true, "AccountSignIn")));
  sign_in_button->set_tooltip_text("Load an existing Vornglade account on this device");
  view_links_ += sign_in_button->pressed.connect([this] { _login(); });
  create_button = static_cast<Button*>(view.add_child(make_button(CREATE_CAPTION, false, "AccountCreate")));
  create_button->set_tooltip_text("Create a new account from this guest profile");
  view_links_ += create_button->pressed.connect([this] { _press_create(); });
  // These are the buttons _update_busy_state disables while a request runs.
  action_buttons = {sign_in_button, create_button};

  // The warning is a direct child of body, which show_warning relies on: it looks through body's
  // children to swap this panel with the rest of the form.
  login_warning = view.add_named<PanelBox>("ExistingAccountWarning");
  login_warning->set_style(MenuUiKit::_panel_style(WARNING_FILL, WARNING_EDGE, 14, 2, deps_.portrait ? 18 : 12));
  auto* column = login_warning->add_named<VBox>("ExistingAccountWarningColumn");
  column->set_separation(deps_.portrait ? 14 : 9);
  column->add_child(make_text("LEAVE THIS GUEST PROFILE?", 17, GOLD, "AccountWarningTitle"));
  column->add_child(make_text("The existing account will replace the guest progress currently shown on this device. "
                              "A local archive of the guest profile will be created before login.",
                              15, CREAM, "AccountWarningText"));
  keep_guest_button = static_cast<Button*>(column->add_child(make_button("KEEP GUEST", false, "AccountKeepGuest")));
  view_links_ += keep_guest_button->pressed.connect([this] { _cancel_login(); });
  archive_login_button =
      static_cast<Button*>(column->add_child(make_button("ARCHIVE & LOG IN", true, "AccountArchiveLogin")));
  view_links_ += archive_login_button->pressed.connect([this] { _confirm_login(); });
  login_warning->hide();
}

// Reached from _build when the client reports a signed-in account. Password entries of the
// signed-out form are null in this view, and those made here are null in the other.
void VornAccountSettings::build_signed_in(VBox& view) {
  const Record account = deps_.online ? deps_.online->account_metadata() : Record::object();
  std::string username = string_or(account, "username", "");
  // Account data without a username still gets a handle, "@wanderer".
  if (username.empty()) username = "wanderer";
  view.add_child(make_text("@" + username, 20, CREAM, "AccountHandle"));
  view.add_child(make_text("ACCOUNT LINKED", 15, CONFIRM_COLOR, "AccountLinked"));
  const std::string device = deps_.profile ? deps_.profile->short_device_id() : std::string();
  view.add_child(make_text("Device " + device, 15, MUTED, "AccountDevice"));
  auto* sync = static_cast<Label*>(view.add_child(make_text("AUTOMATIC SYNC", 15, GOLD, "AccountAutomaticSync")));
  sync->set_tooltip_text("Changes are saved locally first and uploaded when the live service is available.");

  security_toggle = static_cast<Button*>(view.add_child(make_button(SECURITY_SHUT, false, "AccountSecurityToggle")));
  security_toggle->set_tooltip_text("Open the password change form");
  view_links_ += security_toggle->pressed.connect([this] { _toggle_security(); });

  auto* form = view.add_named<VBox>("AccountSecurityForm");
  form->set_separation(deps_.portrait ? 12 : 8);
  // Kept as a pointer of its own because _toggle_security shows and hides the whole form through
  // it.
  security_form = form;
  current_password_edit = static_cast<TextEntry*>(
      form->add_child(make_entry("Current password", PASSWORD_LIMIT, true, "AccountCurrentPassword")));
  new_password_edit =
      static_cast<TextEntry*>(form->add_child(make_entry("New password", PASSWORD_LIMIT, true, "AccountNewPassword")));
  new_password_edit->set_tooltip_text("Use 10\u2013128 characters.");
  new_password_confirmation_edit = static_cast<TextEntry*>(
      form->add_child(make_entry("Confirm new password", PASSWORD_LIMIT, true, "AccountNewPasswordConfirmation")));
  view_links_ += new_password_confirmation_edit->text_submitted.connect([this](std::string) { _change_password(); });
  change_password_button =
      static_cast<Button*>(form->add_child(make_button("CHANGE PASSWORD", true, "AccountChangePassword")));
  view_links_ += change_password_button->pressed.connect([this] { _change_password(); });
  form->hide();

  sign_out_button = static_cast<Button*>(view.add_child(make_button("SIGN OUT ON THIS DEVICE", false, "AccountSignOut")));
  sign_out_button->set_tooltip_text("Sign out here. You can restore this account by signing in again.");
  // Nothing in the view changes here; the signed-out form appears when the client reports the new
  // sign-in state and _build runs.
  view_links_ += sign_out_button->pressed.connect([this] {
    if (deps_.online) deps_.online->logout_account();
  });
  action_buttons = {change_password_button, sign_out_button};
}

// Does nothing when the entry is hidden behind the login warning or absent in the signed-in view,
// so focus does not land on an invisible control.
void VornAccountSettings::focus_username() {
  if (username_edit && username_edit->is_visible_in_tree() && ui_root()) ui_root()->set_focus(username_edit);
}

// Handles both orders in which a back press can arrive. If the dialog is still open, it is closed
// here; if its own cancel came first, the recorded frame tells that the press has been used.
bool VornAccountSettings::dismiss_help() {
  if (_help_dialog && _help_dialog->visible()) {
    _help_dialog->hide();
    if (UiRoot* root = _help_dialog->ui_root()) root->remove_modal(_help_dialog);
    _help_dismissed_frame = frame_number();
    return true;
  }
  // With a dismissal in frame 100 this is true in frames 100 and 101 and false from 102 on.
  return frame_number() <= _help_dismissed_frame + 1;
}

// Expects a name already trimmed. The size test comes first, so name[0] is not read from an empty
// string. "ab1" and "a_b" pass; "ab" is too short and "1ab" starts with a digit. Size counts
// bytes, which equals characters for any name that passes.
bool VornAccountSettings::valid_username(const std::string& name) {
  if (name.size() < 3 || name.size() > 20 || !is_letter(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) { return is_letter(c) || is_digit(c) || c == '_'; });
}

// The checks shared by login and registration, in the order username, password length, service.
// The minimum also selects the wording: login passes 1 and asks for a password, registration
// passes 10 and states the range. An existing account's shorter password is thus not refused here.
std::string VornAccountSettings::_valid_common_fields(std::size_t minimum_password) const {
  if (!valid_username(trim(entry_text(username_edit))))
    return "Username must be 3\u201320 characters and begin with a letter.";
  // The password is measured and used untrimmed, so blanks at its ends count as part of it.
  const std::size_t length = utf8_length(entry_text(password_edit));
  if (length < minimum_password || length > PASSWORD_LIMIT)
    return minimum_password <= 1 ? "Enter your password." : "Password must be 10\u2013128 characters.";
  if (!deps_.online || !deps_.online->can_use_online())
    return "The live service is unavailable. Guest progress is still safe locally.";
  return "";
}

// Creation takes two presses, told apart by whether the confirmation entry is visible. The first
// shows it and sets the registration mode; the second registers.
void VornAccountSettings::_press_create() {
  if (!confirmation_edit) return;
  if (!confirmation_edit->visible()) {
    // The first press only arms the creation.
    _registration_mode = true;
    confirmation_edit->show();
    if (create_button) create_button->set_text(CREATE_NOW_CAPTION);
    _set_status("Confirm the password, then tap CREATE ACCOUNT NOW.", false);
    if (ui_root()) ui_root()->set_focus(confirmation_edit);
    return;
  }
  _register();
}

// Reached from the second press of the create button and from Enter in the confirmation entry. A
// failed check returns before the entries are cleared, so the user can correct what was typed.
void VornAccountSettings::_register() {
  if (const std::string failure = _valid_common_fields(NEW_PASSWORD_MIN); !failure.empty()) {
    _set_status(failure, true);
    return;
  }
  // Copied out before _clear_passwords, which would otherwise leave nothing to send.
  const std::string password = entry_text(password_edit);
  if (password != entry_text(confirmation_edit)) {
    _set_status("Passwords do not match.", true);
    return;
  }
  const std::string username = entry_text(username_edit);
  _clear_passwords();
  if (deps_.online) deps_.online->register_account(username, password);
  // Cleared again after the call, so the entries end up empty whatever ran during it.
  _clear_passwords();
}

// Checks the fields, then either raises the warning or goes straight on. With guest progress the
// client is not called from here; the archive button has to lead to _confirm_login.
void VornAccountSettings::_login() {
  if (const std::string failure = _valid_common_fields(1); !failure.empty()) {
    _set_status(failure, true);
    return;
  }
  if (deps_.profile && deps_.profile->has_meaningful_guest_progress()) {
    show_warning(true);
    _set_status("Confirm that you want to leave the current guest profile.", false);
    return;
  }
  _confirm_login();
}

// Swaps the warning with all other direct children of body. The heading and the status line are
// outside body and stay, so the prompt set after this call can be read.
void VornAccountSettings::show_warning(bool shown) {
  if (!body || !login_warning) return;
  for (std::size_t i = 0; i < body->child_count(); ++i) {
    auto* part = dynamic_cast<Control*>(body->child(i));
    if (!part) continue;
    if (part == login_warning) {
      part->set_visible(shown);
    } else if (part == confirmation_edit) {
      // The confirmation entry must not simply return with the others: if creation was not armed
      // it stays hidden, otherwise the next press of the create button would count as the second
      // one.
      part->set_visible(!shown && _registration_mode);
    } else {
      part->set_visible(!shown);
    }
  }
  if (shown && keep_guest_button && ui_root()) ui_root()->set_focus(archive_login_button);
}

// The typed username and password are left in place, so login can be tried again without retyping.
void VornAccountSettings::_cancel_login() {
  show_warning(false);
  if (sign_in_button && ui_root()) ui_root()->set_focus(sign_in_button);
  _set_status("Login cancelled. Guest progress remains active.", false);
}

// Serves both the direct path and the warning's archive button, which is why it asks about guest
// progress again instead of relying on the caller.
void VornAccountSettings::_confirm_login() {
  const std::string username = trim(entry_text(username_edit));
  const std::string password = entry_text(password_edit);
  if (deps_.profile && deps_.profile->has_meaningful_guest_progress()) {
    // The archive must succeed before the login call, since the account replaces the guest
    // progress on this device. On failure the warning and the typed password remain, so the same
    // button can retry.
    if (!deps_.profile->archive_guest_profile_for_account_switch(username)) {
      _set_status("Guest progress could not be archived. Login was cancelled.", true);
      return;
    }
  }
  show_warning(false);
  _clear_passwords();
  if (deps_.online) deps_.online->login_account(username, password);
  _clear_passwords();
}

// Opening moves the focus to the first entry; closing empties the password entries, so nothing
// typed waits in a hidden form.
void VornAccountSettings::_toggle_security() {
  if (!security_form || !security_toggle) return;
  const bool open = !security_form->visible();
  security_form->set_visible(open);
  security_toggle->set_text(open ? SECURITY_OPEN : SECURITY_SHUT);
  if (open) {
    if (current_password_edit && ui_root()) ui_root()->set_focus(current_password_edit);
  } else {
    _clear_passwords();
  }
}

// Both the button and Enter in the last entry lead here. The first failed check sets the status
// and leaves the entries alone; whether the current password is right is for the client to answer.
void VornAccountSettings::_change_password() {
  const std::string current = entry_text(current_password_edit);
  const std::string next = entry_text(new_password_edit);
  if (current.empty()) {
    _set_status("Enter your current password.", true);
    return;
  }
  // The length comes from utf8_length, not from the byte size, so it fits the limits named in
  // characters.
  const std::size_t length = utf8_length(next);
  if (length < NEW_PASSWORD_MIN || length > PASSWORD_LIMIT) {
    _set_status("The new password must be 10\u2013128 characters.", true);
    return;
  }
  if (next != entry_text(new_password_confirmation_edit)) {
    _set_status("New passwords do not match.", true);
    return;
  }
  _clear_passwords();
  if (deps_.online) deps_.online->change_account_password(current, next);
  _clear_passwords();
}

// Covers the entries of both views; those of the view not built are null and skipped. The text is
// set without a signal, so clearing does not look like typing to a listener.
void VornAccountSettings::_clear_passwords() {
  for (TextEntry* entry :
       {password_edit, confirmation_edit, current_password_edit, new_password_edit, new_password_confirmation_edit})
    if (entry) entry->set_text_no_signal("");
}

// Runs on each request state change and at the end of every _build.
void VornAccountSettings::_update_busy_state(bool busy) {
  for (Button* button : action_buttons)
    if (button) button->set_disabled(busy);
}

// The tooltip carries the same message as the label. An empty message clears both.
void VornAccountSettings::_set_status(const std::string& message, bool error) {
  if (!status_label) return;
  status_label->set_text(message);
  status_label->set_tooltip_text(message);
  status_label->set_color(error ? ERROR_COLOR : CONFIRM_COLOR);
}

// Builds a new dialog on each call, so its size follows the present window and its host the latest
// set_dialog_host.
void VornAccountSettings::_show_help() {
  Control* host = deps_.dialog_host ? deps_.dialog_host : this;
  if (_help_dialog) {
    if (UiRoot* root = _help_dialog->ui_root()) root->remove_modal(_help_dialog);
    // Parked like a replaced control, not destroyed on the spot; the pointer is cleared so that
    // nothing reaches the old dialog through it.
    if (_help_dialog->parent()) retire(_help_dialog);
    _help_dialog = nullptr;
  }
  auto dialog = std::make_unique<Dialog>("Got it");
  dialog->set_name("AccountHelpDialog");
  dialog->set_pause_mode(PauseMode::Always);
  // Without a UI root a 1280 by 720 window is assumed.
  const Vec2 window = ui_root() ? ui_root()->viewport_size() : Vec2(1280, 720);
  // The card is at most 520 wide and at most nine tenths of the window: 1280 gives 520, a window
  // 400 wide gives 360. The height below works the same way with 350.
  dialog->set_card_width(std::min(520.0f, window.x * 0.9f));
  dialog->card()->set_custom_minimum_size(Vec2(0, std::min(350.0f, window.y * 0.9f)));
  dialog->set_dismiss_on_outside(false);
  MenuTheme::button(*dialog->ok_button(), true);
  dialog->ok_button()->set_font_size(18);
  dialog->body_label()->set_font_size(17);
  _help_dialog = static_cast<Dialog*>(host->add_child(std::move(dialog)));
  // Records a cancel made by the dialog itself, for dismiss_help to compare with. The link is not
  // in view_links_, so a rebuild of the view leaves it in force.
  _help_dialog->canceled.connect_forever([this] { _help_dismissed_frame = frame_number(); });
  _help_dialog->popup(HELP_TITLE, HELP_TEXT, help_button);
}

}  // namespace vg
