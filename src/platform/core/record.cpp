/*
 * Reads JSON text into records, writes records back as text, and gives typed access to their
 * fields. Parsing runs a cursor over the text in one pass and yields a record only when the entire
 * document is accepted. Compact writing fills one growing buffer, while indented output goes
 * through the library's dump. The field readers build on find_field() and report a missing field
 * and one of the wrong type in the same way, so callers need no checks of their own before
 * reading.
 */
#include "platform/core/record.h"

#include "platform/core/utf8_append.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace vg {

// Scans without recursion and counts both bracket kinds in one depth, without checking that they
// pair up. With limit 2, "[[1]]" passes and "[[[" fails at the third bracket. Brackets inside
// strings are skipped.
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

namespace {

// Length of the well-formed UTF-8 sequence at p (a byte >= 0x80), or 0.
std::size_t utf8_sequence(const char* p, const char* end) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const auto avail = static_cast<std::size_t>(end - p);
  const unsigned char c = byte(0);
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The length test comes first so that the bytes after it are read only when they exist.
  if (avail < n || byte(1) < lo || byte(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return n;
}

// Strict JSON text to a record in one pass: what nlohmann's parser accepts
// (a leading byte order mark, RFC 8259 numbers and escapes, well-formed UTF-8,
// the last of repeated keys), with numbers beyond the double range and
// nesting deeper than MAX_NESTING refused. Integers keep nlohmann's types:
// unsigned when not negative, signed when negative, a real when too large.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Each reading method starts with p_ on the first character of its item and, on success, leaves
  // it just past the last. After a failure neither p_ nor out is meaningful, and the whole parse
  // is given up.
  bool document(Record& out) {
    if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF && static_cast<unsigned char>(p_[1]) == 0xBB &&
        static_cast<unsigned char>(p_[2]) == 0xBF)
      p_ += 3;
    skip_space();
    if (!value(out, 0)) return false;
    skip_space();
    if (p_ == end_) return true;
    // nlohmann's parser takes a NUL byte where a token may start as the end of
    // the text (a file with a zero-filled tail loads); what follows it is only
    // held to the nesting limit, as before.
    return *p_ == '\0' && within_nesting_limit(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
  }

 private:
  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // depth counts the containers already open around this value, so an outermost object or array is
  // entered with depth 1. Only containers are held to the limit.
  bool value(Record& out, int depth) {
    if (p_ >= end_) return false;
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return literal("true", Record(true), out);
      case 'f': return literal("false", Record(false), out);
      case 'n': return literal("null", Record(nullptr), out);
      // Any other character lands here, and number() refuses it unless it starts a number.
      default: return number(out);
    }
  }

  // Matches only the word itself. In "truex" the x stays behind and is refused by the caller,
  // which expects a comma, a closing bracket or the end.
  bool literal(std::string_view word, Record value, Record& out) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    out = std::move(value);
    return true;
  }

  bool object(Record& out, int depth) {
    if (depth > MAX_NESTING) return false;
    ++p_;
    // out must become an object before get_ref() is called, since that checks the stored type. The
    // reference then stays good because out is not assigned again while members are read.
    out = Record::object();
    auto& members = out.get_ref<Record::object_t&>();
    skip_space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    std::string key;
    while (true) {
      // Requiring a quote here on each round also refuses a trailing comma, as in {"a":1,}.
      if (p_ >= end_ || *p_ != '"' || !string(key)) return false;
      skip_space();
      if (p_ >= end_ || *p_ != ':') return false;
      ++p_;
      skip_space();
      // Stored files keep their keys sorted: append at the end when the key is the largest.
      auto at = (members.empty() || members.rbegin()->first < key) ? members.emplace_hint(members.end(), std::move(key), nullptr)
                                                                   : members.try_emplace(key).first;
      // For a repeated key the entry found is the earlier one, and this overwrites it:
      // {"a":1,"a":2} ends with a as 2.
      if (!value(at->second, depth)) return false;
      skip_space();
      if (p_ >= end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skip_space();
    }
  }

  bool array(Record& out, int depth) {
    if (depth > MAX_NESTING) return false;
    ++p_;
    out = Record::array();
    auto& items = out.get_ref<Record::array_t&>();
    skip_space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    while (true) {
      // The element is built in place and filled through its reference. Nested values grow their
      // own vectors, so this one cannot reallocate until the element is finished.
      if (!value(items.emplace_back(), depth)) return false;
      skip_space();
      if (p_ >= end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skip_space();
    }
  }

  // Reads exactly four hex digits of either case, shifting in four bits each: "00e9" gives 0xE9.
  bool hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  // p_ at the opening quote.
  bool string(std::string& out) {
    // The first loop only looks for the end of a plain ASCII string, so the common case is copied
    // in a single assign. It stops at the first escape, control character or non-ASCII byte and
    // leaves the rest to the slower loop.
    const char* start = ++p_;
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.assign(start, p_);
        ++p_;
        return true;
      }
      if (c == '\\' || c < 0x20 || c >= 0x80) break;
      ++p_;
    }
    // Keeps the plain part scanned so far; the second loop appends from p_ on. If the text ran
    // out, that loop does not start and the string is refused as unterminated.
    out.assign(start, p_);
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      // Raw control characters are refused, including newline and NUL; JSON allows them only as
      // escapes.
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t n = utf8_sequence(p_, end_);
        if (n == 0) return false;
        out.append(p_, n);
        p_ += n;
        continue;
      }
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        ++p_;
        continue;
      }
      if (++p_ >= end_) return false;
      switch (*p_++) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate needs its low half straight after it.
            std::uint32_t low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
          }
          utf8_append(out, static_cast<char32_t>(cp));
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // First walks the JSON grammar to find where the number ends, then converts exactly that
  // stretch. The walk is needed because from_chars has looser rules, for instance on leading
  // zeros. value() has already made sure that p_ is before the end.
  bool number(Record& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ >= end_) return false;
    if (*p_ == '0') {
      // Nothing may follow a leading zero but a fraction or exponent: in "01" the 1 stays unread
      // and the caller refuses it.
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && digit(*p_)) ++p_;
    } else {
      return false;
    }
    bool real = false;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ >= end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
      real = true;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ >= end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
      real = true;
    }
    if (!real) {
      if (negative) {
        std::int64_t v;
        const auto r = std::from_chars(start, p_, v);
        if (r.ec == std::errc() && r.ptr == p_) {
          out = v;
          return true;
        }
      } else {
        std::uint64_t v;
        const auto r = std::from_chars(start, p_, v);
        // 18446744073709551615 still fits here; one more fails with out of range and falls through
        // to the conversion as a real.
        if (r.ec == std::errc() && r.ptr == p_) {
          out = v;
          return true;
        }
      }
      // Too large for a 64-bit integer: a real, as nlohmann reads it.
    }
    double d = 0.0;
    const auto r = std::from_chars(start, p_, d);
    // from_chars reports the same error for too large and too small and leaves d unset, so strtod
    // has to tell them apart: 1e-400 becomes 0, 1e400 becomes infinity.
    if (r.ec == std::errc::result_out_of_range) {
      // Underflow gives zero or a subnormal (what strtod answers); overflow is refused below.
      static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
      const std::string token(start, p_);
      // The token is a terminated copy because strtod takes no end pointer as a limit. The C
      // locale keeps the point as decimal separator whatever locale the process has set.
      d = c_locale ? ::strtod_l(token.c_str(), nullptr, c_locale) : std::strtod(token.c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != p_) {
      return false;
    }
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
  }

  const char* p_;
  const char* end_;
};

// Compact text exactly as nlohmann's dump(-1, ' ', false, replace) writes it.
class JsonWriter {
 public:
  // The buffer is usually longer than the text, and size_ marks the real end, so the spare bytes
  // are cut off first. The buffer is moved out, so one writer serves for one text.
  std::string finish() {
    buffer_.resize(size_);
    return std::move(buffer_);
  }

  // Appends the value at the end of the buffer, calling itself once per nesting level. Members are
  // written in the map's own order, so equal objects give equal text.
  void value(const Record& v) {
    switch (v.type()) {
      case Record::value_t::null: put("null", 4); return;
      case Record::value_t::boolean: v.get<bool>() ? put("true", 4) : put("false", 5); return;
      case Record::value_t::number_integer: integer(v.get<std::int64_t>()); return;
      case Record::value_t::number_unsigned: integer(v.get<std::uint64_t>()); return;
      case Record::value_t::number_float: real(v.get<double>()); return;
      case Record::value_t::string: string(v.get_ref<const std::string&>()); return;
      case Record::value_t::array: {
        const auto& items = v.get_ref<const Record::array_t&>();
        put('[');
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (i > 0) put(',');
          value(items[i]);
        }
        put(']');
        return;
      }
      case Record::value_t::object: {
        const auto& members = v.get_ref<const Record::object_t&>();
        put('{');
        bool first = true;
        for (const auto& [key, member] : members) {
          if (!first) put(',');
          first = false;
          string(key);
          put(':');
          value(member);
        }
        put('}');
        return;
      }
      // The remaining types, such as binary, are left to the library's own writer.
      default: {
        const std::string text = v.dump(-1, ' ', false, Record::error_handler_t::replace);
        put(text.data(), text.size());
        return;
      }
    }
  }

 private:
  // Room for n more bytes at the end of what was written.
  char* room(std::size_t n) {
    // Growing to at least double keeps the number of copies low over a long text. The resize may
    // move the buffer, so a pointer from room() holds only until the next call, and size_ does not
    // change until the caller adds what it wrote.
    if (size_ + n > buffer_.size()) buffer_.resize(std::max(buffer_.size() * 2, size_ + n + 256));
    return buffer_.data() + size_;
  }
  void put(char c) {
    *room(1) = c;
    ++size_;
  }
  void put(const char* p, std::size_t n) {
    std::memcpy(room(n), p, n);
    size_ += n;
  }

  template <typename T>
  void integer(T n) {
    // The longest 64-bit integers take 20 characters, sign included, so to_chars cannot run out of
    // room.
    char* at = room(24);
    size_ += static_cast<std::size_t>(std::to_chars(at, at + 24, n).ptr - at);
  }

  void real(double d) {
    // JSON has no notation for NaN or infinity, so they are written as null and read back as null,
    // not as numbers.
    if (!std::isfinite(d)) {
      put("null", 4);
      return;
    }
    char* at = room(64);
    // The library's routine writes 1.0 as "1.0" and not "1", so the value is read back as a real.
    size_ += static_cast<std::size_t>(nlohmann::detail::to_chars(at, at + 64, d) - at);
  }

  void string(const std::string& s) {
    const std::size_t mark = size_;
    // Worst case: every byte becomes a six-character escape, plus the quotes.
    char* out = room(s.size() * 6 + 2);
    char* const first = out;
    *out++ = '"';
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p < end) {
      const auto c = static_cast<unsigned char>(*p);
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        *out++ = static_cast<char>(c);
        ++p;
        continue;
      }
      if (c >= 0x80) {
        const std::size_t n = utf8_sequence(p, end);
        if (n == 0) {
          // Invalid UTF-8 is rare: nlohmann's own replacement writes this string.
          size_ = mark;
          const std::string text = Record(s).dump(-1, ' ', false, Record::error_handler_t::replace);
          put(text.data(), text.size());
          return;
        }
        std::memcpy(out, p, n);
        out += n;
        p += n;
        continue;
      }
      *out++ = '\\';
      switch (c) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '\b': *out++ = 'b'; break;
        case '\f': *out++ = 'f'; break;
        case '\n': *out++ = 'n'; break;
        case '\r': *out++ = 'r'; break;
        case '\t': *out++ = 't'; break;
        default: {
          static constexpr char HEX[] = "0123456789abcdef";
          *out++ = 'u';
          *out++ = '0';
          *out++ = '0';
          *out++ = HEX[c >> 4];
          *out++ = HEX[c & 0xF];
        }
      }
      ++p;
    }
    *out++ = '"';
    // size_ moves only now, by the bytes really written; the rest of the reserved room is reused
    // by the next item.
    size_ += static_cast<std::size_t>(out - first);
  }

  std::string buffer_;
  std::size_t size_ = 0;
};

}  // namespace

std::optional<Record> parse_record(std::string_view text) {
  // Deeper documents are refused while parsing: every later walk over a
  // record (writing it, copying it) may recurse once per level.
  Record r;
  if (!JsonReader(text).document(r)) return std::nullopt;
  return r;
}

std::optional<Record> parse_object(std::string_view text) {
  auto r = parse_record(text);
  if (!r || !r->is_object()) return std::nullopt;
  return r;
}

// A negative indent gives compact text through JsonWriter. Zero or more goes to the library, where
// 0 still breaks lines. Both ways replace invalid UTF-8 instead of throwing.
std::string dump_record(const Record& value, int indent) {
  if (indent >= 0) return value.dump(indent, ' ', false, Record::error_handler_t::replace);
  JsonWriter writer;
  writer.value(value);
  return writer.finish();
}

bool is_finite_number(const Record& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) return true;
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  return false;
}

// The pointer refers into the record and is good only while that record lives and the field stays
// in place. A field holding null is found like any other; only a missing key or a non-object gives
// nullptr.
const Record* find_field(const Record& record, std::string_view key) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(key);
  if (it == record.end()) return nullptr;
  return &*it;
}

// Integers beyond 2^53 may be rounded to the nearest double; as_int() keeps them exact.
std::optional<double> as_number(const Record& value) {
  if (!is_finite_number(value)) return std::nullopt;
  return value.get<double>();
}

// Drops the fraction toward zero, so 3.9 gives 3, but the range is tested before that: 10.5 with
// hi 10 is refused.
std::optional<std::int64_t> checked_int(double value, std::int64_t lo, std::int64_t hi) {
  if (!std::isfinite(value)) return std::nullopt;
  // 2^63 is the first double above every int64; comparing against a rounded
  // INT64_MAX would let it through and overflow the cast.
  constexpr double TWO_63 = 9223372036854775808.0;
  if (value >= TWO_63 || value < -TWO_63) return std::nullopt;
  if (value < static_cast<double>(lo) || value > static_cast<double>(hi)) return std::nullopt;
  const auto v = static_cast<std::int64_t>(value);
  // Large bounds can round when turned into doubles, so the exact test is repeated on integers.
  // With hi 9007199254740995 the double bound is 9007199254740996, and that value is stopped only
  // here.
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<std::int64_t> as_int(const Record& value, std::int64_t lo, std::int64_t hi) {
  // Must come before the signed case: is_number_integer() is also true for unsigned values, and
  // reading one above INT64_MAX as signed would turn it negative.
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
    // A real counts as an integer only without a fraction: 5.0 gives 5, while 5.5 is refused and
    // not cut down as checked_int() alone would do.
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

// Nothing is converted: a number or boolean in the field gives nullopt, not its text.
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

// Returns a pointer into the record instead of a copy, under the same lifetime rule as
// find_field().
const Record* get_object(const Record& record, std::string_view key) {
  const Record* f = find_field(record, key);
  return (f && f->is_object()) ? f : nullptr;
}

const Record* get_array(const Record& record, std::string_view key) {
  const Record* f = find_field(record, key);
  return (f && f->is_array()) ? f : nullptr;
}

// The fallback also replaces a field that is present but unusable, such as the string "5" here.
// The other _or readers do the same.
double number_or(const Record& record, std::string_view key, double fallback) {
  return get_number(record, key).value_or(fallback);
}
// Uses get_int() with its default range, so a real with a fraction also yields the fallback.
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
