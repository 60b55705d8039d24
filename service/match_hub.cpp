/*
 * Carries traffic between sockets, in-memory rooms and storage. A socket is admitted by authorize,
 * joins through attach, hands its texts to message and ends with detach; what the room answers
 * goes out through deliver while that room's mutex is held. The hub's mutex guards the map of
 * rooms, a room's mutex guards its members and sockets, and a third guards the totals of retired
 * rooms. Where they nest, the order is hub, room, retired, so code holding a room lock must not
 * take the hub lock.
 */
#include "service/match_hub.h"

#include "service/api_fields.h"
#include "service/credentials.h"
#include "service/match_socket.h"
#include "service/service_log.h"
#include "service/service_node.h"

namespace vg::service {
namespace {

std::string new_match_id() {
  const Bytes bytes = random_bytes(16);
  return bytes.size() == 16 ? "match-" + hex(bytes) : std::string();
}

std::int64_t new_seed() {
  const Bytes bytes = random_bytes(4);
  if (bytes.size() != 4) return 1;
  // Four bytes are joined high byte first, cut to 31 bits and made odd: ff ff ff ff gives
  // 2147483647 and 00 00 00 02 gives 3. The final `| 1` rules out zero. The short-read result of 1
  // lies in the same range.
  std::int64_t v = 0;
  for (unsigned char b : bytes) v = (v << 8) | b;
  // 1 .. 2^31 - 1: a seed that every JSON reader keeps exact.
  return (v & 0x7fffffff) | 1;
}

}  // namespace

MatchHub::MatchHub(Storage& storage) : storage_(storage) {}
MatchHub::~MatchHub() = default;

double MatchHub::now_s() const {
  // The added 1.0 keeps the time above zero, because MatchRoom treats a start time of 0 as not
  // set.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count() + 1.0;
}

std::optional<SocketGrant> MatchHub::authorize(std::string_view lobby_id, std::string_view device_id,
                                               std::string_view token) {
  if (!is_token_shape(token) || lobby_id.empty() || lobby_id.size() > 64 || device_id.empty() ||
      device_id.size() > 128)
    return std::nullopt;
  const std::string device = fields::lower_ascii(device_id);
  auto tx = storage_.begin(false);
  const auto member = tx->lobby_member(lobby_id, device);
  if (!member) return std::nullopt;
  const std::string digest = sha256_hex(token);
  const Bytes a(digest.begin(), digest.end());
  const Bytes b(member->socket_token_hash.begin(), member->socket_token_hash.end());
  if (!equal_constant_time(a, b)) return std::nullopt;
  // The grant takes its ids from the stored seat and not from the request, so later lookups by
  // device id match the roster exactly.
  return SocketGrant{member->lobby_id, member->device_id, member->account_id};
}

std::shared_ptr<MatchHub::Room> MatchHub::room_for(const std::string& lobby_id, bool create) {
  {
    std::lock_guard lock(mutex_);
    const auto it = rooms_.find(lobby_id);
    if (it != rooms_.end()) return it->second;
    if (!create) return nullptr;
  }
  // Built from storage outside the hub's lock.
  std::optional<Lobby> lobby;
  std::vector<LobbyMember> members;
  {
    auto tx = storage_.begin(false);
    lobby = tx->lobby_by_id(lobby_id);
    if (lobby) members = tx->lobby_members(lobby_id);
    if (tx->failed() || !lobby) return nullptr;
  }
  auto fresh = std::make_shared<Room>();
  fresh->room = std::make_unique<MatchRoom>(*lobby, members);
  std::lock_guard lock(mutex_);
  // Two threads may both have built a room by now. emplace keeps the one that came first and the
  // other is dropped, so both callers share one room and one mutex.
  auto [it, inserted] = rooms_.emplace(lobby_id, fresh);
  return it->second;
}

void MatchHub::deliver(Room& room, const std::vector<Outgoing>& out) {
  for (const Outgoing& o : out) {
    const auto it = room.sockets.find(o.device_id);
    if (it == room.sockets.end()) continue;
    if (auto socket = it->second.lock()) socket->send(dump_record(o.message));
  }
}

// Does nothing until the roster is full and connected. When saving fails the room stays unstarted
// and nobody is told, so the next attach or roster change tries again.
void MatchHub::start_if_ready(Room& room) {
  if (!room.room->ready_to_start()) return;
  std::string match_id = new_match_id();
  const std::int64_t seed = new_seed();
  // The start is durable before anyone hears of it: a restarted service
  // resumes this match instead of starting another.
  {
    auto tx = storage_.begin(true);
    auto lobby = tx->lobby_by_id(room.room->lobby_id());
    if (!lobby) return;
    // A party expedition names its match when it is started.
    if (!lobby->match_id.empty()) match_id = lobby->match_id;
    if (match_id.empty()) return;
    lobby->status = "playing";
    lobby->match_id = match_id;
    lobby->seed = seed;
    if (!tx->update_lobby(*lobby) || !tx->commit()) {
      log_line("match hub: the start of a match could not be saved");
      return;
    }
  }
  deliver(room, room.room->start(match_id, seed, now_s()));
  deliver(room, room.room->lobby_messages());
}

void MatchHub::attach(const std::shared_ptr<MatchSocket>& socket) {
  // Counted before the refusals below because detach subtracts one without asking whether the
  // socket ever joined.
  sockets_.fetch_add(1);
  const SocketGrant& grant = socket->grant();
  if (ended_ && ended_(grant.lobby_id)) {
    socket->close(kCloseMatchEnded, kCloseMatchEndedReason);
    return;
  }
  auto room = room_for(grant.lobby_id, true);
  if (!room) {
    socket->close(kCloseSeatGone, kCloseSeatGoneReason);
    return;
  }
  std::lock_guard lock(room->mutex);
  if (!room->room->has_member(grant.device_id)) {
    socket->close(kCloseSeatGone, kCloseSeatGoneReason);
    return;
  }
  auto& slot = room->sockets[grant.device_id];
  if (auto old = slot.lock(); old && old.get() != socket.get()) old->close(kCloseReplaced, kCloseReplacedReason);
  // Overwritten under the room lock, so when the replaced socket reaches detach it finds a
  // different one here and leaves the seat connected.
  slot = socket;
  deliver(*room, room->room->connected(grant.device_id, now_s()));
  start_if_ready(*room);
}

void MatchHub::message(const std::shared_ptr<MatchSocket>& socket, std::string_view text) {
  const SocketGrant& grant = socket->grant();
  auto room = room_for(grant.lobby_id, false);
  if (!room) return;
  bool leave = false;
  {
    std::lock_guard lock(room->mutex);
    // Only the device's current socket speaks for it.
    const auto it = room->sockets.find(grant.device_id);
    if (it == room->sockets.end() || it->second.lock() != socket) return;
    MatchRoom::Handled handled = room->room->handle(grant.device_id, text, now_s());
    deliver(*room, handled.out);
    leave = handled.leave;
  }
  // The steps from here run without the room lock: roster_changed takes that mutex itself, and a
  // std::mutex must not be locked twice by one thread.
  if (!leave) return;
  // Leaving gives the seat up for good.
  {
    auto tx = storage_.begin(true);
    const auto lobby = tx->lobby_by_id(grant.lobby_id);
    bool ok = tx->delete_lobby_member(grant.lobby_id, grant.device_id);
    const auto rest = tx->lobby_members(grant.lobby_id);
    // The last player out takes the lobby along. If the host leaves and others stay, the first
    // remaining member becomes host: with A hosting and B and C left in that order, B takes over.
    if (ok && lobby && rest.empty()) {
      ok = tx->delete_lobby(grant.lobby_id);
    } else if (ok && lobby && lobby->host_device_id == grant.device_id) {
      Lobby next = *lobby;
      next.host_device_id = rest.front().device_id;
      next.host_account_id = rest.front().account_id;
      next.host_name = rest.front().name;
      ok = tx->update_lobby(next);
    }
    if (!ok || tx->failed() || !tx->commit()) log_line("match hub: a seat given up could not be saved");
  }
  socket->close(1000, kCloseLeftReason);
  roster_changed(grant.lobby_id);
}

void MatchHub::detach(const MatchSocket* socket) {
  sockets_.fetch_sub(1);
  const SocketGrant& grant = socket->grant();
  auto room = room_for(grant.lobby_id, false);
  if (!room) return;
  {
    std::lock_guard lock(room->mutex);
    const auto it = room->sockets.find(grant.device_id);
    if (it != room->sockets.end()) {
      // A null pointer means the entry's socket has expired, and the entry is then cleared as if
      // it were this socket's own.
      auto current = it->second.lock();
      if (current && current.get() != socket) return;  // replaced by a newer socket
      room->sockets.erase(it);
    }
    if (room->sockets.empty()) room->idle_since_s = now_s();
    deliver(*room, room->room->disconnected(grant.device_id));
  }
  forget_if_idle(grant.lobby_id);
}

void MatchHub::forget_if_idle(const std::string& lobby_id) {
  std::lock_guard lock(mutex_);
  const auto it = rooms_.find(lobby_id);
  if (it == rooms_.end()) return;
  // The caller, detach, still holds a shared pointer to this room, so the mutex outlives the erase
  // below while room_lock is held.
  std::lock_guard room_lock(it->second->mutex);
  // A running match keeps its room (its inputs and clock) while nobody is connected.
  if (!it->second->sockets.empty() || it->second->room->started()) return;
  {
    std::lock_guard retired(retired_mutex_);
    const RoomCounters& c = it->second->room->counters();
    retired_.relayed += c.relayed;
    retired_.rejected += c.rejected;
    retired_.ignored += c.ignored;
  }
  rooms_.erase(it);
}

void MatchHub::roster_changed(const std::string& lobby_id) {
  auto room = room_for(lobby_id, false);
  if (!room) return;
  std::optional<Lobby> lobby;
  std::vector<LobbyMember> members;
  {
    auto tx = storage_.begin(false);
    lobby = tx->lobby_by_id(lobby_id);
    if (lobby) members = tx->lobby_members(lobby_id);
    // A failed read must not pass for a deleted lobby, which would close the room's sockets and
    // drop the room.
    if (tx->failed()) return;
  }
  {
    std::lock_guard lock(room->mutex);
    if (lobby) room->room->set_roster(*lobby, members);
    // Sockets of seats that are gone are closed.
    for (auto it = room->sockets.begin(); it != room->sockets.end();) {
      if (lobby && room->room->has_member(it->first)) {
        ++it;
        continue;
      }
      if (auto socket = it->second.lock()) socket->close(kCloseSeatGone, kCloseSeatGoneReason);
      it = room->sockets.erase(it);
    }
    if (lobby) {
      deliver(*room, room->room->lobby_messages());
      // A roster change can complete the room without a new socket, for example when capacity
      // falls from 3 to 2 and both members are connected.
      start_if_ready(*room);
    }
  }
  if (!lobby) {
    std::lock_guard hub_lock(mutex_);
    rooms_.erase(lobby_id);
  }
}

int MatchHub::sweep_idle_rooms(double idle_s) {
  const double now = now_s();
  int removed = 0;
  std::lock_guard lock(mutex_);
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    std::unique_lock room_lock(it->second->mutex);
    // With idle_s at 600, a room whose last socket closed at 100 goes once the clock reaches 700.
    // Started rooms go too, unlike in forget_if_idle.
    if (it->second->sockets.empty() && now - it->second->idle_since_s >= idle_s) {
      std::lock_guard retired(retired_mutex_);
      const RoomCounters& c = it->second->room->counters();
      retired_.relayed += c.relayed;
      retired_.rejected += c.rejected;
      retired_.ignored += c.ignored;
      // Unlocked first, since erasing may destroy the room and its mutex with it.
      room_lock.unlock();
      it = rooms_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

HubCounters MatchHub::counters() {
  HubCounters out;
  {
    std::lock_guard retired(retired_mutex_);
    out.relayed = retired_.relayed;
    out.rejected = retired_.rejected;
    out.ignored = retired_.ignored;
  }
  std::vector<std::shared_ptr<Room>> rooms;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, room] : rooms_) rooms.push_back(room);
  }
  for (auto& room : rooms) {
    std::lock_guard lock(room->mutex);
    const RoomCounters& c = room->room->counters();
    out.relayed += c.relayed;
    out.rejected += c.rejected;
    out.ignored += c.ignored;
  }
  out.rooms = static_cast<std::int64_t>(rooms.size());
  out.sockets = sockets_.load();
  out.dropped_full = dropped_full_.load();
  out.throttled = throttled_.load();
  return out;
}

}  // namespace vg::service
