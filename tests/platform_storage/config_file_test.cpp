/*
 * Checks ConfigFile, a store of typed values under sections and keys that is written as text and
 * parsed back. The tests cover the round trip, the handling of bad lines, typed reads with
 * fallbacks, refused names and numbers, and saving to disk. The common rule is that what
 * set_value() accepts must read back as the same type and value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/storage/config_file.h"

using namespace vg;

TEST(ConfigFile, RoundTripKeepsTypesOrderAndAwkwardStrings) {
  ConfigFile cfg;
  // The empty section name holds keys that stand before any section header.
  ASSERT_TRUE(cfg.set_value("", "top", "before any section"));
  ASSERT_TRUE(cfg.set_value("guest:abc", "completed", true));
  ASSERT_TRUE(cfg.set_value("guest:abc", "version", 2));
  ASSERT_TRUE(cfg.set_value("audio", "music", 0.8));
  // Must be written so that it reads back as a real number and not as the integer 1; the check for
  // double below depends on it.
  ASSERT_TRUE(cfg.set_value("audio", "whole_real", 1.0));
  ASSERT_TRUE(cfg.set_value("audio", "tiny", 1e-7));
  // This is -(2^53 + 1), which a double cannot hold exactly. Passing it through a double would
  // change the last digit.
  ASSERT_TRUE(cfg.set_value("audio", "big", std::int64_t{-9007199254740993}));
  // Mixes characters that need escaping (quote, backslash, newline, tab) with ones that have a
  // meaning outside quotes.
  ASSERT_TRUE(cfg.set_value("names", "quoted", "say \"hi\"\\ = [x] ; # \n\ttab"));
  ASSERT_TRUE(cfg.set_value("names", "empty", ""));
  ASSERT_TRUE(cfg.set_value("names", "utf8", "Wanderer-ÄÖ 🌱"));

  ConfigFile back;
  std::vector<std::string> errors;
  ASSERT_TRUE(back.parse(cfg.to_string(), &errors)) << cfg.to_string();
  EXPECT_TRUE(errors.empty());
  // Sections come back in the order they were first set, not sorted: "guest:abc" stands before
  // "audio".
  EXPECT_EQ(back.sections(), (std::vector<std::string>{"", "guest:abc", "audio", "names"}));
  EXPECT_EQ(back.keys("audio"), (std::vector<std::string>{"music", "whole_real", "tiny", "big"}));
  EXPECT_EQ(back.get_string("", "top"), "before any section");
  EXPECT_TRUE(back.get_bool("guest:abc", "completed"));
  EXPECT_EQ(back.get_int("guest:abc", "version"), 2);
  EXPECT_EQ(back.get_number("audio", "music"), 0.8);
  EXPECT_TRUE(std::holds_alternative<double>(*back.get_value("audio", "whole_real")));
  EXPECT_EQ(back.get_number("audio", "tiny"), 1e-7);
  EXPECT_EQ(back.get_int("audio", "big"), -9007199254740993);
  EXPECT_EQ(back.get_string("names", "quoted"), "say \"hi\"\\ = [x] ; # \n\ttab");
  EXPECT_EQ(back.get_string("names", "empty", "fallback"), "");
  EXPECT_EQ(back.get_string("names", "utf8"), "Wanderer-ÄÖ 🌱");
  // Writing the parsed copy gives the same text, so repeated load and save cycles do not alter the
  // file.
  EXPECT_EQ(back.to_string(), cfg.to_string());
}

TEST(ConfigFile, BadLinesAreSkippedAndReported) {
  const std::string text =
      "; a comment\n"
      "# another\n"
      "[good]\n"
      "a=1\n"
      "no equals sign\n"           // 5
      "[unclosed\n"                // 6
      "b=\"open string\n"          // 7
      "c=\"trailing\" junk\n"      // 8
      "d=bare words\n"             // 9
      "e=nan\n"                    // 10
      "f=1e999\n"                  // 11
      "=3\n"                       // 12
      "g=\"bad \\q escape\"\n"     // 13
      "h=\n"                       // 14
      "  spaced  =  -4  \r\n"
      "i=2.5\n"
      "a=7\n";                     // a repeated key takes the last value
  ConfigFile cfg;
  std::vector<std::string> errors;
  EXPECT_FALSE(cfg.parse(text, &errors));
  ASSERT_EQ(errors.size(), 10u);
  // rfind with start 0 can match only at the front, so this tests for a prefix.
  EXPECT_EQ(errors.front().rfind("line 5:", 0), 0u) << errors.front();
  EXPECT_EQ(errors.back().rfind("line 14:", 0), 0u) << errors.back();
  // A false return does not throw away the good lines. The key "a" keeps its first place although
  // its value, 7, comes from the last line.
  EXPECT_EQ(cfg.keys("good"), (std::vector<std::string>{"a", "spaced", "i"}));
  EXPECT_EQ(cfg.get_int("good", "a"), 7);
  // The blanks around key and value and the carriage return at the end are dropped.
  EXPECT_EQ(cfg.get_int("good", "spaced"), -4);
  EXPECT_EQ(cfg.get_number("good", "i"), 2.5);
}

TEST(ConfigFile, TypedReadsFallBackOnMismatch) {
  ConfigFile cfg;
  ASSERT_TRUE(cfg.parse("[s]\nflag=true\nnum=3\nreal=3.0\nfrac=3.5\nhuge=1e300\ntext=\"3\"\n"));
  EXPECT_EQ(cfg.get_int("s", "flag", -1), -1);
  EXPECT_EQ(cfg.get_bool("s", "num", false), false);
  // A real number reads as an integer when it is exactly one: 3.0 gives 3, while 3.5 and the
  // out-of-range 1e300 give the fallback.
  EXPECT_EQ(cfg.get_int("s", "real", -1), 3);
  EXPECT_EQ(cfg.get_int("s", "frac", -1), -1);
  EXPECT_EQ(cfg.get_int("s", "huge", -1), -1);
  // Quoted text is not converted, even when it looks like a number.
  EXPECT_EQ(cfg.get_number("s", "text", -1.0), -1.0);
  EXPECT_EQ(cfg.get_string("s", "num", "x"), "x");
  EXPECT_EQ(cfg.get_string("missing", "num", "x"), "x");
  EXPECT_FALSE(cfg.has_key("s", "nope"));
  EXPECT_TRUE(cfg.has_key("s", "num"));
}

TEST(ConfigFile, RefusesNamesAndNumbersItCouldNotWriteBack) {
  ConfigFile cfg;
  EXPECT_FALSE(cfg.set_value("bad]", "k", 1));
  EXPECT_FALSE(cfg.set_value("line\nbreak", "k", 1));
  // These keys would not survive a round trip: "#a" and ";a" would read as comments, "[a" as a
  // header, and "a=b" would split at the wrong place.
  for (const char* key : {"", "a b", "a=b", "[a", ";a", "#a", "a\nb", "a\"b"}) {
    EXPECT_FALSE(cfg.set_value("s", key, 1)) << key;
  }
  EXPECT_FALSE(cfg.set_value("s", "k", std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(cfg.set_value("s", "k", std::numeric_limits<double>::infinity()));
  // A refused value must not leave its section behind, empty.
  EXPECT_TRUE(cfg.sections().empty());
}

TEST(ConfigFile, SaveAndLoadThroughTheUserFolder) {
  test::TempDir dir;
  ConfigFile cfg;
  cfg.set_value("player-1", "completed", false);
  cfg.set_value("player-1", "version", 1);
  ASSERT_TRUE(cfg.save(dir.file("vornglade_tutorial.cfg")));
  ConfigFile back;
  ASSERT_TRUE(back.load(dir.file("vornglade_tutorial.cfg")));
  EXPECT_EQ(back.get_int("player-1", "version"), 1);
  back.erase_key("player-1", "version");
  EXPECT_FALSE(back.has_key("player-1", "version"));
  // The section still holds "completed" here, so its disappearance is due to this call and not to
  // the key erased before.
  back.erase_section("player-1");
  EXPECT_FALSE(back.has_section("player-1"));
  EXPECT_FALSE(back.load(dir.file("missing.cfg")));
}
