#include "service/api_fields.h"

namespace vg::service::fields {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool has_control(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::size_t code_points(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0u) != 0x80u) ++n;
  }
  return n;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::string> device_id(const Record& body) {
  const auto v = get_string(body, "device_id");
  if (!v) return std::nullopt;
  const std::string id = trim(*v);
  if (id.empty() || id.size() > 128) return std::nullopt;
  for (unsigned char c : id) {
    if (c <= 0x20 || c >= 0x7f) return std::nullopt;
  }
  return id;
}

std::optional<std::string> guest_key(const Record& body) {
  const auto v = get_string(body, "guest_key");
  if (!v || v->size() != 64) return std::nullopt;
  for (char c : *v) {
    if (hex_value(c) < 0) return std::nullopt;
  }
  return lower_ascii(*v);
}

std::optional<std::string> player_name(const Record& body) {
  const auto v = get_string(body, "name");
  if (!v) return std::nullopt;
  const std::string name = trim(*v);
  const std::size_t n = code_points(name);
  if (n < 1 || n > 40 || has_control(name)) return std::nullopt;
  return name;
}

std::optional<std::string> username(const Record& body) {
  const auto v = get_string(body, "username");
  if (!v) return std::nullopt;
  const std::string name = trim(*v);
  if (name.size() < 3 || name.size() > 24) return std::nullopt;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    if (!ok) return std::nullopt;
  }
  return name;
}

std::optional<std::string> password(const Record& body, std::string_view key) {
  const auto v = get_string(body, key);
  if (!v) return std::nullopt;
  const std::size_t n = code_points(*v);
  if (n < 8 || n > 128 || v->size() > 1024) return std::nullopt;
  return v;
}

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) != key) continue;
    const std::string_view raw = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '%') {
        if (i + 2 >= raw.size()) return std::nullopt;
        const int hi = hex_value(raw[i + 1]);
        const int lo = hex_value(raw[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
      } else if (raw[i] == '+') {
        out.push_back(' ');
      } else {
        out.push_back(raw[i]);
      }
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace vg::service::fields
