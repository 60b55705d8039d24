/*
 * Takes a picked card through its checks, its effect on the hero and, online, the message to the
 * partner and the end of the round. The partner's picks arrive as messages and pass through the
 * same apply step on the mirrored hero. Queue, offers, elapsed time, flags and roster all live in
 * the run controller, so each method reads and changes shared state. Several events can complete a
 * round, and each ends in the same finish check, which does nothing outside the LevelUp state. The
 * roster has to be on the open round before a device is marked ready, so syncing comes first.
 */
#include "run/level_up_round.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "abilities/ability_catalog.h"
#include "abilities/ability_expansion.h"
#include "abilities/level_up_offers.h"
#include "abilities/upgrade_rarity.h"
#include "platform/ui/label.h"
#include "run/run_controller.h"
#include "run/team_progression.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

constexpr double TIMEOUT = RunController::ONLINE_LEVEL_UP_TIMEOUT;

}  // namespace

bool LevelUpRound::post_boss_phase() const {
  return c_.game_state == GameState::PostBossLoot || c_.game_state == GameState::PostBossSaving;
}

// The special flag is true only for a non-empty object; a null or empty party special counts as
// none.
bool LevelUpRound::upgrade_is_available(const VornHero& hero, const Record& row) const {
  const bool special = c_.active_party_special.is_object() && !c_.active_party_special.empty();
  return LevelUpOffers::upgrade_is_available(hero, row, special);
}

std::string LevelUpRound::ability_access_label(const Record& definition) {
  return AbilityCatalog::scope_label(string_or(definition, "id", ""));
}

// ---------------------------------------------------------------- choosing

bool LevelUpRound::choose_upgrade(const std::string& upgrade_id) {
  // 1-2. Only a card that is still on offer.
  if (c_.upgrade_queue.empty()) return false;
  // The pointer refers into the offer list, which is drawn anew further down, so the rarity is
  // copied out while the list is still unchanged.
  const Record* offer = nullptr;
  for (const Record& o : c_.current_upgrade_choices)
    if (string_or(o, "id", "") == upgrade_id) offer = &o;
  if (!offer) return false;
  const std::string rarity = string_or(*offer, "rarity", "common");
  // 3. A refused pick draws fresh offers for the same hero.
  VornHero* hero = c_.upgrade_queue.front();
  if (!hero || !apply_upgrade_or_fusion(*hero, upgrade_id, rarity)) {
    c_._show_upgrade_choices();
    return false;
  }
  // 4-5.
  if (AudioDirector* audio = c_.services().audio.get()) audio->play_sfx("upgrade");
  // Sent before the queue is touched and before the finish check can close the round, so the
  // message carries the round this pick was made in.
  if (c_.online_mode && c_.services().online) c_.services().online->send_upgrade(upgrade_id, c_.online_level_round, rarity);
  // 6-7.
  c_.upgrade_queue.erase(c_.upgrade_queue.begin());
  // Online, the last queued hero leads to waiting for the partner. In the other cases the
  // controller's offer step runs again, offline even with an empty queue.
  if (c_.online_mode && c_.upgrade_queue.empty()) {
    c_.online_local_upgrade_selected = true;
    show_online_level_waiting();
    try_finish_online_level_up();
  } else {
    c_._show_upgrade_choices();
  }
  return true;
}

// Serves both the local pick and the partner's mirrored one, so a received id has to pass the same
// class, eligibility and fusion checks as a card on screen.
bool LevelUpRound::apply_upgrade_or_fusion(VornHero& hero, const std::string& upgrade_id, const std::string&) {
  // 1.
  if (!AbilityCatalog::has_definition(upgrade_id) || !AbilityCatalog::allowed_for_class(upgrade_id, hero.class_id))
    return false;
  // 2. The catalogue's rarity decides, whatever the offer or the message said.
  const std::string rarity = AbilityCatalog::rarity_for(upgrade_id);
  const double power = UpgradeRarity::tier_power(rarity);
  // 3. Run bonuses act at once and give no rank.
  if (AbilityCatalog::is_run_bonus(upgrade_id)) {
    if (LevelUpOffers::full_ability_loadout(hero)) return false;
    if (upgrade_id == "run_reach") {
      hero.pickup_radius += static_cast<float>(8.0 * power);
    } else {
      const double share = upgrade_id == "run_mend" ? 0.2 : 0.12;
      // Heals a share of maximum health, never beyond the maximum. With 150 of 200 health and
      // power 1, run_mend gives 40 for 190, and any other bonus that gets here gives 24 for 174.
      hero.health = std::min(hero.max_health, static_cast<float>(hero.health + hero.max_health * share * power));
    }
    return true;
  }
  // 4. Unions consume their components and strengthen the active ones.
  if (AbilityCatalog::is_fusion(upgrade_id)) {
    const Record& row = AbilityCatalog::definition(upgrade_id);
    const Record requirements = row.contains("requirements") ? row["requirements"] : Record::object();
    // The second test keeps a union from being taken twice, which would otherwise multiply the
    // damage below again.
    if (!hero.can_fuse(requirements) || hero.has_fusion(upgrade_id)) return false;
    if (!hero.apply_fusion(upgrade_id, requirements)) return false;
    // A fifth of the power above 1: power 1.5 gives 0.1, and power 1 gives no bonus.
    const double bonus = (power - 1.0) * 0.2;
    for (const FusionRequirement& part : AbilityCatalog::fusion_requirements(upgrade_id)) {
      if (!AbilityCatalog::is_active(part.id)) continue;
      // Assigned, not added, so a later union with the same component replaces the earlier value.
      // The signature's damage factor below is multiplied in and does accumulate.
      hero.fusion_rarity_bonus[part.id] = static_cast<float>(bonus);
      if (part.id == AbilityCatalog::SIGNATURE_ID) hero.damage *= static_cast<float>(1.0 + bonus);
    }
    return true;
  }
  // 5. An upgrade rank.
  const Record& row = AbilityCatalog::definition(upgrade_id);
  if (!upgrade_is_available(hero, row)) return false;
  return hero.apply_upgrade(upgrade_id, rarity);
}

// ---------------------------------------------------------------- the online round

void LevelUpRound::mark_online_local_upgrade_selected(const std::string& upgrade_id) {
  // The flag makes this a one-time step per selection, so the partner is sent no second choice. An
  // empty id means no upgrade: the receiving side applies nothing but still marks the device
  // ready.
  if (c_.online_local_upgrade_selected) return;
  c_.online_local_upgrade_selected = true;
  if (c_.services().online) c_.services().online->send_upgrade(upgrade_id, c_.online_level_round, "common");
  show_online_level_waiting();
  try_finish_online_level_up();
}

void LevelUpRound::sync_online_party_ready() {
  // 1. The match's devices, sorted (the map keeps them in order).
  std::vector<std::string> ids;
  for (const auto& [device, hero] : c_.online_hero_by_device) ids.push_back(device);
  // 2-4.
  VornPartyRoster& roster = c_.online_party_roster;
  // The roster is configured again only when the set of devices differs. If that or the start of
  // the round is refused, no ready mark is set.
  if (ids != roster.member_ids() && !roster.configure(ids)) return;
  if (!roster.begin_round(c_.online_level_round)) return;
  // The local mark is derived from the flag on each sync, so it is restored after the roster was
  // configured anew.
  if (c_.online_local_upgrade_selected) roster.mark_ready(c_.online_local_device_id, c_.online_level_round);
}

int LevelUpRound::seconds_left() const {
  // Rounds up, so 19.8 s left shows as 20. The tiny subtraction keeps a floating-point excess such
  // as 20.0000000001 from showing as 21.
  const double left = std::ceil(TIMEOUT - c_.online_level_elapsed - 1e-9);
  return static_cast<int>(std::clamp(left, 0.0, TIMEOUT));
}

std::string LevelUpRound::wait_line() const {
  const VornPartyRoster& roster = c_.online_party_roster;
  char line[96];
  if (c_.online_local_upgrade_selected) {
    std::snprintf(line, sizeof line, "PARTY READY %d/%d  \u2022  %d", roster.ready_count(),
                  static_cast<int>(roster.member_ids().size()), seconds_left());
  } else {
    std::snprintf(line, sizeof line, "PARTY READY %d/%d  \u2022  CHOOSE IN %d", roster.ready_count(),
                  static_cast<int>(roster.member_ids().size()), seconds_left());
  }
  return line;
}

void LevelUpRound::show_online_level_waiting() {
  // Syncing first lets the ready count in the wait line include the choice just made here.
  sync_online_party_ready();
  if (c_.team_progression_) c_.team_progression_->clear_cards();
  if (c_.level_title) c_.level_title->set_text("GROWTH LOCKED IN");
  if (c_.level_wait_label) c_.level_wait_label->set_text(wait_line());
}

void LevelUpRound::update_online_level_up(double delta) {
  // 1-3.
  sync_online_party_ready();
  // A negative, infinite or NaN delta counts as no time, so the shared timer can neither run
  // backwards nor become NaN.
  const double step = std::isfinite(delta) && delta > 0.0 ? delta : 0.0;
  c_.online_level_elapsed = std::min(TIMEOUT, c_.online_level_elapsed + step);
  if (c_.level_wait_label) c_.level_wait_label->set_text(wait_line());
  // 4.
  if (c_.online_level_elapsed < TIMEOUT) return;
  // 5. Time is up.
  if (c_.online_local_upgrade_selected) {
    try_finish_online_level_up();
    return;
  }
  // One pick is made per call. With more heroes queued, the elapsed time stays at the limit and
  // the next update picks for the next one.
  if (!c_.current_upgrade_choices.empty() && !c_.upgrade_queue.empty()) {
    const std::string first = string_or(c_.current_upgrade_choices.front(), "id", "");
    // The automatic pick is tried once; a refused one gives up the choice
    // instead of drawing and refusing again on every frame.
    if (!choose_upgrade(first)) mark_online_local_upgrade_selected("");
    return;
  }
  mark_online_local_upgrade_selected("");
}

void LevelUpRound::try_finish_online_level_up() {
  // 1. The loot phase closes the overlay itself; a finished or ended run has no round.
  if (post_boss_phase() || c_.game_state != GameState::LevelUp) return;
  // 2-4.
  sync_online_party_ready();
  // A local choice is required even when time is up; the timeout replaces only the wait for the
  // other devices.
  if (!c_.online_mode || !c_.online_local_upgrade_selected) return;
  if (!c_.online_party_roster.all_ready() && c_.online_level_elapsed < TIMEOUT) return;
  // 5.
  c_.completed_level_round = c_.online_level_round;
  // The completed round is recorded by now, so a late start message for it is ignored and a late
  // choice is only mirrored.
  if (c_.team_progression_) c_.team_progression_->close_level_frame();
  if (c_.level_wait_label) c_.level_wait_label->set_text("");
  c_._set_game_state(GameState::Playing);
  c_.online_level_elapsed = 0.0;
  c_._update_hud();
}

VornHero* LevelUpRound::partner_hero(const std::string& device_id) const {
  if (device_id.empty() || device_id == c_.online_local_device_id) return nullptr;
  // Looked up with find, because indexing would insert an unknown device into the map from which
  // the roster is built.
  const auto it = c_.online_hero_by_device.find(device_id);
  return it == c_.online_hero_by_device.end() ? nullptr : it->second;
}

void LevelUpRound::on_remote_level_up_started(const std::string& device_id, int round_id) {
  // 1. A partner of this match, outside the loot phase, with a sane round.
  if (post_boss_phase() || !c_.online_mode || !partner_hero(device_id)) return;
  if (round_id < 1 || round_id > MAX_ROUND) return;
  // 2-3.
  if (round_id <= c_.completed_level_round) return;
  // Only a running game opens the round; a start message that arrives while a level-up is already
  // open changes nothing.
  if (c_.game_state == GameState::Playing) c_._begin_level_up(false, round_id);
}

void LevelUpRound::on_remote_upgrade_received(const std::string& device_id, const std::string& upgrade_id,
                                              int round_id, const std::string& rarity) {
  if (post_boss_phase() || !c_.online_mode) return;
  VornHero* hero = partner_hero(device_id);
  if (!hero) return;
  if (round_id < 0 || round_id > MAX_ROUND) return;
  // The round this choice counts for, handled once per device.
  int effective = round_id;
  // Round 0 names no round: it counts for the open one, or for the team level when none is open.
  if (effective <= 0) effective = c_.game_state == GameState::LevelUp ? c_.online_level_round : c_.team_level;
  char key[192];
  std::snprintf(key, sizeof key, "%s:%d", device_id.c_str(), effective);
  if (c_.received_upgrade_rounds.count(key)) return;
  // A late choice for a finished round: mirrored, nothing else.
  if (round_id > 0 && round_id <= c_.completed_level_round) {
    // Marked before applying, so a repeated message cannot raise the hero twice, even if the
    // upgrade is refused.
    c_.received_upgrade_rounds[key] = true;
    if (!upgrade_id.empty()) apply_upgrade_or_fusion(*hero, upgrade_id, rarity);
    return;
  }
  // A choice for another round than the open one waits for its own round.
  if (c_.game_state == GameState::LevelUp && round_id > 0 && round_id != c_.online_level_round) return;
  c_.received_upgrade_rounds[key] = true;
  // The partner's choice can arrive before the start message, so it opens the round here too. The
  // comparison below therefore has to come after this step.
  if (c_.game_state == GameState::Playing) c_._begin_level_up(false, round_id > 0 ? round_id : c_.team_level);
  if (!upgrade_id.empty()) apply_upgrade_or_fusion(*hero, upgrade_id, rarity);
  if (round_id == 0 || round_id == c_.online_level_round) {
    sync_online_party_ready();
    c_.online_party_roster.mark_ready(device_id, c_.online_level_round);
    try_finish_online_level_up();
  }
}

void LevelUpRound::autoplay_pick() {
  if (c_.game_state != GameState::LevelUp || c_.upgrade_queue.empty() || c_.current_upgrade_choices.empty()) return;
  // An ability card when there is one (it shows in play at once), else the first card.
  std::string pick = string_or(c_.current_upgrade_choices.front(), "id", "");
  // Offers are searched in order and the first area ability wins; without one, the first card set
  // above stays.
  for (const Record& card : c_.current_upgrade_choices) {
    const std::string id = string_or(card, "id", "");
    if (AbilityExpansion::is_area_active(id)) {
      pick = id;
      break;
    }
  }
  choose_upgrade(pick);
}

}  // namespace vg
