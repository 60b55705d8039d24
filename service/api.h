#pragma once
// The service's requests: routing, the answer conventions (a JSON object on
// every answer, an "error" text on every failure), the version check (426
// with the policy), bearer authentication (401) and the handlers.
//
// handle() is called on an I/O thread and returns at once; the work runs on
// the worker pool, password hashing on its own small pool, so neither a
// database write nor a sign-in ever holds up the network threads. The reply
// is called exactly once, on a worker thread; the version check, which needs
// no storage, answers at once on the calling thread.
#include <atomic>
#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/record.h"
#include "service/address_limits.h"
#include "service/fault_plan.h"
#include "service/sign_in_throttle.h"
#include "service/lobby_events.h"
#include "service/storage.h"
#include "service/version_policy.h"

namespace vg::service {

struct ApiRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // without the query
  std::string query;   // the text after '?', undecoded
  std::string body;
  std::optional<std::string> authorization;
  std::optional<std::string> client_version;
  std::optional<std::string> protocol_version;
  std::optional<std::string> platform;
  // The key of the peer's address in the address limits ("" when unknown).
  std::string client_address;
};

struct ApiResponse {
  int status = 200;
  Record body = Record::object();
  std::vector<std::pair<std::string, std::string>> headers;
};

using Reply = std::function<void(ApiResponse)>;

struct ApiConfig {
  std::string service_version;
  std::int64_t session_lifetime_ms = 30LL * 24 * 3600 * 1000;
  int password_iterations = kPasswordIterations;
  int sessions_per_account = 20;
  // Requests waiting for a worker, and sign-ins waiting for the hash pool;
  // beyond these the service answers 429 (busy) at once instead of queueing.
  int max_pending_requests = 4096;
  int max_pending_hashes = 64;
  AddressLimitSettings address_limits;
  SignInThrottleSettings sign_in;
  // Guests with nothing to keep are removed after this long unused.
  std::int64_t guest_idle_ms = 30LL * 24 * 3600 * 1000;
  // This node's name when several share one database: its lobbies' matches
  // are reached at "/match/<node>". "" for a single service ("/match").
  std::string node;
};

// Error texts the player sees unchanged.
namespace errors {
inline constexpr const char* kUnreadable = "The request could not be read.";
inline constexpr const char* kNotObject = "The request body must be a JSON object.";
inline constexpr const char* kTooLarge = "The request is too large.";
inline constexpr const char* kHeadersTooLarge = "The request headers are too large.";
inline constexpr const char* kNotFound = "This online feature is not available on this service.";
inline constexpr const char* kMethod = "This request method is not allowed here.";
inline constexpr const char* kSignIn = "Your session has expired. Please sign in again.";
inline constexpr const char* kWrongLogin = "Wrong username or password.";
inline constexpr const char* kWrongPassword = "The current password is not correct.";
inline constexpr const char* kGuestPassword = "A guest identity has no password. Create an account first.";
inline constexpr const char* kAlreadyAccount = "This identity is already an account.";
inline constexpr const char* kUsernameTaken = "That username is already taken.";
inline constexpr const char* kUsername = "Usernames have 3 to 24 letters, digits, dots, dashes or underscores.";
inline constexpr const char* kPassword = "Passwords need 8 to 128 characters.";
inline constexpr const char* kDeviceId = "The device id is missing or invalid.";
inline constexpr const char* kGuestKey = "The guest key is missing or invalid.";
inline constexpr const char* kName = "The player name is missing or invalid.";
inline constexpr const char* kGearSales = "The pending gear sales are invalid.";
inline constexpr const char* kRetry = "The password changed meanwhile. Please try again.";
inline constexpr const char* kBusy = "The online service is busy. Please try again in a moment.";
inline constexpr const char* kSlowDown = "Too many requests. Please wait a moment and try again.";
inline constexpr const char* kTooManySignIns = "Too many sign-in attempts. Please wait a moment and try again.";
inline constexpr const char* kTooManyGuests = "Too many new guest identities from this network. Please try again later.";
inline constexpr const char* kTooManyAccounts = "Too many new accounts from this network. Please try again later.";
inline constexpr const char* kStorage = "The online service could not save your request. Please try again in a moment.";
inline constexpr const char* kInternal = "The online service hit an unexpected error.";
inline constexpr const char* kUnavailable = "The online service is unavailable right now.";
inline constexpr const char* kBadSocket = "The match connection request is invalid.";
// Friends.
inline constexpr const char* kNoSuchPlayer = "No player with that username was found.";
inline constexpr const char* kFriendSelf = "You cannot add yourself as a friend.";
inline constexpr const char* kAlreadyFriends = "You are already friends.";
inline constexpr const char* kFriendListFull = "The friend list is full.";
inline constexpr const char* kTooManyRequests = "Too many friend requests are waiting for an answer.";
inline constexpr const char* kRequestId = "The friend request id is missing or invalid.";
inline constexpr const char* kRequestAction = "Answer a friend request with \"accept\" or \"decline\".";
inline constexpr const char* kNoSuchRequest = "That friend request was not found.";
inline constexpr const char* kTarget = "The friend to remove is missing or invalid.";
inline constexpr const char* kNotFriends = "That player is not on your friend list.";
// Lobbies.
inline constexpr const char* kLobbyGone = "That lobby does not exist any more.";
inline constexpr const char* kLobbyFull = "That lobby is full.";
inline constexpr const char* kLobbyPlaying = "That expedition has already started.";
inline constexpr const char* kLobbyWhich = "Name the lobby to join by its id or its code.";
inline constexpr const char* kLobbyDevice = "This device is not the one signed in with this session.";
inline constexpr const char* kLobbyCapacity = "This service runs parties of 2 players.";
inline constexpr const char* kLobbySchema = "Unsupported party roster. Update the game.";
inline constexpr const char* kLobbyHero = "The hero or chapter is invalid.";
}  // namespace errors

// The body of an error answer: {"error": text}.
ApiResponse error_answer(int status, std::string_view text);
// A 200 answer with `body`.
ApiResponse ok_answer(Record body);
// 503: the database failed or could not be reached.
ApiResponse storage_failure();
// Commits `tx` and answers 200 with `answer`; 503 when the transaction has
// failed or will not commit.
void commit_and_answer(StorageTransaction& tx, Record answer, Reply& reply);
// The token of an "Authorization: Bearer ..." header, when it has a token's shape.
std::optional<std::string> bearer_token(const ApiRequest& request);
// A fresh code to join a lobby by (six characters); "" when no randomness.
std::string new_lobby_code();
// Gives up the device's seats in lobbies that have not started, all but
// `except`'s; the host passes to the next seat, and an empty lobby goes.
// The lobbies left are added to `changed`.
bool leave_open_lobbies(StorageTransaction& tx, const std::string& device, const std::string& except,
                        std::vector<std::string>& changed);
// 429 "slow down" with a Retry-After of `seconds` (at least 1).
ApiResponse busy_answer(std::string_view text, int seconds);

// The presence of accounts as their heartbeats tell it. The database keeps
// last_seen to the minute; the exact value lives here.
class PresenceBoard {
 public:
  // A heartbeat older than this means offline.
  static constexpr std::int64_t kTimeoutS = 60;
  // The stored value is written again once it is this far behind, so that
  // a node that never saw the beats still reads a presence within the timeout.
  static constexpr std::int64_t kPersistEveryS = 30;
  // Records a beat; true when the stored value is behind and should be written.
  bool beat(const std::string& account_id, std::int64_t now_s);
  void persisted(const std::string& account_id, std::int64_t now_s);
  // The account signed out here: offline until its next beat.
  void forget(const std::string& account_id);
  // Online from the newest of this node's beats and the stored value.
  bool online(const std::string& account_id, std::int64_t stored_last_seen_s, std::int64_t now_s);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::int64_t> persisted_;
  std::unordered_map<std::string, std::int64_t> beats_;
};

class Api {
 public:
  Api(Storage& storage, VersionPolicySource& policy, FaultPlan& faults, boost::asio::thread_pool& work,
      boost::asio::thread_pool& hashing, ApiConfig config);

  void handle(ApiRequest request, Reply reply);

  // The largest body a path accepts (known before the body is read).
  std::size_t body_limit(std::string_view path) const;

  // Authenticates a match-socket upgrade from its query; replies 101-ready
  // (status 101, empty body) or an error answer.
  void authenticate_socket(ApiRequest request, Reply reply);

  // The answer an injected status fault gives.
  ApiResponse fault_answer(int status);

  // Removes expired sessions (run now and then).
  void purge_expired_sessions();
  // Removes guests unused for `guest_idle_ms` that own nothing, a batch per
  // transaction (run now and then).
  void purge_idle_guests();

  AddressLimits& address_limits() { return limits_; }

  const ApiConfig& config() const { return config_; }

  // ---- lobbies (api_lobby.cpp) ----
  // The match hub, told of roster changes and asked for socket grants.
  void set_lobby_events(LobbyEvents* events) { lobby_events_ = events; }

 private:
  struct Auth {
    Session session;
    Account account;
  };
  using Handler = void (Api::*)(const ApiRequest&, const Record&, Reply&);
  struct Route {
    const char* method;
    const char* path;
    Handler handler;
    bool needs_version;
  };
  static const std::vector<Route>& routes();

  void run(const Route& route, ApiRequest& request, Reply& reply);
  // Bearer check inside a transaction; nullopt and `denied` filled on failure.
  std::optional<Auth> authenticate(StorageTransaction& tx, const ApiRequest& request, ApiResponse& denied);
  // The same, answering the refusal itself: nullopt once `reply` has been called.
  std::optional<Auth> authenticate(StorageTransaction& tx, const ApiRequest& request, Reply& reply);
  // The token checked in a read transaction of its own before the body is
  // looked at, so an unsigned request learns nothing; false once `reply`
  // has been given the refusal.
  bool signed_in(const ApiRequest& request, Reply& reply);
  // Tells the match hub (when there is one) that these lobbies' rosters changed.
  void rosters_changed(const std::vector<std::string>& lobby_ids);
  // Runs `job` on the hash pool, or answers 429 when too many wait (in all,
  // or from the request's address).
  bool hash_later(const ApiRequest& request, Reply& reply, std::function<void()> job);

  void version(const ApiRequest&, const Record&, Reply&);
  void guest_session(const ApiRequest&, const Record&, Reply&);
  void account_register(const ApiRequest&, const Record&, Reply&);
  void account_promote(const ApiRequest&, const Record&, Reply&);
  void account_login(const ApiRequest&, const Record&, Reply&);
  void account_password(const ApiRequest&, const Record&, Reply&);
  void account_logout(const ApiRequest&, const Record&, Reply&);
  void account_session(const ApiRequest&, const Record&, Reply&);
  void account_heartbeat(const ApiRequest&, const Record&, Reply&);
  void fault_control(const ApiRequest&, const Record&, Reply&);
  // ---- lobbies (api_lobby.cpp) ----
  void lobby_list(const ApiRequest&, const Record&, Reply&);
  void lobby_create(const ApiRequest&, const Record&, Reply&);
  void lobby_join(const ApiRequest&, const Record&, Reply&);
  void lobby_leave(const ApiRequest&, const Record&, Reply&);

  // ---- parties (api_party.cpp) ----
  void party_status(const ApiRequest&, const Record&, Reply&);
  void party_invite(const ApiRequest&, const Record&, Reply&);
  void party_respond(const ApiRequest&, const Record&, Reply&);
  void party_start(const ApiRequest&, const Record&, Reply&);
  void party_return(const ApiRequest&, const Record&, Reply&);
  void party_abandon(const ApiRequest&, const Record&, Reply&);
  void party_leave(const ApiRequest&, const Record&, Reply&);
  // The party answer taken in `tx` and then `tx` committed; false when
  // either failed.
  bool commit_party_answer(StorageTransaction& tx, const Auth& auth, const std::string& bearer, Record& answer);
  // The party answer for the bearer: its party, its invitations and, while
  // its expedition runs, its seat. With `write` the seat's socket token is
  // brought up to date; without, `needs_write` says that it must be.
  Record party_snapshot(StorageTransaction& tx, const Auth& auth, const std::string& bearer, bool write,
                        bool& needs_write);
  // ---- end of parties ----

  // ---- friends and friend trades (api_social.cpp) ----
  void friends_list(const ApiRequest&, const Record&, Reply&);
  void friends_request(const ApiRequest&, const Record&, Reply&);
  void friends_respond(const ApiRequest&, const Record&, Reply&);
  void friends_remove(const ApiRequest&, const Record&, Reply&);
  // ---- end of friends ----
  // ---- economy requests (api_economy.cpp) ----
  void profile_sync(const ApiRequest&, const Record&, Reply&);
  void profile_fetch(const ApiRequest&, const Record&, Reply&);
  void auction_list(const ApiRequest&, const Record&, Reply&);
  void auction_create(const ApiRequest&, const Record&, Reply&);
  void auction_buy(const ApiRequest&, const Record&, Reply&);
  void auction_cancel(const ApiRequest&, const Record&, Reply&);
  void trade_list(const ApiRequest&, const Record&, Reply&);
  void trade_create(const ApiRequest&, const Record&, Reply&);
  void trade_accept(const ApiRequest&, const Record&, Reply&);
  void trade_cancel(const ApiRequest&, const Record&, Reply&);
  void gear_sale_preview(const ApiRequest&, const Record&, Reply&);
  void gear_sale(const ApiRequest&, const Record&, Reply&);
  // The economy profile of the account from its rows; nullopt before its first economy write.
  std::optional<Record> economy_profile_answer(StorageTransaction& tx, const Account& account);
  // ---- end of economy requests ----
  // ---- live trades between friends (api_live_trade.cpp) ----
  void live_trade_list(const ApiRequest&, const Record&, Reply&);
  void live_trade_invite(const ApiRequest&, const Record&, Reply&);
  void live_trade_respond(const ApiRequest&, const Record&, Reply&);
  void live_trade_offer(const ApiRequest&, const Record&, Reply&);
  void live_trade_confirm(const ApiRequest&, const Record&, Reply&);
  void live_trade_cancel(const ApiRequest&, const Record&, Reply&);
  std::string live_trade_item_block(StorageTransaction& tx, const EconomyProfileRow& owner, const std::string& item_id);
  // From the economy requests (api_economy.cpp): the account's economy row,
  // made from its first profile when it has none; why an owned item may not
  // be offered ("" when it may: not worn, listed or in a direct trade).
  std::optional<EconomyProfileRow> economy_row_for(StorageTransaction& tx, const Account& account, std::int64_t now_ms);
  std::string economy_offer_block(EconomyRows& rows, const EconomyProfileRow& owner, const std::string& item_id);
  // ---- end of live trades ----

  // Shared by register and promote once the password is hashed.
  void finish_new_account(const Record& body, std::string username, std::string token_owner_hash, Bytes salt,
                          Bytes hash, Reply reply);

  Record session_answer(const Account& account, const std::string& token, std::int64_t expires_at_ms, const Record& profile);
  Record profile_for(StorageTransaction& tx, const Account& account, std::int64_t now_ms);

  Storage& storage_;
  VersionPolicySource& policy_;
  FaultPlan& faults_;
  boost::asio::thread_pool& work_;
  boost::asio::thread_pool& hashing_;
  ApiConfig config_;
  PresenceBoard presence_;
  AddressLimits limits_;
  SignInThrottle throttle_;
  std::atomic<int> pending_requests_{0};
  std::atomic<int> pending_hashes_{0};
  Bytes dummy_salt_;
  LobbyEvents* lobby_events_ = nullptr;
};

// Account record as answers carry it: account_id, id, username (accounts),
// display_name, kind, created_at.
Record account_record(const Account& account);
// A new identity's server profile; `owner_device` becomes its `device_id`.
Record default_profile(const Account& account, std::string_view owner_device);
std::int64_t unix_ms();

}  // namespace vg::service
