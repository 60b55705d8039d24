#pragma once
// The party rows on the PostgreSQL connection of one transaction.
#include <memory>

#include "service/postgres_connection.h"
#include "service/storage.h"

namespace vg::service {

// `failed` is the transaction's flag, set on any storage error.
std::unique_ptr<PartyRows> make_postgres_party_rows(pg::Connection& c, bool& failed);

}  // namespace vg::service
