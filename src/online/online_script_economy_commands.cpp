// The driver's economy commands: the armory's own operations on the live
// service, as a player makes them. Gear as a run drops it, the profile sync,
// the gear sale, the auction house (list, browse, buy) and direct trades
// (offer, accept); the armory as it stands after them; and the device id,
// handed to another process through a file for a trade.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "online/online_client.h"
#include "online/online_script_driver.h"

namespace vg {

namespace {

constexpr std::size_t MAX_SHARED_FILE = 256;
constexpr std::int64_t MAX_PRICE = 1'000'000'000;

double timeout_of(const Record& command, double fallback) {
  const auto value = get_number(command, "timeout_s");
  return value && *value > 0 && *value <= 600 ? *value : fallback;
}

std::string text_of(const Record& record, const char* key) {
  const Record* value = find_field(record, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Starts an economy operation and waits for its completion text.
bool complete(OnlineScriptDriver& d, const std::string& action, const std::function<void()>& start, Record& result,
              double timeout_s) {
  if (!d.settle()) {
    result["message"] = "the channel stayed busy";
    return false;
  }
  const Record filter{{"action", action}};
  while (d.take("economy_action_completed", filter)) {
  }
  start();
  std::optional<Record> done;
  if (!d.frames_until([&] { return (done = d.take("economy_action_completed", filter)).has_value(); }, timeout_s)) {
    result["message"] = "no completion for " + action;
    return false;
  }
  result["message"] = string_or(*done, "message", "");
  return bool_or(*done, "success", false);
}

// Asks for a list (the auction house or the trades) and waits for it.
bool fetch_list(OnlineScriptDriver& d, Signal<Record>& received, const std::function<void()>& start, Record& rows,
                Record& result, double timeout_s) {
  if (!d.settle()) {
    result["message"] = "the channel stayed busy";
    return false;
  }
  bool got = false;
  Connection link = received.connect([&](Record list) {
    rows = std::move(list);
    got = true;
  });
  start();
  if (!d.frames_until([&] { return got; }, timeout_s)) {
    result["message"] = "no list";
    return false;
  }
  return true;
}

// A first line another process wrote whole.
std::optional<std::string> first_line_of(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec) ||
      std::filesystem::file_size(path, ec) > MAX_SHARED_FILE)
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  if (line.empty()) return std::nullopt;
  return line;
}

// Written to a temporary name and renamed, so the reader never sees half of it.
bool write_whole(const std::string& path, const std::string& text) {
  if (path.empty()) return false;
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text << "\n";
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

Record armory_of(OnlineScriptDriver& d) {
  ProfileStore& p = d.profile();
  Record items = Record::array();
  for (const Record& item : p.inventory()) items.push_back(text_of(item, "id"));
  return Record{{"items", items},
                {"gold", p.gold()},
                {"locks", p.data().value("economy_item_locks", Record::object())},
                {"device_id", p.device_id()},
                {"economy_owner", p.economy_owner()}};
}

}  // namespace

void register_economy_script_commands() {
  using D = OnlineScriptDriver;

  // Gear as a run drops it: {"op": "gear_add", "id": "...", "seed": 3}.
  D::register_command("gear_add", [](D& d, const Record& c, Record& r) {
    const std::string id = text_of(c, "id");
    const std::int64_t seed = get_int(c, "seed", 1, 1'000'000).value_or(1);
    VornItemFactory factory{seed};
    Record item = factory.generate_item_for_source("frostfrog", 3, "normal", "", "revorad", "weapon");
    if (id.empty() || item.empty()) {
      r["message"] = "no item";
      return false;
    }
    item["id"] = id;
    r["item"] = id;
    return d.profile().add_item(item);
  });

  // The profile sync, as the armory queues it; waits for its completion.
  D::register_command("economy_sync", [](D& d, const Record& c, Record& r) {
    // A game just started first restores its identity's inventory.
    if (!d.frames_until([&] { return d.client().canonical_identity_ready(); }, timeout_of(c, 30.0))) {
      r["message"] = "the inventory was never restored";
      return false;
    }
    return complete(d, "economy_sync", [&] { d.client().queue_profile_sync(); }, r, timeout_of(c, 30.0));
  });

  // Waits until the device and the service agree: no sync queued or in
  // flight, and nothing changed since the last one.
  D::register_command("economy_synced", [](D& d, const Record& c, Record& r) {
    OnlineClient& o = d.client();
    const bool ok = d.frames_until(
        [&] {
          return o.canonical_identity_ready() && !bool_or(o.request_state(), "busy", true) &&
                 !o.profile_sync_queued() && !o.last_synced_fingerprint().empty() &&
                 o.last_synced_fingerprint() == o._profile_fingerprint();
        },
        timeout_of(c, 30.0));
    if (!ok) r["message"] = "the armory never synced";
    return ok;
  });

  // The service's profile fetched into the armory.
  D::register_command("economy_fetch", [](D& d, const Record& c, Record& r) {
    if (!d.frames_until([&] { return d.client().canonical_identity_ready(); }, timeout_of(c, 30.0))) {
      r["message"] = "the inventory was never restored";
      return false;
    }
    return complete(d, "economy_profile", [&] { d.client().fetch_economy_profile(); }, r, timeout_of(c, 20.0));
  });

  D::register_command("gear_sell", [](D& d, const Record& c, Record& r) {
    const std::string item = text_of(c, "item");
    return complete(d, "gear_sale", [&] { d.client().sell_gear(item); }, r, timeout_of(c, 20.0));
  });

  // Lists an own item: {"op": "auction_sell", "item": "...", "price": 5}.
  D::register_command("auction_sell", [](D& d, const Record& c, Record& r) {
    const std::string item = text_of(c, "item");
    const std::int64_t price = get_int(c, "price", 1, MAX_PRICE).value_or(0);
    if (item.empty() || price <= 0) {
      r["message"] = "an item and a price";
      return false;
    }
    return complete(d, "auction_sell", [&] { d.client().create_auction_listing(item, price); }, r,
                    timeout_of(c, 20.0));
  });

  // The auction house as the market shows it.
  D::register_command("auction_refresh", [](D& d, const Record& c, Record& r) {
    Record rows = Record::array();
    const bool ok = fetch_list(d, d.client().auction_list_received, [&] { d.client().fetch_auction(); }, rows, r,
                               timeout_of(c, 20.0));
    r["listings"] = rows;
    return ok;
  });

  // Buys another player's listing of an item: {"op": "auction_buy", "item": "..."}.
  D::register_command("auction_buy", [](D& d, const Record& c, Record& r) {
    const std::string item = text_of(c, "item");
    Record rows = Record::array();
    if (!fetch_list(d, d.client().auction_list_received, [&] { d.client().fetch_auction(); }, rows, r,
                    timeout_of(c, 20.0)))
      return false;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Record& l) {
      return l.is_object() && !bool_or(l, "is_own", false) && (item.empty() || text_of(l, "item_id") == item);
    });
    if (row == rows.end()) {
      r["message"] = "no such listing";
      return false;
    }
    r["listing"] = *row;
    const std::string listing = text_of(*row, "id");
    return complete(d, "auction_buy", [&] { d.client().buy_auction_listing(listing); }, r, timeout_of(c, 20.0));
  });

  // Writes this device's id to a file for another process: {"op": "share_device", "path": "..."}.
  D::register_command("share_device", [](D& d, const Record& c, Record& r) {
    const std::string path = text_of(c, "path");
    r["device_id"] = d.profile().device_id();
    return write_whole(path, d.profile().device_id());
  });

  // Offers an own item to the device named in a file: {"op": "trade_offer",
  // "item": "...", "to_file": "...", "requested": "..."}.
  D::register_command("trade_offer", [](D& d, const Record& c, Record& r) {
    const std::string item = text_of(c, "item");
    std::optional<std::string> target;
    d.frames_until([&] { return (target = first_line_of(text_of(c, "to_file"))).has_value(); }, timeout_of(c, 30.0));
    if (!target || item.empty()) {
      r["message"] = "no device to offer to";
      return false;
    }
    const std::string requested = text_of(c, "requested");
    return complete(d, "trade_create", [&] { d.client().create_trade_offer(*target, item, requested); }, r,
                    timeout_of(c, 20.0));
  });

  // Accepts the first trade offered to this device (optionally of one item).
  D::register_command("trade_accept", [](D& d, const Record& c, Record& r) {
    const std::string item = text_of(c, "item");
    Record rows = Record::array();
    if (!fetch_list(d, d.client().trade_list_received, [&] { d.client().fetch_trades(); }, rows, r,
                    timeout_of(c, 20.0)))
      return false;
    const std::string me = d.profile().device_id();
    const std::string owner = d.profile().economy_owner();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Record& t) {
      const std::string to = text_of(t, "to_device_id");
      return t.is_object() && (to == me || to == owner) && (item.empty() || text_of(t, "offered_item_id") == item);
    });
    if (row == rows.end()) {
      r["message"] = "no trade offered here";
      r["trades"] = rows;
      return false;
    }
    r["trade"] = *row;
    const std::string trade = text_of(*row, "id");
    return complete(d, "trade_accept", [&] { d.client().accept_trade_offer(trade); }, r, timeout_of(c, 20.0));
  });

  // The armory as it stands: item ids, gold, locks.
  D::register_command("armory", [](D& d, const Record&, Record& r) {
    r["armory"] = armory_of(d);
    return true;
  });
}

}  // namespace vg
