/*
 * Turns a node tree into flat, sorted lists of items and plays them onto a canvas. The main list
 * is built first, because it shows which items lie under an opaque cover and which views can be
 * drawn straight into the target. The remaining views are then rendered to their own targets, and
 * the main list is drawn last. The main list and the view lists are built by the same collecting,
 * sorting and drawing steps, which share `view_base_` and `order_`, so both must be set before
 * each collection.
 */
#include "platform/render/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/canvas.h"
#include "platform/render/world_view.h"
#include "platform/scene/canvas_layer.h"
#include "platform/scene/node_2d.h"

namespace vg {

namespace {

// World views in the subtree, innermost first; stops below each one found.
void find_views(Node* node, std::vector<WorldView*>& out, bool top) {
  // A hidden node ends the walk for its whole subtree. Children are walked before the node itself
  // is pushed, so a nested view comes ahead of the view around it and is rendered earlier. The
  // root is not counted as a view, whatever its type.
  if (!node->visible()) return;
  auto* view = top ? nullptr : dynamic_cast<WorldView*>(node);
  for (const auto& c : node->children()) find_views(c.get(), out, false);
  if (view) out.push_back(view);
}

// An absent rectangle means no clipping, so the other one wins. Two rectangles that don't overlap
// must therefore give an empty rectangle, not an absent one: 0..10 and 20..30 leave nothing to
// draw, while an absent result would draw everything.
std::optional<Rect2> intersect(std::optional<Rect2> a, std::optional<Rect2> b) {
  if (!a) return b;
  if (!b) return a;
  const Rect2 r = a->intersection(*b);
  return r.has_area() ? r : Rect2{a->position, {0, 0}};
}

}  // namespace

void SceneRenderer::draw(Node* root, Canvas& canvas, const Transform2D& base) {
  drawn_ = 0;
  direct_views_ = 0;
  covered_ = 0;
  covered_views_ = 0;
  direct_.clear();
  if (!root) return;
  // Views nested in views are found by the outer view's own walk.
  std::vector<WorldView*> views;
  find_views(root, views, true);

  // The main canvas's items first: they tell which views are shown pixel for pixel.
  items_.clear();
  order_ = 0;
  // Canvas layers read this during the collection below, so it has to be set first.
  view_base_ = base;
  collect(items_, root, base, Transform2D{}, Color{1, 1, 1, 1}, 0, 0, std::nullopt);
  sort_items(items_);
  const Vec2 size = canvas.target_size();
  const std::size_t first = first_uncovered(items_, Rect2{{0, 0}, size});
  if (first > 0) {
    // A view none of whose images shows is not drawn at all.
    std::vector<WorldView*> shown_views;
    for (WorldView* v : views) {
      bool shown = false;
      bool anywhere = false;
      // The search runs over the skipped items too, to tell a view whose images are all covered
      // from one with no image in this list. The second kind is kept, since its picture may be
      // used elsewhere, such as inside another view.
      for (std::size_t i = 0; i < items_.size(); ++i) {
        auto* image = dynamic_cast<WorldImage*>(items_[i].node);
        if (!image || image->view() != v) continue;
        anywhere = true;
        shown = shown || i >= first;
      }
      if (shown || !anywhere) shown_views.push_back(v);
      else ++covered_views_;
    }
    views.swap(shown_views);
  }
  if (allow_direct_) {
    for (WorldView* v : views) {
      // Direct drawing needs exactly one visible image, placed exactly on the pixels. With two
      // images the view would have to be drawn twice, so it gets its own picture instead.
      int shown = 0;
      bool exact = true;
      for (std::size_t i = first; i < items_.size(); ++i) {
        const Item& it = items_[i];
        auto* image = dynamic_cast<WorldImage*>(it.node);
        if (!image || image->view() != v) continue;
        ++shown;
        exact = exact && direct_offset(it, canvas).has_value();
      }
      if (shown == 1 && exact) direct_.push_back(v);
    }
  }

  // Rendering views switches the canvas to other targets; the caller's target is put back before
  // the main list is drawn.
  RenderTarget* const previous = canvas.target();
  for (WorldView* v : views) {
    if (std::find(direct_.begin(), direct_.end(), v) == direct_.end()) render_view(v, canvas);
  }
  if (canvas.target() != previous) canvas.set_target(previous);
  draw_items(items_, canvas, std::nullopt, first);
}

void SceneRenderer::sort_items(std::vector<Item>& items) {
  // `order` is handed out in collection order, so nodes with equal layer and z keep their tree
  // order.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.z != b.z) return a.z < b.z;
    return a.order < b.order;
  });
}

// Walks from the topmost item down, so the first cover that qualifies is the one that hides the
// most. The result 0 means that nothing can be skipped.
std::size_t SceneRenderer::first_uncovered(std::vector<Item>& items, Rect2 bounds) const {
  if (!skip_covered_ || !bounds.has_area()) return 0;
  for (std::size_t i = items.size(); i-- > 0;) {
    const Item& it = items[i];
    // A node's second drawing is not taken as a cover; the promise of opaqueness is read for its
    // first drawing alone.
    auto* cover = it.after_children ? nullptr : dynamic_cast<CoversOpaquely*>(it.node);
    // Written as a negated comparison so that a NaN alpha is rejected as well.
    if (!cover || !(it.modulate.a >= 1.0f)) continue;
    const Transform2D& t = it.transform;
    if (t.x.y != 0 || t.y.x != 0) continue;  // only upright rectangles
    const std::optional<Rect2> local = cover->opaque_cover();
    if (!local || !local->has_area()) continue;
    Rect2 covered = t.apply(*local);
    if (it.clip) covered = covered.intersection(*it.clip);
    // Pixels are drawn where their centres fall: the cover must reach the bounds' edges.
    if (covered.encloses(bounds)) return i;
  }
  return 0;
}

// The swap hands over the totals and leaves an empty map, so counting starts again from zero.
std::map<std::string, double> SceneRenderer::take_fill_by_node() {
  std::map<std::string, double> out;
  out.swap(fill_by_node_);
  return out;
}

void SceneRenderer::render_view(WorldView* view, Canvas& canvas) {
  RenderTarget* target = view->prepare_target(canvas.renderer());
  // Without a target the view is skipped for this draw.
  if (!target) return;
  canvas.set_target(target);
  canvas.clear(view->clear_color());
  view_items_.clear();
  order_ = 0;
  // Layers inside the view use the stretch from logical to pixels only; its
  // own layer also follows the camera.
  const Vec2 ls = view->logical_size(), ps = view->pixel_size();
  // For example, a logical size of 320 by 180 on a 640 by 360 picture gives a scale of 2 on both
  // axes.
  view_base_ = Transform2D::scaling({ps.x / ls.x, ps.y / ls.y});
  const Transform2D world = view->canvas_transform();
  // The children are collected one by one because collect() returns at once when it is given a
  // view.
  for (const auto& c : view->children())
    collect(view_items_, c.get(), world, Transform2D{}, Color{1, 1, 1, 1}, 0, 0, std::nullopt);
  sort_items(view_items_);
  draw_items(view_items_, canvas, std::nullopt);
}

// Gives the whole-pixel position at which the view can be drawn directly, or nothing if a clip, a
// tint, scaling, rotation or a fractional position would make the result differ from a plain copy.
std::optional<Vec2> SceneRenderer::direct_offset(const Item& item, const Canvas&) const {
  auto* image = dynamic_cast<WorldImage*>(item.node);
  WorldView* view = image ? image->view() : nullptr;
  if (!view || item.clip || !(item.modulate == Color{1, 1, 1, 1})) return std::nullopt;
  const Vec2 px = view->pixel_size();
  if (!(image->size.x > 0.0f && image->size.y > 0.0f)) return std::nullopt;
  // The picture's pixels → target pixels.
  const Transform2D m = item.transform * Transform2D::scaling({image->size.x / px.x, image->size.y / px.y});
  constexpr float eps = 1e-4f;
  if (std::fabs(m.x.x - 1.0f) > eps || std::fabs(m.y.y - 1.0f) > eps || std::fabs(m.x.y) > eps || std::fabs(m.y.x) > eps)
    return std::nullopt;
  const Vec2 o{std::round(m.origin.x), std::round(m.origin.y)};
  if (std::fabs(o.x - m.origin.x) > 1e-3f || std::fabs(o.y - m.origin.y) > 1e-3f) return std::nullopt;
  return o;
}

void SceneRenderer::draw_view_direct(WorldView* view, Vec2 offset, Canvas& canvas) {
  const Vec2 ls = view->logical_size(), ps = view->pixel_size();
  const Rect2 area{offset, ps};
  const Vec2 target = canvas.target_size();
  // If the view fills the target no clip is needed. Otherwise the clip must be in place before the
  // clear, because items below the image are already in the target.
  const bool covers = offset.x <= 0 && offset.y <= 0 && area.end().x >= target.x && area.end().y >= target.y;
  const std::optional<Rect2> bounds = covers ? std::nullopt : std::optional<Rect2>(area);
  canvas.set_clip(bounds);
  canvas.clear(view->clear_color());
  view_items_.clear();
  order_ = 0;
  // The shift stands on the left of each product, so it is added last, in target pixels, after
  // camera and stretch.
  const Transform2D shift = Transform2D::translation(offset);
  view_base_ = shift * Transform2D::scaling({ps.x / ls.x, ps.y / ls.y});
  const Transform2D world = shift * view->canvas_transform();
  for (const auto& c : view->children())
    collect(view_items_, c.get(), world, Transform2D{}, Color{1, 1, 1, 1}, 0, 0, std::nullopt);
  sort_items(view_items_);
  draw_items(view_items_, canvas, bounds);
  ++direct_views_;
}

void SceneRenderer::collect(std::vector<Item>& out, Node* node, const Transform2D& space, const Transform2D& parent_xf,
                            Color modulate, int layer, int parent_z, std::optional<Rect2> clip) {
  if (!node->visible()) return;
  if (dynamic_cast<WorldView*>(node)) return;  // drawn into its own picture

  Transform2D local_xf = parent_xf;  // the node's transform within `space`
  int z = parent_z;
  Transform2D node_space = space;
  // A canvas layer starts afresh: transform, tint, z and clip of the nodes above it do not reach
  // its children.
  if (CanvasLayer* cl = node->as_canvas_layer()) {
    layer = cl->layer;
    node_space = view_base_ * cl->transform();
    local_xf = Transform2D{};
    modulate = Color{1, 1, 1, 1};
    z = 0;
    clip.reset();
  } else if (Node2D* n2 = node->as_node_2d()) {
    Node2D* parent2 = node->parent() ? node->parent()->as_node_2d() : nullptr;
    // The transform chain runs through direct Node2D parents. A plain node in between breaks it,
    // and the child then starts from its own transform; tint and clip still pass through.
    local_xf = parent2 ? parent_xf * n2->transform() : n2->transform();
    z = n2->effective_z_index();
    modulate = modulate * n2->modulate;
  }
  const Transform2D full = node_space * local_xf;
  if (!node->as_canvas_layer()) {
    out.push_back({node, full, modulate, layer, z, order_++, clip});
  }
  // Kept from before the node's own child clip is added, since the second drawing belongs to the
  // node and not to its children.
  const std::optional<Rect2> own_clip = clip;
  if (auto* clipper = dynamic_cast<ClipsChildren*>(node)) {
    if (auto r = clipper->child_clip_rect()) clip = intersect(clip, full.apply(*r));
  }
  for (const auto& c : node->children()) collect(out, c.get(), node_space, local_xf, modulate, layer, z, clip);
  // The order number is taken after the children's, which puts this drawing over children of equal
  // z; a child with a higher z still comes out on top.
  if (!node->as_canvas_layer() && node->draws_after_children())
    out.push_back({node, full, modulate, layer, z, order_++, own_clip, true});
}

void SceneRenderer::draw_items(std::vector<Item>& items, Canvas& canvas, std::optional<Rect2> bounds, std::size_t first) {
  const bool attribute = attribute_fill_ && canvas.fill_counting();
  // Assumes that the canvas is already clipped to `bounds` on entry; the clip is then set again
  // just when it changes.
  std::optional<Rect2> current_clip = bounds;
  for (std::size_t i = 0; i < first && i < items.size(); ++i) {
    // Skipped nodes have their redraw request cleared too, or it would stay pending while they are
    // covered.
    if (Node2D* n2 = items[i].node->as_node_2d()) n2->clear_redraw_queued();
    ++covered_;
  }
  for (std::size_t i = first; i < items.size(); ++i) {
    const Item& it = items[i];
    const std::optional<Rect2> clip = intersect(it.clip, bounds);
    if (clip != current_clip) {
      canvas.set_clip(clip);
      current_clip = clip;
    }
    if (!direct_.empty()) {
      if (auto* image = dynamic_cast<WorldImage*>(it.node)) {
        WorldView* v = image->view();
        if (v && std::find(direct_.begin(), direct_.end(), v) != direct_.end()) {
          if (const auto offset = direct_offset(it, canvas)) {
            draw_view_direct(v, *offset, canvas);
            // Drawing the view has changed the canvas's clip, so the one recorded here is set
            // again before the next item.
            canvas.set_clip(current_clip);
            ++drawn_;
            continue;
          }
        }
      }
    }
    canvas.push_transform(it.transform);
    const bool tinted = !(it.modulate == Color{1, 1, 1, 1});
    if (tinted) canvas.push_modulate(it.modulate);
    if (it.after_children) it.node->draw_after_children(canvas);
    else it.node->draw(canvas);
    if (tinted) canvas.pop_modulate();
    canvas.pop_transform();
    if (attribute) {
      // Pending drawing is flushed first, so that its pixels count for this node and not for a
      // later one. Nodes with the same name share one total.
      canvas.flush();
      fill_by_node_[it.node->name()] += canvas.take_fill_pixels();
    }
    if (Node2D* n2 = it.node->as_node_2d()) n2->clear_redraw_queued();
    ++drawn_;
  }
  if (current_clip) canvas.set_clip(std::nullopt);
  canvas.flush();
}

}  // namespace vg
