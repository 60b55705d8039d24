#pragma once
// The process-wide client of the game's online service. It owns the version
// verdict, the account session store and the one general HTTP channel; other
// components call its operations and listen to its notifications, and never
// reach the service themselves.
//
// Everything runs on the main thread: update() is called every frame (also
// while the world is paused), polls the HTTP transport, whose answers reach
// the response dispatcher, and then runs the timers of the per-frame steps.
// Staleness is handled by generation counters captured at each request's
// start, never by locks.
//
// Without a reachable, compatible service every online operation is refused
// politely and solo play needs nothing from here.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "online/background_parse_transport.h"
#include "online/match_connection.h"
#include "online/party_channel.h"
#include "online/vorn_account_store.h"
#include "online/vorn_client_version_policy.h"
#include "online/vorn_party_roster.h"
#include "platform/core/clock.h"
#include "platform/core/math.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/net/http_client.h"

namespace vg {

class ProfileStore;

class OnlineClient {
  friend class PartyChannel;

 public:
  static constexpr const char* CLIENT_VERSION = VornClientVersionPolicy::CLIENT_VERSION;
  static constexpr int CLIENT_BUILD = VornClientVersionPolicy::CLIENT_BUILD;
  static constexpr int PROTOCOL_VERSION = VornClientVersionPolicy::PROTOCOL_VERSION;
  static constexpr int ENABLED_PARTY_CAPACITY = 2;
  static constexpr double PRESENCE_HEARTBEAT_INTERVAL = 20.0;
  static constexpr double AUTO_PROFILE_SYNC_INTERVAL = 12.0;
  static constexpr std::int64_t PROFILE_SYNC_MIN_INTERVAL_MSEC = 10000;
  static constexpr std::int64_t PROFILE_SYNC_FAILURE_BACKOFF_MSEC = 60000;
  static constexpr int MAX_SOCKET_PACKETS_PER_FRAME = 64;
  static constexpr std::int64_t SOCKET_FRAME_BUDGET_USEC = 3000;
  static constexpr int MAX_INPUT_HISTORY = 128;
  static constexpr double PARTY_POLL_INTERVAL = 3.0;
  static constexpr double HTTP_TIMEOUT_SECONDS = 8.0;
  static constexpr double CANONICAL_RESTORE_RETRY = 3.0;
  // The local development service; VORNGLADE_SERVICE_URL overrides it.
  static constexpr const char* LOCAL_HTTP_URL = "http://127.0.0.1:3190";
  static constexpr const char* SERVICE_URL_ENV = "VORNGLADE_SERVICE_URL";
  static constexpr const char* OFFLINE_MESSAGE = "The live service could not be reached. Solo play is still available.";
  // After a failure the client checks the service again by itself: first
  // after this long (or the service's Retry-After), doubling up to the longest.
  static constexpr double RECHECK_FIRST_SECONDS = 2.0;
  static constexpr double RECHECK_LONGEST_SECONDS = 60.0;

  // One request kind of the general channel.
  struct RequestKind {
    const char* kind;
    const char* method;
    const char* path;     // without the query some kinds add
    const char* channel;  // identity guard channel; "" = no guard
    const char* action;   // identity guard action
    const char* family;   // who handles the answer: "version", "session", "account", "friends", ...
  };
  // Every kind the service answers, in the order of the channel's table.
  static const std::vector<RequestKind>& request_kinds();
  static const RequestKind* find_request_kind(std::string_view kind);

  struct Config {
    std::string base_url;      // "" = configured_base_url()
    std::string account_path;  // the session file; "" = kept in memory only
    std::unique_ptr<CredentialVault> vault;    // null = Secret Service, else the private file
    // The browser page's session object: when given, the session lives there
    // (account_path is then only read once, to seed an empty page store).
    std::unique_ptr<PageSessionObject> page_session;
    std::unique_ptr<HttpTransport> transport;  // null = the real HTTP client
    ProfileStore* profile = nullptr;           // device id and economy identity generation
    MatchConnection::Factory socket_factory;   // null = the real WebSocket client
    PartyChannel::TransportFactory party_transport_factory;  // null = a real HTTP client per party request
  };

  // A client without a service: every request is sent nowhere and fails to
  // connect on a later frame, exactly as with the service stopped. Nothing
  // is stored on disk.
  explicit OnlineClient(const Clock& clock);
  OnlineClient(const Clock& clock, Config config);
  virtual ~OnlineClient();
  OnlineClient(const OnlineClient&) = delete;
  OnlineClient& operator=(const OnlineClient&) = delete;

  // VORNGLADE_SERVICE_URL when set, else the local development service; one trailing "/" removed.
  static std::string configured_base_url();
  // True for "/name/name?query": a path on the configured host, never a
  // scheme, another host, a backslash, blanks or a ".." step.
  static bool is_plain_service_path(std::string_view path);

  // Per frame, also while the world is paused.
  void update(double dt_seconds);

  // ---- version and gate ----
  void check_client_version();
  const Record& version_status() const { return version_status_; }
  virtual bool can_use_online() const;
  std::string client_version() const { return CLIENT_VERSION; }
  const std::string& base_http_url() const { return base_url_; }

  // ---- identity ----
  bool is_signed_in() const;
  virtual bool has_online_identity() const;
  bool is_guest_identity() const;
  virtual Record account_metadata() const;
  Record request_state() const;
  VornAccountStore& account_store() { return *account_store_; }
  const VornAccountStore& account_store() const { return *account_store_; }
  bool canonical_identity_ready() const { return canonical_identity_ready_; }
  bool canonical_restore_pending() const { return canonical_restore_pending_; }

  // ---- account, session and presence ----
  void ensure_guest_identity();
  void register_account(const std::string& username, const std::string& password);
  void login_account(const std::string& username, const std::string& password);
  void change_account_password(const std::string& current, const std::string& next);
  void logout_account();
  void refresh_account_session();
  void send_presence_heartbeat();

  // ---- friends and friend trades (online_client_friends.cpp) ----
  // One operation per service request; each runs the identity guard first
  // and reports through the friend notifications below.
  static constexpr std::size_t MAX_TRADE_OFFER_ITEMS = 12;
  void fetch_friends();
  void send_friend_request(const std::string& username);
  void respond_friend_request(const std::string& request_id, bool accept);
  void remove_friend(const std::string& account_id_or_username);
  void fetch_friend_trades();
  void invite_friend_trade(const std::string& account_id_or_username);
  void respond_friend_trade(const std::string& trade_id, bool accept);
  void set_friend_trade_offer(const std::string& trade_id, const Record& item_ids);
  void confirm_friend_trade(const std::string& trade_id);
  void cancel_friend_trade(const std::string& trade_id);
  // The offer list as sent: the first 12 entries as trimmed text, blanks and repeats dropped.
  static Record friend_trade_offer_ids(const Record& item_ids);
  // This player's entry of a confirmation's `profiles`: keyed by the account
  // id, else the first whose `device_id` is this device's; null when none.
  static const Record* own_trade_profile(const Record& profiles, const Record& account, const std::string& device_id);
  // A sign-out caused by a 401 asks for a new guest session by itself; true while that is due.
  bool guest_session_retry_pending() const { return guest_retry_pending_; }
  // How the next server profile is taken: "startup", "refresh", "login" or "adopt".
  enum class RestoreMode { Startup, Refresh, Login, Adopt };
  static std::string_view restore_mode_text(RestoreMode mode);
  std::string canonical_restore_mode() const { return std::string(restore_mode_text(canonical_restore_mode_)); }
  bool session_answer_parked() const { return session_answer_parked_; }

  // ---- the general channel ----
  // Runs the guards and sends; true when the request is on its way.
  bool _start_request(const std::string& kind, const std::string& method, const std::string& path,
                      const Record& body = Record::object());
  bool _require_account(const std::string& channel, const std::string& action);
  std::vector<std::string> _headers_for_request(const std::string& kind) const;
  void _emit_operation_failure(const std::string& kind, const std::string& detail);
  void _on_request_completed(const HttpResponse& response);
  bool http_idle() const;

  virtual bool world_rules_enabled() const { return false; }
  virtual bool world_transport_ready() const { return false; }
  virtual const std::string& current_match_id() const { return current_match_id_; }
  virtual const Record& current_lobby() const { return current_lobby_; }
  virtual const Record& current_match_metadata() const { return current_match_metadata_; }
  virtual const Record& persistent_party() const { return current_party; }

  // ---- match messages ----
  // What the run sends over the match socket (loot staging, level-up rounds,
  // boss hits, gold notices, ...). Each answers false while no match channel
  // is open, so a solo run sees "not online". Virtual so that tests can drive
  // the run's online branches with a recording client. Bodies live in
  // online_client_match.cpp.

  // Level-up rounds: this device opened round `round_id` (sent as at least 1),
  // and this device's final choice for a round (an empty id when it had
  // nothing to choose; the rarity becomes a tier id, the round at least 0).
  virtual void send_level_up_started(int round_id);
  virtual void send_upgrade(const std::string& upgrade_id, int round_id = 0, const std::string& rarity = "common");
  // The local hero's input: movement vector, position, health and, when both
  // half sizes are above 0, the local view's centre and half size.
  virtual void send_input(Vec2 movement, Vec2 position, double health, Vec2 view_center = {}, Vec2 view_half = {});

  // Sends up to 8 pending checkpoint rows of the current match ("loot_stage").
  virtual bool queue_checkpoint_stage(const std::string& match_id);
  // Asks the service to bank checkpoint `index` of the current match ("loot_checkpoint").
  virtual bool request_loot_checkpoint(const std::string& match_id, std::int64_t index);
  // Tells the partner about a gold pickup ("gold").
  virtual bool send_gold_collected(const std::string& event_id, std::int64_t amount);
  // Queues a post-boss gold pickup against the service's boss receipt; true once durably queued.
  virtual bool send_boss_loot_gold(const std::string& event_id, std::int64_t amount);
  // The shared-world host publishes a death's shared drops ("world_pickup_spawn"
  // with the match id, the death id and the rows); nothing without a death id.
  virtual void send_world_pickup_spawn(const std::string& death_id, const Record& pickups);

  // ---- economy requests (online_client_economy.cpp, online_client_market.cpp) ----
  // The local profile is a copy of the service's economy: a profile sync
  // uploads what is new on the device (never gold) and merges the service's
  // answer; the auction house, direct trades and the gear sale act on the
  // service and lock or release the items they involve. Without an online
  // identity (or offline, for an identity the service never confirmed on
  // this device) a preview and a sale are answered by the local profile.
  static constexpr const char* RECONNECT_TO_SELL = "Reconnect before selling account gear so every device stays in sync.";
  static constexpr std::int64_t ECONOMY_SYNC_MIN_INTERVAL_MSEC = PROFILE_SYNC_MIN_INTERVAL_MSEC;
  static constexpr std::int64_t PROFILE_SYNC_REFUSED_RETRY_MSEC = 2000;
  static constexpr int AUCTION_LIST_LIMIT = 40;
  void set_profile_store(ProfileStore* profile) { profile_ = profile; }
  // Starts "economy_sync"; false without a ready identity, within the
  // spacing after the last one, or when the channel refuses.
  virtual bool sync_economy(const std::string& player_name = "");
  // Marks a sync pending for the next idle moment (with an online identity).
  virtual bool queue_profile_sync();
  void fetch_economy_profile();
  bool fetch_auction();
  void create_auction_listing(const std::string& item_id, std::int64_t price);
  void buy_auction_listing(const std::string& listing_id);
  void cancel_auction_listing(const std::string& listing_id);
  void fetch_trades();
  void create_trade_offer(const std::string& target_device_id, const std::string& item_id,
                          const std::string& requested_item_id = "");
  void accept_trade_offer(const std::string& trade_id);
  void cancel_trade_offer(const std::string& trade_id);
  virtual bool request_gear_sale_preview(const std::string& item_id);
  // The request id used (empty when refused): the caller's, else the item's
  // durable request, else one remembered for the item, else a new one.
  virtual std::string sell_gear(const std::string& item_id, const std::string& request_id = "");
  bool profile_sync_queued() const { return profile_sync_pending_; }
  std::int64_t profile_sync_not_before_msec() const { return sync_not_before_msec_; }
  double auto_profile_sync_timer() const { return auto_sync_timer_; }
  const std::string& last_synced_fingerprint() const { return last_synced_fingerprint_; }
  // The sync body for the local profile now, and its fingerprint.
  Record _economy_sync_body(const std::string& player_name) const;
  std::string _profile_fingerprint() const;
  bool in_canonical_inventory(const std::string& item_id) const { return canonical_inventory_.count(item_id) > 0; }
  std::size_t canonical_inventory_size() const { return canonical_inventory_.size(); }
  // A server profile that came with another answer; false (and a sync
  // queued) when it could not be taken now.
  bool _accept_canonical_profile(const Record& profile, std::int64_t expected_generation = -1);
  bool reward_barrier_open() const { return reward_barrier_open_; }
  // ---- end of economy requests ----

  // ---- the persistent party (party_channel.cpp) ----
  bool fetch_party_state() { return party_->fetch_party_state(); }
  virtual bool invite_to_party(const std::string& target) { return party_->invite_to_party(target); }
  virtual bool respond_party_invite(const std::string& invite_id, bool accept) {
    return party_->respond_party_invite(invite_id, accept);
  }
  virtual bool start_party_match(int dungeon_index) { return party_->start_party_match(dungeon_index); }
  virtual bool return_to_party() { return party_->return_to_party(); }
  virtual bool leave_party() { return party_->leave_party(); }
  PartyChannel& party_channel() { return *party_; }
  std::int64_t party_epoch() const { return party_epoch_; }
  double party_poll_timer() const { return party_poll_timer_; }

  // ---- leaving a game ----
  // Leaves the current lobby and its match socket (nothing without one).
  virtual void leave_lobby();
  // Asks the service to end the persistent party's expedition ("/party/abandon");
  // true when the request is on its way, and the answer arrives as
  // `party_action_completed` with the action "abandon". Refused while offline.
  virtual bool abandon_party_expedition();
  // The boss of the current match: the host announces it ("boss_begin" with the
  // run clock), each device sends its own hero's hits ("boss_hit"), the host
  // sends the pattern snapshot ("boss_motion"), and any device may ask for the
  // service's boss state ("boss_sync").
  virtual bool send_boss_begin(double run_elapsed);
  virtual bool send_boss_hit(double amount);
  virtual bool send_boss_motion(const Record& pattern_snapshot);
  virtual bool request_boss_sync();
  // The boss reward: profile answers without the reward are held back from here
  // on (the match's barrier); the service's receipt is awaited in the profile
  // store and a profile sync asked for; the player's loot window is finished.
  virtual void begin_boss_reward_barrier(const std::string& match_id);
  virtual bool request_boss_reward_sync(const Record& receipt);
  virtual bool finish_boss_loot(const std::string& match_id);
  virtual bool boss_loot_save_pending() const;

  // ==== lobbies and the match socket (online_client_lobby.cpp, online_client_socket.cpp) ====
  static constexpr const char* DEFAULT_ENDPOINT = "/survivors-match";
  static constexpr const char* LOCAL_SOCKET_PATH = "/match";
  static constexpr double RECONNECT_DELAY_MAX = 8.0;
  static constexpr const char* STATUS_SOCKET_FAILED = "Could not open the match connection.";
  static constexpr const char* STATUS_SOCKET_LOST = "MATCH CONNECTION LOST \u2014 RECONNECTING\u2026";
  static constexpr const char* STATUS_ROSTER_REFUSED =
      "Unsupported or incomplete expedition roster. Update the game and reconnect.";
  // The lobby requests of the general channel; their outcome reaches the
  // status line, `lobby_list_received` and the socket's notifications.
  void refresh_lobbies();
  void create_lobby(const std::string& player_name, int hero_kind, int chapter_index = 0);
  void join_lobby(const std::string& lobby_id, const std::string& player_name, int hero_kind, int chapter_index = 0);
  // The socket's address: ws(s)://host of the service, the path, and the
  // query with the socket token (never logged).
  std::string match_socket_url() const;
  bool socket_active() const { return socket_active_; }
  MatchConnection& match_connection() { return socket_; }
  const Record& current_players() const { return current_players_; }
  const std::string& current_host_device_id() const { return current_host_device_id_; }
  std::int64_t match_owner_generation() const { return match_owner_generation_; }
  double reconnect_timer() const { return reconnect_timer_; }
  double reconnect_delay() const { return reconnect_delay_; }
  std::int64_t input_sequence() const { return input_sequence_; }
  std::int64_t last_input_acknowledged() const { return last_input_acknowledged_; }
  Record party_capabilities = VornPartyRoster::default_capabilities();
  // Co-op events: a revive request for a fallen partner (trimmed, at most 128
  // characters; nothing for an empty target) and the local bloom burst.
  virtual void request_revive(const std::string& target_device_id);
  virtual void send_burst();
  // The socket's steps of the per-frame update.
  void _connect_socket();
  void _poll_match_socket();
  void _handle_socket_message(std::string_view text);
  bool _send(const Record& message);
  void _identity_check();
  void _reconnect_step(double dt);
  // ==== end of lobbies and the match socket ====

  // ---- notifications ----
  Signal<Record> lobby_list_received;
  Signal<Record, Record> lobby_changed;  // lobby, players
  Signal<std::string, bool> connection_status_changed;  // message, is error
  Signal<Record, std::int64_t, std::string> match_started;  // players, seed, host device id
  Signal<Record> match_resumed;
  Signal<bool> match_connection_changed;
  // Boss.
  Signal<Record> boss_state_received;
  Signal<Record> boss_victory_received;
  Signal<Record> boss_defeat_received;
  Signal<Record> boss_loot_state_received;
  // Partners.
  Signal<std::string, Vec2, Vec2, double> remote_input_received;  // device, movement, position, health
  Signal<std::string, Vec2, Vec2> remote_view_received;           // device, centre, half size
  Signal<Vec2> local_position_corrected;
  Signal<Vec2> local_position_reconciled;
  Signal<std::string, std::string> revive_approved;  // source device, target device
  Signal<std::string, int> remote_level_up_started;  // device, round
  Signal<std::string, std::string, int, std::string> remote_upgrade_received;  // device, upgrade, round, rarity
  Signal<std::string, std::string, std::int64_t> remote_gold_collected;        // device, event id, amount
  Signal<std::string> remote_burst_received;
  // Economy.
  Signal<Record> economy_profile_received;
  Signal<Record> auction_list_received;
  Signal<Record> trade_list_received;
  Signal<std::string, std::string, bool> economy_action_completed;  // action, message, success
  Signal<Record> gear_sale_preview_received;
  Signal<Record> gear_sale_completed;
  // Account and version.
  Signal<Record> version_status_changed;
  Signal<bool, Record> auth_state_changed;                       // signed in, account
  Signal<std::string, std::string, bool> auth_action_completed;  // action, message, success
  Signal<Record> presence_received;
  Signal<Record> request_state_changed;
  // Friends.
  Signal<Record, Record, Record> friends_received;  // friends, incoming, outgoing
  Signal<std::string, std::string, bool> friend_action_completed;
  Signal<Record> friend_trades_received;
  Signal<Record> friend_trade_changed;
  Signal<std::string, std::string, bool> friend_trade_action_completed;
  // Persistent party.
  Signal<Record, Record> party_state_changed;  // party, incoming invitations
  Signal<std::string, std::string, bool> party_action_completed;  // action, message, success
  // Loot checkpoints.
  Signal<Record, Record> loot_staged;                     // accepted event ids, statuses
  Signal<Record, Record> loot_checkpoint_saved;           // receipt, profile
  Signal<Record, Record> loot_checkpoint_state_received;  // summary, profile
  // Shared world.
  Signal<Record> world_enemy_spawned;
  Signal<Record> world_enemy_positions_received;
  Signal<Record> world_enemy_health_received;
  Signal<Record> world_enemy_died;
  Signal<Record> world_pickup_spawned;
  Signal<Record> world_pickup_collected;
  Signal<Record> world_snapshot_received;
  Signal<Record> world_action_rejected;
  Signal<Record> world_enemy_attacked;
  Signal<Record> world_enemy_effect_received;

  // Public state other parts read.
  Record current_party = Record::object();
  Record party_invitations = Record::array();
  std::string latest_checkpoint_match_id;
  Record latest_checkpoint_summary = Record::object();

 private:
  struct Tracking {
    bool active = false;
    std::string kind, path, method;
    std::int64_t started_msec = 0;
    std::int64_t economy_generation = -1;
    std::int64_t session_generation = -1;
    std::int64_t storage_revision = 0;
    std::string profile_fingerprint;
    std::int64_t barrier_epoch = 0;
  };

  void _set_version_status(const Record& status);
  void _set_tracking(const std::string& kind, const std::string& method, const std::string& path);
  void _clear_tracking();
  bool _busy() const;
  void _defer(std::function<void()> call);
  void _run_deferred();
  std::int64_t _economy_generation() const;
  std::string _device_id() const;

  // Session handling (answers, install, sign-out).
  void _on_account_store_changed(bool signed_in, const Record& account);
  void _on_external_session_changed(bool account_changed);
  void _accept_session_response(const std::string& kind, const Record& answer, std::int64_t storage_revision);
  void _finish_session_response(const std::string& kind, const Record& answer);
  bool _install_server_profile(const Record& profile, RestoreMode mode);
  void _defer_restore(RestoreMode mode);
  void _clear_local_account_session();
  // The family handling of a successful answer; false when it stopped early.
  bool _handle_family_answer(const std::string& kind, const Record& answer);
  // Friends and friend trades (online_client_friends.cpp).
  bool _handle_friends_answer(const std::string& kind, const Record& answer);
  void _accept_trade_profile(const Record& profile);
  // Session persistence and presence (online_client_session.cpp).
  void _poll_session_persistence();
  void _update_guest_retry(double dt);
  Record _presence_from_answer(const Record& answer) const;
  // The self-recheck after failures (online_client_channel.cpp).
  void _schedule_recheck(const HttpResponse* response);
  void _run_recheck();
  // Economy (online_client_economy.cpp): per-frame steps 10 and 11, the
  // answers, failures and the identity's install and sign-out.
  void _update_economy(double dt);
  void _try_pending_profile_sync();
  bool _handle_economy_answer(const std::string& kind, const Record& answer);
  bool _handle_sync_answer(const std::string& kind, const Record& answer);
  bool _handle_market_answer(const std::string& kind, const Record& answer);
  bool _handle_gear_sale_answer(const std::string& kind, const Record& answer);
  void _on_economy_request_failed(const std::string& kind);
  void _on_economy_identity_installed(const Record& profile);
  void _on_economy_signed_out();
  void _remember_canonical_inventory(const Record& profile);
  static std::unordered_set<std::string> _canonical_ids_of(const Record& profile);
  bool _economy_identity_confirmed() const;
  bool _is_this_device(const std::string& device_id) const;

  const Clock& clock_;
  ProfileStore* profile_ = nullptr;
  // The sale or preview on the channel, so that its failure names its item.
  std::string economy_item_id_;
  std::string economy_request_id_;
  std::map<std::string, std::string> remembered_sale_requests_;
  std::unordered_set<std::string> canonical_inventory_;
  std::string last_synced_fingerprint_;
  // A server profile of this identity was taken during this session.
  bool economy_confirmed_ = false;
  // The tracking of the answer being handled (its captured generation, fingerprint and barrier epoch).
  Tracking answered_;
  // The answer being handled, owned by the dispatcher: a handler may move a
  // large part of it (a whole inventory) instead of copying it.
  Record* answer_owned_ = nullptr;
  // The boss reward barrier: merges wait while it is open, the sync for
  // its receipt only once the receipt id is known.
  bool reward_barrier_open_ = false;
  std::string reward_barrier_receipt_id_;
  std::int64_t reward_barrier_epoch_ = 0;
  std::string base_url_;
  std::unique_ptr<VornAccountStore> account_store_;
  std::unique_ptr<HttpTransport> http_;
  BackgroundParseTransport* parse_transport_ = nullptr;  // http_ itself, which reads large answers off the frame
  std::vector<Connection> connections_;
  Record version_status_;
  Tracking tracking_;
  std::vector<std::function<void()>> deferred_;

  // Session state.
  bool canonical_identity_ready_ = true;
  bool canonical_restore_pending_ = false;
  RestoreMode canonical_restore_mode_ = RestoreMode::Refresh;
  double canonical_restore_timer_ = 0.0;
  bool pending_sign_out_ = false;
  std::int64_t sign_out_operation_ = 0;
  bool startup_wait_ = false;
  bool session_answer_parked_ = false;
  struct ParkedAnswer {
    std::string kind;
    Record response;
    std::int64_t operation = 0;
    std::int64_t owner_generation = -1;
  };
  ParkedAnswer parked_;
  bool storage_failure_reported_ = false;
  // A 401 signed this device out: a guest session follows by itself.
  bool guest_retry_pending_ = false;
  double guest_retry_timer_ = 0.0;
  bool signing_out_by_request_ = false;
  double heartbeat_timer_ = 1.0;
  // Economy and party timers (their families arrive with their features).
  double auto_sync_timer_ = 2.0;
  double party_poll_timer_ = 0.5;
  bool profile_sync_pending_ = false;
  std::int64_t sync_not_before_msec_ = 0;
  std::int64_t party_epoch_ = 0;
  // Monotonic time of the next self-recheck (-1: none), and its spacing.
  std::int64_t recheck_at_msec_ = -1;
  double recheck_spacing_ = 0.0;

  // ==== lobbies and the match socket: state ====
  bool _handle_lobby_answer(const std::string& kind, const Record& answer);
  bool _lobby_guard_refusal();
  void _accept_match(const Record& message);
  void _reset_match_sequences();
  void _deliver_world_positions();
  bool _is_current_match(const Record& message) const;
  bool _is_equal_match(const Record& message) const;
  bool _is_partner(const std::string& device_id) const;
  void _accept_remote_input(const Record& message);
  void _reconcile_input_ack(const Record& message);
  MatchConnection socket_;
  bool socket_active_ = false;
  std::string ws_token_;
  std::string endpoint_ = DEFAULT_ENDPOINT;
  Record current_players_ = Record::array();
  std::string current_host_device_id_;
  std::int64_t match_owner_generation_ = -1;
  double reconnect_timer_ = 0.0;
  double reconnect_delay_ = 1.0;
  bool receiving_socket_batch_ = false;
  std::vector<std::string> pending_position_order_;
  std::map<std::string, Record> pending_positions_;
  std::int64_t pending_position_sequence_ = 0;
  std::int64_t input_sequence_ = 0;
  std::map<std::int64_t, Vec2> sent_input_positions_;
  std::int64_t last_input_acknowledged_ = 0;
  std::map<std::string, std::int64_t> last_remote_input_sequence_;
  std::unordered_set<std::string> partner_gold_events_;
  std::int64_t boss_hit_sequence_ = 0;
  std::int64_t boss_motion_sequence_ = 0;
  std::int64_t world_sequences_[4] = {0, 0, 0, 0};
  // ==== end of lobbies and the match socket: state ====

  std::string current_match_id_;
  Record current_lobby_ = Record::object();
  Record current_match_metadata_ = Record::object();
  Record persistent_party_ = Record::object();
  std::unique_ptr<PartyChannel> party_;
};

}  // namespace vg
