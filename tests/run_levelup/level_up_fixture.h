#pragma once
// A solo run (or an offline duo) started in the headless game, with helpers
// to put it in a state and read the level-up frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/label.h"
#include "run/run_controller.h"
#include "run/booted_run.h"
#include "run/run_harness.h"
#include "run/vorn_hero.h"

namespace vg {

struct LevelUpRun : BootedRun {
  VornHero* start(int players = 1, int kind = 0) {
    main->_start_game(players, kind);
    h.frame();
    return main->heroes.empty() ? nullptr : main->heroes[0];
  }
  std::vector<std::string> card_ids() const {
    std::vector<std::string> ids;
    if (!main->choice_box) return ids;
    for (Control* c : main->choice_box->child_controls(false))
      if (!c->is_queued_for_deletion()) ids.push_back(c->name());
    return ids;
  }
  std::vector<std::string> offer_ids() const {
    std::vector<std::string> ids;
    for (const Record& o : main->current_upgrade_choices) ids.push_back(o.value("id", ""));
    return ids;
  }
  std::string title() const { return main->level_title ? main->level_title->text() : ""; }
  std::string wait_line() const { return main->level_wait_label ? main->level_wait_label->text() : ""; }
};

}  // namespace vg
