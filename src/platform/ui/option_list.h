#pragma once
// A drop-down choice: shows the chosen entry; pressing it opens the list above
// everything else, where pointer, touch or keys pick an entry.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/ui_root.h"

namespace vg {

class OptionList : public Button {
 public:
  struct Item {
    std::string text;
    std::string value;
  };
  OptionList();
  ~OptionList() override;
  std::string theme_kind() const override { return "OptionList"; }

  void add_item(std::string text, std::string value = {});
  void clear_items();
  int item_count() const { return static_cast<int>(items_.size()); }
  const Item& item(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  int selected() const { return selected_; }
  std::string selected_value() const;
  // Emits `item_selected` when the choice changes; the silent form never does.
  void set_selected(int index);
  void set_selected_no_signal(int index);
  // Selects the entry with this value; false (and no change) when there is none.
  bool select_value(const std::string& value, bool notify = false);

  bool is_open() const;
  void open_list();
  void close_list();
  // Where the open list is drawn and each row in it (screen coordinates).
  Rect2 list_rect() const;
  Rect2 row_rect(int index) const;

  Vec2 content_minimum_size() const override;
  void draw_control(Canvas& canvas) override;

  Signal<int> item_selected;

 protected:
  void activate() override;

 private:
  class ListPopup;
  float row_height() const;
  void sync_caption();

  std::vector<Item> items_;
  int selected_ = -1;
  std::shared_ptr<ListPopup> popup_;
};

}  // namespace vg
