#pragma once
// Steers the second hero of a sandbox run: it follows the leader when it lags
// behind, keeps a fighting distance from the nearest enemy and strafes inside
// that band, changing sides every STRAFE_PERIOD seconds. It only writes the
// hero's steering vector; the hero moves and attacks by its own rules.
#include "platform/core/math.h"
#include "platform/scene/node.h"

namespace vg {

class ActorOwner;
class VornHero;

class VornDebugCompanionAI : public Node {
 public:
  static constexpr float FOLLOW_DISTANCE = 460.0f;
  static constexpr float SEARCH_RADIUS = 900.0f;
  static constexpr float MIN_FIGHT_DISTANCE = 175.0f;
  static constexpr float MAX_FIGHT_DISTANCE = 330.0f;
  static constexpr double STRAFE_PERIOD = 1.4;
  static constexpr float FOLLOW_WEIGHT = 1.35f;
  static constexpr float FIGHT_WEIGHT = 0.45f;

  VornDebugCompanionAI();
  ~VornDebugCompanionAI() override;

  // The steered hero, the hero it follows and the world that answers the
  // nearest-enemy query (none: only following steers).
  void configure(VornHero* ai_hero, VornHero* player_hero, ActorOwner* arena);

  // One fixed-rate tick of steering.
  void step(double delta);
  void physics_process(double delta) override { step(delta); }
  // Leaving the world hands the hero back to its input actions.
  void exit_tree() override;

  float strafe_sign() const { return strafe_sign_; }
  double decision_timer() const { return decision_timer_; }

 private:
  NodeRef<VornHero> hero_;
  NodeRef<VornHero> leader_;
  ActorOwner* world_ = nullptr;
  float strafe_sign_ = 1.0f;
  double decision_timer_ = 0.0;
};

}  // namespace vg
