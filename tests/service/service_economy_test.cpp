// The economy of the real service: profile sync, auction house, direct
// trades and the gear sale, and the bank's invariants under racing clients
// and a crash (kill -9) in the middle of the race.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "common/service_process.h"
#include "loot/vorn_gear_sale_value.h"
#include "loot/vorn_item_factory.h"
#include "service/service_http.h"

using namespace vg;
using namespace vg::test;

namespace {

// 64 digits and the closing zero byte fill the 65 bytes exactly. Different n give different keys;
// n = 1 gives 63 zeros and a 2.
std::string hex_key(int n) {
  char buf[65];
  std::snprintf(buf, sizeof buf, "%064x", n + 1);
  return buf;
}
// The value for n = 1 ends in d0001. The letter d matters: the trade test puts the id in upper
// case, which would change nothing in an id made of digits alone.
std::string device_of(int n) {
  char buf[33];
  std::snprintf(buf, sizeof buf, "%032x", 0xd0000 + n);
  return buf;
}

// Gear as the game makes it: the service takes in nothing else. Seeds give
// different items (and values).
Record gear(const std::string& id, std::int64_t seed = 1) {
  // The seed also sets the second argument, which runs from 1 to 5 for seeds that are not
  // negative: 154 gives 5, 10 gives 1. Tests call this again with the same seed to work out an
  // expected value, so they need equal seeds to give equal items. The id is set last, so it is
  // free of the seed.
  VornItemFactory factory{seed};
  Record made = factory.generate_item_for_source("frostfrog", 1 + seed % 5, "normal", "", "revorad", "weapon");
  made["id"] = id;
  return made;
}

// The long tail keeps even a one-letter tag acceptable: "t" gives 22 characters, while the plain
// id "short" is refused. The tag is what makes two requests different.
std::string request_id(const std::string& tag) { return "req-" + tag + "-0123456789abcdef"; }

// One client with its own identity. The const methods ask the service afresh on each call and keep
// nothing, so a check sees the current state and several threads can share one Player.
struct Player {
  int port = 0;
  std::string token;
  std::string device;
  std::string name;

  static Player guest(int port, int n) {
    Player p;
    p.port = port;
    p.device = device_of(n);
    p.name = "Wanderer-" + std::to_string(n);
    const HttpAnswer a = http_post(port, "/guest/session",
                                   Record{{"device_id", p.device}, {"guest_key", hex_key(n)}, {"name", p.name}});
    // A failed sign-in is not reported here. The token stays empty, and the player's next checked
    // request fails with 401.
    if (a.json) p.token = string_or(a.json->value("session", Record::object()), "token", "");
    return p;
  }
  HttpAnswer post(const std::string& path, const Record& body) const { return http_post(port, path, body, token); }
  HttpAnswer get(const std::string& path) const { return http_get(port, path, token); }
  // Items sent here are only ever added, so an empty list leaves the inventory as it is. Fields in
  // extra replace the standard ones of the same name.
  HttpAnswer sync(const Record& items, const Record& extra = Record::object()) const {
    Record body{{"device_id", device}, {"name", name}, {"inventory", items}};
    for (const auto& [k, v] : extra.items()) body[k] = v;
    return post("/profile/sync", body);
  }
  Record profile() const {
    const HttpAnswer a = get("/profile?device_id=" + device);
    return a.json ? a.json->value("profile", Record::object()) : Record::object();
  }
  // The fallback is -1 and not 0, so a failed read cannot pass for a player without gold.
  std::int64_t gold() const { return int_or(profile(), "gold", -1); }
  std::set<std::string> items() const {
    std::set<std::string> out;
    for (const Record& item : profile().value("inventory", Record::array())) out.insert(string_or(item, "id", ""));
    return out;
  }
};

// Every player of these tests comes from 127.0.0.1, and the races hammer
// from it: the per-address limits are opened up.
ServiceOptions open_limits() {
  ServiceOptions options;
  // One race sends 110 requests from 30 threads after signing in 25 guests, all from the same
  // address.
  options.args = {"--requests-per-second", "1000000", "--guests-per-hour", "0", "--connections-per-address", "100000"};
  return options;
}

// The tests reuse the same player numbers and item ids, such as guest 1 and "a-1", so they depend
// on each fixture's service starting without data.
class Economy : public ::testing::Test {
 protected:
  ServiceProcess service{open_limits()};
  int port() const { return service.port(); }
  void SetUp() override { ASSERT_TRUE(service.running()) << service.log_text(); }
};

// What the SQLite file holds, read with its own connection.
struct Ledger {
  std::int64_t gold = 0;
  std::int64_t paid = 0;
  // The three counts of misplaced items, here and below, must be 0 whenever the database is
  // consistent, also after a crash.
  std::int64_t sold_items_with_owner = 0;
  std::int64_t listings_not_of_owner = 0;
  std::int64_t trades_not_of_owner = 0;
  std::int64_t sales = 0;
  // Stays false until everything has been read. The other fields start at 0, which would otherwise
  // look like a good result.
  bool ok = false;
};

// Reads the first column of the first row as a number. It gives -1 when the statement cannot be
// prepared or yields no row, which no count can be, so a failed query does not pass a check for 0.
std::int64_t scalar(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
  std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  // The statement has to be finalised before the connection is closed, since sqlite3_close refuses
  // while one is open. The value was copied out above, so it outlives the statement.
  sqlite3_finalize(st);
  return v;
}

// The same sums in either backend ("IS NOT" is SQLite's "IS DISTINCT FROM").
Ledger read_ledger(const ServiceProcess& service) {
  Ledger out;
  // SUM over no rows is NULL; COALESCE turns that into 0.
  const char* kGold = "SELECT COALESCE(SUM(gold), 0) FROM econ_profiles";
  const char* kPaid = "SELECT COALESCE(SUM(sale_value), 0) FROM econ_sales";
  const char* kSales = "SELECT COUNT(*) FROM econ_sales";
  // A sold item keeps its row but must have no owner, or it would have been paid for and still be
  // held.
  const char* kSoldWithOwner =
      "SELECT COUNT(*) FROM econ_sales s JOIN econ_items i ON i.item_id = s.item_id WHERE i.owner_id IS NOT NULL";
  // Left unfinished so that each backend can add its own null-aware comparison. With a plain <>,
  // an item whose owner is NULL would compare as NULL and not be counted, and a listing of an item
  // already sold would go unseen.
  const std::string listings =
      "SELECT COUNT(*) FROM econ_listings l JOIN econ_items i ON i.item_id = l.item_id WHERE i.owner_id ";
  const std::string trades =
      "SELECT COUNT(*) FROM econ_trades t JOIN econ_items i ON i.item_id = t.offered_item_id WHERE i.owner_id ";
  if (service.postgres()) {
    // An empty text becomes -1, as in scalar; std::stoll would throw on it.
    auto number = [&](const std::string& sql) {
      const std::string v = service.postgres_scalar(sql);
      return v.empty() ? std::int64_t{-1} : std::stoll(v);
    };
    out.gold = number(kGold);
    out.paid = number(kPaid);
    out.sales = number(kSales);
    out.sold_items_with_owner = number(kSoldWithOwner);
    out.listings_not_of_owner = number(listings + "IS DISTINCT FROM l.seller_id");
    out.trades_not_of_owner = number(trades + "IS DISTINCT FROM t.from_id");
    out.ok = out.gold >= 0;
    return out;
  }
  sqlite3* db = nullptr;
  // Without the CREATE flag a missing file is an error and not a new, empty database. Write access
  // lets SQLite recover what a killed process left in its journal.
  if (sqlite3_open_v2(service.database().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails, so it is closed here too;
    // closing a null one does nothing.
    sqlite3_close(db);
    return out;
  }
  out.gold = scalar(db, kGold);
  out.paid = scalar(db, kPaid);
  out.sales = scalar(db, kSales);
  out.sold_items_with_owner = scalar(db, kSoldWithOwner);
  out.listings_not_of_owner = scalar(db, (listings + "IS NOT l.seller_id").c_str());
  out.trades_not_of_owner = scalar(db, (trades + "IS NOT t.from_id").c_str());
  out.ok = scalar(db, "PRAGMA integrity_check") != -1;
  sqlite3_close(db);
  return out;
}

}  // namespace

TEST_F(Economy, SyncTakesNewItemsOnceAndNeverGoldFromTheDevice) {
  const Player a = Player::guest(port(), 1);
  const Player b = Player::guest(port(), 2);
  ASSERT_FALSE(a.token.empty());
  // The two extra fields are treated differently: the gold is ignored and total_runs is taken, as
  // the checks below show.
  const HttpAnswer first = a.sync(Record{gear("a-1"), gear("a-2")}, Record{{"gold", 999999}, {"total_runs", 4}});
  ASSERT_EQ(first.status, 200) << first.body;
  const Record& profile = (*first.json)["profile"];
  EXPECT_EQ(profile["gold"], 0);
  EXPECT_EQ(profile["inventory"].size(), 2u);
  EXPECT_EQ(profile["total_runs"], 4);
  EXPECT_EQ(profile["device_id"], a.device);
  // The same items again, and an id another account already owns: nothing new.
  ASSERT_EQ(a.sync(Record{gear("a-1"), gear("a-2")}, Record{{"total_runs", 1}}).status, 200);
  // The sync as a whole still succeeds; only "a-1", which belongs to the other player, is left
  // out.
  ASSERT_EQ(b.sync(Record{gear("a-1"), gear("b-1")}).status, 200);
  EXPECT_EQ(a.items(), (std::set<std::string>{"a-1", "a-2"}));
  EXPECT_EQ(b.items(), (std::set<std::string>{"b-1"}));
  // The second sync sent 1 after 4, and 4 has to stand.
  EXPECT_EQ(int_or(a.profile(), "total_runs", 0), 4) << "counters never go down";
  // Without a token nothing is read or written.
  EXPECT_EQ(http_post(port(), "/profile/sync", Record{{"inventory", Record{gear("x")}}}).status, 401);
  EXPECT_EQ(http_get(port(), "/auction").status, 401);
}

TEST_F(Economy, EquipmentIsTakenOnlyOnTheCurrentRevision) {
  const Player a = Player::guest(port(), 1);
  ASSERT_EQ(a.sync(Record{gear("a-1"), gear("a-2")}).status, 200);
  const Record loadout{{"0", {{"weapon", "a-1"}}}, {"1", Record::object()}};
  // Revision 0 is what a new profile has, so this loadout is accepted and the revision becomes 1.
  // The empty inventory takes neither item away.
  HttpAnswer r = a.sync(Record::array(), Record{{"equipped", loadout}, {"equipped_revision", 0}});
  EXPECT_EQ((*r.json)["equipped_applied"], true);
  EXPECT_EQ((*r.json)["profile"]["equipped_revision"], 1);
  // A device that built on revision 0 again is refused; the service's loadout stands.
  const Record other{{"0", {{"weapon", "a-2"}}}, {"1", Record::object()}};
  // Still names revision 0 while the service is at 1, as a second device would that had not seen
  // the first change. Accepting it would silently undo that change.
  r = a.sync(Record::array(), Record{{"equipped", other}, {"equipped_revision", 0}});
  EXPECT_EQ((*r.json)["equipped_applied"], false);
  EXPECT_EQ((*r.json)["profile"]["equipped"], loadout);
  // Equipped gear can be neither sold nor listed.
  EXPECT_EQ(a.post("/inventory/sell", Record{{"item_id", "a-1"}, {"request_id", request_id("eq")}}).error(),
            "Equipped items cannot be sold.");
  EXPECT_EQ(a.post("/auction/list", Record{{"item_id", "a-1"}, {"price", 10}}).error(),
            "Equipped items cannot be listed.");
}

TEST_F(Economy, GearSaleIsValuedByTheGameTableAndPaidOncePerRequestId) {
  const Player a = Player::guest(port(), 1);
  // Kept in a variable because the expected price is worked out from this very item with the
  // game's own table.
  const Record item = gear("a-1", 154);
  ASSERT_EQ(a.sync(Record{item, gear("a-2", 10)}).status, 200);
  // A preview must not sell: the real sale below still finds the item.
  const HttpAnswer preview = a.post("/inventory/sell/preview", Record{{"item_id", "a-1"}});
  ASSERT_EQ(preview.status, 200);
  EXPECT_EQ((*preview.json)["sale_value"], VornGearSaleValue::sale_value(item));
  EXPECT_EQ((*preview.json)["can_sell"], true);

  const Record sale{{"item_id", "a-1"}, {"request_id", request_id("one")}};
  const HttpAnswer first = a.post("/inventory/sell", sale);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ((*first.json)["idempotent"], false);
  // The same body again, as a client would send after losing the first answer. It gets a 200
  // marked idempotent, and the gold below shows that only one payment was made.
  const HttpAnswer again = a.post("/inventory/sell", sale);
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ((*again.json)["idempotent"], true);
  EXPECT_EQ(a.gold(), VornGearSaleValue::sale_value(item));
  struct Case {
    Record body;
    int status;
    const char* error;
  };
  // In order: a used request id with another item, a new id for an item already sold, a request id
  // that is too short, and an item id with a blank. The first must be a conflict and not a repeat,
  // or "a-2" would seem sold without being so.
  const Case cases[] = {
      {Record{{"item_id", "a-2"}, {"request_id", request_id("one")}}, 409,
       "Sale request ID was already used for another item."},
      {Record{{"item_id", "a-1"}, {"request_id", request_id("two")}}, 404, "Item not found in inventory."},
      {Record{{"item_id", "a-2"}, {"request_id", "short"}}, 400, "Invalid sale request ID."},
      {Record{{"item_id", "a b"}, {"request_id", request_id("three")}}, 400, "The item id is missing or invalid."},
  };
  for (const Case& c : cases) {
    const HttpAnswer r = a.post("/inventory/sell", c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(r.error(), c.error) << c.body.dump();
  }
  // None of the refused sales may have changed the gold.
  EXPECT_EQ(a.gold(), VornGearSaleValue::sale_value(item));
}

TEST_F(Economy, OfflineSalesReportedBySyncArePaidOnce) {
  const Player a = Player::guest(port(), 1);
  ASSERT_EQ(a.sync(Record{gear("a-1", 102)}).status, 200);
  // One sale of a known item, one of an item the service never saw, one bad row.
  const Record pending = Record{
      Record{{"request_id", request_id("p1")}, {"item_id", "a-1"}, {"sale_value", 5}, {"item", gear("a-1", 102)}},
      Record{{"request_id", request_id("p2")}, {"item_id", "n-1"}, {"sale_value", 9999}, {"item", gear("n-1", 10)}},
      Record{{"request_id", "bad"}, {"item_id", "a-9"}}};
  // The second round repeats the same request ids. The good rows are acknowledged again, so a
  // device that missed the first answer can drop them, but they are not paid again.
  for (int round = 0; round < 2; ++round) {
    const HttpAnswer r = a.sync(Record::array(), Record{{"pending_gear_sales", pending}});
    ASSERT_EQ(r.status, 200) << r.body;
    // Answers come in the order of the rows sent, and the bad third row does not hold up the two
    // before it.
    const Record& acks = (*r.json)["gear_sales"];
    ASSERT_EQ(acks.size(), 3u);
    EXPECT_EQ(acks[0]["ok"], true);
    EXPECT_EQ(acks[1]["ok"], true);
    EXPECT_EQ(acks[2]["ok"], false);
  }
  // The claimed values 5 and 9999 count for nothing; the service works out both prices from the
  // items.
  EXPECT_EQ(a.gold(), VornGearSaleValue::sale_value(gear("a-1", 102)) +
                         VornGearSaleValue::sale_value(gear("n-1", 10))) << "the service's value, once";
  EXPECT_TRUE(a.items().empty());
}

TEST_F(Economy, ItemsTheGameCouldNotHaveMadeAreRefusedWithTheReason) {
  const Player a = Player::guest(port(), 1);
  // A made item with a stat to push out of its range.
  Record good;
  // Not every made item need have affixes, so seeds from 1 to 199 are tried until one does. The
  // "bad-stat" case and the fake sale write to affixes[0] and need it to exist.
  for (std::int64_t seed = 1; seed < 200 && good.empty(); ++seed)
    if (Record g = gear("good", seed); !g["affixes"].empty()) good = g;
  ASSERT_FALSE(good.empty());
  const std::string base = good["base_id"];
  // Picks a rarity different from the item's own, so the "bad-grade" case fails for the mismatch.
  const std::string other_rarity = good["rarity"] == "common" ? "legendary" : "common";
  struct Case {
    const char* id;
    std::function<void(Record&)> spoil;
    std::string reason;
  };
  // Each entry spoils one field of a fresh copy of the good item, so the expected reason can only
  // come from that field.
  const Case cases[] = {
      {"bad-base", [](Record& i) { i["base_id"] = "no_such_base"; }, "Unknown base item \"no_such_base\"."},
      {"bad-rarity", [](Record& i) { i["rarity"] = "mythic"; }, "Unknown rarity \"mythic\"."},
      {"bad-grade", [&](Record& i) { i["rarity"] = other_rarity; },
       "The rarity \"" + other_rarity + "\" is not the rarity of \"" + base + "\"."},
      {"bad-stat", [](Record& i) { i["affixes"][0]["value"] = 1e6; },
       "A stat of the item is outside the range its tier can roll."},
      {"bad-source", [](Record& i) { i["source_name"] = "Nowhere"; }, "The item does not match the gear catalogue."},
  };
  Record items{good};
  for (const Case& c : cases) {
    Record spoiled = good;
    spoiled["id"] = c.id;
    c.spoil(spoiled);
    items.push_back(spoiled);
  }
  const HttpAnswer r = a.sync(items);
  ASSERT_EQ(r.status, 200) << r.body;
  const Record& refused = (*r.json)["refused_items"];
  // One good item and five bad ones go in together. The sync still answers 200, refuses exactly
  // the five in the order sent, and keeps the good one.
  ASSERT_EQ(refused.size(), std::size(cases)) << r.body;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(refused[i]["item_id"], cases[i].id);
    EXPECT_EQ(refused[i]["reason"], cases[i].reason) << cases[i].id;
  }
  EXPECT_EQ(a.items(), (std::set<std::string>{"good"}));
  // A sale made offline of an item the game could not have made pays nothing.
  Record fake = good;
  fake["id"] = "fake-1";
  fake["affixes"][0]["value"] = 1e6;
  const Record pending{Record{{"request_id", request_id("fake")}, {"item_id", "fake-1"}, {"item", fake}}};
  const HttpAnswer sold = a.sync(Record::array(), Record{{"pending_gear_sales", pending}});
  ASSERT_EQ(sold.status, 200) << sold.body;
  EXPECT_EQ((*sold.json)["gear_sales"][0]["ok"], false);
  EXPECT_EQ((*sold.json)["gear_sales"][0]["reason"], "A stat of the item is outside the range its tier can roll.");
  EXPECT_EQ(a.gold(), 0);
}

TEST_F(Economy, AuctionListBuyAndCancel) {
  const Player seller = Player::guest(port(), 1);
  const Player buyer = Player::guest(port(), 2);
  ASSERT_EQ(seller.sync(Record{gear("s-1"), gear("s-2")}).status, 200);
  ASSERT_EQ(buyer.sync(Record{gear("b-1", 10), gear("b-2")}).status, 200);
  // Gold sent by a device is ignored, so the buyer has to earn it with a sale.
  ASSERT_EQ(buyer.post("/inventory/sell", Record{{"item_id", "b-2"}, {"request_id", request_id("b2")}}).status, 200);
  const std::int64_t buyer_gold = buyer.gold();
  ASSERT_GT(buyer_gold, 0);
  // Never more than the buyer owns: with 120 gold the price is 120, with 450 it is 300.
  const std::int64_t price = std::min<std::int64_t>(buyer_gold, 300);

  // 0 and 1,000,001 lie just outside the allowed range. The relisting at the end of this test uses
  // 1,000,000, the highest price allowed.
  for (std::int64_t price : {0LL, -5LL, 1'000'001LL})
    EXPECT_EQ(seller.post("/auction/list", Record{{"item_id", "s-1"}, {"price", price}}).error(),
              "Choose a price between 1 and 1000000 gold.");
  EXPECT_EQ(seller.post("/auction/list", Record{{"item_id", "b-1"}, {"price", 10}}).status, 404) << "not the seller's";
  const HttpAnswer listed = seller.post("/auction/list", Record{{"item_id", "s-1"}, {"price", price}});
  ASSERT_EQ(listed.status, 200) << listed.body;
  const std::string listing = (*listed.json)["listing"]["id"];
  EXPECT_EQ(seller.post("/auction/list", Record{{"item_id", "s-1"}, {"price", 30}}).error(), "This item is already listed.");
  EXPECT_EQ(seller.post("/inventory/sell", Record{{"item_id", "s-1"}, {"request_id", request_id("s1")}}).error(),
            "Auction-listed items cannot be sold.");
  // Listed second, so it has to come first in the answer below.
  const HttpAnswer cheap = seller.post("/auction/list", Record{{"item_id", "s-2"}, {"price", 5}});
  ASSERT_EQ(cheap.status, 200);

  const HttpAnswer list = buyer.get("/auction?limit=40");
  ASSERT_EQ(list.status, 200);
  const Record& rows = (*list.json)["listings"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["item_id"], "s-2") << "newest first";
  EXPECT_EQ(rows[1]["seller_name"], seller.name);
  EXPECT_EQ(rows[1]["is_own"], false);
  EXPECT_EQ((*seller.get("/auction").json)["listings"][0]["is_own"], true);

  EXPECT_EQ(seller.post("/auction/buy", Record{{"listing_id", listing}}).error(), "You cannot buy your own listing.");
  // A refused cancel must leave the listing open, as the purchase that follows needs it.
  EXPECT_EQ(buyer.post("/auction/cancel", Record{{"listing_id", listing}}).status, 403);
  const HttpAnswer bought = buyer.post("/auction/buy", Record{{"listing_id", listing}});
  ASSERT_EQ(bought.status, 200) << bought.body;
  EXPECT_EQ((*bought.json)["buyer_profile"]["gold"], buyer_gold - price);
  // The buyer now owns the item, yet the answer is about the listing, which is gone.
  EXPECT_EQ(buyer.post("/auction/buy", Record{{"listing_id", listing}}).error(), "This listing is no longer available.");
  EXPECT_EQ(buyer.items(), (std::set<std::string>{"b-1", "s-1"}));
  EXPECT_EQ(seller.items(), (std::set<std::string>{"s-2"}));
  // The seller started with no gold and gets the full price; nothing is held back.
  EXPECT_EQ(seller.gold(), price);

  const std::string cheap_id = (*cheap.json)["listing"]["id"];
  const HttpAnswer cancelled = seller.post("/auction/cancel", Record{{"listing_id", cheap_id}});
  ASSERT_EQ(cancelled.status, 200);
  EXPECT_EQ((*cancelled.json)["item_id"], "s-2");
  EXPECT_TRUE((*buyer.get("/auction").json)["listings"].empty());
  // A poor buyer is refused.
  const HttpAnswer relisted = buyer.post("/auction/list", Record{{"item_id", "s-1"}, {"price", 1'000'000}});
  ASSERT_EQ(relisted.status, 200);
  // The seller holds at most 300 gold and no longer owns "s-1", so the request gets past the
  // own-listing check and fails on the price.
  EXPECT_EQ(seller.post("/auction/buy", Record{{"listing_id", (*relisted.json)["listing"]["id"]}}).error(),
            "Not enough gold for this purchase.");
}

TEST_F(Economy, TradeOfferedAcceptedAndCancelled) {
  const Player a = Player::guest(port(), 1);
  const Player b = Player::guest(port(), 2);
  ASSERT_EQ(a.sync(Record{gear("a-1"), gear("a-2")}).status, 200);
  ASSERT_EQ(b.sync(Record{gear("b-1")}).status, 200);
  // Device ids are matched without case: the offer below goes to the upper-case form and must come
  // back with the partner's usual id.
  std::string upper = b.device;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_EQ(a.post("/trades", Record{{"target_device_id", a.device}, {"item_id", "a-1"}}).error(),
            "You cannot trade with yourself.");
  // "a-2" belongs to the player making the offer, not to the partner, so asking for it in return
  // is refused.
  EXPECT_EQ(a.post("/trades", Record{{"target_device_id", upper}, {"item_id", "a-1"}, {"requested_item_id", "a-2"}})
                .error(),
            "The requested item does not belong to your trade partner.");
  const HttpAnswer offer =
      a.post("/trades", Record{{"target_device_id", upper}, {"item_id", "a-1"}, {"requested_item_id", "b-1"}});
  ASSERT_EQ(offer.status, 200) << offer.body;
  const Record trade = (*offer.json)["trade"];
  EXPECT_EQ(trade["from_device_id"], a.device);
  EXPECT_EQ(trade["to_device_id"], b.device);
  EXPECT_EQ(trade["offered_item"]["id"], "a-1");
  // An open offer locks the item; otherwise it could be sold before the partner accepts.
  EXPECT_EQ(a.post("/inventory/sell", Record{{"item_id", "a-1"}, {"request_id", request_id("t")}}).error(),
            "Trade-offered items cannot be sold.");
  const HttpAnswer listed = b.get("/trades");
  ASSERT_EQ(listed.status, 200);
  ASSERT_EQ((*listed.json)["trades"].size(), 1u);
  EXPECT_EQ((*listed.json)["trades"][0]["from_name"], a.name);
  // The item asked for in return comes with the trade, for both sides to see.
  EXPECT_EQ(trade["requested_item"]["id"], "b-1");
  EXPECT_EQ((*listed.json)["trades"][0]["requested_item"]["id"], "b-1");

  // The refusal leaves the trade open, since the addressee accepts it in the next step.
  EXPECT_EQ(a.post("/trades/accept", Record{{"trade_id", trade["id"]}}).status, 403) << "only the addressee accepts";
  const HttpAnswer accepted = b.post("/trades/accept", Record{{"trade_id", trade["id"]}});
  ASSERT_EQ(accepted.status, 200) << accepted.body;
  const Record& profiles = (*accepted.json)["profiles"];
  ASSERT_EQ(profiles.size(), 1u) << "only the asker's own profile";
  // The profiles come as an object and not a list, so the single entry is reached through its
  // iterator.
  EXPECT_EQ(profiles.begin().value()["device_id"], b.device);
  EXPECT_EQ(a.items(), (std::set<std::string>{"a-2", "b-1"}));
  EXPECT_EQ(b.items(), (std::set<std::string>{"a-1"}));
  EXPECT_EQ(b.post("/trades/accept", Record{{"trade_id", trade["id"]}}).error(), "This trade is no longer available.");

  // No item is asked for in return, which makes this a gift. The addressee and not the sender
  // cancels it below, so either side of a trade can end it.
  const HttpAnswer gift = a.post("/trades", Record{{"target_device_id", b.device}, {"item_id", "a-2"}});
  ASSERT_EQ(gift.status, 200);
  ASSERT_EQ(b.post("/trades/cancel", Record{{"trade_id", (*gift.json)["trade"]["id"]}}).status, 200);
  EXPECT_TRUE((*a.get("/trades").json)["trades"].empty());
}

namespace {

// 5 sellers list one item each and own one more; 20 buyers, each with gold
// from a sale, race to buy all 5 listings while every seller sells its
// second item twice at once under two request ids.
struct Race {
  // Filled by prepare before any thread starts and only read while run is going, so these lists
  // need no lock. The counters are written by all threads and are atomic for that reason.
  std::vector<Player> sellers, buyers;
  std::vector<std::string> listings;
  std::atomic<int> bought{0};
  std::atomic<int> sold{0};
  // Counts every request that got an answer, refusals included. Status 0 means that none came, as
  // happens once the service is killed.
  std::atomic<int> answered{0};

  // Every buyer's sale pays for one listing at least.
  static std::int64_t price() { return std::min<std::int64_t>(100, VornGearSaleValue::sale_value(gear("any"))); }

  // With first = 1 the sellers are players 1 to 5 and the buyers 101 to 120. The number is also
  // the tag in the item ids, so no two players share an item.
  void prepare(int port, int first) {
    for (int i = 0; i < 5; ++i) {
      Player s = Player::guest(port, first + i);
      const std::string tag = std::to_string(first + i);
      s.sync(Record{gear("list-" + tag), gear("sell-" + tag)});
      const HttpAnswer l = s.post("/auction/list", Record{{"item_id", "list-" + tag}, {"price", price()}});
      EXPECT_EQ(l.status, 200) << l.body;
      // A failed listing leaves this list short; the tests assert that it has 5 entries before
      // they call run.
      if (l.json) listings.push_back(string_or((*l.json)["listing"], "id", ""));
      sellers.push_back(s);
    }
    for (int i = 0; i < 20; ++i) {
      Player b = Player::guest(port, first + 100 + i);
      const std::string tag = std::to_string(first + 100 + i);
      // Made with the same default seed as the item in price, so each buyer's sale brings in at
      // least the price of one listing.
      b.sync(Record{gear("gold-" + tag)});
      const HttpAnswer sale =
          b.post("/inventory/sell", Record{{"item_id", "gold-" + tag}, {"request_id", request_id("gold-" + tag)}});
      EXPECT_EQ(sale.status, 200) << sale.body;
      buyers.push_back(b);
    }
  }

  void run() {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < buyers.size(); ++i) {
      threads.emplace_back([this, i] {
        std::vector<std::string> order = listings;
        // Spreads the first attempts: buyer 7 starts at listing 2, and 4 of the 20 buyers start at
        // each listing. All buyers still try all five, so no listing is left over because its
        // first buyers ran out of gold. The remainder needs a list that is not empty.
        std::rotate(order.begin(), order.begin() + static_cast<long>(i % order.size()), order.end());
        for (const std::string& id : order) {
          const HttpAnswer r = buyers[i].post("/auction/buy", Record{{"listing_id", id}});
          if (r.status == 200) ++bought;
          if (r.status != 0) ++answered;
        }
      });
    }
    for (std::size_t i = 0; i < sellers.size(); ++i) {
      for (int twice = 0; twice < 2; ++twice) {
        // Both threads sell the same item under different request ids, so the check for repeated
        // ids cannot catch the second sale. Only the ownership of the item can.
        threads.emplace_back([this, i, twice] {
          // Takes the number back out of the name: "Wanderer-3" gives "3", the tag prepare used.
          const std::string tag = sellers[i].name.substr(sellers[i].name.find('-') + 1);
          const HttpAnswer r = sellers[i].post(
              "/inventory/sell", Record{{"item_id", "sell-" + tag}, {"request_id", request_id(tag + "-" + std::to_string(twice))}});
          if (r.status == 200) ++sold;
          if (r.status != 0) ++answered;
        });
      }
    }
    // The threads use this object and its lists, so all have to end before run returns, also when
    // the service has died under them.
    for (auto& t : threads) t.join();
  }
};

}  // namespace

TEST_F(Economy, RacingBuyersAndDoubleSalesKeepEveryItemInOnePlaceAndGoldConserved) {
  Race race;
  race.prepare(port(), 1);
  ASSERT_EQ(race.listings.size(), 5u);
  race.run();
  EXPECT_EQ(race.bought.load(), 5) << "each listing is bought exactly once";
  EXPECT_EQ(race.sold.load(), 5) << "each item is sold once";
  std::map<std::string, int> holders;
  std::int64_t gold = 0;
  // Goes over pointers to the two lists, so neither is copied.
  for (const auto* group : {&race.sellers, &race.buyers}) {
    for (const Player& p : *group) {
      for (const std::string& id : p.items()) ++holders[id];
      gold += p.gold();
    }
  }
  for (const auto& [id, count] : holders) EXPECT_EQ(count, 1) << id;
  const Ledger ledger = read_ledger(service);
  ASSERT_TRUE(ledger.ok);
  // The left side comes from the players' profiles over HTTP, the right side from the database.
  // Purchases only move gold between players, so the total must equal what the sales paid.
  EXPECT_EQ(gold, ledger.paid) << "gold only comes from sales";
  EXPECT_EQ(ledger.gold, ledger.paid);
  // 20 sales by the buyers in prepare and one by each of the 5 sellers during the race.
  EXPECT_EQ(ledger.sales, 25);
  EXPECT_EQ(ledger.sold_items_with_owner, 0);
}

TEST_F(Economy, KilledMidRaceTheDatabaseHoldsTheSameInvariants) {
  Race race;
  race.prepare(port(), 1);
  ASSERT_EQ(race.listings.size(), 5u);
  // Started before run, which blocks until the race is over. Waiting for 8 answers out of 110 lets
  // the race get going, so the kill lands while work is still open.
  std::thread killer([&] {
    while (race.answered.load() < 8) std::this_thread::sleep_for(std::chrono::microseconds(200));
    service.kill_hard();
  });
  race.run();
  // The process must be dead before the file is read, or the ledger could change between two of
  // its queries.
  killer.join();
  const Ledger ledger = read_ledger(service);
  ASSERT_TRUE(ledger.ok);
  // Holds wherever the kill fell: a purchase that took gold from the buyer without crediting the
  // seller, or a sale paid but not recorded, would break the balance.
  EXPECT_EQ(ledger.gold, ledger.paid);
  EXPECT_EQ(ledger.sold_items_with_owner, 0);
  EXPECT_EQ(ledger.listings_not_of_owner, 0);
  EXPECT_EQ(ledger.trades_not_of_owner, 0);
  EXPECT_GE(ledger.sales, 20) << "the buyers' gold sales were committed before the race";
  // And the service opens it again and goes on.
  ASSERT_TRUE(service.restart()) << service.log_text();
  // The token was issued before the kill, so sessions must survive it too. The port is asked of
  // the service again because a Player keeps the one it was made with.
  EXPECT_EQ(http_get(service.port(), "/auction", race.buyers[0].token).status, 200);
}

TEST_F(Economy, ALargeSyncOfANewDeviceIsTakenWhole) {
  const Player a = Player::guest(port(), 1);
  Record items = Record::array();
  // All share one seed and differ only in id, which is enough for the service to count them as
  // separate items.
  for (int i = 0; i < 1500; ++i) items.push_back(gear("big-" + std::to_string(i)));
  // Makes sure that the request really is larger than 64 KiB, so the test keeps its point if items
  // ever become smaller.
  ASSERT_GT(dump_record(items).size(), 64u * 1024);
  const HttpAnswer r = a.sync(items);
  // A failure prints only the start of the body, which would otherwise hold all 1500 items.
  ASSERT_EQ(r.status, 200) << r.body.substr(0, 200);
  EXPECT_EQ((*r.json)["profile"]["inventory"].size(), 1500u);
}
