#pragma once
// A node that shows one rectangle of a sprite sheet, centred on its origin, with a
// drawing offset, a horizontal flip and an optional cut at the waist line (the
// split run-attack pose shows only the part below, or only the part above it).
#include <memory>
#include <optional>
#include <string>

#include "platform/core/math.h"
#include "platform/render/texture.h"
#include "platform/scene/node_2d.h"

namespace vg {

enum class WaistSplit { None, Lower, Upper };

class SheetSprite : public Node2D {
 public:
  explicit SheetSprite(std::string name = "Sprite") : Node2D(std::move(name)) {}

  // Without a filter of its own the sprite inherits the filtering of its parent.
  void set_sheet(std::string path, std::optional<TextureFilter> filter = std::nullopt);
  const std::string& sheet() const { return sheet_; }
  void set_filter(std::optional<TextureFilter> filter) { filter_ = filter; }
  // The sprite's own filter, if it has one.
  const std::optional<TextureFilter>& own_filter() const { return filter_; }
  // What it is drawn with: its own filter, else the nearest sprite ancestor's that has
  // one, else linear (the world and the interface filter linearly).
  TextureFilter filter() const;

  // The sheet rectangle shown (texels); nothing shows no picture at all.
  void set_region(std::optional<Rect2> region) { region_ = region; }
  const std::optional<Rect2>& region() const { return region_; }
  bool has_region() const { return region_.has_value(); }

  bool flip_h = false;
  Vec2 offset;  // drawing offset in sheet pixels; the flip mirrors the picture, not the offset...
  // ...unless this is set: then a flipped sprite is drawn at the mirrored offset, so a
  // shift that keeps a body in place does so in both facings.
  bool flip_mirrors_offset = false;
  Vec2 drawn_offset() const { return flip_h && flip_mirrors_offset ? Vec2{-offset.x, offset.y} : offset; }
  WaistSplit split = WaistSplit::None;
  float waist_cut = 0.7f;  // fraction of the frame's height, from its top
  // Sheet pixels past the waist line over which a part fades out: an upper part below
  // the line, over the legs, a lower part above it, under the upper body; the two then
  // read as one body. 0 cuts hard.
  float split_blend = 0.0f;

  // What a draw would put on the canvas, in the node's own space: the source part
  // of the sheet and the rectangle it covers. Nothing when the cut leaves nothing.
  struct Part {
    Rect2 source;
    Rect2 dest;
  };
  std::optional<Part> visible_part() const;
  // The band past the waist line that fades from the part to clear, or nothing.
  std::optional<Part> blend_part() const;

  void draw(Canvas& canvas) override;

 private:
  std::string sheet_;
  std::optional<TextureFilter> filter_;
  std::optional<Rect2> region_;
  std::weak_ptr<Texture> texture_;
  TextureFilter texture_filter_ = TextureFilter::Linear;  // the filter `texture_` was loaded with
};

}  // namespace vg
