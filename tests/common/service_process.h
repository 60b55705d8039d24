#pragma once
// Starts the real `vornglade-service` for one test: on 127.0.0.1 with
// --port 0, a fresh database in its own temporary folder, and its log in a
// file there. The constructor waits for the "listening on" line and reads
// the port the system chose; the destructor kills the process (SIGKILL) and
// removes the folder. In a sanitizer build the destructor stops it with
// SIGTERM instead, so that its exit-time leak check runs, and a sanitizer
// report in its log ends the test process as the sanitizer would have.
//
//   vg::test::ServiceProcess service;
//   ASSERT_TRUE(service.running()) << service.log_text();
//   setenv("VORNGLADE_SERVICE_URL", service.base_url().c_str(), 1);
//
// kill_hard() and restart() let a test crash the service and bring it back
// on the same database; stop() ends it with SIGTERM.
//
// With VORNGLADE_TEST_POSTGRES naming the state file of a test cluster
// (tools/postgres/test_cluster.sh), the service runs on PostgreSQL instead:
// each ServiceProcess makes a database of its own in that cluster and drops
// it at the end. Without a cluster (the file is missing) it prints
// kPostgresSkipLine and does not start; ctest counts such a test as skipped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#ifndef VG_BINARY_DIR
#error "service_process.h needs VG_BINARY_DIR (set by vg_test_dir)"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VG_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VG_TEST_SANITIZED 1
#endif
#endif
#ifndef VG_TEST_SANITIZED
#define VG_TEST_SANITIZED 0
#endif

namespace vg::test {

inline constexpr const char* kPostgresSkipLine = "PostgreSQL is not available here: this PostgreSQL run is skipped";

struct ServiceOptions {
  // Extra command-line arguments, e.g. {"--fault-control"} or {"--fault", "/guest/session=503"}.
  std::vector<std::string> args;
  // Text of the version policy file given with --config; none when empty.
  std::string policy_json;
  // Database file; a file in the temporary folder when empty.
  std::filesystem::path database;
  // How long to wait for the service to listen (a loaded machine is slow).
  std::chrono::milliseconds start_timeout{30'000};
};

class ServiceProcess {
 public:
  explicit ServiceProcess(ServiceOptions options = {}) : options_(std::move(options)) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vornglade-service-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) folder_ = made;
    database_ = options_.database.empty() ? folder_ / "service.sqlite3" : options_.database;
    if (!options_.policy_json.empty()) write_policy(options_.policy_json);
    if (const char* state = std::getenv("VORNGLADE_TEST_POSTGRES"); state && *state && options_.database.empty()) {
      if (!make_postgres_database(state)) {
        std::printf("%s\n", kPostgresSkipLine);
        std::fflush(stdout);
        return;
      }
    }
    start();
  }

  ~ServiceProcess() {
    if (VG_TEST_SANITIZED) stop(std::chrono::milliseconds(5'000));
    kill_hard();
    const std::string log = log_text();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    if (!postgres_name_.empty()) run_tool({postgres_bin_ + "/dropdb", "--force", "-h", postgres_host_, "-p", postgres_port_, "-U", "vg", postgres_name_});
    expect_no_sanitizer_report(log);
  }

  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  static std::filesystem::path executable() { return std::filesystem::path(VG_BINARY_DIR) / "vornglade-service"; }

  bool running() const { return pid_ > 0 && port_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // "http://127.0.0.1:PORT", no trailing slash (what VORNGLADE_SERVICE_URL takes).
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& database() const { return database_; }
  // True when this service runs on a PostgreSQL database (its URL).
  bool postgres() const { return !postgres_url_.empty(); }
  const std::string& postgres_url() const { return postgres_url_; }
  // Runs statements on the service's PostgreSQL database (psql); true when all went in.
  static bool run_tool_ok(const ServiceProcess& service, const std::string& sql) {
    return run_tool({service.postgres_bin_ + "/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", service.postgres_url_, "-c", sql});
  }
  // One value of a query on the service's PostgreSQL database (psql), "" on failure.
  std::string postgres_scalar(const std::string& sql) const {
    std::string out;
    run_tool({postgres_bin_ + "/psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", postgres_url_, "-c", sql}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  std::filesystem::path policy_file() const { return folder_ / "client_policy.json"; }
  std::filesystem::path log_file() const { return folder_ / "service.log"; }

  // Everything the service has logged so far (every start, appended).
  std::string log_text() const {
    std::ifstream in(log_file(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The service is built with the tests: a report of its sanitizers (which
  // write to its log) is a fault of the service, whatever the test saw.
  static void expect_no_sanitizer_report(const std::string& log) {
    for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "}) {
      const std::size_t at = log.find(marker);
      if (at == std::string::npos) continue;
      std::fprintf(stderr, "vornglade-service reported:\n%s\n", log.substr(at, 8000).c_str());
      std::abort();
    }
  }

  // Replaces the policy file (the service reads it again within about a second).
  void write_policy(const std::string& json) {
    const auto tmp = policy_file().string() + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << json;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, policy_file(), ec);
  }

  // SIGKILL, no chance to clean up: what a crash or a power cut leaves.
  void kill_hard() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    reset();
  }

  // SIGTERM and wait; the exit status, or -1 when it had to be killed.
  int stop(std::chrono::milliseconds patience = std::chrono::milliseconds(10'000)) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        reset();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::usleep(10'000);
    }
    kill_hard();
    return -1;
  }

  // True while the process has not exited.
  bool alive() const {
    if (pid_ <= 0) return false;
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG) == 0;
  }

  // Starts it again on the same database and policy (a new port).
  bool restart() {
    kill_hard();
    start();
    return running();
  }

 private:
  void reset() {
    pid_ = -1;
    port_ = 0;
    if (out_fd_ >= 0) ::close(out_fd_);
    out_fd_ = -1;
  }

  // Runs a tool to its end; its standard output into `out` when given.
  static bool run_tool(const std::vector<std::string>& args, std::string* out = nullptr) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      const int null_fd = ::open("/dev/null", O_WRONLY);
      if (null_fd >= 0) ::dup2(null_fd, STDERR_FILENO);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    if (out) *out = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // A database of its own in the test cluster named by the state file.
  bool make_postgres_database(const char* state_file) {
    std::ifstream in(state_file);
    std::string base;
    if (!std::getline(in, base) || !std::getline(in, postgres_bin_)) return false;
    // postgresql://vg@127.0.0.1:PORT/
    const std::size_t at = base.find('@');
    const std::size_t colon = base.rfind(':');
    if (at == std::string::npos || colon == std::string::npos || colon < at) return false;
    postgres_host_ = base.substr(at + 1, colon - at - 1);
    postgres_port_ = base.substr(colon + 1, base.find('/', colon) - colon - 1);
    // The folder's unique suffix, spelled in hex (database names fold case).
    const std::string folder_name = folder_.filename().string();
    std::string lowered = "vg_test_";
    for (char c : folder_name.substr(folder_name.rfind('-') + 1)) {
      static const char* digits = "0123456789abcdef";
      lowered += digits[(static_cast<unsigned char>(c) >> 4) & 15];
      lowered += digits[static_cast<unsigned char>(c) & 15];
    }
    // A busy cluster may refuse one attempt (many tests make databases at once).
    bool made = false;
    for (int attempt = 0; attempt < 5 && !made; ++attempt) {
      made = run_tool({postgres_bin_ + "/createdb", "-h", postgres_host_, "-p", postgres_port_, "-U", "vg", "-T",
                       "template0", lowered});
      if (!made) ::usleep(200'000);
    }
    if (!made) return false;
    postgres_name_ = lowered;
    postgres_url_ = base + lowered;
    return true;
  }

  void start() {
    if (folder_.empty()) return;
    if (std::getenv("VORNGLADE_TEST_POSTGRES") && options_.database.empty() && postgres_url_.empty()) return;
    std::vector<std::string> args = {executable().string(), "--bind", "127.0.0.1", "--port", "0", "--db",
                                     postgres_url_.empty() ? database_.string() : postgres_url_};
    if (!postgres_url_.empty()) {
      args.push_back("--db-connections");
      args.push_back("2");
    }
    if (std::filesystem::exists(policy_file())) {
      args.push_back("--config");
      args.push_back(policy_file().string());
    }
    for (const auto& a : options_.args) args.push_back(a);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its per-user data folder is the temporary folder too: a test never
    // touches the real one.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
      if (std::string_view(*e).rfind("VORNGLADE_USER_DIR=", 0) != 0) env.emplace_back(*e);
    }
    env.push_back("VORNGLADE_USER_DIR=" + folder_.string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    const int log_fd = ::open(log_file().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The service dies with the test, even when the test crashes.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::dup2(pipe_fds[1], STDOUT_FILENO);
      if (log_fd >= 0) ::dup2(log_fd, STDERR_FILENO);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    if (log_fd >= 0) ::close(log_fd);
    if (pid < 0) {
      ::close(pipe_fds[0]);
      return;
    }
    pid_ = pid;
    // The read end stays open for the process's life so that a later write
    // to its standard output never meets a closed pipe.
    out_fd_ = pipe_fds[0];
    port_ = read_port();
    if (port_ <= 0) kill_hard();
  }

  // Reads "vornglade-service listening on http://127.0.0.1:PORT".
  int read_port() {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + options_.start_timeout;
    while (line.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return 0;
      pollfd p{out_fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return 0;
      char buf[256];
      const ssize_t n = ::read(out_fd_, buf, sizeof buf);
      if (n <= 0) return 0;  // exited before listening
      line.append(buf, static_cast<std::size_t>(n));
    }
    const auto colon = line.rfind(':', line.find('\n'));
    if (colon == std::string::npos) return 0;
    return std::atoi(line.c_str() + colon + 1);
  }

  ServiceOptions options_;
  std::filesystem::path folder_;
  std::filesystem::path database_;
  pid_t pid_ = -1;
  int port_ = 0;
  int out_fd_ = -1;
  std::string postgres_url_;
  std::string postgres_name_;
  std::string postgres_bin_;
  std::string postgres_host_;
  std::string postgres_port_;
};

}  // namespace vg::test
