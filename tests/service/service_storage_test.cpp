// The service's storage: an answered write survives a kill -9 in the middle
// of other writes, the database stays whole, and a database from a newer
// service is refused rather than damaged.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/service_process.h"
#include "service/service_http.h"
#include "service/storage.h"

namespace vg::test {
namespace {

std::string key_for(int writer, int n) {
  char buf[65];
  std::snprintf(buf, sizeof buf, "%08x%056x", writer + 1, n + 1);
  return buf;
}

Record guest_body(const std::string& key) {
  Record b = Record::object();
  b["device_id"] = "dev-" + key.substr(0, 8);
  b["guest_key"] = key;
  b["name"] = "Wanderer-k";
  return b;
}

std::string sql_text(const std::filesystem::path& db, const char* sql) {
  sqlite3* handle = nullptr;
  std::string out = "<cannot open>";
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    out = "<no row>";
    if (sqlite3_prepare_v2(handle, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(handle);
  return out;
}

struct Committed {
  std::string key;
  std::string account_id;
};

TEST(ServiceStorage, AnsweredAccountsSurviveAKillInTheMiddleOfWrites) {
  // Writers on one address as fast as they can: its limits are opened up.
  ServiceOptions options;
  options.args = {"--requests-per-second", "1000000", "--guests-per-hour", "0"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();

  // One full account, answered before the storm.
  Record reg = Record::object();
  reg["device_id"] = "dev-kill";
  reg["username"] = "survivor";
  reg["password"] = "kept through a crash";
  const HttpAnswer registered = http_post(port, "/account/register", reg);
  ASSERT_EQ(registered.status, 200) << registered.body;
  const std::string account_id = string_or((*registered.json)["account"], "account_id", "");

  // Writers make guests as fast as they can; the service is killed while
  // they are still writing.
  std::mutex mutex;
  std::vector<Committed> committed;
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::vector<std::thread> writers;
  // Writers 6 and 7 share one guest key: they meet in the same batches, and
  // must all get the one guest.
  for (int w = 0; w < 8; ++w) {
    writers.emplace_back([&, w]() {
      for (int n = 0; !stop; ++n) {
        const std::string key = w >= 6 ? key_for(99, 0) : key_for(w, n);
        HttpCall call;
        call.method = "POST";
        call.target = "/guest/session";
        call.body = dump_record(guest_body(key));
        call.deadline = std::chrono::milliseconds(5000);
        const HttpAnswer a = http_call(port, call);
        if (a.status != 200) continue;
        std::lock_guard lock(mutex);
        committed.push_back({key, string_or((*a.json)["account"], "account_id", "")});
        answered.fetch_add(1);
      }
    });
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (answered.load() < 150 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  service.kill_hard();
  stop = true;
  for (auto& t : writers) t.join();

  // The files the kill left are a whole database.
  if (!service.postgres()) {
    EXPECT_EQ(sql_text(service.database(), "PRAGMA integrity_check"), "ok");
  }

  ASSERT_TRUE(service.restart()) << service.log_text();
  ASSERT_GE(committed.size(), 150u);
  std::string shared_id;
  for (const Committed& c : committed) {
    if (c.key != key_for(99, 0)) continue;
    if (shared_id.empty()) shared_id = c.account_id;
    EXPECT_EQ(c.account_id, shared_id) << "one guest key gave two guests";
  }
  for (const Committed& c : committed) {
    const HttpAnswer again = http_post(service.port(), "/guest/session", guest_body(c.key));
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(string_or((*again.json)["account"], "account_id", ""), c.account_id) << "lost guest " << c.key;
  }
  Record login = reg;
  const HttpAnswer back = http_post(service.port(), "/account/login", login);
  ASSERT_EQ(back.status, 200) << back.body;
  EXPECT_EQ(string_or((*back.json)["account"], "account_id", ""), account_id);
}

// The schema version as the backend keeps it.
std::string stored_version(const ServiceProcess& service) {
  return service.postgres() ? service.postgres_scalar("SELECT version FROM schema_version")
                            : sql_text(service.database(), "PRAGMA user_version");
}

TEST(ServiceStorage, DatabaseIsWriteAheadLoggedAndVersioned) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  EXPECT_EQ(service.stop(), 0);
  if (service.postgres()) {
    const std::string latest = std::to_string(vg::service::latest_schema_version());
    EXPECT_EQ(stored_version(service), latest);
    ASSERT_TRUE(service.restart()) << service.log_text();
    EXPECT_EQ(service.stop(), 0);
    EXPECT_EQ(stored_version(service), latest);
    return;
  }
  EXPECT_EQ(sql_text(service.database(), "PRAGMA journal_mode"), "wal");
  const std::string latest = std::to_string(vg::service::latest_schema_version());
  EXPECT_EQ(sql_text(service.database(), "PRAGMA user_version"), latest);
  // Opening it again migrates nothing and keeps it.
  ASSERT_TRUE(service.restart()) << service.log_text();
  EXPECT_EQ(service.stop(), 0);
  EXPECT_EQ(sql_text(service.database(), "PRAGMA user_version"), latest);
}

TEST(ServiceStorage, DatabaseOfANewerServiceIsRefusedAndLeftAlone) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  EXPECT_EQ(service.stop(), 0);
  if (service.postgres())
    ASSERT_TRUE(ServiceProcess::run_tool_ok(service, "UPDATE schema_version SET version = 99"));
  else
    sql_text(service.database(), "PRAGMA user_version = 99");
  EXPECT_FALSE(service.restart());
  EXPECT_NE(service.log_text().find("newer service"), std::string::npos) << service.log_text();
  EXPECT_EQ(stored_version(service), "99");
}

}  // namespace
}  // namespace vg::test
