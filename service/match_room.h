#pragma once
// One lobby's match as the service holds it in memory: the roster, who is
// connected, the match's id, seed and clock, each player's last input, and
// the rules for what a player may send. A room does no I/O: every call
// answers with the messages to deliver, each addressed to one device, and
// the match hub hands them to the sockets.
//
// Everything a player sends is read once and checked here: the sender is
// always the device of the socket it came in on, never a name in the
// message, and every number is finite and in its range before anything is
// relayed. What fails a check is dropped and counted.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/record.h"
#include "service/storage.h"

namespace vg::service {

struct Outgoing {
  std::string device_id;  // the one device to deliver to
  Record message;
};

struct RoomCounters {
  std::int64_t relayed = 0;   // messages relayed or acknowledged
  std::int64_t rejected = 0;  // failed a check (bad type, number out of range, ...)
  std::int64_t ignored = 0;   // a type this service does not take from players
};

class MatchRoom {
 public:
  // Ranges of what players send.
  static constexpr double kMaxCoordinate = 1.0e6;  // positions and view centres, world units
  static constexpr double kMaxMovement = 1.5;      // each axis of the movement input
  static constexpr double kMaxHealth = 1.0e6;
  static constexpr double kMaxViewHalf = 1.0e5;
  static constexpr std::int64_t kMaxSequence = 2'147'483'647;
  static constexpr std::int64_t kMaxRound = 1'000'000;
  static constexpr std::int64_t kMaxGold = 1'000'000;
  static constexpr std::size_t kMaxEventId = 96;
  static constexpr std::size_t kMaxUpgradeId = 64;
  static constexpr std::size_t kMaxGoldEvents = 200'000;
  static constexpr int kRosterSchema = 1;

  MatchRoom(const Lobby& lobby, const std::vector<LobbyMember>& members);

  // The stored lobby and seats (after a join or a leave): players who left
  // are gone, the others keep their connection and their last input.
  void set_roster(const Lobby& lobby, const std::vector<LobbyMember>& members);
  bool has_member(std::string_view device_id) const;

  // A socket of a member opened: "connected" to it, "lobby" to everyone
  // connected, and "resume" to it when the match runs.
  std::vector<Outgoing> connected(const std::string& device_id, double now_s);
  // Its socket closed: "lobby" to those still connected.
  std::vector<Outgoing> disconnected(const std::string& device_id);
  // "lobby" to everyone connected.
  std::vector<Outgoing> lobby_messages() const;

  // Every seat taken and every member connected, and no match yet.
  bool ready_to_start() const;
  // Starts the match: "start" to every member.
  std::vector<Outgoing> start(const std::string& match_id, std::int64_t seed, double now_s);

  struct Handled {
    std::vector<Outgoing> out;
    bool leave = false;  // the sender asked to leave the lobby
  };
  // One text frame from `device_id`'s socket.
  Handled handle(const std::string& device_id, std::string_view text, double now_s);

  int connected_count() const;
  bool started() const { return started_; }
  const std::string& lobby_id() const { return lobby_.id; }
  const std::string& match_id() const { return lobby_.match_id; }
  const RoomCounters& counters() const { return counters_; }

 private:
  struct Member {
    LobbyMember seat;
    bool connected = false;
    std::int64_t last_input_seq = 0;
    bool has_state = false;
    double px = 0, py = 0, health = 100.0;
    double view_cx = 0, view_cy = 0, view_hx = 0, view_hy = 0;
  };

  Member* find(std::string_view device_id);
  const Member* find(std::string_view device_id) const;
  Record lobby_record() const;
  Record roster() const;
  Record match_message(const char* type, const Member& to, double now_s) const;
  void to_others(std::vector<Outgoing>& out, const std::string& from, const Record& message) const;
  void to_all(std::vector<Outgoing>& out, const Record& message) const;

  bool relay_input(Member& from, const Record& in, std::vector<Outgoing>& out);
  bool relay_revive(const Member& from, const Record& in, std::vector<Outgoing>& out);
  bool relay_level_up(const Member& from, const Record& in, std::vector<Outgoing>& out);
  bool relay_upgrade(const Member& from, const Record& in, std::vector<Outgoing>& out);
  bool relay_gold(const Member& from, const Record& in, std::vector<Outgoing>& out);

  Lobby lobby_;
  std::vector<Member> members_;  // seat order
  bool started_ = false;
  double started_at_s_ = 0;
  std::unordered_set<std::string> gold_events_;
  RoomCounters counters_;
};

}  // namespace vg::service
