/*
 * Builds the cards of one level-up. build_offers gathers ready unions and available upgrades, has
 * UpgradeRarity draw up to three, applies the union pity rule and then fills gaps with run
 * bonuses. The pity rule has to run before the fill: it appends to a short row but overwrites the
 * third card of a full one. Nothing is stored here; the miss counters and the generator belong to
 * the caller and are changed in place.
 */
#include "abilities/level_up_offers.h"

#include <map>
#include <set>
#include <string>

#include "abilities/ability_catalog.h"
#include "abilities/ability_hero.h"
#include "abilities/upgrade_rarity.h"

namespace vg {

namespace {

std::vector<Record> draw_from(const std::vector<Record>& candidates, Pcg32& rng, const OfferDraw& d, int count) {
  return UpgradeRarity::select_offers(candidates, rng, d.level, d.elapsed, d.duration, d.luck, d.hero_bonus, count);
}

int size_of(const std::vector<std::string>& list) { return static_cast<int>(list.size()); }

}  // namespace

bool LevelUpOffers::full_ability_loadout(const AbilityHero& hero) {
  const auto& active_ids = AbilityCatalog::ACTIVE_IDS();
  return size_of(hero.active_inventory(active_ids)) >= AbilityCatalog::MAX_ACTIVE_ABILITIES &&
         size_of(hero.passive_inventory(active_ids)) >= AbilityCatalog::MAX_PASSIVE_ABILITIES;
}

bool LevelUpOffers::upgrade_is_available(const AbilityHero& hero, const Record& row, bool has_party_special) {
  const std::string id = string_or(row, "id", "");
  if (!AbilityCatalog::allowed_for_class(id, hero.hero_class_id())) return false;
  if (id == "focus" && !has_party_special) return false;
  const int rank = hero.get_upgrade_level(id);
  // A row without `max` counts as max 0, which even an unowned upgrade reaches, so it is not
  // offered.
  if (hero.is_ability_consumed(id) || rank >= int_or(row, "max", 0)) return false;
  // With both kinds of slot full, only owned upgrades below their maximum remain. fill_run_bonuses
  // adds nothing then either, so the row can end up shorter than three cards.
  if (full_ability_loadout(hero)) return !AbilityCatalog::is_consumable(id) && rank > 0;
  // A further rank needs no new slot, so the slot limits below apply only to new ids.
  if (rank > 0) return true;
  if (AbilityCatalog::is_consumable(id)) return true;
  const auto& active_ids = AbilityCatalog::ACTIVE_IDS();
  if (AbilityCatalog::is_active(id))
    return size_of(hero.active_inventory(active_ids)) < AbilityCatalog::MAX_ACTIVE_ABILITIES;
  return size_of(hero.passive_inventory(active_ids)) < AbilityCatalog::MAX_PASSIVE_ABILITIES;
}

std::vector<Record> LevelUpOffers::ready_unions(const AbilityHero& hero) {
  std::vector<Record> ready;
  const std::string class_id = hero.hero_class_id();
  for (const Record& row : AbilityCatalog::FUSIONS()) {
    const std::string id = row["id"].get<std::string>();
    if (!AbilityCatalog::allowed_for_class(id, class_id) || hero.has_fusion(id)) continue;
    if (!hero.can_fuse(row["requirements"])) continue;
    // The mark goes on a copy, which leaves the catalogue row unchanged.
    Record offer = row;
    offer["fusion"] = true;
    ready.push_back(std::move(offer));
  }
  return ready;
}

std::vector<Record> LevelUpOffers::gather_candidates(const AbilityHero& hero, bool has_party_special,
                                                     const std::vector<Record>& ready) {
  // Unions come first because select_offers keeps the first row of a repeated id.
  std::vector<Record> candidates = ready;
  for (const Record& row : AbilityCatalog::UPGRADES())
    if (upgrade_is_available(hero, row, has_party_special)) candidates.push_back(row);
  return candidates;
}

std::vector<Record> LevelUpOffers::started_union_component_candidates(const AbilityHero& hero,
                                                                      const std::vector<Record>& candidates) {
  // Holds pointers into `candidates`, which must outlive the map and stay unchanged. A repeated id
  // keeps its first row.
  std::map<std::string, const Record*> by_id;
  for (const Record& c : candidates) by_id.emplace(string_or(c, "id", ""), &c);

  int best = 100000;
  std::vector<Record> result;
  const std::string class_id = hero.hero_class_id();
  for (const Record& row : AbilityCatalog::FUSIONS()) {
    const std::string id = row["id"].get<std::string>();
    if (!AbilityCatalog::allowed_for_class(id, class_id) || hero.has_fusion(id)) continue;
    const auto& requirements = AbilityCatalog::fusion_requirements(id);
    // Started means that every component is owned and unconsumed; a single unowned one rules the
    // union out.
    bool started = true;
    for (const FusionRequirement& r : requirements)
      if (hero.get_upgrade_level(r.id) < 1 || hero.is_ability_consumed(r.id)) started = false;
    if (!started) continue;

    int missing = 0;
    std::vector<Record> components;
    for (const FusionRequirement& r : requirements) {
      const int rank = hero.get_upgrade_level(r.id);
      if (rank >= r.rank) continue;
      // Needing ranks 5 and 3 while holding 4 and 1 gives 1 + 2 = 3 missing ranks. A component
      // counts here even if it has no candidate row to offer.
      missing += r.rank - rank;
      const auto it = by_id.find(r.id);
      if (it != by_id.end()) components.push_back(*it->second);
    }
    // Skips unions whose components all have their rank, and those with no missing component among
    // the candidates.
    if (components.empty()) continue;
    if (missing < best) {
      best = missing;
      result = std::move(components);
    } else if (missing == best) {
      // Equally near unions share the result. A component common to two of them can appear twice,
      // which select_offers later reduces to one.
      result.insert(result.end(), components.begin(), components.end());
    }
  }
  return result;
}

bool LevelUpOffers::offers_contain_any(const std::vector<Record>& offers, const std::vector<Record>& targets) {
  std::set<std::string> ids;
  for (const Record& t : targets) ids.insert(string_or(t, "id", ""));
  for (const Record& o : offers)
    if (ids.count(string_or(o, "id", "")) > 0) return true;
  return false;
}

void LevelUpOffers::force_union_related_offer(std::vector<Record>& offers, const std::vector<Record>& targets,
                                              Pcg32& rng, const OfferDraw& draw) {
  // The forced card goes through the same rarity weighting as a normal draw, only over fewer rows.
  std::vector<Record> drawn = draw_from(targets, rng, draw, 1);
  if (drawn.empty()) return;
  if (static_cast<int>(offers.size()) >= OFFER_COUNT)
    offers[OFFER_COUNT - 1] = std::move(drawn.front());
  else
    offers.push_back(std::move(drawn.front()));
}

// At most one counter is above zero after a call, since a ready union clears the progress count
// and the lack of one clears the ready count. A miss is counted before the limit is tested, so
// with a limit of 2 the second miss in a row already forces the card.
void LevelUpOffers::prioritize_union_offer(const AbilityHero& hero, std::vector<Record>& offers,
                                           const std::vector<Record>& candidates, const std::vector<Record>& ready,
                                           int& union_ready_offer_misses, int& union_progress_offer_misses,
                                           Pcg32& rng, const OfferDraw& draw) {
  if (!ready.empty()) {
    union_progress_offer_misses = 0;
    if (offers_contain_any(offers, ready)) {
      union_ready_offer_misses = 0;
      return;
    }
    union_ready_offer_misses += 1;
    if (union_ready_offer_misses >= READY_UNION_PITY) {
      // None of the targets is in the row at this point, so the forced card cannot duplicate one
      // already there.
      force_union_related_offer(offers, ready, rng, draw);
      union_ready_offer_misses = 0;
    }
    return;
  }

  union_ready_offer_misses = 0;
  const std::vector<Record> progress = started_union_component_candidates(hero, candidates);
  // Having no component to offer also resets the count, so only draws that could have shown one
  // add up. The first three misses leave the row alone and the fourth forces a card.
  if (progress.empty() || offers_contain_any(offers, progress)) {
    union_progress_offer_misses = 0;
    return;
  }
  union_progress_offer_misses += 1;
  if (union_progress_offer_misses >= UNION_PROGRESS_PITY) {
    force_union_related_offer(offers, progress, rng, draw);
    union_progress_offer_misses = 0;
  }
}

void LevelUpOffers::fill_run_bonuses(std::vector<Record>& offers, const AbilityHero& hero) {
  if (full_ability_loadout(hero)) return;
  for (const Record& bonus : AbilityCatalog::FALLBACKS()) {
    if (static_cast<int>(offers.size()) >= OFFER_COUNT) break;
    // decorate gives the bonus the `rarity` key that drawn cards already got in select_offers.
    // With one card drawn, the first two table rows are added.
    offers.push_back(UpgradeRarity::decorate(bonus));
  }
}

std::vector<Record> LevelUpOffers::build_offers(const AbilityHero& hero, bool has_party_special,
                                                int& union_ready_offer_misses, int& union_progress_offer_misses,
                                                Pcg32& rng, const OfferDraw& draw) {
  const std::vector<Record> ready = ready_unions(hero);
  const std::vector<Record> candidates = gather_candidates(hero, has_party_special, ready);
  std::vector<Record> offers = draw_from(candidates, rng, draw, OFFER_COUNT);
  prioritize_union_offer(hero, offers, candidates, ready, union_ready_offer_misses, union_progress_offer_misses, rng,
                         draw);
  fill_run_bonuses(offers, hero);
  return offers;
}

}  // namespace vg
