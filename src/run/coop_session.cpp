/*
 * Runs the rules that tie two heroes together in a shared run: where the local hero starts in an
 * online match, the shared focus meter with its burst, and the revival of fallen heroes. Nearly
 * all state lives in the run controller, so the meter, contact flag and revive timers are shared
 * with it. The party special must be configured before focus can charge; after that, time and
 * kills fill the meter and a fresh touch between the heroes spends it. Offline a revive happens on
 * the spot, while online it is only requested and takes effect when the approval arrives.
 */
#include "run/coop_session.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "online/online_client.h"
#include "platform/ui/label.h"
#include "presentation/ability_vfx.h"
#include "presentation/audio_director.h"
#include "presentation/run_hud.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run/vorn_party_rules.h"

namespace vg {

namespace {

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values,
  // which bytes outside ASCII can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string player_key(const VornHero& hero) { return std::to_string(hero.player_id); }

}  // namespace

CoopSession::CoopSession(RunController& run) : run_(run) {
  // The callback captures nothing, so it does not depend on the lifetime of this session.
  run_.enemy_grid.coop_xp_multiplier = [](int players, float distance) {
    return static_cast<float>(VornPartyRules::coop_xp_multiplier(players, distance));
  };
}

std::vector<VornHero*> CoopSession::standing() const {
  std::vector<VornHero*> out;
  for (VornHero* hero : run_.heroes)
    if (hero && hero->active) out.push_back(hero);
  return out;
}

// A local device with no mapped hero counts as not down.
bool CoopSession::_local_hero_down() const {
  const auto it = run_.online_hero_by_device.find(run_.online_local_device_id);
  return it != run_.online_hero_by_device.end() && it->second && !it->second->active;
}

VornHero* CoopSession::_nearest_active_hero_to(Vec2 point) const { return run_.find_nearest_active_hero(point); }

// Reverse lookup by pointer through the device map. An empty result means no device owns the hero,
// and the revive code then sends no request.
std::string CoopSession::_online_device_id_for_hero(const VornHero* hero) const {
  if (!hero) return {};
  for (const auto& [device, mapped] : run_.online_hero_by_device)
    if (mapped == hero) return device;
  return {};
}

// ---------------------------------------------------------------- match start

void CoopSession::_place_local_hero_from_match_states() {
  if (!run_.online_mode || !run_.services().online) return;
  const Record* states = get_array(run_.services().online->current_match_metadata(), "player_states");
  const auto it = run_.online_hero_by_device.find(run_.online_local_device_id);
  if (!states || it == run_.online_hero_by_device.end() || !it->second) return;
  // The first entry for the local device decides. If its coordinates are missing, not finite or
  // outside the arena, the hero stays where it is and later entries are not tried.
  for (const Record& state : *states) {
    if (!state.is_object() || string_or(state, "device_id", "") != run_.online_local_device_id) continue;
    const auto x = get_number(state, "x");
    const auto y = get_number(state, "y");
    const Rect2 arena = RunController::ARENA_BOUNDS;
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return;
    const Vec2 at{static_cast<float>(*x), static_cast<float>(*y)};
    if (!arena.contains(at)) return;
    it->second->position = at;
    // This is a jump, not a walk: the reset keeps interpolation from blending the old and new
    // positions, and the camera is asked to snap as well.
    it->second->reset_physics_interpolation();
    run_.camera_snap_pending = true;
    return;
  }
}

// ---------------------------------------------------------------- party special

void CoopSession::_configure_party_special() {
  run_.active_party_special = VornPartyRules::special_for_heroes(run_.heroes);
  run_.focus_energy = 0.0;
  // Starting from the present contact state means heroes who already touch must part and meet
  // again before it counts as fresh.
  run_._special_contact_was_touching = _party_heroes_touching();
}

// Needs exactly two standing heroes. Comparing squared distances gives the same answer without a
// square root.
bool CoopSession::_party_heroes_touching() const {
  const auto up = standing();
  if (up.size() != 2) return false;
  const float reach = up[0]->get_hero_hitbox_radius() + up[1]->get_hero_hitbox_radius() + CONTACT_SLACK;
  return up[0]->get_hero_hitbox_center().distance_squared_to(up[1]->get_hero_hitbox_center()) <= reach * reach;
}

// The best multiplier among standing heroes applies; they do not add up. With 1.2 and 1.5 the
// result is 1.5, and it never drops below 1.0.
double CoopSession::focus_multiplier() const {
  double best = 1.0;
  for (const VornHero* hero : standing())
    if (std::isfinite(hero->focus_gain_multiplier)) best = std::max(best, static_cast<double>(hero->focus_gain_multiplier));
  return best;
}

double CoopSession::special_number(const char* key, double fallback) const {
  const double v = number_or(run_.active_party_special, key, fallback);
  return std::isfinite(v) ? v : fallback;
}

void CoopSession::_update_party_focus(double delta) {
  const bool has_special = run_.active_party_special.is_object() && !run_.active_party_special.empty();
  if (!has_special || standing().size() != 2) {
    // Losing a partner empties the meter instead of pausing it, so charging starts again from zero
    // after a revive.
    run_.focus_energy = 0.0;
    run_._special_contact_was_touching = false;
    return;
  }
  // With the fallback rate of 0.62 and a multiplier of 1.0, half a second adds 0.31.
  const double gain = std::max(0.0, delta) * special_number("passive_charge_per_second", 0.62) * focus_multiplier();
  run_.focus_energy = std::min(FOCUS_FULL, run_.focus_energy + gain);
  const bool touching = _party_heroes_touching();
  // Fires on the update where contact begins, with the meter already full. If it fills while the
  // heroes are touching, they must separate first.
  if (string_or(run_.active_party_special, "activation", "") == "fresh_hitbox_contact" &&
      run_.focus_energy >= FOCUS_FULL && touching && !run_._special_contact_was_touching)
    _trigger_bloom_burst();
  // Stored after the test above; storing it earlier would hide every new contact.
  run_._special_contact_was_touching = touching;
}

// Only adds charge; a meter filled by a kill is spent later by _update_party_focus. With the
// fallback values and a multiplier of 1.5, an elite adds 3.75. A negative charge counts as zero.
void CoopSession::_add_kill_charge(bool elite) {
  if (!run_.active_party_special.is_object() || run_.active_party_special.empty()) return;
  if (standing().size() != 2) return;
  const double charge = elite ? special_number("elite_kill_charge", 2.5) : special_number("normal_kill_charge", 0.12);
  run_.focus_energy = std::min(FOCUS_FULL, run_.focus_energy + std::max(0.0, charge) * focus_multiplier());
}

void CoopSession::_trigger_bloom_burst(bool broadcast_online, bool authoritative_remote) {
  if (string_or(run_.active_party_special, "id", "") != "bloom_burst") return;
  const auto up = standing();
  if (up.size() != 2 || run_.bloom_burst_cooldown > 0.0) return;
  // A burst reported by the partner skips the local meter check, as the two meters can differ, but
  // still needs two standing heroes and an expired cooldown.
  if (!authoritative_remote && run_.focus_energy < FOCUS_FULL) return;
  run_.bloom_burst_cooldown = BURST_COOLDOWN;
  if (run_.services().audio) run_.services().audio->play_sfx("burst");
  run_.focus_energy = 0.0;
  if (run_.online_mode && broadcast_online && run_.services().online) run_.services().online->send_burst();
  if (run_.hud && run_.hud->focus_hint) {
    run_.hud->focus_hint->set_text("BLOOM BURST!");
    run_.hud->focus_hint->show();
  }
  const float radius = static_cast<float>(special_number("damage_radius", 340.0));
  // With the fallback values, team level 5 gives 28 + 5 * 1.8 = 37 damage.
  const float damage = static_cast<float>(special_number("damage_base", 28.0) +
                                          run_.team_level * special_number("damage_per_team_level", 1.8));
  std::vector<Vec2> centres;
  for (VornHero* hero : up) {
    centres.push_back(hero->position);
    AbilityVfx::spawn_bloom(hero->parent(), hero->position, radius);
  }
  // Every enemy inside either circle is struck once, by the hero nearest to it.
  for (VornEnemy* enemy : run_.enemy_grid.enemies()) {
    if (!enemy || enemy->dead) continue;
    const bool inside = std::any_of(centres.begin(), centres.end(),
                                    [&](Vec2 c) { return enemy->position.distance_to(c) < radius; });
    if (!inside) continue;
    enemy->take_damage(damage, run_.find_nearest_active_hero(enemy->position));
  }
}

void CoopSession::_on_remote_burst_received(const std::string& device_id) {
  if (run_._is_post_boss_phase() || !run_.online_mode) return;
  if (device_id.empty() || device_id == run_.online_local_device_id) return;
  // Only a member of this match fires a burst here.
  if (!run_.online_hero_by_device.count(device_id)) return;
  // Not broadcast again, or the two devices would echo the burst to each other.
  _trigger_bloom_burst(false, true);
}

// ---------------------------------------------------------------- revives

void CoopSession::_update_coop_revives(double delta) {
  if (run_.heroes.size() < 2) return;
  const double step = std::isfinite(delta) ? std::max(0.0, delta) : 0.0;
  for (VornHero* hero : run_.heroes) {
    if (!hero) continue;
    const std::string key = player_key(*hero);
    if (hero->active) {
      if (!hero->revive_indicator_text.empty() || hero->revive_indicator_visible) hero->set_revive_indicator("");
      run_.defeated_elapsed_by_player.erase(key);
      run_.revive_request_cooldown_by_player.erase(key);
      continue;
    }
    // A reference into the map, created at zero on first use. It must not be used after the erase
    // further down.
    double& down = run_.defeated_elapsed_by_player[key];
    down += step;
    const bool ready = down >= RunController::COOP_REVIVE_DELAY;
    if (ready) {
      hero->set_revive_indicator("TOUCH TO REVIVE", true);
    } else {
      // Rounded up, so 2.1 seconds left shows 3 and the countdown never shows 0.
      const int left = std::max(1, static_cast<int>(std::ceil(RunController::COOP_REVIVE_DELAY - down)));
      hero->set_revive_indicator("REVIVE IN " + std::to_string(left));
      continue;
    }
    VornHero* rescuer = _nearest_active_hero_to(hero->position);
    if (!rescuer || rescuer->get_hero_hitbox_center().distance_to(hero->get_hero_hitbox_center()) >
                        RunController::COOP_REVIVE_TOUCH_DISTANCE)
      continue;
    if (run_.online_mode) {
      // Only the device controlling the rescuer asks, so one touch does not produce a request from
      // both sides.
      if (!rescuer->locally_controlled) continue;
      double& cooldown = run_.revive_request_cooldown_by_player[key];
      // Reached only while the rescuer is in touch range, so the wait pauses when they step away.
      // A new entry starts at zero and the first request goes out at once.
      cooldown = std::max(0.0, cooldown - step);
      if (cooldown > 0.0) continue;
      const std::string target = _online_device_id_for_hero(hero);
      if (target.empty() || !run_.services().online) continue;
      run_.services().online->request_revive(target);
      // The hero stays down until _on_revive_approved runs; until then the request repeats at this
      // period.
      cooldown = REVIVE_REQUEST_PERIOD;
      continue;
    }
    hero->revive(REVIVE_HEALTH_FRACTION);
    run_.defeated_elapsed_by_player.erase(key);
    run_.revive_request_cooldown_by_player.erase(key);
    show_revived_toast(*rescuer, *hero);
  }
}

void CoopSession::_on_revive_approved(const std::string& source_device_id, const std::string& target_device_id) {
  if (!run_.online_mode) return;
  const auto source = run_.online_hero_by_device.find(source_device_id);
  const auto target = run_.online_hero_by_device.find(target_device_id);
  if (source == run_.online_hero_by_device.end() || target == run_.online_hero_by_device.end()) return;
  VornHero* rescuer = source->second;
  VornHero* fallen = target->second;
  // A repeated approval for a hero already standing is ignored, so health is not set again.
  if (!rescuer || !fallen || fallen->active) return;
  fallen->revive(REVIVE_HEALTH_FRACTION);
  const std::string key = player_key(*fallen);
  run_.defeated_elapsed_by_player.erase(key);
  run_.revive_request_cooldown_by_player.erase(key);
  // The partner's copy stands up now, not at the next regular input.
  if (target_device_id == run_.online_local_device_id && run_.services().online)
    run_.services().online->send_input(Vec2{}, fallen->position, fallen->health);
  show_revived_toast(*rescuer, *fallen);
  run_._update_hud();
}

void CoopSession::show_revived_toast(const VornHero& rescuer, const VornHero& revived) {
  run_._show_loot_toast(upper(rescuer.hero_name) + " REVIVED " + upper(revived.hero_name), RunController::MINT);
}

}  // namespace vg
