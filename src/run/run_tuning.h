#pragma once
// The run's fixed numbers and tables: arena, periods, drawing layers,
// palette, the countdown helper, and the chapter, hero and upgrade rows.
// The run controller and its collaborators read them by the controller's
// name (RunController::GOLD, RunController::HERO_DATA()).
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/record.h"
#include "presentation/run_palette.h"
#include "run/timer_allowance.h"

namespace vg {

struct RunTuning {
  static constexpr Rect2 ARENA_BOUNDS{-1100.0f, -1800.0f, 2200.0f, 3600.0f};
  static constexpr float ARENA_HERO_INSET = 35.0f;
  static constexpr double LANDSCAPE_VIEW_SCALE = 1.12;
  static constexpr double POST_BOSS_LOOT_SECONDS = 60.0;
  static constexpr double ENEMY_GRID_CELL_SIZE = 180.0;
  static constexpr double ENEMY_SPAWN_MARGIN = 90.0;
  static constexpr int MAX_ESSENCE_DROPS = 120;
  static constexpr double ONLINE_LEVEL_UP_TIMEOUT = 30.0;
  static constexpr double COOP_REVIVE_DELAY = 30.0;
  static constexpr double COOP_REVIVE_TOUCH_DISTANCE = 64.0;
  static constexpr Vec2 PORTRAIT_CANVAS_SIZE{720.0f, 1280.0f};
  static constexpr double PORTRAIT_SIDE_MARGIN = 20.0;
  static constexpr int MAX_ACTIVE_ABILITIES = 5;
  static constexpr int MAX_PASSIVE_ABILITIES = 5;
  // Seconds between a chapter's boss time and an offline loss.
  static constexpr double FINALE_GRACE = 90.0;
  static constexpr double ELITE_INTERVAL = 55.0;
  // Drawing layers: the touch stick under the interface.
  static constexpr int INTERFACE_DRAW_LAYER = 20;
  static constexpr int TOUCH_DRAW_LAYER = 19;

  // Loop periods.
  static constexpr double PERFORMANCE_PERIOD = 0.5;
  static constexpr double HUD_PERIOD = 0.1;
  static constexpr double PROFILE_SAVE_PERIOD = 10.0;
  static constexpr double ONLINE_INPUT_PERIOD = 0.05;
  static constexpr double WORLD_SPAWN_RECONCILE_PERIOD = 0.5;
  static constexpr double WORLD_POSITION_PERIOD = 0.12;
  static constexpr double ENEMY_GRID_PERIOD = 0.05;

  // Palette: the run's colours (RunPalette), by their short names here.
  static constexpr Color GOLD = RunPalette::GOLD;
  static constexpr Color CREAM = RunPalette::CREAM;
  static constexpr Color INK = RunPalette::INK;
  static constexpr Color MINT = RunPalette::MINT;
  static constexpr Color PANEL_DARK = RunPalette::PANEL_DARK;
  static constexpr Color PANEL_MID = RunPalette::PANEL_MID;
  static constexpr Color PANEL_LIGHT = RunPalette::PANEL_LIGHT;
  static constexpr Color MUTED = RunPalette::MUTED;
  static constexpr Color CORAL = RunPalette::CORAL;
  static constexpr Color VIOLET = RunPalette::VIOLET;
  static constexpr Color SKY = RunPalette::SKY;
  static constexpr Color LIME = RunPalette::LIME;
  static constexpr Color TANGERINE = RunPalette::TANGERINE;

  // A countdown field: counts down by `delta` and, at 0 or less, is re-armed
  // to `period` and answers true. Rounding dust counts as zero, so six ticks
  // of 1/60 s use up a 0.1 s period.
  static constexpr double COUNTDOWN_EPSILON = TIMER_ALLOWANCE;
  static bool countdown(double& timer, double delta, double period) {
    timer -= delta;
    if (timer > COUNTDOWN_EPSILON) return false;
    timer = period;
    return true;
  }

  // The chapter rows with their ground picture added, built once per process.
  static const Record& DUNGEONS();
  static std::vector<Record> _chapter_definitions();
  // The hero rows; a hero's kind is its position.
  static const std::vector<Record>& HERO_DATA();
  static const std::vector<std::string>& ACTIVE_ABILITY_IDS();
  static const std::vector<Record>& UPGRADES();
  static const std::vector<Record>& FUSIONS();
};

}  // namespace vg
