/*
 * Keeps the client's party state in step with the service over HTTP, one request at a time. An
 * operation builds its body and passes through _party_request_start(), which checks the gates and
 * sends; poll_transport() then drives the request, and _on_party_request_completed() finishes the
 * action and adopts the party snapshot in the answer. A snapshot may carry an assignment, which
 * moves the client into a match lobby and opens its socket. update() polls the status on a timer,
 * and repeats a leave or return that has not gone through. The party state, timer and request
 * epoch live in OnlineClient, so both classes work on the same values.
 */
#include "online/party_channel.h"

#include <algorithm>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/net/url.h"

namespace vg {

namespace {

// Text of blanks alone gives an empty string. For "  bob\n" the first kept index is 2 and the last
// is 4, so 4 - 2 + 1 = 3 characters are copied.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

const char* PartyChannel::success_text(const std::string& kind) {
  if (kind == "invite") return "Invitation sent.";
  if (kind == "respond") return "Invitation answered.";
  if (kind == "start") return "Waiting for party members to connect.";
  if (kind == "return") return "Returned to your party.";
  if (kind == "abandon") return "Expedition ended. Your party remains together.";
  if (kind == "leave") return "Left the party.";
  return "";
}

PartyChannel::PartyChannel(OnlineClient& client, TransportFactory factory)
    : client_(client), factory_(std::move(factory)) {
  if (!factory_) factory_ = [] { return std::make_unique<HttpClient>(); };
}

// The connection goes before the cancel, so no completion can call back into an object that is
// being destroyed.
PartyChannel::~PartyChannel() {
  request_connection_.clear();
  if (request_) request_->cancel();
}

// ---------------------------------------------------------------- the request in flight

void PartyChannel::_discard_request() {
  // This also runs inside the completion signal of the very request it discards. The HTTP client
  // is therefore parked in retired_ instead of being destroyed while its own code is still on the
  // stack.
  request_connection_.clear();
  if (request_) {
    request_->cancel();
    retired_.push_back(std::move(request_));
  }
  request_kind_.clear();
}

void PartyChannel::_cancel_request() {
  if (!request_) return;
  _discard_request();
  // Moves the epoch past the one bound to the cancelled request, so an answer that still arrives
  // fails the epoch check. With no request in flight the epoch stays as it is.
  ++client_.party_epoch_;
}

void PartyChannel::poll_transport() {
  // Clients retired since the last call are freed here, before the next poll. One that completes
  // in the poll below thus survives until the following call.
  retired_.clear();
  if (request_) request_->poll();
}

void PartyChannel::_refuse(const std::string& kind, const std::string& message) {
  // Status polls run in the background, so their failures are not reported; a refused player
  // action always gets a completion with false.
  if (kind != "status") client_.party_action_completed.emit(kind, message, false);
}

bool PartyChannel::_ready_for_party() const {
  const VornAccountStore& store = client_.account_store();
  return client_.has_online_identity() && client_.can_use_online() && !store.persistence_pending() &&
         !client_.session_answer_parked_ && !client_.pending_sign_out_ && client_.canonical_identity_ready_;
}

// Holds back a return to the party while any reward or profile work is open; return_to_party() is
// then tried again from update().
bool PartyChannel::_rewards_pending() const {
  return client_.boss_loot_save_pending() || client_.reward_barrier_open_ || client_.profile_sync_pending_ ||
         !client_.canonical_identity_ready_;
}

// Without a profile the id and name are empty and the hero is 0. The hero is held to 0..1, so a
// stored 3 is sent as 1.
Record PartyChannel::_player_body() const {
  Record body = Record::object();
  const ProfileStore* profile = client_.profile_;
  body["device_id"] = profile ? profile->device_id() : std::string();
  body["hero"] = profile ? static_cast<int>(std::clamp<std::int64_t>(profile->selected_hero(), 0, 1)) : 0;
  body["name"] = profile ? string_or(profile->data(), "name", "") : std::string();
  return body;
}

// Returns true only if the request was sent; the result comes later through
// party_action_completed. The gates run in this order, and a pending leave blocks even status
// polls, so nothing else reaches the service ahead of it.
bool PartyChannel::_party_request_start(const std::string& kind, const std::string& method, const std::string& path,
                                        const Record& body) {
  // 1. A leave goes first.
  if (local_leaving_ && kind != "leave") {
    _refuse(kind, LEAVE_PENDING);
    return false;
  }
  // 2. An identity the service knows, with its server profile restored.
  if (!_ready_for_party()) {
    _refuse(kind, NOT_READY);
    return false;
  }
  // 3. One request at a time; an action pre-empts a status poll.
  if (request_) {
    if (request_kind_ == "status" && kind != "status") {
      // With a status poll bound to epoch 7, the cancel makes it 8 and the action below takes 9. A
      // late status answer still carries 7 and is dropped.
      _cancel_request();
    } else {
      _refuse(kind, IN_PROGRESS);
      return false;
    }
  }
  // 4. A client of its own, bound to this epoch and these generations.
  request_ = factory_();
  request_kind_ = kind;
  request_->set_timeout(OnlineClient::HTTP_TIMEOUT_SECONDS);
  const std::int64_t epoch = ++client_.party_epoch_;
  // Both generations are captured by value at the start and compared when the answer arrives, so
  // an answer asked for under one identity is not applied to another.
  const std::int64_t economy_generation = client_._economy_generation();
  const std::int64_t session_generation = client_.account_store().session_generation();
  request_connection_.push_back(request_->request_completed.connect(
      [this, kind, epoch, economy_generation, session_generation](const HttpResponse& response) {
        _on_party_request_completed(response, kind, epoch, economy_generation, session_generation);
      }));
  // 5. Send.
  const std::string text = method == "GET" ? std::string() : dump_record(body);
  // The path is checked before it is joined to the base URL. If sending fails, the slot is emptied
  // first, so a listener told of the refusal can start another request.
  if (!OnlineClient::is_plain_service_path(path) ||
      !request_->request(method, client_.base_url_ + path, client_._headers_for_request("party_" + kind), text)) {
    _discard_request();
    _refuse(kind, CANT_SEND);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- answers

void PartyChannel::_on_party_request_completed(const HttpResponse& response, const std::string& bound_kind,
                                               std::int64_t epoch, std::int64_t economy_generation,
                                               std::int64_t session_generation) {
  const std::string kind = bound_kind;  // the binding goes with the request's client
  // 1. A cancelled request's answer.
  if (epoch != client_.party_epoch_) return;
  // 2.
  _discard_request();
  // The request slot is already empty here, so listeners of the signals below may start a new
  // action. The next poll is counted from the answer, not from the sending.
  client_.party_poll_timer_ = OnlineClient::PARTY_POLL_INTERVAL;
  // 3. Another identity since the start.
  if (economy_generation != client_._economy_generation() ||
      session_generation != client_.account_store().session_generation())
    return;
  // 4. Failure.
  std::optional<Record> body;
  if (response.transport_ok() && !response.body.empty()) body = parse_record(response.body);
  const bool object_body = body && body->is_object();
  const bool ok_status = response.status >= 200 && response.status <= 299;
  // Success needs a 2xx status and a JSON object together: a 204 with an empty body is treated as
  // a failure.
  if (!response.transport_ok() || !ok_status || !object_body) {
    if (kind == "abandon") abandon_match_.clear();
    std::string message = UNAVAILABLE;
    if (object_body) {
      const auto error = get_string(*body, "error");
      if (error && !error->empty()) message = *error;
    }
    // A transport failure counts as status 0, so it can neither clear the session nor end a
    // return.
    const int status = response.transport_ok() ? response.status : 0;
    if (status == 401) {
      return_intent_.clear();
      client_._clear_local_account_session();
    }
    // The party or its expedition is gone: the return counts as done, so the
    // player is not held at the camp by a return that can never succeed.
    if (kind == "return" && (status == 403 || status == 404)) {
      return_intent_.clear();
      if (!return_match_.empty() && client_.current_match_id_ == return_match_) client_.leave_lobby();
      return_match_.clear();
    }
    // A return that failed in another way keeps return_intent_, and a failed leave keeps
    // local_leaving_; update() sends them again.
    _refuse(kind, message);
    return;
  }
  const Record& answer = *body;
  // 5. What each kind finishes.
  if (kind == "abandon") {
    if (const Record* summary = get_object(answer, "checkpoint_summary")) {
      client_.latest_checkpoint_match_id = abandon_match_;
      client_.latest_checkpoint_summary = *summary;
    }
    if (!abandon_match_.empty() && abandon_match_ == client_.current_match_id_) client_.leave_lobby();
    abandon_match_.clear();
  } else if (kind == "return") {
    // The lobby is left only if the player is still in the match this return was sent for. An
    // intent for a newer match is kept.
    if (!return_match_.empty() && client_.current_match_id_ == return_match_) {
      return_intent_.clear();
      client_.leave_lobby();
    }
    return_match_.clear();
  } else if (kind == "leave") {
    // Must be cleared before the snapshot is taken, because _accept_party_snapshot() ignores
    // everything while a leave is pending.
    local_leaving_ = false;
  }
  // 6.
  _accept_party_snapshot(answer);
  // 7.
  if (kind != "status") client_.party_action_completed.emit(kind, success_text(kind), true);
}

// Replaces party and invitations whole: a missing or mistyped field means none, not unchanged.
void PartyChannel::_accept_party_snapshot(const Record& answer) {
  // 1.
  if (local_leaving_) return;
  // 2.
  const Record* party = get_object(answer, "party");
  const Record* incoming = get_array(answer, "incoming");
  client_.current_party = party ? *party : Record::object();
  client_.party_invitations = incoming ? *incoming : Record::array();
  // 3.
  const std::string active = string_or(client_.current_party, "active_match_id", "");
  // The summary is filed under the active match id, so without that id it is not kept.
  if (const Record* summary = get_object(answer, "checkpoint_summary"); summary && !active.empty()) {
    client_.latest_checkpoint_match_id = active;
    client_.latest_checkpoint_summary = *summary;
  }
  // 4.
  client_.party_state_changed.emit(Record(client_.current_party), Record(client_.party_invitations));
  // 5.
  if (const Record* assignment = get_object(answer, "assignment")) {
    _accept_party_assignment(*assignment);
    return;
  }
  if (client_.current_party.empty() || !client_.current_match_id_.empty()) return;
  const std::string party_id = string_or(client_.current_party, "id", "");
  const std::string status = string_or(client_.current_party, "status", "");
  // Back in camp while still sitting in the party's old match lobby: it is stale.
  if (!party_id.empty() && string_or(client_.current_lobby_, "party_id", "") == party_id &&
      (status == "ready" || status == "forming"))
    client_.leave_lobby();
}

// Polls may deliver the same assignment repeatedly, so a repeat must do no harm. The lobby has to
// carry the current party's id, and a running match is never replaced.
void PartyChannel::_accept_party_assignment(const Record& assignment) {
  // 1.
  if (local_leaving_ || client_.current_party.empty()) return;
  // 2.
  const Record* lobby = get_object(assignment, "lobby");
  if (!lobby) return;
  const std::string lobby_id = string_or(*lobby, "id", "");
  if (lobby_id.empty() || string_or(*lobby, "party_id", "") != string_or(client_.current_party, "id", "")) return;
  const bool match_current = !client_.current_match_id_.empty();
  // 3. A match that started without this game (it was restarted since): it
  // cannot be joined again, and the player is told so once.
  if (!match_current && string_or(*lobby, "status", "") == "playing") {
    if (told_running_lobby_ != lobby_id && string_or(client_.current_lobby_, "id", "") != lobby_id) {
      told_running_lobby_ = lobby_id;
      client_.connection_status_changed.emit(EXPEDITION_RUNNING, true);
    }
    return;
  }
  // 4. The lobby the player is in already.
  if (string_or(client_.current_lobby_, "id", "") == lobby_id) {
    // Restores a lost socket in the same lobby, but only before the match has started.
    if (!client_.socket_active_ && !match_current) client_._connect_socket();
    return;
  }
  // 5.
  if (match_current) return;
  // 6.
  if (client_.socket_active_) {
    client_.socket_.close(1000, JOINING_REASON);
    client_.socket_active_ = false;
  }
  // Lobby, token and endpoint are all replaced before the socket is connected, so the new
  // connection does not start with the previous lobby's values.
  client_.current_lobby_ = *lobby;
  client_.current_players_ = Record::array();
  client_.ws_token_ = string_or(assignment, "ws_token", "");
  const std::string endpoint = string_or(assignment, "endpoint", "");
  client_.endpoint_ = endpoint.empty() ? OnlineClient::DEFAULT_ENDPOINT : endpoint;
  if (!client_.ws_token_.empty()) client_._connect_socket();
}

// ---------------------------------------------------------------- operations

bool PartyChannel::fetch_party_state() {
  // A GET is sent without a body, so the player's details go into the query, with the free text
  // encoded.
  const Record player = _player_body();
  const std::string path = "/party/status?device_id=" + uri_encode(string_or(player, "device_id", "")) +
                           "&hero=" + std::to_string(int_or(player, "hero", 0)) +
                           "&name=" + uri_encode(string_or(player, "name", ""));
  return _party_request_start("status", "GET", path, Record::object());
}

bool PartyChannel::invite_to_party(const std::string& target) {
  const std::string who = trimmed(target);
  if (who.empty()) {
    _refuse("invite", NO_TARGET);
    return false;
  }
  Record body = _player_body();
  body["target"] = who;
  return _party_request_start("invite", "POST", "/party/invite", body);
}

bool PartyChannel::respond_party_invite(const std::string& invite_id, bool accept) {
  Record body = _player_body();
  body["invite_id"] = invite_id;
  body["action"] = accept ? "accept" : "decline";
  return _party_request_start("respond", "POST", "/party/respond", body);
}

bool PartyChannel::start_party_match(int dungeon_index) {
  Record body = _player_body();
  // An index below 0 becomes 0, and one beyond the last chapter becomes the last.
  body["dungeon"] = std::clamp(dungeon_index, 0, LAST_CHAPTER_INDEX);
  return _party_request_start("start", "POST", "/party/start", body);
}

bool PartyChannel::return_to_party() {
  const std::string& match = client_.current_match_id_;
  // 1.
  if (match.empty() || string_or(client_.current_lobby_, "party_id", "").empty()) {
    _refuse("return", NO_RETURN);
    return false;
  }
  // 2.
  const bool first = return_intent_ != match;
  // Recorded before the checks below, so update() can retry while this match is current. Only the
  // first attempt for a match reports RESTORING or SAVING; otherwise each retry would repeat the
  // message.
  return_intent_ = match;
  // 3.
  if (client_.current_party.empty()) {
    // The return needs a known party, so the state is fetched first and a later retry goes on from
    // there.
    if (!request_) fetch_party_state();
    if (first) _refuse("return", RESTORING);
    return false;
  }
  // 4.
  if (_rewards_pending()) {
    if (first) _refuse("return", SAVING);
    return false;
  }
  // 5.
  return_match_ = match;
  return _party_request_start("return", "POST", "/party/return",
                              Record{{"device_id", string_or(_player_body(), "device_id", "")}, {"match_id", match}});
}

bool PartyChannel::abandon_party_expedition() {
  std::string match = client_.current_match_id_;
  // With no current match, the party's own active match can still be abandoned.
  if (match.empty()) match = string_or(client_.current_party, "active_match_id", "");
  if (match.empty() || client_.current_party.empty()) {
    _refuse("abandon", NO_ABANDON);
    return false;
  }
  abandon_match_ = match;
  return _party_request_start("abandon", "POST", "/party/abandon",
                              Record{{"device_id", string_or(_player_body(), "device_id", "")}, {"match_id", match}});
}

// The party disappears locally at once, before the service has agreed. Cancelling first frees the
// slot for the leave, and local_leaving_ keeps later snapshots from bringing the party back. A
// false result does not undo this.
bool PartyChannel::leave_party() {
  return_intent_.clear();
  _cancel_request();
  local_leaving_ = true;
  client_.current_party = Record::object();
  client_.party_invitations = Record::array();
  client_.party_state_changed.emit(Record::object(), Record::array());
  return _party_request_start("leave", "POST", "/party/leave",
                              Record{{"device_id", string_or(_player_body(), "device_id", "")}});
}

// ---------------------------------------------------------------- per frame and identity

void PartyChannel::update(double dt) {
  // While a request or a missing identity blocks polling, the timer stays at or below zero, so
  // polling resumes on the first frame that allows it.
  double& timer = client_.party_poll_timer_;
  timer -= dt;
  if (timer > 0) return;
  if (!client_.has_online_identity() || !client_.can_use_online() || !client_.canonical_identity_ready_ || request_)
    return;
  timer = OnlineClient::PARTY_POLL_INTERVAL;
  // A pending leave comes before a return, and a return before a plain status poll.
  if (local_leaving_) {
    _party_request_start("leave", "POST", "/party/leave", Record{{"device_id", string_or(_player_body(), "device_id", "")}});
  } else if (!return_intent_.empty() && return_intent_ == client_.current_match_id_) {
    return_to_party();
  } else {
    fetch_party_state();
  }
}

// Pending intents belong to the old identity; left in place, update() could send its leave for the
// new one.
void PartyChannel::on_identity_changed(bool) {
  _cancel_request();
  local_leaving_ = false;
  return_intent_.clear();
  return_match_.clear();
  abandon_match_.clear();
  told_running_lobby_.clear();
}

}  // namespace vg
