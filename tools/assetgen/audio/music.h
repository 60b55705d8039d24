#pragma once
#include <vector>

#include "synth.h"

namespace vg::audiogen {

// A stereo loop whose last frame leads straight into its first.
struct StereoLoop {
  Mono left;
  Mono right;
};

// The typical loudness (median of 0.4 s windows, dB of full scale) of the two fight
// tracks, a few dB under their first cut so that shots and hits carry over them.
constexpr double BATTLE_LOUDNESS_DB = -16.0;

StereoLoop make_menu_music();    // calm: pads, bells, soft bass
StereoLoop make_battle_music();  // driving: four-on-the-floor, saw bass, arpeggios, lead
StereoLoop make_boss_music();    // tense and heavy: toms, distorted bass, brass, dissonant strings

}  // namespace vg::audiogen
