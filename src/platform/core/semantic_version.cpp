/*
 * Reads version text into views and orders two versions by them. A comparison splits both sides,
 * walks major, minor and patch, and looks at the pre-release text only when those three are equal.
 * Nothing is copied: the parts point into the caller's text, which must outlive them.
 */
#include "platform/core/semantic_version.h"

#include <vector>

namespace vg {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// An empty run is refused, which is what rejects the missing number in "1..3".
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Compares decimal digit runs as numbers of any length (leading zeros allowed).
int compare_digit_runs(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  // With leading zeros gone, the longer run is the larger number, so 10 beats 9 without any
  // conversion that could overflow. At equal length, text order is numeric order.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Empty pieces are kept, so the result always has one more piece than there are separators.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

bool split_semantic_version(std::string_view value, SemanticVersionParts& out) {
  std::string_view text = trim(value);
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  // Build metadata goes before the search for a dash, because it may hold one itself: "1.2.3+a-b"
  // has no pre-release.
  text = text.substr(0, text.find('+'));
  const std::size_t dash = text.find('-');
  const std::string_view core = text.substr(0, dash);
  out.pre_release = dash == std::string_view::npos ? std::string_view() : text.substr(dash + 1);
  const auto parts = split(core, '.');
  if (parts.size() != 3) return false;
  for (auto p : parts)
    if (!all_digits(p)) return false;
  out.major = parts[0];
  out.minor = parts[1];
  out.patch = parts[2];
  return true;
}

bool is_semantic_version(std::string_view text) {
  SemanticVersionParts parts;
  return split_semantic_version(text, parts);
}

int compare_semantic_versions(std::string_view left, std::string_view right) {
  SemanticVersionParts a, b;
  if (!split_semantic_version(left, a) || !split_semantic_version(right, b)) return 0;
  for (auto [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
    const int c = compare_digit_runs(x, y);
    if (c != 0) return c;
  }
  if (a.pre_release == b.pre_release) return 0;
  // A release ranks above its own pre-releases: 1.2.3 comes after 1.2.3-rc.1.
  if (a.pre_release.empty()) return 1;
  if (b.pre_release.empty()) return -1;
  const auto ia = split(a.pre_release, '.');
  const auto ib = split(b.pre_release, '.');
  for (std::size_t i = 0;; ++i) {
    if (i >= ia.size() && i >= ib.size()) return 0;
    // When all shared identifiers are equal, the shorter list ranks lower: "rc" comes before
    // "rc.1".
    if (i >= ia.size()) return -1;
    if (i >= ib.size()) return 1;
    const std::string_view x = ia[i], y = ib[i];
    if (x == y) continue;
    const bool nx = all_digits(x), ny = all_digits(y);
    if (nx && ny) {
      const int c = compare_digit_runs(x, y);
      if (c != 0) return c;
      continue;  // equal numbers written with different leading zeros
    }
    // A numeric identifier ranks below one with other characters, so "7" comes before "beta".
    if (nx != ny) return nx ? -1 : 1;
    return x < y ? -1 : 1;
  }
}

}  // namespace vg
