#pragma once
// The process-wide client of the game's online service. This build has no
// network channel yet: the service always reports itself unreachable, solo
// play needs nothing from it, and every notification the game listens to is
// declared so the run controller can connect its handlers.
#include <cstdint>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/math.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"

namespace vg {

class OnlineClient {
 public:
  static constexpr const char* CLIENT_VERSION = "0.23.0";
  static constexpr int CLIENT_BUILD = 56;
  static constexpr int ENABLED_PARTY_CAPACITY = 2;
  static constexpr const char* OFFLINE_MESSAGE = "The live service could not be reached. Solo play is still available.";

  explicit OnlineClient(const Clock& clock);
  virtual ~OnlineClient() = default;
  OnlineClient(const OnlineClient&) = delete;
  OnlineClient& operator=(const OnlineClient&) = delete;

  // Per frame, also while the world is paused: answers what was asked.
  void update(double dt_seconds);

  // Announces "checking", then the verdict on a later frame.
  void check_client_version();
  const Record& version_status() const { return version_status_; }

  virtual bool has_online_identity() const { return false; }
  virtual bool world_rules_enabled() const { return false; }
  virtual bool world_transport_ready() const { return false; }
  virtual const std::string& current_match_id() const { return current_match_id_; }
  virtual const Record& current_lobby() const { return current_lobby_; }
  virtual const Record& current_match_metadata() const { return current_match_metadata_; }
  virtual const Record& persistent_party() const { return persistent_party_; }

  // Lobby and match.

  // ---- match messages ----
  // What the run sends over the match socket (loot staging, level-up rounds,
  // boss hits, gold notices, ...). Each answers false while no match channel
  // is open, so a solo run sees "not online". Virtual so that tests can drive
  // the run's online branches with a recording client. Bodies live in
  // online_client_match.cpp.

  // Level-up rounds: this device opened round `round_id` (sent as at least 1),
  // and this device's final choice for a round (an empty id when it had
  // nothing to choose; the rarity becomes a tier id, the round at least 0).
  virtual void send_level_up_started(int round_id);
  virtual void send_upgrade(const std::string& upgrade_id, int round_id = 0, const std::string& rarity = "common");

  Signal<Record> lobby_list_received;
  Signal<Record> lobby_changed;
  Signal<std::string, bool> connection_status_changed;
  Signal<Record, std::int64_t, std::string> match_started;  // players, seed, host device id
  Signal<Record> match_resumed;
  Signal<bool> match_connection_changed;
  // Boss.
  Signal<Record> boss_state_received;
  Signal<Record> boss_victory_received;
  Signal<Record> boss_defeat_received;
  Signal<Record> boss_loot_state_received;
  // Partners.
  Signal<std::string, Vec2, Vec2, double> remote_input_received;  // device, movement, position, health
  Signal<std::string, Vec2, Vec2> remote_view_received;           // device, centre, half size
  Signal<Vec2> local_position_corrected;
  Signal<Vec2> local_position_reconciled;
  Signal<std::string, std::string> revive_approved;  // source device, target device
  Signal<std::string, int> remote_level_up_started;  // device, round
  Signal<std::string, std::string, int, std::string> remote_upgrade_received;  // device, upgrade, round, rarity
  Signal<std::string, std::string, std::int64_t> remote_gold_collected;        // device, event id, amount
  Signal<std::string> remote_burst_received;
  // Economy.
  Signal<Record> economy_profile_received;
  Signal<Record> auction_list_received;
  Signal<Record> trade_list_received;
  Signal<std::string, std::string, bool> economy_action_completed;  // action, message, success
  Signal<Record> gear_sale_preview_received;
  Signal<Record> gear_sale_completed;
  // Account and version.
  Signal<Record> version_status_changed;
  Signal<Record> auth_state_changed;
  // Persistent party.
  Signal<Record> party_state_changed;
  Signal<std::string, std::string, bool> party_action_completed;  // action, message, success
  // Loot checkpoints.
  Signal<Record, Record> loot_staged;                     // accepted event ids, statuses
  Signal<Record, Record> loot_checkpoint_saved;           // receipt, profile
  Signal<Record, Record> loot_checkpoint_state_received;  // summary, profile
  // Shared world.
  Signal<Record> world_enemy_spawned;
  Signal<Record> world_enemy_positions_received;
  Signal<Record> world_enemy_health_received;
  Signal<Record> world_enemy_died;
  Signal<Record> world_pickup_spawned;
  Signal<Record> world_pickup_collected;
  Signal<Record> world_snapshot_received;
  Signal<Record> world_action_rejected;
  Signal<Record> world_enemy_attacked;
  Signal<Record> world_enemy_effect_received;

 private:
  static Record make_status(const char* status, const std::string& message);

  const Clock& clock_;
  Record version_status_;
  bool version_answer_due_ = false;
  std::string current_match_id_;
  Record current_lobby_ = Record::object();
  Record current_match_metadata_ = Record::object();
  Record persistent_party_ = Record::object();
};

}  // namespace vg
