#pragma once
// The five chapters of the expedition, read once from data/expedition_chapters.json.
#include <string>
#include <string_view>

#include "platform/core/record.h"
#include "run/table_load_report.h"

namespace vg {

class ExpeditionChapters {
 public:
  static constexpr int COUNT = 5;
  static constexpr const char* FILE_NAME = "data/expedition_chapters.json";

  // Reads and checks the table; it replaces the current one only when every
  // row is complete. A broken file leaves no table at all (never half of one).
  static TableLoadReport load_file(const std::string& path);
  static TableLoadReport load_text(std::string_view text, const std::string& label);
  // Checks one parsed table without installing it.
  static TableLoadReport validate(const Record& table, const std::string& label);

  static bool loaded();
  static const TableLoadReport& last_report();
  static void unload();

  static int clamp_index(int chapter);
  // The row at the clamped index (the table's own row; callers only read it).
  // An empty object while no table is loaded.
  static const Record& definition(int chapter);
  // Seconds of the chapter's run; FALLBACK_DURATION while no table is loaded.
  static constexpr double FALLBACK_DURATION = 600.0;
  static double duration(int chapter);
  static double boss_health(int chapter);
  // Every row, in chapter order (an empty array while no table is loaded).
  static const Record& rows();
};

}  // namespace vg
