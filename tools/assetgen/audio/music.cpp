#include "music.h"

#include "instruments.h"

namespace vg::audiogen {

namespace {

// Notes are written into a circular buffer: whatever rings past the end
// continues at the start, and the effects run twice round so their tails wrap too.
class Song {
 public:
  Song(int bpm_samples_per_beat, int beats)
      : beat_(bpm_samples_per_beat),
        frames_(std::size_t(bpm_samples_per_beat) * std::size_t(beats)),
        dry_l_(frames_),
        dry_r_(frames_),
        verb_(frames_),
        echo_(frames_) {}

  double beat_seconds() const { return double(beat_) / RATE; }
  double beats(double n) const { return n * beat_seconds(); }

  void add(const Mono& note, double beat, float gain, float pan, float reverb = 0.2f, float echo = 0.0f) {
    const float angle = float((std::clamp(pan, -1.0f, 1.0f) + 1.0f) * PI / 4.0);
    const float gl = gain * std::cos(angle), gr = gain * std::sin(angle);
    std::size_t at = std::size_t(std::llround(beat * beat_)) % frames_;
    for (float v : note) {
      dry_l_[at] += v * gl;
      dry_r_[at] += v * gr;
      verb_[at] += v * gain * reverb;
      echo_[at] += v * gain * echo;
      if (++at == frames_) at = 0;
    }
  }

  StereoLoop mix(double room, double echo_beats, double echo_feedback) {
    Reverb rl(room, 0.35, 0), rr(room, 0.35, 23);
    Delay dl(beats(echo_beats)), dr(beats(echo_beats) * 1.5);
    OnePole dc_l, dc_r;
    StereoLoop out{Mono(frames_), Mono(frames_)};
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < frames_; ++i) {
        const double e = echo_[i];
        const double l = dry_l_[i] + 0.9 * rl.process(verb_[i]) + 0.5 * dl.process(e, echo_feedback, 3000.0);
        const double r = dry_r_[i] + 0.9 * rr.process(verb_[i]) + 0.5 * dr.process(e, echo_feedback, 3000.0);
        const double hl = dc_l.high(l, 18.0), hr = dc_r.high(r, 18.0);
        if (pass == 1) {
          out.left[i] = float(soft_clip(hl * 1.1));
          out.right[i] = float(soft_clip(hr * 1.1));
        }
      }
    }
    float top = 0.0f;
    for (std::size_t i = 0; i < frames_; ++i) top = std::max({top, std::fabs(out.left[i]), std::fabs(out.right[i])});
    if (top > 0.0f) {
      const float k = 0.89f / top;
      for (std::size_t i = 0; i < frames_; ++i) {
        out.left[i] *= k;
        out.right[i] *= k;
      }
    }
    return out;
  }

 private:
  int beat_;
  std::size_t frames_;
  Mono dry_l_, dry_r_, verb_, echo_;
};

struct Chord {
  std::vector<int> notes;
  int root;
};

struct MelodyNote {
  double beat;
  int note;
  double length;
};

}  // namespace

StereoLoop make_menu_music() {
  // 84 beats a minute: 31500 frames a beat, 16 bars.
  Song song(31500, 64);
  const std::vector<Chord> chords = {
      {{50, 54, 57, 61}, 38}, {{47, 50, 54, 57}, 35}, {{43, 47, 50, 54}, 31}, {{45, 50, 52, 57}, 33},
      {{50, 54, 57, 61}, 38}, {{47, 50, 54, 57}, 35}, {{43, 47, 52, 55}, 40}, {{45, 49, 52, 57}, 33}};
  const int arp[] = {0, 2, 1, 3, 2, 4, 3, 1};
  for (std::size_t c = 0; c < chords.size(); ++c) {
    const double at = double(c) * 8.0;
    const Chord& chord = chords[c];
    for (std::size_t n = 0; n < chord.notes.size(); ++n) {
      const float pan = -0.5f + float(n) / 3.0f;
      song.add(pad(midi_hz(chord.notes[n]), song.beats(7.2), 0.35, 100 + c * 8 + n), at, 0.13f, pan, 0.55f);
    }
    song.add(bass(midi_hz(chord.root), song.beats(3.6), 260.0, 0.0), at, 0.3f, 0.0f, 0.1f);
    song.add(bass(midi_hz(chord.root + (c % 2 ? 7 : 0)), song.beats(3.6), 260.0, 0.0), at + 4.0, 0.26f, 0.0f, 0.1f);
    // Celesta arpeggio over the chord, sparse in the first half, full in the second.
    for (int e = 0; e < 16; ++e) {
      if (c < 4 && e % 2 == 1) continue;
      const int idx = arp[e % 8];
      const int note = chord.notes[std::size_t(idx % 4)] + 12 + (idx >= 4 ? 12 : 0);
      const float vel = (e % 4 == 0) ? 0.11f : 0.075f;
      song.add(bell(midi_hz(note), 1.6, 2.0, 1.2), at + e * 0.5, vel, (e % 2) ? 0.45f : -0.45f, 0.35f, 0.4f);
    }
  }
  // A slow melody in the second half.
  const std::vector<MelodyNote> melody = {
      {32, 74, 3}, {35, 76, 1}, {36, 78, 4}, {40, 81, 2}, {42, 78, 2}, {44, 79, 3}, {47, 78, 1},
      {48, 76, 4}, {52, 74, 2}, {54, 71, 2}, {56, 73, 3}, {59, 76, 1}, {60, 73, 3.5}};
  for (const auto& m : melody)
    song.add(lead(midi_hz(m.note), song.beats(m.length * 0.9), 0.006), m.beat, 0.07f, 0.1f, 0.5f, 0.3f);
  // Soft shaker on the off-beats of the second half.
  for (int e = 64; e < 128; ++e)
    if (e % 2 == 1) song.add(hat(0.07, 900 + e), e * 0.5, 0.05f, 0.3f, 0.2f);
  return song.mix(1.15, 0.75, 0.45);
}

StereoLoop make_battle_music() {
  // 140 beats a minute: 18900 frames a beat, 24 bars of A minor.
  Song song(18900, 96);
  const std::vector<Chord> chords = {{{57, 60, 64}, 33}, {{53, 57, 60}, 29}, {{48, 52, 55}, 36}, {{55, 59, 62}, 31}};
  const int bass_steps[] = {0, 0, 12, 0, 0, 7, 12, 0};
  const int arp[] = {0, 1, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1};
  const Mono kick_note = kick(0.8);
  for (int bar = 0; bar < 24; ++bar) {
    const double at = bar * 4.0;
    const Chord& chord = chords[std::size_t(bar % 4)];
    // Drums.
    for (int b = 0; b < 4; ++b) song.add(kick_note, at + b, 0.55f, 0.0f, 0.05f);
    if (bar % 2 == 1) song.add(kick_note, at + 3.5, 0.4f, 0.0f, 0.05f);
    const bool fill = bar == 23;
    for (int b : {1, 3}) {
      if (fill && b == 3) continue;
      song.add(snare(7000 + bar * 4 + b), at + b, 0.38f, 0.05f, 0.25f);
    }
    if (fill)
      for (int s = 0; s < 4; ++s) song.add(snare(7700 + s), at + 3 + s * 0.25, 0.2f + 0.06f * s, 0.05f, 0.25f);
    for (int s = 0; s < 16; ++s) {
      const bool open = s == 14;
      const float g = open ? 0.09f : (s % 2 == 0 ? 0.075f : 0.045f);
      song.add(hat(open ? 0.25 : 0.05, 8000 + bar * 16 + s), at + s * 0.25, g, 0.35f, 0.1f);
    }
    if (bar % 8 == 0) song.add(crash(1.8, 8800 + bar), at, 0.16f, -0.3f, 0.3f);
    // Driving saw bass on the eighths.
    for (int e = 0; e < 8; ++e)
      song.add(bass(midi_hz(chord.root + bass_steps[e]), 0.09, 520.0, 1.2), at + e * 0.5, 0.3f, 0.0f, 0.03f);
    // Plucked arpeggio on the sixteenths.
    for (int s = 0; s < 16; ++s) {
      const int idx = arp[s];
      const int note = (idx == 3 ? chord.notes[0] + 12 : chord.notes[std::size_t(idx)]) + 12;
      song.add(pluck(midi_hz(note), 0.35, 0.45, 9000 + bar * 16 + s), at + s * 0.25, s % 4 == 0 ? 0.15f : 0.1f,
               (s % 2) ? 0.5f : -0.5f, 0.15f, 0.15f);
    }
    // Brass stabs in the last eight bars.
    if (bar >= 16) {
      for (int n : chord.notes) {
        song.add(brass(midi_hz(n - 12), 0.22, 0.8), at, 0.09f, -0.2f, 0.3f);
        song.add(brass(midi_hz(n - 12), 0.14, 0.8), at + 2.5, 0.07f, 0.2f, 0.3f);
      }
    }
  }
  // Lead melody from bar 8: an eight-bar phrase, played twice with the answer raised.
  const std::vector<MelodyNote> phrase = {
      {0, 76, 1.5},  {1.5, 74, 0.5}, {2, 72, 1},    {3, 74, 1},   {4, 77, 1.5},  {5.5, 76, 0.5}, {6, 72, 2},
      {8, 72, 1.5},  {9.5, 71, 0.5}, {10, 67, 1},   {11, 71, 1},  {12, 74, 2},   {14, 71, 2},
      {16, 76, 1.5}, {17.5, 77, 0.5}, {18, 79, 1},  {19, 76, 1},  {20, 77, 1.5}, {21.5, 76, 0.5}, {22, 72, 2},
      {24, 72, 1},   {25, 74, 1},    {26, 76, 1},  {27, 79, 1},  {28, 81, 2.5}, {30.5, 79, 0.5}, {31, 76, 1}};
  for (int rep = 0; rep < 2; ++rep) {
    for (const auto& m : phrase) {
      const int note = m.note;
      song.add(lead(midi_hz(note), song.beats(m.length * 0.85), 0.012), 32 + rep * 32 + m.beat,
               rep == 0 ? 0.12f : 0.14f, -0.1f, 0.3f, 0.2f);
      if (rep == 1) song.add(lead(midi_hz(note - 12), song.beats(m.length * 0.85), 0.008), 64 + m.beat, 0.06f, 0.3f, 0.3f);
    }
  }
  return song.mix(0.9, 0.75, 0.3);
}

StereoLoop make_boss_music() {
  // 105 beats a minute: 25200 frames a beat, 20 bars in D with a flattened second.
  Song song(25200, 80);
  const std::vector<Chord> chords = {{{50, 53, 57}, 26}, {{51, 55, 58}, 27}, {{50, 53, 57}, 26}, {{49, 52, 55}, 25},
                                     {{46, 50, 53}, 34}, {{51, 55, 58}, 27}, {{43, 46, 50}, 31}, {{45, 49, 52}, 33},
                                     {{50, 53, 57}, 26}, {{45, 49, 52}, 33}};
  const int strings[] = {12, 13, 12, 11, 12, 15, 12, 13, 12, 13, 12, 11, 17, 15, 13, 12};
  const Mono kick_note = kick(1.0);
  for (int bar = 0; bar < 20; ++bar) {
    const double at = bar * 4.0;
    const Chord& chord = chords[std::size_t(bar / 2)];
    // Heavy half-time drums with a tom roll at the end of every bar.
    for (double k : {0.0, 0.75, 2.5}) song.add(kick_note, at + k, 0.6f, 0.0f, 0.08f);
    song.add(snare(300 + bar), at + 2, 0.42f, 0.0f, 0.4f);
    song.add(tom(90.0, 400 + bar), at + 2, 0.3f, 0.0f, 0.3f);
    const double toms[][2] = {{3.0, 130.0}, {3.333, 105.0}, {3.667, 80.0}};
    for (const auto& t : toms) song.add(tom(t[1], 500 + bar), at + t[0], 0.36f, float(t[1] - 105.0) / 60.0f, 0.35f);
    for (int e = 0; e < 8; ++e) song.add(hat(0.05, 600 + bar * 8 + e), at + e * 0.5, e % 2 ? 0.04f : 0.06f, 0.4f, 0.1f);
    if (bar % 4 == 0) song.add(crash(2.5, 700 + bar), at, 0.2f, 0.3f, 0.4f);
    // Distorted bass pulsing on the eighths.
    for (int e = 0; e < 8; ++e) {
      const int note = chord.root + (e % 4 == 3 ? 12 : 0);
      song.add(bass(midi_hz(note), 0.12, 380.0, 3.0), at + e * 0.5, 0.32f, 0.0f, 0.05f);
    }
    // Restless string ostinato on the sixteenths.
    for (int s = 0; s < 16; ++s) {
      const int note = chord.root + 24 + strings[s];
      song.add(pluck(midi_hz(note), 0.25, 0.5, 1000 + bar * 16 + s), at + s * 0.25, s % 4 == 0 ? 0.11f : 0.07f,
               (s % 2) ? 0.55f : -0.55f, 0.25f);
    }
    // Dark pad, and a low brass stab at every change of chord.
    if (bar % 2 == 0) {
      for (std::size_t n = 0; n < chord.notes.size(); ++n)
        song.add(pad(midi_hz(chord.notes[n]), song.beats(7.0), 0.1, 2000 + bar * 4 + n), at, 0.1f,
                 -0.4f + 0.4f * float(n), 0.45f);
      song.add(pad(midi_hz(chord.notes[0] + 6), song.beats(7.0), 0.05, 2100 + bar), at, 0.035f, 0.0f, 0.5f);
      for (int n : chord.notes) song.add(brass(midi_hz(n - 12), song.beats(1.4), 0.6), at, 0.12f, 0.0f, 0.35f);
    }
  }
  // A slow, ominous brass line over the second half.
  const std::vector<MelodyNote> line = {{40, 62, 3}, {43, 63, 1}, {44, 62, 4}, {48, 61, 4},
                                        {52, 58, 3}, {55, 60, 1}, {56, 58, 2}, {58, 57, 2},
                                        {60, 55, 4}, {64, 57, 4}, {68, 62, 3}, {71, 63, 1},
                                        {72, 62, 4}, {76, 61, 3}, {79, 57, 1}};
  for (const auto& m : line) song.add(brass(midi_hz(m.note), song.beats(m.length * 0.9), 0.7), m.beat, 0.16f, -0.15f, 0.45f);
  return song.mix(1.25, 0.5, 0.25);
}

}  // namespace vg::audiogen
