// Match messages of the online client (see the "match messages" block of the
// header) whose families arrive with their features: until then each answers
// "not sent". The socket itself, the input stream and the co-op events are in
// online_client_socket.cpp.
#include "online/online_client.h"

namespace vg {

bool OnlineClient::queue_checkpoint_stage(const std::string&) { return false; }
bool OnlineClient::request_loot_checkpoint(const std::string&, std::int64_t) { return false; }
bool OnlineClient::send_boss_loot_gold(const std::string&, std::int64_t) { return false; }
void OnlineClient::send_world_pickup_spawn(const std::string&, const Record&) {}


bool OnlineClient::abandon_party_expedition() { return party_->abandon_party_expedition(); }
bool OnlineClient::send_boss_begin(double) { return false; }
bool OnlineClient::send_boss_hit(double) { return false; }
bool OnlineClient::send_boss_motion(const Record&) { return false; }
bool OnlineClient::request_boss_sync() { return false; }
// The boss reward barrier's two calls live with the economy (online_client_economy.cpp).
bool OnlineClient::finish_boss_loot(const std::string&) { return false; }
bool OnlineClient::boss_loot_save_pending() const { return false; }

}  // namespace vg
