#pragma once
// A toggle with a tick box before its caption.
#include "platform/ui/button.h"

namespace vg {

class CheckBox : public Button {
 public:
  CheckBox() : CheckBox(std::string()) {}
  explicit CheckBox(std::string text);
  std::string theme_kind() const override { return "CheckBox"; }
  Vec2 content_minimum_size() const override;
  void draw_control(Canvas& canvas) override;

 protected:
  float indicator_size() const { return 24; }
};

}  // namespace vg
