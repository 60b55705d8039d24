#pragma once
// Shows a texture or an atlas region, stretched, fitted or covering its rect.
#include "platform/render/scene_renderer.h"
#include "platform/ui/control.h"

namespace vg {

enum class ImageStretch {
  Scale,      // fill the rect, aspect not kept
  Fit,        // keep the aspect, whole image visible, centred
  Cover,      // keep the aspect, fill the rect, cut at the sides
  Center,     // natural size, centred
};

class ImageRect : public Control, public CoversOpaquely {
 public:
  ImageRect();
  std::string theme_kind() const override { return "ImageRect"; }
  void set_image(AtlasRegion region) {
    image_ = region;
    queue_layout();
  }
  void set_texture(const Texture* t) {
    image_ = t ? AtlasRegion{t, Rect2(Vec2(), t->size())} : AtlasRegion{};
    queue_layout();
  }
  const AtlasRegion& image() const { return image_; }
  void set_stretch(ImageStretch s) {
    stretch_ = s;
    queue_layout();
  }
  ImageStretch stretch() const { return stretch_; }
  // Where a fitted or natural-size image sits across its rect (centred by default).
  void set_h_align(HAlign a) { h_align_ = a; }
  void set_tint(Color c) { tint_ = c; }
  // The image's natural size counts towards the minimum size unless turned off.
  void set_expand(bool e) {
    expand_ = e;
    queue_layout();
  }

  // Where the image lands for the current rect (screen coordinates; may exceed it for Cover).
  Rect2 image_dest() const;
  Vec2 content_minimum_size() const override;
  void draw_control(Canvas& canvas) override;
  // Where an opaque picture, untinted, is drawn.
  std::optional<Rect2> opaque_cover() override;

 private:
  AtlasRegion image_;
  ImageStretch stretch_ = ImageStretch::Fit;
  HAlign h_align_ = HAlign::Center;
  Color tint_{1, 1, 1, 1};
  bool expand_ = true;
};

class ColorRect : public Control, public CoversOpaquely {
 public:
  explicit ColorRect(Color c = Color(1, 1, 1, 1)) : color_(c) {}
  std::string theme_kind() const override { return "ColorRect"; }
  void set_color(Color c) { color_ = c; }
  Color color() const { return color_; }
  void draw_control(Canvas& canvas) override;
  // Its rect, when the colour is opaque.
  std::optional<Rect2> opaque_cover() override;

 private:
  Color color_;
};

// A colour ramp across (horizontal) or down the rect.
class GradientRect : public Control {
 public:
  GradientRect() { set_pointer_filter(PointerFilter::Ignore); }
  std::string theme_kind() const override { return "GradientRect"; }
  void set_stops(std::vector<std::pair<float, Color>> stops) { stops_ = std::move(stops); }
  void set_horizontal(bool h) { horizontal_ = h; }
  void draw_control(Canvas& canvas) override;

 private:
  std::vector<std::pair<float, Color>> stops_;
  bool horizontal_ = true;
};

// Draws through a callback, for one-off pictures (paper dolls, bag icons).
class DrawControl : public Control {
 public:
  using DrawFn = std::function<void(Canvas&, Rect2)>;
  DrawControl() = default;
  explicit DrawControl(DrawFn fn) : fn_(std::move(fn)) {}
  std::string theme_kind() const override { return "DrawControl"; }
  void set_draw(DrawFn fn) { fn_ = std::move(fn); }
  void draw_control(Canvas& canvas) override {
    if (fn_) fn_(canvas, global_rect());
  }

 private:
  DrawFn fn_;
};

}  // namespace vg
