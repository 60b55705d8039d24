/*
 * Runs HttpClient against scripted local peers, from requests refused at the start to answers,
 * deadlines, polling and TLS. A request either fails at once, with request() returning false and
 * start_error() set, or is accepted and later ends in one HttpResponse through request_completed.
 * That signal fires from poll(), so the tests poll in a loop as a frame loop would. Transport
 * failures are results of their own, separate from HTTP status codes.
 */
#include "platform/net/http_client.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "net_test_peer.h"

using namespace vg;
using namespace vg::test;

namespace {

// Polls like the game's frame loop until the answer arrives.
std::optional<HttpResponse> await_answer(HttpClient& client) {
  std::optional<HttpResponse> got;
  // The connection ends with this function, so a later answer from the same client cannot write
  // into a local that is gone.
  auto c = client.request_completed.connect([&](const HttpResponse& r) { got = r; });
  // If the wait runs out first, the result stays empty, and callers assert on that before reading
  // it.
  wait_until([&] {
    client.poll();
    return got.has_value();
  });
  return got;
}

}  // namespace

TEST(HttpClientStart, RefusalsAreImmediateAndNeverComplete) {
  // Takes the request but sends no answer, which keeps the accepted request below in flight while
  // a second one is tried.
  ScriptedPeer peer([](ScriptedPeer::Connection& c) {
    c.head();
    c.closed_by_client();
  });
  struct Case {
    const char* what;
    const char* method;
    std::string url;
    std::vector<std::string> headers;
  };
  // Each case has one thing wrong. Where the method or a header is at fault the address is the
  // live peer's, so the address cannot be the cause of the refusal.
  const Case cases[] = {
      {"plain http off this computer", "GET", "http://example.com/client/version", {}},
      {"plain http to a private address", "GET", "http://192.168.1.10:3190/", {}},
      {"not an http scheme", "GET", "ftp://127.0.0.1/", {}},
      {"user info in the address", "GET", "http://user@127.0.0.1/", {}},
      {"white space in the address", "GET", "http://127.0.0.1/a b", {}},
      {"unknown method", "BREW", peer.url("http"), {}},
      {"header with a line break", "GET", peer.url("http"), {"X-A: a\r\nX-Injected: b"}},
      {"header without a name", "GET", peer.url("http"), {": value"}},
      {"header with a NUL", "GET", peer.url("http"), {std::string("X-A: a\0b", 8)}},
  };
  HttpClient client;
  int completions = 0;
  auto c = client.request_completed.connect([&](const HttpResponse&) { ++completions; });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A refusal leaves the client idle, with a reason to show and no completion to wait for.
    EXPECT_FALSE(client.request(k.method, k.url, k.headers, ""));
    EXPECT_FALSE(client.start_error().empty());
    EXPECT_TRUE(client.is_idle());
  }
  // One in flight: a second is refused at once, the first carries on.
  ASSERT_TRUE(client.request("GET", peer.url("http"), {}, ""));
  EXPECT_TRUE(client.start_error().empty());
  EXPECT_FALSE(client.is_idle());
  EXPECT_FALSE(client.request("GET", peer.url("http"), {}, ""));
  EXPECT_FALSE(client.start_error().empty());
  // Cancelling drops the accepted request without a completion. The polls that follow, over at
  // least 50 ms, give a late one time to show itself.
  client.cancel();
  for (int i = 0; i < 50; ++i) {
    client.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(completions, 0);
}

TEST(HttpClientAnswers, EveryOutcomeIsReportedAndNoneCrashes) {
  struct Case {
    const char* what;
    std::function<void(ScriptedPeer::Connection&)> script;
    // For transport failures the expected status is 0 and the body empty, even where the peer had
    // already sent a 200 line.
    HttpResult result;
    int status;
    std::string body;
  };
  const std::string big(5u * 1024u * 1024u, 'x');
  const Case cases[] = {
      {"ordinary answer", [](auto& c) { c.head(); c.send(http_answer(200, "{\"ok\":true}")); }, HttpResult::Success,
       200, "{\"ok\":true}"},
      {"service error status", [](auto& c) { c.head(); c.send(http_answer(503, "{\"error\":\"busy\"}")); },
       HttpResult::Success, 503, "{\"error\":\"busy\"}"},
      {"chunked answer",
       [](auto& c) {
         c.head();
         // One chunk of three bytes, then the zero-length chunk that ends the body; the chunk
         // framing must not appear in the result.
         c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n[1]\r\n0\r\n\r\n");
       },
       HttpResult::Success, 200, "[1]"},
      {"5 MB body", [&big](auto& c) { c.head(); c.send(http_answer(200, big)); }, HttpResult::BodyTooLarge, 0, ""},
      {"5 MB body without a length",
       [&big](auto& c) {
         c.head();
         // Nothing announces the size here, so the limit has to be applied while the body is being
         // read, not just to the Content-Length header.
         c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big);
       },
       HttpResult::BodyTooLarge, 0, ""},
      {"not HTTP at all", [](auto& c) { c.head(); c.send("SSH-2.0-OpenSSH\r\n\r\n"); }, HttpResult::ResponseError, 0,
       ""},
      {"status out of range", [](auto& c) { c.head(); c.send("HTTP/1.1 99999 X\r\nContent-Length: 0\r\n\r\n"); },
       HttpResult::ResponseError, 0, ""},
      {"closed mid-body",
       [](auto& c) {
         c.head();
         // Five bytes of the promised hundred arrive before the script ends; a partial body must
         // not pass for an answer.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":");
       },
       HttpResult::ConnectionError, 0, ""},
      {"closed before answering", [](auto& c) { c.head(); }, HttpResult::ConnectionError, 0, ""},
  };
  // One client serves all the cases, so each failure must also leave it fit for the next request.
  HttpClient client;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScriptedPeer peer(k.script);
    ASSERT_TRUE(client.request("GET", peer.url("http"), {}, ""));
    const auto answer = await_answer(client);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->result, k.result) << http_result_name(answer->result) << " " << answer->error;
    EXPECT_EQ(answer->status, k.status);
    // Compared inside EXPECT_TRUE so that a mismatch prints a size instead of megabytes of text.
    EXPECT_TRUE(answer->body == k.body) << answer->body.size() << " bytes";
    // A 503 is still a success at this level: the exchange worked, and the status is left to the
    // caller.
    EXPECT_EQ(answer->transport_ok(), k.result == HttpResult::Success);
    if (k.result != HttpResult::Success) {
      EXPECT_FALSE(answer->error.empty());
    }
    EXPECT_TRUE(client.is_idle());
  }
}

TEST(HttpClientAnswers, RequestCarriesMethodTargetHeadersAndBody) {
  std::string head;
  std::string body;
  // The script stores the head and body before it answers, so both are complete once the answer
  // has been received.
  ScriptedPeer peer([&](ScriptedPeer::Connection& c) {
    head = c.head();
    char buf[7] = {};
    boost::system::error_code ec;
    // Reads exactly the seven bytes of the JSON text, the same number the Content-Length check
    // below expects.
    asio::read(*c.socket, asio::buffer(buf, 7), ec);
    body.assign(buf, 7);
    c.send(http_answer(201, "{}"));
  });
  HttpClient client;
  ASSERT_TRUE(client.request("POST", peer.url("http", "localhost", "/guest/session?x=%20"),
                             {"Content-Type: application/json", "X-Vornglade-Client-Version: 0.23.0"}, "{\"a\":1}"));
  const auto answer = await_answer(client);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 201);
  // rfind with position 0 tests for a prefix. The target must arrive as written, with %20 neither
  // decoded nor escaped again.
  EXPECT_EQ(head.rfind("POST /guest/session?x=%20 HTTP/1.1\r\n", 0), 0u) << head;
  // The port belongs in the Host header because it is not the default one for http.
  EXPECT_NE(head.find("Host: localhost:" + std::to_string(peer.port()) + "\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("X-Vornglade-Client-Version: 0.23.0\r\n"), std::string::npos);
  EXPECT_NE(head.find("Content-Length: 7\r\n"), std::string::npos);
  EXPECT_EQ(body, "{\"a\":1}");
}

TEST(HttpClientDeadline, SilentAndDribblingPeersTimeOut) {
  struct Case {
    const char* what;
    std::function<void(ScriptedPeer::Connection&)> script;
  };
  const Case cases[] = {
      {"never answers", [](auto& c) { c.head(); c.closed_by_client(); }},
      {"slowloris headers",
       [](auto& c) {
         c.head();
         c.send("HTTP/1.1 200 OK\r\n");
         // Up to 2000 bytes at 20 ms each is 40 seconds of steady trickle. A timer restarted by
         // each read would not fire, so the deadline has to cover the whole exchange.
         for (int i = 0; i < 2000; ++i) {
           boost::system::error_code ec;
           asio::write(*c.socket, asio::buffer("X", 1), ec);
           // The write fails once the client has closed the connection, which ends the script
           // early.
           if (ec) return;
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
         }
       }},
      {"slowloris body",
       [](auto& c) {
         c.head();
         // Here the headers are complete and the body trickles instead, so the deadline must still
         // be running after the headers.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
         for (int i = 0; i < 2000; ++i) {
           boost::system::error_code ec;
           asio::write(*c.socket, asio::buffer("1", 1), ec);
           if (ec) return;
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
         }
       }},
  };
  HttpClient client;
  // Set once for all cases: the deadline belongs to the client and applies to each new request.
  client.set_timeout(0.4);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScriptedPeer peer(k.script);
    ASSERT_TRUE(client.request("GET", peer.url("http"), {}, ""));
    const auto answer = await_answer(client);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->result, HttpResult::Timeout);
    EXPECT_EQ(answer->status, 0);
  }
}

TEST(HttpClientDeadline, DefaultIsEightSeconds) {
  EXPECT_EQ(HttpClient::DEFAULT_TIMEOUT_SECONDS, 8.0);
}

TEST(HttpClientConnect, RefusedPortIsCantConnect) {
  std::uint16_t port = 0;
  {
    asio::io_context io;
    // Port 0 asks the system for a free port. The acceptor closes at the end of the block, leaving
    // a number on which nothing should be listening.
    tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port = a.local_endpoint().port();
  }
  HttpClient client;
  // The request itself is well formed and so accepted; the refused connection is reported later,
  // as an answer.
  ASSERT_TRUE(client.request("GET", "http://127.0.0.1:" + std::to_string(port) + "/", {}, ""));
  const auto answer = await_answer(client);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->result, HttpResult::CantConnect);
}

TEST(HttpClientPolling, AnswerWaitsForPollAndCancelDiscardsIt) {
  // Atomic because the peer's script sets it while the test is waiting on it.
  std::atomic<bool> answered{false};
  ScriptedPeer peer([&](ScriptedPeer::Connection& c) {
    c.head();
    c.send(http_answer(200, "{}"));
    answered = true;
  });
  HttpClient client;
  int completions = 0;
  auto c = client.request_completed.connect([&](const HttpResponse&) { ++completions; });
  // Nothing is delivered between frames, however long the answer has been there.
  ASSERT_TRUE(client.request("GET", peer.url("http"), {}, ""));
  ASSERT_TRUE(wait_until([&] { return answered.load(); }));
  // The flag says only that the peer has sent its answer; the pause gives the client time to
  // receive it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(completions, 0);
  // A received answer keeps the client busy until poll() has delivered it.
  EXPECT_FALSE(client.is_idle());
  client.poll();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(client.is_idle());

  // An answer that arrived but was not yet polled is discarded by cancel().
  answered = false;
  ASSERT_TRUE(client.request("GET", peer.url("http"), {}, ""));
  ASSERT_TRUE(wait_until([&] { return answered.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  client.cancel();
  EXPECT_TRUE(client.is_idle());
  // Had cancel() left the answer queued, one of these polls would deliver it and raise the count
  // to 2.
  for (int i = 0; i < 20; ++i) client.poll();
  EXPECT_EQ(completions, 1);

  // The client is usable again at once.
  answered = false;
  ASSERT_TRUE(client.request("GET", peer.url("http"), {}, ""));
  ASSERT_TRUE(wait_until([&] {
    client.poll();
    return completions == 2;
  }));
}

TEST(HttpClientPolling, ListenerMayStartTheNextRequest) {
  ScriptedPeer peer([](ScriptedPeer::Connection& c) {
    c.head();
    c.send(http_answer(200, "{}"));
  });
  HttpClient client;
  int completions = 0;
  bool chained = false;
  auto c = client.request_completed.connect([&](const HttpResponse&) {
    // The client must count as idle before it calls its listeners, or this request would be
    // refused as a second one in flight. Only the first completion starts another, so the chain
    // ends at two.
    if (++completions == 1) chained = client.request("GET", peer.url("http"), {}, "");
  });
  ASSERT_TRUE(client.request("GET", peer.url("http"), {}, ""));
  ASSERT_TRUE(wait_until([&] {
    client.poll();
    return completions == 2;
  }));
  EXPECT_TRUE(chained);
}

TEST(HttpClientTls, CertificateAndHostNameAreVerified) {
  // Lists both the name and the loopback address, because a client connecting by address is
  // checked against the IP entry, not the DNS one.
  const TestCertificate localhost = TestCertificate::make("localhost", "DNS:localhost,IP:127.0.0.1");
  const TestCertificate other = TestCertificate::make("other.example", "DNS:other.example");
  struct Case {
    const char* what;
    const TestCertificate* served;
    const TestCertificate* trusted;  // nullptr: only the system store
    const char* host;
    HttpResult result;
  };
  // The last two cases trust the certificate that is served, so the host alone is wrong and the
  // name check is tested apart from the chain check.
  const Case cases[] = {
      {"trusted, name matches", &localhost, &localhost, "localhost", HttpResult::Success},
      {"trusted, address matches", &localhost, &localhost, "127.0.0.1", HttpResult::Success},
      {"unknown authority", &localhost, nullptr, "localhost", HttpResult::TlsError},
      {"trusted, wrong name", &other, &other, "localhost", HttpResult::TlsError},
      {"trusted, wrong address", &other, &other, "127.0.0.1", HttpResult::TlsError},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScriptedPeer peer(
        [](ScriptedPeer::Connection& c) {
          c.head();
          c.send(http_answer(200, "{\"secure\":true}"));
        },
        k.served);
    // A new client each time, so an authority trusted in one case cannot make a later one pass.
    HttpClient client;
    if (k.trusted) {
      ASSERT_TRUE(client.add_trusted_authority(k.trusted->cert_pem));
    }
    ASSERT_TRUE(client.request("GET", peer.url("https", k.host), {}, ""));
    const auto answer = await_answer(client);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->result, k.result) << answer->error;
    if (k.result == HttpResult::Success) {
      EXPECT_EQ(answer->body, "{\"secure\":true}");
    }
  }
  HttpClient client;
  // Text that holds no certificate is reported by the return value, not by an exception.
  EXPECT_FALSE(client.add_trusted_authority("not a certificate"));
}

TEST(HttpClientTls, PlainHttpToTlsPeerFailsCleanly) {
  const TestCertificate cert = TestCertificate::make("localhost", "DNS:localhost");
  // Given a certificate, the peer expects a TLS handshake, and a plain HTTP request is not one.
  ScriptedPeer peer([](ScriptedPeer::Connection&) {}, &cert);
  HttpClient client;
  client.set_timeout(2.0);
  ASSERT_TRUE(client.request("GET", peer.url("http"), {}, ""));
  const auto answer = await_answer(client);
  ASSERT_TRUE(answer.has_value());
  // Which failure is reported is left open; what matters is that an answer arrives and is not
  // taken for a success.
  EXPECT_FALSE(answer->transport_ok());
}
