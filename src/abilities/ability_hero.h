#pragma once
// What the ability tables need to know about a hero. The run core's hero
// implements this; tests use a small fake.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/record.h"

namespace vg {

class AbilityHero {
 public:
  virtual ~AbilityHero() = default;

  // The hero's class id in the hero-class data (the hero's `class_id` field).
  virtual std::string hero_class_id() const = 0;
  // True for the spore-casting signature attack (the Rivuvovu hero).
  virtual bool has_rivuvovu_signature() const = 0;

  // Rank of an upgrade, 0 when not owned.
  virtual int get_upgrade_level(const std::string& upgrade_id) const = 0;
  virtual bool is_ability_consumed(const std::string& ability_id) const = 0;
  virtual bool has_fusion(const std::string& fusion_id) const = 0;
  // Every component unconsumed and at or above its required rank.
  virtual bool can_fuse(const Record& requirements) const;

  // Owned unions in unlocking order, then the owned, unconsumed ids of `active_ids`.
  virtual std::vector<std::string> active_inventory(const std::vector<std::string>& active_ids) const = 0;
  // Owned upgrades (first-taken order) that are neither active, consumable nor consumed.
  virtual std::vector<std::string> passive_inventory(const std::vector<std::string>& active_ids) const = 0;

  // One of the 24 scalar stats, read by its field name (`area_multiplier`, `attack_range`, ...).
  virtual double stat_value(std::string_view stat_name) const = 0;
  // Tier power of the id times 1 plus its union rarity bonus (at most 0.13).
  virtual double ability_power(const std::string& ability_id) const = 0;
  // The hero's damage over its class's base damage.
  virtual double damage_multiplier() const = 0;
  // The union flag of the hero's ability controller; false without a controller.
  virtual bool has_synergy(const std::string& union_id) const = 0;
};

}  // namespace vg
