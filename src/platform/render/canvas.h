#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/shape_builder.h"
#include "platform/render/texture.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace vg {

class FontCache;

// Opaque replaces what is below without reading it (cheaper to fill on a CPU
// renderer); it looks like Normal wherever the colour drawn is fully opaque.
enum class BlendMode { Normal, Additive, Opaque };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct SpriteStyle {
  Color tint{1, 1, 1, 1};
  float opacity = 1;
  bool flip_h = false;
  bool flip_v = false;
  float rotation = 0;         // radians, clockwise on screen, about `pivot`
  std::optional<Vec2> pivot;  // relative to the destination's top-left; the centre when unset
  BlendMode blend = BlendMode::Normal;
};

struct TextStyle {
  int size = 16;
  Color color{1, 1, 1, 1};
  int outline = 0;  // pixels
  Color outline_color{0, 0, 0, 1};
  float line_spacing = 0;  // extra pixels between lines
};

// Immediate-mode drawing into the current target. Everything becomes triangles
// in one vertex batch, sent with SDL_RenderGeometry only when the texture, the
// blend mode, the clip or the target changes (or on flush()).
class Canvas {
 public:
  Canvas(SDL_Renderer* renderer, FontCache* fonts);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  FontCache* fonts() const { return fonts_; }

  // Draws into `target` from now on (nullptr: the window). Flushes, and resets
  // the transform, clip and modulate stacks.
  void set_target(RenderTarget* target);
  RenderTarget* target() const { return target_; }
  // Draws into `target` until pop_target(), which brings back the previous
  // target with its transform, clip, modulate and blend state as they were.
  void push_target(RenderTarget* target);
  void pop_target();
  Vec2 target_size() const;
  void clear(Color color);
  void flush();

  // State stacks. A pushed transform is applied after the current one
  // (it is the child's transform); a clip rect is in current coordinates.
  void push_transform(const Transform2D& t);
  void pop_transform();
  const Transform2D& transform() const { return transforms_.back(); }
  void push_clip(Rect2 rect);
  void pop_clip();
  // Replaces every clip with one rectangle in target pixels (nothing: no clip).
  void set_clip(std::optional<Rect2> target_rect);
  // The target's rectangle within the current clip, in target pixels.
  Rect2 visible_bounds() const;
  void push_modulate(Color c);  // multiplies every colour drawn
  void pop_modulate();
  void set_blend_mode(BlendMode mode) { blend_ = mode; }
  BlendMode blend_mode() const { return blend_; }

  // Shapes.
  void fill_rect(Rect2 rect, Color color);
  void stroke_rect(Rect2 rect, Color color, float width = 1);
  void draw_box(Rect2 rect, const BoxStyle& style);
  void fill_circle(Vec2 center, float radius, Color color, int segments = 0);
  void stroke_circle(Vec2 center, float radius, Color color, float width = 1, int segments = 0);
  void ring(Vec2 center, float inner_radius, float outer_radius, Color color, int segments = 0);
  void arc(Vec2 center, float radius, float start, float end, float width, Color color, int segments = 0);
  void fill_polygon(std::span<const Vec2> points, Color color);
  void polyline(std::span<const Vec2> points, Color color, float width = 1, bool closed = false);
  void line(Vec2 a, Vec2 b, Color color, float width = 1);
  // A prepared mesh (vertex colours, optional texture with uv in texels).
  void draw_mesh(const ShapeBuilder& mesh, const Texture* texture = nullptr, BlendMode blend = BlendMode::Normal);

  // Sprites.
  void draw_texture(const Texture& texture, Vec2 position, const SpriteStyle& style = {});
  void draw_texture_rect(const Texture& texture, Rect2 dest, const SpriteStyle& style = {});
  void draw_texture_region(const Texture& texture, Rect2 source, Rect2 dest, const SpriteStyle& style = {});
  void draw_region(const AtlasRegion& region, Rect2 dest, const SpriteStyle& style = {});

  // Text. `position` is the top-left of the first line; lines split at '\n'.
  void draw_text(std::string_view utf8, Vec2 position, const TextStyle& style, HAlign align = HAlign::Left);
  // Text placed inside a box, optionally wrapped to the box's width.
  void draw_text_box(std::string_view utf8, Rect2 box, const TextStyle& style, HAlign h = HAlign::Left, VAlign v = VAlign::Top,
                     bool wrap = false);

  // Batches sent to the renderer since the last call (diagnostics and tests).
  int take_batch_count();
  // Pixels covered by the triangles submitted since the last call, each
  // clipped to the target and the clip (clears excluded): the fill the
  // renderer must shade. Counted only while counting is on.
  void set_fill_counting(bool on) { count_fill_ = on; }
  bool fill_counting() const { return count_fill_; }
  double take_fill_pixels();
  // A digest of what was sent to the renderer since the last take (targets,
  // clips, clears and every batch's texture, blend, vertices and indices),
  // kept while hashing is on: equal digests, the same picture.
  void set_frame_hashing(bool on) { hashing_ = on; }
  std::uint64_t take_frame_hash();
  // Upright pictures that reach past the target or the clip are cut to it
  // (on by default; off for tests that compare both ways).
  void set_clip_quads(bool on) { clip_quads_ = on; }
  // The width of one target pixel in the current transform's units: the feather laid
  // along the edges of discs, rings, arcs and lines.
  float pixel_feather() const;

 private:
  void submit(const ShapeBuilder& mesh, SDL_Texture* texture, float texture_w, float texture_h, BlendMode blend);
  void apply_clip();
  // Draws into `target` (the window when null) with fresh transform, clip and modulate stacks.
  void start_target(RenderTarget* target);
  void mix_hash(const void* data, std::size_t bytes);
  template <typename T>
  void mix_value(const T& value) {
    if (hashing_) mix_hash(&value, sizeof value);
  }
  void quad(SDL_Texture* texture, float tw, float th, Rect2 source, Rect2 dest, const SpriteStyle& style);
  void draw_text_lines(const std::vector<std::string_view>& lines, Rect2 box, const TextStyle& style, HAlign h);

  SDL_Renderer* renderer_;
  FontCache* fonts_;
  RenderTarget* target_ = nullptr;
  std::vector<Transform2D> transforms_;
  std::vector<std::optional<Rect2>> clips_;  // in target pixels; nullopt: none
  std::vector<Color> modulates_;
  BlendMode blend_ = BlendMode::Normal;
  struct SavedTarget {
    RenderTarget* target;
    std::vector<Transform2D> transforms;
    std::vector<std::optional<Rect2>> clips;
    std::vector<Color> modulates;
    BlendMode blend;
  };
  std::vector<SavedTarget> saved_targets_;

  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  SDL_Texture* batch_texture_ = nullptr;
  BlendMode batch_blend_ = BlendMode::Normal;
  int batches_ = 0;
  bool count_fill_ = false;
  bool clip_quads_ = true;
  bool hashing_ = false;
  std::uint64_t frame_hash_ = kHashStart;
  static constexpr std::uint64_t kHashStart = 0x9e3779b97f4a7c15ull;
  double fill_pixels_ = 0.0;
  ShapeBuilder scratch_;
  std::unique_ptr<Texture> white_;  // stands in for "no texture" under additive blending
};

}  // namespace vg
