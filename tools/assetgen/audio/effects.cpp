#include "effects.h"

#include "instruments.h"

namespace vg::audiogen {

namespace {

Mono silence(double seconds) { return Mono(frames_of(seconds)); }

void mix_in(Mono& dst, const Mono& src, double at_seconds, float gain) {
  std::size_t at = frames_of(at_seconds);
  if (dst.size() < at + src.size()) dst.resize(at + src.size());
  for (std::size_t i = 0; i < src.size(); ++i) dst[at + i] += src[i] * gain;
}

// A pitch sweep from `from` to `to` Hz (exponential), with an exponential decay.
Mono sweep(double from, double to, double length, double decay, int shape) {
  Mono m(frames_of(length));
  Osc osc;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    const double hz = from * std::pow(to / from, t / length);
    double v = 0.0;
    switch (shape) {
      case 0: v = osc.sine(hz); break;
      case 1: v = osc.triangle(hz); break;
      case 2: v = osc.square(hz, 0.5) * 0.6; break;
      default: v = osc.saw(hz) * 0.6; break;
    }
    m[i] = float(v * expdecay(t, decay) * std::min(1.0, t / 0.002));
  }
  return m;
}

// Filtered noise burst; the filter centre moves from `from` to `to` Hz.
Mono noise_burst(double from, double to, double length, double decay, double q, std::uint64_t seed, int mode) {
  Mono m(frames_of(length));
  Noise rnd(seed);
  Svf filter;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    const double hz = from * std::pow(to / from, t / length);
    const auto out = filter.process(rnd.white(), hz, q);
    const double v = mode == 0 ? out.low : (mode == 1 ? out.band : out.high);
    m[i] = float(v * expdecay(t, decay) * std::min(1.0, t / 0.001));
  }
  return m;
}

// Swelling noise: rises for `rise` seconds then falls.
Mono noise_swell(double hz, double length, double rise, double q, std::uint64_t seed) {
  Mono m(frames_of(length));
  Noise rnd(seed);
  Svf filter;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = double(i) / RATE;
    const double env = t < rise ? t / rise : expdecay(t - rise, (length - rise) * 0.35);
    m[i] = float(filter.band(rnd.white(), hz * (1.0 + 0.3 * std::sin(TAU * 3.0 * t)), q) * env);
  }
  return m;
}

// Adds a short room to an effect (mono), keeping its length plus the tail.
void add_room(Mono& m, double size, double wet, double tail) {
  m.resize(m.size() + frames_of(tail));
  Reverb room(size, 0.4, 0);
  for (auto& v : m) v = float(v + wet * room.process(v, 0.8));
}

void finish(Mono& m, float peak) {
  OnePole dc;
  for (auto& v : m) v = float(dc.high(v, 18.0));
  normalise(m, peak);
  // Drop the tail once it stays below -66 dB.
  std::size_t end = m.size();
  while (end > 1 && std::fabs(m[end - 1]) < 0.0005f) --end;
  m.resize(std::min(m.size(), end + 64));
  const std::size_t out = std::min<std::size_t>(m.size() / 4, 441);
  for (std::size_t i = 0; i < out; ++i) m[m.size() - 1 - i] *= float(i) / float(out);
}

// Thickens a short combat sound: a saturating drive raises its body toward its peak,
// so it carries over the battle music without a louder peak.
void drive(Mono& m, double amount) {
  float top = 0.0f;
  for (float v : m) top = std::max(top, std::fabs(v));
  if (top <= 0.0f) return;
  const double k = amount / top;
  for (auto& v : m) v = float(soft_clip(v * k));
}

Mono arpeggio(const std::vector<int>& notes, double step, double ring, double ratio, double index) {
  Mono m;
  for (std::size_t i = 0; i < notes.size(); ++i) mix_in(m, bell(midi_hz(notes[i]), ring, ratio, index), i * step, 1.0f);
  return m;
}

Mono chord_of(Mono (*voice)(double, double, double), const std::vector<int>& notes, double hold, double brightness) {
  Mono m;
  for (int n : notes) mix_in(m, voice(midi_hz(n), hold, brightness), 0.0, 1.0f / float(notes.size()));
  return m;
}

Mono brass_voice(double hz, double hold, double brightness) { return brass(hz, hold, brightness); }

}  // namespace

std::vector<Effect> make_effects() {
  std::vector<Effect> out;
  auto add = [&](const char* key, Mono m, float peak) {
    finish(m, peak);
    out.push_back(Effect{key, std::move(m)});
  };

  {  // A soft, bright tick.
    Mono m = sweep(1900, 2300, 0.05, 0.012, 0);
    mix_in(m, noise_burst(6000, 6000, 0.02, 0.004, 1.0, 11, 1), 0.0, 0.3f);
    add("ui_focus", m, 0.6f);
  }
  {  // A crisp click with a little body.
    Mono m = noise_burst(4000, 1500, 0.03, 0.006, 0.8, 12, 1);
    mix_in(m, sweep(1100, 600, 0.08, 0.02, 1), 0.0, 0.9f);
    add("ui_click", m, 0.85f);
  }
  {  // Essence: a rising sparkle.
    Mono m = sweep(1200, 2200, 0.09, 0.04, 0);
    mix_in(m, sweep(2400, 4400, 0.09, 0.03, 0), 0.0, 0.3f);
    add("xp", m, 0.8f);
  }
  {  // Coins: two bright metallic pings.
    Mono m = bell(midi_hz(83), 0.35, 3.01, 1.6);
    mix_in(m, bell(midi_hz(88), 0.45, 3.01, 1.6), 0.07, 1.0f);
    mix_in(m, noise_burst(9000, 9000, 0.03, 0.006, 1.0, 13, 2), 0.0, 0.2f);
    add("gold", m, 0.85f);
  }
  {  // Heal: a warm rising chime with a soft pad.
    Mono m = arpeggio({72, 76, 79, 84}, 0.07, 0.7, 2.0, 0.8);
    mix_in(m, pad(midi_hz(60), 0.25, 0.5, 14), 0.0, 0.5f);
    add_room(m, 0.7, 0.3, 0.3);
    add("heal", m, 0.85f);
  }
  {  // Item: a magical shimmer up two octaves.
    Mono m = arpeggio({79, 83, 86, 91, 95}, 0.05, 0.6, 3.5, 2.0);
    mix_in(m, noise_swell(7000, 0.6, 0.15, 3.0, 15), 0.0, 0.25f);
    add_room(m, 0.8, 0.35, 0.4);
    add("item", m, 0.85f);
  }
  {  // Level up: a bright fanfare arpeggio landing on a held chord.
    Mono m;
    const int notes[] = {60, 64, 67, 72};
    for (int i = 0; i < 4; ++i) mix_in(m, lead(midi_hz(notes[i] + 12), 0.09, 0.0), i * 0.085, 0.7f);
    mix_in(m, chord_of(brass_voice, {60, 64, 67, 72}, 0.5, 1.0), 0.34, 1.2f);
    mix_in(m, arpeggio({84, 88, 91, 96}, 0.04, 0.8, 3.5, 1.5), 0.34, 0.5f);
    add_room(m, 0.9, 0.35, 0.5);
    add("level_up", m, 0.9f);
  }
  {  // Upgrade: a filter sweep rising into a chime.
    Mono m(frames_of(0.45));
    Osc a, b;
    Svf f;
    for (std::size_t i = 0; i < m.size(); ++i) {
      const double t = double(i) / RATE;
      const double hz = 220.0 * std::pow(4.0, t / 0.45);
      const double v = 0.5 * (a.saw(hz) + b.saw(hz * 1.01));
      m[i] = float(f.low(v, 400.0 + 6000.0 * t / 0.45, 2.0) * std::min(1.0, t / 0.02) * (1.0 - 0.5 * t / 0.45));
    }
    mix_in(m, bell(midi_hz(88), 0.6, 3.5, 2.0), 0.4, 0.7f);
    add_room(m, 0.8, 0.3, 0.3);
    add("upgrade", m, 0.9f);
  }
  {  // Revive: an airy swell with a rising chime.
    Mono m = pad(midi_hz(67), 0.4, 0.8, 16);
    mix_in(m, pad(midi_hz(71), 0.4, 0.8, 17), 0.0, 0.8f);
    mix_in(m, pad(midi_hz(74), 0.4, 0.8, 18), 0.0, 0.8f);
    mix_in(m, arpeggio({79, 83, 86, 91}, 0.12, 0.9, 2.0, 1.0), 0.3, 0.8f);
    add_room(m, 1.0, 0.4, 0.5);
    add("revive", m, 0.85f);
  }
  {  // Victory: a triumphant brass progression.
    Mono m;
    mix_in(m, chord_of(brass_voice, {60, 64, 67}, 0.25, 0.9), 0.0, 1.0f);
    mix_in(m, chord_of(brass_voice, {65, 69, 72}, 0.25, 0.9), 0.3, 1.0f);
    mix_in(m, chord_of(brass_voice, {67, 71, 74}, 0.25, 0.9), 0.6, 1.0f);
    mix_in(m, chord_of(brass_voice, {60, 64, 67, 72}, 1.1, 1.0), 0.9, 1.3f);
    mix_in(m, kick(0.6), 0.9, 0.5f);
    mix_in(m, crash(1.5, 19), 0.9, 0.25f);
    mix_in(m, arpeggio({84, 88, 91, 96, 100}, 0.06, 1.0, 3.5, 1.5), 0.95, 0.35f);
    add_room(m, 1.0, 0.35, 0.7);
    add("victory", m, 0.9f);
  }
  {  // Defeat: a slow falling minor line, darkening.
    Mono m;
    const int notes[] = {67, 63, 60, 55};
    for (int i = 0; i < 4; ++i) mix_in(m, brass(midi_hz(notes[i]), i == 3 ? 0.9 : 0.32, 0.35 - 0.07 * i), i * 0.36, 1.0f);
    mix_in(m, pad(midi_hz(43), 1.2, 0.1, 20), 1.08, 0.8f);
    add_room(m, 1.0, 0.4, 0.6);
    add("defeat", m, 0.85f);
  }
  {  // Boss warning: two ominous horn blasts over a rumble.
    Mono m;
    for (int i = 0; i < 2; ++i) {
      Mono horn = chord_of(brass_voice, {38, 45, 50, 51}, 0.55, 0.9);
      for (auto& v : horn) v = float(soft_clip(v * 2.5));
      mix_in(m, horn, i * 0.8, 1.0f);
      mix_in(m, tom(55.0, 21 + i), i * 0.8, 0.8f);
    }
    Noise rnd(22);
    Mono rumble(frames_of(2.0));
    Svf lp1, lp2;
    for (std::size_t i = 0; i < rumble.size(); ++i) {
      const double t = double(i) / RATE;
      const double shape = std::min(1.0, t / 0.3) * (1.0 - t / 2.0);
      rumble[i] = float(lp2.low(lp1.low(rnd.white(), 160.0), 160.0) * 6.0 * shape);
    }
    mix_in(m, rumble, 0.0, 0.8f);
    add_room(m, 1.2, 0.35, 0.6);
    add("boss_warning", m, 0.9f);
  }
  {  // Arrow: a string twang and a falling whoosh.
    Mono m = pluck(midi_hz(64), 0.18, 0.3, 23);
    mix_in(m, noise_burst(5000, 1200, 0.2, 0.06, 2.0, 24, 1), 0.01, 1.2f);
    drive(m, 3.0);
    add("arrow", m, 0.9f);
  }
  {  // Spore: a soft puff with a bubbly rise.
    Mono m = noise_burst(1500, 600, 0.18, 0.05, 0.8, 25, 0);
    mix_in(m, sweep(300, 700, 0.12, 0.04, 0), 0.0, 0.6f);
    drive(m, 2.5);
    add("spore", m, 0.9f);
  }
  {  // Hit: noise impact over a falling thump.
    Mono m = noise_burst(3500, 800, 0.1, 0.025, 0.7, 26, 0);
    mix_in(m, sweep(220, 70, 0.13, 0.04, 0), 0.0, 1.0f);
    drive(m, 2.5);
    add("hit", m, 0.9f);
  }
  {  // Enemy down: a squelchy pop sinking away.
    Mono m = noise_burst(2500, 300, 0.28, 0.08, 1.5, 27, 1);
    mix_in(m, sweep(500, 90, 0.3, 0.1, 1), 0.0, 0.7f);
    mix_in(m, sweep(160, 50, 0.15, 0.05, 0), 0.0, 0.8f);
    drive(m, 3.0);
    add("enemy_down", m, 0.9f);
  }
  {  // Hurt: a harsh crunch and a dissonant buzz.
    Mono m = noise_burst(2000, 500, 0.15, 0.04, 0.7, 28, 0);
    mix_in(m, sweep(260, 170, 0.22, 0.07, 3), 0.0, 0.7f);
    mix_in(m, sweep(277, 180, 0.22, 0.07, 2), 0.0, 0.5f);
    mix_in(m, sweep(150, 60, 0.15, 0.05, 0), 0.0, 0.8f);
    // An important voice plays 9 dB above the quiet combat keys: kept lower and less
    // driven in the clip, the hurt sound cuts through the fight without rising over the music.
    for (auto& v : m) v = float(soft_clip(v * 1.1));
    add("hurt", m, 0.33f);
  }
  {  // Downed: a heavy fall and a sinking tone.
    Mono m = sweep(440, 110, 0.8, 0.35, 3);
    mix_in(m, kick(1.0), 0.12, 1.2f);
    mix_in(m, noise_burst(1200, 200, 0.5, 0.15, 0.7, 29, 0), 0.12, 0.8f);
    add_room(m, 0.9, 0.3, 0.4);
    add("downed", m, 0.9f);
  }
  {  // Thorn halo: a metallic swish.
    Mono m = noise_burst(3000, 9000, 0.25, 0.08, 4.0, 30, 1);
    Mono ring = bell(midi_hz(96), 0.25, 1.41, 3.0);
    mix_in(m, ring, 0.0, 0.5f);
    add("thorn", m, 0.8f);
  }
  {  // Sunseed: a warm pop with a bright rise.
    Mono m = sweep(400, 1200, 0.15, 0.06, 1);
    mix_in(m, arpeggio({84, 91, 96}, 0.05, 0.35, 2.0, 1.2), 0.05, 0.6f);
    mix_in(m, noise_burst(2000, 2000, 0.05, 0.01, 1.0, 31, 1), 0.0, 0.5f);
    add_room(m, 0.6, 0.25, 0.2);
    add("sunseed", m, 0.85f);
  }
  {  // Root pulse: an earthy low thump with crackle.
    Mono m = sweep(120, 45, 0.5, 0.18, 0);
    mix_in(m, noise_burst(500, 150, 0.4, 0.12, 0.7, 32, 0), 0.0, 1.2f);
    mix_in(m, noise_burst(1800, 900, 0.2, 0.05, 3.0, 33, 1), 0.03, 0.5f);
    add("root", m, 0.9f);
  }
  {  // Fireflies: a scatter of tiny twinkles.
    Mono m = silence(0.55);
    Noise rnd(34);
    for (int i = 0; i < 7; ++i) {
      const double at = rnd.range(0.0f, 0.35f);
      const double note = 90 + std::floor(rnd.range(0.0f, 10.0f));
      mix_in(m, bell(midi_hz(note), 0.18, 2.0, 0.6), at, 0.35f + rnd.range(0.0f, 0.3f));
    }
    add_room(m, 0.6, 0.3, 0.2);
    add("fireflies", m, 0.75f);
  }
  {  // Spore field: a hissing cloud swelling out.
    Mono m = noise_swell(1800, 0.75, 0.2, 1.5, 35);
    mix_in(m, noise_swell(600, 0.75, 0.25, 2.0, 36), 0.0, 0.6f);
    add("field", m, 0.8f);
  }
  {  // Moon boomerang: a spinning whoosh, out and back.
    Mono m(frames_of(0.55));
    Noise rnd(37);
    Svf f;
    Osc tone;
    for (std::size_t i = 0; i < m.size(); ++i) {
      const double t = double(i) / RATE;
      const double arc = std::sin(PI * t / 0.55);
      const double spin = 0.5 + 0.5 * std::sin(TAU * 14.0 * t);
      const double hz = 700.0 + 1800.0 * arc;
      m[i] = float((f.band(rnd.white(), hz, 3.0) * spin + 0.25 * tone.sine(hz * 0.5) * arc) * arc);
    }
    add("moon", m, 0.8f);
  }
  {  // Guardian wisp: an airy chime with a gentle wobble.
    Mono m = bell(midi_hz(81), 0.7, 1.5, 1.0);
    mix_in(m, bell(midi_hz(88), 0.6, 2.0, 0.8), 0.06, 0.6f);
    mix_in(m, noise_swell(5000, 0.5, 0.1, 4.0, 38), 0.0, 0.25f);
    add_room(m, 0.8, 0.35, 0.3);
    add("wisp", m, 0.8f);
  }
  {  // Nova: an explosion with a deep boom.
    Mono m = noise_burst(6000, 300, 0.8, 0.22, 0.6, 39, 0);
    mix_in(m, kick(1.0), 0.0, 1.2f);
    mix_in(m, sweep(90, 35, 0.8, 0.3, 0), 0.0, 0.9f);
    for (auto& v : m) v = float(soft_clip(v * 1.5));
    add_room(m, 1.1, 0.3, 0.5);
    add("nova", m, 0.9f);
  }
  {  // Duo bloom burst: a shimmering chord over a boom.
    Mono m = kick(0.9);
    mix_in(m, noise_burst(4000, 800, 0.5, 0.15, 0.7, 40, 0), 0.0, 0.6f);
    mix_in(m, arpeggio({72, 79, 84, 88, 91}, 0.025, 0.9, 3.5, 2.0), 0.02, 0.6f);
    mix_in(m, chord_of(brass_voice, {60, 67, 72, 76}, 0.4, 1.0), 0.02, 0.7f);
    add_room(m, 1.0, 0.35, 0.5);
    add("burst", m, 0.9f);
  }
  return out;
}

}  // namespace vg::audiogen
