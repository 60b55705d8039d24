#pragma once
// The stats record of an area active (AbilityExpansion::stats) read once into
// plain numbers, so a field that keeps its placement-time stats does not
// look keys up on every step.
#include "platform/core/record.h"

namespace vg {

struct AbilityStats {
  float radius = 0.0f;
  float damage = 0.0f;
  float cooldown = 1.0f;
  float duration = 0.0f;
  float heal = 0.0f;
  int count = 0;
  float slow = 0.0f;
  int pulses = 0;
  float tick = 0.0f;
  bool has_tick = false;
  float inner_radius = 0.0f;
  float length = 0.0f;
  float half_width = 0.0f;
  float half_angle = 0.0f;
  float orbit_radius = 0.0f;
  float after_duration = 0.0f;
  bool has_after_duration = false;
  float pull = 0.0f;
  float strike_interval = 0.0f;
  // A spirit pack's leaps still to come.
  int remaining_strikes = 0;

  // Missing or non-finite keys keep their defaults.
  static AbilityStats from_record(const Record& stats);
};

}  // namespace vg
