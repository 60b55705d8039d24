#pragma once
// The market view of the armory: the auction house (list the selected item
// at a price, buy another player's listing, cancel an own one, refresh) and
// direct trades (offer the selected item to a device, accept an incoming
// trade, cancel an outgoing one). It is built anew inside every build of
// the armory's Market view and works on the armory's selection. Requests go
// one at a time: the listings' answer asks for the trades, and a completed
// action asks for the profile, whose arrival asks for the listings again.
//
// An item worn by any hero, or already listed or offered, is never put up.
// A row pressed stays held ("…") until the service's next list says what
// became of it, so a purchase or an acceptance whose answer was lost is not
// offered again before the service has told where the item went.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/control.h"
#include "screens/record_release.h"

namespace vg {

class ArmoryScreen;
class Button;
class Label;
class MarketListWindow;
class MarketOperations;
class NumberField;
class OnlineClient;
class ProfileStore;
class TextEntry;

class MarketScreen {
 public:
  static constexpr float AUCTION_ROW = 72;
  static constexpr float TRADE_ROW = 62;
  // Portrait text is at least 24 pt: its rows grow to hold their lines.
  static constexpr float PORTRAIT_AUCTION_ROW = 120;
  static constexpr float PORTRAIT_TRADE_ROW = 80;

  struct Deps {
    ArmoryScreen* armory = nullptr;
    ProfileStore* profile = nullptr;
    // The requests; without them, the online client's own.
    MarketOperations* operations = nullptr;
    // The economy completions come from here (connected for the screen's life);
    // the lists' answers are handed on by the run controller.
    OnlineClient* online = nullptr;
    std::function<void(std::function<void()>)> defer;
    // The run's state, and its boss settlement for a failed sync while it settles.
    std::function<std::string()> game_state;
    std::function<void(const std::string&)> enter_boss_settlement;
  };

  explicit MarketScreen(Deps deps);
  ~MarketScreen();
  MarketScreen(const MarketScreen&) = delete;
  MarketScreen& operator=(const MarketScreen&) = delete;

  void set_operations(MarketOperations* operations) { deps_.operations = operations; }

  // The market of the armory's current build (an online identity exists).
  void _build_armory_market(Control& content);
  void _build_portrait_armory_market(Control& column);

  void _list_selected_item();
  void _offer_selected_item();
  // The lists' answers, handed on by the run controller (each is its copy to keep).
  void _on_auction_list_received(Record listings);
  void _on_trade_list_received(Record trades);
  void _on_economy_action_completed(const std::string& action, const std::string& message, bool success);
  void _request_trades();
  // The listings, asked for by the armory (opening the view, a received profile).
  bool _request_auction();
  void _request_profile_after_economy_action();

  // Pressing a row, as its button does.
  void press_listing(int index);
  void press_trade(int index);

  // Waits until the replaced lists handed to the release worker are freed (benchmarks, tests).
  void drain_releases() { release_.drain(); }
  // Whether a market of the current armory build exists.
  bool built() const;
  MarketListWindow* auction_list() const;
  MarketListWindow* trade_list() const;
  const Record& listings() const { return listings_; }
  const Record& trades() const { return trades_; }

  NodeRef<Control> armory_auction_list;
  NodeRef<Control> armory_trade_list;
  NodeRef<NumberField> armory_price_spin;
  NodeRef<TextEntry> trade_target_field;
  NodeRef<TextEntry> own_trade_id_field;
  NodeRef<Label> selected_label;
  NodeRef<Label> auction_placeholder;
  NodeRef<Label> trade_placeholder;

 private:
  void retire_list(Record old);
  void build(Control& parent, bool portrait);
  Control* build_auction_half(Control& parent, bool portrait);
  Control* build_trade_half(Control& parent, bool portrait);
  // What a bound row shows and does.
  struct RowLook {
    std::string name, text, tooltip;
    bool held = false;
    const Record* item = nullptr;
    float icon_size = 46;
    std::function<void()> press;
  };
  // The scrolling list of one half with its placeholder (both halves, both layouts).
  std::pair<Label*, MarketListWindow*> add_row_list(Control& half, bool auction, bool portrait);
  std::unique_ptr<Control> make_row(bool auction) const;
  void bind_common(Control& row, int index, const RowLook& look);
  void show_rows(MarketListWindow* list, Label* placeholder, const Record& rows, const char* empty);
  void bind_listing(Control& row, int index);
  void bind_trade(Control& row, int index);
  void link_focus();
  void show_listings();
  void show_trades();
  void set_status(const std::string& text);
  void defer(std::function<void()> fn);
  int font(int size) const;
  float auction_row() const { return portrait_ ? PORTRAIT_AUCTION_ROW : AUCTION_ROW; }
  float trade_row() const { return portrait_ ? PORTRAIT_TRADE_ROW : TRADE_ROW; }
  std::string selected_id() const;

  Deps deps_;
  RecordRelease release_;
  std::unique_ptr<MarketOperations> own_operations_;
  ConnectionSet signals_;
  ConnectionSet build_connections_;
  bool portrait_ = false;
  // The lists of the last answers; rows are bound from them as they come into view.
  Record listings_ = Record::array();
  Record trades_ = Record::array();
  // Listings and trades pressed and not yet settled by the service's next list.
  std::set<std::string> held_listings_;
  std::set<std::string> held_trades_;
  // The action whose call is running (a refusal reported at once means nothing was sent).
  std::string calling_;
  bool refused_at_once_ = false;
  // A market action succeeded and its profile is awaited.
  bool chain_pending_ = false;
  int rebuilds_at_action_ = 0;
};

}  // namespace vg
