// Playing together on the run's side: the party special and its bloom burst,
// downed heroes and their revives (local and online), the partner's hero
// following its input, and partner events taken only from match members.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/recording_online_client.h"
#include "online/online_client.h"
#include "run/coop_session.h"
#include "run/run_controller.h"
#include "run/run_harness.h"
#include "run/shared_world_handlers.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run/vorn_party_rules.h"

namespace vg {
namespace {

// A and B are the two members of the match. STRANGER is never put in the player list, so events
// carrying it must have no effect.
const std::string DEVICE_A = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string DEVICE_B = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const std::string STRANGER = "cccccccccccccccccccccccccccccccc";

// The dodge chance is cleared first, because a dodged hit would leave the hero standing and the
// test would fail at random.
void knock_down(VornHero& hero) {
  hero.dodge_chance = 0.0f;
  hero.take_damage(1.0e9f);
}

// ---------------------------------------------------------------- rules

TEST(PartyRules, SpecialOnlyForOneOfEachHero) {
  // The order of the heroes does not matter, but there must be exactly one of each. A pair of the
  // same kind, a single hero, a third player or an empty list gives no special, read here as an
  // empty id.
  struct Case {
    std::vector<int> kinds;
    bool special;
  } cases[] = {{{0, 1}, true}, {{1, 0}, true}, {{0, 0}, false}, {{1}, false}, {{0, 1, 1}, false}, {{}, false}};
  for (const Case& c : cases) {
    const Record s = VornPartyRules::special_for_kinds(c.kinds);
    EXPECT_EQ(string_or(s, "id", ""), c.special ? "bloom_burst" : "") << c.kinds.size();
  }
}

TEST(PartyRules, EssenceFactorByDistance) {
  struct Case {
    int players;
    double distance, factor;
  } cases[] = {{2, 600, 0.45}, {2, 30, 1.18}, {2, 54, 1.18}, {2, 287, 0.95}, {2, 520, 0.72}, {1, 9999, 1.0}, {0, 0, 1.0}};
  // The factor stays at 1.18 up to 54 units and falls in a straight line to 0.72 at 520. The
  // midpoint 287 gives (1.18 + 0.72) / 2 = 0.95. At 600 it has dropped to 0.45. With fewer than
  // two players distance is ignored and the factor is 1.
  for (const Case& c : cases)
    EXPECT_NEAR(VornPartyRules::coop_xp_multiplier(c.players, c.distance), c.factor, 1e-9) << c.distance;
}

// ---------------------------------------------------------------- a local duo

struct LocalDuo : ::testing::Test {
  RunHarness h;
  RunController* main = nullptr;
  VornHero* one = nullptr;
  VornHero* two = nullptr;

  void SetUp() override {
    h.boot();
    main = h.main;
    h.frame();
    main->_start_game(2, 0);
    h.frame();
    // An ASSERT, because the next lines index both heroes.
    ASSERT_EQ(main->heroes.size(), 2u);
    one = main->heroes[0];
    two = main->heroes[1];
    // Gear may raise the focus gain; these tests count with the base rate.
    one->focus_gain_multiplier = two->focus_gain_multiplier = 1.0f;
  }
  CoopSession& coop() { return main->coop(); }
  // Takes the last enemy in the grid as the one just spawned, so it depends on new enemies being
  // appended. A health of 1000 is far above one burst's damage, so the exact loss can be read off
  // afterwards.
  VornEnemy* enemy_at(Vec2 at) {
    main->_spawn_debug_enemy(0, 0);
    std::vector<VornEnemy*> all = main->enemy_grid.enemies();
    VornEnemy* e = all.back();
    e->position = at;
    e->health = e->max_health = 1000.0f;
    return e;
  }
};

TEST_F(LocalDuo, BurstNeedsAFullMeterAndAFreshTouch) {
  ASSERT_EQ(string_or(main->active_party_special, "id", ""), "bloom_burst");
  // The heroes start apart; a full meter fires only once they touch.
  main->focus_energy = 99.99;
  // One second adds 0.62, which would bring the meter to 100.61, but it is capped at 100. Nothing
  // is spent while the heroes are apart.
  coop()._update_party_focus(1.0);
  EXPECT_DOUBLE_EQ(main->focus_energy, 100.0);
  two->position = one->position + Vec2{53.0f, 0.0f};
  main->team_level = 10;
  VornEnemy* near = enemy_at(one->position + Vec2{339.0f, 0.0f});
  // Exactly 340 from the first hero and 393 from the second, this enemy is spared, so the burst's
  // edge is exclusive. The one at 339 is hit.
  VornEnemy* edge = enemy_at(one->position + Vec2{-340.0f, 0.0f});
  VornEnemy* both = enemy_at(one->position + Vec2{20.0f, 40.0f});
  // A delta of zero runs the contact check without adding charge or running down the cooldown.
  coop()._update_party_focus(0.0);
  EXPECT_DOUBLE_EQ(main->focus_energy, 0.0);
  EXPECT_NEAR(main->bloom_burst_cooldown, 0.9, 1e-9);
  EXPECT_FLOAT_EQ(near->health, 1000.0f - 46.0f);
  EXPECT_FLOAT_EQ(edge->health, 1000.0f);
  // Inside both circles: struck once.
  EXPECT_FLOAT_EQ(both->health, 1000.0f - 46.0f);
  // Staying in contact with a full meter fires nothing more.
  main->focus_energy = 100.0;
  main->bloom_burst_cooldown = 0.0;
  // Meter and cooldown are both ready, so only the unbroken contact holds the burst back. The
  // heroes must part before a touch counts as fresh again.
  coop()._update_party_focus(0.0);
  EXPECT_DOUBLE_EQ(main->focus_energy, 100.0);
}

TEST_F(LocalDuo, MeterChargesByTimeAndKillsAndEmptiesWhenAPartnerFalls) {
  main->focus_energy = 0.0;
  coop()._update_party_focus(10.0);
  // The base rate is 0.62 a second, so ten seconds give 6.2. The two kills that follow add 0.12,
  // and 2.5 when the flag is true.
  EXPECT_NEAR(main->focus_energy, 6.2, 1e-9);
  coop()._add_kill_charge(false);
  coop()._add_kill_charge(true);
  EXPECT_NEAR(main->focus_energy, 6.2 + 0.12 + 2.5, 1e-9);
  knock_down(*two);
  coop()._update_party_focus(1.0);
  EXPECT_DOUBLE_EQ(main->focus_energy, 0.0);
  // While a partner is down, kills add nothing, so the meter cannot be filled ahead of the revive.
  coop()._add_kill_charge(true);
  EXPECT_DOUBLE_EQ(main->focus_energy, 0.0);
}

TEST_F(LocalDuo, DownedHeroCountsDownAndStandsOnTouchAfterThirtySeconds) {
  knock_down(*two);
  ASSERT_FALSE(two->active);
  EXPECT_EQ(two->revive_indicator_text, "REVIVE IN 30");
  struct Step {
    double delta;
    bool touching;
    std::string indicator;
    bool stands;
  } steps[] = {
      {0.5, false, "REVIVE IN 30", false},
      {28.7, true, "REVIVE IN 1", false},   // a touch before 30 s does nothing
      {1.0, false, "TOUCH TO REVIVE", false},
      {0.1, true, "", true},
  };
  // The steps add up: at 0.5 s there are 29.5 s left, shown rounded up as 30; at 29.2 s there is
  // 0.8 left, shown as 1; at 30.2 s the prompt changes, but nobody is touching; at 30.3 s the
  // touch revives.
  for (const Step& s : steps) {
    one->position = s.touching ? two->position + Vec2{30.0f, 0.0f} : two->position + Vec2{300.0f, 0.0f};
    coop()._update_coop_revives(s.delta);
    EXPECT_EQ(two->revive_indicator_text, s.indicator) << s.delta;
    EXPECT_EQ(two->active, s.stands) << s.delta;
  }
  EXPECT_FLOAT_EQ(two->health, two->max_health * 0.4f);
  // The entry goes away with the revive, so no old count remains for a later fall.
  EXPECT_TRUE(main->defeated_elapsed_by_player.empty());
}

TEST_F(LocalDuo, OnlineNoticesChangeNothingOutsideAMatch) {
  const Vec2 at = two->position;
  const Vec2 one_at = one->position;
  // The local duo is not in a match, so each notice sent through this client must be dropped. Ids,
  // positions and sizes are ordinary values, which leaves the missing match as the reason.
  OnlineClient& online = *h.services.online;
  online.remote_input_received.emit("2", Vec2{1, 0}, at + Vec2{100, 0}, 0.0);
  online.remote_view_received.emit("2", Vec2{0, 0}, Vec2{300, 200});
  online.local_position_reconciled.emit(Vec2{40, 0});
  online.remote_burst_received.emit("2");
  // The hero has to be down before the approval arrives, otherwise an approval that was wrongly
  // accepted would go unnoticed.
  knock_down(*two);
  online.revive_approved.emit("1", "2");
  EXPECT_EQ(one->position, one_at);
  EXPECT_EQ(two->remote_position_target, Vec2());
  EXPECT_TRUE(main->world_peer_views.empty());
  EXPECT_FALSE(two->active);
  EXPECT_DOUBLE_EQ(main->bloom_burst_cooldown, 0.0);
}

// ---------------------------------------------------------------- an online pair

// One device of a match: a headless game whose online client records what it
// sends; the test plays the service.
struct Device {
  explicit Device(const std::string& id, const Record& metadata = Record::object())
      : id(id), h(1280, 720, options(id)) {
    auto recording = std::make_unique<RecordingOnlineClient>(h.clock);
    // The plain pointer is kept before ownership moves into the services. It stays usable as long
    // as the harness keeps that client.
    client = recording.get();
    client->match_metadata = metadata;
    h.services.online = std::move(recording);
    h.boot();
    main = h.main;
    h.frame();
    // Both devices receive the same player list and differ only in their own id, which decides the
    // hero each one controls locally.
    Record players = Record::array();
    players.push_back({{"device_id", DEVICE_A}, {"seat", 0}, {"hero", 0}});
    players.push_back({{"device_id", DEVICE_B}, {"seat", 1}, {"hero", 1}});
    client->match_started.emit(players, 77, DEVICE_A);
    h.frame();
  }
  // Static because the constructor calls it while the members are still being initialised.
  static HeadlessServiceOptions options(const std::string& id) {
    HeadlessServiceOptions o;
    o.device_id = id;
    return o;
  }
  VornHero* hero_of(const std::string& device) const { return main->online_hero_by_device.at(device); }
  // Counts every such call since the device was built, start-up included, so tests compare against
  // an earlier count where it may not be zero.
  int sends(const std::string& call) const { return static_cast<int>(client->calls(call).size()); }

  std::string id;
  RunHarness h;
  RecordingOnlineClient* client = nullptr;
  RunController* main = nullptr;
};

struct OnlinePair : ::testing::Test {
  // Two separate games with no link between them. Whatever one sends is only recorded, and a test
  // has to emit the matching event on the other by hand.
  Device a{DEVICE_A};
  Device b{DEVICE_B};
  void SetUp() override {
    ASSERT_TRUE(a.main->online_mode);
    ASSERT_EQ(a.main->game_state, GameState::Playing);
    ASSERT_FALSE(a.hero_of(DEVICE_B)->locally_controlled);
  }
};

TEST_F(OnlinePair, PartnerHeroGlidesToItsReportedPositionWithoutJumps) {
  VornHero* copy = a.hero_of(DEVICE_B);
  // The partner walks right at full speed for 3 s, reporting every 0.05 s,
  // each report arriving here 0.1 s late, then stops.
  Vec2 partner = copy->position;
  const float speed = copy->speed;
  std::vector<Vec2> reports;
  float largest_step = 0.0f;
  // Eighty rounds of 0.05 s make 4 s: sixty of walking, then one second for the copy to settle.
  for (int i = 0; i < 80; ++i) {
    const bool walking = i < 60;
    if (walking) partner += Vec2{speed * 0.05f, 0.0f};
    reports.push_back(partner);
    // Round i delivers the position from round i - 2, which is the 0.1 s delay. The first two
    // rounds deliver nothing. The input direction is not delayed, so it drops to zero while two
    // more walking positions are still on their way.
    if (i >= 2) a.client->remote_input_received.emit(DEVICE_B, Vec2{walking && i < 62 ? 1.0f : 0.0f, 0.0f},
                                                     reports[std::size_t(i - 2)], 100.0);
    const Vec2 before = copy->position;
    // Three frames of 1/60 s make up one 0.05 s report interval.
    for (int t = 0; t < 3; ++t) a.h.frame(1.0 / 60.0);
    largest_step = std::max(largest_step, copy->position.distance_to(before));
  }
  EXPECT_LT(copy->position.distance_to(partner), 2.0f);
  // No 0.05 s moves the copy much further than the partner walks in it: no visible correction.
  EXPECT_LT(largest_step, speed * 0.05f * 1.5f);
}

TEST_F(OnlinePair, InputAndViewsOnlyFromPartnersWithFiniteNumbers) {
  VornHero* copy = a.hero_of(DEVICE_B);
  const Vec2 start = copy->position;
  struct Case {
    std::string device;
    Vec2 position;
    double health;
    bool taken;
  } cases[] = {
      {STRANGER, {400, 400}, 50, false},
      {DEVICE_A, {400, 400}, 50, false},  // this device's own id
      {"", {400, 400}, 50, false},
      {DEVICE_B, {NAN, 1e30f}, NAN, false},
      {DEVICE_B, {start.x + 10, start.y}, 60, true},
  };
  for (const Case& c : cases) {
    const float before = copy->health;
    a.client->remote_input_received.emit(c.device, Vec2{}, c.position, c.health);
    // The rejected ids carry a health of 50, so an accepted report would show as a change. NaN
    // differs from everything, so a NaN health taken over would show as well.
    EXPECT_EQ(copy->health != before, c.taken) << c.device;
    EXPECT_TRUE(copy->remote_position_target.is_finite());
  }
  // The target is the position from the single accepted report, so none of the refused ones left a
  // trace.
  EXPECT_EQ(copy->remote_position_target, Vec2(start.x + 10, start.y));
  // A health not given (-1) leaves the copy's health alone.
  a.client->remote_input_received.emit(DEVICE_B, Vec2{}, start, -1.0);
  EXPECT_FLOAT_EQ(copy->health, 60.0f);

  a.client->remote_view_received.emit(STRANGER, Vec2{1, 2}, Vec2{300, 200});
  a.client->remote_view_received.emit(DEVICE_B, Vec2{NAN, 2}, Vec2{300, 200});
  EXPECT_TRUE(a.main->world_peer_views.empty());
  a.client->remote_view_received.emit(DEVICE_B, Vec2{1, 2}, Vec2{300, 200});
  // The stored half size is the reported one plus 90 on each axis: 300 becomes 390 and 200 becomes
  // 290. The refused view with a NaN centre stored no entry at all.
  EXPECT_EQ(a.main->world_peer_views[DEVICE_B].dump(), R"({"center":[1.0,2.0],"half":[390.0,290.0]})");
}

TEST_F(OnlinePair, LocalHeroTakesReconciledOffsetsOnly) {
  VornHero* own = a.hero_of(DEVICE_A);
  VornHero* copy = a.hero_of(DEVICE_B);
  const Vec2 own_at = own->position, copy_at = copy->position;
  a.client->local_position_reconciled.emit(Vec2{5, 0});
  EXPECT_EQ(own->position, own_at + Vec2(5, 0));
  EXPECT_EQ(copy->position, copy_at);
  // An offset that is not finite is dropped whole; adding it would make the position NaN for good.
  a.client->local_position_reconciled.emit(Vec2{NAN, 0});
  EXPECT_EQ(own->position, own_at + Vec2(5, 0));
  // A correction carries an absolute position and replaces the current one, where a reconciled
  // offset is added to it.
  a.client->local_position_corrected.emit(Vec2{10, 20});
  EXPECT_EQ(own->position, Vec2(10, 20));
}

TEST_F(OnlinePair, FallenHeroIsRequestedByThePartnerAndRevivedOnApproval) {
  // B's hero falls on B: B tells at once with health 0.
  VornHero* fallen_on_b = b.hero_of(DEVICE_B);
  const int before = b.sends("send_input");
  knock_down(*fallen_on_b);
  ASSERT_EQ(b.sends("send_input"), before + 1);
  EXPECT_EQ(b.client->calls("send_input").back()["health"], 0.0);
  // A's copy goes down from the report.
  VornHero* fallen_on_a = a.hero_of(DEVICE_B);
  // Passes B's notice on to A by hand. A health of zero is what puts the copy down.
  a.client->remote_input_received.emit(DEVICE_B, Vec2{}, fallen_on_b->position, 0.0);
  ASSERT_FALSE(fallen_on_a->active);
  // A's hero stands over the copy: nothing before 30 s, then a request at
  // once and one every 0.75 s; B never asks for its own hero.
  VornHero* rescuer = a.hero_of(DEVICE_A);
  VornHero* rescuer_on_b = b.hero_of(DEVICE_A);
  rescuer->position = fallen_on_a->position + Vec2{20, 0};
  // Sets both the reported state and the actual position, so A's hero already stands beside the
  // fallen one on B instead of gliding there.
  rescuer_on_b->set_remote_state(Vec2{}, fallen_on_b->position + Vec2{20, 0}, 100.0f);
  rescuer_on_b->position = fallen_on_b->position + Vec2{20, 0};
  struct Step {
    double delta;
    int requests;
  } steps[] = {{29.0, 0}, {1.0, 1}, {0.5, 1}, {0.25, 2}, {0.75, 3}};
  // The totals are 29, 30, 30.5, 30.75 and 31.5 s. The first request goes out at 30 and the next
  // ones 0.75 s apart, so the step ending at 30.5 sends none.
  for (const Step& s : steps) {
    a.main->coop()._update_coop_revives(s.delta);
    b.main->coop()._update_coop_revives(s.delta);
    EXPECT_EQ(a.sends("request_revive"), s.requests) << s.delta;
  }
  EXPECT_EQ(a.client->calls("request_revive")[0]["target_device_id"], DEVICE_B);
  // B advanced through the same times with a rescuer in contact, so its silence comes from the
  // fallen hero being its own.
  EXPECT_EQ(b.sends("request_revive"), 0);
  // The approval reaches both: both stand the hero up; only B sends its input.
  const int b_inputs = b.sends("send_input");
  const int a_inputs = a.sends("send_input");
  for (Device* d : {&a, &b}) d->client->revive_approved.emit(DEVICE_A, DEVICE_B);
  EXPECT_TRUE(fallen_on_a->active);
  EXPECT_TRUE(fallen_on_b->active);
  EXPECT_FLOAT_EQ(fallen_on_b->health, fallen_on_b->max_health * 0.4f);
  EXPECT_EQ(b.sends("send_input"), b_inputs + 1);
  EXPECT_EQ(a.sends("send_input"), a_inputs);
  // A repeated approval revives nothing more.
  b.client->revive_approved.emit(DEVICE_A, DEVICE_B);
  EXPECT_EQ(b.sends("send_input"), b_inputs + 1);
}

TEST_F(OnlinePair, ApprovalsAndBurstsFromStrangersAreIgnored) {
  VornHero* fallen = a.hero_of(DEVICE_B);
  a.client->remote_input_received.emit(DEVICE_B, Vec2{}, fallen->position, 0.0);
  ASSERT_FALSE(fallen->active);
  // Both ends of an approval have to be match members. This one has an unknown rescuer and the
  // next an unknown target.
  a.client->revive_approved.emit(STRANGER, DEVICE_B);
  a.client->revive_approved.emit(DEVICE_A, STRANGER);
  EXPECT_FALSE(fallen->active);
  // Bursts: a partner's fires whatever the meter holds, once per cooldown; a stranger's or our own never.
  a.client->remote_input_received.emit(DEVICE_B, Vec2{}, fallen->position, 100.0);
  // A report with positive health also stands a fallen copy up again, without any approval.
  ASSERT_TRUE(fallen->active);
  struct Case {
    std::string device;
    double advance;
    bool fires;
  } cases[] = {{STRANGER, 0, false}, {DEVICE_A, 0, false}, {DEVICE_B, 0, true}, {DEVICE_B, 0.5, false},
               {DEVICE_B, 0.5, true}};
  // A burst starts a 0.9 s cooldown. After 0.5 s there is 0.4 left and the partner's next burst is
  // refused; another 0.5 s brings it to zero and the burst fires. No frames run here, so the
  // cooldown is lowered by hand.
  for (const Case& c : cases) {
    a.main->bloom_burst_cooldown = std::max(0.0, a.main->bloom_burst_cooldown - c.advance);
    // Refilled each time to a value below full. Firing empties the meter, so zero afterwards is
    // the sign that the burst went off.
    a.main->focus_energy = 40.0;
    a.client->remote_burst_received.emit(c.device);
    EXPECT_EQ(a.main->focus_energy == 0.0, c.fires) << c.device << " " << c.advance;
  }
  // A remote burst is never sent on.
  EXPECT_EQ(a.sends("send_burst"), 0);
}

TEST_F(OnlinePair, LocalFreshTouchBroadcastsTheBurst) {
  a.main->focus_energy = 100.0;
  VornHero* own = a.hero_of(DEVICE_A);
  a.client->remote_input_received.emit(DEVICE_B, Vec2{}, own->position + Vec2{30, 0}, 100.0);
  // The report alone only sets a target to glide to, so the copy is also placed in contact
  // directly.
  a.hero_of(DEVICE_B)->position = own->position + Vec2{30, 0};
  a.main->coop()._update_party_focus(0.0);
  // A burst set off by a touch on this device goes out once, unlike one that arrived from the
  // partner.
  EXPECT_EQ(a.sends("send_burst"), 1);
}

TEST(ComingBack, OwnHeroStandsWhereTheServiceLastKnewIt) {
  struct Case {
    double x, y;
    bool placed;
  } cases[] = {{-233.5, 324.25, true}, {NAN, 0, false}, {1.0e7, 0, false}};
  for (const Case& c : cases) {
    // The list holds both players, the partner included, so the right entry has to be found by
    // device id and not by position in the list.
    Record states = Record::array({Record{{"device_id", DEVICE_B}, {"seq", 40}, {"x", c.x}, {"y", c.y}, {"health", 80}},
                                   Record{{"device_id", DEVICE_A}, {"seq", 9}, {"x", 1.0}, {"y", 2.0}}});
    // A new device for each case, because the saved states must be in the metadata before the
    // match start is emitted.
    Device b(DEVICE_B, Record{{"type", "resume"}, {"player_states", states}});
    const Vec2 at = b.hero_of(DEVICE_B)->position;
    EXPECT_EQ(at == Vec2(static_cast<float>(c.x), static_cast<float>(c.y)), c.placed) << c.x;
    // This check carries the NaN case: comparing with NaN is false in any event, so the line above
    // would pass even if the bad position had been used.
    EXPECT_TRUE(at.is_finite());
    // The partner's entry is the online client's to hand over, not this one's.
    EXPECT_NE(b.hero_of(DEVICE_A)->position, Vec2(1, 2));
  }
}

}  // namespace
}  // namespace vg
