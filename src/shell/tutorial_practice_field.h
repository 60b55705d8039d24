#pragma once
// The tutorial's practice field: a small drawn stage in a fixed logical space
// of 960 x 360 field units, fitted into whatever room the overlay gives it. It
// tells the story in step 0, runs the three drills of steps 1-3 (reach the
// ring, let the hero land three shots, walk onto the essence shard) and shows
// still pictures in steps 4-6. No enemies, physics or run state.
#include <functional>

#include "platform/core/math.h"
#include "platform/core/signal.h"
#include "platform/ui/control.h"

namespace vg {

class PracticeField : public Control {
 public:
  static constexpr Vec2 WORLD{960.0f, 360.0f};
  static constexpr Vec2 HERO_START{240.0f, 215.0f};
  static constexpr Vec2 HERO_START_NEAR{450.0f, 215.0f};
  static constexpr Vec2 TARGET{660.0f, 215.0f};
  static constexpr float HERO_SPEED = 225.0f;
  static constexpr float RING_REACH = 55.0f;
  static constexpr float SHARD_REACH = 70.0f;
  static constexpr float SHOT_RANGE = 520.0f;
  static constexpr double SHOT_PERIOD = 0.85;
  static constexpr double SHOT_FLIGHT_RATE = 3.0;
  static constexpr int HITS_NEEDED = 3;
  static constexpr float POINTER_STOP = 8.0f;
  static constexpr float MIN_HEIGHT = 190.0f;

  PracticeField();

  // Starts a step afresh: clock, hero, target, shots, pointer and assistance.
  void begin(int step);
  // One frame of the field (the overlay's frame while it shows). `movement`
  // is the movement actions' vector.
  void tick(double delta, Vec2 movement);
  void process(double delta) override;
  void release_pointer();

  // Fitting: the scale and the origin of the field inside a control of `size`.
  static float fit_scale(Vec2 size);
  static Vec2 fit_origin(Vec2 size);
  // A point of the control (local coordinates) in field units.
  Vec2 to_field(Vec2 local) const;

  bool gui_input(const UiEvent& e) override;
  void draw_control(Canvas& canvas) override;
  Vec2 content_minimum_size() const override { return Vec2(0, MIN_HEIGHT); }

  // Emitted once per drill when its goal is met.
  Signal<> objective_reached;
  // The movement actions' vector, read every frame (none: no keyboard or stick).
  std::function<Vec2()> movement_reader;

  // Written by the overlay.
  int hero_kind = 0;
  bool reduced_motion = false;
  bool assisted = false;

  // Read by the overlay and the tests.
  int step() const { return step_; }
  double clock() const { return clock_; }
  Vec2 hero_position() const { return hero_; }
  Vec2 target_position() const { return target_; }
  bool reached() const { return reached_; }
  int hits() const { return hits_; }
  double shot_fraction() const { return shot_; }
  bool pointer_down() const { return pointer_down_; }
  bool moving() const { return moving_; }

 private:
  void meet_goal();
  void draw_hero(Canvas& canvas, int kind, Vec2 at, float height, bool walking) const;
  void draw_caption(Canvas& canvas, const char* text, Vec2 at, Color color, int size) const;
  void draw_swirl(Canvas& canvas, Vec2 center, float radius) const;
  void draw_step_picture(Canvas& canvas) const;
  Vec2 field_point(Vec2 p) const;  // field units → canvas
  float field_length(float v) const { return v * scale_; }

  int step_ = 0;
  double clock_ = 0.0;
  Vec2 hero_ = HERO_START;
  Vec2 target_ = TARGET;
  bool moving_ = false;
  bool pointer_down_ = false;
  Vec2 pointer_target_;
  std::int64_t touch_id_ = -1;
  bool reached_ = false;
  int hits_ = 0;
  double shot_clock_ = 0.0;
  double shot_ = -1.0;
  double moving_time_ = 0.0;
  // Set while drawing.
  mutable float scale_ = 1.0f;
  mutable Vec2 origin_;
};

}  // namespace vg
