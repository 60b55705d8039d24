#pragma once
// The persistent party's channel of the online client: its own HTTP client,
// one request at a time, an epoch that every start and cancel raises so
// that late answers of cancelled requests are dropped, and a silent status
// poll every 3 s. Every answer is a party snapshot: the party, the
// invitations addressed to the player, the running expedition's checkpoint
// summary and, once the service has seated the party in a match lobby, the
// assignment that opens the match socket.
//
// It is independent of the general channel: a party poll never makes an
// account, market or sync request wait, and the reverse. Owned by
// OnlineClient, whose party state and match fields it keeps.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/net/http_client.h"

namespace vg {

class OnlineClient;

class PartyChannel {
 public:
  using TransportFactory = std::function<std::unique_ptr<HttpTransport>()>;

  static constexpr const char* LEAVE_PENDING = "Finishing the previous party leave. Try again shortly.";
  static constexpr const char* NOT_READY = "Connect and restore your account before using the party.";
  static constexpr const char* IN_PROGRESS = "Party update in progress. Try again in a moment.";
  static constexpr const char* CANT_SEND = "Could not contact the party service.";
  static constexpr const char* UNAVAILABLE = "Party service unavailable.";
  static constexpr const char* NO_TARGET = "Choose a friend to invite.";
  static constexpr const char* NO_RETURN = "No active party expedition to return from.";
  static constexpr const char* RESTORING = "Restoring your party before returning. This will retry automatically.";
  static constexpr const char* SAVING = "Rewards are still being saved. Return will retry automatically.";
  static constexpr const char* NO_ABANDON = "No active party expedition to leave.";
  // A restarted game whose party is still on an expedition it can no longer join.
  static constexpr const char* EXPEDITION_RUNNING =
      "Your party's expedition is still running. Choose Leave game in camp to end it and stay with your party.";
  static constexpr const char* JOINING_REASON = "Joining party expedition";
  static constexpr int LAST_CHAPTER_INDEX = 4;

  // The success text of each action kind ("" for a status poll).
  static const char* success_text(const std::string& kind);

  PartyChannel(OnlineClient& client, TransportFactory factory);
  ~PartyChannel();
  PartyChannel(const PartyChannel&) = delete;
  PartyChannel& operator=(const PartyChannel&) = delete;

  // ---- operations (each sends at most one request) ----
  bool fetch_party_state();
  bool invite_to_party(const std::string& target);
  bool respond_party_invite(const std::string& invite_id, bool accept);
  bool start_party_match(int dungeon_index);
  bool return_to_party();
  bool abandon_party_expedition();
  bool leave_party();

  // ---- per frame ----
  // Delivers the answer of the request in flight (before the other steps).
  void poll_transport();
  // The poll step: the timer, the repeated leave or return, the status poll.
  void update(double dt);

  // The account session changed (`full`: a new identity) or the player was
  // signed out locally: the request in flight is cancelled and the leave
  // and return are forgotten. The client clears the party itself.
  void on_identity_changed(bool full);

  // ---- state, for the client and tests ----
  bool request_in_flight() const { return request_ != nullptr; }
  const std::string& request_kind() const { return request_kind_; }
  bool leave_unconfirmed() const { return local_leaving_; }
  const std::string& return_intent() const { return return_intent_; }
  const std::string& return_match() const { return return_match_; }
  const std::string& abandon_match() const { return abandon_match_; }

  // ---- steps, named as the game talks about them ----
  bool _party_request_start(const std::string& kind, const std::string& method, const std::string& path,
                            const Record& body);
  void _on_party_request_completed(const HttpResponse& response, const std::string& kind, std::int64_t epoch,
                                   std::int64_t economy_generation, std::int64_t session_generation);
  void _accept_party_snapshot(const Record& answer);
  void _accept_party_assignment(const Record& assignment);

 private:
  // The client of the request in flight is retired, not destroyed, while
  // its own answer is being delivered.
  void _discard_request();
  void _cancel_request();
  void _refuse(const std::string& kind, const std::string& message);
  bool _ready_for_party() const;
  bool _rewards_pending() const;
  Record _player_body() const;

  OnlineClient& client_;
  TransportFactory factory_;
  std::unique_ptr<HttpTransport> request_;
  std::vector<std::unique_ptr<HttpTransport>> retired_;
  std::vector<Connection> request_connection_;
  std::string request_kind_;
  bool local_leaving_ = false;
  std::string return_intent_;
  std::string return_match_;
  std::string abandon_match_;
  std::string told_running_lobby_;
};

}  // namespace vg
