#pragma once
// Push or toggle button with a caption (lines split at "\n") and an optional icon.
#include <string>

#include "platform/ui/base_button.h"

namespace vg {

class Button : public BaseButton {
 public:
  Button() = default;
  explicit Button(std::string text) : text_(std::move(text)) {}
  std::string theme_kind() const override { return "Button"; }

  void set_text(std::string t);
  const std::string& text() const { return text_; }
  void set_icon(AtlasRegion icon) {
    icon_ = icon;
    queue_layout();
  }
  void set_icon(const Texture* texture) {
    icon_ = texture ? AtlasRegion{texture, Rect2(Vec2(), texture->size())} : AtlasRegion{};
    queue_layout();
  }
  const AtlasRegion& icon() const { return icon_; }
  // Widest the icon is drawn (its aspect is kept); 0: its own size.
  void set_icon_max_width(float w) {
    icon_max_width_ = w;
    queue_layout();
  }
  void set_content_align(HAlign a) {
    content_align_ = a;
    queue_layout();
  }
  // Gap between icon and text.
  void set_icon_separation(float px) { set_constant_override("h_separation", px); }

  Vec2 icon_draw_size() const;
  Vec2 content_minimum_size() const override;
  void draw_control(Canvas& canvas) override;

 protected:
  // Draws icon and caption into `area` (screen coordinates).
  void draw_content(Canvas& canvas, Rect2 area);
  Vec2 caption_size() const;

 private:
  std::string text_;
  AtlasRegion icon_;
  float icon_max_width_ = 0;
  HAlign content_align_ = HAlign::Center;
};

}  // namespace vg
