#pragma once
// Per-kind looks: box styles, colours, sizes and numbers, looked up by the
// control's kind ("Button", "Label", ...) and an item name ("normal", "font_color").
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/style_box.h"

namespace vg {

class Theme {
 public:
  int default_font_size = 20;
  std::string default_font;  // font name handed to the canvas; empty = the canvas default

  void set_style(const std::string& kind, const std::string& name, StyleBox box);
  void set_color(const std::string& kind, const std::string& name, Color c);
  void set_font_size(const std::string& kind, const std::string& name, int size);
  void set_constant(const std::string& kind, const std::string& name, float value);

  const StyleBox* style(const std::string& kind, const std::string& name) const;
  std::optional<Color> color(const std::string& kind, const std::string& name) const;
  std::optional<int> font_size(const std::string& kind, const std::string& name) const;
  std::optional<float> constant(const std::string& kind, const std::string& name) const;

  // The toolkit's own look, used wherever no theme says otherwise.
  static const Theme& fallback();
  static std::shared_ptr<Theme> make_default();

 private:
  static std::string key(const std::string& kind, const std::string& name) { return kind + "/" + name; }
  std::map<std::string, StyleBox> styles_;
  std::map<std::string, Color> colors_;
  std::map<std::string, int> font_sizes_;
  std::map<std::string, float> constants_;
};

}  // namespace vg
