/*
 * Turns JSON id lists into plain vectors, strictly for a request body, where one bad entry rejects
 * the whole list, and leniently for stored text, where bad entries are passed over.
 */
#include "service/live_trade_fields.h"

#include <algorithm>

#include "service/api_fields.h"

namespace vg::service {

std::optional<std::vector<std::string>> live_trade_offer_ids(const Record& body) {
  const Record* list = get_array(body, "item_ids");
  // The size is checked before repeats are dropped, so 13 entries naming one id are still refused.
  if (!list || list->size() > kLiveTradeMaxItems) return std::nullopt;
  std::vector<std::string> out;
  for (const Record& entry : *list) {
    if (!entry.is_string()) return std::nullopt;
    std::string id = fields::trim(entry.get<std::string>());
    if (!fields::plain_id(id)) return std::nullopt;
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
