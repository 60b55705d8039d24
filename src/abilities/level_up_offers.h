#pragma once
// The offer rules of a level-up for one hero: which rows may be offered, the
// union pity rule with its nearest-started-union candidates, forced offers and
// the run bonus fill. The run controller owns the level-up flow and calls these.
#include <vector>

#include "platform/core/pcg32.h"
#include "platform/core/record.h"

namespace vg {

class AbilityHero;

// The arguments every offer draw of one level-up shares.
struct OfferDraw {
  int level = 1;          // team level
  double elapsed = 0.0;   // run clock, seconds
  double duration = 1.0;  // chapter length, seconds
  double luck = 0.0;      // hero's offer luck
  double hero_bonus = 0.0;
};

class LevelUpOffers {
 public:
  static constexpr int OFFER_COUNT = 3;
  // Draws in a row without a ready union / a started union's component before one is forced.
  static constexpr int READY_UNION_PITY = 2;
  static constexpr int UNION_PROGRESS_PITY = 4;

  // At least 5 actives and at least 5 passives.
  static bool full_ability_loadout(const AbilityHero& hero);
  // May this upgrade row be offered to this hero now (class, party special, ranks, slots).
  static bool upgrade_is_available(const AbilityHero& hero, const Record& row, bool has_party_special);
  // Unions allowed for the hero's class, not owned and fusable now; copies marked `fusion` = true.
  static std::vector<Record> ready_unions(const AbilityHero& hero);
  // Ready unions first, then every available upgrade in catalogue order.
  static std::vector<Record> gather_candidates(const AbilityHero& hero, bool has_party_special,
                                               const std::vector<Record>& ready);

  // Candidate rows of the missing components of the hero's nearest started unions.
  static std::vector<Record> started_union_component_candidates(const AbilityHero& hero,
                                                                const std::vector<Record>& candidates);
  static bool offers_contain_any(const std::vector<Record>& offers, const std::vector<Record>& targets);
  // Draws one of the targets; it replaces the third card, or is appended to a shorter row.
  static void force_union_related_offer(std::vector<Record>& offers, const std::vector<Record>& targets, Pcg32& rng,
                                        const OfferDraw& draw);
  // The union pity rule. The two counters are the hero's `union_ready_offer_misses`
  // and `union_progress_offer_misses`; they last for the whole run.
  static void prioritize_union_offer(const AbilityHero& hero, std::vector<Record>& offers,
                                     const std::vector<Record>& candidates, const std::vector<Record>& ready,
                                     int& union_ready_offer_misses, int& union_progress_offer_misses, Pcg32& rng,
                                     const OfferDraw& draw);
  // While the loadout is not full, run bonuses (in table order) fill the row up to 3.
  static void fill_run_bonuses(std::vector<Record>& offers, const AbilityHero& hero);

  // One drawing of offers: gather, select, pity rule, run bonus fill.
  static std::vector<Record> build_offers(const AbilityHero& hero, bool has_party_special,
                                          int& union_ready_offer_misses, int& union_progress_offer_misses,
                                          Pcg32& rng, const OfferDraw& draw);
};

}  // namespace vg
