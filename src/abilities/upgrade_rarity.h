#pragma once
// Rarity tiers: how strong one rank is (power) and how likely a level-up is
// to offer it (weight, shifting with run progress and fortune). A row's rarity
// is fixed in the catalogue; nothing here rolls a rarity for an offer.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/pcg32.h"
#include "platform/core/record.h"

namespace vg {

class AbilityHero;

class UpgradeRarity {
 public:
  static constexpr int TIER_COUNT = 5;
  using Weights = std::array<double, TIER_COUNT>;

  // `RarityTier` rows: id, name, color, power, early, late; common first.
  static const std::vector<Record>& TIERS();
  // The hero fields whose change by one rank is scaled by the tier power.
  static const std::vector<std::string>& SCALAR_STATS();
  // Upper limits of seven of those fields after a scaled upgrade.
  static const std::vector<std::pair<std::string, double>>& CAPS();
  static std::optional<double> cap_for(std::string_view stat);
  // remembered + (current - remembered) * power, then limited by the stat's cap.
  static double scaled_stat(std::string_view stat, double remembered, double current, double power);

  // The tier row with this id; the common row for any other word.
  static const Record& tier(const std::string& id);
  static int tier_index(const std::string& id);  // 0 for an unknown word
  static double tier_power(const std::string& id);

  // max((level - 1) / 30, elapsed / max(1, duration)) in 0..1.
  static double progress(int level, double elapsed, double duration);
  // luck + hero_bonus in 0..1.
  static double fortune(double luck, double hero_bonus);
  // One weight per tier, in tier order, summing to 100.
  static Weights weights(int level, double elapsed, double duration, double luck = 0, double hero_bonus = 0);
  // The tier a real in [0, 1) lands on among the tiers marked filled, or -1 when
  // none is. Rounding never leaves a draw without a tier: a value still above
  // zero after the walk belongs to the last filled tier.
  static int pick_tier(const Weights& weights, const std::array<bool, TIER_COUNT>& filled, double unit);

  // Up to `count` decorated offers with distinct ids, in drawn order. Each
  // offer takes exactly two draws from `rng`: a real for the tier, then an
  // integer for the candidate within it.
  static std::vector<Record> select_offers(const std::vector<Record>& candidates, Pcg32& rng, int level,
                                           double elapsed, double duration, double luck = 0, double hero_bonus = 0,
                                           int count = 3);
  // A deep copy of the row with `rarity` set to the catalogue rarity of its id.
  static Record decorate(const Record& upgrade, const std::string& legacy_rarity = "");
  static std::string describe(const Record& upgrade, const AbilityHero* hero);
  // One tier id drawn by the weights.
  static std::string roll(Pcg32& rng, int level, double elapsed, double duration, double luck = 0,
                          double hero_bonus = 0);
};

}  // namespace vg
