#pragma once
// Rounding dust of countdown timers: a timer this close to zero has run out.
// Ticks of 1/60 s do not add up exactly to periods such as 0.1 s or 0.25 s, in
// double and less so in float; without the allowance a period would last one
// tick too long now and then. It is far below any tick length.

namespace vg {

inline constexpr double TIMER_ALLOWANCE = 1e-5;
inline constexpr float TIMER_ALLOWANCE_F = static_cast<float>(TIMER_ALLOWANCE);

}  // namespace vg
