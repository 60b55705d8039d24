/*
 * Builds sound one sample at a time at RATE frames a second, with plain functions for unit
 * conversion and small objects that step a signal forward. Osc, Svf, OnePole, Reverb, Delay and
 * the brown noise keep state between calls, so a caller makes one call per frame, in time order,
 * and gives each independent signal its own object. Adsr and expdecay keep no running state and
 * take the time in seconds instead. Finished sound is a Mono buffer, which normalise scales in
 * place.
 */
#pragma once
// Small synthesis kit for the generated music and effects: oscillators,
// envelopes, filters, noise, delay and reverb. Everything is deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/pcg32.h"

namespace vg::audiogen {

constexpr int RATE = 44100;
constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;

using Mono = std::vector<float>;

// Note 69 is 440 Hz and 12 notes double the pitch, so 81 gives 880 Hz.
inline double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
inline std::size_t frames_of(double seconds) { return static_cast<std::size_t>(std::lround(seconds * RATE)); }
inline float db(double decibels) { return float(std::pow(10.0, decibels / 20.0)); }

class Noise {
 public:
  explicit Noise(std::uint64_t seed) : rng_(seed) {}
  float white() { return rng_.randf() * 2.0f - 1.0f; }
  float range(float a, float b) { return rng_.range_float(a, b); }
  // Brown-ish noise: integrated white, kept bounded.
  float brown() {
    // The 0.998 factor leaks the sum back towards zero: with white held at 1 it would settle at
    // 0.01996 / 0.002 = 9.98 instead of growing without limit.
    brown_ = (brown_ + 0.02f * white()) * 0.998f;
    return brown_ * 3.5f;
  }

 private:
  Pcg32 rng_;
  float brown_ = 0.0f;
};

// Band-limited step correction for saw and square oscillators.
inline double poly_blep(double t, double dt) {
  // Here t is the phase in 0..1 and dt the phase step per frame. Only phases within one step of
  // the wrap are changed: t = 0 gives -1, which lifts a saw from -1 to 0, the middle of its jump.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

class Osc {
 public:
  explicit Osc(double phase = 0.0) : phase_(phase) {}
  double sine(double hz) { return std::sin(TAU * advance(hz)); }
  double saw(double hz) {
    // Capped at half a cycle so that the two correction zones in poly_blep cannot overlap.
    const double dt = std::min(hz / RATE, 0.5);
    const double p = advance(hz);
    return 2.0 * p - 1.0 - poly_blep(p, dt);
  }
  double square(double hz, double width = 0.5) {
    const double dt = std::min(hz / RATE, 0.5);
    const double p = advance(hz);
    double v = p < width ? 1.0 : -1.0;
    v += poly_blep(p, dt);
    // Shifts the falling edge to phase 0 for the correction: with width 0.5, p = 0.5 becomes 0.
    // The sign is the reverse of the rising edge's.
    v -= poly_blep(std::fmod(p + 1.0 - width, 1.0), dt);
    return v;
  }
  double triangle(double hz) {
    const double p = advance(hz);
    return 1.0 - 4.0 * std::fabs(p - 0.5);
  }
  double phase() const { return phase_; }

 private:
  // Returns the phase before this step, then moves on.
  double advance(double hz) {
    const double p = phase_;
    phase_ += hz / RATE;
    phase_ -= std::floor(phase_);
    return p;
  }
  double phase_;
};

// Attack, decay, sustain level, release; the note is held for `hold` seconds.
struct Adsr {
  double attack = 0.01, decay = 0.1, sustain = 0.7, release = 0.2;
  double at(double t, double hold) const {
    auto held = [&](double x) {
      if (x < attack) return attack > 0.0 ? x / attack : 1.0;
      x -= attack;
      if (x < decay) return 1.0 - (1.0 - sustain) * (x / decay);
      return sustain;
    };
    if (t < hold) return held(t);
    const double r = t - hold;
    if (r >= release) return 0.0;
    // The release starts from the level reached at hold, so a note let go during its attack does
    // not jump. With the defaults and hold 0.005 that level is 0.5, and 0.1 s into the release it
    // is 0.25.
    return held(hold) * (1.0 - r / release);
  }
  double length(double hold) const { return hold + release; }
};

inline double expdecay(double t, double seconds) { return std::exp(-t / seconds); }

// Topology-preserving state-variable filter: low, band and high outputs.
class Svf {
 public:
  struct Out {
    double low, band, high;
  };
  Out process(double x, double cutoff_hz, double q) {
    cutoff_hz = std::clamp(cutoff_hz, 10.0, RATE * 0.45);
    // The tangent is the costly part; a change under 0.2 % is inaudible.
    if (std::fabs(cutoff_hz - last_cutoff_) > last_cutoff_ * 0.002) {
      last_cutoff_ = cutoff_hz;
      g_ = std::tan(PI * cutoff_hz / RATE);
    }
    const double g = g_;
    // Damping is the inverse of q; the floor keeps it at 20 or less and rules out a division by
    // zero.
    const double k = 1.0 / std::max(q, 0.05);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return Out{v2, v1, x - k * v1 - v2};
  }
  // Each of these three steps the filter once. To take two outputs of the same sample, call
  // process and read both from its result.
  double low(double x, double hz, double q = 0.707) { return process(x, hz, q).low; }
  double band(double x, double hz, double q = 1.0) { return process(x, hz, q).band; }
  double high(double x, double hz, double q = 0.707) { return process(x, hz, q).high; }

 private:
  double ic1_ = 0.0, ic2_ = 0.0;
  // Negative so that the first call computes g_: any distance exceeds -1 * 0.002.
  double last_cutoff_ = -1.0;
  double g_ = 0.0;
};

class OnePole {
 public:
  double low(double x, double hz) {
    const double a = 1.0 - std::exp(-TAU * hz / RATE);
    y_ += a * (x - y_);
    return y_;
  }
  double high(double x, double hz) { return x - low(x, hz); }

 private:
  double y_ = 0.0;
};

inline double soft_clip(double x) { return std::tanh(x); }

// Schroeder-style reverb: parallel damped combs into series all-passes.
class Reverb {
 public:
  Reverb(double size, double damping, int spread) {
    static constexpr int COMBS[] = {1557, 1617, 1491, 1422, 1277, 1356};
    static constexpr int PASSES[] = {556, 441, 341};
    // Only the combs scale with size, while spread lengthens combs and passes alike: size 1.25 and
    // spread 23 turn 1557 into 1975 frames. Each line needs at least one frame, because process
    // reads buf[pos] unchecked.
    for (int c : COMBS) combs_.push_back(Line{std::vector<float>(std::size_t((c + spread) * size)), 0, 0.0});
    for (int a : PASSES) passes_.push_back(Line{std::vector<float>(std::size_t(a + spread)), 0, 0.0});
    damping_ = damping;
  }
  double process(double x, double feedback = 0.84) {
    double out = 0.0;
    for (auto& c : combs_) {
      const double y = c.buf[c.pos];
      c.state = y * (1.0 - damping_) + c.state * damping_;
      c.buf[c.pos] = float(x + c.state * feedback);
      if (++c.pos == c.buf.size()) c.pos = 0;
      out += y;
    }
    out *= 1.0 / double(combs_.size());
    for (auto& a : passes_) {
      const double b = a.buf[a.pos];
      a.buf[a.pos] = float(out + b * 0.5);
      if (++a.pos == a.buf.size()) a.pos = 0;
      out = b - out * 0.5;
    }
    return out;
  }

 private:
  struct Line {
    std::vector<float> buf;
    std::size_t pos;
    double state;
  };
  std::vector<Line> combs_;
  std::vector<Line> passes_;
  double damping_ = 0.3;
};

class Delay {
 public:
  explicit Delay(double seconds) : buf_(std::max<std::size_t>(1, frames_of(seconds))) {}
  double process(double x, double feedback, double tone_hz) {
    const double y = buf_[pos_];
    // Only the signal fed back is filtered, so the first echo returns unchanged and each repeat is
    // duller than the one before.
    buf_[pos_] = float(x + tone_.low(y, tone_hz) * feedback);
    if (++pos_ == buf_.size()) pos_ = 0;
    return y;
  }

 private:
  std::vector<float> buf_;
  std::size_t pos_ = 0;
  OnePole tone_;
};

// Scales so the loudest sample reaches `peak`.
inline void normalise(Mono& m, float peak) {
  float top = 0.0f;
  for (float v : m) top = std::max(top, std::fabs(v));
  if (top <= 0.0f) return;
  const float k = peak / top;
  for (float& v : m) v *= k;
}

}  // namespace vg::audiogen
