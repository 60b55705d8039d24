// The economy requests: the profile sync and fetch, the auction house,
// direct trades and the gear sale. The service is the bank: every move of
// an item or of gold happens in one write transaction that first checks the
// owner, the equipment, the listings and trades and the buyer's gold, so two
// requests racing for one item or one listing cannot both succeed. Who asks
// is known only from the bearer token; ids in a body name things, never
// the asker.
#include <algorithm>
#include <cmath>
#include <set>

#include "loot/vorn_gear_sale_value.h"
#include "loot/vorn_item_check.h"
#include "service/api.h"
#include "service/api_fields.h"
#include "service/service_log.h"

namespace vg::service {
namespace {

// 2^53 - 1 is the largest whole number up to which a double holds each integer exactly. JSON
// readers often keep numbers as doubles, so gold, counters and revisions are capped here and a
// balance reads back as it was written.
constexpr std::int64_t kMaxWhole = (std::int64_t{1} << 53) - 1;
constexpr std::int64_t kMinPrice = 1;
constexpr std::int64_t kMaxPrice = 1'000'000;
// Serves as both the default and the upper bound of the "limit" query in auction_list.
constexpr int kAuctionLimit = 40;
// An inventory longer than this fails the whole sync with 400, while a single bad item inside the
// limit is only skipped.
constexpr std::size_t kMaxSyncItems = 5000;
constexpr std::size_t kMaxItemBytes = 8 * 1024;
// Entries past this count are not read and get no acknowledgement in the answer, so they are
// neither sold nor rejected by that sync.
constexpr std::size_t kMaxPendingSales = 50;
constexpr std::size_t kMaxRefusedItems = 50;  // named back to the device per sync
// Chapters are counted from 0, so "unlocked" runs from 0 to 4 and "clears" has exactly five
// entries.
constexpr std::int64_t kChapters = 5;

namespace text {
constexpr const char* kItemId = "The item id is missing or invalid.";
constexpr const char* kListingId = "The listing id is missing or invalid.";
constexpr const char* kTradeId = "The trade id is missing or invalid.";
constexpr const char* kRequestId = "Invalid sale request ID.";
constexpr const char* kRequestReused = "Sale request ID was already used for another item.";
constexpr const char* kNotFound = "Item not found in inventory.";
constexpr const char* kSellEquipped = "Equipped items cannot be sold.";
constexpr const char* kSellListed = "Auction-listed items cannot be sold.";
constexpr const char* kSellTraded = "Trade-offered items cannot be sold.";
constexpr const char* kListEquipped = "Equipped items cannot be listed.";
constexpr const char* kListListed = "This item is already listed.";
constexpr const char* kListTraded = "Trade-offered items cannot be listed.";
constexpr const char* kPrice = "Choose a price between 1 and 1000000 gold.";
constexpr const char* kListingGone = "This listing is no longer available.";
constexpr const char* kOwnListing = "You cannot buy your own listing.";
constexpr const char* kNoGold = "Not enough gold for this purchase.";
constexpr const char* kNotSeller = "Only the seller can cancel this listing.";
constexpr const char* kPartner = "The trade partner was not found.";
constexpr const char* kSelf = "You cannot trade with yourself.";
constexpr const char* kOfferEquipped = "Equipped items cannot be offered.";
constexpr const char* kOfferListed = "Auction-listed items cannot be offered.";
constexpr const char* kOfferTraded = "This item is already offered in a trade.";
constexpr const char* kRequested = "The requested item does not belong to your trade partner.";
constexpr const char* kTradeGone = "This trade is no longer available.";
constexpr const char* kNotAddressee = "Only the player this trade was offered to can accept it.";
constexpr const char* kNotParty = "Only the players of this trade can cancel it.";
constexpr const char* kOfferGone = "The offered item is no longer available.";
constexpr const char* kRequestedGone = "The requested item is no longer available.";
constexpr const char* kSyncBody = "The profile sync is invalid.";
}  // namespace text

// 16 to 80 of A-Z a-z 0-9 - _
bool sale_request_id(std::string_view id) {
  // The id is what makes a sale repeatable without paying twice, so a malformed one is refused
  // before it can be filed. Both callers trim it first; 16 and 80 characters pass, 15 and 81 do
  // not.
  if (id.size() < 16 || id.size() > 80) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string new_row_id(const char* prefix) {
  const Bytes bytes = random_bytes(16);
  // An empty id tells the caller that no random bytes were to be had. Both users of this check for
  // it and answer 500 before they open a transaction.
  if (bytes.empty()) return {};
  return std::string(prefix) + hex(bytes);
}

// An item as the service keeps it: a map with a plain id, small.
std::optional<Record> clean_item(const Record& item) {
  // Anything that passes has a string "id" of the plain form, which profile_sync relies on when it
  // reads item["id"] as a string without asking again. The item itself is copied unchanged;
  // whether the game could have made it is a separate question for catalogue_refusal.
  if (!item.is_object()) return std::nullopt;
  auto id = get_string(item, "id");
  if (!id || !fields::plain_id(*id)) return std::nullopt;
  // The size is measured on the serialized text, so nesting and long keys count too: 8192 bytes
  // pass, 8193 do not.
  if (dump_record(item).size() > kMaxItemBytes) return std::nullopt;
  return item;
}

// Why the game could not have made this item ("" when it could): the bank
// takes in and lists only gear of the game's own catalogue, judged by the
// game's own code.
std::string catalogue_refusal(const Record& item) { return VornItemCheck::refusal(item); }

std::int64_t whole(const Record& body, std::string_view key, std::int64_t fallback, std::int64_t lo = 0) {
  // Fractions are cut towards zero and the result is held between lo and kMaxWhole: with lo 1, 7.9
  // gives 7 and -3 gives 1. The bounds are compared as doubles before the cast, because casting a
  // double that does not fit into 64 bits is undefined.
  if (auto n = get_number(body, key)) {
    const double t = std::trunc(*n);
    if (t < static_cast<double>(lo)) return lo;
    if (t > static_cast<double>(kMaxWhole)) return kMaxWhole;
    return static_cast<std::int64_t>(t);
  }
  // The fallback is returned as given, not clamped to lo, so callers pass one that is already in
  // range.
  return fallback;
}

// Looks through the slots of each hero in the record, since an item worn by the hero not currently
// chosen is just as taken. A record or hero entry of the wrong shape counts as wearing nothing.
bool is_equipped(const Record& equipped, std::string_view item_id) {
  if (!equipped.is_object()) return false;
  for (const auto& [hero, slots] : equipped.items()) {
    if (!slots.is_object()) continue;
    for (const auto& [slot, id] : slots.items())
      if (id.is_string() && id.get_ref<const std::string&>() == item_id) return true;
  }
  return false;
}

// Progress only grows: the highest unlocked chapter and each chapter's clears.
Record merge_progress(const Record& server, const Record* device) {
  // Starts from the server's record so that keys other than "unlocked" and "clears" survive the
  // merge. With no device record the merge only brings the server's own progress into the normal
  // shape, which is how economy_row uses it.
  Record out = server.is_object() ? server : Record::object();
  std::int64_t unlocked = std::clamp<std::int64_t>(whole(out, "unlocked", 0), 0, kChapters - 1);
  Record clears = Record::array();
  // This points into `out`, so the loop has to finish reading it before "clears" is replaced
  // below.
  const Record* server_clears = get_array(out, "clears");
  const Record* device_clears = device ? get_array(*device, "clears") : nullptr;
  for (std::int64_t i = 0; i < kChapters; ++i) {
    std::int64_t value = 0;
    // Reads entry i of one list. A missing list, a short list, a non-number and a negative number
    // each count as 0, so the other side's value wins.
    auto at = [&](const Record* list) -> std::int64_t {
      if (!list || static_cast<std::size_t>(i) >= list->size()) return 0;
      auto n = as_number((*list)[static_cast<std::size_t>(i)]);
      if (!n || *n < 0) return 0;
      return static_cast<std::int64_t>(std::min(std::trunc(*n), static_cast<double>(kMaxWhole)));
    };
    // Each chapter is merged on its own: server [3, 1] and device [2, 4, 1] give [3, 4, 1, 0, 0].
    // The result has five entries whatever the lengths of the inputs, and extra entries are
    // dropped.
    value = std::max(at(server_clears), at(device_clears));
    clears.push_back(value);
  }
  // The device's value is clamped before it is compared, so a claim of 9 counts as 4, the last
  // chapter. A device that reports less than the server changes nothing.
  if (device) unlocked = std::max(unlocked, std::clamp<std::int64_t>(whole(*device, "unlocked", 0), 0, kChapters - 1));
  out["unlocked"] = unlocked;
  out["clears"] = std::move(clears);
  return out;
}

// The device's loadouts, keeping only slots that hold the account's own,
// free items: {"0": {slot: id}, "1": {...}}.
Record clean_loadouts(EconomyRows& rows, const std::string& account_id, const Record& equipped) {
  // Both heroes are present in the result even when empty, the same shape normal_loadouts gives,
  // so profile_sync can compare the two with ==.
  Record out = Record{{"0", Record::object()}, {"1", Record::object()}};
  if (!equipped.is_object()) return out;
  for (const char* hero : {"0", "1"}) {
    const Record* slots = get_object(equipped, hero);
    if (!slots) continue;
    std::size_t kept = 0;
    for (const auto& [slot, id] : slots->items()) {
      // Malformed slots are skipped one by one instead of failing the whole loadout. At most 32
      // slots per hero are kept, and slot names have 1 to 32 characters.
      if (kept >= 32 || slot.empty() || slot.size() > 32 || !id.is_string()) continue;
      const std::string& item_id = id.get_ref<const std::string&>();
      if (!fields::plain_id(item_id)) continue;
      auto item = rows.item(item_id);
      if (!item || item->owner_id != account_id) continue;
      // The counterpart of block_reason: there a worn item cannot be listed or offered, here a
      // listed or offered item cannot be worn. Dropping this check would let an item be worn and
      // for sale at the same time.
      if (rows.listing_for_item(item_id) || rows.trade_offering(item_id)) continue;
      out[hero][slot] = item_id;
      ++kept;
    }
  }
  return out;
}

// Only settles the shape and makes no lookups: the slots of heroes "0" and "1" are copied as they
// stand, other keys are dropped and a missing hero becomes an empty object. Ownership is the
// business of clean_loadouts.
Record normal_loadouts(const Record& equipped) {
  Record out = Record{{"0", Record::object()}, {"1", Record::object()}};
  if (!equipped.is_object()) return out;
  for (const char* hero : {"0", "1"})
    if (const Record* slots = get_object(equipped, hero)) out[hero] = *slots;
  return out;
}

std::string seller_name(const Account& account) {
  // An identity without a username is shown by its display name. The same choice names the player
  // in profiles, listings and trades.
  return account.username.empty() ? account.display_name : account.username;
}

Record listing_record(const ListingRow& row, const std::string& asker) {
  // The seller's account id is left out; the asker gets the name and, through is_own, whether the
  // listing is theirs. The record therefore has to be built for each asker and cannot be shared
  // between answers.
  return Record{{"id", row.id},
                {"item", row.item},
                {"item_id", row.item_id},
                {"price", row.price},
                {"seller_name", row.seller_name},
                {"is_own", row.seller_id == asker},
                {"created_at", row.created_at_ms}};
}

}  // namespace

// ---- profile rows ------------------------------------------------------------

namespace {

// The account's economy row, made from its first profile when it has none.
std::optional<EconomyProfileRow> economy_row(StorageTransaction& tx, const Account& account, bool create,
                                             std::int64_t now) {
  // In this function nullopt means a storage failure and nothing else, since an account without a
  // row gets one built below. Callers therefore answer 503 on nullopt without a further check.
  auto row = tx.economy().profile(account.id);
  if (row || tx.failed()) return row;
  EconomyProfileRow fresh;
  fresh.account_id = account.id;
  const auto seed = tx.profile(account.id);
  if (tx.failed()) return std::nullopt;
  // The first row is seeded from the profile the service already holds, or from the default
  // profile when there is none. This is where starting gold enters the economy, and it does not
  // come from the request body.
  const Record base = seed && seed->is_object()
                          ? *seed
                          : default_profile(account, account.last_device_id.empty() ? account.id : account.last_device_id);
  // Kept in lower case because trade_create lowers the target device id before it looks up the
  // partner by it.
  fresh.device_id = fields::lower_ascii(string_or(base, "device_id", account.id));
  fresh.hero = std::clamp<std::int64_t>(whole(base, "hero", 0), 0, 1);
  fresh.gold = whole(base, "gold", 0);
  fresh.gold_earned_total = whole(base, "gold_earned_total", 0);
  fresh.equipped = normal_loadouts(base.value("equipped", Record::object()));
  fresh.equipped_revision = whole(base, "equipped_revision", 0);
  // Merging with no device side clamps "unlocked" and pads "clears" to five entries, so a stored
  // row starts in the shape later merges produce.
  fresh.dungeon_progress = merge_progress(base.value("dungeon_progress", Record::object()), nullptr);
  fresh.total_runs = whole(base, "total_runs", 0);
  fresh.victories = whole(base, "victories", 0);
  fresh.lifetime_kills = whole(base, "lifetime_kills", 0);
  fresh.lifetime_damage = whole(base, "lifetime_damage", 0);
  fresh.best_level = whole(base, "best_level", 1, 1);
  fresh.longest_run = std::max(0.0, number_or(base, "longest_run", 0.0));
  fresh.updated_at_ms = now;
  // With `create` false the row is built and returned but not stored, which lets the read-only
  // requests show a profile for an account that has none yet. Passing true needs a write
  // transaction.
  if (create && !tx.economy().put_profile(fresh)) return std::nullopt;
  return fresh;
}

Record profile_record(StorageTransaction& tx, const EconomyProfileRow& row, const Account& account) {
  Record p = Record::object();
  p["device_id"] = row.device_id;
  p["name"] = seller_name(account);
  p["hero"] = row.hero;
  p["gold"] = row.gold;
  p["gold_earned_total"] = row.gold_earned_total;
  Record inventory = Record::array();
  // The inventory is read from the item rows at the moment of the call, not from `row`. Callers
  // that move items must do so before they build the profile, or the answer shows the old
  // inventory.
  for (auto& item : tx.economy().items_of(account.id)) inventory.push_back(std::move(item.body));
  p["inventory"] = std::move(inventory);
  p["equipped"] = normal_loadouts(row.equipped);
  p["equipped_revision"] = row.equipped_revision;
  p["dungeon_progress"] = row.dungeon_progress;
  p["total_runs"] = row.total_runs;
  p["victories"] = row.victories;
  p["lifetime_kills"] = row.lifetime_kills;
  p["lifetime_damage"] = row.lifetime_damage;
  p["best_level"] = row.best_level;
  p["longest_run"] = row.longest_run;
  p["boss_reward_receipts"] = tx.economy().boss_receipts(account.id);
  return p;
}

// Why the account may not sell, list or offer this item ("" when it may).
enum class Use { sell, list, offer };
std::string block_reason(EconomyRows& rows, const EconomyProfileRow& profile, const std::string& item_id, Use use) {
  // The checks go from equipment to listing to trade and the first hit decides the text, so an
  // item that is both worn and listed reports that it is worn. Only the wording depends on `use`;
  // the three rules are the same for selling, listing and offering. Ownership is not checked here,
  // so callers do that first.
  if (is_equipped(profile.equipped, item_id))
    return use == Use::sell ? text::kSellEquipped : use == Use::list ? text::kListEquipped : text::kOfferEquipped;
  if (rows.listing_for_item(item_id))
    return use == Use::sell ? text::kSellListed : use == Use::list ? text::kListListed : text::kOfferListed;
  if (rows.trade_offering(item_id))
    return use == Use::sell ? text::kSellTraded : use == Use::list ? text::kListTraded : text::kOfferTraded;
  return "";
}

// One sale of an owned, free item: the item leaves, its value (from the
// game's own table) is paid, and the request id is filed. Inside the caller's transaction.
struct SaleOutcome {
  bool ok = false;
  // 503 stands for a storage failure and can come with an empty or unrelated reason, so callers
  // test for it before they look at `ok` or `reason`. With 404 or 409 the reason is the text for
  // the player.
  int status = 200;
  std::string reason;
  std::int64_t value = 0;
  bool idempotent = false;
};
SaleOutcome sell_item(StorageTransaction& tx, EconomyProfileRow& profile, const std::string& item_id,
                      const std::string& request_id, std::int64_t now) {
  SaleOutcome out;
  EconomyRows& rows = tx.economy();
  // A repeated request must be recognised before the item is looked at, because after the first
  // sale the item no longer belongs to the account and the repeat would be refused as not found.
  // Say item A brought 40 gold under one request id: the same pair again answers ok with 40,
  // marked idempotent, and pays nothing, while that id with item B is refused with 409.
  if (auto earlier = rows.sale(profile.account_id, request_id)) {
    if (earlier->item_id != item_id) {
      out.status = 409;
      out.reason = text::kRequestReused;
      return out;
    }
    out.ok = true;
    out.idempotent = true;
    out.value = earlier->sale_value;
    return out;
  }
  // An empty lookup can also mean that the lookup failed. Going on would risk paying a sale that
  // was already filed. The comma expression sets the status and then returns the outcome.
  if (tx.failed()) return out.status = 503, out;
  auto item = rows.item(item_id);
  if (!item || item->owner_id != profile.account_id) {
    out.status = tx.failed() ? 503 : 404;
    out.reason = text::kNotFound;
    return out;
  }
  const std::string blocked = block_reason(rows, profile, item_id, Use::sell);
  if (!blocked.empty()) {
    out.status = 409;
    out.reason = blocked;
    return out;
  }
  // The value comes from the stored item body, not from anything the request says, and it is filed
  // with the formula version that produced it.
  const std::int64_t value = VornGearSaleValue::sale_value(item->body);
  SaleRow sale{profile.account_id, request_id, item_id, value, VornGearSaleValue::FORMULA_VERSION, now};
  // The sale is filed before the item or the gold is touched, so a duplicate can still be turned
  // down with nothing else changed. The request id was checked above, so a duplicate at this point
  // is answered as an item that is no longer there.
  const WriteResult filed = rows.insert_sale(sale);
  if (filed == WriteResult::duplicate) {
    out.status = 409;
    out.reason = text::kNotFound;
    return out;
  }
  // The sold item keeps its row with an empty owner instead of being deleted. The id thus stays
  // known, and a later sync that still carries the item cannot bring it back as new.
  if (filed != WriteResult::ok || !rows.set_item_owner(item_id, "") || !rows.delete_trades_with_item(item_id))
    return out.status = 503, out;
  // The caller's own copy of the row is updated along with the stored one. Several sales in one
  // sync add up this way: 100 gold with sales of 30 and 20 ends at 150.
  profile.gold = std::min(kMaxWhole, profile.gold + value);
  profile.updated_at_ms = now;
  if (!rows.put_profile(profile)) return out.status = 503, out;
  out.ok = true;
  out.value = value;
  return out;
}

}  // namespace

std::optional<Record> Api::economy_profile_answer(StorageTransaction& tx, const Account& account) {
  // Reads only what is stored: unlike economy_row, it does not build a profile from the seed when
  // the row is absent.
  auto row = tx.economy().profile(account.id);
  if (!row) return std::nullopt;
  return profile_record(tx, *row, account);
}

std::optional<EconomyProfileRow> Api::economy_row_for(StorageTransaction& tx, const Account& account,
                                                      std::int64_t now_ms) {
  // Stores the row when it is new, so this must be called inside a write transaction.
  return economy_row(tx, account, true, now_ms);
}

std::string Api::economy_offer_block(EconomyRows& rows, const EconomyProfileRow& owner, const std::string& item_id) {
  return block_reason(rows, owner, item_id, Use::offer);
}

// ---- profile ------------------------------------------------------------------

void Api::profile_sync(const ApiRequest& request, const Record& body, Reply& reply) {
  // Everything is read and checked before the write transaction opens.
  std::vector<Record> items;
  Record refused_items = Record::array();
  if (const Record* list = find_field(body, "inventory")) {
    // A list of the wrong type or size rejects the sync before a transaction is opened. An absent
    // inventory is allowed and simply adds no items.
    if (!list->is_array() || list->size() > kMaxSyncItems) return reply(error_answer(400, text::kSyncBody));
    items.reserve(list->size());
    for (const Record& entry : *list) {
      auto item = clean_item(entry);
      // An entry that is not an object, has no plain id or is too large is left out without a
      // word, as it may have no id to name it by. Only refusals by the catalogue are reported
      // back.
      if (!item) continue;
      if (std::string why = catalogue_refusal(*item); !why.empty()) {
        // Not taken; the device hears which and why.
        if (refused_items.size() < kMaxRefusedItems)
          refused_items.push_back(Record{{"item_id", (*item)["id"]}, {"reason", std::move(why)}});
        continue;
      }
      items.push_back(std::move(*item));
    }
  }
  Record pending = Record::array();
  if (const Record* list = find_field(body, "pending_gear_sales")) {
    if (!list->is_array()) return reply(error_answer(400, errors::kGearSales));
    for (std::size_t i = 0; i < list->size() && i < kMaxPendingSales; ++i) pending.push_back((*list)[i]);
  }
  const Record* device_progress = get_object(body, "dungeon_progress");
  const Record* device_equipped = get_object(body, "equipped");
  // Without a usable revision the device's loadout is ignored further down, since there is no
  // telling which state it was built on.
  const auto device_revision = get_int(body, "equipped_revision", 0, kMaxWhole);

  const std::int64_t now = unix_ms();
  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  auto row = economy_row(*tx, auth->account, true, now);
  if (!row) return reply(storage_failure());
  EconomyRows& rows = tx->economy();
  const std::string& me = auth->account.id;

  // New items of the device. An id the service ever knew (owned by anyone,
  // or sold) is never taken again: the service's word on it stands.
  for (const Record& item : items) {
    const WriteResult written = rows.insert_item(EconomyItemRow{item["id"].get<std::string>(), me, item});
    // Only a real failure stops the sync. A duplicate is the ordinary case, because a device that
    // sends its inventory again repeats ids the service already holds.
    if (written == WriteResult::failed) return reply(storage_failure());
  }

  // Sales made offline: paid once each, by the service's own valuation.
  Record acknowledgements = Record::array();
  for (const Record& sale : pending) {
    const std::string request_id = fields::trim(string_or(sale, "request_id", ""));
    const std::string item_id = fields::trim(string_or(sale, "item_id", ""));
    // The ids are echoed back trimmed, and each sale that was read gets its own acknowledgement,
    // so one rejected sale does not hold up the others or the rest of the sync.
    Record ack{{"request_id", request_id}, {"item_id", item_id}};
    if (!sale_request_id(request_id) || !fields::plain_id(item_id)) {
      ack["ok"] = false;
      ack["status"] = "rejected";
      ack["reason"] = text::kRequestId;
      acknowledgements.push_back(std::move(ack));
      continue;
    }
    // An item sold before the service ever heard of it is filed as this account's first.
    if (!rows.item(item_id) && !tx->failed()) {
      // The object check comes first because value() throws on anything that is not an object. The
      // copy is used only when its id equals the id being sold; otherwise a sale could name one
      // item and file another.
      if (auto copy = sale.is_object() ? clean_item(sale.value("item", Record::object())) : std::nullopt;
          copy && string_or(*copy, "id", "") == item_id) {
        if (std::string why = catalogue_refusal(*copy); !why.empty()) {
          ack["ok"] = false;
          ack["status"] = "rejected";
          ack["reason"] = std::move(why);
          acknowledgements.push_back(std::move(ack));
          continue;
        }
        if (rows.insert_item(EconomyItemRow{item_id, me, *copy}) == WriteResult::failed)
          return reply(storage_failure());
      }
    }
    // The sale is judged against the loadout the service held before this sync, as the device's
    // equipment is taken in only afterwards. A sale acknowledged earlier is answered as sold again
    // with its first value, which settles a device that lost the previous answer.
    const SaleOutcome outcome = sell_item(*tx, *row, item_id, request_id, now);
    if (outcome.status == 503 || tx->failed()) return reply(storage_failure());
    ack["ok"] = outcome.ok;
    ack["status"] = outcome.ok ? "sold" : "rejected";
    ack["reason"] = outcome.reason;
    if (outcome.ok) ack["sale_value"] = outcome.value;
    acknowledgements.push_back(std::move(ack));
  }

  // Equipment: taken when the device built on the service's current
  // revision; an unchanged loadout needs no new revision.
  bool equipped_applied = false;
  // With the service at revision 7, a changed loadout sent with 7 is stored and becomes revision
  // 8. One sent with 6 is left aside, equipped_applied stays false and the answer's profile
  // carries the service's loadout and revision for the device to take over. An equal loadout
  // counts as applied whatever revision came with it.
  if (device_equipped && device_revision) {
    const Record loadouts = clean_loadouts(rows, me, *device_equipped);
    const Record current = normal_loadouts(row->equipped);
    if (loadouts == current) {
      equipped_applied = true;
    } else if (*device_revision == row->equipped_revision) {
      row->equipped = loadouts;
      row->equipped_revision = std::min(kMaxWhole, row->equipped_revision + 1);
      equipped_applied = true;
    }
  }
  // Equipment the service holds must still be the account's own and free.
  row->equipped = clean_loadouts(rows, me, row->equipped);

  // Progress and lifetime counters only grow; gold is never taken from a device.
  row->dungeon_progress = merge_progress(row->dungeon_progress, device_progress);
  // An absent counter reads as 0, or 1 for best_level, and so leaves the stored value alone. With
  // 120 stored, 90 from the device keeps 120 and 150 raises it.
  row->gold_earned_total = std::max(row->gold_earned_total, whole(body, "gold_earned_total", 0));
  row->total_runs = std::max(row->total_runs, whole(body, "total_runs", 0));
  row->victories = std::max(row->victories, whole(body, "victories", 0));
  row->lifetime_kills = std::max(row->lifetime_kills, whole(body, "lifetime_kills", 0));
  row->lifetime_damage = std::max(row->lifetime_damage, whole(body, "lifetime_damage", 0));
  row->best_level = std::max(row->best_level, whole(body, "best_level", 1, 1));
  // Taken as a real number, unlike the counters above, and cut at 1e9.
  if (auto longest = get_number(body, "longest_run"); longest && *longest > row->longest_run)
    row->longest_run = std::min(*longest, 1e9);
  // The hero is a choice and not a record, so the device's latest value replaces the stored one,
  // up or down. A missing or other value leaves it unchanged.
  if (auto hero = get_int(body, "hero", 0, 1)) row->hero = *hero;
  row->updated_at_ms = now;
  if (!rows.put_profile(*row)) return reply(storage_failure());

  Record answer = Record::object();
  // Built after the item rows have changed, so the inventory already has the newly filed items and
  // lacks the sold ones.
  answer["profile"] = profile_record(*tx, *row, auth->account);
  answer["equipped_applied"] = equipped_applied;
  answer["gear_sales"] = std::move(acknowledgements);
  if (!refused_items.empty()) answer["refused_items"] = std::move(refused_items);
  commit_and_answer(*tx, std::move(answer), reply);
}

void Api::profile_fetch(const ApiRequest& request, const Record&, Reply& reply) {
  auto tx = storage_.begin(false);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  // The transaction is read-only, so a missing row is built for the answer and not stored.
  auto row = economy_row(*tx, auth->account, false, unix_ms());
  if (!row) return reply(storage_failure());
  Record answer{{"profile", profile_record(*tx, *row, auth->account)}};
  // profile_record has no way to report a failed read, so the transaction is checked before a
  // possibly incomplete inventory goes out as a 200.
  if (tx->failed()) return reply(storage_failure());
  reply(ok_answer(std::move(answer)));
}

// ---- auction house ----------------------------------------------------------------

void Api::auction_list(const ApiRequest& request, const Record&, Reply& reply) {
  // "10" gives 10, "0" gives 1 and "500" gives 40. Text that is not a number to its end, such as
  // "12x", and an empty value keep the default.
  int limit = kAuctionLimit;
  if (auto asked = fields::query_value(request.query, "limit")) {
    char* end = nullptr;
    const long n = std::strtol(asked->c_str(), &end, 10);
    if (end && *end == '\0' && !asked->empty()) limit = static_cast<int>(std::clamp<long>(n, 1, kAuctionLimit));
  }
  auto tx = storage_.begin(false);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  Record listings = Record::array();
  for (const ListingRow& row : tx->economy().newest_listings(limit))
    listings.push_back(listing_record(row, auth->account.id));
  if (tx->failed()) return reply(storage_failure());
  reply(ok_answer(Record{{"listings", std::move(listings)}}));
}

void Api::auction_create(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto item_id = fields::plain_id_field(body, "item_id");
  if (!item_id) return reply(error_answer(400, text::kItemId));
  // The bounds are far wider than the price range so that the next line makes the real decision; a
  // price get_int rejects and one out of range get the same text. 1 and 1000000 are both accepted.
  const auto price = get_int(body, "price", INT64_MIN / 2, INT64_MAX / 2);
  if (!price || *price < kMinPrice || *price > kMaxPrice) return reply(error_answer(400, text::kPrice));
  const std::string id = new_row_id("lst-");
  if (id.empty()) return reply(error_answer(500, errors::kInternal));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  auto row = economy_row(*tx, auth->account, true, now);
  if (!row) return reply(storage_failure());
  EconomyRows& rows = tx->economy();
  auto item = rows.item(*item_id);
  if (tx->failed()) return reply(storage_failure());
  if (!item || item->owner_id != auth->account.id) return reply(error_answer(404, text::kNotFound));
  const std::string blocked = block_reason(rows, *row, *item_id, Use::list);
  // Checked before `blocked` is read, so that a failed lookup is answered with 503 and not taken
  // to mean that the item is free.
  if (tx->failed()) return reply(storage_failure());
  if (!blocked.empty()) return reply(error_answer(409, blocked));
  // An item kept from before the catalogue was checked is never sold on.
  if (std::string why = catalogue_refusal(item->body); !why.empty()) return reply(error_answer(422, why));
  // The listing keeps its own copy of the item body and of the seller's name as they are now, and
  // those copies are what auction_list shows.
  ListingRow listing{id, *item_id, auth->account.id, seller_name(auth->account), *price, now, item->body};
  const WriteResult written = rows.insert_listing(listing);
  // The storage has the last word on one listing per item, and its duplicate gets the same text as
  // the check in block_reason.
  if (written == WriteResult::duplicate) return reply(error_answer(409, text::kListListed));
  if (written != WriteResult::ok) return reply(storage_failure());
  Record answer{{"listing", listing_record(listing, auth->account.id)},
                {"profile", profile_record(*tx, *row, auth->account)}};
  commit_and_answer(*tx, std::move(answer), reply);
}

void Api::auction_buy(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto listing_id = fields::plain_id_field(body, "listing_id");
  if (!listing_id) return reply(error_answer(400, text::kListingId));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  EconomyRows& rows = tx->economy();
  auto listing = rows.listing(*listing_id);
  if (tx->failed()) return reply(storage_failure());
  if (!listing) return reply(error_answer(409, text::kListingGone));
  // Beyond the rule itself, this keeps buyer and seller two different rows. With one account as
  // both, 500 gold and a price of 100 would load two copies, 400 and 600 after the payment, and
  // the copy written last would win.
  if (listing->seller_id == auth->account.id) return reply(error_answer(409, text::kOwnListing));
  auto buyer = economy_row(*tx, auth->account, true, now);
  if (!buyer) return reply(storage_failure());
  // Exactly the price is enough and leaves a balance of 0, so the subtraction below cannot take
  // the gold under zero.
  if (buyer->gold < listing->price) return reply(error_answer(409, text::kNoGold));
  auto seller_account = tx->account_by_id(listing->seller_id);
  if (tx->failed()) return reply(storage_failure());
  if (!seller_account) return reply(error_answer(409, text::kListingGone));
  auto seller = economy_row(*tx, *seller_account, true, now);
  auto item = rows.item(listing->item_id);
  if (!seller || tx->failed()) return reply(storage_failure());
  // The listing only says what was true when it was made, so ownership and equipment are checked
  // again before any gold moves.
  if (!item || item->owner_id != listing->seller_id || is_equipped(seller->equipped, listing->item_id)) {
    // A listing whose item is gone can never be bought: it leaves the house.
    if (!rows.delete_listing(listing->id) || !tx->commit()) return reply(storage_failure());
    // The listing's removal is committed by hand because commit_and_answer would send a 200, while
    // the buyer has to hear a refusal.
    return reply(error_answer(409, text::kListingGone));
  }
  buyer->gold -= listing->price;
  buyer->updated_at_ms = now;
  // The seller's balance stops at kMaxWhole; anything above it is not credited.
  seller->gold = std::min(kMaxWhole, seller->gold + listing->price);
  seller->updated_at_ms = now;
  // The writes stop at the first one that fails, and the return leaves without a commit, so gold
  // and item change hands together or not at all. The listing and the trades with the item go too,
  // as they were made under the old owner.
  if (!rows.delete_listing(listing->id) || !rows.delete_trades_with_item(listing->item_id) ||
      !rows.set_item_owner(listing->item_id, auth->account.id) || !rows.put_profile(*buyer) ||
      !rows.put_profile(*seller))
    return reply(storage_failure());
  Record answer{{"ok", true},
                {"listing_id", listing->id},
                {"item_id", listing->item_id},
                {"price", listing->price},
                {"buyer_profile", profile_record(*tx, *buyer, auth->account)}};
  commit_and_answer(*tx, std::move(answer), reply);
}

void Api::auction_cancel(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto listing_id = fields::plain_id_field(body, "listing_id");
  if (!listing_id) return reply(error_answer(400, text::kListingId));
  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  EconomyRows& rows = tx->economy();
  auto listing = rows.listing(*listing_id);
  if (tx->failed()) return reply(storage_failure());
  if (!listing) return reply(error_answer(409, text::kListingGone));
  if (listing->seller_id != auth->account.id) return reply(error_answer(403, text::kNotSeller));
  // Only the listing row goes. The item stayed the seller's throughout, so there is nothing to
  // hand back.
  if (!rows.delete_listing(listing->id) || !tx->commit()) return reply(storage_failure());
  reply(ok_answer(Record{{"ok", true}, {"listing_id", listing->id}, {"item_id", listing->item_id}}));
}

// ---- direct trades -----------------------------------------------------------------

namespace {

Record trade_record(StorageTransaction& tx, const TradeRow& row) {
  Record out{{"id", row.id},
             {"offered_item_id", row.offered_item_id},
             {"requested_item_id", row.requested_item_id},
             {"created_at", row.created_at_ms}};
  // A side without an economy row gets an empty device id, and a missing account or item an empty
  // name or object, so one incomplete trade does not spoil the list. Failed reads look the same in
  // here, so the callers must check the transaction.
  auto from = tx.economy().profile(row.from_id);
  auto to = tx.economy().profile(row.to_id);
  out["from_device_id"] = from ? from->device_id : "";
  out["to_device_id"] = to ? to->device_id : "";
  auto from_account = tx.account_by_id(row.from_id);
  out["from_name"] = from_account ? seller_name(*from_account) : "";
  auto offered = tx.economy().item(row.offered_item_id);
  out["offered_item"] = offered ? offered->body : Record::object();
  // What the trade asks for in return is shown to both sides.
  if (!row.requested_item_id.empty()) {
    auto requested = tx.economy().item(row.requested_item_id);
    out["requested_item"] = requested ? requested->body : Record::object();
  }
  return out;
}

}  // namespace

void Api::trade_list(const ApiRequest& request, const Record&, Reply& reply) {
  auto tx = storage_.begin(false);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  Record trades = Record::array();
  for (const TradeRow& row : tx->economy().trades_of(auth->account.id)) trades.push_back(trade_record(*tx, row));
  Record answer{{"trades", std::move(trades)}};
  // The profile is added only when the account already has an economy row; unlike profile_fetch,
  // nothing is built for one that has none.
  if (auto row = tx->economy().profile(auth->account.id)) answer["profile"] = profile_record(*tx, *row, auth->account);
  if (tx->failed()) return reply(storage_failure());
  reply(ok_answer(std::move(answer)));
}

void Api::trade_create(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto item_id = fields::plain_id_field(body, "item_id");
  if (!item_id) return reply(error_answer(400, text::kItemId));
  const auto target = get_string(body, "target_device_id");
  const std::string target_device = target ? fields::lower_ascii(fields::trim(*target)) : "";
  if (target_device.empty() || target_device.size() > 128) return reply(error_answer(400, errors::kDeviceId));
  std::string requested;
  // An absent, null or blank field means that nothing is asked in return, and `requested` stays
  // empty. Text that is neither blank nor a plain id is an error, because treating it as blank
  // would turn a swap into a gift.
  if (const Record* field = find_field(body, "requested_item_id"); field && !field->is_null()) {
    const auto asked = fields::plain_id_field(body, "requested_item_id");
    const bool blank = field->is_string() && fields::trim(field->get<std::string>()).empty();
    if (!asked && !blank) return reply(error_answer(400, text::kItemId));
    if (asked) requested = *asked;
  }
  const std::string id = new_row_id("trd-");
  if (id.empty()) return reply(error_answer(500, errors::kInternal));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  EconomyRows& rows = tx->economy();
  auto row = economy_row(*tx, auth->account, true, now);
  if (!row) return reply(storage_failure());
  const auto partner = rows.account_for_device(target_device);
  if (tx->failed()) return reply(storage_failure());
  if (!partner) return reply(error_answer(404, text::kPartner));
  if (*partner == auth->account.id) return reply(error_answer(409, text::kSelf));
  auto item = rows.item(*item_id);
  if (tx->failed()) return reply(storage_failure());
  if (!item || item->owner_id != auth->account.id) return reply(error_answer(404, text::kNotFound));
  const std::string blocked = block_reason(rows, *row, *item_id, Use::offer);
  if (!blocked.empty()) return reply(error_answer(409, blocked));
  if (std::string why = catalogue_refusal(item->body); !why.empty()) return reply(error_answer(422, why));
  if (!requested.empty()) {
    auto wanted = rows.item(requested);
    if (tx->failed()) return reply(storage_failure());
    // Only ownership is checked for the requested item at this point. Whether it is worn, listed
    // or offered elsewhere is decided in trade_accept, as that can change while the trade is open.
    if (!wanted || wanted->owner_id != *partner) return reply(error_answer(409, text::kRequested));
  }
  const TradeRow trade{id, auth->account.id, *partner, *item_id, requested, now};
  const WriteResult written = rows.insert_trade(trade);
  if (written == WriteResult::duplicate) return reply(error_answer(409, text::kOfferTraded));
  if (written != WriteResult::ok) return reply(storage_failure());
  Record answer{{"trade", trade_record(*tx, trade)}};
  commit_and_answer(*tx, std::move(answer), reply);
}

void Api::trade_accept(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto trade_id = fields::plain_id_field(body, "trade_id");
  if (!trade_id) return reply(error_answer(400, text::kTradeId));
  const std::int64_t now = unix_ms();
  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  EconomyRows& rows = tx->economy();
  auto trade = rows.trade(*trade_id);
  if (tx->failed()) return reply(storage_failure());
  if (!trade) return reply(error_answer(409, text::kTradeGone));
  // Only the addressee may accept. trade_create refuses trades with oneself, so giver and taker
  // below are two different rows and neither write overwrites the other.
  if (trade->to_id != auth->account.id) return reply(error_answer(403, text::kNotAddressee));
  auto from_account = tx->account_by_id(trade->from_id);
  if (tx->failed()) return reply(storage_failure());
  if (!from_account) return reply(error_answer(409, text::kTradeGone));
  auto giver = economy_row(*tx, *from_account, true, now);
  auto taker = economy_row(*tx, auth->account, true, now);
  if (!giver || !taker) return reply(storage_failure());
  auto offered = rows.item(trade->offered_item_id);
  if (tx->failed()) return reply(storage_failure());
  // For refusals that no retry can cure: the dead trade is deleted and the deletion committed, and
  // only then is the 409 sent. A plain error answer would leave the trade on both players' lists.
  auto refuse = [&](const char* reason) {
    if (!rows.delete_trade(trade->id) || !tx->commit()) return reply(storage_failure());
    reply(error_answer(409, reason));
  };
  // block_reason cannot be used for this item, because the trade being accepted offers it and
  // would itself count as a block. Equipment and listing are therefore checked one by one.
  if (!offered || offered->owner_id != trade->from_id || is_equipped(giver->equipped, trade->offered_item_id) ||
      rows.listing_for_item(trade->offered_item_id))
    return refuse(text::kOfferGone);
  if (!trade->requested_item_id.empty()) {
    auto wanted = rows.item(trade->requested_item_id);
    if (tx->failed()) return reply(storage_failure());
    if (!wanted || wanted->owner_id != auth->account.id) return refuse(text::kRequestedGone);
    // This refusal leaves the trade in place: the item is still the accepter's, who can take it
    // off or withdraw the listing or offer that holds it and then accept again.
    const std::string blocked = block_reason(rows, *taker, trade->requested_item_id, Use::offer);
    if (!blocked.empty()) return reply(error_answer(409, blocked));
  }
  // Clears the trades by item before the owner changes, which is also how the accepted trade goes;
  // no separate delete_trade is made on this path.
  if (!rows.delete_trades_with_item(trade->offered_item_id) ||
      !rows.set_item_owner(trade->offered_item_id, auth->account.id))
    return reply(storage_failure());
  // The second half of the swap, skipped for a gift. It shares the transaction with the first
  // half, so a failure here leaves without a commit and the offered item stays with the giver as
  // well.
  if (!trade->requested_item_id.empty() && (!rows.delete_trades_with_item(trade->requested_item_id) ||
                                             !rows.set_item_owner(trade->requested_item_id, trade->from_id)))
    return reply(storage_failure());
  giver->updated_at_ms = now;
  taker->updated_at_ms = now;
  if (!rows.put_profile(*giver) || !rows.put_profile(*taker)) return reply(storage_failure());
  // Only the asker's own profile goes back: the partner's inventory and gold are theirs.
  Record profiles = Record::object();
  // The profile is keyed by the taker's device id, or by the account id when the row has none.
  profiles[taker->device_id.empty() ? auth->account.id : taker->device_id] = profile_record(*tx, *taker, auth->account);
  Record answer{{"ok", true}, {"trade_id", trade->id}, {"profiles", std::move(profiles)}};
  commit_and_answer(*tx, std::move(answer), reply);
}

void Api::trade_cancel(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto trade_id = fields::plain_id_field(body, "trade_id");
  if (!trade_id) return reply(error_answer(400, text::kTradeId));
  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  auto trade = tx->economy().trade(*trade_id);
  if (tx->failed()) return reply(storage_failure());
  if (!trade) return reply(error_answer(409, text::kTradeGone));
  // Either side may end the trade: the sender withdraws it, the addressee declines it. The items
  // did not move when it was created, so deleting the row is all it takes.
  if (trade->from_id != auth->account.id && trade->to_id != auth->account.id)
    return reply(error_answer(403, text::kNotParty));
  if (!tx->economy().delete_trade(trade->id) || !tx->commit()) return reply(storage_failure());
  reply(ok_answer(Record{{"ok", true}, {"trade_id", trade->id}}));
}

// ---- gear sale ---------------------------------------------------------------------

void Api::gear_sale_preview(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto item_id = fields::plain_id_field(body, "item_id");
  if (!item_id) return reply(error_answer(400, text::kItemId));
  auto tx = storage_.begin(false);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  auto row = economy_row(*tx, auth->account, false, unix_ms());
  if (!row) return reply(storage_failure());
  EconomyRows& rows = tx->economy();
  auto item = rows.item(*item_id);
  if (tx->failed()) return reply(storage_failure());
  if (!item || item->owner_id != auth->account.id) {
    // Unlike gear_sale, which answers 404, the preview treats an item that is not the account's as
    // an ordinary result: status 200 with ok and can_sell false.
    return reply(ok_answer(Record{{"ok", false}, {"can_sell", false}, {"item_id", *item_id}, {"reason", text::kNotFound}}));
  }
  const std::string blocked = block_reason(rows, *row, *item_id, Use::sell);
  if (tx->failed()) return reply(storage_failure());
  // The valuation fills the record first and the fields below are set on top of it. A blocked item
  // still gets its preview, with ok true, can_sell false and the reason why.
  Record answer = VornGearSaleValue::preview(item->body);
  answer["ok"] = true;
  answer["can_sell"] = blocked.empty();
  answer["reason"] = blocked;
  answer["item_id"] = *item_id;
  reply(ok_answer(std::move(answer)));
}

void Api::gear_sale(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto item_id = fields::plain_id_field(body, "item_id");
  if (!item_id) return reply(error_answer(400, text::kItemId));
  const std::string request_id = fields::trim(string_or(body, "request_id", ""));
  if (!sale_request_id(request_id)) return reply(error_answer(400, text::kRequestId));
  const std::int64_t now = unix_ms();
  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  auto row = economy_row(*tx, auth->account, true, now);
  if (!row) return reply(storage_failure());
  const SaleOutcome outcome = sell_item(*tx, *row, *item_id, request_id, now);
  // The storage failure is sorted out first, because the outcome's reason may be empty or
  // misleading then and 503 tells the client to try again with the same request id.
  if (outcome.status == 503 || tx->failed()) return reply(storage_failure());
  // Leaves without a commit, so a refused sale changes nothing, and an economy row first made by
  // this request is not kept either.
  if (!outcome.ok) return reply(error_answer(outcome.status, outcome.reason));
  // A repeated request gets the same sale_value with idempotent true, and the profile shows the
  // balance as it stands now, which may have moved since the first sale.
  Record answer{{"ok", true},
                {"item_id", *item_id},
                {"request_id", request_id},
                {"sale_value", outcome.value},
                {"idempotent", outcome.idempotent},
                {"formula_version", VornGearSaleValue::FORMULA_VERSION},
                {"profile", profile_record(*tx, *row, auth->account)}};
  commit_and_answer(*tx, std::move(answer), reply);
}

}  // namespace vg::service
