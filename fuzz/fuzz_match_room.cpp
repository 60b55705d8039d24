// The service's match room: messages of any shape from either player of a
// running two-seat match (and from a stranger), split at 0xFF bytes; the
// first byte of each message says who sends it. Whatever comes out must be
// a message to a member with finite numbers only.
#include <cmath>
#include <cstdlib>

#include "fuzz_common.h"
#include "service/match_room.h"

using namespace vg;
using namespace vg::service;

namespace {

bool finite_everywhere(const Record& r) {
  if (r.is_number_float()) return std::isfinite(r.get<double>());
  if (r.is_object() || r.is_array())
    for (const auto& v : r) if (!finite_everywhere(v)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Lobby lobby;
  lobby.id = "lob-1";
  lobby.capacity = 2;
  lobby.status = "open";
  lobby.host_device_id = "dev-a";
  LobbyMember a;
  a.lobby_id = "lob-1";
  a.device_id = "dev-a";
  LobbyMember b = a;
  b.device_id = "dev-b";
  b.seat = 1;
  MatchRoom room(lobby, {a, b});
  room.connected("dev-a", 1.0);
  room.connected("dev-b", 1.0);
  room.start("m-1", 5, 1.0);
  const char* senders[] = {"dev-a", "dev-b", "dev-x"};
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0xFF) continue;
    if (i > start) {
      const std::string from = senders[data[start] % 3];
      const std::string_view text(reinterpret_cast<const char*>(data + start + 1), i - start - 1);
      for (const Outgoing& o : room.handle(from, std::string(text), 2.0).out) {
        if ((o.device_id != "dev-a" && o.device_id != "dev-b") || !finite_everywhere(o.message)) std::abort();
        (void)dump_record(o.message);
      }
    }
    start = i + 1;
  }
  return 0;
}
