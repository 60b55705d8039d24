#pragma once
// The live trade rows on the SQLite connection of one transaction.
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "service/live_trade_rows.h"

namespace vg::service {

// The schema step that creates the live trade table.
const char* live_trade_schema_sql();

std::unique_ptr<LiveTradeRows> make_sqlite_live_trade_rows(sqlite3* db,
                                                           std::function<sqlite3_stmt*(const char*)> prepare,
                                                           bool& failed);

}  // namespace vg::service
