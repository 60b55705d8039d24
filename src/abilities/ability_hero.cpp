/*
 * Compares each required rank with the hero's own; empty requirements, an unreadable rank or a
 * consumed component all refuse the fusion.
 */
#include "abilities/ability_hero.h"

namespace vg {

bool AbilityHero::can_fuse(const Record& requirements) const {
  if (!requirements.is_object() || requirements.empty()) return false;
  for (const auto& [id, rank] : requirements.items()) {
    const std::optional<std::int64_t> needed = as_int(rank);
    if (!needed || is_ability_consumed(id) || get_upgrade_level(id) < *needed) return false;
  }
  return true;
}

}  // namespace vg
