// Lobby requests of the general channel: the list of open lobbies, creating
// one, joining one, and leaving, which forgets the lobby and its match.
#include <algorithm>

#include "loot/profile_store.h"
#include "online/online_client.h"

namespace vg {

namespace {

constexpr int LAST_HERO_KIND = 1;
constexpr int LAST_CHAPTER_INDEX = 4;

Record party_request() {
  return Record{{"roster_schema", VornPartyRoster::SCHEMA}, {"max_players", OnlineClient::ENABLED_PARTY_CAPACITY}};
}

}  // namespace

// The session-storage and identity guards of the channel say nothing on the
// status line for these kinds, which have no completion notification; the
// lobby screen shows the status line, so a refusal says why there.
bool OnlineClient::_lobby_guard_refusal() {
  if (account_store_->persistence_pending() || session_answer_parked_ || pending_sign_out_) {
    connection_status_changed.emit("Saving or restoring your account session. Please wait.", true);
    return true;
  }
  if (!canonical_identity_ready_) {
    connection_status_changed.emit("Your account inventory must be restored before uploading changes.", true);
    return true;
  }
  return false;
}

void OnlineClient::refresh_lobbies() {
  if (account_store_->persistence_pending() || session_answer_parked_ || pending_sign_out_) {
    connection_status_changed.emit("Saving or restoring your account session. Please wait.", true);
    return;
  }
  _start_request("list", "GET", "/lobbies");
}

void OnlineClient::create_lobby(const std::string& player_name, int hero_kind, int chapter_index) {
  if (_lobby_guard_refusal()) return;
  Record body{{"device_id", _device_id()},
              {"name", player_name},
              {"hero", std::clamp(hero_kind, 0, LAST_HERO_KIND)},
              {"dungeon", std::clamp(chapter_index, 0, LAST_CHAPTER_INDEX)},
              {"capacity", VornPartyRoster::DEFAULT_CAPACITY},
              {"party", party_request()}};
  _start_request("create", "POST", "/lobbies", body);
}

void OnlineClient::join_lobby(const std::string& lobby_id, const std::string& player_name, int hero_kind,
                              int chapter_index) {
  if (_lobby_guard_refusal()) return;
  Record body{{"device_id", _device_id()},
              {"name", player_name},
              {"hero", std::clamp(hero_kind, 0, LAST_HERO_KIND)},
              {"lobby_id", lobby_id},
              {"dungeon", std::clamp(chapter_index, 0, LAST_CHAPTER_INDEX)},
              {"party", party_request()}};
  _start_request("join", "POST", "/lobbies/join", body);
}

bool OnlineClient::_handle_lobby_answer(const std::string& kind, const Record& answer) {
  if (kind == "list") {
    const Record* party = get_object(answer, "party");
    if (party && get_int(*party, "roster_schema", 0, 1'000'000).value_or(-1) == VornPartyRoster::SCHEMA) {
      party_capabilities = *party;
    } else {
      party_capabilities = VornPartyRoster::default_capabilities();
    }
    const Record* lobbies = get_array(answer, "lobbies");
    lobby_list_received.emit(lobbies ? *lobbies : Record::array());
    connection_status_changed.emit("PUBLIC LOBBIES UPDATED", false);
    return true;
  }
  // Create and join.
  const Record* lobby = get_object(answer, "lobby");
  current_lobby_ = lobby ? *lobby : Record::object();
  const Record* token = find_field(answer, "ws_token");
  ws_token_ = token && token->is_string() ? token->get<std::string>() : std::string();
  const auto endpoint = get_string(answer, "endpoint");
  endpoint_ = endpoint ? *endpoint : DEFAULT_ENDPOINT;
  _connect_socket();
  connection_status_changed.emit("LOBBY " + string_or(current_lobby_, "code", "") + " \u2014 CONNECTING\u2026", false);
  return true;
}

void OnlineClient::leave_lobby() {
  // 1-2. The input history and the pending shared-world positions.
  sent_input_positions_.clear();
  last_input_acknowledged_ = 0;
  pending_positions_.clear();
  pending_position_order_.clear();
  pending_position_sequence_ = 0;
  // 3. The match.
  current_match_id_.clear();
  current_host_device_id_.clear();
  current_match_metadata_ = Record::object();
  match_owner_generation_ = -1;
  // 4. Reconnecting.
  reconnect_timer_ = 0.0;
  reconnect_delay_ = 1.0;
  // 5-6. Boss hits and world sequences (their families keep no more yet).
  for (auto& seq : world_sequences_) seq = 0;
  // 8. Tell the service and close.
  if (socket_active_) {
    _send(Record{{"type", "leave"}});
    socket_.close(1000, "Leaving lobby");
  }
  // 9.
  socket_active_ = false;
  current_lobby_ = Record::object();
  current_players_ = Record::array();
}

}  // namespace vg
