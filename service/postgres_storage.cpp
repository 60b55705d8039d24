// PostgreSQL storage: the same tables and the same transaction rules as the
// SQLite storage, for several service nodes over one database.
//
// Reads run in REPEATABLE READ READ ONLY transactions (one consistent state)
// on a pool of connections. Write transactions take one transaction-scoped
// advisory lock first, so they run one at a time across every node, as
// SQLite's writer does: a purchase, trade, sale or checkpoint confirmation
// reads its rows after every earlier write has committed and commits its
// checks and its writes together. The write pool is small, since only one
// writer at a time makes progress.
//
// Roster changes and the like go out with NOTIFY on a channel per topic;
// each subscribing node keeps one listening connection of its own.
#include <poll.h>

#include <atomic>
#include <map>
#include <thread>

#include "service/postgres_connection.h"
#include "service/postgres_economy.h"
#include "service/postgres_live_trade.h"
#include "service/postgres_migrations.h"
#include "service/postgres_party.h"
#include "service/postgres_rows.h"
#include "service/service_log.h"
#include "service/storage.h"

namespace vg::service {
namespace {

// The advisory lock every write transaction takes ("vg" "wr").
constexpr std::int64_t kWriteLock = 0x76670077;
// The lock a starting node takes while it migrates the schema.
constexpr std::int64_t kMigrationLock = 0x7667006d;
// Fixed, whatever size is asked for the read pool. A write transaction holds one of these
// connections from its start, including while it waits for the write lock, and `publish` borrows
// from the same pool.
constexpr int kWriters = 3;

// The storage shared by one node's callers. It owns the two pools and the listener threads; each
// transaction borrows a connection from one pool for its lifetime, so transactions must end before
// this object goes.
class PostgresStorage final : public Storage {
 public:
  PostgresStorage(std::string url, std::unique_ptr<pg::Pool> readers, std::unique_ptr<pg::Pool> writers, int version)
      : url_(std::move(url)), readers_(std::move(readers)), writers_(std::move(writers)), version_(version) {}
  // The threads use `this`, and destroying a `std::thread` that is still joinable ends the
  // process, so they are joined before the members go.
  ~PostgresStorage() override { stop_listening(); }

  // Returns once the listener threads have ended, after which no `heard` callback runs. It may be
  // called again, as the destructor does, since a joined thread is no longer joinable. It must not
  // be called from within a callback, because a thread cannot join itself.
  void stop_listening() override {
    // Set before the joins; the loops look at it between waits, so an idle listener ends within
    // about 200 ms, or 500 ms if it is waiting to reconnect.
    stopping_ = true;
    for (auto& t : listeners_)
      if (t.joinable()) t.join();
  }

  std::unique_ptr<StorageTransaction> begin(bool write) override;
  int schema_version() const override { return version_; }
  const char* backend() const override { return "postgresql"; }

  // Sends on a connection of its own, outside any `StorageTransaction`, so the message goes out at
  // once and does not depend on whether a caller's transaction commits. To announce a stored
  // change, call it after the commit, or a listener may read the old state.
  void publish(std::string_view topic, std::string_view payload) override {
    pg::Lease c(*writers_);
    pg::Params p;
    p.text(channel(topic)).text(payload);
    // `pg_notify` takes the channel as a plain value, so it can be bound; the NOTIFY statement
    // would need an identifier in its text.
    pg::Result r = c->run("SELECT pg_notify($1, $2)", p);
    // A lost notification is only logged, as the caller gets no result to act on.
    if (!r.ok()) log_line("storage: a notification could not be sent: " + r.message());
  }

  // `heard` runs on the listener's own thread, one call at a time for this subscription, so state
  // it shares with other threads needs its own locking. False means that nothing was started.
  bool subscribe(std::string topic, std::function<void(const std::string&)> heard) override {
    std::string error;
    // A direct connection and not a pooled one: LISTEN belongs to the session, and the thread
    // keeps that session until it stops.
    auto c = pg::connect(url_, error);
    if (!c) {
      log_line("storage: cannot listen for " + topic + ": " + error);
      return false;
    }
    // The channel is an identifier: quoted by libpq, never spliced as text.
    const std::string name = channel(topic);
    // Quoting also keeps the case of the name. Topic "Roster" gives the channel "vg_Roster" for
    // both sides, while an unquoted LISTEN would fold it to "vg_roster" and hear nothing sent by
    // `publish`. The buffer belongs to libpq and is released with `PQfreemem`.
    char* quoted = PQescapeIdentifier(c->raw(), name.data(), name.size());
    if (!quoted) return false;
    const std::string listen = std::string("LISTEN ") + quoted;
    PQfreemem(quoted);
    // LISTEN runs before the thread starts, so once this method returns true, later notifications
    // are already being collected for the session.
    if (!c->run(listen.c_str()).ok()) return false;
    // The connection moves into the thread, which is its only user from here on. The lambda is
    // `mutable` because `listen_loop` takes the callback by non-const reference.
    listeners_.emplace_back([this, c = std::move(c), listen, heard = std::move(heard)]() mutable {
      listen_loop(*c, listen, heard);
    });
    return true;
  }

  pg::Pool& readers() { return *readers_; }
  pg::Pool& writers() { return *writers_; }

 private:
  // The one place where a topic becomes a channel name; sender and listener must both go through
  // it.
  static std::string channel(std::string_view topic) { return "vg_" + std::string(topic); }

  // Runs until `stopping_` is set: it repairs the connection if needed, waits briefly for input,
  // then delivers what has arrived.
  void listen_loop(pg::Connection& c, const std::string& listen, std::function<void(const std::string&)>& heard) {
    while (!stopping_) {
      // After a reset the session is new and has no subscriptions, so LISTEN has to be sent again.
      // PostgreSQL does not keep notifications for absent listeners: those sent during the gap are
      // lost. The pause keeps a database that is down from being asked in a tight loop.
      if (!c.healthy()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (c.reset()) c.run(listen.c_str());
        continue;
      }
      pollfd p{PQsocket(c.raw()), POLLIN, 0};
      // The 200 ms timeout exists so that `stopping_` is seen even when nothing arrives. A
      // negative result, for instance after a signal, just starts the round again.
      if (::poll(&p, 1, 200) < 0) continue;
      // Only moves bytes from the socket into libpq's buffer. Should it fail, the health check at
      // the top of the loop gets its turn.
      if (!PQconsumeInput(c.raw())) continue;
      // One read can bring several notifications, and `poll` does not report those libpq has
      // already buffered, so the queue is drained completely.
      while (PGnotify* n = PQnotifies(c.raw())) {
        // Copied before the notification is freed, as `extra` points into the same allocation.
        const std::string payload = n->extra ? n->extra : "";
        PQfreemem(n);
        heard(payload);
      }
    }
  }

  // Kept for `subscribe`, which opens a new connection for each subscription.
  std::string url_;
  std::unique_ptr<pg::Pool> readers_;
  std::unique_ptr<pg::Pool> writers_;
  int version_;
  // Atomic because the listener threads read it while another thread sets it.
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> listeners_;
};

// Shared by the account reads and the insert. `read_account` picks columns by position and
// `insert_account` binds $1 to $12 in this order, so a new column means changing all of them, and
// `update_account`, which spells out its own list.
constexpr const char* kAccountColumns =
    "id, kind, username, username_key, display_name, created_at_ms, password_salt, password_hash, "
    "password_iterations, guest_key_hash, last_seen_s, last_device_id";
// Fifteen columns, read by position in `lobby_from`. `open_lobbies` appends the player count after
// them and reads it at index 15, so adding a column here moves that index as well as the
// placeholders of `insert_lobby`.
constexpr const char* kLobbyColumns =
    "id, code, capacity, status, is_public, party_id, match_rules, dungeon, host_account_id, host_device_id, "
    "host_name, created_at_ms, match_id, seed, node";
// Read by position in `member_from` and bound in this order by `insert_lobby_member`.
constexpr const char* kMemberColumns =
    "lobby_id, device_id, account_id, seat, name, hero, dungeon, socket_token_hash, joined_at_ms";

// One transaction on one borrowed connection. The constructor begins it, `commit()` ends it, and
// the destructor rolls back whatever was not ended. `failed_` is shared by reference with the
// economy, live trade and party rows, so an error in any group stops the statements of the others
// and makes `commit()` refuse.
class PostgresTransaction final : public StorageTransaction {
 public:
  PostgresTransaction(PostgresStorage& storage, bool write)
      : pool_(write ? storage.writers() : storage.readers()), c_(pool_.take()), write_(write) {
    // READ COMMITTED matters for writers: each statement takes a new snapshot, so those after the
    // lock see what the previous holder committed. Under REPEATABLE READ the snapshot would be
    // fixed by the locking SELECT itself, before the wait, and the checks would run on old rows.
    // Both statements go in one round trip, which works because no parameters are bound. The lock
    // is released by the server when the transaction ends.
    pg::Result r = c_->run(write_ ? "BEGIN ISOLATION LEVEL READ COMMITTED; SELECT pg_advisory_xact_lock(1986461815)"
                                  : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    // The SQL text carries the number in decimal, so this stops the build if the constant is
    // changed alone.
    static_assert(kWriteLock == 1986461815);
    open_ = r.ok();
    if (!open_) {
      log_line("storage: cannot begin a transaction: " + r.message());
      // BEGIN may have succeeded and only the lock failed, which leaves the session in a
      // transaction; the rollback ends it before the connection returns to the pool.
      c_->run("ROLLBACK");
    }
    // A transaction that never opened counts as failed, so the statement helpers send nothing that
    // would run outside a transaction.
    failed_ = !open_;
  }
  // Leaving without `commit()`, by an early return or an exception, undoes the work. The rollback
  // comes before the connection is handed back, or its next user would start inside this
  // transaction and, for a writer, with the write lock still held.
  ~PostgresTransaction() override {
    if (open_) c_->run("ROLLBACK");
    pool_.give_back(c_);
  }

  bool failed() const override { return failed_; }

  // Can succeed once; a second call returns false. False means that the caller must treat the
  // writes as not stored.
  bool commit() override {
    if (!open_) return false;
    // Cleared first, whatever follows, so that the destructor does not send a second ROLLBACK.
    open_ = false;
    // Checked here because PostgreSQL answers COMMIT in an aborted transaction with a rollback and
    // no error, which would look like success.
    if (failed_) {
      c_->run("ROLLBACK");
      return false;
    }
    pg::Result r = c_->run("COMMIT");
    // The result alone is not enough: the session must also be idle, that is, out of the
    // transaction.
    if (!r.ok() || PQtransactionStatus(c_->raw()) != PQTRANS_IDLE) {
      fail("committing", r);
      if (PQtransactionStatus(c_->raw()) != PQTRANS_IDLE) c_->run("ROLLBACK");
      return false;
    }
    return true;
  }

  // ---- accounts and sessions ----
  std::optional<Account> account_by_id(std::string_view id) override {
    static const std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = $1";
    return read_account(sql.c_str(), id);
  }
  std::optional<Account> account_by_username(std::string_view username_key) override {
    static const std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE username_key = $1";
    return read_account(sql.c_str(), username_key);
  }
  std::optional<Account> guest_by_key(std::string_view guest_key_hash) override {
    static const std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE guest_key_hash = $1";
    return read_account(sql.c_str(), guest_key_hash);
  }

  // Guests have no username, and NULLs do not collide in a unique column, so many accounts can go
  // without one; an empty string stored there would make the second a duplicate. `duplicate` means
  // that the id, the username key or the guest key hash is taken.
  WriteResult insert_account(const Account& a) override {
    static const std::string sql = std::string("INSERT INTO accounts (") + kAccountColumns +
                                   ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT DO NOTHING";
    pg::Params p;
    p.text(a.id).text(a.kind).text_or_null(a.username).text_or_null(a.username_key).text(a.display_name)
        .integer(a.created_at_ms).bytes(a.password_salt).bytes(a.password_hash).integer(a.password_iterations)
        .text_or_null(a.guest_key_hash).integer(a.last_seen_s).text(a.last_device_id);
    return insert(sql.c_str(), p, "writing an account");
  }

  // Replaces the columns other than id and creation time. Answers `duplicate` when the new
  // username key or guest key hash belongs to another account, and the transaction stays usable
  // after that.
  WriteResult update_account(const Account& a) override {
    // Needed here because `exec` and the direct `run` below do not look at the flag.
    if (failed_) return WriteResult::failed;
    // A taken username is an answer, not a spoiled transaction: the update
    // runs in a savepoint of its own.
    if (!exec("SAVEPOINT account_update")) return WriteResult::failed;
    pg::Params p;
    p.text(a.kind).text_or_null(a.username).text_or_null(a.username_key).text(a.display_name).bytes(a.password_salt)
        .bytes(a.password_hash).integer(a.password_iterations).text_or_null(a.guest_key_hash).integer(a.last_seen_s)
        .text(a.last_device_id).text(a.id);
    // Sent past the `query` helper on purpose: the helper would set `failed_` on any error,
    // including the unique violation that is handled below.
    pg::Result r = c_->run(
        "UPDATE accounts SET kind = $1, username = $2, username_key = $3, display_name = $4, password_salt = $5, "
        "password_hash = $6, password_iterations = $7, guest_key_hash = $8, last_seen_s = $9, last_device_id = $10 "
        "WHERE id = $11",
        p);
    if (r.ok()) return exec("RELEASE SAVEPOINT account_update") ? WriteResult::ok : WriteResult::failed;
    // After an error PostgreSQL refuses further statements until a rollback. Rolling back to the
    // savepoint undoes only this update and keeps the earlier work; the savepoint itself survives
    // that, so it is released as well.
    if (pg::is_unique_violation(r)) {
      if (!exec("ROLLBACK TO SAVEPOINT account_update")) return WriteResult::failed;
      return exec("RELEASE SAVEPOINT account_update") ? WriteResult::duplicate : WriteResult::failed;
    }
    // Another kind of error is not undone to the savepoint; it fails the whole transaction.
    fail("writing an account", r);
    return WriteResult::failed;
  }

  bool set_last_seen(std::string_view account_id, std::int64_t last_seen_s) override {
    pg::Params p;
    p.integer(last_seen_s).text(account_id);
    return write("UPDATE accounts SET last_seen_s = $1 WHERE id = $2", p, "writing a heartbeat");
  }

  std::optional<Session> session(std::string_view token_hash) override {
    pg::Params p;
    p.text(token_hash);
    pg::Result r = query(
        "SELECT token_hash, account_id, created_at_ms, expires_at_ms, device_id FROM sessions WHERE token_hash = $1", p,
        "reading a session");
    if (r.rows() == 0) return std::nullopt;
    return Session{r.text(0, 0), r.text(0, 1), r.integer(0, 2), r.integer(0, 3), r.text(0, 4)};
  }

  // Adds the session and then deletes the account's oldest ones beyond `keep_per_account`. The
  // insert has no ON CONFLICT, so a token hash that exists already is an error that fails the
  // transaction.
  bool insert_session(const Session& s, int keep_per_account) override {
    pg::Params p;
    p.text(s.token_hash).text(s.account_id).integer(s.created_at_ms).integer(s.expires_at_ms).text(s.device_id);
    if (!write("INSERT INTO sessions (token_hash, account_id, created_at_ms, expires_at_ms, device_id) "
               "VALUES ($1, $2, $3, $4, $5)",
               p, "writing a session"))
      return false;
    pg::Params trim;
    trim.text(s.account_id).integer(keep_per_account);
    // Keeps the newest rows, the later insert winning a tie in time through `seq`. With a limit of
    // 3 and sessions made at 10, 20, 30 and now 40, the one of 10 goes. The new row is counted
    // too, so a limit of 0 would delete it as well.
    return write(
        "DELETE FROM sessions WHERE account_id = $1 AND token_hash NOT IN "
        "(SELECT token_hash FROM sessions WHERE account_id = $1 ORDER BY created_at_ms DESC, seq DESC LIMIT $2)",
        trim, "trimming sessions");
  }

  bool set_session_expiry(std::string_view token_hash, std::int64_t expires_at_ms) override {
    pg::Params p;
    p.integer(expires_at_ms).text(token_hash);
    return write("UPDATE sessions SET expires_at_ms = $1 WHERE token_hash = $2", p, "writing a session");
  }
  bool delete_session(std::string_view token_hash) override {
    pg::Params p;
    p.text(token_hash);
    return write("DELETE FROM sessions WHERE token_hash = $1", p, "removing a session");
  }
  // Deletes by account, so a `keep_token_hash` that matches none of its sessions removes them all.
  bool delete_other_sessions(std::string_view account_id, std::string_view keep_token_hash) override {
    pg::Params p;
    p.text(account_id).text(keep_token_hash);
    return write("DELETE FROM sessions WHERE account_id = $1 AND token_hash <> $2", p, "removing sessions");
  }
  // A session that expires exactly at `now_ms` counts as expired. Returns the number removed, or
  // -1 on failure.
  int delete_expired_sessions(std::int64_t now_ms) override {
    pg::Params p;
    p.integer(now_ms);
    pg::Result r = query("DELETE FROM sessions WHERE expires_at_ms <= $1", p, "removing expired sessions");
    return failed_ ? -1 : static_cast<int>(r.changed());
  }

  // Deletes at most `limit` guests that were created, last seen and last logged in before
  // `unused_since_ms` and that hold nothing. Returns how many went, or -1 on failure. Call it
  // again to go on after a full batch.
  int delete_idle_guests(std::int64_t unused_since_ms, int limit) override {
    // The same rule as the SQLite form: a guest is kept while anything holds it.
    pg::Params p;
    // `last_seen_s` is in seconds and is scaled in the SQL: for a bound of 5,000,000 ms, a guest
    // seen at 4999 s (4,999,000 ms) qualifies and one seen at 5000 s does not. The NOT EXISTS
    // checks matter because deleting an account cascades to its profile, friendships and lobby
    // seats and leaves its items without an owner. A new table that holds something for a guest
    // needs a check here too.
    p.integer(unused_since_ms).integer(limit);
    pg::Result r = query(
        "DELETE FROM accounts WHERE id IN (SELECT a.id FROM accounts a WHERE a.kind = 'guest' "
        "AND a.created_at_ms < $1 AND a.last_seen_s * 1000 < $1 "
        "AND NOT EXISTS (SELECT 1 FROM sessions s WHERE s.account_id = a.id AND s.created_at_ms >= $1) "
        "AND NOT EXISTS (SELECT 1 FROM profiles p WHERE p.account_id = a.id AND profile_holds_something(p.body)) "
        "AND NOT EXISTS (SELECT 1 FROM econ_profiles e WHERE e.account_id = a.id "
        "  AND (e.gold <> 0 OR e.gold_earned_total <> 0)) "
        "AND NOT EXISTS (SELECT 1 FROM econ_items i WHERE i.owner_id = a.id) "
        "AND NOT EXISTS (SELECT 1 FROM friendships f WHERE f.account_id = a.id OR f.friend_id = a.id) "
        "AND NOT EXISTS (SELECT 1 FROM friend_requests r WHERE r.from_account = a.id OR r.to_account = a.id) "
        "AND NOT EXISTS (SELECT 1 FROM lobby_members m WHERE m.account_id = a.id) "
        "AND NOT EXISTS (SELECT 1 FROM lobbies l WHERE l.host_account_id = a.id) "
        "LIMIT $2)",
        p, "removing unused guests");
    return failed_ ? -1 : static_cast<int>(r.changed());
  }

  std::optional<Record> profile(std::string_view account_id) override {
    pg::Params p;
    p.text(account_id);
    pg::Result r = query("SELECT body FROM profiles WHERE account_id = $1", p, "reading a profile");
    if (r.rows() == 0) return std::nullopt;
    auto body = vg::parse_object(r.text(0, 0));
    // Text that does not parse is logged and reported like a missing profile. The transaction is
    // not marked as failed, so a caller that then writes a fresh profile replaces the stored text.
    if (!body) {
      log_line("storage: a stored profile is not a JSON object");
      return std::nullopt;
    }
    return body;
  }

  // Inserts or replaces the whole body; nothing is merged with what was stored.
  bool put_profile(std::string_view account_id, const Record& profile, std::int64_t now_ms) override {
    pg::Params p;
    p.text(account_id).text(vg::dump_record(profile)).integer(now_ms);
    return write(
        "INSERT INTO profiles (account_id, body, updated_at_ms) VALUES ($1, $2, $3) "
        "ON CONFLICT (account_id) DO UPDATE SET body = excluded.body, updated_at_ms = excluded.updated_at_ms",
        p, "writing a profile");
  }

  // ---- friends ----
  std::vector<FriendRow> friends_of(std::string_view account_id, int limit) override {
    pg::Params p;
    p.text(account_id).integer(limit);
    pg::Result r = query(
        "SELECT a.id, COALESCE(a.username, ''), a.display_name, a.last_seen_s FROM friendships f "
        "JOIN accounts a ON a.id = f.friend_id WHERE f.account_id = $1 ORDER BY f.created_at_ms, f.seq LIMIT $2",
        p, "reading friends");
    std::vector<FriendRow> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(FriendRow{r.text(i, 0), r.text(i, 1), r.text(i, 2), r.integer(i, 3)});
    return out;
  }

  // The joined name is that of the other side: the sender here, the receiver in
  // `outgoing_friend_requests`.
  std::vector<FriendRequestRow> incoming_friend_requests(std::string_view account_id, int limit) override {
    return read_requests(
        "SELECT r.id, r.from_account, r.to_account, r.created_at_ms, COALESCE(a.username, ''), a.display_name "
        "FROM friend_requests r JOIN accounts a ON a.id = r.from_account WHERE r.to_account = $1 "
        "ORDER BY r.created_at_ms, r.seq LIMIT $2",
        account_id, limit);
  }
  std::vector<FriendRequestRow> outgoing_friend_requests(std::string_view account_id, int limit) override {
    return read_requests(
        "SELECT r.id, r.from_account, r.to_account, r.created_at_ms, COALESCE(a.username, ''), a.display_name "
        "FROM friend_requests r JOIN accounts a ON a.id = r.to_account WHERE r.from_account = $1 "
        "ORDER BY r.created_at_ms, r.seq LIMIT $2",
        account_id, limit);
  }
  std::optional<FriendRequestRow> friend_request(std::string_view id) override {
    // The two empty literals fill the name columns, since `read_requests` reads six. `LIMIT $2` is
    // there because the helper binds two values, and PostgreSQL rejects a statement whose
    // parameter count differs.
    auto rows = read_requests(
        "SELECT r.id, r.from_account, r.to_account, r.created_at_ms, '', '' FROM friend_requests r "
        "WHERE r.id = $1 LIMIT $2",
        id, 1);
    if (rows.empty()) return std::nullopt;
    return rows.front();
  }
  // Looks in the given direction only; to find a request either way, ask twice with the accounts
  // swapped. The names are left empty.
  std::optional<FriendRequestRow> friend_request_between(std::string_view from, std::string_view to) override {
    pg::Params p;
    p.text(from).text(to);
    pg::Result r = query(
        "SELECT id, from_account, to_account, created_at_ms FROM friend_requests "
        "WHERE from_account = $1 AND to_account = $2",
        p, "reading a friend request");
    if (r.rows() == 0) return std::nullopt;
    return FriendRequestRow{r.text(0, 0), r.text(0, 1), r.text(0, 2), r.integer(0, 3), {}, {}};
  }
  // `duplicate` means that the id is taken or that the same sender already has a request to the
  // same receiver. A request in the opposite direction does not clash.
  WriteResult insert_friend_request(const FriendRequestRow& row) override {
    pg::Params p;
    p.text(row.id).text(row.from_account).text(row.to_account).integer(row.created_at_ms);
    return insert("INSERT INTO friend_requests (id, from_account, to_account, created_at_ms) "
                  "VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING",
                  p, "writing a friend request");
  }
  bool delete_friend_request(std::string_view id) override {
    pg::Params p;
    p.text(id);
    return write("DELETE FROM friend_requests WHERE id = $1", p, "removing a friend request");
  }
  int count_friends(std::string_view account_id) override {
    return count("SELECT COUNT(*) FROM friendships WHERE account_id = $1", account_id);
  }
  int count_outgoing_friend_requests(std::string_view account_id) override {
    return count("SELECT COUNT(*) FROM friend_requests WHERE from_account = $1", account_id);
  }
  // One row is enough to look for, as `insert_friendship` writes both directions and
  // `delete_friendship` removes both. A failed read also gives false.
  bool are_friends(std::string_view a, std::string_view b) override {
    pg::Params p;
    p.text(a).text(b);
    return query("SELECT 1 FROM friendships WHERE account_id = $1 AND friend_id = $2", p, "reading a friendship")
               .rows() > 0;
  }
  bool insert_friendship(std::string_view a, std::string_view b, std::int64_t now_ms) override {
    // Writes (a, b) and (b, a). Rows that exist already are kept with their old time and count as
    // success, so the call can be repeated. If the second insert fails, the failed flag keeps the
    // first from being committed.
    for (const auto& [one, other] : {std::pair{a, b}, std::pair{b, a}}) {
      pg::Params p;
      p.text(one).text(other).integer(now_ms);
      if (!write("INSERT INTO friendships (account_id, friend_id, created_at_ms) VALUES ($1, $2, $3) "
                 "ON CONFLICT DO NOTHING",
                 p, "writing a friendship"))
        return false;
    }
    return true;
  }
  bool delete_friendship(std::string_view a, std::string_view b) override {
    pg::Params p;
    p.text(a).text(b);
    return write(
        "DELETE FROM friendships WHERE (account_id = $1 AND friend_id = $2) OR (account_id = $2 AND friend_id = $1)", p,
        "removing a friendship");
  }

  EconomyRows& economy() override {
    // Made on first use and then reused. The object works on this transaction's connection and
    // sets this very flag, so the returned reference ends with the transaction.
    if (!economy_) economy_ = make_postgres_economy_rows(*c_, failed_);
    return *economy_;
  }
  LiveTradeRows& live_trades() override {
    if (!live_trades_) live_trades_ = make_postgres_live_trade_rows(*c_, failed_);
    return *live_trades_;
  }
  PartyRows& parties() override {
    if (!parties_) parties_ = make_postgres_party_rows(*c_, failed_);
    return *parties_;
  }

  // ---- lobbies ----
  WriteResult insert_lobby(const Lobby& l) override {
    static const std::string sql = std::string("INSERT INTO lobbies (") + kLobbyColumns +
                                   ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15) "
                                   "ON CONFLICT DO NOTHING";
    // The bindings follow `kLobbyColumns` one by one. `duplicate` covers both a taken id and a
    // taken code, so a caller that draws codes at random can try another.
    pg::Params p;
    p.text(l.id).text(l.code).integer(l.capacity).text(l.status).integer(l.is_public ? 1 : 0).text(l.party_id)
        .integer(l.match_rules).integer(l.dungeon).text(l.host_account_id).text(l.host_device_id).text(l.host_name)
        .integer(l.created_at_ms).text(l.match_id).integer(l.seed).text(l.node);
    return insert(sql.c_str(), p, "writing a lobby");
  }
  // Leaves the id, the code and the creation time alone. A missing lobby is not an error: the
  // result is still true.
  bool update_lobby(const Lobby& l) override {
    pg::Params p;
    p.integer(l.capacity).text(l.status).integer(l.is_public ? 1 : 0).text(l.party_id).integer(l.match_rules)
        .integer(l.dungeon).text(l.host_account_id).text(l.host_device_id).text(l.host_name).text(l.match_id)
        .integer(l.seed).text(l.node).text(l.id);
    return write(
        "UPDATE lobbies SET capacity = $1, status = $2, is_public = $3, party_id = $4, match_rules = $5, dungeon = $6, "
        "host_account_id = $7, host_device_id = $8, host_name = $9, match_id = $10, seed = $11, node = $12 "
        "WHERE id = $13",
        p, "writing a lobby");
  }
  // Its members go with it through the cascade on `lobby_members`.
  bool delete_lobby(std::string_view lobby_id) override {
    pg::Params p;
    p.text(lobby_id);
    return write("DELETE FROM lobbies WHERE id = $1", p, "removing a lobby");
  }
  std::optional<Lobby> lobby_by_id(std::string_view lobby_id) override {
    static const std::string sql = std::string("SELECT ") + kLobbyColumns + " FROM lobbies WHERE id = $1";
    return read_lobby(sql.c_str(), lobby_id);
  }
  std::optional<Lobby> lobby_by_code(std::string_view code) override {
    static const std::string sql = std::string("SELECT ") + kLobbyColumns + " FROM lobbies WHERE code = $1";
    return read_lobby(sql.c_str(), code);
  }
  std::vector<LobbyListRow> open_lobbies(int limit) override {
    // The count sits in an inner query because WHERE cannot use the name of a computed column at
    // its own level; the outer one then drops full lobbies. The limit applies after that, so full
    // lobbies do not use up places in the list.
    static const std::string sql =
        std::string("SELECT * FROM (SELECT ") + kLobbyColumns +
        ", (SELECT COUNT(*) FROM lobby_members m WHERE m.lobby_id = l.id) AS players FROM lobbies l "
        "WHERE l.status = 'open' AND l.is_public = 1) open WHERE players < capacity ORDER BY created_at_ms, id LIMIT $1";
    pg::Params p;
    p.integer(limit);
    pg::Result r = query(sql.c_str(), p, "listing lobbies");
    std::vector<LobbyListRow> out;
    for (int i = 0; i < r.rows(); ++i) {
      LobbyListRow row;
      row.lobby = lobby_from(r, i);
      // The count follows the fifteen lobby columns, which take 0 to 14.
      row.players = static_cast<int>(r.integer(i, 15));
      out.push_back(std::move(row));
    }
    return out;
  }
  std::vector<LobbyMember> lobby_members(std::string_view lobby_id) override {
    static const std::string sql =
        std::string("SELECT ") + kMemberColumns + " FROM lobby_members WHERE lobby_id = $1 ORDER BY seat";
    pg::Params p;
    p.text(lobby_id);
    pg::Result r = query(sql.c_str(), p, "reading lobby members");
    std::vector<LobbyMember> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(member_from(r, i));
    return out;
  }
  std::optional<LobbyMember> lobby_member(std::string_view lobby_id, std::string_view device_id) override {
    static const std::string sql =
        std::string("SELECT ") + kMemberColumns + " FROM lobby_members WHERE lobby_id = $1 AND device_id = $2";
    pg::Params p;
    p.text(lobby_id).text(device_id);
    pg::Result r = query(sql.c_str(), p, "reading a lobby member");
    if (r.rows() == 0) return std::nullopt;
    return member_from(r, 0);
  }
  std::vector<std::string> open_lobbies_of_device(std::string_view device_id) override {
    pg::Params p;
    p.text(device_id);
    pg::Result r = query(
        "SELECT m.lobby_id FROM lobby_members m JOIN lobbies l ON l.id = m.lobby_id "
        "WHERE m.device_id = $1 AND l.status = 'open'",
        p, "reading the lobbies of a device");
    std::vector<std::string> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
    return out;
  }
  // `duplicate` means either that the device is already in this lobby or that the seat is taken,
  // as both are unique. The result does not say which.
  WriteResult insert_lobby_member(const LobbyMember& m) override {
    static const std::string sql = std::string("INSERT INTO lobby_members (") + kMemberColumns +
                                   ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT DO NOTHING";
    pg::Params p;
    p.text(m.lobby_id).text(m.device_id).text(m.account_id).integer(m.seat).text(m.name).integer(m.hero)
        .integer(m.dungeon).text(m.socket_token_hash).integer(m.joined_at_ms);
    return insert(sql.c_str(), p, "writing a lobby member");
  }
  bool delete_lobby_member(std::string_view lobby_id, std::string_view device_id) override {
    pg::Params p;
    p.text(lobby_id).text(device_id);
    return write("DELETE FROM lobby_members WHERE lobby_id = $1 AND device_id = $2", p, "removing a lobby member");
  }

  // ---- service nodes ----
  bool put_node_beat(std::string_view node, std::int64_t now_ms) override {
    pg::Params p;
    p.text(node).integer(now_ms);
    return write(
        "INSERT INTO service_nodes (node, beat_ms) VALUES ($1, $2) "
        "ON CONFLICT (node) DO UPDATE SET beat_ms = excluded.beat_ms",
        p, "writing a node's beat");
  }
  // -1 for a node that has never written a beat, and also when the read failed.
  std::int64_t node_beat_ms(std::string_view node) override {
    pg::Params p;
    p.text(node);
    pg::Result r = query("SELECT beat_ms FROM service_nodes WHERE node = $1", p, "reading a node's beat");
    return r.rows() > 0 ? r.integer(0, 0) : -1;
  }

 private:
  // The positions follow `kLobbyColumns`; `is_public` is stored as 0 or 1.
  static Lobby lobby_from(const pg::Result& r, int i) {
    Lobby l;
    l.id = r.text(i, 0);
    l.code = r.text(i, 1);
    l.capacity = static_cast<int>(r.integer(i, 2));
    l.status = r.text(i, 3);
    l.is_public = r.integer(i, 4) != 0;
    l.party_id = r.text(i, 5);
    l.match_rules = static_cast<int>(r.integer(i, 6));
    l.dungeon = static_cast<int>(r.integer(i, 7));
    l.host_account_id = r.text(i, 8);
    l.host_device_id = r.text(i, 9);
    l.host_name = r.text(i, 10);
    l.created_at_ms = r.integer(i, 11);
    l.match_id = r.text(i, 12);
    l.seed = r.integer(i, 13);
    l.node = r.text(i, 14);
    return l;
  }
  static LobbyMember member_from(const pg::Result& r, int i) {
    LobbyMember m;
    m.lobby_id = r.text(i, 0);
    m.device_id = r.text(i, 1);
    m.account_id = r.text(i, 2);
    m.seat = static_cast<int>(r.integer(i, 3));
    m.name = r.text(i, 4);
    m.hero = static_cast<int>(r.integer(i, 5));
    m.dungeon = static_cast<int>(r.integer(i, 6));
    m.socket_token_hash = r.text(i, 7);
    m.joined_at_ms = r.integer(i, 8);
    return m;
  }
  // `sql` must select `kLobbyColumns` and take the key as $1; at most one row is expected, as id
  // and code are both unique.
  std::optional<Lobby> read_lobby(const char* sql, std::string_view key) {
    pg::Params p;
    p.text(key);
    pg::Result r = query(sql, p, "reading a lobby");
    if (r.rows() == 0) return std::nullopt;
    return lobby_from(r, 0);
  }
  // Serves the three account lookups, which differ only in the unique column they compare. The
  // positions follow `kAccountColumns`.
  std::optional<Account> read_account(const char* sql, std::string_view key) {
    pg::Params p;
    p.text(key);
    pg::Result r = query(sql, p, "reading an account");
    if (r.rows() == 0) return std::nullopt;
    Account a;
    a.id = r.text(0, 0);
    a.kind = r.text(0, 1);
    a.username = r.text(0, 2);
    a.username_key = r.text(0, 3);
    a.display_name = r.text(0, 4);
    a.created_at_ms = r.integer(0, 5);
    a.password_salt = r.bytes(0, 6);
    a.password_hash = r.bytes(0, 7);
    a.password_iterations = static_cast<int>(r.integer(0, 8));
    a.guest_key_hash = r.text(0, 9);
    a.last_seen_s = r.integer(0, 10);
    a.last_device_id = r.text(0, 11);
    return a;
  }
  // `sql` must yield six columns in the order of `FriendRequestRow` and use both $1 for the key
  // and $2 for the limit.
  std::vector<FriendRequestRow> read_requests(const char* sql, std::string_view key, int limit) {
    pg::Params p;
    p.text(key).integer(limit);
    pg::Result r = query(sql, p, "reading friend requests");
    std::vector<FriendRequestRow> out;
    for (int i = 0; i < r.rows(); ++i)
      out.push_back(
          FriendRequestRow{r.text(i, 0), r.text(i, 1), r.text(i, 2), r.integer(i, 3), r.text(i, 4), r.text(i, 5)});
    return out;
  }
  // -1 on failure, so callers must not compare the result with a limit before testing for it.
  int count(const char* sql, std::string_view key) {
    pg::Params p;
    p.text(key);
    pg::Result r = query(sql, p, "counting");
    if (failed_ || r.rows() == 0) return -1;
    return static_cast<int>(r.integer(0, 0));
  }

  // For savepoint commands. It does not check `failed_`, and an error fails the transaction with
  // the statement itself as the log text.
  bool exec(const char* sql) {
    pg::Result r = c_->run(sql);
    if (!r.ok()) fail(sql, r);
    return r.ok();
  }
  // The statements of this transaction, which stop at its first failure.
  pg::Result query(const char* sql, pg::Params& p, const char* what) {
    // A `Statements` object holds just two references, so making one for each call costs nothing
    // and keeps no state of its own.
    return pg::Statements(*c_, failed_).query(sql, p, what);
  }
  bool write(const char* sql, pg::Params& p, const char* what) {
    return pg::Statements(*c_, failed_).write(sql, p, what);
  }
  WriteResult insert(const char* sql, pg::Params& p, const char* what) {
    return pg::Statements(*c_, failed_).insert(sql, p, what);
  }
  void fail(const char* what, const pg::Result& r) {
    // Only the first failure is logged; later ones tend to be its consequences.
    if (!failed_) log_line(std::string("storage: failed ") + what + ": " + r.message());
    failed_ = true;
  }

  // Declared before `c_`, because members are initialised in this order and `c_` is taken from it.
  pg::Pool& pool_;
  pg::Connection* c_;
  bool write_;
  bool open_ = false;
  bool failed_ = false;
  std::unique_ptr<EconomyRows> economy_;
  std::unique_ptr<LiveTradeRows> live_trades_;
  std::unique_ptr<PartyRows> parties_;
};

std::unique_ptr<StorageTransaction> PostgresStorage::begin(bool write) {
  return std::make_unique<PostgresTransaction>(*this, write);
}

// Brings the schema up to date under the migration lock, each version in a
// transaction of its own; the version is kept in a table of one row.
bool migrate(pg::Connection& c, int& version, std::string& error) {
  // Runs one statement and keeps the message if it fails, so the steps below can simply return.
  auto run = [&](const char* sql) {
    pg::Result r = c.run(sql);
    if (!r.ok()) error = r.message();
    return r.ok();
  };
  // A session lock and not a transaction lock, as it must hold across the separate transaction of
  // each version. A second node starting at the same time waits here, then reads the version the
  // first one left and finds nothing to do.
  if (!run("SELECT pg_advisory_lock(1986461805)")) return false;
  static_assert(kMigrationLock == 1986461805);
  // Releases the lock on every way out, including the early returns below. A session lock is not
  // released by COMMIT or ROLLBACK.
  struct Unlock {
    pg::Connection& c;
    ~Unlock() { c.run("SELECT pg_advisory_unlock(1986461805)"); }
  } unlock{c};
  if (!run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) return false;
  pg::Result r = c.run("SELECT version FROM schema_version");
  if (!r.ok()) {
    error = r.message();
    return false;
  }
  // No row means a new database: it starts at 0, so the scripts from version 1 on are run.
  if (r.rows() == 0) {
    if (!run("INSERT INTO schema_version (version) VALUES (0)")) return false;
    version = 0;
  } else {
    version = static_cast<int>(r.integer(0, 0));
  }
  const int latest = latest_schema_version();
  // An older service refuses a newer schema rather than work on tables it does not know.
  if (version > latest) {
    error = "schema " + std::to_string(version) + " was written by a newer service (this one knows up to " +
            std::to_string(latest) + ")";
    return false;
  }
  for (const PostgresMigration& m : postgres_migrations()) {
    // With the database at 7 and scripts 1 to 9, the first seven are skipped and 8 and 9 run.
    if (m.version <= version) continue;
    if (!run("BEGIN")) return false;
    pg::Params p;
    p.integer(m.version);
    // The script and its version number are committed together, and PostgreSQL rolls back table
    // changes too. So if 9 fails after 8 was committed, the database stays at 8 with no trace of
    // 9, and the next start tries 9 again.
    if (!run(m.sql) || !c.run("UPDATE schema_version SET version = $1", p).ok() || !run("COMMIT")) {
      // The UPDATE does not go through `run`, so its failure leaves no message of its own.
      if (error.empty()) error = "cannot record the schema version";
      c.run("ROLLBACK");
      error = "migration to schema " + std::to_string(m.version) + " failed: " + error;
      return false;
    }
    version = m.version;
  }
  return true;
}

// Opens the `n` connections up front. If one fails, the result is null, `error` says why, and
// those opened before it are closed with the list.
std::unique_ptr<pg::Pool> open_pool(const std::string& url, int n, std::string& error) {
  std::vector<std::unique_ptr<pg::Connection>> list;
  for (int i = 0; i < n; ++i) {
    auto c = pg::connect(url, error);
    if (!c) return nullptr;
    list.push_back(std::move(c));
  }
  return std::make_unique<pg::Pool>(url, std::move(list));
}

}  // namespace

// Gives the version numbers in list order, for comparing the two dialects.
std::vector<int> postgres_schema_versions() {
  std::vector<int> out;
  for (const PostgresMigration& m : postgres_migrations()) out.push_back(m.version);
  return out;
}

bool is_postgres_url(std::string_view setting) {
  // `rfind` with position 0 can only match at the start, so this is a prefix test. It is
  // case-sensitive, and a file path that contains such text further on does not match.
  return setting.rfind("postgresql://", 0) == 0 || setting.rfind("postgres://", 0) == 0;
}

// Connects, migrates, checks the version and only then opens the pools, so no pooled connection
// sees an old schema. On failure it returns null with the reason in `error`.
std::unique_ptr<Storage> open_postgres_storage(const std::string& url, int connections, std::string& error) {
  // The messages below use this form in place of the URL itself.
  const std::string shown = pg::loggable_url(url);
  std::string why;
  auto first = pg::connect(url, why);
  if (!first) {
    error = "cannot open the database " + shown + ": " + why;
    return nullptr;
  }
  int version = 0;
  if (!migrate(*first, version, why)) {
    error = "database " + shown + ": " + why;
    return nullptr;
  }
  // Catches a PostgreSQL list that ends before the version the service expects; `migrate()` has
  // already turned away a database that is newer.
  if (version != latest_schema_version()) {
    error = "database " + shown + ": the PostgreSQL schema stops at " + std::to_string(version) +
            ", the service needs " + std::to_string(latest_schema_version());
    return nullptr;
  }
  // At least one reader, even if 0 or a negative number is configured.
  auto readers = open_pool(url, std::max(1, connections), why);
  // Not tried when the readers failed, so `why` still holds the first reason.
  auto writers = readers ? open_pool(url, kWriters, why) : nullptr;
  if (!readers || !writers) {
    error = "cannot open the database " + shown + ": " + why;
    return nullptr;
  }
  return std::make_unique<PostgresStorage>(url, std::move(readers), std::move(writers), version);
}

}  // namespace vg::service
