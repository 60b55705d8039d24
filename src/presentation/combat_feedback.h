#pragma once
// Floating damage numbers in the world: pale yellow for damage dealt, pink for damage
// the local hero takes. One node draws every number. At most LIMIT numbers are alive
// (REDUCED_LIMIT with reduced visuals, which also drops the outline and redraws at
// most 20 times a second); beyond the cap new numbers are dropped.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/pcg32.h"
#include "platform/scene/node_2d.h"

namespace vg {

class CombatFeedback : public Node2D {
 public:
  static constexpr int LIMIT = 32;
  static constexpr int REDUCED_LIMIT = 12;
  static constexpr float LIFE = 0.65f;
  static constexpr float RISE_SPEED = 34.0f;
  static constexpr float START_LIFT = 38.0f;
  static constexpr float JITTER = 10.0f;
  static constexpr float REDUCED_REDRAW = 0.05f;
  static constexpr int FONT_SIZE = 21;
  static constexpr int OUTLINE = 4;
  static constexpr int Z = 12;

  struct Entry {
    Vec2 point;  // the text's baseline start, in world units
    float life = LIFE;
    std::string text;
    bool hurt = false;
  };

  explicit CombatFeedback(std::string name = "CombatFeedback");

  // The generator of the sideways jitter (the run's); a private one is used without it.
  Pcg32* rng = nullptr;
  void set_reduced_visuals_source(const bool* flag) { reduced_visuals_ = flag; }
  bool reduced() const { return reduced_visuals_ && *reduced_visuals_; }
  int limit() const { return reduced() ? REDUCED_LIMIT : LIMIT; }

  void hit(Vec2 at, float amount, bool hurt = false);
  void process(double delta) override;
  void draw(Canvas& canvas) override;

  const std::vector<Entry>& entries() const { return entries_; }
  int redraws() const { return redraws_; }
  // "13" for 12.1, "12" for 12.0; empty for a number that is not finite.
  static std::string amount_text(float amount);
  static float alpha_for(float life) { return std::min(1.0f, 4.0f * life); }
  static Color color_for(bool hurt);

 private:
  void redraw();

  std::vector<Entry> entries_;
  const bool* reduced_visuals_ = nullptr;
  float redraw_timer_ = 0.0f;
  int redraws_ = 0;
  Pcg32 own_rng_;
};

}  // namespace vg
