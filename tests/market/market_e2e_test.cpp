// The market end to end: two games (each its own user folder and device) on
// the real `vornglade-service`. A lists an item from the market view at a
// price typed into it; B sees the listing in its market and buys it with a
// click. Then A offers another piece to B's device id typed into its trade
// field, and B accepts the incoming trade with a click. Both profiles are
// read back from their folders afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/game_screens.h"
#include "common/service_process.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "market/market_fixture.h"
#include "online/online_client.h"
#include "online/vorn_account_store.h"
#include "platform/storage/credential_vault.h"

namespace vg {
namespace {

HeadlessServiceOptions device(const char* id) {
  HeadlessServiceOptions options;
  options.device_id = id;
  return options;
}

struct OnlineGame : RunHarness {
  OnlineGame(const std::string& url, const char* device_id) : RunHarness(1280, 720, device(device_id)) {
    OnlineClient::Config config;
    config.base_url = url;
    config.account_path = (dir / VornAccountStore::FILE_NAME).string();
    config.vault = std::make_unique<FileCredentialVault>(dir / VornAccountStore::CREDENTIALS_FILE_NAME);
    config.profile = services.profile.get();
    services.online = std::make_unique<OnlineClient>(clock, std::move(config));
    services.online->set_profile_store(services.profile.get());
    boot();
    frame();
    links.push_back(services.online->economy_action_completed.connect(
        [this](std::string a, std::string m, bool ok) { done.push_back(a + (ok ? " ok: " : " failed: ") + m); }));
  }
  OnlineClient& online() const { return *services.online; }
  ProfileStore& profile() const { return *services.profile; }
  template <class F>
  bool frames_until(F condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      frame();
      services.profile->pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    return true;
  }
  bool idle() const { return !bool_or(services.online->request_state(), "busy", true); }
  bool saw(const std::string& line) const { return std::find(done.begin(), done.end(), line) != done.end(); }
  Control* find(const std::string& name) const { return main->armory_layer->find_control(name); }
  void click(Control* c) {
    const Vec2 p = c->global_position() + c->size() * 0.5f;
    UiEvent e;
    e.type = UiEvent::Type::PointerMove;
    e.position = p;
    main->ui_root()->handle_event(e);
    e.button = PointerButton::Left;
    e.type = UiEvent::Type::PointerDown;
    main->ui_root()->handle_event(e);
    e.type = UiEvent::Type::PointerUp;
    main->ui_root()->handle_event(e);
  }
  // Online as a guest, then the armory's Market view with its listings and trades in.
  bool open_market() {
    online().check_client_version();
    if (!frames_until([&] { return online().is_guest_identity() && idle(); })) return false;
    main->_show_armory();
    if (!frames_until([&] { return idle() && saw("economy_sync ok: Armory synced with this device."); })) return false;
    screens->armory->_switch_armory_view("market");
    return frames_until([&] { return idle() && screens->market->trade_list() && screens->market->built(); }) &&
           frames_until([&] { return idle(); });
  }
  std::unique_ptr<ProfileStore> reloaded() const {
    services.profile->wait_for_writes();
    auto again = std::make_unique<ProfileStore>(clock, dir);
    again->load();
    return again;
  }
  std::vector<std::string> done;
  std::vector<Connection> links;
};

TEST(MarketEndToEnd, AListingIsBoughtAndADirectTradeAcceptedBetweenTwoMarketsAndBothFoldersHoldIt) {
  test::ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  OnlineGame a(service.base_url(), "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
  OnlineGame b(service.base_url(), "b0b1b2b3b4b5b6b7b8b9babbbcbdbebf");
  VornItemFactory factory(77);
  Record sword = factory.generate_item_for_source("frostfrog", 3, "normal", "", "revorad", "weapon");
  ASSERT_FALSE(sword.empty());
  sword["id"] = "a-market-sword";
  ASSERT_TRUE(a.profile().add_item(sword));
  Record gift = factory.generate_item_for_source("frostfrog", 2, "normal", "", "revorad", "boots");
  ASSERT_FALSE(gift.empty());
  gift["id"] = "a-market-gift";
  ASSERT_TRUE(a.profile().add_item(gift));
  // B earns gold to pay with by selling its own piece to the vendor.
  Record spare = factory.generate_item_for_source("frostfrog", 4, "elite", "", "revorad", "head");
  spare["id"] = "b-spare";
  ASSERT_TRUE(b.profile().add_item(spare));
  ASSERT_TRUE(a.open_market()) << service.log_text();
  ASSERT_TRUE(b.open_market()) << service.log_text();
  b.online().sell_gear("b-spare");
  ASSERT_TRUE(b.frames_until([&] { return b.idle() && b.profile().gold() > 0; })) << service.log_text();
  const std::int64_t b_gold = b.profile().gold();
  const std::int64_t price = std::min<std::int64_t>(b_gold, 3);

  // A: the sword chosen in the loadout, the price typed, LIST ITEM clicked.
  a.screens->armory->_switch_armory_view("loadout");
  a.screens->armory->_select_armory_item("a-market-sword");
  a.screens->armory->_switch_armory_view("market");
  ASSERT_TRUE(a.frames_until([&] { return a.idle(); }));
  auto* price_field = dynamic_cast<NumberField*>(a.find("ArmoryPriceSpin"));
  ASSERT_NE(price_field, nullptr);
  price_field->set_value(static_cast<double>(price));
  a.click(a.find("ArmoryListItemButton"));
  ASSERT_TRUE(a.frames_until([&] { return a.saw("auction_sell ok: Request completed."); })) << service.log_text();
  // The chain brings profile, listings and trades; the own listing shows.
  ASSERT_TRUE(a.frames_until([&] { return a.idle() && a.screens->market->listings().size() == 1; }));
  EXPECT_TRUE(MarketRows::is_own(a.screens->market->listings()[0]));
  EXPECT_EQ(a.profile().gear_sale_block_reason("a-market-sword"), "Auction-listed items cannot be sold.");

  // B: REFRESH, then the listing is bought with a click.
  b.click(b.find("ArmoryRefreshButton"));
  ASSERT_TRUE(b.frames_until([&] { return b.idle() && b.screens->market->listings().size() == 1 && b.find("ArmoryListing_0"); }));
  auto* row = dynamic_cast<Button*>(b.find("ArmoryListing_0"));
  ASSERT_NE(row, nullptr);
  EXPECT_NE(row->text().find(sword["name"].get<std::string>()), std::string::npos);
  EXPECT_NE(row->text().find(std::to_string(price) + " GOLD"), std::string::npos);
  b.click(row);
  ASSERT_TRUE(b.frames_until([&] { return b.saw("auction_buy ok: Auction purchase complete."); })) << service.log_text();
  ASSERT_TRUE(b.frames_until([&] { return b.idle() && b.screens->market->listings().empty(); }));
  EXPECT_FALSE(b.profile().find_item("a-market-sword").empty());
  EXPECT_EQ(b.profile().gold(), b_gold - price);

  // A learns of the sale with its next profile.
  a.click(a.find("ArmoryRefreshButton"));
  ASSERT_TRUE(a.frames_until([&] { return a.idle(); }));
  a.online().fetch_economy_profile();
  ASSERT_TRUE(a.frames_until([&] { return a.idle() && a.profile().find_item("a-market-sword").empty(); }));

  // A offers the gift to B's full device id; B accepts the incoming trade.
  a.screens->armory->_switch_armory_view("loadout");
  a.screens->armory->_select_armory_item("a-market-gift");
  a.screens->armory->_switch_armory_view("market");
  ASSERT_TRUE(a.frames_until([&] { return a.idle(); }));
  auto* target = dynamic_cast<TextEntry*>(a.find("ArmoryTradeTarget"));
  ASSERT_NE(target, nullptr);
  target->set_text("  " + b.profile().device_id() + " ");
  a.click(a.find("ArmoryOfferButton"));
  ASSERT_TRUE(a.frames_until([&] { return a.saw("trade_create ok: Request completed."); })) << service.log_text();
  ASSERT_TRUE(a.frames_until([&] { return a.idle() && a.screens->market->trades().size() == 1; }));
  EXPECT_EQ(a.profile().gear_sale_block_reason("a-market-gift"), "Trade-offered items cannot be sold.");
  b.click(b.find("ArmoryRefreshButton"));
  ASSERT_TRUE(b.frames_until([&] { return b.idle() && b.screens->market->trades().size() == 1 && b.find("ArmoryTrade_0"); }));
  auto* incoming = dynamic_cast<Button*>(b.find("ArmoryTrade_0"));
  ASSERT_NE(incoming, nullptr);
  EXPECT_EQ(incoming->tooltip_text(), "Click to accept");
  b.click(incoming);
  ASSERT_TRUE(b.frames_until([&] { return b.saw("trade_accept ok: Trade completed."); })) << service.log_text();
  ASSERT_TRUE(b.frames_until([&] { return b.idle() && b.screens->market->trades().empty(); }));
  EXPECT_FALSE(b.profile().find_item("a-market-gift").empty());
  a.online().fetch_economy_profile();
  ASSERT_TRUE(a.frames_until([&] { return a.idle() && a.profile().find_item("a-market-gift").empty(); }));

  // Both folders hold it after a reload.
  const auto a_again = a.reloaded();
  const auto b_again = b.reloaded();
  EXPECT_TRUE(a_again->find_item("a-market-gift").empty());
  EXPECT_FALSE(b_again->find_item("a-market-gift").empty());
  EXPECT_TRUE(a_again->find_item("a-market-sword").empty());
  EXPECT_EQ(a_again->gold(), price);
  EXPECT_FALSE(b_again->find_item("a-market-sword").empty());
  EXPECT_EQ(b_again->gold(), b_gold - price);
}

}  // namespace
}  // namespace vg
