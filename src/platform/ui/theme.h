#pragma once
// Per-kind looks: box styles, colours, sizes and numbers, looked up by the
// control's kind ("Button", "Label", ...) and an item name ("normal", "font_color").
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/style_box.h"

namespace vg {

class Theme {
 public:
  // Text size of every control that sets none (the display font is the canvas's).
  int default_font_size = 20;

  void set_style(const std::string& kind, const std::string& name, StyleBox box);
  void set_color(const std::string& kind, const std::string& name, Color c);
  void set_font_size(const std::string& kind, const std::string& name, int size);
  void set_constant(const std::string& kind, const std::string& name, float value);

  const StyleBox* style(const std::string& kind, const std::string& name) const;
  std::optional<Color> color(const std::string& kind, const std::string& name) const;
  std::optional<int> font_size(const std::string& kind, const std::string& name) const;
  std::optional<float> constant(const std::string& kind, const std::string& name) const;

  // Counts every change that can alter what a control's theme lookup finds
  // (a theme edited or set, a control moved in the tree); controls keep their
  // looked-up values while it stands still.
  static std::uint64_t lookup_generation() { return lookup_generation_; }
  static void lookups_changed() { ++lookup_generation_; }
  // Counts changes of the values themselves (sizes depend on them).
  static std::uint64_t content_generation() { return content_generation_; }
  static void content_changed() {
    ++content_generation_;
    ++lookup_generation_;
  }

  // The toolkit's own look, used wherever no theme says otherwise.
  static const Theme& fallback();
  static std::shared_ptr<Theme> make_default();

 private:
  // kind -> item name -> value; looked up without building strings.
  template <class V>
  using Table = std::map<std::string, std::map<std::string, V, std::less<>>, std::less<>>;
  template <class V>
  static const V* find(const Table<V>& t, const std::string& kind, const std::string& name) {
    auto k = t.find(kind);
    if (k == t.end()) return nullptr;
    auto n = k->second.find(name);
    return n == k->second.end() ? nullptr : &n->second;
  }
  Table<StyleBox> styles_;
  Table<Color> colors_;
  Table<int> font_sizes_;
  Table<float> constants_;
  static inline std::uint64_t lookup_generation_ = 1;
  static inline std::uint64_t content_generation_ = 1;
};

}  // namespace vg
