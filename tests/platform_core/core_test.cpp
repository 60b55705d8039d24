/*
 * Exercises the platform's small building blocks one at a time: signals, clocks, the seeded
 * generator, the string hash, secure hex text, records and log capture. The signal tests come
 * first and pin the delivery rules under stress, with listeners that disconnect, connect others or
 * destroy the signal while it is emitting. The generator and hash tests compare against fixed
 * values, so a changed algorithm fails even if it is still consistent with itself. The record
 * tests expect empty results, not exceptions, for bad text or wrong types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "platform/core/clock.h"
#include "platform/core/hash.h"
#include "platform/core/log.h"
#include "platform/core/pcg32.h"
#include "platform/core/record.h"
#include "platform/core/secure_random.h"
#include "platform/core/signal.h"

using namespace vg;

TEST(Signal, DeliversCopiesInConnectionOrder) {
  Signal<int, Record> sig;
  std::vector<int> order;
  auto a = sig.connect([&](int v, Record r) {
    order.push_back(v);
    // The second listener checks that this key is absent from its own argument, so the two must
    // not share one record.
    r["changed"] = true;  // a listener's copy
  });
  auto b = sig.connect([&](int v, Record r) {
    order.push_back(v * 10);
    EXPECT_FALSE(r.contains("changed"));
  });
  sig.emit(2, Record{{"k", 1}});
  EXPECT_EQ(order, (std::vector<int>{2, 20}));
}

TEST(Signal, DisconnectDuringEmission) {
  Signal<> sig;
  int first = 0, second = 0, third = 0;
  // Declared before the first listener because that lambda captures it by reference; it is filled
  // in below, before the first emission.
  Connection c2;
  Connection c1 = sig.connect([&] {
    ++first;
    c1.disconnect();  // itself
    c2.disconnect();  // a later listener: not called in this emission
  });
  c2 = sig.connect([&] { ++second; });
  Connection c3;
  auto adder = sig.connect([&] {
    // Connects once: by the second emission c3 is connected, so the listener count ends at two,
    // this one and the one it added.
    if (!c3.connected()) c3 = sig.connect([&] { ++third; });
  });
  sig.emit();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 0);  // connected during the emission
  sig.emit();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(third, 1);
  EXPECT_EQ(sig.listener_count(), 2u);
}

TEST(Signal, ScopedConnectionAndSignalLifetimes) {
  int calls = 0;
  auto sig = std::make_unique<Signal<>>();
  {
    // The result of connect() cuts the link when it leaves scope, so the emission after the block
    // finds no listener and calls stays 1.
    auto c = sig->connect([&] { ++calls; });
    sig->emit();
  }
  sig->emit();
  EXPECT_EQ(calls, 1);
  Connection outlives = sig->connect([&] { ++calls; });
  sig.reset();
  EXPECT_FALSE(outlives.connected());
  outlives.disconnect();  // safe after the signal is gone
}

TEST(Signal, ListenerMayDestroyTheOwner) {
  struct Owner {
    Signal<> done;
  };
  auto owner = std::make_unique<Owner>();
  int after = 0;
  // The signal dies while its own emit() is still running, so emit() must not read the signal's
  // members after this listener returns.
  owner->done.connect_forever([&] { owner.reset(); });
  owner->done.connect_forever([&] { ++after; });
  owner->done.emit();
  EXPECT_EQ(owner, nullptr);
}

// What a match start looks like: the arguments come from the emitter's own
// members, and an earlier listener changes them (and the listener list) before
// the next listener runs.
TEST(Signal, EachListenerGetsTheEmissionsArgumentsWhateverAnEarlierOneChanges) {
  struct Source {
    Record players = Record::array({Record{{"device_id", "a"}}});
    std::string host = "host-device";
    Signal<Record, std::string> started;
  } src;
  std::vector<Connection> added;
  int added_calls = 0;
  std::vector<std::string> seen;
  src.started.connect_forever([&](Record, std::string) {
    // 200 characters outgrow the old string, so a listener handed a reference to the member would
    // see the new text or freed memory.
    src.host.assign(200, 'x');
    src.players = Record::object();
    // Enough connections to make the listener list grow while it is being walked. None of them may
    // run in this emission, hence added_calls stays 0.
    for (int i = 0; i < 64; ++i) added.push_back(src.started.connect([&](Record, std::string) { ++added_calls; }));
  });
  src.started.connect_forever([&](Record players, std::string host) {
    seen.push_back(host);
    seen.push_back(players.dump());
  });
  src.started.emit(src.players, src.host);
  EXPECT_EQ(seen, (std::vector<std::string>{"host-device", R"([{"device_id":"a"}])"}));
  EXPECT_EQ(added_calls, 0);
}

// A value handed on whole: the listeners before the last get copies, the last the emission's own.
TEST(Signal, TheLastListenerTakesTheEmissionsOwnArguments) {
  struct Counted {
    int* copies;
    explicit Counted(int* c) : copies(c) {}
    // Copies are counted and moves are not, so the total shows how often the signal duplicated the
    // value on its way to the listeners.
    Counted(const Counted& o) : copies(o.copies) { ++*copies; }
    Counted(Counted&& o) noexcept : copies(o.copies) {}
    Counted& operator=(const Counted&) = default;
  };
  for (int listeners : {1, 2, 3}) {
    Signal<Counted> signal;
    int copies = 0;
    int calls = 0;
    std::vector<Connection> links;
    for (int i = 0; i < listeners; ++i) links.push_back(signal.connect([&](Counted) { ++calls; }));
    // A disconnected one at the end does not take the last place.
    links.push_back(signal.connect([&](Counted) { ++calls; }));
    links.back().disconnect();
    signal.emit(Counted(&copies));
    EXPECT_EQ(calls, listeners);
    // With three listeners the first two receive copies and the third a moved value, which gives
    // 2; a single listener costs no copy at all.
    EXPECT_EQ(copies, listeners - 1) << listeners << " listeners";
  }
}

TEST(ScriptedClock, MovesOnlyWhenTold) {
  ScriptedClock clock(1000000);
  EXPECT_EQ(clock.monotonic_ms(), 0);
  // 1500 microseconds read as 1 whole millisecond, and the wall clock moves along with the
  // monotonic one, from 1000000 to 1000001.
  clock.advance_us(1500);
  EXPECT_EQ(clock.monotonic_us(), 1500);
  EXPECT_EQ(clock.monotonic_ms(), 1);
  EXPECT_EQ(clock.unix_ms(), 1000001);
  clock.set_unix_ms(5000);
  EXPECT_EQ(clock.unix_ms(), 5000);
  EXPECT_EQ(clock.unix_seconds(), 5);
}

TEST(SystemClock, Monotonic) {
  SystemClock clock;
  auto a = clock.monotonic_us();
  auto b = clock.monotonic_us();
  EXPECT_LE(a, b);
  // A clock that reported seconds would give a number about a thousand times smaller and fail
  // here.
  EXPECT_GT(clock.unix_ms(), 1600000000000LL);
}

// Reference values of the published PCG32 demo (seed 42, stream 54): a change of
// generator would change every item id.
TEST(Pcg32, MatchesReferenceSequence) {
  Pcg32 rng(42u, 54u);
  const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (std::uint32_t e : expected) EXPECT_EQ(rng.next_u32(), e);
}

TEST(Pcg32, SameSeedSameDraws) {
  // The third seed differs by one. Single draws out of eleven values often coincide, so just one
  // difference in the hundred is demanded.
  Pcg32 a(987654321ULL), b(987654321ULL), c(987654322ULL);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    auto x = a.range_int(-5, 5);
    EXPECT_EQ(x, b.range_int(-5, 5));
    differs |= x != c.range_int(-5, 5);
  }
  EXPECT_TRUE(differs);
}

TEST(Pcg32, RangesStayInsideTheirBounds) {
  Pcg32 rng(7);
  // Covers a single value, bounds given in reverse (5, 2), a span of exactly 2^32 values and one
  // far wider than 32 bits.
  struct Case {
    std::int64_t a, b;
  } cases[] = {{0, 0}, {0, 1}, {-3, 3}, {5, 2}, {0, 0xffffffffLL}, {INT64_MIN / 4, INT64_MAX / 4}, {100, 100}};
  for (auto c : cases) {
    const auto lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    for (int i = 0; i < 2000; ++i) {
      auto v = rng.range_int(c.a, c.b);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
    }
  }
  std::set<std::int64_t> seen;
  // Both ends are included: six distinct values can appear only if 1 and 6 are drawn too.
  for (int i = 0; i < 2000; ++i) seen.insert(rng.range_int(1, 6));
  EXPECT_EQ(seen.size(), 6u);
  for (int i = 0; i < 100000; ++i) {
    float f = rng.randf();
    ASSERT_GE(f, 0.0f);
    // The upper end is excluded. Turning a large integer into a float can round up to exactly 1.0,
    // which this would catch.
    ASSERT_LT(f, 1.0f);
    double d = rng.randd();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
    float r = rng.range_float(-2.0f, 3.0f);
    ASSERT_GE(r, -2.0f);
    ASSERT_LT(r, 3.0f);
  }
}

TEST(StringHash, Fnv1a32) {
  struct Case {
    const char* text;
    // The last text has bytes above 0x7f: hashing them as signed characters would extend the sign
    // and give another value.
    std::uint32_t hash;
  } cases[] = {{"", 2166136261u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}, {"\xc3\xa9", 0x1e9de8c1u}};
  for (auto c : cases) EXPECT_EQ(string_hash(c.text), c.hash) << c.text;
}

TEST(SecureHex, LowerCaseDigitsAndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto h = secure_hex(16);
    // Sixteen is a count of bytes, and each byte becomes two digits.
    ASSERT_EQ(h.size(), 32u);
    for (char c : h) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << h;
    seen.insert(h);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(Record, ParseWithoutThrowing) {
  EXPECT_FALSE(parse_record("{bad").has_value());
  EXPECT_FALSE(parse_record("").has_value());
  EXPECT_TRUE(parse_record("[1,2]").has_value());
  // Valid JSON, yet refused, because parse_object also requires the top level to be an object.
  EXPECT_FALSE(parse_object("[1,2]").has_value());
  auto r = parse_object(R"({"b":1,"a":{"z":2,"y":3}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(dump_record(*r), R"({"a":{"y":3,"z":2},"b":1})");  // sorted, compact
}

TEST(Record, DumpReplacesInvalidUtf8) {
  Record r = {{"name", std::string("bad\xff")}};
  std::string text = dump_record(r);
  EXPECT_NE(text.find("bad"), std::string::npos);
  // A lone 0xff is not UTF-8. The writer substitutes it, so the text it produces can be read back.
  EXPECT_TRUE(parse_record(text).has_value());
}

TEST(Record, TypedReadersRejectWrongTypesAndNonFinite) {
  Record r = {{"n", 2.5},  {"i", 7},          {"f", 3.0},         {"frac", 3.5},  {"s", "text"},
              {"b", true}, {"o", {{"x", 1}}}, {"a", {1, 2}},      {"neg", -4},    {"big", 1e30},
              {"nan", std::numeric_limits<double>::quiet_NaN()}, {"inf", std::numeric_limits<double>::infinity()}};
  EXPECT_EQ(get_number(r, "n"), 2.5);
  EXPECT_EQ(get_number(r, "s"), std::nullopt);
  EXPECT_EQ(get_number(r, "nan"), std::nullopt);
  EXPECT_EQ(get_number(r, "inf"), std::nullopt);
  EXPECT_EQ(get_number(r, "missing"), std::nullopt);
  EXPECT_EQ(get_int(r, "i"), 7);
  // A float without a fraction counts as an integer, 3.5 does not, and 1e30 is refused because it
  // does not fit in 64 bits.
  EXPECT_EQ(get_int(r, "f"), 3);
  EXPECT_EQ(get_int(r, "frac"), std::nullopt);
  EXPECT_EQ(get_int(r, "big"), std::nullopt);
  // Out of range means no value; -4 is not clamped to 0.
  EXPECT_EQ(get_int(r, "neg", 0, 10), std::nullopt);
  EXPECT_EQ(get_int(r, "i", 0, 10), 7);
  EXPECT_EQ(get_string(r, "s"), "text");
  EXPECT_EQ(get_string(r, "i"), std::nullopt);
  EXPECT_EQ(get_bool(r, "b"), true);
  EXPECT_EQ(get_bool(r, "i"), std::nullopt);
  EXPECT_NE(get_object(r, "o"), nullptr);
  EXPECT_EQ(get_object(r, "a"), nullptr);
  EXPECT_NE(get_array(r, "a"), nullptr);
  EXPECT_EQ(number_or(r, "nan", -1.0), -1.0);
  EXPECT_EQ(string_or(Record::array(), "s", "x"), "x");  // not an object
  EXPECT_EQ(checked_int(std::nan(""), 0, 10), std::nullopt);
  // Unlike get_int, checked_int drops the fraction. The range is tested before that: 10.5 is
  // refused although it would truncate to 10.
  EXPECT_EQ(checked_int(9.9, 0, 10), 9);
  EXPECT_EQ(checked_int(10.5, 0, 10), std::nullopt);
}

TEST(Log, CaptureSeesWarnings) {
  LogCapture capture;
  log_warning("Vornglade settings JSON is invalid; using defaults.");
  EXPECT_TRUE(capture.contains("settings JSON is invalid"));
}
