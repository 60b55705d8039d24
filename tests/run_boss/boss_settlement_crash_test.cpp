// Crash safety of the boss settlement: a child process plays a solo run to
// its boss, delivers the final blow and goes on through the loot phase to
// the result, and is killed with SIGKILL at a random moment after the blow,
// 100 times. Reloaded as the next start would: either the reward is there
// exactly once, with the staged loot banked (chapter 1 unlocked once the run
// reached its won end), or the boss is still unbeaten and nothing was paid.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "common/headless_services.h"
#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "platform/core/pcg32.h"
#include "platform/render/text_metrics.h"
#include "platform/scene/scene_tree.h"
#include "game/game_bootstrap.h"
#include "run/run_checkpoint_driver.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

constexpr const char* DEVICE = "0123456789abcdef0123456789abcdef";
constexpr int KILLS = 100;
constexpr std::int64_t POST_BOSS_GOLD = 7;

[[noreturn]] void settling_child(const std::filesystem::path& folder, int out) {
  auto tell = [out](const std::string& line) {
    const std::string text = line + "\n";
    if (::write(out, text.data(), text.size()) < 0) ::_exit(3);
  };
  ScriptedClock clock;
  clock.set_unix_ms(1'790'000'000'000);
  FakeDisplaySurface display{1280, 720};
  Input input;
  FixedTextMetrics metrics;
  Services services;
  fill_headless_services(services, clock, display, input, folder, [] {
    HeadlessServiceOptions o;
    o.device_id = DEVICE;
    return o;
  }());
  GameBootstrap::load_data_tables(std::string(VG_SOURCE_DIR));
  SceneTree tree;
  auto* root = static_cast<GameBootstrap*>(tree.root()->add_child(std::make_unique<GameBootstrap>(services)));
  RunController& c = *root->main;
  c.ui_root()->set_text_metrics(&metrics);
  auto frame = [&] {
    clock.advance_us(16667);
    tree.process_frame(1.0 / 60.0);
  };
  frame();
  c._on_camp_play_pressed();
  VornHero& hero = *c.heroes[0];
  hero.max_health = hero.health = 1e9f;
  frame();
  // Loot staged during the run, durable before it is told.
  const std::string match = c.checkpoint_driver().match_id;
  for (int k = 0; k < 6; ++k) {
    const Record event{{"event_id", match + ":g" + std::to_string(k)}, {"kind", "gold"}, {"amount", 5 + k},
                       {"chapter_tier", 1}};
    if (services.profile->checkpoint_stage_event(match, event, c.elapsed)) tell("S " + std::to_string(5 + k));
  }
  c.elapsed = 600.0;
  c._spawn_boss();
  auto* boss = dynamic_cast<VornEnemy*>(c.active_boss.get());
  if (!boss) ::_exit(4);
  tell("F " + c.boss_solo_run_id);
  boss->take_damage(1e9f, &hero);
  tell("B");
  // The loot phase: gold picked up goes straight into the profile.
  for (int k = 0; k < 8 && c.game_state == GameState::PostBossLoot; ++k) {
    frame();
    if (c._on_loot_collected("gold", Record{{"amount", POST_BOSS_GOLD}, {"event_id", "pb" + std::to_string(k)}}, &hero))
      tell("P");
  }
  c._request_post_boss_exit();
  for (int k = 0; k < 5; ++k) frame();
  tell(c.game_state == GameState::Result ? "R" : "X");
  services.profile->wait_for_writes();
  ::_exit(0);
}

struct Told {
  std::int64_t staged_gold = 0;
  std::string run_id;
  bool blow_told = false;
  bool settled_told = false;
  int post_boss = 0;
  bool result = false;
};

Told read_told(int fd, bool until_blow) {
  Told t;
  std::string buffer;
  char chunk[512];
  for (;;) {
    if (until_blow && buffer.find("\nF ") != std::string::npos &&
        buffer.find('\n', buffer.find("\nF ") + 1) != std::string::npos)
      break;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    if (until_blow && buffer.rfind("F ", 0) == 0 && buffer.find('\n') != std::string::npos) break;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = buffer.substr(start, end - start);
    if (line.rfind("S ", 0) == 0) t.staged_gold += std::stoll(line.substr(2));
    if (line.rfind("F ", 0) == 0) {
      t.blow_told = true;
      t.run_id = line.substr(2);
    }
    if (line == "B") t.settled_told = true;
    if (line == "P") ++t.post_boss;
    if (line == "R") t.result = true;
  }
  return t;
}

TEST(BossSettlementCrash, KilledBetweenTheFinalBlowAndTheResultTheRewardIsThereOnceOrNotAtAll) {
  Pcg32 rng(20261230);
  int paid = 0, unpaid = 0;
  for (int i = 0; i < KILLS; ++i) {
    SCOPED_TRACE(i);
    test::TempDir folder{false};
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      settling_child(folder.path(), pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    // Wait for the blow, then kill somewhere between it and the result.
    Told before = read_told(pipe_fds[0], true);
    ASSERT_TRUE(before.blow_told) << "the child never reached the boss";
    std::this_thread::sleep_for(std::chrono::microseconds(rng.range_int(0, i % 5 == 0 ? 400 : 60000)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const Told after = read_told(pipe_fds[0], false);
    ::close(pipe_fds[0]);
    const bool settled_told = after.settled_told;

    ScriptedClock clock;
    ProfileStore store(clock, folder.path(), [] { return std::string("ffffffffffffffffffffffffffffffff"); });
    store.load();
    ASSERT_EQ(store.device_id(), DEVICE) << "the profile did not load";
    const Record* listed = get_array(store.data(), "boss_reward_receipts");
    const Record receipts = listed ? *listed : Record::array();
    ASSERT_LE(receipts.size(), 1u);
    const std::int64_t gold = store.gold();
    const Record* progress = get_object(store.data(), "dungeon_progress");
    const Record* clear_list = progress ? get_array(*progress, "clears") : nullptr;
    const std::int64_t clears = clear_list && !clear_list->empty() ? as_int((*clear_list)[0]).value_or(-1) : 0;
    if (receipts.empty()) {
      // Not beaten as far as the file knows: nothing paid, nothing banked, nothing unlocked.
      ASSERT_FALSE(settled_told) << "the settlement was told done but is not in the file";
      EXPECT_EQ(gold, 0);
      EXPECT_EQ(store.unlocked_dungeon(), 0);
      EXPECT_EQ(clears, 0);
      EXPECT_TRUE(store.inventory().empty());
      ++unpaid;
      continue;
    }
    ++paid;
    const Record& receipt = receipts[0];
    EXPECT_EQ(receipt.value("id", ""), before.run_id);
    EXPECT_TRUE(store.has_boss_reward_receipt(before.run_id, before.run_id));
    // The chapter is cleared by the won run's end, once; a child killed in the
    // loot phase has paid the reward but cleared nothing yet.
    EXPECT_LE(clears, 1);
    EXPECT_EQ(store.unlocked_dungeon(), clears);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      EXPECT_EQ(clears, 1) << "the run ended won";
    }
    // The gold: the staged loot banked by the boss checkpoint, the reward once,
    // and whole post-boss pickups, at least those the child was told were saved.
    const std::int64_t extra = gold - before.staged_gold - receipt.value("gold", std::int64_t{0});
    EXPECT_GE(extra, POST_BOSS_GOLD * after.post_boss);
    EXPECT_EQ(extra % POST_BOSS_GOLD, 0) << "gold " << gold;
    EXPECT_LE(extra, POST_BOSS_GOLD * 8);
    // Every reward item is held exactly once.
    std::map<std::string, int> held;
    for (const Record& item : store.inventory()) ++held[item.value("id", "")];
    for (const Record& id : receipt.value("item_ids", Record::array())) EXPECT_EQ(held[id.get<std::string>()], 1);
    for (const auto& [id, n] : held) EXPECT_EQ(n, 1) << id;
    // The run's staged loot counts as banked by the boss checkpoint.
    const Record* runs = get_object(store.data(), "checkpoint_runs");
    const Record* run = runs ? get_object(*runs, std::string(DEVICE) + "/" + before.run_id) : nullptr;
    const Record* events = run ? get_object(*run, "events") : nullptr;
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->size(), 6u);
    for (const auto& [id, event] : events->items()) EXPECT_EQ(string_or(event, "status", ""), "banked") << id;
    store.wait_for_writes();
  }
  // Both outcomes happen (how often depends on the machine's speed).
  EXPECT_GT(paid, 0);
  RecordProperty("paid", paid);
  RecordProperty("unpaid", unpaid);
}

}  // namespace
}  // namespace vg
