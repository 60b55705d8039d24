#pragma once
// The Friends screen: the player's online profile (adding friends, inviting
// to the persistent party), the friend list (online state, party and trade
// invitations, removal), an inbox of friend requests and live-trade
// invitations, and one status line. Friends, requests and trades live on the
// service; the screen asks the online client for them when it opens and every
// 5 seconds while it shows, one request at a time (the trades after the
// friends). It never talks to the service itself.
//
// Party invitations and opening a live trade belong to the party and trade
// features: the screen hands them to its delegate.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/control.h"

namespace vg {

class Button;
class Dialog;
class Label;
class OnlineClient;
class TextEntry;
class VBox;

// What the Friends screen hands on to the features around it.
class SocialHubDelegate {
 public:
  virtual ~SocialHubDelegate() = default;
  // A friend's trade invitation; the default sends it through the online client.
  virtual void invite_to_trade(OnlineClient& online, const std::string& account_id_or_username);
  // OPEN on an active trade or one this player sent: the live trade overlay.
  virtual void open_trade(const Record& /*trade*/) {}
  // The screen closed or the identity changed: the live trade overlay goes.
  virtual void close_trade() {}
};

class VornSocialHub : public Control {
 public:
  static constexpr double REFRESH_SECONDS = 5.0;
  static constexpr std::size_t USERNAME_LIMIT = 20;
  static constexpr Color CORAL = Color::from_rgba8(0xff, 0x78, 0x95);
  static constexpr Color MINT = Color::from_rgba8(0x8f, 0xe1, 0xcf);
  static constexpr Color GOLD = Color::from_rgba8(0xff, 0xce, 0x63);
  static constexpr Color MUTED = Color::from_rgba8(0x9d, 0xb2, 0xc2);
  static constexpr Color CREAM = Color::from_rgba8(0xff, 0xf8, 0xe7);
  static constexpr const char* OFFLINE_TEXT =
      "Friends are temporarily offline. Your local game and inventory remain available.";

  struct Deps {
    OnlineClient* online = nullptr;
    bool portrait = false;
    // Where help dialogs go (the screen's layer, above its bars); the screen when none.
    Control* dialog_host = nullptr;
    // The layer whose visibility is the screen's (the screen itself when none).
    Control* layer = nullptr;
    // Runs a call at the end of the frame; at once when not given.
    std::function<void(std::function<void()>)> defer;
    SocialHubDelegate* delegate = nullptr;
  };

  explicit VornSocialHub(Deps deps);
  ~VornSocialHub() override;

  void open();
  void close();
  void show_party_feedback(const std::string& message, bool success);
  bool dismiss_help();
  bool shown() const;
  void set_delegate(SocialHubDelegate* delegate) { deps_.delegate = delegate; }

  Signal<> settings_requested;
  Signal<std::string> party_invite_requested;

  // The last lists received (deep copies).
  Record friends = Record::array();
  Record incoming_requests = Record::array();
  Record outgoing_requests = Record::array();
  Record friend_trades = Record::array();

  VBox* identity_box = nullptr;
  VBox* friend_list_box = nullptr;
  VBox* activity_box = nullptr;
  TextEntry* friend_username_edit = nullptr;
  Label* status_label = nullptr;
  Label* account_state_label = nullptr;
  double _refresh_timer = 0.0;
  bool _portrait_layout = false;
  Dialog* _help_dialog = nullptr;
  std::int64_t _help_dismissed_frame = -2;

  // Operations, as the screen's buttons call them.
  void _start_refresh();
  void _refresh_identity();
  void _refresh_friend_list();
  void _refresh_activity();
  void _send_friend_request();
  void _invite_entry_to_party();
  void _press_remove(Button* button, const std::string& target);
  void _invite_friend_to_trade(const std::string& target);
  void _set_status(const std::string& message, bool error);
  void _show_help(const std::string& title, const std::string& text, Control* source);

  void process(double delta) override;

 private:
  void build_content();
  Control* make_section(Control& parent, const std::string& name, const std::string& title, const char* icon,
                        VBox*& content, bool scrolling);
  std::unique_ptr<Button> make_button(const std::string& caption, bool accent, const std::string& name) const;
  std::unique_ptr<Label> make_text(const std::string& text, int size, Color color, const std::string& name) const;
  void add_rule(VBox& box) const;
  void clear_box(VBox* box);
  void on_auth_state_changed();
  void chain(std::function<void()> fetch);
  bool may_chain() const;
  std::string local_account_id() const;
  void retire(Node* child);

  Deps deps_;
  std::unique_ptr<SocialHubDelegate> own_delegate_;
  ConnectionSet online_links_;
  ConnectionSet identity_links_;
  ConnectionSet list_links_;
  ConnectionSet activity_links_;
  std::vector<std::unique_ptr<Node>> retired_;
};

}  // namespace vg
