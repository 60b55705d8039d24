#pragma once
// A toggle drawn as a sliding switch after its caption.
#include "platform/ui/button.h"

namespace vg {

class Switch : public Button {
 public:
  Switch() : Switch(std::string()) {}
  explicit Switch(std::string text);
  std::string theme_kind() const override { return "Switch"; }
  Vec2 content_minimum_size() const override;
  void draw_control(Canvas& canvas) override;

 private:
  static constexpr float kTrackW = 48;
  static constexpr float kTrackH = 26;
};

}  // namespace vg
