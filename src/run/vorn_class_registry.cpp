/*
 * Holds one process-wide table of hero classes and heroes, parsed from JSON, together with the
 * report of its last load. load_file reads the text and passes it to load_text, which stores the
 * parsed object and then checks its rows. The lookups scan the stored rows in order and return
 * copies, so their results outlive a reload. Where nothing matches they give an empty record, list
 * or string instead of an error.
 */
#include "run/vorn_class_registry.h"

#include <cctype>

#include "platform/core/log.h"

namespace vg {
namespace {

struct ClassTable {
  Record data = Record::object();
  TableLoadReport report;
};

// Built on first use, so a lookup before any load finds an empty object and gives an empty result.
ClassTable& table() {
  static ClassTable t;
  return t;
}

// A shared empty array replaces a list that is not found, so callers can loop without a null
// check. Otherwise the reference points into the table and must not be kept across a load or
// unload.
const Record& rows_of(const char* key) {
  static const Record empty = Record::array();
  const Record* rows = get_array(table().data, key);
  return rows ? *rows : empty;
}

// Also drops the data of an earlier successful load. The problem must be in the report before the
// call, since summary() is empty without one.
void report_failure(TableLoadReport& r) {
  table().data = Record::object();
  log_error("Missing canonical hero class data (" + r.summary() + ")");
}

}  // namespace

TableLoadReport VornClassRegistry::load_text(std::string_view text, const std::string& label) {
  TableLoadReport r;
  r.path = label;
  auto parsed = parse_object(text);
  if (!parsed) {
    r.problems.push_back("the hero class table is not a JSON object");
    report_failure(r);
    table().report = r;
    return r;
  }
  // Stored before the checks, because rows_of and class_definition read the shared table and would
  // otherwise test the previous data.
  table().data = std::move(*parsed);
  const Record& classes = rows_of("classes");
  const Record& heroes = rows_of("heroes");
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (!classes[i].is_object() || !get_string(classes[i], "id"))
      r.problems.push_back("class row " + std::to_string(i) + " has no text \"id\"");
  }
  for (std::size_t i = 0; i < heroes.size(); ++i) {
    const Record& hero = heroes[i];
    const std::string where = "hero row " + std::to_string(i);
    if (!hero.is_object()) {
      r.problems.push_back(where + " is not an object");
      continue;
    }
    // Position and kind must agree: rows of kinds 1 and 0, in that order, give two problems,
    // though hero_by_kind still finds both because it compares the value and not the index.
    if (get_int(hero, "kind") != static_cast<std::int64_t>(i))
      r.problems.push_back(where + " must have \"kind\" " + std::to_string(i));
    auto class_id = get_string(hero, "class_id");
    if (!class_id || class_definition(*class_id).empty())
      r.problems.push_back(where + " names no known class");
  }
  if (heroes.size() < 2) r.problems.push_back("the table needs the two heroes of kinds 0 and 1");
  r.ok = r.problems.empty();
  // A readable object stays in use even when some rows are odd; lookups skip what they cannot match.
  if (!r.ok) log_warning("Hero class table has defects: " + r.summary());
  table().report = r;
  return r;
}

TableLoadReport VornClassRegistry::load_file(const std::string& path) {
  std::string text;
  if (!read_text_file(path, text)) {
    TableLoadReport r;
    r.path = path;
    r.problems.push_back("the hero class table is missing or cannot be read");
    report_failure(r);
    table().report = r;
    return r;
  }
  return load_text(text, path);
}

// False for a table with defects too, even though its data stays available to the lookups.
bool VornClassRegistry::loaded() { return table().report.ok; }
const TableLoadReport& VornClassRegistry::last_report() { return table().report; }
void VornClassRegistry::unload() { table() = ClassTable{}; }

std::vector<Record> VornClassRegistry::class_definitions() {
  const Record& rows = rows_of("classes");
  return std::vector<Record>(rows.begin(), rows.end());
}

// With duplicate ids the first row wins.
Record VornClassRegistry::class_definition(std::string_view class_id) {
  for (const auto& row : rows_of("classes"))
    if (get_string(row, "id") == class_id) return row;
  return Record::object();
}

// A word starts at the beginning, after an underscore and where a capital follows a lower-case
// letter: "sporeCaster_mk2" becomes "Spore Caster Mk2". A run of capitals stays together, and
// leading or doubled underscores add no extra spaces.
std::string VornClassRegistry::words_from_id(std::string_view id) {
  std::string out;
  bool start_word = true;
  char previous = 0;
  for (char c : id) {
    if (c == '_') {
      start_word = true;
      previous = c;
      continue;
    }
    // The cast matters: the cctype functions are undefined for negative char values, which
    // non-ASCII bytes can have.
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    if (upper && std::islower(static_cast<unsigned char>(previous))) start_word = true;
    if (start_word) {
      if (!out.empty()) out += ' ';
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      start_word = false;
    } else {
      out += c;
    }
    previous = c;
  }
  return out;
}

// An unknown class still gets a readable label, built from its id.
std::string VornClassRegistry::class_label(std::string_view class_id) {
  Record row = class_definition(class_id);
  if (auto name = get_string(row, "name")) return *name;
  return words_from_id(class_id);
}

std::vector<Record> VornClassRegistry::hero_definitions() {
  const Record& rows = rows_of("heroes");
  return std::vector<Record>(rows.begin(), rows.end());
}

Record VornClassRegistry::hero_by_kind(int kind) {
  for (const auto& row : rows_of("heroes"))
    if (get_int(row, "kind") == static_cast<std::int64_t>(kind)) return row;
  return Record::object();
}

Record VornClassRegistry::hero_by_id(std::string_view hero_id) {
  for (const auto& row : rows_of("heroes"))
    if (get_string(row, "id") == hero_id) return row;
  return Record::object();
}

// An unknown kind yields an empty record, and so an empty string.
std::string VornClassRegistry::class_id_for_hero(int kind) {
  return string_or(hero_by_kind(kind), "class_id", "");
}

std::vector<Record> VornClassRegistry::heroes_for_class(std::string_view class_id) {
  std::vector<Record> out;
  for (const auto& row : rows_of("heroes"))
    if (get_string(row, "class_id") == class_id) out.push_back(row);
  return out;
}

// The hero must name a known class before the base's list is looked at. A base without class_ids,
// or with an empty list, then fits any such hero; otherwise one text entry must equal the class id
// exactly, and entries that are not text are passed over.
bool VornClassRegistry::is_base_compatible(const Record& base, const Record& hero) {
  if (!base.is_object() || base.empty() || !hero.is_object() || hero.empty()) return false;
  auto class_id = get_string(hero, "class_id");
  if (!class_id || class_definition(*class_id).empty()) return false;
  const Record* ids = get_array(base, "class_ids");
  if (!ids || ids->empty()) return true;
  for (const auto& id : *ids)
    if (id.is_string() && id.get<std::string>() == *class_id) return true;
  return false;
}

}  // namespace vg
