#pragma once
// The live trade rows on the PostgreSQL connection of one transaction.
#include <memory>

#include "service/live_trade_rows.h"
#include "service/postgres_connection.h"

namespace vg::service {

// `failed` is the transaction's flag, set on any storage error.
std::unique_ptr<LiveTradeRows> make_postgres_live_trade_rows(pg::Connection& c, bool& failed);

}  // namespace vg::service
