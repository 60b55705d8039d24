// Process start: window, drawing services, the main scene and the main loop.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/app.h"
#include "platform/render/canvas.h"
#include "platform/render/world_view.h"
#include "platform/scene/canvas_layer.h"
#include "platform/scene/node_2d.h"
#include "platform/scene/scene_tree.h"

namespace {

// Placeholder world content: slowly drifts the camera so the view is alive.
class DriftingCamera : public vg::Node {
 public:
  explicit DriftingCamera(vg::WorldView* view) : vg::Node("DriftingCamera"), view_(view) {}
  void process(double delta) override {
    if (!view_) return;
    t_ += delta;
    view_->camera().set_target({static_cast<float>(std::cos(t_ * 0.3) * 60.0), static_cast<float>(std::sin(t_ * 0.2) * 30.0)});
  }

 private:
  vg::NodeRef<vg::WorldView> view_;
  double t_ = 0;
};

void draw_placeholder_world(vg::Canvas& c) {
  using vg::Color;
  using vg::Vec2;
  c.fill_rect({-2400, -2400, 4800, 4800}, Color::hex("2b5d4a"));
  for (int i = -24; i <= 24; ++i) {
    c.line({i * 100.0f, -2400}, {i * 100.0f, 2400}, Color::hex("336b56"), 2);
    c.line({-2400, i * 100.0f}, {2400, i * 100.0f}, Color::hex("336b56"), 2);
  }
  std::vector<Vec2> star;
  for (int k = 0; k < 10; ++k) {
    const float a = vg::PI * k / 5.0f - vg::PI / 2;
    const float r = k % 2 ? 40.0f : 95.0f;
    star.push_back({-330 + r * std::cos(a), 40 + r * std::sin(a)});
  }
  c.fill_polygon(star, Color::hex("ffce63"));
  c.polyline(star, Color::hex("163958"), 4, true);
  c.fill_circle({330, 60}, 70, Color::hex("8fe1cf"));
  c.ring({330, 60}, 82, 92, Color::hex("cbb1ff"));
  c.arc({330, 60}, 115, -vg::PI * 0.9f, vg::PI * 0.2f, 10, Color::hex("ff7a59"));
  c.fill_circle({0, 180}, 28, Color::hex("fff8e7"));
  c.set_blend_mode(vg::BlendMode::Additive);
  c.fill_circle({0, 180}, 44, Color(1.0f, 0.6f, 0.3f, 0.35f));
  c.set_blend_mode(vg::BlendMode::Normal);
}

void draw_placeholder_title(vg::Canvas& c, vg::Vec2 canvas) {
  using vg::Color;
  vg::BoxStyle panel;
  panel.background = Color::hex("28658b", vg::Color()).with_alpha(0.92f);
  panel.border_width = {3, 3, 3, 7};
  panel.border_color = {Color::hex("8fe1cf"), Color::hex("8fe1cf"), Color::hex("8fe1cf"), Color::hex("163958")};
  panel.set_corner_radius_all(22);
  panel.shadow_size = 18;
  panel.shadow_offset = {0, 8};
  panel.shadow_color = Color(0, 0, 0, 0.45f);
  const vg::Rect2 box{canvas.x * 0.5f - 340, 60, 680, 190};
  c.draw_box(box, panel);
  vg::TextStyle title;
  title.size = 96;
  title.color = Color::hex("fff8e7");
  title.outline = 5;
  title.outline_color = Color::hex("163958");
  c.draw_text_box("Vornglade", {box.position.x, box.position.y + 10, box.size.x, 120}, title, vg::HAlign::Center,
                  vg::VAlign::Center);
  vg::TextStyle sub;
  sub.size = 26;
  sub.color = Color::hex("ffce63");
  c.draw_text_box("Survive the waves • co-op ✓ — start →", {box.position.x, box.position.y + 128, box.size.x, 40}, sub,
                  vg::HAlign::Center, vg::VAlign::Center);
}

}  // namespace

// The main scene. This placeholder shows the drawing pipeline: a world view
// at a reduced render scale shown through a full-window image, and a canvas
// layer drawn at the window's own resolution above it. The game root takes
// this function's place.
std::unique_ptr<vg::Node> build_root_scene(vg::App& app) {
  auto root = std::make_unique<vg::Node>("Main");
  auto* view = root->emplace_child<vg::WorldView>();
  auto* image = root->emplace_child<vg::WorldImage>();
  image->set_view(view);
  view->set_clear_color(vg::Color::hex("163958"));
  auto* world = view->emplace_child<vg::Node2D>("World");
  world->set_draw_callback(draw_placeholder_world);
  view->emplace_child<DriftingCamera>(view);

  auto resize = [&app, view, image] {
    const vg::Vec2 logical = app.canvas_size();
    view->set_logical_size(logical);
    view->resize_for(logical, 0.67f);
    image->size = logical;
  };
  resize();
  app.window_resized.connect_forever([resize](vg::Vec2) { resize(); });

  auto* ui = root->emplace_child<vg::CanvasLayer>("UI", 20);
  auto* title = ui->emplace_child<vg::Node2D>("Title");
  title->set_draw_callback([&app](vg::Canvas& c) { draw_placeholder_title(c, app.canvas_size()); });
  return root;
}

int main(int argc, char** argv) {
  std::string error;
  const auto options = vg::AppOptions::parse(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "vornglade: %s\n", error.c_str());
    std::fprintf(stderr, "usage: vornglade [--frames N] [--screenshot PATH] [--size WxH] [--fps N] [--no-vsync] [--software]\n");
    return 2;
  }
  vg::App app(*options);
  if (!app.init()) return 1;
  vg::SceneTree tree;
  tree.root()->add_child(build_root_scene(app));
  return app.run(tree);
}
