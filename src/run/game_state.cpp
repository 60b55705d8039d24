/*
 * Turns run and boss states into their fixed words and a boss word back into its state. The stream
 * operators print through the same word functions, so logged text and other uses of a word cannot
 * drift apart.
 */
#include "run/game_state.h"

#include <ostream>

namespace vg {

std::string_view game_state_text(GameState state) {
  switch (state) {
    case GameState::Menu: return "menu";
    case GameState::Playing: return "playing";
    case GameState::LevelUp: return "level_up";
    case GameState::BossSettling: return "boss_settling";
    case GameState::PostBossLoot: return "post_boss_loot";
    case GameState::PostBossSaving: return "post_boss_saving";
    case GameState::Result: return "result";
  }
  // Reached only by a value outside the named states, such as a cast integer. Keeping it out of
  // the switch, with no default label, lets a compiler warn when a new state has no word.
  return "menu";
}

std::ostream& operator<<(std::ostream& out, GameState state) { return out << game_state_text(state); }

std::string_view boss_status_text(BossStatus status) {
  switch (status) {
    case BossStatus::Pending: return "pending";
    case BossStatus::Alive: return "alive";
    case BossStatus::Settling: return "settling";
    case BossStatus::Victory: return "victory";
  }
  return "pending";
}

std::optional<BossStatus> boss_status_from_text(std::string_view text) {
  // Searches by the words boss_status_text() gives, so spelling lives in one place; a new status
  // must also join this list to be recognised. The match is exact: "alive" is found, "Alive" is
  // not.
  for (BossStatus status : {BossStatus::Pending, BossStatus::Alive, BossStatus::Settling, BossStatus::Victory})
    if (boss_status_text(status) == text) return status;
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, BossStatus status) { return out << boss_status_text(status); }

}  // namespace vg
