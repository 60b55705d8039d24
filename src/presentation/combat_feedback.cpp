/*
 * Queues short-lived damage numbers and draws them all from one node. Hits append entries, the
 * per-frame step ages and lifts them, and drawing only reads what is left. A new number waits for
 * the next redraw request from the frame step, since adding one requests none.
 */
#include "presentation/combat_feedback.h"

#include <cmath>
#include <cstdint>

#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"

namespace vg {

CombatFeedback::CombatFeedback(std::string name) : Node2D(std::move(name)), own_rng_(0x636f6d626174ULL) {
  z_index = Z;
  set_pause_mode(PauseMode::Stop);
}

std::string CombatFeedback::amount_text(float amount) {
  if (!std::isfinite(amount)) return {};
  const double up = std::ceil(static_cast<double>(amount));
  // The clamp keeps the cast to a 64-bit integer defined, as a finite float can be far beyond that
  // range.
  const double clamped = std::clamp(up, -1e15, 1e15);
  return std::to_string(static_cast<std::int64_t>(clamped));
}

Color CombatFeedback::color_for(bool hurt) { return hurt ? Color::hex("ff8891") : Color::hex("fff0b7"); }

void CombatFeedback::hit(Vec2 at, float amount, bool hurt) {
  if (static_cast<int>(entries_.size()) >= limit()) return;
  if (!at.is_finite()) return;
  std::string text = amount_text(amount);
  if (text.empty()) return;
  Pcg32& r = rng ? *rng : own_rng_;
  const float j = r.range_float(-JITTER, JITTER);
  entries_.push_back({at + Vec2{j, -START_LIFT}, LIFE, std::move(text), hurt});
}

void CombatFeedback::redraw() {
  queue_redraw();
  ++redraws_;
}

void CombatFeedback::process(double delta) {
  if (entries_.empty()) return;
  if (!std::isfinite(delta) || delta < 0.0) return;
  const float dt = static_cast<float>(delta);
  // Walking backwards lets an entry be erased without skipping one: only the entries already
  // handled move down.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    Entry& e = entries_[i];
    e.life -= dt;
    e.point.y -= RISE_SPEED * dt;
    if (e.life <= 0.0f) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  redraw_timer_ -= dt;
  // Emptying the list redraws at once, whatever the timer says. Otherwise the last number would
  // stay on screen, because the next call returns early.
  if (redraw_timer_ <= 0.0f || entries_.empty()) {
    redraw();
    redraw_timer_ = reduced() ? REDUCED_REDRAW : 0.0f;
  }
}

void CombatFeedback::draw(Canvas& canvas) {
  if (entries_.empty()) return;
  const bool outline = !reduced();
  const float ascent = canvas.fonts() ? canvas.fonts()->ascent(FONT_SIZE) : static_cast<float>(FONT_SIZE);
  for (const Entry& e : entries_) {
    // Opacity is 4 × life capped at 1, so a number stays solid until 0.25 s remain; at 0.1 s it is
    // 0.4.
    const float a = alpha_for(e.life);
    TextStyle style;
    style.size = FONT_SIZE;
    style.color = color_for(e.hurt).with_alpha(a);
    if (outline) {
      style.outline = OUTLINE;
      style.outline_color = Color(0.03f, 0.1f, 0.12f, a);
    }
    // The entry's point is the baseline; the canvas places text by its top.
    canvas.draw_text(e.text, e.point - Vec2{0.0f, ascent}, style);
  }
}

}  // namespace vg
