/*
 * Lets several nodes share lobbies through common storage. Each named node writes a beat, and
 * place() weighs a lobby's owner and that owner's last beat to decide where its match stands.
 * Roster changes reach the local hub directly and other nodes through the "lobby" channel. With an
 * empty node name, beats, listening and publishing are all skipped.
 */
#include "service/service_node.h"

#include <chrono>

#include "service/service_log.h"

namespace vg::service {
namespace {

// Wall-clock time, because beats are compared between nodes and a steady clock has no common
// starting point.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

constexpr char kSeparator = '\t';

}  // namespace

ServiceNode::ServiceNode(Storage& storage, LobbyEvents& hub, std::string node, std::int64_t dead_after_ms)
    : storage_(storage), hub_(hub), node_(std::move(node)), dead_after_ms_(dead_after_ms) {}

ServiceNode::~ServiceNode() {
  // The subscription's callback holds `this`, so listening has to stop before the object goes
  // away.
  if (!node_.empty()) storage_.stop_listening();
}

bool ServiceNode::listen() {
  if (node_.empty()) return false;
  return storage_.subscribe("lobby", [this](const std::string& payload) {
    // "<origin node>\t<lobby id>"; this node's own changes were handled at once.
    const std::size_t tab = payload.find(kSeparator);
    // The first tab splits the payload, so a node name must not contain one. An empty lobby id is
    // dropped.
    if (tab == std::string::npos || tab + 1 >= payload.size()) return;
    if (std::string_view(payload).substr(0, tab) == node_) return;
    const std::string lobby_id = payload.substr(tab + 1);
    if (lobby_id.size() > 64) return;
    hub_.roster_changed(lobby_id);
  });
}

void ServiceNode::beat() {
  if (node_.empty()) return;
  auto tx = storage_.begin(true);
  if (!tx->put_node_beat(node_, now_ms()) || !tx->commit()) log_line("node: the beat could not be written");
}

MatchPlace ServiceNode::place(const std::string& lobby_id) {
  std::optional<Lobby> lobby;
  std::int64_t beat = -1;
  {
    auto tx = storage_.begin(false);
    lobby = tx->lobby_by_id(lobby_id);
    if (lobby && lobby->node != node_ && !lobby->node.empty()) beat = tx->node_beat_ms(lobby->node);
    // A failed read proves nothing about the owner, so the match is not declared ended.
    if (tx->failed()) return MatchPlace::elsewhere;
  }
  if (!lobby || lobby->node == node_ || lobby->node.empty()) return MatchPlace::here;
  // With a limit of 15000 ms, a beat 15000 ms old still counts as live and one of 15001 gives
  // `ended`. A beat left at -1 does too.
  if (beat >= 0 && now_ms() - beat <= dead_after_ms_) return MatchPlace::elsewhere;
  return MatchPlace::ended;
}

bool is_match_path(std::string_view path) {
  if (path == "/match") return true;
  constexpr std::string_view prefix = "/match/";
  if (path.substr(0, prefix.size()) != prefix) return false;
  const std::string_view name = path.substr(prefix.size());
  // "/match/" alone fails here, and "/match/a/b" fails below on its slash.
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

void ServiceNode::roster_changed(const std::string& lobby_id) {
  hub_.roster_changed(lobby_id);
  if (!node_.empty()) storage_.publish("lobby", node_ + kSeparator + lobby_id);
}

std::optional<SocketGrant> ServiceNode::authorize(std::string_view lobby_id, std::string_view device_id,
                                                  std::string_view token) {
  auto grant = hub_.authorize(lobby_id, device_id, token);
  // A live node holds this match: the proxy sent the socket to the wrong
  // node, and the client tries again.
  if (grant && place(grant->lobby_id) == MatchPlace::elsewhere) return std::nullopt;
  return grant;
}

}  // namespace vg::service
