#pragma once
// The schema in PostgreSQL's dialect. Each version means the same as the
// SQLite migration of that number (sqlite_storage.cpp): the same tables,
// columns, keys and indexes, in the other dialect. A new version is added to
// both lists; storage_schema_test checks that they name the same versions.
#include <vector>

namespace vg::service {

struct PostgresMigration {
  int version;
  const char* sql;
};

// Append only: a released migration is never edited.
const std::vector<PostgresMigration>& postgres_migrations();

}  // namespace vg::service
