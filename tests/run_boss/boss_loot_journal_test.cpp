// The browser journal of the post-boss gold outbox, over a page that keeps
// the record in memory: the first outbox operation writes the first record,
// the page's committed events answer repeats, a record changed behind the
// game's back wins, and a write the page has not made durable is pending.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "loot/boss_loot_journal.h"
#include "loot/profile_store.h"
#include "platform/core/clock.h"
#include "platform/web/page_journal_object.h"

namespace vg {
namespace {

// Drives ProfileStore's outbox calls through a BossLootJournal whose storage each test scripts:
// the record's text, whether it can be read, and the status. The fixture loads the store before it
// installs the journal; tests then compare what the store answers with the text left in the
// record. Every storage here replaces the record by compare-and-swap, so a change counts only if
// the text the journal read is still there. Later tests exchange the storage for one that races,
// for a page object or for none, and the last one checks snapshot validation without a store.
const std::string DEVICE = "0123456789abcdef0123456789abcdef";

class PageJournal final : public BossLootJournalStorage {
 public:
  std::string record;
  // When false, read() gives nullopt, which is a different answer from an empty record that was
  // read successfully.
  bool readable = true;
  // Kept as raw text, so a test can also hand the journal a status that does not parse.
  std::string status_text = R"({"ready":true,"pending":false,"failed":false})";
  int writes = 0, retries = 0;
  std::optional<std::string> read() override {
    if (!readable) return std::nullopt;
    return record;
  }
  // Compare-and-swap: a caller whose expected text is out of date gets false, and neither the
  // record nor the write count changes.
  bool write(const std::string& text, const std::string& expected) override {
    if (record != expected) return false;
    record = text;
    ++writes;
    return true;
  }
  std::string status() override { return status_text; }
  void retry() override { ++retries; }
};

// The journal gets a plain pointer to page, so page is declared before store: members are
// destroyed in reverse order and the store with its journal goes first.
struct Journal : ::testing::Test {
  test::TempDir folder{false};
  ScriptedClock clock;
  PageJournal page;
  std::unique_ptr<ProfileStore> store;
  void SetUp() override {
    // The fixed device id makes the outbox key predictable, so tests can look up DEVICE in the
    // record.
    store = std::make_unique<ProfileStore>(clock, folder.path(), [] { return DEVICE; });
    store->load();
    store->set_boss_loot_journal(std::make_unique<BossLootJournal>(&page));
  }
  // Only the event id and the amount vary. The time is constant, so two calls with the same
  // arguments build equal records and count as a true repeat.
  static Record intent(const std::string& event, std::int64_t amount) {
    return Record{{"profile_device_id", DEVICE}, {"match_id", "m1"}, {"event_id", event},
                  {"amount", amount},            {"collected_at", 1790000000123}};
  }
};

TEST_F(Journal, TheFirstOperationWritesTheFirstRecordAndEveryChangeReachesIt) {
  // Even a question that queues nothing creates the record, which is why it is no longer empty on
  // the next line.
  EXPECT_TRUE(store->pending_postboss_gold().empty());
  ASSERT_FALSE(page.record.empty());
  const auto first = parse_object(page.record);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["schema_version"], 1);
  ASSERT_TRUE(store->enqueue_postboss_gold(intent("e1", 5)));
  const auto after = parse_object(page.record);
  ASSERT_TRUE(after);
  // The outbox maps a device id to an array of intents.
  EXPECT_EQ((*after)["outbox"][DEVICE].size(), 1u);
  EXPECT_FALSE(store->boss_loot_journal_pending());
}

TEST_F(Journal, CommittedEventsAnswerRepeatsWithoutQueueing) {
  page.record = dump_record(Record{{"schema_version", 1},
                                   {"outbox", Record::object()},
                                   {"finished", Record::object()},
                                   {"committed_events", Record::array({intent("e1", 5)})}});
  // True here means the event is already settled, not that it was queued; the empty outbox below
  // shows the difference.
  EXPECT_TRUE(store->enqueue_postboss_gold(intent("e1", 5)));
  // Same event id but 6 instead of the committed 5: this is a conflict, not a repeat, so it is
  // refused.
  EXPECT_FALSE(store->enqueue_postboss_gold(intent("e1", 6)));
  EXPECT_TRUE(store->pending_postboss_gold().empty());
}

TEST_F(Journal, ARecordChangedBehindTheGamesBackWinsAndTheChangeIsRefused) {
  ASSERT_TRUE(store->enqueue_postboss_gold(intent("e1", 5)));
  // The page took another tab's write meanwhile.
  Record other{{"schema_version", 1},
               {"outbox", {{DEVICE, Record::array({intent("tab", 9)})}}},
               {"finished", Record::object()}};
  const std::string stored = dump_record(other);
  // The journal rereads on every call: a CAS against the stale record must fail.
  class Racing final : public BossLootJournalStorage {
   public:
    PageJournal& inner;
    std::string swap_in;
    explicit Racing(PageJournal& p, std::string s) : inner(p), swap_in(std::move(s)) {}
    std::optional<std::string> read() override { return inner.read(); }
    // The swap happens once, between the journal's read and its compare. The expected text then no
    // longer matches, the inner write refuses, and later writes pass through unchanged.
    bool write(const std::string& text, const std::string& expected) override {
      if (!swap_in.empty()) {
        inner.record = swap_in;  // another writer got there first
        swap_in.clear();
      }
      return inner.write(text, expected);
    }
    std::string status() override { return inner.status(); }
    void retry() override { inner.retry(); }
  };
  Racing racing(page, stored);
  store->set_boss_loot_journal(std::make_unique<BossLootJournal>(&racing));
  EXPECT_FALSE(store->enqueue_postboss_gold(intent("e2", 3)));
  const Record pending = store->pending_postboss_gold();
  // The other tab's record replaces the whole outbox: neither the e1 queued earlier nor the
  // refused e2 is merged into it.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]["event_id"], "tab");  // the record as it now stands
}

TEST_F(Journal, UnreadableRecordsRefuseAndUnreadableStatusCountsAsPending) {
  page.readable = false;
  // A record that cannot be read is not treated as an empty one, so nothing is queued over it.
  EXPECT_FALSE(store->enqueue_postboss_gold(intent("e1", 5)));
  EXPECT_TRUE(store->pending_postboss_gold().empty());
  page.readable = true;
  // Both maps are present and empty, so the version number 2 is what makes this record
  // unacceptable.
  page.record = "{\"schema_version\":2,\"outbox\":{},\"finished\":{}}";
  EXPECT_FALSE(store->mark_boss_loot_finished("m1"));
  page.record.clear();
  page.status_text = "not json";
  EXPECT_TRUE(store->boss_loot_journal_pending());
  page.status_text = R"({"ready":true,"pending":false,"failed":true})";
  // The result is ignored; the call is made only to open the journal while the status says failed.
  store->pending_postboss_gold();
  EXPECT_GE(page.retries, 1);  // a failed write is retried when the journal is opened
}

// The web build's journal over the page's own object, and over a page that offers none.
class PageObject final : public PageJournalObject {
 public:
  // Holds the test's own string by reference, so the test sees each write and can replace the text
  // between calls.
  explicit PageObject(std::string& record) : record_(record) {}
  std::optional<std::string> read() override { return record_; }
  bool write(const std::string& text, const std::string& expected) override {
    if (record_ != expected) return false;
    record_ = text;
    return true;
  }
  std::string status() override { return R"({"ready":true,"pending":false,"failed":false})"; }
  void retry() override {}

 private:
  std::string& record_;
};

TEST_F(Journal, OnThePageTheOutboxLivesInThePagesObject) {
  std::string record;
  store->set_boss_loot_journal(BossLootJournal::on_page(std::make_unique<PageObject>(record)));
  ASSERT_TRUE(store->enqueue_postboss_gold(intent("e1", 5)));
  const auto written = parse_object(record);
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)["outbox"][DEVICE][0]["event_id"], "e1");
  // A page reopened later with the record it kept: the game adopts it.
  auto again = std::make_unique<ProfileStore>(clock, folder.path(), [] { return DEVICE; });
  again->load();
  // The event e2 was never queued through a store, so a count of two shows that the outbox came
  // from this text and not from the profile folder.
  record = dump_record(Record{{"schema_version", 1},
                              {"outbox", {{DEVICE, Record::array({intent("e1", 5), intent("e2", 7)})}}},
                              {"finished", Record::object()}});
  again->set_boss_loot_journal(BossLootJournal::on_page(std::make_unique<PageObject>(record)));
  EXPECT_EQ(again->pending_postboss_gold().size(), 2u);
}

TEST_F(Journal, APageWithoutTheObjectQueuesNothing) {
  store->set_boss_loot_journal(BossLootJournal::on_page(nullptr));
  // With no page object the call reports failure, so the caller can tell that the gold was not
  // queued.
  EXPECT_FALSE(store->enqueue_postboss_gold(intent("e1", 5)));
  EXPECT_FALSE(store->mark_boss_loot_finished("m1"));
  EXPECT_TRUE(store->pending_boss_loot_batches().empty());
}

TEST(JournalRecord, ValidationTable) {
  // The sound intent that the cases start from; each bad intent differs from it in one field.
  const Record ok_intent{{"profile_device_id", "a"}, {"match_id", "m"}, {"event_id", "e"}, {"amount", 1},
                         {"collected_at", 2}};
  struct Case {
    const char* what;
    Record snapshot;
    bool valid;
  };
  // Always files the intent under owner "a", so changing profile_device_id to "b" breaks the match
  // between owner and key.
  auto with_intent = [&](const char* key, Record value) {
    Record i = ok_intent;
    i[key] = std::move(value);
    return Record{{"outbox", {{"a", Record::array({i})}}}, {"finished", Record::object()}};
  };
  // The finished map goes from owner to match to true. A false there is invalid; it does not mean
  // "not finished yet".
  const Case cases[] = {
      {"sound", Record{{"outbox", {{"a", Record::array({ok_intent})}}}, {"finished", {{"a", {{"m", true}}}}}}, true},
      {"owner not its key", with_intent("profile_device_id", "b"), false},
      {"amount zero", with_intent("amount", 0), false},
      {"amount with a fraction", with_intent("amount", 1.5), false},
      {"empty event id", with_intent("event_id", ""), false},
      {"finished not true", Record{{"outbox", Record::object()}, {"finished", {{"a", {{"m", false}}}}}}, false},
      {"outbox not a map", Record{{"outbox", Record::array()}, {"finished", Record::object()}}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The sound case carries no schema_version and still passes, so this check does not require
    // one.
    EXPECT_EQ(BossLootJournal::_valid_snapshot(k.snapshot), k.valid);
  }
}

}  // namespace
}  // namespace vg
