// What the Friends screen makes of the service's friend, request and trade
// lists: any answer gives at most one row per entry, every row has its text,
// and a trade row is only ever an "invited" or "active" one.
#include <cstdlib>

#include "fuzz_common.h"
#include "platform/core/record.h"
#include "screens/social_rows.h"

using namespace vg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  const auto parsed = parse_record(fuzz::text_of(data, size));
  if (!parsed) return 0;
  // {"friends": [...], "incoming": [...], "outgoing": [...], "trades": [...], "me": "..."}, or one list for all four.
  auto list = [&](const char* key) {
    if (parsed->is_array()) return *parsed;
    const Record* value = parsed->is_object() ? find_field(*parsed, key) : nullptr;
    return value ? *value : Record();
  };
  const Record friends = list("friends"), incoming = list("incoming"), outgoing = list("outgoing"), trades = list("trades");
  const std::string me = parsed->is_object() ? string_or(*parsed, "me", "") : std::string();
  auto count = [](const Record& r) { return r.is_array() ? r.size() : std::size_t{0}; };

  const auto friend_rows = SocialRows::friends(friends);
  if (friend_rows.size() > count(friends)) std::abort();
  for (const auto& row : friend_rows)
    if (row.name.empty()) std::abort();
  const auto inbox = SocialRows::inbox(incoming, outgoing, trades, me);
  if (inbox.size() > count(incoming) + count(outgoing) + count(trades)) std::abort();
  for (const auto& row : inbox) {
    if (row.line.find("  @") == std::string::npos) std::abort();
    if (row.kind == SocialRows::InboxKind::Trade) {
      const std::string status = string_or(row.trade, "status", "");
      if (status != "invited" && status != "active") std::abort();
    }
  }
  return 0;
}
