#pragma once
// The run's state and the boss's state as the service tells it. Each has one
// function for its word, where the word is shown, logged or sent.
#include <iosfwd>
#include <optional>
#include <string_view>

namespace vg {

enum class GameState { Menu, Playing, LevelUp, BossSettling, PostBossLoot, PostBossSaving, Result };

std::string_view game_state_text(GameState state);
std::ostream& operator<<(std::ostream& out, GameState state);

// The shared boss of an online match, as the service's boss state names it.
enum class BossStatus { Pending, Alive, Settling, Victory };

std::string_view boss_status_text(BossStatus status);
// The status a boss message names; none for a word that is not one.
std::optional<BossStatus> boss_status_from_text(std::string_view text);
std::ostream& operator<<(std::ostream& out, BossStatus status);

}  // namespace vg
