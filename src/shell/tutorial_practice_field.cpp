/*
 * Runs and draws the practice stage. begin() sets up a step, then process() feeds each frame to
 * tick(), which moves the hero and checks the drill's goal. gui_input() moves nothing itself: it
 * only stores where the pointer is, in field units, for the next tick() to steer by. When a goal
 * is met, meet_goal() latches reached_, which stops the drill until the next begin(). Drawing
 * reads the same state; draw_control() sets scale_ and origin_ first, and the drawing helpers
 * depend on both.
 */
#include "shell/tutorial_practice_field.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/render/canvas.h"
#include "platform/render/texture.h"
#include "platform/ui/ui_event.h"
#include "presentation/asset_manifest.h"
#include "presentation/sprite_textures.h"

namespace vg {

namespace {

const Color GOLD_TEXT = Color::hex("ffcf5c");
const Color LILAC_TEXT = Color::hex("cbb1ff");
const Color MINT = Color::hex("8fe1bd");

// std::fmod keeps the sign of x, so -3 over 10 gives -3; adding m turns that into 7. The drifting
// motes need this, as their height turns negative while the clock grows.
float fposmod(float x, float m) {
  const float r = std::fmod(x, m);
  return r < 0.0f ? r + m : r;
}

}  // namespace

PracticeField::PracticeField() {
  set_name("PracticeField");
  set_clip_contents(true);
  set_focus_mode(FocusMode::None);
}

// The smaller ratio lets the whole stage fit: a 1200 x 360 control gives min(1.25, 1) = 1.
float PracticeField::fit_scale(Vec2 size) { return std::min(size.x / WORLD.x, size.y / WORLD.y); }

// Half of the leftover room goes on each side: 1200 x 360 gives scale 1 and origin (120, 0).
Vec2 PracticeField::fit_origin(Vec2 size) { return (size - WORLD * fit_scale(size)) / 2.0f; }

// Inverse of the fitting: in a 1200 x 360 control, local x 600 becomes (600 - 120) / 1 = 480, the
// middle. Points in the margins fall outside the 960 x 360 field, which tick() tolerates because
// it clamps the hero. A control without size would divide by zero, hence the early return.
Vec2 PracticeField::to_field(Vec2 local) const {
  const float s = fit_scale(size());
  if (s <= 0.0f) return {};
  return (local - fit_origin(size())) / s;
}

void PracticeField::begin(int step) {
  step_ = std::clamp(step, 0, 6);
  clock_ = 0.0;
  // The near start is 210 units from the target: already within SHOT_RANGE, but still outside
  // SHARD_REACH, so the shard takes a short walk.
  hero_ = step_ == 2 || step_ == 3 ? HERO_START_NEAR : HERO_START;
  target_ = TARGET;
  hits_ = 0;
  shot_clock_ = 0.0;
  // A negative shot_ means that no shot is in flight; from 0 to 1 it is the fraction of the path
  // flown.
  shot_ = -1.0;
  // A press held over from the previous step must not steer the hero in this one.
  release_pointer();
  assisted = false;
  reached_ = false;
  moving_ = false;
}

// Both fields go together: with touch_id_ left set, gui_input() would ignore every new finger.
void PracticeField::release_pointer() {
  pointer_down_ = false;
  touch_id_ = -1;
}

// The clock stands still while the field is hidden, so a story beat is not missed. Without a
// reader the movement is zero and the pointer can still steer.
void PracticeField::process(double delta) {
  if (!is_visible_in_tree()) return;
  tick(delta, movement_reader ? movement_reader() : Vec2());
}

void PracticeField::tick(double delta, Vec2 movement) {
  // A single NaN added to clock_ would stay there until the next begin(), so bad deltas count as
  // zero.
  if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
  clock_ += delta;
  moving_ = false;
  // The clock has already advanced, so the animation continues after the goal, while moving_ stays
  // false and the hero stands.
  if (step_ < 1 || step_ > 3 || reached_) return;

  // Three sources in rising priority: movement vector, held pointer, assistance. A later one
  // replaces the direction outright.
  Vec2 direction = movement.is_finite() ? movement : Vec2();
  if (pointer_down_) {
    const Vec2 to = pointer_target_ - hero_;
    // Without the stop distance the hero would overshoot and tremble around the pointer: at 60
    // frames a second one step is 3.75 units. Once there, a held pointer still overrides the keys.
    direction = to.length() <= POINTER_STOP ? Vec2() : to.normalized();
  }
  if (assisted) {
    const Vec2 to = target_ - hero_;
    direction = to.length() > 0.0f ? to.normalized() : Vec2();
  }
  // The movement vector is not normalised, so its length sets the speed: (0.5, 0) walks at 112.5
  // units a second. Lengths up to 0.1 count as rest.
  moving_ = direction.length() > 0.1f;
  if (moving_) {
    hero_ += direction * HERO_SPEED * static_cast<float>(delta);
    hero_.x = std::clamp(hero_.x, 60.0f, 900.0f);
    hero_.y = std::clamp(hero_.y, 100.0f, 290.0f);
    moving_time_ += delta;
  }

  const float distance = hero_.distance_to(target_);
  if (step_ == 1) {
    if (distance < RING_REACH) meet_goal();
  } else if (step_ == 2) {
    // The period runs from launch to launch, and a flight lasts a third of a second. A hero who
    // stays in range fires at about 0.85, 1.70 and 2.55 seconds, and the third hit lands near
    // 2.88.
    shot_clock_ += delta;
    if (shot_ >= 0.0) {
      shot_ += SHOT_FLIGHT_RATE * delta;
      // A hit counts on landing, even if the hero has left the range since the launch.
      if (shot_ >= 1.0) {
        shot_ = -1.0;
        ++hits_;
        if (hits_ >= HITS_NEEDED) {
          meet_goal();
          return;
        }
      }
    }
    // shot_clock_ also runs out of range, so a hero who returns after a full period fires at once.
    if (shot_ < 0.0 && distance < SHOT_RANGE && shot_clock_ >= SHOT_PERIOD) {
      shot_clock_ = 0.0;
      shot_ = 0.0;
    }
  } else if (step_ == 3) {
    if (distance < SHARD_REACH) meet_goal();
  }
}

// reached_ is set before the signal, so a listener already sees the goal as met and a second call
// emits nothing.
void PracticeField::meet_goal() {
  if (reached_) return;
  reached_ = true;
  release_pointer();
  objective_reached.emit();
}

bool PracticeField::gui_input(const UiEvent& e) {
  using T = UiEvent::Type;
  const Vec2 local = e.position - global_rect().position;
  switch (e.type) {
    case T::TouchDown:
      // The first finger owns the pointer until it lifts; further fingers are swallowed without
      // effect.
      if (touch_id_ < 0) {
        touch_id_ = e.finger;
        pointer_down_ = true;
        pointer_target_ = to_field(local);
      }
      return true;
    case T::TouchUp:
      if (e.finger == touch_id_) release_pointer();
      return true;
    case T::TouchMove:
      if (e.finger == touch_id_ && touch_id_ >= 0) pointer_target_ = to_field(local);
      return true;
    case T::PointerDown:
      // Mouse events that stem from a touch are skipped, since the touch cases already handle that
      // finger.
      if (e.button == PointerButton::Left && !e.from_touch) {
        pointer_down_ = true;
        pointer_target_ = to_field(local);
      }
      return true;
    case T::PointerUp:
      // A mouse release does not end a press that a finger holds.
      if (e.button == PointerButton::Left && !e.from_touch && touch_id_ < 0) pointer_down_ = false;
      return true;
    case T::PointerMove:
      if (pointer_down_ && touch_id_ < 0 && !e.from_touch) pointer_target_ = to_field(local);
      return true;
    // The matching release may never arrive after these, and the hero would keep walking.
    case T::FocusLost:
    case T::Cancel:
      release_pointer();
      return true;
    default:
      return e.is_pointer();
  }
}

// ---------------------------------------------------------------- drawing

Vec2 PracticeField::field_point(Vec2 p) const { return global_rect().position + origin_ + p * scale_; }

// Text and outline shrink with the stage but never below 1: at scale 0.5, size 30 becomes 15.
void PracticeField::draw_caption(Canvas& canvas, const char* text, Vec2 at, Color color, int size) const {
  TextStyle style;
  style.size = std::max(1, static_cast<int>(std::lround(size * scale_)));
  style.color = color;
  style.outline = std::max(1, static_cast<int>(std::lround(3 * scale_)));
  style.outline_color = Color::hex("0b2534");
  // The point is the baseline: the text's top lies about one cap height above it.
  const Vec2 p = field_point(at) - Vec2(0, style.size * 0.8f);
  canvas.draw_text(text, p, style, HAlign::Center);
}

// `at` is the hero's position in field units; the picture's lower edge lies 20 units below it. The
// sheet is read as 6 columns by 2 rows, of which the top row is drawn, and the width follows the
// cell's proportions. Without a usable texture a plain circle stands in.
void PracticeField::draw_hero(Canvas& canvas, int kind, Vec2 at, float height, bool walking) const {
  const auto& sheets = AssetManifest::HERO_SHEETS;
  auto texture = SpriteTextures::get(sheets[static_cast<std::size_t>(std::clamp(kind, 0, 1))]);
  const float bob = walking || reduced_motion ? 0.0f : 2.0f * std::sin(2.0f * static_cast<float>(clock_));
  if (!texture || !texture->valid()) {
    canvas.fill_circle(field_point(at - Vec2(0, height * 0.4f - bob)), field_length(height * 0.22f),
                       kind == 0 ? Color::hex("6fc3ff") : Color::hex("b89cff"));
    return;
  }
  const Vec2 cell(texture->size().x / 6.0f, texture->size().y / 2.0f);
  // In the story tick() moves nobody, so moving_time_ would stand still; the clock drives the legs
  // there.
  const double t = step_ == 0 ? clock_ : moving_time_;
  // Each column lasts 0.095 seconds: at 0.5 seconds column 5 shows, at 0.6 the cycle is back at 0.
  const int column = walking && !reduced_motion ? static_cast<int>(std::floor(t / 0.095)) % 6 : 0;
  const float w = cell.x * height / cell.y;
  const Vec2 bottom_centre = at + Vec2(0, 20.0f - bob);
  const Rect2 dest(field_point(bottom_centre - Vec2(w / 2, height)), Vec2(w, height) * scale_);
  canvas.draw_texture_region(*texture, Rect2(Vec2(cell.x * column, 0), cell), dest);
}

void PracticeField::draw_swirl(Canvas& canvas, Vec2 c, float r) const {
  for (int k = 0; k < 4; ++k) {
    // The offset k shifts each ring's phase, so the rings do not swell together.
    const float pulse = reduced_motion ? 0.0f : 4.0f * std::sin(1.2f * static_cast<float>(clock_) + k);
    const float radius = r + 10.0f * k + pulse;
    canvas.stroke_circle(field_point(c), field_length(radius), Color(0.7f, 0.48f, 0.94f, 0.65f - 0.13f * k),
                         field_length(3.0f));
  }
  canvas.fill_circle(field_point(c), field_length(std::max(0.0f, r - 5.0f)), Color::hex("302648"));
}

void PracticeField::draw_step_picture(Canvas& canvas) const {
  const float t = static_cast<float>(clock_);
  switch (step_) {
    case 0: {
      // Beats change at 6 and 12 seconds and the last one stays. The 6.0 equals
      // TutorialOverlay::BEAT_SECONDS without referring to it, and the offsets 6.0 and 12.0 below
      // follow from it too.
      const int beat = std::min(2, static_cast<int>(std::floor(clock_ / 6.0)));
      if (beat == 0) {
        const Vec2 c(480, 200);
        canvas.fill_circle(field_point(c), field_length(55), Color::hex("8fe1bd22"));
        const float turn = reduced_motion ? 0.0f : 0.12f * t;
        for (int k = 0; k < 6; ++k) {
          const Vec2 petal = c + Vec2::from_angle(deg_to_rad(60.0f * k) + turn) * 32.0f;
          canvas.fill_circle(field_point(petal), field_length(14), Color::hex("8fe1bd77"));
        }
        canvas.fill_circle(field_point(c), field_length(24), MINT);
        draw_caption(canvas, "THE LAST QUIET GARDEN", {480, 70}, GOLD_TEXT, 30);
      } else if (beat == 1) {
        // Growth starts with the beat and takes 1.8 seconds: at 6.9 seconds grow is 0.5 and the
        // radius 42.5.
        const float grow = reduced_motion ? 1.0f : std::clamp((t - 6.0f) / 1.8f, 0.0f, 1.0f);
        draw_swirl(canvas, {480, 180}, 18.0f + 49.0f * grow);
        draw_caption(canvas, "THEN THE VORN TOOK ROOT", {480, 60}, LILAC_TEXT, 30);
      } else {
        draw_swirl(canvas, {480, 140}, 42);
        // From 12.0 to 14.5 seconds the heroes walk in to x 385 and 575, then stand.
        const float a = reduced_motion ? 1.0f : std::clamp((t - 12.0f) / 2.5f, 0.0f, 1.0f);
        const bool walking = a < 1.0f;
        draw_hero(canvas, 0, {250.0f + 135.0f * a, 255}, 158, walking);
        draw_hero(canvas, 1, {710.0f - 135.0f * a, 255}, 158, walking);
        draw_caption(canvas, "TWO HEROES. ONE LIVING WORLD.", {480, 65}, GOLD_TEXT, 30);
      }
      return;
    }
    case 1: {
      const float radius = 44.0f + (reduced_motion ? 0.0f : 4.0f * std::sin(2.0f * t));
      canvas.stroke_circle(field_point(target_), field_length(radius), MINT, field_length(3));
      draw_caption(canvas, "MOVE HERE", target_ + Vec2(0, 73), MINT, 23);
      return;
    }
    case 2: {
      if (reached_) return;
      const Rect2 post(field_point(target_ + Vec2(-6, -75)), Vec2(12, 93) * scale_);
      canvas.fill_rect(post, Color::hex("b27e50"));
      const Vec2 head = target_ - Vec2(0, 52);
      canvas.fill_circle(field_point(head), field_length(31), Color::hex("cfa06c"));
      canvas.stroke_circle(field_point(head), field_length(19), Color::hex("734754"), field_length(6));
      char hits[24];
      // The 3 is part of the text and does not follow HITS_NEEDED.
      std::snprintf(hits, sizeof hits, "%d / 3 HITS", hits_);
      draw_caption(canvas, hits, target_ + Vec2(0, 73), GOLD_TEXT, 23);
      if (shot_ >= 0.0) {
        // The path starts at the hero's present position, so a shot in flight shifts along as he
        // walks.
        const Vec2 from = hero_ - Vec2(0, 40);
        const Vec2 tip = from + (head - from) * static_cast<float>(std::clamp(shot_, 0.0, 1.0));
        const Vec2 tail = tip - (head - from).normalized() * 18.0f;
        canvas.line(field_point(tail), field_point(tip), GOLD_TEXT, field_length(4));
      }
      return;
    }
    case 3: {
      if (reached_) return;
      canvas.fill_circle(field_point(target_), field_length(26), Color::hex("8fe1bd33"));
      const std::array<Vec2, 4> diamond = {field_point(target_ + Vec2(0, -18)), field_point(target_ + Vec2(12, 0)),
                                           field_point(target_ + Vec2(0, 18)), field_point(target_ + Vec2(-12, 0))};
      canvas.fill_polygon(diamond, MINT);
      draw_caption(canvas, "ESSENCE", target_ + Vec2(0, 73), MINT, 23);
      return;
    }
    case 4:
      draw_hero(canvas, hero_kind, {480, 245}, 172, false);
      draw_caption(canvas, "LEVEL UP", {480, 66}, GOLD_TEXT, 36);
      for (float radius : {95.0f, 107.0f, 119.0f})
        canvas.arc(field_point({480, 180}), field_length(radius), 0.12f * PI, 0.88f * PI, field_length(2),
                   Color::hex("8fe1bd66"));
      return;
    case 5: {
      // An eight-second loop: four seconds of approach, four of standing together. At 2 seconds a
      // is 0.5 and the heroes are at x 372.5 and 587.5.
      const float a = reduced_motion ? 1.0f : std::clamp(fposmod(t, 8.0f) / 4.0f, 0.0f, 1.0f);
      draw_hero(canvas, 0, {300.0f + 145.0f * a, 245}, 156, false);
      draw_hero(canvas, 1, {660.0f - 145.0f * a, 245}, 156, false);
      canvas.line(field_point({340, 250}), field_point({620, 250}), Color::hex("8fe1bd66"), field_length(2));
      if (a >= 1.0f)
        canvas.stroke_circle(field_point({480, 195}), field_length(108), Color::hex("ffcf5c88"), field_length(4));
      draw_caption(canvas, "REVORAD + RIVUVOVU", {480, 62}, GOLD_TEXT, 30);
      return;
    }
    default:
      draw_hero(canvas, hero_kind, {410, 250}, 180, false);
      draw_hero(canvas, 1, {555, 250}, 150, false);
      draw_caption(canvas, "THE COURTYARD IS WAITING", {480, 62}, GOLD_TEXT, 30);
      return;
  }
}

void PracticeField::draw_control(Canvas& canvas) {
  const Rect2 r = global_rect();
  canvas.push_clip(r);
  canvas.fill_rect(r, Color::hex("0b2534"));
  if (auto courtyard = SpriteTextures::get(AssetManifest::COURTYARD); courtyard && courtyard->valid()) {
    // Cover the control: scaled to fill, centred and cropped.
    const Vec2 ts = courtyard->size();
    // The larger ratio leaves no gap: a 1000 x 1000 picture in a 1200 x 360 control gives cover
    // 1.2 and shows a 1000 x 300 strip from y 350.
    const float cover = std::max(r.size.x / ts.x, r.size.y / ts.y);
    const Vec2 shown = r.size / cover;
    SpriteStyle tint;
    tint.tint = Color::hex("8aafa0");
    canvas.draw_texture_region(*courtyard, Rect2((ts - shown) / 2.0f, shown), r, tint);
  }
  canvas.fill_rect(r, Color::hex("08233166"));
  // At least 1, because fposmod() over zero would give NaN.
  const float w = std::max(1.0f, r.size.x);
  const float h = std::max(1.0f, r.size.y);
  // Positions come from the index and clock alone, so nothing is stored per mote. They wrap at the
  // edges and use canvas units, independent of the stage's scale.
  for (int i = 0; i < 30; ++i) {
    const float d = reduced_motion ? 0.0f : static_cast<float>(clock_) * (8 + i % 4);
    const Vec2 mote(fposmod(137.0f * i + d, w), fposmod(73.0f * i - 0.4f * d, h));
    canvas.fill_circle(r.position + mote, 2.0f, Color::hex("8fe1bd88"));
  }
  // Must come before the step picture and the hero, which convert their points with these two.
  scale_ = fit_scale(r.size);
  origin_ = fit_origin(r.size);
  if (scale_ > 0.0f) {
    draw_step_picture(canvas);
    if (step_ >= 1 && step_ <= 3) {
      // Drawn after the step picture, so the hero stands in front of the post and the shard.
      draw_hero(canvas, hero_kind, hero_, 142, moving_);
      if (reached_) draw_caption(canvas, "NICE WORK!", {480, 60}, GOLD_TEXT, 30);
    }
  }
  canvas.pop_clip();
}

}  // namespace vg
