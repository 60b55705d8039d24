/*
 * Drives the general HTTP channel, the session restore, the match socket and the timed upkeep from
 * update(). The general channel carries one request at a time; _set_tracking() notes what is in
 * flight, and the answer returns through _on_request_completed() when the channel is polled. The
 * version status decides whether online work is tried, and a usable service without an identity
 * leads to a guest one. Work queued with _defer() runs at the end of an update, outside the
 * handler that queued it.
 */
#include "online/online_client.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>

#include "loot/profile_store.h"
#include "platform/net/url.h"

namespace vg {

namespace {

// Stands in for the network when the client has no service at all: every
// request "connects" nowhere and fails on the next poll, like a stopped service.
class UnreachableTransport final : public HttpTransport {
 public:
  bool request(std::string_view, const std::string&, const std::vector<std::string>&, std::string) override {
    if (busy_) {
      start_error_ = "a request is already in flight";
      return false;
    }
    start_error_.clear();
    // Only marks the request as taken; the failure comes from poll(), so callers see the same
    // order of events as with a real channel.
    busy_ = true;
    return true;
  }
  bool is_idle() const override { return !busy_; }
  // Drops the request silently: the next poll() finds nothing in flight and emits no answer.
  void cancel() override { busy_ = false; }
  void poll() override {
    if (!busy_) return;
    // Cleared before the signal, so a listener can start another request from inside its handler.
    busy_ = false;
    HttpResponse response;
    response.result = HttpResult::CantConnect;
    response.error = "no online service is configured";
    request_completed.emit(response);
  }
  void set_timeout(double) override {}
  const std::string& start_error() const override { return start_error_; }

 private:
  bool busy_ = false;
  std::string start_error_;
};

}  // namespace

OnlineClient::OnlineClient(const Clock& clock) : OnlineClient(clock, [] {
  Config config;
  config.base_url = LOCAL_HTTP_URL;
  config.transport = std::make_unique<UnreachableTransport>();
  config.vault = std::make_unique<MemoryCredentialVault>();
  config.party_transport_factory = [] { return std::make_unique<UnreachableTransport>(); };
  return config;
}()) {}

// The party channel receives this object before the constructor's body has run, so its own
// constructor must not use the base URL, the account store or the HTTP channel.
OnlineClient::OnlineClient(const Clock& clock, Config config)
    : clock_(clock),
      profile_(config.profile),
      version_status_(VornClientVersionPolicy::checking_status()),
      socket_(std::move(config.socket_factory)),
      party_(std::make_unique<PartyChannel>(*this, std::move(config.party_transport_factory))) {
  base_url_ = config.base_url.empty() ? configured_base_url() : config.base_url;
  // Paths begin with a slash, so one at the end of the base would be doubled when they are joined.
  if (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
  // A page session takes precedence; the configured vault is then left unused.
  account_store_ = config.page_session
                       ? std::make_unique<VornAccountStore>(clock_, config.account_path, std::move(config.page_session))
                       : std::make_unique<VornAccountStore>(clock_, config.account_path, std::move(config.vault));

  // Start-up with the process, before any scene runs.
  startup_wait_ = account_store_->persistence_pending();
  // Pending storage counts like a known identity, since it may still turn out to hold one. The
  // zero timer lets the first update that can go online try the restore without waiting.
  if (account_store_->has_online_identity() || account_store_->persistence_pending()) {
    canonical_identity_ready_ = false;
    canonical_restore_pending_ = true;
    canonical_restore_mode_ = RestoreMode::Startup;
    canonical_restore_timer_ = 0.0;
  }
  // Connected only once the store exists, so its state from construction is read directly above
  // instead of arriving by signal.
  connections_.push_back(account_store_->session_changed.connect(
      [this](bool signed_in, Record account) { _on_account_store_changed(signed_in, account); }));
  connections_.push_back(account_store_->external_session_changed.connect(
      [this](bool account_changed) { _on_external_session_changed(account_changed); }));
  http_ = config.transport ? std::move(config.transport) : std::make_unique<HttpClient>();
  // Large answers (a whole inventory) are read off the frame.
  auto parsing = std::make_unique<BackgroundParseTransport>(std::move(http_));
  // A plain pointer to the object http_ owns, kept because take_parsed_body() is not part of the
  // HttpTransport interface. It is valid only as long as http_ is not replaced.
  parse_transport_ = parsing.get();
  http_ = std::move(parsing);
  http_->set_timeout(HTTP_TIMEOUT_SECONDS);
  connections_.push_back(
      http_->request_completed.connect([this](const HttpResponse& response) { _on_request_completed(response); }));
}

OnlineClient::~OnlineClient() {
  // The handlers are disconnected first, so nothing emitted while the party and the channel shut
  // down can call into a half-destroyed client.
  connections_.clear();
  party_.reset();
  if (http_) http_->cancel();
}

std::string OnlineClient::configured_base_url() {
  std::string url = LOCAL_HTTP_URL;
  // An empty variable counts as unset and leaves the local address in place.
  if (const char* env = ::getenv(SERVICE_URL_ENV); env && *env) url = env;
  if (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Accepts only a path that stays below the base URL when appended to it. Spaces, control and
// non-ASCII characters, backslashes and '#' are refused anywhere, but ':' and '@' only before the
// '?', so "/a?t=1:2" passes and "/a:2" does not.
bool OnlineClient::is_plain_service_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path.size() > 1 && (path[1] == '/' || path[1] == '\\')) return false;  // "//host" switches the host
  const std::size_t query = path.find('?');
  const std::string_view route = path.substr(0, query);
  for (unsigned char c : path)
    if (c <= 0x20 || c >= 0x7f || c == '\\' || c == '#') return false;
  if (route.find(':') != std::string_view::npos || route.find('@') != std::string_view::npos) return false;
  // No ".." step (plain or percent-encoded) to climb out of the base path.
  std::size_t start = 1;
  while (start <= route.size()) {
    // min() turns "not found" into the end of the route. For "/a/" the last round looks at an
    // empty step at 3, then start becomes 4 and the loop ends.
    const std::size_t end = std::min(route.find('/', start), route.size());
    std::string step(route.substr(start, end - start));
    // Lower case lets one comparison cover each spelling of an escape: "%2E%2e" is caught as
    // "%2e%2e".
    for (auto& ch : step) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (step == ".." || step == "%2e%2e" || step == ".%2e" || step == "%2e.") return false;
    // These are an encoded slash and backslash, which would hide a further step from the split
    // above.
    if (step.find("%2f") != std::string::npos || step.find("%5c") != std::string::npos) return false;
    start = end + 1;
  }
  return true;
}

// ---------------------------------------------------------------- per frame

void OnlineClient::update(double dt) {
  // Answers of the general channel reach the dispatcher here, on the main thread.
  http_->poll();
  // Polled ahead of the storage check below, so party answers still arrive while the session is
  // being saved.
  party_->poll_transport();

  // 1. Session persistence (only browser storage ever waits).
  _poll_session_persistence();
  // 2. The match socket.
  _poll_match_socket();
  // 3. Nothing else while the session storage is busy.
  if (account_store_->persistence_pending()) {
    // Queued calls still run on this path, but the restore and heartbeat countdowns stand still
    // until the storage is done.
    _run_deferred();
    return;
  }
  // 4. Party poll.
  party_->update(dt);
  // 5. Canonical restore; tried only while the service can answer, so an
  // offline game is not told every few seconds that it is offline.
  if (canonical_restore_pending_ && has_online_identity() && can_use_online()) {
    canonical_restore_timer_ -= dt;
    // While the client is busy the timer stays at or below zero, so the restore starts on the
    // first free frame, not a whole interval later.
    if (canonical_restore_timer_ <= 0 && !_busy()) {
      canonical_restore_timer_ = CANONICAL_RESTORE_RETRY;
      refresh_account_session();
    }
  }
  // After a refused session, the new guest identity.
  _update_guest_retry(dt);
  // 6-7. The match's identity check, then reconnecting.
  _identity_check();
  _reconnect_step(dt);
  // 8-9. Boss resend and post-boss outbox arrive with their features.
  // 10-11. Automatic profile check and the pending sync.
  _update_economy(dt);
  // 12. Presence heartbeat.
  if (has_online_identity()) {
    heartbeat_timer_ -= dt;
    if (heartbeat_timer_ <= 0) {
      // Restarted even when the channel is taken, so that beat is skipped rather than sent late.
      heartbeat_timer_ = PRESENCE_HEARTBEAT_INTERVAL;
      if (can_use_online() && http_->is_idle()) send_presence_heartbeat();
    }
  } else {
    // Held at one second while there is no identity, so the first beat follows about a second
    // after one appears.
    heartbeat_timer_ = 1.0;
  }
  _run_recheck();
  _run_deferred();
}

void OnlineClient::_defer(std::function<void()> call) { deferred_.push_back(std::move(call)); }

void OnlineClient::_run_deferred() {
  if (deferred_.empty()) return;
  std::vector<std::function<void()>> calls;
  // The queue is swapped out before running, since a call may defer another one. That would
  // otherwise change the vector during the loop; now it waits for the next run.
  calls.swap(deferred_);
  for (auto& call : calls) call();
}

// ---------------------------------------------------------------- version

void OnlineClient::check_client_version() {
  // With a request in flight this does nothing, and the previous status stays.
  if (!http_->is_idle()) return;
  _set_version_status(VornClientVersionPolicy::checking_status());
  const std::string path = std::string("/client/version") + "?version=" + uri_encode(CLIENT_VERSION) +
                           "&platform=" + uri_encode(VornClientVersionPolicy::platform_key()) +
                           "&protocol=" + std::to_string(PROTOCOL_VERSION);
  // No headers at all, and none of the channel's guards.
  if (!http_->request("GET", base_url_ + path, {}, "")) {
    // A request refused at once brings no answer later, so the offline status and the next check
    // are set up here.
    _clear_tracking();
    _set_version_status(VornClientVersionPolicy::offline_status(OFFLINE_MESSAGE));
    _schedule_recheck(nullptr);
    return;
  }
  _set_tracking("version_check", "GET", path);
}

bool OnlineClient::can_use_online() const {
  // A status that lacks either field counts as not usable.
  return bool_or(version_status_, "reachable", false) && bool_or(version_status_, "compatible", false);
}

void OnlineClient::_set_version_status(const Record& status) {
  version_status_ = status;
  version_status_changed.emit(version_status_);
  // Deferred because this can run inside an answer's handler; the guest request starts after that
  // handler has returned.
  if (can_use_online() && !has_online_identity()) _defer([this] { ensure_guest_identity(); });
}

// ---------------------------------------------------------------- identity

bool OnlineClient::is_signed_in() const { return account_store_->is_signed_in(); }
bool OnlineClient::has_online_identity() const { return account_store_->has_online_identity(); }
bool OnlineClient::is_guest_identity() const { return account_store_->is_guest_identity(); }
Record OnlineClient::account_metadata() const { return account_store_->account_metadata(); }
bool OnlineClient::http_idle() const { return http_->is_idle(); }

bool OnlineClient::_busy() const {
  // Wider than http_idle(): a session still being stored, a parked session answer or a waiting
  // sign-out also blocks new work while the channel itself is free.
  return tracking_.active || account_store_->persistence_pending() || session_answer_parked_ || pending_sign_out_;
}

Record OnlineClient::request_state() const {
  return Record{{"busy", _busy()},
                {"kind", tracking_.active ? tracking_.kind : ""},
                {"path", tracking_.active ? tracking_.path : ""},
                {"method", tracking_.active ? tracking_.method : ""},
                {"started_msec", tracking_.active ? tracking_.started_msec : 0},
                {"signed_in", is_signed_in()},
                {"online_identity", has_online_identity()},
                {"guest", is_guest_identity()},
                {"session_persistence", account_store_->persistence_status()}};
}

std::int64_t OnlineClient::_economy_generation() const {
  // Without a profile the generation is -1, so a request can still be tracked.
  return profile_ ? profile_->economy_identity_generation() : -1;
}

std::string OnlineClient::_device_id() const { return profile_ ? profile_->device_id() : std::string(); }

void OnlineClient::_set_tracking(const std::string& kind, const std::string& method, const std::string& path) {
  tracking_.active = true;
  tracking_.kind = kind;
  tracking_.method = method;
  tracking_.path = path;
  tracking_.started_msec = clock_.monotonic_ms();
  // The generations and the storage revision are sampled at the start, which lets an answer be
  // matched against the profile and session it was asked for.
  tracking_.economy_generation = _economy_generation();
  tracking_.session_generation = account_store_->session_generation();
  tracking_.storage_revision = account_store_->storage_revision();
  // Reset for each request, so a caller that needs the fingerprint or the epoch must set them
  // after this call.
  tracking_.profile_fingerprint.clear();
  tracking_.barrier_epoch = 0;
  request_state_changed.emit(request_state());
}

void OnlineClient::_clear_tracking() {
  // Replaced as a whole so no field of the last request survives; the signal goes out even if
  // nothing was tracked.
  tracking_ = Tracking{};
  request_state_changed.emit(request_state());
}

}  // namespace vg
