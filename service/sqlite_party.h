#pragma once
// The party rows on the SQLite connection of one transaction.
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "service/storage.h"

namespace vg::service {

// The schema step that creates the party tables.
const char* party_schema_sql();

// `prepare` returns a cached statement of the transaction's connection;
// `failed` is the transaction's flag, set on any storage error.
std::unique_ptr<PartyRows> make_sqlite_party_rows(sqlite3* db, std::function<sqlite3_stmt*(const char*)> prepare,
                                                  bool& failed);

}  // namespace vg::service
