/*
 * Runs WsClient against loopback servers and checks its states, message queue, size limits,
 * keep-alive pings and failed connects. Each server script runs on its peer's own thread with
 * blocking calls, while the test thread polls the client until the expected state shows. A peer's
 * destructor joins that thread, so a script has to return once its client is gone. Declaring the
 * peer before the client destroys the client first, which ends the script's blocking read.
 */
#include "platform/net/ws_client.h"

#include <gtest/gtest.h>

#include "net_test_peer.h"

using namespace vg;
using namespace vg::test;
namespace websocket = boost::beast::websocket;

namespace {

// Polls before each check, so `done` sees what that poll delivered. Returns false when
// wait_until's 30 second limit passes first.
bool poll_until(WsClient& ws, std::function<bool()> done) {
  return wait_until([&] {
    ws.poll();
    return done();
  });
}

// Echoes every text message until the other side closes.
void echo(WsPeer::Socket& ws, WsPeer&) {
  boost::beast::flat_buffer buffer;
  for (;;) {
    boost::system::error_code ec;
    ws.read(buffer, ec);
    if (ec) return;
    ws.text(true);
    ws.write(buffer.data(), ec);
    // read() appends to the buffer, so without this the second echo would come back as
    // "firstsecond".
    buffer.consume(buffer.size());
    if (ec) return;
  }
}

}  // namespace

TEST(WsClientLifecycle, ConnectEchoAndOurClose) {
  WsPeer peer(echo);
  WsClient ws;
  EXPECT_EQ(ws.state(), WsState::Closed);
  ASSERT_TRUE(ws.connect(peer.url("/match?lobby_id=a%20b"), {"X-Test: yes"}));
  // No poll() has run since connect(), and the test counts on the state still being Connecting for
  // the two refusals below.
  EXPECT_EQ(ws.state(), WsState::Connecting);
  EXPECT_FALSE(ws.send_text("too early"));
  EXPECT_FALSE(ws.connect(peer.url()));  // one connection at a time
  ASSERT_TRUE(poll_until(ws, [&] { return ws.state() == WsState::Open; })) << ws.error();
  // The peer's thread writes these plain strings before it answers the upgrade, so they may be
  // read only once the client is Open.
  EXPECT_EQ(peer.last_target, "/match?lobby_id=a%20b");
  EXPECT_EQ(peer.header_seen, "yes");

  ASSERT_TRUE(ws.send_text("first"));
  ASSERT_TRUE(ws.send_text("second"));
  // Waits for both echoes without taking either, so the order can be checked afterwards.
  ASSERT_TRUE(poll_until(ws, [&] { return ws.available_packet_count() == 2; }));
  EXPECT_EQ(ws.next_packet().value_or(""), "first");
  EXPECT_EQ(ws.next_packet().value_or(""), "second");
  EXPECT_FALSE(ws.next_packet().has_value());

  ws.close(4000, "leaving");
  EXPECT_EQ(ws.state(), WsState::Closing);
  EXPECT_FALSE(ws.send_text("after close"));
  ASSERT_TRUE(poll_until(ws, [&] { return ws.state() == WsState::Closed; }));
  EXPECT_TRUE(peer.saw_close.load());
  EXPECT_EQ(ws.close_code(), 4000);  // the server answers with the code it got
}

TEST(WsClientLifecycle, ServerCloseCarriesCodeAndReason) {
  WsPeer peer([](WsPeer::Socket& ws, WsPeer&) {
    boost::system::error_code ec;
    ws.write(boost::asio::buffer(std::string("{\"type\":\"hello\"}")), ec);
    // Codes 4000 to 4999 are left to applications and have no name in Beast's enum, hence the
    // cast.
    ws.close(websocket::close_reason(static_cast<websocket::close_code>(4001), "lobby closed"), ec);
    boost::beast::flat_buffer buffer;
    ws.read(buffer, ec);
  });
  WsClient ws;
  ASSERT_TRUE(ws.connect(peer.url()));
  ASSERT_TRUE(poll_until(ws, [&] { return ws.state() == WsState::Closed; }));
  EXPECT_EQ(ws.close_code(), 4001);
  EXPECT_EQ(ws.close_reason(), "lobby closed");
  // What arrived before the close is still there to read.
  EXPECT_EQ(ws.next_packet().value_or(""), "{\"type\":\"hello\"}");
  // And the client can connect again.
  WsPeer again(echo);
  // `again` is declared after `ws` and so destroyed first; the close below must finish, or joining
  // its echo thread would hang.
  EXPECT_TRUE(ws.connect(again.url()));
  ASSERT_TRUE(poll_until(ws, [&] { return ws.state() == WsState::Open; }));
  // The new connection has dropped the 4001 of the previous one.
  EXPECT_EQ(ws.close_code(), -1);
  ws.close();
  ASSERT_TRUE(poll_until(ws, [&] { return ws.state() == WsState::Closed; }));
  EXPECT_EQ(ws.close_code(), WsClient::CODE_NORMAL);
}

// With a limit of 1024, the 1000-byte message is delivered and the 2000-byte one ends the
// connection. The message already queued survives the close.
TEST(WsClientLimits, OversizedInboundClosesWithTooBig) {
  WsPeer peer([](WsPeer::Socket& ws, WsPeer&) {
    boost::system::error_code ec;
    ws.write(boost::asio::buffer(std::string(1000, 'a')), ec);
    ws.write(boost::asio::buffer(std::string(2000, 'b')), ec);
    boost::beast::flat_buffer buffer;
    // Keeps the connection up until the client closes it; returning at once would drop the socket
    // and could hide the client's own close code.
    ws.read(buffer, ec);
  });
  WsClient::Options options;
  options.inbound_limit = 1024;
  WsClient ws(options);
  ASSERT_TRUE(ws.connect(peer.url()));
  ASSERT_TRUE(poll_until(ws, [&] { return ws.state() == WsState::Closed; }));
  EXPECT_EQ(ws.close_code(), WsClient::CODE_TOO_BIG);
  EXPECT_EQ(ws.available_packet_count(), 1u);
  EXPECT_EQ(ws.next_packet().value_or("").size(), 1000u);
}

TEST(WsClientLimits, OutboundLimitRefusesOversizedMessages) {
  // Added to on the peer's thread and read on the test's, hence atomic; declared before the peer
  // so that it outlives the script.
  std::atomic<std::size_t> received{0};
  WsPeer peer([&](WsPeer::Socket& ws, WsPeer&) {
    boost::beast::flat_buffer buffer;
    for (;;) {
      boost::system::error_code ec;
      ws.read(buffer, ec);
      if (ec) return;
      received += buffer.size();
      buffer.consume(buffer.size());
    }
  });
  WsClient::Options options;
  options.outbound_limit = 100;
  WsClient ws(options);
  ASSERT_TRUE(ws.connect(peer.url()));
  ASSERT_TRUE(poll_until(ws, [&] { return ws.state() == WsState::Open; }));
  // The limit is inclusive: 101 bytes are refused, 100 go out. A server total of exactly 100 shows
  // that nothing of the refused message was sent.
  EXPECT_FALSE(ws.send_text(std::string(101, 'x')));
  EXPECT_TRUE(ws.send_text(std::string(100, 'y')));
  ASSERT_TRUE(wait_until([&] { return received.load() == 100u; }));
  EXPECT_EQ(WsClient::DEFAULT_OUTBOUND_LIMIT, 256u * 1024u);
  EXPECT_EQ(WsClient::DEFAULT_INBOUND_LIMIT, 4u * 1024u * 1024u);
}

// The limit of 1024 also bounds the unread queue. Three messages of 300 bytes make 900, still
// below it; the fourth makes 1200 and pauses reading, with eight more to come.
TEST(WsClientLimits, UnreadQueuePausesReadingUntilTheGameTakesSome) {
  std::atomic<int> written{0};
  WsPeer peer([&](WsPeer::Socket& ws, WsPeer&) {
    for (int i = 0; i < 12; ++i) {
      boost::system::error_code ec;
      ws.write(boost::asio::buffer(std::string(300, char('a' + i))), ec);
      if (ec) return;
      ++written;
    }
    boost::beast::flat_buffer buffer;
    boost::system::error_code ec;
    ws.read(buffer, ec);
  });
  WsClient::Options options;
  options.inbound_limit = 1024;
  WsClient ws(options);
  ASSERT_TRUE(ws.connect(peer.url()));
  ASSERT_TRUE(poll_until(ws, [&] { return ws.available_packet_count() >= 4; }));
  // Gives a client that failed to pause the time to read a fifth message, which the poll and count
  // below would then show.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ws.poll();
  // Four messages reach the limit; nothing more is read while they wait.
  EXPECT_EQ(ws.available_packet_count(), 4u);
  std::string all;
  // Taking messages lets reading resume. One letter is kept from each, so the final string proves
  // that none was lost, repeated or reordered.
  ASSERT_TRUE(poll_until(ws, [&] {
    while (auto p = ws.next_packet()) all += p->substr(0, 1);
    return all.size() == 12;
  }));
  EXPECT_EQ(all, "abcdefghijkl");
  EXPECT_EQ(ws.state(), WsState::Open);
}

TEST(WsClientKeepAlive, PingsWhileOpen) {
  WsPeer peer(echo);
  WsClient::Options options;
  options.ping_interval_seconds = 0.05;
  WsClient ws(options);
  EXPECT_EQ(WsClient::DEFAULT_PING_INTERVAL_SECONDS, 15.0);
  ASSERT_TRUE(ws.connect(peer.url()));
  ASSERT_TRUE(poll_until(ws, [&] { return ws.state() == WsState::Open; }));
  // Uses wait_until, not poll_until: the pings have to go out without the test calling poll().
  ASSERT_TRUE(wait_until([&] { return peer.pings.load() >= 3; }));
  ws.poll();
  EXPECT_EQ(ws.state(), WsState::Open);
}

// Covers both kinds of failure: connect() returning false with start_error() set, and a connect()
// that starts but later ends in Closed with error() set.
TEST(WsClientConnect, RefusalsAndFailures) {
  WsClient ws;
  struct Case {
    const char* what;
    const char* url;
  };
  const Case cases[] = {
      {"plain ws off this computer", "ws://example.com/match"},
      {"http is not a socket address", "http://127.0.0.1:3190/match"},
      {"garbage", "not a url"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_FALSE(ws.connect(k.url));
    EXPECT_FALSE(ws.start_error().empty());
    EXPECT_EQ(ws.state(), WsState::Closed);
  }
  // The line break inside the value would add a second header to the handshake request, so
  // connect() must refuse it.
  EXPECT_FALSE(ws.connect("ws://127.0.0.1:1/match", {"X-A: a\r\nB: b"}));

  // A peer that accepts the connection but never upgrades it: given up after the open deadline.
  ScriptedPeer silent([](ScriptedPeer::Connection& c) {
    c.head();
    // Holds the socket open without answering. If the script returned here, the peer would close
    // the connection and the client would fail for that reason, not by its 0.3 second deadline.
    c.closed_by_client();
  });
  WsClient::Options options;
  options.open_timeout_seconds = 0.3;
  WsClient slow(options);
  ASSERT_TRUE(slow.connect(silent.url("ws", "127.0.0.1", "/match")));
  ASSERT_TRUE(poll_until(slow, [&] { return slow.state() == WsState::Closed; }));
  EXPECT_FALSE(slow.error().empty());

  // A peer that answers plain HTTP instead of upgrading.
  ScriptedPeer refuses([](ScriptedPeer::Connection& c) {
    c.head();
    c.send(http_answer(401, "{\"error\":\"unauthorised\"}"));
  });
  WsClient refused;
  ASSERT_TRUE(refused.connect(refuses.url("ws", "127.0.0.1", "/match")));
  ASSERT_TRUE(poll_until(refused, [&] { return refused.state() == WsState::Closed; }));
  EXPECT_FALSE(refused.error().empty());
}

// Odd rounds destroy the client once it is Open, even rounds without waiting for that. The peer
// serves one connection at a time, so each destroyed client must also end its echo script before
// the next can be served.
TEST(WsClientConnect, DestroyingAnOpenClientIsSafe) {
  WsPeer peer(echo);
  for (int i = 0; i < 5; ++i) {
    WsClient ws;
    ASSERT_TRUE(ws.connect(peer.url()));
    if (i % 2) {
      ASSERT_TRUE(poll_until(ws, [&] { return ws.state() == WsState::Open; }));
    }
    // The result is ignored because in even rounds the client may not be open yet, and the send is
    // then refused.
    ws.send_text("bye");
  }
}
