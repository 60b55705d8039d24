#pragma once
// The bag's grid, windowed: it is as tall as all of its rows, but only the
// rows in (or next to) the view of the scroll areas around it hold controls,
// plus the rows its owner asks to keep (around keyboard focus, the selected
// item). Rows are made when they come near the view and handed back when
// they leave it; built cells stay in index order among the children, so the
// tree order (Tab) is the bag's order.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/ui/control.h"

namespace vg {

// The rows of a windowed list of `rows` rows at `pitch` px laid out in `c`
// that lie in or next to the view of the clipping controls above it and the
// window (one row either side); empty when none shows. Shared by every
// windowed list.
std::set<int> windowed_rows_near_view(const Control& c, int rows, float pitch);

class ArmoryBagGrid : public Container {
 public:
  ArmoryBagGrid(int columns, float cell, float separation);
  std::string theme_kind() const override { return "GridContainer"; }

  int columns() const { return columns_; }
  int cell_count() const { return cells_; }
  int row_count() const { return (cells_ + columns_ - 1) / columns_; }
  float pitch() const { return cell_ + separation_; }

  // Makes the control of cell `index`.
  std::function<std::unique_ptr<Control>(int index)> make_cell;
  // A cell leaving the window, already detached; the callee keeps it alive
  // until the frame ends.
  std::function<void(int index, std::unique_ptr<Node> cell)> drop_cell;
  // Rows kept whatever the view.
  std::function<std::set<int>()> kept_rows;
  // After cells were made or dropped.
  std::function<void()> window_changed;

  // Drops every cell and takes a new count (rows are made at the next refresh).
  void reset(int cells);
  // Makes and drops rows for the current view and kept rows.
  void refresh();
  // The built control of a cell, or null.
  Control* cell(int index) const;
  // Builds the row of `index` now (it stays while it is in view or kept).
  Control* ensure_cell(int index);
  const std::map<int, Control*>& built() const { return built_; }
  // Rows in or next to the view; empty while the grid has not been laid out.
  std::set<int> rows_near_view() const;

  Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  void build_row(int row);
  void drop_row(int row);
  void place(int index, Control* c);

  int columns_;
  float cell_;
  float separation_;
  int cells_ = 0;
  bool laid_out_ = false;
  bool refreshing_ = false;
  std::map<int, Control*> built_;
};

}  // namespace vg
