/*
 * Turns an ability id, a rank and a hero into a flat record of combat numbers, and turns that
 * record into the sentence on an upgrade card. stats() works in a fixed order: base formulas for
 * the id, then multipliers from owned unions, then the hero's cooldown multiplier, then the
 * spacing of pulses. describe() calls stats() for its numbers, so a changed formula reaches the
 * card text without a second edit. The upgrade rows and the id list taken from them are built
 * once, on first use, and nothing is cached per hero.
 */
#include "abilities/ability_expansion.h"

#include <algorithm>
#include <cstdio>

#include "abilities/ability_hero.h"

namespace vg {

namespace {

// The id doubles as the icon key, and the max of 5 matches the rank clamp in stats(); raising one
// without the other would leave the extra ranks no stronger than rank 5.
Record row(const char* id, const char* name, const char* rarity, const char* description) {
  return Record{{"id", id}, {"name", name}, {"description", description}, {"icon", id}, {"max", 5}, {"rarity", rarity}};
}

// Ids that stats() and describe() handle although they have no row in UPGRADES() below. An id left
// out here gets an empty description even if it has formulas.
const char* const BASE_AREA_IDS[] = {"thorn_halo",  "sunseed",        "root_pulse",    "fireflies",
                                     "spore_field", "moon_boomerang", "guardian_wisp", "vorn_nova"};

// The zero fallback lets describe() read the same fields for every id, though a given ability sets
// only some of them.
double num(const Record& r, const char* key) { return number_or(r, key, 0.0); }
int whole(const Record& r, const char* key) { return static_cast<int>(int_or(r, key, 0)); }

// Arguments must match the format exactly: int for %d, double for %f, and a literal percent sign
// written as %%. Text beyond 511 bytes is cut off, not overrun.
template <typename... Args>
std::string format(const char* fmt, Args... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

}  // namespace

// Row order is also the order of ACTIVE_IDS(). A new row needs a branch in both stats() and
// describe(); without them it has zero damage, a base cooldown of 1 second and a card that shows
// only the cooldown.
const std::vector<Record>& AbilityExpansion::UPGRADES() {
  static const std::vector<Record> rows = {
      row("seed_lance", "Seed Lance", "common", "Pierces enemies in a narrow aimed lane."),
      row("petal_fan", "Petal Fan", "uncommon", "Sweeps a wide petal cone toward the nearest enemy."),
      row("frost_orbit", "Frost Orbit", "uncommon", "Orbiting frost buds chill nearby enemies."),
      row("bramble_mine", "Bramble Mine", "rare", "Plants a delayed rooting blast at an enemy position."),
      row("chain_bolt", "Chain Bolt", "rare", "Lightning jumps between distinct nearby enemies."),
      row("healing_rain", "Healing Rain", "rare", "A stationary rain garden heals allies in its circle."),
      row("gravity_well", "Gravity Well", "epic", "A lingering vorn pulls ordinary enemies inward and damages them."),
      row("meteor_garden", "Meteor Garden", "epic", "Three delayed meteors strike a triangular garden."),
      row("sunbeam", "Sunbeam", "epic", "A sustained sunlight lane burns every enemy inside."),
      row("spirit_pack", "Spirit Pack", "rare", "Three spirits hunt enemies in sequence, retargeting each leap."),
      row("time_bloom", "Time Bloom", "legendary", "A vast slowing field ends in a powerful temporal burst."),
      row("starfall_covenant", "Starfall Covenant", "legendary",
          "Marks a constellation of enemies for strikes and restores the party."),
  };
  return rows;
}

// Derived from the rows, so the two lists cannot drift apart.
const std::vector<std::string>& AbilityExpansion::ACTIVE_IDS() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> out;
    for (const Record& r : UPGRADES()) out.push_back(r["id"].get<std::string>());
    return out;
  }();
  return ids;
}

// A new row in UPGRADES() passes this test by itself; a base id passes only if it is listed in
// BASE_AREA_IDS.
bool AbilityExpansion::is_area_active(const std::string& id) {
  for (const char* base : BASE_AREA_IDS)
    if (id == base) return true;
  const auto& ids = ACTIVE_IDS();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Returns the final values for one rank, with unions and hero stats already applied, so a caller
// must not multiply them in again.
Record AbilityExpansion::stats(const std::string& id, int rank, const AbilityHero& hero) {
  // Rank 0 or below counts as 1 and anything above 5 as 5. L is a double, so formulas do not
  // truncate; counts cast it back to int.
  const double L = std::clamp(rank, 1, 5);
  const double A = hero.stat_value("area_multiplier");
  const double T = hero.stat_value("duration_multiplier");
  const double P = hero.ability_power(id);
  // Damage takes both the hero's damage multiplier and the ability's power, while the heal
  // formulas below use P alone.
  const double D = hero.damage_multiplier() * P;
  const double range = hero.stat_value("attack_range");

  // An id without a branch keeps these defaults. The non-zero cooldown is still scaled by the
  // hero's multiplier at the end.
  Record s{{"radius", 0.0}, {"damage", 0.0}, {"cooldown", 1.0}, {"duration", 0.0}, {"heal", 0.0}};
  auto set = [&s](const char* key, double v) { s[key] = v; };
  // Counts and pulses are stored as integers because whole() reads them back as such.
  auto set_int = [&s](const char* key, int v) { s[key] = v; };

  if (id == "thorn_halo") {
    set("radius", (92 + 12 * L) * A);
    set("damage", (5 + 3 * L) * D);
    set("cooldown", 0.38);
  } else if (id == "sunseed") {
    set("damage", 18 * 0.72 * D);
    set("cooldown", std::max(2.2, 5.0 - 0.55 * L));
    // Gives 7 seeds at rank 1 and 15 at rank 5, before unions add more.
    set_int("count", 5 + 2 * static_cast<int>(L));
  } else if (id == "root_pulse") {
    set("radius", (145 + 24 * L) * A);
    set("damage", (9 + 5 * L) * D);
    set("cooldown", std::max(2.8, 6.2 - 0.65 * L));
    set("slow", 0.38 + 0.04 * L);
    set("duration", (1.3 + 0.25 * L) * T);
    // Setting pulses makes the closing step derive a tick from the duration. At rank 1 with T = 1
    // the duration is 1.55, so the tick is (1.55 - 0.04) / 2 = 0.755.
    set_int("pulses", 3);
  } else if (id == "fireflies") {
    set("radius", range * 1.25);
    set("damage", (11 + 6 * L) * D);
    set("cooldown", std::max(1.0, 3.3 - 0.38 * L));
    set_int("count", 3 + static_cast<int>(L));
  } else if (id == "spore_field") {
    set("radius", (75 + 13 * L) * A);
    set("damage", (4 + 2.4 * L) * D);
    set("cooldown", std::max(2.8, 6.8 - 0.6 * L));
    set("duration", (2.4 + 0.65 * L) * T);
    set("tick", 0.48);
  } else if (id == "moon_boomerang") {
    set("radius", (230 + 25 * L) * A);
    set("inner_radius", 65 * A);
    set("damage", (16 + 8 * L) * D);
    set("cooldown", std::max(1.5, 4.5 - 0.48 * L));
  } else if (id == "guardian_wisp") {
    set("radius", range);
    set("damage", (13 + 7 * L) * D);
    set("heal", (1.5 + L) * P);
    set("cooldown", std::max(1.8, 4.6 - 0.5 * L));
  } else if (id == "vorn_nova") {
    set("radius", (420 + 45 * L) * A);
    set("damage", (28 + 15 * L) * D);
    set("heal", 0.0);
    set("cooldown", std::max(5.0, 11.5 - 1.1 * L));
  } else if (id == "seed_lance") {
    set("length", (340 + 24 * L) * A);
    set("half_width", (15 + 2 * L) * A);
    set("damage", (14 + 8 * L) * D);
    set("cooldown", 2.4 - 0.16 * L);
  } else if (id == "petal_fan") {
    set("radius", (180 + 18 * L) * A);
    set("half_angle", 0.65);
    set("damage", (14 + 7 * L) * D);
    set("cooldown", 3.3 - 0.22 * L);
    set("duration", 0.68 * T);
    // The card calls this damage the total of the three sweeps, not the damage of each. The half
    // angle of 0.65 is in radians, about 37 degrees, hence the 75° cone in describe().
    set_int("pulses", 3);
  } else if (id == "frost_orbit") {
    set("radius", (36 + 4 * L) * A);
    set("orbit_radius", (100 + 8 * L) * A);
    set("damage", (3 + 2 * L) * D);
    set("cooldown", 0.5);
    // Integer division adds a bud only at even ranks: 2, 3, 3, 4, 4 for ranks 1 to 5.
    set_int("count", 2 + static_cast<int>(L) / 2);
    set("slow", 0.3);
    set("duration", 0.8);
  } else if (id == "bramble_mine") {
    set("radius", (95 + 12 * L) * A);
    set("damage", (32 + 13 * L) * D);
    set("cooldown", 5.6 - 0.35 * L);
    set("duration", 0.9);
    set("after_duration", 1.25 * T);
    set("slow", 0.6);
    // Here duration is the arming delay, which T does not stretch, and after_duration is the
    // window the three waves share. The tick comes from the latter: (1.25 - 0.04) / 2 = 0.605 at T
    // = 1.
    set_int("pulses", 3);
  } else if (id == "chain_bolt") {
    set("radius", (150 + 8 * L) * A);
    set("damage", (13 + 6 * L) * D);
    set("cooldown", 4.4 - 0.25 * L);
    set_int("count", 3 + static_cast<int>(L));
  } else if (id == "healing_rain") {
    set("radius", (135 + 12 * L) * A);
    set("heal", (1.2 + 0.65 * L) * P);
    set("cooldown", 9.5 - 0.4 * L);
    set("duration", 3.0 * T);
    set("tick", 0.75);
  } else if (id == "gravity_well") {
    set("radius", (130 + 14 * L) * A);
    set("damage", (5 + 3 * L) * D);
    set("cooldown", 8.0 - 0.3 * L);
    set("duration", 3.0 * T);
    set("tick", 0.5);
    set("pull", 42.0);
  } else if (id == "meteor_garden") {
    set("radius", (75 + 8 * L) * A);
    set("damage", (32 + 15 * L) * D);
    set("cooldown", 8.0 - 0.35 * L);
    set("duration", 0.9);
    // Fixed at every rank; describe() spells out "Three", so a change here needs one there too.
    set_int("count", 3);
  } else if (id == "sunbeam") {
    set("length", (380 + 30 * L) * A);
    set("half_width", (24 + 3 * L) * A);
    set("damage", (6 + 3 * L) * D);
    set("cooldown", 7.5 - 0.3 * L);
    set("duration", 1.5 * T);
    set("tick", 0.3);
  } else if (id == "spirit_pack") {
    set("radius", (230 + 20 * L) * A);
    set("damage", (14 + 8 * L) * D);
    set("cooldown", 5.0 - 0.2 * L);
    set_int("count", 3);
    set("duration", 0.25);
  } else if (id == "time_bloom") {
    set("radius", (260 + 28 * L) * A);
    set("damage", (55 + 23 * L) * D);
    set("cooldown", 12.0 - 0.5 * L);
    set("duration", 2.0 * T);
    set("tick", 0.4);
    set("slow", 0.7);
  } else if (id == "starfall_covenant") {
    set("radius", (70 + 8 * L) * A);
    set("damage", (34 + 17 * L) * D);
    set("heal", (5 + 2 * L) * P);
    set("cooldown", 13.0 - 0.5 * L);
    // Gives 4 strikes at rank 1 and 8 at rank 5.
    set_int("count", 3 + static_cast<int>(L));
    set("duration", 0.8 * T);
    set("strike_interval", 0.22 * T);
  }

  // Union multipliers; two on one value multiply.
  auto scale = [&s](const char* key, double f) { s[key] = num(s, key) * f; };
  // Separate from scale(), which would turn the integer count into a double.
  auto add_count = [&s](int n) { s["count"] = whole(s, "count") + n; };
  auto owns = [&hero](const char* union_id) { return hero.has_synergy(union_id); };
  // Both unions stack by multiplication: radius by 1.25 * 1.18 = 1.475 and damage by 1.35 * 1.25 =
  // 1.6875. A rank 1 radius of 104 becomes 153.4 when A is 1.
  if (id == "thorn_halo") {
    if (owns("briar_bastion")) {
      scale("radius", 1.25);
      scale("damage", 1.35);
    }
    if (owns("spore_bastion")) {
      scale("radius", 1.18);
      scale("damage", 1.25);
    }
  } else if (id == "spore_field") {
    if (owns("spore_bastion")) scale("radius", 1.25);
  } else if (id == "sunseed") {
    // Seed bonuses add instead of multiplying, so a rank 1 hero with both unions fires 7 + 6 + 4 =
    // 17.
    if (owns("solar_grove")) add_count(6);
    if (owns("eclipse_garden")) add_count(4);
  } else if (id == "moon_boomerang") {
    if (owns("eclipse_garden")) scale("damage", 1.35);
    if (owns("lunar_return")) scale("damage", 1.6);
  } else if (id == "root_pulse") {
    if (owns("rooted_tempest")) scale("damage", 1.55);
  } else if (id == "fireflies") {
    if (owns("rooted_tempest")) scale("damage", 1.35);
    // The factor is the hero's own critical multiplier, so this bonus grows with that stat.
    if (owns("stormswarm")) scale("damage", hero.stat_value("crit_multiplier"));
  } else if (id == "guardian_wisp") {
    if (owns("lifebloom")) scale("heal", 2.0);
    if (owns("astral_sanctuary")) scale("heal", 1.5);
  } else if (id == "vorn_nova") {
    // Assigned rather than scaled, because the base heal is 0 and any factor would leave it there.
    // The result is 8% of maximum health, unaffected by rank or P.
    if (owns("astral_sanctuary")) set("heal", hero.stat_value("max_health") * 0.08);
    if (owns("vorn_core")) {
      scale("radius", 1.2);
      scale("damage", 1.85);
    }
  }

  // Comes after the std::max floors in the formulas, so a hero's multiplier can take the cooldown
  // below them: sunseed at rank 5 is 2.25, and a multiplier of 0.8 makes it 1.8 despite the 2.2
  // floor.
  scale("cooldown", hero.stat_value("cooldown_multiplier"));

  // Must follow the branches that set the durations. The test for more than one pulse also keeps
  // the division below from dividing by zero.
  const int pulses = whole(s, "pulses");
  if (pulses > 1) {
    // With a first pulse at time zero, the last falls 0.04 seconds before the lifetime ends. The
    // 0.08 minimum overrides that spacing when the lifetime is very short.
    const double lifetime = s.contains("after_duration") ? num(s, "after_duration") : num(s, "duration");
    set("tick", std::max(0.08, (lifetime - 0.04) / (pulses - 1)));
  }
  return s;
}

// Expects the rank to be shown, not the one owned, and returns an empty string for ids outside the
// area list.
std::string AbilityExpansion::describe(const std::string& id, int rank, const AbilityHero& hero) {
  if (!is_area_active(id)) return "";
  const Record s = stats(id, rank, hero);
  const double radius = num(s, "radius"), damage = num(s, "damage"), duration = num(s, "duration");
  const double heal = num(s, "heal"), tick = num(s, "tick");
  const int count = whole(s, "count");
  std::string text;
  if (id == "thorn_halo") {
    text = format("A %.0f-radius halo deals %.0f damage.", radius, damage);
  } else if (id == "sunseed") {
    text = format("Fires %d piercing seeds for %.0f damage each.", count, damage);
  } else if (id == "root_pulse") {
    // Slow is stored as a fraction, so 0.42 at rank 1 prints as 42%.
    text = format("Three root waves deal %.0f total within %.0f over %.1fs; slow %.0f%%.", damage, radius, duration,
                  num(s, "slow") * 100);
  } else if (id == "fireflies") {
    text = format("Strikes up to %d targets within %.0f for %.0f each.", count, radius, damage);
  } else if (id == "spore_field") {
    text = format("A %.0f-radius field deals %.0f every %.2fs for %.1fs.", radius, damage, tick, duration);
  } else if (id == "moon_boomerang") {
    text = format("A ring from %.0f to %.0f deals %.0f damage.", num(s, "inner_radius"), radius, damage);
  } else if (id == "guardian_wisp") {
    text = format("Heals you %.1f and strikes one target for %.0f within %.0f.", heal, damage, radius);
  } else if (id == "vorn_nova") {
    text = format("Blasts every enemy within %.0f for %.0f damage.", radius, damage);
  } else if (id == "seed_lance") {
    // The record holds half the width, so it is doubled here: rank 1 with A = 1 reads 364 × 34.
    text = format("Pierces a %.0f × %.0f lane for %.0f damage.", num(s, "length"), num(s, "half_width") * 2, damage);
  } else if (id == "petal_fan") {
    text = format("Three petal sweeps deal %.0f total in a 75° cone reaching %.0f over %.1fs.", damage, radius,
                  duration);
  } else if (id == "frost_orbit") {
    // The 30% is typed into the text, as are the 60% of bramble_mine and the 70% of time_bloom;
    // each must be kept in step with its slow value in stats().
    text = format("%d orbiting buds hit within %.0f for %.0f damage and 30%% slow.", count, radius, damage);
  } else if (id == "bramble_mine") {
    text = format("Arms in %.1fs; three thorn waves deal %.0f total within %.0f over %.1fs and slow 60%%.", duration,
                  damage, radius, num(s, "after_duration"));
  } else if (id == "chain_bolt") {
    text = format("Chains to %d enemies, %.0f damage each; %.0f jump range.", count, damage, radius);
  } else if (id == "healing_rain") {
    text = format("Allies within %.0f heal %.1f each %.2fs for %.1fs.", radius, heal, tick, duration);
  } else if (id == "gravity_well") {
    text = format("Pulls within %.0f; %.0f damage each %.1fs for %.1fs.", radius, damage, tick, duration);
  } else if (id == "meteor_garden") {
    text = format("Three %.0f-radius meteors deal %.0f each after %.1fs.", radius, damage, duration);
  } else if (id == "sunbeam") {
    text = format("A %.0f × %.0f beam deals %.0f each %.1fs for %.1fs.", num(s, "length"), num(s, "half_width") * 2,
                  damage, tick, duration);
  } else if (id == "spirit_pack") {
    text = format("Three seeking spirits deal %.0f each within %.0f.", damage, radius);
  } else if (id == "time_bloom") {
    text = format("Slows 70%% within %.0f for %.1fs, then bursts for %.0f.", radius, duration, damage);
  } else if (id == "starfall_covenant") {
    text = format("%d sequential marked strikes deal %.0f within %.0f each; party heals %.1f.", count, damage, radius,
                  heal);
  }
  // Added to every description, with the hero's cooldown multiplier already included; the leading
  // space separates it from the sentence before.
  return text + format(" Every %.1fs.", num(s, "cooldown"));
}

}  // namespace vg
