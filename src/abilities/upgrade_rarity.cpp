/*
 * Holds the rarity tiers and draws cards by them. progress and fortune reduce level, run clock and
 * luck to values from 0 to 1, and weights turns these into a percentage per tier. select_offers
 * then picks a tier by weight and a row inside it. A card's tier is fixed by its id in the
 * catalogue, so luck changes which tier is drawn from, not the tier of a card. The caller's
 * generator advances with each draw, so adding or reordering draws changes later results.
 */
#include "abilities/upgrade_rarity.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "abilities/ability_catalog.h"

namespace vg {

namespace {

// `early` and `late` are the tier's weights at progress 0 and 1; each column adds up to 100.
struct TierRow {
  const char* id;
  const char* name;
  const char* color;
  double power;
  double early;
  double late;
};

// Row order matters: the index scales the luck bonus in weights, and row 0 is the fallback for
// unknown ids.
constexpr TierRow TIER_ROWS[UpgradeRarity::TIER_COUNT] = {
    {"common", "Common", "c5d6cf", 1.0, 65, 36},       {"uncommon", "Uncommon", "75e29e", 1.12, 25, 32},
    {"rare", "Rare", "66c5ff", 1.25, 8, 22},           {"epic", "Epic", "ce93ff", 1.42, 1.8, 8},
    {"legendary", "Legendary", "ffd16e", 1.65, 0.2, 2},
};

double finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

const std::vector<Record>& UpgradeRarity::TIERS() {
  static const std::vector<Record> tiers = [] {
    std::vector<Record> out;
    for (const TierRow& t : TIER_ROWS)
      out.push_back(Record{{"id", t.id},
                           {"name", t.name},
                           {"color", t.color},
                           {"power", t.power},
                           {"early", t.early},
                           {"late", t.late}});
    return out;
  }();
  return tiers;
}

const std::vector<std::string>& UpgradeRarity::SCALAR_STATS() {
  static const std::vector<std::string> stats = {
      "damage",        "attack_cooldown",
      "speed",         "max_health",
      "attack_range",  "pickup_radius",
      "armor",         "regeneration",
      "projectile_speed_multiplier", "crit_chance",
      "crit_multiplier", "dodge_chance",
      "lifesteal",     "area_multiplier",
      "duration_multiplier", "cooldown_multiplier",
      "thorns_damage", "execute_threshold",
      "echo_chance",   "slow_strength",
      "focus_gain_multiplier", "damage_reduction",
      "xp_multiplier", "close_damage_bonus",
  };
  return stats;
}

const std::vector<std::pair<std::string, double>>& UpgradeRarity::CAPS() {
  static const std::vector<std::pair<std::string, double>> caps = {
      {"dodge_chance", 0.45}, {"damage_reduction", 0.45}, {"echo_chance", 0.65},      {"slow_strength", 0.6},
      {"crit_chance", 0.85},  {"lifesteal", 0.15},        {"execute_threshold", 0.3},
  };
  return caps;
}

std::optional<double> UpgradeRarity::cap_for(std::string_view stat) {
  for (const auto& [name, cap] : CAPS())
    if (name == stat) return cap;
  return std::nullopt;
}

// Scales the change since `remembered`, not the whole stat: 10 to 14 at power 1.25 gives 15. Drops
// are scaled as well. Caps limit only the top, so dodge_chance going from 0.40 to 0.44 at power
// 1.65 reaches 0.466 and is cut to 0.45.
double UpgradeRarity::scaled_stat(std::string_view stat, double remembered, double current, double power) {
  double value = remembered + (current - remembered) * power;
  if (const auto cap = cap_for(stat)) value = std::min(value, *cap);
  return value;
}

// An unknown id maps to 0, so the result is a valid index in every case.
int UpgradeRarity::tier_index(const std::string& id) {
  for (int i = 0; i < TIER_COUNT; ++i)
    if (id == TIER_ROWS[i].id) return i;
  return 0;
}

const Record& UpgradeRarity::tier(const std::string& id) { return TIERS()[static_cast<size_t>(tier_index(id))]; }

double UpgradeRarity::tier_power(const std::string& id) { return TIER_ROWS[tier_index(id)].power; }

double UpgradeRarity::progress(int level, double elapsed, double duration) {
  // Level 16 is halfway and level 31 reaches 1. The larger of level and time counts, so a fast
  // leveller is not held back by the clock.
  const double by_level = (static_cast<double>(level) - 1.0) / 30.0;
  // A clock or length that is not a finite number counts as the run's start.
  const double by_time = finite_or(elapsed, 0.0) / std::max(1.0, finite_or(duration, 1.0));
  return std::clamp(std::max(by_level, by_time), 0.0, 1.0);
}

double UpgradeRarity::fortune(double luck, double hero_bonus) {
  return std::clamp(finite_or(luck, 0.0) + finite_or(hero_bonus, 0.0), 0.0, 1.0);
}

UpgradeRarity::Weights UpgradeRarity::weights(int level, double elapsed, double duration, double luck,
                                              double hero_bonus) {
  const double p = progress(level, elapsed, duration);
  const double f = fortune(luck, hero_bonus);
  Weights w{};
  double sum = 0.0;
  for (int i = 0; i < TIER_COUNT; ++i) {
    const TierRow& t = TIER_ROWS[i];
    // At progress 0.5 and fortune 1, common gets 50.5 * 1 = 50.5 and legendary 1.1 * 2 = 2.2, so
    // luck favours the higher tiers.
    w[i] = (t.early + (t.late - t.early) * p) * (1.0 + f * i * 0.25);
    sum += w[i];
  }
  // Rescales the sum to 100, which roll relies on when it draws a value below 100.
  for (double& v : w) v = v * 100.0 / sum;
  return w;
}

std::vector<Record> UpgradeRarity::select_offers(const std::vector<Record>& candidates, Pcg32& rng, int level,
                                                 double elapsed, double duration, double luck, double hero_bonus,
                                                 int count) {
  // The groups point into `candidates`, so rows are copied only when they are drawn.
  std::array<std::vector<const Record*>, TIER_COUNT> groups;
  std::set<std::string> seen;
  for (const Record& candidate : candidates) {
    const std::string id = string_or(candidate, "id", "");
    // Ids the catalogue does not define are dropped, and a repeated id counts once.
    if (!AbilityCatalog::has_definition(id) || !seen.insert(id).second) continue;
    groups[static_cast<size_t>(tier_index(AbilityCatalog::rarity_for(id)))].push_back(&candidate);
  }

  const Weights w = weights(level, elapsed, duration, luck, hero_bonus);
  std::vector<Record> result;
  for (int draw = 0; draw < count; ++draw) {
    std::array<bool, TIER_COUNT> filled{};
    bool any = false;
    // The assignment stands left of `||` on purpose: with `any` first, short-circuiting would
    // leave later entries of `filled` unset.
    for (int i = 0; i < TIER_COUNT; ++i) any = (filled[i] = !groups[i].empty()) || any;
    if (!any) break;  // nothing left: no further draws from the generator
    // The tier draw uses randd (53 bits): the weights are doubles, and offers
    // are drawn per device, so nothing needs the 24-bit float draw here.
    const int chosen = pick_tier(w, filled, rng.randd());
    if (chosen < 0) break;
    auto& group = groups[static_cast<size_t>(chosen)];
    const auto pick = static_cast<size_t>(rng.range_int(0, static_cast<std::int64_t>(group.size()) - 1));
    result.push_back(decorate(*group[pick]));
    // Removing the row prevents a second draw of it. A tier that runs empty drops out, and the
    // others share its weight in the next draw.
    group.erase(group.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return result;
}

int UpgradeRarity::pick_tier(const Weights& weights, const std::array<bool, TIER_COUNT>& filled, double unit) {
  double total = 0.0;
  int last_filled = -1;
  for (int i = 0; i < TIER_COUNT; ++i) {
    if (!filled[i]) continue;
    total += weights[i];
    last_filled = i;
  }
  if (total <= 0.0 || last_filled < 0) return -1;
  // A value outside [0, 1) counts as 0, which selects the lowest filled tier.
  if (!std::isfinite(unit) || unit < 0.0 || unit >= 1.0) unit = 0.0;
  // With filled weights 60 and 30, a unit of 0.8 gives 72; taking off 60 leaves 12, and taking off
  // 30 goes below zero, so the second tier wins.
  double value = unit * total;
  for (int i = 0; i < TIER_COUNT; ++i) {
    if (!filled[i]) continue;
    value -= weights[i];
    if (value <= 0.0) return i;
  }
  // Reached only if rounding leaves a small remainder after the last filled tier.
  return last_filled;
}

Record UpgradeRarity::decorate(const Record& upgrade, const std::string& /*legacy_rarity*/) {
  Record copy = upgrade;
  if (!copy.is_object()) copy = Record::object();
  // Replaces any rarity the row carried with the catalogue's. A row that is not an object becomes
  // an object with just this key.
  copy["rarity"] = AbilityCatalog::rarity_for(string_or(upgrade, "id", ""));
  return copy;
}

std::string UpgradeRarity::describe(const Record& upgrade, const AbilityHero* hero) {
  return AbilityCatalog::describe(upgrade, hero);
}

std::string UpgradeRarity::roll(Pcg32& rng, int level, double elapsed, double duration, double luck,
                                double hero_bonus) {
  const Weights w = weights(level, elapsed, duration, luck, hero_bonus);
  // Same real draw as select_offers (randd).
  double value = rng.randd() * 100.0;
  // Unlike pick_tier, this considers all tiers, filled or not. At progress 0 without luck, a value
  // of 70 leaves 5 after common and falls below zero at uncommon.
  for (int i = 0; i < TIER_COUNT; ++i) {
    value -= w[i];
    if (value < 0.0) return TIER_ROWS[i].id;
  }
  return TIER_ROWS[TIER_COUNT - 1].id;
}

}  // namespace vg
