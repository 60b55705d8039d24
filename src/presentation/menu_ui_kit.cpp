#include "presentation/menu_ui_kit.h"

namespace vg {

// ---- in-run panel pieces ----

// ---- menu pieces ----

}  // namespace vg
