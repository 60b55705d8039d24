/*
 * Produces a repeatable stream of 32-bit draws and shapes them into bounded integers and reals.
 * All the shaping methods draw through next_u32(), which advances the one shared state, so results
 * depend on the order of calls. The integer methods may redraw, so the number of draws they use
 * can vary.
 */
#include "platform/core/pcg32.h"

namespace vg {

void Pcg32::seed(std::uint64_t seed_value, std::uint64_t stream) {
  state_ = 0;
  // The increment must be odd for the state to run through its full period.
  inc_ = (stream << 1u) | 1u;
  next_u32();
  state_ += seed_value;
  next_u32();
}

std::uint32_t Pcg32::next_u32() {
  const std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  // The mask turns a left shift of 32 into 0 when rot is 0; shifting by the full width is
  // undefined.
  return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
}

std::uint32_t Pcg32::bounded(std::uint32_t bound) {
  if (bound == 0) return 0;
  std::uint64_t m = static_cast<std::uint64_t>(next_u32()) * bound;
  auto low = static_cast<std::uint32_t>(m);
  if (low < bound) {
    // This is 2^32 mod bound. For bound 6 it is 4, so products whose low half is 0 to 3 are
    // redrawn, leaving each result equally many draws.
    const std::uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      m = static_cast<std::uint64_t>(next_u32()) * bound;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<std::uint32_t>(m >> 32u);
}

std::int64_t Pcg32::range_int(std::int64_t a, std::int64_t b) {
  if (a > b) {
    const std::int64_t t = a;
    a = b;
    b = t;
  }
  // Unsigned subtraction gives the right distance even where b - a would overflow a signed
  // integer.
  const std::uint64_t span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
  if (span < 0xffffffffULL) {
    return a + static_cast<std::int64_t>(bounded(static_cast<std::uint32_t>(span + 1)));
  }
  // Here span + 1 would wrap to 0 in 32 bits, but one raw draw already covers the range. The full
  // 64-bit span below is handled alike.
  if (span == 0xffffffffULL) return a + static_cast<std::int64_t>(next_u32());
  // Wide ranges: Lemire's method on 64 bits.
  auto draw64 = [this]() { return (static_cast<std::uint64_t>(next_u32()) << 32u) | next_u32(); };
  if (span == ~0ULL) return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + draw64());
  const std::uint64_t n = span + 1;
  unsigned __int128 m = static_cast<unsigned __int128>(draw64()) * n;
  auto low = static_cast<std::uint64_t>(m);
  if (low < n) {
    const std::uint64_t threshold = (0ULL - n) % n;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(draw64()) * n;
      low = static_cast<std::uint64_t>(m);
    }
  }
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(m >> 64u));
}

float Pcg32::randf() { return static_cast<float>(next_u32() >> 8u) * (1.0f / 16777216.0f); }

double Pcg32::randd() {
  const std::uint64_t hi = next_u32() >> 5u;  // 27 bits
  const std::uint64_t lo = next_u32() >> 6u;  // 26 bits
  return static_cast<double>((hi << 26u) | lo) * (1.0 / 9007199254740992.0);
}

float Pcg32::range_float(float a, float b) {
  const float r = a + (b - a) * randf();
  // Rounding may land on b for some spans; keep the range half-open.
  return (r >= b && b > a) ? a : r;
}

double Pcg32::range_double(double a, double b) {
  const double r = a + (b - a) * randd();
  return (r >= b && b > a) ? a : r;
}

}  // namespace vg
