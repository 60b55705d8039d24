#pragma once
// The live trade overlay of the Friends screen: one trade with a friend,
// followed and worked on over a dim backdrop. The invitation (sent or
// received), the two offers with their confirmations, this player's
// offerable inventory with a local selection of up to 12 items, and the
// actions; a closed trade shows only DONE. The overlay moves no item and
// never changes the profile: every action goes to the online client, and
// the profiles the service returns are applied there.
//
// Guards shown, not only enforced by the service: worn items are never
// listed; items listed at auction or offered in a direct trade show as
// locked and cannot be chosen; a confirmation stays held until the service
// tells what became of it, so a confirmation whose answer was lost is not
// sent twice.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/ui_root.h"

namespace vg {

class Button;
class Label;
class LiveTradeOperations;
class PanelBox;
class ProfileStore;

class LiveTradeOverlay : public UiLayer {
 public:
  static constexpr int DEPTH = 220;
  static constexpr std::size_t MAX_OFFER_ITEMS = 12;
  static constexpr float LANDSCAPE_WIDTH = 1040;
  static constexpr float LANDSCAPE_HEIGHT = 620;
  static constexpr const char* TOO_MANY = "A live trade can contain at most 12 items per player.";

  struct Deps {
    ProfileStore* profile = nullptr;
    LiveTradeOperations* operations = nullptr;
    // The local account's id (`account_id` of the account record).
    std::function<std::string()> local_account_id;
    // The Friends screen's status line (text, is error).
    std::function<void(const std::string&, bool)> set_status;
    // The help card (title, body, the control that opened it).
    std::function<void(const std::string&, const std::string&, Control*)> show_help;
    bool portrait = false;
  };

  explicit LiveTradeOverlay(Deps deps);
  ~LiveTradeOverlay() override;

  void _open_trade(const Record& trade);
  void _rebuild_trade_panel();
  void _toggle_offer_item(const std::string& item_id);
  void _submit_offer();
  // CLOSE and DONE: hides the overlay; the trade stays open on the service.
  void close_overlay();

  // The Friends screen's trade notifications, handed on (copies).
  void on_friend_trades_received(const Record& trades);
  void on_friend_trade_changed(const Record& trade);
  // A trade action's result: a failed confirmation lets the button go again.
  void on_friend_trade_action_completed(const std::string& action, const std::string& message, bool success);

  // What the confirm button reads for the offers the service holds.
  static std::string confirm_text(bool local_offers, bool partner_offers);
  static std::string _item_tooltip(const Record& item);
  // The inventory items that can be offered: a non-empty id, worn by neither hero.
  std::vector<Record> offerable_items() const;
  // Why an offerable item cannot be chosen now ("" when it can).
  std::string lock_reason(const std::string& item_id) const;

  Record active_trade = Record::object();
  std::vector<std::string> selected_offer_ids;
  Record _inspected_item = Record::object();
  PanelBox* trade_panel = nullptr;

  // The controls of the current build (null when the view has none).
  Label* title_label = nullptr;
  Label* explanation_label = nullptr;
  Label* inventory_heading = nullptr;
  Button* close_button = nullptr;
  Button* confirm_button = nullptr;
  Button* update_button = nullptr;
  Button* cancel_button = nullptr;
  Button* accept_button = nullptr;
  Button* decline_button = nullptr;
  Button* done_button = nullptr;
  Button* details_button = nullptr;
  Button* how_button = nullptr;
  // The first control to take focus in the current build.
  Control* first_focus() const { return first_focus_; }

 private:
  struct Build;
  std::string local_id() const;
  const Record* partner() const;
  Record offer_of(const std::string& account_id) const;
  bool confirmed_of(const std::string& account_id) const;
  std::string status() const;
  void build_title(Control& column);
  void build_invitation(Control& column);
  void build_closed(Control& column);
  void build_active(Control& column);
  Control* offer_view(Control& parent, const std::string& title, const Record& items, bool confirmed, bool local);
  Button* item_button(Control& parent, const Record& item, bool selectable);
  Button* action_button(Control& parent, const std::string& name, const std::string& caption, bool accent);
  Label* text_label(Control& parent, const std::string& name, const std::string& text, int size);
  void show_item_details(const Record& item, Control* source);
  void link_focus();
  void set_status(const std::string& text, bool error);
  void reset_selection_to_server_offer();
  int font(int size) const;
  void process(double delta) override;

  Deps deps_;
  std::unique_ptr<Build> build_;
  // Builds taken down while one of their buttons may still be running its press; freed next frame.
  std::vector<std::unique_ptr<Build>> retired_;
  Control* first_focus_ = nullptr;
  std::string focus_item_id_;
  std::string focus_name_;
  // The trade (and its last change) whose confirmation was sent and is not yet answered.
  std::string confirm_held_for_;
};

}  // namespace vg
