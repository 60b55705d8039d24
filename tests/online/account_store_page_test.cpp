/*
 * Runs the account store against a scripted browser page instead of a vault, so the test decides
 * when a write lands and whether another window got there first. The store queues a write with the
 * revision it expects, the test calls settle(), and poll_persistence() then lets the store read
 * the outcome and install the page's record. Nothing queued counts as stored before that poll. The
 * page's state lives in the fixture, outside the store, so a second open() behaves like a reload.
 */
#include <gtest/gtest.h>

#include <deque>

#include "common/temp_dir.h"
#include "online/vorn_account_store.h"
#include "platform/storage/file_system.h"

using namespace vg;
using vg::test::TempDir;

namespace {

// The page's session object as the page runs it: one record with a revision,
// writes queued in order and settled when the test says so.
class ScriptedPage final : public PageSessionObject {
 public:
  // Kept apart from the page object, which the store owns and destroys; the fixture holds this
  // part, so text and revision outlast any one store.
  struct Shared {
    std::string text;
    std::int64_t revision = 0;
    // The last number handed out to a write, whereas "operation" below is the number of the last
    // write that was settled. They differ while writes wait in the queue.
    std::int64_t ticket = 0;
    std::int64_t operation = 0;
    std::string outcome;
    bool unreadable_status = false;
    int retries = 0;
    struct Job {
      std::string text;
      std::int64_t expected;
      std::int64_t ticket;
    };
    std::deque<Job> queue;
    // Runs every queued write: -1 writes over anything, else the revision must match.
    void settle() {
      while (!queue.empty()) {
        const Job job = queue.front();
        queue.pop_front();
        operation = job.ticket;
        // A refused write leaves text and revision alone, and the loop goes on with the next one.
        // With revision 3 and two writes both expecting 3, the first commits and makes it 4, and
        // the second ends as a conflict.
        if (job.expected != -1 && job.expected != revision) {
          outcome = "conflict";
          continue;
        }
        text = job.text;
        ++revision;
        outcome = "committed";
      }
    }
    // Another window of the same browser writes.
    void other_window_writes(const std::string& record) {
      text = record;
      ++revision;
    }
  };
  explicit ScriptedPage(Shared& shared) : s_(shared) {}
  std::optional<std::string> read() override { return s_.text; }
  std::int64_t write(const std::string& text, std::int64_t expected) override {
    // Nothing is stored here; the caller gets a ticket, starting at 1, and learns the result later
    // from status().
    s_.queue.push_back({text, expected, ++s_.ticket});
    return s_.ticket;
  }
  std::string status() override {
    if (s_.unreadable_status) return "not json";
    return dump_record(Record{{"ready", s_.queue.empty()},
                              {"pending", !s_.queue.empty()},
                              {"failed", false},
                              {"revision", s_.revision},
                              {"operation", s_.operation},
                              {"outcome", s_.outcome}});
  }
  void retry() override { ++s_.retries; }

 private:
  Shared& s_;
};

std::string record(const std::string& token, const std::string& account_id, const std::string& key) {
  // Without an account id the account is an empty map, not a map with a blank id. An expiry of 0
  // means that the session doesn't run out.
  return dump_record(Record{{"schema_version", 3},
                            {"session", {{"token", token}, {"expires_at", 0}}},
                            {"account", account_id.empty() ? Record::object() : Record{{"account_id", account_id}}},
                            {"guest_key", key}});
}

// The store and its page refer back into this object and the handlers capture it, so a fixture
// must be declared before its stores and outlive them.
struct Fixture {
  TempDir dir{false};
  ScriptedClock clock{1767225600000LL};
  ScriptedPage::Shared page;
  int changes = 0;
  std::vector<bool> external;
  std::vector<Connection> connections;

  std::string path() const { return dir.file(VornAccountStore::FILE_NAME).string(); }
  std::unique_ptr<VornAccountStore> open() {
    auto store = std::make_unique<VornAccountStore>(clock, path(), std::make_unique<ScriptedPage>(page));
    // The handlers are connected after the constructor has run, so "changes" and "external" count
    // only what is announced later, during calls and polls.
    connections.push_back(store->session_changed.connect([this](bool, Record) { ++changes; }));
    connections.push_back(
        store->external_session_changed.connect([this](bool account_changed) { external.push_back(account_changed); }));
    return store;
  }
};

Record answer(const std::string& token, const std::string& account_id) {
  return Record{{"session", {{"token", token}, {"expires_at", 0}}},
                {"account", {{"account_id", account_id}, {"kind", "guest"}}}};
}

}  // namespace

TEST(AccountStorePage, EmptyPageIsSeededFromTheFileOrSignedOut) {
  const std::string key(64, 'a');
  struct Case {
    const char* what;
    std::string file;  // "" = none
    std::string token;
    bool keeps_key;
  };
  const Case cases[] = {
      {"schema 2 file with token and key",
       R"({"schema_version":2,"session":{"token":"tok-1","expires_at":1800000000},"account":{"account_id":"a1"},"guest_key":")" +
           key + R"("})",
       "tok-1", true},
      {"no file", "", "", false},
      {"damaged file", "{not json", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    if (!c.file.empty()) { ASSERT_TRUE(FileSystem::write_synced(f.path(), c.file, 0600)); }
    auto store = f.open();
    EXPECT_TRUE(store->uses_async_storage());
    // Opening over an empty page queues the seed but installs nothing: until the page commits it
    // there is neither an identity nor a guest key, even when the file holds both.
    EXPECT_TRUE(store->persistence_pending());
    EXPECT_FALSE(store->has_online_identity());
    EXPECT_EQ(store->guest_key(), "");
    f.page.settle();
    store->poll_persistence();
    EXPECT_FALSE(store->persistence_pending());
    EXPECT_EQ(store->operation_result(store->operation_id()), "committed");
    EXPECT_EQ(store->authorization_token(), c.token);
    // A key is present in all three cases: taken from the file where there is one, otherwise newly
    // made.
    EXPECT_EQ(store->guest_key().size(), 64u);
    if (c.keeps_key) { EXPECT_EQ(store->guest_key(), key); }
    // The file gives the expiry in seconds, 1800000000, and the store holds it in milliseconds.
    if (!c.token.empty()) { EXPECT_EQ(store->expires_at(), 1800000000000LL); }
    // The page began at revision 0, so 1 means that seeding took exactly one write.
    EXPECT_EQ(store->storage_revision(), 1);
    EXPECT_EQ(f.changes, 1);
    EXPECT_TRUE(f.external.empty());  // the first install is never another window's change
    // The page is the session's home: the file is never written.
    if (c.file.empty()) { EXPECT_FALSE(FileSystem::exists(f.path())); }
  }
}

TEST(AccountStorePage, AnswersCommitThroughThePageAndSurviveAReopen) {
  Fixture f;
  f.page.text = record("", "", std::string(64, 'b'));
  f.page.revision = 3;
  auto store = f.open();
  // The page already holds a valid record, so it is adopted on opening and no seed is queued.
  EXPECT_FALSE(store->persistence_pending());
  EXPECT_EQ(store->storage_revision(), 3);
  // An answer becomes a commit: refused at once, taken when the page commits it.
  EXPECT_FALSE(store->store_auth_response(answer("tok-2", "g1")));
  const std::int64_t op = store->operation_id();
  EXPECT_EQ(store->operation_result(op), "pending");
  EXPECT_FALSE(store->has_online_identity());
  EXPECT_FALSE(store->store_auth_response(answer("tok-3", "g1")));  // one commit at a time
  // The unchanged operation id shows that the second answer was dropped, not queued behind the
  // first; tok-3 never reaches the page.
  EXPECT_EQ(store->operation_id(), op);
  f.page.settle();
  store->poll_persistence();
  EXPECT_EQ(store->operation_result(op), "committed");
  EXPECT_EQ(store->authorization_token(), "tok-2");
  EXPECT_TRUE(store->is_guest_identity());
  EXPECT_TRUE(f.external.empty());
  store.reset();
  auto again = f.open();
  EXPECT_EQ(again->authorization_token(), "tok-2");
  EXPECT_EQ(again->guest_key(), std::string(64, 'b'));
  // A sign-out commits over whatever is stored and keeps the key.
  again->clear_session();
  // A sign-out takes effect at once, without waiting for the page, in contrast to a sign-in.
  EXPECT_FALSE(again->has_online_identity());
  f.page.settle();
  again->poll_persistence();
  EXPECT_EQ(again->operation_result(again->operation_id()), "committed");
  EXPECT_EQ(parse_object(f.page.text).value_or(Record())["session"]["token"], "");
  EXPECT_FALSE(FileSystem::exists(f.path()));
}

TEST(AccountStorePage, AnotherWindowsWritesWinAndAreAnnounced) {
  Fixture f;
  f.page.text = record("tok-1", "a1", "");
  f.page.revision = 1;
  auto store = f.open();
  ASSERT_EQ(store->authorization_token(), "tok-1");
  const std::int64_t generation = store->session_generation();
  // A refresh races another window's sign-in as someone else: the page's record wins.
  EXPECT_FALSE(store->refresh_from_session_response(Record{{"session", {{"expires_at", 9}}}}));
  const std::int64_t op = store->operation_id();
  f.page.other_window_writes(record("tok-9", "a9", ""));
  f.page.settle();
  store->poll_persistence();
  EXPECT_EQ(store->operation_result(op), "conflict");
  EXPECT_EQ(store->authorization_token(), "tok-9");
  // Losing the session to another window's record also raises the generation, so work begun under
  // the old one can be told apart.
  EXPECT_GT(store->session_generation(), generation);
  // The flag tells whether the account itself changed: a1 to a9 gives true, while the later change
  // from tok-9 to tok-10 within a9 gives false.
  EXPECT_EQ(f.external, std::vector<bool>{true});
  // A later outside change with the same account but a new token.
  f.page.other_window_writes(record("tok-10", "a9", ""));
  store->poll_persistence();
  EXPECT_EQ(store->authorization_token(), "tok-10");
  EXPECT_EQ(f.external, (std::vector<bool>{true, false}));
  // An invalid record is never installed; an unreadable status asks the page to retry.
  f.page.other_window_writes(R"({"schema_version":3,"session":{"token":" x ","expires_at":0},"account":{},"guest_key":""})");
  store->poll_persistence();
  // The blanks around " x " make the stored token invalid. The record is refused as a whole and
  // the session held before stays in use.
  EXPECT_EQ(store->authorization_token(), "tok-10");
  f.page.unreadable_status = true;
  store->poll_persistence();
  // When the status can't be read, the store reports itself as both pending and failed, so a
  // caller doesn't take the last write for settled.
  EXPECT_TRUE(store->persistence_pending());
  EXPECT_TRUE(bool_or(store->persistence_status(), "failed", false));
  EXPECT_GE(f.page.retries, 1);
}
