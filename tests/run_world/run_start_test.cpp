/*
 * Starts whole runs on a booted controller, offline through _start_game and online by emitting
 * match_started on the online client, then reads heroes, registries and game state straight from
 * the controller. A start fills the lists at once, while nodes of an earlier run leave the tree
 * only when a frame has run, so the point at which a test calls h.frame() matters. Online tests
 * feed a roster, a seed and the host's device id, and play the partner through set_remote_state or
 * world_peer_views.
 */
#include <gtest/gtest.h>

#include "platform/scene/scene_tree.h"
#include "run/arena_environment.h"
#include "run/run_controller.h"
#include "run/booted_run.h"
#include "run/run_harness.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "common/recording_online_client.h"

namespace vg {
namespace {

// This device's id in the fixture. Rosters need it so the controller can tell its own row, and
// solo run ids carry it after "solo-".
const std::string OWN = "00112233445566778899aabbccddeeff";

struct Run : BootedRun {
  VornEnemy* enemy(Vec2 at) {
    // A hand-made enemy has to be put in both the tree group and the registry, since the wipe test
    // checks that a new start clears it everywhere.
    auto* e = main->emplace_child<VornEnemy>();
    e->position = at;
    e->add_to_group("enemies");
    main->enemy_registry.register_enemy(e);
    return e;
  }
  // Keeps the rows in the order given, so a test can list seats out of order and see whether the
  // controller sorts them.
  Record roster(std::vector<std::tuple<std::string, int, int>> rows) {
    Record players = Record::array();
    for (auto& [device, seat, hero] : rows) players.push_back({{"device_id", device}, {"seat", seat}, {"hero", hero}});
    return players;
  }
};

TEST_F(Run, OfflineStartsPlaceTheirHeroes) {
  main->_start_game(1, 1);
  ASSERT_EQ(main->heroes.size(), 1u);
  // A lone hero stands in the middle at x 0; two heroes stand 55 to either side of it.
  EXPECT_EQ(main->heroes[0]->position, Vec2(0, 180));
  EXPECT_EQ(main->heroes[0]->hero_kind, 1);
  EXPECT_EQ(main->heroes[0]->player_id, 1);
  EXPECT_EQ(main->heroes[0]->owner, static_cast<ActorOwner*>(main));

  main->_start_game(2, 0, /*sandbox=*/true);
  // Lets the hero of the first start leave the tree before the second run is examined.
  h.frame();
  ASSERT_EQ(main->heroes.size(), 2u);
  EXPECT_EQ(main->heroes[0]->position, Vec2(-55, 180));
  EXPECT_EQ(main->heroes[1]->position, Vec2(55, 180));
  // The choice was hero 0, yet the companion is kind 1. It keeps the p2_ prefix although the debug
  // AI moves it.
  EXPECT_EQ(main->heroes[1]->hero_kind, 1);
  EXPECT_EQ(main->heroes[1]->input_prefix, "p2_");
  EXPECT_TRUE(main->heroes[1]->debug_ai_controlled);
  EXPECT_FALSE(main->heroes[0]->debug_ai_controlled);
  // From x 100 the heroes at 55 and -55 are 45 and 155 away, so the second one must win.
  EXPECT_EQ(main->find_nearest_active_hero({100, 180}), main->heroes[1]);
}

TEST_F(Run, ASecondStartWipesTheFirstRun) {
  main->_start_game(2, 0);
  VornHero* old_hero = main->heroes[0];
  // The raw pointer serves for comparing addresses; the NodeRefs turn false once their nodes are
  // gone, which can be asked safely after the frame.
  NodeRef<VornHero> old_ref(old_hero);
  NodeRef<VornEnemy> old_enemy(enemy({300, 300}));
  // Puts the enemy into the grid; without this the zero entry count further down would prove
  // nothing.
  main->enemy_grid.rebuild();
  main->world_peer_views["mate"] = Record{{"center", {0, 0}}, {"half", {700, 400}}};
  main->defeated_elapsed_by_player["1"] = 12.0;
  main->team_level = 7;
  main->elapsed = 99;
  const std::string first_run_id = main->boss_solo_run_id;
  h.frames_for(0.2);

  main->_start_game(1, 0);
  // The old actors are gone from every list at once and from the tree by the end of the frame.
  EXPECT_EQ(main->heroes.size(), 1u);
  // Compared before the next frame, while the old hero still occupies its address, so the new one
  // cannot have been given the same memory.
  EXPECT_NE(main->heroes[0], old_hero);
  EXPECT_TRUE(main->enemy_registry.empty());
  EXPECT_EQ(main->enemy_grid.grid_entry_count(), 0u);
  EXPECT_EQ(main->enemy_grid.heroes.size(), 1u);
  // Searches the very spot where the old enemy stood.
  EXPECT_EQ(main->find_nearest_enemy({300, 300}, 100), nullptr);
  EXPECT_EQ(main->physics_space.circle_bodies().size(), 1u);
  EXPECT_TRUE(main->defeated_elapsed_by_player.empty());
  EXPECT_TRUE(main->world_peer_views.empty());
  EXPECT_EQ(main->team_level, 1);
  EXPECT_EQ(main->elapsed, 0.0);
  EXPECT_NE(main->boss_solo_run_id, first_run_id);
  // rfind with position 0 matches at the start of the string or not at all, so this is a prefix
  // check.
  EXPECT_EQ(main->boss_solo_run_id.rfind("solo-" + OWN + "-", 0), 0u);
  h.frame();
  EXPECT_FALSE(old_ref);
  EXPECT_FALSE(old_enemy);
  EXPECT_EQ(h.tree.group_size("heroes"), 1u);
}

// Both heroes start on the same point. If the old body still took part in physics, the overlap
// would push the new hero off its start.
TEST_F(Run, TheNewHeroesNeverMeetTheOldBodies) {
  main->_start_game(1, 0);
  main->_start_game(1, 0);  // same frame: the first hero is still in the tree
  const Vec2 start = main->heroes[0]->position;
  h.frame();
  EXPECT_EQ(main->heroes[0]->position, start);
}

TEST_F(Run, HeroesAreKeptInsideTheArenaAndOutOfObstacles) {
  main->_start_game(1, 0);
  VornHero* hero = main->heroes[0];
  hero->position = {5000, -150};
  h.frame();
  // One frame is enough to bring x from 5000 back to the arena limit.
  EXPECT_NEAR(hero->position.x, 1065.0f, 0.001f);
  hero->position = {-550, -580};  // on a chapter 0 landmark
  h.frame();
  // Asks for the centre with a clearance of 26, since a free centre point alone could leave the
  // hero's edge inside the landmark.
  EXPECT_FALSE(main->arena_environment->blocked(hero->position, 26));
}

TEST_F(Run, TheLastHeroFallingEndsTheRunInDefeat) {
  main->_start_game(2, 0);
  // 500 is far above the 100 health of a hero, so one hit is a fall. With a partner standing the
  // run goes on and a revive countdown appears.
  main->heroes[0]->take_damage(500);
  EXPECT_EQ(main->game_state, GameState::Playing);
  EXPECT_EQ(main->heroes[0]->revive_indicator_text, "REVIVE IN 30");
  EXPECT_EQ(main->defeated_elapsed_by_player.count("1"), 1u);
  main->heroes[1]->take_damage(500);
  EXPECT_EQ(main->game_state, GameState::Result);
}

TEST_F(Run, OnlineRosterStartsInSeatOrder) {
  // The mate's row comes first on purpose: seat 0 has to become heroes[0] whatever the order of
  // the rows.
  h.services.online->match_started.emit(roster({{"mate", 1, 0}, {OWN, 0, 1}}), 0, "mate");
  ASSERT_EQ(main->game_state, GameState::Playing);
  ASSERT_EQ(main->heroes.size(), 2u);
  VornHero* first = main->heroes[0];
  VornHero* second = main->heroes[1];
  EXPECT_EQ(first->player_id, 1);
  EXPECT_EQ(first->hero_kind, 1);  // the seat-0 row
  EXPECT_TRUE(first->locally_controlled);
  EXPECT_EQ(first->position, Vec2(-55, 180));
  EXPECT_FALSE(second->locally_controlled);
  EXPECT_EQ(second->position, Vec2(55, 180));
  // A teammate's hero is a replica without a collision layer, so it cannot block the local one.
  EXPECT_EQ(second->body().collision_layer(), 0u);
  EXPECT_EQ(main->online_hero_by_device.at("mate"), second);
  EXPECT_EQ(main->run_loot_seed, 1u);  // seed 0
  // The process-wide generator restarts from the match seed, whatever it held before.
  RunHarness other;
  other.services.random.seed(12345);
  other.boot();
  other.frame();
  other.services.online->match_started.emit(roster({{"mate", 1, 0}, {OWN, 0, 1}}), 0, "mate");
  // Neither harness has run a frame since its match started, so the two states can be compared
  // directly.
  EXPECT_EQ(other.services.random.state(), h.services.random.state());
  EXPECT_TRUE(main->_online_local_hero_is_active());
  // Before the teammate's first view nothing may spawn.
  EXPECT_TRUE(is_infinite_point(main->_find_hidden_spawn_position(28)));
  main->world_peer_views["mate"] = Record{{"center", {55, 180}}, {"half", {730, 450}}};
  EXPECT_TRUE(main->_find_hidden_spawn_position(28).is_finite());

  // A second start during the run is refused and leaves it alone.
  h.services.online->match_started.emit(roster({{"mate", 1, 0}, {OWN, 0, 1}}), 5, "mate");
  // The same pointer shows that the heroes were not rebuilt, although the second message carried
  // another seed.
  EXPECT_EQ(main->heroes[0], first);
}

TEST_F(Run, BrokenRostersAreRefused) {
  // Each roster breaks one rule. The last is built by hand because roster() takes whole seats: 0.5
  // cut down to 0 would look like a valid pair of seats 0 and 1.
  const std::vector<Record> bad = {
      roster({{OWN, 0, 0}}),                              // wrong size
      roster({{OWN, 0, 0}, {OWN, 1, 0}}),                 // repeated device
      roster({{OWN, 0, 0}, {"mate", 0, 0}}),              // repeated seat
      roster({{OWN, 0, 0}, {"mate", 2, 0}}),              // seat out of range
      roster({{"a", 0, 0}, {"mate", 1, 0}}),              // without this device
      roster({{OWN, 0, 0}, {"", 1, 0}}),                  // empty device id
      Record::array({Record{{"device_id", OWN}, {"seat", 0.5}}, Record{{"device_id", "mate"}, {"seat", 1}}}),
  };
  // One controller takes all the rosters in turn, so each refusal must leave it in the menu, ready
  // for the next.
  for (const Record& players : bad) {
    h.services.online->match_started.emit(players, 9, "mate");
    EXPECT_EQ(main->game_state, GameState::Menu) << players.dump();
    EXPECT_TRUE(main->heroes.empty());
  }
  h.services.online->match_started.emit(roster({{OWN, 0, 0}, {"mate", 1, 0}}), 9, "nobody");  // host missing
  EXPECT_EQ(main->game_state, GameState::Menu);
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

TEST_F(Run, HeroesPauseWithTheWorld) {
  main->_start_game(1, 0);
  // The action stays pressed through the pause, so standing still is due to the pause and moving
  // again needs no new press.
  h.input.action_press("p1_right");
  h.frame();
  const float moving = main->heroes[0]->position.x;
  EXPECT_GT(moving, 0.0f);
  h.tree.set_paused(true);
  h.frames_for(0.2);
  EXPECT_EQ(main->heroes[0]->position.x, moving);
  h.tree.set_paused(false);
  h.frame();
  EXPECT_GT(main->heroes[0]->position.x, moving);
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

TEST_F(Run, OnlineTheFallenLocalHeroSpectatesItsPartner) {
  std::vector<std::string> toasts;
  auto c = main->toast_requested.connect([&](std::string text, Color) { toasts.push_back(text); });
  h.services.online->match_started.emit(roster({{OWN, 0, 0}, {"mate", 1, 1}}), 7, OWN);
  ASSERT_EQ(main->heroes.size(), 2u);
  main->heroes[0]->take_damage(500);
  EXPECT_EQ(toasts, std::vector<std::string>{"YOU FELL — SPECTATING YOUR PARTNER"});
  EXPECT_EQ(main->game_state, GameState::Playing);
  // Health 0 in a remote report is how a replica falls. The local hero is already down, so this
  // ends the run.
  main->heroes[1]->set_remote_state({}, {55, 180}, 0);  // the partner's device reports it down
  EXPECT_EQ(main->game_state, GameState::Result);
}

// Online, the local hero's fall is sent at once as an input with health 0 from
// where it fell (not at the next input tick), and the camera turns to the
// partner who still stands. The input tick itself carries the movement, the
// position, the health and the local view.
TEST(OnlineFall, TheFallIsSentAtOnceAndTheCameraTurnsToThePartner) {
  // Builds its own harness because the recording client has to be in place before boot.
  RunHarness h;
  auto recording = std::make_unique<RecordingOnlineClient>(h.clock);
  // Taken before the move; the services own the client from then on.
  RecordingOnlineClient* client = recording.get();
  h.services.online = std::move(recording);
  h.boot();
  RunController* main = h.main;
  h.frame();
  const std::string own = h.services.profile->device_id();
  Record players = Record::array();
  players.push_back({{"device_id", own}, {"seat", 0}, {"hero", 0}});
  players.push_back({{"device_id", "mate"}, {"seat", 1}, {"hero", 1}});
  client->match_started.emit(players, 7, own);
  ASSERT_TRUE(main->online_mode);
  ASSERT_EQ(main->heroes.size(), 2u);
  VornHero* local = main->online_hero_by_device[own];
  VornHero* mate = main->online_hero_by_device["mate"];
  // Looking up a missing device with square brackets gives a null pointer, so both heroes are
  // checked before use.
  ASSERT_TRUE(local && mate && local->locally_controlled);

  h.input.action_press("p1_right");
  h.frame();
  h.input.action_release("p1_right");
  auto inputs = client->calls("send_input");
  ASSERT_FALSE(inputs.empty());
  EXPECT_DOUBLE_EQ(inputs.back()["x"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(inputs.back()["health"].get<double>(), local->health);
  EXPECT_GT(inputs.back()["view_hx"].get<double>(), 0.0);

  // Emptied so that the count of one below covers the fall alone.
  client->sent.clear();
  // No frame runs between this move and the hit, so the message must read the position at the
  // moment of the fall.
  local->position = {300, -120};
  mate->position = {-500, 400};
  local->take_damage(1.0e6f);
  ASSERT_FALSE(local->active);
  inputs = client->calls("send_input");
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_DOUBLE_EQ(inputs[0]["x"].get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(inputs[0]["y"].get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(inputs[0]["px"].get<double>(), 300.0);
  EXPECT_DOUBLE_EQ(inputs[0]["py"].get<double>(), -120.0);
  EXPECT_DOUBLE_EQ(inputs[0]["health"].get<double>(), 0.0);
  EXPECT_EQ(main->camera_target(), mate->position);
  EXPECT_EQ(main->game_state, GameState::Playing);

  // The partner's fall: nothing is sent for a hero this device does not control.
  client->sent.clear();
  mate->set_remote_state({}, {55, 180}, 0);  // the partner's device reports it down
  EXPECT_TRUE(client->calls("send_input").empty());
  EXPECT_EQ(main->game_state, GameState::Result);
}

}  // namespace
}  // namespace vg
