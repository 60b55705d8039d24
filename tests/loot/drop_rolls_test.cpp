#include <gtest/gtest.h>

#include <set>

#include "loot/loot_fixture.h"
#include "loot/vorn_item_factory.h"
#include "loot/xp_drop_policy.h"

using namespace vg;

namespace {

class DropRollsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::install_fixture_catalog(); }
};

std::vector<std::string> kinds(const Record& drops) {
  std::vector<std::string> out;
  for (const auto& d : drops) out.push_back(d["kind"]);
  return out;
}

// A generator advanced by n raw draws from the same seed.
std::uint64_t state_after(std::int64_t seed, int draws) {
  Pcg32 g(static_cast<std::uint64_t>(seed));
  for (int i = 0; i < draws; ++i) g.next_u32();
  return g.state();
}

}  // namespace

TEST_F(DropRollsTest, SameSeedSameDrops) {
  VornItemFactory a(606), b(606);
  for (int i = 0; i < 300; ++i) {
    const char* rank = i % 3 == 0 ? "elite" : (i % 7 == 0 ? "boss" : "normal");
    const double progress = i / 300.0;
    EXPECT_EQ(a.roll_shared_drops("frostfrog", 3, rank, 1.5, progress, 2),
              b.roll_shared_drops("frostfrog", 3, rank, 1.5, progress, 2));
    EXPECT_EQ(a.roll_personal_item_drops("frostfrog", 3, rank, 1.2), b.roll_personal_item_drops("frostfrog", 3, rank, 1.2));
  }
  EXPECT_EQ(a.item_serial(), b.item_serial());
  EXPECT_GT(a.item_serial(), 0);
}

// Crystal sizes must agree across devices: their generator is seeded with the
// run seed XOR 5787734 and gives one draw per crystal, nothing else.
TEST_F(DropRollsTest, CrystalSizesFollowTheirOwnSeededGenerator) {
  for (std::int64_t seed : {0, 7, -12345}) {
    VornItemFactory factory(seed);
    Pcg32 sizes(static_cast<std::uint64_t>((seed == 0 ? 1 : seed) ^ 5787734));
    int crystals = 0;
    for (int i = 0; i < 300; ++i) {
      const double progress = (i % 10) / 9.0;
      for (const auto& d : factory.roll_shared_drops("frostfrog", 2, i % 2 ? "elite" : "normal", 1.0, progress)) {
        if (d["kind"] != "xp") continue;
        ++crystals;
        ASSERT_EQ(d["payload"]["xp_variant"], XpDropPolicy::roll(sizes, progress)) << "seed " << seed << " kill " << i;
      }
    }
    EXPECT_EQ(factory.xp_variant_generator().state(), sizes.state());
    EXPECT_GT(crystals, 200);
  }
}

TEST_F(DropRollsTest, SharedDropsOrderAmountsAndDrawCount) {
  VornItemFactory factory(9);
  int gold_seen = 0;
  for (int i = 0; i < 400; ++i) {
    const std::uint64_t before_xp = factory.xp_variant_generator().state();
    const Record drops = factory.roll_shared_drops("frostfrog", 2, "boss", 1.0, 1.0, 3);
    const auto k = kinds(drops);
    // Boss: a crystal every time, then gold and heart when they roll, in that order.
    ASSERT_FALSE(k.empty());
    EXPECT_EQ(k[0], "xp");
    EXPECT_NE(factory.xp_variant_generator().state(), before_xp);
    for (std::size_t j = 1; j < k.size(); ++j) EXPECT_TRUE(k[j] == "gold" || k[j] == "heart");
    if (k.size() == 3) {
      EXPECT_EQ(k[1], "gold");
    }
    for (const auto& d : drops) {
      if (d["kind"] == "gold") {
        ++gold_seen;
        EXPECT_GE(d["payload"]["amount"].get<int>(), 24);  // 12 x tier
        EXPECT_LE(d["payload"]["amount"].get<int>(), 72);  // 36 x tier
      }
      if (d["kind"] == "heart") {
        EXPECT_EQ(d["payload"], (Record{{"heal_percent", 25.0}}));
      }
      if (d["kind"] == "xp") {
        // 12 x essence 3 x tier 2 = 72, plus the crystal's extra value.
        EXPECT_EQ(d["payload"]["xp_base_amount"], 72);
      }
    }
  }
  EXPECT_GT(gold_seen, 200);

  // Three main draws without gold (gold find 0), four with gold (elite, gold find 10).
  VornItemFactory none(13);
  none.roll_shared_drops("frostfrog", 1, "normal", 0.0);
  EXPECT_EQ(none.generator().state(), state_after(13, 3));
  VornItemFactory always(13);
  const Record drops = always.roll_shared_drops("frostfrog", 1, "elite", 10.0);
  EXPECT_EQ(kinds(drops)[1], "gold");
  EXPECT_EQ(always.generator().state(), state_after(13, 4));
}

TEST_F(DropRollsTest, FindMultipliers) {
  VornItemFactory factory(17);
  int normal_gold = 0;
  std::set<std::int64_t> normal_amounts;
  for (int i = 0; i < 2000; ++i) {
    for (const auto& d : factory.roll_shared_drops("frostfrog", 1, "normal", 0.0)) EXPECT_NE(d["kind"], "gold");
    for (const auto& d : factory.roll_shared_drops("frostfrog", 1, "elite", 10.0, 0.0, -4)) {
      if (d["kind"] == "xp") {
        EXPECT_EQ(d["payload"]["xp_base_amount"], 4) << "essence below 1 counts as 1";
      }
    }
    EXPECT_EQ(kinds(factory.roll_shared_drops("frostfrog", 1, "elite", 10.0))[1], "gold");
    for (const auto& d : factory.roll_shared_drops("frostfrog", -2, "normal", 10.0)) {
      if (d["kind"] != "gold") continue;
      ++normal_gold;  // chance 0.5; amount tier 1 to 3 x tier 1, both ends included
      normal_amounts.insert(d["payload"]["amount"].get<std::int64_t>());
    }
  }
  EXPECT_EQ(normal_amounts, (std::set<std::int64_t>{1, 2, 3}));
  EXPECT_GT(normal_gold, 850);
  EXPECT_LT(normal_gold, 1150);
  EXPECT_TRUE(factory.roll_shared_drops("wolf").empty());
}

TEST_F(DropRollsTest, PersonalItemDrops) {
  // Item find 0: only guaranteed items, and both chance draws are still taken.
  VornItemFactory none(23);
  EXPECT_TRUE(none.roll_personal_item_drops("frostfrog", 3, "elite", 0.0).empty());
  EXPECT_EQ(none.generator().state(), state_after(23, 2));
  EXPECT_EQ(none.item_serial(), 0);

  VornItemFactory boss(23);
  const Record drops = boss.roll_personal_item_drops("frostfrog", 3, "boss", 0.0);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0]["kind"], "item");
  EXPECT_TRUE(VornItemFactory::validate_item(drops[0]["payload"]["item"]));
  EXPECT_EQ(drops[0]["payload"]["item"]["source_rank"], "boss");

  // Elite: item chance 1.0 always gives one, bonus 0.5 sometimes a second.
  VornItemFactory elite(29);
  int two = 0;
  for (int i = 0; i < 400; ++i) {
    const auto n = elite.roll_personal_item_drops("frostfrog", 2, "elite", 1.0).size();
    ASSERT_GE(n, 1u);
    two += n == 2 ? 1 : 0;
  }
  EXPECT_GT(two, 150);
  EXPECT_LT(two, 250);

  // A guaranteed item from a window with no base (boss floor "epic" above the tier-1 cap)
  // adds no drop and takes no draw; the two chance draws are still taken.
  VornItemFactory empty(31);
  EXPECT_TRUE(empty.roll_personal_item_drops("frostfrog", 1, "boss", 100.0).empty());
  EXPECT_EQ(empty.generator().state(), state_after(31, 2));
  EXPECT_EQ(empty.item_serial(), 0);
  EXPECT_TRUE(empty.roll_personal_item_drops("wolf").empty());
}

TEST(XpDropPolicy, CrystalSizesOverTheRun) {
  EXPECT_EQ(XpDropPolicy::progress(300, 600), 0.5);
  EXPECT_EQ(XpDropPolicy::progress(5, 0), 1.0);
  EXPECT_EQ(XpDropPolicy::progress(-5, 600), 0.0);
  const auto end = XpDropPolicy::weights(3.0);
  EXPECT_DOUBLE_EQ(end[0], 85.0);
  EXPECT_DOUBLE_EQ(end[1], 13.0);
  EXPECT_DOUBLE_EQ(end[2], 2.0);
  const auto mid = XpDropPolicy::weights(0.5);
  EXPECT_DOUBLE_EQ(mid[0] + mid[1] + mid[2], 100.0);

  struct Case {
    double draw;
    double progress;
    const char* variant;
  };
  for (const Case& c : {Case{0.0, 0.0, "small"}, Case{99.99, 0.0, "small"}, Case{84.9, 1.0, "small"},
                        Case{90.0, 1.0, "medium"}, Case{99.0, 1.0, "large"}, Case{100.5, 1.0, "small"}}) {
    EXPECT_EQ(XpDropPolicy::variant_for_draw(c.draw, c.progress), c.variant) << c.draw << " at " << c.progress;
  }
  Pcg32 g(1);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(XpDropPolicy::roll(g, 0.0), "small");
}

TEST(XpDropPolicy, PayloadsAndVisuals) {
  // Elite (x4) with essence 2 in chapter 3: base 24; small 24, medium 27, large 36.
  EXPECT_EQ(XpDropPolicy::payload_for("small", 3, 8),
            (Record{{"amount", 24}, {"xp_variant", "small"}, {"xp_base_amount", 24}}));
  EXPECT_EQ(XpDropPolicy::payload_for("medium", 3, 8)["amount"], 27);
  EXPECT_EQ(XpDropPolicy::payload_for("large", 3, 8)["amount"], 36);
  EXPECT_EQ(XpDropPolicy::payload_for("huge", 0, 0), (Record{{"amount", 1}, {"xp_variant", "small"}, {"xp_base_amount", 1}}));

  EXPECT_EQ(XpDropPolicy::visual_index(Record{{"xp_variant", "large"}, {"amount", 1}}), 2);
  EXPECT_EQ(XpDropPolicy::visual_index(Record{{"xp_variant", "odd"}}), 0);
  EXPECT_EQ(XpDropPolicy::visual_index(Record{{"amount", 3}}), 1);
  EXPECT_EQ(XpDropPolicy::visual_index(Record{{"amount", 5}}), 2);
  EXPECT_EQ(XpDropPolicy::visual_index(Record::object()), 0);
  EXPECT_DOUBLE_EQ(XpDropPolicy::expected_bonus(1.0), 0.13 + 0.02 * 4);
}
