// The live trade's readers of outside text: the item ids of an offer in a
// request body, and an offer list as a trade row stores it. Input: one
// selector byte, then the text (a JSON body, or a stored list).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_common.h"
#include "service/api_fields.h"
#include "service/live_trade_fields.h"

using namespace vg;
using namespace vg::service;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  if (size < 1) return 0;
  const std::string text(fuzz::text_of(data + 1, size - 1));
  if (data[0] % 2 == 0) {
    const auto body = parse_record(text);
    if (!body) return 0;
    const auto ids = live_trade_offer_ids(*body);
    if (!ids) return 0;
    // At most 12, each a plain id, none twice.
    if (ids->size() > kLiveTradeMaxItems) std::abort();
    for (std::size_t i = 0; i < ids->size(); ++i) {
      if (!fields::plain_id((*ids)[i])) std::abort();
      if (std::find(ids->begin() + static_cast<std::ptrdiff_t>(i) + 1, ids->end(), (*ids)[i]) != ids->end())
        std::abort();
    }
  } else {
    if (live_trade_stored_ids(text).size() > kLiveTradeMaxItems) std::abort();
  }
  return 0;
}
