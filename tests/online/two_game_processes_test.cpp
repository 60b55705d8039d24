// Two real game processes, each with its own user folder, and one real
// service: driven through the game's own online operations
// (`vornglade --online-script`), they make accounts and become friends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/service_process.h"
#include "common/temp_dir.h"
#include "platform/core/record.h"

extern char** environ;

namespace {

using vg::test::ServiceProcess;
using vg::test::TempDir;

// One game process running a script; its standard output goes to a file.
struct Game {
  TempDir dir{false};
  pid_t pid = -1;
  int code = -1;

  std::filesystem::path out() const { return dir.path() / "out.jsonl"; }
  std::filesystem::path user() const { return dir.path() / "user"; }

  void start(const std::string& service_url, const std::vector<std::string>& script) {
    std::filesystem::create_directories(user());
    const auto file = dir.path() / "script.jsonl";
    {
      std::ofstream s(file);
      for (const auto& line : script) s << line << "\n";
    }
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
      const std::string_view v(*e);
      if (v.rfind("VORNGLADE_USER_DIR=", 0) == 0 || v.rfind("VORNGLADE_SERVICE_URL=", 0) == 0 ||
          v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
        continue;
      env.emplace_back(*e);
    }
    env.push_back("VORNGLADE_USER_DIR=" + user().string());
    env.push_back("VORNGLADE_SERVICE_URL=" + service_url);
    env.push_back("SDL_VIDEODRIVER=dummy");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
    std::string flag = "--online-script", path = file.string();
    char* argv[] = {exe.data(), flag.data(), path.data(), nullptr};
    const int out_fd = ::open(out().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err_fd = ::open((dir.path() / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
  // Waits (bounded) for the exit; a process still running is killed and fails.
  void wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid > 0) {
      int status = 0;
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid = -1;
        return;
      }
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        pid = -1;
        code = -9;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::vector<vg::Record> lines() const {
    std::vector<vg::Record> out_lines;
    std::ifstream in(out());
    std::string line;
    while (std::getline(in, line))
      if (auto r = vg::parse_object(line)) out_lines.push_back(*r);
    return out_lines;
  }
  std::string text() const {
    std::ifstream in(out());
    std::ifstream err(dir.path() / "err.txt");
    std::stringstream s;
    s << in.rdbuf() << "\n--- stderr ---\n" << err.rdbuf();
    return s.str();
  }
};

const vg::Record* find_op(const std::vector<vg::Record>& lines, const std::string& op) {
  for (const auto& l : lines)
    if (vg::string_or(l, "op", "") == op) return &l;
  return nullptr;
}

}  // namespace

TEST(TwoGameProcesses, BecomeFriendsThroughTheGamesOwnOperations) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Game ada, bob;
  // The two meet through files in a folder they share: Ada saw Bob online, Bob removed her.
  TempDir shared{false};
  const std::string saw = (shared.path() / "ada_saw_bob").string();
  const std::string removed = (shared.path() / "bob_removed_ada").string();
  auto gate = [](const char* op, const std::string& path) {
    return vg::dump_record(vg::Record{{"op", op}, {"path", path}, {"timeout_s", 60}});
  };
  bob.start(service.base_url(),
            {R"({"op":"guest"})", R"({"op":"register","username":"bob_two","password":"bob-password"})",
             R"({"op":"poll_friends","until":{"incoming_from":"ada_two"},"timeout_s":40})",
             R"({"op":"friend_respond","from":"ada_two","accept":true})",
             R"({"op":"poll_friends","until":{"friend":"ada_two","online":true},"timeout_s":40})",
             gate("wait_file", saw), R"({"op":"friend_remove","target":"ada_two"})", gate("touch_file", removed),
             R"({"op":"print","what":"profile"})"});
  ada.start(service.base_url(),
            {R"({"op":"guest"})", R"({"op":"register","username":"ada_two","password":"ada-password"})",
             R"({"op":"friend_request","username":"bob_two","timeout_s":40})",
             R"({"op":"poll_friends","until":{"friend":"bob_two","online":true},"timeout_s":40})",
             R"({"op":"print","what":"friends"})", gate("touch_file", saw), gate("wait_file", removed),
             R"({"op":"friends"})"});
  ada.wait(std::chrono::seconds(90));
  bob.wait(std::chrono::seconds(90));
  EXPECT_EQ(bob.code, 0) << bob.text();
  ASSERT_EQ(ada.code, 0) << ada.text();
  ASSERT_EQ(bob.code, 0);

  const auto a = ada.lines();
  const vg::Record* registered = find_op(a, "register");
  ASSERT_TRUE(registered);
  EXPECT_EQ(vg::string_or(*registered, "message", ""), "Signed in as ada_two.");
  const vg::Record* printed = find_op(a, "print");
  ASSERT_TRUE(printed);
  const vg::Record& friends = (*printed)["value"]["friends"];
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0]["username"], "bob_two");
  EXPECT_EQ(friends[0]["online"], true);
  const vg::Record* after = find_op(a, "friends");
  ASSERT_TRUE(after);
  EXPECT_TRUE((*after)["lists"]["friends"].empty());
  // Each process has its own device and folder.
  const auto b = bob.lines();
  const vg::Record* profile = find_op(b, "print");
  ASSERT_TRUE(profile);
  EXPECT_EQ((*profile)["value"]["economy_auth_migrated"], true);
  EXPECT_TRUE(std::filesystem::exists(ada.user() / "vornglade_profile.json"));
  EXPECT_TRUE(std::filesystem::exists(bob.user() / "vornglade_account.json"));
}
