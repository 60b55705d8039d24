// The end of a run: recorded once whatever ends it and in whatever order the
// ends arrive, the chapter it unlocks, the sound it plays, and the texts of
// its result screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "common/recording_online_client.h"
#include "loot/profile_store.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "presentation/audio_director.h"
#include "run/expedition_chapters.h"
#include "run/run_end.h"
#include "run/vorn_hero.h"
#include "run_e2e/e2e_game.h"

namespace vg {
namespace {

// The order of the enumerators matters: the permutation test sorts by it, and with Victory lowest
// the first six of its 24 orders are the won ones.
enum class End { Victory, Defeat, Leave, TimeOut };

// Names an end for the failure trace. The return after the switch serves only a value outside the
// enum.
const char* end_name(End e) {
  switch (e) {
    case End::Victory: return "victory";
    case End::Defeat: return "defeat";
    case End::Leave: return "leave";
    case End::TimeOut: return "time-out";
  }
  return "";
}

// Brings one end about the way the game does.
void arrive(test::E2eGame& g, End e) {
  RunController& c = *g.main;
  switch (e) {
    case End::Victory:
      // The flag alone ends nothing here; the tick after it lets the controller act on it. When
      // victory arrives late, that same tick must leave the finished run as it was recorded.
      c.boss_defeated = true;
      c.fixed_tick(1.0 / 60.0);
      break;
    case End::Defeat:
      for (VornHero* hero : c.heroes) hero->take_damage(1.0e7f);
      g.frame();
      break;
    case End::Leave:
      c._end_run(false);
      break;
    case End::TimeOut:
      // The maximum moves the clock forward to the end of the grace period but never back, so a
      // run already past that point keeps its longer time.
      c.elapsed = std::max(c.elapsed, ExpeditionChapters::duration(c.selected_dungeon) + RunController::FINALE_GRACE);
      c.fixed_tick(1.0 / 60.0);
      break;
  }
}

// A missing key reads as 0, so a counter can be compared before a profile has recorded its first
// run.
std::int64_t whole(const ProfileStore& p, const char* key) { return p.data().value(key, std::int64_t{0}); }

// One game and one profile serve all the runs, so each pass compares the counters with the values
// it read before its own start. A second recording of the same run would show as a step of 2.
TEST(EndOfRun, IsRecordedOnceWhateverEndsItAndInEveryOrderOfArrival) {
  test::E2eGame g;
  g.boot();
  RunController& c = *g.main;
  ProfileStore& profile = *g.services.profile;
  std::array<End, 4> order{End::Victory, End::Defeat, End::Leave, End::TimeOut};
  // next_permutation walks upward and returns false after the highest order, so only a sorted
  // start visits all 4! = 24.
  std::sort(order.begin(), order.end());
  int run = 0;
  do {
    std::string trace;
    for (End e : order) trace += std::string(end_name(e)) + " ";
    SCOPED_TRACE(trace);
    const std::int64_t runs = whole(profile, "total_runs");
    const std::int64_t victories = whole(profile, "victories");
    const std::int64_t kills = whole(profile, "lifetime_kills");
    c.selected_dungeon = 0;
    c._start_game(1, 0);
    ASSERT_EQ(c.game_state, GameState::Playing);
    g.frames_for(0.5);
    // A different number in each run keeps a total left over from the previous run from passing as
    // this one's.
    c.heroes[0]->kills = 3 + run;  // what the hero's arrows counted
    // Each run is longer than the start value of the one before, so the longest run has to be
    // updated. The time-out may raise the time further, hence the check for at least this value.
    c.elapsed = 100.0 + run;
    const double played = c.elapsed;
    // Taken after the run has played and before any end arrives: this run's sound must be at or
    // after this moment, the opposite sound strictly before it.
    const double now = static_cast<double>(g.clock.monotonic_ms()) / 1000.0;
    // The first end decides the outcome; the other three reach a run that is already over and must
    // add nothing.
    for (End e : order) arrive(g, e);
    ++run;
    ASSERT_EQ(c.game_state, GameState::Result);
    const bool won = order.front() == End::Victory;
    EXPECT_EQ(whole(profile, "total_runs"), runs + 1);
    EXPECT_EQ(whole(profile, "victories"), victories + (won ? 1 : 0));
    // The run counter has already moved on, so 1 is taken off again: in the first pass run is 1
    // and the hero had 3 + 1 - 1 = 3 kills.
    EXPECT_EQ(whole(profile, "lifetime_kills"), kills + 3 + run - 1);
    EXPECT_GE(profile.data().value("longest_run", 0.0), played);
    EXPECT_EQ(c.result_layer->find<Label>("ResultTitle")->text(), won ? "THE BLOOM ENDURES" : "THE VORN PREVAILS");
    EXPECT_GE(g.services.audio->last_played(won ? "victory" : "defeat"), now);
    EXPECT_LT(g.services.audio->last_played(won ? "defeat" : "victory"), now);
    // One screen: a single way back, focused.
    EXPECT_NE(c.result_return_button.get(), nullptr);
    EXPECT_EQ(c.ui_root()->focus_owner(), c.result_return_button.get());
    c.result_return_button->pressed.emit();
    ASSERT_EQ(c.game_state, GameState::Menu);
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(run, 24);
  // The file holds the same as memory.
  profile.wait_for_writes();
  ProfileStore reread(g.clock, g.user.path(), [] { return std::string(test::DEVICE_ID); });
  reread.load();
  EXPECT_EQ(whole(reread, "total_runs"), 24);
  // Victory comes first in 3! = 6 of the 24 orders; in the other 18 it arrives too late to count.
  EXPECT_EQ(whole(reread, "victories"), 6);
}

struct ChapterCase {
  int chapter;
  std::int64_t unlocked_after;
  bool note;
};

TEST(EndOfRun, AVictoryUnlocksTheNextChapterUpToTheLast) {
  // The unlock follows from the chapter won, not from the previous unlock: winning chapter 3 on a
  // new profile gives 4 at once. Chapter 4 is the last, so the value stays at 4 instead of 5 and
  // no note appears.
  for (const ChapterCase& k : {ChapterCase{0, 1, true}, ChapterCase{3, 4, true}, ChapterCase{4, 4, false}}) {
    SCOPED_TRACE(k.chapter);
    // A new game for each case, because an unlock kept from an earlier one could hide a missing
    // one.
    test::E2eGame g;
    g.boot();
    RunController& c = *g.main;
    c.selected_dungeon = k.chapter;
    c._start_game(1, 0);
    c._end_run(true);
    EXPECT_EQ(g.services.profile->unlocked_dungeon(), k.unlocked_after);
    const std::string line = c.result_layer->find<Label>("ResultChapterLine")->text();
    EXPECT_EQ(line.find("NEXT CHAPTER UNLOCKED") != std::string::npos, k.note) << line;
    const Record clears = g.services.profile->data()["dungeon_progress"]["clears"];
    EXPECT_EQ(clears[static_cast<std::size_t>(k.chapter)], 1);
  }
}

TEST(EndOfRun, ALossUnlocksNothingAndTheSandboxWritesNothing) {
  auto client_game = [] {
    auto g = std::make_unique<test::E2eGame>();
    auto client = std::make_unique<RecordingOnlineClient>(g->clock);
    client->online_identity = true;
    // The client is replaced before boot, so the game runs with the recording one from its start.
    // The casts further down rely on this exact type.
    g->services.online = std::move(client);
    return g;
  };
  {
    auto g = client_game();
    g->boot();
    g->main->_start_game(1, 0);
    g->main->_end_run(false);
    EXPECT_EQ(g->services.profile->unlocked_dungeon(), 0);
    EXPECT_EQ(whole(*g->services.profile, "total_runs"), 1);
    // With an online identity the service hears of the new profile.
    auto* online = static_cast<RecordingOnlineClient*>(g->services.online.get());
    EXPECT_EQ(online->calls("queue_profile_sync").size(), 1u);
  }
  {
    auto g = client_game();
    g->boot();
    // Taken after boot, so that anything written while starting up does not count as a change made
    // by the sandbox run.
    const Record before = g->services.profile->snapshot();
    g->main->_start_game(1, 0, true);
    // Even a win is tried, the end that would otherwise add a victory, a clear and an unlock.
    g->main->_end_run(true);
    EXPECT_EQ(g->services.profile->snapshot(), before);
    auto* online = static_cast<RecordingOnlineClient*>(g->services.online.get());
    EXPECT_TRUE(online->calls("queue_profile_sync").empty());
    auto* saved = g->main->result_layer->find<Label>("ResultSavedCheckpointRewards");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->text(), "DEBUG RUN \u2022 PROGRESSION AND REWARDS DISABLED");
    EXPECT_EQ(g->main->result_layer->find<Label>("ResultChapterLine")->text(),
              "DEBUG SANDBOX  \u2022  NO REWARDS SAVED");
  }
}

Record item(const std::string& id, const std::string& name) {
  Record r{{"id", id}};
  // An empty name leaves the key out altogether, which is how the cases below get a record that
  // has only an id.
  if (!name.empty()) r["name"] = name;
  return r;
}

TEST(ResultTexts, ItemNamesAndSummaries) {
  struct Case {
    Record items;
    std::string names;
    std::string summary;
  };
  // Equal names are folded into one entry with a multiplier, in order of first appearance. The
  // summary shows two entries at most, while its count is the size of the whole array: the row
  // with 7 and "text" says 4 ITEMS though only two can be named.
  const Case cases[] = {
      {Record::array(), "No items", "NO ITEMS"},
      {Record::array({item("a", "Frost Hood")}), "Frost Hood", "1 ITEM: Frost Hood"},
      {Record::array({item("a", "Frost Hood"), item("b", "Frost Hood"), item("c", "Bark Mail")}),
       "Frost Hood \u00d72, Bark Mail", "3 ITEMS: Frost Hood \u00d72, Bark Mail"},
      {Record::array({item("a", "A"), item("b", "B"), item("c", "C"), item("d", "D"), item("e", "E")}),
       "A, B, C, D, E", "5 ITEMS: A, B +3 MORE"},
      // Without a name the id counts, without either "Item"; entries that are no records are skipped.
      {Record::array({item("x1", ""), Record::object(), 7, "text"}), "x1, Item", "4 ITEMS: x1, Item"},
      // A name holding the separator stays one name.
      {Record::array({item("a", "Bow, Long"), item("b", "Cap"), item("c", "Cap")}), "Bow, Long, Cap \u00d72",
       "3 ITEMS: Bow, Long, Cap \u00d72"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.items.dump());
    EXPECT_EQ(RunEnd::item_names(k.items), k.names);
    EXPECT_EQ(RunEnd::item_summary(k.items), k.summary);
  }
}

TEST(ResultTexts, TimeChipAndBossRewardLine) {
  // Time played is cut to whole seconds: 605.7 is 10 minutes and 5.7 seconds, shown as 10:05.
  // Negative and NaN times show as zero; NaN needs its own handling, since converting it to an
  // integer is undefined.
  EXPECT_EQ(RunEnd::time_chip_text(605.7), "TIME  10:05");
  EXPECT_EQ(RunEnd::time_chip_text(0.0), "TIME  00:00");
  EXPECT_EQ(RunEnd::time_chip_text(-4.0), "TIME  00:00");
  EXPECT_EQ(RunEnd::time_chip_text(std::numeric_limits<double>::quiet_NaN()), "TIME  00:00");
  const Record receipt{{"gold", 120},
                       {"xp", 250},
                       {"items", Record::array({Record{{"rarity", "rare"}, {"name", "Tide Bow"}}, Record::object()})}};
  // The rarity gets a capital letter, and an empty item record falls back to Common Gear.
  EXPECT_EQ(RunEnd::boss_reward_text(receipt), "+120 gold  \u2022  +250 XP  \u2022  Rare Tide Bow, Common Gear");
  // Without items the line ends after the XP, with no separator left hanging, and an amount of 0
  // is still shown.
  EXPECT_EQ(RunEnd::boss_reward_text(Record{{"gold", 5}, {"xp", 0}}), "+5 gold  \u2022  +0 XP");
}

TEST(ResultScreen, ShowsTheRunAndOneCardPerHero) {
  test::E2eGame g;
  g.boot();
  RunController& c = *g.main;
  c._start_game(1, 0);
  VornHero& hero = *c.heroes[0];
  hero.damage_done = 1234.6f;
  hero.kills = 17;
  hero.damage_taken = 88.4f;
  hero.upgrades_chosen = 4;
  c.elapsed = 605.7;
  c.team_level = 6;
  // Differs from the hero's 17 on purpose of the checks below: the chip shows the team's total,
  // the card the hero's own kills.
  c.total_enemies_defeated = 19;
  c._end_run(false);
  UiLayer& r = *c.result_layer;
  EXPECT_EQ(r.find<Label>("ResultRibbonLabel")->text(), "EXPEDITION ENDED");
  EXPECT_EQ(r.find<Label>("ResultChapterLine")->text().rfind("CHAPTER ", 0), 0u);
  // The label has the same name inside each chip, so the search has to start from the chip itself.
  EXPECT_EQ(r.find<Control>("TimeChip")->find<Label>("StatChipLabel")->text(), "TIME  10:05");
  EXPECT_EQ(r.find<Control>("LevelChip")->find<Label>("StatChipLabel")->text(), "LEVEL  6");
  EXPECT_EQ(r.find<Control>("KillsChip")->find<Label>("StatChipLabel")->text(), "KILLS  19");
  EXPECT_EQ(r.find<Label>("ResultSavedCheckpointRewards")->text(),
            "SAVED AT CHECKPOINTS / BOSS  \u2022  0 GOLD  \u2022  NO ITEMS");
  // A closed journal with nothing staged: the loss is confirmed, 0 lost.
  EXPECT_EQ(r.find<Label>("ResultLostCheckpointRewards")->text(),
            "LOST SINCE LAST CHECKPOINT  \u2022  0 GOLD  \u2022  NO ITEMS");
  EXPECT_EQ(r.find<Label>("BossRewardReceiptSummary"), nullptr);
  auto* card = r.find<Control>("ResultCard_1");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->find<Label>("ResultCardName")->text(), "PLAYER 1\nREVORAD");
  // Damage is rounded to the nearest whole number, 1234.6 to 1235 and 88.4 to 88, unlike the time
  // chip, which cuts.
  EXPECT_EQ(card->find<Label>("ResultCardStats")->text(),
            "DAMAGE  1235     \u2022     KILLS  17\nDAMAGE TAKEN  88     \u2022     UPGRADES  4");
  EXPECT_EQ(c.result_return_button->text(), "RETURN TO CAMP");
}

}  // namespace
}  // namespace vg
