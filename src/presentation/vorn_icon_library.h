#pragma once
// Icon ids to pictures: one namespace shared by ability ids, passive upgrade ids,
// gear base ids and the three pickup ids, served from six atlases. The cell tables
// and the row seams of the expanded gear atlas live in the asset manifest, which the
// art generator paints from too.
#include <optional>
#include <string_view>

#include "platform/render/texture.h"
#include "presentation/asset_manifest.h"

namespace vg {

class VornIconLibrary {
 public:
  // The fall-back picture of the screens (an empty or locked slot).
  static constexpr std::string_view LOCKED_SLOT = "locked_slot";

  static bool has_icon(std::string_view icon_id);
  // The atlas and pixel rectangle of an icon; nothing for an id in no table.
  static std::optional<IconRegion> icon_region(std::string_view icon_id);
  // A new region of the loaded atlas on every call; an invalid region for an
  // unknown id or when the atlas cannot be loaded. Sampling stays inside it.
  static AtlasRegion get_icon(std::string_view icon_id);
};

}  // namespace vg
