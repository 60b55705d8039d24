/*
 * Keeps only part of a large cell grid built as child controls. Layout calls refresh(), which
 * works out the wanted rows from the clipped view and kept_rows, drops built rows outside that set
 * and builds the absent ones. built_ maps the index of each live cell to its control, which stays
 * a child of the grid until remove_child hands back its ownership. Until the first layout with a
 * height above zero, rows 0 and 1 stand in for the view.
 */
#include "shell/armory_bag_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_root.h"

namespace vg {

ArmoryBagGrid::ArmoryBagGrid(int columns, float cell, float separation)
    : columns_(std::max(1, columns)), cell_(cell), separation_(separation) {}

void ArmoryBagGrid::reset(int cells) {
  while (!built_.empty()) {
    // begin() is read afresh each turn and the entry erased before drop_cell runs, so a callback
    // that looks the cell up no longer finds it.
    auto it = built_.begin();
    const int index = it->first;
    Control* c = it->second;
    built_.erase(it);
    std::unique_ptr<Node> owned = remove_child(c);
    if (owned && drop_cell) drop_cell(index, std::move(owned));
  }
  cells_ = std::max(0, cells);
}

Control* ArmoryBagGrid::cell(int index) const {
  auto it = built_.find(index);
  return it == built_.end() ? nullptr : it->second;
}

std::set<int> windowed_rows_near_view(const Control& c, int rows, float pitch) {
  std::set<int> out;
  if (rows <= 0 || pitch <= 0) return out;
  const Rect2 own = c.global_rect();
  float top = own.top(), bottom = own.bottom();
  for (const Control* p = c.parent_control(); p; p = p->parent_control()) {
    if (!p->clip_contents()) continue;
    const Rect2 r = p->global_rect();
    top = std::max(top, r.top());
    bottom = std::min(bottom, r.bottom());
  }
  if (const UiRoot* root = c.ui_root()) {
    top = std::max(top, 0.0f);
    bottom = std::min(bottom, root->viewport_size().y);
  }
  if (bottom <= top) return out;
  // One row either side, so a wheel step or an arrow never lands on nothing.
  const int first = static_cast<int>(std::floor((top - own.top()) / pitch)) - 1;
  // With pitch 100, own top -250 and a view from 0 to 300, first is floor(2.5) - 1 = 1 and last is
  // floor(5.495) + 1 = 6. The half pixel keeps a bottom edge exactly on a row boundary from
  // counting the row below it.
  const int last = static_cast<int>(std::floor((bottom - own.top() - 0.5f) / pitch)) + 1;
  for (int r = std::max(0, first); r <= std::min(rows - 1, last); ++r) out.insert(r);
  return out;
}

std::set<int> ArmoryBagGrid::rows_near_view() const {
  if (!laid_out_) return {};
  return windowed_rows_near_view(*this, row_count(), pitch());
}

void ArmoryBagGrid::refresh() {
  // A callback that leads back here returns at once, so the sets being worked through stay valid.
  if (refreshing_) return;
  refreshing_ = true;
  std::set<int> want = laid_out_ ? rows_near_view() : std::set<int>{0, 1};
  if (kept_rows) {
    for (int r : kept_rows())
      if (r >= 0 && r < row_count()) want.insert(r);
  }
  std::set<int> have;
  for (const auto& [index, c] : built_) have.insert(index / columns_);
  bool changed = false;
  for (int r : have) {
    if (!want.count(r)) {
      drop_row(r);
      changed = true;
    }
  }
  for (int r : want) {
    if (r < row_count() && !have.count(r)) {
      build_row(r);
      changed = true;
    }
  }
  refreshing_ = false;
  if (changed && window_changed) window_changed();
}

Control* ArmoryBagGrid::ensure_cell(int index) {
  if (index < 0 || index >= cells_) return nullptr;
  if (Control* c = cell(index)) return c;
  build_row(index / columns_);
  if (window_changed) window_changed();
  return cell(index);
}

void ArmoryBagGrid::build_row(int row) {
  if (!make_cell) return;
  const int end = std::min(cells_, (row + 1) * columns_);
  for (int i = row * columns_; i < end; ++i) {
    if (built_.count(i)) continue;
    std::unique_ptr<Control> made = make_cell(i);
    if (!made) continue;
    Control* c = made.get();
    add_child(std::move(made));
    // Children stay in index order: Tab walks the bag as it reads.
    const auto position = static_cast<std::size_t>(std::distance(built_.begin(), built_.lower_bound(i)));
    // The position is the number of built cells with a smaller index: with 0, 1, 4 and 5 built,
    // cell 2 goes to position 2.
    move_child(c, position);
    built_[i] = c;
    if (laid_out_) place(i, c);
  }
}

void ArmoryBagGrid::drop_row(int row) {
  const int end = std::min(cells_, (row + 1) * columns_);
  for (int i = row * columns_; i < end; ++i) {
    auto it = built_.find(i);
    if (it == built_.end()) continue;
    Control* c = it->second;
    built_.erase(it);
    std::unique_ptr<Node> owned = remove_child(c);
    if (owned && drop_cell) drop_cell(i, std::move(owned));
  }
}

void ArmoryBagGrid::place(int index, Control* c) {
  const float x = static_cast<float>(index % columns_) * pitch();
  const float y = static_cast<float>(index / columns_) * pitch();
  fit_child(c, Rect2(x, y, cell_, cell_));
}

Vec2 ArmoryBagGrid::content_minimum_size() const {
  const int rows = row_count();
  if (rows == 0) return Vec2();
  const int cols = std::min(columns_, cells_);
  // The last column and row carry no trailing separation: 7 cells of 50 in 3 columns, 4 apart,
  // need 3 * 54 - 4 = 158 each way.
  return Vec2(static_cast<float>(cols) * pitch() - separation_, static_cast<float>(rows) * pitch() - separation_);
}

void ArmoryBagGrid::layout_children() {
  laid_out_ = laid_out_ || size().y > 0;
  refresh();
  for (const auto& [index, c] : built_) place(index, c);
}

}  // namespace vg
