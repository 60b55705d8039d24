/*
 * Holds the catalogue of run upgrades, unions and run bonuses, and answers questions about them by
 * id: kind, rarity, which hero class may take them, and the text on their card. The tables are
 * function-local statics built on first use, and index() points into them, so lookups share one
 * set of rows. Class limits live apart in a single ScopeState, filled by load_scopes() or
 * install_scopes(), or by the first question that needs them. A class directory must be set as
 * well before allowed_for_class() can say yes. describe() ties these together, scaling the base
 * numbers by the rarity's tier power.
 */
#include "abilities/ability_catalog.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "abilities/ability_expansion.h"
#include "abilities/ability_hero.h"
#include "abilities/hero_class_directory.h"
#include "abilities/upgrade_rarity.h"
#include "platform/core/log.h"
#include "platform/storage/storage_paths.h"

namespace vg {

namespace {

// Gives upgrade rows one common shape. `max` is the highest rank, and `description` is the plain
// text that describe() falls back on when it has no computed card.
Record upgrade(const char* id, const char* name, int max, const char* rarity, const char* icon,
               const char* description) {
  return Record{{"id", id}, {"name", name}, {"description", description}, {"icon", icon}, {"max", max},
                {"rarity", rarity}};
}

// The two requirements are separate fields so that their order is fixed here; describe() names the
// components in that order, whatever order a Record gives its keys.
struct FusionRow {
  const char* id;
  const char* name;
  FusionRequirement first;
  FusionRequirement second;
  const char* rarity;
  const char* icon;
  const char* description;
};

// The one source for both FUSIONS() and fusion_requirements(), so the offered rows and the ranks
// looked up by id cannot disagree. A new union needs only a row here.
const std::vector<FusionRow>& fusion_rows() {
  static const std::vector<FusionRow> rows = {
      {"bloom_barrage", "Bloom Barrage", {"basic_shot", 3}, {"projectile", 2}, "epic", "➹",
       "Revorad's aimed shot gains three additional arrows"},
      {"briar_bastion", "Briar Bastion", {"thorn_halo", 3}, {"armor", 3}, "rare", "✥",
       "Thorn Halo and Barkskin fuse into an armored cutting ring"},
      {"solar_grove", "Solar Grove", {"sunseed", 3}, {"area", 3}, "rare", "✺",
       "Sunseed and Wide Canopy fuse into an enormous starburst"},
      {"stormswarm", "Stormswarm", {"fireflies", 3}, {"crit", 3}, "epic", "ϟ",
       "Firefly damage is multiplied by your critical-damage multiplier"},
      {"mycelial_sea", "Mycelial Sea", {"spore_field", 3}, {"duration", 3}, "epic", "♨",
       "Sporefield and Lasting Spores fuse into roaming fungal tides"},
      {"lunar_return", "Lunar Return", {"moon_boomerang", 3}, {"projectile_speed", 3}, "rare", "☽",
       "Moonpetal Arc deals 60% more damage"},
      {"lifebloom", "Lifebloom", {"guardian_wisp", 3}, {"regen", 3}, "epic", "❇",
       "Guardian Wisp and Dewdrop Heart fuse into a restorative familiar"},
      {"eclipse_garden", "Eclipse Garden", {"sunseed", 3}, {"moon_boomerang", 3}, "legendary", "◐",
       "Sunseed gains four seeds and Moonpetal deals 35% more damage"},
      {"rooted_tempest", "Rooted Tempest", {"root_pulse", 3}, {"fireflies", 3}, "epic", "⌁",
       "Rootshock gains 55% damage and Fireflies gain 35% damage"},
      {"spore_bastion", "Spore Bastion", {"thorn_halo", 3}, {"spore_field", 3}, "epic", "❋",
       "Thorn Halo and Sporefield gain larger, stronger areas"},
      {"astral_sanctuary", "Astral Sanctuary", {"guardian_wisp", 3}, {"vorn_nova", 3}, "legendary", "✹",
       "Guardian Wisp and Vorn Nova merge into a healing astral detonation"},
      {"vorn_core", "Vorn Core", {"vorn_nova", 3}, {"overcharge", 3}, "legendary", "◆",
       "Vorn Nova and Wild Growth fuse into a volatile world-breaking core"},
  };
  return rows;
}

// Card formats filled with base value x tier power.
struct CardFormat {
  // Each format must take exactly one double, since format_real() passes just one; a literal
  // percent sign is written %%.
  const char* id;
  const char* format;
  double base;
};

// The numbers repeat those in the BASE_UPGRADES() descriptions, so a change belongs in both. For
// example, "damage" has base 18: tier power 1 prints "+18.0% attack damage", and a tier power of
// 1.5 would print "+27.0% attack damage". A fixed part, such as a cap or the "−2% speed" of
// "overcharge", is plain text and does not scale.
constexpr CardFormat CARD_FORMATS[] = {
    {"damage", "+%.1f%% attack damage", 18},
    {"cooldown", "−%.1f%% attack cooldowns", 10},
    {"speed", "+%.1f%% move speed", 10},
    {"health", "+%.1f%% max health; fully heal", 18},
    {"range", "+%.1f%% targeting range", 20},
    {"magnet", "+%.1f px pickup radius", 45},
    {"armor", "−%.2f damage per hit", 1.5},
    {"regen", "+%.2f health per second", 0.45},
    {"projectile_speed", "+%.1f%% projectile speed", 14},
    {"crit", "+%.1f%% critical chance (85%% cap)", 8},
    {"crit_power", "+%.1f%% critical damage", 35},
    {"dodge", "+%.1f%% dodge (45%% cap)", 7},
    {"lifesteal", "Heal %.2f%% damage dealt (15%% cap)", 1.2},
    {"area", "+%.1f%% attack area", 14},
    {"duration", "+%.1f%% effect duration", 15},
    {"thorns", "Return +%.1f damage per hit", 7},
    {"recovery_burst", "Heal %.1f%% max health", 28},
    {"execution", "+%.1f%% execute threshold (30%% cap)", 3.5},
    {"echo", "+%.1f%% extra shot chance (65%% cap)", 10},
    {"slow", "+%.1f%% hit slow (60%% cap)", 10},
    {"focus", "+%.1f%% duo charge speed", 18},
    {"vitality", "+%.1f%% damage reduction (45%% cap)", 6},
    {"overcharge", "+%.1f%% damage; −2%% speed", 22},
    {"xp_gain", "+%.1f%% essence gained", 12},
    {"close_damage", "+%.1f%% close-range damage", 16},
};

// The text is cut at 255 bytes, so a longer format needs a larger buffer.
std::string format_real(const char* fmt, double value) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

// Looks at the prefix only, so it also accepts an id that has no row in the catalogue.
bool starts_with_run(const std::string& id) { return id.rfind(AbilityCatalog::RUN_BONUS_PREFIX, 0) == 0; }

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// The pointers stay valid because the tables are static and never change after they are built. A
// table that could grow later would leave them dangling.
const std::map<std::string, const Record*>& index() {
  static const std::map<std::string, const Record*> by_id = [] {
    std::map<std::string, const Record*> out;
    // First match wins: upgrades, then unions, then run bonuses.
    for (const auto* table : {&AbilityCatalog::UPGRADES(), &AbilityCatalog::FUSIONS(), &AbilityCatalog::FALLBACKS()})
      for (const Record& row : *table) out.emplace(row["id"].get<std::string>(), &row);
    return out;
  }();
  return by_id;
}

// The id in capitalised words, split at underscores and lower-to-upper changes.
std::string words_of(const std::string& id) {
  std::string out;
  // True while the next letter begins a word. "moon_warden" becomes "Moon Warden" and
  // "stormCaller" becomes "Storm Caller".
  bool start = true;
  char prev = 0;
  for (char c : id) {
    if (c == '_') {
      // Leading underscores add no space and a run of them adds one, so "ab__c" becomes "Ab C".
      if (!out.empty() && out.back() != ' ') out += ' ';
      start = true;
    } else {
      // Splits only directly after a lower-case letter: capitals in a row stay together, and so
      // does "tier2Boss", which becomes "Tier2Boss".
      if (!start && prev >= 'a' && prev <= 'z' && c >= 'A' && c <= 'Z') {
        out += ' ';
        start = true;
      }
      out += start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      start = false;
    }
    prev = c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Changes only a to z; the bytes of accented or other UTF-8 characters pass through as they are.
std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

struct ScopeState {
  // Without a value nothing has been installed yet, which makes scopes() load the file. An empty
  // map is a real answer: no ability is tied to a class.
  std::optional<std::map<std::string, std::string>> exclusive;
  std::string error;  // why the scope file was not usable
  // Borrowed, not owned: whoever sets it must keep it alive until it is replaced or cleared.
  const HeroClassDirectory* directory = nullptr;
};

ScopeState& scope_state() {
  static ScopeState state;
  return state;
}

// Stores the result even when the load failed, so the problem is logged here once and scopes()
// does not try the file again at each question. The class directory is left alone.
void install(const AbilityScopes& scopes) {
  if (!scopes.ok()) log_error(std::string(AbilityScopes::MISSING_MESSAGE) + ": " + scopes.error);
  scope_state().exclusive = scopes.exclusive;
  scope_state().error = scopes.error;
}

const std::map<std::string, std::string>& scopes() {
  ScopeState& state = scope_state();
  // First use without load_scopes: the game's resource folder
  // ($VORNGLADE_RESOURCES, else "resources" beside the executable).
  if (!state.exclusive) install(AbilityScopes::load(StoragePaths::resource_dir()));
  // A reference into the shared state: a later install() replaces what it shows, so it is not for
  // keeping.
  return *state.exclusive;
}

}  // namespace

// The order matters: UPGRADES() and active_for_class() keep it. An id that acts as an attack must
// also be listed in ACTIVE_IDS(), or kind_of() takes it for a passive.
const std::vector<Record>& AbilityCatalog::BASE_UPGRADES() {
  static const std::vector<Record> rows = {
      upgrade("basic_shot", "Signature Shot", 5, "common", "➹", "Improve your hero's aimed signature attack"),
      upgrade("damage", "Sharpened Strikes", 5, "common", "✦", "+18% damage to every attack"),
      upgrade("cooldown", "Quick Hands", 5, "uncommon", "↻", "All attacks trigger 10% faster"),
      upgrade("speed", "Swift Boots", 5, "common", "➜", "+10% movement speed"),
      upgrade("health", "Heartwood", 5, "common", "♥", "+18% max health and fully heal"),
      upgrade("projectile", "Twin Bloom", 3, "rare", "❈", "+1 projectile to aimed volleys"),
      upgrade("range", "Far Reach", 5, "common", "◎", "+20% targeting range"),
      upgrade("magnet", "Moss Magnet", 5, "common", "◇", "Pull essence from 45 px farther"),
      upgrade("armor", "Barkskin", 5, "common", "⬟", "Reduce each incoming hit by 1.5"),
      upgrade("regen", "Dewdrop Heart", 5, "common", "💧", "Regenerate 0.45 health per second"),
      upgrade("projectile_speed", "Gale Fletching", 5, "uncommon", "➤", "Projectiles travel 14% faster"),
      upgrade("pierce", "Piercing Sap", 4, "rare", "⇢", "Projectiles pass through +1 enemy"),
      upgrade("crit", "Clover Sight", 5, "rare", "♣", "Projectile hits gain +8% critical-hit chance"),
      upgrade("crit_power", "Predator's Focus", 4, "rare", "◉", "Projectile critical hits gain +35% damage"),
      upgrade("dodge", "Mothstep", 5, "rare", "〰", "+7% chance to evade a hit"),
      upgrade("lifesteal", "Siphon Root", 5, "epic", "❣", "Recover 1.2% of damage dealt"),
      upgrade("area", "Wide Canopy", 5, "uncommon", "◌", "Attack areas and sprites grow 14%"),
      upgrade("duration", "Lasting Spores", 5, "uncommon", "⌛", "Projectiles and fields last 15% longer"),
      upgrade("thorns", "Bramblehide", 5, "uncommon", "✤", "Return 7 damage when struck"),
      upgrade("recovery_burst", "Springwater", 4, "common", "✚",
              "Immediately recover 28% max health; consumes no passive slot"),
      upgrade("execution", "Withering Mark", 5, "rare", "☠", "Projectile hits execute enemies 3.5% earlier"),
      upgrade("echo", "Echoing Volley", 5, "epic", "≋", "+10% chance to fire an extra shot"),
      upgrade("slow", "Frost Pollen", 5, "common", "❄", "Projectile hits slow enemies 10% more"),
      upgrade("focus", "Zovaduriv Bond", 5, "uncommon", "∞", "Raise the party's best duo-charge bonus by 18%"),
      upgrade("vitality", "Ancient Bark", 5, "epic", "⬢", "Reduce all incoming damage by 6%"),
      upgrade("overcharge", "Wild Growth", 4, "epic", "⚡", "+22% damage, but 2% less move speed"),
      upgrade("xp_gain", "Scholar's Moss", 5, "uncommon", "✧", "Raise the party's best shared-essence bonus by 12%"),
      upgrade("close_damage", "Point-Blank Bloom", 5, "uncommon", "◈", "+16% projectile damage against nearby enemies"),
      upgrade("thorn_halo", "Thorn Halo", 4, "common", "❋", "Orbiting leaves damage nearby enemies"),
      upgrade("sunseed", "Sunseed Burst", 4, "uncommon", "☀", "Periodically fire in every direction"),
      upgrade("root_pulse", "Rootshock", 4, "common", "⌁", "A slowing damage pulse erupts around you"),
      upgrade("fireflies", "Firefly Swarm", 4, "rare", "✺", "Fireflies strike several nearby enemies at once"),
      upgrade("spore_field", "Sporefield", 4, "uncommon", "♨", "Grow persistent damaging fungal zones"),
      upgrade("moon_boomerang", "Moonpetal Arc", 4, "rare", "☾", "A wide moonpetal ring cuts distant mobs"),
      upgrade("guardian_wisp", "Guardian Wisp", 4, "epic", "●", "A companion heals and strikes nearby mobs"),
      upgrade("vorn_nova", "Vorn Nova", 4, "legendary", "✹", "Periodically blast a huge area"),
  };
  return rows;
}

// The base rows come first, then the expansion's. Should both hold the same id, index() finds the
// base row.
const std::vector<Record>& AbilityCatalog::UPGRADES() {
  static const std::vector<Record> rows = [] {
    std::vector<Record> out = BASE_UPGRADES();
    const auto& expansion = AbilityExpansion::UPGRADES();
    out.insert(out.end(), expansion.begin(), expansion.end());
    return out;
  }();
  return rows;
}

// These rows carry no "fusion" flag. describe() writes its "Requires" text only for a record where
// that flag is true, so whoever makes a union offer has to set it; a bare row shows its plain
// description.
const std::vector<Record>& AbilityCatalog::FUSIONS() {
  static const std::vector<Record> rows = [] {
    std::vector<Record> out;
    for (const FusionRow& f : fusion_rows()) {
      Record requirements = Record::object();
      requirements[f.first.id] = f.first.rank;
      requirements[f.second.id] = f.second.rank;
      out.push_back(Record{{"id", f.id},
                           {"name", f.name},
                           {"description", f.description},
                           {"icon", f.icon},
                           {"requirements", requirements},
                           {"rarity", f.rarity}});
    }
    return out;
  }();
  return rows;
}

// The amounts in these texts (20%, 12% and 8 px) are repeated in describe(), which prints them
// scaled, so both places must change together.
const std::vector<Record>& AbilityCatalog::FALLBACKS() {
  static const std::vector<Record> rows = {
      Record{{"id", "run_mend"}, {"name", "Dewfall"}, {"description", "Recover 20% max health"}, {"max", 0},
             {"rarity", "common"}},
      Record{{"id", "run_guard"}, {"name", "Bark Renewal"}, {"description", "Recover 12% max health"}, {"max", 0},
             {"rarity", "common"}},
      Record{{"id", "run_reach"}, {"name", "Gentle Growth"}, {"description", "+8 px pickup radius"}, {"max", 0},
             {"rarity", "common"}},
  };
  return rows;
}

// The signature attack "basic_shot" is in this list too, so is_active() is true for it, and code
// that wants only the area attacks has to leave it out itself.
const std::vector<std::string>& AbilityCatalog::ACTIVE_IDS() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> out = {"basic_shot",  "thorn_halo",     "sunseed",       "root_pulse", "fireflies",
                                    "spore_field", "moon_boomerang", "guardian_wisp", "vorn_nova"};
    const auto& expansion = AbilityExpansion::ACTIVE_IDS();
    out.insert(out.end(), expansion.begin(), expansion.end());
    return out;
  }();
  return ids;
}

const std::vector<std::string>& AbilityCatalog::CONSUMABLE_IDS() {
  static const std::vector<std::string> ids = {"recovery_burst"};
  return ids;
}

// Gives a shared empty list for an id that is no union. is_fusion() relies on this: having
// requirements is what makes an id a union.
const std::vector<FusionRequirement>& AbilityCatalog::fusion_requirements(const std::string& fusion_id) {
  static const std::map<std::string, std::vector<FusionRequirement>> by_id = [] {
    std::map<std::string, std::vector<FusionRequirement>> out;
    for (const FusionRow& f : fusion_rows()) out[f.id] = {f.first, f.second};
    return out;
  }();
  static const std::vector<FusionRequirement> none;
  const auto it = by_id.find(fusion_id);
  return it == by_id.end() ? none : it->second;
}

// An unknown id gives an empty object, not an error, so callers test the row with empty(). The
// reference stays valid for the life of the program.
const Record& AbilityCatalog::definition(const std::string& id) {
  static const Record empty = Record::object();
  const auto& by_id = index();
  const auto it = by_id.find(id);
  return it == by_id.end() ? empty : *it->second;
}

bool AbilityCatalog::has_definition(const std::string& id) { return index().count(id) > 0; }

std::string AbilityCatalog::rarity_for(const std::string& id) {
  const auto& by_id = index();
  const auto it = by_id.find(id);
  return it == by_id.end() ? "common" : string_or(*it->second, "rarity", "common");
}

// An unknown id counts as 1.0, so scaling by it leaves a base number unchanged.
double AbilityCatalog::power_for(const std::string& id) {
  if (!has_definition(id)) return 1.0;
  return UpgradeRarity::tier_power(rarity_for(id));
}

// The order of the checks decides. The definition comes first, so an id that merely has the
// run-bonus prefix is Unknown. Signature comes before Active, because the signature attack is
// listed among the actives as well. Passive is whatever remains, which means a new kind needs its
// own check above that line.
UpgradeKind AbilityCatalog::kind_of(const std::string& id) {
  if (!has_definition(id)) return UpgradeKind::Unknown;
  if (id == SIGNATURE_ID) return UpgradeKind::Signature;
  if (is_run_bonus(id)) return UpgradeKind::RunBonus;
  if (is_fusion(id)) return UpgradeKind::Union;
  if (is_consumable(id)) return UpgradeKind::Consumable;
  if (contains(ACTIVE_IDS(), id)) return UpgradeKind::Active;
  return UpgradeKind::Passive;
}

bool AbilityCatalog::is_active(const std::string& id) { return contains(ACTIVE_IDS(), id); }
bool AbilityCatalog::is_consumable(const std::string& id) { return contains(CONSUMABLE_IDS(), id); }
bool AbilityCatalog::is_run_bonus(const std::string& id) { return starts_with_run(id); }
bool AbilityCatalog::is_fusion(const std::string& id) { return !fusion_requirements(id).empty(); }
// Goes through kind_of() because passives have no list of their own; an unknown id is therefore
// not passive.
bool AbilityCatalog::is_passive(const std::string& id) { return kind_of(id) == UpgradeKind::Passive; }

// An empty string means no class owns the id, which is also the answer for an unknown id.
std::string AbilityCatalog::exclusive_class(const std::string& id) {
  const auto& map = scopes();
  const auto it = map.find(id);
  return it == map.end() ? std::string() : it->second;
}

// Answers no when in doubt: an unknown id, an unknown class, or no class directory set all give
// false. With no directory, active_for_class() is therefore empty for every class.
bool AbilityCatalog::allowed_for_class(const std::string& id, const std::string& class_id) {
  if (!has_definition(id)) return false;
  const HeroClassDirectory* directory = scope_state().directory;
  if (directory == nullptr || !directory->has_class(class_id)) return false;
  const std::string exclusive = exclusive_class(id);
  return exclusive.empty() || exclusive == class_id;
}

// Returns copies in catalogue order. The signature attack can be among them, since is_active()
// counts it.
std::vector<Record> AbilityCatalog::active_for_class(const std::string& class_id) {
  std::vector<Record> out;
  for (const Record& row : UPGRADES()) {
    const std::string id = row["id"].get<std::string>();
    if (is_active(id) && allowed_for_class(id, class_id)) out.push_back(row);
  }
  return out;
}

// Without a class directory the label is made from the class id itself: "moon_warden" reads "MOON
// WARDEN ONLY". An id with no owner, even an unknown one, reads "ALL HEROES".
std::string AbilityCatalog::scope_label(const std::string& id) {
  if (id == SIGNATURE_ID) return "HERO UNIQUE";
  const std::string exclusive = exclusive_class(id);
  if (exclusive.empty()) return "ALL HEROES";
  const HeroClassDirectory* directory = scope_state().directory;
  const std::string label = directory != nullptr ? directory->class_label(exclusive) : words_of(exclusive);
  return upper_ascii(label) + " ONLY";
}

std::string AbilityCatalog::signature_name_for(const AbilityHero* hero) {
  return hero != nullptr && hero->has_rivuvovu_signature() ? "Spore Bloom" : "Signature Shot";
}

// The first branch that fits returns, so the order below is part of the result. An id that no
// branch knows ends with the record's own description. The numbers come from the id's catalogue
// rarity, not from a rarity written in the record passed in.
std::string AbilityCatalog::describe(const Record& upgrade, const AbilityHero* hero) {
  const std::string id = string_or(upgrade, "id", "");
  const std::string description = string_or(upgrade, "description", "");
  const double power = power_for(id);

  // 1. Area actives print their numbers at the hero's next rank.
  if (is_active(id) && id != SIGNATURE_ID) {
    // The figures depend on the hero's rank and stats, so without a hero only the plain text can
    // be shown.
    if (hero == nullptr) return description;
    return AbilityExpansion::describe(id, hero->get_upgrade_level(id) + 1, *hero);
  }
  // 2. Run bonuses.
  if (starts_with_run(id)) {
    // With a tier power of 1.5 this would read "+12.0 px pickup radius".
    if (id == "run_reach") return format_real("+%.1f px pickup radius", 8 * power);
    // "run_mend" starts from 20; any other run bonus starts from 12, so a new one with another
    // amount or effect needs its own case.
    return format_real("Recover %.1f%% max health", (id == "run_mend" ? 20 : 12) * power);
  }
  // 3. A union offer names its components in stored order.
  if (bool_or(upgrade, "fusion", false)) {
    // The order comes from the catalogue, the ranks from the offer. A catalogue component that the
    // offer does not list is left out.
    std::vector<std::pair<std::string, std::int64_t>> parts;
    const Record* requirements = get_object(upgrade, "requirements");
    auto rank_of = [&](const std::string& key) {
      return requirements == nullptr ? 0 : int_or(*requirements, key, 0);
    };
    for (const FusionRequirement& r : fusion_requirements(id))
      if (requirements != nullptr && requirements->contains(r.id)) parts.emplace_back(r.id, rank_of(r.id));
    if (requirements != nullptr)
      for (const auto& item : requirements->items()) {
        const std::string& key = item.key();
        // Components that only the offer names are added after the catalogue's, and those already
        // listed are skipped so that none appears twice.
        const bool listed = std::any_of(parts.begin(), parts.end(), [&](const auto& p) { return p.first == key; });
        if (!listed) parts.emplace_back(key, rank_of(key));
      }
    std::string joined;
    for (const auto& [component, rank] : parts) {
      if (!joined.empty()) joined += " + ";
      // A component without a catalogue row is shown by its bare id. For "bloom_barrage" the
      // joined text is "Signature Shot rank 3 + Twin Bloom rank 2".
      const Record& row = definition(component);
      joined += (row.empty() ? component : string_or(row, "name", component)) + " rank " + std::to_string(rank);
    }
    std::string text = description + "\nRequires " + joined + ". Combines their slots.";
    // Only the part of the power above 1 counts, at 20 points for each whole step: 1.5 would give
    // "+10.0%". At 1 the sentence is left out, as it would promise nothing.
    if (power > 1.0) text += " " + format_real("+%.1f%% power to its active components.", (power - 1) * 20);
    return text;
  }
  // 4. Passives and the consumable: the per-rank increment scaled by the tier power.
  for (const CardFormat& card : CARD_FORMATS)
    if (id == card.id) return format_real(card.format, card.base * power);
  // 5. The signature attack.
  if (id == SIGNATURE_ID) {
    // Formatted here and not with format_real(), because these texts take two numbers and the
    // longer one needs more room.
    char buf[512];
    // The same test as in signature_name_for(), so the card's name and its text speak of the same
    // attack. Without a hero, both fall back to the ordinary shot.
    if (hero != nullptr && hero->has_rivuvovu_signature()) {
      std::snprintf(buf, sizeof buf,
                    "Spore Bloom: +%.1f%% damage; −%.1f%% cast cooldown. Infect, puff, then cloud. Extra spore on "
                    "casts 1–2 at ranks 3 and 5; rank 5 empowers the cloud.",
                    12 * power, 6 * power);
    } else {
      std::snprintf(buf, sizeof buf, "+%.1f%% damage; −%.1f%% shot cooldown. Extra shot at rank 3 & 5.", 12 * power,
                    6 * power);
    }
    return buf;
  }
  // 6. Extra projectiles and pierce also raise the extra-shot chance above common.
  if (id == "projectile" || id == "pierce") {
    // At a power of 1 there is no bonus to report. A power of 1.5 would add "+3.0% extra shot
    // chance." on a second line.
    if (power <= 1.0) return description;
    return description + ".\n" + format_real("+%.1f%% extra shot chance.", 6 * (power - 1));
  }
  return description;
}

// Installs the scopes and also returns them, so the caller can test ok() and show the error.
// Calling it again replaces the earlier scopes.
AbilityScopes AbilityCatalog::load_scopes(const std::filesystem::path& resource_dir) {
  AbilityScopes scopes = AbilityScopes::load(resource_dir);
  install(scopes);
  return scopes;
}

void AbilityCatalog::install_scopes(AbilityScopes scopes) { install(scopes); }

std::string AbilityCatalog::scopes_problem() {
  // Called for its effect: it loads the scopes if nothing has yet. Without it, an empty error
  // could just mean that the file had not been read.
  scopes();
  return scope_state().error;
}

// nullptr clears the directory; from then on allowed_for_class() refuses every class, and
// scope_label() makes its labels from class ids.
void AbilityCatalog::set_class_directory(const HeroClassDirectory* directory) {
  scope_state().directory = directory;
}

const HeroClassDirectory* AbilityCatalog::class_directory() { return scope_state().directory; }

}  // namespace vg
