// What the market makes of the service's listing and trade rows: any answer
// gives row texts (with their defaults) and a price in range, and a row
// never names an item the profile would then list or offer.
#include <cstdlib>

#include "fuzz_common.h"
#include "loot/profile_store.h"
#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "screens/market_rows.h"

using namespace vg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  static ScriptedClock clock;
  static ProfileStore profile(clock, fuzz::scratch_dir());
  const auto parsed = parse_record(fuzz::text_of(data, size));
  if (!parsed) return 0;
  const Record rows = parsed->is_array() ? *parsed : Record::array({*parsed});
  for (const Record& row : rows) {
    const std::string listing = MarketRows::auction_row_text(row);
    const std::string tall = MarketRows::portrait_auction_row_text(row);
    const std::string trade = MarketRows::trade_row_text(row, profile.device_id());
    const std::string tall_trade = MarketRows::portrait_trade_row_text(row, profile.device_id());
    if (listing.rfind(MarketRows::INDENT, 0) != 0 || trade.rfind(MarketRows::INDENT, 0) != 0 || tall.empty() ||
        tall_trade.empty())
      std::abort();
    if (const Record* price = row.is_object() ? find_field(row, "price") : nullptr; price && price->is_number()) {
      const std::int64_t p = MarketRows::price_of(price->get<double>());
      if (p < MarketRows::PRICE_MIN || p > MarketRows::PRICE_MAX) std::abort();
    }
    // An item the profile does not hold is never put up.
    const std::string item_id = MarketRows::text(row, "item_id");
    if (MarketRows::block_reason(profile, item_id, "list").empty() && profile.find_item(item_id).empty()) std::abort();
  }
  return 0;
}
