/*
 * Stands in for the hero and the class table that the ability code asks through interfaces. Tests
 * set the hero's public fields directly or chain its two builder methods, and the query methods
 * compute their answers from those fields. The fixture at the end connects the class table and the
 * shipped scopes to the catalog, whose state is shared by the whole process.
 */
#pragma once
// A scripted hero and class table for the ability tests.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_catalog.h"
#include "abilities/ability_hero.h"
#include "abilities/hero_class_directory.h"

namespace vg::abilities_test {

inline constexpr const char* RANGER = "ranger";        // Revorad's class
inline constexpr const char* SPORE_CLASS = "sporecaller";

class FakeClasses : public HeroClassDirectory {
 public:
  bool has_class(const std::string& id) const override { return id == RANGER || id == SPORE_CLASS; }
  // An id outside the two known classes comes back unchanged as its own label.
  std::string class_label(const std::string& id) const override {
    if (id == RANGER) return "Ranger";
    if (id == SPORE_CLASS) return "Spore Caller";
    return id;
  }
};

class FakeHero : public AbilityHero {
 public:
  std::string class_id = RANGER;
  bool rivuvovu = false;
  // A vector rather than a map, because passive_inventory returns ids in this order.
  std::vector<std::pair<std::string, int>> ranks{{"basic_shot", 1}};  // first-taken order
  std::set<std::string> consumed;
  std::vector<std::string> fusions;
  std::map<std::string, double> stats{{"area_multiplier", 1.0},   {"duration_multiplier", 1.0},
                                      {"cooldown_multiplier", 1.0}, {"attack_range", 300.0},
                                      {"crit_multiplier", 1.5},     {"max_health", 100.0}};
  double damage_mult = 1.0;
  std::map<std::string, double> fusion_rarity_bonus;

  // An id already owned gets the new rank and keeps its place in the order; a new id goes to the
  // end. Returns the hero so that calls can be chained.
  FakeHero& with(const std::string& id, int rank) {
    for (auto& [owned, r] : ranks)
      if (owned == id) {
        r = rank;
        return *this;
      }
    ranks.emplace_back(id, rank);
    return *this;
  }
  // Marks the components as consumed but leaves their ranks in place, and doesn't check that the
  // hero owned them. Pushing to `fusions` directly adds the union without consuming anything.
  FakeHero& fused(const std::string& fusion_id) {
    fusions.push_back(fusion_id);
    for (const FusionRequirement& r : AbilityCatalog::fusion_requirements(fusion_id)) consumed.insert(r.id);
    return *this;
  }

  std::string hero_class_id() const override { return class_id; }
  bool has_rivuvovu_signature() const override { return rivuvovu; }
  // Gives 0 for an id not owned; a consumed component still reports its rank.
  int get_upgrade_level(const std::string& id) const override {
    for (const auto& [owned, r] : ranks)
      if (owned == id) return r;
    return 0;
  }
  bool is_ability_consumed(const std::string& id) const override { return consumed.count(id) > 0; }
  bool has_fusion(const std::string& id) const override {
    return std::find(fusions.begin(), fusions.end(), id) != fusions.end();
  }
  std::vector<std::string> active_inventory(const std::vector<std::string>& active_ids) const override {
    // Unions come first, then owned actives in the order of `active_ids`, not the order in which
    // they were taken.
    std::vector<std::string> out = fusions;
    for (const std::string& id : active_ids)
      if (get_upgrade_level(id) > 0 && !is_ability_consumed(id)) out.push_back(id);
    return out;
  }
  std::vector<std::string> passive_inventory(const std::vector<std::string>& active_ids) const override {
    std::vector<std::string> out;
    for (const auto& [id, r] : ranks) {
      const bool active = std::find(active_ids.begin(), active_ids.end(), id) != active_ids.end();
      // Passive is what remains after actives, consumables, rank 0 and consumed ids are taken out.
      if (!active && !AbilityCatalog::is_consumable(id) && r > 0 && !is_ability_consumed(id)) out.push_back(id);
    }
    return out;
  }
  double stat_value(std::string_view name) const override {
    const auto it = stats.find(std::string(name));
    // An unknown name gives 0.0, so a stat the test forgot to set turns a product into zero.
    return it == stats.end() ? 0.0 : it->second;
  }
  double ability_power(const std::string& id) const override {
    const auto it = fusion_rarity_bonus.find(id);
    // The bonus is capped at 0.13: a stored 0.5 on a power of 1.42 gives 1.42 * 1.13 = 1.6046.
    const double bonus = it == fusion_rarity_bonus.end() ? 0.0 : std::min(0.13, it->second);
    return AbilityCatalog::power_for(id) * (1.0 + bonus);
  }
  double damage_multiplier() const override { return damage_mult; }
  bool has_synergy(const std::string& union_id) const override { return has_fusion(union_id); }
};

// Installs the shipped scope file and the two test classes for each test.
class CatalogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    AbilityCatalog::set_class_directory(&classes_);
    const AbilityScopes loaded = AbilityCatalog::load_scopes(VG_RESOURCE_DIR);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on scopes that
    // failed to load.
    ASSERT_TRUE(loaded.ok()) << loaded.error;
  }
  // The catalog holds a bare pointer to classes_, which dies with the fixture, so it must be
  // cleared here. The scopes stay installed until the next load.
  void TearDown() override { AbilityCatalog::set_class_directory(nullptr); }

  FakeClasses classes_;
};

}  // namespace vg::abilities_test
