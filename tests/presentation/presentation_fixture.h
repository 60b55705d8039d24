/*
 * Builds a complete gear catalogue from two inline JSON texts and installs it in place of whatever
 * was there before. Tests call it before configuring a hero, since equipment is looked up in the
 * installed catalogue.
 */
#pragma once
// A small gear catalogue with one base for every overlay rule the hero sprite
// follows, so that its tests do not move when the game's own catalogue does.
#include "loot/vorn_item_catalog.h"
#include "platform/core/record.h"

namespace vg::test {

inline void install_overlay_catalogue() {
  // The kind numbers match the hero indices the tests pass to configure(): 0 is the ranger and 1
  // the sporecaller. No class is called warden, which is what leaves odd_class_boots without a
  // wearer.
  const Record classes = parse_object(R"({
    "classes": [{"id": "ranger", "name": "Ranger"}, {"id": "sporecaller", "name": "Sporecaller"}],
    "heroes": [
      {"id": "revorad", "kind": 0, "class_id": "ranger", "name": "Revorad"},
      {"id": "rivuvovu", "kind": 1, "class_id": "sporecaller", "name": "Rivuvovu"}
    ]})").value();
  // An empty class_ids list lets either hero wear the item. Some entries leave out visual_base or
  // legacy on purpose for the tests: ranger_bloomcoat then shows the visual of its own name, and
  // bare_hood behaves like an item marked legacy. Adding a field to such an entry changes which
  // rule it exercises.
  const Record gear = parse_object(R"({
    "items": [
      {"base_id": "sunstring_bow", "slot": "weapon", "class_ids": ["ranger"], "visual_base": "sunstring_bow"},
      {"base_id": "dewstep_boots", "slot": "boots", "class_ids": [], "visual_base": "dewstep_boots"},
      {"base_id": "ranger_bloomcoat", "slot": "chest", "class_ids": ["ranger"]},
      {"base_id": "amberfire_locket", "slot": "charm", "class_ids": [], "visual_base": "amberfire_locket",
       "visual_tint": "ff8000"},
      {"base_id": "dawnleaf_hood", "slot": "head", "class_ids": ["ranger"]},
      {"base_id": "mycelial_staff", "slot": "weapon", "class_ids": ["sporecaller"]},
      {"base_id": "stormfletch_bow", "slot": "weapon", "class_ids": ["ranger"], "visual_base": "sunstring_bow",
       "visual_tint": "9fc7ff"},
      {"base_id": "pebble_hood", "slot": "head", "class_ids": [], "visual_base": "dawnleaf_hood", "legacy": false},
      {"base_id": "old_hood", "slot": "head", "class_ids": [], "visual_base": "dawnleaf_hood", "legacy": true},
      {"base_id": "bare_hood", "slot": "head", "class_ids": [], "visual_base": "dawnleaf_hood"},
      {"base_id": "bark_wraps", "slot": "gloves", "class_ids": [], "visual_base": "sporeweave_wraps", "legacy": false},
      {"base_id": "open_coat", "slot": "chest", "class_ids": [], "visual_base": "ranger_bloomcoat", "legacy": false},
      {"base_id": "plain_ring", "slot": "charm", "class_ids": [], "visual_base": "no_such_visual"},
      {"base_id": "odd_class_boots", "slot": "boots", "class_ids": ["warden"], "visual_base": "dewstep_boots"}
    ],
    "sources": {}, "affixes": []})").value();
  VornItemCatalog::install(gear, classes);
}

}  // namespace vg::test
