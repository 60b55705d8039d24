#pragma once
// Hero classes and the heroes that belong to them, read once from data/hero_classes.json.
// Every query hands out fresh copies, so callers may change what they receive.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/record.h"
#include "run/table_load_report.h"

namespace vg {

class VornClassRegistry {
 public:
  static constexpr const char* FILE_NAME = "data/hero_classes.json";

  // A file that is missing, unreadable or not a JSON object leaves an empty
  // registry: no classes, no heroes, every lookup empty.
  static TableLoadReport load_file(const std::string& path);
  static TableLoadReport load_text(std::string_view text, const std::string& label);
  static bool loaded();
  static const TableLoadReport& last_report();
  static void unload();

  static std::vector<Record> class_definitions();
  static Record class_definition(std::string_view class_id);
  static std::string class_label(std::string_view class_id);
  static std::vector<Record> hero_definitions();
  static Record hero_by_kind(int kind);
  static Record hero_by_id(std::string_view hero_id);
  static std::string class_id_for_hero(int kind);
  static std::vector<Record> heroes_for_class(std::string_view class_id);
  static bool is_base_compatible(const Record& base, const Record& hero);

  // "moss_light" → "Moss Light", "sporeCaller" → "Spore Caller".
  static std::string words_from_id(std::string_view id);
};

}  // namespace vg
