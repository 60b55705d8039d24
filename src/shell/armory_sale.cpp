// The two-press vendor sale of the comparison panel.
#include <algorithm>
#include <cctype>

#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "online/online_client.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "shell/armory_screen.h"
#include "shell/armory_style.h"

namespace vg {

namespace {

// Works on its own copy, so "Please WAIT" matches as well as "wait". The cast is needed because
// std::tolower is undefined for negative char values, which UTF-8 bytes can produce.
bool contains_wait(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("wait") != std::string::npos;
}

std::string gold_text(std::int64_t value) { return std::to_string(value) + " GOLD"; }

}  // namespace

void ArmoryScreen::set_sell_button(const std::string& text, bool enabled) {
  if (Button* b = armory_sell_button.get()) {
    b->set_text(text);
    b->set_disabled(!enabled);
  }
}

void ArmoryScreen::set_sell_status(const std::string& text, Color color) {
  if (Label* l = armory_sell_status_label.get()) {
    l->set_text(text);
    l->set_color(color);
  }
}

// Shows the local formula value at once, then lets a live one take its place. Any armed sale is
// dropped first, so picking an item, even the same one again, costs two presses.
void ArmoryScreen::_request_armory_sale_preview(const std::string& id) {
  if (!deps_.profile) return;
  armory_sell_armed_item_id.clear();
  armory_sell_preview = deps_.profile->get_gear_sale_preview(id);
  _apply_armory_sale_preview(armory_sell_preview);
  // The live value waits until the selection rests, so that sweeping the
  // pointer across the bag does not ask the service once per item.
  if (live_preview_asked_item_ == id) {
    // This id was the last one asked about, so the stored answer is laid over the local value
    // without another request. An empty record means that no good answer has come yet.
    if (!last_live_preview_.empty()) _apply_armory_sale_preview(last_live_preview_);
    return;
  }
  live_preview_pending_item_ = id;
  live_preview_rest_ = LIVE_PREVIEW_REST_SECONDS;
}

void ArmoryScreen::ask_live_preview(const std::string& id) {
  // The asked id is written and the old answer emptied before the request goes out, so
  // _on_gear_sale_preview_received can match whatever comes back, even during the call.
  live_preview_asked_item_ = id;
  last_live_preview_ = Record::object();
  ++live_preview_requests;
  if (deps_.online) {
    deps_.online->request_gear_sale_preview(id);
  }
}

void ArmoryScreen::_apply_armory_sale_preview(const Record& p) {
  // Answers can arrive after the selection has moved on; one for another item, or with nothing
  // selected, is dropped here.
  if (string_or(p, "item_id", "") != armory_selected_item_id || armory_selected_item_id.empty()) return;
  const bool held_can_sell = bool_or(armory_sell_preview, "can_sell", false);
  // A failed answer does not overwrite a held preview that allows the sale. With a local value of
  // 120 and a reply of ok=false, reason "Please wait", the button reads RETRY LIVE VALUE and the
  // 120 stays held; with another reason it reads SELL FOR 120 GOLD.
  if (!bool_or(p, "ok", false) && held_can_sell) {
    // No live value: the local one stands, and the service checks it on sale.
    if (armory_selling_item_id == armory_selected_item_id) return;
    if (contains_wait(string_or(p, "reason", ""))) {
      set_sell_button("RETRY LIVE VALUE", true);
      sell_retry_tag = true;
    } else {
      set_sell_button("SELL FOR " + gold_text(int_or(armory_sell_preview, "sale_value", 0)), true);
      sell_retry_tag = false;
    }
    set_sell_status("Live preview unavailable; the server will verify this local formula value on sale.", GOLD);
    return;
  }
  armory_sell_preview = p;
  if (!armory_sell_button.get()) return;
  if (armory_selling_item_id == armory_selected_item_id) return;  // the sale under way keeps its button
  const bool can_sell = bool_or(p, "ok", false) && bool_or(p, "can_sell", false);
  sell_retry_tag = false;
  // An answer between the two presses keeps the confirm caption but shows the new amount: armed at
  // 120, a live 125 gives CONFIRM SALE for 125 GOLD.
  if (can_sell && armory_sell_armed_item_id == armory_selected_item_id) {
    set_sell_button("CONFIRM SALE \u2022 " + gold_text(int_or(p, "sale_value", 0)), true);
  } else {
    set_sell_button(can_sell ? "SELL FOR " + gold_text(int_or(p, "sale_value", 0)) : "CANNOT SELL", can_sell);
  }
  if (can_sell) {
    set_sell_status("Sale value is fixed by rarity, item level and affixes.", MUTED);
  } else {
    const std::string reason = string_or(p, "reason", "");
    set_sell_status(reason.empty() ? "This item cannot be sold." : reason, CORAL);
  }
}

void ArmoryScreen::_on_armory_sell_pressed() {
  Button* button = armory_sell_button.get();
  if (!button) return;
  if (sell_retry_tag) {
    button->set_disabled(true);
    button->set_text("CHECKING VALUE\u2026");
    sell_retry_tag = false;
    ask_live_preview(armory_selected_item_id);
    return;
  }
  if (armory_selected_item_id.empty() || !bool_or(armory_sell_preview, "ok", false) ||
      !bool_or(armory_sell_preview, "can_sell", false))
    return;
  const std::int64_t value = int_or(armory_sell_preview, "sale_value", 0);
  // Arming stores the item's id, not a flag, so it cannot carry over: with "a" armed and "b"
  // selected, the next press arms "b".
  if (armory_sell_armed_item_id != armory_selected_item_id) {
    armory_sell_armed_item_id = armory_selected_item_id;
    button->set_text("CONFIRM SALE \u2022 " + gold_text(value));
    set_sell_status("Tap again to sell permanently. This cannot be undone.", CORAL);
    return;
  }
  button->set_disabled(true);
  button->set_text("SELLING\u2026");
  // Chooses the wording alone; the sale goes through the client whenever there is one, and the
  // local path runs only without a client.
  const bool online = deps_.online && deps_.online->can_use_online();
  set_sell_status(online ? "Securing the sale with the live economy\u2026" : "Completing this offline sale\u2026", MUTED);
  // Must be set before the sale call, because the local path runs _on_gear_sale_completed inside
  // it, and that reads and clears this id.
  armory_selling_item_id = armory_selected_item_id;
  if (deps_.online) {
    deps_.online->sell_gear(armory_selected_item_id);
  } else if (deps_.profile) {
    _on_gear_sale_completed(deps_.profile->sell_gear_local(armory_selected_item_id));
  }
}

void ArmoryScreen::_on_gear_sale_preview_received(const Record& preview) {
  // Kept so that selecting the same item again can show the live value without a new request;
  // failed answers and answers about an earlier item are still passed on below but not stored.
  if (string_or(preview, "item_id", "") == live_preview_asked_item_ && bool_or(preview, "ok", false))
    last_live_preview_ = preview;
  _apply_armory_sale_preview(preview);
}

std::string ArmoryScreen::_first_armory_item_id() const {
  if (!deps_.profile) return "";
  const std::vector<std::string> equipped = _armory_equipped_item_ids();
  if (const Record* inventory = get_array(deps_.profile->data(), "inventory")) {
    for (const Record& item : *inventory) {
      const std::string id = string_or(item, "id", "");
      if (id.empty() || std::find(equipped.begin(), equipped.end(), id) != equipped.end()) continue;
      if (_armory_item_matches_class(item)) return id;
    }
  }
  return "";
}

void ArmoryScreen::_on_gear_sale_completed(const Record& result) {
  std::string item = string_or(result, "item_id", "");
  // A result that names no item answers the sale under way.
  if (item.empty()) item = armory_selling_item_id;
  // Cleared before the failure path runs, since _apply_armory_sale_preview leaves the button alone
  // while the selected item is still marked as being sold.
  if (item == armory_selling_item_id) armory_selling_item_id.clear();
  if (!bool_or(result, "ok", false)) {
    if (item != armory_selected_item_id || item.empty() || !armory_sell_button.get()) return;
    armory_sell_armed_item_id.clear();
    if (Button* b = armory_sell_button.get()) b->set_disabled(false);
    // Restores caption and status from the held preview; the reason has to be written after it, or
    // this call would overwrite it.
    _apply_armory_sale_preview(armory_sell_preview);
    const std::string reason = string_or(result, "reason", "");
    set_sell_status(reason.empty() ? "The sale could not be completed." : reason, CORAL);
    return;
  }
  armory_sell_armed_item_id.clear();
  armory_sell_preview = Record::object();
  armory_selected_item_id = _first_armory_item_id();
  if (deps_.refresh_status_bars) deps_.refresh_status_bars();
  // A hidden screen keeps the new selection and stops here; _show_armory rebuilds on the next
  // opening.
  if (!visible()) return;
  _rebuild_armory_panel();
  set_status("Gear sold \u2022 +" + std::to_string(int_or(result, "sale_value", 0)) + " gold added to your wanderer.",
             GOLD);
}

}  // namespace vg
