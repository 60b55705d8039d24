#pragma once
// What Emscripten 3.1's C++ library lacks of C++20 and the game uses; the
// browser build includes this header first in every file.
// - std::bit_cast (the compiler has the builtin).
// - Floating-point from_chars / to_chars: chars_format is declared but the
//   functions are not. Answered through the C library, which always reads
//   and writes numbers in the "C" locale.
#ifdef __cplusplus
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "bit_cast needs types of one size");
  return __builtin_bit_cast(To, from);
}
#endif

namespace vg_charconv_detail {

template <class T>
inline from_chars_result read(const char* first, const char* last, T& value, chars_format) {
  // from_chars takes no leading blanks, no '+' and no hexadecimal prefix.
  const char* p = first;
  if (p < last && *p == '-') ++p;
  if (p == last || *p == ' ' || *p == '\t' || *p == '+' ||
      (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) || first == last || *first == ' ' ||
      *first == '+') {
    return {first, errc::invalid_argument};
  }
  const string text(first, last);
  char* end = nullptr;
  errno = 0;
  const double d = strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE || (sizeof(T) < sizeof(double) && isfinite(d) && fabs(d) > 3.4028234663852886e38)) {
    return {stop, errc::result_out_of_range};
  }
  value = static_cast<T>(d);
  return {stop, errc()};
}

// The shortest text that reads back as the same value.
template <class T>
inline to_chars_result write(char* first, char* last, T value) {
  char buf[64];
  int n = 0;
  if (isnan(value)) {
    n = snprintf(buf, sizeof buf, signbit(value) ? "-nan" : "nan");
  } else if (isinf(value)) {
    n = snprintf(buf, sizeof buf, value < 0 ? "-inf" : "inf");
  } else {
    for (int precision = 1; precision <= 17; ++precision) {
      n = snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
      if (static_cast<T>(strtod(buf, nullptr)) == value) break;
    }
  }
  if (n < 0 || n > last - first) return {last, errc::value_too_large};
  memcpy(first, buf, static_cast<size_t>(n));
  return {first + n, errc()};
}

}  // namespace vg_charconv_detail

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
  return vg_charconv_detail::read(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
  return vg_charconv_detail::read(first, last, value, fmt);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return vg_charconv_detail::write(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
  return vg_charconv_detail::write(first, last, value);
}

}  // namespace std
#endif
