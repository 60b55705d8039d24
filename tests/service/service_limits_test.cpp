// The limits a client address lives under, the sign-in throttle and the
// display-name rules, with time driven by hand; names also end to end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/service_process.h"
#include "service/address_limits.h"
#include "service/api_fields.h"
#include "service/service_http.h"
#include "service/sign_in_throttle.h"

namespace vg::service {
namespace {

using namespace std::chrono_literals;

TEST(AddressLimits, AddressesAreKeyedByHostOrIpv6Prefix) {
  EXPECT_EQ(AddressLimits::key_for("127.0.0.9"), "127.0.0.9");
  EXPECT_EQ(AddressLimits::key_for("::ffff:10.1.2.3"), "10.1.2.3");
  EXPECT_EQ(AddressLimits::key_for("2001:db8:1:2:aaaa::1"), AddressLimits::key_for("2001:db8:1:2:bbbb::7"));
  EXPECT_NE(AddressLimits::key_for("2001:db8:1:2::1"), AddressLimits::key_for("2001:db8:1:3::1"));
  EXPECT_EQ(AddressLimits::key_for("not an address"), "");
}

TEST(AddressLimits, EachLimitIsPerAddressAndComesBack) {
  AddressLimitSettings settings;
  settings.connections_per_address = 2;
  settings.requests_per_second = 10;
  settings.guests_per_hour = 2;
  settings.hashes_per_address = 1;
  AddressLimits limits(settings);
  auto t = AddressLimits::Clock::now();
  limits.set_now_for_testing(t);

  EXPECT_TRUE(limits.open_connection("a"));
  EXPECT_TRUE(limits.open_connection("a"));
  EXPECT_FALSE(limits.open_connection("a"));
  EXPECT_TRUE(limits.open_connection("b"));
  limits.close_connection("a");
  EXPECT_TRUE(limits.open_connection("a"));

  for (int i = 0; i < 20; ++i) EXPECT_EQ(limits.take_request("a"), 0) << i;  // a burst of twice the rate
  EXPECT_EQ(limits.take_request("a"), 1);
  EXPECT_EQ(limits.take_request("b"), 0);
  limits.set_now_for_testing(t += 100ms);
  EXPECT_EQ(limits.take_request("a"), 0);
  EXPECT_EQ(limits.take_request("a"), 1);

  EXPECT_EQ(limits.take_guest("a"), 0);
  EXPECT_EQ(limits.take_guest("a"), 0);
  EXPECT_EQ(limits.take_guest("a"), 3600);
  limits.set_now_for_testing(t += 30min);
  EXPECT_EQ(limits.take_guest("a"), 1800);
  limits.set_now_for_testing(t += 30min);
  EXPECT_EQ(limits.take_guest("a"), 0);

  EXPECT_TRUE(limits.begin_hash("a"));
  EXPECT_FALSE(limits.begin_hash("a"));
  EXPECT_TRUE(limits.begin_hash("b"));
  limits.end_hash("a");
  EXPECT_TRUE(limits.begin_hash("a"));
}

TEST(AddressLimits, TheTableStaysBounded) {
  AddressLimitSettings settings;
  settings.max_addresses = 16;
  AddressLimits limits(settings);
  auto t = AddressLimits::Clock::now();
  limits.set_now_for_testing(t);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(limits.open_connection("held-" + std::to_string(i)));
  // Full of busy addresses: a new one is refused, not remembered.
  EXPECT_FALSE(limits.open_connection("new"));
  EXPECT_EQ(limits.tracked(), 16u);
  // Once they are idle, a sweep makes room.
  for (int i = 0; i < 16; ++i) limits.close_connection("held-" + std::to_string(i));
  limits.set_now_for_testing(t += 2s);
  EXPECT_TRUE(limits.open_connection("new"));
  EXPECT_EQ(limits.tracked(), 1u);
}

TEST(SignInThrottle, FailuresGrowTheWaitPerAccountAndAddressAndAreForgotten) {
  SignInThrottleSettings settings;
  settings.free_per_account = 3;
  settings.free_per_address = 6;
  settings.first_wait = 1s;
  settings.longest_wait = 8s;
  settings.forget_after = 10min;
  SignInThrottle throttle(settings);
  auto t = SignInThrottle::Clock::now();
  throttle.set_now_for_testing(t);

  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(throttle.wait_seconds("victim", "guesser"), 0);
    throttle.failed("victim", "guesser");
  }
  // The waits after each further failure: 1, 2, 4, 8, 8 seconds.
  for (int expected : {1, 2, 4, 8, 8}) {
    throttle.failed("victim", "guesser");
    EXPECT_EQ(throttle.wait_seconds("victim", "guesser"), expected);
  }
  // The account's owner somewhere else is not kept out.
  EXPECT_EQ(throttle.wait_seconds("victim", "owner"), 0);
  // The guesser's address is slowed for other accounts too, once past its own free share.
  EXPECT_EQ(throttle.wait_seconds("other", "guesser"), 2);
  // The wait ends.
  throttle.set_now_for_testing(t += 9s);
  EXPECT_EQ(throttle.wait_seconds("victim", "guesser"), 0);
  // And the count is forgotten a while after the last failure.
  throttle.set_now_for_testing(t += 11min);
  throttle.failed("victim", "guesser");
  EXPECT_EQ(throttle.wait_seconds("victim", "guesser"), 0);
  // A success clears the pair's count at once.
  for (int i = 0; i < 5; ++i) throttle.failed("victim", "owner");
  EXPECT_GT(throttle.wait_seconds("victim", "owner"), 0);
  throttle.succeeded("victim", "owner");
  EXPECT_EQ(throttle.wait_seconds("victim", "owner"), 0);
}

TEST(SignInThrottle, GuessesSpreadOverManyAddressesShareTheAccountsWaitButNeverItsOwner) {
  SignInThrottleSettings settings;
  settings.free_account_wide = 10;
  settings.first_wait = 1s;
  settings.longest_wait = 60s;
  SignInThrottle throttle(settings);
  auto t = SignInThrottle::Clock::now();
  throttle.set_now_for_testing(t);
  // One wrong guess from each of twelve addresses.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(throttle.wait_seconds("victim", "bot-" + std::to_string(i)), 0) << i;
    throttle.failed("victim", "bot-" + std::to_string(i));
  }
  // Every address that has failed on the account now waits its turn (the
  // account's twelfth failure, two past its free ten: 2 s) ...
  EXPECT_EQ(throttle.wait_seconds("victim", "bot-3"), 2);
  // ... while the owner's clean address signs in at once, and other accounts are untouched.
  EXPECT_EQ(throttle.wait_seconds("victim", "owner"), 0);
  EXPECT_EQ(throttle.wait_seconds("other", "bot-3"), 0);
  // An owner who mistypes once waits at most the ceiling, never for good.
  throttle.failed("victim", "owner");
  EXPECT_LE(throttle.wait_seconds("victim", "owner"), 60);
  throttle.set_now_for_testing(t += 61s);
  EXPECT_EQ(throttle.wait_seconds("victim", "owner"), 0);
}

TEST(DisplayNames, AreNormalisedAndRefuseInvisibleAndReversingCharacters) {
  struct Case {
    const char* what;
    std::string input;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"plain", "Wanderer", "Wanderer"},
      {"trimmed", "  Ana  ", "Ana"},
      {"decomposed accent composed", "Jose\u0301", "Jos\u00e9"},
      {"ohm sign becomes omega", "\u2126mega", "\u03a9mega"},
      {"a ligature is left to the player (not NFKC)", "\ufb01sh", "\ufb01sh"},
      {"kana with a combining voiced mark composed", "\u304b\u3099", "\u304c"},
      {"inner space kept", "Red Fox", "Red Fox"},
      {"right-to-left override", "\u202egnirts", std::nullopt},
      {"left-to-right isolate", "a\u2066b", std::nullopt},
      {"right-to-left mark", "a\u200fb", std::nullopt},
      {"zero-width space", "a\u200bb", std::nullopt},
      {"zero-width joiner", "a\u200db", std::nullopt},
      {"byte order mark", "\ufeffab", std::nullopt},
      {"hangul filler", "\u3164", std::nullopt},
      {"variation selector", "a\ufe0f", std::nullopt},
      {"no-break space", "a\u00a0b", std::nullopt},
      {"ideographic space", "a\u3000b", std::nullopt},
      {"line separator", "a\u2028b", std::nullopt},
      {"private use", "a\ue000", std::nullopt},
      {"unassigned", "a\U000e0fff", std::nullopt},
      {"a control", "a\tb", std::nullopt},
      {"three marks on a letter", "a\u0301\u0302\u0303\u0304", "\u00e1\u0302\u0303\u0304"},
      {"a tower of marks", "a\u0301\u0302\u0303\u0304\u0306", std::nullopt},
      {"empty", "   ", std::nullopt},
      {"forty letters", std::string(40, 'x'), std::string(40, 'x')},
      {"forty-one letters", std::string(41, 'x'), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fields::display_name(c.input, 40), c.expected) << c.what;
  }
}

TEST(DisplayNames, TheServiceKeepsTheNormalFormAndRefusesTheRest) {
  vg::test::ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Record body = Record::object();
  body["device_id"] = "dev-names";
  body["guest_key"] = std::string(64, 'c');
  body["name"] = "Jose\u0301";
  const auto ok = vg::test::http_post(service.port(), "/guest/session", body);
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(string_or((*ok.json)["account"], "display_name", ""), "Jos\u00e9");
  body["name"] = "\u202eevil";
  const auto refused = vg::test::http_post(service.port(), "/guest/session", body);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.error(), "The player name is missing or invalid.");
}

}  // namespace
}  // namespace vg::service
