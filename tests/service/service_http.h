#pragma once
// A small blocking HTTP client for the service's tests: one request per
// connection, with a deadline, the game's standard headers unless told
// otherwise, and the answer's JSON parsed.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/record.h"

namespace vg::test {

struct HttpAnswer {
  int status = 0;  // 0: no answer (refused, closed, timed out)
  std::string body;
  std::optional<Record> json;
  std::string content_type;
  std::string retry_after;  // the Retry-After header, "" when none

  // The "error" text of the body, "" when none.
  std::string error() const { return json ? string_or(*json, "error", "") : std::string(); }
};

struct HttpCall {
  std::string method = "GET";
  std::string target = "/";
  std::string body;
  // Bearer token; none when empty.
  std::string token;
  // The game's version headers (client 0.23.0, protocol 3, desktop).
  bool version_headers = true;
  std::string client_version = "0.23.0";
  std::string protocol_version = "3";
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds deadline{20'000};
  // The loopback address to send from ("127.0.0.1" unless told): every
  // 127.x.y.z is this machine, and the service counts each as a client.
  std::string source;
};

inline HttpAnswer http_call(int port, const HttpCall& call) {
  namespace beast = boost::beast;
  namespace http = beast::http;
  using tcp = boost::asio::ip::tcp;
  HttpAnswer out;
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  beast::error_code ec;
  stream.expires_after(call.deadline);
  if (!call.source.empty()) {
    stream.socket().open(tcp::v4(), ec);
    if (!ec) stream.socket().bind(tcp::endpoint(boost::asio::ip::make_address(call.source, ec), 0), ec);
    if (ec) return out;
  }
  stream.socket().connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
                          ec);
  if (ec) return out;
  http::request<http::string_body> req;
  req.method_string(call.method);
  req.target(call.target);
  req.version(11);
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::connection, "close");
  if (call.method != "GET") req.set(http::field::content_type, "application/json");
  if (call.version_headers) {
    req.set("X-Vornglade-Client-Version", call.client_version);
    req.set("X-Vornglade-Protocol-Version", call.protocol_version);
    req.set("X-Vornglade-Platform", "desktop");
  }
  if (!call.token.empty()) req.set(http::field::authorization, "Bearer " + call.token);
  for (const auto& [name, value] : call.headers) req.set(name, value);
  req.body() = call.body;
  req.prepare_payload();
  http::write(stream, req, ec);
  if (ec) return out;
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  http::read(stream, buffer, parser, ec);
  if (ec) return out;
  const auto& res = parser.get();
  out.status = static_cast<int>(res.result_int());
  out.body = res.body();
  out.content_type = std::string(res[http::field::content_type]);
  out.retry_after = std::string(res[http::field::retry_after]);
  out.json = parse_record(out.body);
  return out;
}

inline HttpAnswer http_get(int port, std::string target, std::string token = {}) {
  HttpCall call;
  call.target = std::move(target);
  call.token = std::move(token);
  return http_call(port, call);
}

inline HttpAnswer http_post(int port, std::string target, const Record& body, std::string token = {}) {
  HttpCall call;
  call.method = "POST";
  call.target = std::move(target);
  call.body = dump_record(body);
  call.token = std::move(token);
  return http_call(port, call);
}

}  // namespace vg::test
