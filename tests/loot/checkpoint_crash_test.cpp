// Crash safety of the loot journal: a child process plays scripted looting
// runs on one profile (staging gold and items, banking every 300 run-seconds,
// saving in the background as the run does, closing each run as a defeat) and
// is killed with SIGKILL at a random moment, over and over. After every kill
// the profile is reloaded as a fresh start would: it always loads, everything
// the child was told was staged or banked is there, and nothing is banked
// twice (the gold is exactly the receipts' gold, every item is held once).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "common/temp_dir.h"
#include "loot/loot_fixture.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"
#include "platform/core/pcg32.h"

using namespace vg;

namespace {

const std::string DEVICE = "0123456789abcdef0123456789abcdef";
constexpr int KILLS = 200;
constexpr int SESSIONS = 10;

// The child: runs until killed (or until its runs are done), telling the
// parent on `out` every change that the store acknowledged as durable.
[[noreturn]] void looting_child(const std::filesystem::path& folder, int iteration, int out) {
  auto tell = [out](const std::string& line) {
    const std::string text = line + "\n";
    if (::write(out, text.data(), text.size()) < 0) ::_exit(3);
  };
  SystemClock clock;
  ProfileStore store(clock, folder, [] { return DEVICE; });
  store.load();
  VornItemFactory factory(1000 + iteration);
  for (int run = 0; run < 3; ++run) {
    const std::string match = "solo-" + std::to_string(iteration) + "-" + std::to_string(run);
    if (!store.checkpoint_begin(match)) continue;
    double seconds = 0.0;
    std::int64_t saved = 0;
    for (int k = 0; k < 40; ++k) {
      seconds += 23.0;
      Record event;
      if (k % 4 == 3) {
        Record item;
        while (item.empty()) item = factory.generate_item_for_source("frostfrog", 2, "normal");
        event = Record{{"event_id", "item:" + item.value("id", "")}, {"kind", "item"}, {"item", item}};
      } else {
        event = Record{{"event_id", match + ":g" + std::to_string(k)},
                       {"kind", "gold"},
                       {"amount", 1 + k % 36},
                       {"chapter_tier", 1}};
      }
      if (store.checkpoint_stage_event(match, event, seconds)) tell("S " + match + " " + event.value("event_id", ""));
      while (saved < static_cast<std::int64_t>(seconds / 300.0)) {
        const Record receipt = store.checkpoint_commit_local(match, saved + 1, seconds);
        if (receipt.empty()) break;
        ++saved;
        tell("R " + match + " " + receipt.value("id", ""));
      }
      if (k % 10 == 9) store.fold_journal_in_background();  // the run's periodic save
      if (k % 20 == 19) store.save_in_background();
      store.pump();
    }
    store.checkpoint_finish_loss(match, "defeat");
  }
  store.wait_for_writes();
  ::_exit(0);
}

struct Told {
  std::set<std::pair<std::string, std::string>> staged;  // (match, event id)
  std::set<std::pair<std::string, std::string>> banked;  // (match, receipt id)
};

void read_lines(int fd, Told& told) {
  std::string buffer;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  std::size_t start = 0;
  for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = buffer.substr(start, end - start);
    const std::size_t a = line.find(' '), b = line.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    auto entry = std::make_pair(line.substr(a + 1, b - a - 1), line.substr(b + 1));
    (line[0] == 'S' ? told.staged : told.banked).insert(entry);
  }
}

TEST(CheckpointCrash, KilledAtRandomMomentsNothingBankedIsLostOrDoubled) {
  test::install_fixture_catalog();
  Pcg32 rng(20261230);
  int killed_mid_run = 0;
  // Twenty players, each playing ten killed sessions on one profile.
  for (int player = 0; player < KILLS / SESSIONS; ++player) {
    test::TempDir folder{false};
    {
      // The player's profile exists before the first run.
      ScriptedClock clock;
      ProfileStore first(clock, folder.path(), [] { return DEVICE; });
      first.load();
      ASSERT_TRUE(first.save());
    }
    Told told;
    for (int session = 0; session < SESSIONS; ++session) {
      const int i = player * SESSIONS + session;
      int pipe_fds[2];
      ASSERT_EQ(::pipe(pipe_fds), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(pipe_fds[0]);
        looting_child(folder.path(), i, pipe_fds[1]);
      }
      ::close(pipe_fds[1]);
      // Early kills hit the load and the first writes; later ones land mid-run.
      const auto delay = std::chrono::microseconds(rng.range_int(0, i % 4 == 0 ? 8000 : 120000));
      std::this_thread::sleep_for(delay);
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      if (WIFSIGNALED(status)) ++killed_mid_run;
      ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "iteration " << i;
      read_lines(pipe_fds[0], told);
      ::close(pipe_fds[0]);

      // Reload as the next start would.
      ScriptedClock clock;
      ProfileStore store(clock, folder.path(), [] { return std::string("ffffffffffffffffffffffffffffffff"); });
      store.load();
      const Record& profile = store.data();
      ASSERT_EQ(store.device_id(), DEVICE) << "iteration " << i << ": the profile did not load";
      const Record runs = profile.value("checkpoint_runs", Record::object());
      // A run closed in an earlier session is folded into its totals: its
      // staged events and receipts are counted there.
      const auto folded = [&runs](const std::string& match) {
        return runs.value(DEVICE + "/" + match, Record::object()).contains("folded");
      };
      for (const auto& [match, event_id] : told.staged) {
        const Record& run = runs.value(DEVICE + "/" + match, Record::object());
        if (folded(match)) continue;
        ASSERT_TRUE(run.contains("events") && run["events"].contains(event_id))
            << "iteration " << i << ": staged " << event_id << " of " << match << " is gone";
      }
      std::int64_t receipt_gold = 0;
      std::map<std::string, int> receipt_items;
      for (const auto& [key, run] : runs.items()) {
        if (const Record* totals = get_object(run, "folded")) receipt_gold += totals->value("secured_gold", std::int64_t{0});
        const Record receipts = run.value("receipts", Record::object());
        for (const auto& [id, receipt] : receipts.items()) {
          receipt_gold += receipt.value("gold", std::int64_t{0});
          const Record item_ids = receipt.value("item_ids", Record::array());
          for (const Record& item_id : item_ids) ++receipt_items[item_id.get<std::string>()];
        }
      }
      for (const auto& [match, receipt_id] : told.banked) {
        const Record& run = runs.value(DEVICE + "/" + match, Record::object());
        if (folded(match)) continue;
        ASSERT_TRUE(run.contains("receipts") && run["receipts"].contains(receipt_id))
            << "iteration " << i << ": banked " << receipt_id << " is gone";
      }
      // Nothing banked twice: the gold is exactly the receipts', every item held once.
      ASSERT_EQ(profile.value("gold", std::int64_t{-1}), receipt_gold) << "iteration " << i;
      ASSERT_EQ(profile.value("gold_earned_total", std::int64_t{-1}), receipt_gold) << "iteration " << i;
      std::map<std::string, int> held;
      const Record inventory = profile.value("inventory", Record::array());
      for (const Record& item : inventory) ++held[item.value("id", "")];
      for (const auto& [id, count] : held) ASSERT_EQ(count, 1) << "iteration " << i << ": " << id << " held twice";
      for (const auto& [id, count] : receipt_items) {
        ASSERT_EQ(count, 1) << "iteration " << i << ": " << id << " banked twice";
        ASSERT_EQ(held.count(id), 1u) << "iteration " << i << ": banked item " << id << " not in the inventory";
      }
      store.wait_for_writes();
    }
  }
  // Most sessions die mid-run (how many depends on the machine's speed).
  EXPECT_GE(killed_mid_run, KILLS / 5);
}

}  // namespace
