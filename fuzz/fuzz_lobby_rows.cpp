// What the co-op lobby screen makes of the service's open-party rows and of
// a joined lobby's players: any input gives numbers inside their limits, at
// most one member per player, members in seat order, and texts that name
// every number they show.
#include <cstdlib>

#include "fuzz_common.h"
#include "platform/core/record.h"
#include "screens/lobby_rows.h"

using namespace vg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  const auto parsed = parse_record(fuzz::text_of(data, size));
  if (!parsed) return 0;
  // {"rows": [...], "lobby": {...}, "players": [...]}, or one value for all three.
  auto part = [&](const char* key) {
    const Record* value = parsed->is_object() ? find_field(*parsed, key) : nullptr;
    return value ? *value : *parsed;
  };
  const Record rows = part("rows"), lobby = part("lobby"), players = part("players");
  const std::vector<LobbyRows::Chapter> chapters = {{"I", "Mosslight Hollow"}, {"II", "Rimewater Fen"}};
  if (rows.is_array()) {
    for (const Record& row : rows) {
      if (!row.is_object()) continue;
      for (std::size_t count : {std::size_t{0}, chapters.size()}) {
        const LobbyRows::OpenParty p = LobbyRows::open_party(row, count);
        if (p.players < 0 || p.capacity < 1) std::abort();
        if (p.chapter < 0 || (count > 0 && static_cast<std::size_t>(p.chapter) >= count)) std::abort();
        for (bool portrait : {false, true}) {
          const std::string text = LobbyRows::row_text(p, chapters, portrait);
          if (text.rfind("ROOM ", 0) != 0) std::abort();
          const bool full = text.size() >= 10 && text.compare(text.size() - 10, 10, "PARTY FULL") == 0;
          if (full != p.full()) std::abort();
        }
        if (LobbyRows::row_tooltip(p).find(" places filled.") == std::string::npos) std::abort();
      }
    }
  }
  const std::int64_t capacity = LobbyRows::capacity(lobby);
  if (capacity < 1) std::abort();
  const auto members = LobbyRows::members(players);
  if (members.size() > (players.is_array() ? players.size() : 0)) std::abort();
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0 && members[i - 1].seat.value_or(0) > members[i].seat.value_or(0)) std::abort();
    if (members[i].hero < 0) std::abort();
    const std::string text = LobbyRows::member_text(members[i], "Ranger");
    if (text.find("\nRanger \u00b7 ") == std::string::npos) std::abort();
  }
  const auto count = static_cast<std::int64_t>(members.size());
  if (LobbyRows::open_places(count, capacity).find('-') != std::string::npos) std::abort();
  if (LobbyRows::room_status(string_or(lobby, "code", ""), count, capacity).rfind("ROOM ", 0) != 0) std::abort();
  return 0;
}
