// One hostile or broken client against the real service: it is told to slow
// down (429 with a Retry-After) and everybody else is served as before. Each
// client address is a different 127.x.y.z of this machine.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/service_process.h"
#include "service/service_http.h"
#include "service/service_load.h"

namespace vg::test {
namespace {

HttpAnswer from(const std::string& source, int port, const std::string& method, const std::string& target,
                const std::string& body = {}, const std::string& token = {}) {
  HttpCall call;
  call.method = method;
  call.target = target;
  call.body = body;
  call.token = token;
  call.source = source;
  return http_call(port, call);
}

const std::string kVersion = "/client/version?version=0.23.0&platform=desktop&protocol=3";

// An idle TCP connection from `source`.
int idle_connection(const std::string& source, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What the service says on a connection without being asked, within `patience`.
std::string unasked(int fd, std::chrono::milliseconds patience) {
  std::string out;
  const auto until = std::chrono::steady_clock::now() + patience;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return out;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return out;
    char buf[2048];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

TEST(ServiceAbuse, RequestsBeyondAnAddressRateAre429WithRetryAfter) {
  ServiceOptions options;
  options.args = {"--requests-per-second", "5"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();

  // A burst of twice the rate goes through, then "slow down".
  int ok = 0;
  HttpAnswer refused;
  for (int i = 0; i < 30 && refused.status == 0; ++i) {
    const HttpAnswer a = from("127.0.0.2", port, "GET", kVersion);
    if (a.status == 200) ++ok;
    if (a.status != 200) refused = a;
  }
  EXPECT_GE(ok, 10);
  EXPECT_LE(ok, 12);
  ASSERT_EQ(refused.status, 429) << refused.body;
  EXPECT_EQ(refused.error(), "Too many requests. Please wait a moment and try again.");
  EXPECT_GE(std::atoi(refused.retry_after.c_str()), 1) << refused.retry_after;
  // Another address is served as before.
  EXPECT_EQ(from("127.0.0.3", port, "GET", kVersion).status, 200);
  // The refusals are summed up in the log, not written one by one.
  EXPECT_NE(service.log_text().find("told clients to slow down (429)"), std::string::npos);

  // The bucket fills again with time.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(from("127.0.0.2", port, "GET", kVersion).status, 200);
}

TEST(ServiceAbuse, ConnectionsBeyondAnAddressShareAreRefusedAndOthersServed) {
  ServiceOptions options;
  options.args = {"--connections-per-address", "8"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();

  std::vector<int> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(idle_connection("127.0.0.4", port));
    ASSERT_GE(held.back(), 0);
  }
  // Let the service take them all before the one too many.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int extra = idle_connection("127.0.0.4", port);
  ASSERT_GE(extra, 0);
  const std::string told = unasked(extra, std::chrono::milliseconds(5000));
  ::close(extra);
  EXPECT_EQ(told.substr(0, told.find("\r\n")), "HTTP/1.1 429 Too Many Requests") << told;
  EXPECT_NE(told.find("Retry-After: 1"), std::string::npos) << told;

  EXPECT_EQ(from("127.0.0.5", port, "GET", kVersion).status, 200);
  for (int fd : held) ::close(fd);
  // Places come back when connections close.
  HttpAnswer again;
  for (int i = 0; i < 50 && again.status != 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    again = from("127.0.0.4", port, "GET", kVersion);
  }
  EXPECT_EQ(again.status, 200);
}

// Forty players on 127.0.0.10 to 127.0.0.49, each signed in as a guest.
struct Players {
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  std::vector<std::string> tokens;
  explicit Players(int port) {
    for (int i = 0; i < 40; ++i) {
      clients.push_back(std::make_unique<LoopbackClient>(port, "127.0.0." + std::to_string(10 + i)));
      std::string answer;
      clients.back()->request("POST", "/guest/session", guest_body_for(guest_key_for(7, i)), "", &answer);
      const auto record = parse_record(answer);
      tokens.push_back(record ? string_or((*record)["session"], "token", "") : std::string());
    }
  }
  // The p99 of a heartbeat plus a version check (each a token check or a
  // plain read, the work the flood competes for), for `rounds` rounds taken
  // in turn by the players, each well inside its own address's rate.
  double p99(int rounds) {
    std::vector<double> samples;
    for (int n = 0; n < rounds; ++n) {
      const std::size_t i = static_cast<std::size_t>(n) % clients.size();
      const auto start = std::chrono::steady_clock::now();
      const int beat = clients[i]->request("POST", "/account/heartbeat", "{}", tokens[i]);
      const int version = clients[i]->request("GET", kVersion, "", "");
      if (beat != 200 || version != 200) return 1e9;
      samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return percentile(samples, 0.99);
  }
};

TEST(ServiceAbuse, FloodFromOneAddressLeavesAnotherAddressP99WithinTwice) {
  // One address's allowance is a small share of what the service serves,
  // as it is with the default limits and many players.
  ServiceOptions options;
  options.args = {"--quiet", "--requests-per-second", "20"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();
  Players players(port);
  players.p99(20);  // warm up

  // Calm and flooded in quick turns, ten times each, so that a busy moment
  // of the machine (other tests, other programs) falls on both alike; the
  // medians are compared.
  std::vector<double> calm, flooded;
  HostileFlood flood(port, "127.0.0.66", 16);
  flood.pause(true);
  for (int round = 0; round < 10; ++round) {
    calm.push_back(players.p99(60));
    const long refused_before = flood.refused();
    flood.pause(false);
    // Measured once the flood has used up what its address had saved.
    for (int i = 0; i < 100 && flood.refused() == refused_before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    flooded.push_back(players.p99(60));
    flood.pause(true);
  }
  const long refused = flood.refused(), sent = flood.sent();
  flood.stop();
  const double calm_p99 = percentile(calm, 0.5), flooded_p99 = percentile(flooded, 0.5);
  // A floor of 5 ms keeps scheduling jitter on a loaded machine from counting.
  EXPECT_LE(flooded_p99, 2.0 * std::max(calm_p99, 5.0))
      << "calm p99 " << calm_p99 << " ms, flooded p99 " << flooded_p99 << " ms";
  EXPECT_GT(refused, 0);
  std::printf("legitimate p99 (median of 10): calm %.2f ms, during the flood %.2f ms (%ld of %ld flood requests refused)\n",
              calm_p99, flooded_p99, refused, sent);
}

TEST(ServiceAbuse, LegitimateSignInsSucceedDuringPasswordGuessing) {
  ServiceOptions options;
  options.args = {"--quiet", "--requests-per-second", "100000"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();
  for (const char* name : {"victim", "bystander"}) {
    Record reg = Record::object();
    reg["device_id"] = std::string("dev-") + name;
    reg["username"] = name;
    reg["password"] = std::string("right password of ") + name;
    ASSERT_EQ(http_post(port, "/account/register", reg).status, 200);
  }
  auto login = [](const std::string& name, const std::string& password) {
    Record b = Record::object();
    b["device_id"] = "dev-" + name;
    b["username"] = name;
    b["password"] = password;
    return dump_record(b);
  };

  // Many connections from one address guess the victim's password.
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0}, slowed{0}, with_retry_after{0};
  std::vector<std::thread> guessers;
  for (int t = 0; t < 32; ++t) {
    guessers.emplace_back([&, t]() {
      LoopbackClient client(port, "127.0.0.77");
      for (int n = 0; !stop; ++n) {
        std::string retry_after;
        const int status =
            client.request("POST", "/account/login", login("victim", "guess " + std::to_string(t * 100000 + n)), "",
                           nullptr, &retry_after);
        if (status == 401) ++wrong;
        if (status == 429) {
          ++slowed;
          if (std::atoi(retry_after.c_str()) >= 1) ++with_retry_after;
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Everybody else signs in, the victim too (from its own address).
  int signed_in = 0;
  for (int i = 0; i < 5; ++i) {
    signed_in += from("127.0.0.1", port, "POST", "/account/login", login("bystander", "right password of bystander"))
                     .status == 200;
  }
  const HttpAnswer owner = from("127.0.0.1", port, "POST", "/account/login", login("victim", "right password of victim"));
  stop = true;
  for (auto& g : guessers) g.join();

  EXPECT_EQ(signed_in, 5);
  EXPECT_EQ(owner.status, 200) << owner.body;
  // The guesser got a handful of real tries; everything else was "slow down".
  EXPECT_GT(wrong.load(), 0);
  EXPECT_LE(wrong.load(), 40);
  EXPECT_GT(slowed.load(), 0);
  EXPECT_EQ(with_retry_after.load(), slowed.load());
  EXPECT_NE(service.log_text().find("told clients to slow down"), std::string::npos);
}

TEST(ServiceAbuse, NewGuestsPerAddressAreCappedEachHour) {
  ServiceOptions options;
  options.args = {"--guests-per-hour", "3"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(from("127.0.0.8", port, "POST", "/guest/session", guest_body_for(guest_key_for(8, n))).status, 200);
  }
  const HttpAnswer fourth = from("127.0.0.8", port, "POST", "/guest/session", guest_body_for(guest_key_for(8, 3)));
  EXPECT_EQ(fourth.status, 429);
  EXPECT_EQ(fourth.error(), "Too many new guest identities from this network. Please try again later.");
  const int wait = std::atoi(fourth.retry_after.c_str());
  EXPECT_GT(wait, 3000);
  EXPECT_LE(wait, 3600);
  // A guest the address already made comes back as often as it likes, and
  // another address makes its own.
  EXPECT_EQ(from("127.0.0.8", port, "POST", "/guest/session", guest_body_for(guest_key_for(8, 0))).status, 200);
  EXPECT_EQ(from("127.0.0.9", port, "POST", "/guest/session", guest_body_for(guest_key_for(9, 0))).status, 200);
  // A new account is a new identity as well.
  Record reg = Record::object();
  reg["device_id"] = "dev-cap";
  reg["username"] = "latecomer";
  reg["password"] = "a password long enough";
  const HttpAnswer account = from("127.0.0.8", port, "POST", "/account/register", dump_record(reg));
  EXPECT_EQ(account.status, 429);
  EXPECT_EQ(account.error(), "Too many new accounts from this network. Please try again later.");
  EXPECT_EQ(from("127.0.0.9", port, "POST", "/account/register", dump_record(reg)).status, 200);
}

TEST(ServiceAbuse, DescriptorLimitIsRaisedToTheHardLimitAtStart) {
  rlimit mine{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &mine), 0);
  if (mine.rlim_max == RLIM_INFINITY || mine.rlim_max > 1'048'576 || mine.rlim_max < 512) {
    GTEST_SKIP() << "hard descriptor limit " << mine.rlim_max;
  }
  // The service starts under a low soft limit, as a default system gives it.
  rlimit low = mine;
  low.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  ServiceProcess service;
  ::setrlimit(RLIMIT_NOFILE, &mine);
  ASSERT_TRUE(service.running()) << service.log_text();
  const long hard = static_cast<long>(mine.rlim_max);
  const long connections = std::max(64L, std::min(hard - hard / 8 - 64, 200'000L));
  EXPECT_NE(service.log_text().find("descriptor limit " + std::to_string(hard) + ": up to " +
                                    std::to_string(connections) + " connections, 64 per address"),
            std::string::npos)
      << service.log_text();
}

TEST(ServiceAbuse, TestRouteDoesNotExistWithoutTheFaultSwitch) {
  {
    ServiceProcess service;
    ASSERT_TRUE(service.running()) << service.log_text();
    EXPECT_EQ(http_get(service.port(), "/test/faults").status, 404);
    EXPECT_EQ(http_post(service.port(), "/test/faults", Record::object()).status, 404);
  }
  {
    ServiceOptions options;
    options.args = {"--fault-control"};
    ServiceProcess service(options);
    ASSERT_TRUE(service.running()) << service.log_text();
    EXPECT_EQ(http_get(service.port(), "/test/faults").status, 405);
    EXPECT_EQ(http_post(service.port(), "/test/faults", Record::object()).status, 200);
  }
}

}  // namespace
}  // namespace vg::test
