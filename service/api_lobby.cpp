// Lobby requests: the list of open public lobbies, creating one with a join
// code, joining by id or code, and leaving. A seat is bound to the bearer
// token's account and its session's device; the socket token handed out with
// it opens the match socket for that one device in that one lobby.
#include <algorithm>

#include "service/api.h"
#include "service/api_fields.h"
#include "service/service_log.h"

namespace vg::service {
namespace {

// Both the capacity written into a new lobby and the smallest max_players a client may state.
// lobby_join compares against the capacity stored in the lobby row, so lobbies already stored keep
// the value they were created with.
constexpr int kCapacity = 2;
constexpr int kRosterSchema = 1;
// Highest accepted index, counted from 0: heroes run 0 to 1 and dungeons 0 to 4. Larger numbers
// are clamped to it in read_seat_request.
constexpr int kLastHero = 1;
constexpr int kLastChapter = 4;
constexpr int kMatchRules = 1;
constexpr int kListLimit = 50;
constexpr std::size_t kCodeLength = 6;
// No 0/O or 1/I: codes are read aloud and typed.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

std::string new_lobby_id() {
  // Sixteen bytes make 32 hex digits, so an id has 36 characters and fits the 64 that lobby_key
  // accepts. A short draw gives an empty id, which lobby_create must check before inserting.
  const Bytes bytes = random_bytes(16);
  return bytes.size() == 16 ? "lob-" + hex(bytes) : std::string();
}

// A lobby id or a code as typed: 1 to 64 printable ASCII characters.
std::optional<std::string> lobby_key(const Record& body, std::string_view key) {
  const auto v = get_string(body, key);
  if (!v) return std::nullopt;
  std::string text = fields::trim(*v);
  if (text.empty() || text.size() > 64) return std::nullopt;
  // Trimming has removed the outer blanks only, so "AB 2CD" is still refused here. The unsigned
  // char matters: bytes of 0x80 and above would be negative in a signed char and fail for the
  // wrong reason.
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7f) return std::nullopt;
  return text;
}

// Codes are drawn from capitals and digits, so lobby_join raises typed text to match. Characters
// outside a to z pass through unchanged.
std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// What the create and join bodies say about the player; an error text when
// a field is there but unusable.
struct SeatRequest {
  // These defaults stand for every field the body leaves out, so an empty body is a valid request
  // for a public lobby.
  std::string name = "Wanderer";
  int hero = 0;
  int dungeon = 0;
  bool is_public = true;
};

// Returns an empty string on success and an error text otherwise. On an error `out` may be half
// filled, so callers answer with the text and drop it. Absent fields pass; only those present are
// checked.
std::string read_seat_request(const Record& body, bool creating, SeatRequest& out) {
  if (find_field(body, "name")) {
    const auto name = fields::player_name(body);
    if (!name) return errors::kName;
    out.name = *name;
  }
  // Out-of-range choices are pulled to the nearest valid one instead of refused: dungeon 9 becomes
  // 4, hero -3 becomes 0. Only a value get_int cannot deliver is an error, and both keys share the
  // same error text.
  for (const auto& [key, last, target] : {std::tuple{"hero", kLastHero, &out.hero}, std::tuple{"dungeon", kLastChapter, &out.dungeon}}) {
    if (!find_field(body, key)) continue;
    const auto v = get_int(body, key, -1'000'000, 1'000'000);
    if (!v) return errors::kLobbyHero;
    *target = static_cast<int>(std::clamp<std::int64_t>(*v, 0, last));
  }
  // Only a create request is held to a capacity, and it must be exactly 2. A join takes the
  // capacity of the lobby it finds.
  if (creating && find_field(body, "capacity")) {
    const auto capacity = get_int(body, "capacity", 0, 1'000'000);
    if (!capacity || *capacity != kCapacity) return errors::kLobbyCapacity;
  }
  if (const Record* party = find_field(body, "party")) {
    if (!party->is_object()) return errors::kLobbySchema;
    if (find_field(*party, "roster_schema")) {
      const auto schema = get_int(*party, "roster_schema", 0, 1'000'000);
      if (!schema || *schema != kRosterSchema) return errors::kLobbySchema;
    }
    if (find_field(*party, "max_players")) {
      // A lower bound, not an equality: a client that can handle 4 players fits a lobby of 2,
      // while one limited to 1 does not.
      const auto most = get_int(*party, "max_players", 0, 1'000'000);
      if (!most || *most < kCapacity) return errors::kLobbyCapacity;
    }
  }
  if (creating && find_field(body, "public")) {
    const auto pub = get_bool(body, "public");
    if (!pub) return errors::kUnreadable;
    out.is_public = *pub;
  }
  return {};
}

// The part of a lobby a player gets after creating or joining. The host's account and device ids
// are left out.
Record lobby_record(const Lobby& lobby) {
  Record out = Record::object();
  out["id"] = lobby.id;
  out["code"] = lobby.code;
  out["capacity"] = lobby.capacity;
  out["party_id"] = lobby.party_id;
  out["status"] = lobby.status;
  out["match_rules"] = lobby.match_rules;
  return out;
}

Record capabilities() {
  return Record{{"roster_schema", kRosterSchema}, {"min_players", kCapacity}, {"default_capacity", kCapacity},
                {"max_capacity", kCapacity}};
}

}  // namespace

namespace {

// The device a seat is taken for: the session's own device. A device id in
// the body is only checked against it, never taken instead of it.
std::optional<std::string> seat_device(const Session& session, const Record& body, std::string& error) {
  // device_id() gives nullopt for both a missing and an unusable field, so the next test tells
  // them apart. An empty text counts as not sent; any other unusable value is refused.
  const auto claimed = fields::device_id(body);
  if (find_field(body, "device_id") && !claimed && !string_or(body, "device_id", "x").empty()) {
    error = errors::kDeviceId;
    return std::nullopt;
  }
  // Both sides are lowered before comparing, and the lowered form is what gets stored as the
  // seat's device. The later lookups by device depend on that one spelling.
  const std::string own = fields::lower_ascii(session.device_id);
  if (own.empty()) {
    // An old session without a device: the account's own claim names the seat.
    if (!claimed) {
      error = errors::kDeviceId;
      return std::nullopt;
    }
    return fields::lower_ascii(*claimed);
  }
  if (claimed && fields::lower_ascii(*claimed) != own) {
    error = errors::kLobbyDevice;
    return std::nullopt;
  }
  return own;
}

}  // namespace

std::string new_lobby_code() {
  const Bytes bytes = random_bytes(kCodeLength);
  if (bytes.size() != kCodeLength) return {};
  std::string code;
  // The alphabet has 24 letters and 8 digits, 32 in all, and 256 is a multiple of 32, so every
  // character is equally likely. Byte 37 gives 37 % 32 = 5, which is F. Changing the alphabet's
  // length would skew the draw unless it still divides 256.
  for (unsigned char b : bytes) code.push_back(kCodeAlphabet[b % kCodeAlphabet.size()]);
  return code;
}

// Frees the device's seats in its open lobbies, apart from `except`, inside the caller's write
// transaction. False means storage failed, and the caller must then return without committing. The
// ids added to `changed` may be announced only after the commit.
bool leave_open_lobbies(StorageTransaction& tx, const std::string& device, const std::string& except,
                        std::vector<std::string>& changed) {
  for (const std::string& lobby_id : tx.open_lobbies_of_device(device)) {
    if (lobby_id == except) continue;
    if (!tx.delete_lobby_member(lobby_id, device)) return false;
    // Read after the delete, so the list holds only the players who remain: an empty list means
    // the lobby goes, otherwise its first entry can take over as host.
    const auto members = tx.lobby_members(lobby_id);
    auto lobby = tx.lobby_by_id(lobby_id);
    if (tx.failed()) return false;
    if (!lobby) continue;
    if (members.empty()) {
      if (!tx.delete_lobby(lobby_id)) return false;
    } else if (lobby->host_device_id == device) {
      // The three host fields move together, since the lobby list shows the name and the device
      // decides who is host at the next departure.
      lobby->host_device_id = members.front().device_id;
      lobby->host_account_id = members.front().account_id;
      lobby->host_name = members.front().name;
      if (!tx.update_lobby(*lobby)) return false;
    }
    changed.push_back(lobby_id);
  }
  return !tx.failed();
}

void Api::lobby_list(const ApiRequest& request, const Record&, Reply& reply) {
  auto tx = storage_.begin(false);
  if (!authenticate(*tx, request, reply)) return;
  const auto rows = tx->open_lobbies(kListLimit);
  // Reads return plain values, so a storage error could pass for an empty list without this check.
  if (tx->failed()) return reply(storage_failure());
  Record lobbies = Record::array();
  for (const LobbyListRow& row : rows) {
    Record r = Record::object();
    r["id"] = row.lobby.id;
    r["code"] = row.lobby.code;
    r["capacity"] = row.lobby.capacity;
    r["players"] = row.players;
    r["host_name"] = row.lobby.host_name;
    r["host_dungeon"] = row.lobby.dungeon;
    r["status"] = row.lobby.status;
    lobbies.push_back(std::move(r));
  }
  Record out = Record::object();
  out["lobbies"] = std::move(lobbies);
  out["party"] = capabilities();
  reply(ok_answer(std::move(out)));
}

void Api::lobby_create(const ApiRequest& request, const Record& body, Reply& reply) {
  SeatRequest seat;
  if (const std::string error = read_seat_request(body, true, seat); !error.empty())
    return reply(error_answer(400, error));
  // Drawn before the write transaction begins, so a failed draw ends the request with nothing to
  // undo.
  const std::string token = new_token();
  if (token.empty()) return reply(error_answer(503, errors::kUnavailable));
  std::vector<std::string> changed;
  Lobby lobby;
  {
    auto tx = storage_.begin(true);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    std::string error;
    const auto device = seat_device(auth->session, body, error);
    if (!device) return reply(error_answer(400, error));
    // A device gives up its other open seats before hosting. This shares the transaction with the
    // inserts below, so old seats and new lobby are committed together.
    if (!leave_open_lobbies(*tx, *device, "", changed)) return reply(storage_failure());
    lobby.capacity = kCapacity;
    lobby.status = "open";
    lobby.is_public = seat.is_public;
    lobby.match_rules = kMatchRules;
    lobby.dungeon = seat.dungeon;
    lobby.host_account_id = auth->account.id;
    lobby.host_device_id = *device;
    lobby.host_name = seat.name;
    lobby.created_at_ms = unix_ms();
    lobby.node = config_.node;
    // Starts as duplicate so that the loop runs at least once. Each pass draws both id and code
    // anew, up to eight times; any result other than duplicate ends it, and eight duplicates in a
    // row are answered as a storage failure.
    WriteResult written = WriteResult::duplicate;
    // A code already in use is drawn again.
    for (int attempt = 0; attempt < 8 && written == WriteResult::duplicate; ++attempt) {
      lobby.id = new_lobby_id();
      lobby.code = new_lobby_code();
      if (lobby.id.empty() || lobby.code.empty()) return reply(error_answer(503, errors::kUnavailable));
      written = tx->insert_lobby(lobby);
    }
    if (written != WriteResult::ok) return reply(storage_failure());
    LobbyMember member;
    member.lobby_id = lobby.id;
    member.device_id = *device;
    member.account_id = auth->account.id;
    member.seat = 0;
    member.name = seat.name;
    member.hero = seat.hero;
    member.dungeon = seat.dungeon;
    // Only the hash is stored. The token itself leaves in this answer and cannot be read back
    // later, which is why joining again issues a new one.
    member.socket_token_hash = sha256_hex(token);
    member.joined_at_ms = lobby.created_at_ms;
    if (tx->insert_lobby_member(member) != WriteResult::ok || !tx->commit()) return reply(storage_failure());
  }
  // Runs after the block has closed the transaction, so listeners hear only of committed changes.
  rosters_changed(changed);
  Record out = Record::object();
  out["lobby"] = lobby_record(lobby);
  out["ws_token"] = token;
  // The path names the node stored with the lobby, so a joining player is sent to the same one:
  // node "n1" gives "/match/n1".
  out["endpoint"] = lobby.node.empty() ? std::string("/match") : "/match/" + lobby.node;
  out["party"] = capabilities();
  reply(ok_answer(std::move(out)));
}

void Api::lobby_join(const ApiRequest& request, const Record& body, Reply& reply) {
  SeatRequest seat;
  if (const std::string error = read_seat_request(body, false, seat); !error.empty())
    return reply(error_answer(400, error));
  const auto by_id = lobby_key(body, "lobby_id");
  const auto by_code = lobby_key(body, "code");
  // At least one key is usable from here on, which the code lookup below relies on when it
  // dereferences by_id in place of a missing by_code.
  if (!by_id && !by_code) return reply(error_answer(400, errors::kLobbyWhich));
  const std::string token = new_token();
  if (token.empty()) return reply(error_answer(503, errors::kUnavailable));
  std::vector<std::string> changed;
  Lobby lobby;
  {
    auto tx = storage_.begin(true);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    std::string error;
    const auto device = seat_device(auth->session, body, error);
    if (!device) return reply(error_answer(400, error));
    std::optional<Lobby> found;
    // The id is tried first. If it finds nothing, the code is looked up, or the id text itself as
    // a code: lobby_id "ab2cde" is searched as "AB2CDE".
    if (by_id) found = tx->lobby_by_id(*by_id);
    // The lobby screen's field takes either; a code is typed in any case.
    if (!found && !tx->failed()) found = tx->lobby_by_code(upper_ascii(by_code ? *by_code : *by_id));
    if (tx->failed()) return reply(storage_failure());
    if (!found) return reply(error_answer(404, errors::kLobbyGone));
    lobby = *found;
    auto members = tx->lobby_members(lobby.id);
    if (tx->failed()) return reply(storage_failure());
    // Seats are matched by device, so one account on two devices would take two seats.
    const auto mine = std::find_if(members.begin(), members.end(), [&](const LobbyMember& m) { return m.device_id == *device; });
    if (mine != members.end()) {
      // Joining again (a lost answer, a restarted game): the same seat with a new socket token.
      if (mine->account_id != auth->account.id) return reply(error_answer(409, errors::kLobbyFull));
      LobbyMember again = *mine;
      again.socket_token_hash = sha256_hex(token);
      // Once the lobby is no longer open, name, hero and dungeon stay as they were and only the
      // socket token changes. The seat number and joining time are kept in either case, as they
      // come with the copy.
      if (lobby.status == "open") {
        again.name = seat.name;
        again.hero = seat.hero;
        again.dungeon = seat.dungeon;
      }
      // The old row must go first, because the new one has the same lobby and device. Both writes
      // are in one transaction, so the seat is not given up between them.
      if (!tx->delete_lobby_member(lobby.id, again.device_id) || tx->insert_lobby_member(again) != WriteResult::ok)
        return reply(storage_failure());
    } else {
      // Tested only for newcomers; a player who already holds a seat can return to a lobby that is
      // no longer open.
      if (lobby.status != "open") return reply(error_answer(409, errors::kLobbyPlaying));
      if (static_cast<int>(members.size()) >= lobby.capacity) return reply(error_answer(409, errors::kLobbyFull));
      if (!leave_open_lobbies(*tx, *device, lobby.id, changed)) return reply(storage_failure());
      // Finds the lowest free seat. With one player in seat 0 the result is 1; if the host left
      // and the other sits in seat 1, it stays 0. One pass is enough for two seats, but with more
      // it would need the members in seat order.
      int free_seat = 0;
      for (const LobbyMember& m : members)
        if (m.seat == free_seat) ++free_seat;
      LobbyMember member;
      member.lobby_id = lobby.id;
      member.device_id = *device;
      member.account_id = auth->account.id;
      member.seat = free_seat;
      member.name = seat.name;
      member.hero = seat.hero;
      member.dungeon = seat.dungeon;
      member.socket_token_hash = sha256_hex(token);
      member.joined_at_ms = unix_ms();
      if (tx->insert_lobby_member(member) != WriteResult::ok) return reply(storage_failure());
    }
    if (!tx->commit()) return reply(storage_failure());
    // The joined lobby is announced along with those the device left, also when a player only
    // renews a seat.
    changed.push_back(lobby.id);
  }
  rosters_changed(changed);
  Record out = Record::object();
  out["lobby"] = lobby_record(lobby);
  out["ws_token"] = token;
  out["endpoint"] = lobby.node.empty() ? std::string("/match") : "/match/" + lobby.node;
  out["party"] = capabilities();
  reply(ok_answer(std::move(out)));
}

void Api::lobby_leave(const ApiRequest& request, const Record& body, Reply& reply) {
  // Leaving takes the id alone; a code is not looked up here, unlike in lobby_join.
  const auto by_id = lobby_key(body, "lobby_id");
  if (!by_id) return reply(error_answer(400, errors::kLobbyWhich));
  {
    auto tx = storage_.begin(true);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    std::string error;
    const auto device = seat_device(auth->session, body, error);
    if (!device) return reply(error_answer(400, error));
    const auto member = tx->lobby_member(*by_id, *device);
    if (tx->failed()) return reply(storage_failure());
    // A missing seat and a seat held by another account get the same answer.
    if (!member || member->account_id != auth->account.id) return reply(error_answer(404, errors::kLobbyGone));
    if (!tx->delete_lobby_member(*by_id, *device)) return reply(storage_failure());
    const auto rest = tx->lobby_members(*by_id);
    auto lobby = tx->lobby_by_id(*by_id);
    if (tx->failed()) return reply(storage_failure());
    // The same rules as in leave_open_lobbies, for one named lobby and whatever its status: the
    // last player out removes it, a departing host hands over to the first who remains, and a
    // departing guest leaves the lobby row untouched.
    if (lobby && rest.empty()) {
      if (!tx->delete_lobby(*by_id)) return reply(storage_failure());
    } else if (lobby && lobby->host_device_id == *device) {
      lobby->host_device_id = rest.front().device_id;
      lobby->host_account_id = rest.front().account_id;
      lobby->host_name = rest.front().name;
      if (!tx->update_lobby(*lobby)) return reply(storage_failure());
    }
    if (!tx->commit()) return reply(storage_failure());
  }
  // Sent after the commit, and also when the lobby was deleted, so a listener must cope with an id
  // that no longer exists.
  if (lobby_events_) lobby_events_->roster_changed(*by_id);
  Record out = Record::object();
  out["ok"] = true;
  reply(ok_answer(std::move(out)));
}

}  // namespace vg::service
