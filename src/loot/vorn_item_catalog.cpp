/*
 * Turns two JSON files, or two records handed in, into one process-wide table of gear bases, loot
 * sources, affixes, heroes and classes, plus a list of what is wrong with it. load() and install()
 * both go through build_tables() and check_tables() and replace the table and the problem list
 * together. tables() is the way in for readers and runs load() itself when no table is in place.
 * The building step skips or defaults bad rows, while the check step reports faults, so a table
 * can exist and still not be usable.
 */
#include "loot/vorn_item_catalog.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "loot/vorn_item_factory.h"
#include "platform/core/log.h"
#include "platform/storage/storage_paths.h"

namespace vg {

namespace loot_detail {

// The index compares without building a std::string from the view. The returned pointer leads into
// the bases vector and is good only as long as this table is in place.
const BaseDef* Tables::base(std::string_view base_id) const {
  auto it = base_index.find(base_id);
  return it == base_index.end() ? nullptr : &bases[it->second];
}

// A linear scan in table order; nullptr means the family is not listed.
const SourceDef* Tables::source(std::string_view family) const {
  for (const auto& s : sources)
    if (s.family == family) return &s;
  return nullptr;
}

const HeroDef* Tables::hero_by_id(std::string_view id) const {
  for (const auto& h : heroes)
    if (h.id == id) return &h;
  return nullptr;
}

const ClassDef* Tables::class_by_id(std::string_view id) const {
  for (const auto& c : classes)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace loot_detail

namespace {

using loot_detail::Tables;

// Holds null until the first load() or install(), which is what is_loaded() and the lazy read in
// tables() test. Being a function-local static, it is created on first use, whatever the order of
// static initialisation.
std::unique_ptr<Tables>& table_slot() {
  static std::unique_ptr<Tables> table;
  return table;
}

std::vector<std::string>& table_problems() {
  static std::vector<std::string> problems;
  return problems;
}

// Affix numbers beyond these cannot come from a hand-written catalogue; they
// would roll values no stat can hold.
constexpr double MAX_AFFIX_MAGNITUDE = 1e6;
constexpr double MAX_TIER_SCALE = 100.0;

// What makes a built table unfit for making items.
void check_tables(const Tables& t, const Record& gear, std::vector<std::string>& problems) {
  if (t.bases.empty()) problems.push_back("the gear catalogue lists no gear bases (\"items\")");
  if (t.sources.empty()) problems.push_back("the gear catalogue lists no loot sources (\"sources\")");
  if (!get_array(gear, "affixes")) problems.push_back("the gear catalogue has no affix list (\"affixes\")");
  if (t.heroes.empty()) problems.push_back("the hero-class table lists no heroes");
  if (const Record* affixes = get_array(gear, "affixes")) {
    for (const auto& row : *affixes) {
      const std::string id = string_or(row, "id", "?");
      // These are checked on the raw rows because the built table has already turned a missing
      // number into 0, which would hide the gap.
      for (const char* key : {"min", "max", "step", "tier_scale"}) {
        const auto v = get_number(row, key);
        const double cap = std::string_view(key) == "tier_scale" ? MAX_TIER_SCALE : MAX_AFFIX_MAGNITUDE;
        // min and max may be negative, step and tier_scale may not: a min of -5 passes, a step of
        // -0.5 is reported.
        const bool sign_ok = std::string_view(key) == "min" || std::string_view(key) == "max" || (v && *v >= 0.0);
        if (!v || !sign_ok || std::abs(*v) > cap)
          problems.push_back("affix \"" + id + "\" needs \"" + key + "\" as a number within +-" +
                             std::to_string(static_cast<long long>(cap)));
      }
    }
  }
}

std::vector<std::string> string_list(const Record& row, std::string_view key) {
  std::vector<std::string> out;
  if (const Record* list = get_array(row, key)) {
    for (const auto& v : *list)
      if (v.is_string()) out.push_back(v.get<std::string>());
  }
  return out;
}

Record object_or_empty(const Record& row, std::string_view key) {
  const Record* o = get_object(row, key);
  return o ? *o : Record::object();
}

double finite_or_zero(const Record& row, std::string_view key) { return number_or(row, key, 0.0); }

// Takes both records by value and moves them into the table first; the parsed lists are then read
// from those stored copies. Bases must be built before sources, since the source pools are
// resolved through base_index. Nothing is reported from here: unusable rows are left out and
// absent fields get defaults.
std::unique_ptr<Tables> build_tables(Record gear, Record hero_classes) {
  auto t = std::make_unique<Tables>();
  t->gear = gear.is_object() ? std::move(gear) : Record::object();
  t->hero_classes = hero_classes.is_object() ? std::move(hero_classes) : Record::object();

  if (const Record* items = get_array(t->gear, "items")) {
    for (const auto& row : *items) {
      auto id = get_string(row, "base_id");
      if (!id) continue;
      loot_detail::BaseDef b;
      b.base_id = *id;
      b.name = string_or(row, "name", "");
      b.slot = string_or(row, "slot", "");
      b.rarity = string_or(row, "rarity", "");
      b.rarity_index = VornItemFactory::rarity_index(b.rarity);
      b.required_hero = string_or(row, "required_hero", "");
      b.compatibility = string_or(row, "compatibility", "");
      b.tags = Record::array();
      for (const auto& tag : string_list(row, "tags")) b.tags.push_back(tag);
      b.class_ids = string_list(row, "class_ids");
      b.affix_pool = string_list(row, "affix_pool");
      b.row = row;
      // The index is taken before push_back, so it equals the row's coming position. emplace keeps
      // an existing entry: with a duplicate base_id both rows stay in bases, but lookups find the
      // first.
      t->base_index.emplace(b.base_id, t->bases.size());
      t->bases.push_back(std::move(b));
    }
  }

  if (const Record* sources = get_object(t->gear, "sources")) {
    for (auto it = sources->begin(); it != sources->end(); ++it) {
      const Record& row = it.value();
      if (!row.is_object()) continue;
      loot_detail::SourceDef s;
      s.family = it.key();
      s.display_name = string_or(row, "display_name", "");
      s.default_rank = string_or(row, "default_rank", "");
      s.base_ids = string_list(row, "base_ids");
      if (const Record* ranks = get_object(row, "rank_base_ids")) {
        for (auto r = ranks->begin(); r != ranks->end(); ++r) {
          if (!r.value().is_array()) continue;
          std::vector<std::string> ids;
          for (const auto& v : r.value())
            if (v.is_string()) ids.push_back(v.get<std::string>());
          s.rank_base_ids.emplace_back(r.key(), std::move(ids));
        }
      }
      s.minimum_rarity = object_or_empty(row, "minimum_rarity");
      s.guaranteed_items = object_or_empty(row, "guaranteed_items");
      s.item_chance = object_or_empty(row, "item_chance");
      s.bonus_item_chance = object_or_empty(row, "bonus_item_chance");
      // Maps ids to positions in bases, keeping their order and any repeats, and drops ids the
      // catalogue does not have. Positions are stored rather than pointers, so they do not depend
      // on where the vector keeps its rows.
      auto resolve = [&](const std::vector<std::string>& ids) {
        std::vector<std::size_t> out;
        for (const auto& id : ids)
          if (auto it = t->base_index.find(id); it != t->base_index.end()) out.push_back(it->second);
        return out;
      };
      s.general_pool = resolve(s.base_ids);
      // Starts from the general list and adds only ids not yet present: base_ids [a, b] with a
      // rank listing [b, c] gives [a, b, c].
      std::vector<std::string> all = s.base_ids;
      for (const auto& [rank, ids] : s.rank_base_ids) {
        s.rank_pools.emplace_back(rank, resolve(ids));
        for (const auto& id : ids)
          if (std::find(all.begin(), all.end(), id) == all.end()) all.push_back(id);
      }
      s.all_ranks_pool = resolve(all);
      t->sources.push_back(std::move(s));
    }
  }

  if (const Record* affixes = get_array(t->gear, "affixes")) {
    for (const auto& row : *affixes) {
      auto id = get_string(row, "id");
      if (!id) continue;
      loot_detail::AffixDef a;
      a.id = *id;
      a.name = string_or(row, "name", "");
      a.unit = string_or(row, "unit", "");
      a.min = finite_or_zero(row, "min");
      a.max = finite_or_zero(row, "max");
      a.step = finite_or_zero(row, "step");
      a.tier_scale = finite_or_zero(row, "tier_scale");
      a.slots = string_list(row, "slots");
      t->affixes.push_back(std::move(a));
    }
  }

  if (const Record* heroes = get_array(t->hero_classes, "heroes")) {
    for (const auto& row : *heroes) {
      if (!row.is_object()) continue;
      loot_detail::HeroDef h;
      h.id = string_or(row, "id", "");
      h.kind = 0;
      if (const Record* k = find_field(row, "kind")) {
        // A kind that checked_int does not accept for the 32-bit range becomes 0, the same as a
        // missing or non-numeric one.
        if (auto n = as_number(*k)) h.kind = checked_int(*n, INT32_MIN, INT32_MAX).value_or(0);
      }
      h.class_id = string_or(row, "class_id", "");
      h.name = string_or(row, "name", "");
      t->heroes.push_back(std::move(h));
    }
  }
  if (const Record* classes = get_array(t->hero_classes, "classes")) {
    for (const auto& row : *classes) {
      if (!row.is_object()) continue;
      loot_detail::ClassDef c;
      c.id = string_or(row, "id", "");
      c.name = string_or(row, "name", "");
      t->classes.push_back(std::move(c));
    }
  }
  return t;
}

// Reads a JSON object file; nullopt (with the reason) when missing or malformed.
std::optional<Record> read_object_file(const std::filesystem::path& path, std::string& why) {
  // Binary mode hands the parser the bytes as stored, without newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "file not found";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = parse_record(text.str());
  if (!parsed) {
    why = "not valid JSON";
    return std::nullopt;
  }
  if (!parsed->is_object()) {
    why = "not a JSON object";
    return std::nullopt;
  }
  return parsed;
}

}  // namespace

// Both files are tried even when the first fails, so one call reports both. A table is put in
// place in either case, with the failed half empty; after a failed load is_loaded() is therefore
// true and tables() does not read the files again.
bool VornItemCatalog::load(const std::filesystem::path& resource_dir) {
  bool ok = true;
  std::string why;
  const auto gear_path = resource_dir / CATALOG_FILE;
  auto gear = read_object_file(gear_path, why);
  // Saved now because the second read writes its own reason into the same string.
  const std::string gear_why = why;
  if (!gear) {
    log_warning("Missing canonical gear catalog: " + gear_path.string() + " is " + why + "; no gear will drop.");
    ok = false;
  }
  const auto hero_path = resource_dir / HERO_CLASSES_FILE;
  auto heroes = read_object_file(hero_path, why);
  if (!heroes) {
    log_warning("Gear catalog has no hero classes: " + hero_path.string() + " is " + why +
                "; no gear fits any hero.");
    ok = false;
  }
  std::vector<std::string> problems;
  if (!gear) problems.push_back(gear_path.string() + " is " + gear_why);
  if (!heroes) problems.push_back(hero_path.string() + " is " + why);
  table_slot() = build_tables(gear ? std::move(*gear) : Record::object(),
                              heroes ? std::move(*heroes) : Record::object());
  // Moving the records out above leaves both optionals engaged, so this still tells whether the
  // files were read. With a file missing the content checks are skipped, as the empty half would
  // only add follow-on problems to the one already logged.
  if (gear && heroes) {
    check_tables(*table_slot(), table_slot()->gear, problems);
    for (const auto& p : problems) log_warning("Gear catalog problem: " + p + ".");
  }
  table_problems() = std::move(problems);
  return ok && table_problems().empty();
}

// Replaces the table and destroys the old one, so references and pointers obtained through
// tables() must not be kept across this call or load(). Problems are collected for problems() but,
// unlike in load(), not logged.
void VornItemCatalog::install(Record gear_catalog, Record hero_classes) {
  table_slot() = build_tables(std::move(gear_catalog), std::move(hero_classes));
  // check_tables() only appends, so the previous table's problems have to go first.
  table_problems().clear();
  check_tables(*table_slot(), table_slot()->gear, table_problems());
}

// Only looks at the slot and never triggers the lazy read, unlike usable().
bool VornItemCatalog::is_loaded() { return table_slot() != nullptr; }

const std::vector<std::string>& VornItemCatalog::problems() { return table_problems(); }

bool VornItemCatalog::usable() {
  tables();  // the first use reads the files
  return table_problems().empty();
}

const loot_detail::Tables& VornItemCatalog::tables() {
  // The profile's writer thread may reach the catalogue first: the lazy read
  // happens once, under a lock; afterwards the tables are only read.
  static std::mutex first_use;
  static std::atomic<bool> ready{false};
  // The acquire pairs with the release store below: a thread that sees true also sees the finished
  // table, and skips the lock.
  if (!ready.load(std::memory_order_acquire)) {
    std::lock_guard lock(first_use);
    // Tested again under the lock, since another thread may have loaded while this one waited. It
    // also keeps a table that load() or install() put in place earlier.
    if (!table_slot()) load(StoragePaths::resource_dir());
    ready.store(true, std::memory_order_release);
  }
  return *table_slot();
}

// Returns a copy of the row as written, or an empty object for an unknown id.
Record VornItemCatalog::base_by_id(std::string_view base_id) {
  const auto* b = tables().base(base_id);
  return b ? b->row : Record::object();
}

// Like the readers below, this copies from the stored raw record, so rows that the parsed lists
// skipped are still included; a missing or wrongly typed section reads as empty.
Record VornItemCatalog::sources() {
  const Record* s = get_object(tables().gear, "sources");
  return s ? *s : Record::object();
}

Record VornItemCatalog::affixes() {
  const Record* a = get_array(tables().gear, "affixes");
  return a ? *a : Record::array();
}

Record VornItemCatalog::bases() {
  const Record* items = get_array(tables().gear, "items");
  return items ? *items : Record::array();
}

Record VornItemCatalog::heroes() {
  const Record* h = get_array(tables().hero_classes, "heroes");
  return h ? *h : Record::array();
}

}  // namespace vg
