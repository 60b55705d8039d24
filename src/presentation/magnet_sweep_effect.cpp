/*
 * Animates motes from a list of world points to one target and removes itself when the time is up.
 * `setup` stores the points and restarts the clock, `process` advances the age, and `draw` derives
 * every position, size and opacity from that age, so no mote keeps state of its own.
 */
#include "presentation/magnet_sweep_effect.h"

#include <algorithm>
#include <cmath>

#include "platform/render/canvas.h"

namespace vg {

MagnetSweepEffect::MagnetSweepEffect(std::string name) : Node2D(std::move(name)) {
  z_index = Z;
  set_pause_mode(PauseMode::Always);
}

void MagnetSweepEffect::setup(std::vector<Vec2> points, Vec2 destination) {
  origins_.clear();
  // Points that are not finite are dropped, so they cannot spoil the interpolation.
  for (Vec2 p : points) {
    if (p.is_finite()) origins_.push_back(p);
  }
  target_ = destination.is_finite() ? destination : Vec2{};
  age_ = 0.0f;
  queue_redraw();
}

int MagnetSweepEffect::origin_index(int k, int origin_count) {
  const int n = std::min(MAX_MOTES, origin_count);
  if (n <= 0) return 0;
  // Spreads the picks evenly: of 100 origins, motes 0, 1 and 23 take 0, 4 and 95. The product is
  // widened to avoid int overflow.
  return static_cast<int>(static_cast<long long>(k) * origin_count / n);
}

std::vector<MagnetSweepEffect::Mote> MagnetSweepEffect::motes() const {
  std::vector<Mote> out;
  const int m = static_cast<int>(origins_.size());
  const int n = std::min(MAX_MOTES, m);
  const float p = progress();
  const float e = eased();
  const float alpha = 1.0f - 0.65f * p;
  out.reserve(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const Vec2 origin = origins_[static_cast<std::size_t>(origin_index(k, m))];
    const Vec2 pos = origin.lerp(target_, e);
    out.push_back({pos, pos.lerp(origin, 0.12f), 3.0f * (1.0f - 0.45f * p), alpha});
  }
  return out;
}

void MagnetSweepEffect::process(double delta) {
  // A negative or non-finite delta leaves the age unchanged.
  if (std::isfinite(delta) && delta > 0.0) age_ += static_cast<float>(delta);
  if (age_ >= DURATION) {
    queue_free();
    return;
  }
  queue_redraw();
}

void MagnetSweepEffect::draw(Canvas& canvas) {
  if (origins_.empty()) return;
  // Points are world positions; draw them in the world whatever our own place.
  canvas.push_transform(global_transform().inverse());
  for (const Mote& m : motes()) {
    canvas.line(m.position, m.trail_end, MINT.with_alpha(m.alpha * 0.55f), 2.0f);
    canvas.fill_circle(m.position, m.radius, PALE_MINT.with_alpha(m.alpha));
  }
  canvas.stroke_circle(target_, ring_radius(), MINT.with_alpha(ring_alpha()), 2.0f);
  canvas.pop_transform();
}

}  // namespace vg
