#pragma once
// The `--autoplay` stand-in player. Each frame it looks at the arena as a
// player would and presses the first player's movement actions with an
// analogue strength, the way the touch stick does: it runs from what comes
// close, circles the arena to string the horde out behind it, picks up
// essence, gold, gear and (when hurt) hearts that no enemy stands on, and
// steers round walls and scenery. Level-ups take their card through the run's
// own autoplay pick.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/pcg32.h"
#include "platform/scene/node.h"

namespace vg {

class Input;
class RunController;
class VornHero;

class AutoplayPilot final : public Node {
 public:
  // How far an enemy is felt, and how close is too close.
  static constexpr float DANGER_RADIUS = 300.0f;
  static constexpr float PANIC_RADIUS = 110.0f;
  // Pickups are wanted within this reach, unless an enemy is this close to them.
  static constexpr float PICKUP_REACH = 650.0f;
  static constexpr float PICKUP_CROWD = 95.0f;
  // The circle the pilot walks round the arena's middle when nothing calls.
  static constexpr float ORBIT_RADIUS = 560.0f;
  static constexpr float WALL_MARGIN = 170.0f;
  // The edge is felt from this far: a hero the horde pins to the wall is lost,
  // so the pilot turns away long before, and leaves pickups lying by the wall.
  static constexpr float EDGE_MARGIN = 320.0f;
  static constexpr double STUCK_SECONDS = 0.6;
  static constexpr double HANDS_OFF_SECONDS = 1.5;

  AutoplayPilot(RunController& run, Input& input);

  void process(double delta) override;
  void exit_tree() override;

  // The direction chosen on the last frame (length at most 1).
  Vec2 last_direction() const { return last_direction_; }

  // The pure steering: where a hero at `hero` goes, given the enemies near it
  // and the pickups it could fetch (an empty list for none), inside `arena`.
  struct Pickup {
    Vec2 position;
    float worth = 1.0f;  // hearts when hurt count more, essence less
  };
  // `blocked` tells scenery apart from open ground (none: all open).
  // `caution` (1 at full health) weighs the enemies ahead against what the
  // way gives: a hurt hero gives pickups a wider berth.
  static Vec2 steer(Vec2 hero, const std::vector<Vec2>& enemies, const std::vector<Pickup>& pickups,
                    const Rect2& arena, float orbit_sign, const std::function<bool(Vec2)>& blocked = {},
                    float caution = 1.0f);
  static constexpr int DIRECTIONS = 32;
  static constexpr float LOOK_AHEAD = 90.0f;

 private:
  void press(Vec2 direction);
  void release();
  VornHero* pilot_hero() const;

  RunController& run_;
  Input& input_;
  Pcg32 rng_;
  Vec2 last_direction_;
  Vec2 last_position_;
  double still_for_ = 0.0;
  double unstick_left_ = 0.0;
  Vec2 unstick_direction_;
  float orbit_sign_ = 1.0f;
  bool pressing_ = false;
  // A person at the controls: the pilot lets go until they have been still a while.
  std::uint64_t seen_player_input_ = 0;
  double hands_off_ = 0.0;
};

}  // namespace vg
