#pragma once
#include <string>
#include <vector>

#include "synth.h"

namespace vg::audiogen {

struct Effect {
  std::string key;
  Mono samples;
};

// Every effect key of the game, each a short mono clip.
std::vector<Effect> make_effects();

}  // namespace vg::audiogen
