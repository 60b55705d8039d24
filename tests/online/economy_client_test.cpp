// The online client's economy against a scripted transport: the sync body
// and its queue, spacing and back-off, the fingerprint, merges held or
// refused, the reward barrier, market answers and their item locks, and the
// gear sale with its preview and retry-safe request id.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "common/scripted_http_transport.h"
#include "common/temp_dir.h"
#include "loot/loot_fixture.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "online/online_client.h"

using namespace vg;
using vg::test::ScriptedHttpTransport;
using vg::test::TempDir;

namespace {

// `sent_path` cuts off exactly this many characters, so each URL the client sends has to begin
// with this text.
const char* BASE = "http://127.0.0.1:3190";
// The profile store reports this id and `server_profile` carries it. The match matters: an answer
// whose profile names another device is refused.
const std::string DEVICE = "00112233445566778899aabbccddeeff";
const std::string REQUEST = "sale-request-0123456789";

// A valid item of the fixture catalogue under the given id.
Record item(const std::string& id) {
  // One factory serves all calls. It is built on the first call, which in these tests comes after
  // an `Economy` has installed the fixture catalogue. Only the id is set by the caller, so tests
  // should not count on an item's other values.
  static VornItemFactory factory{77};
  Record made = factory.generate_item_for_source("frostfrog", 3, "normal", "", "revorad", "weapon");
  made["id"] = id;
  return made;
}

// The service's side of a profile, with empty loadouts for keys 0 and 1. Tests pass a telling gold
// amount, such as 5 or 99, and then read the local gold to see whether the answer was taken.
Record server_profile(const Record& inventory, std::int64_t gold = 0, std::int64_t revision = 0) {
  return Record{{"device_id", DEVICE},        {"gold", gold},          {"inventory", inventory},
                {"equipped", Record{{"0", Record::object()}, {"1", Record::object()}}},
                {"equipped_revision", revision}, {"total_runs", 0},      {"boss_reward_receipts", Record::array()}};
}

// The answer to a version check. Tests also use it after a failed request, before they expect the
// client to send again.
std::string policy() {
  return dump_record(Record{{"policy", {{"latest_client", "0.23.0"}, {"minimum_client", "0.20.0"}, {"protocol_version", 3}}},
                            {"service_version", "test"}});
}

// A client, a local profile and a scripted transport driven by a hand-moved clock. Members are
// destroyed in reverse order: the links go first, then the client, and only then the profile and
// clock that it refers to.
struct Economy {
  TempDir dir{false};
  ScriptedClock clock;
  std::unique_ptr<ProfileStore> profile;
  // Owned by the client once the configuration is moved in; kept here to read requests and script
  // answers.
  ScriptedHttpTransport* http = nullptr;
  std::unique_ptr<OnlineClient> client;
  std::vector<std::string> log;
  std::vector<Record> sales, previews, profiles, auctions, trades;
  std::vector<Connection> links;

  Economy() {
    test::install_fixture_catalog();
    // The fixed device id makes the local profile and the scripted service profiles belong to the
    // same owner.
    profile = std::make_unique<ProfileStore>(clock, dir.path(), [] { return DEVICE; });
    profile->load();
    OnlineClient::Config config;
    config.base_url = BASE;
    config.vault = std::make_unique<MemoryCredentialVault>();
    auto transport = std::make_unique<ScriptedHttpTransport>();
    // The pointer is taken before the move, since `transport` is empty afterwards.
    http = transport.get();
    config.transport = std::move(transport);
    config.profile = profile.get();
    client = std::make_unique<OnlineClient>(clock, std::move(config));
    OnlineClient& o = *client;
    // Each completion becomes one line of action, outcome and message, for example "economy_sync
    // failed: down", so a test can compare all three at once.
    links.push_back(o.economy_action_completed.connect(
        [this](std::string a, std::string m, bool ok) { log.push_back(a + (ok ? " ok: " : " failed: ") + m); }));
    links.push_back(o.gear_sale_completed.connect([this](Record r) { sales.push_back(r); }));
    links.push_back(o.gear_sale_preview_received.connect([this](Record r) { previews.push_back(r); }));
    links.push_back(o.economy_profile_received.connect([this](Record r) { profiles.push_back(r); }));
    links.push_back(o.auction_list_received.connect([this](Record r) { auctions.push_back(r); }));
    links.push_back(o.trade_list_received.connect([this](Record r) { trades.push_back(r); }));
  }
  // A frame; a presence heartbeat it sent is answered at once.
  void frame(double dt = 0.016) {
    client->update(dt);
    // An unanswered heartbeat would occupy the transport, and `in_flight` and `sent_path` would
    // then speak of it instead of the request under test. The second update uses 0.0 so that
    // answering it adds no time.
    if (http->in_flight() && sent_path() == "/account/heartbeat") {
      http->answer(200, R"({"online":true,"last_seen":1})");
      client->update(0.0);
    }
  }
  // A scripted answer takes effect in the next update, so a frame follows it. That frame passes
  // 0.016 s to the client but leaves the scripted clock where it was, which lets tests compare
  // clock deadlines exactly.
  void reply(int status, const Record& body) {
    http->answer(status, dump_record(body));
    frame();
  }
  // A body that cannot be parsed reads as an empty object, so a check on a missing field fails
  // instead of reading an empty optional.
  Record sent_body() const { return parse_record(http->last().body).value_or(Record::object()); }
  std::string sent_path() const { return http->last().url.substr(std::string(BASE).size()); }
  // Online as a guest whose service profile holds `inventory`; the first
  // sync (queued by the install) is answered with the same profile.
  void online(const Record& inventory = Record::array(), std::int64_t gold = 0) {
    // The same items go into the local profile and the service's answer, so nothing counts as new
    // once the client is online.
    for (const Record& i : inventory) profile->add_item(i);
    // The order is fixed by the client: version check, guest session, installing the profile, then
    // the sync it asks for. Each reply must meet the request it is meant for.
    client->check_client_version();
    reply(200, Record::parse(policy()));
    // A failed ASSERT here leaves just this helper; the calling test goes on, so its later
    // failures may be consequences of this one.
    ASSERT_EQ(sent_path(), "/guest/session");
    reply(200, Record{{"session", {{"token", "guest-token"}, {"expires_at", 0}}},
                      {"account", {{"account_id", "acc-1"}, {"kind", "guest"}}},
                      {"profile", server_profile(inventory, gold)}});
    ASSERT_TRUE(client->is_guest_identity());
    ASSERT_TRUE(http->in_flight()) << "the install asks for a sync at once";
    ASSERT_EQ(sent_path(), "/profile/sync");
    reply(200, Record{{"profile", server_profile(inventory, gold)}, {"equipped_applied", true}, {"gear_sales", Record::array()}});
    // Drops what connecting produced, so tests see their own events. The sync just made still
    // counts for the 10 s spacing.
    log.clear();
    profiles.clear();
  }
  // Moves the clock and the frame time by the same amount, because the client uses both: deadlines
  // are clock milliseconds, while the automatic check counts down in seconds. Moving one alone
  // would let them drift apart.
  void pass_ms(std::int64_t ms) {
    clock.advance_ms(ms);
    frame(static_cast<double>(ms) / 1000.0);
  }
};

}  // namespace

TEST(EconomyClient, SyncBodyCarriesOnlyNewItemsAndNeverGold) {
  Economy e;
  // The 70 gold exists only in the service's answer; the local profile was given just the items.
  e.online(Record{item("a-1"), item("a-2")}, 70);
  EXPECT_EQ(e.profile->gold(), 70) << "gold comes from the service's profile";
  EXPECT_EQ(e.client->canonical_inventory_size(), 2u);
  e.profile->add_item(item("new-1"));
  // Builds the body without sending it. a-1 and a-2 are already in the canonical inventory, so
  // new-1 alone is listed.
  const Record body = e.client->_economy_sync_body("");
  EXPECT_FALSE(body.contains("gold"));
  ASSERT_EQ(body["inventory"].size(), 1u);
  EXPECT_EQ(body["inventory"][0]["id"], "new-1");
  for (const char* key : {"device_id", "name", "hero", "gold_earned_total", "equipped", "equipped_revision",
                          "dungeon_progress", "total_runs", "victories", "lifetime_kills", "lifetime_damage",
                          "best_level", "longest_run", "pending_gear_sales"})
    EXPECT_TRUE(body.contains(key)) << key;
  EXPECT_EQ(body["device_id"], DEVICE);
  EXPECT_EQ(e.client->_profile_fingerprint(), dump_record(body)) << "a guest has no user name";
}

TEST(EconomyClient, SpacingBackOffAndTheAutomaticCheck) {
  Economy e;
  e.online();
  // Within 10 s of the last sync a second one returns false, without a word.
  EXPECT_FALSE(e.client->sync_economy("Wanderer-0011"));
  EXPECT_TRUE(e.log.empty());
  // A change on the device is found by the automatic check after 12 s and synced.
  e.profile->add_item(item("n-1"));
  // 11 s is past the 10 s spacing but short of the 12 s check, so nothing may go out yet; the next
  // 1.1 s brings the total to 12.1 s.
  e.pass_ms(11000);
  EXPECT_FALSE(e.http->in_flight());
  e.pass_ms(1100);
  ASSERT_TRUE(e.http->in_flight());
  EXPECT_EQ(e.sent_path(), "/profile/sync");
  EXPECT_EQ(e.sent_body()["inventory"].size(), 1u);
  // A 503: the next attempt waits 60 s.
  e.reply(503, Record{{"error", "down"}});
  EXPECT_TRUE(e.client->profile_sync_queued());
  EXPECT_EQ(e.log.back(), "economy_sync failed: down");
  // Exact, because the reply's frame did not move the clock. The timer on the next line is fed by
  // frame time, hence its tolerance.
  EXPECT_EQ(e.client->profile_sync_not_before_msec(), e.clock.monotonic_ms() + 60000);
  EXPECT_NEAR(e.client->auto_profile_sync_timer(), 60.0, 0.1);
  e.client->check_client_version();
  e.reply(200, Record::parse(policy()));
  // 30 s falls inside the 60 s wait; another 31 s makes 61 s and passes it.
  e.pass_ms(30000);
  EXPECT_FALSE(e.http->in_flight());
  e.pass_ms(31000);
  ASSERT_TRUE(e.http->in_flight());
  e.reply(200, Record{{"profile", server_profile(Record{item("n-1")})}, {"equipped_applied", true}});
  EXPECT_EQ(e.log.back(), "economy_sync ok: Armory synced with this device.");
  // Equal fingerprints are how the client knows that the device has nothing to send.
  EXPECT_EQ(e.client->last_synced_fingerprint(), e.client->_profile_fingerprint());
  EXPECT_TRUE(e.client->_economy_sync_body("")["inventory"].empty()) << "after a merge nothing is new";
}

TEST(EconomyClient, SyncAnswersHeldRefusedOrMerged) {
  // One sync answer and what must follow it. `completion` is empty when the player is told
  // nothing.
  struct Case {
    const char* what;
    bool change_in_flight;  // an item found while the sync was under way
    Record answer;
    bool merged;
    bool resent_at_once;          // held: the next sync carries the change at once
    std::int64_t not_before_after;  // ms after the answer
    const char* completion;          // "" for none
  };
  const Case cases[] = {
      {"merged", false, Record{{"profile", server_profile(Record::array(), 5)}, {"equipped_applied", true}}, true, false,
       10000, "economy_sync ok: Armory synced with this device."},
      {"local change while in flight", true,
       Record{{"profile", server_profile(Record::array(), 5)}, {"equipped_applied", true}}, false, true, 10000, ""},
      {"no profile", false, Record{{"equipped_applied", true}}, false, false, 2000, ""},
      {"another owner's profile", false,
       Record{{"profile", Record{{"device_id", "ffeeddccbbaa99887766554433221100"}, {"gold", 5}}}}, false, false, 2000,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Economy e;
    e.online();
    // Just past the 10 s spacing and still under the 12 s automatic check, so the explicit call
    // below is what sends the sync.
    e.pass_ms(10001);
    ASSERT_TRUE(e.client->sync_economy());
    // Added after the body was sent, so the service's answer cannot know of it. Merging that
    // answer would lose track of the change.
    if (c.change_in_flight) e.profile->add_item(item("late-1"));
    // Counted before the reply, since a held answer sends the next sync within the reply's own
    // frame.
    const std::size_t sent = e.http->sent.size();
    e.reply(200, c.answer);
    // The local gold starts at 0, so 5 shows that the answer's profile was installed.
    EXPECT_EQ(e.profile->gold() == 5, c.merged);
    EXPECT_EQ(e.profiles.size(), c.merged ? 1u : 0u);
    EXPECT_EQ(e.http->sent.size() > sent, c.resent_at_once);
    if (c.resent_at_once) {
      EXPECT_EQ(e.sent_body()["inventory"][0]["id"], "late-1");
    }
    // A refused answer leaves a sync queued. A held one does not, because its follow-up has
    // already been sent.
    EXPECT_EQ(e.client->profile_sync_queued(), !c.merged && !c.resent_at_once);
    // An accepted or held answer leaves the usual 10 s spacing, a refused one a retry after 2 s.
    EXPECT_EQ(e.client->profile_sync_not_before_msec() - e.clock.monotonic_ms(), c.not_before_after);
    EXPECT_EQ(e.log.empty() ? "" : e.log.back(), c.completion);
  }
}

TEST(EconomyClient, EquippingWhileASyncIsInFlightAdvancesTheRevisionAndSyncsAgain) {
  Economy e;
  e.online(Record{item("a-1")});
  e.pass_ms(10001);
  ASSERT_TRUE(e.client->sync_economy());
  // Stands in for equipping during the request: the loadout changes and is marked dirty through a
  // snapshot and restore.
  Record d = e.profile->snapshot();
  d["equipped"]["0"]["weapon"] = "a-1";
  d["equipped_dirty"] = true;
  e.profile->restore(d);
  // Revision 4 is newer than the 0 the device started from.
  Record answer_profile = server_profile(Record{item("a-1")}, 0, 4);
  e.reply(200, Record{{"profile", answer_profile}, {"equipped_applied", true}});
  // The revision is taken over even though the rest of the answer is held, so the follow-up sync
  // is sent on top of revision 4.
  EXPECT_EQ(e.profile->data()["equipped_revision"], 4);
  EXPECT_TRUE(e.profile->data()["equipped_dirty"].get<bool>()) << "not merged";
  ASSERT_TRUE(e.http->in_flight()) << "another sync at once";
  EXPECT_EQ(e.sent_body()["equipped_revision"], 4);
  // The service took another device's loadout meanwhile: merged, with the conflict told.
  e.reply(200, Record{{"profile", server_profile(Record{item("a-1")}, 0, 5)}, {"equipped_applied", false}});
  // The merge itself went through, but `equipped_applied` was false, so the message is a failure
  // and the local loadout is no longer dirty.
  EXPECT_EQ(e.log.back(), "economy_sync failed: Equipment changed on another device. Choose your loadout again.");
  EXPECT_FALSE(e.profile->data()["equipped_dirty"].get<bool>());
}

TEST(EconomyClient, AProfileFetchWhileTheLoadoutIsDirtyBecomesASync) {
  Economy e;
  e.online();
  Record d = e.profile->snapshot();
  d["equipped_dirty"] = true;
  e.profile->restore(d);
  e.client->fetch_economy_profile();
  EXPECT_EQ(e.sent_path(), "/profile?device_id=" + DEVICE);
  // The answer offers 9 gold; the local amount staying at 0 shows that it was not installed over
  // the unsent loadout.
  e.reply(200, Record{{"profile", server_profile(Record::array(), 9)}});
  EXPECT_EQ(e.profile->gold(), 0);
  EXPECT_TRUE(e.client->profile_sync_queued());
}

TEST(EconomyClient, TheRewardBarrierHoldsSyncsUntilItsReceipt) {
  Economy e;
  e.online();
  e.client->begin_boss_reward_barrier("match-1");
  e.client->queue_profile_sync();
  // 20 s exceeds both the 10 s spacing and the 12 s check, so the barrier is the one thing left
  // holding the queued sync.
  e.pass_ms(20000);
  EXPECT_FALSE(e.http->in_flight()) << "no sync while the barrier awaits its receipt";
  ASSERT_TRUE(e.client->request_boss_reward_sync(Record{{"id", "receipt-1"}}));
  // The request is accepted first and the sync goes out on the following frame.
  e.frame();
  ASSERT_TRUE(e.http->in_flight()) << "the sync runs at once";
  // Refused while the barrier is open: told, and retried 2 s later.
  e.reply(200, Record{{"equipped_applied", true}});
  // The same answer without an open barrier is refused silently; here the player is waiting for
  // rewards and is told.
  EXPECT_EQ(e.log.back(), "economy_sync failed: Your boss rewards are secured. The inventory save is pending; retrying\u2026");
  // 2.1 s passes the 2 s retry delay.
  e.pass_ms(2100);
  ASSERT_TRUE(e.http->in_flight());
  e.reply(200, Record{{"profile", server_profile(Record::array(), 40)}, {"equipped_applied", true}});
  EXPECT_FALSE(e.client->reward_barrier_open()) << "its merge closes the barrier";
  EXPECT_EQ(e.profile->gold(), 40);
  // Other answers' profiles are refused while a barrier is open, and a sync queued.
  e.client->begin_boss_reward_barrier("match-2");
  // Calls the acceptance step directly. It returns false and the gold stays at 40 instead of
  // becoming 99.
  EXPECT_FALSE(e.client->_accept_canonical_profile(server_profile(Record::array(), 99)));
  EXPECT_EQ(e.profile->gold(), 40);
}

TEST(EconomyClient, AuctionAndTradeAnswersLockAndReleaseItems) {
  Economy e;
  e.online(Record{item("a-1"), item("a-2"), item("a-3")});
  // An item without a lock gives an empty object, so `empty()` on the result means unlocked.
  auto lock_of = [&](const char* id) { return e.profile->data()["economy_item_locks"].value(id, Record::object()); };
  e.client->create_auction_listing("a-1", 50);
  // The whole body is compared, so an extra or missing field fails as well.
  EXPECT_EQ(e.sent_body(), (Record{{"device_id", DEVICE}, {"item_id", "a-1"}, {"price", 50}}));
  e.reply(200, Record{{"listing", {{"id", "lst-1"}, {"item_id", "a-1"}}}});
  // The lock keeps the id the service gave the listing, which later answers refer to.
  EXPECT_EQ(lock_of("a-1"), (Record{{"kind", "auction"}, {"reference_id", "lst-1"}}));
  EXPECT_EQ(e.log.back(), "auction_sell ok: Request completed.");
  EXPECT_EQ(e.profile->gear_sale_block_reason("a-1"), "Auction-listed items cannot be sold.");
  // A list without own listings drops every auction lock.
  ASSERT_TRUE(e.client->fetch_auction());
  EXPECT_EQ(e.sent_path(), "/auction?limit=40");
  // The one listing belongs to somebody else, so a-1 is not among the device's own listings and
  // its lock goes.
  e.reply(200, Record{{"listings", Record{Record{{"id", "lst-9"}, {"item_id", "x"}, {"is_own", false}}}}});
  EXPECT_TRUE(lock_of("a-1").empty());
  ASSERT_EQ(e.auctions.size(), 1u);
  // Own listings lock their items.
  e.client->fetch_auction();
  e.reply(200, Record{{"listings", Record{Record{{"id", "lst-2"}, {"item_id", "a-2"}, {"is_own", true}}}}});
  EXPECT_EQ(lock_of("a-2")["reference_id"], "lst-2");
  e.client->cancel_auction_listing("lst-2");
  // The item id comes back empty, so the lock has to be found by its listing id, lst-2.
  e.reply(200, Record{{"listing_id", "lst-2"}, {"item_id", ""}});
  EXPECT_TRUE(lock_of("a-2").empty());
  // Trades: the offer locks, the list locks offered and requested items, a cancel releases.
  e.client->create_trade_offer("FFEEDDCCBBAA99887766554433221100", "a-3", "theirs-1");
  // The id was given in capitals and is sent in lower case.
  EXPECT_EQ(e.sent_body()["target_device_id"], "ffeeddccbbaa99887766554433221100");
  e.reply(200, Record{{"trade", {{"id", "trd-1"}, {"offered_item_id", "a-3"}}}});
  EXPECT_EQ(lock_of("a-3"), (Record{{"kind", "trade"}, {"reference_id", "trd-1"}}));
  e.client->fetch_trades();
  // This trade is addressed to the device: z belongs to the other side, and the item to lock here
  // is the requested a-2.
  e.reply(200, Record{{"trades", Record{Record{{"id", "trd-2"}, {"from_device_id", "other"}, {"to_device_id", DEVICE},
                                               {"offered_item_id", "z"}, {"requested_item_id", "a-2"}}}}});
  EXPECT_EQ(lock_of("a-2")["reference_id"], "trd-2");
  EXPECT_EQ(e.trades.size(), 1u);
  e.client->cancel_trade_offer("trd-2");
  // The answer names just the trade, so the release goes by the lock's reference id.
  e.reply(200, Record{{"trade_id", "trd-2"}});
  EXPECT_TRUE(lock_of("a-2").empty());
  EXPECT_EQ(e.log.back(), "trade_cancel ok: Request completed.");
}

TEST(EconomyClient, PurchasesAndTradesTellThePlayerEvenWhenTheProfileMustWait) {
  // The purchase is already done on the service in both cases. `dirty` decides whether its profile
  // can be installed now or has to wait for a sync.
  struct Case {
    const char* what;
    bool dirty;
    const char* completion;
  };
  const Case cases[] = {
      {"merged", false, "auction_buy ok: Auction purchase complete."},
      {"loadout changed", true, "auction_buy ok: Auction purchase complete. Your armory updates at the next sync."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Economy e;
    e.online(Record{}, 500);
    if (c.dirty) {
      Record d = e.profile->snapshot();
      d["equipped_dirty"] = true;
      e.profile->restore(d);
    }
    e.client->buy_auction_listing("lst-1");
    e.reply(200, Record{{"buyer_profile", server_profile(Record{item("bought-1")}, 450)}});
    EXPECT_EQ(e.log.back(), c.completion);
    // With a dirty loadout the old 500 remains; otherwise the answer's 450 is taken.
    EXPECT_EQ(e.profile->gold(), c.dirty ? 500 : 450);
    EXPECT_EQ(e.client->profile_sync_queued(), c.dirty);
  }
  Economy e;
  e.online();
  e.client->accept_trade_offer("trd-1");
  // The answer holds profiles keyed by device id, and the client takes the one under its own.
  e.reply(200, Record{{"profiles", {{DEVICE, server_profile(Record{item("got-1")})}}}});
  EXPECT_EQ(e.log.back(), "trade_accept ok: Trade completed.");
  EXPECT_FALSE(e.profile->find_item("got-1").empty());
}

TEST(EconomyClient, IdentityGuardNamesTheGuestInventory) {
  Economy e;
  // `online()` was not called, so there is no identity yet; the call fails with a message before
  // anything is sent.
  e.client->fetch_trades();
  EXPECT_FALSE(e.http->in_flight());
  EXPECT_EQ(e.log.back(), "trade_list failed: Connecting your secure guest inventory. Try again in a moment.");
}

TEST(EconomyClient, GearSaleReusesItsDurableRequestAfterALostAnswer) {
  Economy e;
  e.online(Record{item("a-1"), item("a-2")});
  const std::string first = e.client->sell_gear("a-1");
  // Called without an id, `sell_gear` makes one of 32 characters and returns it.
  ASSERT_EQ(first.size(), 32u);
  EXPECT_EQ(e.sent_path(), "/inventory/sell");
  EXPECT_EQ(e.sent_body()["request_id"], first);
  EXPECT_EQ(e.profile->online_gear_sale_request("a-1"), first) << "durable before it was sent";
  // The answer is lost: reported with the ids, the request stays.
  e.http->fail(HttpResult::Timeout);
  // The failure reaches the client on this frame.
  e.frame();
  ASSERT_EQ(e.sales.size(), 1u);
  EXPECT_EQ(e.sales.back()["request_id"], first);
  EXPECT_EQ(e.sales.back()["ok"], false);
  // A version check and its policy answer come before the second attempt.
  e.client->check_client_version();
  e.reply(200, Record::parse(policy()));
  // A restart of the client would find it in the profile too; selling again reuses it.
  EXPECT_EQ(e.client->sell_gear("a-1"), first);
  // The service reports the sale under the first request id, so the repeated attempt settles that
  // sale instead of starting another.
  e.reply(200, Record{{"ok", true}, {"item_id", "a-1"}, {"request_id", first}, {"sale_value", 82},
                      {"idempotent", true}, {"profile", server_profile(Record{item("a-2")}, 82)}});
  EXPECT_EQ(e.log.back(), "gear_sale ok: Gear sold for 82 gold.");
  EXPECT_EQ(e.sales.back()["ok"], true);
  // The stored request is removed once the sale's profile has been taken.
  EXPECT_EQ(e.profile->online_gear_sale_request("a-1"), "");
  EXPECT_EQ(e.profile->gold(), 82);
  EXPECT_TRUE(e.profile->find_item("a-1").empty());
}

TEST(EconomyClient, ASaleAnsweredWhileTheLoadoutIsDirtyKeepsItsRequestAndSyncsAfter) {
  Economy e;
  e.online(Record{item("a-1"), item("a-2")});
  // An id passed by the caller is used and returned as it stands.
  const std::string id = e.client->sell_gear("a-1", REQUEST);
  ASSERT_EQ(id, REQUEST);
  Record d = e.profile->snapshot();
  d["equipped_dirty"] = true;
  // The loadout becomes dirty after the sale was sent and before its answer, so the answer's
  // profile cannot be installed.
  e.profile->restore(d);
  e.reply(200, Record{{"ok", true}, {"item_id", "a-1"}, {"request_id", REQUEST}, {"sale_value", 82},
                      {"profile", server_profile(Record{item("a-2")}, 82)}});
  EXPECT_TRUE(e.sales.empty()) << "no sale result while the profile is not taken";
  EXPECT_EQ(e.log.back(), "gear_sale ok: Gear sold for 82 gold. Your armory updates at the next sync.");
  // Kept because the local profile still holds the unsold state; the id is what ties a-1 to the
  // sale already made.
  EXPECT_EQ(e.profile->online_gear_sale_request("a-1"), REQUEST);
  EXPECT_TRUE(e.client->profile_sync_queued());
}

TEST(EconomyClient, PreviewsAndSalesWithoutAUsableService) {
  // No identity at all: the local profile answers.
  {
    Economy e;
    e.profile->add_item(item("a-1"));
    // The spaces around the id are trimmed before the item is looked up.
    EXPECT_TRUE(e.client->request_gear_sale_preview(" a-1 "));
    EXPECT_EQ(e.previews.back()["can_sell"], true);
    // Blank input is refused with false, yet a preview is still emitted so that the reason can be
    // shown.
    EXPECT_FALSE(e.client->request_gear_sale_preview("  "));
    EXPECT_EQ(e.previews.back()["reason"], "Choose an item first.");
    const std::string id = e.client->sell_gear("a-1");
    EXPECT_FALSE(id.empty());
    // Finding the text at position 0 is a prefix check; the price is left open because it depends
    // on the generated item.
    EXPECT_EQ(e.log.back().rfind("gear_sale ok: Gear sold for ", 0), 0u);
    // A local sale is also recorded as pending, a list the sync body has a field for.
    EXPECT_EQ(e.profile->pending_gear_sales().size(), 1u);
  }
  // An identity confirmed by the service, now offline: value shown, selling refused.
  {
    Economy e;
    e.online(Record{item("a-1")});
    e.client->sell_gear("a-1", REQUEST);
    // A failed connection is what makes `can_use_online` false here; the identity confirmed
    // earlier remains.
    e.http->fail(HttpResult::CantConnect);
    e.frame();
    ASSERT_FALSE(e.client->can_use_online());
    // True means that a preview was given, not that the item can be sold; `can_sell` says that.
    EXPECT_TRUE(e.client->request_gear_sale_preview("a-1"));
    EXPECT_EQ(e.previews.back()["ok"], true);
    EXPECT_EQ(e.previews.back()["can_sell"], false);
    EXPECT_EQ(e.previews.back()["reason"], OnlineClient::RECONNECT_TO_SELL);
    // An empty id means that no sale was started, and the item stays in the inventory.
    EXPECT_EQ(e.client->sell_gear("a-1"), "");
    EXPECT_EQ(e.log.back(), std::string("gear_sale failed: ") + OnlineClient::RECONNECT_TO_SELL);
    EXPECT_FALSE(e.profile->find_item("a-1").empty());
  }
}

TEST(EconomyClient, ALivePreviewIsEmittedAsTheServiceGaveIt) {
  Economy e;
  e.online(Record{item("a-1")});
  ASSERT_TRUE(e.client->request_gear_sale_preview("a-1"));
  EXPECT_EQ(e.sent_path(), "/inventory/sell/preview");
  e.reply(200, Record{{"ok", true}, {"can_sell", true}, {"reason", ""}, {"item_id", "a-1"}, {"sale_value", 82},
                      {"formula_version", 1}, {"rarity", "rare"}});
  ASSERT_EQ(e.previews.size(), 1u);
  EXPECT_EQ(e.previews[0]["sale_value"], 82);
  EXPECT_EQ(e.previews[0]["rarity"], "rare");
  // A value that is not a whole number is no value.
  ASSERT_TRUE(e.client->request_gear_sale_preview("a-1"));
  // 1e300 is a valid JSON number but far beyond a 64-bit integer, whose largest value is about
  // 9.2e18, so it must be rejected before any conversion.
  e.reply(200, Record{{"ok", true}, {"can_sell", true}, {"sale_value", 1e300}});
  EXPECT_EQ(e.previews.back()["ok"], false);
  // The answer carried no item id, so the emitted preview takes it from the request.
  EXPECT_EQ(e.previews.back()["item_id"], "a-1");
}

// A server answer with a whole armory is read off the frame: nothing of it
// lands on the frame it arrives, then all of it at once; an item found on
// the device meanwhile is never lost (the answer is held and synced again).
TEST(EconomyClient, ALargeAnswerLandsWholeOnALaterFrameAndAnItemFoundMeanwhileIsKept) {
  Economy e;
  e.online();
  Record big = Record::array();
  for (int i = 0; i < 2000; ++i) big.push_back(item("s-" + std::to_string(i)));
  // Scripts one large sync answer, runs `meanwhile` between its arrival and its handling, then
  // waits for the client to finish with it.
  const auto answer_and_wait = [&](const Record& inventory, const std::function<void()>& meanwhile) {
    e.http->answer(200, dump_record(Record{{"profile", server_profile(inventory)}, {"equipped_applied", true}}));
    e.frame();
    EXPECT_TRUE(e.profile->find_item("s-0").empty()) << "not on the frame it arrived";
    EXPECT_TRUE(bool_or(e.client->request_state(), "busy", false));
    meanwhile();
    // Until the answer is handled (a held one starts the next sync at once).
    const std::size_t sent = e.http->sent.size();
    // Two ways to finish: the client is no longer busy, or a new request was sent. The second is
    // needed because a held answer starts the next sync in the same frame, so busy would never be
    // seen false. The 5000 rounds bound the wait.
    for (int i = 0; i < 5000 && bool_or(e.client->request_state(), "busy", false) && e.http->sent.size() == sent; ++i) {
      // The parse runs in real time, so the loop really sleeps, while frames of 0.0 keep the
      // client's own timers still.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      e.frame(0.0);
    }
  };

  e.profile->add_item(item("found-1"));
  // 12.1 s passes the automatic check, which finds found-1 and sends the sync.
  e.pass_ms(12100);
  ASSERT_TRUE(e.http->in_flight());
  ASSERT_EQ(e.sent_path(), "/profile/sync");
  // found-1 was in the body just sent, so the service's answer includes it; found-2 appears later
  // and is missing from it.
  Record with_found = big;
  with_found.push_back(item("found-1"));
  answer_and_wait(with_found, [&] { e.profile->add_item(item("found-2")); });
  EXPECT_FALSE(e.profile->find_item("found-2").empty()) << "the item found during the read stays";
  EXPECT_TRUE(e.profile->find_item("s-0").empty()) << "held: the device changed during the request";
  EXPECT_TRUE(e.log.empty());

  // The next sync, started at once, carries it; its answer lands whole.
  ASSERT_TRUE(e.http->in_flight());
  ASSERT_EQ(e.sent_path(), "/profile/sync");
  // Both found items are sent: the first answer was held, so found-1 is not yet canonical either.
  EXPECT_EQ(e.sent_body()["inventory"].size(), 2u);
  with_found.push_back(item("found-2"));
  answer_and_wait(with_found, [] {});
  // 2000 from the service plus found-1 and found-2.
  EXPECT_EQ(e.profile->inventory().size(), 2002u);
  EXPECT_FALSE(e.profile->find_item("found-2").empty());
  EXPECT_TRUE(e.client->in_canonical_inventory("s-1999"));
  EXPECT_FALSE(bool_or(e.client->request_state(), "busy", true));
  // One line for two answers: the held one reported nothing, and the next line checks that it
  // emitted no profile.
  EXPECT_EQ(e.log, (std::vector<std::string>{"economy_sync ok: Armory synced with this device."}));
  EXPECT_EQ(e.profiles.size(), 1u);
}
