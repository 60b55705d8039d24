#pragma once
// The end of a run: what the profile records about it (once), the victory or
// defeat sound, the move to "result" and the result screen with its cards.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/ui/control.h"

namespace vg {

class RunController;
class VornHero;
struct Services;

class RunEnd {
 public:
  RunEnd(RunController& run, Services& services);

  // The first call of a run wins; later calls only hide the loot panel.
  void end_run(bool victory);

  // The result screen's card of one hero.
  std::unique_ptr<Control> make_result_card(const VornHero& hero) const;

  // The names of a list of gear items in order of first appearance, a name
  // met more than once written "%s ×%d".
  static std::vector<std::string> item_name_list(const Record& items);
  // "No items", or the names joined by ", ".
  static std::string item_names(const Record& items);
  // "NO ITEMS", or "%d ITEMS: a, b +%d MORE".
  static std::string item_summary(const Record& items);
  // "TIME  %02d:%02d" of a run clock.
  static std::string time_chip_text(double elapsed_seconds);
  // The boss reward line: "+%d gold  •  +%d XP" and the items.
  static std::string boss_reward_text(const Record& receipt);
  // The chapter line under the title.
  static std::string chapter_line(const Record& chapter, bool victory, bool sandbox, bool last_chapter);

 private:
  void build_result_screen(bool victory, const Record& summary);

  RunController& run_;
  Services& services_;
};

}  // namespace vg
