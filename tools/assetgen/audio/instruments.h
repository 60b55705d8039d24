#pragma once
// Note voices shared by the music and the effects. Each returns one mono note
// that starts and ends silent.
#include <cstdint>

#include "synth.h"

namespace vg::audiogen {

Mono pad(double hz, double hold, double brightness, std::uint64_t seed);
Mono bell(double hz, double length, double ratio = 3.5, double index = 2.5);
Mono pluck(double hz, double length, double damping, std::uint64_t seed);
Mono bass(double hz, double hold, double cutoff, double drive);
Mono lead(double hz, double hold, double vibrato);
Mono brass(double hz, double hold, double brightness);
Mono kick(double punch);
Mono snare(std::uint64_t seed);
Mono hat(double length, std::uint64_t seed);
Mono tom(double hz, std::uint64_t seed);
Mono crash(double length, std::uint64_t seed);

}  // namespace vg::audiogen
