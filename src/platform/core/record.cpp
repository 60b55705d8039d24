#include "platform/core/record.h"

#include <cmath>

namespace vg {

bool within_nesting_limit(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::optional<Record> parse_record(std::string_view text) {
  // Deeper documents are refused before parsing: every later walk over a
  // record (writing it, copying it) may recurse once per level.
  if (!within_nesting_limit(text, MAX_NESTING)) return std::nullopt;
  Record r = Record::parse(text.begin(), text.end(), nullptr, false);
  if (r.is_discarded()) return std::nullopt;
  return r;
}

std::optional<Record> parse_object(std::string_view text) {
  auto r = parse_record(text);
  if (!r || !r->is_object()) return std::nullopt;
  return r;
}

std::string dump_record(const Record& value, int indent) {
  return value.dump(indent, ' ', false, Record::error_handler_t::replace);
}

bool is_finite_number(const Record& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) return true;
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  return false;
}

const Record* find_field(const Record& record, std::string_view key) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(key);
  if (it == record.end()) return nullptr;
  return &*it;
}

std::optional<double> as_number(const Record& value) {
  if (!is_finite_number(value)) return std::nullopt;
  return value.get<double>();
}

std::optional<std::int64_t> checked_int(double value, std::int64_t lo, std::int64_t hi) {
  if (!std::isfinite(value)) return std::nullopt;
  // 2^63 is the first double above every int64; comparing against a rounded
  // INT64_MAX would let it through and overflow the cast.
  constexpr double TWO_63 = 9223372036854775808.0;
  if (value >= TWO_63 || value < -TWO_63) return std::nullopt;
  if (value < static_cast<double>(lo) || value > static_cast<double>(hi)) return std::nullopt;
  const auto v = static_cast<std::int64_t>(value);
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<std::int64_t> as_int(const Record& value, std::int64_t lo, std::int64_t hi) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    const auto v = static_cast<std::int64_t>(u);
    if (v < lo || v > hi) return std::nullopt;
    return v;
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < lo || v > hi) return std::nullopt;
    return v;
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    return checked_int(d, lo, hi);
  }
  return std::nullopt;
}

std::optional<double> get_number(const Record& record, std::string_view key) {
  const Record* f = find_field(record, key);
  return f ? as_number(*f) : std::nullopt;
}

std::optional<std::int64_t> get_int(const Record& record, std::string_view key, std::int64_t lo, std::int64_t hi) {
  const Record* f = find_field(record, key);
  return f ? as_int(*f, lo, hi) : std::nullopt;
}

std::optional<std::string> get_string(const Record& record, std::string_view key) {
  const Record* f = find_field(record, key);
  if (!f || !f->is_string()) return std::nullopt;
  return f->get<std::string>();
}

std::optional<bool> get_bool(const Record& record, std::string_view key) {
  const Record* f = find_field(record, key);
  if (!f || !f->is_boolean()) return std::nullopt;
  return f->get<bool>();
}

const Record* get_object(const Record& record, std::string_view key) {
  const Record* f = find_field(record, key);
  return (f && f->is_object()) ? f : nullptr;
}

const Record* get_array(const Record& record, std::string_view key) {
  const Record* f = find_field(record, key);
  return (f && f->is_array()) ? f : nullptr;
}

double number_or(const Record& record, std::string_view key, double fallback) {
  return get_number(record, key).value_or(fallback);
}
std::int64_t int_or(const Record& record, std::string_view key, std::int64_t fallback) {
  return get_int(record, key).value_or(fallback);
}
std::string string_or(const Record& record, std::string_view key, std::string_view fallback) {
  auto s = get_string(record, key);
  return s ? *s : std::string(fallback);
}
bool bool_or(const Record& record, std::string_view key, bool fallback) {
  return get_bool(record, key).value_or(fallback);
}

}  // namespace vg
