#pragma once
// Addresses for the HTTP and WebSocket clients: parsing, the loopback test
// that decides where plain (unencrypted) traffic may go, and URI encoding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vg {

struct ParsedUrl {
  std::string scheme;  // "http", "https", "ws" or "wss"
  std::string host;    // without brackets for IPv6 literals
  std::uint16_t port = 0;
  std::string target;  // path and query, always starting with "/"
  bool secure() const { return scheme == "https" || scheme == "wss"; }
  // "host" or "host:port" as the Host header wants it (brackets kept for IPv6).
  std::string host_header() const;
};

// nullopt for anything but scheme://host[:port][/path][?query] with one of
// the four schemes; user info, fragments, white space, control characters and
// bytes outside printable ASCII are refused.
std::optional<ParsedUrl> parse_url(std::string_view url);

// "localhost", 127.0.0.0/8 and ::1.
bool is_loopback_host(std::string_view host);

// A URL the network clients accept: parsed, and either secure or aimed at a
// loopback host. `why` says what is wrong otherwise.
std::optional<ParsedUrl> parse_allowed_url(std::string_view url, std::string* why = nullptr);

// Percent-encodes every byte except A-Z a-z 0-9 - _ . ~
std::string uri_encode(std::string_view text);

// True when the text can go into a request line or a header value: printable
// ASCII and spaces or tabs, nothing else (no CR, LF or NUL).
bool safe_header_text(std::string_view text);

}  // namespace vg
