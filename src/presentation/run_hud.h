#pragma once
// The run HUD: the top panel (clock, level line, essence and burst bars,
// health line), the options button, the ability dock of the local hero, and
// the boss line, burst hint and toast. It only reads what the run hands it in
// a RunHudState; the words it shows come from one pure function, `texts`.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/style_box.h"

namespace vg {

class Button;
class Control;
class Label;
class ProgressBar;
class VBox;

struct RunHudHero {
  int player_id = 1;
  bool active = true;
  double health = 0.0;
  double max_health = 0.0;
};

// What the run tells the HUD at each refresh.
struct RunHudState {
  double chapter_duration = 600.0;  // seconds before the guardian
  double finale_grace = 90.0;       // added once the boss is out
  bool boss_spawned = false;
  bool online = false;
  double match_clock = -1.0;        // the service's match clock; below 0 while unknown
  double boss_remaining = 0.0;      // the service's boss seconds (online)
  bool post_boss = false;           // the post-boss loot or saving phase
  double post_boss_remaining = 0.0;
  double elapsed = 0.0;             // the local run clock
  int team_level = 1;
  int threat = 1;                   // director phase at the local clock, plus 1
  std::int64_t gold = 0;
  double essence = 0.0;
  double essence_needed = 10.0;
  double focus = 0.0;               // burst charge, 0 to 100
  double xp_multiplier = 1.0;       // the party's essence multiplier
  bool party_special = false;
  bool heroes_touching = false;
  std::vector<RunHudHero> heroes;   // party order
};

struct RunHudTexts {
  std::string clock;
  std::string level_line;
  std::string essence_caption;
  std::string focus_caption;
  bool focus_greyed = true;
  std::string health_line;
  std::string focus_hint;  // empty: the line is hidden
};

// One badge of the dock.
struct RunHudBadge {
  enum class Kind { Fusion, Active, Passive };
  std::string id;
  std::string icon_id;
  std::string tooltip;
  int level = 0;
  Kind kind = Kind::Active;
};

// One row of the dock: the local hero's actives (fusions first) and passives.
struct RunHudDockRow {
  std::vector<RunHudBadge> actives;
  std::vector<RunHudBadge> passives;
};

class RunHud {
 public:
  static constexpr float BADGE_SIZE = 44.0f;
  static constexpr float LEVEL_CHIP_SIZE = 16.0f;
  static constexpr double TOAST_HOLD_SECONDS = 1.6;
  static constexpr double TOAST_FADE_SECONDS = 0.45;
  static constexpr double DISTANT_LINK_LIMIT = 0.451;
  static constexpr Color BOSS_COLOR = Color::from_rgba8(0xff, 0x91, 0xd0);
  static constexpr Color GREYED_BAR = Color(0.62f, 0.67f, 0.67f, 0.45f);

  // The named elements (all under the layer given to build()).
  Control* top_panel = nullptr;
  Label* time_label = nullptr;
  Label* level_label = nullptr;
  Label* essence_caption = nullptr;
  ProgressBar* essence_bar = nullptr;
  Label* focus_caption = nullptr;
  ProgressBar* focus_bar = nullptr;
  Label* health_label = nullptr;
  Label* focus_hint = nullptr;
  Label* boss_label = nullptr;
  Label* loot_toast = nullptr;
  Button* settings_button = nullptr;
  Control* ability_dock = nullptr;
  VBox* ability_rows = nullptr;

  // Pressed on the options button.
  Signal<> settings_requested;

  // Builds every element into `layer`, in the landscape or the portrait form.
  void build(Control& layer, bool portrait);
  bool portrait() const { return portrait_; }

  // An ability's record for the dock and the build menu: the union with that
  // id, else the upgrade, else one made from the id (name from its words,
  // empty description, icon "\u2022", max 1).
  static Record ability_definition(const std::string& ability_id);

  // The words of every line for a run state.
  static RunHudTexts texts(const RunHudState& state);
  // Whole seconds left on the clock (rounded up, never below 0).
  static int seconds_left(const RunHudState& state);

  // Texts, bars, hint and the dock's cooldown sweeps.
  void update(const RunHudState& state);
  // True when `signature` differs from the one the dock was last built for.
  bool dock_stale(const std::string& signature) const { return signature != dock_signature_; }
  // Rebuilds the dock's rows for a new build signature.
  static StyleBox dock_style();
  void rebuild_dock(const std::string& signature, const std::vector<RunHudDockRow>& rows);
  // Forgets the signature, so the next update rebuilds (run reset).
  void reset_dock_signature() { dock_signature_.clear(); }
  const std::string& dock_signature() const { return dock_signature_; }
  // The share of each shown ability's cooldown still to run (0 to 1), read at every update.
  std::function<double(const std::string& ability_id)> cooldown_of;

  // The toast: full opacity, held, then faded. A newer toast starts its own
  // hold from the beginning; a sticky one stays until the next toast.
  void show_toast(const std::string& message, Color color, bool sticky = false);
  bool toast_visible() const;
  // Empties and hides the toast at once.
  void clear_toast();

  // Where a touch must not start the movement stick: the top panel, the dock
  // and the options button, each only while it shows.
  std::vector<Rect2> touch_blocked_rects() const;

 private:
  void build_landscape(Control& layer);
  void build_portrait(Control& layer);
  void refresh_cooldowns();

  bool portrait_ = false;
  std::string dock_signature_;
  bool dock_built_ = false;
};

}  // namespace vg
