#pragma once
// Every upgrade, union and run bonus a hero can be offered, with its fixed
// rarity, class scope and card text. Class-level tables; no instances.
#include <filesystem>
#include <string>
#include <vector>

#include "abilities/ability_scopes.h"
#include "platform/core/record.h"

namespace vg {

class AbilityHero;
class HeroClassDirectory;

// What a row is; it follows from the lists, not from a field.
enum class UpgradeKind { Unknown, Signature, Active, Consumable, RunBonus, Union, Passive };

struct FusionRequirement {
  std::string id;
  int rank = 0;
};

class AbilityCatalog {
 public:
  // Slot limits: actives (signature and owned unions included) and passives.
  static constexpr int MAX_ACTIVE_ABILITIES = 5;
  static constexpr int MAX_PASSIVE_ABILITIES = 5;
  static constexpr const char* SIGNATURE_ID = "basic_shot";
  static constexpr const char* RUN_BONUS_PREFIX = "run_";

  // Upgrade rows (`UpgradeDefinition`): id, name, description, icon, max, rarity.
  static const std::vector<Record>& BASE_UPGRADES();  // 36 rows
  static const std::vector<Record>& UPGRADES();       // base rows, then the 12 expansion rows
  // Union rows (`FusionDefinition`): id, name, description, icon, requirements, rarity.
  static const std::vector<Record>& FUSIONS();
  // Run bonus rows: id, name, description, max 0, rarity "common"; no icon.
  static const std::vector<Record>& FALLBACKS();
  static const std::vector<std::string>& ACTIVE_IDS();  // 21 ids, basic_shot first
  static const std::vector<std::string>& CONSUMABLE_IDS();

  // A union's requirements in their stored order (records keep keys sorted, so
  // this is where the order lives); empty for an id that is not a union.
  static const std::vector<FusionRequirement>& fusion_requirements(const std::string& fusion_id);

  // The row with this id (upgrades, then unions, then run bonuses); an empty
  // object when there is none.
  static const Record& definition(const std::string& id);
  static bool has_definition(const std::string& id);
  static std::string rarity_for(const std::string& id);
  static double power_for(const std::string& id);

  static UpgradeKind kind_of(const std::string& id);
  static bool is_active(const std::string& id);  // in ACTIVE_IDS, the signature included
  static bool is_consumable(const std::string& id);
  static bool is_run_bonus(const std::string& id);
  static bool is_fusion(const std::string& id);
  static bool is_passive(const std::string& id);

  // Class scopes.
  static std::string exclusive_class(const std::string& id);
  static bool allowed_for_class(const std::string& id, const std::string& class_id);
  static std::vector<Record> active_for_class(const std::string& class_id);
  static std::string scope_label(const std::string& id);
  static std::string signature_name_for(const AbilityHero* hero);

  // The effect sentence of an offer row at the hero's next rank.
  static std::string describe(const Record& upgrade, const AbilityHero* hero);

  // Start-up wiring. The scope file is read once, on the first use that needs
  // it: from the folder given to load_scopes, else from the game's resource
  // folder ($VORNGLADE_RESOURCES, else "resources" beside the executable).
  // A missing or malformed file is logged with "Missing canonical ability
  // scopes" and leaves every id open to every class.
  static AbilityScopes load_scopes(const std::filesystem::path& resource_dir);
  static void install_scopes(AbilityScopes scopes);
  // Why the scope file in use was missing or malformed; "" when it was read.
  static std::string scopes_problem();
  static void set_class_directory(const HeroClassDirectory* directory);
  static const HeroClassDirectory* class_directory();
};

}  // namespace vg
