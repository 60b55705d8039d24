/*
 * Stands in for the client at its virtual methods: state getters hand back public members, and
 * sends append a Record to one shared list instead of reaching a service. Sends that return bool
 * go through the private record(), which logs first and then answers send_result; the void ones
 * push straight to the list. No send changes the state members, so a test sets those itself before
 * driving the code under test, then checks the list directly or through calls().
 */
#pragma once
// An online client for tests of the run's online branches: its state queries
// answer what the test sets, every match message it is asked to send is
// recorded in `sent` (one record per call, "call" naming the method), and the
// test plays the service by emitting the client's notifications directly.
#include <string>
#include <vector>

#include "online/online_client.h"

namespace vg {

class RecordingOnlineClient : public OnlineClient {
 public:
  using OnlineClient::OnlineClient;

  // With these defaults the client reports no identity, no world rules, no ready transport and an
  // empty match id, so a test switches on just the conditions its branch needs.
  bool online_identity = false;
  bool world_rules = false;
  bool world_transport = false;
  std::string match_id;
  Record lobby = Record::object();
  Record match_metadata = Record::object();
  Record party = Record::object();
  // What each recorded send answers.
  bool send_result = true;
  // Shared by every recording method, so it also keeps the order between different calls. Nothing
  // here clears it; a test with several phases must clear it or count from a known size.
  std::vector<Record> sent;

  bool has_online_identity() const override { return online_identity; }
  bool world_rules_enabled() const override { return world_rules; }
  bool world_transport_ready() const override { return world_transport; }
  // Returned by reference, as are the records below: a caller that keeps the reference sees what
  // the test assigns later.
  const std::string& current_match_id() const override { return match_id; }
  const Record& current_lobby() const override { return lobby; }
  const Record& current_match_metadata() const override { return match_metadata; }
  const Record& persistent_party() const override { return party; }

  Record account = Record::object();
  // Returned by value, so a result already taken does not follow later changes to `account`.
  Record account_metadata() const override { return account; }
  // What the abandon request answers when sent; the test plays the service's answer.
  bool abandon_result = true;
  // The lobby and match id stay as they were; a test that needs them gone must reset them.
  void leave_lobby() override { sent.push_back({{"call", "leave_lobby"}}); }
  // record() must stay on the left of &&, or a false abandon_result would skip the logging. With
  // send_result true and abandon_result false, one record is added and the answer is false.
  bool abandon_party_expedition() override { return record({{"call", "abandon_party_expedition"}}) && abandon_result; }

  // Calls recorded under a method name, in order.
  std::vector<Record> calls(const std::string& name) const {
    // Holds copies, so later sends do not alter a result. If `sent` has send_burst, send_input,
    // send_burst, asking for "send_burst" gives two records.
    std::vector<Record> out;
    for (const Record& r : sent)
      if (r.value("call", "") == name) out.push_back(r);
    return out;
  }

  // ---- match messages (overrides record the call and answer send_result) ----
  void request_revive(const std::string& target_device_id) override {
    sent.push_back({{"call", "request_revive"}, {"target_device_id", target_device_id}});
  }
  void send_burst() override { sent.push_back({{"call", "send_burst"}}); }
  void send_level_up_started(int round_id) override {
    sent.push_back({{"call", "send_level_up_started"}, {"round_id", round_id}});
  }
  void send_upgrade(const std::string& upgrade_id, int round_id, const std::string& rarity) override {
    sent.push_back({{"call", "send_upgrade"}, {"upgrade_id", upgrade_id}, {"round_id", round_id}, {"rarity", rarity}});
  }
  void send_input(Vec2 movement, Vec2 position, double health, Vec2 view_center, Vec2 view_half) override {
    // Both vectors and the view are flattened to numbers: movement (1, 0) at position (30, 40) is
    // stored as x 1, y 0, px 30, py 40.
    sent.push_back({{"call", "send_input"},
                    {"x", movement.x},
                    {"y", movement.y},
                    {"px", position.x},
                    {"py", position.y},
                    {"health", health},
                    {"view_cx", view_center.x},
                    {"view_cy", view_center.y},
                    {"view_hx", view_half.x},
                    {"view_hy", view_half.y}});
  }
  bool queue_checkpoint_stage(const std::string& match) override {
    // Stores the match the caller passed, without comparing it with match_id, so a test can detect
    // a wrong one.
    return record({{"call", "queue_checkpoint_stage"}, {"match_id", match}});
  }
  bool request_loot_checkpoint(const std::string& match, std::int64_t index) override {
    return record({{"call", "request_loot_checkpoint"}, {"match_id", match}, {"index", index}});
  }
  bool send_gold_collected(const std::string& event_id, std::int64_t amount) override {
    return record({{"call", "send_gold_collected"}, {"event_id", event_id}, {"amount", amount}});
  }
  bool send_boss_loot_gold(const std::string& event_id, std::int64_t amount) override {
    return record({{"call", "send_boss_loot_gold"}, {"event_id", event_id}, {"amount", amount}});
  }
  bool send_boss_begin(double run_elapsed) override {
    return record({{"call", "send_boss_begin"}, {"elapsed", run_elapsed}});
  }
  bool send_boss_hit(double amount) override { return record({{"call", "send_boss_hit"}, {"amount", amount}}); }
  bool send_boss_motion(const Record& snapshot) override {
    // The whole snapshot is nested under "pattern", not merged into the record.
    return record({{"call", "send_boss_motion"}, {"pattern", snapshot}});
  }
  bool request_boss_sync() override { return record({{"call", "request_boss_sync"}}); }
  void begin_boss_reward_barrier(const std::string& match) override {
    sent.push_back({{"call", "begin_boss_reward_barrier"}, {"match_id", match}});
  }
  bool request_boss_reward_sync(const Record& receipt) override {
    return record({{"call", "request_boss_reward_sync"}, {"receipt", receipt}});
  }
  bool finish_boss_loot(const std::string& match) override {
    return record({{"call", "finish_boss_loot"}, {"match_id", match}});
  }
  // Changed by the test alone: finish_boss_loot() and queue_profile_sync() leave it as it is.
  bool loot_save_pending = false;
  bool boss_loot_save_pending() const override { return loot_save_pending; }
  bool queue_profile_sync() override { return record({{"call", "queue_profile_sync"}}); }
  void send_world_pickup_spawn(const std::string& death_id, const Record& pickups) override {
    sent.push_back({{"call", "send_world_pickup_spawn"}, {"death_id", death_id}, {"pickups", pickups}});
  }

 private:
  bool record(Record call) {
    // Logged before the answer, so refused sends appear too: with send_result false, three tries
    // leave three records. Counts therefore show attempts, not successes.
    sent.push_back(std::move(call));
    return send_result;
  }
};

}  // namespace vg
