#pragma once
// The world's camera as a scene object. Once the world view exists it drives
// the view's own camera, so the world is drawn through it.
#include "platform/render/camera_2d.h"
#include "platform/scene/node_2d.h"

namespace vg {

class WorldCameraNode : public Node2D {
 public:
  explicit WorldCameraNode(std::string name = "WorldCamera") : Node2D(std::move(name)) {}

  Camera2D& camera() { return view_camera_ ? *view_camera_ : own_; }
  // Hands the settings over to the view's camera and follows it from now on.
  void use_view_camera(Camera2D* view_camera) {
    if (!view_camera) return;
    *view_camera = own_;
    view_camera_ = view_camera;
  }
  void process(double delta) override { camera().update(static_cast<float>(delta)); }

 private:
  Camera2D own_;
  Camera2D* view_camera_ = nullptr;
};

}  // namespace vg
