#pragma once
// Playing together: the lobby and party notifications, downed heroes and
// their revives, the party special and its focus, and the market lists the
// party screens show. Owned by the run controller. Empty until co-op lands.
#include <string>

#include "platform/core/record.h"

namespace vg {

class RunController;

class CoopSession {
 public:
  explicit CoopSession(RunController& run) : run_(run) {}

  // ---- notifications ----
  void _on_lobby_list_received(const Record&) {}
  void _on_online_lobby_changed(const Record&) {}
  void _on_revive_approved(const std::string&, const std::string&) {}
  void _on_remote_burst_received(const std::string&) {}
  void _on_party_state_changed(const Record&) {}

  // ---- the run's hooks ----
  void _set_party_menu_available(bool) {}
  void _configure_party_special() {}
  void _update_coop_revives(double) {}
  void _update_party_focus(double) {}
  bool _local_hero_down() const { return false; }
  bool _account_dismiss_help() { return false; }
  bool _social_dismiss_help() { return false; }

  RunController& run() { return run_; }

 private:
  RunController& run_;
};

}  // namespace vg
