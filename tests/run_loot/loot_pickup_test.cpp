// The loot pickup on its own: attraction and touch edges, flight without
// overshoot, refused items retrying on a scripted monotonic clock, a collector
// that leaves, target lists and merging.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "presentation/vorn_icon_library.h"
#include "run/actor_owner.h"
#include "run/loot_pickup.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

// Exercises a single LootPickup without a running game: how heroes attract it, when it is offered,
// what a refusal does, and how it chooses targets, merges and draws. PickupWorld answers the
// pickup's owner calls from values the tests set by hand. The fixture's collect callback logs
// offers in calls and replies with answer, while the collected signal logs in emitted, so offers
// and accepted collections can be told apart. Time comes from three independent sources: the delta
// passed to tick, the scripted clock and world.elapsed.
constexpr double TICK = 1.0 / 60.0;

// Owner hooks a pickup uses: the nearest standing hero and the run clock.
class PickupWorld : public ActorOwner {
 public:
  // Plain pointers, not owned. A test that destroys a hero and ticks again must take it out of
  // this list first, because the nearest-hero lookup reads positions through them.
  std::vector<VornHero*> heroes;
  // Independent of the scripted clock: this value ends up in an item's collected_elapsed stamp,
  // while the clock paces the retries.
  double elapsed = 0.0;

  VornEnemy* find_nearest_enemy(Vec2, float) override { return nullptr; }
  std::vector<VornEnemy*> find_enemies_near(Vec2, float, int) override { return {}; }
  VornEnemy* find_projectile_hit(Vec2, float, const std::unordered_set<std::int64_t>&, Vec2) override {
    return nullptr;
  }
  Vec2 enemy_separation_vector(VornEnemy&, float) override { return {}; }
  bool recycle_enemy_if_outside_views(VornEnemy&) override { return false; }
  // Returns null when there are no heroes, and the strict comparison keeps the first of two
  // equally near ones. Distance is not limited here, so the ranges seen in the tests come from the
  // pickup itself.
  VornHero* find_nearest_active_hero(Vec2 origin) override {
    VornHero* best = nullptr;
    for (VornHero* h : heroes)
      if (!best || origin.distance_squared_to(h->position) < origin.distance_squared_to(best->position)) best = h;
    return best;
  }
  VornHero* find_personal_loot_hero(Vec2, int) override { return nullptr; }
  VornHero* find_nearest_linked_hero(Vec2 o) override { return find_nearest_active_hero(o); }
  Vec2 resolve_environment_position(Vec2 p, float) override { return p; }
  bool environment_blocks(Vec2) override { return false; }
  void show_combat_hit(Vec2, float, bool) override {}
  float party_xp_multiplier() override { return 1.0f; }
  bool submit_world_enemy_damage(VornEnemy&, float, VornHero*) override { return false; }
  bool submit_world_enemy_attack(VornEnemy&, VornHero&, float, const std::string&) override { return false; }
  bool submit_world_enemy_slow(VornEnemy&, float, float, VornHero*) override { return false; }
  bool submit_boss_damage(VornEnemy&, float, VornHero*) override { return false; }
  bool boss_is_replica() override { return false; }
  bool boss_attacks_allowed() override { return true; }
  double run_elapsed_seconds() override { return elapsed; }
};

// One logged offer or signal. The payload is held by value, so it keeps what was sent at that
// moment. The collector may be destroyed while the entry lives on, so compare its address but do
// not read through it.
struct Call {
  std::string kind;
  Record payload;
  VornHero* collector;
};

// GoogleTest builds a new fixture for each test, so logs, clock and answer start fresh there.
// Cases looped inside one test share them, which is why loops that count offers clear calls first.
class LootPickupTest : public ::testing::Test {
 protected:
  ScriptedClock clock;
  PickupWorld world;
  std::vector<Call> calls;
  std::vector<Call> emitted;
  // Read when the callback runs, not when the pickup is built, so flipping it during a test
  // changes the reply to the next retry.
  bool answer = true;

  std::unique_ptr<VornHero> hero_at(Vec2 at, float pickup_radius = 85.0f) {
    auto hero = std::make_unique<VornHero>();
    hero->position = at;
    hero->pickup_radius = pickup_radius;
    return hero;
  }

  // Leaving out the provider keeps it empty, and the pickup then asks the world for its nearest
  // hero. The callbacks capture the fixture, so the pickup must not be ticked after the fixture is
  // gone.
  std::unique_ptr<LootPickup> pickup(const std::string& kind, const Record& data, Vec2 origin,
                                     LootPickup::TargetProvider provider = {}) {
    auto p = std::make_unique<LootPickup>();
    p->owner = &world;
    p->clock = &clock;
    p->setup(
        kind, data, origin,
        [this](const std::string& k, const Record& payload, VornHero* collector) {
          calls.push_back({k, payload, collector});
          return answer;
        },
        std::move(provider));
    // Logged apart from the callback because a refused offer reaches only calls. The retry test
    // depends on this: eight offers, one emission.
    p->collected.connect_forever(
        [this](std::string k, Record payload, VornHero* collector) { emitted.push_back({k, payload, collector}); });
    return p;
  }

  static Record item_payload(const std::string& id = "it-1") {
    return Record{{"item", {{"id", id}, {"base_id", "sunstring_bow"}, {"rarity", "rare"}}}, {"owner_player_id", 1}};
  }
};

// Both limits are inclusive: pull reaches the larger of pickup_radius and 20, touch reaches 34
// whatever the radius. Touch is tested after the move. From 40 with radius 85 the ramp is 1 -
// 40/85, about 0.53, so the speed is about 714 and one tick covers about 11.9. That leaves 28.1,
// within 34, and the pickup is collected in the same tick.
TEST_F(LootPickupTest, AttractionAndTouchEdges) {
  // The hero stands on the x axis; the pickup starts at the origin.
  struct Case {
    const char* name;
    float hero_x;
    float pickup_radius;
    bool moves;
    bool collected;
  };
  const Case cases[] = {
      {"exactly at the radius pulls", 85.0f, 85.0f, true, false},
      {"just beyond the radius waits", 85.5f, 85.0f, false, false},
      {"exactly at the touch distance, radius below it", 34.0f, 10.0f, false, true},
      {"just beyond the touch distance, radius below it", 34.5f, 10.0f, false, false},
      {"a tiny radius still counts as 20", 20.0f, 1.0f, true, true},
      {"inside the radius and one step from touch", 40.0f, 85.0f, true, true},
  };
  for (const Case& c : cases) {
    calls.clear();
    auto hero = hero_at({c.hero_x, 0.0f}, c.pickup_radius);
    // Also replaces the pointer to the previous case's hero, which was destroyed when its
    // iteration ended.
    world.heroes = {hero.get()};
    auto p = pickup("gold", Record{{"amount", 2}}, {0.0f, 0.0f});
    p->tick(TICK);
    EXPECT_EQ(p->position.x != 0.0f, c.moves) << c.name;
    EXPECT_EQ(calls.size(), c.collected ? 1u : 0u) << c.name;
    EXPECT_EQ(p->is_queued_for_deletion(), c.collected) << c.name;
  }
}

// The ramp is 1 - distance / radius. At 50 of 80 it is 0.375, about 625 per second, so a
// one-second step would fly far past the hero if it were not cut to the remaining 50.
TEST_F(LootPickupTest, FlightSpeedRampsAndNeverOvershoots) {
  struct Case {
    float distance;
    double dt;
    float expected_step;
  };
  // 410 at the edge of the radius, 410 + 410 * ramp * 1.4 inside, 984 at the hero.
  const Case cases[] = {
      {80.0f, 0.01, 4.10f},           // ramp 0 at r = 80
      {40.0f, 0.01, 4.10f * 1.7f},    // ramp 0.5: 697 per second
      {50.0f, 1.0, 50.0f},            // a long step stops on the hero
  };
  for (const Case& c : cases) {
    auto hero = hero_at({c.distance, 0.0f}, 80.0f);
    world.heroes = {hero.get()};
    answer = false;  // stay in the world to measure the flight
    // Gold rather than an item: refused gold keeps the position it reached, while a refused item
    // goes back to its drop point and would hide the distance flown.
    auto p = pickup("gold", Record{{"amount", 1}}, {0.0f, 0.0f});
    p->tick(c.dt);
    EXPECT_NEAR(p->position.x, c.expected_step, 1e-3) << c.distance;
    EXPECT_LE(p->position.x, c.distance) << c.distance;
  }
}

// Two timers run from the refusal. Retries follow each other at 350 ms, also while the item is
// hidden, and visibility returns once at 1500 ms. Later refusals do not hide it again.
TEST_F(LootPickupTest, ARefusedItemHidesRetriesEvery350MsAndShowsAgainAfter1500) {
  auto hero = hero_at({10.0f, 0.0f});
  world.heroes = {hero.get()};
  answer = false;
  auto p = pickup("item", item_payload(), {0.0f, 0.0f});
  p->tick(TICK);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(p->_pending_item_collection);
  EXPECT_FALSE(p->visible());
  EXPECT_FALSE(p->is_queued_for_deletion());

  // (ms after the refusal, calls so far, visible). Ticks run every 10 ms of
  // the monotonic clock, whatever the tick's own delta says.
  struct Step {
    std::int64_t at_ms;
    std::size_t calls;
    bool visible;
  };
  // Offers fall at 0, 350, 700, 1050, 1400, 1750 and 2100 ms. That makes five by 1490, and the
  // sixth at 1750 leaves the item visible.
  const Step steps[] = {{340, 1, false}, {350, 2, false}, {690, 2, false}, {700, 3, false},
                        {1490, 5, false}, {1500, 5, true}, {1750, 6, true}, {2100, 7, true}};
  std::int64_t now = 0;
  for (const Step& s : steps) {
    // Steps of 10 ms divide all the listed times, so each deadline is met exactly; a coarser step
    // could delay a retry and shift those after it.
    while (now < s.at_ms) {
      clock.advance_ms(10);
      now += 10;
      p->tick(10.0);  // a huge delta moves nothing while pending
    }
    EXPECT_EQ(calls.size(), s.calls) << s.at_ms;
    EXPECT_EQ(p->visible(), s.visible) << s.at_ms;
    EXPECT_TRUE(p->_pending_item_collection) << s.at_ms;
  }
  // Shown again at its drop point, touching it does nothing while it waits.
  EXPECT_EQ(p->position, Vec2(0.0f, 0.0f));
  // The hero is within touch distance, yet a direct collect returns false without calling the
  // callback. While pending, only the retry timer makes offers.
  EXPECT_FALSE(p->collect(hero.get()));
  EXPECT_EQ(calls.size(), 7u);

  // Accepted at the next retry: sent once, removed.
  answer = true;
  // The last retry was at 2100 ms, so this makes the next one due.
  clock.advance_ms(350);
  p->tick(TICK);
  EXPECT_EQ(calls.size(), 8u);
  EXPECT_FALSE(p->_pending_item_collection);
  EXPECT_TRUE(p->_collected);
  EXPECT_TRUE(p->is_queued_for_deletion());
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].payload, calls.back().payload);
  // The object still exists after being queued for deletion, so a further tick must not offer it
  // again.
  p->tick(TICK);
  EXPECT_EQ(calls.size(), 8u);
}

// Run time moves from 299.5 to 301.0 between refusal and acceptance, but both offers carry 299.5:
// the stamp records the touch, not the successful retry.
TEST_F(LootPickupTest, TheFirstTouchStampsTheItemOnceThroughEveryRetry) {
  auto hero = hero_at({5.0f, 0.0f});
  world.heroes = {hero.get()};
  world.elapsed = 299.5;
  answer = false;
  auto p = pickup("item", item_payload(), {0.0f, 0.0f});
  p->tick(TICK);
  world.elapsed = 301.0;
  answer = true;
  clock.advance_ms(350);
  p->tick(TICK);
  ASSERT_EQ(calls.size(), 2u);
  // The -1.0 default makes a missing stamp fail the comparison.
  for (const Call& c : calls) EXPECT_DOUBLE_EQ(c.payload.value("collected_elapsed", -1.0), 299.5);
  // Other kinds carry no stamp.
  auto gold = pickup("gold", Record{{"amount", 1}}, {0.0f, 0.0f});
  gold->tick(TICK);
  EXPECT_FALSE(calls.back().payload.contains("collected_elapsed"));
}

TEST_F(LootPickupTest, ARefusedItemWhoseCollectorLeftIsAnOrdinaryPickupAgain) {
  auto hero = hero_at({5.0f, 0.0f});
  world.heroes = {hero.get()};
  answer = false;
  auto p = pickup("item", item_payload(), {3.0f, 4.0f});
  p->tick(TICK);
  ASSERT_TRUE(p->_pending_item_collection);
  // The hero leaves the world before it is destroyed; otherwise the next tick's lookup would read
  // a dead object.
  world.heroes.clear();
  hero.reset();
  clock.advance_ms(350);
  // The retry is due on this tick. With its collector gone, the pickup ends the pending state
  // instead of offering, and with no hero around it stays at its drop point.
  p->tick(TICK);
  EXPECT_FALSE(p->_pending_item_collection);
  EXPECT_TRUE(p->visible());
  EXPECT_EQ(p->position, Vec2(3.0f, 4.0f));
  EXPECT_EQ(calls.size(), 1u);  // no call with a collector that is gone
  // It flies to whoever comes next and is accepted there.
  auto other = hero_at({3.0f, 20.0f});
  world.heroes = {other.get()};
  answer = true;
  // The new hero is 16 away, inside the touch distance of 34, so one tick is enough. The clock has
  // not advanced, so this offer comes from touch and not from the retry timer.
  p->tick(TICK);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls.back().collector, other.get());
  EXPECT_TRUE(p->is_queued_for_deletion());
}

// Only items enter the pending state. The hero stands on the pickup and the clock stands still, so
// five ticks give five offers with no retry delay between them.
TEST_F(LootPickupTest, RefusedNonItemsStayAndAreOfferedOnEveryTouch) {
  auto hero = hero_at({0.0f, 0.0f});
  world.heroes = {hero.get()};
  answer = false;
  for (const char* kind : {"gold", "xp", "heart", "magnet"}) {
    calls.clear();
    auto p = pickup(kind, Record{{"amount", 1}}, {0.0f, 0.0f});
    for (int i = 0; i < 5; ++i) p->tick(TICK);
    EXPECT_EQ(calls.size(), 5u) << kind;
    EXPECT_TRUE(p->visible()) << kind;
    EXPECT_FALSE(p->_pending_item_collection) << kind;
    EXPECT_FALSE(p->_collected) << kind;
  }
}

TEST_F(LootPickupTest, TargetsFromTheProviderTheOwnerOrNobody) {
  auto near_hero = hero_at({30.0f, 0.0f});
  auto far_hero = hero_at({-60.0f, 0.0f});
  auto tie_a = hero_at({0.0f, 50.0f});
  auto tie_b = hero_at({0.0f, -50.0f});
  struct Case {
    const char* name;
    std::vector<VornHero*> listed;
    bool use_provider;
    VornHero* expected;
  };
  // The owner knows only far_hero. If an empty provider answer fell back to the owner, that case
  // would return far_hero instead of null.
  world.heroes = {far_hero.get()};
  const Case cases[] = {
      {"nearest of a list", {far_hero.get(), near_hero.get()}, true, near_hero.get()},
      {"first of a tie", {tie_b.get(), tie_a.get()}, true, tie_b.get()},
      {"null entries skipped", {nullptr, far_hero.get()}, true, far_hero.get()},
      {"an empty answer means nobody", {}, true, nullptr},
      {"no provider: the owner's nearest hero", {}, false, far_hero.get()},
  };
  for (const Case& c : cases) {
    // Left empty, this means no provider was given, which differs from a provider that returns an
    // empty list.
    LootPickup::TargetProvider provider;
    if (c.use_provider) provider = [listed = c.listed](Vec2) { return listed; };
    auto p = pickup("gold", Record{{"amount", 1}}, {0.0f, 0.0f}, provider);
    EXPECT_EQ(p->current_target(), c.expected) << c.name;
  }
  // Without a target it stays where it is.
  auto p = pickup("gold", Record{{"amount", 1}}, {7.0f, 7.0f}, [](Vec2) { return std::vector<VornHero*>{}; });
  p->tick(1.0);
  EXPECT_EQ(p->position, Vec2(7.0f, 7.0f));
  EXPECT_TRUE(calls.empty());
}

// The flag blocks both routes, the tick and a direct collect; at a distance of 10 the pickup would
// otherwise be pulled and taken at once.
TEST_F(LootPickupTest, ACollectedPickupNeitherMovesNorCollects) {
  auto hero = hero_at({10.0f, 0.0f});
  world.heroes = {hero.get()};
  auto p = pickup("xp", Record{{"amount", 1}}, {0.0f, 0.0f});
  p->_collected = true;  // a magnet sweep took it
  p->tick(TICK);
  EXPECT_EQ(p->position, Vec2(0.0f, 0.0f));
  EXPECT_FALSE(p->collect(hero.get()));
  EXPECT_TRUE(calls.empty());
  auto q = pickup("xp", Record{{"amount", 1}}, {0.0f, 0.0f});
  // A null collector is turned down even by a fresh pickup.
  EXPECT_FALSE(q->collect(nullptr));
}

// An XP variant follows the total against xp_base_amount: 1 + 1 over 1 gives medium, 1 + 4 over 1
// gives large, and 2 + 1 over 2 is only 1.5 and stays small. A larger absorbed variant wins over
// that: 1 + 1 with a large crystal is large. Gold needs an "amount" on the other side; "value"
// does not count.
TEST_F(LootPickupTest, AbsorbMergesOnlyXpAndGoldAmounts) {
  struct Case {
    const char* kind;
    Record own;
    Record other;
    bool merged;
    std::int64_t amount;
    std::string variant;
  };
  const Case cases[] = {
      {"heart", Record{{"heal_percent", 25.0}}, Record{{"amount", 3}}, false, -1, ""},
      {"item", item_payload(), Record{{"amount", 3}}, false, -1, ""},
      {"magnet", Record::object(), Record{{"amount", 3}}, false, -1, ""},
      {"gold", Record{{"amount", 2}}, Record{{"value", 3}}, false, 2, ""},
      {"gold", Record{{"amount", 2}}, Record{{"amount", 3}}, true, 5, ""},
      {"xp", Record{{"amount", 1}, {"xp_variant", "small"}, {"xp_base_amount", 1}}, Record{{"amount", 1}}, true, 2,
       "medium"},
      {"xp", Record{{"amount", 1}, {"xp_variant", "small"}, {"xp_base_amount", 1}},
       Record{{"amount", 4}, {"xp_variant", "small"}}, true, 5, "large"},
      {"xp", Record{{"amount", 2}, {"xp_variant", "small"}, {"xp_base_amount", 2}}, Record{{"amount", 1}}, true, 3,
       "small"},
      {"xp", Record{{"amount", 1}, {"xp_variant", "small"}, {"xp_base_amount", 1}},
       Record{{"amount", 1}, {"xp_variant", "large"}}, true, 2, "large"},
  };
  for (const Case& c : cases) {
    auto p = pickup(c.kind, c.own, {0.0f, 0.0f});
    // The whole payload is compared, so a refused merge may not change any field. The amount and
    // variant columns are not read for refused rows.
    const Record before = p->payload;
    EXPECT_EQ(p->absorb(c.other), c.merged) << c.kind << " " << c.other.dump();
    if (!c.merged) {
      EXPECT_EQ(p->payload, before) << c.kind;
      continue;
    }
    EXPECT_EQ(p->payload.value("amount", -1), c.amount) << c.other.dump();
    if (!c.variant.empty()) {
      EXPECT_EQ(p->payload.value("xp_variant", ""), c.variant) << c.other.dump();
    }
  }
}

// An unknown kind such as "coin" becomes xp. An item's icon is its icon_id, then its base_id, and
// otherwise empty.
TEST_F(LootPickupTest, SetupKindsIconsAndPayloadCopy) {
  struct Case {
    std::string kind;
    Record data;
    std::string expected_kind;
    std::string icon;
  };
  const Case cases[] = {
      {"xp", Record{{"amount", 1}}, "xp", "xp_pickup"},
      {"gold", Record{{"amount", 1}}, "gold", "gold_pickup"},
      {"heart", Record{{"heal_percent", 25.0}}, "heart", "heart_pickup"},
      {"magnet", Record::object(), "magnet", ""},
      {"coin", Record{{"amount", 1}}, "xp", "xp_pickup"},
      {"item", Record{{"item", {{"icon_id", "dewdrop_focus"}, {"base_id", "sunstring_bow"}}}}, "item",
       "dewdrop_focus"},
      {"item", Record{{"item", {{"base_id", "sunstring_bow"}}}}, "item", "sunstring_bow"},
      {"item", Record{{"item", Record::object()}}, "item", ""},
  };
  for (const Case& c : cases) {
    Record data = c.data;
    auto p = pickup(c.kind, data, {1.0f, 2.0f});
    EXPECT_EQ(p->pickup_kind, c.expected_kind) << c.kind;
    EXPECT_EQ(p->_icon_id, c.icon) << c.kind;
    if (!c.icon.empty()) {
      EXPECT_TRUE(VornIconLibrary::has_icon(c.icon)) << c.icon;
    }
    EXPECT_EQ(p->_spawn_origin, Vec2(1.0f, 2.0f));
    EXPECT_EQ(p->z_index, LootPickup::DRAW_LAYER);
    EXPECT_FLOAT_EQ(p->_spawn_scale, 0.1f);
    data["amount"] = 99;  // the pickup holds its own copy
    EXPECT_NE(p->payload.value("amount", 0), 99) << c.kind;
  }
  // A rarity_color in the item wins over the colour of its rarity: the epic item below takes
  // 102030 instead of b779ff.
  EXPECT_EQ(LootPickup::item_frame_color(Record{{"rarity", "epic"}}), Color::hex("b779ff"));
  EXPECT_EQ(LootPickup::item_frame_color(Record{{"rarity", "mythic"}}), Color::hex("d7ded8"));
  EXPECT_EQ(LootPickup::item_frame_color(Record{{"rarity", "epic"}, {"rarity_color", "#102030"}}),
            Color::hex("102030"));
}

TEST_F(LootPickupTest, ReducedVisualsDropThePulseAndThePerTickRedraw) {
  // With no hero to fly to, the pickup stays in the world for all 200 ticks, about 3.3 seconds.
  world.heroes.clear();
  for (bool reduced : {false, true}) {
    auto p = pickup("gold", Record{{"amount", 1}}, {0.0f, 0.0f});
    // The pickup keeps the address of the loop variable. This holds because p is destroyed before
    // the iteration's variable goes away.
    p->reduced_visuals_source = &reduced;
    for (int i = 0; i < 200; ++i) {
      // Cleared before the tick, so the flag shows what this tick queued and not a redraw left
      // over from setup.
      p->clear_redraw_queued();
      p->tick(TICK);
      if (reduced) {
        EXPECT_FALSE(p->redraw_queued());
        // Checked during the pop-in too: reduced visuals keep the growth from 0.1 to 1 and drop
        // only the pulse on top of it.
        EXPECT_FLOAT_EQ(p->display_scale(), p->_spawn_scale);
      }
    }
    EXPECT_FLOAT_EQ(p->_spawn_scale, 1.0f);  // the pop-in is over within a few ticks
    if (!reduced) {
      EXPECT_NE(p->display_scale(), 1.0f);
    }
  }
}

}  // namespace
}  // namespace vg
