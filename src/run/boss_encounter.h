#pragma once
// The run controller's side of the boss: when and where it arrives, which
// device runs its pattern, who may hurt it and whose word counts for its
// health and death. Offline the body decides everything itself; online the
// service owns its health, death and time limit, the host runs the pattern and
// the other device replays it.
#include <string>

#include "platform/core/record.h"

namespace vg {

class RunController;
class VornEnemy;
class VornHero;
struct Services;

class BossEncounter {
 public:
  static constexpr float SPAWN_RADIUS = 55.0f;
  static constexpr double NETWORK_PERIOD = 1.0;
  static constexpr double MOTION_PERIOD = 0.1;
  static constexpr double SETTLEMENT_RETRY_PERIOD = 3.0;

  BossEncounter(RunController& run, Services& services);

  bool spawn_boss();
  VornEnemy* boss() const;

  // Owner hooks of the boss body.
  bool is_replica() const;
  bool attacks_allowed() const;
  bool submit_damage(VornEnemy& enemy, float amount, VornHero* source);

  void tick_network(double delta);
  void on_boss_state(const Record& state);
  void on_victory(const Record& result);
  void on_defeat(const Record& result);
  void on_match_resumed(const Record& metadata);
  void on_connection_changed(bool connected);
  void apply_online_clock(const Record& raw_elapsed);
  Record latest_server_checkpoint_summary(const std::string& match_id) const;

  // The boss line under the clock ("" hides it).
  void show_boss_line(const std::string& text);
  std::string boss_line_text() const;

 private:
  bool is_host() const;
  bool identity_changed() const;
  std::string profile_owner() const;

  RunController& run_;
  Services& services_;
};

}  // namespace vg
