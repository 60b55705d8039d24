#pragma once
// The world's camera as a scene object: the world view draws through it.
#include "platform/render/camera_2d.h"
#include "platform/scene/node_2d.h"

namespace vg {

class WorldCameraNode : public Node2D {
 public:
  explicit WorldCameraNode(std::string name = "WorldCamera") : Node2D(std::move(name)) {}
  Camera2D camera;
  void process(double delta) override { camera.update(static_cast<float>(delta)); }
};

}  // namespace vg
