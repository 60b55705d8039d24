/*
 * Draws either a bag icon or a paper doll in shades of one accent colour. The two static geometry
 * functions turn a widget size into shapes in local coordinates without touching a canvas, and
 * draw_control() adds the widget's global position and paints them. Sizes are worked out again at
 * each draw, so a resize needs no other call.
 */
#include "presentation/vorn_armory_visual.h"

#include <algorithm>
#include <numbers>

#include "platform/render/canvas.h"

namespace vg {

VornArmoryVisual::PaperDoll VornArmoryVisual::paper_doll_geometry(Vec2 size) {
  PaperDoll d;
  // The smaller ratio fits the whole frame, and the rest becomes equal margins: at 720 x 344 the
  // scale is 1 and the origin's x is (720 - 360) / 2 = 180.
  d.scale = std::min(size.x / FRAME_W, size.y / FRAME_H);
  const float s = d.scale;
  d.origin = Vec2((size.x - FRAME_W * s) / 2, (size.y - FRAME_H * s) / 2);
  auto at = [&](Vec2 p) { return d.origin + p * s; };
  d.centre = at(Vec2(180, 178.5f));
  d.outer_radius = 106.5f * s;
  d.inner_radius = 84 * s;
  // The lower limits keep lines visible on a small widget; this one takes over below a scale of
  // 0.75.
  d.outer_width = std::max(1.5f, 2 * s);
  d.inner_width = std::max(1.0f, 1.25f * s);
  d.connector_width = std::max(1.5f, 2 * s);
  d.dot_radius = std::max(3.0f, 3.5f * s);
  for (std::size_t i = 0; i < CONNECTORS.size(); ++i) d.connectors[i] = {at(CONNECTORS[i].from), at(CONNECTORS[i].to)};
  return d;
}

VornArmoryVisual::Bag VornArmoryVisual::bag_geometry(Vec2 size) {
  const float w = size.x, h = size.y;
  Bag b;
  b.line_width = std::max(2.0f, 0.065f * w);
  b.body = Rect2(Vec2(0.13f * w, 0.30f * h), Vec2(0.74f * w, 0.58f * h));
  b.handle_centre = Vec2(0.5f * w, 0.34f * h);
  b.handle_radius = 0.2f * w;
  b.flap_from = Vec2(0.22f * w, 0.52f * h);
  b.flap_to = Vec2(0.78f * w, 0.52f * h);
  b.clasp = Vec2(0.5f * w, 0.68f * h);
  b.clasp_radius = 0.055f * w;
  return b;
}

VornArmoryVisual::VornArmoryVisual() { set_pointer_filter(PointerFilter::Ignore); }

VornArmoryVisual& VornArmoryVisual::configure(Kind kind, Color accent) {
  kind_ = kind;
  accent_ = accent;
  return *this;
}

void VornArmoryVisual::draw_control(Canvas& canvas) {
  const Vec2 o = global_position();
  const Color a = accent_;
  if (kind_ == Kind::BAG) {
    const Bag b = bag_geometry(size());
    const Rect2 body(o + b.body.position, b.body.size);
    // Alphas are multiplied by the accent's own, so a translucent accent fades the shapes in
    // proportion.
    canvas.fill_rect(body, a.with_alpha(a.a * 0.18f));
    canvas.stroke_rect(body, a, b.line_width);
    canvas.arc(o + b.handle_centre, b.handle_radius, std::numbers::pi_v<float>, 2 * std::numbers::pi_v<float>,
               b.line_width, a, 18);
    canvas.line(o + b.flap_from, o + b.flap_to, a.with_alpha(a.a * 0.72f), b.line_width);
    canvas.fill_circle(o + b.clasp, b.clasp_radius, a);
    return;
  }
  const PaperDoll d = paper_doll_geometry(size());
  canvas.fill_circle(o + d.centre, d.outer_radius, a.with_alpha(a.a * 0.055f));
  canvas.stroke_circle(o + d.centre, d.outer_radius, a.with_alpha(a.a * 0.30f), d.outer_width, 72);
  canvas.stroke_circle(o + d.centre, d.inner_radius, a.with_alpha(a.a * 0.16f), d.inner_width, 72);
  for (const auto& [from, to] : d.connectors) {
    canvas.line(o + from, o + to, a.with_alpha(a.a * 0.58f), d.connector_width);
    canvas.fill_circle(o + to, d.dot_radius, a);
  }
}

}  // namespace vg
