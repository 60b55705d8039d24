#pragma once
// The read-only gear catalogue (data/gear_catalog.json) together with the hero
// and class rows that decide who may wear what (data/hero_classes.json).
//
// One process-wide table, loaded once on first use from the resource folder
// (or explicitly with load()). Public reads hand out deep copies; the loot code
// itself uses the parsed view through tables().
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/record.h"

namespace vg {

namespace loot_detail {

struct AffixDef {
  std::string id;
  std::string name;
  std::string unit;
  double min = 0.0;
  double max = 0.0;
  double step = 0.0;
  double tier_scale = 0.0;
  std::vector<std::string> slots;
};

struct BaseDef {
  std::string base_id;
  std::string name;
  std::string slot;
  std::string rarity;        // as written in the catalogue
  int rarity_index = 0;      // index into the rarity table; unknown ids read as 0
  std::string required_hero;
  std::string compatibility;
  Record tags = Record::array();
  std::vector<std::string> class_ids;
  std::vector<std::string> affix_pool;
  Record row;  // the catalogue row as written
};

struct SourceDef {
  std::string family;
  std::string display_name;
  std::string default_rank;
  std::vector<std::string> base_ids;
  std::vector<std::pair<std::string, std::vector<std::string>>> rank_base_ids;
  Record minimum_rarity = Record::object();
  Record guaranteed_items = Record::object();
  Record item_chance = Record::object();
  Record bonus_item_chance = Record::object();
  // The pools resolved to indices of Tables::bases (ids missing from the catalogue skipped).
  std::vector<std::size_t> general_pool;
  std::vector<std::pair<std::string, std::vector<std::size_t>>> rank_pools;
  std::vector<std::size_t> all_ranks_pool;  // general pool, then each rank's ids not yet in it
};

struct HeroDef {
  std::string id;
  std::int64_t kind = 0;
  std::string class_id;
  std::string name;
};

struct ClassDef {
  std::string id;
  std::string name;
};

struct Tables {
  Record gear = Record::object();          // the whole catalogue file
  Record hero_classes = Record::object();  // the whole hero-class file
  std::vector<BaseDef> bases;              // rows with a text base_id, in file order
  std::vector<SourceDef> sources;          // in the map's order
  std::vector<AffixDef> affixes;           // in file order
  std::vector<HeroDef> heroes;             // in file order
  std::vector<ClassDef> classes;           // in file order
  std::map<std::string, std::size_t, std::less<>> base_index;  // base id -> first row with it

  const BaseDef* base(std::string_view base_id) const;
  const SourceDef* source(std::string_view family) const;
  const HeroDef* hero_by_id(std::string_view id) const;
  const ClassDef* class_by_id(std::string_view id) const;
};

}  // namespace loot_detail

class VornItemCatalog {
 public:
  static constexpr const char* CATALOG_FILE = "data/gear_catalog.json";
  static constexpr const char* HERO_CLASSES_FILE = "data/hero_classes.json";

  // Reads both files from the resource folder and replaces the table. A missing
  // or malformed file leaves that half empty, logs a warning and returns false.
  static bool load(const std::filesystem::path& resource_dir);
  // Installs tables directly (tests, tools). Non-object values count as empty.
  static void install(Record gear_catalog, Record hero_classes);
  // True once a table is in place (loaded, installed or lazily read).
  static bool is_loaded();
  // Why the table in place cannot be trusted to make and judge items: a file
  // missing or malformed, no bases, sources, affixes or heroes, a number out
  // of its range. Empty when nothing is wrong.
  static const std::vector<std::string>& problems();
  // A table is in place and has no problems.
  static bool usable();

  static Record base_by_id(std::string_view base_id);
  static Record sources();
  static Record affixes();
  static Record bases();
  // Hero rows of the hero-class table, copies, in kind order.
  static Record heroes();

  // The parsed table; loads lazily from the resource folder when nothing was
  // loaded yet.
  static const loot_detail::Tables& tables();
};

}  // namespace vg
