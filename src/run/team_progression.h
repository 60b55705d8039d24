#pragma once
// The party's shared level: essence raises `team_level`, every level gained
// while playing opens a level-up that pauses the world, and each hero this
// device controls is offered up to three cards in turn. The run controller
// owns the fields; this collaborator runs the operations on them.
#include <limits>
#include <string>

#include "platform/ui/control.h"

namespace vg {

class RunController;
class VornHero;

class TeamProgression {
 public:
  // Largest essence value one gain may carry; anything outside 0..this is dropped.
  static constexpr int MAX_ESSENCE_VALUE = 100000;
  // The level never wraps around.
  static constexpr int MAX_TEAM_LEVEL = std::numeric_limits<int>::max();

  explicit TeamProgression(RunController& controller) : c_(controller) {}

  // Adds essence and raises the level: at most one level (and one level-up)
  // per gain while playing, silently as many as it pays for after the boss.
  void on_essence_collected(int value, bool authoritative_shared);
  // Pauses the world and shows the offers of the first hero to choose.
  void begin_level_up(bool broadcast_online, int forced_round);
  // The cards of the head of the queue, or the end of the choosing.
  void show_upgrade_choices();
  // The head hero has nothing it may take: a toast, and the next hero.
  void complete_empty_upgrade_choice();
  // Removes the cards (freed at the end of the frame).
  void clear_cards();
  // Hides the frame and gives the interface back to the run.
  void close_level_frame();
  // A run start: no hero left choosing, no cards, the frame hidden.
  void reset_for_run();

 private:
  bool has_party_special() const;
  void add_cards(VornHero& hero);

  RunController& c_;
  ControlRef focus_return_;
};

}  // namespace vg
