/*
 * Checks what a level-up pick does to the hero and to the run, and how often the offers bring a
 * union or its parts. One fixture opens a level-up, replaces the drawn cards with chosen ones and
 * presses one through _choose_upgrade; the tests then look at the hero's numbers, the upgrade
 * queue and the game state. The other fixture repeats the draw itself and measures runs of misses
 * against the two miss counters kept on the hero. Ranks are granted before the level-up opens,
 * because the offers, and whether a full build is skipped, depend on them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "abilities/ability_catalog.h"
#include "abilities/level_up_offers.h"
#include "abilities/upgrade_rarity.h"
#include "level_up_fixture.h"

namespace vg {
namespace {

// Raises an upgrade to `rank` through the hero's own rules.
void grant(VornHero& hero, const std::string& id, int rank) {
  while (hero.get_upgrade_level(id) < rank) ASSERT_TRUE(hero.apply_upgrade(id)) << id;
}

// Builds a card from the catalog definition plus its rarity fields. A union's row also carries the
// "fusion" flag, so a test card has to go through here rather than hold a bare id.
Record offer_of(const std::string& id) {
  if (AbilityCatalog::is_fusion(id)) {
    Record row = UpgradeRarity::decorate(AbilityCatalog::definition(id));
    row["fusion"] = true;
    return row;
  }
  return UpgradeRarity::decorate(AbilityCatalog::definition(id));
}

// Five actives and five passives, every one at its highest rank, and no two
// of them the parts of one union.
void fill_loadout_to_the_top(VornHero& hero) {
  // Each top rank is read from the catalog, so the loadout stays full if a maximum changes there.
  // An entry without "max" would give 0 and grant would add nothing.
  for (const char* id : {"basic_shot", "thorn_halo", "sunseed", "fireflies", "guardian_wisp", "damage", "cooldown",
                         "speed", "health", "range"})
    grant(hero, id, static_cast<int>(AbilityCatalog::definition(id).value("max", 0)));
}

// The hero's numbers before a pick.
struct Before {
  // Plain copies, because the pick changes the hero in place and the checks need the old values
  // beside the new ones.
  float damage, attack_range, max_health, health, pickup_radius;
  int upgrades_chosen;
  int rank(const VornHero& hero, const std::string& id) const { return hero.get_upgrade_level(id); }
  explicit Before(const VornHero& h)
      : damage(h.damage), attack_range(h.attack_range), max_health(h.max_health), health(h.health),
        pickup_radius(h.pickup_radius), upgrades_chosen(h.upgrades_chosen) {}
};

// One row of the pick table: prepare shapes a new hero, pick is the id pressed, applied is the
// result expected from _choose_upgrade, and check compares the hero with the snapshot taken just
// before the press.
struct ChoiceCase {
  const char* name;
  std::function<void(VornHero&)> prepare;
  std::string pick;
  bool applied;
  std::function<void(const Before& before, const VornHero& after)> check;
};

struct UpgradeChoice : LevelUpRun {
  // Opens a level-up for the solo hero and puts exactly `offers` on screen.
  void offer(const std::vector<std::string>& ids) {
    // Goes through the real opening first, so the queue and the state are set by the run itself
    // whenever the hero can still be offered something.
    main->_begin_level_up();
    if (main->game_state != GameState::LevelUp) {
      // A full build is skipped at once; the test puts its cards up anyway.
      main->_set_game_state(GameState::LevelUp);
      // The skip leaves the queue without a chooser, and a press with an empty queue is refused
      // whatever the card. Putting the hero back makes the refusal depend on the pick.
      main->upgrade_queue = {main->heroes[0]};
    }
    // The drawn cards are thrown away. A press counts only for an id among the current choices, so
    // the picked id must be put there.
    main->current_upgrade_choices = Record::array();
    for (const std::string& id : ids) main->current_upgrade_choices.push_back(offer_of(id));
  }
};

TEST_F(UpgradeChoice, APickChangesTheHeroByItsKind) {
  const std::vector<ChoiceCase> cases = {
      {"a new upgrade gains its first rank", [](VornHero&) {}, "damage", true,
       [](const Before& b, const VornHero& a) {
         EXPECT_EQ(a.get_upgrade_level("damage"), 1);
         // The first rank multiplies damage by 1.18: a hero at 20 would go to 23.6.
         EXPECT_FLOAT_EQ(a.damage, b.damage * 1.18f);
         EXPECT_EQ(a.upgrades_chosen, b.upgrades_chosen + 1);
       }},
      {"an owned upgrade ranks up", [](VornHero& h) { grant(h, "range", 2); }, "range", true,
       [](const Before& b, const VornHero& a) {
         EXPECT_EQ(a.get_upgrade_level("range"), 3);
         // The snapshot already includes the two granted ranks, so 1.2 is the step from rank 2 to
         // rank 3 and not the total gain over a fresh hero.
         EXPECT_NEAR(a.attack_range, b.attack_range * 1.2f, 1e-3);
       }},
      {"a union consumes its parts", [](VornHero& h) {
         grant(h, "basic_shot", 3);
         grant(h, "projectile", 2);
       },
       "bloom_barrage", true,
       [](const Before& b, const VornHero& a) {
         EXPECT_TRUE(a.has_fusion("bloom_barrage"));
         EXPECT_TRUE(a.is_ability_consumed("basic_shot"));
         EXPECT_TRUE(a.is_ability_consumed("projectile"));
         // An epic union strengthens its active part and, for the signature, the damage once.
         EXPECT_NEAR(a.fusion_rarity_bonus.at("basic_shot"), 0.084, 1e-6);
         // The factor is 1 + 0.084, the same bonus that was just checked on the active part.
         EXPECT_NEAR(a.damage, b.damage * 1.084f, 1e-3);
         const auto actives = a.active_inventory(AbilityCatalog::ACTIVE_IDS());
         ASSERT_FALSE(actives.empty());
         // The union stands first in the active list, and the passive list is empty, so the
         // consumed projectile no longer takes up a passive slot.
         EXPECT_EQ(actives.front(), "bloom_barrage");
         EXPECT_EQ(a.passive_inventory(AbilityCatalog::ACTIVE_IDS()).size(), 0u);
       }},
      {"a union whose parts are short is refused", [](VornHero& h) { grant(h, "basic_shot", 3); }, "bloom_barrage",
       false,
       [](const Before& b, const VornHero& a) {
         // Only basic_shot was raised here; the accepted case above also had projectile at 2. A
         // refusal must leave the part usable and the pick count as it was.
         EXPECT_FALSE(a.has_fusion("bloom_barrage"));
         EXPECT_EQ(a.upgrades_chosen, b.upgrades_chosen);
         EXPECT_FALSE(a.is_ability_consumed("basic_shot"));
       }},
      {"mending heals a fifth of the health", [](VornHero& h) { h.health = 50; }, "run_mend", true,
       [](const Before& b, const VornHero& a) {
         // The fifth is taken from the maximum, not from the current or the missing health: with a
         // maximum of 100, 50 becomes 70.
         EXPECT_FLOAT_EQ(a.health, 50 + b.max_health * 0.2f);
         EXPECT_EQ(a.upgrades_chosen, b.upgrades_chosen);  // a run bonus is no upgrade
       }},
      {"renewal never heals past the maximum", [](VornHero& h) { h.health = h.max_health - 3; }, "run_guard", true,
       [](const Before&, const VornHero& a) { EXPECT_FLOAT_EQ(a.health, a.max_health); }},
      {"growth widens the pickup reach", [](VornHero&) {}, "run_reach", true,
       [](const Before& b, const VornHero& a) {
         // The reach grows by a flat 8 and not by a factor. Like the other run bonuses it is no
         // ranked upgrade, so no entry for it may appear in upgrade_levels.
         EXPECT_FLOAT_EQ(a.pickup_radius, b.pickup_radius + 8);
         EXPECT_TRUE(a.upgrade_levels.count("run_reach") == 0);
       }},
      {"a run bonus is refused with a full loadout", fill_loadout_to_the_top, "run_mend", false,
       [](const Before& b, const VornHero& a) { EXPECT_FLOAT_EQ(a.health, b.health); }},
      {"an upgrade at its highest rank is refused", fill_loadout_to_the_top, "damage", false,
       [](const Before& b, const VornHero& a) {
         // 5 is the rank the loadout helper reached from the catalog's maximum, so the press must
         // neither add a sixth rank nor multiply the damage again.
         EXPECT_EQ(a.get_upgrade_level("damage"), 5);
         EXPECT_FLOAT_EQ(a.damage, b.damage);
       }},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own run, so ranks and consumed parts from one row cannot leak into the
    // next.
    VornHero* hero = start(1, 0);
    ASSERT_NE(hero, nullptr);
    c.prepare(*hero);
    // Offered after prepare, so the level-up sees the finished build, and before the snapshot, so
    // anything the opening changes is not taken for an effect of the pick.
    offer({c.pick, "speed", "magnet"});
    const Before before(*hero);
    const int damage_rank = hero->get_upgrade_level("damage");

    EXPECT_EQ(main->_choose_upgrade(c.pick), c.applied);
    c.check(before, *hero);
    (void)damage_rank;
    // The run ends up in one of three states: an accepted pick resumes play, a refusal with a full
    // loadout skips the hero, and any other refusal leaves the hero choosing.
    if (c.applied) {
      // The solo hero has chosen: play resumes.
      EXPECT_EQ(main->game_state, GameState::Playing);
      EXPECT_TRUE(main->upgrade_queue.empty());
    } else if (LevelUpOffers::full_ability_loadout(*hero)) {
      // Refused, and the fresh draw finds nothing: the hero is skipped.
      EXPECT_EQ(main->game_state, GameState::Playing);
      EXPECT_TRUE(main->upgrade_queue.empty());
      // The notice tells this path from an accepted pick, which also ends in Playing with an empty
      // queue.
      EXPECT_EQ(dynamic_cast<Label*>(main->loot_toast_label)->text(), "BUILD FULL \u2014 NO ELIGIBLE UPGRADE");
    } else {
      // Refused: the same hero chooses again from a fresh draw.
      EXPECT_EQ(main->game_state, GameState::LevelUp);
      ASSERT_EQ(main->upgrade_queue.size(), 1u);
      EXPECT_EQ(main->upgrade_queue.front(), hero);
      // The whole list is compared in order, so a fresh draw may share some of these ids and still
      // count as new.
      EXPECT_NE(offer_ids(), (std::vector<std::string>{c.pick, "speed", "magnet"}));
    }
  }
}

// Covers a press for a card that is not on screen, an empty id, and a press when nobody is
// choosing. Each returns false and leaves ranks, offers and state alone.
TEST_F(UpgradeChoice, AStalePressChangesNothing) {
  VornHero* hero = start();
  offer({"damage", "speed", "magnet"});
  const auto offers = offer_ids();
  EXPECT_FALSE(main->_choose_upgrade("armor"));
  EXPECT_FALSE(main->_choose_upgrade(""));
  EXPECT_EQ(hero->get_upgrade_level("armor"), 0);
  EXPECT_EQ(offer_ids(), offers);
  EXPECT_EQ(main->game_state, GameState::LevelUp);
  // Without anyone choosing, a press is nothing.
  main->upgrade_queue.clear();
  // "damage" is still among the current choices, so only the empty queue can be the reason for
  // this refusal.
  EXPECT_FALSE(main->_choose_upgrade("damage"));
  EXPECT_EQ(hero->get_upgrade_level("damage"), 0);
}

// One level-up queues both heroes. They choose one after the other, and the game stays in LevelUp
// until the queue is empty.
TEST_F(UpgradeChoice, AnOfflineDuoChoosesInTurn) {
  start(2, 0);
  ASSERT_EQ(main->heroes.size(), 2u);
  VornHero* first = main->heroes[0];
  VornHero* second = main->heroes[1];
  main->_on_essence_collected(20);
  ASSERT_EQ(main->game_state, GameState::LevelUp);
  ASSERT_EQ(main->upgrade_queue.size(), 2u);
  EXPECT_EQ(main->upgrade_queue.front(), first);
  EXPECT_NE(title().find("REVORAD"), std::string::npos) << title();

  const std::string pick = offer_ids().front();
  // The offer is drawn at random and may be an upgrade the hero already owns, so the gain is
  // measured from the rank before the pick.
  const int rank_before = first->get_upgrade_level(pick);
  ASSERT_TRUE(main->_choose_upgrade(pick));
  // The second hero's cards follow; the world stays paused.
  EXPECT_EQ(main->game_state, GameState::LevelUp);
  ASSERT_EQ(main->upgrade_queue.size(), 1u);
  EXPECT_EQ(main->upgrade_queue.front(), second);
  EXPECT_NE(title().find("RIVUVOVU"), std::string::npos) << title();
  EXPECT_EQ(main->current_upgrade_choices.size(), 3u);
  // A run bonus leaves no rank behind, so the rank check holds only for the other picks.
  if (!AbilityCatalog::is_run_bonus(pick)) {
    EXPECT_EQ(first->get_upgrade_level(pick), rank_before + 1);
  }

  // The last pick empties the queue, which has to undo all three signs of the level-up: the state,
  // the paused tree and the visible layer.
  ASSERT_TRUE(main->_choose_upgrade(offer_ids().front()));
  EXPECT_EQ(main->game_state, GameState::Playing);
  EXPECT_FALSE(h.tree.paused());
  EXPECT_FALSE(main->level_layer->visible());
}

TEST_F(UpgradeChoice, AFreshHeroSeesItsSlotsInTheTitle) {
  start(1, 0);
  main->_on_essence_collected(20);
  // A fresh hero already fills one active slot with its signature, hence 1/5 beside 0/5.
  EXPECT_EQ(title(),
            "REVORAD \u2014 CHOOSE   \u2022   ACTIVE 1/5 (SIGNATURE INCLUDED)   \u2022   PASSIVE 0/5");
  EXPECT_EQ(wait_line(), "");
  EXPECT_EQ(card_ids().size(), 3u);
  // Ties the cards on screen to the offers behind them: each offer needs a card named "Offer_"
  // plus its id, in whatever order the cards stand.
  for (const std::string& id : offer_ids()) {
    const auto cards = card_ids();
    EXPECT_NE(std::find(cards.begin(), cards.end(), "Offer_" + id), cards.end()) << id;
  }
}

TEST_F(UpgradeChoice, AFullBuildIsSkippedWithANotice) {
  VornHero* hero = start(1, 0);
  fill_loadout_to_the_top(*hero);
  // Read after the grants, so a difference later could only come from the level-up.
  const int chosen = hero->upgrades_chosen;
  main->_on_essence_collected(20);
  // The level is gained, nothing is offered and play goes on.
  EXPECT_EQ(main->team_level, 2);
  EXPECT_TRUE(main->current_upgrade_choices.empty());
  EXPECT_TRUE(card_ids().empty());
  EXPECT_EQ(main->game_state, GameState::Playing);
  EXPECT_FALSE(h.tree.paused());
  EXPECT_EQ(hero->upgrades_chosen, chosen);
  auto* toast = dynamic_cast<Label*>(main->loot_toast_label);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->text(), "BUILD FULL \u2014 NO ELIGIBLE UPGRADE");
  EXPECT_EQ(toast->get_color("font_color"), RunController::MUTED);
}

// ---------------------------------------------------------------- the union pity rule

struct PitySequence : LevelUpRun {
  // Draws `draws` times for the same hero and returns, per draw, whether the
  // offers held one of `targets`.
  std::vector<bool> draw_hits(int draws, const std::vector<std::string>& targets) {
    std::vector<bool> hits;
    for (int i = 0; i < draws; ++i) {
      // Draws again without picking, so the build stays the same and only the random state and the
      // miss counters move between draws.
      main->_show_upgrade_choices();
      bool hit = false;
      for (const std::string& id : offer_ids())
        hit = hit || std::find(targets.begin(), targets.end(), id) != targets.end();
      hits.push_back(hit);
    }
    return hits;
  }
  // Length of the longest unbroken row of misses: hit, miss, miss, hit, miss gives 2. An empty
  // list gives 0.
  static int longest_miss_run(const std::vector<bool>& hits) {
    int longest = 0, run = 0;
    for (bool hit : hits) {
      run = hit ? 0 : run + 1;
      longest = std::max(longest, run);
    }
    return longest;
  }
};

// With both parts at the needed ranks, a draw without the union must be followed by one that has
// it. Several seeds are tried so the result does not hang on one lucky sequence.
TEST_F(PitySequence, AReadyUnionNeverMissesTwoDrawsInARow) {
  for (std::uint64_t seed : {1u, 7u, 99u, 2024u}) {
    SCOPED_TRACE(seed);
    VornHero* hero = start(1, 0);
    grant(*hero, "basic_shot", 3);
    grant(*hero, "projectile", 2);
    main->_on_essence_collected(20);
    ASSERT_EQ(main->game_state, GameState::LevelUp);
    // Seeded after the level-up has made its own first draw, so the 60 counted draws repeat from
    // run to run. That first draw may already have left one miss on the counter.
    main->offer_rng.seed(seed);
    const auto hits = draw_hits(60, {"bloom_barrage"});
    EXPECT_LE(longest_miss_run(hits), 1);
    // The rule had something to do: the draw alone missed now and then.
    EXPECT_NE(std::count(hits.begin(), hits.end(), false), 0);
    EXPECT_LE(hero->union_ready_offer_misses, 1);
    // A ready union counts its misses on its own counter, so the one for started unions must stay
    // at 0.
    EXPECT_EQ(hero->union_progress_offer_misses, 0);
  }
}

TEST_F(PitySequence, AStartedUnionsPartComesByTheFourthDraw) {
  for (std::uint64_t seed : {3u, 11u, 500u}) {
    SCOPED_TRACE(seed);
    VornHero* hero = start(1, 0);
    // Briar Bastion started (thorn halo and barkskin at rank 1, both need 3).
    grant(*hero, "thorn_halo", 1);
    grant(*hero, "armor", 1);
    main->_on_essence_collected(20);
    ASSERT_EQ(main->game_state, GameState::LevelUp);
    main->offer_rng.seed(seed);
    const auto hits = draw_hits(80, {"thorn_halo", "armor"});
    // Either part counts as a hit. Three misses in a row are allowed and the fourth draw must
    // bring one: miss, miss, miss, hit gives 3 and passes.
    EXPECT_LE(longest_miss_run(hits), 3);
    EXPECT_NE(std::count(hits.begin(), hits.end(), false), 0);
    EXPECT_LE(hero->union_progress_offer_misses, 3);
    EXPECT_EQ(hero->union_ready_offer_misses, 0);
  }
}

// The counter has to survive picks and new level-ups within a run, and start from 0 on the next
// run's hero.
TEST_F(PitySequence, TheCountersLastAcrossLevelUpsAndEndWithTheRun) {
  VornHero* hero = start(1, 0);
  grant(*hero, "basic_shot", 3);
  grant(*hero, "projectile", 2);
  // Offers without the union, level after level: the second level-up brings it.
  main->offer_rng.seed(5);
  int misses_in_a_row = 0;
  for (int level = 0; level < 12; ++level) {
    // Enough essence for a level in each of the twelve rounds. The pick below must bring play
    // back, or the next round would not start from a running game.
    main->_on_essence_collected(1000);
    ASSERT_EQ(main->game_state, GameState::LevelUp);
    const auto ids = offer_ids();
    const bool hit = std::find(ids.begin(), ids.end(), "bloom_barrage") != ids.end();
    misses_in_a_row = hit ? 0 : misses_in_a_row + 1;
    EXPECT_LE(misses_in_a_row, 1) << level;
    // Compared on every level with a count kept by the test, so a counter that was reset by a pick
    // or raised twice for one draw would show at once.
    EXPECT_EQ(hero->union_ready_offer_misses, misses_in_a_row);
    // Take anything but the union, so it stays ready.
    for (const std::string& id : ids)
      if (id != "bloom_barrage") {
        // Stops after one pick, since the press closes the level-up and the copied ids are no
        // longer on offer.
        ASSERT_TRUE(main->_choose_upgrade(id));
        break;
      }
    ASSERT_EQ(main->game_state, GameState::Playing);
  }
  // A new run's hero starts with no misses.
  VornHero* next = start(1, 0);
  EXPECT_EQ(next->union_ready_offer_misses, 0);
  EXPECT_EQ(next->union_progress_offer_misses, 0);
}

}  // namespace
}  // namespace vg
