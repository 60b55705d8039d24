// The test-only fault switch, and the match socket's door.
#include <gtest/gtest.h>

#include <boost/beast/websocket.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "common/service_process.h"
#include "service/service_http.h"

namespace vg::test {
namespace {

// Runs the service as a child process and checks its injected faults and its "/match" WebSocket
// endpoint from the client side. Faults arrive either in the start arguments or at run time
// through a POST to "/test/faults", and later requests then show the altered answer. The socket
// tests send the same handshake in two ways, as plain HTTP to read a refusal and through Beast to
// get a live socket. Each test starts its own ServiceProcess and must see it running before asking
// for its port.
const std::string kVersion = "/client/version?version=0.23.0&platform=desktop&protocol=3";

// Replaces the whole fault set, because "clear" is sent every time; an empty list therefore just
// removes what was set before. The ASSERT leaves only this helper on failure, so the calling test
// carries on.
void set_faults(int port, std::vector<std::string> specs) {
  Record body = Record::object();
  body["clear"] = true;
  body["faults"] = Record::array();
  for (auto& s : specs) body["faults"].push_back(s);
  HttpCall call;
  call.method = "POST";
  call.target = "/test/faults";
  call.body = dump_record(body);
  const HttpAnswer a = http_call(port, call);
  ASSERT_EQ(a.status, 200) << a.body;
}

TEST(ServiceFaults, EachInjectedFaultLooksAsDescribed) {
  ServiceOptions options;
  options.args = {"--fault-control"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  const int port = service.port();
  EXPECT_NE(service.log_text().find("FAULT INJECTION IS ON"), std::string::npos);

  struct Row {
    const char* spec;
    int status;              // 0: no answer
    bool object_body;        // the body is a JSON object
    const char* body_start;  // "" to skip
    std::string error;
  };
  const std::vector<Row> rows = {
      {"401", 401, true, "", "Your session has expired. Please sign in again."},
      {"426", 426, true, "", "This version of the game can no longer play online. Please update the game."},
      {"503", 503, true, "", "The online service is unavailable right now."},
      {"500", 500, true, "", "The online service is unavailable right now."},
      {"close", 0, false, "", ""},
      {"nonobject", 200, false, "[]", ""},
      {"notjson", 200, false, "<html>", ""},
      {"raw:200:{\"gold\": NaN}", 200, false, "{\"gold\": NaN}", ""},
      {"large", 200, true, "{\"pad\":\"", ""},
      {"slow:2", 200, true, "{", ""},
  };
  // The table sets the fault on the bare path while the request carries a query string, so a match
  // must ignore the query.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.spec);
    set_faults(port, {std::string("/client/version=") + row.spec});
    const HttpAnswer a = http_get(port, kVersion);
    EXPECT_EQ(a.status, row.status) << a.body.substr(0, 200);
    // The parsed body is optional, so it is tested before is_object(); unparsable bodies such as
    // "<html>" or NaN count as not an object.
    EXPECT_EQ(a.json && a.json->is_object(), row.object_body) << a.body.substr(0, 200);
    // rfind with position 0 can match only at the start, which makes this a prefix test; an empty
    // body_start matches any body.
    EXPECT_EQ(a.body.rfind(row.body_start, 0), 0u) << a.body.substr(0, 200);
    EXPECT_EQ(a.error(), row.error);
    if (std::string(row.spec) == "426") {
      EXPECT_TRUE(get_object(*a.json, "policy"));
    }
    if (std::string(row.spec) == "large") {
      EXPECT_GE(a.body.size(), 5u * 1024 * 1024);
    }
  }

  // A delay holds the answer back, then answers normally.
  set_faults(port, {"/client/version=delay:1200"});
  // The clock starts after the fault is set, so only the delayed request is timed. Only a lower
  // bound is checked, which keeps a slow machine from failing the test.
  const auto started = std::chrono::steady_clock::now();
  const HttpAnswer late = http_get(port, kVersion);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1200));
  EXPECT_EQ(late.status, 200);

  // A counted fault hits that many requests; "*" hits every path; other
  // paths are untouched.
  set_faults(port, {"/client/version=503@2"});
  EXPECT_EQ(http_get(port, kVersion).status, 503);
  EXPECT_EQ(http_get(port, kVersion).status, 503);
  EXPECT_EQ(http_get(port, kVersion).status, 200);
  // The wildcard must not cover "/test/faults" itself: the next set_faults call is made while
  // "*=426" is in force and still needs its 200.
  set_faults(port, {"*=426"});
  EXPECT_EQ(http_post(port, "/account/heartbeat", Record::object()).status, 426);
  set_faults(port, {"/account/heartbeat=503"});
  EXPECT_EQ(http_get(port, kVersion).status, 200);

  // A malformed spec is refused and changes nothing.
  HttpCall bad;
  bad.method = "POST";
  bad.target = "/test/faults";
  bad.body = R"({"faults": ["/client/version=explode"]})";
  const HttpAnswer refused = http_call(port, bad);
  EXPECT_EQ(refused.status, 400);
  EXPECT_FALSE(refused.error().empty());
  set_faults(port, {});
  EXPECT_EQ(http_get(port, kVersion).status, 200);
}

// Uses "--fault" without "--fault-control". The "@1" fault is spent by the first guest request, so
// the identical second one gets 200, while the uncounted "close" fault hits a different path and
// gives status 0.
TEST(ServiceFaults, FaultFromTheCommandLineHitsFromTheFirstRequest) {
  ServiceOptions options;
  options.args = {"--fault", "/guest/session=426@1", "--fault", "/client/version=close"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  Record body = Record::object();
  body["device_id"] = "dev-f";
  body["guest_key"] = std::string(64, '1');
  body["name"] = "Wanderer-f";
  const HttpAnswer first = http_post(service.port(), "/guest/session", body);
  EXPECT_EQ(first.status, 426);
  ASSERT_TRUE(first.json);
  EXPECT_TRUE(get_object(*first.json, "policy"));
  EXPECT_EQ(http_post(service.port(), "/guest/session", body).status, 200);
  EXPECT_EQ(http_get(service.port(), kVersion).status, 0);
}

// "delay" needs a number, as in "delay:1200"; a spec that can't be read keeps the service from
// running instead of being skipped.
TEST(ServiceFaults, BadFaultSpecStopsTheStart) {
  ServiceOptions options;
  options.args = {"--fault", "/x=delay:forever"};
  ServiceProcess service(options);
  EXPECT_FALSE(service.running());
}

// Opens "/match" with the given query; the HTTP status of the handshake's
// answer (101 when it became a socket).
struct SocketTry {
  // Stays 0 when the TCP connect fails, so a caller can tell that from a refused handshake.
  int status = 0;
  // The stream refers to this context, so it is declared first and destroyed last. Holding it by
  // pointer keeps its address unchanged when the struct is moved.
  std::unique_ptr<boost::asio::io_context> io;
  std::unique_ptr<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>> ws;
};

SocketTry open_socket(int port, const std::string& query) {
  namespace websocket = boost::beast::websocket;
  using tcp = boost::asio::ip::tcp;
  SocketTry out;
  out.io = std::make_unique<boost::asio::io_context>();
  out.ws = std::make_unique<websocket::stream<tcp::socket>>(*out.io);
  boost::beast::error_code ec;
  out.ws->next_layer().connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
                               ec);
  if (ec) return out;
  websocket::response_type res;
  // This overload hands back the HTTP response even when the upgrade is declined, so the status is
  // taken from it and ec is not looked at again.
  out.ws->handshake(res, "127.0.0.1", "/match?" + query, ec);
  out.status = static_cast<int>(res.result_int());
  return out;
}

// The upgrade request as a plain HTTP request, to read the refusal's body.
HttpAnswer upgrade_request(int port, const std::string& query) {
  HttpCall call;
  call.target = "/match?" + query;
  // The client version travels in the query here, which lets a caller present an old one such as
  // 0.1.0.
  call.version_headers = false;
  call.headers = {{"Connection", "Upgrade"},
                  {"Upgrade", "websocket"},
                  {"Sec-WebSocket-Version", "13"},
                  {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
  return http_call(port, call);
}

TEST(ServiceSocket, MatchSocketIsRefusedWithoutALobby) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  const HttpAnswer no_lobby =
      upgrade_request(service.port(), "lobby_id=x&device_id=d&token=t&client_version=0.23.0&protocol=3");
  EXPECT_EQ(no_lobby.status, 401);
  EXPECT_EQ(no_lobby.error(), "The match connection request is invalid.");
  // This query also lacks the lobby, device and token fields, yet 426 is expected, so the version
  // check has to come before the check of those fields.
  const HttpAnswer old = upgrade_request(service.port(), "client_version=0.1.0&protocol=3");
  EXPECT_EQ(old.status, 426);
  ASSERT_TRUE(old.json);
  EXPECT_TRUE(get_object(*old.json, "policy"));
  EXPECT_NE(open_socket(service.port(), "client_version=0.23.0&protocol=3").status, 101);
  EXPECT_TRUE(service.alive());
}

// The query that is refused without "--fault-control" opens a socket here. The service sends text
// back unchanged, except that "close:<code>:<reason>" makes it close with those values.
TEST(ServiceSocket, TestServiceEchoesAndClosesWithTheCodeAsked) {
  ServiceOptions options;
  options.args = {"--fault-control"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  SocketTry s = open_socket(service.port(), "client_version=0.23.0&protocol=3");
  // Fatal, because the reads and writes below need an open stream.
  ASSERT_EQ(s.status, 101);
  boost::beast::error_code ec;
  s.ws->text(true);
  // The temporary string lives until the end of the statement, which is enough because write()
  // blocks until the data is sent.
  s.ws->write(boost::asio::buffer(std::string("{\"type\":\"hello\"}")), ec);
  ASSERT_FALSE(ec);
  boost::beast::flat_buffer buffer;
  s.ws->read(buffer, ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_TRUE(s.ws->got_text());
  EXPECT_EQ(boost::beast::buffers_to_string(buffer.data()), "{\"type\":\"hello\"}");

  s.ws->write(boost::asio::buffer(std::string("close:4002:match over")), ec);
  // read() appends to the buffer, so the echoed message is dropped first.
  buffer.consume(buffer.size());
  // The peer's close frame surfaces as an error from read(), and reason() is filled in only once
  // that has happened.
  s.ws->read(buffer, ec);
  EXPECT_EQ(ec, boost::beast::websocket::error::closed);
  EXPECT_EQ(s.ws->reason().code, 4002);
  EXPECT_EQ(std::string(s.ws->reason().reason.c_str()), "match over");
}

}  // namespace
}  // namespace vg::test
