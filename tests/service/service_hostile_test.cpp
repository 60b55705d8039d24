// Hostile and broken requests: the service answers or hangs up, and never
// crashes or stalls for the players behind them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/service_process.h"
#include "service/service_http.h"

namespace vg::test {
namespace {

// A plain TCP connection that sends exactly the bytes it is given.
class Raw {
 public:
  // Connects to the loopback address only. When the connection fails, the descriptor is closed and
  // set to -1, so ok() reports it and the destructor does not close the same number a second time.
  explicit Raw(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Raw() {
    if (fd_ >= 0) ::close(fd_);
  }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool ok() const { return fd_ >= 0; }
  // One ::send may take only part of the buffer, so the loop goes on from `at` until all bytes are
  // handed over. False means the peer hung up or the socket failed; some bytes may have gone out
  // by then.
  bool send(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      // Without MSG_NOSIGNAL, writing to a connection the service has already closed would raise
      // SIGPIPE and end the whole test program.
      const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Reads until the peer closes or `patience` passes; `closed` tells which.
  std::string read_all(std::chrono::milliseconds patience, bool* closed = nullptr) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + patience;
    if (closed) *closed = false;
    while (true) {
      // The rest of the time is worked out anew in each round, so `patience` bounds the whole read
      // and a peer that trickles bytes cannot stretch it. A remainder under one millisecond is cut
      // to zero and ends the read.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return out;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return out;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // Zero is an orderly close and a negative result an error such as a reset. Both count as
      // closed, and what arrived before is still returned.
      if (n <= 0) {
        if (closed) *closed = true;
        return out;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
};

// Without a line end, find gives npos and the whole text comes back, so an empty answer gives an
// empty status line.
std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// `extra` must bring the remaining headers and the blank line that ends them; the body is appended
// by the caller. "Connection: close" lets read_all end when the service closes instead of waiting
// out its patience.
std::string post_head(const std::string& path, const std::string& extra) {
  return "POST " + path +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
         "X-Vornglade-Client-Version: 0.23.0\r\nX-Vornglade-Protocol-Version: 3\r\n" +
         extra;
}

Record good_guest() {
  Record b = Record::object();
  b["device_id"] = "dev-hostile";
  b["guest_key"] = std::string(64, '7');
  b["name"] = "Wanderer-h";
  return b;
}

// Runs a full guest session request over a fresh connection, so it needs a working handler and not
// just an open port.
void expect_still_serving(int port) {
  const HttpAnswer a = http_post(port, "/guest/session", good_guest());
  EXPECT_EQ(a.status, 200) << a.body;
}

TEST(ServiceHostile, MalformedAndOversizedRequestsGetAClearRefusal) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();
  struct Row {
    const char* what;
    std::string bytes;
    std::string expect;  // start of the status line
  };
  // The brackets are balanced and the length is announced truthfully, so the nesting is what is
  // left to refuse. The list is 10,000 bytes, the object below 601 (100 times 5, the digit, 100
  // closing braces).
  const std::string deep_list = std::string(5000, '[') + std::string(5000, ']');
  std::string deep_object;
  for (int i = 0; i < 100; ++i) deep_object += "{\"a\":";
  deep_object += "1" + std::string(100, '}');
  // The first two rows never finish their bodies, so the refusal has to come from the announced
  // length or from the bytes counted so far. The chunk size 4e20 is hexadecimal for the 20,000
  // spaces that follow. In the number row, 19 is the exact length of the body, and 1e999 lies
  // beyond the range of a double.
  const std::vector<Row> rows = {
      {"5 MB body announced", post_head("/guest/session", "Content-Length: 5242880\r\n\r\n") + "{\"a\":", "HTTP/1.1 413"},
      {"chunked body past the limit",
       post_head("/guest/session", "Transfer-Encoding: chunked\r\n\r\n") + "4e20\r\n" + std::string(20000, ' ') + "\r\n",
       "HTTP/1.1 413"},
      {"list nested 5000 deep",
       post_head("/guest/session", "Content-Length: " + std::to_string(deep_list.size()) + "\r\n\r\n") + deep_list,
       "HTTP/1.1 400"},
      {"object nested 100 deep",
       post_head("/guest/session", "Content-Length: " + std::to_string(deep_object.size()) + "\r\n\r\n") + deep_object,
       "HTTP/1.1 400"},
      {"number too large for anything",
       post_head("/guest/session", "Content-Length: 19\r\n\r\n") + "{\"device_id\":1e999}", "HTTP/1.1 400"},
      {"headers of 64 KiB", "GET /client/version HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(65536, 'p') + "\r\n\r\n",
       "HTTP/1.1 431"},
      {"not HTTP at all", std::string("\x16\x03\x01\x02\x01\x01\xfc\x03\x03garbage\r\n\r\n"), "HTTP/1.1 400"},
      {"bad content length", post_head("/guest/session", "Content-Length: -5\r\n\r\n"), "HTTP/1.1 400"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Raw raw(port);
    ASSERT_TRUE(raw.ok());
    raw.send(row.bytes);  // the service may hang up before taking it all
    const std::string answer = raw.read_all(std::chrono::milliseconds(10'000));
    // Only the protocol and the status code are compared, so the reason phrase may vary.
    EXPECT_EQ(status_line(answer).substr(0, row.expect.size()), row.expect) << status_line(answer);
    EXPECT_NE(answer.find("\"error\""), std::string::npos) << answer.substr(0, 300);
    // Checked after each row, so a service that broke is reported under the request that did it.
    expect_still_serving(port);
  }
  EXPECT_TRUE(service.alive());
}

TEST(ServiceHostile, SlowSendersAreCutOffWhileOthersAreServed) {
  ServiceOptions options;
  options.args = {"--request-timeout", "1"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();

  // Twenty connections that never finish their headers, and twenty that
  // promise a body and stop halfway.
  std::vector<std::unique_ptr<Raw>> slow;
  // All forty are opened and left hanging before the first is read, so they burden the service at
  // the same time. Odd ones send 13 of the 200 bytes they promised. Raw cannot be copied or moved,
  // hence the pointers.
  for (int i = 0; i < 40; ++i) {
    auto raw = std::make_unique<Raw>(port);
    ASSERT_TRUE(raw->ok());
    if (i % 2 == 0) {
      raw->send("POST /guest/session HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    } else {
      raw->send(post_head("/guest/session", "Content-Length: 200\r\n\r\n") + "{\"device_id\":");
    }
    slow.push_back(std::move(raw));
  }
  // The others are answered at once.
  expect_still_serving(port);
  const HttpAnswer v = http_get(port, "/client/version?version=0.23.0&platform=desktop&protocol=3");
  EXPECT_EQ(v.status, 200);

  // And every slow sender is hung up on (well within the patience given here).
  for (auto& raw : slow) {
    // What the service says before hanging up does not matter here; `closed` separates a real
    // hang-up from patience running out.
    bool closed = false;
    raw->read_all(std::chrono::milliseconds(20'000), &closed);
    EXPECT_TRUE(closed);
  }
  expect_still_serving(port);
}

TEST(ServiceHostile, KeepAliveConnectionServesManyRequestsInOrder) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Raw raw(service.port());
  ASSERT_TRUE(raw.ok());
  // Three requests in one write (pipelined), the last one closing.
  const std::string get = "GET /client/version HTTP/1.1\r\nHost: x\r\n\r\n";
  // HTTP/1.1 keeps a connection open by default, so the first two requests must leave it open and
  // only the third asks for the close.
  raw.send(get + "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n" +
           "GET /client/version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  bool closed = false;
  const std::string answers = raw.read_all(std::chrono::milliseconds(10'000), &closed);
  EXPECT_TRUE(closed);
  // The 404 in the middle marks the order. The search for the third answer starts there, so it
  // cannot find the first 200 again.
  const auto first = answers.find("HTTP/1.1 200");
  const auto second = answers.find("HTTP/1.1 404");
  const auto third = answers.find("HTTP/1.1 200", second);
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
}

}  // namespace
}  // namespace vg::test
