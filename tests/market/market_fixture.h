/*
 * Stands in for the market's link to the service, so a test drives both ends of each exchange.
 * What the market screen requests lands as records in a list the test can inspect, and nothing
 * answers by itself. The test then plays the reply by emitting the online client's signals, and a
 * frame runs after each so the screens can react before the next check. Helpers build listing and
 * trade rows in the shape those signals carry.
 */
#pragma once
// The armory's market in the whole game without a window: an online
// identity, the market's requests recorded, the online client's
// notifications played as the service would answer.
#include <string>
#include <vector>

#include "game/game_screens.h"
#include "armory/armory_fixture.h"
#include "platform/ui/number_field.h"
#include "platform/ui/text_entry.h"
#include "screens/market_list_window.h"
#include "platform/ui/scroll_area.h"
#include "screens/market_operations.h"
#include "screens/market_rows.h"
#include "screens/market_screen.h"

namespace vg {

class RecordingMarketOperations : public MarketOperations {
 public:
  // Returned as is by has_online_identity(), so a test can clear it to show the market a player
  // without an identity.
  bool identity = true;
  // A refusal reported at once, as the online client does while a request runs.
  OnlineClient* refuse_through = nullptr;
  // Kept in call order and never cleared here; refused requests are in it too.
  std::vector<Record> calls;
  // Reads the "call" key of each record, so a new operation must set it as the others do.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Record& c : calls) out.push_back(c["call"]);
    return out;
  }
  bool has_online_identity() const override { return identity; }
  bool fetch_auction() override { return add({{"call", "fetch_auction"}}); }
  void create_auction_listing(const std::string& item_id, std::int64_t price) override {
    add({{"call", "create_auction_listing"}, {"item_id", item_id}, {"price", price}}, "auction_sell");
  }
  void buy_auction_listing(const std::string& id) override { add({{"call", "buy_auction_listing"}, {"id", id}}, "auction_buy"); }
  void cancel_auction_listing(const std::string& id) override {
    add({{"call", "cancel_auction_listing"}, {"id", id}}, "auction_cancel");
  }
  // Passes no action name, so a fetch is recorded but never refused, even with refuse_through set.
  void fetch_trades() override { add({{"call", "fetch_trades"}}); }
  void create_trade_offer(const std::string& target, const std::string& item_id) override {
    add({{"call", "create_trade_offer"}, {"target", target}, {"item_id", item_id}}, "trade_create");
  }
  void accept_trade_offer(const std::string& id) override { add({{"call", "accept_trade_offer"}, {"id", id}}, "trade_accept"); }
  void cancel_trade_offer(const std::string& id) override { add({{"call", "cancel_trade_offer"}, {"id", id}}, "trade_cancel"); }
  void fetch_economy_profile() override { add({{"call", "fetch_economy_profile"}}); }

 private:
  // Records first and refuses second. With refuse_through set, buy_auction_listing("l1") leaves
  // its record in calls and then emits "auction_buy" with ok false.
  bool add(Record call, const char* action = nullptr) {
    calls.push_back(std::move(call));
    if (refuse_through && action) {
      refuse_through->economy_action_completed.emit(action, "Please wait for the current request.", false);
      return false;
    }
    return true;
  }
};

struct MarketGame : ArmoryGame {
  explicit MarketGame(int w = 1280, int h = 720) : ArmoryGame(w, h) {
    online->online_identity = true;
    online->usable = true;
    market().set_operations(&ops);
  }
  MarketScreen& market() const { return *screens->market; }
  // The armory opened, an item chosen in the loadout, then the Market tab.
  void open_market(const std::string& select = "") {
    // The item is selected after opening and before the tab switch, with a frame between; an empty
    // select leaves the selection untouched.
    open();
    if (!select.empty()) armory()._select_armory_item(select);
    frame();
    armory()._switch_armory_view("market");
    frame();
  }
  static Record listing(const std::string& id, const std::string& name, std::int64_t price, bool own,
                        const std::string& rarity = "rare") {
    return Record{{"id", id},
                  {"item_id", "item-" + id},
                  {"item", {{"name", name}, {"rarity", rarity}, {"source_name", "frostfrog"}, {"base_id", "iron_sword"}}},
                  {"price", price},
                  {"seller_name", own ? "Me" : "Ozel"},
                  {"is_own", own}};
  }
  // Direction lies only in which side holds this profile's device id, hence no static method as
  // for listing(), where is_own carries it. With incoming true, the id goes into to_device_id and
  // the fixed foreign one into from_device_id.
  Record trade(const std::string& id, bool incoming, const std::string& name = "Moss Boots") const {
    const std::string me = profile().device_id();
    return Record{{"id", id},
                  {"from_device_id", incoming ? "ffeeddccbbaa99887766554433221100" : me},
                  {"to_device_id", incoming ? me : "ffeeddccbbaa99887766554433221100"},
                  {"from_name", incoming ? "Ozel" : "Me"},
                  {"offered_item", {{"name", name}, {"rarity", "epic"}}}};
  }
  void answer_listings(const Record& rows) {
    online->auction_list_received.emit(rows);
    frame();
  }
  void answer_trades(const Record& rows) {
    online->trade_list_received.emit(rows);
    frame();
  }
  void complete(const std::string& action, const std::string& message, bool ok) {
    online->economy_action_completed.emit(action, message, ok);
    frame();
  }
  Button* row(const std::string& name) const { return find<Button>(name); }

  RecordingMarketOperations ops;
};

}  // namespace vg
