/*
 * Turns raw text from request records and query strings into checked values, giving nullopt when a
 * field is absent or breaks its rule. The record readers fetch a string with get_string, trim it
 * where outer blanks are harmless, then test length and characters. Names take the longest path:
 * display_name converts UTF-8 to UTF-16, normalises it, judges each code point and converts back.
 * The functions share no state, so they can be called in any order.
 */
#include "service/api_fields.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <vector>

namespace vg::service::fields {
namespace {

// A code point a name may not hold: controls, format characters (the
// bidirectional overrides and isolates, zero-width joiners and spaces),
// other invisible ones (fillers, variation selectors), unassigned and
// private-use ones, line and paragraph separators, and every space but the
// plain one.
bool refused_in_name(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    case U_SPACE_SEPARATOR:
      return c != 0x20;
    default:
      break;
  }
  // The category alone is not enough: the Hangul filler U+3164 counts as a letter and variation
  // selectors count as non-spacing marks, so both get past the switch.
  return u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) || u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL) ||
         u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_hasBinaryProperty(c, UCHAR_VARIATION_SELECTOR);
}

bool is_mark(UChar32 c) {
  const auto type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Works on bytes, so it finds ASCII controls only. Bytes from 0x80 up pass, as they may belong to
// a UTF-8 sequence.
bool has_control(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Gives 0 to 15, or -1 for a character that is not a hex digit; callers test for the negative
// value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Strips only the four ASCII blanks of is_blank. Text made up wholly of blanks comes back empty.
std::string trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::size_t code_points(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so "é" (C3 A9) counts as one.
    // The text is not validated.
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
  // The unsigned type matters: bytes from 0x80 up must compare as large values, not negative ones.
  // What passes is 0x21 to 0x7e, so inner spaces are refused too.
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
  // Lowercased so that the same key sent in either case gives one value.
  return lower_ascii(*v);
}

std::optional<std::string> display_name(std::string_view text, std::size_t most) {
  const std::string trimmed = trim(text);
  // Ten bytes a character is more than any name needs; longer text is not
  // worth normalising.
  if (trimmed.empty() || trimmed.size() > most * 10 || has_control(trimmed)) return std::nullopt;
  UErrorCode err = U_ZERO_ERROR;
  // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough, with one spare for
  // the terminator.
  std::vector<UChar> wide(trimmed.size() + 1);
  int32_t wide_length = 0;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wide_length, trimmed.data(),
                static_cast<int32_t>(trimmed.size()), &err);
  // Malformed UTF-8 ends here, since the conversion reports it as an error.
  if (U_FAILURE(err)) return std::nullopt;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
  if (U_FAILURE(err) || !nfc) return std::nullopt;
  // NFC of text grows at most threefold.
  std::vector<UChar> normal(static_cast<std::size_t>(wide_length) * 3 + 1);
  const int32_t normal_length =
      unorm2_normalize(nfc, wide.data(), wide_length, normal.data(), static_cast<int32_t>(normal.size()), &err);
  if (U_FAILURE(err)) return std::nullopt;
  std::size_t count = 0;
  int marks_in_a_row = 0;
  // Checks run on the normalised form, so "e" followed by U+0301 is one character towards the
  // limit and no mark. U16_NEXT advances i by one or two units.
  for (int32_t i = 0; i < normal_length;) {
    UChar32 c = 0;
    U16_NEXT(normal.data(), i, normal_length, c);
    if (refused_in_name(c)) return std::nullopt;
    // A letter may carry a few marks, not a tower of them.
    marks_in_a_row = is_mark(c) ? marks_in_a_row + 1 : 0;
    // Three marks in a row pass and a fourth refuses the name; any other character resets the run.
    if (marks_in_a_row > 3) return std::nullopt;
    if (++count > most) return std::nullopt;
  }
  // One UTF-16 unit becomes at most three UTF-8 bytes; a surrogate pair takes four for its two
  // units.
  std::string out(static_cast<std::size_t>(normal_length) * 3 + 1, '\0');
  int32_t out_length = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, normal.data(), normal_length, &err);
  if (U_FAILURE(err)) return std::nullopt;
  out.resize(static_cast<std::size_t>(out_length));
  if (out.empty() || out.front() == ' ' || out.back() == ' ') return std::nullopt;
  return out;
}

std::optional<std::string> player_name(const Record& body) {
  const auto v = get_string(body, "name");
  if (!v) return std::nullopt;
  return display_name(*v, 40);
}

std::optional<std::string> username(const Record& body) {
  const auto v = get_string(body, "username");
  if (!v) return std::nullopt;
  const std::string name = trim(*v);
  // Bytes equal characters here, because the loop below lets only ASCII through. Letter case is
  // kept.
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
  // The byte limit also bounds stray continuation bytes, which code_points does not count. The
  // value is returned untrimmed, so outer blanks are part of the password.
  if (n < 8 || n > 128 || v->size() > 1024) return std::nullopt;
  return v;
}

// Returns the decoded value of the first pair whose key matches. Keys are compared as written,
// without decoding. "a" and "a=" both give an empty string, whereas a missing key gives nullopt.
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
        // Both digits must be present: "%4" has size 2, so 0 + 2 >= 2 refuses it.
        if (i + 2 >= raw.size()) return std::nullopt;
        const int hi = hex_value(raw[i + 1]);
        const int lo = hex_value(raw[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For "%2B", 2 * 16 + 11 = 43, which is '+'. It is appended directly, so an escaped plus
        // does not turn into a space.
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

// Accepts 1 to 96 characters and does not trim; plain_id_field trims before calling it.
bool plain_id(std::string_view id) {
  if (id.empty() || id.size() > 96) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == ':' || c == '-';
  });
}

std::optional<std::string> plain_id_field(const Record& body, std::string_view key) {
  auto value = get_string(body, key);
  if (!value) return std::nullopt;
  std::string id = trim(*value);
  if (!plain_id(id)) return std::nullopt;
  return id;
}

// Applies the same rule as device_id, 1 to 128 visible ASCII characters after trimming, to a key
// the caller picks. It allows punctuation that plain_id refuses, such as '/'.
std::optional<std::string> printable_id(const Record& body, std::string_view key) {
  const auto value = get_string(body, key);
  if (!value) return std::nullopt;
  std::string text = trim(*value);
  if (text.empty() || text.size() > 128) return std::nullopt;
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7f) return std::nullopt;
  return text;
}

}  // namespace vg::service::fields
