#pragma once
// The armory's two drawn graphics in one accent colour: the bag icon of the
// loadout's bag area, and the paper doll (two rings and seven connectors)
// behind the armory hero, laid out in a 360 x 344 reference frame.
#include <array>
#include <string_view>

#include "platform/ui/control.h"

namespace vg {

class VornArmoryVisual : public Control {
 public:
  enum class Kind { BAG = 0, PAPER_DOLL = 1 };
  static constexpr float FRAME_W = 360;
  static constexpr float FRAME_H = 344;
  static constexpr Color DEFAULT_ACCENT = Color::from_rgba8(0x8f, 0xe1, 0xbd);

  struct Connector {
    std::string_view slot;
    Vec2 from;
    Vec2 to;
  };
  // From the middle of each slot button's inner edge towards the hero, in frame units.
  static constexpr std::array<Connector, 7> CONNECTORS = {{
      {"weapon", {76, 74}, {140, 100}},
      {"gloves", {76, 176}, {126, 176}},
      {"boots", {76, 278}, {146, 256}},
      {"head", {284, 38}, {220, 82}},
      {"shoulders", {284, 122}, {224, 126}},
      {"chest", {284, 206}, {234, 184}},
      {"charm", {284, 290}, {214, 260}},
  }};

  // What a paper doll of size W x H draws, in the widget's own coordinates.
  struct PaperDoll {
    float scale = 1;
    Vec2 origin;
    Vec2 centre;
    float outer_radius = 0;
    float inner_radius = 0;
    float outer_width = 0;
    float inner_width = 0;
    float connector_width = 0;
    float dot_radius = 0;
    std::array<std::pair<Vec2, Vec2>, 7> connectors{};
  };
  struct Bag {
    float line_width = 0;
    Rect2 body;
    Vec2 handle_centre;
    float handle_radius = 0;
    Vec2 flap_from, flap_to;
    Vec2 clasp;
    float clasp_radius = 0;
  };
  static PaperDoll paper_doll_geometry(Vec2 size);
  static Bag bag_geometry(Vec2 size);

  VornArmoryVisual();
  std::string theme_kind() const override { return "VornArmoryVisual"; }
  // Sets both fields (the next frame draws them); returns the widget for chaining.
  VornArmoryVisual& configure(Kind kind, Color accent = DEFAULT_ACCENT);
  Kind kind() const { return kind_; }
  Color accent() const { return accent_; }

  void draw_control(Canvas& canvas) override;

 private:
  Kind kind_ = Kind::BAG;
  Color accent_ = DEFAULT_ACCENT;
};

}  // namespace vg
