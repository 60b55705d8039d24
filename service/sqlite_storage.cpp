// SQLite storage: one connection guarded by one lock, WAL journal with
// synchronous FULL (a commit is on disk before the service answers), schema
// migrations numbered by PRAGMA user_version, each in its own transaction.
#include <sqlite3.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "service/service_log.h"
#include "service/storage.h"

namespace vg::service {
namespace {

struct Migration {
  int version;
  const char* sql;
};

// Append only: a released migration is never edited.
const std::vector<Migration>& migrations() {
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
  };
  return list;
}

class Statement;

class SqliteStorage final : public Storage {
 public:
  SqliteStorage(sqlite3* db, int version) : db_(db), version_(version) {}
  ~SqliteStorage() override {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  std::unique_ptr<StorageTransaction> begin(bool write) override;
  int schema_version() const override { return version_; }

  sqlite3* db() { return db_; }
  std::mutex& mutex() { return mutex_; }
  // Under the lock only.
  sqlite3_stmt* prepare(const char* sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      log_line(std::string("storage: cannot prepare a statement: ") + sqlite3_errmsg(db_));
      return nullptr;
    }
    cache_.emplace(sql, stmt);
    return stmt;
  }

 private:
  sqlite3* db_;
  int version_;
  std::mutex mutex_;
  std::map<const char*, sqlite3_stmt*> cache_;
};

// A cached statement, reset and unbound when it goes out of scope.
class Statement {
 public:
  Statement(SqliteStorage& storage, const char* sql) : stmt_(storage.prepare(sql)) {}
  ~Statement() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr && !bad_; }
  Statement& text(std::string_view v) {
    if (ok() && sqlite3_bind_text(stmt_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK) bad_ = true;
    return *this;
  }
  // Empty text becomes NULL (unique columns that only some rows have).
  Statement& text_or_null(std::string_view v) {
    if (v.empty()) return null();
    return text(v);
  }
  Statement& integer(std::int64_t v) {
    if (ok() && sqlite3_bind_int64(stmt_, ++index_, v) != SQLITE_OK) bad_ = true;
    return *this;
  }
  Statement& blob(const Bytes& v) {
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

  std::string column_text(int i) const {
    const unsigned char* p = sqlite3_column_text(stmt_, i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
  }
  std::int64_t column_int(int i) const { return sqlite3_column_int64(stmt_, i); }
  Bytes column_blob(int i) const {
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, i));
    const int n = sqlite3_column_bytes(stmt_, i);
    return p && n > 0 ? Bytes(p, p + n) : Bytes();
  }

 private:
  sqlite3_stmt* stmt_;
  int index_ = 0;
  bool bad_ = false;
};

constexpr const char* kAccountColumns =
    "id, kind, username, username_key, display_name, created_at_ms, password_salt, password_hash, "
    "password_iterations, guest_key_hash, last_seen_s, last_device_id";

class SqliteTransaction final : public StorageTransaction {
 public:
  SqliteTransaction(SqliteStorage& storage, bool write) : s_(storage), lock_(storage.mutex()) {
    if (!exec(write ? "BEGIN IMMEDIATE" : "BEGIN")) {
      failed_ = true;
      open_ = false;
    }
  }
  ~SqliteTransaction() override {
    if (open_) exec("ROLLBACK");
  }

  bool failed() const override { return failed_; }

  bool commit() override {
    if (!open_) return false;
    if (failed_) {
      exec("ROLLBACK");
      open_ = false;
      return false;
    }
    if (!exec("COMMIT")) {
      failed_ = true;
      if (!sqlite3_get_autocommit(s_.db())) exec("ROLLBACK");
      open_ = false;
      return false;
    }
    open_ = false;
    return true;
  }

  std::optional<Account> account_by_id(std::string_view id) override {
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

  WriteResult insert_account(const Account& a) override {
    if (failed_) return WriteResult::failed;
    static const std::string sql = std::string("INSERT INTO accounts (") + kAccountColumns +
                                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    Statement st(s_, sql.c_str());
    st.text(a.id).text(a.kind).text_or_null(a.username).text_or_null(a.username_key).text(a.display_name)
        .integer(a.created_at_ms).blob(a.password_salt).blob(a.password_hash).integer(a.password_iterations)
        .text_or_null(a.guest_key_hash).integer(a.last_seen_s).text(a.last_device_id);
    return finish_write(st.step());
  }

  WriteResult update_account(const Account& a) override {
    if (failed_) return WriteResult::failed;
    Statement st(s_,
                 "UPDATE accounts SET kind = ?, username = ?, username_key = ?, display_name = ?, password_salt = ?, "
                 "password_hash = ?, password_iterations = ?, guest_key_hash = ?, last_seen_s = ?, last_device_id = ? "
                 "WHERE id = ?");
    st.text(a.kind).text_or_null(a.username).text_or_null(a.username_key).text(a.display_name).blob(a.password_salt)
        .blob(a.password_hash).integer(a.password_iterations).text_or_null(a.guest_key_hash).integer(a.last_seen_s)
        .text(a.last_device_id).text(a.id);
    return finish_write(st.step());
  }

  bool set_last_seen(std::string_view account_id, std::int64_t last_seen_s) override {
    Statement st(s_, "UPDATE accounts SET last_seen_s = ? WHERE id = ?");
    st.integer(last_seen_s).text(account_id);
    return write_ok(st);
  }

  std::optional<Session> session(std::string_view token_hash) override {
    if (failed_) return std::nullopt;
    Statement st(s_, "SELECT token_hash, account_id, created_at_ms, expires_at_ms, device_id FROM sessions WHERE token_hash = ?");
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

  bool insert_session(const Session& session, int keep_per_account) override {
    {
      Statement st(s_, "INSERT INTO sessions (token_hash, account_id, created_at_ms, expires_at_ms, device_id) VALUES (?, ?, ?, ?, ?)");
      st.text(session.token_hash).text(session.account_id).integer(session.created_at_ms).integer(session.expires_at_ms)
          .text(session.device_id);
      if (!write_ok(st)) return false;
    }
    Statement trim(s_,
                   "DELETE FROM sessions WHERE account_id = ?1 AND token_hash NOT IN "
                   "(SELECT token_hash FROM sessions WHERE account_id = ?1 ORDER BY created_at_ms DESC, rowid DESC LIMIT ?2)");
    trim.text(session.account_id).integer(keep_per_account);
    return write_ok(trim);
  }

  bool set_session_expiry(std::string_view token_hash, std::int64_t expires_at_ms) override {
    Statement st(s_, "UPDATE sessions SET expires_at_ms = ? WHERE token_hash = ?");
    st.integer(expires_at_ms).text(token_hash);
    return write_ok(st);
  }

  bool delete_session(std::string_view token_hash) override {
    Statement st(s_, "DELETE FROM sessions WHERE token_hash = ?");
    st.text(token_hash);
    return write_ok(st);
  }

  bool delete_other_sessions(std::string_view account_id, std::string_view keep_token_hash) override {
    Statement st(s_, "DELETE FROM sessions WHERE account_id = ? AND token_hash <> ?");
    st.text(account_id).text(keep_token_hash);
    return write_ok(st);
  }

  int delete_expired_sessions(std::int64_t now_ms) override {
    Statement st(s_, "DELETE FROM sessions WHERE expires_at_ms <= ?");
    st.integer(now_ms);
    if (!write_ok(st)) return -1;
    return sqlite3_changes(s_.db());
  }

  std::optional<Record> profile(std::string_view account_id) override {
    if (failed_) return std::nullopt;
    Statement st(s_, "SELECT body FROM profiles WHERE account_id = ?");
    st.text(account_id);
    const int rc = st.step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
      fail("reading a profile");
      return std::nullopt;
    }
    auto body = vg::parse_object(st.column_text(0));
    if (!body) {
      log_line("storage: a stored profile is not a JSON object");
      return std::nullopt;
    }
    return body;
  }

  bool put_profile(std::string_view account_id, const Record& profile, std::int64_t now_ms) override {
    Statement st(s_,
                 "INSERT INTO profiles (account_id, body, updated_at_ms) VALUES (?, ?, ?) "
                 "ON CONFLICT(account_id) DO UPDATE SET body = excluded.body, updated_at_ms = excluded.updated_at_ms");
    st.text(account_id).text(vg::dump_record(profile)).integer(now_ms);
    return write_ok(st);
  }

 private:
  bool exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(s_.db(), sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      log_line(std::string("storage: ") + sql + " failed: " + (message ? message : sqlite3_errstr(rc)));
      sqlite3_free(message);
      return false;
    }
    return true;
  }

  void fail(const char* what) {
    if (!failed_) log_line(std::string("storage: failed ") + what + ": " + sqlite3_errmsg(s_.db()));
    failed_ = true;
  }

  bool write_ok(Statement& st) {
    if (failed_) return false;
    if (st.step() != SQLITE_DONE) {
      fail("writing");
      return false;
    }
    return true;
  }

  WriteResult finish_write(int rc) {
    if (rc == SQLITE_DONE) return WriteResult::ok;
    if (rc == SQLITE_CONSTRAINT && sqlite3_extended_errcode(s_.db()) == SQLITE_CONSTRAINT_UNIQUE) return WriteResult::duplicate;
    if (rc == SQLITE_CONSTRAINT && sqlite3_extended_errcode(s_.db()) == SQLITE_CONSTRAINT_PRIMARYKEY) return WriteResult::duplicate;
    fail("writing an account");
    return WriteResult::failed;
  }

  std::optional<Account> read_account(const char* sql, std::string_view key) {
    if (failed_) return std::nullopt;
    Statement st(s_, sql);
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
  std::unique_lock<std::mutex> lock_;
  bool open_ = true;
  bool failed_ = false;
};

std::unique_ptr<StorageTransaction> SqliteStorage::begin(bool write) {
  return std::make_unique<SqliteTransaction>(*this, write);
}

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

int latest_schema_version() { return migrations().back().version; }

std::unique_ptr<Storage> open_sqlite_storage(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    error = "cannot open the database " + file.string() + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return nullptr;
  }
  auto fail = [&](const std::string& what) {
    error = "database " + file.string() + ": " + what;
    sqlite3_close(db);
    return nullptr;
  };
  sqlite3_busy_timeout(db, 5000);
  std::string mode;
  if (!read_text(db, "PRAGMA journal_mode = WAL", mode) || mode != "wal") return fail("cannot switch to the WAL journal");
  std::string why;
  if (!exec_plain(db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;", why)) return fail(why);

  std::int64_t version = 0;
  if (!read_int(db, "PRAGMA user_version", version)) return fail("cannot read the schema version");
  if (version > latest_schema_version()) {
    return fail("schema " + std::to_string(version) + " was written by a newer service (this one knows up to " +
                std::to_string(latest_schema_version()) + ")");
  }
  for (const Migration& m : migrations()) {
    if (m.version <= version) continue;
    const std::string sql = std::string("BEGIN IMMEDIATE;\n") + m.sql + "\nPRAGMA user_version = " + std::to_string(m.version) + ";\nCOMMIT;";
    if (!exec_plain(db, sql.c_str(), why)) {
      std::string ignored;
      exec_plain(db, "ROLLBACK", ignored);
      return fail("migration to schema " + std::to_string(m.version) + " failed: " + why);
    }
    version = m.version;
  }
  return std::make_unique<SqliteStorage>(db, static_cast<int>(version));
}

}  // namespace vg::service
