/*
 * Synthesises single notes and drum hits as mono sample buffers, which callers mix into longer
 * sounds. Each voice sizes its buffer from a length or an envelope, fills it sample by sample from
 * oscillators, noise and filters, and ends with edge_fades. Generator and filter state is local to
 * the call, so voices can be rendered in any order; noisy ones take their seed from the caller.
 * Pitches are in Hz and times in seconds. Peaks are not normalised here, so levels are left to the
 * caller.
 */
#include "instruments.h"

namespace vg::audiogen {

namespace {
// Short fades at both ends keep every note free of clicks.
void edge_fades(Mono& m) {
  // Capping each fade at half the clip keeps the two from overlapping: 60 samples get 30 in and 30
  // out. An empty buffer gives zero for both, so neither loop divides.
  const std::size_t in = std::min<std::size_t>(m.size() / 2, 44);
  const std::size_t out = std::min<std::size_t>(m.size() / 2, 220);
  for (std::size_t i = 0; i < in; ++i) m[i] *= float(i) / float(in);
  for (std::size_t i = 0; i < out; ++i) m[m.size() - 1 - i] *= float(i) / float(out);
}
}  // namespace

// The same hold must go to env.length and env.at, or the buffer and the envelope would disagree
// about where the note ends.
Mono pad(double hz, double hold, double brightness, std::uint64_t seed) {
  const Adsr env{0.9, 0.6, 0.8, 1.4};
  Mono m(frames_of(env.length(hold)));
  Noise rnd(seed);
  // The offsets are uneven so the outer saws beat against the middle one at different rates: at
  // 440 Hz, about 1.98 and 2.29 Hz.
  const double detune[] = {-0.0045, 0.0, 0.0052};
  // The random draws happen in list order, with the sub oscillator's after them; reordering them
  // changes the sound for a given seed.
  Osc oscs[] = {Osc(rnd.range(0, 1)), Osc(rnd.range(0, 1)), Osc(rnd.range(0, 1))};
  Osc sub(rnd.range(0, 1));
  Svf filter;
  // Set on the first pass, since 0 % 32 is 0, so the filter never sees this zero.
  double cutoff = 0.0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    double v = 0.0;
    for (int k = 0; k < 3; ++k) v += oscs[k].saw(hz * (1.0 + detune[k])) / 3.0;
    v += 0.35 * sub.sine(hz * 0.5);
    // The slow filter drift only needs a fresh value every few samples.
    if (i % 32 == 0) cutoff = hz * (1.5 + 2.5 * brightness) * (1.0 + 0.25 * std::sin(TAU * 0.23 * t));
    m[i] = float(filter.low(v, cutoff, 0.8) * env.at(t, hold));
  }
  edge_fades(m);
  return m;
}

// Frequency modulation: ratio sets the modulator's pitch relative to hz, and index how strongly it
// bends the carrier at the strike.
Mono bell(double hz, double length, double ratio, double index) {
  Mono m(frames_of(length));
  Osc carrier, modulator, shimmer;
  // Exponential decays as per-sample factors.
  const double amp_k = std::exp(-1.0 / (RATE * length * 0.28));
  // The modulation fades faster than the loudness, so the strike is bright and the tail nearly
  // pure. For a 0.5 s note the time constants are 0.06 s and 0.14 s.
  const double idx_k = std::exp(-1.0 / (RATE * length * 0.12));
  const double shim_k = std::exp(-1.0 / (RATE * length * 0.1));
  double amp = 1.0, idx = index, shim = 0.18;
  const std::size_t attack = frames_of(0.004);
  for (std::size_t i = 0; i < m.size(); ++i) {
    // The 0.15 floor keeps a little modulation once idx has died away.
    const double mod = modulator.sine(hz * ratio) * (idx + 0.15);
    // Frequency modulation through the carrier's phase increment.
    const double v = carrier.sine(hz * (1.0 + mod * 0.5)) + shim * shimmer.sine(hz * 2.76);
    m[i] = float(v * amp * (i < attack ? double(i) / double(attack) : 1.0));
    amp *= amp_k;
    idx *= idx_k;
    shim *= shim_k;
  }
  edge_fades(m);
  return m;
}

// A plucked string made from a loop of noise that is read round and round while being averaged
// with its neighbour, losing its highs on each lap.
Mono pluck(double hz, double length, double damping, std::uint64_t seed) {
  Mono m(frames_of(length));
  // The loop is a whole number of samples, so pitch is rounded: a ratio of 100.3 becomes 100. At
  // least 2 keeps pos and next distinct.
  const std::size_t period = std::max<std::size_t>(2, std::size_t(RATE / hz + 0.5));
  std::vector<float> line(period);
  Noise rnd(seed);
  OnePole shape;
  for (auto& v : line) v = float(shape.low(rnd.white(), hz * 6.0));
  std::size_t pos = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const std::size_t next = (pos + 1) % period;
    const float out = line[pos];
    // Damping 0 leaves only the 0.996 loss, and 0.5 is an even average. The loss is per lap, about
    // 0.45 left after 200, so high notes die sooner.
    line[pos] = float((line[pos] * (1.0 - damping) + line[next] * damping) * 0.996);
    pos = next;
    m[i] = out;
  }
  edge_fades(m);
  return m;
}

Mono bass(double hz, double hold, double cutoff, double drive) {
  const Adsr env{0.004, 0.12, 0.75, 0.08};
  Mono m(frames_of(env.length(hold)));
  Osc saw, sub;
  Svf filter;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    double v = 0.7 * saw.saw(hz) + 0.6 * sub.square(hz * 0.5, 0.5) * 0.5;
    v = filter.low(v, cutoff * (1.0 + 3.0 * expdecay(t, 0.07)), 1.1);
    // Dividing by the clipped value of 1 + drive maps an input of 1 back to 1, so more drive adds
    // saturation without raising that level.
    v = soft_clip(v * (1.0 + drive)) / soft_clip(1.0 + drive);
    m[i] = float(v * env.at(t, hold));
  }
  edge_fades(m);
  return m;
}

Mono lead(double hz, double hold, double vibrato) {
  const Adsr env{0.015, 0.2, 0.6, 0.25};
  Mono m(frames_of(env.length(hold)));
  Osc a, b;
  Osc lfo;
  Svf filter;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    // Vibrato is a fraction of the pitch and fades in over 0.3 s: 0.01 gives a 0.5 % swing at 0.15
    // s and 1 % from 0.3 s.
    const double vib = 1.0 + vibrato * std::min(1.0, t / 0.3) * lfo.sine(5.5);
    double v = 0.6 * a.square(hz * vib, 0.3 + 0.1 * std::sin(TAU * 0.7 * t)) + 0.4 * b.saw(hz * vib * 1.003);
    v = filter.low(v, hz * 5.0 + 1800.0 * expdecay(t, 0.15), 0.9);
    m[i] = float(v * env.at(t, hold));
  }
  edge_fades(m);
  return m;
}

Mono brass(double hz, double hold, double brightness) {
  const Adsr env{0.035, 0.25, 0.7, 0.3};
  Mono m(frames_of(env.length(hold)));
  Osc a, b, c;
  Svf filter;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    const double e = env.at(t, hold);
    double v = (a.saw(hz) + b.saw(hz * 1.004) + 0.5 * c.saw(hz * 0.499)) / 2.5;
    // The envelope opens the filter as well as the volume, so louder means brighter. With
    // brightness 1 the cutoff runs from 1.2 to 7.2 times hz.
    v = filter.low(v, hz * (1.2 + brightness * 6.0 * e), 1.2);
    m[i] = float(v * e);
  }
  edge_fades(m);
  return m;
}

Mono kick(double punch) {
  Mono m(frames_of(0.5));
  Osc osc;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    // The pitch drops towards 45 Hz; punch 1 starts it at 235 Hz.
    const double hz = 45.0 + (110.0 + 80.0 * punch) * expdecay(t, 0.035);
    double v = osc.sine(hz) * expdecay(t, 0.22);
    // The click scales with punch, so punch 0 leaves only the thump.
    v += 0.4 * std::sin(TAU * 1800.0 * t) * expdecay(t, 0.003) * punch;
    m[i] = float(soft_clip(v * (1.0 + punch)));
  }
  edge_fades(m);
  return m;
}

Mono snare(std::uint64_t seed) {
  Mono m(frames_of(0.32));
  Noise rnd(seed);
  Svf band;
  OnePole hp;
  Osc body;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    // The noise decays more slowly than the tone below, leaving a rattle after the body has gone.
    const double n = hp.high(band.band(rnd.white(), 3200.0, 0.6), 400.0) * expdecay(t, 0.09);
    const double tone = body.sine(190.0 + 60.0 * expdecay(t, 0.02)) * expdecay(t, 0.05);
    m[i] = float(0.9 * n + 0.6 * tone);
  }
  edge_fades(m);
  return m;
}

Mono hat(double length, std::uint64_t seed) {
  Mono m(frames_of(length));
  Noise rnd(seed);
  Svf filter;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    // The decay scales with length, so short and long hats keep the same shape.
    m[i] = float(filter.high(rnd.white(), 7500.0, 0.9) * expdecay(t, length * 0.25));
  }
  edge_fades(m);
  return m;
}

Mono tom(double hz, std::uint64_t seed) {
  Mono m(frames_of(0.7));
  Noise rnd(seed);
  Osc osc;
  Svf filter;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    // Starts 60 % sharp and settles on hz: a 55 Hz tom falls from 88 Hz.
    double v = osc.sine(hz * (1.0 + 0.6 * expdecay(t, 0.05))) * expdecay(t, 0.25);
    v += 0.3 * filter.low(rnd.white(), 900.0) * expdecay(t, 0.03);
    m[i] = float(soft_clip(1.4 * v));
  }
  edge_fades(m);
  return m;
}

Mono crash(double length, std::uint64_t seed) {
  Mono m(frames_of(length));
  Noise rnd(seed);
  // Two filters because each keeps its own running state; sharing one would mix the two passes.
  Svf high, low;
  Osc ring;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    double n = high.high(rnd.white(), 3000.0, 0.5) * (1.0 + 0.3 * ring.square(523.0));
    // The shimmer darkens as it rings out.
    n = low.low(n, 4000.0 + 9000.0 * expdecay(t, 0.4), 0.7);
    m[i] = float(n * expdecay(t, length * 0.2));
  }
  edge_fades(m);
  return m;
}

}  // namespace vg::audiogen
