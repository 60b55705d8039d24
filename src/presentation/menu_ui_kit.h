#pragma once
// The small builders every screen is assembled from: box styles, buttons,
// portraits, icon tiles, chips, the menu header, section help, the bottom
// navigation. Builders return fresh widgets and keep no state.
//
// Sections: in-run panel pieces (level-up cards, results, build menu, HUD)
// and menu pieces (camp, heroes, armory, social). Add to the section you use.
#include "presentation/menu_theme.h"
#include "presentation/run_palette.h"

namespace vg {

class MenuUiKit {
 public:
  // ---- in-run panel pieces ----

  // ---- menu pieces ----
};

}  // namespace vg
