#pragma once
// The match hub: one room per lobby with open sockets, in memory. It grants
// socket upgrades against the seat's socket token, hands each player's
// messages to the room, delivers what the room answers, starts the match
// when every seat is connected, and writes only durable events to storage
// (the match's start, a seat given up), never per-message traffic.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/lobby_events.h"
#include "service/match_room.h"
#include "service/storage.h"

namespace vg::service {

class MatchSocket;

struct HubCounters {
  std::int64_t relayed = 0;
  std::int64_t rejected = 0;
  std::int64_t ignored = 0;
  std::int64_t dropped_full = 0;  // messages dropped because a socket's queue was full
  std::int64_t throttled = 0;     // messages dropped because their sender was too fast
  std::int64_t rooms = 0;
  std::int64_t sockets = 0;
};

class MatchHub final : public LobbyEvents {
 public:
  explicit MatchHub(Storage& storage);
  ~MatchHub() override;

  // LobbyEvents.
  void roster_changed(const std::string& lobby_id) override;
  std::optional<SocketGrant> authorize(std::string_view lobby_id, std::string_view device_id,
                                       std::string_view token) override;

  // From the sockets (any network thread).
  void attach(const std::shared_ptr<MatchSocket>& socket);
  void message(const std::shared_ptr<MatchSocket>& socket, std::string_view text);
  void detach(const MatchSocket* socket);
  void count_dropped() { dropped_full_.fetch_add(1); }
  void count_throttled() { throttled_.fetch_add(1); }

  // Asked before a socket joins its room: true when the lobby's match has
  // ended elsewhere (its node stopped), and the socket is told so instead.
  void set_ended_check(std::function<bool(const std::string& lobby_id)> ended) { ended_ = std::move(ended); }

  HubCounters counters();
  // Forgets rooms of running matches that nobody has been connected to for
  // `idle_s` seconds; a later reconnect builds the room again from storage.
  int sweep_idle_rooms(double idle_s);

 private:
  struct Room {
    std::mutex mutex;
    std::unique_ptr<MatchRoom> room;
    std::map<std::string, std::weak_ptr<MatchSocket>> sockets;  // device id -> its socket
    double idle_since_s = 0;  // when the last socket closed
  };

  std::shared_ptr<Room> room_for(const std::string& lobby_id, bool create);
  // Under the room's lock.
  void deliver(Room& room, const std::vector<Outgoing>& out);
  void start_if_ready(Room& room);
  void forget_if_idle(const std::string& lobby_id);
  double now_s() const;

  Storage& storage_;
  std::function<bool(const std::string&)> ended_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Room>> rooms_;
  std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
  std::atomic<std::int64_t> dropped_full_{0};
  std::atomic<std::int64_t> throttled_{0};
  std::atomic<std::int64_t> sockets_{0};
  // Counters of rooms that are gone.
  std::mutex retired_mutex_;
  RoomCounters retired_;
};

}  // namespace vg::service
