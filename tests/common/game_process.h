#pragma once
// A real game process running an online script (`vornglade --online-script`)
// with its own user folder, against the service at a given address; its
// standard output (one JSON line per command) goes to a file of its folder.
// start() may be called again after wait(): the same folder, a new process
// (the game reloaded).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_dir.h"
#include "platform/core/record.h"

extern char** environ;

namespace vg::test {

// One game process running a script; its standard output goes to a file.
struct GameProcess {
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

// Every printed line of one command, in order.
inline std::vector<vg::Record> lines_of(const std::vector<vg::Record>& lines, const std::string& op) {
  std::vector<vg::Record> out;
  for (const auto& l : lines)
    if (vg::string_or(l, "op", "") == op) out.push_back(l);
  return out;
}

inline const vg::Record* find_op(const std::vector<vg::Record>& lines, const std::string& op) {
  for (const auto& l : lines)
    if (vg::string_or(l, "op", "") == op) return &l;
  return nullptr;
}

}  // namespace vg::test
