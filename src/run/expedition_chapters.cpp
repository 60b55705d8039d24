#include "run/expedition_chapters.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace vg {
namespace {

struct ChapterTable {
  Record rows = Record::array();
  TableLoadReport report;
};

ChapterTable& table() {
  static ChapterTable t;
  return t;
}

const Record& empty_row() {
  static const Record row = Record::object();
  return row;
}

void check_text(const Record& row, const char* key, const std::string& where, TableLoadReport& r) {
  auto value = get_string(row, key);
  if (!value || value->empty()) r.problems.push_back(where + " needs a non-empty text \"" + key + "\"");
}

void check_positive(const Record& row, const char* key, const std::string& where, TableLoadReport& r) {
  auto value = get_number(row, key);
  if (!value || *value <= 0.0) r.problems.push_back(where + " needs a positive number \"" + key + "\"");
}

void check_index(const Record& row, const char* key, const std::string& where, TableLoadReport& r) {
  if (!get_int(row, key, 0, 2)) r.problems.push_back(where + " needs \"" + key + "\" as a whole number 0, 1 or 2");
}

void check_color(const Record& row, const char* key, const std::string& where, TableLoadReport& r) {
  unsigned rgba = 0;
  auto value = get_string(row, key);
  if (!value || !parse_hex_color(*value, rgba))
    r.problems.push_back(where + " needs \"" + key + "\" as a hexadecimal colour");
}

}  // namespace

TableLoadReport ExpeditionChapters::validate(const Record& rows, const std::string& label) {
  TableLoadReport r;
  r.path = label;
  if (!rows.is_array()) {
    r.problems.push_back("the chapter table must be a JSON array of " + std::to_string(COUNT) + " chapters");
    return r;
  }
  if (rows.size() != static_cast<std::size_t>(COUNT))
    r.problems.push_back("the chapter table holds " + std::to_string(rows.size()) + " chapters instead of " +
                         std::to_string(COUNT));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Record& row = rows[i];
    const std::string where = "chapter row " + std::to_string(i);
    if (!row.is_object()) {
      r.problems.push_back(where + " is not an object");
      continue;
    }
    const Record* label_value = find_field(row, "chapter");
    if (!label_value || !(label_value->is_string() || is_finite_number(*label_value)))
      r.problems.push_back(where + " needs \"chapter\" as a number or text");
    check_text(row, "name", where, r);
    check_text(row, "story", where, r);
    check_text(row, "boss", where, r);
    check_index(row, "boss_kind", where, r);
    check_positive(row, "boss_hp", where, r);
    check_positive(row, "duration", where, r);
    check_positive(row, "speed", where, r);
    check_positive(row, "health", where, r);
    check_positive(row, "damage", where, r);
    const Record* phases = get_array(row, "phase_names");
    bool phases_ok = phases && phases->size() == 8;
    if (phases_ok)
      for (const auto& p : *phases) phases_ok = phases_ok && p.is_string() && !p.get<std::string>().empty();
    if (!phases_ok) r.problems.push_back(where + " needs \"phase_names\" as a list of 8 texts");
    check_color(row, "accent", where, r);
    check_color(row, "tint", where, r);
    check_index(row, "ground", where, r);
    check_text(row, "source", where, r);
  }
  r.ok = r.problems.empty();
  return r;
}

TableLoadReport ExpeditionChapters::load_text(std::string_view text, const std::string& label) {
  TableLoadReport r;
  if (auto parsed = parse_record(text)) {
    r = validate(*parsed, label);
    if (r.ok) table().rows = std::move(*parsed);
  } else {
    r.path = label;
    r.problems.push_back("the chapter table is not valid JSON");
  }
  if (!r.ok) {
    table().rows = Record::array();
    log_error("Chapter table unusable: " + r.summary());
  }
  table().report = r;
  return r;
}

TableLoadReport ExpeditionChapters::load_file(const std::string& path) {
  std::string text;
  if (!read_text_file(path, text)) {
    TableLoadReport r;
    r.path = path;
    r.problems.push_back("the chapter table is missing or cannot be read");
    table().rows = Record::array();
    table().report = r;
    log_error("Chapter table unusable: " + r.summary());
    return r;
  }
  return load_text(text, path);
}

bool ExpeditionChapters::loaded() { return table().report.ok && table().rows.size() == COUNT; }

const TableLoadReport& ExpeditionChapters::last_report() { return table().report; }

void ExpeditionChapters::unload() { table() = ChapterTable{}; }

int ExpeditionChapters::clamp_index(int chapter) { return std::clamp(chapter, 0, COUNT - 1); }

const Record& ExpeditionChapters::definition(int chapter) {
  if (!loaded()) return empty_row();
  return table().rows[static_cast<std::size_t>(clamp_index(chapter))];
}

double ExpeditionChapters::duration(int chapter) {
  // A loaded table has a positive duration in every row (the load checks it);
  // without one, every reader of the run length gets the same fallback.
  const double v = number_or(definition(chapter), "duration", FALLBACK_DURATION);
  return std::isfinite(v) && v > 0.0 ? v : FALLBACK_DURATION;
}

double ExpeditionChapters::boss_health(int chapter) { return number_or(definition(chapter), "boss_hp", 0.0); }

const Record& ExpeditionChapters::rows() { return table().rows; }

}  // namespace vg
