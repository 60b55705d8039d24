/*
 * Builds the table of pictures with their sizes and grids, and answers lookups by path, grid cell,
 * icon id and equipment visual. The picture table and the icon cell list are each built on first
 * use and kept in function-local statics that never change afterwards, so the pointers and spans
 * handed out stay valid while the program runs. An icon can be reached two ways: icon_region goes
 * from an id to its rectangle, while icon_cells lists the rectangles with an id for each. The two
 * work out the atlas geometry separately, so a layout change has to reach both. A failed lookup
 * gives a null pointer, an empty optional or an empty string.
 */
#include "presentation/asset_manifest.h"

#include <vector>

namespace vg {

namespace {

constexpr int HC = AssetManifest::HERO_CELL;
constexpr int EC = AssetManifest::ENEMY_CELL;

// Each row holds path, group, full width and height, columns, rows, inset and optionally
// edge_to_edge. Sizes are written as cell size times count, so a hero sheet is 192 * 6 = 1152 by
// 192 * 2 = 384 pixels. AssetEntry keeps only a view of its path, so each path needs static
// storage.
std::vector<AssetEntry> build_entries() {
  using G = AssetGroup;
  std::vector<AssetEntry> out;
  for (auto sheet : AssetManifest::HERO_SHEETS) out.push_back({sheet, G::hero_sheet, HC * 6, HC * 2, 6, 2, 0});
  // Overlay paths must outlive the table: they are kept in a static list of strings.
  static std::vector<std::string> overlay_paths;
  // The list is static, so this check keeps a second call from appending the same paths again.
  if (overlay_paths.empty()) {
    for (int hero = 0; hero < 2; ++hero) {
      for (const auto& v : AssetManifest::EQUIPMENT_VISUALS) {
        std::string p = AssetManifest::overlay_path(hero, v.id);
        // An empty path means this hero has no variant of the visual. With the present flags, hero
        // 0 contributes 9 paths and hero 1 contributes 8.
        if (!p.empty()) overlay_paths.push_back(p);
      }
    }
  }
  // Views are taken only now that the list has stopped growing. Taking them while it is filled
  // would be wrong, because a reallocation moves the strings and can leave earlier views dangling.
  for (const auto& p : overlay_paths) out.push_back({p, G::equipment_overlay, HC * 6, HC * 2, 6, 2, 0});
  out.push_back({AssetManifest::FROSTFROG_SHEET, G::enemy_sheet, EC * 6, EC * 2, 6, 2, 0});
  out.push_back({AssetManifest::ENEMY_SHEET, G::enemy_sheet, EC * 6, EC * 2, 6, 2, 0});
  out.push_back({AssetManifest::MOTH_SHEET, G::enemy_sheet, EC * 3, EC * 2, 3, 2, 0});
  constexpr int PC = AssetManifest::PROJECTILE_CELL;
  out.push_back({AssetManifest::PROJECTILE_SHEET, G::projectile_sheet, PC * 4, PC * 2, 4, 2, 0});
  constexpr int CS = AssetManifest::CELL_SIZE;
  out.push_back({AssetManifest::ABILITY_ATLAS, G::icon_atlas, CS * 5, CS * 5, 5, 5, 0});
  out.push_back({AssetManifest::EXPANDED_ABILITY_ATLAS, G::icon_atlas, CS * 4, CS * 3, 4, 3, 0});
  out.push_back({AssetManifest::PASSIVE_ATLAS, G::icon_atlas, CS * 6, CS * 5, 6, 5, 0});
  out.push_back({AssetManifest::GEAR_ATLAS, G::icon_atlas, CS * 6, CS * 2, 6, 2, 0});
  // Rows of uneven height: the seams table, not the grid, gives its cells.
  out.push_back({AssetManifest::EXPANDED_GEAR_ATLAS, G::icon_atlas, CS * 6, 1024, 6, 4, 0});
  constexpr int KC = AssetManifest::PICKUP_CELL;
  out.push_back({AssetManifest::PICKUP_ATLAS, G::icon_atlas, KC * 3, KC, 3, 1, 0});
  constexpr int VC = AssetManifest::VFX_CELL;
  constexpr int VI = AssetManifest::VFX_FRAME_INSET;
  out.push_back({AssetManifest::VFX_NATURE, G::effect_sheet, VC * 4, VC * 4, 4, 4, VI});
  out.push_back({AssetManifest::VFX_ARCANE, G::effect_sheet, VC * 4, VC * 4, 4, 4, VI});
  out.push_back({AssetManifest::BLOOM_BURST, G::effect_sheet, VC * 6, VC * 2, 6, 2, VI});
  constexpr int RC = AssetManifest::PROP_CELL;
  out.push_back({AssetManifest::GARDEN_PROPS, G::scenery, RC * 3, RC * 2, 3, 2, 0});
  constexpr int LC = AssetManifest::LANDMARK_CELL;
  out.push_back({AssetManifest::LANDMARKS, G::scenery, LC * AssetManifest::LANDMARK_LOOKS, LC, AssetManifest::LANDMARK_LOOKS, 1, 0});
  // Grounds keep the arena's 11:18 shape and tile seamlessly beyond it.
  for (auto g : AssetManifest::GROUNDS) out.push_back({g, G::ground, 660, 1080, 1, 1, 0, true});
  constexpr int GD = AssetManifest::GROUND_DETAIL_SIZE;
  for (auto g : AssetManifest::GROUND_DETAILS) out.push_back({g, G::ground, GD, GD, 1, 1, 0, true});
  out.push_back({AssetManifest::CAMP_PICTURE, G::picture, 1600, 900, 1, 1, 0, true});
  out.push_back({AssetManifest::APP_ICON, G::picture, 512, 512, 1, 1, 0});
  out.push_back({AssetManifest::COURTYARD, G::picture, 1280, 720, 1, 1, 0, true});
  constexpr int UI = AssetManifest::UI_ICON_SIZE;
  for (const auto& v : AssetManifest::VECTOR_ICONS) out.push_back({v.png_path, G::ui_icon, UI, UI, 1, 1, 0});
  return out;
}

// The static is initialised by the first caller, after which the vector is never modified; find
// relies on that when it returns addresses of its elements.
const std::vector<AssetEntry>& entry_table() {
  static const std::vector<AssetEntry> table = build_entries();
  return table;
}

// Lists atlas cells for callers that walk the pictures rather than look up one id. An id can occur
// twice with different atlases: xp_pickup has a cell in the ability atlas and another in the
// pickup atlas, although icon_region only ever returns the pickup one.
std::vector<AssetManifest::IconCell> build_icon_cells() {
  std::vector<AssetManifest::IconCell> out;
  // Skips a region that is already listed, so the first id to claim a cell names it. For example,
  // basic_shot and revorad_attack both sit at column 0, row 0 of the ability atlas, and only
  // basic_shot is kept.
  auto add = [&](std::string_view id, std::string_view atlas, PixelRect r) {
    for (const auto& c : out) {
      if (c.region.atlas == atlas && c.region.rect == r) return;
    }
    out.push_back({id, {atlas, r}});
  };
  constexpr int CS = AssetManifest::CELL_SIZE;
  for (const auto& c : AssetManifest::ABILITY_COORDS)
    add(c.id, AssetManifest::ABILITY_ATLAS, {c.column * CS, c.row * CS, CS, CS});
  // These ids have no stored coordinates: their position in the array is their cell, counted along
  // rows of four. Index 5 gives column 1, row 1 and the rectangle 256, 256, 256, 256, so
  // reordering the ids would swap their pictures.
  for (std::size_t i = 0; i < AssetManifest::EXPANDED_ABILITY_IDS.size(); ++i) {
    const int col = static_cast<int>(i % 4);
    const int row = static_cast<int>(i / 4);
    add(AssetManifest::EXPANDED_ABILITY_IDS[i], AssetManifest::EXPANDED_ABILITY_ATLAS, {col * CS, row * CS, CS, CS});
  }
  for (const auto& c : AssetManifest::PASSIVE_COORDS)
    add(c.id, AssetManifest::PASSIVE_ATLAS, {c.column * CS, c.row * CS, CS, CS});
  for (const auto& c : AssetManifest::GEAR_COORDS)
    add(c.id, AssetManifest::GEAR_ATLAS, {c.column * CS, c.row * CS, CS, CS});
  for (std::size_t i = 0; i < AssetManifest::EXPANDED_GEAR_IDS.size(); ++i) {
    const int col = static_cast<int>(i % 6);
    const int row = static_cast<int>(i / 6);
    // Each column has five edges for its four rows, so row + 1 is a valid index even for the last
    // row. Index 7 is column 1, row 1: its top is 283 and its height 517 - 283 = 234.
    const auto& seams = AssetManifest::GEAR_ROW_SEAMS[static_cast<std::size_t>(col)];
    add(AssetManifest::EXPANDED_GEAR_IDS[i], AssetManifest::EXPANDED_GEAR_ATLAS,
        {col * CS, seams[static_cast<std::size_t>(row)], CS,
         seams[static_cast<std::size_t>(row) + 1] - seams[static_cast<std::size_t>(row)]});
  }
  constexpr int KC = AssetManifest::PICKUP_CELL;
  for (std::size_t k = 0; k < AssetManifest::PICKUP_IDS.size(); ++k)
    add(AssetManifest::PICKUP_IDS[k], AssetManifest::PICKUP_ATLAS, {static_cast<int>(k) * KC, 0, KC, KC});
  return out;
}

// Returns a pointer into the given table, so the table must outlive the result. The first match
// wins.
template <std::size_t N>
const IconCoord* find_coord(const std::array<IconCoord, N>& table, std::string_view id) {
  for (const auto& c : table) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// The index doubles as the cell number in the atlas, and -1 means the id is not in the list.
template <std::size_t N>
int find_index(const std::array<std::string_view, N>& ids, std::string_view id) {
  for (std::size_t i = 0; i < N; ++i) {
    if (ids[i] == id) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::span<const AssetEntry> AssetManifest::entries() { return entry_table(); }

// Compares the path exactly, character for character, in a linear scan.
const AssetEntry* AssetManifest::find(std::string_view path) {
  for (const auto& e : entry_table()) {
    if (e.path == path) return &e;
  }
  return nullptr;
}

std::optional<PixelRect> AssetManifest::cell_rect(const AssetEntry& entry, int column, int row) {
  // This check also rejects an entry with zero columns or rows before the divisions below.
  if (column < 0 || row < 0 || column >= entry.columns || row >= entry.rows) return std::nullopt;
  // The products are computed in long long so that a large index times a large size cannot
  // overflow int.
  const long long w = entry.width;
  const long long h = entry.height;
  // Both edges are rounded down by the same formula, so neighbouring cells share an edge without
  // gap or overlap. A width of 100 in 3 columns gives the edges 0, 33, 66, 100, hence widths 33,
  // 33 and 34.
  const int x0 = static_cast<int>(column * w / entry.columns);
  const int x1 = static_cast<int>((column + 1) * w / entry.columns);
  const int y0 = static_cast<int>(row * h / entry.rows);
  const int y1 = static_cast<int>((row + 1) * h / entry.rows);
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

std::optional<PixelRect> AssetManifest::frame_rect(const AssetEntry& entry, int column, int row) {
  auto cell = cell_rect(entry, column, row);
  if (!cell) return std::nullopt;
  const int inset = entry.frame_inset;
  // An inset that eats the whole cell yields nothing instead of a zero or negative size. For an
  // effect sheet the 192 pixel cell minus 5 on each side leaves 182.
  if (cell->w <= 2 * inset || cell->h <= 2 * inset) return std::nullopt;
  return PixelRect{cell->x + inset, cell->y + inset, cell->w - 2 * inset, cell->h - 2 * inset};
}

// The order of the lookups decides ids that occur in several tables: xp_pickup, gold_pickup and
// heart_pickup are also in ABILITY_COORDS, but the pickup test comes first and wins.
std::optional<IconRegion> AssetManifest::icon_region(std::string_view icon_id) {
  constexpr int CS = CELL_SIZE;
  if (int i = find_index(EXPANDED_GEAR_IDS, icon_id); i >= 0) {
    const int col = i % 6;
    const int row = i / 6;
    const auto& seams = GEAR_ROW_SEAMS[static_cast<std::size_t>(col)];
    return IconRegion{EXPANDED_GEAR_ATLAS,
                      {col * CS, seams[static_cast<std::size_t>(row)], CS,
                       seams[static_cast<std::size_t>(row) + 1] - seams[static_cast<std::size_t>(row)]}};
  }
  if (int i = find_index(EXPANDED_ABILITY_IDS, icon_id); i >= 0) {
    // Relies on build_entries listing this atlas, since the pointer is used directly. The cell
    // size comes from the entry, 1024 / 4 = 256 by 768 / 3 = 256, and must agree with the
    // CELL_SIZE used in build_icon_cells.
    const AssetEntry* atlas = find(EXPANDED_ABILITY_ATLAS);
    const int cw = atlas->width / 4;
    const int ch = atlas->height / 3;
    return IconRegion{EXPANDED_ABILITY_ATLAS, {(i % 4) * cw, (i / 4) * ch, cw, ch}};
  }
  if (int k = find_index(PICKUP_IDS, icon_id); k >= 0) {
    const AssetEntry* atlas = find(PICKUP_ATLAS);
    // The pickups form a single row, so gold_pickup with k = 1 gets x = 128 and the full height of
    // 128.
    const int cw = atlas->width / 3;
    return IconRegion{PICKUP_ATLAS, {k * cw, 0, cw, atlas->height}};
  }
  if (const IconCoord* c = find_coord(ABILITY_COORDS, icon_id))
    return IconRegion{ABILITY_ATLAS, {c->column * CS, c->row * CS, CS, CS}};
  if (const IconCoord* c = find_coord(PASSIVE_COORDS, icon_id))
    return IconRegion{PASSIVE_ATLAS, {c->column * CS, c->row * CS, CS, CS}};
  if (const IconCoord* c = find_coord(GEAR_COORDS, icon_id))
    return IconRegion{GEAR_ATLAS, {c->column * CS, c->row * CS, CS, CS}};
  return std::nullopt;
}

bool AssetManifest::has_icon(std::string_view icon_id) { return icon_region(icon_id).has_value(); }

std::span<const AssetManifest::IconCell> AssetManifest::icon_cells() {
  static const std::vector<IconCell> cells = build_icon_cells();
  return cells;
}

const EquipmentVisual* AssetManifest::equipment_visual(std::string_view visual_id) {
  for (const auto& v : EQUIPMENT_VISUALS) {
    if (v.id == visual_id) return &v;
  }
  return nullptr;
}

// Hero 1 with dewstep_boots gives assets/equipment/rivuvovu/dewstep_boots-overlay-v1.png, while
// hero 1 with sunstring_bow gives an empty string because its rivuvovu flag is false.
std::string AssetManifest::overlay_path(int hero_index, std::string_view visual_id) {
  const EquipmentVisual* v = equipment_visual(visual_id);
  // The range test must precede the HERO_NAMES lookup below, which does not check its index.
  if (v == nullptr || hero_index < 0 || hero_index > 1) return {};
  if (!(hero_index == 0 ? v->revorad : v->rivuvovu)) return {};
  // This one overlay has a file name outside the common pattern, so it is answered before the path
  // is assembled.
  if (hero_index == 0 && visual_id == "ranger_bloomcoat") return std::string(BLOOMCOAT_OVERLAY);
  std::string out = "assets/equipment/";
  out += HERO_NAMES[static_cast<std::size_t>(hero_index)];
  out += '/';
  out += visual_id;
  out += "-overlay-v1.png";
  return out;
}

}  // namespace vg
