#pragma once
// The partner marker ("TeammateDirection"): while a run is being played and the
// partner stands outside the safe part of the screen (below the HUD's top band,
// above its bottom band, 64 units in from the sides), a disc with an arrow at the
// nearest safe point points the way, captioned "PARTNER", or "REVIVE" in gold once
// the partner is down. It re-evaluates ten times a second. It draws in the HUD's
// logical space and takes no pointer events.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/node_2d.h"

namespace vg {

// What the marker reads of the run, filled by the run controller on request.
struct IndicatorHero {
  bool locally_controlled = true;
  int player_id = 1;
  bool active = true;
  Vec2 world_position;
};

struct IndicatorWorldState {
  // The run is being played (not paused on a level-up, a result or a menu).
  bool playing = false;
  bool online_mode = false;
  std::vector<IndicatorHero> heroes;  // in party order
  Transform2D canvas_transform;       // world → the marker's space
};

class IndicatorWorld {
 public:
  virtual ~IndicatorWorld() = default;
  virtual void fill_indicator_state(IndicatorWorldState& out) const = 0;
};

class TeammateIndicator : public Node2D {
 public:
  static constexpr float REFRESH = 0.1f;
  static constexpr float SIDE_MARGIN = 64.0f;
  static constexpr float TOP_MARGIN = 210.0f;
  static constexpr float BOTTOM_MARGIN = 100.0f;
  static constexpr int FONT_SIZE = 20;

  explicit TeammateIndicator(std::string name = "TeammateDirection");

  IndicatorWorld* world = nullptr;
  // The marker's own area: the interface's logical size.
  Vec2 area_size{1280.0f, 720.0f};

  void process(double delta) override;
  // One evaluation now (process calls it every REFRESH seconds).
  void refresh();
  void draw(Canvas& canvas) override;

  bool marker_visible() const { return shown_; }
  Vec2 marker_position() const { return position_; }
  Vec2 direction() const { return direction_; }
  bool partner_down() const { return down_; }
  Rect2 safe_rect() const;
  std::string caption() const { return down_ ? "REVIVE" : "PARTNER"; }
  Color state_color() const;

 private:
  IndicatorWorldState state_;
  float countdown_ = 0.0f;
  Vec2 position_;
  Vec2 direction_{1.0f, 0.0f};
  bool shown_ = false;
  bool down_ = false;
};

}  // namespace vg
