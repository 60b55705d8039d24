#pragma once
// The account section of the Settings screen: sign in to an existing account
// (archiving a guest profile with progress first), turn the guest profile into
// a new account, change the password of a signed-in account and sign out.
// It sends nothing itself: it calls the online client and the profile store
// and shows what they answer.
//
// A password lives only in its entry until it is submitted; it is handed once
// to the online client and every password entry is emptied after each submit,
// each account result and each rebuild.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/signal.h"
#include "platform/ui/box_container.h"

namespace vg {

class Button;
class Dialog;
class Label;
class OnlineClient;
class PanelBox;
class ProfileStore;
class TextEntry;

class VornAccountSettings : public VBox {
 public:
  static constexpr Color ERROR_COLOR = Color::from_rgba8(0xff, 0x78, 0x95);
  static constexpr Color CONFIRM_COLOR = Color::from_rgba8(0x8f, 0xe1, 0xcf);
  static constexpr std::size_t USERNAME_LIMIT = 20;
  static constexpr std::size_t PASSWORD_LIMIT = 128;
  static constexpr std::size_t NEW_PASSWORD_MIN = 10;
  static constexpr const char* CREATE_CAPTION = "CREATE NEW ACCOUNT";
  static constexpr const char* CREATE_NOW_CAPTION = "CREATE ACCOUNT NOW";
  static constexpr const char* SECURITY_SHUT = "Password & security  +";
  static constexpr const char* SECURITY_OPEN = "Password & security  \u2212";

  struct Deps {
    OnlineClient* online = nullptr;
    ProfileStore* profile = nullptr;
    bool portrait = false;
    // Where the help dialog goes (a full-window control above the panel);
    // the panel itself when none.
    Control* dialog_host = nullptr;
  };

  explicit VornAccountSettings(Deps deps);
  ~VornAccountSettings() override;

  void refresh() { _build(); }
  void set_dialog_host(Control* host) { deps_.dialog_host = host; }
  void focus_username();
  // The back action's chance: true when it closed the help dialog, or one was
  // closed by its own cancel in this frame or the previous one.
  bool dismiss_help();

  // The view's parts (empty while their view is not built).
  VBox* body = nullptr;
  TextEntry* username_edit = nullptr;
  TextEntry* password_edit = nullptr;
  TextEntry* confirmation_edit = nullptr;
  TextEntry* current_password_edit = nullptr;
  TextEntry* new_password_edit = nullptr;
  TextEntry* new_password_confirmation_edit = nullptr;
  Label* status_label = nullptr;
  PanelBox* login_warning = nullptr;
  std::vector<Button*> action_buttons;
  bool _registration_mode = false;
  Dialog* _help_dialog = nullptr;
  std::int64_t _help_dismissed_frame = -2;

  Button* help_button = nullptr;
  Button* sign_in_button = nullptr;
  Button* create_button = nullptr;
  Button* keep_guest_button = nullptr;
  Button* archive_login_button = nullptr;
  Button* security_toggle = nullptr;
  Control* security_form = nullptr;
  Button* change_password_button = nullptr;
  Button* sign_out_button = nullptr;

  void _build();
  void _login();
  void _register();
  void _cancel_login();
  void _confirm_login();
  void _change_password();
  void _toggle_security();
  void _press_create();
  void _update_busy_state(bool busy);
  void _set_status(const std::string& message, bool error);
  void _show_help();
  void _clear_passwords();
  // The first failed check's message, or "" when the fields pass.
  std::string _valid_common_fields(std::size_t minimum_password) const;
  static bool valid_username(const std::string& trimmed);

  void process(double delta) override;

 private:
  std::unique_ptr<TextEntry> make_entry(const std::string& placeholder, std::size_t limit, bool secret,
                                        const std::string& name);
  std::unique_ptr<Button> make_button(const std::string& caption, bool accent, const std::string& name);
  std::unique_ptr<Label> make_text(const std::string& text, int size, Color color, const std::string& name);
  void build_signed_out(VBox& view);
  void build_signed_in(VBox& view);
  void show_warning(bool shown);
  std::string entry_text(const TextEntry* entry) const;
  std::int64_t frame_number() const;
  void retire(Node* child);

  Deps deps_;
  ConnectionSet online_links_;
  ConnectionSet view_links_;
  // Controls of earlier builds, freed on the next frame (a rebuild may come
  // from inside one of their own signals).
  std::vector<std::unique_ptr<Node>> retired_;
};

}  // namespace vg
