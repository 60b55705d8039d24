// Persistent parties: friends who stay together between expeditions. The
// leader invites friends, an invited player answers, the leader starts an
// expedition for everyone (a private lobby with a seat for each member and
// the match named at once), members return to the party after the run, any
// member may end a running expedition, and anyone may leave.
//
// Every request acts for the account of its bearer token; an id in a body
// only says which invitation or match the request is about, and the
// leader's rights are the bearer's account being the party's leader. Each
// change is one write transaction with its checks inside.
//
// A member's seat in the expedition's lobby is opened by a socket token
// derived from the member's own bearer token (HMAC-SHA256 keyed by it), so
// every party answer hands out the same token without the service keeping
// any secret: the seat stores only the token's digest.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

#include "service/api.h"
#include "service/api_fields.h"
#include "service/service_log.h"

namespace vg::service {
namespace {

// Upper bound on members, tested against the member list both when an invitation is sent and when
// it is accepted. Waiting invitations don't count towards it, so a party of one may have several
// out at once.
constexpr int kPartyCapacity = 2;
// Highest hero number kept: take_player_fields clamps into 0..kLastHero, so a hero of 7 is stored
// as 1 and -3 as 0.
constexpr int kLastHero = 1;
constexpr int kLastChapter = 4;
constexpr int kMatchRules = 1;
// Caps the incoming list in one answer; the limit on what a party may send out is the separate
// constant below.
constexpr int kMaxInvitesListed = 20;
constexpr int kMaxInvitesPerParty = 20;
constexpr const char* kEndpoint = "/match";

namespace texts {
constexpr const char* kNoParty = "You are not in a party.";
constexpr const char* kLeaderStarts = "Only the party leader can start the next expedition.";
constexpr const char* kLeaderInvites = "Only the party leader can invite players.";
constexpr const char* kNotReady = "All party members must be connected and back from the previous match.";
constexpr const char* kTooSmall = "Invite a friend to begin.";
constexpr const char* kInMatch = "Your party is already on an expedition.";
constexpr const char* kFull = "That party is full.";
constexpr const char* kTarget = "Choose a friend to invite.";
constexpr const char* kSelf = "You cannot invite yourself.";
constexpr const char* kNotFriend = "You can only invite friends to your party.";
constexpr const char* kAlreadyMember = "That player is already in your party.";
constexpr const char* kInOtherParty = "That player is already in a party.";
constexpr const char* kTooManyInvites = "Too many party invitations are waiting for an answer.";
constexpr const char* kInviteGone = "That party invitation was not found.";
constexpr const char* kInviteId = "The party invitation id is missing or invalid.";
constexpr const char* kAnswer = "Answer a party invitation with \"accept\" or \"decline\".";
constexpr const char* kPartyGone = "That party does not exist any more.";
constexpr const char* kLeaveFirst = "Leave your current party before joining another.";
constexpr const char* kAway = "That party is on an expedition. Try again when it returns.";
constexpr const char* kMatchId = "The expedition id is invalid.";
constexpr const char* kMatchEnded = "That expedition has already ended.";
}  // namespace texts

// The socket token of a seat: HMAC-SHA256(bearer token, lobby and device), base64url.
std::string seat_token(const std::string& bearer, const std::string& lobby_id, const std::string& device_id) {
  // The fixed first line sets this use of the bearer key apart from any other message signed with
  // it. Lobby and device make the token differ per expedition and seat, while the same three
  // inputs give the same token on every call, which is what lets it be recomputed instead of
  // stored.
  const std::string message = "vornglade party seat\n" + lobby_id + "\n" + device_id;
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // HMAC returns null on failure, and a SHA-256 digest is 32 bytes long; anything else yields an
  // empty string, which party_snapshot takes as "no seat to hand out".
  if (!HMAC(EVP_sha256(), bearer.data(), static_cast<int>(bearer.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &length) ||
      length != 32)
    return {};
  return base64url(Bytes(out, out + length));
}

// Sixteen random bytes become 32 hex digits after the prefix, so "pinv-" gives a 37 character id.
// If fewer bytes come back the result is empty, and callers must test for that before storing it.
std::string random_id(const char* prefix) {
  const Bytes bytes = random_bytes(16);
  return bytes.size() == 16 ? prefix + hex(bytes) : std::string();
}

// A match id: absent or empty is "none"; anything else must be a plain id.
bool read_match_id(const Record& body, std::string& out) {
  const Record* field = find_field(body, "match_id");
  // A missing field, a null and a string of blanks all mean that the caller names no match. They
  // succeed with an empty out, which party_return and party_abandon read as "whichever match is
  // running".
  if (!field || field->is_null() || (field->is_string() && fields::trim(field->get<std::string>()).empty())) {
    out.clear();
    return true;
  }
  // A value that printable_id refuses makes the whole read fail, so a malformed id gets a 400
  // instead of passing for "none".
  const auto id = fields::printable_id(body, "match_id");
  if (!id) return false;
  out = *id;
  return true;
}

// The player's hero and name as a request tells them; what is missing or
// unusable keeps the stored value.
void take_player_fields(const Record& body, PartyMember& member) {
  // The number is read with wide limits first and clamped afterwards, so a slightly wrong hero is
  // pulled into range while an unreadable one leaves member.hero untouched.
  if (const auto hero = get_int(body, "hero", -1'000'000, 1'000'000))
    member.hero = static_cast<int>(std::clamp<std::int64_t>(*hero, 0, kLastHero));
  if (const auto name = fields::player_name(body)) member.name = *name;
}

// The device of the bearer's session; a device id in the body counts only
// for an old session that has none.
std::string session_device(const Session& session, const Record& body) {
  // Lower-cased here because the result is stored as the member's and the seat's device id, and
  // party_snapshot compares that with the lower-cased session device. May return an empty string
  // when neither source has a device.
  if (!session.device_id.empty()) return fields::lower_ascii(session.device_id);
  const auto claimed = fields::device_id(body);
  return claimed ? fields::lower_ascii(*claimed) : std::string();
}

// The lobby as the client sees it inside an assignment. The match id is left out; the client finds
// it as active_match_id in the party record.
Record lobby_record(const Lobby& lobby) {
  return Record{{"id", lobby.id},           {"code", lobby.code},     {"capacity", lobby.capacity},
                {"party_id", lobby.party_id}, {"status", lobby.status}, {"match_rules", lobby.match_rules}};
}

// Status of a party that is not on an expedition, from its head count alone: 1 member gives
// "forming", 2 give "ready". Whether the members are connected is judged separately in
// party_snapshot.
std::string camp_status(std::size_t members) { return members >= 2 ? "ready" : "forming"; }

// Ends the party's running expedition: everyone is back in camp and the
// expedition's lobby goes (its sockets are closed by the hub).
bool finish_expedition(StorageTransaction& tx, Party& party, std::vector<std::string>& changed_lobbies) {
  // Works inside the caller's transaction and doesn't commit. It returns false on a storage
  // failure, and then the caller must give up without committing. On success the party object
  // passed in is updated too, and the lobby id is added to changed_lobbies for the caller to
  // announce after its commit.
  auto members = tx.parties().members(party.id);
  if (tx.failed()) return false;
  for (PartyMember& m : members) {
    // Members who returned earlier are already in camp and need no second write.
    if (m.state == "camp") continue;
    m.state = "camp";
    if (!tx.parties().update_member(m)) return false;
  }
  if (!party.lobby_id.empty()) {
    // Seats are removed before the lobby they belong to, so no seat row is left pointing at a
    // lobby that is gone.
    for (const LobbyMember& seat : tx.lobby_members(party.lobby_id))
      if (!tx.delete_lobby_member(seat.lobby_id, seat.device_id)) return false;
    if (tx.failed() || !tx.delete_lobby(party.lobby_id)) return false;
    changed_lobbies.push_back(party.lobby_id);
  }
  // Clearing lobby_id and match_id along with the status keeps the rule that a party in camp names
  // no lobby or match. The dungeon stays, so later answers still show the last one chosen.
  party.status = camp_status(members.size());
  party.lobby_id.clear();
  party.match_id.clear();
  return tx.parties().update_party(party);
}

// An expedition whose members are all back in camp is over.
bool finish_if_all_back(StorageTransaction& tx, Party& party, std::vector<std::string>& changed_lobbies) {
  // False from this function means a storage failure, not "still running": a party in camp and an
  // expedition with someone still out both return true and change nothing.
  if (party.status != "in_match") return true;
  const auto members = tx.parties().members(party.id);
  if (tx.failed()) return false;
  // all_of is true for an empty list, so the caller should have at least one member left;
  // party_leave handles the empty party on its own path before coming here.
  const bool all_back =
      std::all_of(members.begin(), members.end(), [](const PartyMember& m) { return m.state == "camp"; });
  return !all_back || finish_expedition(tx, party, changed_lobbies);
}

}  // namespace

// ---------------------------------------------------------------- the answer

Record Api::party_snapshot(StorageTransaction& tx, const Auth& auth, const std::string& bearer, bool write,
                           bool& needs_write) {
  // Builds the answer shared by all party requests from what the transaction sees, including the
  // handler's own uncommitted writes. Failed reads aren't reported here: the caller must check
  // tx.failed() afterwards. With write false nothing is stored, and needs_write tells the caller
  // that a seat's digest is out of date.
  const std::string& me = auth.account.id;
  const std::int64_t now_s = unix_ms() / 1000;
  // "party" stays null until a party is found, so a player without one still gets a complete
  // answer with the incoming invitations.
  Record out = Record::object();
  out["party"] = nullptr;
  Record incoming = Record::array();
  for (const PartyInvite& invite : tx.parties().invites_to(me, kMaxInvitesListed)) {
    // An inviter whose account can't be found still appears with its id, and with empty names, so
    // the invitation can be answered.
    const auto from = tx.account_by_id(invite.from_account);
    Record from_record = Record::object();
    from_record["account_id"] = invite.from_account;
    from_record["username"] = from ? from->username : std::string();
    from_record["name"] = from ? from->display_name : std::string();
    incoming.push_back(Record{{"id", invite.id},
                              {"party_id", invite.party_id},
                              {"from", std::move(from_record)},
                              {"created_at", invite.created_at_ms}});
  }
  out["incoming"] = std::move(incoming);

  const auto mine = tx.parties().membership(me);
  if (!mine) return out;
  const auto party = tx.parties().party(mine->party_id);
  if (!party) return out;
  const auto members = tx.parties().members(party->id);
  const bool in_match = party->status == "in_match";
  // Starts from the head count, so a lone leader can't be shown as able to start however ready
  // that one member is; each member in the loop can then turn it off.
  bool all_ready = members.size() >= 2;
  Record member_list = Record::array();
  for (const PartyMember& m : members) {
    const auto account = tx.account_by_id(m.account_id);
    // A member whose account is missing counts as not connected, which also blocks can_start.
    const bool connected = account && presence_.online(m.account_id, account->last_seen_s, now_s);
    const bool ready = m.state == "camp";
    all_ready = all_ready && connected && ready;
    // The name stored with the member wins; the account's display name stands in when it is empty.
    std::string name = m.name;
    if (name.empty() && account) name = account->display_name;
    member_list.push_back(Record{{"account_id", m.account_id},
                                 {"name", name},
                                 {"username", account ? account->username : std::string()},
                                 {"connected", connected},
                                 {"ready", ready},
                                 {"state", m.state},
                                 {"hero", m.hero}});
  }
  Record record = Record::object();
  record["id"] = party->id;
  // In camp the status is worked out from the current member count, not copied from the row; only
  // "in_match" is taken from storage.
  record["status"] = in_match ? std::string("in_match") : camp_status(members.size());
  record["active_match_id"] = in_match ? party->match_id : std::string();
  record["leader_account_id"] = party->leader_account_id;
  // A hint for the client's button, true for the leader alone. party_start makes its own checks,
  // since a member may go offline between this answer and the start.
  record["can_start"] = !in_match && party->leader_account_id == me && all_ready;
  record["dungeon"] = party->dungeon;
  record["capacity"] = kPartyCapacity;
  record["members"] = std::move(member_list);
  out["party"] = std::move(record);

  // The member's seat while the expedition runs and the member is in it.
  if (!in_match || mine->state != "playing" || party->lobby_id.empty()) return out;
  // From here each mismatch returns the answer without an "assignment" field, so the party is
  // still shown when the seat can't be given.
  const auto lobby = tx.lobby_by_id(party->lobby_id);
  if (!lobby) return out;
  auto seat = tx.lobby_member(lobby->id, mine->device_id);
  // The seat must belong to this account and to the device of this session. A member signed in on
  // a second device sees the party but gets no token for the first device's seat.
  if (!seat || seat->account_id != me || fields::lower_ascii(auth.session.device_id) != seat->device_id) return out;
  const std::string token = seat_token(bearer, lobby->id, seat->device_id);
  if (token.empty()) return out;
  const std::string digest = sha256_hex(token);
  // The digest differs when the seat has none yet, as for the non-leaders after party_start, or
  // when the member now uses another bearer token, which gives another socket token.
  if (seat->socket_token_hash != digest) {
    // A read-only pass can't store the digest, so it holds the token back and asks for a second
    // pass; a token handed out now would match nothing in the seat.
    if (!write) {
      needs_write = true;
      return out;
    }
    // The new digest takes the place of the old one, so a seat accepts the token of one bearer at
    // a time. The row is replaced by a delete and an insert, and the token is given out only if
    // both succeed.
    seat->socket_token_hash = digest;
    if (!tx.delete_lobby_member(seat->lobby_id, seat->device_id) || tx.insert_lobby_member(*seat) != WriteResult::ok)
      return out;
  }
  out["assignment"] = Record{{"lobby", lobby_record(*lobby)}, {"ws_token", token}, {"endpoint", kEndpoint}};
  return out;
}

bool Api::commit_party_answer(StorageTransaction& tx, const Auth& auth, const std::string& bearer, Record& answer) {
  // The snapshot is taken before the commit, so the answer describes exactly the state being
  // committed, and any seat digest it writes goes in with the same commit. On false the answer
  // must not be sent. needs_write has no use here because the snapshot is allowed to write.
  bool unused = false;
  answer = party_snapshot(tx, auth, bearer, true, unused);
  return !tx.failed() && tx.commit();
}

// ---------------------------------------------------------------- status

void Api::party_status(const ApiRequest& request, const Record&, Reply& reply) {
  // Polling is split in two so that the usual poll stays cheap: a read transaction builds the
  // answer and works out whether anything must be written, and a write transaction is opened only
  // if so.
  const auto bearer = bearer_token(request);
  const std::int64_t now_s = unix_ms() / 1000;
  // The hero and name the game shows; the device is the session's own.
  Record player = Record::object();
  if (const auto hero = fields::query_value(request.query, "hero")) {
    // At most three digits keeps std::stoi within range (999 at the largest) and leaves no sign or
    // letter for it to meet. Anything else, such as "12a", is dropped and the stored hero stays.
    if (!hero->empty() && hero->size() <= 3 && std::all_of(hero->begin(), hero->end(), [](char c) { return c >= '0' && c <= '9'; }))
      player["hero"] = std::stoi(*hero);
  }
  // Put into a record so that take_player_fields applies the same name rules as it does to a
  // request body.
  if (const auto name = fields::query_value(request.query, "name")) player["name"] = *name;

  bool needs_write = false;
  std::string account_id;
  Record answer;
  {
    // The braces end the read transaction before the write transaction further down begins.
    auto tx = storage_.begin(false);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    account_id = auth->account.id;
    answer = party_snapshot(*tx, *auth, *bearer, false, needs_write);
    if (tx->failed()) return reply(storage_failure());
    // A member in camp whose device, hero or name changed is written down.
    if (const auto mine = tx->parties().membership(account_id); mine && mine->state == "camp") {
      // A trial run on a copy: nothing is written here, the result is only compared with the
      // stored row. Members who are playing are skipped, because their device id is what leads to
      // their seat.
      PartyMember next = *mine;
      take_player_fields(player, next);
      next.device_id = session_device(auth->session, Record::object());
      // A session without a device leaves the stored one in place; without this line it would
      // count as a change on each poll.
      if (next.device_id.empty()) next.device_id = mine->device_id;
      needs_write = needs_write || next.device_id != mine->device_id || next.hero != mine->hero || next.name != mine->name;
    }
  }
  // A party poll says the player is here, like a heartbeat.
  const bool beat_behind = presence_.beat(account_id, now_s);
  if (!needs_write && !beat_behind) return reply(ok_answer(std::move(answer)));
  auto tx = storage_.begin(true);
  // The session is checked again because the first transaction is over and things may have changed
  // since.
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  if (beat_behind && !tx->set_last_seen(auth->account.id, now_s)) return reply(storage_failure());
  // The membership is read afresh too: the leader may have started an expedition between the two
  // transactions, and a member who is now "playing" must keep the device the seat was made for.
  if (auto mine = tx->parties().membership(auth->account.id); mine && mine->state == "camp") {
    PartyMember next = *mine;
    take_player_fields(player, next);
    const std::string device = session_device(auth->session, Record::object());
    if (!device.empty()) next.device_id = device;
    if ((next.device_id != mine->device_id || next.hero != mine->hero || next.name != mine->name) &&
        !tx->parties().update_member(next))
      return reply(storage_failure());
  }
  // Replaces the answer of the read pass, this time with the assignment if a new digest was the
  // reason for writing.
  if (!commit_party_answer(*tx, *auth, *bearer, answer)) return reply(storage_failure());
  // Told after the commit, so that presence never takes a last-seen time as stored when the write
  // failed.
  if (beat_behind) presence_.persisted(auth->account.id, now_s);
  reply(ok_answer(std::move(answer)));
}

// ---------------------------------------------------------------- invite

void Api::party_invite(const ApiRequest& request, const Record& body, Reply& reply) {
  // Runs in a short read transaction of its own, so a caller who isn't signed in gets that refusal
  // before any complaint about the body, and no write transaction is opened. The session is
  // checked again below, inside the transaction that makes the change.
  if (!signed_in(request, reply)) return;
  const auto target_text = fields::printable_id(body, "target");
  if (!target_text || target_text->size() > 64) return reply(error_answer(400, texts::kTarget));
  const auto bearer = bearer_token(request);
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  const auto auth = authenticate(*tx, request, reply);
  if (!auth) return;
  const std::string& me = auth->account.id;
  // A username, or an account id.
  std::optional<Account> target = tx->account_by_username(fields::lower_ascii(*target_text));
  // The id is tried as it was typed, without lower-casing, and only when no username matched; a
  // username therefore wins over an id with the same text.
  if (!target && !tx->failed()) target = tx->account_by_id(*target_text);
  if (tx->failed()) return reply(storage_failure());
  // An account of another kind gets the same 404 as one that doesn't exist.
  if (!target || target->kind != "account") return reply(error_answer(404, errors::kNoSuchPlayer));
  if (target->id == me) return reply(error_answer(400, texts::kSelf));
  // Settled before any party row is touched, so a refused stranger doesn't cause a party to be
  // made.
  const bool friends = tx->are_friends(me, target->id);
  if (tx->failed()) return reply(storage_failure());
  if (!friends) return reply(error_answer(403, texts::kNotFriend));

  PartyRows& rows = tx->parties();
  auto mine = rows.membership(me);
  std::optional<Party> party;
  if (mine) party = rows.party(mine->party_id);
  if (tx->failed()) return reply(storage_failure());
  // A membership whose party can't be found is treated as a storage problem; going on would insert
  // a second membership for the same account.
  if (mine && !party) return reply(storage_failure());
  if (!party) {
    // The first invitation makes the party, with the inviter as its leader.
    Party fresh;
    fresh.id = random_id("party-");
    if (fresh.id.empty()) return reply(error_answer(500, errors::kInternal));
    fresh.leader_account_id = me;
    fresh.status = "forming";
    fresh.created_at_ms = now;
    // The party row goes in before its first member, which refers to it by id.
    if (rows.insert_party(fresh) != WriteResult::ok) return reply(storage_failure());
    PartyMember leader;
    leader.party_id = fresh.id;
    leader.account_id = me;
    leader.device_id = session_device(auth->session, body);
    leader.name = auth->account.display_name;
    leader.state = "camp";
    leader.joined_at_ms = now;
    // Comes after the display name was set as the default, so a usable name in the request
    // replaces it.
    take_player_fields(body, leader);
    if (rows.insert_member(leader) != WriteResult::ok) return reply(storage_failure());
    // Lets the checks below run on the new party just as on an old one. If one of them refuses,
    // the handler returns without a commit, so the new party isn't committed either.
    party = fresh;
    mine = leader;
  } else if (party->leader_account_id != me) {
    return reply(error_answer(403, texts::kLeaderInvites));
  }
  // The three reads come first and are checked for failure together, so that an empty result
  // caused by a storage error isn't taken for "not in a party" or "no members".
  const auto theirs = rows.membership(target->id);
  const auto members = rows.members(party->id);
  const int waiting = rows.count_invites_of_party(party->id);
  if (tx->failed() || waiting < 0) return reply(storage_failure());
  if (theirs && theirs->party_id == party->id) return reply(error_answer(409, texts::kAlreadyMember));
  if (theirs) return reply(error_answer(409, texts::kInOtherParty));
  if (static_cast<int>(members.size()) >= kPartyCapacity) return reply(error_answer(409, texts::kFull));
  if (waiting >= kMaxInvitesPerParty) return reply(error_answer(409, texts::kTooManyInvites));
  PartyInvite invite;
  invite.id = random_id("pinv-");
  if (invite.id.empty()) return reply(error_answer(500, errors::kInternal));
  invite.party_id = party->id;
  invite.from_account = me;
  invite.to_account = target->id;
  invite.created_at_ms = now;
  // Inviting again is no error: the first invitation stands.
  const WriteResult written = rows.insert_invite(invite);
  // Only "failed" stops the request; "duplicate" falls through to the normal answer.
  if (written == WriteResult::failed) return reply(storage_failure());
  Record answer;
  if (!commit_party_answer(*tx, *auth, *bearer, answer)) return reply(storage_failure());
  reply(ok_answer(std::move(answer)));
}

// ---------------------------------------------------------------- respond

void Api::party_respond(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  const auto invite_id = fields::printable_id(body, "invite_id");
  if (!invite_id) return reply(error_answer(400, texts::kInviteId));
  const std::string action = string_or(body, "action", "");
  if (action != "accept" && action != "decline") return reply(error_answer(400, texts::kAnswer));
  const auto bearer = bearer_token(request);
  std::vector<std::string> changed;

  Record answer;
  {
    auto tx = storage_.begin(true);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    const std::string& me = auth->account.id;
    PartyRows& rows = tx->parties();
    const auto invite = rows.invite(*invite_id);
    if (tx->failed()) return reply(storage_failure());
    // Only the invited account may answer; anyone else learns nothing.
    if (!invite || invite->to_account != me) return reply(error_answer(404, texts::kInviteGone));
    // A decline skips this block and merely deletes the invitation.
    if (action == "accept") {
      const auto party = rows.party(invite->party_id);
      const auto mine = rows.membership(me);
      const auto members = party ? rows.members(party->id) : std::vector<PartyMember>{};
      if (tx->failed()) return reply(storage_failure());
      if (!party) return reply(error_answer(404, texts::kPartyGone));
      // Already being in this same party is not refused: the join is skipped, the leftover
      // invitation is deleted and the normal answer goes out.
      if (mine && mine->party_id != party->id) return reply(error_answer(409, texts::kLeaveFirst));
      if (!mine) {
        // Both conditions are checked again at this moment, since the party may have filled up or
        // set out after the invitation was sent.
        if (party->status == "in_match") return reply(error_answer(409, texts::kAway));
        if (static_cast<int>(members.size()) >= kPartyCapacity) return reply(error_answer(409, texts::kFull));
        const std::string device = session_device(auth->session, body);
        if (!leave_open_lobbies(*tx, device, "", changed)) return reply(storage_failure());
        PartyMember member;
        member.party_id = party->id;
        member.account_id = me;
        member.device_id = device;
        member.name = auth->account.display_name;
        member.state = "camp";
        // Never before the members already there, so the order stays the join order.
        member.joined_at_ms = std::max(unix_ms(), members.empty() ? 0 : members.back().joined_at_ms + 1);
        take_player_fields(body, member);
        if (rows.insert_member(member) != WriteResult::ok) return reply(storage_failure());
        Party next = *party;
        // members was read before the insert, hence the + 1: one member before makes 2 and the
        // status "ready".
        next.status = camp_status(members.size() + 1);
        if (!rows.update_party(next)) return reply(storage_failure());
      }
    }
    // Accepting and declining both use the invitation up. The refusals above return earlier, so
    // after "full" or "away" it can still be answered later.
    if (!rows.delete_invite(invite->id)) return reply(storage_failure());
    if (!commit_party_answer(*tx, *auth, *bearer, answer)) return reply(storage_failure());
  }
  // Listeners are told after the transaction has been committed and closed, so they don't look at
  // a roster that isn't stored yet; the failure paths return before this.
  rosters_changed(changed);
  reply(ok_answer(std::move(answer)));
}

// ---------------------------------------------------------------- start

void Api::party_start(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  int dungeon = 0;
  // A request without the field starts dungeon 0. A number is clamped to 0..kLastChapter, so 9
  // becomes 4, while a field that can't be read as a number is refused.
  if (find_field(body, "dungeon")) {
    const auto v = get_int(body, "dungeon", -1'000'000, 1'000'000);
    if (!v) return reply(error_answer(400, errors::kLobbyHero));
    dungeon = static_cast<int>(std::clamp<std::int64_t>(*v, 0, kLastChapter));
  }
  const auto bearer = bearer_token(request);
  const std::int64_t now = unix_ms();
  const std::int64_t now_s = now / 1000;
  std::vector<std::string> changed;
  Record answer;
  {
    auto tx = storage_.begin(true);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    const std::string& me = auth->account.id;
    PartyRows& rows = tx->parties();
    const auto mine = rows.membership(me);
    auto party = mine ? rows.party(mine->party_id) : std::nullopt;
    if (tx->failed()) return reply(storage_failure());
    if (!party) return reply(error_answer(404, texts::kNoParty));
    // The leader is the bearer's account, whatever the body says.
    if (party->leader_account_id != me) return reply(error_answer(403, texts::kLeaderStarts));
    if (party->status == "in_match") return reply(error_answer(409, texts::kInMatch));
    // The leader's latest hero, name and device are written before the member list is read, so the
    // list used for the checks and the seats already has them.
    PartyMember leader = *mine;
    take_player_fields(body, leader);
    const std::string device = session_device(auth->session, body);
    if (!device.empty()) leader.device_id = device;
    if (!rows.update_member(leader)) return reply(storage_failure());
    auto members = rows.members(party->id);
    if (tx->failed()) return reply(storage_failure());
    if (members.size() < 2) return reply(error_answer(409, texts::kTooSmall));
    // One member who is offline, still out, or without a device stops the start for all; the
    // device id is needed because it identifies the seat.
    for (const PartyMember& m : members) {
      const auto account = tx->account_by_id(m.account_id);
      if (tx->failed()) return reply(storage_failure());
      const bool connected = account && presence_.online(m.account_id, account->last_seen_s, now_s);
      if (!connected || m.state != "camp" || m.device_id.empty()) return reply(error_answer(409, texts::kNotReady));
    }
    // The leader takes seat 0 and hosts; the others follow in join order.
    std::stable_partition(members.begin(), members.end(), [&](const PartyMember& m) { return m.account_id == me; });
    // Members are taken out of other open lobbies before the new lobby exists, so the new one
    // can't be among those left.
    for (const PartyMember& m : members)
      if (!leave_open_lobbies(*tx, m.device_id, "", changed)) return reply(storage_failure());

    Lobby lobby;
    // Exactly as many seats as members: together with the seats filled below, the lobby is full
    // from the beginning.
    lobby.capacity = static_cast<int>(members.size());
    lobby.status = "open";
    lobby.is_public = false;
    lobby.party_id = party->id;
    lobby.match_rules = kMatchRules;
    lobby.dungeon = dungeon;
    lobby.host_account_id = me;
    lobby.host_device_id = members.front().device_id;
    lobby.host_name = members.front().name;
    lobby.created_at_ms = now;
    // Drawn once, outside the retry loop, so the match keeps its name whichever lobby id and code
    // are accepted in the end.
    lobby.match_id = random_id("match-");
    if (lobby.match_id.empty()) return reply(error_answer(500, errors::kInternal));
    // Starting from "duplicate" lets the loop run the first time. It ends on success, on a
    // failure, or after 8 clashes in a row, which the check below answers as a storage failure.
    WriteResult written = WriteResult::duplicate;
    for (int attempt = 0; attempt < 8 && written == WriteResult::duplicate; ++attempt) {
      // Id and code are both drawn again, since "duplicate" doesn't tell which of them clashed.
      lobby.id = random_id("lob-");
      lobby.code = new_lobby_code();
      if (lobby.id.empty() || lobby.code.empty()) return reply(error_answer(503, errors::kUnavailable));
      written = tx->insert_lobby(lobby);
    }
    if (written != WriteResult::ok) return reply(storage_failure());
    // Numbers follow the order arranged above: the leader gets 0 and the next member 1.
    int seat_number = 0;
    for (PartyMember& m : members) {
      LobbyMember seat;
      seat.lobby_id = lobby.id;
      seat.device_id = m.device_id;
      seat.account_id = m.account_id;
      seat.seat = seat_number++;
      seat.name = m.name.empty() ? std::string("Wanderer") : m.name;
      seat.hero = m.hero;
      seat.dungeon = dungeon;
      // Each member's token is derived from its own bearer, so only the
      // leader's seat can be opened now; the others' on their next answer.
      seat.socket_token_hash = m.account_id == me ? sha256_hex(seat_token(*bearer, lobby.id, m.device_id)) : std::string();
      seat.joined_at_ms = now;
      if (tx->insert_lobby_member(seat) != WriteResult::ok) return reply(storage_failure());
      // The member's state and the party's status have to change together: party_snapshot hands
      // out a seat only to a "playing" member of an "in_match" party.
      m.state = "playing";
      if (!rows.update_member(m)) return reply(storage_failure());
    }
    party->status = "in_match";
    party->lobby_id = lobby.id;
    party->match_id = lobby.match_id;
    party->dungeon = dungeon;
    if (!rows.update_party(*party)) return reply(storage_failure());
    // Must follow the writes above, because the snapshot reads them back to give the leader the
    // assignment in this same answer.
    if (!commit_party_answer(*tx, *auth, *bearer, answer)) return reply(storage_failure());
  }
  rosters_changed(changed);
  reply(ok_answer(std::move(answer)));
}

// ---------------------------------------------------------------- return, abandon, leave

void Api::party_return(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  std::string match_id;
  if (!read_match_id(body, match_id)) return reply(error_answer(400, texts::kMatchId));
  const auto bearer = bearer_token(request);
  std::vector<std::string> changed;
  Record answer;
  {
    auto tx = storage_.begin(true);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    PartyRows& rows = tx->parties();
    auto mine = rows.membership(auth->account.id);
    auto party = mine ? rows.party(mine->party_id) : std::nullopt;
    if (tx->failed()) return reply(storage_failure());
    if (!party) return reply(error_answer(404, texts::kNoParty));
    // Back from the party's running match; a return from an older one finds
    // the member back already and changes nothing.
    if (party->status == "in_match" && mine->state == "playing" && (match_id.empty() || match_id == party->match_id)) {
      // Stored before finish_if_all_back, which reads the members again from the transaction. With
      // two members, the first return leaves the party "in_match"; the second finds both in camp
      // and ends the expedition.
      mine->state = "camp";
      if (!rows.update_member(*mine) || !finish_if_all_back(*tx, *party, changed)) return reply(storage_failure());
    }
    if (!commit_party_answer(*tx, *auth, *bearer, answer)) return reply(storage_failure());
  }
  // changed holds a lobby only when this return was the last one; otherwise the list is empty and
  // nothing is announced.
  rosters_changed(changed);
  reply(ok_answer(std::move(answer)));
}

void Api::party_abandon(const ApiRequest& request, const Record& body, Reply& reply) {
  if (!signed_in(request, reply)) return;
  std::string match_id;
  if (!read_match_id(body, match_id)) return reply(error_answer(400, texts::kMatchId));
  const auto bearer = bearer_token(request);
  std::vector<std::string> changed;
  Record answer;
  {
    auto tx = storage_.begin(true);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    PartyRows& rows = tx->parties();
    const auto mine = rows.membership(auth->account.id);
    auto party = mine ? rows.party(mine->party_id) : std::nullopt;
    if (tx->failed()) return reply(storage_failure());
    if (!party) return reply(error_answer(404, texts::kNoParty));
    // Abandoning when the party is already in camp is answered normally, whatever match id was
    // sent, so two members ending it at the same moment both succeed.
    if (party->status == "in_match") {
      // A late request that names an earlier match must not end the expedition the party has begun
      // since. Without an id, the running one is meant.
      if (!match_id.empty() && match_id != party->match_id) return reply(error_answer(409, texts::kMatchEnded));
      // Any member may end it: it ends for everyone, and the party stays.
      if (!finish_expedition(*tx, *party, changed)) return reply(storage_failure());
    }
    if (!commit_party_answer(*tx, *auth, *bearer, answer)) return reply(storage_failure());
  }
  rosters_changed(changed);
  reply(ok_answer(std::move(answer)));
}

// No field of the body is used, so there is nothing to validate first and no separate signed_in
// check; the session is checked in the write transaction itself. The caller is removed first, and
// what remains decides whether the party is deleted, gets a new leader or ends its expedition.
void Api::party_leave(const ApiRequest& request, const Record& body, Reply& reply) {
  (void)body;
  const auto bearer = bearer_token(request);
  std::vector<std::string> changed;
  Record answer;
  {
    auto tx = storage_.begin(true);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    PartyRows& rows = tx->parties();
    const auto mine = rows.membership(auth->account.id);
    auto party = mine ? rows.party(mine->party_id) : std::nullopt;
    if (tx->failed()) return reply(storage_failure());
    // Leaving twice (a lost answer, a retry) is no error.
    if (mine && party) {
      // Done before the list is read, so rest holds just the members who stay.
      if (!rows.delete_member(auth->account.id)) return reply(storage_failure());
      const auto rest = rows.members(party->id);
      if (tx->failed()) return reply(storage_failure());
      // The last member takes the party along, including the seats and lobby of an expedition
      // still running; the lobby is noted so its listeners hear of it.
      if (rest.empty()) {
        if (!party->lobby_id.empty()) {
          for (const LobbyMember& seat : tx->lobby_members(party->lobby_id))
            if (!tx->delete_lobby_member(seat.lobby_id, seat.device_id)) return reply(storage_failure());
          if (tx->failed() || !tx->delete_lobby(party->lobby_id)) return reply(storage_failure());
          changed.push_back(party->lobby_id);
        }
        if (!rows.delete_party(party->id)) return reply(storage_failure());
      } else {
        // The next member in join order leads.
        if (party->leader_account_id == auth->account.id) party->leader_account_id = rest.front().account_id;
        // A running expedition keeps its status here; finish_if_all_back decides whether it is
        // over.
        if (party->status != "in_match") party->status = camp_status(rest.size());
        // The party is saved first because finish_if_all_back writes nothing when the expedition
        // goes on, and a new leader would be lost. If the one who left was the last still playing,
        // the others are all in camp and the expedition ends now.
        if (!rows.update_party(*party) || !finish_if_all_back(*tx, *party, changed)) return reply(storage_failure());
      }
    }
    // The membership is gone by this point, so the answer shows a null party and any invitations
    // still waiting for the player.
    if (!commit_party_answer(*tx, *auth, *bearer, answer)) return reply(storage_failure());
  }
  rosters_changed(changed);
  reply(ok_answer(std::move(answer)));
}

}  // namespace vg::service
