// The record parser and compact writer against nlohmann's own: the same texts
// accepted, the same values with the same number types, the same bytes out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/core/record.h"

using namespace vg;

namespace {

// What every loader accepted before the parser was our own.
std::optional<Record> reference_parse(std::string_view text) {
  // nlohmann's parser has no depth limit of its own, so the reference needs this check to refuse
  // deep texts as parse_record does.
  if (!within_nesting_limit(text, MAX_NESTING)) return std::nullopt;
  // The null is the absent callback, and false turns exceptions off: bad text then comes back as a
  // discarded value, tested next.
  Record r = Record::parse(text.begin(), text.end(), nullptr, false);
  if (r.is_discarded()) return std::nullopt;
  return r;
}

// An indent of -1 means compact, the false keeps UTF-8 as it is instead of escaping it, and the
// handler replaces invalid bytes where the default would throw.
std::string reference_dump(const Record& r) { return r.dump(-1, ' ', false, Record::error_handler_t::replace); }

// Equal values of equal types all the way down (1, 1u and 1.0 differ; -0.0 and 0.0 differ).
::testing::AssertionResult same_tree(const Record& a, const Record& b, const std::string& at = "$") {
  // Compared first because nlohmann's own equality treats 1, 1u and 1.0 as the same value and
  // would hide a changed number type.
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << at << ": " << a.type_name() << " vs " << b.type_name();
  if (a.is_object()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
    // The sizes are known to be equal here, so testing one iterator against its end is enough for
    // both.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key()) return ::testing::AssertionFailure() << at << ": key " << ia.key() << " vs " << ib.key();
      // The path grows with each level, so a failure names its place, such as $.inventory[0].id.
      if (auto r = same_tree(ia.value(), ib.value(), at + "." + ia.key()); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
    for (std::size_t i = 0; i < a.size(); ++i)
      if (auto r = same_tree(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
    return ::testing::AssertionSuccess();
  }
  if (a.is_number_float()) {
    const double x = a.get<double>(), y = b.get<double>();
    // Compares the bits, since == calls 0.0 and -0.0 equal.
    if (std::memcmp(&x, &y, sizeof x) != 0) return ::testing::AssertionFailure() << at << ": " << x << " vs " << y;
    return ::testing::AssertionSuccess();
  }
  // What is left is null, booleans, strings and integers. Their types already match, so plain
  // comparison is exact.
  if (a != b) return ::testing::AssertionFailure() << at << ": " << reference_dump(a) << " vs " << reference_dump(b);
  return ::testing::AssertionSuccess();
}

// nested(2, "[", "]") gives [[]]. An empty close leaves the brackets open, which the cases use as
// junk behind a NUL.
std::string nested(int depth, std::string_view open, std::string_view close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// {"a":{"a":...1...}} with `depth` objects.
std::string objects(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"a\":";
  s += "1";
  for (int i = 0; i < depth; ++i) s += "}";
  return s;
}

}  // namespace

TEST(RecordText, ParsesWhatTheReferenceParsesAndNothingElse) {
  struct Case {
    std::string text;
    // The verdict is written out by hand as well as taken from the reference, so a library that
    // changed its mind would show up too. Texts with NUL bytes need an explicit length, because a
    // plain literal would end at the first one.
    bool accepted;
  };
  const Case cases[] = {
      // shapes and whitespace
      {"{}", true}, {"[]", true}, {" \t\r\n{ \"a\" : [ 1 , 2 ] }\n", true}, {"", false}, {"   ", false},
      {"{\"a\":1,}", false}, {"[1,]", false}, {"[,1]", false}, {"{\"a\" 1}", false}, {"{1:2}", false},
      {"{\"a\":1}{}", false}, {"{\"a\":1} x", false}, {"[1 2]", false}, {"{", false}, {"[", false},
      {"\xEF\xBB\xBF{\"bom\":1}", true}, {"\xEF\xBB{}", false}, {"\xEF\xBB\xBF", false},
      // a NUL byte where a token may start ends the text; inside a token or a value it is refused
      {std::string("{\"a\":1}\0\0\0", 10), true}, {std::string("{\"a\":1} \0junk", 13), true},
      {std::string("[1\0", 3), false}, {std::string("\0{}", 3), false}, {std::string("tr\0ue", 5), false},
      {std::string("1\0", 2), true}, {std::string("{}\0", 3) + nested(MAX_NESTING + 1, "[", ""), false},
      // literals
      {"[true,false,null]", true}, {"tru", false}, {"truex", false}, {"nul", false}, {"[NaN]", false},
      {"[Infinity]", false}, {"[-Infinity]", false},
      // keys: unsorted, repeated (the last one wins)
      {"{\"b\":1,\"a\":2,\"c\":{\"z\":1,\"y\":2}}", true}, {"{\"a\":1,\"b\":2,\"a\":3}", true},
      {"{\"a\":{\"x\":1},\"a\":[2]}", true},
      // numbers
      {"[0,-0,1,-1,42,-42]", true}, {"[9223372036854775807,-9223372036854775808]", true},
      {"[18446744073709551615]", true}, {"[18446744073709551616]", true}, {"[-9223372036854775809]", true},
      {"[1.5,-0.0,0.0,1e3,1E3,1e+3,1e-3,2.5E-2,1.0]", true}, {"[123456789012345678901234567890]", true},
      {"[1e308,1.7976931348623157e308]", true}, {"[1e309]", false}, {"[1e400]", false}, {"[-1e400]", false},
      {"[1e-400,-1e-400,1e-320,4.9e-324,2.2250738585072014e-308]", true},
      {"[0.1,0.2,0.30000000000000004,3.141592653589793]", true},
      {"[01]", false}, {"[1.]", false}, {"[.5]", false}, {"[-]", false}, {"[+1]", false}, {"[1e]", false},
      {"[1e+]", false}, {"[-01]", false}, {"[0x10]", false}, {"[1.5e3.2]", false}, {"[--1]", false},
      // strings, escapes, UTF-8
      {R"(["a\"b\\c\/d\b\f\n\r\t"])", true}, {R"(["\u0000\u001f\u007f\u00e9\u20AC"])", true},
      {R"(["\ud83d\ude00"])", true}, {R"(["\uD83D\uDE00x"])", true}, {R"(["\ud83d"])", false},
      {R"(["\ud83dx"])", false}, {R"(["\ud83d\u0041"])", false}, {R"(["\ude00"])", false}, {R"(["\u12"])", false},
      {R"(["\u12g4"])", false}, {R"(["\x41"])", false}, {R"(["\'"])", false}, {"[\"a", false}, {"[\"a\\", false},
      {"[\"tab\tinside\"]", false}, {std::string("[\"nul\0inside\"]", 14), false}, {"[\"\x7f\"]", true},
      {"[\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\"]", true},
      {"[\"\xC0\x80\"]", false}, {"[\"\xC1\xBF\"]", false}, {"[\"\xE0\x9F\xBF\"]", false},
      {"[\"\xED\xA0\x80\"]", false}, {"[\"\xED\x9F\xBF\"]", true}, {"[\"\xF0\x8F\xBF\xBF\"]", false},
      {"[\"\xF4\x90\x80\x80\"]", false}, {"[\"\xF5\x80\x80\x80\"]", false}, {"[\"\x80\"]", false},
      {"[\"\xC3\"]", false}, {"[\"\xE2\x82\"]", false}, {"[\"\xFF\"]", false}, {"[\"\xC3(\"]", false},
      {"{\"k\xC3\xA9y\":\"v\"}", true}, {"{\"k\xFF\":1}", false},
      // nesting: the limit, one past it, far past it, and brackets inside strings
      {nested(MAX_NESTING, "[", "]"), true}, {nested(MAX_NESTING + 1, "[", "]"), false},
      {objects(MAX_NESTING), true}, {"[" + objects(MAX_NESTING) + "]", false},
      {nested(100000, "[", "]"), false}, {"[\"" + std::string(200, '[') + "\"]", true},
  };
  for (const auto& c : cases) {
    // Shortened because the deepest case is 200000 characters long and would flood a failure
    // message.
    SCOPED_TRACE(c.text.size() > 120 ? c.text.substr(0, 120) + "..." : c.text);
    const auto mine = parse_record(c.text);
    const auto theirs = reference_parse(c.text);
    EXPECT_EQ(mine.has_value(), c.accepted);
    // Stops the test on disagreement, because both results are dereferenced below once the first
    // is known to hold a value.
    ASSERT_EQ(mine.has_value(), theirs.has_value());
    if (!mine) continue;
    EXPECT_TRUE(same_tree(*mine, *theirs));
    // Writing both trees out also covers the writer on parsed input, repeated and unsorted keys
    // included.
    EXPECT_EQ(dump_record(*mine), reference_dump(*theirs));
  }
}

TEST(RecordText, NumbersKeepTheTypesTheReadersRelyOn) {
  // Readers tell a wrapped unsigned from a negative by the stored type.
  const auto r = parse_object(R"({"u":18446744073709551615,"n":-5,"p":5,"big":18446744073709551616,"z":-0})");
  ASSERT_TRUE(r);
  EXPECT_TRUE((*r)["u"].is_number_unsigned());
  // This is 2^64 - 1. Forced into a signed 64-bit integer it would wrap to -1, so the reader must
  // give nothing.
  EXPECT_EQ(as_int((*r)["u"]), std::nullopt);
  EXPECT_TRUE((*r)["n"].is_number_integer() && !(*r)["n"].is_number_unsigned());
  EXPECT_TRUE((*r)["p"].is_number_unsigned());
  // One more than the largest unsigned value, so it can be kept only as a float, which is why it
  // is written back as 1.8446744073709552e+19.
  EXPECT_TRUE((*r)["big"].is_number_float());
  // A minus sign before a plain zero does not make a float; the value is the integer 0 and loses
  // its sign when written.
  EXPECT_TRUE((*r)["z"].is_number_integer());
  EXPECT_EQ(dump_record(*r), R"({"big":1.8446744073709552e+19,"n":-5,"p":5,"u":18446744073709551615,"z":0})");
}

TEST(RecordText, CompactTextIsByteForByteTheReferenceText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Built in code instead of parsed, which allows values no accepted text can produce: NaN,
  // infinities and strings with broken UTF-8. The floats include very large and very small ones
  // and one beyond 2^53, where the choice of digits and of exponent form is easiest to get wrong.
  const Record cases[] = {
      Record(nullptr), Record(true), Record::object(), Record::array(), Record{{"e", Record::object()}, {"a", Record::array()}},
      Record{1, -1, 0, INT64_MIN, INT64_MAX, std::numeric_limits<std::uint64_t>::max()},
      Record{0.0, -0.0, 1.0, -1.5, 0.1, 1e21, 1e22, 1e-5, 1e-7, 123456789.125, 5e-324, 1.7976931348623157e308, nan, inf,
             -inf, 100.0, 1e16, 9007199254740993.0},
      Record(std::string("quote\" backslash\\ slash/ \b\f\n\r\t \x01\x1f\x7f end")),
      Record(std::string("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 fine")),
      Record(std::string("bad \xFF byte")), Record(std::string("cut \xE2\x82")), Record(std::string("\xED\xA0\x80 surrogate")),
      Record(std::string("overlong \xC0\x80 and \xF4\x90\x80\x80")), Record(std::string("nul \0 inside", 13)),
      Record{{std::string("key \xFF"), 1}, {"k\"ey", Record{{"deep", Record::array({Record::object()})}}}},
      Record{{"inventory", Record::array({Record{{"id", "a1"}, {"value", 12.5}, {"tier", 3u}},
                                          Record{{"id", "a2"}, {"name", "Frost\tfang"}, {"neg", -7}}})}},
  };
  for (const auto& r : cases) {
    SCOPED_TRACE(reference_dump(r));
    // The comparison is on text, not on values, so key order, escapes, float digits and the
    // replacement for bad bytes must all agree.
    EXPECT_EQ(dump_record(r), reference_dump(r));
  }
}

TEST(RecordText, StoredProfilesRoundTripToTheSameBytes) {
  // Real files: every seed of the profile fuzz corpus that is JSON.
  int checked = 0;
  for (const char* name : {"valid_main.bin", "valid_backup.bin", "valid_temp.bin", "duplicate_ids.bin", "u64.bin",
                           "big_real.bin", "owner_number.bin"}) {
    // Binary mode matters: translated line ends would change the bytes under test on some
    // platforms.
    std::ifstream in(std::string(VG_SOURCE_DIR) + "/fuzz/corpus/profile/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // For a file that is missing or empty, substr(1) throws and so fails the test instead of
    // skipping the name.
    const std::string body = text.str().substr(1);  // the first byte picks the file
    const auto theirs = reference_parse(body);
    const auto mine = parse_record(body);
    SCOPED_TRACE(name);
    ASSERT_EQ(mine.has_value(), theirs.has_value());
    // A seed that both parsers refuse counts as agreement, but there is no tree to compare.
    if (!mine) continue;
    EXPECT_TRUE(same_tree(*mine, *theirs));
    EXPECT_EQ(dump_record(*mine), reference_dump(*theirs));
    ++checked;
  }
  // Guards against a run in which every seed was refused and no tree was compared.
  EXPECT_GT(checked, 0);
}
