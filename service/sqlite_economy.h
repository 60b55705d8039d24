#pragma once
// The economy rows on the SQLite connection of one transaction.
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "service/economy_rows.h"

namespace vg::service {

// The schema step that creates the economy tables.
const char* economy_schema_sql();

// `prepare` returns a cached statement of the transaction's connection;
// `failed` is the transaction's flag, set on any storage error (the
// transaction then refuses to commit).
std::unique_ptr<EconomyRows> make_sqlite_economy_rows(sqlite3* db, std::function<sqlite3_stmt*(const char*)> prepare,
                                                      bool& failed);

}  // namespace vg::service
