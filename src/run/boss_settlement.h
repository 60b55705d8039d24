#pragma once
// After the boss falls: the reward is made safe first ("boss_settling"),
// then the 60-second loot phase runs ("post_boss_loot"), then what was
// collected is saved ("post_boss_saving") and only then the run ends as a
// victory. Every step that writes may fail; a failure keeps the state, says
// so in one sentence and is retried on a timer and by "RETRY SAVE".
#include <string>

#include "platform/core/record.h"

namespace vg {

class Label;
class RunController;
class VornEnemy;
struct Services;

class BossSettlement {
 public:
  static constexpr double SAVE_RETRY_PERIOD = 2.0;
  static constexpr double LOOT_SAVE_PERIOD = 3.0;
  static constexpr double ONLINE_INPUT_PERIOD = 0.05;

  static constexpr const char* OWNER_CHANGED_TEXT =
      "The account changed during this run. These rewards belong to the original player; return to camp before "
      "starting another expedition.";
  // A failed save names what waits: the reward, and the staged loot when there is some.
  static constexpr const char* CHECKPOINT_FAILED_TEXT =
      "Your boss loot and the loot you collected are waiting. Saving failed; free device storage, then retry.\n";
  static constexpr const char* REWARD_FAILED_TEXT = "Your boss loot is waiting. Saving failed; free device storage, then retry.\n";
  static constexpr const char* SAVING_LOOT_TEXT = "Saving the loot you collected\u2026 Your partner can keep exploring.";
  static constexpr const char* EXIT_OWNER_TEXT = "Sign back into the expedition\u2019s account to finish saving your collected loot.";
  static constexpr const char* EXIT_STORAGE_TEXT = "Your collected loot is waiting. Free device storage, then retry saving.";

  BossSettlement(RunController& run, Services& services);

  void begin_solo_victory(VornEnemy* boss);
  void enter_settlement(const std::string& message, bool show_retry = false);
  void retry_settlement();
  void complete_settlement(const Record& receipt);
  void on_boss_profile_received(const Record& profile);

  void start_post_boss_loot();
  void build_post_boss_panel();
  void show_saved_boss_reward_marker();
  void update_post_boss_countdown();
  void tick_post_boss_phase(double delta);
  void update_post_boss_movement(double delta);
  void on_post_boss_loot_state(const Record& state);
  void request_post_boss_exit();
  void show_post_boss_save_status(const std::string& message);
  void retry_post_boss_exit();
  bool save_collected_run_loot();

  // "SAFE TO EXPLORE  •  %02d:%02d" with the time left rounded up.
  static std::string countdown_text(double seconds_left);

 private:
  void show_settlement_message(const std::string& message);
  std::string current_owner() const;

  RunController& run_;
  Services& services_;
  double input_timer_ = 0.0;
  double loot_save_timer_ = 0.0;
  bool return_button_shown_ = false;
};

}  // namespace vg
