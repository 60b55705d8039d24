#pragma once
// A scrolling list of equal rows, windowed: it is as tall as all of its
// rows, but only the rows in (or next to) the view of the clipping parents
// above it, and the rows its owner asks to keep, hold controls. A row that
// leaves the view goes back to a pool and is bound again to the next row
// that comes into view. Built rows stay in index order among the children,
// so Tab walks the list as it reads.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/ui/control.h"

namespace vg {

class MarketListWindow : public Container {
 public:
  MarketListWindow(float row_height, float separation);
  std::string theme_kind() const override { return "VBoxContainer"; }

  int row_count() const { return rows_; }
  float pitch() const { return row_height_ + separation_; }

  // Makes a new row control (bound afterwards).
  std::function<std::unique_ptr<Control>()> make_row;
  // Fills a row control for row `index` (a new one or one from the pool).
  std::function<void(Control& row, int index)> bind_row;
  // Before a row control goes to the pool.
  std::function<void(Control& row)> unbind_row;
  // Rows kept whatever the view.
  std::function<std::set<int>()> kept_rows;
  // After rows were made or dropped.
  std::function<void()> window_changed;

  // Drops every row and takes a new count.
  void reset(int rows);
  void refresh();
  Control* row(int index) const;
  Control* ensure_row(int index);
  const std::map<int, Control*>& built() const { return built_; }
  // Row controls ever made (the rest were taken back from the pool).
  int rows_made() const { return made_; }

  Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  std::set<int> rows_near_view() const;
  void build(int index);
  void drop(int index);

  float row_height_;
  float separation_;
  int rows_ = 0;
  int made_ = 0;
  bool laid_out_ = false;
  bool refreshing_ = false;
  std::map<int, Control*> built_;
  std::vector<std::unique_ptr<Node>> pool_;
};

}  // namespace vg
