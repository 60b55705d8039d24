// The match roster's rules: which lists a match may start with, seating by
// position, start offsets by seat, and the ready tracker of a level-up round.
#include <gtest/gtest.h>

#include "online/vorn_party_roster.h"

using namespace vg;

namespace {

// Builds one roster entry. A null seat, the default, leaves the key out altogether, which is how
// the cases below say that no seat was given. Any other value goes in unchanged, so the text "1"
// and the fraction 0.5 reach the validator as they are.
Record player(const std::string& id, Record seat = Record()) {
  Record r{{"device_id", id}};
  if (!seat.is_null()) r["seat"] = seat;
  return r;
}

// An empty result is how validated_players reports a refusal, so each row is meant to end in an
// empty list. Blank local and host ids do not cause a refusal by themselves: the seating test
// below passes blanks and gets its players back.
TEST(PartyRoster, Refusals) {
  struct Case {
    const char* what;
    Record players;
    int capacity;
    std::string local, host;
  };
  // This list is valid at capacity 2, as the last check of the seating test shows with ids "b" and
  // "a". The two rows that use it with "z" are therefore refused for the missing id alone.
  const Record two = Record::array({player("a", 0), player("b", 1)});
  // In the row "a seat taken by position", "b" gives no seat and so takes its list index, 1, which
  // "a" already holds. The row "capacity 1" has a matching count of one, so there the capacity
  // itself is what is refused.
  const std::vector<Case> cases = {
      {"capacity 2 with three", Record::array({player("a", 0), player("b", 1), player("c", 2)}), 2, "", ""},
      {"capacity 2 with one", Record::array({player("a", 0)}), 2, "", ""},
      {"capacity 1", Record::array({player("a", 0)}), 1, "", ""},
      {"capacity 9", Record::array({player("a", 0), player("b", 1)}), 9, "", ""},
      {"the local device missing", two, 2, "z", "a"},
      {"the host missing", two, 2, "a", "z"},
      {"a seat taken by position", Record::array({player("a", 1), player("b")}), 2, "", ""},
      {"a seat out of range", Record::array({player("a", 0), player("b", 2)}), 2, "", ""},
      {"a seat as text", Record::array({player("a", 0), player("b", "1")}), 2, "", ""},
      {"a fractional seat", Record::array({player("a", 0), player("b", 0.5)}), 2, "", ""},
      {"the same device twice", Record::array({player("a", 0), player("a", 1)}), 2, "", ""},
      {"an empty device id", Record::array({player("", 0), player("b", 1)}), 2, "", ""},
      {"an entry that is no map", Record::array({player("a", 0), 7}), 2, "", ""},
      {"not a list", Record{{"a", 1}}, 2, "", ""},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(VornPartyRoster::validated_players(c.players, c.capacity, c.local, c.host).empty()) << c.what;
}

TEST(PartyRoster, SeatingIsSortedAndTakenByPositionWhenAbsent) {
  struct Case {
    Record players;
    std::vector<std::string> order;
  };
  // An empty order means the list must be refused. The last row shows that 1.0 counts as a whole
  // seat number and that list order gives way to seat order: "p" comes first in the list but
  // leaves second.
  const std::vector<Case> cases = {
      {Record::array({player("b", 1), player("a", 0)}), {"a", "b"}},
      {Record::array({player("x"), player("y")}), {"x", "y"}},
      {Record::array({player("x"), player("y", 0.0)}), {}},  // the second takes seat 0, the first already has it
      {Record::array({player("p", 1.0), player("q", 0)}), {"q", "p"}},
  };
  for (const Case& c : cases) {
    const auto out = VornPartyRoster::validated_players(c.players, 2, "", "");
    // Stops here on a size mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(out.size(), c.order.size()) << dump_record(c.players);
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(string_or(out[i], "device_id", ""), c.order[i]);
      // A seat given as 1.0 or left out must still leave as an integer. The fallback of -1 in the
      // next check can never equal an index, so a missing seat fails too.
      EXPECT_TRUE(out[i]["seat"].is_number_integer());
      EXPECT_EQ(int_or(out[i], "seat", -1), static_cast<int>(i));
    }
  }
  // Both ids given and present: accepted.
  EXPECT_EQ(VornPartyRoster::validated_players(Record::array({player("a", 0), player("b", 1)}), 2, "b", "a").size(), 2u);
}

TEST(PartyRoster, SpawnPositions) {
  struct Case {
    int seat, count;
    float x, y;
  };
  // With two players the seats mirror each other around x = 0, at -55 and 55. The last three cases
  // are invalid and fall back to (0, 0): seat 2 of 2 is one past the end, 9 is a refused count,
  // and seat -1 is below the range.
  for (const Case& c : {Case{0, 2, -55, 180}, Case{1, 2, 55, 180}, Case{4, 5, 0, 290}, Case{2, 2, 0, 0}, Case{0, 9, 0, 0},
                        Case{-1, 2, 0, 0}}) {
    const Vec2 p = VornPartyRoster::spawn_position(c.seat, c.count);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.seat << "/" << c.count;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.seat << "/" << c.count;
  }
}

// One tracker goes through all the steps, so each check depends on the state left by those before
// it and their order matters.
TEST(PartyRoster, ReadyRounds) {
  VornPartyRoster r;
  EXPECT_TRUE(r.configure({"a", "b"}));
  EXPECT_FALSE(r.configure({"a", "a"}));
  EXPECT_FALSE(r.configure({"a"}));
  // Both refused configure calls, one with a duplicate and one with a single member, must leave
  // the earlier members in place.
  EXPECT_EQ(r.member_ids(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(r.begin_round(0));
  EXPECT_TRUE(r.begin_round(3));
  EXPECT_TRUE(r.mark_ready("a", 3));
  EXPECT_FALSE(r.begin_round(2));
  // Beginning the current round again succeeds but must not clear it: the mark "a" made in round 3
  // is still there. Moving on to round 4 does clear the marks.
  EXPECT_TRUE(r.begin_round(3));
  EXPECT_TRUE(r.is_ready("a"));
  EXPECT_FALSE(r.mark_ready("z", 3));
  EXPECT_TRUE(r.begin_round(4));
  EXPECT_EQ(r.ready_count(), 0);
  // A late mark for round 3 must not count towards round 4, or a delayed message could complete
  // the new round too early.
  EXPECT_FALSE(r.mark_ready("a", 3));
  EXPECT_TRUE(r.mark_ready("a", 4));
  EXPECT_TRUE(r.mark_ready("b", 4));
  EXPECT_TRUE(r.all_ready());
}

}  // namespace
