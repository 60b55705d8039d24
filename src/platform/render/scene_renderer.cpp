#include "platform/render/scene_renderer.h"

#include <algorithm>

#include "platform/render/canvas.h"
#include "platform/render/world_view.h"
#include "platform/scene/canvas_layer.h"
#include "platform/scene/node_2d.h"

namespace vg {

namespace {

// World views in the subtree, innermost first; stops below each one found.
void find_views(Node* node, std::vector<WorldView*>& out, bool top) {
  if (!node->visible()) return;
  auto* view = top ? nullptr : dynamic_cast<WorldView*>(node);
  for (const auto& c : node->children()) find_views(c.get(), out, false);
  if (view) out.push_back(view);
}

std::optional<Rect2> intersect(std::optional<Rect2> a, std::optional<Rect2> b) {
  if (!a) return b;
  if (!b) return a;
  const Rect2 r = a->intersection(*b);
  return r.has_area() ? r : Rect2{a->position, {0, 0}};
}

}  // namespace

void SceneRenderer::draw(Node* root, Canvas& canvas, const Transform2D& base) {
  drawn_ = 0;
  if (!root) return;
  // Views nested in views are found by the outer view's own walk.
  std::vector<WorldView*> views;
  find_views(root, views, true);
  RenderTarget* const previous = canvas.target();
  for (WorldView* v : views) render_view(v, canvas);
  if (canvas.target() != previous) canvas.set_target(previous);

  items_.clear();
  order_ = 0;
  view_base_ = base;
  collect(root, base, Transform2D{}, Color{1, 1, 1, 1}, 0, 0, std::nullopt);
  draw_items(canvas);
}

void SceneRenderer::render_view(WorldView* view, Canvas& canvas) {
  RenderTarget* target = view->prepare_target(canvas.renderer());
  if (!target) return;
  canvas.set_target(target);
  canvas.clear(view->clear_color());
  items_.clear();
  order_ = 0;
  // Layers inside the view use the stretch from logical to pixels only; its
  // own layer also follows the camera.
  const Vec2 ls = view->logical_size(), ps = view->pixel_size();
  view_base_ = Transform2D::scaling({ps.x / ls.x, ps.y / ls.y});
  const Transform2D world = view->canvas_transform();
  for (const auto& c : view->children()) collect(c.get(), world, Transform2D{}, Color{1, 1, 1, 1}, 0, 0, std::nullopt);
  draw_items(canvas);
}

void SceneRenderer::collect(Node* node, const Transform2D& space, const Transform2D& parent_xf, Color modulate, int layer,
                            int parent_z, std::optional<Rect2> clip) {
  if (!node->visible()) return;
  if (dynamic_cast<WorldView*>(node)) return;  // drawn into its own picture

  Transform2D local_xf = parent_xf;  // the node's transform within `space`
  int z = parent_z;
  Transform2D node_space = space;
  if (CanvasLayer* cl = node->as_canvas_layer()) {
    layer = cl->layer;
    node_space = view_base_ * cl->transform();
    local_xf = Transform2D{};
    modulate = Color{1, 1, 1, 1};
    z = 0;
    clip.reset();
  } else if (Node2D* n2 = node->as_node_2d()) {
    Node2D* parent2 = node->parent() ? node->parent()->as_node_2d() : nullptr;
    local_xf = parent2 ? parent_xf * n2->transform() : n2->transform();
    z = n2->effective_z_index();
    modulate = modulate * n2->modulate;
  }
  const Transform2D full = node_space * local_xf;
  if (!node->as_canvas_layer()) {
    items_.push_back({node, full, modulate, layer, z, order_++, clip});
  }
  if (auto* clipper = dynamic_cast<ClipsChildren*>(node)) {
    if (auto r = clipper->child_clip_rect()) clip = intersect(clip, full.apply(*r));
  }
  for (const auto& c : node->children()) collect(c.get(), node_space, local_xf, modulate, layer, z, clip);
}

void SceneRenderer::draw_items(Canvas& canvas) {
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.z != b.z) return a.z < b.z;
    return a.order < b.order;
  });
  std::optional<Rect2> current_clip;
  for (const Item& it : items_) {
    if (it.clip != current_clip) {
      canvas.set_clip(it.clip);
      current_clip = it.clip;
    }
    canvas.push_transform(it.transform);
    const bool tinted = !(it.modulate == Color{1, 1, 1, 1});
    if (tinted) canvas.push_modulate(it.modulate);
    it.node->draw(canvas);
    if (tinted) canvas.pop_modulate();
    canvas.pop_transform();
    if (Node2D* n2 = it.node->as_node_2d()) n2->clear_redraw_queued();
    ++drawn_;
  }
  if (current_clip) canvas.set_clip(std::nullopt);
  canvas.flush();
}

}  // namespace vg
