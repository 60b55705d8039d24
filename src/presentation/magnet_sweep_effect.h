#pragma once
// The magnet's flourish: motes fly from the places of the swept essence to the
// collecting hero over 0.48 s, then the effect frees itself. It keeps playing
// while the world is paused.
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/node_2d.h"

namespace vg {

class MagnetSweepEffect : public Node2D {
 public:
  static constexpr float DURATION = 0.48f;
  static constexpr int MAX_MOTES = 24;
  static constexpr int Z = 30;
  static constexpr Color MINT{0.35f, 1.0f, 0.81f};
  static constexpr Color PALE_MINT{0.82f, 1.0f, 0.92f};

  struct Mote {
    Vec2 position;
    Vec2 trail_end;  // 12 % of the way back toward its origin
    float radius;
    float alpha;
  };

  explicit MagnetSweepEffect(std::string name = "MagnetSweepEffect");

  // World points of the swept pickups, and the collector's position at the sweep.
  void setup(std::vector<Vec2> points, Vec2 destination);
  void process(double delta) override;
  void draw(Canvas& canvas) override;

  float age() const { return age_; }
  float progress() const { return clampf(age_ / DURATION, 0.0f, 1.0f); }
  // Quadratic ease-out of the progress.
  float eased() const {
    const float p = progress();
    return 1.0f - (1.0f - p) * (1.0f - p);
  }
  // The origin index mote k starts from, spreading MAX_MOTES motes over a long list.
  static int origin_index(int k, int origin_count);
  // Every mote as it is drawn now (world units).
  std::vector<Mote> motes() const;
  float ring_radius() const { return 12.0f + 20.0f * progress(); }
  float ring_alpha() const { return (1.0f - progress()) * 0.7f; }
  Vec2 target() const { return target_; }

 private:
  std::vector<Vec2> origins_;
  Vec2 target_;
  float age_ = 0.0f;
};

}  // namespace vg
