#pragma once
// Every picture the game loads, with its pixel size and frame grid, and the cell tables
// of the icon atlases. The art generator writes exactly these files and the game cuts its
// frames and icons from them, so a layout is written here and nowhere else.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vg {

struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const PixelRect&) const = default;
};

enum class AssetGroup {
  hero_sheet,
  equipment_overlay,
  enemy_sheet,
  projectile_sheet,
  icon_atlas,
  effect_sheet,
  scenery,
  ground,
  picture,
  ui_icon,
};

// One generated picture. Frames of a sheet tile it exactly: column i spans
// floor(i * width / columns) .. floor((i + 1) * width / columns), rows likewise.
// `frame_inset` is how far the drawn frames stay inside their cells. Drawings stay
// clear of their cell's outermost pixels unless `edge_to_edge` says that the
// pictures fill their cells (grounds, full pictures, icon tiles).
struct AssetEntry {
  std::string_view path;  // relative to the resource folder
  AssetGroup group;
  int width;
  int height;
  int columns;
  int rows;
  int frame_inset;
  bool edge_to_edge = false;
};

// A vector icon keeps its SVG file under its own name; the game draws the PNG beside it.
struct VectorIconEntry {
  std::string_view svg_path;
  std::string_view png_path;
};

// The display font is not generated: the named file is an alias for a system font.
struct FontAlias {
  std::string_view path;
  std::array<std::string_view, 3> system_candidates;
};

// An icon id placed on a grid cell of an atlas.
struct IconCoord {
  std::string_view id;
  int column;
  int row;
};

// Equipment overlay visuals worn over a hero sheet.
struct EquipmentVisual {
  std::string_view id;
  std::string_view slot;
  int z;
  bool revorad;
  bool rivuvovu;
};

struct IconRegion {
  std::string_view atlas;  // path of the atlas picture
  PixelRect rect;
};

class AssetManifest {
 public:
  // Hero sheets, indexed by hero kind: 0 Revorad, 1 Rivuvovu. Overlays share their grid.
  static constexpr std::array<std::string_view, 2> HERO_SHEETS = {
      "assets/revorad-animations-v3.png", "assets/rivuvovu-animations-v3.png"};
  static constexpr std::array<std::string_view, 2> HERO_NAMES = {"revorad", "rivuvovu"};
  static constexpr int HERO_CELL = 192;
  static constexpr int FRAMES_PER_ROW = 6;
  static constexpr int WALK_ROW = 0;
  static constexpr int ATTACK_ROW = 1;
  static constexpr std::array<float, 2> WAIST_CUT = {0.70f, 0.72f};
  static constexpr std::string_view BLOOMCOAT_OVERLAY = "assets/revorad-ranger-bloomcoat-overlay-v2.png";

  static constexpr std::string_view FROSTFROG_SHEET = "assets/frostfrog-animations-v1.png";
  static constexpr std::string_view ENEMY_SHEET = "assets/enemy-walk-animations-v2.png";
  static constexpr std::string_view MOTH_SHEET = "assets/lantern-moth-v1.png";
  static constexpr int ENEMY_CELL = 192;
  static constexpr std::array<int, 6> FROG_ATTACK_ANCHORS = {0, 2, 18, 48, 21, 0};
  static constexpr std::string_view PROJECTILE_SHEET = "assets/projectile-animations-v2.png";
  static constexpr int PROJECTILE_CELL = 128;

  static constexpr std::string_view ABILITY_ATLAS = "assets/ability-icons-v1.png";
  static constexpr std::string_view EXPANDED_ABILITY_ATLAS = "assets/ability-icons-expanded-v1.png";
  static constexpr std::string_view PASSIVE_ATLAS = "assets/passive-icons-v1.png";
  static constexpr std::string_view GEAR_ATLAS = "assets/gear-icons-v1.png";
  static constexpr std::string_view EXPANDED_GEAR_ATLAS = "assets/gear-icons-expanded-v1.png";
  static constexpr std::string_view PICKUP_ATLAS = "assets/pickups-v2.png";
  static constexpr int CELL_SIZE = 256;
  static constexpr int PICKUP_CELL = 128;

  static constexpr std::string_view VFX_NATURE = "assets/ability-vfx-nature-v1.png";
  static constexpr std::string_view VFX_ARCANE = "assets/ability-vfx-arcane-v1.png";
  static constexpr std::string_view BLOOM_BURST = "assets/bloom-burst-v1.png";
  static constexpr int VFX_CELL = 192;
  static constexpr int VFX_FRAME_INSET = 5;

  static constexpr std::string_view GARDEN_PROPS = "assets/garden-props-v1.png";
  static constexpr int PROP_CELL = 256;
  // The chapter landmarks, one cell per look (the chapter index clamped to 0..4), drawn
  // at one texel per world unit around a centred 98 x 60 footprint.
  static constexpr std::string_view LANDMARKS = "assets/landmarks-v1.png";
  static constexpr int LANDMARK_CELL = 320;
  static constexpr int LANDMARK_LOOKS = 5;
  // Ground pictures by a chapter's `ground` index: moss-light, frost-fen, vornheart.
  // Each is the low-frequency colour layer, stretched over the arena.
  static constexpr std::array<std::string_view, 3> GROUNDS = {
      "assets/ground-moss-light-v1.png", "assets/ground-frost-fen-v1.png", "assets/ground-vornheart-v1.png"};
  // Seamless detail tiles laid over each ground at one texel per world unit: grass, stones,
  // flowers and grain, mostly transparent so the colour layer shows through.
  static constexpr std::array<std::string_view, 3> GROUND_DETAILS = {"assets/ground-moss-light-detail-v1.png",
                                                                     "assets/ground-frost-fen-detail-v1.png",
                                                                     "assets/ground-vornheart-detail-v1.png"};
  static constexpr int GROUND_DETAIL_SIZE = 1024;

  static constexpr std::string_view CAMP_PICTURE = "assets/ui/camp-glade-v1.png";
  static constexpr std::string_view APP_ICON = "assets/vornglade-icon-512.png";
  static constexpr std::string_view COURTYARD = "assets/courtyard-v2.png";
  static constexpr std::array<VectorIconEntry, 3> VECTOR_ICONS = {{
      {"assets/settings-gear.svg", "assets/settings-gear.png"},
      {"assets/friends.svg", "assets/friends.png"},
      {"assets/trade-arrows.svg", "assets/trade-arrows.png"},
  }};
  static constexpr int UI_ICON_SIZE = 128;

  static constexpr FontAlias DISPLAY_FONT = {
      "assets/LilitaOne-Regular.ttf",
      {"/usr/share/fonts/truetype/league-spartan/LeagueSpartan-Bold.ttf",
       "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf",
       "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}};

  static constexpr std::array<IconCoord, 27> ABILITY_COORDS = {{
      {"basic_shot", 0, 0}, {"revorad_attack", 0, 0}, {"thorn_halo", 1, 0}, {"sunseed", 2, 0},
      {"root_pulse", 3, 0}, {"fireflies", 4, 0},
      {"spore_field", 0, 1}, {"rivuvovu_attack", 0, 1}, {"moon_boomerang", 1, 1}, {"guardian_wisp", 2, 1},
      {"vorn_nova", 3, 1}, {"bloom_burst", 4, 1},
      {"bloom_barrage", 0, 2}, {"briar_bastion", 1, 2}, {"solar_grove", 2, 2}, {"stormswarm", 3, 2},
      {"mycelial_sea", 4, 2},
      {"lunar_return", 0, 3}, {"lifebloom", 1, 3}, {"eclipse_garden", 2, 3}, {"rooted_tempest", 3, 3},
      {"spore_bastion", 4, 3},
      {"astral_sanctuary", 0, 4}, {"vorn_core", 1, 4}, {"xp_pickup", 2, 4}, {"gold_pickup", 3, 4},
      {"heart_pickup", 4, 4},
  }};
  static constexpr std::array<std::string_view, 12> EXPANDED_ABILITY_IDS = {
      "seed_lance", "petal_fan", "frost_orbit", "bramble_mine", "chain_bolt", "healing_rain",
      "gravity_well", "meteor_garden", "sunbeam", "spirit_pack", "time_bloom", "starfall_covenant"};
  static constexpr std::array<IconCoord, 30> PASSIVE_COORDS = {{
      {"damage", 0, 0}, {"cooldown", 1, 0}, {"speed", 2, 0}, {"health", 3, 0}, {"projectile", 4, 0},
      {"range", 5, 0},
      {"magnet", 0, 1}, {"armor", 1, 1}, {"regen", 2, 1}, {"projectile_speed", 3, 1}, {"pierce", 4, 1},
      {"crit", 5, 1},
      {"crit_power", 0, 2}, {"dodge", 1, 2}, {"lifesteal", 2, 2}, {"area", 3, 2}, {"duration", 4, 2},
      {"thorns", 5, 2},
      {"recovery_burst", 0, 3}, {"execution", 1, 3}, {"echo", 2, 3}, {"slow", 3, 3}, {"focus", 4, 3},
      {"vitality", 5, 3},
      {"overcharge", 0, 4}, {"xp_gain", 1, 4}, {"close_damage", 2, 4}, {"gold_find_percent", 3, 4},
      {"item_find_percent", 4, 4}, {"locked_slot", 5, 4},
  }};
  static constexpr std::array<IconCoord, 12> GEAR_COORDS = {{
      {"sunstring_bow", 0, 0}, {"dawnleaf_hood", 1, 0}, {"ranger_bloomcoat", 2, 0},
      {"brightfletch_grips", 3, 0}, {"dewstep_boots", 4, 0}, {"amberfire_locket", 5, 0},
      {"mycelial_staff", 0, 1}, {"mooncap_cowl", 1, 1}, {"elderbark_mantle", 2, 1},
      {"sporeweave_wraps", 3, 1}, {"mossroot_treads", 4, 1}, {"whispering_morel", 5, 1},
  }};
  static constexpr std::array<std::string_view, 24> EXPANDED_GEAR_IDS = {
      "reedwind_bow", "briarstring_longbow", "stormfletch_bow", "falconleaf_circlet", "trailwatch_cap",
      "hedgerunner_coat", "quickthorn_bracers", "thistledrift_boots", "dewdrop_focus", "rotroot_wand",
      "moonwell_crook", "sporeseer_veil", "mycelium_jerkin", "hollowbark_vest", "wispkeeper_wraps",
      "bogwalker_sandals", "barkstitch_wraps", "pebblethread_hood", "stonepetal_medallion",
      "cinderseed_charm", "riverstone_locket", "dewglass_pendant", "beetleplate_cuirass", "vornstep_soles"};
  // Row edges of the expanded gear atlas, per column, in pixels from the top.
  static constexpr std::array<std::array<int, 5>, 6> GEAR_ROW_SEAMS = {{
      {0, 277, 515, 770, 1024},
      {0, 283, 517, 767, 1024},
      {0, 267, 533, 763, 1024},
      {0, 266, 533, 760, 1024},
      {0, 261, 533, 762, 1024},
      {0, 280, 523, 774, 1024},
  }};
  static constexpr std::array<std::string_view, 3> PICKUP_IDS = {"xp_pickup", "gold_pickup", "heart_pickup"};

  static constexpr std::array<EquipmentVisual, 12> EQUIPMENT_VISUALS = {{
      {"sunstring_bow", "weapon", 60, true, false},
      {"dawnleaf_hood", "head", 55, true, false},
      {"ranger_bloomcoat", "chest", 20, true, false},
      {"brightfletch_grips", "gloves", 45, true, false},
      {"dewstep_boots", "boots", 10, true, true},
      {"amberfire_locket", "charm", 50, true, true},
      {"mycelial_staff", "weapon", 60, false, true},
      {"mooncap_cowl", "head", 55, false, true},
      {"elderbark_mantle", "chest", 20, true, true},
      {"sporeweave_wraps", "gloves", 45, false, true},
      {"mossroot_treads", "boots", 10, true, true},
      {"whispering_morel", "charm", 50, true, true},
  }};

  // Effect sheet row of each base active: atlas path and row.
  struct AbilityRow {
    std::string_view id;
    std::string_view atlas;
    int row;
  };
  static constexpr std::array<AbilityRow, 8> ABILITY_ROWS = {{
      {"thorn_halo", VFX_NATURE, 0}, {"root_pulse", VFX_NATURE, 1}, {"fireflies", VFX_NATURE, 2},
      {"sunseed", VFX_NATURE, 3}, {"spore_field", VFX_ARCANE, 0}, {"moon_boomerang", VFX_ARCANE, 1},
      {"guardian_wisp", VFX_ARCANE, 2}, {"vorn_nova", VFX_ARCANE, 3},
  }};

  // Every generated picture (the SVG files are listed in VECTOR_ICONS, not here).
  static std::span<const AssetEntry> entries();
  static const AssetEntry* find(std::string_view path);

  // Cell (column, row) of a gridded entry, with edges floor(i * size / count).
  // Nothing for an index outside the grid.
  static std::optional<PixelRect> cell_rect(const AssetEntry& entry, int column, int row);
  // The drawn frame: the cell shrunk by the entry's frame inset.
  static std::optional<PixelRect> frame_rect(const AssetEntry& entry, int column, int row);

  // The region an icon id is drawn from, looked up in the order the icon library uses:
  // expanded gear, expanded abilities, pickups, abilities, passives, gear. Nothing for
  // an unknown id.
  static std::optional<IconRegion> icon_region(std::string_view icon_id);
  static bool has_icon(std::string_view icon_id);
  // Every icon cell of every atlas, each region once (shared ability cells once), in atlas order.
  struct IconCell {
    std::string_view id;
    IconRegion region;
  };
  static std::span<const IconCell> icon_cells();

  static const EquipmentVisual* equipment_visual(std::string_view visual_id);
  // Overlay file of a visual for hero kind 0 or 1; empty when the visual has no variant for it.
  static std::string overlay_path(int hero_index, std::string_view visual_id);
};

}  // namespace vg
