// Match messages of the online client (see the "match messages" block of the
// header). No match channel exists yet, so every call answers "not online".
#include "online/online_client.h"

namespace vg {

void OnlineClient::send_level_up_started(int) {}

void OnlineClient::send_upgrade(const std::string&, int, const std::string&) {}

}  // namespace vg
