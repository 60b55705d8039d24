#pragma once
// What the lobby requests tell the match hub, and what the hub answers for a
// socket upgrade. The lobby rows live in storage; the hub keeps the rooms of
// the sockets that are open.
#include <optional>
#include <string>
#include <string_view>

namespace vg::service {

// The seat a socket token opens: one device in one lobby.
struct SocketGrant {
  std::string lobby_id;
  std::string device_id;
  std::string account_id;
};

class LobbyEvents {
 public:
  virtual ~LobbyEvents() = default;
  // A seat was taken or given up over HTTP: the room's sockets learn the roster.
  virtual void roster_changed(const std::string& lobby_id) = 0;
  // The seat that the socket query names, when its token opens it.
  virtual std::optional<SocketGrant> authorize(std::string_view lobby_id, std::string_view device_id,
                                               std::string_view token) = 0;
};

}  // namespace vg::service
