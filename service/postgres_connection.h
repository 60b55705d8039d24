#pragma once
// PostgreSQL through libpq: one connection, its parameterised queries and a
// small pool of connections per node. Every value travels as a bound
// parameter (text, or binary for bytea); no value is ever spliced into SQL.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/credentials.h"

namespace vg::service::pg {

// The outcome of one statement; rows and columns as text.
class Result {
 public:
  Result() = default;
  explicit Result(PGresult* r) : r_(r) {}
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Result& operator=(Result&& o) noexcept {
    if (this != &o) {
      if (r_) PQclear(r_);
      r_ = o.r_;
      o.r_ = nullptr;
    }
    return *this;
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() {
    if (r_) PQclear(r_);
  }

  bool ok() const {
    if (!r_) return false;
    const auto s = PQresultStatus(r_);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  // The five-character SQLSTATE of a failure, "" when none.
  std::string state() const {
    const char* s = r_ ? PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
  }
  // The primary message and SQLSTATE only: the detail lines may quote the
  // row's values (a key that was taken), which stay out of the log.
  std::string message() const;
  int rows() const { return r_ ? PQntuples(r_) : 0; }
  // Rows changed by an INSERT, UPDATE or DELETE.
  std::int64_t changed() const {
    const char* n = r_ ? PQcmdTuples(r_) : nullptr;
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
  }
  bool null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }
  std::int64_t integer(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
  double real(int row, int col) const { return std::strtod(PQgetvalue(r_, row, col), nullptr); }
  // A bytea column in libpq's hex text form.
  Bytes bytes(int row, int col) const;

 private:
  PGresult* r_ = nullptr;
};

// The parameters of one statement, in order ($1, $2, ...).
class Params {
 public:
  Params& text(std::string_view v) { return add(std::string(v), false, false); }
  // Empty text becomes NULL (unique columns that only some rows have).
  Params& text_or_null(std::string_view v) { return v.empty() ? null() : text(v); }
  Params& integer(std::int64_t v) { return add(std::to_string(v), false, false); }
  Params& real(double v);
  Params& boolean(bool v) { return add(v ? "true" : "false", false, false); }
  // NULL when empty, as the SQLite form stores it.
  Params& bytes(const Bytes& v) {
    if (v.empty()) return null();
    return add(std::string(v.begin(), v.end()), false, true);
  }
  Params& null() { return add({}, true, false); }

  int count() const { return static_cast<int>(values_.size()); }
  const char* const* values();
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }

 private:
  Params& add(std::string v, bool is_null, bool binary) {
    values_.push_back(std::move(v));
    nulls_.push_back(is_null);
    lengths_.push_back(static_cast<int>(values_.back().size()));
    formats_.push_back(binary ? 1 : 0);
    return *this;
  }
  std::vector<std::string> values_;
  std::vector<bool> nulls_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
  std::vector<const char*> pointers_;
};

class Connection {
 public:
  explicit Connection(PGconn* c) : c_(c) {}
  ~Connection() { PQfinish(c_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  PGconn* raw() { return c_; }
  bool healthy() const { return PQstatus(c_) == CONNECTION_OK; }
  // Tries once to connect again after the server went away.
  bool reset();
  Result run(const char* sql);
  Result run(const char* sql, Params& params);

 private:
  PGconn* c_;
};

// Opens one connection; nullptr with `error` (never holding the password).
std::unique_ptr<Connection> connect(const std::string& url, std::string& error);

// The URL as it may be logged: scheme, host, port and database, no user
// information and no parameters.
std::string loggable_url(const std::string& url);

// A fixed number of connections shared by a node's worker threads.
class Pool {
 public:
  Pool(std::string url, std::vector<std::unique_ptr<Connection>> connections);
  // A connection, waited for while all are in use.
  Connection* take();
  void give_back(Connection* c);
  const std::string& url() const { return url_; }

 private:
  std::string url_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> all_;
  std::vector<Connection*> free_;
};

// Hands a pooled connection back when it goes out of scope.
class Lease {
 public:
  explicit Lease(Pool& pool) : pool_(pool), c_(pool.take()) {}
  ~Lease() { pool_.give_back(c_); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Connection& operator*() { return *c_; }
  Connection* operator->() { return c_; }

 private:
  Pool& pool_;
  Connection* c_;
};

// SQLSTATE of a unique or primary-key violation.
inline bool is_unique_violation(const Result& r) { return r.state() == "23505"; }

}  // namespace vg::service::pg
