// The loot road of a run: seeds at run start, kill drops and their scatter,
// targets, collection of every kind, the essence cap and the magnet.
#include <algorithm>
#include <cmath>
#include <set>

#include "run/expedition_chapters.h"
#include "run_loot/run_loot_fixture.h"

namespace vg::loot_test {
namespace {

TEST_F(LootRun, EveryStartSeedsTheRunLootAndOpensItsJournal) {
  start_solo();
  const std::string first_run = journal().match_id;
  const std::uint64_t first_seed = main->run_loot_seed;
  ASSERT_TRUE(main->item_factory);
  EXPECT_EQ(main->item_factory->run_seed(), static_cast<std::int64_t>(first_seed));
  EXPECT_EQ(main->gold_event_nonce.size(), 8u);
  EXPECT_EQ(main->gold_event_nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
  Pcg32 magnet(first_seed ^ 0x4D41474EULL);
  EXPECT_DOUBLE_EQ(main->magnet_next_at, -600.0 * std::log(std::max(0.000001, 1.0 - magnet.randd())));
  EXPECT_TRUE(journal().journal_open());
  EXPECT_EQ(first_run.rfind("solo-" + OWN + "-", 0), 0u) << first_run;
  EXPECT_EQ(run_entry().value("outcome", ""), "playing");

  // A second start wipes the first and opens a journal of its own.
  h.clock.advance_ms(5);
  start_solo();
  EXPECT_NE(journal().match_id, first_run);
  EXPECT_TRUE(journal().journal_open());
  EXPECT_EQ(main->gold_event_serial, 0);
  EXPECT_TRUE(main->applied_gold_events.empty());
  EXPECT_EQ(profile().data()["checkpoint_runs"].size(), 2u);

  // The sandbox opens none.
  main->_start_game(2, 0, true);
  h.frame();
  EXPECT_TRUE(journal().match_id.empty());
  EXPECT_EQ(profile().data()["checkpoint_runs"].size(), 2u);

  // Online: the match seed is the loot seed (0 becomes 1), the match id the journal's.
  main->_set_game_state(GameState::Menu);
  start_online("match-zero", 0);
  EXPECT_EQ(main->run_loot_seed, 1u);
  EXPECT_EQ(journal().match_id, "match-zero");
  EXPECT_TRUE(journal().journal_open());
}

TEST_F(LootRun, TwoOfflineRunsStartedInTheSameInstantRollDifferentLoot) {
  // The scripted clock stands still between the starts; the seeds come from
  // the game's own secure source, not the tests' repeatable one.
  h.services.solo_loot_seed = nullptr;
  std::set<std::uint64_t> seeds;
  for (int i = 0; i < 4; ++i) {
    main->_set_game_state(GameState::Menu);
    start_solo();
    seeds.insert(main->run_loot_seed);
  }
  EXPECT_EQ(seeds.size(), 4u);
}

TEST_F(LootRun, GoldEventIdsAreNonceSeedAndSerial) {
  start_solo();
  char expected[64];
  std::snprintf(expected, sizeof expected, "%s:%08x:%d", main->gold_event_nonce.c_str(),
                static_cast<unsigned>(main->run_loot_seed & 0x7FFFFFFF), 1);
  EXPECT_EQ(loot().next_gold_event_id(), expected);
  EXPECT_EQ(main->gold_event_serial, 1);
  EXPECT_NE(loot().next_gold_event_id(), expected);
}

TEST_F(LootRun, KillDropsScatterInsideTheArenaWithTheirPayloads) {
  start_solo();
  main->heroes[0]->position = {5000, 5000};  // nobody collects
  main->heroes[0]->active = false;
  std::set<std::string> kinds;
  // Elite beetles by the arena's corner: drops land inside, less 35 on every side.
  for (int i = 0; i < 60; ++i) main->_generate_enemy_loot(1, {1095.0f, -1795.0f}, 4, true);
  for (LootPickup* p : pickups()) {
    kinds.insert(p->pickup_kind);
    if (p->pickup_kind == "item") continue;  // personal items are not clamped (and there is no owner here)
    EXPECT_LE(p->position.x, 1065.0f);
    EXPECT_GE(p->position.y, -1765.0f);
    if (p->pickup_kind == "gold") {
      EXPECT_GE(p->payload.value("amount", 0), 1);
      EXPECT_EQ(p->payload.value("event_id", "").rfind(main->gold_event_nonce + ":", 0), 0u);
    }
    if (p->pickup_kind == "xp") {
      EXPECT_TRUE(p->is_in_group("essence"));
    }
  }
  EXPECT_TRUE(kinds.count("xp"));
  EXPECT_TRUE(kinds.count("gold"));
}

TEST_F(LootRun, TwoLocalHeroesEachGetTheirOwnItemsFlyingOnlyToThem) {
  start_solo(2);
  // Elite kills until both owners had an item.
  std::set<int> owners;
  for (int i = 0; i < 400 && owners.size() < 2; ++i) {
    main->_generate_enemy_loot(1, {0.0f, -900.0f}, 4, true);
    for (LootPickup* p : pickups())
      if (p->pickup_kind == "item") owners.insert(static_cast<int>(p->payload.value("owner_player_id", -1)));
  }
  ASSERT_EQ(owners, (std::set<int>{1, 2}));
  for (LootPickup* p : pickups()) {
    if (p->pickup_kind != "item") continue;
    const int owner = static_cast<int>(p->payload.value("owner_player_id", -1));
    EXPECT_EQ(p->payload.value("pickup_match_id", ""), journal().match_id);
    // Hero two stands nearer; the item still names its owner only.
    hero(0)->position = p->position + Vec2{200, 0};
    hero(1)->position = p->position + Vec2{10, 0};
    EXPECT_EQ(p->current_target(), hero(static_cast<std::size_t>(owner - 1)));
  }
  // The personal factories are per owner and kept for the run.
  EXPECT_EQ(main->personal_item_factories.size(), 2u);
  EXPECT_TRUE(main->personal_item_factories.count("player-1"));
  EXPECT_TRUE(main->personal_item_factories.count("player-2"));
}

TEST_F(LootRun, The121stCrystalIsDiscardedUntilOneIsGone) {
  start_solo();
  hero()->active = false;
  const Record xp{{"amount", 1}, {"xp_variant", "small"}, {"xp_base_amount", 1}};
  for (int i = 0; i < 125; ++i) main->_spawn_loot_pickup("xp", xp, {float(i), -900.0f});
  EXPECT_EQ(pickups("essence").size(), 120u);
  EXPECT_EQ(main->_spawn_loot_pickup("xp", xp, {0, -900}), nullptr);
  pickups("essence").front()->queue_free();
  EXPECT_NE(main->_spawn_loot_pickup("xp", xp, {0, -900}), nullptr);
  // Other kinds are never capped.
  EXPECT_NE(main->_spawn_loot_pickup("gold", Record{{"amount", 1}}, {0, -900}), nullptr);
}

TEST_F(LootRun, CollectionOfEachKind) {
  start_solo();
  VornHero* h0 = hero();
  // Gold: staged first, then counted.
  const Record gold{{"amount", 3}, {"event_id", "g-1"}};
  EXPECT_TRUE(main->_on_loot_collected("gold", gold, h0));
  EXPECT_EQ(main->run_gold_collected, 3);
  EXPECT_EQ(h0->gold_collected, 3);
  EXPECT_EQ(run_entry()["events"]["g-1"].value("status", ""), "staged");
  // The same event again: accepted, nothing counted twice.
  EXPECT_TRUE(main->_on_loot_collected("gold", gold, h0));
  EXPECT_EQ(main->run_gold_collected, 3);
  // Amounts are clamped to what the chapter's table can drop (tier 1: 36).
  EXPECT_TRUE(main->_on_loot_collected("gold", Record{{"amount", 500}, {"event_id", "g-2"}}, h0));
  EXPECT_EQ(run_entry()["events"]["g-2"].value("amount", 0), 36);

  // A heart heals a quarter of the maximum.
  h0->max_health = 200.0f;
  h0->health = 100.0f;
  EXPECT_TRUE(main->_on_loot_collected("heart", Record{{"heal_percent", 25.0}}, h0));
  EXPECT_FLOAT_EQ(h0->health, 150.0f);
  EXPECT_EQ(toast_text(), "HEART  +50 HP");

  // An item: staged, counted, told.
  const Record it = item();
  ASSERT_FALSE(it.empty());
  EXPECT_TRUE(main->_on_loot_collected("item", item_payload(it), h0));
  EXPECT_EQ(main->run_items_collected, 1);
  EXPECT_EQ(h0->items_collected, 1);
  EXPECT_EQ(run_entry()["events"]["item:" + it.value("id", "")].value("kind", ""), "item");
  std::string rarity = it.value("rarity", "common");
  for (char& c : rarity) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(toast_text().rfind(rarity + " " + it.value("name", ""), 0), 0u) << toast_text();
  EXPECT_NE(toast_text().find("— FOR "), std::string::npos);
  // An item of another match id is refused and stays.
  Record stale = item_payload(item());
  stale["pickup_match_id"] = "solo-old";
  EXPECT_FALSE(main->_on_loot_collected("item", stale, h0));

  // Essence goes to the team's gain.
  const std::int64_t before = loot().essence_counted;
  EXPECT_TRUE(main->_on_loot_collected("xp", Record{{"amount", 4}}, h0));
  EXPECT_EQ(loot().essence_counted, before + 4);

  // Outside "playing" and the post-boss window nothing is collected.
  main->_set_game_state(GameState::Result);
  EXPECT_FALSE(main->_on_loot_collected("gold", Record{{"amount", 1}, {"event_id", "g-3"}}, h0));
  EXPECT_FALSE(main->_on_loot_collected("xp", Record{{"amount", 1}}, h0));
}

TEST_F(LootRun, AMagnetSweepsEveryCrystalIntoOneGain) {
  start_solo();
  hero()->position = {0, 0};
  for (int i = 0; i < 3; ++i)
    main->_spawn_loot_pickup("xp", Record{{"amount", 2}, {"xp_variant", "medium"}}, {600.0f + 10 * i, 600.0f});
  const std::int64_t before = loot().essence_counted;
  EXPECT_TRUE(main->_on_loot_collected("magnet", Record::object(), hero()));
  EXPECT_EQ(loot().essence_counted, before + 6);
  EXPECT_EQ(toast_text(), "XP MAGNET  •  3 CRYSTALS");
  EXPECT_TRUE(pickups("essence").empty());
  // With nothing on the ground the toast still shows, with 0.
  EXPECT_TRUE(main->_on_loot_collected("magnet", Record::object(), hero()));
  EXPECT_EQ(toast_text(), "XP MAGNET  •  0 CRYSTALS");
}

TEST_F(LootRun, SoloMagnetsComeOnTheirClockAwayFromTheHero) {
  start_solo();
  main->magnet_next_at = 10.0;
  main->elapsed = 9.9;
  loot().maybe_spawn_solo_magnet();
  EXPECT_TRUE(pickups("magnet_pickup").empty());
  main->elapsed = 10.0;
  loot().maybe_spawn_solo_magnet();
  auto magnets = pickups("magnet_pickup");
  ASSERT_EQ(magnets.size(), 1u);
  EXPECT_GE(magnets[0]->position.distance_to(hero()->position), 130.0f - 1e-3f);
  EXPECT_GT(main->magnet_next_at, 10.0);
  // One at a time.
  main->elapsed = main->magnet_next_at;
  loot().maybe_spawn_solo_magnet();
  EXPECT_EQ(pickups("magnet_pickup").size(), 1u);
}

TEST_F(LootRun, PickupsFlyToTheHeroAndAreCollectedInTheWorld) {
  start_solo();
  hero()->position = {0, 0};
  main->_spawn_loot_pickup("gold", Record{{"amount", 2}, {"event_id", "fly-1"}}, {60, 0});
  main->_spawn_loot_pickup("item", item_payload(item()), {-50, 0}, 1);
  h.frames_for(0.5);
  EXPECT_TRUE(pickups().empty());
  EXPECT_EQ(main->run_gold_collected, 2);
  EXPECT_EQ(main->run_items_collected, 1);
}

// In the shared world only the host rolls a death's shared drops, and it
// publishes them as rows in one message instead of spawning them itself;
// every device still rolls its own hero's items for that death.
TEST_F(LootRun, TheSharedWorldHostPublishesADeathsSharedDropsAsRows) {
  start_online("match-w");
  main->heroes[0]->position = {5000, 5000};  // nobody collects
  struct Case {
    const char* name;
    bool world;
    std::string host;
    std::string death;
    bool publishes;
    bool spawns_shared;
  };
  const Case cases[] = {
      {"host, world death", true, OWN, "death-7", true, false},
      {"guest, world death", true, PARTNER, "death-8", false, false},
      {"host, local death", true, OWN, "", false, true},
      {"no shared world, local death", false, OWN, "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    online->world_rules = c.world;
    main->online_host_device_id = c.host;
    online->sent.clear();
    for (LootPickup* p : pickups()) p->queue_free();
    h.frame();
    // Elite beetles by the arena's corner: several drops, scattered and clamped.
    std::vector<std::string> personal;
    for (int i = 0; i < 12; ++i) {
      const std::string death = c.death.empty() ? "" : c.death + "-" + std::to_string(i);
      const auto ids = main->_generate_enemy_loot(1, {1095.0f, -1795.0f}, 4, true, death);
      personal.insert(personal.end(), ids.begin(), ids.end());
    }
    const auto published = online->calls("send_world_pickup_spawn");
    ASSERT_EQ(published.size(), c.publishes ? 12u : 0u);
    for (std::size_t i = 0; i < published.size(); ++i) {
      const std::string death = c.death + "-" + std::to_string(i);
      EXPECT_EQ(published[i].value("death_id", ""), death);
      const Record& rows = published[i]["pickups"];
      ASSERT_FALSE(rows.empty()) << "an elite beetle always drops essence";
      for (std::size_t k = 0; k < rows.size(); ++k) {
        const Record& row = rows[k];
        EXPECT_EQ(row.value("pickup_id", ""), death + ":drop:" + std::to_string(k));
        const std::string kind = row.value("kind", "");
        EXPECT_TRUE(kind == "xp" || kind == "gold" || kind == "heart") << kind;
        EXPECT_LE(row.value("x", 1e9), 1065.0);
        EXPECT_GE(row.value("y", -1e9), -1765.0);
        ASSERT_TRUE(row["payload"].is_object());
        EXPECT_FALSE(row["payload"].contains("event_id")) << "the service names shared gold";
        if (kind == "gold") {
          EXPECT_GE(row["payload"].value("amount", 0), 1);
        }
      }
    }
    std::size_t shared_spawned = 0;
    for (LootPickup* p : pickups()) {
      if (p->pickup_kind != "item") {
        ++shared_spawned;
        continue;
      }
      // A world death's items are this device's own and wait for its collection.
      if (!c.death.empty()) {
        EXPECT_EQ(p->payload.value("world_death_id", "").rfind(c.death + "-", 0), 0u);
        const std::string id = p->payload["item"].value("id", "");
        EXPECT_NE(std::find(personal.begin(), personal.end(), id), personal.end());
      }
    }
    EXPECT_EQ(shared_spawned > 0, c.spawns_shared);
    if (c.death.empty()) {
      EXPECT_TRUE(personal.empty());
    }
  }
}

}  // namespace
}  // namespace vg::loot_test
