#pragma once
// Seeded gear generation, validation and the kill drop rolls.
//
// A factory is a plain value: the same seed and the same sequence of calls give
// the same items, ids and drops on every device. Every draw comes from the main
// generator except the crystal size, which has its own generator.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/pcg32.h"
#include "platform/core/record.h"

namespace vg {

class VornItemFactory {
 public:
  static constexpr int SCHEMA_VERSION = 2;
  static constexpr std::array<std::string_view, 7> SLOTS = {"weapon", "head", "shoulders", "chest",
                                                             "gloves", "boots", "charm"};
  static constexpr std::array<std::string_view, 3> VALID_RANKS = {"normal", "elite", "boss"};
  // Mixed into the run seed for the crystal-size generator.
  static constexpr std::int64_t XP_VARIANT_SEED_MIX = 5787734;

  struct RarityRow {
    std::string_view id;
    std::string_view name;
    int affix_count;
    std::string_view color;
  };
  static constexpr std::array<RarityRow, 5> RARITIES = {{
      {"common", "Common", 1, "#d7ded8"},
      {"uncommon", "Uncommon", 2, "#69db87"},
      {"rare", "Rare", 3, "#58a6ff"},
      {"epic", "Epic", 4, "#b779ff"},
      {"legendary", "Legendary", 5, "#ffb84d"},
  }};

  struct DropProfile {
    std::string_view rank;
    double xp_chance;
    double gold_chance;
    double heart_chance;
    std::int64_t value_multiplier;
    std::int64_t xp_value_multiplier;
  };
  static constexpr std::array<DropProfile, 3> DROP_PROFILES = {{
      {"normal", 0.7, 0.05, 0.01, 1, 1},
      {"elite", 1.0, 0.2, 0.03, 3, 4},
      {"boss", 1.0, 0.75, 0.12, 12, 12},
  }};
  static constexpr double HEART_HEAL_PERCENT = 25.0;

  explicit VornItemFactory(std::int64_t run_seed = 1);

  void reset(std::int64_t run_seed, std::int64_t starting_serial = 0);

  std::int64_t run_seed() const { return run_seed_; }
  std::int64_t item_serial() const { return serial_; }
  Pcg32& generator() { return rng_; }
  Pcg32& xp_variant_generator() { return xp_rng_; }

  // A GearItem record, or an empty object when nothing can be made (no draw).
  // `forced_rarity` is accepted and has no effect: an item always carries its
  // base's rarity.
  Record generate_item_for_source(std::string_view mob_family, std::int64_t dungeon_tier = 1,
                                  std::string_view enemy_rank = "auto", std::string_view forced_rarity = "",
                                  std::string_view forced_hero = "", std::string_view forced_slot = "");

  // Every chance below is one randf() draw of the main generator (the crystal
  // size: one randf() of the variant generator); counts and amounts are
  // range_int() draws. Changing either changes every seeded drop.
  //
  // Shared drops of one kill: "xp", "gold", "heart", each at most once, in that order.
  Record roll_shared_drops(std::string_view mob_family, std::int64_t dungeon_tier = 1,
                           std::string_view enemy_rank = "auto", double gold_find_multiplier = 1.0,
                           double run_progress = 0.0, double xp_base_multiplier = 1.0);
  // Personal "item" drops of one kill for one loot owner.
  Record roll_personal_item_drops(std::string_view mob_family, std::int64_t dungeon_tier = 1,
                                  std::string_view enemy_rank = "auto", double item_find_multiplier = 1.0);

  static std::string rarity_cap_for_tier(std::int64_t dungeon_tier);

  static bool validate_item(const Record& item);
  // Stricter than validate_item, for items read back from a file: the item's
  // tier is a chapter tier, and every affix is one of the catalogue's with its
  // value and rolled range inside what that tier can roll.
  static bool affixes_within_catalogue(const Record& item);
  static bool is_item_from_source_table(const Record& item);

  static Record base_definition_by_id(std::string_view base_id);
  // The base's `rarity`, or "" when the base is absent.
  static std::string canonical_rarity_for_base(std::string_view base_id);
  // The rarity row of an id; the "common" row for an id outside the table.
  static const RarityRow& rarity_definition(std::string_view rarity_id);
  // Index of a rarity id; 0 for an id outside the table.
  static int rarity_index(std::string_view rarity_id);
  static Record canonicalize_item_rarity(const Record& item);
  // The same on the item itself; true when it changed.
  static bool canonicalize_item_rarity_in_place(Record& item);
  static std::vector<std::int64_t> compatible_hero_kinds_for_base(std::string_view base_id);
  static bool is_item_compatible_with_hero(const Record& item, std::int64_t hero_kind);
  static std::string compatibility_label(const Record& item);
  static std::string intrinsic_description(const Record& item);
  // Hero rows of the hero-class table, in kind order.
  static Record HEROES();

 private:
  std::int64_t run_seed_ = 1;
  std::int64_t serial_ = 0;
  Pcg32 rng_;
  Pcg32 xp_rng_;
};

// Words of a class or affix id: split at underscores and lower-to-upper
// changes, each word capitalised ("spore_caller" -> "Spore Caller").
std::string capitalised_words(std::string_view id);
std::string ascii_lower(std::string_view text);

}  // namespace vg
