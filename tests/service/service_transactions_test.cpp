// The service holds the database only while a request needs it: on an idle
// service another program may write to the file, whatever the requests
// before were (refused ones included), and unused guests are purged in the
// background while guests that hold something stay.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/service_process.h"
#include "service/service_http.h"
#include "service/service_load.h"

namespace vg::test {
namespace {

// Writes to the database from outside, without waiting for a lock: the
// SQLite result of the write (SQLITE_OK when it went in).
// On PostgreSQL the same through psql (0 when it went in); `postgres_sql`
// is the statement in that dialect where the two differ.
int outside_write(const ServiceProcess& service, const std::string& sql, const std::string& postgres_sql = "") {
  // The tool run only reports success or failure, so on PostgreSQL any failed write becomes
  // SQLITE_ERROR and callers can compare with SQLITE_OK on both databases. An empty `postgres_sql`
  // means that `sql` is valid in both dialects and is sent as it is.
  if (service.postgres()) {
    const bool ok = ServiceProcess::run_tool_ok(service, postgres_sql.empty() ? sql : postgres_sql);
    return ok ? SQLITE_OK : SQLITE_ERROR;
  }
  const std::filesystem::path db = service.database();
  sqlite3* handle = nullptr;
  // Opened without SQLITE_OPEN_CREATE, so a wrong path gives an error here instead of a new, empty
  // database that would accept the write.
  int rc = sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    // With no busy timeout, a lock still held by the service shows up at once as SQLITE_BUSY. A
    // waiting writer would hide a lock that is released late, which is what the first test looks
    // for.
    sqlite3_busy_timeout(handle, 0);
    // BEGIN IMMEDIATE asks for the write lock before the statements run. sqlite3_exec stops at the
    // first error, so COMMIT is not reached then, and closing the connection rolls back what was
    // done: a failed call leaves no partial change.
    rc = sqlite3_exec(handle, ("BEGIN IMMEDIATE; " + sql + "; COMMIT;").c_str(), nullptr, nullptr, nullptr);
  }
  // Also reached when the open failed, because SQLite normally hands out a handle even then and it
  // must be released. Closing a null handle does nothing.
  sqlite3_close(handle);
  return rc;
}

// Gives the first column of the first row as text, with SQL NULL as an empty string. On SQLite,
// failures come back as marker texts that cannot equal a count, so a comparison with "0" or "1"
// fails and shows the marker; a statement that does not compile also reads as "<no row>".
std::string outside_read(const ServiceProcess& service, const std::string& sql) {
  if (service.postgres()) return service.postgres_scalar(sql);
  const std::filesystem::path db = service.database();
  sqlite3* handle = nullptr;
  std::string out = "<cannot open>";
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // Unlike the outside write, a read may wait up to two seconds, since here the answer matters
    // and not whether the file is free at this instant.
    sqlite3_busy_timeout(handle, 2000);
    sqlite3_stmt* st = nullptr;
    out = "<no row>";
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied into
      // `out` first.
      const unsigned char* t = sqlite3_column_text(st, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    }
    // Must come before the close: sqlite3_close refuses with SQLITE_BUSY while a statement is
    // unfinalized and would leave the connection open.
    sqlite3_finalize(st);
  }
  sqlite3_close(handle);
  return out;
}

// Falls back to an empty object if the generated body does not parse, so the request is still sent
// and the failure shows in the status the caller checks.
Record guest(const std::string& key) {
  auto body = parse_record(guest_body_for(key));
  return body ? *body : Record::object();
}

TEST(ServiceTransactions, AnotherWriterCanWriteWhileTheServiceIsIdle) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();
  const ServiceProcess& db = service;
  // Creates the table that the later probes fill, and is itself the first probe: it fails if the
  // service still holds a lock after starting.
  ASSERT_EQ(outside_write(db, "CREATE TABLE outside (n INTEGER)"), SQLITE_OK) << "after the start-up purge";

  const HttpAnswer g = http_post(port, "/guest/session", guest(guest_key_for(1, 1)));
  ASSERT_EQ(g.status, 200);
  const std::string token = string_or((*g.json)["session"], "token", "");
  const std::string bogus(43, 'x');
  Record bad_login = Record::object();
  bad_login["device_id"] = "dev-x";
  bad_login["username"] = "nobody";
  bad_login["password"] = "not the password";

  // The request is stored as a callable, so nothing is sent while the list is built. Each one runs
  // in the loop, directly before its own outside write.
  struct Step {
    const char* what;
    std::function<int()> request;
    int status;
  };
  // Order matters for the steps that share `token`: the refresh, the heartbeat and the refused
  // promotion need a live session, so the sign-out that ends it comes last. Refused requests are
  // mixed in because they leave their handlers by other paths than successful ones.
  const std::vector<Step> steps = {
      {"a guest session", [&] { return http_post(port, "/guest/session", guest(guest_key_for(1, 2))).status; }, 200},
      {"a sign-out with a made-up token", [&] { return http_post(port, "/account/logout", Record::object(), bogus).status; }, 401},
      {"a session refresh with a made-up token", [&] { return http_get(port, "/account/session", bogus).status; }, 401},
      {"a session refresh", [&] { return http_get(port, "/account/session", token).status; }, 200},
      {"a heartbeat", [&] { return http_post(port, "/account/heartbeat", Record::object(), token).status; }, 200},
      {"a wrong sign-in", [&] { return http_post(port, "/account/login", bad_login).status; }, 401},
      {"a promotion that is refused", [&] { return http_post(port, "/account/promote", Record::object(), token).status; }, 400},
      {"a sign-out", [&] { return http_post(port, "/account/logout", Record::object(), token).status; }, 200},
  };
  int n = 0;
  for (const Step& step : steps) {
    // EXPECT keeps the loop going after a failure, so one run names each request that leaves the
    // database locked.
    EXPECT_EQ(step.request(), step.status) << step.what;
    // `n` grows even if the insert fails. After the eight steps it is 8, and the count below
    // matches only if all eight rows went in.
    EXPECT_EQ(outside_write(db, "INSERT INTO outside VALUES (" + std::to_string(++n) + ")"), SQLITE_OK)
        << "after " << step.what;
  }
  EXPECT_EQ(outside_read(db, "SELECT COUNT(*) FROM outside"), std::to_string(n));
  // And the service still writes after the outsider did.
  EXPECT_EQ(http_post(port, "/guest/session", guest(guest_key_for(1, 3))).status, 200);
}

TEST(ServiceTransactions, UnusedGuestsArePurgedInTheBackgroundAndUsedOnesKept) {
  ServiceOptions options;
  // The wait for the purge further down lasts roughly ten seconds, so the purge has to run often
  // enough to fall within it.
  options.args = {"--purge-every", "1"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();
  const ServiceProcess& db = service;

  // Each `n` selects another guest key and so another account. An answer without JSON gives an
  // empty id.
  auto make = [&](int n) {
    const HttpAnswer a = http_post(port, "/guest/session", guest(guest_key_for(2, n)));
    return a.json ? string_or((*a.json)["account"], "account_id", "") : std::string();
  };
  const std::string unused = make(1), with_gold = make(2), with_items = make(3), recent = make(4);
  // Guests held by rows of their own: economy gold and items, friends both
  // ways, a friend request either way and a lobby seat.
  const std::vector<std::string> held = {make(5), make(6), make(7), make(8), make(9), make(10), make(11)};
  // A registered account is aged like the guests but must stay. It is also the other side of the
  // friendships and friend requests below, and the host of the lobby.
  Record reg = Record::object();
  reg["device_id"] = "dev-account";
  reg["username"] = "oldtimer";
  reg["password"] = "an account is never purged";
  const HttpAnswer registered = http_post(port, "/account/register", reg);
  ASSERT_EQ(registered.status, 200);
  const std::string account = string_or((*registered.json)["account"], "account_id", "");
  // With an empty id the account count would be 0 from the start, and the wait below would take
  // that for a finished purge.
  ASSERT_FALSE(unused.empty());

  // Everything but the recent guest was last used 31 days ago.
  const std::string old_ms =
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch() - std::chrono::hours(24 * 31))
                         .count());
  // Builds a quoted SQL list such as ('a','b','c'), used for both accounts and sessions. `recent`
  // is left out on purpose: it is just as empty as `unused` and differs only in age.
  std::string old_ones = "('" + unused + "','" + with_gold + "','" + with_items + "','" + account + "'";
  for (const std::string& id : held) old_ones += ",'" + id + "'";
  old_ones += ")";
  // The ageing and the profile edits go in as one write. On SQLite they commit together, so the
  // purge cannot see `with_gold` or `with_items` old but still empty. The second text differs only
  // in how it edits the JSON body.
  ASSERT_EQ(outside_write(db, "UPDATE accounts SET created_at_ms = " + old_ms + ", last_seen_s = 0 WHERE id IN " +
                                  old_ones + "; UPDATE sessions SET created_at_ms = " + old_ms +
                                  " WHERE account_id IN " + old_ones +
                                  "; UPDATE profiles SET body = json_set(body, '$.gold', 5) WHERE account_id = '" +
                                  with_gold + "'; UPDATE profiles SET body = json_set(body, '$.inventory', "
                                  "json('[{\"id\":\"it-1\"}]')) WHERE account_id = '" + with_items + "'",
                          "UPDATE accounts SET created_at_ms = " + old_ms + ", last_seen_s = 0 WHERE id IN " + old_ones +
                              "; UPDATE sessions SET created_at_ms = " + old_ms + " WHERE account_id IN " + old_ones +
                              "; UPDATE profiles SET body = jsonb_set(body::jsonb, '{gold}', '5')::text "
                              "WHERE account_id = '" + with_gold + "'; UPDATE profiles SET body = "
                              "jsonb_set(body::jsonb, '{inventory}', '[{\"id\":\"it-1\"}]')::text "
                              "WHERE account_id = '" + with_items + "'"),
            SQLITE_OK);
  // Each held guest gets exactly one reason to stay: 0 gold, 1 an item, 2 and 3 the two sides of a
  // friendship, 4 and 5 sender and receiver of a request, 6 a lobby seat. A purge that overlooks
  // one table or one direction therefore loses one particular guest. The gold insert also copes
  // with a row that already exists.
  ASSERT_EQ(outside_write(
                db, "INSERT OR REPLACE INTO econ_profiles (account_id, gold) VALUES ('" + held[0] +
                        "', 7); INSERT INTO econ_items (item_id, owner_id, body, seq) VALUES ('held-item', '" +
                        held[1] + "', '{}', 1); INSERT INTO friendships (account_id, friend_id, created_at_ms) VALUES ('" +
                        held[2] + "', '" + account + "', 0), ('" + account + "', '" + held[3] +
                        "', 0); INSERT INTO friend_requests (id, from_account, to_account, created_at_ms) VALUES ('fr-1', '" +
                        held[4] + "', '" + account + "', 0), ('fr-2', '" + account + "', '" + held[5] +
                        "', 0); INSERT INTO lobbies (id, code, capacity, status, is_public, match_rules, dungeon, "
                        "host_account_id, host_device_id, host_name, created_at_ms) VALUES ('lobby-1', 'HELD01', 4, "
                        "'open', 1, 0, 0, '" + account + "', 'dev-account', 'oldtimer', 0); INSERT INTO lobby_members "
                        "(lobby_id, device_id, account_id, seat, name, hero, dungeon, socket_token_hash, joined_at_ms) "
                        "VALUES ('lobby-1', 'dev-seat', '" + held[6] + "', 1, 'seat', 0, 0, 'x', 0)",
                "INSERT INTO econ_profiles (account_id, gold) VALUES ('" + held[0] +
                    "', 7) ON CONFLICT (account_id) DO UPDATE SET gold = excluded.gold; INSERT INTO econ_items (item_id, owner_id, body, seq) VALUES ('held-item', '" +
                        held[1] + "', '{}', 1); INSERT INTO friendships (account_id, friend_id, created_at_ms) VALUES ('" +
                        held[2] + "', '" + account + "', 0), ('" + account + "', '" + held[3] +
                        "', 0); INSERT INTO friend_requests (id, from_account, to_account, created_at_ms) VALUES ('fr-1', '" +
                        held[4] + "', '" + account + "', 0), ('fr-2', '" + account + "', '" + held[5] +
                        "', 0); INSERT INTO lobbies (id, code, capacity, status, is_public, match_rules, dungeon, "
                        "host_account_id, host_device_id, host_name, created_at_ms) VALUES ('lobby-1', 'HELD01', 4, "
                        "'open', 1, 0, 0, '" + account + "', 'dev-account', 'oldtimer', 0); INSERT INTO lobby_members "
                        "(lobby_id, device_id, account_id, seat, name, hero, dungeon, socket_token_hash, joined_at_ms) "
                        "VALUES ('lobby-1', 'dev-seat', '" + held[6] + "', 1, 'seat', 0, 0, 'x', 0)"),
            SQLITE_OK);

  auto exists = [&](const std::string& id) {
    return outside_read(db, "SELECT COUNT(*) FROM accounts WHERE id = '" + id + "'") == "1";
  };
  bool gone = false;
  // Polls up to 100 times, 100 ms apart, and stops as soon as the guest is gone, so a quick purge
  // does not cost the full ten seconds.
  for (int i = 0; i < 100 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gone = !exists(unused);
  }
  EXPECT_TRUE(gone) << service.log_text();
  // Removing the account must take its session and profile along; leftovers would be rows without
  // an owner.
  EXPECT_EQ(outside_read(db, "SELECT COUNT(*) FROM sessions WHERE account_id = '" + unused + "'"), "0");
  EXPECT_EQ(outside_read(db, "SELECT COUNT(*) FROM profiles WHERE account_id = '" + unused + "'"), "0");
  // Checked after `unused` has disappeared, so a purge has certainly run by now and survival means
  // that it passed these accounts over.
  EXPECT_TRUE(exists(with_gold));
  EXPECT_TRUE(exists(with_items));
  EXPECT_TRUE(exists(recent));
  EXPECT_TRUE(exists(account));
  for (const std::string& id : held) EXPECT_TRUE(exists(id)) << id;
  // The count in the log is checked too: a pass that had taken a second guest along with `unused`
  // would report another number.
  EXPECT_NE(service.log_text().find("removed 1 unused guests"), std::string::npos) << service.log_text();
}

}  // namespace
}  // namespace vg::test
