/*
 * Copies a stats record into plain fields, one key at a time. Each read leaves its field alone
 * when the key is missing or unusable, so the defaults in AbilityStats survive.
 */
#include "abilities/ability_stats.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vg {

namespace {

// `present` is set only after a number was stored, which lets a caller tell a tick of 0 from no
// tick at all.
void read(const Record& r, const char* key, float& out, bool* present = nullptr) {
  const Record* v = find_field(r, key);
  if (!v) return;
  const std::optional<double> n = as_number(*v);
  if (!n) return;
  out = static_cast<float>(*n);
  if (present) *present = true;
}

void read(const Record& r, const char* key, int& out) {
  const Record* v = find_field(r, key);
  if (!v) return;
  // Clamping happens in 64 bits, before the narrowing to int, so 5000000 becomes 1000000 rather
  // than wrapping.
  if (const std::optional<std::int64_t> n = as_int(*v)) out = static_cast<int>(std::clamp<std::int64_t>(*n, -1000000, 1000000));
}

}  // namespace

AbilityStats AbilityStats::from_record(const Record& r) {
  AbilityStats s;
  read(r, "radius", s.radius);
  read(r, "damage", s.damage);
  read(r, "cooldown", s.cooldown);
  read(r, "duration", s.duration);
  read(r, "heal", s.heal);
  read(r, "count", s.count);
  read(r, "slow", s.slow);
  read(r, "pulses", s.pulses);
  read(r, "tick", s.tick, &s.has_tick);
  read(r, "inner_radius", s.inner_radius);
  read(r, "length", s.length);
  read(r, "half_width", s.half_width);
  read(r, "half_angle", s.half_angle);
  read(r, "orbit_radius", s.orbit_radius);
  read(r, "after_duration", s.after_duration, &s.has_after_duration);
  read(r, "pull", s.pull);
  read(r, "strike_interval", s.strike_interval);
  read(r, "remaining_strikes", s.remaining_strikes);
  return s;
}

}  // namespace vg
