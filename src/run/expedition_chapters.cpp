/*
 * Keeps one process-wide chapter table and lets the rest of the game read it by chapter number. A
 * load parses the text, has every row checked by validate, and installs the rows only if no
 * problem was found; otherwise it empties the table and logs the summary. The load report is
 * stored beside the rows, and readers go through loaded() before they touch a row. Load first,
 * then read: until a load succeeds, definition() yields an empty object.
 */
#include "run/expedition_chapters.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/log.h"

namespace vg {
namespace {

constexpr std::int64_t MAX_LABEL_NUMBER = 9999;
constexpr double MAX_BOSS_HP = 1e7;
constexpr double MIN_DURATION = 1.0;
constexpr double MAX_DURATION = 7200.0;
constexpr double MAX_MULTIPLIER = 100.0;

// Rows and report change together: a failed load stores an empty array with the failing report, so
// last_report() describes the same load that rows() came from.
struct ChapterTable {
  Record rows = Record::array();
  TableLoadReport report;
};

// A function-local static is built on first use, so a caller running during static initialisation
// still finds a constructed table.
ChapterTable& table() {
  static ChapterTable t;
  return t;
}

// Static because definition() returns a reference, which must outlive the call even when there is
// no table to point into.
const Record& empty_row() {
  static const Record row = Record::object();
  return row;
}

void check_text(const Record& row, const char* key, const std::string& where, TableLoadReport& r) {
  auto value = get_string(row, key);
  if (!value || value->empty()) r.problems.push_back(where + " needs a non-empty text \"" + key + "\"");
}

// A positive number no larger than `most`: every number of the table is
// bounded here, so no reader later turns a huge one into an integer.
void check_positive(const Record& row, const char* key, double most, const std::string& where, TableLoadReport& r) {
  auto value = get_number(row, key);
  if (!value || *value <= 0.0 || *value > most) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", most);
    r.problems.push_back(where + " needs \"" + key + "\" as a positive number up to " + limit);
  }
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
  // A wrong count is noted without returning, so the rows that do exist are still checked and one
  // load reports as many problems as it can find.
  if (rows.size() != static_cast<std::size_t>(COUNT))
    r.problems.push_back("the chapter table holds " + std::to_string(rows.size()) + " chapters instead of " +
                         std::to_string(COUNT));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Record& row = rows[i];
    const std::string where = "chapter row " + std::to_string(i);
    if (!row.is_object()) {
      r.problems.push_back(where + " is not an object");
      // The field checks below look up keys, so a row that is not an object is skipped after its
      // single problem.
      continue;
    }
    const Record* label_value = find_field(row, "chapter");
    // Both forms are accepted: "3" and 3 pass, while 10000, -1 and a missing field are reported.
    if (!label_value || !(label_value->is_string() || as_int(*label_value, 0, MAX_LABEL_NUMBER)))
      r.problems.push_back(where + " needs \"chapter\" as a text or a whole number 0 to " +
                           std::to_string(MAX_LABEL_NUMBER));
    check_text(row, "name", where, r);
    check_text(row, "story", where, r);
    check_text(row, "boss", where, r);
    check_index(row, "boss_kind", where, r);
    check_positive(row, "boss_hp", MAX_BOSS_HP, where, r);
    if (auto d = get_number(row, "duration"); !d || *d < MIN_DURATION || *d > MAX_DURATION)
      r.problems.push_back(where + " needs \"duration\" as a number of seconds from 1 to 7200");
    check_positive(row, "speed", MAX_MULTIPLIER, where, r);
    check_positive(row, "health", MAX_MULTIPLIER, where, r);
    check_positive(row, "damage", MAX_MULTIPLIER, where, r);
    const Record* phases = get_array(row, "phase_names");
    bool phases_ok = phases && phases->size() == 8;
    // The elements are visited only when the list exists and holds 8 entries; is_string() is
    // tested before get<std::string>(), which would throw on another JSON type.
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
    // Validation reads the parsed record first and the move comes after it, so the installed rows
    // are exactly the ones that were checked.
    r = validate(*parsed, label);
    if (r.ok) table().rows = std::move(*parsed);
  } else {
    // validate() fills in the path on the other branch; here it did not run, so the label is set
    // by hand. This branch leaves ok at its default, and the test below relies on that default
    // being false.
    r.path = label;
    r.problems.push_back("the chapter table is not valid JSON");
  }
  if (!r.ok) {
    // A table from an earlier load is dropped too, so a failed reload does not leave old chapters
    // in use under a new failing report.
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

// Assigning a fresh table destroys the old rows, so a reference obtained from definition() must
// not be kept across an unload or a reload.
void ExpeditionChapters::unload() { table() = ChapterTable{}; }

int ExpeditionChapters::clamp_index(int chapter) { return std::clamp(chapter, 0, COUNT - 1); }

const Record& ExpeditionChapters::definition(int chapter) {
  // This check comes before the indexing because clamping alone is not enough: index 0 is already
  // out of range in an empty array. With a table, -2 reads row 0 and 9 reads row 4.
  if (!loaded()) return empty_row();
  return table().rows[static_cast<std::size_t>(clamp_index(chapter))];
}

double ExpeditionChapters::duration(int chapter) { return number_or(definition(chapter), "duration", 0.0); }

double ExpeditionChapters::boss_health(int chapter) { return number_or(definition(chapter), "boss_hp", 0.0); }

const Record& ExpeditionChapters::rows() { return table().rows; }

}  // namespace vg
