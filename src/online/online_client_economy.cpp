// The gear economy of the online client: the economy sync, the queued
// profile sync, sale previews and sales, local or through the service.
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/core/secure_random.h"

namespace vg {

namespace {

constexpr const char* BUSY = "Please wait for the current request.";
constexpr const char* PROFILE_LATER =
    "The service has the sale; your armory updates at the next sync. Selling again is safe.";

std::string sold_message(std::int64_t value) { return "Gear sold for " + std::to_string(value) + " gold."; }

}  // namespace

bool OnlineClient::sync_economy(const std::string& player_name) {
  if (!profile_ || !has_online_identity() || !can_use_online()) return false;
  const std::int64_t now = clock_.monotonic_ms();
  if (last_economy_sync_msec_ >= 0 && now - last_economy_sync_msec_ < ECONOMY_SYNC_MIN_INTERVAL_MSEC) return false;
  if (!canonical_identity_ready_) return false;
  Record body{{"device_id", profile_->device_id()},
              {"player_name", player_name},
              {"equipped", profile_->data().value("equipped", Record::object())},
              {"equipped_revision", profile_->data().value("equipped_revision", 0)},
              {"pending_gear_sales", profile_->pending_gear_sales()}};
  if (!_start_request("economy_sync", "POST", "/profile/sync", body)) return false;
  last_economy_sync_msec_ = now;
  profile_sync_pending_ = false;
  return true;
}

bool OnlineClient::queue_profile_sync() {
  if (!has_online_identity()) return false;
  profile_sync_pending_ = true;
  return true;
}

void OnlineClient::request_gear_sale_preview(const std::string& item_id) {
  if (!profile_) {
    gear_sale_preview_received.emit(
        Record{{"ok", false}, {"can_sell", false}, {"item_id", item_id}, {"reason", "Item not found in inventory."}});
    return;
  }
  Record local = profile_->get_gear_sale_preview(item_id);
  if (!has_online_identity()) {
    gear_sale_preview_received.emit(local);
    return;
  }
  if (!can_use_online()) {
    local["can_sell"] = false;
    local["reason"] = RECONNECT_TO_SELL;
    gear_sale_preview_received.emit(local);
    return;
  }
  economy_item_id_ = item_id;
  economy_request_id_.clear();
  _start_request("gear_sale_preview", "POST", "/inventory/sell/preview",
                 Record{{"device_id", profile_->device_id()}, {"item_id", item_id}});
}

void OnlineClient::sell_gear(const std::string& item_id, const std::string& request_id) {
  auto refuse = [&](const std::string& id, const std::string& reason) {
    gear_sale_completed.emit(Record{{"ok", false}, {"item_id", item_id}, {"request_id", id}, {"reason", reason}});
    economy_action_completed.emit("gear_sale", reason, false);
  };
  if (!profile_) return refuse(request_id, "Item not found in inventory.");
  if (!has_online_identity()) {
    Record result = profile_->sell_gear_local(item_id, request_id);
    const bool ok = bool_or(result, "ok", false);
    const std::string message = ok ? sold_message(int_or(result, "sale_value", 0)) : string_or(result, "reason", "");
    gear_sale_completed.emit(result);
    economy_action_completed.emit("gear_sale", message, ok);
    return;
  }
  if (!can_use_online()) return refuse(request_id, RECONNECT_TO_SELL);
  if (!http_idle()) return refuse(request_id, BUSY);

  std::string id = request_id;
  if (id.empty()) id = profile_->online_gear_sale_request(item_id);
  if (id.empty()) {
    auto remembered = remembered_sale_requests_.find(item_id);
    if (remembered != remembered_sale_requests_.end()) id = remembered->second;
  }
  if (id.empty()) id = secure_hex(16);
  remembered_sale_requests_[item_id] = id;
  // Durable before the service hears of it, so a repeat after a crash reuses it.
  const Record reserved = profile_->begin_online_gear_sale_request(item_id, id);
  if (!bool_or(reserved, "ok", false)) return refuse(id, string_or(reserved, "reason", "The sale could not be completed."));
  economy_item_id_ = item_id;
  economy_request_id_ = id;
  _start_request("gear_sale", "POST", "/inventory/sell",
                 Record{{"device_id", profile_->device_id()}, {"item_id", item_id}, {"request_id", id}});
}

bool OnlineClient::_handle_gear_sale_answer(const std::string& kind, const Record& answer) {
  const std::string item_id = economy_item_id_;
  const std::string request_id = economy_request_id_;
  economy_item_id_.clear();
  economy_request_id_.clear();
  if (kind == "gear_sale_preview") {
    Record preview{{"ok", bool_or(answer, "ok", false)},
                   {"can_sell", bool_or(answer, "can_sell", false)},
                   {"reason", string_or(answer, "reason", "")},
                   {"item_id", item_id}};
    if (auto value = get_int(answer, "sale_value", 1, ProfileStore::MAX_WHOLE)) {
      preview["sale_value"] = *value;
    } else {
      preview["ok"] = false;
      preview["can_sell"] = false;
      if (preview["reason"] == "") preview["reason"] = "The live value could not be read.";
    }
    gear_sale_preview_received.emit(preview);
    return true;
  }
  // A sale the service accepted carries its profile. Until server profiles
  // can be merged here the local one is left alone: the sale is reported as
  // not finished on this device, a profile sync is asked for, and the durable
  // request stays so that selling again reuses its id.
  queue_profile_sync();
  const std::string reason = bool_or(answer, "ok", false) ? PROFILE_LATER : string_or(answer, "reason", "The sale could not be completed.");
  gear_sale_completed.emit(Record{{"ok", false}, {"item_id", item_id}, {"request_id", request_id}, {"reason", reason}});
  economy_action_completed.emit("gear_sale", reason, false);
  return true;
}

}  // namespace vg
