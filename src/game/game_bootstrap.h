#pragma once
// The first object of the main scene: it picks the canvas, builds the
// off-screen world view with the run controller inside it, lifts the
// interface out of the view and owns the world's render scale.
#include <string>
#include <vector>

#include "platform/render/world_view.h"
#include "platform/scene/node.h"
#include "run/adaptive_render_scale.h"
#include "run/run_controller.h"
#include "run/services.h"

namespace vg {

class GameScreens;

class GameBootstrap : public Node {
 public:
  explicit GameBootstrap(Services& services);

  // Reads the data tables from the resource folder (chapters, hero classes,
  // ability scopes, gear catalogue), installs the class directory the ability
  // tables ask, and reports every problem (the game runs on without what it
  // could not read).
  static std::vector<std::string> load_data_tables(const std::string& resource_dir);

  void ready() override;
  void process(double delta) override;

  void start_up();
  void _on_setting_changed(const std::string& key, const Record& value);
  void _apply_quality();
  void _resize_world();
  // The adaptive render scale's per-frame step.
  void _adapt_render_scale(double delta);

  RunController* main = nullptr;
  // The screens the run routes to (owned by the run controller).
  GameScreens* screens = nullptr;
  WorldView* world_viewport = nullptr;
  WorldImage* world_image = nullptr;
  AdaptiveRenderScale adaptive;  // holds render_scale and the sample fields
  double render_scale() const { return adaptive.render_scale; }
  bool portrait_canvas = false;

 private:
  std::string quality() const;
  Services& services_;
  ConnectionSet connections_;
  bool started_ = false;
};

}  // namespace vg
