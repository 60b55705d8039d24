#pragma once
// Records: string-keyed maps of plain values, kept as nlohmann::json. Object
// keys are sorted, which gives stored files their sorted compact form.
// Nothing here throws.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vg {

using Record = nlohmann::json;

// Arrays and objects nest at most this deep in any parsed text.
inline constexpr int MAX_NESTING = 64;
// True when no array or object in the JSON text nests deeper than `limit`.
bool within_nesting_limit(std::string_view text, int limit = MAX_NESTING);
// Parses JSON text without exceptions; nullopt when the text is not valid
// JSON or nests deeper than MAX_NESTING.
std::optional<Record> parse_record(std::string_view text);
// Like parse_record, but also nullopt unless the top-level value is an object.
std::optional<Record> parse_object(std::string_view text);

// Compact text (indent < 0) or indented text; invalid UTF-8 is replaced, never thrown on.
std::string dump_record(const Record& value, int indent = -1);

// An empty object record.
inline Record make_object() { return Record::object(); }
inline Record make_array() { return Record::array(); }

// True for a JSON number that is finite.
bool is_finite_number(const Record& value);

// Typed field readers: a missing field, a wrong type or a non-finite number
// gives nullopt (or the fallback). `record` need not be an object.
const Record* find_field(const Record& record, std::string_view key);
std::optional<double> get_number(const Record& record, std::string_view key);
// Integer field: an integer, or a finite real with no fraction, inside [lo, hi].
std::optional<std::int64_t> get_int(const Record& record, std::string_view key, std::int64_t lo = INT64_MIN / 2,
                                    std::int64_t hi = INT64_MAX / 2);
std::optional<std::string> get_string(const Record& record, std::string_view key);
std::optional<bool> get_bool(const Record& record, std::string_view key);
const Record* get_object(const Record& record, std::string_view key);
const Record* get_array(const Record& record, std::string_view key);

double number_or(const Record& record, std::string_view key, double fallback);
std::int64_t int_or(const Record& record, std::string_view key, std::int64_t fallback);
std::string string_or(const Record& record, std::string_view key, std::string_view fallback);
bool bool_or(const Record& record, std::string_view key, bool fallback);

// Value readers for list elements and the like.
std::optional<double> as_number(const Record& value);
std::optional<std::int64_t> as_int(const Record& value, std::int64_t lo = INT64_MIN / 2,
                                   std::int64_t hi = INT64_MAX / 2);

// A real that becomes an integer only inside [lo, hi]; truncates toward zero.
std::optional<std::int64_t> checked_int(double value, std::int64_t lo, std::int64_t hi);

}  // namespace vg
