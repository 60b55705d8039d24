/*
 * Carries one SQL call from text to result for the row classes that build on it. stmt() wraps a
 * cached statement, chained calls bind its values from left to right, and row(), done() or
 * write_result() judges the step. After a recorded failure stmt() hands out an empty statement, so
 * later calls do nothing in the database.
 */
#pragma once
// What the SQLite row classes of the service share: a cached statement with
// its bindings and columns (reset when it goes out of scope), and the steps
// that record a failure on the transaction and tell a duplicate key apart.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "service/service_log.h"
#include "service/storage.h"

namespace vg::service {

class RowStmt {
 public:
  explicit RowStmt(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~RowStmt() {
    if (stmt_) {
      // A statement stopped in the middle of its rows must be reset before it can be bound again.
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  // A copy would reset the shared statement while the other one still reads from it.
  RowStmt(const RowStmt&) = delete;
  RowStmt& operator=(const RowStmt&) = delete;
  bool ok() const { return stmt_ && !bad_; }
  RowStmt& text(std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before step().
    if (ok() && sqlite3_bind_text(stmt_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      bad_ = true;
    return *this;
  }
  RowStmt& text_or_null(std::string_view v) {
    if (v.empty()) {
      if (ok() && sqlite3_bind_null(stmt_, ++index_) != SQLITE_OK) bad_ = true;
      return *this;
    }
    return text(v);
  }
  RowStmt& integer(std::int64_t v) {
    if (ok() && sqlite3_bind_int64(stmt_, ++index_, v) != SQLITE_OK) bad_ = true;
    return *this;
  }
  RowStmt& real(double v) {
    if (ok() && sqlite3_bind_double(stmt_, ++index_, v) != SQLITE_OK) bad_ = true;
    return *this;
  }
  int step() { return ok() ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::string col_text(int i) const {
    const unsigned char* p = sqlite3_column_text(stmt_, i);
    // The byte count is taken after the text call, so it measures the UTF-8 form.
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)))
             : std::string();
  }
  std::int64_t col_int(int i) const { return sqlite3_column_int64(stmt_, i); }
  double col_real(int i) const { return sqlite3_column_double(stmt_, i); }

 private:
  sqlite3_stmt* stmt_;
  int index_ = 0;
  bool bad_ = false;
};

class SqliteRows {
 protected:
  using Stmt = RowStmt;
  SqliteRows(sqlite3* db, std::function<sqlite3_stmt*(const char*)> prepare, bool& failed)
      : db_(db), prepare_(std::move(prepare)), failed_(failed) {}

  Stmt stmt(const char* sql) { return Stmt(failed_ ? nullptr : prepare_(sql)); }

  void fail(const char* what) {
    // Logs just the first failure, as later ones follow from it.
    if (!failed_) log_line(std::string("storage: failed ") + what + ": " + sqlite3_errmsg(db_));
    failed_ = true;
  }
  // True on a row; false on none (or a failure, which is recorded).
  bool row(Stmt& st, const char* what) {
    if (failed_) return false;
    const int rc = st.step();
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail(what);
    return false;
  }
  bool done(Stmt& st, const char* what) {
    if (failed_) return false;
    if (st.step() != SQLITE_DONE) {
      fail(what);
      return false;
    }
    return true;
  }
  WriteResult write_result(int rc, const char* what) {
    if (failed_) return WriteResult::failed;
    if (rc == SQLITE_DONE) return WriteResult::ok;
    // The plain code covers every constraint; the extended one separates a taken key from a CHECK
    // or foreign key error. A duplicate leaves the failed flag alone.
    const int ext = sqlite3_extended_errcode(db_);
    if (rc == SQLITE_CONSTRAINT && (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY))
      return WriteResult::duplicate;
    fail(what);
    return WriteResult::failed;
  }

  sqlite3* db_;
  std::function<sqlite3_stmt*(const char*)> prepare_;
  // Refers to the transaction's own flag, so a failure here also stops its commit.
  bool& failed_;
};

}  // namespace vg::service
