#pragma once
// What a live trade reads from outside: the item ids of an offer in a
// request body, and the stored offer lists of a trade row.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/record.h"

namespace vg::service {

inline constexpr std::size_t kLiveTradeMaxItems = 12;

// The `item_ids` of a body: a list of at most 12 texts, each a plain id
// (fields::plain_id) once trimmed; repeats are dropped, the order kept.
// Nothing when it is not so.
std::optional<std::vector<std::string>> live_trade_offer_ids(const Record& body);
// A stored offer (a JSON list of ids): at most 12 texts, anything else skipped.
std::vector<std::string> live_trade_stored_ids(std::string_view text);

}  // namespace vg::service
