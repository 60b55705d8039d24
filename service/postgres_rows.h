#pragma once
// What every group of PostgreSQL rows does with its transaction's connection:
// run a statement with bound parameters, and on any error log what was being
// done, spoil the transaction and send nothing more.
#include <string>

#include "service/postgres_connection.h"
#include "service/service_log.h"
#include "service/storage.h"

namespace vg::service::pg {

class Statements {
 public:
  Statements(Connection& c, bool& failed) : c_(c), failed_(failed) {}

  bool failed() const { return failed_; }

  // An empty result once the transaction has failed.
  Result query(const char* sql, Params& p, const char* what) {
    if (failed_) return Result();
    Result r = c_.run(sql, p);
    if (!r.ok()) {
      log_line(std::string("storage: failed ") + what + ": " + r.message());
      failed_ = true;
      return Result();
    }
    return r;
  }
  bool write(const char* sql, Params& p, const char* what) {
    if (failed_) return false;
    query(sql, p, what);
    return !failed_;
  }
  // INSERT ... ON CONFLICT DO NOTHING: no row written means a key was taken.
  WriteResult insert(const char* sql, Params& p, const char* what) {
    if (failed_) return WriteResult::failed;
    Result r = query(sql, p, what);
    if (failed_) return WriteResult::failed;
    return r.changed() == 1 ? WriteResult::ok : WriteResult::duplicate;
  }

 private:
  Connection& c_;
  bool& failed_;
};

}  // namespace vg::service::pg
