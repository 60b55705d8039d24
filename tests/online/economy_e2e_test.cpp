// The economy end to end: two devices (two clients, two user folders) on the
// real `vornglade-service`. One lists an item and the other buys it, a
// direct trade is accepted, and a sale whose answer was lost is retried and
// paid once. Each profile is read back from its folder afterwards.
#include <gtest/gtest.h>

#include <thread>

#include "common/service_process.h"
#include "common/temp_dir.h"
#include "loot/vorn_item_catalog.h"
#include "loot/profile_store.h"
#include "loot/vorn_gear_sale_value.h"
#include "loot/vorn_item_factory.h"
#include "online/online_client.h"
#include "platform/storage/storage_paths.h"
#include "service/service_http.h"

using namespace vg;
using vg::test::ServiceOptions;
using vg::test::ServiceProcess;
using vg::test::TempDir;

namespace {

// The factory's output depends on the seed, so callers pass different seeds to get different gear.
// The id is overwritten only after generation, which lets a test find the item again by a fixed
// name on either device.
Record gear(const std::string& id, std::int64_t seed) {
  VornItemFactory factory{seed};
  Record made = factory.generate_item_for_source("frostfrog", 3, "normal", "", "revorad", "weapon");
  made["id"] = id;
  return made;
}

// One simulated player: a user folder, the profile stored in it and the client working on that
// profile. Member order matters, because destruction runs in reverse: the links go first, then the
// result vectors their callbacks write to, then the client, then the profile it points at, and the
// folder last.
struct Device {
  TempDir dir{false};
  SystemClock clock;
  std::unique_ptr<ProfileStore> profile;
  std::unique_ptr<OnlineClient> client;
  std::vector<std::string> done;  // "action ok|failed: message"
  std::vector<Record> listings, trades, sales;
  std::vector<Connection> links;
  std::string base_url;

  explicit Device(const std::string& url) : base_url(url) {
    // The service judges items by the game's own catalogue: so does this device.
    VornItemCatalog::load(StoragePaths::resource_dir());
    open();
  }
  // Teardown runs from user to used: the client holds a raw pointer to the profile, so it has to
  // be gone before the profile is reset. On the first call from the constructor all of these are
  // still empty.
  void open() {
    links.clear();
    client.reset();
    // The next store loads from the same folder, so pending writes must land first or it could
    // read an older state.
    if (profile) profile->wait_for_writes();
    profile.reset();
    profile = std::make_unique<ProfileStore>(clock, dir.path());
    profile->load();
    OnlineClient::Config config;
    config.base_url = base_url;
    config.account_path = (dir.path() / VornAccountStore::FILE_NAME).string();
    config.vault = std::make_unique<FileCredentialVault>(dir.path() / VornAccountStore::CREDENTIALS_FILE_NAME);
    // Borrowed, not owned: the profile must outlive the client.
    config.profile = profile.get();
    client = std::make_unique<OnlineClient>(clock, std::move(config));
    // An entry reads like "gear_sale ok: Gear sold for 7 gold."; complete() finds its entry by the
    // action name and the space after it, so this format and that search must change together.
    links.push_back(client->economy_action_completed.connect(
        [this](std::string a, std::string m, bool ok) { done.push_back(a + (ok ? " ok: " : " failed: ") + m); }));
    // Answers are appended and not replaced, so the tests take back() as the latest one and use a
    // non-empty vector as the sign that an answer has come.
    links.push_back(client->auction_list_received.connect([this](Record r) { listings.push_back(r); }));
    links.push_back(client->trade_list_received.connect([this](Record r) { trades.push_back(r); }));
    links.push_back(client->gear_sale_completed.connect([this](Record r) { sales.push_back(r); }));
  }
  // Plays the part of the game loop: nothing else here calls update() or pump(), so a device makes
  // progress only while one of its own waits runs. The condition is tested before the deadline, so
  // one that already holds returns true without running a frame.
  template <class F>
  bool frames_until(F condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Each turn reports 16 ms to the client but sleeps only about 2 ms, so time counted from
      // these steps can run ahead of the wall clock, which the limit is measured by.
      client->update(0.016);
      profile->pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // A state without a "busy" flag counts as busy, so a wait goes on instead of starting a request
  // too early.
  bool idle() const { return !bool_or(client->request_state(), "busy", true); }
  // Online as a guest, with the first profile sync merged.
  bool online() {
    // Two waits, as idle alone proves little: the channel may be idle between requests. The second
    // also demands that no sync is queued and that a fingerprint of a finished one exists. Each
    // wait has its own 30 seconds.
    client->check_client_version();
    return frames_until([&] { return client->is_guest_identity(); }) &&
           frames_until([&] { return idle() && !client->profile_sync_queued() && !client->last_synced_fingerprint().empty(); });
  }
  // Runs `start` once the channel is idle and waits for the completion of `action`.
  std::string complete(const std::string& action, const std::function<void()>& start) {
    // If the channel never becomes idle, `start` is not run at all; the "busy" result then shows
    // up in the caller's comparison.
    if (!frames_until([&] { return idle(); })) return "busy";
    // Taken before `start` so that older entries of the same action don't count. The first test
    // fetches "economy_profile" twice on A, and the second fetch must not be satisfied by the
    // first one's entry. A completion raised inside `start` itself is still seen.
    const std::size_t before = done.size();
    start();
    if (!frames_until([&] {
          for (std::size_t i = before; i < done.size(); ++i)
            if (done[i].rfind(action + " ", 0) == 0) return true;
          return false;
        }))
      return "no answer";
    // Repeats the search to return the first new match, whether it says ok or failed; judging it
    // is left to the caller.
    for (std::size_t i = before; i < done.size(); ++i)
      if (done[i].rfind(action + " ", 0) == 0) return done[i];
    return "";
  }
  bool has(const std::string& id) const { return !profile->find_item(id).empty(); }
  // The profile as a new start of the game reads it from the folder.
  std::unique_ptr<ProfileStore> reloaded() const {
    // The live profile stays open, so its writes are awaited before a second store reads the same
    // folder.
    profile->wait_for_writes();
    auto again = std::make_unique<ProfileStore>(clock, dir.path());
    again->load();
    return again;
  }
};

}  // namespace

TEST(EconomyEndToEnd, OneDeviceListsTheOtherBuysAndTradesAndBothProfilesHoldIt) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Device a(service.base_url());
  Device b(service.base_url());
  // Added before going online, so that the items are already in the profile when the first sync
  // runs.
  ASSERT_TRUE(a.profile->add_item(gear("a-sword", 1)));
  ASSERT_TRUE(a.profile->add_item(gear("a-gift", 2)));
  ASSERT_TRUE(b.profile->add_item(gear("b-gold", 3)));
  ASSERT_TRUE(a.online()) << service.log_text();
  ASSERT_TRUE(b.online()) << service.log_text();
  EXPECT_TRUE(a.client->in_canonical_inventory("a-sword")) << "the first sync uploaded the device's items";

  // B sells an item for gold.
  const std::int64_t value = VornGearSaleValue::sale_value(b.profile->find_item("b-gold"));
  EXPECT_EQ(b.complete("gear_sale", [&] { b.client->sell_gear("b-gold"); }),
            "gear_sale ok: Gear sold for " + std::to_string(value) + " gold.");
  EXPECT_EQ(b.profile->gold(), value);
  // B's only gold comes from the sale, so the price is capped by it. With a value of 12 the price
  // is 5 and B keeps 7; with a value of 3 the price is 3 and B keeps 0.
  const std::int64_t price = std::min<std::int64_t>(value, 5);

  // A lists, B finds it and buys.
  EXPECT_EQ(a.complete("auction_sell", [&] { a.client->create_auction_listing("a-sword", price); }),
            "auction_sell ok: Request completed.");
  // Listing doesn't remove the sword from A's profile; it blocks a sale of it there.
  EXPECT_EQ(a.profile->gear_sale_block_reason("a-sword"), "Auction-listed items cannot be sold.");
  // fetch_auction() is called directly and not through complete(), so the wait for an idle channel
  // has to be made here.
  ASSERT_TRUE(b.frames_until([&] { return b.idle(); }));
  ASSERT_TRUE(b.client->fetch_auction());
  ASSERT_TRUE(b.frames_until([&] { return !b.listings.empty(); }));
  // A copy, so the row stays valid while later answers are added to `listings`.
  const Record row = b.listings.back().at(0);
  EXPECT_EQ(row["item_id"], "a-sword");
  EXPECT_EQ(row["is_own"], false);
  EXPECT_EQ(row["seller_name"], "Wanderer-" + a.profile->short_device_id());
  EXPECT_EQ(b.complete("auction_buy", [&] { b.client->buy_auction_listing(row["id"]); }),
            "auction_buy ok: Auction purchase complete.");
  EXPECT_TRUE(b.has("a-sword"));
  EXPECT_EQ(b.profile->gold(), value - price);
  // A took no part in the purchase; this fetch brings the result into its profile before the sword
  // and the gold are checked.
  EXPECT_EQ(a.complete("economy_profile", [&] { a.client->fetch_economy_profile(); }),
            "economy_profile ok: Armory synced with this device.");
  EXPECT_FALSE(a.has("a-sword"));
  EXPECT_EQ(a.profile->gold(), price);

  // A gives B an item through a direct trade; B accepts.
  EXPECT_EQ(a.complete("trade_create", [&] { a.client->create_trade_offer(b.profile->device_id(), "a-gift"); }),
            "trade_create ok: Request completed.");
  ASSERT_TRUE(b.frames_until([&] { return b.idle(); }));
  b.client->fetch_trades();
  ASSERT_TRUE(b.frames_until([&] { return !b.trades.empty(); }));
  ASSERT_EQ(b.trades.back().size(), 1u);
  const std::string trade_id = b.trades.back()[0]["id"];
  EXPECT_EQ(b.complete("trade_accept", [&] { b.client->accept_trade_offer(trade_id); }), "trade_accept ok: Trade completed.");
  EXPECT_TRUE(b.has("a-gift"));
  EXPECT_EQ(a.complete("economy_profile", [&] { a.client->fetch_economy_profile(); }),
            "economy_profile ok: Armory synced with this device.");
  EXPECT_FALSE(a.has("a-gift"));

  // Both folders hold it after a reload.
  const auto a_again = a.reloaded();
  const auto b_again = b.reloaded();
  EXPECT_TRUE(a_again->find_item("a-sword").empty());
  EXPECT_TRUE(a_again->find_item("a-gift").empty());
  // The trade was a plain gift, so both balances are still those left by the auction.
  EXPECT_EQ(a_again->gold(), price);
  EXPECT_FALSE(b_again->find_item("a-sword").empty());
  EXPECT_FALSE(b_again->find_item("a-gift").empty());
  EXPECT_TRUE(b_again->find_item("b-gold").empty());
  EXPECT_EQ(b_again->gold(), value - price);
}

TEST(EconomyEndToEnd, ASaleWhoseAnswerWasLostIsRetriedAndPaidOnce) {
  ServiceOptions options;
  options.args = {"--fault-control"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  Device a(service.base_url());
  ASSERT_TRUE(a.profile->add_item(gear("a-sold", 4)));
  ASSERT_TRUE(a.online()) << service.log_text();
  const std::int64_t value = VornGearSaleValue::sale_value(a.profile->find_item("a-sold"));
  // The service sells, but its answer trickles out past the client's time-out.
  ASSERT_EQ(vg::test::http_post(service.port(), "/test/faults",
                                Record{{"clear", true}, {"faults", Record::array({"/inventory/sell=slow:2000@1"})}})
                .status,
            200);
  // complete() returns only the completion text, so the request id that sell_gear() returns is
  // carried out through this variable.
  std::string first;
  const std::string lost = a.complete("gear_sale", [&] { first = a.client->sell_gear("a-sold"); });
  // Only the start is compared, as the failure text is not fixed here. A "busy" or "no answer"
  // result fails too and is printed.
  EXPECT_EQ(lost.rfind("gear_sale failed: ", 0), 0u) << lost;
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(a.profile->online_gear_sale_request("a-sold"), first) << "the durable request stays";
  // Without an answer the client can't know the sale went through, so the item stays in the
  // profile until a retry settles it.
  EXPECT_TRUE(a.has("a-sold"));
  ASSERT_TRUE(a.frames_until([&] { return a.idle(); }));
  // After the failure the version check is run again, and the retry waits until the client reports
  // that it can go online.
  a.client->check_client_version();
  ASSERT_TRUE(a.frames_until([&] { return a.client->can_use_online(); }));

  // Selling again reuses the reserved request id: the service knows the sale.
  std::string second;
  EXPECT_EQ(a.complete("gear_sale", [&] { second = a.client->sell_gear("a-sold"); }),
            "gear_sale ok: Gear sold for " + std::to_string(value) + " gold.");
  EXPECT_EQ(second, first);
  ASSERT_FALSE(a.sales.empty());
  // The service marks the answer as a repeat of a known request, so the gold checked next comes
  // from one sale, not two.
  EXPECT_EQ(a.sales.back()["idempotent"], true);
  EXPECT_EQ(a.profile->gold(), value) << "paid once";
  EXPECT_FALSE(a.has("a-sold"));
  // The reservation lasts exactly as long as the sale is open: kept after the lost answer, dropped
  // once the retry is confirmed.
  EXPECT_EQ(a.profile->online_gear_sale_request("a-sold"), "");
  const auto again = a.reloaded();
  EXPECT_EQ(again->gold(), value);
  EXPECT_TRUE(again->find_item("a-sold").empty());
}
