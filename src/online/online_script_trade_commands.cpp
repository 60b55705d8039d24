// The driver's trade commands: gear put into the bag, the economy sync, and
// a live trade with a friend worked through the game's own OnlineClient —
// invite, poll until the trade reaches a state, answer, offer, confirm and
// cancel — and the bag printed, so a test can compare both players'
// armories after a reload.
#include <algorithm>
#include <optional>

#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "online/online_client.h"
#include "online/online_script_driver.h"

namespace vg {

namespace {

constexpr std::size_t MAX_GEAR_PER_COMMAND = 64;

double timeout_of(const Record& command, double fallback) {
  const auto value = get_number(command, "timeout_s");
  return value && *value > 0 && *value <= 600 ? *value : fallback;
}

// The trade this process works on (one driver per process).
std::string& current_trade_id() {
  static std::string id;
  return id;
}

// Runs an operation and waits for its completion; `changed` receives the trade of the answer.
bool complete(OnlineScriptDriver& d, const std::string& signal, const std::string& action,
              const std::function<void()>& start, Record& result, double timeout_s) {
  if (!d.settle()) {
    result["message"] = "the channel stayed busy";
    return false;
  }
  const Record filter{{"action", action}};
  while (d.take(signal, filter)) {
  }
  start();
  std::optional<Record> done;
  if (!d.frames_until([&] { return (done = d.take(signal, filter)).has_value(); }, timeout_s)) {
    result["message"] = "no " + signal + " for " + action;
    return false;
  }
  result["message"] = string_or(*done, "message", "");
  return bool_or(*done, "success", false);
}

// A trade action on the current trade; prints the trade of the answer.
bool trade_action(OnlineScriptDriver& d, const std::string& action, const std::function<void(const std::string&)>& start,
                  Record& result) {
  const std::string id = current_trade_id();
  if (id.empty()) {
    result["message"] = "no current trade";
    return false;
  }
  Record changed = Record::object();
  Connection link = d.client().friend_trade_changed.connect([&](Record trade) { changed = std::move(trade); });
  const bool ok = complete(d, "friend_trade_action_completed", action, [&] { start(id); }, result, 20.0);
  result["trade"] = changed;
  return ok;
}

bool matches(const Record& trade, const Record& until, const std::string& me) {
  if (const auto status = get_string(until, "status"); status && string_or(trade, "status", "invited") != *status)
    return false;
  if (const auto who = get_bool(until, "partner_confirmed")) {
    bool partner = false;
    if (const Record* confirmed = get_object(trade, "confirmed"))
      for (const auto& [account, value] : confirmed->items())
        if (account != me && value.is_boolean() && value.get<bool>()) partner = true;
    if (partner != *who) return false;
  }
  return true;
}

std::vector<std::string> bag_ids(ProfileStore& profile) {
  std::vector<std::string> out;
  for (const Record& item : profile.inventory()) out.push_back(string_or(item, "id", ""));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

void register_trade_script_commands() {
  using D = OnlineScriptDriver;

  // {"op":"add_gear","ids":["a-1", ...]}: gear of the real catalogue, under these ids, put into the bag.
  D::register_command("add_gear", [](D& d, const Record& c, Record& r) {
    const Record* ids = get_array(c, "ids");
    if (!ids || ids->size() > MAX_GEAR_PER_COMMAND) {
      r["message"] = "name up to 64 ids";
      return false;
    }
    VornItemFactory factory(static_cast<std::int64_t>(ids->size()) + 77);
    for (const Record& id : *ids) {
      if (!id.is_string() || id.get<std::string>().empty()) return false;
      const std::string text = id.get<std::string>();
      Record item;
      for (int tries = 0; item.empty() && tries < 20; ++tries) item = factory.generate_item_for_source("frostfrog", 2);
      if (item.empty()) {
        r["message"] = "the gear catalogue is not loaded";
        return false;
      }
      item["id"] = text;
      if (!d.profile().add_item(item)) {
        r["message"] = "cannot add " + text;
        return false;
      }
    }
    r["bag"] = bag_ids(d.profile());
    return true;
  });
  // The device's profile sent to the service, and the service's word taken back.
  D::register_command("economy_sync", [](D& d, const Record& c, Record& r) {
    const bool ok = complete(d, "economy_action_completed", "economy_sync", [&] { d.client().sync_economy(); }, r,
                             timeout_of(c, 20.0));
    r["bag"] = bag_ids(d.profile());
    return ok;
  });
  // The bag as this process holds it (after a start, as loaded from the user folder).
  D::register_command("bag", [](D& d, const Record&, Record& r) {
    r["bag"] = bag_ids(d.profile());
    return true;
  });
  D::register_command("live_trade_invite", [](D& d, const Record& c, Record& r) {
    const std::string target = string_or(c, "target", "");
    Record changed = Record::object();
    Connection link = d.client().friend_trade_changed.connect([&](Record trade) { changed = std::move(trade); });
    const bool ok = complete(d, "friend_trade_action_completed", "invite",
                             [&] { d.client().invite_friend_trade(target); }, r, timeout_of(c, 20.0));
    r["trade"] = changed;
    current_trade_id() = string_or(changed, "id", "");
    return ok && !current_trade_id().empty();
  });
  // {"op":"live_trade_poll","until":{"status":"active","partner_confirmed":true}}:
  // fetches the trades until one (the current one, else any) is in that state; it becomes the current trade.
  D::register_command("live_trade_poll", [](D& d, const Record& c, Record& r) {
    const Record until = c.value("until", Record::object());
    const std::string me = string_or(d.client().account_metadata(), "account_id", "");
    const double timeout_s = timeout_of(c, 40.0);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < timeout_s) {
      Record trades = Record::array();
      Connection link = d.client().friend_trades_received.connect([&](Record list) { trades = std::move(list); });
      Record fetched;
      if (complete(d, "friend_trade_action_completed", "list", [&] { d.client().fetch_friend_trades(); }, fetched,
                   15.0)) {
        for (const Record& trade : trades) {
          const std::string id = string_or(trade, "id", "");
          if (!current_trade_id().empty() && id != current_trade_id()) continue;
          if (!matches(trade, until, me)) continue;
          current_trade_id() = id;
          r["trade"] = trade;
          return true;
        }
      }
      // The social screen's own pace: about a second between fetches.
      d.frames_until([] { return false; }, 1.0);
    }
    r["message"] = "no trade reached " + dump_record(until);
    return false;
  });
  D::register_command("live_trade_respond", [](D& d, const Record& c, Record& r) {
    const bool accept = bool_or(c, "accept", true);
    return trade_action(d, "respond", [&](const std::string& id) { d.client().respond_friend_trade(id, accept); }, r);
  });
  D::register_command("live_trade_offer", [](D& d, const Record& c, Record& r) {
    const Record ids = c.value("item_ids", Record::array());
    return trade_action(d, "offer", [&](const std::string& id) { d.client().set_friend_trade_offer(id, ids); }, r);
  });
  D::register_command("live_trade_confirm", [](D& d, const Record&, Record& r) {
    const bool ok = trade_action(d, "confirm", [&](const std::string& id) { d.client().confirm_friend_trade(id); }, r);
    r["bag"] = bag_ids(d.profile());
    return ok;
  });
  D::register_command("live_trade_cancel", [](D& d, const Record&, Record& r) {
    return trade_action(d, "cancel", [&](const std::string& id) { d.client().cancel_friend_trade(id); }, r);
  });
}

}  // namespace vg
