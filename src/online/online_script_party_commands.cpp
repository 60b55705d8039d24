// The driver's party commands: invite a friend, wait for the party to reach
// a state, answer an invitation, start the next expedition, return to the
// party after the run (the run's end is forced: a headless driver plays no
// run) and leave. Each goes through the game's own OnlineClient, whose party
// channel polls the service by itself.
#include <algorithm>

#include "online/online_client.h"
#include "online/online_script_driver.h"

namespace vg {

namespace {

double timeout_of(const Record& command, double fallback) {
  const auto value = get_number(command, "timeout_s");
  return value && *value > 0 && *value <= 600 ? *value : fallback;
}

std::string local_account_id(OnlineClient& client) {
  const Record account = client.account_metadata();
  const std::string id = string_or(account, "account_id", "");
  return id.empty() ? string_or(account, "id", "") : id;
}

// Runs `start` once the party channel is free, then waits for its outcome.
bool party_action(OnlineScriptDriver& d, const std::string& action, const std::function<bool()>& start, Record& r,
                  double timeout_s) {
  std::optional<std::pair<std::string, bool>> outcome;
  Connection link = d.client().party_action_completed.connect([&](std::string a, std::string message, bool ok) {
    if (a == action && !outcome) outcome = std::make_pair(message, ok);
  });
  d.frames_until([&] { return !d.client().party_channel().request_in_flight(); }, timeout_s);
  start();
  d.frames_until([&] { return outcome.has_value(); }, timeout_s);
  r["message"] = outcome ? outcome->first : std::string("no answer");
  r["party"] = d.client().current_party;
  return outcome && outcome->second;
}

// What a party state must show; every named condition must hold.
bool party_matches(OnlineClient& client, const Record& until) {
  const Record& party = client.current_party;
  if (const auto from = get_string(until, "invitation_from")) {
    const bool found = std::any_of(client.party_invitations.begin(), client.party_invitations.end(), [&](const Record& i) {
      return i.is_object() && string_or(i.value("from", Record::object()), "username", "") == *from;
    });
    if (!found) return false;
  }
  if (const auto members = get_int(until, "members", 0, 100)) {
    const Record* list = get_array(party, "members");
    if (!list || static_cast<std::int64_t>(list->size()) != *members) return false;
  }
  if (const auto can_start = get_bool(until, "can_start"); can_start && bool_or(party, "can_start", false) != *can_start)
    return false;
  if (const auto status = get_string(until, "status"); status && string_or(party, "status", "") != *status) return false;
  if (const auto leader = get_bool(until, "leader");
      leader && (string_or(party, "leader_account_id", "") == local_account_id(client)) != *leader)
    return false;
  if (const auto none = get_bool(until, "no_party"); none && party.empty() != *none) return false;
  return true;
}

}  // namespace

void register_party_script_commands() {
  using D = OnlineScriptDriver;

  // {"op":"party_wait", "until": {"invitation_from": "bob", "members": 2, "can_start": true, ...}}
  D::register_command("party_wait", [](D& d, const Record& c, Record& r) {
    const Record until = c.value("until", Record::object());
    const bool ok = d.frames_until([&] { return party_matches(d.client(), until); }, timeout_of(c, 40.0));
    r["party"] = d.client().current_party;
    r["invitations"] = d.client().party_invitations;
    if (!ok) r["message"] = "the party never showed that";
    return ok;
  });
  D::register_command("party_invite", [](D& d, const Record& c, Record& r) {
    const std::string target = string_or(c, "target", "");
    return party_action(d, "invite", [&] { return d.client().invite_to_party(target); }, r, timeout_of(c, 20.0));
  });
  // {"op":"party_answer", "from": "ada", "accept": true}: the invitation from that player.
  D::register_command("party_answer", [](D& d, const Record& c, Record& r) {
    const std::string from = string_or(c, "from", "");
    std::string invite_id;
    for (const Record& i : d.client().party_invitations)
      if (i.is_object() && string_or(i.value("from", Record::object()), "username", "") == from)
        invite_id = string_or(i, "id", "");
    if (invite_id.empty()) {
      r["message"] = "no invitation from " + from;
      return false;
    }
    const bool accept = bool_or(c, "accept", true);
    return party_action(d, "respond", [&] { return d.client().respond_party_invite(invite_id, accept); }, r,
                        timeout_of(c, 20.0));
  });
  D::register_command("party_start", [](D& d, const Record& c, Record& r) {
    const int chapter = static_cast<int>(get_int(c, "chapter", 0, 4).value_or(0));
    return party_action(d, "start", [&] { return d.client().start_party_match(chapter); }, r, timeout_of(c, 20.0));
  });
  // The run is over (forced): back to the party. A refusal while rewards are
  // saved is retried by the channel's poll; done once the match lobby is left.
  D::register_command("party_return", [](D& d, const Record& c, Record& r) {
    const std::string match = d.client().current_match_id();
    r["match_id"] = match;
    std::optional<std::string> returned;
    Connection link = d.client().party_action_completed.connect([&](std::string a, std::string message, bool ok) {
      if (a == "return" && ok) returned = message;
    });
    d.frames_until([&] { return !d.client().party_channel().request_in_flight(); }, 20.0);
    d.client().return_to_party();
    const bool ok = d.frames_until(
        [&] { return returned.has_value() && d.client().current_match_id().empty(); }, timeout_of(c, 30.0));
    r["message"] = returned.value_or("the return never went through");
    r["party"] = d.client().current_party;
    return ok;
  });
  D::register_command("party_leave", [](D& d, const Record& c, Record& r) {
    return party_action(d, "leave", [&] { return d.client().leave_party(); }, r, timeout_of(c, 20.0));
  });
}

}  // namespace vg
