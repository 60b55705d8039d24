#pragma once
// Readers for the fields of request bodies and queries. Each returns the
// cleaned value, or nullopt when the field is missing, of the wrong type or
// out of its bounds.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/record.h"

namespace vg::service::fields {

std::string trim(std::string_view text);
// Number of UTF-8 code points (the text is valid UTF-8 once parsed).
std::size_t code_points(std::string_view text);
std::string lower_ascii(std::string_view text);

// 1 to 128 printable ASCII characters without blanks.
std::optional<std::string> device_id(const Record& body);
// 64 hexadecimal characters, returned in lower case.
std::optional<std::string> guest_key(const Record& body);
// A name as players see it: trimmed, in Unicode normal form C, 1 to `most`
// code points, refusing control, format (bidirectional overrides, zero
// widths), invisible, unassigned and private-use characters, spaces other
// than the plain one, and more than three marks in a row.
std::optional<std::string> display_name(std::string_view text, std::size_t most);
// The "name" field as a display name of 1 to 40 characters.
std::optional<std::string> player_name(const Record& body);
// 3 to 24 of A-Z a-z 0-9 . - _ after trimming (plain ASCII, so already in
// normal form, with nothing invisible or reversed).
std::optional<std::string> username(const Record& body);
// 8 to 128 characters, taken as they stand.
std::optional<std::string> password(const Record& body, std::string_view key);

// 1 to 96 of A-Z a-z 0-9 _ . : - (the ids of items, listings and trades).
bool plain_id(std::string_view id);
// The text field `key`, trimmed, when it is a plain id.
std::optional<std::string> plain_id_field(const Record& body, std::string_view key);
// The text field `key`, trimmed, when it is 1 to 128 printable ASCII
// characters without blanks.
std::optional<std::string> printable_id(const Record& body, std::string_view key);

// Value of `key` in a query string ("a=1&b=2"), percent-decoded; nullopt when
// absent or badly encoded.
std::optional<std::string> query_value(std::string_view query, std::string_view key);

}  // namespace vg::service::fields
