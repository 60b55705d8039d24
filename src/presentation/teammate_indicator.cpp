/*
 * Points at a partner who is outside the safe part of the screen. process() counts down to
 * refresh(), which pulls the run's state through IndicatorWorld, decides whether a marker is due
 * and stores its place, direction and down state; draw() only paints what was stored.
 */
#include "presentation/teammate_indicator.h"

#include <cmath>

#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"

namespace vg {

TeammateIndicator::TeammateIndicator(std::string name) : Node2D(std::move(name)) {
  // It must notice a paused world (level-up, results) to hide itself.
  set_pause_mode(PauseMode::Always);
}

Rect2 TeammateIndicator::safe_rect() const {
  // At the default 1280 x 720 this leaves x 64 to 1216 and y 210 to 620; an area smaller than the
  // margins gives a zero size, not a negative one.
  const float w = std::max(0.0f, area_size.x - 2.0f * SIDE_MARGIN);
  const float h = std::max(0.0f, area_size.y - TOP_MARGIN - BOTTOM_MARGIN);
  return {SIDE_MARGIN, TOP_MARGIN, w, h};
}

Color TeammateIndicator::state_color() const { return down_ ? Color::hex("ffcf5c") : Color::hex("80dbed"); }

void TeammateIndicator::process(double delta) {
  if (!std::isfinite(delta) || delta < 0.0) return;
  countdown_ -= static_cast<float>(delta);
  if (countdown_ > 0.0f) return;
  countdown_ = REFRESH;
  refresh();
}

void TeammateIndicator::refresh() {
  shown_ = false;
  if (world) {
    state_.heroes.clear();
    world->fill_indicator_state(state_);
    if (state_.playing) {
      const Rect2 safe = safe_rect();
      const Vec2 centre = area_size * 0.5f;
      for (const IndicatorHero& hero : state_.heroes) {
        // Online, a hero not controlled here is a partner; offline it is player 2. A later match
        // overwrites an earlier one.
        const bool partner = state_.online_mode ? !hero.locally_controlled : hero.player_id == 2;
        if (!partner) continue;
        const Vec2 p = state_.canvas_transform.apply(hero.world_position);
        if (!p.is_finite()) continue;
        const bool inside = p.x >= safe.left() && p.x <= safe.right() && p.y >= safe.top() && p.y <= safe.bottom();
        if (inside) continue;
        position_ = safe.clamp(p);
        const Vec2 d = (p - centre).normalized();
        // A partner exactly at the centre has no direction, so the arrow falls back to pointing
        // right.
        direction_ = d.is_zero_approx() ? Vec2{1.0f, 0.0f} : d;
        down_ = !hero.active;
        shown_ = true;
      }
    }
  }
  queue_redraw();
}

void TeammateIndicator::draw(Canvas& canvas) {
  if (!shown_) return;
  const Color colour = state_color();
  const Vec2 p = position_, d = direction_;
  const Vec2 n{-d.y, d.x};
  canvas.fill_circle(p, 24.0f, Color::hex("102e38dd"));
  const Vec2 arrow[3] = {p + d * 16.0f, p - d * 9.0f + n * 10.0f, p - d * 9.0f - n * 10.0f};
  canvas.fill_polygon(arrow, colour);
  TextStyle style;
  style.size = FONT_SIZE;
  style.color = colour;
  style.outline = 4;
  style.outline_color = Color::hex("102e38");
  const float ascent = canvas.fonts() ? canvas.fonts()->ascent(FONT_SIZE) : static_cast<float>(FONT_SIZE);
  canvas.draw_text(caption(), p + Vec2{-42.0f, 46.0f - ascent}, style);
}

}  // namespace vg
