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
};

class Storage {
 public:
  virtual ~Storage() = default;
  // Write transactions take the write lock at once; read transactions see
  // one consistent state.
  virtual std::unique_ptr<StorageTransaction> begin(bool write) = 0;
  virtual int schema_version() const = 0;
};

// Opens (and creates or migrates) the database file. nullptr with `error`
// when it cannot be opened or was written by a newer service.
std::unique_ptr<Storage> open_sqlite_storage(const std::filesystem::path& file, std::string& error);

// The newest schema this service knows.
int latest_schema_version();

}  // namespace vg::service
