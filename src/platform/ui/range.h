#pragma once
// A value between a minimum and a maximum, snapped to a step. Sliders,
// progress bars and number fields hold one.
#include <algorithm>
#include <cmath>

namespace vg {

struct RangeValue {
  double min = 0;
  double max = 100;
  double step = 1;  // 0: continuous
  double value = 0;

  // The value a request for `v` ends at: finite, snapped, inside the range.
  double clean(double v) const {
    if (!std::isfinite(v)) return value;
    const double hi = std::max(min, max);
    if (step > 0) v = min + std::round((v - min) / step) * step;
    return std::clamp(v, min, hi);
  }
  double ratio() const { return max > min ? (value - min) / (max - min) : 0.0; }
};

}  // namespace vg
