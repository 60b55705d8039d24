#pragma once
// The economy rows on the PostgreSQL connection of one transaction.
#include <memory>

#include "service/economy_rows.h"
#include "service/postgres_connection.h"

namespace vg::service {

// `failed` is the transaction's flag, set on any storage error (the
// transaction then refuses to commit).
std::unique_ptr<EconomyRows> make_postgres_economy_rows(pg::Connection& c, bool& failed);

}  // namespace vg::service
