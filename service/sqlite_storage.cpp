// SQLite storage: one connection guarded by one lock, WAL journal with
// synchronous FULL (a commit is on disk before the service answers), schema
// migrations numbered by PRAGMA user_version, each in its own transaction.
//
// Group commit: the disk's flush is what limits writes, so the write
// transactions of concurrent requests share one SQLite transaction (a
// batch). Each request's writes sit in a savepoint of their own, so a
// request that fails undoes only itself; commit() hands the batch to the
// committer thread and returns once the batch's COMMIT, and with it the
// flush, is done. Reads go through a small pool of read-only connections,
// which see only committed (so flushed) data and never wait for a batch.
//
// A batch is never left open: a write transaction that ends without
// committing takes its writes back out, and when nobody else is in the
// batch the batch itself is rolled back, so an idle service holds no lock
// and another program may write to the file.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "service/service_log.h"
#include "service/sqlite_economy.h"
#include "service/sqlite_party.h"
#include "service/sqlite_live_trade.h"
#include "service/storage.h"

namespace vg::service {
namespace {

// One schema step: the number that user_version holds once it is applied, and the script that gets
// there from the number before.
struct Migration {
  int version;
  const char* sql;
};

// Append only: a released migration is never edited.
const std::vector<Migration>& migrations() {
  // Built once, on first use. Entries must stay in ascending order: open_sqlite_storage() applies
  // them from front to back and latest_schema_version() takes the last one as the highest.
  static const std::vector<Migration> list = {
      {1, R"sql(
CREATE TABLE accounts (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('guest', 'account')),
  username TEXT,
  username_key TEXT UNIQUE,
  display_name TEXT NOT NULL DEFAULT '',
  created_at_ms INTEGER NOT NULL,
  password_salt BLOB,
  password_hash BLOB,
  password_iterations INTEGER NOT NULL DEFAULT 0,
  guest_key_hash TEXT UNIQUE,
  last_seen_s INTEGER NOT NULL DEFAULT 0,
  last_device_id TEXT NOT NULL DEFAULT ''
);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at_ms INTEGER NOT NULL,
  expires_at_ms INTEGER NOT NULL,
  device_id TEXT NOT NULL DEFAULT ''
);
CREATE INDEX sessions_by_account ON sessions(account_id, created_at_ms);
CREATE INDEX sessions_by_expiry ON sessions(expires_at_ms);
CREATE TABLE profiles (
  account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  body TEXT NOT NULL,
  updated_at_ms INTEGER NOT NULL
);
)sql"},
      // The background purge of unused guests finds them by age.
      {2, R"sql(
CREATE INDEX accounts_by_kind_age ON accounts(kind, created_at_ms);

)sql"},
      {3, R"sql(
CREATE TABLE friend_requests (
  id TEXT PRIMARY KEY,
  from_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  to_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at_ms INTEGER NOT NULL,
  UNIQUE (from_account, to_account)
);
CREATE INDEX friend_requests_to ON friend_requests(to_account, created_at_ms);
CREATE TABLE friendships (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  friend_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at_ms INTEGER NOT NULL,
  PRIMARY KEY (account_id, friend_id)
);
)sql"},
      // Lobbies and their seats; a seat holds the digest of its socket token.
      {4, R"sql(
CREATE TABLE lobbies (
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  capacity INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('open', 'playing')),
  is_public INTEGER NOT NULL,
  party_id TEXT NOT NULL DEFAULT '',
  match_rules INTEGER NOT NULL,
  dungeon INTEGER NOT NULL,
  host_account_id TEXT NOT NULL,
  host_device_id TEXT NOT NULL,
  host_name TEXT NOT NULL,
  created_at_ms INTEGER NOT NULL,
  match_id TEXT NOT NULL DEFAULT '',
  seed INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX lobbies_open ON lobbies(status, is_public, created_at_ms);
CREATE TABLE lobby_members (
  lobby_id TEXT NOT NULL REFERENCES lobbies(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  seat INTEGER NOT NULL,
  name TEXT NOT NULL,
  hero INTEGER NOT NULL,
  dungeon INTEGER NOT NULL,
  socket_token_hash TEXT NOT NULL,
  joined_at_ms INTEGER NOT NULL,
  PRIMARY KEY (lobby_id, device_id),
  UNIQUE (lobby_id, seat)
);
CREATE INDEX lobby_members_by_device ON lobby_members(device_id);
)sql"},
      {5, economy_schema_sql()},
      // What the purge of unused guests asks about each guest.
      {6, R"sql(
CREATE INDEX friendships_by_friend ON friendships(friend_id);
CREATE INDEX friend_requests_from ON friend_requests(from_account);
CREATE INDEX lobby_members_by_account ON lobby_members(account_id);
CREATE INDEX lobbies_by_host ON lobbies(host_account_id);
)sql"},
      // Persistent parties, their members and invitations.
      {7, party_schema_sql()},
      // Live trades between friends.
      {8, live_trade_schema_sql()},
      // Which node holds a lobby's match, and each node's last sign of life.
      {9, R"sql(
ALTER TABLE lobbies ADD COLUMN node TEXT NOT NULL DEFAULT '';
CREATE TABLE service_nodes (
  node TEXT PRIMARY KEY,
  beat_ms INTEGER NOT NULL
);
)sql"},
  };
  return list;
}

class Statement;

// Reading connections: enough that the token checks of concurrent requests
// rarely wait for one another, few enough to keep their caches warm.
constexpr int kReaders = 4;

// The outcome of one batch, shared by the transactions in it.
struct Batch {
  // Set together with `ok` by settle(). Until it is true, `ok` says nothing about the outcome.
  bool done = false;
  bool ok = false;
};

// Owns the writing connection, the readers and the committer thread. A writer holds mutex_ from
// begin until it waits for its batch, so writers take turns. For example, A finishes and waits
// (waiting_ is 1), B gets the lock, joins the same batch and waits (waiting_ is 2), then one
// COMMIT answers both.
class SqliteStorage final : public Storage {
 public:
  // One of the read-only connections with what belongs to it.
  struct Reader {
    sqlite3* db = nullptr;
    std::mutex mutex;
    // Keyed by the address of the SQL text, not its content. Callers must pass literals or strings
    // that live as long as the storage; a reused address would return a statement for other SQL.
    std::map<const char*, sqlite3_stmt*> cache;
  };

  // Takes over all the connections; the destructor closes them.
  SqliteStorage(sqlite3* db, std::vector<sqlite3*> readers, int version) : db_(db), version_(version) {
    for (sqlite3* r : readers) {
      // Held by pointer because a mutex cannot be moved, and because transactions keep the address
      // of their reader.
      readers_.push_back(std::make_unique<Reader>());
      readers_.back()->db = r;
    }
    // Started last, when the readers and the other fields are ready for the new thread.
    committer_ = std::thread([this]() { run_committer(); });
  }
  ~SqliteStorage() override {
    {
      // The flag changes under the lock, so the committer cannot check it, miss the change and
      // then sleep through the notification.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    // The committer settles a batch that is still open before it returns, and it uses db_, so it
    // has to end before anything is finalized.
    committer_.join();
    // Statements go before their connection, since sqlite3_close refuses to close one that still
    // has prepared statements.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    for (auto& reader : readers_) {
      for (auto& [sql, stmt] : reader->cache) sqlite3_finalize(stmt);
      sqlite3_close(reader->db);
    }
    sqlite3_close(db_);
  }
  std::unique_ptr<StorageTransaction> begin(bool write) override;
  int schema_version() const override { return version_; }
  const char* backend() const override { return "sqlite"; }

  sqlite3* db() { return db_; }
  std::mutex& mutex() { return mutex_; }
  // A free reading connection (or, when all are busy, the next in turn,
  // waited for) with its lock held.
  std::pair<Reader*, std::unique_lock<std::mutex>> take_reader() {
    // Spreads callers over the readers. With 4 readers and start 6 the order tried is 2, 3, 0, 1,
    // and if all are busy the caller waits for 2. The counter guards no other data, so relaxed
    // order is enough.
    const std::size_t start = next_reader_.fetch_add(1, std::memory_order_relaxed);
    for (std::size_t i = 0; i < readers_.size(); ++i) {
      Reader* r = readers_[(start + i) % readers_.size()].get();
      std::unique_lock lock(r->mutex, std::try_to_lock);
      // The lock travels with the reader, so the connection stays reserved until the caller drops
      // the lock.
      if (lock.owns_lock()) return {r, std::move(lock)};
    }
    Reader* r = readers_[start % readers_.size()].get();
    return {r, std::unique_lock(r->mutex)};
  }
  // Transactions waiting for the connection.
  std::atomic<int>& queued() { return queued_; }
  std::condition_variable& settled() { return settled_; }

  // Under the lock only. The open batch (beginning one when none is open),
  // or nullptr when SQLite refused to begin.
  std::shared_ptr<Batch> join_batch() {
    // Comes first, because a batch whose SQLite transaction is already gone must not take new
    // members.
    drop_lost_batch();
    if (!batch_) {
      // IMMEDIATE takes SQLite's write lock at the start, so contention with another program shows
      // up here and not halfway through a request's writes.
      if (!exec("BEGIN IMMEDIATE")) return nullptr;
      batch_ = std::make_shared<Batch>();
    }
    return batch_;
  }
  // Under the lock only: a member's writes are in; the committer may go.
  void member_done() {
    // Counts members whose savepoint is released and who now wait for the COMMIT. The committer
    // does not start on a batch while this is 0.
    ++waiting_;
    work_.notify_one();
  }
  // Under the lock only: a member ended without writing anything to keep.
  // With nobody else in the batch the batch ends here (rolled back: it holds
  // nothing), so no write lock outlives the requests that took it.
  void member_left() {
    // A count above 0 means that others have finished writes in this batch, which must stay for
    // the committer. A member that is still writing would hold the lock, so 0 really means nobody
    // else.
    if (!batch_ || waiting_ > 0) return;
    // Autocommit is off while a transaction is open. When SQLite has already ended the
    // transaction, a ROLLBACK would just be an error.
    if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
    settle(false);
  }

  // Under the lock only.
  bool exec(const char* sql) { return exec(db_, sql); }
  // Under the lock of that connection only.
  static bool exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      // The message may be null, in which case the general text for the code is logged. SQLite
      // allocated it, so sqlite3_free has to release it.
      log_line(std::string("storage: ") + sql + " failed: " + (message ? message : sqlite3_errstr(rc)));
      sqlite3_free(message);
      return false;
    }
    return true;
  }

  // Under the lock of that connection only.
  sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    // A statement belongs to the connection that prepared it, so each connection has its own
    // cache. One that matches no reader is taken to be the writer.
    auto* cache_ptr = &cache_;
    for (auto& reader : readers_) {
      if (reader->db == db) cache_ptr = &reader->cache;
    }
    auto& cache = *cache_ptr;
    auto it = cache.find(sql);
    if (it != cache.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare is not cached, so the next call with the same SQL tries again. Callers get
    // nullptr, which Statement and RowStmt turn into SQLITE_ERROR on step.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      log_line(std::string("storage: cannot prepare a statement: ") + sqlite3_errmsg(db));
      return nullptr;
    }
    // The cache owns the statement from here on; users reset it, and the destructor of the storage
    // finalizes it.
    cache.emplace(sql, stmt);
    return stmt;
  }

 private:
  // Some errors make SQLite roll the whole transaction back on its own; the
  // batch's members then learn that their writes are gone.
  void drop_lost_batch() {
    // Autocommit being on while batch_ is set means that the transaction behind the batch has
    // ended without the committer.
    if (batch_ && sqlite3_get_autocommit(db_)) settle(false);
  }

  // Needs the lock and an open batch. The outcome is written to the shared object before batch_ is
  // dropped; waiting members hold their own pointer to it and can still read it after a new batch
  // has begun.
  void settle(bool ok) {
    batch_->done = true;
    batch_->ok = ok;
    batch_.reset();
    waiting_ = 0;
    // All members of the batch wait on this one condition, so waking a single one would leave the
    // others asleep.
    settled_.notify_all();
  }

  void run_committer() {
    // The lock is held except inside the waits, so no request can write to the connection while
    // COMMIT runs.
    std::unique_lock lock(mutex_);
    while (true) {
      // Sleeps until a member has finished or the storage is closing. The condition is checked
      // again after each wake, so a stray one does no harm.
      work_.wait(lock, [this]() { return stopping_ || (batch_ && waiting_ > 0); });
      // Requests already queued for the connection join this batch first
      // (for at most a millisecond), so one flush serves them all.
      const auto gather_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
      // Ends early once nobody is queued. With three requests queued, each wait gives up the lock,
      // one of them joins and finishes, and the count falls towards 0; whoever is not in by the
      // deadline gets the next batch.
      while (!stopping_ && queued_.load() > 0 && std::chrono::steady_clock::now() < gather_until) {
        work_.wait_for(lock, std::chrono::microseconds(100));
      }
      // May be empty here, either because the storage is stopping with nothing open or because a
      // joining request found the batch lost and settled it.
      if (batch_) {
        // SQLite has already rolled everything back, so the members must hear false; a COMMIT
        // would have nothing to commit.
        if (sqlite3_get_autocommit(db_)) {
          settle(false);
        } else if (exec("COMMIT")) {
          settle(true);
        } else {
          // A COMMIT that fails, for instance on a busy file, can leave the transaction open. It
          // is rolled back so that the next BEGIN can succeed.
          if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
          settle(false);
        }
      }
      // Checked after the batch is settled, so no member is left waiting for an answer when the
      // storage closes.
      if (stopping_) return;
    }
  }

  sqlite3* db_;
  std::vector<std::unique_ptr<Reader>> readers_;
  std::atomic<std::size_t> next_reader_{0};
  int version_;
  std::mutex mutex_;
  // Writers between asking for mutex_ and getting it. Atomic because it is raised before the lock
  // is held.
  std::atomic<int> queued_{0};
  // Wakes the committer; settled_ works the other way and wakes the members.
  std::condition_variable work_;
  std::condition_variable settled_;
  // Null while no batch is open. Guarded by mutex_, like waiting_ and stopping_.
  std::shared_ptr<Batch> batch_;
  int waiting_ = 0;
  bool stopping_ = false;
  std::map<const char*, sqlite3_stmt*> cache_;
  std::thread committer_;
};

// A cached statement, reset and unbound when it goes out of scope.
class Statement {
 public:
  // When preparing fails the pointer is null: binds are skipped and step() returns SQLITE_ERROR,
  // so callers need no check of their own.
  Statement(SqliteStorage& storage, sqlite3* db, const char* sql) : stmt_(storage.prepare(db, sql)) {}
  ~Statement() {
    if (stmt_) {
      // Ends an unfinished SELECT, as the next user could not bind to a statement that is still
      // running. Clearing the bindings drops the copied values.
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr && !bad_; }
  Statement& text(std::string_view v) {
    // The index moves on with each bind, so the chain must follow the order of the parameters. One
    // failed bind sets bad_, which skips the rest and keeps the statement from running with
    // missing values.
    if (ok() && sqlite3_bind_text(stmt_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK) bad_ = true;
    return *this;
  }
  // Empty text becomes NULL (unique columns that only some rows have).
  Statement& text_or_null(std::string_view v) {
    // A UNIQUE column accepts many NULLs but a single empty string, so a second guest without a
    // username_key would otherwise count as a duplicate.
    if (v.empty()) return null();
    return text(v);
  }
  Statement& integer(std::int64_t v) {
    if (ok() && sqlite3_bind_int64(stmt_, ++index_, v) != SQLITE_OK) bad_ = true;
    return *this;
  }
  Statement& blob(const Bytes& v) {
    // Empty bytes are stored as NULL, and column_blob() reads NULL back as empty bytes.
    if (v.empty()) return null();
    if (ok() && sqlite3_bind_blob(stmt_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK) bad_ = true;
    return *this;
  }
  Statement& null() {
    if (ok() && sqlite3_bind_null(stmt_, ++index_) != SQLITE_OK) bad_ = true;
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE, or an error code.
  int step() { return ok() ? sqlite3_step(stmt_) : SQLITE_ERROR; }

  // NULL reads as an empty string, the counterpart of text_or_null(). The explicit length keeps
  // text with embedded zero bytes whole.
  std::string column_text(int i) const {
    const unsigned char* p = sqlite3_column_text(stmt_, i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
  }
  std::int64_t column_int(int i) const { return sqlite3_column_int64(stmt_, i); }
  Bytes column_blob(int i) const {
    // The blob call goes first and the size second. SQLite returns a null pointer for an empty
    // blob, so both are tested before the copy.
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, i));
    const int n = sqlite3_column_bytes(stmt_, i);
    return p && n > 0 ? Bytes(p, p + n) : Bytes();
  }

 private:
  sqlite3_stmt* stmt_;
  int index_ = 0;
  bool bad_ = false;
};

// Twelve columns whose order is shared by the binds in insert_account() and the positions in
// read_account(). A new column needs a change in all three places and one more question mark.
constexpr const char* kAccountColumns =
    "id, kind, username, username_key, display_name, created_at_ms, password_salt, password_hash, "
    "password_iterations, guest_key_hash, last_seen_s, last_device_id";

// One request's view of the storage. A writer holds mutex_ and works inside a savepoint of the
// shared batch; a reader holds one reading connection and its own transaction. Unless commit()
// runs, the destructor takes a writer's changes back. After the first error failed_ stays set, and
// commit() then returns false.
class SqliteTransaction final : public StorageTransaction {
 public:
  SqliteTransaction(SqliteStorage& storage, bool write)
      : s_(storage), lock_(take_connection(storage, write, db_)), write_(write) {
    if (write_) {
      batch_ = s_.join_batch();
      // The name can be reused by each request, since one request's savepoint is released or
      // rolled back before the next gets the lock.
      open_ = batch_ && exec("SAVEPOINT request");
      // The batch may have been begun just for this request. Leaving it here ends it if nobody
      // else is in it, so no write lock stays behind.
      if (batch_ && !open_) s_.member_left();
    } else {
      // A plain BEGIN takes its snapshot at the first read, and later reads of this transaction
      // see that same state.
      open_ = exec("BEGIN");
    }
    // A transaction that could not start counts as failed, so the methods return their failure
    // values without touching the database.
    failed_ = !open_;
  }
  ~SqliteTransaction() override {
    // Nothing is left to do when the start failed or commit() has already run.
    if (!open_) return;
    if (write_) {
      undo();
    } else {
      // Ends the reader's snapshot, so the connection goes back without an open transaction.
      exec("COMMIT");
    }
  }

  bool failed() const override { return failed_; }

  bool commit() override {
    if (!open_) return false;
    // Cleared before anything can fail, so the destructor does not undo a second time and a
    // repeated commit() returns false.
    open_ = false;
    // COMMIT runs first even for a failed reader, because the transaction on that connection has
    // to end in either case.
    if (!write_) return exec("COMMIT") && !failed_;
    // A failed request leaves the batch alone and takes out its own writes; requests that finished
    // earlier keep theirs.
    if (failed_) {
      undo();
      return false;
    }
    // Merges the savepoint into the batch. Nothing is on disk yet; that comes with the batch's
    // COMMIT.
    if (!exec("RELEASE request")) {
      failed_ = true;
      undo();
      return false;
    }
    return wait_for_batch();
  }

  std::optional<Account> account_by_id(std::string_view id) override {
    // Static so that the text keeps one address, which is the key of the statement cache. A local
    // string would get a new address, or worse, one used before.
    static const std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ?";
    return read_account(sql.c_str(), id);
  }
  std::optional<Account> account_by_username(std::string_view username_key) override {
    static const std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE username_key = ?";
    return read_account(sql.c_str(), username_key);
  }
  std::optional<Account> guest_by_key(std::string_view guest_key_hash) override {
    static const std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE guest_key_hash = ?";
    return read_account(sql.c_str(), guest_key_hash);
  }

  // Duplicate stands for a taken id, username_key or guest_key_hash, without telling which. The
  // transaction stays usable, so the caller may try again with another value.
  WriteResult insert_account(const Account& a) override {
    if (failed_) return WriteResult::failed;
    static const std::string sql = std::string("INSERT INTO accounts (") + kAccountColumns +
                                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    Statement st(s_, db_, sql.c_str());
    st.text(a.id).text(a.kind).text_or_null(a.username).text_or_null(a.username_key).text(a.display_name)
        .integer(a.created_at_ms).blob(a.password_salt).blob(a.password_hash).integer(a.password_iterations)
        .text_or_null(a.guest_key_hash).integer(a.last_seen_s).text(a.last_device_id);
    return finish_write(st.step());
  }

  // Writes all columns except id and created_at_ms. A username_key or guest_key_hash held by
  // another account gives duplicate; an unknown id changes nothing and still gives ok.
  WriteResult update_account(const Account& a) override {
    if (failed_) return WriteResult::failed;
    Statement st(s_, db_,
                 "UPDATE accounts SET kind = ?, username = ?, username_key = ?, display_name = ?, password_salt = ?, "
                 "password_hash = ?, password_iterations = ?, guest_key_hash = ?, last_seen_s = ?, last_device_id = ? "
                 "WHERE id = ?");
    st.text(a.kind).text_or_null(a.username).text_or_null(a.username_key).text(a.display_name).blob(a.password_salt)
        .blob(a.password_hash).integer(a.password_iterations).text_or_null(a.guest_key_hash).integer(a.last_seen_s)
        .text(a.last_device_id).text(a.id);
    return finish_write(st.step());
  }

  bool set_last_seen(std::string_view account_id, std::int64_t last_seen_s) override {
    Statement st(s_, db_, "UPDATE accounts SET last_seen_s = ? WHERE id = ?");
    st.integer(last_seen_s).text(account_id);
    return write_ok(st);
  }

  // Does not look at the expiry. An expired session is returned until it is deleted, so the caller
  // must compare expires_at_ms itself.
  std::optional<Session> session(std::string_view token_hash) override {
    if (failed_) return std::nullopt;
    Statement st(s_, db_, "SELECT token_hash, account_id, created_at_ms, expires_at_ms, device_id FROM sessions WHERE token_hash = ?");
    st.text(token_hash);
    const int rc = st.step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
      fail("reading a session");
      return std::nullopt;
    }
    Session out;
    out.token_hash = st.column_text(0);
    out.account_id = st.column_text(1);
    out.created_at_ms = st.column_int(2);
    out.expires_at_ms = st.column_int(3);
    out.device_id = st.column_text(4);
    return out;
  }

  // Adds the session, then trims the account to its newest ones. With keep_per_account 3 and
  // sessions from 10, 20 and 30, adding one from 40 deletes the one from 10. Equal times are
  // settled by rowid, the later row counting as newer.
  bool insert_session(const Session& session, int keep_per_account) override {
    {
      Statement st(s_, db_, "INSERT INTO sessions (token_hash, account_id, created_at_ms, expires_at_ms, device_id) VALUES (?, ?, ?, ?, ?)");
      st.text(session.token_hash).text(session.account_id).integer(session.created_at_ms).integer(session.expires_at_ms)
          .text(session.device_id);
      if (!write_ok(st)) return false;
    }
    Statement trim(s_, db_,
                   "DELETE FROM sessions WHERE account_id = ?1 AND token_hash NOT IN "
                   "(SELECT token_hash FROM sessions WHERE account_id = ?1 ORDER BY created_at_ms DESC, rowid DESC LIMIT ?2)");
    // The numbered parameters let the account id appear twice in the SQL while it is bound once.
    trim.text(session.account_id).integer(keep_per_account);
    return write_ok(trim);
  }

  // An unknown token changes no row and still returns true.
  bool set_session_expiry(std::string_view token_hash, std::int64_t expires_at_ms) override {
    Statement st(s_, db_, "UPDATE sessions SET expires_at_ms = ? WHERE token_hash = ?");
    st.integer(expires_at_ms).text(token_hash);
    return write_ok(st);
  }

  bool delete_session(std::string_view token_hash) override {
    Statement st(s_, db_, "DELETE FROM sessions WHERE token_hash = ?");
    st.text(token_hash);
    return write_ok(st);
  }

  bool delete_other_sessions(std::string_view account_id, std::string_view keep_token_hash) override {
    Statement st(s_, db_, "DELETE FROM sessions WHERE account_id = ? AND token_hash <> ?");
    st.text(account_id).text(keep_token_hash);
    return write_ok(st);
  }

  // Returns the number deleted, or -1 on failure. The bound is inclusive: a session that expires
  // at 1000 goes when now_ms is 1000 and stays at 999.
  int delete_expired_sessions(std::int64_t now_ms) override {
    Statement st(s_, db_, "DELETE FROM sessions WHERE expires_at_ms <= ?");
    st.integer(now_ms);
    if (!write_ok(st)) return -1;
    // Read before any other statement runs on this connection, as the next change would replace
    // the count.
    return sqlite3_changes(db_);
  }

  // Deletes at most `limit` guests and returns how many, or -1. Seconds are scaled to compare with
  // milliseconds: for unused_since_ms 5000, last_seen_s 4 gives 4000 and counts as idle, 5 gives
  // 5000 and does not. A profile that is not valid JSON keeps its guest, because the ELSE branch
  // counts as something held.
  int delete_idle_guests(std::int64_t unused_since_ms, int limit) override {
    if (failed_) return -1;
    // A guest is kept while anything holds it: a session begun since, a
    // heartbeat since, gold or items in its profile or its economy rows, a
    // friend, a friend request either way, or a lobby seat.
    Statement st(s_, db_,
                 "DELETE FROM accounts WHERE id IN (SELECT a.id FROM accounts a WHERE a.kind = 'guest' "
                 "AND a.created_at_ms < ?1 AND a.last_seen_s * 1000 < ?1 "
                 "AND NOT EXISTS (SELECT 1 FROM sessions s WHERE s.account_id = a.id AND s.created_at_ms >= ?1) "
                 "AND NOT EXISTS (SELECT 1 FROM profiles p WHERE p.account_id = a.id AND ("
                 "  CASE WHEN json_valid(p.body) THEN "
                 "    COALESCE(json_extract(p.body, '$.gold'), 0) <> 0 "
                 "    OR COALESCE(json_array_length(p.body, '$.inventory'), 0) > 0 "
                 "    OR COALESCE(json_extract(p.body, '$.gold_earned_total'), 0) <> 0 "
                 "  ELSE 1 END)) "
                 "AND NOT EXISTS (SELECT 1 FROM econ_profiles e WHERE e.account_id = a.id "
                 "  AND (e.gold <> 0 OR e.gold_earned_total <> 0)) "
                 "AND NOT EXISTS (SELECT 1 FROM econ_items i WHERE i.owner_id = a.id) "
                 "AND NOT EXISTS (SELECT 1 FROM friendships f WHERE f.account_id = a.id OR f.friend_id = a.id) "
                 "AND NOT EXISTS (SELECT 1 FROM friend_requests r WHERE r.from_account = a.id OR r.to_account = a.id) "
                 "AND NOT EXISTS (SELECT 1 FROM lobby_members m WHERE m.account_id = a.id) "
                 "AND NOT EXISTS (SELECT 1 FROM lobbies l WHERE l.host_account_id = a.id) "
                 "LIMIT ?2)");
    st.integer(unused_since_ms).integer(limit);
    if (!write_ok(st)) return -1;
    // Counts the accounts themselves; rows that go with them through the foreign key cascade are
    // not included.
    return sqlite3_changes(db_);
  }

  // Gives nullopt for a missing profile, a failed read and a body that cannot be parsed. Just the
  // failed read marks the transaction as failed.
  std::optional<Record> profile(std::string_view account_id) override {
    if (failed_) return std::nullopt;
    Statement st(s_, db_, "SELECT body FROM profiles WHERE account_id = ?");
    st.text(account_id);
    const int rc = st.step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
      fail("reading a profile");
      return std::nullopt;
    }
    auto body = vg::parse_object(st.column_text(0));
    // Logged and treated like no profile, so the rest of the request can go on.
    if (!body) {
      log_line("storage: a stored profile is not a JSON object");
      return std::nullopt;
    }
    return body;
  }

  bool put_profile(std::string_view account_id, const Record& profile, std::int64_t now_ms) override {
    // Inserts, or overwrites the body and time of the row already there, so an account has one
    // profile. The previous body is replaced whole, not merged.
    Statement st(s_, db_,
                 "INSERT INTO profiles (account_id, body, updated_at_ms) VALUES (?, ?, ?) "
                 "ON CONFLICT(account_id) DO UPDATE SET body = excluded.body, updated_at_ms = excluded.updated_at_ms");
    st.text(account_id).text(vg::dump_record(profile)).integer(now_ms);
    return write_ok(st);
  }

  // ---- friends ----
  std::vector<FriendRow> friends_of(std::string_view account_id, int limit) override {
    std::vector<FriendRow> out;
    if (failed_) return out;
    // Reads the rows stored under this account, oldest friendship first, with rowid settling equal
    // times. The names come from the friend's account, and a NULL username becomes empty.
    Statement st(s_, db_,
                 "SELECT a.id, a.username, a.display_name, a.last_seen_s FROM friendships f "
                 "JOIN accounts a ON a.id = f.friend_id WHERE f.account_id = ? "
                 "ORDER BY f.created_at_ms, f.rowid LIMIT ?");
    st.text(account_id).integer(limit);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
      out.push_back(FriendRow{st.column_text(0), st.column_text(1), st.column_text(2), st.column_int(3)});
    // The loop ends on SQLITE_DONE or an error. After an error the list holds what was read so
    // far, and the failed flag shows that it may be short.
    if (rc != SQLITE_DONE) fail("reading friends");
    return out;
  }

  // The joined names are those of the sender, the other side as seen by this account.
  std::vector<FriendRequestRow> incoming_friend_requests(std::string_view account_id, int limit) override {
    return read_requests(
        "SELECT r.id, r.from_account, r.to_account, r.created_at_ms, a.username, a.display_name "
        "FROM friend_requests r JOIN accounts a ON a.id = r.from_account WHERE r.to_account = ? "
        "ORDER BY r.created_at_ms, r.rowid LIMIT ?",
        account_id, limit);
  }

  // Here the join goes to the recipient, again the other side of the request.
  std::vector<FriendRequestRow> outgoing_friend_requests(std::string_view account_id, int limit) override {
    return read_requests(
        "SELECT r.id, r.from_account, r.to_account, r.created_at_ms, a.username, a.display_name "
        "FROM friend_requests r JOIN accounts a ON a.id = r.to_account WHERE r.from_account = ? "
        "ORDER BY r.created_at_ms, r.rowid LIMIT ?",
        account_id, limit);
  }

  // Reuses the list reader with a limit of 1. The two empty literals fill the name columns that
  // read_requests() expects, so the names are not looked up here.
  std::optional<FriendRequestRow> friend_request(std::string_view id) override {
    auto rows = read_requests(
        "SELECT r.id, r.from_account, r.to_account, r.created_at_ms, '', '' FROM friend_requests r "
        "WHERE r.id = ? LIMIT ?",
        id, 1);
    if (rows.empty()) return std::nullopt;
    return rows.front();
  }

  // Looks in one direction. A request from A to B is not found when asking from B to A, so a
  // caller who cares about both must ask twice.
  std::optional<FriendRequestRow> friend_request_between(std::string_view from, std::string_view to) override {
    if (failed_) return std::nullopt;
    Statement st(s_, db_,
                 "SELECT id, from_account, to_account, created_at_ms FROM friend_requests "
                 "WHERE from_account = ? AND to_account = ?");
    st.text(from).text(to);
    const int rc = st.step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
      fail("reading a friend request");
      return std::nullopt;
    }
    return FriendRequestRow{st.column_text(0), st.column_text(1), st.column_text(2), st.column_int(3), {}, {}};
  }

  // A second request in the same direction gives duplicate through UNIQUE (from_account,
  // to_account). The opposite direction is another pair and goes in.
  WriteResult insert_friend_request(const FriendRequestRow& row) override {
    if (failed_) return WriteResult::failed;
    Statement st(s_, db_, "INSERT INTO friend_requests (id, from_account, to_account, created_at_ms) VALUES (?, ?, ?, ?)");
    st.text(row.id).text(row.from_account).text(row.to_account).integer(row.created_at_ms);
    const int rc = st.step();
    if (rc == SQLITE_DONE) return WriteResult::ok;
    if (rc == SQLITE_CONSTRAINT && (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ||
                                    sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY))
      return WriteResult::duplicate;
    fail("writing a friend request");
    return WriteResult::failed;
  }

  bool delete_friend_request(std::string_view id) override {
    Statement st(s_, db_, "DELETE FROM friend_requests WHERE id = ?");
    st.text(id);
    return write_ok(st);
  }

  int count_friends(std::string_view account_id) override {
    return count("SELECT COUNT(*) FROM friendships WHERE account_id = ?", account_id);
  }

  int count_outgoing_friend_requests(std::string_view account_id) override {
    return count("SELECT COUNT(*) FROM friend_requests WHERE from_account = ?", account_id);
  }

  // One direction is enough, because insert_friendship() writes both rows and delete_friendship()
  // removes both. A failed read also gives false, with the failed flag set.
  bool are_friends(std::string_view a, std::string_view b) override {
    if (failed_) return false;
    Statement st(s_, db_, "SELECT 1 FROM friendships WHERE account_id = ? AND friend_id = ?");
    st.text(a).text(b);
    const int rc = st.step();
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail("reading a friendship");
    return false;
  }

  bool insert_friendship(std::string_view a, std::string_view b, std::int64_t now_ms) override {
    // A friendship is two rows, one for each side, so either account can list it by account_id
    // alone.
    for (const auto& [one, other] : {std::pair{a, b}, std::pair{b, a}}) {
      // A pair that is already stored is skipped and keeps its first created_at_ms. OR IGNORE does
      // not cover foreign keys, so an unknown account is still a failure.
      Statement st(s_, db_, "INSERT OR IGNORE INTO friendships (account_id, friend_id, created_at_ms) VALUES (?, ?, ?)");
      st.text(one).text(other).integer(now_ms);
      if (!write_ok(st)) return false;
    }
    return true;
  }

  bool delete_friendship(std::string_view a, std::string_view b) override {
    // Both rows go in one statement; a pair that was not friends deletes nothing and returns true.
    Statement st(s_, db_,
                 "DELETE FROM friendships WHERE (account_id = ?1 AND friend_id = ?2) OR (account_id = ?2 AND friend_id = ?1)");
    st.text(a).text(b);
    return write_ok(st);
  }

  // Created on first use and then kept for the whole transaction. It works on the same connection
  // and sets the same failed_, so an error in the economy rows also makes commit() undo the
  // request.
  EconomyRows& economy() override {
    if (!economy_)
      economy_ = make_sqlite_economy_rows(db_, [this](const char* sql) { return s_.prepare(db_, sql); }, failed_);
    return *economy_;
  }
  LiveTradeRows& live_trades() override {
    // The callback holds `this`, so the row object must not be used after the transaction has
    // ended.
    if (!live_trades_)
      live_trades_ = make_sqlite_live_trade_rows(db_, [this](const char* sql) { return s_.prepare(db_, sql); }, failed_);
    return *live_trades_;
  }

  // ---- parties ----
  PartyRows& parties() override {
    if (!parties_) parties_ = make_sqlite_party_rows(db_, [this](const char* sql) { return s_.prepare(db_, sql); }, failed_);
    return *parties_;
  }

  // ---- lobbies ----
  WriteResult insert_lobby(const Lobby& l) override {
    if (failed_) return WriteResult::failed;
    // Fifteen columns, with the binds below in the same order. A taken code gives duplicate just
    // as a taken id does, so the caller can try another code.
    Statement st(s_, db_,
                 "INSERT INTO lobbies (id, code, capacity, status, is_public, party_id, match_rules, dungeon, "
                 "host_account_id, host_device_id, host_name, created_at_ms, match_id, seed, node) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.text(l.id).text(l.code).integer(l.capacity).text(l.status).integer(l.is_public ? 1 : 0).text(l.party_id)
        .integer(l.match_rules).integer(l.dungeon).text(l.host_account_id).text(l.host_device_id).text(l.host_name)
        .integer(l.created_at_ms).text(l.match_id).integer(l.seed).text(l.node);
    return finish_write(st.step());
  }

  // Does not write code or created_at_ms, so a lobby keeps its code and its place in the public
  // list.
  bool update_lobby(const Lobby& l) override {
    Statement st(s_, db_,
                 "UPDATE lobbies SET capacity = ?, status = ?, is_public = ?, party_id = ?, match_rules = ?, dungeon = ?, "
                 "host_account_id = ?, host_device_id = ?, host_name = ?, match_id = ?, seed = ?, node = ? WHERE id = ?");
    st.integer(l.capacity).text(l.status).integer(l.is_public ? 1 : 0).text(l.party_id).integer(l.match_rules)
        .integer(l.dungeon).text(l.host_account_id).text(l.host_device_id).text(l.host_name).text(l.match_id)
        .integer(l.seed).text(l.node).text(l.id);
    return write_ok(st);
  }

  // The seats go with the lobby through ON DELETE CASCADE, which works because foreign_keys is
  // switched on when the connection is opened.
  bool delete_lobby(std::string_view lobby_id) override {
    Statement st(s_, db_, "DELETE FROM lobbies WHERE id = ?");
    st.text(lobby_id);
    return write_ok(st);
  }

  std::optional<Lobby> lobby_by_id(std::string_view lobby_id) override {
    return read_lobby("SELECT id, code, capacity, status, is_public, party_id, match_rules, dungeon, host_account_id, "
                      "host_device_id, host_name, created_at_ms, match_id, seed, node FROM lobbies WHERE id = ?",
                      lobby_id);
  }
  std::optional<Lobby> lobby_by_code(std::string_view code) override {
    return read_lobby("SELECT id, code, capacity, status, is_public, party_id, match_rules, dungeon, host_account_id, "
                      "host_device_id, host_name, created_at_ms, match_id, seed, node FROM lobbies WHERE code = ?",
                      code);
  }

  // Lists public lobbies that still have room, oldest first. With capacity 4, a lobby with 3
  // members is listed and one with 4 is not.
  std::vector<LobbyListRow> open_lobbies(int limit) override {
    std::vector<LobbyListRow> out;
    if (failed_) return out;
    Statement st(s_, db_,
                 "SELECT l.id, l.code, l.capacity, l.status, l.is_public, l.party_id, l.match_rules, l.dungeon, "
                 "l.host_account_id, l.host_device_id, l.host_name, l.created_at_ms, l.match_id, l.seed, "
                 "(SELECT COUNT(*) FROM lobby_members m WHERE m.lobby_id = l.id) AS players, l.node "
                 "FROM lobbies l WHERE l.status = 'open' AND l.is_public = 1 AND players < l.capacity "
                 "ORDER BY l.created_at_ms, l.id LIMIT ?");
    st.integer(limit);
    int rc = 0;
    while ((rc = st.step()) == SQLITE_ROW) {
      LobbyListRow row;
      // The player count takes position 14 in this query, so the node moves to 15.
      row.lobby = lobby_from(st, 15);
      row.players = static_cast<int>(st.column_int(14));
      out.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) fail("listing lobbies");
    return out;
  }

  std::vector<LobbyMember> lobby_members(std::string_view lobby_id) override {
    std::vector<LobbyMember> out;
    if (failed_) return out;
    // Sorted by seat, which UNIQUE (lobby_id, seat) makes a strict order.
    Statement st(s_, db_,
                 "SELECT lobby_id, device_id, account_id, seat, name, hero, dungeon, socket_token_hash, joined_at_ms "
                 "FROM lobby_members WHERE lobby_id = ? ORDER BY seat");
    st.text(lobby_id);
    int rc = 0;
    while ((rc = st.step()) == SQLITE_ROW) out.push_back(member_from(st));
    if (rc != SQLITE_DONE) fail("reading lobby members");
    return out;
  }

  // The primary key is the lobby and the device, so at most one row matches.
  std::optional<LobbyMember> lobby_member(std::string_view lobby_id, std::string_view device_id) override {
    if (failed_) return std::nullopt;
    Statement st(s_, db_,
                 "SELECT lobby_id, device_id, account_id, seat, name, hero, dungeon, socket_token_hash, joined_at_ms "
                 "FROM lobby_members WHERE lobby_id = ? AND device_id = ?");
    st.text(lobby_id).text(device_id);
    const int rc = st.step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
      fail("reading a lobby member");
      return std::nullopt;
    }
    return member_from(st);
  }

  // A device may hold seats in more than one lobby, hence a list. Lobbies that are already playing
  // are left out.
  std::vector<std::string> open_lobbies_of_device(std::string_view device_id) override {
    std::vector<std::string> out;
    if (failed_) return out;
    Statement st(s_, db_,
                 "SELECT m.lobby_id FROM lobby_members m JOIN lobbies l ON l.id = m.lobby_id "
                 "WHERE m.device_id = ? AND l.status = 'open'");
    st.text(device_id);
    int rc = 0;
    while ((rc = st.step()) == SQLITE_ROW) out.push_back(st.column_text(0));
    if (rc != SQLITE_DONE) fail("reading the lobbies of a device");
    return out;
  }

  // Duplicate means that the device already sits in this lobby or that the seat number is taken;
  // the result does not say which. A lobby or account that does not exist is a failure.
  WriteResult insert_lobby_member(const LobbyMember& m) override {
    if (failed_) return WriteResult::failed;
    Statement st(s_, db_,
                 "INSERT INTO lobby_members (lobby_id, device_id, account_id, seat, name, hero, dungeon, "
                 "socket_token_hash, joined_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.text(m.lobby_id).text(m.device_id).text(m.account_id).integer(m.seat).text(m.name).integer(m.hero)
        .integer(m.dungeon).text(m.socket_token_hash).integer(m.joined_at_ms);
    return finish_write(st.step());
  }

  // Frees the seat. The lobby row stays, even when this was its last member.
  bool delete_lobby_member(std::string_view lobby_id, std::string_view device_id) override {
    Statement st(s_, db_, "DELETE FROM lobby_members WHERE lobby_id = ? AND device_id = ?");
    st.text(lobby_id).text(device_id);
    return write_ok(st);
  }

 private:
  // Reads the first fourteen columns by fixed position, so the lobby queries must all list them in
  // this order. Just the place of the node differs, and the caller passes it when it is not 14.
  static Lobby lobby_from(const Statement& st, int node_column = 14) {
    Lobby l;
    l.id = st.column_text(0);
    l.code = st.column_text(1);
    l.capacity = static_cast<int>(st.column_int(2));
    l.status = st.column_text(3);
    l.is_public = st.column_int(4) != 0;
    l.party_id = st.column_text(5);
    l.match_rules = static_cast<int>(st.column_int(6));
    l.dungeon = static_cast<int>(st.column_int(7));
    l.host_account_id = st.column_text(8);
    l.host_device_id = st.column_text(9);
    l.host_name = st.column_text(10);
    l.created_at_ms = st.column_int(11);
    l.match_id = st.column_text(12);
    l.seed = st.column_int(13);
    l.node = st.column_text(node_column);
    return l;
  }
  // Used by both lobby_members() and lobby_member(), whose column lists must match these
  // positions.
  static LobbyMember member_from(const Statement& st) {
    LobbyMember m;
    m.lobby_id = st.column_text(0);
    m.device_id = st.column_text(1);
    m.account_id = st.column_text(2);
    m.seat = static_cast<int>(st.column_int(3));
    m.name = st.column_text(4);
    m.hero = static_cast<int>(st.column_int(5));
    m.dungeon = static_cast<int>(st.column_int(6));
    m.socket_token_hash = st.column_text(7);
    m.joined_at_ms = st.column_int(8);
    return m;
  }
  // `sql` must take one parameter and match at most one lobby, which holds for the id and the code
  // since both are unique.
  std::optional<Lobby> read_lobby(const char* sql, std::string_view key) {
    if (failed_) return std::nullopt;
    Statement st(s_, db_, sql);
    st.text(key);
    const int rc = st.step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
      fail("reading a lobby");
      return std::nullopt;
    }
    return lobby_from(st);
  }
  // ---- end of lobbies ----

 public:
  // ---- service nodes ----
  bool put_node_beat(std::string_view node, std::int64_t now_ms) override {
    // The first beat of a node inserts its row and later ones overwrite the time, so the table
    // holds one row per node.
    Statement st(s_, db_,
                 "INSERT INTO service_nodes (node, beat_ms) VALUES (?, ?) "
                 "ON CONFLICT(node) DO UPDATE SET beat_ms = excluded.beat_ms");
    st.text(node).integer(now_ms);
    return write_ok(st);
  }
  // Returns -1 for a node without a beat and for a failed read alike; the failed flag separates
  // the two.
  std::int64_t node_beat_ms(std::string_view node) override {
    if (failed_) return -1;
    Statement st(s_, db_, "SELECT beat_ms FROM service_nodes WHERE node = ?");
    st.text(node);
    const int rc = st.step();
    if (rc == SQLITE_ROW) return st.column_int(0);
    if (rc != SQLITE_DONE) fail("reading a node's beat");
    return -1;
  }
  // ---- end of service nodes ----

 private:
  bool exec(const char* sql) { return SqliteStorage::exec(db_, sql); }

  // Sets `db` as well as returning the lock. It runs while lock_ is being initialised, so db_ has
  // to be declared before lock_; otherwise its own initialiser would wipe the pointer afterwards.
  static std::unique_lock<std::mutex> take_connection(SqliteStorage& storage, bool write, sqlite3*& db) {
    if (!write) {
      auto [reader, lock] = storage.take_reader();
      db = reader->db;
      // The move is needed: a structured binding is not moved on return by itself, and a lock
      // cannot be copied.
      return std::move(lock);
    }
    db = storage.db();
    // Raised before waiting for the lock, so the committer can see that someone is coming and hold
    // the batch open a little longer.
    storage.queued().fetch_add(1);
    std::unique_lock lock(storage.mutex());
    // Lowered once the lock is held, when this request is no longer waiting but already part of
    // the work.
    storage.queued().fetch_sub(1);
    return lock;
  }

  // Takes this request's writes back out of the batch, and ends the batch
  // when nobody else is in it.
  void undo() {
    // If SQLite has ended the whole transaction, the savepoint went with it and there is nothing
    // to roll back to.
    if (!sqlite3_get_autocommit(db_)) {
      // ROLLBACK TO undoes the writes but keeps the savepoint on the stack, so a RELEASE has to
      // follow to remove it.
      exec("ROLLBACK TO request");
      exec("RELEASE request");
    }
    if (!lock_.owns_lock()) lock_.lock();
    s_.member_left();
  }

  // Lets go of the connection and waits until the batch is on disk (or failed).
  bool wait_for_batch() {
    if (!lock_.owns_lock()) lock_.lock();
    if (!batch_->done) s_.member_done();
    // Waiting gives up mutex_, which lets other requests join the batch and the committer run.
    // batch_ here is the transaction's own pointer, so the outcome stays readable after the
    // storage has moved on.
    s_.settled().wait(lock_, [this]() { return batch_->done; });
    const bool ok = batch_->ok;
    batch_.reset();
    // From here on the connection belongs to others; db_ must not be used by this transaction
    // again.
    lock_.unlock();
    return ok;
  }

  void fail(const char* what) {
    // The first failure is the cause worth logging; those after it would repeat it.
    if (!failed_) log_line(std::string("storage: failed ") + what + ": " + sqlite3_errmsg(db_));
    failed_ = true;
  }

  // Steps a statement that returns no rows. Matching no row counts as success, so true means that
  // the statement ran, not that something changed.
  bool write_ok(Statement& st) {
    if (failed_) return false;
    if (st.step() != SQLITE_DONE) {
      fail("writing");
      return false;
    }
    return true;
  }

  // Sorts the result of an insert or update. A taken key is reported without setting failed_,
  // because SQLite undoes just that statement and the request can go on. Other errors, such as a
  // CHECK or foreign key violation, fail the transaction.
  WriteResult finish_write(int rc) {
    if (rc == SQLITE_DONE) return WriteResult::ok;
    if (rc == SQLITE_CONSTRAINT && sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) return WriteResult::duplicate;
    if (rc == SQLITE_CONSTRAINT && sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY) return WriteResult::duplicate;
    fail("writing an account");
    return WriteResult::failed;
  }

  // `sql` must take the key and then the limit, and return six columns in the order used below.
  std::vector<FriendRequestRow> read_requests(const char* sql, std::string_view key, int limit) {
    std::vector<FriendRequestRow> out;
    if (failed_) return out;
    Statement st(s_, db_, sql);
    st.text(key).integer(limit);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
      out.push_back(FriendRequestRow{st.column_text(0), st.column_text(1), st.column_text(2), st.column_int(3),
                                     st.column_text(4), st.column_text(5)});
    if (rc != SQLITE_DONE) fail("reading friend requests");
    return out;
  }

  int count(const char* sql, std::string_view key) {
    if (failed_) return -1;
    Statement st(s_, db_, sql);
    st.text(key);
    // COUNT(*) gives a row even when nothing matches, so any other result is an error and becomes
    // -1.
    if (st.step() != SQLITE_ROW) {
      fail("counting");
      return -1;
    }
    return static_cast<int>(st.column_int(0));
  }

  // Shared by the lookups by id, username and guest key. NULL columns come back empty, so an
  // account without a password has an empty salt and hash.
  std::optional<Account> read_account(const char* sql, std::string_view key) {
    if (failed_) return std::nullopt;
    Statement st(s_, db_, sql);
    st.text(key);
    const int rc = st.step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
      fail("reading an account");
      return std::nullopt;
    }
    Account a;
    a.id = st.column_text(0);
    a.kind = st.column_text(1);
    a.username = st.column_text(2);
    a.username_key = st.column_text(3);
    a.display_name = st.column_text(4);
    a.created_at_ms = st.column_int(5);
    a.password_salt = st.column_blob(6);
    a.password_hash = st.column_blob(7);
    a.password_iterations = static_cast<int>(st.column_int(8));
    a.guest_key_hash = st.column_text(9);
    a.last_seen_s = st.column_int(10);
    a.last_device_id = st.column_text(11);
    return a;
  }

  SqliteStorage& s_;
  sqlite3* db_ = nullptr;
  // Held through all reads and writes. For a writer it is given up while waiting for the batch.
  std::unique_lock<std::mutex> lock_;
  bool write_;
  // True while a savepoint or read transaction still has to be ended by commit() or the
  // destructor.
  bool open_ = false;
  // The row objects below keep a reference to this flag, so the transaction has to stay at one
  // address.
  bool failed_ = false;
  std::shared_ptr<Batch> batch_;
  std::unique_ptr<EconomyRows> economy_;
  std::unique_ptr<PartyRows> parties_;
  std::unique_ptr<LiveTradeRows> live_trades_;
};

// Defined down here because it needs the full SqliteTransaction type. A writer may block in this
// call until the connection is free.
std::unique_ptr<StorageTransaction> SqliteStorage::begin(bool write) {
  return std::make_unique<SqliteTransaction>(*this, write);
}

// Like exec() of the storage, but returns the message to the caller instead of logging it. A
// script stops at its first error, and a transaction it had begun then stays open.
bool exec_plain(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return false;
  }
  return true;
}

// For one-off reads while opening, before any statement cache exists. `out` keeps its value when
// no row comes back.
bool read_int(sqlite3* db, const char* sql, std::int64_t& out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
  const bool ok = sqlite3_step(st) == SQLITE_ROW;
  if (ok) out = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return ok;
}

bool read_text(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
  const bool ok = sqlite3_step(st) == SQLITE_ROW;
  if (ok) {
    const unsigned char* p = sqlite3_column_text(st, 0);
    out = p ? reinterpret_cast<const char*>(p) : "";
  }
  sqlite3_finalize(st);
  return ok;
}

}  // namespace

// Relies on the list being in ascending order and not empty.
int latest_schema_version() { return migrations().back().version; }

std::vector<int> sqlite_schema_versions() {
  std::vector<int> out;
  for (const Migration& m : migrations()) out.push_back(m.version);
  return out;
}

// Opens the file, sets its modes, brings the schema up to date and then opens the readers, in that
// order, so readers find a finished schema. On failure it closes what it opened, fills `error` and
// returns nullptr.
std::unique_ptr<Storage> open_sqlite_storage(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  // The result is not checked here; if the folder is missing, the open below fails and reports it.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's own lock on the connection, so the storage's mutex has to keep two
  // threads from using it at once.
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    error = "cannot open the database " + file.string() + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // SQLite may hand back a handle even when opening fails, and it has to be closed; closing null
    // does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  // Copies the message into `error` before closing, and returns nullptr so that callers can write
  // `return fail(...)`.
  auto fail = [&](const std::string& what) {
    error = "database " + file.string() + ": " + what;
    sqlite3_close(db);
    return nullptr;
  };
  // Waits up to five seconds for another program's lock before a call gives up as busy.
  sqlite3_busy_timeout(db, 5000);
  std::string mode;
  if (!read_text(db, "PRAGMA journal_mode = WAL", mode) || mode != "wal") return fail("cannot switch to the WAL journal");
  std::string why;
  // Foreign keys are a setting of the connection, not of the file, so each connection has to
  // switch them on.
  if (!exec_plain(db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;", why)) return fail(why);

  std::int64_t version = 0;
  if (!read_int(db, "PRAGMA user_version", version)) return fail("cannot read the schema version");
  // A file at 10 with a list that ends at 9 is refused, since this code cannot know what that
  // schema holds.
  if (version > latest_schema_version()) {
    return fail("schema " + std::to_string(version) + " was written by a newer service (this one knows up to " +
                std::to_string(latest_schema_version()) + ")");
  }
  for (const Migration& m : migrations()) {
    // A file at version 7 skips steps 1 to 7 and runs 8 and 9; a new file starts at 0 and runs
    // them all.
    if (m.version <= version) continue;
    // The version number changes in the same transaction as the tables, so an interrupted step
    // leaves neither behind and is run again at the next start.
    const std::string sql = std::string("BEGIN IMMEDIATE;\n") + m.sql + "\nPRAGMA user_version = " + std::to_string(m.version) + ";\nCOMMIT;";
    if (!exec_plain(db, sql.c_str(), why)) {
      std::string ignored;
      // The script stopped before its COMMIT, so its transaction is still open. The error of this
      // call goes to a separate string to keep the real cause in `why`.
      exec_plain(db, "ROLLBACK", ignored);
      return fail("migration to schema " + std::to_string(m.version) + " failed: " + why);
    }
    version = m.version;
  }
  // Reads have connections of their own, which see committed data only.
  std::vector<sqlite3*> readers;
  auto close_readers = [&readers]() {
    for (sqlite3* r : readers) sqlite3_close(r);
  };
  for (int i = 0; i < kReaders; ++i) {
    sqlite3* reader = nullptr;
    // Without the CREATE flag, as the file exists by now. query_only, set below, is what makes
    // these connections refuse changes.
    if (sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      sqlite3_close(reader);
      close_readers();
      return fail("cannot open a reading connection");
    }
    readers.push_back(reader);
    sqlite3_busy_timeout(reader, 5000);
    if (!exec_plain(reader, "PRAGMA query_only = 1; PRAGMA foreign_keys = ON;", why)) {
      close_readers();
      return fail(why);
    }
  }
  // The storage now owns all the connections. `version` has followed the migrations, so it is the
  // version the file has reached.
  return std::make_unique<SqliteStorage>(db, std::move(readers), static_cast<int>(version));
}

}  // namespace vg::service
