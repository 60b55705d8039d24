/*
 * Turns a run seed and a killed enemy's family, tier and rank into gear, experience, gold and
 * heart drops, and checks finished items against the catalogue. Rolling looks up the source,
 * resolves the rank, picks a base from the rank's pool, then draws affixes and item level;
 * personal item drops go through the same item generator. The rolling methods share the main
 * generator and the serial, so the order of calls decides the outcome. Validation and the lookups
 * are static and read the catalogue tables alone, repeating the rules the generator follows, so
 * the two sides have to change together.
 */
#include "loot/vorn_item_factory.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_set>

#include "loot/vorn_item_catalog.h"
#include "loot/xp_drop_policy.h"
#include "platform/core/hash.h"

namespace vg {

using loot_detail::AffixDef;
using loot_detail::BaseDef;
using loot_detail::HeroDef;
using loot_detail::SourceDef;
using loot_detail::Tables;

namespace {

// Tiers far beyond the five chapters are clamped so that the item level and
// the affix scaling never overflow.
constexpr std::int64_t MAX_TIER = 1'000'000;
// Guaranteed item counts read from the catalogue are clamped to this.
constexpr std::int64_t MAX_GUARANTEED_ITEMS = 64;
// Affix step counts are clamped so that a tiny step never overflows the draw.
constexpr double MAX_AFFIX_STEPS = 1e9;

const Tables& tables() { return VornItemCatalog::tables(); }

// A tier of 0 or below becomes 1. At the upper limit the item level tops out at 999,999 * 10 + 10
// = 10,000,000, far inside 64 bits.
std::int64_t clamp_tier(std::int64_t tier) { return std::clamp<std::int64_t>(tier, 1, MAX_TIER); }

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_valid_rank(std::string_view rank) {
  return std::find(VornItemFactory::VALID_RANKS.begin(), VornItemFactory::VALID_RANKS.end(), rank) !=
         VornItemFactory::VALID_RANKS.end();
}

// Matching ignores case, so "Boss" resolves to "boss". The default argument "auto" is not a valid
// rank, and like any other unknown text it selects the source's own default rank.
std::string resolve_rank(const SourceDef& source, std::string_view enemy_rank) {
  std::string rank = ascii_lower(enemy_rank);
  if (is_valid_rank(rank)) return rank;
  return source.default_rank;
}

// Null for a rank without a row; roll_shared_drops then returns no drops and makes no draw.
const VornItemFactory::DropProfile* drop_profile(std::string_view rank) {
  for (const auto& p : VornItemFactory::DROP_PROFILES)
    if (p.rank == rank) return &p;
  return nullptr;
}

// The pool holds indexes into t.bases. Its order is kept because the base draw picks by position:
// reordering a pool changes what a given seed produces. The pointers refer to the tables, not to
// copies.
std::vector<const BaseDef*> to_bases(const Tables& t, const std::vector<std::size_t>& pool) {
  std::vector<const BaseDef*> out;
  out.reserve(pool.size());
  for (std::size_t i : pool) out.push_back(&t.bases[i]);
  return out;
}

// The rank's own pool when the table has one, else the general pool.
std::vector<const BaseDef*> pool_for_rank(const Tables& t, const SourceDef& source, std::string_view rank) {
  // The first pool listed for the rank is final even when it is empty; the general pool serves
  // only ranks that have no entry at all.
  for (const auto& [r, pool] : source.rank_pools)
    if (r == rank) return to_bases(t, pool);
  return to_bases(t, source.general_pool);
}

// Falls back to the first hero of the table when the base names no known hero. Null is possible
// only with an empty hero table, and the item then gets an empty hero id and kind 0.
const HeroDef* home_hero(const Tables& t, const BaseDef& base) {
  if (const HeroDef* h = t.hero_by_id(base.required_hero)) return h;
  return t.heroes.empty() ? nullptr : &t.heroes.front();
}

// An empty class list means open to all classes, but the hero's own class still has to exist in
// the table, so a hero with an unknown class fits nothing.
bool base_fits_hero(const Tables& t, const BaseDef& base, const HeroDef& hero) {
  if (!t.class_by_id(hero.class_id)) return false;
  return base.class_ids.empty() || contains(base.class_ids, hero.class_id);
}

// Rolled values and their bounds pass through this same rounding, here and in
// affixes_within_catalogue, so both sides compare numbers on one grid: 1.236 becomes 1.24.
double snap_hundredth(double v) { return std::round(v * 100.0) / 100.0; }

// The tier scales both ends of the range but not the step, so higher tiers have more possible
// values. With min 2, max 5, step 0.5, scale 0.1 and tier 3: m is 1.2, the range 2.4 to 6.0, and
// floor(3.6 / 0.5) gives 7 steps. The highest draw, k = 7, yields 2.4 + 3.5 = 5.9.
Record roll_affix(Pcg32& rng, const AffixDef& a, std::int64_t tier) {
  const double m = 1.0 + static_cast<double>(std::max<std::int64_t>(0, tier - 1)) * a.tier_scale;
  const double low = a.min * m;
  const double high = a.max * m;
  std::int64_t steps = 0;
  // A step of 0 (or below) would divide by zero: such an affix always rolls its low value.
  if (a.step > 0.0) {
    // The small addition keeps floating-point error from losing the last step: 0.3 / 0.1 comes out
    // just under 3 and would floor to 2.
    const double s = std::floor((high - low) / a.step + 0.0001);
    if (std::isfinite(s) && s > 0.0) steps = static_cast<std::int64_t>(std::min(s, MAX_AFFIX_STEPS));
  }
  // Called even when steps is 0, so each affix makes the same sequence of generator calls whatever
  // its definition holds.
  const std::int64_t k = rng.range_int(0, steps);
  const double value = low + static_cast<double>(k) * a.step;
  const double lo = snap_hundredth(low);
  const double hi = snap_hundredth(high);
  double v = snap_hundredth(value);
  // Keeps the value within the bounds as they are stored, after rounding, since validate_item
  // compares it with those and not with the unrounded range.
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  // NaN passes both comparisons above unchanged, and an infinite bound can be copied into v;
  // either ends as 0.0 here.
  if (!std::isfinite(v)) v = 0.0;
  Record affix = Record::object();
  affix["id"] = a.id;
  affix["name"] = a.name;
  affix["value"] = v;
  affix["unit"] = a.unit;
  // The stored bounds are the whole range at this tier, not the result of the draw. They travel
  // with the item, so validate_item can check the value without looking up the affix.
  affix["rolled_min"] = std::isfinite(lo) ? lo : 0.0;
  affix["rolled_max"] = std::isfinite(hi) ? hi : 0.0;
  return affix;
}

// Draws distinct affixes by removing each pick from the candidates. The result may be shorter than
// count: a rare base asks for 3, but with 2 eligible affixes it gets 2.
Record roll_affixes(Pcg32& rng, const Tables& t, const BaseDef& base, int count, std::int64_t tier) {
  std::vector<const AffixDef*> candidates;
  for (const auto& a : t.affixes) {
    // A base with its own affix pool is matched by affix id alone, and the affix's slot list is
    // then ignored. The slot list decides only for bases whose pool is empty.
    const bool eligible = base.affix_pool.empty() ? contains(a.slots, base.slot) : contains(base.affix_pool, a.id);
    if (eligible) candidates.push_back(&a);
  }
  Record out = Record::array();
  // Fixed before the loop because the candidates shrink with each pick. It also guarantees that at
  // least one candidate is left at every draw.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, count)), candidates.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto pick = static_cast<std::size_t>(rng.range_int(0, static_cast<std::int64_t>(candidates.size()) - 1));
    const AffixDef* a = candidates[pick];
    // The erase keeps the remaining order. Swapping in the last element would be quicker but would
    // make later picks of the same seed land on other affixes.
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
    out.push_back(roll_affix(rng, *a, tier));
  }
  return out;
}

// Whole number of a JSON value, truncated; nullopt for non-numbers.
std::optional<std::int64_t> whole(const Record* v) {
  if (!v) return std::nullopt;
  auto n = as_number(*v);
  if (!n) return std::nullopt;
  // Bounds at half the 64-bit range leave room for later arithmetic such as *tier - 1 in
  // validate_item, which would overflow at INT64_MIN.
  return checked_int(std::trunc(*n), INT64_MIN / 2, INT64_MAX / 2);
}

// NaN and negative multipliers count as 0. Large values pass through; the callers cap the
// resulting chance at 1.
double sane_multiplier(double v) { return std::isnan(v) ? 0.0 : std::max(0.0, v); }

Record make_drop(std::string_view kind, Record payload) {
  Record drop = Record::object();
  drop["kind"] = std::string(kind);
  drop["payload"] = std::move(payload);
  return drop;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: std::tolower has undefined behaviour for negative values,
  // which a plain char can hold for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string capitalised_words(std::string_view id) {
  std::vector<std::string> words;
  std::string current;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (c == '_') {
      // Skipping empty words means leading, trailing or doubled underscores add no blanks, and it
      // guarantees that w[0] exists further down.
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
      continue;
    }
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    // Only a change from lower to upper case splits, so "sporeCaller" gives "Spore Caller" while a
    // run of capitals such as "XPGain" stays one word.
    if (upper && i > 0 && std::islower(static_cast<unsigned char>(id[i - 1])) && !current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
    current.push_back(c);
  }
  if (!current.empty()) words.push_back(std::move(current));
  std::string out;
  for (auto& w : words) {
    w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    if (!out.empty()) out.push_back(' ');
    out += w;
  }
  return out;
}

VornItemFactory::VornItemFactory(std::int64_t run_seed) { reset(run_seed); }

// Seed 0 is replaced by 1, so both give the same run. Both generators restart from their
// beginning. The starting serial affects only numbering: reset(7, 3) makes the next item number 4,
// rolled with the first draws of seed 7.
void VornItemFactory::reset(std::int64_t run_seed, std::int64_t starting_serial) {
  run_seed_ = run_seed == 0 ? 1 : run_seed;
  serial_ = std::max<std::int64_t>(0, starting_serial);
  rng_.seed(static_cast<std::uint64_t>(run_seed_));
  xp_rng_.seed(static_cast<std::uint64_t>(run_seed_ ^ XP_VARIANT_SEED_MIX));
}

// Highest rarity a tier may drop. The generator compares it by index, so tier 1 admits indexes 0
// to 2, tier 2 up to 3, and tier 3 onward up to 4.
std::string VornItemFactory::rarity_cap_for_tier(std::int64_t dungeon_tier) {
  if (dungeon_tier <= 1) return "rare";
  if (dungeon_tier == 2) return "epic";
  return "legendary";
}

int VornItemFactory::rarity_index(std::string_view rarity_id) {
  // The position in RARITIES is the ranking, lowest first; reordering the table would change every
  // minimum and cap comparison.
  for (std::size_t i = 0; i < RARITIES.size(); ++i)
    if (RARITIES[i].id == rarity_id) return static_cast<int>(i);
  return 0;
}

const VornItemFactory::RarityRow& VornItemFactory::rarity_definition(std::string_view rarity_id) {
  return RARITIES[static_cast<std::size_t>(rarity_index(rarity_id))];
}

// All ways to fail come before the first draw and before the serial moves, so a refused call
// leaves the factory as it was. After that the order is fixed: base, affixes, item level.
// Inserting or moving a draw changes every later result of the same seed.
Record VornItemFactory::generate_item_for_source(std::string_view mob_family, std::int64_t dungeon_tier,
                                                 std::string_view enemy_rank, std::string_view forced_rarity,
                                                 std::string_view forced_hero, std::string_view forced_slot) {
  (void)forced_rarity;
  const Tables& t = tables();
  const std::string family = ascii_lower(mob_family);
  const SourceDef* source = t.source(family);
  if (!source) return Record::object();

  const std::string rank = resolve_rank(*source, enemy_rank);
  const std::int64_t tier = clamp_tier(dungeon_tier);
  // Without a minimum for this rank the floor stays at index 0. If the minimum lies above the
  // tier's cap, such as epic at tier 1, no base qualifies and the result is an empty object.
  int min_index = 0;
  if (auto m = get_string(source->minimum_rarity, rank)) min_index = rarity_index(*m);
  const int max_index = rarity_index(rarity_cap_for_tier(tier));

  const std::string hero_filter = ascii_lower(forced_hero);
  const std::string slot_filter = ascii_lower(forced_slot);
  std::vector<const BaseDef*> window;
  // The forced hero and slot are preferences, not requirements: when no base in the rarity window
  // matches both, the draw uses the whole window. Asking for a charm where none is available
  // therefore still gives an item, in another slot.
  std::vector<const BaseDef*> filtered;
  for (const BaseDef* b : pool_for_rank(t, *source, rank)) {
    if (b->rarity_index < min_index || b->rarity_index > max_index) continue;
    window.push_back(b);
    if ((hero_filter.empty() || b->required_hero == hero_filter) && (slot_filter.empty() || b->slot == slot_filter))
      filtered.push_back(b);
  }
  const std::vector<const BaseDef*>& candidates = filtered.empty() ? window : filtered;
  if (candidates.empty()) return Record::object();

  // Draw 1: the base.
  const BaseDef& base =
      *candidates[static_cast<std::size_t>(rng_.range_int(0, static_cast<std::int64_t>(candidates.size()) - 1))];
  // The index is within the table because the window above admits only bases between min_index and
  // max_index, both of which come from rarity_index.
  const RarityRow& rarity = RARITIES[static_cast<std::size_t>(base.rarity_index)];
  const HeroDef* hero = home_hero(t, base);
  const std::string hero_id = hero ? hero->id : std::string();
  const std::int64_t hero_kind = hero ? hero->kind : 0;

  // Draws 2 and onward: two per affix.
  Record affixes = roll_affixes(rng_, t, base, rarity.affix_count, tier);
  // The last draw: the item level.
  const std::int64_t item_level = (tier - 1) * 10 + rng_.range_int(1, 10);
  // Advanced only once an item is certain, so serials have no gaps and the first item after a
  // plain reset has number 1. The id and the fingerprint below both need the new value.
  serial_ += 1;

  // Built before the affixes are moved into the item, as their serialised text is part of the
  // input. Changing a field, its order or a separator changes the fingerprint and the id of every
  // seeded item.
  const std::string fingerprint_source = std::to_string(run_seed_) + ":" + std::to_string(serial_) + ":" + family +
                                         ":" + base.base_id + ":" + hero_id + ":" + std::string(rarity.id) + ":" +
                                         dump_record(affixes) + ":" + std::to_string(item_level);
  // Dropping the top bit keeps the number non-negative when read as a signed 32-bit integer.
  const std::uint32_t fingerprint = string_hash(fingerprint_source) & 0x7fffffffu;

  char id[64];
  // Seed 255 and serial 12 give "itm-000000ff-000012-" followed by the fingerprint. The serial is
  // padded to 6 digits but may grow; with 19 digits the id is 41 characters and still fits the
  // buffer. The seed part holds only the low 31 bits, while roll_seed keeps the full seed.
  std::snprintf(id, sizeof id, "itm-%08x-%06lld-%08x",
                static_cast<unsigned>(static_cast<std::uint64_t>(run_seed_) & 0x7fffffffu),
                static_cast<long long>(serial_), static_cast<unsigned>(fingerprint));
  char fingerprint_hex[16];
  std::snprintf(fingerprint_hex, sizeof fingerprint_hex, "%08x", static_cast<unsigned>(fingerprint));

  Record kinds = Record::array();
  for (std::int64_t k : compatible_hero_kinds_for_base(base.base_id)) kinds.push_back(k);

  Record item = Record::object();
  item["schema_version"] = SCHEMA_VERSION;
  item["id"] = id;
  item["base_id"] = base.base_id;
  item["icon_id"] = base.base_id;
  item["name"] = base.name;
  item["slot"] = base.slot;
  item["required_hero"] = hero_id;
  // The hero kind is written under two keys, and validate_item requires both to be present and to
  // equal the home hero's kind.
  item["required_hero_kind"] = hero_kind;
  item["hero_kind"] = hero_kind;
  item["origin_hero"] = hero_id;
  item["compatibility_mode"] = base.compatibility;
  item["required_tags"] = base.tags;
  item["compatible_hero_kinds"] = std::move(kinds);
  item["binding"] = "character_bound";
  item["bound_character_id"] = "";
  item["dungeon_tier"] = tier;
  // Zero-based chapter index, one less than the tier; validate_item refuses an item where the two
  // disagree.
  item["dungeon_id"] = tier - 1;
  item["item_level"] = item_level;
  item["rarity"] = std::string(rarity.id);
  item["rarity_name"] = std::string(rarity.name);
  item["rarity_color"] = std::string(rarity.color);
  item["affixes"] = std::move(affixes);
  item["mob_family"] = family;
  item["source_name"] = source->display_name;
  item["source_rank"] = rank;
  // Repeats the three source fields above; validate_item compares the copies, so a change to one
  // has to be made in both places.
  item["source"] = Record{{"mob_family", family}, {"name", source->display_name}, {"rank", rank}};
  // Stored as text because JSON readers that hold numbers as doubles would round a seed beyond
  // 2^53.
  item["roll_seed"] = std::to_string(run_seed_);
  item["roll_serial"] = serial_;
  item["roll_fingerprint"] = fingerprint_hex;
  item["locked"] = false;
  return item;
}

// Unknown families return before any draw. Otherwise the number of draws varies, because the gold
// amount is drawn only when gold drops, so one kill's luck shifts the rolls that follow it.
Record VornItemFactory::roll_shared_drops(std::string_view mob_family, std::int64_t dungeon_tier,
                                          std::string_view enemy_rank, double gold_find_multiplier,
                                          double run_progress, double xp_base_multiplier) {
  Record drops = Record::array();
  const Tables& t = tables();
  const std::string family = ascii_lower(mob_family);
  const SourceDef* source = t.source(family);
  if (!source) return drops;
  const DropProfile* profile = drop_profile(resolve_rank(*source, enemy_rank));
  if (!profile) return drops;
  const std::int64_t tier = clamp_tier(dungeon_tier);

  // Draw A: the crystal. Its size comes from the variant generator alone.
  if (static_cast<double>(rng_.randf()) < profile->xp_chance) {
    // The variant generator advances only when a crystal drops, and its use leaves the main
    // generator's sequence untouched.
    const std::string_view variant = XpDropPolicy::roll(xp_rng_, run_progress);
    // The base multiplier can only raise the value: 0.5 counts as 1, and so does NaN or infinity.
    const double base_mult = std::isfinite(xp_base_multiplier) ? std::max(1.0, xp_base_multiplier) : 1.0;
    drops.push_back(make_drop(
        "xp", XpDropPolicy::payload_for(variant, tier, static_cast<double>(profile->xp_value_multiplier) * base_mult)));
  }
  // Draw B: gold, and draw C its amount.
  const double gold_chance = std::min(1.0, profile->gold_chance * sane_multiplier(gold_find_multiplier));
  if (static_cast<double>(rng_.randf()) < gold_chance) {
    // The amount lies between one and three times tier * value_multiplier: a boss at tier 2 gives
    // 24 to 72, a normal enemy at tier 1 gives 1 to 3.
    const std::int64_t lo = std::max<std::int64_t>(1, tier * profile->value_multiplier);
    const std::int64_t hi = std::max(lo, tier * profile->value_multiplier * 3);
    drops.push_back(make_drop("gold", Record{{"amount", rng_.range_int(lo, hi)}}));
  }
  // Draw D: a heart.
  if (static_cast<double>(rng_.randf()) < profile->heart_chance)
    drops.push_back(make_drop("heart", Record{{"heal_percent", HEART_HEAL_PERCENT}}));
  return drops;
}

// Yields the guaranteed items plus up to two more. The find multiplier scales only those two
// chances, so a multiplier of 0 still leaves the guaranteed items.
Record VornItemFactory::roll_personal_item_drops(std::string_view mob_family, std::int64_t dungeon_tier,
                                                 std::string_view enemy_rank, double item_find_multiplier) {
  Record drops = Record::array();
  const Tables& t = tables();
  const std::string family = ascii_lower(mob_family);
  const SourceDef* source = t.source(family);
  if (!source) return drops;
  const std::string rank = resolve_rank(*source, enemy_rank);
  const std::int64_t tier = clamp_tier(dungeon_tier);
  const double find = sane_multiplier(item_find_multiplier);

  auto add_item = [&] {
    // The tier and rank are already resolved, and resolving them again inside the generator
    // changes nothing. An empty result adds no drop.
    Record item = generate_item_for_source(family, tier, rank);
    if (!item.empty()) drops.push_back(make_drop("item", Record{{"item", std::move(item)}}));
  };
  // Missing or non-numeric counts become 0, fractions are cut (2.7 gives 2), and 100 is limited to
  // 64.
  const std::int64_t guaranteed =
      std::clamp<std::int64_t>(whole(find_field(source->guaranteed_items, rank)).value_or(0), 0, MAX_GUARANTEED_ITEMS);
  for (std::int64_t i = 0; i < guaranteed; ++i) add_item();
  // The bonus roll below does not depend on this one: it takes place whether or not this item
  // dropped. A rank without an entry has chance 0, yet its draw is still made.
  const double chance = std::min(1.0, number_or(source->item_chance, rank, 0.0) * find);
  if (static_cast<double>(rng_.randf()) < chance) add_item();
  const double bonus = std::min(1.0, number_or(source->bonus_item_chance, rank, 0.0) * find);
  if (static_cast<double>(rng_.randf()) < bonus) add_item();
  return drops;
}

Record VornItemFactory::base_definition_by_id(std::string_view base_id) { return VornItemCatalog::base_by_id(base_id); }

std::string VornItemFactory::canonical_rarity_for_base(std::string_view base_id) {
  const BaseDef* b = tables().base(base_id);
  return b ? b->rarity : std::string();
}

Record VornItemFactory::canonicalize_item_rarity(const Record& item) {
  Record copy = item;
  canonicalize_item_rarity_in_place(copy);
  return copy;
}

// Rewrites the id, name and colour of the rarity from the catalogue and leaves the affixes alone.
// False means nothing was written, either because the item already agrees or because its base
// cannot be resolved.
bool VornItemFactory::canonicalize_item_rarity_in_place(Record& item) {
  if (!item.is_object()) return false;
  const Record* base_id = find_field(item, "base_id");
  if (!base_id || !base_id->is_string()) return false;
  const BaseDef* base = tables().base(base_id->get_ref<const std::string&>());
  if (!base || base->rarity.empty()) return false;
  // Refers to the catalogue's string, not the item's, so it stays valid while the loop below
  // writes to the item.
  const std::string& canonical = base->rarity;
  const RarityRow& row = rarity_definition(canonical);
  bool changed = false;
  for (auto [key, value] : {std::pair<const char*, std::string_view>{"rarity", canonical},
                            {"rarity_name", row.name},
                            {"rarity_color", row.color}}) {
    const Record* now = find_field(item, key);
    if (now && now->is_string() && now->get_ref<const std::string&>() == value) continue;
    item[key] = std::string(value);
    changed = true;
  }
  return changed;
}

// Kinds come in the order of the hero table; an unknown base gives an empty list, which makes it
// compatible with no hero.
std::vector<std::int64_t> VornItemFactory::compatible_hero_kinds_for_base(std::string_view base_id) {
  std::vector<std::int64_t> kinds;
  const Tables& t = tables();
  const BaseDef* base = t.base(base_id);
  if (!base) return kinds;
  for (const auto& hero : t.heroes)
    if (base_fits_hero(t, *base, hero)) kinds.push_back(hero.kind);
  return kinds;
}

bool VornItemFactory::is_item_compatible_with_hero(const Record& item, std::int64_t hero_kind) {
  auto base_id = get_string(item, "base_id");
  if (!base_id) return false;
  // Worked out from the current catalogue rather than read from the item's stored
  // compatible_hero_kinds.
  const auto kinds = compatible_hero_kinds_for_base(*base_id);
  return std::find(kinds.begin(), kinds.end(), hero_kind) != kinds.end();
}

std::string VornItemFactory::compatibility_label(const Record& item) {
  const Tables& t = tables();
  auto base_id = get_string(item, "base_id");
  const BaseDef* base = base_id ? t.base(*base_id) : nullptr;
  if (!base) return "Unknown equipment";
  if (base->class_ids.empty()) return "All classes";
  std::string out;
  for (const auto& class_id : base->class_ids) {
    const auto* c = t.class_by_id(class_id);
    // A class that is missing or has no name still gets a readable label, made from its id.
    const std::string label = (c && !c->name.empty()) ? c->name : capitalised_words(class_id);
    if (!out.empty()) out += " / ";
    out += label;
  }
  return out;
}

std::string VornItemFactory::intrinsic_description(const Record& item) {
  auto base_id = get_string(item, "base_id");
  const BaseDef* base = base_id ? tables().base(*base_id) : nullptr;
  if (!base) return "";
  const Record* intrinsic = get_object(base->row, "intrinsic");
  return intrinsic ? string_or(*intrinsic, "label", "") : "";
}

Record VornItemFactory::HEROES() { return VornItemCatalog::heroes(); }

bool VornItemFactory::is_item_from_source_table(const Record& item) {
  const Tables& t = tables();
  auto family = get_string(item, "mob_family");
  if (!family) return false;
  const SourceDef* source = t.source(*family);
  if (!source) return false;
  auto source_name = get_string(item, "source_name");
  if (!source_name || *source_name != source->display_name) return false;
  auto base_id = get_string(item, "base_id");
  auto name = get_string(item, "name");
  auto slot = get_string(item, "slot");
  auto hero = get_string(item, "required_hero");
  if (!base_id || !name || !slot || !hero) return false;
  // Searches the bases of all ranks of the source. Id, name, slot and hero must agree on the same
  // base, so a mix of fields from two bases fails.
  for (const BaseDef* b : to_bases(t, source->all_ranks_pool))
    if (b->base_id == *base_id && b->name == *name && b->slot == *slot && b->required_hero == *hero) return true;
  return false;
}

// Runs from cheap shape checks to catalogue lookups, and later steps rely on earlier ones:
// pointers checked in one step are dereferenced without a new test in the next, so the steps
// cannot be reordered freely.
bool VornItemFactory::validate_item(const Record& item) {
  if (!item.is_object()) return false;
  // 1. Required keys, each looked up once.
  enum Key {
    // The values index the array f below, and KEY_COUNT has to stay last because it sizes both
    // arrays. The order here is free; only REQUIRED has to be sorted.
    SCHEMA, ID, BASE, ICON, NAME, SLOT, HERO, HERO_KIND_REQUIRED, HERO_KIND, BINDING, TIER, DUNGEON, LEVEL, RARITY,
    AFFIXES, FAMILY, SOURCE_NAME, SOURCE_RANK, SOURCE, KEY_COUNT
  };
  // In the sorted order of the item's own keys: one walk along them finds all.
  static constexpr std::pair<std::string_view, Key> REQUIRED[KEY_COUNT] = {
      {"affixes", AFFIXES},        {"base_id", BASE},
      {"binding", BINDING},        {"dungeon_id", DUNGEON},
      {"dungeon_tier", TIER},      {"hero_kind", HERO_KIND},
      {"icon_id", ICON},           {"id", ID},
      {"item_level", LEVEL},       {"mob_family", FAMILY},
      {"name", NAME},              {"rarity", RARITY},
      {"required_hero", HERO},     {"required_hero_kind", HERO_KIND_REQUIRED},
      {"schema_version", SCHEMA},  {"slot", SLOT},
      {"source", SOURCE},          {"source_name", SOURCE_NAME},
      {"source_rank", SOURCE_RANK}};
  // The walk below only moves forward, so a key out of order would already have been passed and
  // complete items would be refused. This stops the build instead.
  static_assert(std::is_sorted(std::begin(REQUIRED), std::end(REQUIRED),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
  const Record* f[KEY_COUNT];
  const auto& fields = item.get_ref<const Record::object_t&>();
  auto at = fields.begin();
  // Both sequences are sorted, so keys the item has beyond the required ones are stepped over.
  // Once the loop ends, every entry of f is set and needs no null check.
  for (const auto& [key, k] : REQUIRED) {
    while (at != fields.end() && std::string_view(at->first) < key) ++at;
    if (at == fields.end() || at->first != key) return false;
    f[k] = &at->second;
    ++at;
  }
  const auto text = [&](Key k) -> const std::string* {
    return f[k]->is_string() ? &f[k]->get_ref<const std::string&>() : nullptr;
  };
  // 2. Schema.
  if (whole(f[SCHEMA]) != SCHEMA_VERSION) return false;
  // 3. Id and slot.
  const std::string* id = text(ID);
  if (!id || id->empty()) return false;
  const std::string* slot = text(SLOT);
  if (!slot || std::find(SLOTS.begin(), SLOTS.end(), *slot) == SLOTS.end()) return false;
  // 4. Icon.
  if (*f[ICON] != *f[BASE]) return false;
  // 5, 6. Home hero and kinds.
  const Tables& t = tables();
  const std::string* hero_id = text(HERO);
  const HeroDef* hero = hero_id ? t.hero_by_id(*hero_id) : nullptr;
  if (!hero) return false;
  const auto required_kind = whole(f[HERO_KIND_REQUIRED]);
  if (!required_kind || *required_kind != hero->kind) return false;
  // required_kind is known to hold a value here, so a non-numeric hero_kind, which gives nullopt,
  // compares unequal and is refused.
  if (whole(f[HERO_KIND]) != required_kind) return false;
  // 7. Tier and chapter index.
  const auto tier = whole(f[TIER]);
  const auto dungeon_id = whole(f[DUNGEON]);
  if (!tier || !dungeon_id || *dungeon_id != std::max<std::int64_t>(0, *tier - 1)) return false;
  // 8. Rarity follows the catalogue.
  const std::string* rarity = text(RARITY);
  if (!rarity) return false;
  const bool known = std::any_of(RARITIES.begin(), RARITIES.end(), [&](const RarityRow& r) { return r.id == *rarity; });
  const std::string* base_id = text(BASE);
  const BaseDef* base = base_id ? t.base(*base_id) : nullptr;
  // An unknown base compares as empty text, which no known rarity equals, so base_id and base are
  // both non-null past this line.
  if (!known || !base_id || *rarity != (base ? std::string_view(base->rarity) : std::string_view())) return false;
  // Has to come before step 11, which takes the value as an array without asking again.
  if (!f[AFFIXES]->is_array()) return false;
  // 9. Source.
  const std::string* rank = text(SOURCE_RANK);
  if (!rank || !is_valid_rank(*rank)) return false;
  const Record& src = *f[SOURCE];
  if (!src.is_object()) return false;
  for (auto [inner, outer] : {std::pair{"mob_family", FAMILY}, {"name", SOURCE_NAME}, {"rank", SOURCE_RANK}}) {
    const Record* v = find_field(src, inner);
    if (!v || *v != *f[outer]) return false;
  }
  // 10. From its source table (as is_item_from_source_table).
  const std::string* family = text(FAMILY);
  const SourceDef* source = family ? t.source(*family) : nullptr;
  if (!source) return false;
  const std::string* source_name = text(SOURCE_NAME);
  if (!source_name || *source_name != source->display_name) return false;
  const std::string* name = text(NAME);
  if (!name) return false;
  // The same comparison as in is_item_from_source_table, made on the indexes directly so that no
  // pointer list is built.
  const bool in_table = std::any_of(source->all_ranks_pool.begin(), source->all_ranks_pool.end(), [&](std::size_t i) {
    const BaseDef& b = t.bases[i];
    return b.base_id == *base_id && b.name == *name && b.slot == *slot && b.required_hero == *hero_id;
  });
  if (!in_table) return false;
  // 11. Affixes.
  const auto& affixes = f[AFFIXES]->get_ref<const Record::array_t&>();
  // Ids are told apart by hash: linear in the affixes, however many a file lists.
  std::unordered_set<std::string> seen;
  seen.reserve(affixes.size());
  for (const auto& affix : affixes) {
    if (!affix.is_object()) return false;
    const Record* aid = find_field(affix, "id");
    auto value = get_number(affix, "value");
    auto lo = get_number(affix, "rolled_min");
    auto hi = get_number(affix, "rolled_max");
    if (!aid || !value || !lo || !hi) return false;
    // Ids that are not strings are compared by their serialised text, so the number 7 and the
    // string "7" count as duplicates.
    std::string key = aid->is_string() ? aid->get<std::string>() : dump_record(*aid);
    if (!seen.insert(std::move(key)).second) return false;
    // Compares with the range the item itself states; affixes_within_catalogue is what ties that
    // range to the catalogue. The tolerance is a tenth of the rounding grid: with an upper bound
    // of 6, 6.0005 passes and 6.01 does not.
    if (*value < *lo - 0.001 || *value > *hi + 0.001) return false;
  }
  return true;
}

bool VornItemFactory::affixes_within_catalogue(const Record& item) {
  const auto tier = whole(find_field(item, "dungeon_tier"));
  // Chapter tiers are 1..5: the chapter index plus one.
  constexpr std::int64_t CHAPTER_TIERS = 5;
  // Narrower than the generator, which accepts tiers up to MAX_TIER: an item rolled at tier 6 is
  // refused here.
  if (!tier || *tier < 1 || *tier > CHAPTER_TIERS) return false;
  const Record* affixes = get_array(item, "affixes");
  if (!affixes) return false;
  const Tables& t = tables();
  constexpr double SLACK = 0.001;
  for (const auto& affix : *affixes) {
    const auto id = get_string(affix, "id");
    if (!id) return false;
    const auto def = std::find_if(t.affixes.begin(), t.affixes.end(), [&](const AffixDef& a) { return a.id == *id; });
    if (def == t.affixes.end()) return false;
    // Has to mirror the scaling and rounding of roll_affix, or freshly rolled items would be
    // refused. Min 2, max 5 and scale 0.1 at tier 3 give 2.4 to 6.0 here as well.
    const double m = 1.0 + static_cast<double>(*tier - 1) * def->tier_scale;
    // Taking the smaller and the larger end gives an ordered range even when a definition or its
    // scaling puts min above max.
    const double lo = std::min(snap_hundredth(def->min * m), snap_hundredth(def->max * m));
    const double hi = std::max(snap_hundredth(def->min * m), snap_hundredth(def->max * m));
    for (const char* key : {"value", "rolled_min", "rolled_max"}) {
      const auto v = get_number(affix, key);
      if (!v || *v < lo - SLACK || *v > hi + SLACK) return false;
    }
  }
  return true;
}

}  // namespace vg
