#pragma once
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/render/camera_2d.h"
#include "platform/render/texture.h"
#include "platform/scene/node_2d.h"

struct SDL_Renderer;

namespace vg {

// An off-screen view: its subtree is drawn into its own texture, at a pixel
// size that may be smaller than its logical size (the logical size is
// stretched over the pixels). Show the picture with a WorldImage. Canvas
// layers inside the view are drawn into the view too, without the camera.
class WorldView : public Node {
 public:
  static constexpr float kMinRenderScale = 0.375f;
  static constexpr float kMaxRenderScale = 1.0f;

  explicit WorldView(std::string name = "WorldViewport") : Node(std::move(name)) {}

  // 2D units the view shows (the world's canvas size); at least 1 × 1.
  void set_logical_size(Vec2 size);
  Vec2 logical_size() const { return logical_size_; }
  // Texture size in pixels, rounded, at least 1 × 1.
  void set_pixel_size(Vec2 size);
  Vec2 pixel_size() const { return pixel_size_; }
  // Sets the pixel size to `basis × scale` with the scale clamped to 0.375..1.
  void resize_for(Vec2 pixel_basis, float render_scale);
  static float clamp_render_scale(float scale);

  void set_filter(TextureFilter filter);
  TextureFilter filter() const { return filter_; }
  void set_clear_color(Color c) { clear_color_ = c; }
  Color clear_color() const { return clear_color_; }

  Camera2D& camera() { return camera_; }
  const Camera2D& camera() const { return camera_; }
  // Logical view units → world, and back, through the camera.
  Vec2 screen_to_world(Vec2 view_point) const { return camera_.screen_to_world(view_point, logical_size_); }
  Vec2 world_to_screen(Vec2 world) const { return camera_.world_to_screen(world, logical_size_); }
  // World → target pixels: logical stretch after the camera.
  Transform2D canvas_transform() const;

  // The picture, created on first draw (nullptr before). Owned by the view.
  RenderTarget* target() const { return target_.get(); }
  // Makes sure the texture exists at the pixel size; the renderer calls it.
  RenderTarget* prepare_target(SDL_Renderer* renderer);

 private:
  Vec2 logical_size_{1280, 720};
  Vec2 pixel_size_{1280, 720};
  TextureFilter filter_ = TextureFilter::Linear;
  Color clear_color_{0, 0, 0, 1};
  Camera2D camera_;
  std::unique_ptr<RenderTarget> target_;
};

// Shows a world view's picture stretched over `size` (from its position).
class WorldImage : public Node2D {
 public:
  explicit WorldImage(std::string name = "WorldImage") : Node2D(std::move(name)) {}
  void set_view(WorldView* view) { view_ = view; }
  WorldView* view() const { return view_.get(); }
  Vec2 size{1280, 720};
  TextureFilter filter = TextureFilter::Linear;
  void draw(Canvas& canvas) override;

 private:
  NodeRef<WorldView> view_;
};

}  // namespace vg
