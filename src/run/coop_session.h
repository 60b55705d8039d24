#pragma once
// Playing together: downed heroes and their revives, the party special with
// its focus meter and the bloom burst, and the partner's burst. Owned by the
// run controller, which connects the online client's notifications here.
// The lobby, party and market notifications go to their screens.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/record.h"

namespace vg {

class RunController;
class VornHero;

class CoopSession {
 public:
  static constexpr double REVIVE_REQUEST_PERIOD = 0.75;
  static constexpr float REVIVE_HEALTH_FRACTION = 0.4f;
  static constexpr double BURST_COOLDOWN = 0.9;
  static constexpr double FOCUS_FULL = 100.0;
  static constexpr float CONTACT_SLACK = 1.5f;

  explicit CoopSession(RunController& run);

  // ---- notifications ----
  void _on_revive_approved(const std::string& source_device_id, const std::string& target_device_id);
  void _on_remote_burst_received(const std::string& device_id);
  void _on_party_state_changed(const Record&) {}

  // ---- the run's hooks ----
  void _set_party_menu_available(bool) {}
  void _configure_party_special();
  // A match this device comes back into (after a restart): its hero stands
  // where the service last knew it, not at the seat's spawn.
  void _place_local_hero_from_match_states();
  void _update_coop_revives(double delta);
  void _update_party_focus(double delta);
  // An ordinary or elite enemy's death (local or shared-world) charges the meter.
  void _add_kill_charge(bool elite);
  bool _party_heroes_touching() const;
  void _trigger_bloom_burst(bool broadcast_online = true, bool authoritative_remote = false);
  bool _local_hero_down() const;
  VornHero* _nearest_active_hero_to(Vec2 point) const;
  std::string _online_device_id_for_hero(const VornHero* hero) const;
  bool _account_dismiss_help() { return false; }
  bool _social_dismiss_help() { return false; }

  RunController& run() { return run_; }

 private:
  std::vector<VornHero*> standing() const;
  double focus_multiplier() const;
  double special_number(const char* key, double fallback) const;
  void show_revived_toast(const VornHero& rescuer, const VornHero& revived);

  RunController& run_;
};

}  // namespace vg
