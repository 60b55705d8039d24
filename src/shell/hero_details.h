#pragma once
// The hero details sheet: one hero's starting stats before and after the gear
// they wear, the signature attack, the abilities of a run and the co-op
// special. The stats come from a temporary hero built with the real hero
// rules, so the sheet always agrees with what a run starts with.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/record.h"
#include "platform/render/texture.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_root.h"

namespace vg {

class Button;
class ImageRect;
class Label;
class PanelBox;
class VBox;

class HeroDetails : public UiLayer {
 public:
  static constexpr int DEPTH = 220;

  struct StatRow {
    std::string_view field;
    std::string_view label;
    std::string_view unit;
  };
  static const std::vector<StatRow>& STATS();

  HeroDetails();

  // The snapshot of one hero: starting stats without and with `equipped_items`
  // (a list of gear items), the signature attack and the ability previews.
  static Record hero_snapshot(int hero_kind, const Record& hero_row, const Record& equipped_items);
  // A value for display: "%" values as percent, two decimals without trailing
  // zeros, then the unit.
  static std::string _value(double value, std::string_view unit);

  void show_hero(const Record& snapshot, AtlasRegion portrait, const std::vector<Record>& abilities,
                 const Record& special, Control* source);
  void close_details();
  bool is_open() const { return visible(); }
  const Record& snapshot() const { return snapshot_; }
  Control* source_control() const { return source_.get(); }

  // Centres the panel for a screen of `viewport` size.
  void layout_for(Vec2 viewport);
  void layout_children() override;

  Button* dismiss_button = nullptr;
  PanelBox* panel = nullptr;
  ScrollArea* scroll = nullptr;
  VBox* content = nullptr;
  Label* title = nullptr;
  Label* role = nullptr;
  ImageRect* portrait = nullptr;
  Button* close_button = nullptr;

 private:
  Label* add_text(Control* parent, const std::string& name, const std::string& text, int size, Color color,
                  bool wrap = true);
  void add_heading(const std::string& text);

  Record snapshot_ = Record::object();
  ControlRef source_;
  ConnectionSet connections_;
};

}  // namespace vg
