#pragma once
// One node of several over one database. HTTP requests need nothing of it:
// they keep everything in storage. What it adds is for the match sockets:
// - a lobby's match lives on the node that made the lobby, named in the
//   lobby row and in the lobby answer's endpoint ("/match/<node>");
// - roster changes made over HTTP on any node reach the node that holds
//   the room (published through storage, heard by every node);
// - each node writes a beat every few seconds; a socket for a match whose
//   node has stopped beating is told the match ended (what was confirmed
//   is in storage already) instead of waiting for a node that is gone.
#include <atomic>
#include <cstdint>
#include <string>

#include "service/lobby_events.h"
#include "service/storage.h"

namespace vg::service {

// Close code and reason for a socket whose match died with its node.
inline constexpr int kCloseMatchEnded = 4004;
inline constexpr const char* kCloseMatchEndedReason = "The match ended: its server stopped";

// Whether a socket path is a match path: "/match", or "/match/<node>" for
// any node (a dead node's sockets, sent on by the proxy, are answered here).
bool is_match_path(std::string_view path);

enum class MatchPlace { here, elsewhere, ended };

class ServiceNode final : public LobbyEvents {
 public:
  // `hub` gets the roster changes and grants; `node` may be "" (one node).
  // A node silent for `dead_after_ms` is taken for dead.
  ServiceNode(Storage& storage, LobbyEvents& hub, std::string node, std::int64_t dead_after_ms = kDeadAfterMs);
  // Stops hearing other nodes before the hub it tells goes away.
  ~ServiceNode() override;
  ServiceNode(const ServiceNode&) = delete;
  ServiceNode& operator=(const ServiceNode&) = delete;

  const std::string& name() const { return node_; }
  // Listens for the other nodes' roster changes; false when the storage
  // cannot carry them (one node alone has nobody to hear).
  bool listen();
  // Writes this node's beat (called every kBeatEveryMs).
  void beat();

  // Where the lobby's match is, for a socket that reached this node.
  MatchPlace place(const std::string& lobby_id);

  // LobbyEvents.
  void roster_changed(const std::string& lobby_id) override;
  std::optional<SocketGrant> authorize(std::string_view lobby_id, std::string_view device_id,
                                       std::string_view token) override;

  static constexpr std::int64_t kBeatEveryMs = 2'000;
  static constexpr std::int64_t kDeadAfterMs = 10'000;

 private:
  Storage& storage_;
  LobbyEvents& hub_;
  std::string node_;
  std::int64_t dead_after_ms_;
};

}  // namespace vg::service
