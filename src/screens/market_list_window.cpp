/*
 * Keeps child controls for just the rows near the view or named by kept_rows, and recycles the
 * rest through a pool. layout_children calls refresh, which works out the wanted indexes, drops
 * built rows outside them, builds the missing ones and reports a change through window_changed;
 * layout_children then places what is built. built_ maps a row index to a child this container
 * owns, while pool_ owns the controls that are out of the tree.
 */
#include "screens/market_list_window.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_root.h"
#include "shell/armory_bag_grid.h"

namespace vg {

MarketListWindow::MarketListWindow(float row_height, float separation)
    : row_height_(row_height), separation_(separation) {}

void MarketListWindow::reset(int rows) {
  while (!built_.empty()) drop(built_.begin()->first);
  rows_ = std::max(0, rows);
  // The list's height follows its rows: the rows near the view are placed again.
  queue_layout();
}

Control* MarketListWindow::row(int index) const {
  auto it = built_.find(index);
  return it == built_.end() ? nullptr : it->second;
}

std::set<int> MarketListWindow::rows_near_view() const {
  if (!laid_out_) return {};
  return windowed_rows_near_view(*this, rows_, pitch());
}

void MarketListWindow::refresh() {
  if (refreshing_) return;
  refreshing_ = true;
  std::set<int> want = laid_out_ ? rows_near_view() : std::set<int>{};
  // Before the first layout there is no view to measure, so up to eight leading rows stand in for
  // it.
  if (!laid_out_)
    for (int r = 0; r < std::min(rows_, 8); ++r) want.insert(r);
  if (kept_rows)
    for (int r : kept_rows())
      if (r >= 0 && r < rows_) want.insert(r);
  bool changed = false;
  std::vector<int> gone;
  for (const auto& [index, c] : built_)
    if (!want.count(index)) gone.push_back(index);
  // Dropping comes before building, so the controls freed here are in the pool when build looks
  // for one.
  for (int index : gone) {
    drop(index);
    changed = true;
  }
  for (int index : want) {
    if (!built_.count(index)) {
      build(index);
      changed = true;
    }
  }
  refreshing_ = false;
  if (changed && window_changed) window_changed();
}

Control* MarketListWindow::ensure_row(int index) {
  if (index < 0 || index >= rows_) return nullptr;
  if (Control* c = row(index)) return c;
  build(index);
  if (window_changed) window_changed();
  return row(index);
}

void MarketListWindow::build(int index) {
  std::unique_ptr<Node> node;
  if (!pool_.empty()) {
    node = std::move(pool_.back());
    pool_.pop_back();
  } else if (make_row) {
    node = make_row();
    if (node) ++made_;
  }
  auto* c = dynamic_cast<Control*>(node.get());
  if (!c) return;
  if (bind_row) bind_row(*c, index);
  node->show();
  add_child(std::move(node));
  // Must run before built_ gains the index: with rows 3, 4 and 7 built, row 5 finds 7 and moves to
  // child slot 2.
  move_child(c, static_cast<std::size_t>(std::distance(built_.begin(), built_.lower_bound(index))));
  built_[index] = c;
  if (laid_out_) fit_child(c, Rect2(0, static_cast<float>(index) * pitch(), size().x, row_height_));
}

void MarketListWindow::drop(int index) {
  auto it = built_.find(index);
  if (it == built_.end()) return;
  Control* c = it->second;
  built_.erase(it);
  if (unbind_row) unbind_row(*c);
  std::unique_ptr<Node> owned = remove_child(c);
  if (owned) pool_.push_back(std::move(owned));
}

Vec2 MarketListWindow::content_minimum_size() const {
  if (rows_ == 0) return Vec2();
  // There is no gap after the last row: 3 rows of 40 with a separation of 4 give 3 * 44 - 4 = 128.
  return Vec2(0, static_cast<float>(rows_) * pitch() - separation_);
}

void MarketListWindow::layout_children() {
  laid_out_ = laid_out_ || size().y > 0;
  refresh();
  for (const auto& [index, c] : built_) fit_child(c, Rect2(0, static_cast<float>(index) * pitch(), size().x, row_height_));
}

}  // namespace vg
