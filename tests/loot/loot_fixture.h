/*
 * Parses two hand-written JSON texts, one with heroes and their classes and one with items, drop
 * sources and affixes, and passes both to the item catalogue in a single install call. The two
 * texts are tied together by id: the hero and class ids on an item must name entries in the hero
 * text, so an id has to change in both. Test fixtures install them in SetUp, before a store or an
 * item factory is built.
 */
#pragma once
// A small hand-made catalogue whose shape the loot tests rely on. Tests install
// it so that their expectations do not move when the game's own catalogue does.
#include "loot/vorn_item_catalog.h"
#include "platform/core/record.h"

namespace vg::test {

// The kind is also the loadout key in a profile: Revorad has kind 0, so the hostile profile tests
// put his gear under "equipped" key "0".
inline Record fixture_hero_classes() {
  return parse_object(R"({
    "classes": [{"id": "ranger", "name": "Ranger"}, {"id": "spore_caller"}],
    "heroes": [
      {"id": "revorad", "kind": 0, "class_id": "ranger", "name": "Revorad"},
      {"id": "rivuvovu", "kind": 1, "class_id": "spore_caller", "name": "Rivuvovu"}
    ]})").value();
}

// For Revorad, frostfrog offers a single head item, cap_r, and a single pair of boots, soles_l.
// The hostile profile tests generate items for just those two slots, so both must stay. Some
// entries sit at an edge: no_such_base has no item behind it, health_regen spans 0.02 with a step
// of 0.05, and pickup_radius has a step of 0. An ordinary one is damage_percent, which goes from 4
// to 8 by 0.5, nine values before tier scaling.
inline Record fixture_gear_catalog() {
  return parse_object(R"({
    "items": [
      {"base_id": "bow_c", "name": "Reed Bow", "slot": "weapon", "rarity": "common", "required_hero": "revorad",
       "compatibility": "class_locked", "class_ids": ["ranger"], "tags": ["bow"]},
      {"base_id": "staff_u", "name": "Rot Staff", "slot": "weapon", "rarity": "uncommon", "required_hero": "rivuvovu",
       "compatibility": "class_locked", "class_ids": ["spore_caller"]},
      {"base_id": "cap_r", "name": "Trail Cap", "slot": "head", "rarity": "rare", "required_hero": "revorad",
       "compatibility": "all_classes", "intrinsic": {"label": "+30 attack range", "modifiers": {"attack_range": 30}}},
      {"base_id": "mail_e", "name": "Bark Mail", "slot": "chest", "rarity": "epic", "required_hero": "rivuvovu",
       "compatibility": "all_classes"},
      {"base_id": "soles_l", "name": "Vorn Soles", "slot": "boots", "rarity": "legendary", "required_hero": "revorad",
       "compatibility": "all_classes", "affix_pool": ["armor"], "class_ids": ["ranger", "spore_caller"]}
    ],
    "sources": {
      "frostfrog": {
        "display_name": "Frost Frog", "default_rank": "normal",
        "base_ids": ["bow_c", "staff_u", "cap_r", "mail_e", "soles_l", "no_such_base"],
        "rank_base_ids": {"boss": ["mail_e", "soles_l"]},
        "minimum_rarity": {"elite": "uncommon", "boss": "epic"},
        "guaranteed_items": {"boss": 1},
        "item_chance": {"normal": 0.5, "elite": 1.0},
        "bonus_item_chance": {"elite": 0.5}
      },
      "lantern_moth": {
        "display_name": "Lantern Moth", "default_rank": "normal",
        "base_ids": ["cap_r", "mail_e", "soles_l"],
        "rank_base_ids": {"elite": ["bow_c"]},
        "minimum_rarity": {"normal": "epic"}
      }
    },
    "affixes": [
      {"id": "damage_percent", "name": "Damage", "unit": "%", "min": 4, "max": 8, "step": 0.5, "tier_scale": 0.25,
       "slots": ["weapon", "head"]},
      {"id": "armor", "name": "Armor", "unit": "", "min": 1, "max": 3, "step": 0.5, "tier_scale": 0,
       "slots": ["head", "chest"]},
      {"id": "health_regen", "name": "Health Regen", "unit": "/s", "min": 0.1, "max": 0.12, "step": 0.05,
       "tier_scale": 0, "slots": ["chest"]},
      {"id": "pickup_radius", "name": "Pickup Radius", "unit": "", "min": 10, "max": 20, "step": 0, "tier_scale": 0,
       "slots": ["chest"]},
      {"id": "crit_chance_percent", "name": "Critical Chance", "unit": "%", "min": 1, "max": 2, "step": 0.25,
       "tier_scale": 0.5, "slots": ["weapon"]}
    ]})").value();
}

inline void install_fixture_catalog() { VornItemCatalog::install(fixture_gear_catalog(), fixture_hero_classes()); }

}  // namespace vg::test
