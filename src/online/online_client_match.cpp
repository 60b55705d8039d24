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

}  // namespace vg
