/*
 * Wraps libpq behind Result, Params and Connection, and shares open connections among threads
 * through Pool. A query goes from Params, which turns values into text or raw bytes, through
 * Connection::run() to a Result that owns the answer. Pool owns its connections in all_ and lends
 * them as plain pointers from free_, so what take() returns must come back through give_back().
 */
#include "service/postgres_connection.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace vg::service::pg {

Bytes Result::bytes(int row, int col) const {
  if (null(row, col)) return {};
  std::size_t n = 0;
  unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col)), &n);
  if (!raw) return {};
  Bytes out(raw, raw + n);
  PQfreemem(raw);
  return out;
}

std::string Result::message() const {
  if (!r_) return "no answer from the database";
  const char* primary = PQresultErrorField(r_, PG_DIAG_MESSAGE_PRIMARY);
  std::string out = primary ? primary : PQresStatus(PQresultStatus(r_));
  const std::string code = state();
  if (!code.empty()) out += " (" + code + ")";
  return out;
}

Params& Params::real(double v) {
  char buf[64];
  // Gives the shortest text that reads back as the same double, whatever the locale: 0.1 is sent
  // as "0.1".
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return add(ec == std::errc{} ? std::string(buf, end) : std::string("0"), false, false);
}

const char* const* Params::values() {
  // Rebuilt on each call, because adding a value can move the strings that the old pointers refer
  // to.
  pointers_.clear();
  for (std::size_t i = 0; i < values_.size(); ++i) pointers_.push_back(nulls_[i] ? nullptr : values_[i].data());
  return pointers_.data();
}

bool Connection::reset() {
  PQreset(c_);
  return healthy();
}

Result Connection::run(const char* sql) { return Result(PQexec(c_, sql)); }

Result Connection::run(const char* sql, Params& params) {
  // The null type list lets the server infer the parameter types; the final 0 asks for text
  // results, which Result's readers parse.
  return Result(PQexecParams(c_, sql, params.count(), nullptr, params.values(), params.lengths(), params.formats(), 0));
}

std::unique_ptr<Connection> connect(const std::string& url, std::string& error) {
  PGconn* c = PQconnectdb(url.c_str());
  if (!c) {
    error = "out of memory";
    return nullptr;
  }
  if (PQstatus(c) != CONNECTION_OK) {
    // libpq's own text names the host and the reason, never the password.
    error = PQerrorMessage(c);
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    // A failed PGconn must still be freed, and only after its message was copied, since that text
    // belongs to it.
    PQfinish(c);
    return nullptr;
  }
  return std::make_unique<Connection>(c);
}

std::string loggable_url(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return "postgresql://(settings from the environment)";
  const std::string rest = url.substr(scheme + 3);
  const std::size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
  // Cuts at the last @, so one inside a password goes too: "u:a@b@db:5432" leaves "db:5432".
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  if (const std::size_t q = path.find('?'); q != std::string::npos) path = path.substr(0, q);
  return url.substr(0, scheme + 3) + authority + path;
}

Pool::Pool(std::string url, std::vector<std::unique_ptr<Connection>> connections)
    : url_(std::move(url)), all_(std::move(connections)) {
  for (auto& c : all_) free_.push_back(c.get());
}

Connection* Pool::take() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this]() { return !free_.empty(); });
  Connection* c = free_.back();
  free_.pop_back();
  // Reconnecting can take long, so it runs unlocked and other threads can still take and give back
  // connections meanwhile.
  lock.unlock();
  // A connection the server dropped (a restart, a failover) is opened again
  // before use; when that fails the statements fail and the request says so.
  if (!c->healthy()) c->reset();
  return c;
}

void Pool::give_back(Connection* c) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(c);
  }
  freed_.notify_one();
}

}  // namespace vg::service::pg
