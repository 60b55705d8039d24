// Match messages of the online client (see the "match messages" block of the
// header). No match channel exists yet, so every call answers "not online".
#include "online/online_client.h"

namespace vg {

void OnlineClient::send_level_up_started(int) {}

void OnlineClient::send_upgrade(const std::string&, int, const std::string&) {}
bool OnlineClient::queue_checkpoint_stage(const std::string&) { return false; }
bool OnlineClient::request_loot_checkpoint(const std::string&, std::int64_t) { return false; }
bool OnlineClient::send_gold_collected(const std::string&, std::int64_t) { return false; }
bool OnlineClient::send_boss_loot_gold(const std::string&, std::int64_t) { return false; }
void OnlineClient::send_world_pickup_spawn(const std::string&, const Record&) {}

void OnlineClient::send_input(Vec2, Vec2, double, Vec2, Vec2) {}

// The lobby and party channels arrive with their features; until then there
// is no lobby to leave and no party expedition to abandon.
void OnlineClient::leave_lobby() {
  current_lobby_ = Record::object();
  current_match_id_.clear();
  current_match_metadata_ = Record::object();
}
bool OnlineClient::abandon_party_expedition() { return false; }
bool OnlineClient::send_boss_begin(double) { return false; }
bool OnlineClient::send_boss_hit(double) { return false; }
bool OnlineClient::send_boss_motion(const Record&) { return false; }
bool OnlineClient::request_boss_sync() { return false; }
// The boss reward barrier's two calls live with the economy (online_client_economy.cpp).
bool OnlineClient::finish_boss_loot(const std::string&) { return false; }
bool OnlineClient::boss_loot_save_pending() const { return false; }

}  // namespace vg
