// The match socket of the online client: opening it for the joined lobby,
// the bounded read of every frame, the dispatcher with each message's match
// check, the match start and resume, the identity check and reconnecting;
// and the two message families that need nothing but the socket: the input
// stream and the co-op events.
//
// Everything that comes in is checked before it changes anything: numbers
// must be finite and in range, and whatever names a partner must name a
// member of the validated match roster other than this device.
#include <algorithm>
#include <cmath>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/net/url.h"

namespace vg {

namespace {

// These limits bound what a message may carry. A value outside its range counts as missing, is
// clamped, or gets the whole message dropped, depending on the field.
constexpr double MAX_COORDINATE = 1.0e6;
constexpr double MAX_MOVEMENT = 1.5;
constexpr double MAX_HEALTH = 1.0e6;
constexpr double MAX_VIEW_HALF = 1.0e5;
constexpr double MAX_ELAPSED = 1.0e7;
// 2^53 - 1: up to here a double holds each whole number exactly, so a sequence survives a trip
// through a JSON number unchanged.
constexpr std::int64_t MAX_SEQUENCE = 9007199254740991LL;
constexpr std::int64_t MAX_ROUND = 1'000'000;
constexpr std::int64_t MAX_GOLD = 1'000'000;
constexpr std::size_t MAX_REVIVE_TARGET = 128;
constexpr std::size_t MAX_EVENT_ID = 96;
constexpr std::size_t MAX_UPGRADE_ID = 128;
constexpr const char* TIERS[] = {"common", "uncommon", "rare", "epic", "legendary"};

// The match is exact and case-sensitive, so "Rare", an unknown word or a missing field all become
// "common". Listeners thus get one of the TIERS words and no foreign text.
std::string tier_of(const Record& message, std::string_view key) {
  const auto text = get_string(message, key);
  if (text)
    for (const char* tier : TIERS)
      if (*text == tier) return tier;
  return "common";
}

std::string tier_of_text(const std::string& text) {
  for (const char* tier : TIERS)
    if (text == tier) return tier;
  return "common";
}

// Blanks go first and the cut comes after, so leading spaces do not use up the limit. The limit
// counts bytes, and text made only of blanks comes back empty, which callers treat as no id.
std::string trimmed_text(std::string text, std::size_t max) {
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(static_cast<unsigned char>(text[start]))) ++start;
  text.erase(0, start);
  if (text.size() > max) text.resize(max);
  return text;
}

// A finite number within [-limit, limit] (or [lo, hi]); nothing otherwise.
std::optional<double> ranged(const Record& message, std::string_view key, double lo, double hi) {
  const auto v = get_number(message, key);
  // The isfinite test is needed for NaN: both comparisons are false for it, so the range check
  // alone would let it through.
  if (!v || !std::isfinite(*v) || *v < lo || *v > hi) return std::nullopt;
  return v;
}

// With a start position of 0, rfind can only match at the very beginning, which makes this a
// prefix test.
bool is_world_type(const std::string& type) { return type.rfind("world_", 0) == 0; }

}  // namespace

// ---------------------------------------------------------------- opening

std::string OnlineClient::match_socket_url() const {
  // The local development service: ws on the HTTP service's own host, path "/match".
  std::string base = base_url_;
  // A base without a scheme prefix stays on ws and is used from its first character.
  std::string scheme = "ws";
  if (base.rfind("https://", 0) == 0) {
    scheme = "wss";
    base.erase(0, 8);
  } else if (base.rfind("http://", 0) == 0) {
    base.erase(0, 7);
  }
  // Only host and port survive, since the socket has its own path: what is left as "host:8443/api"
  // becomes "host:8443".
  const std::size_t slash = base.find('/');
  const std::string host = slash == std::string::npos ? base : base.substr(0, slash);
  // Text values are encoded so that an "&" or "=" inside an id or token cannot start another
  // parameter. The numbers need no encoding.
  const std::string query = "lobby_id=" + uri_encode(string_or(current_lobby_, "id", "")) +
                            "&device_id=" + uri_encode(_device_id()) + "&token=" + uri_encode(ws_token_) +
                            "&client_version=" + uri_encode(CLIENT_VERSION) +
                            "&platform=" + uri_encode(VornClientVersionPolicy::platform_key()) +
                            "&protocol=" + std::to_string(PROTOCOL_VERSION) +
                            "&roster_schema=" + std::to_string(VornPartyRoster::SCHEMA) +
                            "&max_players=" + std::to_string(ENABLED_PARTY_CAPACITY);
  return scheme + "://" + host + LOCAL_SOCKET_PATH + "?" + query;
}

void OnlineClient::_connect_socket() {
  // A failed open leaves socket_active_ false, so _reconnect_step goes on counting towards the
  // next attempt.
  socket_active_ = socket_.open(match_socket_url());
  if (!socket_active_) connection_status_changed.emit(STATUS_SOCKET_FAILED, true);
}

// ---------------------------------------------------------------- reading

void OnlineClient::_poll_match_socket() {
  // Without this guard an idle socket would be reported as lost again on each call, and the
  // reconnect timer would be set back each time.
  if (!socket_active_) return;
  const MatchSocketState state = socket_.poll();
  if (state == MatchSocketState::open) {
    // While this flag is set, position messages are only collected. It must be cleared before
    // anything outside the batch can call the dispatcher, or those positions would wait for a
    // later delivery.
    receiving_socket_batch_ = true;
    socket_.read(MAX_SOCKET_PACKETS_PER_FRAME, SOCKET_FRAME_BUDGET_USEC, clock_,
                 [this](std::string_view text) { _handle_socket_message(text); });
    receiving_socket_batch_ = false;
    // After the read, the rows of the whole batch go out as one event, so an enemy that moved in
    // several messages is reported once.
    _deliver_world_positions();
    return;
  }
  // A socket still connecting matches neither branch and is simply polled again. On a loss the
  // match id and roster stay as they are, which lets the next accepted start message count as a
  // resume.
  if (state == MatchSocketState::closed || state == MatchSocketState::idle) {
    socket_active_ = false;
    reconnect_timer_ = 1.0;
    match_connection_changed.emit(false);
    connection_status_changed.emit(STATUS_SOCKET_LOST, true);
  }
}

bool OnlineClient::_send(const Record& message) {
  if (!socket_active_) return false;
  return socket_.send(message);
}

// ---------------------------------------------------------------- match checks

bool OnlineClient::_is_current_match(const Record& message) const {
  // Needs a running match: with no match id held, a message without a match_id does not pass.
  // Compare _is_equal_match.
  return !current_match_id_.empty() && string_or(message, "match_id", "") == current_match_id_;
}

// Unlike _is_current_match, this also passes when both ids are empty, so loot and defeat messages
// without a match_id are still handled while no match is held.
bool OnlineClient::_is_equal_match(const Record& message) const {
  return string_or(message, "match_id", "") == current_match_id_;
}

// False for this device, and for everybody while no match runs: members of a waiting lobby are not
// partners yet. _accept_match must therefore set the match id and the roster before it asks.
bool OnlineClient::_is_partner(const std::string& device_id) const {
  if (device_id.empty() || device_id == _device_id() || current_match_id_.empty()) return false;
  for (const Record& player : current_players_)
    if (string_or(player, "device_id", "") == device_id) return true;
  return false;
}

// ---------------------------------------------------------------- dispatcher

void OnlineClient::_handle_socket_message(std::string_view text) {
  // 1. Nothing of a match survives a change of the economy owner.
  if (match_owner_generation_ != -1 && match_owner_generation_ != _economy_generation()) return;
  // 2.
  const auto parsed = parse_record(text);
  // Text that does not parse, is not an object or has no string type is dropped without a status
  // message.
  if (!parsed || !parsed->is_object()) return;
  const Record& message = *parsed;
  const auto type_field = get_string(message, "type");
  if (!type_field) return;
  const std::string& type = *type_field;
  // 3. Positions gathered so far go out before a restart or a snapshot.
  if (type == "start" || type == "resume" || type == "world_snapshot_end") _deliver_world_positions();

  // 4.
  if (type == "connected") {
    connection_status_changed.emit("LOBBY " + string_or(current_lobby_, "code", "") + " \u2014 WAITING FOR A PARTNER",
                                   false);
  } else if (type == "lobby") {
    // A running match keeps the roster it was validated with.
    if (!current_match_id_.empty()) return;
    // The lobby object is optional: without it the stored lobby stays, yet the player list below
    // is still replaced, and a missing list empties it.
    if (const Record* lobby = get_object(message, "lobby")) {
      const std::string known = string_or(current_lobby_, "id", "");
      if (!known.empty() && string_or(*lobby, "id", "") != known) return;  // another lobby's roster
      current_lobby_ = *lobby;
    }
    const Record* players = get_array(message, "players");
    current_players_ = players ? *players : Record::array();
    lobby_changed.emit(current_lobby_, current_players_);
  } else if (type == "start" || type == "resume") {
    // Both types take the same path. _accept_match decides between start and resume by the match
    // already held, not by the type.
    _accept_match(message);
  } else if (type == "input") {
    _accept_remote_input(message);
  } else if (type == "input_ack") {
    _reconcile_input_ack(message);
  } else if (type == "revive") {
    const std::string source = string_or(message, "source_device_id", "");
    const std::string target = string_or(message, "target_device_id", "");
    // This device counts as a member here, because it may be the reviver or the one revived. Two
    // partners reviving each other pass as well.
    const auto member = [&](const std::string& id) { return id == _device_id() || _is_partner(id); };
    if (current_match_id_.empty() || source == target || !member(source) || !member(target)) return;
    revive_approved.emit(source, target);
  } else if (type == "level_up") {
    const std::string device = string_or(message, "device_id", "");
    if (!_is_partner(device)) return;
    // The number is read in a wide range and clamped afterwards: round -5 becomes 1, round
    // 2,000,000 becomes 1,000,000, and a missing one becomes 1.
    const std::int64_t round = std::clamp<std::int64_t>(get_int(message, "round_id", -MAX_SEQUENCE, MAX_SEQUENCE).value_or(1), 1, MAX_ROUND);
    remote_level_up_started.emit(device, static_cast<int>(round));
  } else if (type == "upgrade") {
    const std::string device = string_or(message, "device_id", "");
    if (!_is_partner(device)) return;
    const std::string upgrade = string_or(message, "upgrade_id", "");
    // An overlong id is refused, not shortened, because a shortened id could name a different
    // upgrade.
    if (upgrade.size() > MAX_UPGRADE_ID) return;
    const std::int64_t round = std::clamp<std::int64_t>(get_int(message, "round_id", -MAX_SEQUENCE, MAX_SEQUENCE).value_or(0), 0, MAX_ROUND);
    remote_upgrade_received.emit(device, upgrade, static_cast<int>(round), tier_of(message, "rarity"));
  } else if (type == "gold") {
    const std::string device = string_or(message, "device_id", "");
    if (!_is_partner(device)) return;
    std::string event = string_or(message, "event_id", "");
    // Shortened before the duplicate check, so the stored id and the emitted id are the same text.
    if (event.size() > MAX_EVENT_ID) event.resize(MAX_EVENT_ID);
    const std::int64_t amount = std::clamp<std::int64_t>(get_int(message, "amount", -MAX_SEQUENCE, MAX_SEQUENCE).value_or(0), 0, MAX_GOLD);
    // This must precede the insert below: an event without a usable amount must not use up its id,
    // or a later valid copy would be ignored. The id set is shared by all partners and emptied
    // when a new match starts; once it is full, further events are dropped.
    if (event.empty() || amount <= 0) return;
    // Each event once per match, however often it arrives.
    if (partner_gold_events_.size() >= 100'000 || !partner_gold_events_.insert(event).second) return;
    remote_gold_collected.emit(device, event, amount);
  } else if (type == "burst") {
    const std::string device = string_or(message, "device_id", "");
    if (!_is_partner(device)) return;
    remote_burst_received.emit(device);
  } else if (type == "boss_state" || type == "boss_victory" || type == "boss_loot_state") {
    if (!_is_current_match(message)) return;
    if (type == "boss_state") boss_state_received.emit(message);
    if (type == "boss_victory") boss_victory_received.emit(message);
    if (type == "boss_loot_state") boss_loot_state_received.emit(message);
  } else if (type == "boss_defeat") {
    // The looser check lets a defeat through when neither the message nor the client has a match
    // id.
    if (!_is_equal_match(message)) return;
    boss_defeat_received.emit(message);
  } else if (type == "loot_staged" || type == "loot_checkpoint_saved" || type == "loot_checkpoint_state" ||
             type == "loot_terminal" || type == "loot_stage_rejected" || type == "loot_checkpoint_rejected" ||
             type == "boss_reward_pending") {
    if (!_is_equal_match(message)) return;
    // The summary is stored for each type of this group before any signal goes out, so listeners
    // already find the new state. For loot_terminal this is the only effect, as it has no branch
    // below.
    if (const Record* summary = get_object(message, "checkpoint_summary")) {
      latest_checkpoint_match_id = current_match_id_;
      latest_checkpoint_summary = *summary;
    }
    const Record* profile = get_object(message, "profile");
    // Stands in for absent parts, so listeners receive an object in any case and need no null
    // check.
    const Record empty = Record::object();
    if (type == "loot_staged") {
      const Record* ids = get_array(message, "accepted_event_ids");
      const Record* statuses = get_object(message, "event_statuses");
      loot_staged.emit(ids ? *ids : Record::array(), statuses ? *statuses : empty);
    } else if (type == "loot_checkpoint_saved") {
      const Record* receipt = get_object(message, "receipt");
      loot_checkpoint_saved.emit(receipt ? *receipt : empty, profile ? *profile : empty);
    } else if (type == "loot_checkpoint_state") {
      const Record* summary = get_object(message, "checkpoint_summary");
      loot_checkpoint_state_received.emit(summary ? *summary : empty, profile ? *profile : empty);
    } else if (type == "boss_reward_pending") {
      if (!current_match_id_.empty())
        connection_status_changed.emit("BOSS DEFEATED \u2014 SAVING YOUR REWARDS\u2026", false);
    } else if (type == "loot_stage_rejected" || type == "loot_checkpoint_rejected") {
      const std::string error = string_or(message, "error", "");
      if (!error.empty()) connection_status_changed.emit(error, true);
    }
  } else if (is_world_type(type)) {
    // Applies to the whole world_ family: another match's messages, or any while the world rules
    // are off, are dropped. An unknown world_ type matches no branch below and has no effect.
    if (!_is_current_match(message) || !world_rules_enabled()) return;
    if (type == "world_enemy_positions") {
      const auto seq = get_int(message, "seq", 0, MAX_SEQUENCE);
      const Record* enemies = get_array(message, "enemies");
      if (!seq || !enemies) return;
      // The merged event carries the highest sequence seen. Example: seq 7 with enemies A and B,
      // then seq 8 with B and C, gives one event with seq 8 and the rows A, new B, C.
      pending_position_sequence_ = std::max(pending_position_sequence_, *seq);
      for (const Record& row : *enemies) {
        const std::string id = string_or(row, "enemy_id", "");
        if (id.empty()) continue;
        // The count must be taken before the assignment below, which creates the entry; otherwise
        // the id would never get into the order list and its row would not be sent.
        if (!pending_positions_.count(id)) pending_position_order_.push_back(id);
        pending_positions_[id] = row;
      }
      // Inside a batch _poll_match_socket delivers at the end; outside one nobody would, so the
      // rows go out at once.
      if (!receiving_socket_batch_) _deliver_world_positions();
    } else if (type == "world_enemy_hits_applied") {
      const Record* results = get_array(message, "results");
      if (!results) return;
      // A combined answer is unpacked into the same signals as the single messages, with the
      // health before the death, so listeners need no second path.
      for (const Record& result : *results) {
        if (const Record* health = get_object(result, "health")) world_enemy_health_received.emit(*health);
        if (const Record* death = get_object(result, "death")) world_enemy_died.emit(*death);
      }
    } else if (type == "world_enemy_spawn") {
      world_enemy_spawned.emit(message);
    } else if (type == "world_enemy_health") {
      world_enemy_health_received.emit(message);
    } else if (type == "world_enemy_died") {
      world_enemy_died.emit(message);
    } else if (type == "world_enemy_attack") {
      world_enemy_attacked.emit(message);
    } else if (type == "world_enemy_effect") {
      world_enemy_effect_received.emit(message);
    } else if (type == "world_pickup_spawn") {
      world_pickup_spawned.emit(message);
    } else if (type == "world_pickup_collected") {
      world_pickup_collected.emit(message);
    } else if (type == "world_rejected") {
      world_action_rejected.emit(message);
      const std::string error = string_or(message, "error", "");
      if (!error.empty()) connection_status_changed.emit(error, true);
    }
  }
}

void OnlineClient::_deliver_world_positions() {
  if (pending_positions_.empty()) {
    // Position messages with no usable rows may still have raised the sequence; it must not leak
    // into the next event.
    pending_position_sequence_ = 0;
    return;
  }
  Record enemies = Record::array();
  // The order list keeps the rows in the order in which the enemies first appeared, whatever order
  // the map has.
  for (const std::string& id : pending_position_order_) enemies.push_back(pending_positions_[id]);
  // The event is stamped with the match id held now. That is why the dispatcher delivers before
  // _accept_match can replace the id.
  Record event{{"match_id", current_match_id_}, {"seq", pending_position_sequence_}, {"enemies", std::move(enemies)}};
  // The pending state is emptied before the emit, so a listener that leads back into this method
  // finds nothing to deliver twice.
  pending_positions_.clear();
  pending_position_order_.clear();
  pending_position_sequence_ = 0;
  world_enemy_positions_received.emit(event);
}

// ---------------------------------------------------------------- start and resume

void OnlineClient::_reset_match_sequences() {
  // Runs only when a new match starts. On a resume these counters must live on, or old inputs and
  // gold events would be accepted a second time.
  input_sequence_ = 0;
  sent_input_positions_.clear();
  last_input_acknowledged_ = 0;
  boss_hit_sequence_ = 0;
  boss_motion_sequence_ = 0;
  last_remote_input_sequence_.clear();
  for (auto& seq : world_sequences_) seq = 0;
  pending_positions_.clear();
  pending_position_order_.clear();
  pending_position_sequence_ = 0;
  partner_gold_events_.clear();
}

void OnlineClient::_accept_match(const Record& message) {
  // 1.
  std::int64_t capacity = int_or(current_lobby_, "capacity", VornPartyRoster::DEFAULT_CAPACITY);
  // A missing capacity falls back to the lobby's. One that is present but unusable becomes -1, so
  // that it is not mistaken for a missing one. The schema below works alike, with 0 for missing,
  // which is accepted.
  if (find_field(message, "capacity")) capacity = get_int(message, "capacity", -1'000'000, 1'000'000).value_or(-1);
  std::int64_t schema = 0;
  if (find_field(message, "roster_schema")) schema = get_int(message, "roster_schema", -1'000'000, 1'000'000).value_or(-1);
  const std::string match_id = string_or(message, "match_id", "");
  const std::string host = string_or(message, "host_device_id", "");
  // 2. The roster, all or nothing.
  std::vector<Record> roster;
  const Record* players = get_array(message, "players");
  if (players && capacity <= ENABLED_PARTY_CAPACITY && (schema == 0 || schema == VornPartyRoster::SCHEMA) &&
      !host.empty() && !match_id.empty()) {
    roster = VornPartyRoster::validated_players(*players, static_cast<int>(capacity), _device_id(), host);
  }
  // An empty roster means refusal, whatever the cause. Nothing of the client's match state has
  // been changed up to here, so a running match goes on untouched.
  if (roster.empty()) {
    connection_status_changed.emit(STATUS_ROSTER_REFUSED, true);
    return;
  }
  // 3. One client runs one match until it leaves the lobby.
  if (!current_match_id_.empty() && match_id != current_match_id_) return;
  // Taken before current_match_id_ is set below. A "start" for the match already held is a resume,
  // and a "resume" with no match held is a fresh start.
  const bool resume = !current_match_id_.empty();
  // 4.
  if (!resume) _reset_match_sequences();
  // 5.
  const std::int64_t own_seq = get_int(message, "own_input_seq", 0, MAX_SEQUENCE).value_or(0);
  // Numbering must not fall back below what the other side has already seen. With own_seq 120 a
  // fresh client sends 121 next; a client already at 130 goes on with 131.
  input_sequence_ = std::max(input_sequence_, own_seq);
  if (resume) {
    // Positions remembered from before the break are dropped, so a late acknowledgement of one of
    // them finds no entry and cannot shift the player.
    sent_input_positions_.clear();
    last_input_acknowledged_ = own_seq;
  }
  // 6.
  current_match_id_ = match_id;
  const Record* summary = get_object(message, "checkpoint_summary");
  if (summary) {
    latest_checkpoint_match_id = match_id;
    latest_checkpoint_summary = *summary;
  }
  // 7. The metadata keeps the message with its numbers checked.
  const std::int64_t seed = get_int(message, "seed", -MAX_SEQUENCE, MAX_SEQUENCE).value_or(1);
  Record validated = Record::array();
  for (Record& player : roster) validated.push_back(std::move(player));
  current_host_device_id_ = host;
  // The whole message is kept so that its other fields reach the listeners, and then the checked
  // values overwrite the raw ones. The copy must come first.
  current_match_metadata_ = message;
  current_match_metadata_["players"] = validated;
  current_match_metadata_["seed"] = seed;
  current_match_metadata_["capacity"] = capacity;
  current_match_metadata_["roster_schema"] = schema;
  current_match_metadata_["match_rules"] = get_int(message, "match_rules", 0, 1'000'000).value_or(0);
  current_match_metadata_["active_elapsed"] = ranged(message, "active_elapsed", 0.0, MAX_ELAPSED).value_or(0.0);
  current_match_metadata_["own_input_seq"] = own_seq;
  // Kept in the lobby too, as the fallback for a later start message that names no capacity.
  current_lobby_["capacity"] = capacity;
  // Ties the match to the present economy owner. The dispatcher and _identity_check compare
  // against this value to notice a change.
  match_owner_generation_ = _economy_generation();
  // Only an accepted match resets the back-off, not the mere opening of the socket, so a
  // connection that opens and drops again keeps its growing delay.
  reconnect_delay_ = 1.0;
  // Must be set before the signals and before step 10, where _is_partner looks the devices up in
  // this list.
  current_players_ = validated;
  // 8.
  if (resume) {
    match_resumed.emit(current_match_metadata_);
  } else {
    match_started.emit(current_players_, seed, current_host_device_id_);
  }
  // 9.
  if (summary) {
    // Sent after the start or resume signal, so that listeners have set up the match before the
    // checkpoint state arrives.
    const Record* profile = get_object(message, "checkpoint_profile");
    loot_checkpoint_state_received.emit(*summary, profile ? *profile : Record::object());
  }
  // 10. The partners' last known states.
  if (const Record* states = get_array(message, "player_states")) {
    for (const Record& state : *states) {
      if (!state.is_object()) continue;
      const std::string device = string_or(state, "device_id", "");
      if (!_is_partner(device)) continue;
      const auto x = ranged(state, "x", -MAX_COORDINATE, MAX_COORDINATE);
      const auto y = ranged(state, "y", -MAX_COORDINATE, MAX_COORDINATE);
      // A state without a usable position is skipped whole, before its sequence is recorded.
      if (!x || !y) continue;
      const std::int64_t seq = get_int(state, "seq", 0, MAX_SEQUENCE).value_or(0);
      const auto known = last_remote_input_sequence_.find(device);
      // The sequence only ever rises here: with 40 known, a stored state of 35 leaves 40, so
      // inputs already seen stay refused. An unknown device starts from -1.
      last_remote_input_sequence_[device] = std::max(known == last_remote_input_sequence_.end() ? -1 : known->second, seq);
      const double health = ranged(state, "health", 0.0, MAX_HEALTH).value_or(100.0);
      // The movement is zero because a stored state tells where the partner was, not where they
      // are heading.
      remote_input_received.emit(device, Vec2{0, 0}, Vec2{static_cast<float>(*x), static_cast<float>(*y)}, health);
      const auto hx = ranged(state, "view_hx", 0.0, MAX_VIEW_HALF);
      const auto hy = ranged(state, "view_hy", 0.0, MAX_VIEW_HALF);
      const auto cx = ranged(state, "view_cx", -MAX_COORDINATE, MAX_COORDINATE);
      const auto cy = ranged(state, "view_cy", -MAX_COORDINATE, MAX_COORDINATE);
      // The range check admits 0, but a view without width or height is no view. All four numbers
      // must be usable, or none is passed on.
      if (hx && hy && cx && cy && *hx > 0 && *hy > 0)
        remote_view_received.emit(device, Vec2{static_cast<float>(*cx), static_cast<float>(*cy)},
                                  Vec2{static_cast<float>(*hx), static_cast<float>(*hy)});
    }
  }
  // 11.
  match_connection_changed.emit(true);
}

// ---------------------------------------------------------------- identity and reconnecting

void OnlineClient::_identity_check() {
  // -1 means that no match is bound to an owner, so there is nothing to compare.
  if (match_owner_generation_ == -1 || match_owner_generation_ == _economy_generation()) return;
  leave_lobby();
  match_connection_changed.emit(false);
}

void OnlineClient::_reconnect_step(double dt) {
  // A joined lobby (a running match, or one still waiting for a partner)
  // opens its socket again with the stored lobby, token and endpoint.
  if (socket_active_ || current_lobby_.empty() || ws_token_.empty()) return;
  // Without a match, the lobby needs at least an id to connect to.
  if (current_match_id_.empty() && string_or(current_lobby_, "id", "").empty()) return;
  reconnect_timer_ -= dt;
  if (reconnect_timer_ > 0) return;
  // The timer is set before connecting, so a failed attempt already has its next wait. After a
  // loss with a fresh delay the waits are 1.0, 1.0, 1.5, 2.25 and so on, up to
  // RECONNECT_DELAY_MAX.
  reconnect_timer_ = reconnect_delay_;
  reconnect_delay_ = std::min(RECONNECT_DELAY_MAX, reconnect_delay_ * 1.5);
  _connect_socket();
}

// ---------------------------------------------------------------- input stream

void OnlineClient::send_input(Vec2 movement, Vec2 position, double health, Vec2 view_center, Vec2 view_half) {
  // Counted up before use, so the first input is 1 and 0 can mean that nothing is acknowledged.
  // Number and position are recorded even when _send then drops the message for want of a socket.
  ++input_sequence_;
  sent_input_positions_[input_sequence_] = position;
  // Bounds the history while no acknowledgements arrive. An input whose entry is gone can still be
  // acknowledged, but yields no correction.
  while (sent_input_positions_.size() > static_cast<std::size_t>(MAX_INPUT_HISTORY))
    sent_input_positions_.erase(sent_input_positions_.begin());
  Record message{{"type", "input"}, {"seq", input_sequence_}, {"x", movement.x}, {"y", movement.y},
                 {"px", position.x}, {"py", position.y}, {"health", health}};
  // The view is left out when it has no extent; the receiving side treats it as optional.
  if (view_half.x > 0 && view_half.y > 0) {
    message["view_cx"] = view_center.x;
    message["view_cy"] = view_center.y;
    message["view_hx"] = view_half.x;
    message["view_hy"] = view_half.y;
  }
  _send(message);
}

void OnlineClient::_reconcile_input_ack(const Record& message) {
  const std::int64_t seq = get_int(message, "seq", 0, MAX_SEQUENCE).value_or(0);
  // Drops repeated and outdated acknowledgements, a missing number (read as 0), and numbers this
  // client has not sent.
  if (seq <= last_input_acknowledged_ || seq > input_sequence_) return;
  last_input_acknowledged_ = seq;
  // The offset is how far the confirmed position lies from the one remembered for that same input,
  // not from the present one. Sent at x = 100 and corrected to 97 gives -3.
  Vec2 offset{0, 0};
  const auto remembered = sent_input_positions_.find(seq);
  if (bool_or(message, "corrected", false) && remembered != sent_input_positions_.end()) {
    // NAN marks a missing or out-of-range coordinate, so the check below refuses the correction
    // unless both are usable.
    const double px = ranged(message, "px", -MAX_COORDINATE, MAX_COORDINATE).value_or(NAN);
    const double py = ranged(message, "py", -MAX_COORDINATE, MAX_COORDINATE).value_or(NAN);
    if (std::isfinite(px) && std::isfinite(py))
      offset = Vec2{static_cast<float>(px - remembered->second.x), static_cast<float>(py - remembered->second.y)};
  }
  // Later inputs were predicted from the uncorrected place, so they move along. With the offset
  // -3, an input remembered at 110 becomes 107; if it is then confirmed at 107, the offset is 0
  // and the same error is not applied twice. The offset must be complete by now, because this loop
  // erases the entry it was taken from.
  for (auto it = sent_input_positions_.begin(); it != sent_input_positions_.end();) {
    if (it->first <= seq) {
      it = sent_input_positions_.erase(it);
    } else {
      it->second.x += offset.x;
      it->second.y += offset.y;
      ++it;
    }
  }
  // Differences at rounding level are not reported, so listeners do not nudge the player for
  // nothing.
  if (std::fabs(offset.x) > 1e-4f || std::fabs(offset.y) > 1e-4f) local_position_reconciled.emit(offset);
}

void OnlineClient::_accept_remote_input(const Record& message) {
  const std::string device = string_or(message, "device_id", "");
  if (!_is_partner(device)) return;
  // A position that is not a finite number in the world is no position.
  const auto px = ranged(message, "px", -MAX_COORDINATE, MAX_COORDINATE);
  const auto py = ranged(message, "py", -MAX_COORDINATE, MAX_COORDINATE);
  if (!px || !py) return;
  // A missing or negative sequence becomes 0, which counts as unnumbered and passes the order
  // check below.
  const std::int64_t seq = std::max<std::int64_t>(0, get_int(message, "seq", -MAX_SEQUENCE, MAX_SEQUENCE).value_or(0));
  const auto known = last_remote_input_sequence_.find(device);
  const std::int64_t last = known == last_remote_input_sequence_.end() ? -1 : known->second;
  // Refuses repeats and late arrivals: with 41 recorded, both 41 and 40 are dropped. The first
  // input of a device is compared with -1 and passes.
  if (seq > 0 && seq <= last) return;
  last_remote_input_sequence_[device] = seq;
  // An unusable movement counts as standing still, and the position is still passed on. Health
  // falls back to -1, outside its valid range, so it can be told from a real value.
  const double mx = ranged(message, "x", -MAX_MOVEMENT, MAX_MOVEMENT).value_or(0.0);
  const double my = ranged(message, "y", -MAX_MOVEMENT, MAX_MOVEMENT).value_or(0.0);
  const double health = ranged(message, "health", 0.0, MAX_HEALTH).value_or(-1.0);
  remote_input_received.emit(device, Vec2{static_cast<float>(mx), static_cast<float>(my)},
                             Vec2{static_cast<float>(*px), static_cast<float>(*py)}, health);
  const auto hx = ranged(message, "view_hx", 0.0, MAX_VIEW_HALF);
  const auto hy = ranged(message, "view_hy", 0.0, MAX_VIEW_HALF);
  const auto cx = ranged(message, "view_cx", -MAX_COORDINATE, MAX_COORDINATE);
  const auto cy = ranged(message, "view_cy", -MAX_COORDINATE, MAX_COORDINATE);
  if (hx && hy && cx && cy && *hx > 0 && *hy > 0)
    remote_view_received.emit(device, Vec2{static_cast<float>(*cx), static_cast<float>(*cy)},
                              Vec2{static_cast<float>(*hx), static_cast<float>(*hy)});
}

// ---------------------------------------------------------------- co-op events

void OnlineClient::request_revive(const std::string& target_device_id) {
  // Nothing is revived here: revive_approved is emitted only when a revive message comes in, and
  // the dispatcher checks both members then.
  const std::string target = trimmed_text(target_device_id, MAX_REVIVE_TARGET);
  if (target.empty()) return;
  _send(Record{{"type", "revive"}, {"target_device_id", target}});
}

void OnlineClient::send_level_up_started(int round_id) {
  // The lower bound of 1 is the one the dispatcher applies to incoming level_up rounds.
  _send(Record{{"type", "level_up"}, {"round_id", std::max(1, round_id)}});
}

void OnlineClient::send_upgrade(const std::string& upgrade_id, int round_id, const std::string& rarity) {
  // The id goes out as given, but the dispatcher drops an incoming one longer than MAX_UPGRADE_ID,
  // so callers must stay within that length. Round 0 is allowed here, unlike for level_up.
  _send(Record{{"type", "upgrade"}, {"upgrade_id", upgrade_id}, {"rarity", tier_of_text(rarity)},
               {"round_id", std::max(0, round_id)}});
}

bool OnlineClient::send_gold_collected(const std::string& event_id, std::int64_t amount) {
  // Trimmed to the same length the dispatcher uses for incoming ids, so both ends compare the same
  // text.
  const std::string event = trimmed_text(event_id, MAX_EVENT_ID);
  if (event.empty()) return false;
  // The amount is at least 1, because the dispatcher ignores a gold event of 0. False means the
  // event was not sent; sending it again under the same id is harmless, as a receiver counts each
  // id once per match.
  return _send(Record{{"type", "gold"}, {"event_id", event}, {"amount", std::clamp<std::int64_t>(amount, 1, MAX_GOLD)}});
}

void OnlineClient::send_burst() { _send(Record{{"type", "burst"}}); }

}  // namespace vg
