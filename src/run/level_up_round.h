#pragma once
// The choice of an offer card and the online level-up round: eligibility,
// applying an upgrade, union or run bonus to a hero, and keeping both devices
// of a party in one round (each chooses for its own hero, mirrors the
// partner's choice, and play resumes when both have chosen or after 30 s).
#include <string>

#include "platform/core/record.h"

namespace vg {

class RunController;
class VornHero;

class LevelUpRound {
 public:
  // Round numbers from a partner outside 0..this are dropped.
  static constexpr int MAX_ROUND = 100000;

  explicit LevelUpRound(RunController& controller) : c_(controller) {}

  bool upgrade_is_available(const VornHero& hero, const Record& row) const;
  static std::string ability_access_label(const Record& definition);
  // The player picked the card with this id; true when it was applied.
  bool choose_upgrade(const std::string& upgrade_id);
  bool apply_upgrade_or_fusion(VornHero& hero, const std::string& upgrade_id, const std::string& rarity);

  void mark_online_local_upgrade_selected(const std::string& upgrade_id);
  void sync_online_party_ready();
  void show_online_level_waiting();
  void update_online_level_up(double delta);
  void try_finish_online_level_up();
  void on_remote_level_up_started(const std::string& device_id, int round_id);
  void on_remote_upgrade_received(const std::string& device_id, const std::string& upgrade_id, int round_id,
                                  const std::string& rarity);
  // `--autoplay`: the first card on screen is taken.
  void autoplay_pick();

 private:
  bool post_boss_phase() const;
  int seconds_left() const;
  std::string wait_line() const;
  VornHero* partner_hero(const std::string& device_id) const;

  RunController& c_;
};

}  // namespace vg
