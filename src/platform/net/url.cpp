/*
 * Splits an address into scheme, host, port and target, and decides which addresses the clients
 * may use. parse_allowed_url() first runs parse_url(), then lets an unencrypted scheme through
 * only for a loopback host. The parser refuses what it doesn't know instead of repairing it, and
 * later steps rely on its lower-case scheme and host. The last two functions prepare text for
 * addresses and headers.
 */
#include "platform/net/url.h"

#include <arpa/inet.h>

#include <cctype>

namespace vg {

namespace {

bool printable_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower() is undefined for negative values, so the char goes through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool valid_reg_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (unsigned char c : host)
    if (!(std::isalnum(c) || c == '-' || c == '.' || c == '_')) return false;
  return true;
}

}  // namespace

std::string ParsedUrl::host_header() const {
  // valid_reg_name() refuses colons, so a colon here means an IPv6 literal. Host "::1" on http
  // port 8080 gives "[::1]:8080"; on port 80 it gives "[::1]".
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  const bool default_port = ((scheme == "http" || scheme == "ws") && port == 80) ||
                            ((scheme == "https" || scheme == "wss") && port == 443);
  if (!default_port) h += ":" + std::to_string(port);
  return h;
}

std::optional<ParsedUrl> parse_url(std::string_view url) {
  if (url.empty() || url.size() > 8192 || !printable_ascii(url)) return std::nullopt;
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  ParsedUrl out;
  out.scheme = lower(url.substr(0, sep));
  if (out.scheme != "http" && out.scheme != "https" && out.scheme != "ws" && out.scheme != "wss") return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  if (rest.find('#') != std::string_view::npos) return std::nullopt;
  // The authority ends at the first "/" or "?", so an "@" or ":" further on is plain path or query
  // text.
  const std::size_t path_at = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, path_at);
  std::string_view target = path_at == std::string_view::npos ? std::string_view() : rest.substr(path_at);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view port_text;
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = lower(authority.substr(1, close - 1));
    // The parsed address is thrown away; inet_pton() serves only to prove that the bracketed text
    // is an IPv6 literal.
    in6_addr probe{};
    if (::inet_pton(AF_INET6, out.host.c_str(), &probe) != 1) return std::nullopt;
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port_text = after.substr(1);
      if (port_text.empty()) return std::nullopt;
    }
  } else {
    const std::size_t colon = authority.find(':');
    // Without a colon, substr() takes the whole authority. An unbracketed "::1" leaves an empty
    // host here and is refused below.
    out.host = lower(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      port_text = authority.substr(colon + 1);
      if (port_text.empty()) return std::nullopt;
    }
    if (!valid_reg_name(out.host)) return std::nullopt;
  }
  if (!port_text.empty()) {
    // Five digits keep the sum at 99999 or less, so it can't overflow before the range test.
    // "00080" gives 80; "0" and "65536" are refused.
    if (port_text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : port_text) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    out.port = static_cast<std::uint16_t>(value);
  } else {
    out.port = out.secure() ? 443 : 80;
  }
  if (target.empty()) {
    out.target = "/";
  } else if (target.front() == '?') {
    // A request line needs a path, so "?x=1" becomes "/?x=1".
    out.target = "/" + std::string(target);
  } else {
    out.target = std::string(target);
  }
  return out;
}

// Judges the text alone and resolves nothing, so a name other than "localhost" is never loopback,
// wherever it points.
bool is_loopback_host(std::string_view host) {
  std::string h = lower(host);
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, h.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::optional<ParsedUrl> parse_allowed_url(std::string_view url, std::string* why) {
  auto parsed = parse_url(url);
  if (!parsed) {
    if (why) *why = "not a valid address";
    return std::nullopt;
  }
  if (!parsed->secure() && !is_loopback_host(parsed->host)) {
    if (why) *why = "unencrypted connections are only allowed to this computer";
    return std::nullopt;
  }
  return parsed;
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". "/" and "?" are encoded too, so pass single
// path or query pieces, not a whole address.
std::string uri_encode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

bool safe_header_text(std::string_view text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t') || c > 0x7e) return false;
  return true;
}

}  // namespace vg
