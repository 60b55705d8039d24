#pragma once
// PCG-XSH-RR 64/32: the seedable generator every device must share so a seed
// always yields the same items, ids and timings.
#include <cstdint>

namespace vg {

class Pcg32 {
 public:
  static constexpr std::uint64_t DEFAULT_STREAM = 0x6d2c1f9e5dca1f3dULL;

  Pcg32() { seed(0x853c49e6748fea9bULL); }
  explicit Pcg32(std::uint64_t seed_value, std::uint64_t stream = DEFAULT_STREAM) { seed(seed_value, stream); }

  void seed(std::uint64_t seed_value, std::uint64_t stream = DEFAULT_STREAM);

  std::uint64_t state() const { return state_; }
  std::uint64_t increment() const { return inc_; }
  void set_state(std::uint64_t state, std::uint64_t increment) {
    state_ = state;
    inc_ = increment | 1u;
  }

  // One raw 32-bit draw.
  std::uint32_t next_u32();
  // Unbiased integer in [0, bound) (Lemire's method); 0 when bound is 0.
  std::uint32_t bounded(std::uint32_t bound);
  // Unbiased integer in the inclusive range [a, b]; the bounds may come in either order.
  std::int64_t range_int(std::int64_t a, std::int64_t b);
  // Real in [0, 1) from the top 24 bits of one draw.
  float randf();
  // Real in [0, 1) from 53 bits (two draws).
  double randd();
  // Real in [a, b) from randf().
  float range_float(float a, float b);
  // Real in [a, b) from randd().
  double range_double(double a, double b);

 private:
  std::uint64_t state_ = 0;
  std::uint64_t inc_ = 1;
};

}  // namespace vg
