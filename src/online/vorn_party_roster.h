#pragma once
// The rules of a co-op match's roster (which player lists a match may start
// with, where each seat's hero starts) and, as an instance, the ready tracker
// of an online level-up round: which members have chosen in the current round.
#include <set>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/record.h"

namespace vg {

class VornPartyRoster {
 public:
  static constexpr int SCHEMA = 1;
  static constexpr int MIN_PLAYERS = 2;
  static constexpr int DEFAULT_CAPACITY = 2;
  static constexpr int MAX_SUPPORTED_PLAYERS = 8;

  // {roster_schema, min_players, default_capacity, max_capacity}; a new map each call.
  static Record default_capabilities();
  // Start offset of a seat's hero: rows of up to 4, 110 apart, centred on x 0,
  // the first row 180 below the origin; (0, 0) for a seat outside the roster.
  static Vec2 spawn_position(int seat, int count);
  // Deep copies sorted by seat, each with a whole `seat` (its list position
  // when absent); empty when the list is not exactly one valid roster.
  static std::vector<Record> validated_players(const Record& players, int capacity, const std::string& local_id = "",
                                               const std::string& host_id = "");

  // ---- ready tracker ----
  // 2 to 8 unique, non-empty ids; the round goes back to 0 and nobody is ready.
  bool configure(const std::vector<std::string>& ids);
  // Refused below 1 or below the current round; a newer round clears the ready set.
  bool begin_round(int incoming_round);
  bool mark_ready(const std::string& identifier, int incoming_round);
  bool is_ready(const std::string& identifier) const { return ready_members_.count(identifier) != 0; }
  int ready_count() const { return static_cast<int>(ready_members_.size()); }
  bool all_ready() const;

  const std::vector<std::string>& member_ids() const { return member_ids_; }
  int round_id() const { return round_id_; }

 private:
  std::vector<std::string> member_ids_;
  int round_id_ = 0;
  std::set<std::string> ready_members_;
};

}  // namespace vg
