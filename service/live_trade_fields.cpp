#include "service/live_trade_fields.h"

#include <algorithm>

#include "service/api_fields.h"

namespace vg::service {

bool live_trade_plain_id(std::string_view id) {
  if (id.empty() || id.size() > 96) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == ':' || c == '-';
  });
}

std::optional<std::vector<std::string>> live_trade_offer_ids(const Record& body) {
  const Record* list = get_array(body, "item_ids");
  if (!list || list->size() > kLiveTradeMaxItems) return std::nullopt;
  std::vector<std::string> out;
  for (const Record& entry : *list) {
    if (!entry.is_string()) return std::nullopt;
    std::string id = fields::trim(entry.get<std::string>());
    if (!live_trade_plain_id(id)) return std::nullopt;
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  return out;
}

std::vector<std::string> live_trade_stored_ids(std::string_view text) {
  std::vector<std::string> out;
  const auto parsed = parse_record(text);
  if (!parsed || !parsed->is_array()) return out;
  for (const Record& entry : *parsed) {
    if (out.size() >= kLiveTradeMaxItems) break;
    if (entry.is_string()) out.push_back(entry.get<std::string>());
  }
  return out;
}

}  // namespace vg::service
