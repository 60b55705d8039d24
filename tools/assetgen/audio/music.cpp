#include "music.h"

#include "instruments.h"

#include <algorithm>
#include <cmath>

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

// Sets a loop's level by its typical loudness (the median of its 0.4 s windows) rather
// than its peak, so that the combat sounds keep their place above it. The peak stays
// under `peak_cap`.
void level_to(StereoLoop& loop, double median_db, float peak_cap) {
  const std::size_t window = frames_of(0.4);
  std::vector<double> levels;
  float top = 0.0f;
  for (std::size_t at = 0; at + window <= loop.left.size(); at += window) {
    double sum = 0.0;
    for (std::size_t i = at; i < at + window; ++i) sum += 0.5 * (loop.left[i] * loop.left[i] + loop.right[i] * loop.right[i]);
    levels.push_back(10.0 * std::log10(sum / double(window) + 1e-12));
  }
  for (std::size_t i = 0; i < loop.left.size(); ++i) top = std::max({top, std::fabs(loop.left[i]), std::fabs(loop.right[i])});
  if (levels.empty() || top <= 0.0f) return;
  std::nth_element(levels.begin(), levels.begin() + std::ptrdiff_t(levels.size() / 2), levels.end());
  float k = db(median_db - levels[levels.size() / 2]);
  k = std::min(k, peak_cap / top);
  for (std::size_t i = 0; i < loop.left.size(); ++i) {
    loop.left[i] *= k;
    loop.right[i] *= k;
  }
}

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
  // 140 beats a minute: 18900 frames a beat, 48 bars (82 s) in four sections so a
  // ten-minute chapter does not hear one texture over and over:
  //   A  bars 0-15   A minor drive; the lead enters at bar 8
  //   B  bars 16-31  the relative major, half-time snare, brass and a new tune
  //   break 32-35    drums and bass drop out: pads and a lone arpeggio, then a snare build
  //   A' bars 36-47  the drive returns with brass stabs and the lead doubled, fill into bar 0
  Song song(18900, 192);
  const std::vector<Chord> minor = {{{57, 60, 64}, 33}, {{53, 57, 60}, 29}, {{48, 52, 55}, 36}, {{55, 59, 62}, 31}};
  const std::vector<Chord> major = {{{53, 57, 60}, 29}, {{55, 59, 62}, 31}, {{52, 55, 59}, 28}, {{57, 60, 64}, 33},
                                    {{50, 53, 57}, 26}, {{55, 59, 62}, 31}, {{48, 52, 55}, 36}, {{52, 56, 59}, 28}};
  const int bass_steps[] = {0, 0, 12, 0, 0, 7, 12, 0};
  const int bass_steps_b[] = {0, 12, 0, 7, 0, 12, 10, 7};
  const int arp[] = {0, 1, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1};
  const Mono kick_note = kick(0.8);
  auto section_of = [](int bar) { return bar < 16 ? 0 : bar < 32 ? 1 : bar < 36 ? 2 : 3; };
  for (int bar = 0; bar < 48; ++bar) {
    const double at = bar * 4.0;
    const int section = section_of(bar);
    const Chord& chord = section == 1 ? major[std::size_t((bar - 16) / 2 % 8)]
                                      : section == 2 ? major[std::size_t(bar % 2 == 0 ? 0 : 3)]
                                                     : minor[std::size_t(bar % 4)];
    const bool last_of_section = bar == 15 || bar == 31 || bar == 47;
    if (section == 2) {
      // The break: long pads under a sparse, echoing arpeggio; the snare builds in its last bar.
      for (std::size_t n = 0; n < chord.notes.size(); ++n)
        song.add(pad(midi_hz(chord.notes[n]), song.beats(3.8), 0.25, 3000 + bar * 4 + n), at, 0.11f,
                 -0.4f + 0.4f * float(n), 0.5f);
      song.add(pad(midi_hz(chord.root), song.beats(3.8), 0.15, 3100 + bar), at, 0.12f, 0.0f, 0.3f);
      for (int s = 0; s < 8; ++s) {
        const int note = chord.notes[std::size_t(arp[s * 2] % 3)] + 24;
        song.add(pluck(midi_hz(note), 0.5, 0.35, 3200 + bar * 8 + s), at + s * 0.5, s % 2 ? 0.06f : 0.09f,
                 (s % 2) ? 0.5f : -0.5f, 0.3f, 0.45f);
      }
      if (bar == 35) {
        for (int s = 0; s < 16; ++s) song.add(snare(3300 + s), at + s * 0.25, 0.06f + 0.016f * float(s), 0.05f, 0.2f);
        song.add(crash(1.0, 3400), at + 3.75, 0.05f, -0.3f, 0.4f);
      }
      continue;
    }
    // Drums: four on the floor; section B plays its snare on beat 3 only (half time).
    for (int b = 0; b < 4; ++b) song.add(kick_note, at + b, 0.55f, 0.0f, 0.05f);
    if (bar % 2 == 1) song.add(kick_note, at + 3.5, 0.4f, 0.0f, 0.05f);
    const bool fill = last_of_section;
    if (section == 1) {
      song.add(snare(7000 + bar * 4), at + 2, 0.42f, 0.05f, 0.35f);
      if (fill)
        for (int s = 0; s < 4; ++s) song.add(snare(7600 + bar + s), at + 3 + s * 0.25, 0.2f + 0.06f * s, 0.05f, 0.25f);
    } else {
      for (int b : {1, 3}) {
        if (fill && b == 3) continue;
        song.add(snare(7000 + bar * 4 + b), at + b, 0.38f, 0.05f, 0.25f);
      }
      if (fill)
        for (int s = 0; s < 4; ++s) song.add(snare(7700 + bar + s), at + 3 + s * 0.25, 0.2f + 0.06f * s, 0.05f, 0.25f);
    }
    for (int s = 0; s < 16; ++s) {
      const bool open = section == 1 ? s % 4 == 2 : s == 14;
      const float g = open ? 0.09f : (s % 2 == 0 ? 0.075f : 0.045f);
      song.add(hat(open ? 0.25 : 0.05, 8000 + bar * 16 + s), at + s * 0.25, g, 0.35f, 0.1f);
    }
    if (bar % 8 == 0 || bar == 36) song.add(crash(1.8, 8800 + bar), at, 0.16f, -0.3f, 0.3f);
    // Driving saw bass on the eighths.
    for (int e = 0; e < 8; ++e) {
      const int step = section == 1 ? bass_steps_b[e] : bass_steps[e];
      song.add(bass(midi_hz(chord.root + step), 0.09, section == 1 ? 700.0 : 520.0, 1.2), at + e * 0.5, 0.3f, 0.0f, 0.03f);
    }
    // Plucked arpeggio on the sixteenths (an octave up and wider apart in B).
    for (int s = 0; s < 16; ++s) {
      const int idx = arp[s];
      const int note = (idx == 3 ? chord.notes[0] + 12 : chord.notes[std::size_t(idx)]) + (section == 1 ? 24 : 12);
      song.add(pluck(midi_hz(note), 0.35, 0.45, 9000 + bar * 16 + s), at + s * 0.25, s % 4 == 0 ? 0.13f : 0.085f,
               (s % 2) ? 0.6f : -0.6f, 0.15f, 0.15f);
    }
    // Brass: held chords through B, stabs through A'.
    if (section == 1 && bar % 2 == 0) {
      for (int n : chord.notes) song.add(brass(midi_hz(n - 12), song.beats(7.2), 0.5), at, 0.05f, 0.0f, 0.35f);
    } else if (section == 3) {
      for (int n : chord.notes) {
        song.add(brass(midi_hz(n - 12), 0.22, 0.8), at, 0.09f, -0.2f, 0.3f);
        song.add(brass(midi_hz(n - 12), 0.14, 0.8), at + 2.5, 0.07f, 0.2f, 0.3f);
      }
    }
  }
  // Lead A: an eight-bar phrase from bar 8, and again from bar 40 doubled an octave down.
  const std::vector<MelodyNote> phrase = {
      {0, 76, 1.5},  {1.5, 74, 0.5}, {2, 72, 1},    {3, 74, 1},   {4, 77, 1.5},  {5.5, 76, 0.5}, {6, 72, 2},
      {8, 72, 1.5},  {9.5, 71, 0.5}, {10, 67, 1},   {11, 71, 1},  {12, 74, 2},   {14, 71, 2},
      {16, 76, 1.5}, {17.5, 77, 0.5}, {18, 79, 1},  {19, 76, 1},  {20, 77, 1.5}, {21.5, 76, 0.5}, {22, 72, 2},
      {24, 72, 1},   {25, 74, 1},    {26, 76, 1},  {27, 79, 1},  {28, 81, 2.5}, {30.5, 79, 0.5}, {31, 76, 1}};
  for (int rep = 0; rep < 2; ++rep) {
    const double from = rep == 0 ? 32.0 : 160.0;
    for (const auto& m : phrase) {
      song.add(lead(midi_hz(m.note), song.beats(m.length * 0.85), 0.012), from + m.beat, rep == 0 ? 0.12f : 0.13f,
               -0.1f, 0.3f, 0.2f);
      if (rep == 1) song.add(lead(midi_hz(m.note - 12), song.beats(m.length * 0.85), 0.008), from + m.beat, 0.06f, 0.3f, 0.3f);
    }
  }
  // Lead B: a broader tune over bars 20-31, answered an octave lower.
  const std::vector<MelodyNote> tune = {
      {0, 72, 3},  {3, 74, 1},  {4, 76, 2},  {6, 79, 2},  {8, 77, 3},   {11, 76, 1}, {12, 74, 4},
      {16, 72, 2}, {18, 71, 2}, {20, 69, 3}, {23, 71, 1}, {24, 72, 2},  {26, 74, 2}, {28, 76, 4},
      {32, 79, 3}, {35, 77, 1}, {36, 76, 2}, {38, 74, 2}, {40, 76, 4},  {44, 80, 4}};
  for (const auto& m : tune) {
    song.add(lead(midi_hz(m.note), song.beats(m.length * 0.9), 0.018), 80 + m.beat, 0.11f, 0.15f, 0.4f, 0.3f);
    song.add(lead(midi_hz(m.note - 12), song.beats(m.length * 0.9), 0.01), 80 + m.beat + 0.5, 0.04f, -0.3f, 0.4f);
  }
  StereoLoop loop = song.mix(0.9, 0.75, 0.3);
  level_to(loop, BATTLE_LOUDNESS_DB, 0.89f);
  return loop;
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
  StereoLoop loop = song.mix(1.25, 0.5, 0.25);
  level_to(loop, BATTLE_LOUDNESS_DB, 0.89f);
  return loop;
}

}  // namespace vg::audiogen
