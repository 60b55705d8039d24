// Two real game processes, each with its own user folder, and one real
// service play the start of chapter 0 together (`vornglade --coop-script`):
// each sees the other's hero where the partner says it is, one level-up
// round resolves on both with both choices, a fallen hero is revived by its
// partner, and a game killed with SIGKILL comes back into the same match.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/service_process.h"
#include "common/temp_dir.h"
#include "platform/core/record.h"

extern char** environ;

namespace {

using vg::Record;
using vg::test::ServiceProcess;
using vg::test::TempDir;

// One game process running a co-op script in its own user folder; each start
// writes its own output file.
struct Game {
  TempDir dir{false};
  pid_t pid = -1;
  int code = -1;
  int starts = 0;

  std::filesystem::path out(int start) const { return dir.path() / ("out" + std::to_string(start) + ".jsonl"); }
  std::filesystem::path err(int start) const { return dir.path() / ("err" + std::to_string(start) + ".txt"); }
  std::filesystem::path user() const { return dir.path() / "user"; }

  void start(const std::string& service_url, const std::vector<std::string>& script) {
    ++starts;
    std::filesystem::create_directories(user());
    const auto file = dir.path() / ("script" + std::to_string(starts) + ".jsonl");
    {
      std::ofstream s(file);
      for (const auto& line : script) s << line << "\n";
    }
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
      const std::string_view v(*e);
      if (v.rfind("VORNGLADE_USER_DIR=", 0) == 0 || v.rfind("VORNGLADE_SERVICE_URL=", 0) == 0 ||
          v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0 || v.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
          v.rfind("SDL_AUDIODRIVER=", 0) == 0)
        continue;
      env.emplace_back(*e);
    }
    env.push_back("VORNGLADE_USER_DIR=" + user().string());
    env.push_back("VORNGLADE_SERVICE_URL=" + service_url);
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("ALSOFT_DRIVERS=null");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
    std::string flag = "--coop-script", path = file.string();
    char* argv[] = {exe.data(), flag.data(), path.data(), nullptr};
    const int out_fd = ::open(out(starts).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err_fd = ::open(err(starts).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::dup2(out_fd, STDOUT_FILENO);
      ::dup2(err_fd, STDERR_FILENO);
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
    ::close(out_fd);
    ::close(err_fd);
  }
  bool exited() {
    if (pid <= 0) return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return false;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid = -1;
    return true;
  }
  void kill_hard() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    code = -9;
  }
  // Waits (bounded) for the exit; a process still running is killed and fails.
  void wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!exited()) {
      if (std::chrono::steady_clock::now() > end) return kill_hard();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::vector<Record> lines(int start) const {
    std::vector<Record> out_lines;
    std::ifstream in(out(start));
    std::string line;
    while (std::getline(in, line))
      if (auto r = vg::parse_object(line)) out_lines.push_back(*r);
    return out_lines;
  }
  // The n-th (from 0) printed line of command `op` in a start's output.
  std::optional<Record> op(int start, const std::string& name, int n = 0) const {
    for (const Record& l : lines(start))
      if (vg::string_or(l, "op", "") == name && n-- == 0) return l;
    return std::nullopt;
  }
  std::string text() const {
    std::stringstream s;
    for (int i = 1; i <= starts; ++i) {
      std::ifstream in(out(i)), e(err(i));
      s << "--- run " << i << " ---\n" << in.rdbuf() << "\n--- stderr ---\n" << e.rdbuf() << "\n";
    }
    return s.str();
  }
  ~Game() { kill_hard(); }
};

double distance(const Record& a, const Record& b) {
  return std::hypot(vg::number_or(a, "x", 1e9) - vg::number_or(b, "x", -1e9),
                    vg::number_or(a, "y", 1e9) - vg::number_or(b, "y", -1e9));
}

std::string line(const Record& r) { return vg::dump_record(r); }

}  // namespace

TEST(CoopTwoProcesses, PlayTogetherReviveAndResumeAfterAKill) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  TempDir shared{false};
  auto at = [&](const char* name) { return (shared.path() / name).string(); };
  auto touch = [&](const char* name) { return line(Record{{"op", "touch_file"}, {"path", at(name)}}); };
  auto await = [&](const char* name, int seconds) {
    return line(Record{{"op", "wait_file"}, {"path", at(name)}, {"timeout_s", seconds}});
  };
  const std::string code_file = at("lobby_code");
  const std::string wait_run = R"({"op":"coop_wait_run","sturdy":true,"autopick":true,"timeout_s":30})";
  const std::string report = R"({"op":"coop_report","settle_s":1.0})";

  Game ada, bob;
  ada.start(service.base_url(),
            {R"({"op":"guest"})", line(Record{{"op", "lobby_create"}, {"code_file", code_file}, {"hero", 0}}),
             R"({"op":"wait_match","timeout_s":30})", wait_run, R"({"op":"coop_walk","x":1,"y":0,"seconds":1.5})",
             touch("ada_walked"), await("bob_walked", 30), report, touch("ada_reported"), await("bob_reported", 30),
             R"({"op":"coop_level_up"})", R"({"op":"coop_wait_round","timeout_s":40})",
             R"({"op":"coop_rescue","timeout_s":90})", await("bob_back", 60), report, touch("ada_final")});
  bob.start(service.base_url(),
            {R"({"op":"guest"})",
             line(Record{{"op", "lobby_join"}, {"code_file", code_file}, {"hero", 1}, {"timeout_s", 30}}),
             R"({"op":"wait_match","timeout_s":30})", wait_run, R"({"op":"coop_walk","x":-1,"y":0.5,"seconds":1.5})",
             touch("bob_walked"), await("ada_walked", 30), report, touch("bob_reported"), await("ada_reported", 30),
             R"({"op":"coop_wait_round","timeout_s":40})", R"({"op":"coop_down"})",
             R"({"op":"coop_wait_revived","timeout_s":90})", report, R"({"op":"sleep","seconds":60})"});

  // Bob is killed once he has reported after his revive.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  while (!bob.op(1, "coop_report", 1) && !bob.exited() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto before_kill = bob.op(1, "coop_report", 1);
  ASSERT_TRUE(before_kill) << bob.text() << ada.text();
  bob.kill_hard();
  bob.start(service.base_url(),
            {R"({"op":"guest"})",
             line(Record{{"op", "lobby_join"}, {"code_file", code_file}, {"hero", 1}, {"timeout_s", 30}}),
             R"({"op":"wait_match","timeout_s":30})", wait_run, report, touch("bob_back"), await("ada_final", 60)});
  ada.wait(std::chrono::seconds(60));
  bob.wait(std::chrono::seconds(20));
  ASSERT_EQ(ada.code, 0) << ada.text() << bob.text();
  ASSERT_EQ(bob.code, 0) << bob.text() << ada.text();

  // Both play one match, Ada's hero and Bob's with the party special.
  const auto ada_run = ada.op(1, "coop_wait_run");
  const auto bob_run = bob.op(1, "coop_wait_run");
  ASSERT_TRUE(ada_run && bob_run);
  const std::string match = vg::string_or(*ada_run, "match_id", "");
  EXPECT_FALSE(match.empty());
  EXPECT_EQ(vg::string_or(*bob_run, "match_id", ""), match);
  EXPECT_EQ(vg::string_or(*ada_run, "party_special", ""), "bloom_burst");
  const std::string ada_device = vg::string_or(*ada_run, "own_device_id", "");
  const std::string bob_device = vg::string_or(*bob_run, "own_device_id", "");
  EXPECT_EQ(vg::string_or(*ada_run, "partner_device_id", ""), bob_device);

  // After the walk and the acknowledgement each sees the other within 2 units.
  const auto ada_seen = ada.op(1, "coop_report");
  const auto bob_seen = bob.op(1, "coop_report");
  ASSERT_TRUE(ada_seen && bob_seen);
  EXPECT_LT(distance((*ada_seen)["own"]["position"], (*bob_seen)["partner"]["position"]), 2.0) << line(*ada_seen)
                                                                                               << line(*bob_seen);
  EXPECT_LT(distance((*bob_seen)["own"]["position"], (*ada_seen)["partner"]["position"]), 2.0) << line(*ada_seen)
                                                                                               << line(*bob_seen);
  // The walk moved them: what was compared is where they went.
  EXPECT_GT(distance((*ada.op(1, "coop_walk"))["from"], (*ada.op(1, "coop_walk"))["to"]), 100.0);

  // The round Ada opened resolved on both, each with the partner's choice.
  const auto ada_round = ada.op(1, "coop_wait_round");
  const auto bob_round = bob.op(1, "coop_wait_round");
  ASSERT_TRUE(ada_round && bob_round);
  const int round = static_cast<int>(vg::int_or(*ada_round, "completed_level_round", 0));
  EXPECT_GE(round, 2);
  auto has = [](const Record& list, const std::string& key) {
    for (const Record& k : list)
      if (k == key) return true;
    return false;
  };
  EXPECT_TRUE(has((*ada_round)["received_upgrade_rounds"], bob_device + ":" + std::to_string(round)))
      << line(*ada_round);
  const auto bob_later = bob.op(1, "coop_report", 1);
  EXPECT_TRUE(has((*bob_later)["received_upgrade_rounds"], ada_device + ":" + std::to_string(round)))
      << line(*bob_later);
  EXPECT_GE(vg::int_or((*ada_round)["partner"], "upgrades_chosen", 0), 1);
  EXPECT_GE(vg::int_or((*ada_round)["own"], "upgrades_chosen", 0), 1);

  // Bob fell by the test's hand and stood up by Ada's revive.
  ASSERT_TRUE(bob.op(1, "coop_down"));
  const auto revived = bob.op(1, "coop_wait_revived");
  ASSERT_TRUE(revived);
  EXPECT_EQ((*revived)["own"]["active"], true);
  const auto rescued = ada.op(1, "coop_rescue");
  ASSERT_TRUE(rescued);
  EXPECT_EQ((*rescued)["partner"]["active"], true);

  // Killed and started again, Bob is back in the same match with what he banked.
  const auto back = bob.op(2, "coop_report");
  ASSERT_TRUE(back);
  EXPECT_EQ(vg::string_or(*bob.op(2, "coop_wait_run"), "match_id", ""), match);
  EXPECT_GE(vg::int_or(*back, "staged_events", -1), vg::int_or(*before_kill, "staged_events", 0)) << line(*back);
  // His hero stands where the service last knew it.
  EXPECT_LT(distance((*back)["own"]["position"], (*before_kill)["own"]["position"]), 2.0) << line(*back);
  // And Ada sees his hero where he says it is.
  const auto ada_final = ada.op(1, "coop_report", 1);
  ASSERT_TRUE(ada_final);
  EXPECT_EQ((*ada_final)["partner"]["active"], true);
  EXPECT_LT(distance((*back)["own"]["position"], (*ada_final)["partner"]["position"]), 2.0) << line(*back)
                                                                                           << line(*ada_final);
}
