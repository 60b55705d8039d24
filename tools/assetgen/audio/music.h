#pragma once
#include <vector>

#include "synth.h"

namespace vg::audiogen {

// A stereo loop whose last frame leads straight into its first.
struct StereoLoop {
  Mono left;
  Mono right;
};

StereoLoop make_menu_music();    // calm: pads, bells, soft bass
StereoLoop make_battle_music();  // driving: four-on-the-floor, saw bass, arpeggios, lead
StereoLoop make_boss_music();    // tense and heavy: toms, distorted bass, brass, dissonant strings

}  // namespace vg::audiogen
