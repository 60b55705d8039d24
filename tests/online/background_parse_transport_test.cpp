// Large answers are read off the frame: delivered on a later poll with the
// body already parsed, the transport busy meanwhile; small answers and
// failures as before; a cancel drops a parse under way.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/scripted_http_transport.h"
#include "online/background_parse_transport.h"

namespace {

using vg::BackgroundParseTransport;
using vg::HttpResponse;
using vg::Record;

// One scripted transport wrapped by the transport under test. The handler appends to `delivered`
// and `parsed` together, so the same index in both belongs to the same answer.
struct Fixture {
  // Not owned: `t` owns the scripted transport, so this pointer is good just as long as `t` lives.
  vg::test::ScriptedHttpTransport* inner = nullptr;
  std::unique_ptr<BackgroundParseTransport> t;
  std::vector<HttpResponse> delivered;
  // The outer optional tells whether a parsed body came with the answer; the inner one is empty
  // when that parse failed. A small answer gives an empty outer value, a broken large one a filled
  // outer with an empty inner.
  std::vector<std::optional<std::optional<Record>>> parsed;
  // Declared last, so it is destroyed first, before the vectors and the transport its handler
  // uses.
  vg::Connection link;

  Fixture() {
    auto scripted = std::make_unique<vg::test::ScriptedHttpTransport>();
    inner = scripted.get();
    t = std::make_unique<BackgroundParseTransport>(std::move(scripted));
    link = t->request_completed.connect([this](const HttpResponse& r) {
      delivered.push_back(r);
      // Taken inside the handler because the parsed body can be had only during delivery; a call
      // after it returns nothing.
      parsed.push_back(t->take_parsed_body());
    });
  }
  // Polls like frames until something is delivered (bounded).
  bool poll_until_delivered() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for growth rather than for a first entry, so the helper also works after earlier
    // deliveries.
    const std::size_t before = delivered.size();
    while (delivered.size() == before) {
      if (std::chrono::steady_clock::now() > end) return false;
      t->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

std::string large_body(int items) {
  Record list = Record::array();
  // Ids end in the index, so the last of 2000 items is item-1999 and a truncated list would show.
  for (int i = 0; i < items; ++i) list.push_back(Record{{"id", "item-" + std::to_string(i)}, {"name", "Blade"}});
  return vg::dump_record(Record{{"profile", {{"inventory", list}}}});
}

TEST(BackgroundParseTransport, ALargeAnswerArrivesParsedOnALaterPollAndTheChannelWaitsForIt) {
  Fixture f;
  ASSERT_TRUE(f.t->request("POST", "http://127.0.0.1:1/profile/sync", {}, "{}"));
  const std::string body = large_body(2000);
  // Guards the premise: a body under the threshold would be delivered on the first poll, and the
  // checks below would fail for another reason.
  ASSERT_GE(body.size(), BackgroundParseTransport::OFF_FRAME_BYTES);
  f.inner->answer(200, body);
  f.t->poll();  // the frame it arrives on hands it to the parse
  EXPECT_TRUE(f.delivered.empty());
  EXPECT_TRUE(f.t->parsing());
  EXPECT_FALSE(f.t->is_idle());
  EXPECT_FALSE(f.t->request("GET", "http://127.0.0.1:1/auction", {}, "")) << "one request at a time";
  ASSERT_TRUE(f.poll_until_delivered());
  EXPECT_EQ(f.delivered[0].status, 200);
  ASSERT_TRUE(f.parsed[0].has_value());
  ASSERT_TRUE(f.parsed[0]->has_value());
  EXPECT_EQ((**f.parsed[0])["profile"]["inventory"].size(), 2000u);
  EXPECT_EQ((**f.parsed[0])["profile"]["inventory"][1999]["id"], "item-1999");
  EXPECT_TRUE(f.t->is_idle());
  EXPECT_FALSE(f.t->take_parsed_body().has_value()) << "taken once, only while delivering";
  EXPECT_TRUE(f.t->request("GET", "http://127.0.0.1:1/auction", {}, ""));
}

TEST(BackgroundParseTransport, SmallAnswersFailuresAndBrokenBodiesAsBefore) {
  struct Case {
    const char* name;
    bool fail;
    std::string body;
    bool at_once;       // always delivered on the frame it arrived
    bool parsed_here;   // carried a body parsed off the frame
    bool parsed_ok;
  };
  // Cutting ten bytes past the threshold keeps the text large enough for the background parse but
  // leaves its JSON unclosed, so the parse has to fail.
  const std::string broken = large_body(2000).substr(0, BackgroundParseTransport::OFF_FRAME_BYTES + 10);
  const Case cases[] = {
      {"small", false, R"({"ok":true})", true, false, false},
      {"failure", true, "", true, false, false},
      {"large and broken", false, broken, false, true, false},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so index 0 is that case's own answer.
    Fixture f;
    ASSERT_TRUE(f.t->request("GET", "http://127.0.0.1:1/x", {}, ""));
    if (c.fail) {
      f.inner->fail(vg::HttpResult::CantConnect);
    } else {
      f.inner->answer(200, c.body);
    }
    f.t->poll();
    if (c.at_once) {
      EXPECT_EQ(f.delivered.size(), 1u) << c.name;
    } else if (f.delivered.empty()) {
      // The worker may already be done by the frame's poll; else a later one delivers.
      ASSERT_TRUE(f.poll_until_delivered()) << c.name;
    }
    ASSERT_EQ(f.delivered.size(), 1u) << c.name;
    EXPECT_EQ(f.parsed[0].has_value(), c.parsed_here) << c.name;
    // `parsed_ok` counts only when a parse result came along; otherwise the raw body must have
    // passed through unchanged.
    if (c.parsed_here) {
      EXPECT_EQ(f.parsed[0]->has_value(), c.parsed_ok) << c.name;
    } else if (!c.fail) {
      EXPECT_EQ(f.delivered[0].body, c.body) << c.name;
    }
  }
}

TEST(BackgroundParseTransport, ACancelDropsTheParseAndTheNextAnswerIsItsOwn) {
  Fixture f;
  ASSERT_TRUE(f.t->request("GET", "http://127.0.0.1:1/profile", {}, ""));
  // The cancelled body has 3000 items and the next one 2000, so the size checked at the end tells
  // which answer was delivered.
  f.inner->answer(200, large_body(3000));
  f.t->poll();
  f.t->cancel();
  EXPECT_TRUE(f.t->is_idle());
  ASSERT_TRUE(f.t->request("GET", "http://127.0.0.1:1/profile", {}, ""));
  f.inner->answer(200, large_body(2000));
  f.t->poll();
  ASSERT_TRUE(f.poll_until_delivered());
  // Gives a dropped parse time to finish, then polls five more times, so a late delivery would
  // raise the count above one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int i = 0; i < 5; ++i) f.t->poll();
  ASSERT_EQ(f.delivered.size(), 1u) << "the cancelled answer never comes";
  EXPECT_EQ((**f.parsed[0])["profile"]["inventory"].size(), 2000u);
}

}  // namespace
