#pragma once
// What the service keeps: accounts (guests and full accounts), their sessions
// and their server profiles. Requests reach it only through transactions, one
// per request; the SQLite implementation can be replaced by a server database
// behind the same interface.
//
// Secrets are never stored as such: a session is found by the SHA-256 of its
// token, a guest by the SHA-256 of its key, and a password only as its
// PBKDF2 hash with its salt.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/record.h"
#include "service/credentials.h"
#include "service/economy_rows.h"
#include "service/live_trade_rows.h"

namespace vg::service {

struct Account {
  std::string id;
  std::string kind;          // "guest" or "account"
  std::string username;      // as the player typed it; accounts only
  std::string username_key;  // lower-case username, unique; accounts only
  std::string display_name;
  std::int64_t created_at_ms = 0;
  Bytes password_salt;
  Bytes password_hash;
  int password_iterations = 0;
  std::string guest_key_hash;  // guests only; a promoted account gives its key up
  std::int64_t last_seen_s = 0;
  std::string last_device_id;  // what the client said; shown, never trusted
};

struct Session {
  std::string token_hash;
  std::string account_id;
  std::int64_t created_at_ms = 0;
  std::int64_t expires_at_ms = 0;
  std::string device_id;
};

enum class WriteResult { ok, duplicate, failed };

// ---- friends ----
// A friend of an account, with what its presence needs.
struct FriendRow {
  std::string account_id;
  std::string username;
  std::string display_name;
  std::int64_t last_seen_s = 0;
};

// A friend request; `other_*` describe the account on the other side of
// the listing (the sender for incoming rows, the addressee for outgoing).
struct FriendRequestRow {
  std::string id;
  std::string from_account;
  std::string to_account;
  std::int64_t created_at_ms = 0;
  std::string other_username;
  std::string other_display_name;
};

// ---- lobbies (a room of the service with a join code and one socket per member) ----
struct Lobby {
  std::string id;
  std::string code;  // short join code, unique
  int capacity = 2;
  std::string status;  // "open" or "playing"
  bool is_public = true;
  std::string party_id;
  int match_rules = 1;
  int dungeon = 0;
  std::string host_account_id;
  std::string host_device_id;
  std::string host_name;
  std::int64_t created_at_ms = 0;
  std::string match_id;  // set when the match starts
  std::int64_t seed = 0;
  std::string node;  // the service node whose match hub holds the match; "" for a single node
};

struct LobbyMember {
  std::string lobby_id;
  std::string device_id;
  std::string account_id;
  int seat = 0;
  std::string name;
  int hero = 0;
  int dungeon = 0;
  std::string socket_token_hash;  // SHA-256 of the socket token, never the token
  std::int64_t joined_at_ms = 0;
};

struct LobbyListRow {
  Lobby lobby;
  int players = 0;
};

// ---- parties (a persistent group of friends across expeditions; SQLite in sqlite_party.cpp) ----
struct Party {
  std::string id;
  std::string leader_account_id;
  std::string status;    // "forming", "ready" or "in_match"
  std::string lobby_id;  // the running expedition's lobby; empty in camp
  std::string match_id;  // the running expedition's match; empty in camp
  int dungeon = 0;
  std::int64_t created_at_ms = 0;
};

struct PartyMember {
  std::string party_id;
  std::string account_id;  // an account is in at most one party
  std::string device_id;   // the device of the member's latest party request
  std::string name;
  int hero = 0;
  std::string state;  // "camp" or "playing"
  std::int64_t joined_at_ms = 0;
};

struct PartyInvite {
  std::string id;
  std::string party_id;
  std::string from_account;
  std::string to_account;
  std::int64_t created_at_ms = 0;
};

// The party tables through one transaction; valid while it lives. Reads
// return nullopt or empty both for "not there" and for a failure; the
// transaction's failed() tells them apart.
class PartyRows {
 public:
  virtual ~PartyRows() = default;
  virtual WriteResult insert_party(const Party& party) = 0;
  // Writes every field but id and created_at.
  virtual bool update_party(const Party& party) = 0;
  // With its members and invitations.
  virtual bool delete_party(std::string_view party_id) = 0;
  virtual std::optional<Party> party(std::string_view party_id) = 0;
  // The party membership of an account.
  virtual std::optional<PartyMember> membership(std::string_view account_id) = 0;
  // Oldest member first.
  virtual std::vector<PartyMember> members(std::string_view party_id) = 0;
  // duplicate: the account is in a party already.
  virtual WriteResult insert_member(const PartyMember& member) = 0;
  // Writes device, name, hero and state.
  virtual bool update_member(const PartyMember& member) = 0;
  virtual bool delete_member(std::string_view account_id) = 0;
  // duplicate: that account is already invited to that party.
  virtual WriteResult insert_invite(const PartyInvite& invite) = 0;
  virtual std::optional<PartyInvite> invite(std::string_view invite_id) = 0;
  // Oldest first, at most `limit`.
  virtual std::vector<PartyInvite> invites_to(std::string_view account_id, int limit) = 0;
  // -1 on failure.
  virtual int count_invites_of_party(std::string_view party_id) = 0;
  virtual bool delete_invite(std::string_view invite_id) = 0;
};
// ---- end of parties ----

// One unit of work. Reads return nullopt both for "not there" and for a
// storage failure; failed() tells them apart. After any failure the
// transaction is spoiled and commit() refuses. Destroying it without a
// successful commit rolls every write back.
class StorageTransaction {
 public:
  virtual ~StorageTransaction() = default;
  virtual bool failed() const = 0;
  virtual bool commit() = 0;

  virtual std::optional<Account> account_by_id(std::string_view id) = 0;
  virtual std::optional<Account> account_by_username(std::string_view username_key) = 0;
  virtual std::optional<Account> guest_by_key(std::string_view guest_key_hash) = 0;
  virtual WriteResult insert_account(const Account& account) = 0;
  // Writes every field but id and created_at.
  virtual WriteResult update_account(const Account& account) = 0;
  virtual bool set_last_seen(std::string_view account_id, std::int64_t last_seen_s) = 0;

  virtual std::optional<Session> session(std::string_view token_hash) = 0;
  // Keeps at most `keep_per_account` sessions of the account, newest first.
  virtual bool insert_session(const Session& session, int keep_per_account) = 0;
  virtual bool set_session_expiry(std::string_view token_hash, std::int64_t expires_at_ms) = 0;
  virtual bool delete_session(std::string_view token_hash) = 0;
  virtual bool delete_other_sessions(std::string_view account_id, std::string_view keep_token_hash) = 0;
  // Number removed, or -1 on failure.
  virtual int delete_expired_sessions(std::int64_t now_ms) = 0;
  // Removes at most `limit` guests unused since then (no session begun or
  // heartbeat since, nothing owned) with all that is theirs; the number
  // removed, or -1 on failure.
  virtual int delete_idle_guests(std::int64_t unused_since_ms, int limit) = 0;

  virtual std::optional<Record> profile(std::string_view account_id) = 0;
  virtual bool put_profile(std::string_view account_id, const Record& profile, std::int64_t now_ms) = 0;

  // ---- friends ----
  // Lists are bounded by `limit` and come in a stable order (oldest first).
  virtual std::vector<FriendRow> friends_of(std::string_view account_id, int limit) = 0;
  virtual std::vector<FriendRequestRow> incoming_friend_requests(std::string_view account_id, int limit) = 0;
  virtual std::vector<FriendRequestRow> outgoing_friend_requests(std::string_view account_id, int limit) = 0;
  virtual std::optional<FriendRequestRow> friend_request(std::string_view id) = 0;
  virtual std::optional<FriendRequestRow> friend_request_between(std::string_view from, std::string_view to) = 0;
  virtual WriteResult insert_friend_request(const FriendRequestRow& row) = 0;
  virtual bool delete_friend_request(std::string_view id) = 0;
  // -1 on failure.
  virtual int count_friends(std::string_view account_id) = 0;
  virtual int count_outgoing_friend_requests(std::string_view account_id) = 0;
  virtual bool are_friends(std::string_view a, std::string_view b) = 0;
  // Both directions, in one call each.
  virtual bool insert_friendship(std::string_view a, std::string_view b, std::int64_t now_ms) = 0;
  virtual bool delete_friendship(std::string_view a, std::string_view b) = 0;
  // ---- economy rows (economy_rows.h; SQLite in sqlite_economy.cpp) ----
  // The economy tables through this transaction; valid while it lives.
  virtual EconomyRows& economy() = 0;
  // ---- end of economy rows ----
  // ---- live trades between friends (live_trade_rows.h; SQLite in sqlite_live_trade.cpp) ----
  // The live trade table through this transaction; valid while it lives.
  virtual LiveTradeRows& live_trades() = 0;
  // ---- end of live trades ----
  // ---- lobbies ----
  virtual WriteResult insert_lobby(const Lobby& lobby) = 0;
  // Writes every field but id, code and created_at.
  virtual bool update_lobby(const Lobby& lobby) = 0;
  virtual bool delete_lobby(std::string_view lobby_id) = 0;
  virtual std::optional<Lobby> lobby_by_id(std::string_view lobby_id) = 0;
  virtual std::optional<Lobby> lobby_by_code(std::string_view code) = 0;
  // Public lobbies still open with a free seat, oldest first, at most `limit`.
  virtual std::vector<LobbyListRow> open_lobbies(int limit) = 0;
  // Seat order.
  virtual std::vector<LobbyMember> lobby_members(std::string_view lobby_id) = 0;
  virtual std::optional<LobbyMember> lobby_member(std::string_view lobby_id, std::string_view device_id) = 0;
  // Lobbies (not yet playing) where the device holds a seat.
  virtual std::vector<std::string> open_lobbies_of_device(std::string_view device_id) = 0;
  virtual WriteResult insert_lobby_member(const LobbyMember& member) = 0;
  virtual bool delete_lobby_member(std::string_view lobby_id, std::string_view device_id) = 0;
  // ---- service nodes (each node's last sign of life) ----
  virtual bool put_node_beat(std::string_view node, std::int64_t now_ms) = 0;
  // -1 for a node never seen (or on failure).
  virtual std::int64_t node_beat_ms(std::string_view node) = 0;
  // ---- end of service nodes ----
  // ---- parties ----
  virtual PartyRows& parties() = 0;
  // ---- end of parties ----
};

class Storage {
 public:
  virtual ~Storage() = default;
  // Write transactions take the write lock at once; read transactions see
  // one consistent state.
  virtual std::unique_ptr<StorageTransaction> begin(bool write) = 0;
  virtual int schema_version() const = 0;
  // "sqlite" or "postgresql".
  virtual const char* backend() const = 0;

  // Changes that other nodes over the same database must hear of (a lobby's
  // roster, say) go out on a named topic. One node alone (SQLite) has nobody
  // to tell; PostgreSQL carries them with NOTIFY.
  virtual void publish(std::string_view topic, std::string_view payload) {
    (void)topic;
    (void)payload;
  }
  // Calls `heard` (on a thread of the storage's own) for every payload that
  // any node publishes on the topic from now on, this one's included.
  virtual bool subscribe(std::string topic, std::function<void(const std::string& payload)> heard) {
    (void)topic;
    (void)heard;
    return false;
  }
  // Ends every subscription (their callbacks are never called again).
  virtual void stop_listening() {}
};

// Opens (and creates or migrates) the database file. nullptr with `error`
// when it cannot be opened or was written by a newer service.
std::unique_ptr<Storage> open_sqlite_storage(const std::filesystem::path& file, std::string& error);

// Opens the PostgreSQL database at `url` ("postgresql://..."), migrating it
// when needed, with `connections` pooled connections for reads and a few for
// writes. Write transactions run one at a time across every node (an
// advisory lock taken first), so a request's checks and writes see and leave
// the same state they would with SQLite's single writer. `error` never holds
// the password.
std::unique_ptr<Storage> open_postgres_storage(const std::string& url, int connections, std::string& error);

// A --db setting: a postgresql:// (or postgres://) URL, else a SQLite file.
bool is_postgres_url(std::string_view setting);

// The schema versions each backend knows, oldest first (they must agree).
std::vector<int> sqlite_schema_versions();
std::vector<int> postgres_schema_versions();

// The newest schema this service knows.
int latest_schema_version();

}  // namespace vg::service
