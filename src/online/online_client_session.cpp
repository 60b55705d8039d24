// Account, session and presence: the guest session every device gets by
// itself, registration (or promotion of the guest), sign-in, password change,
// sign-out, the session refresh that restores the canonical identity, the
// heartbeat, and what happens when the account store's session changes.
#include <algorithm>

#include "loot/profile_store.h"
#include "online/online_client.h"

namespace vg {

namespace {

// Keeps the account store's session and the canonical identity of the profile in step. A session
// answer is saved first by _accept_session_response and then finished by _finish_session_response,
// at once or, with asynchronous storage, after _poll_session_persistence sees the commit.
// canonical_identity_ready_ is the shared gate: it opens when _install_server_profile succeeds or
// when there is no online identity left to restore. A failed install goes to _defer_restore, which
// records a retry and its mode. Sign-out and a refused session share _clear_local_account_session,
// with flags set beforehand telling them apart.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Searching backwards from position 0 can match at the start only, so this is a prefix test:
// "account_login" gives "login", while "guest_session" stays whole.
std::string action_of(const std::string& kind) { return kind.rfind("account_", 0) == 0 ? kind.substr(8) : kind; }

}  // namespace

// ---------------------------------------------------------------- store wiring

void OnlineClient::_on_account_store_changed(bool signed_in, const Record& account) {
  // 1-2. Party state starts fresh for every identity.
  party_->on_identity_changed(true);
  // The epoch also advances in _clear_local_account_session, so a sign-out that reaches both
  // places moves it twice; compare it for equality, not for a step of one.
  ++party_epoch_;
  current_party = Record::object();
  party_invitations = Record::array();
  latest_checkpoint_match_id.clear();
  latest_checkpoint_summary = Record::object();
  party_poll_timer_ = 0.5;
  party_state_changed.emit(Record::object(), Record::array());
  // 3.
  canonical_identity_ready_ = !has_online_identity() && !account_store_->persistence_pending();
  // 4.
  const bool identity = has_online_identity();
  // A new identity gets its first heartbeat and sync early, at 0.25 and 1.0; without one the
  // timers start at 1.0 and 12.0.
  heartbeat_timer_ = identity ? 0.25 : 1.0;
  auto_sync_timer_ = identity ? 1.0 : 12.0;
  sync_not_before_msec_ = 0;
  // 5.
  auth_state_changed.emit(signed_in, account);
  // Sent last, so listeners that ask back find the party state, the identity gate and the timers
  // already reset.
  request_state_changed.emit(request_state());
}

void OnlineClient::_on_external_session_changed(bool) {
  // The session was replaced from outside, so an answer waiting for its own commit must no longer
  // be finished.
  session_answer_parked_ = false;
  if (has_online_identity()) {
    canonical_restore_pending_ = true;
    canonical_restore_mode_ = RestoreMode::Startup;
    // Zero makes the restore due at once, in contrast to the delay _defer_restore sets after a
    // failure.
    canonical_restore_timer_ = 0.0;
  }
}

// ---------------------------------------------------------------- operations

void OnlineClient::ensure_guest_identity() {
  // Does nothing if an identity exists, the service cannot be used or a request is running. A
  // state without a busy field counts as busy, so doubt never starts a second request.
  if (has_online_identity() || !can_use_online() || bool_or(request_state(), "busy", true)) return;
  if (!profile_) return;  // no device to name
  const std::string key = account_store_->guest_key();
  if (key.empty()) return;  // the stored key cannot be read right now; never make a second identity
  _start_request("guest_session", "POST", "/guest/session",
                 Record{{"device_id", profile_->device_id()},
                        {"guest_key", key},
                        {"name", "Wanderer-" + profile_->short_device_id()}});
}

// Registers a new account, or promotes the guest identity if the device has one. There is no
// _require_account here, since a device without an account must be able to register. Pending gear
// sales travel along and are acknowledged from the answer in _finish_session_response.
void OnlineClient::register_account(const std::string& username, const std::string& password) {
  // Read once, so that the kind and the path chosen below cannot disagree.
  const bool promote = is_guest_identity();
  _start_request(promote ? "account_promote" : "account_register", "POST",
                 promote ? "/account/promote" : "/account/register",
                 Record{{"device_id", _device_id()},
                        {"username", trimmed(username)},
                        {"password", password},
                        {"pending_gear_sales", profile_ ? profile_->pending_gear_sales() : Record::array()}});
}

// The username is trimmed but the password goes out exactly as typed, because blanks may belong to
// it.
void OnlineClient::login_account(const std::string& username, const std::string& password) {
  _start_request("account_login", "POST", "/account/login",
                 Record{{"device_id", _device_id()}, {"username", trimmed(username)}, {"password", password}});
}

void OnlineClient::change_account_password(const std::string& current, const std::string& next) {
  if (!_require_account("auth", "password")) return;
  _start_request("account_password_change", "POST", "/account/password",
                 Record{{"current_password", current}, {"new_password", next}});
}

// Besides refreshing, its answer is what completes a deferred restore: _finish_session_response
// takes the waiting mode from canonical_restore_mode_.
void OnlineClient::refresh_account_session() {
  if (!_require_account("auth", "session")) return;
  _start_request("account_session", "GET", "/account/session");
}

void OnlineClient::send_presence_heartbeat() {
  if (!_require_account("auth", "heartbeat")) return;
  _start_request("account_heartbeat", "POST", "/account/heartbeat", Record::object());
}

void OnlineClient::logout_account() {
  // With no usable service, or while the store is still saving, the session is cleared on the
  // device alone and no request is sent.
  if (!can_use_online() || account_store_->persistence_pending()) {
    // Must be set before clearing, because _clear_local_account_session notes the store operation
    // to wait for only while this flag is up.
    pending_sign_out_ = account_store_->uses_async_storage();
    // Raised just around the clearing; it keeps the guest retry from signing the player in again
    // right after a requested sign-out.
    signing_out_by_request_ = true;
    _clear_local_account_session();
    signing_out_by_request_ = false;
    // Asynchronous storage has not committed yet, so its completion message comes later from
    // _poll_session_persistence.
    if (!account_store_->uses_async_storage())
      auth_action_completed.emit("logout", "Signed out on this device. The server could not be reached.", true);
    return;
  }
  // The request's headers carry the token: they are made before anything is cleared.
  if (_start_request("account_logout", "POST", "/account/logout", Record::object())) {
    pending_sign_out_ = account_store_->uses_async_storage();
    signing_out_by_request_ = true;
    _clear_local_account_session();
    signing_out_by_request_ = false;
  }
}

// ---------------------------------------------------------------- answers

void OnlineClient::_accept_session_response(const std::string& kind, const Record& answer,
                                            std::int64_t storage_revision) {
  // 1-2.
  const std::int64_t operation_before = account_store_->operation_id();
  // A session refresh and a fresh sign-in use different store calls. The operation id was read
  // beforehand, so that a change of it after a false result shows that a commit has begun rather
  // than failed.
  const bool accepted = kind == "account_session"
                            ? account_store_->refresh_from_session_response(answer, storage_revision)
                            : account_store_->store_auth_response(answer, storage_revision);
  // 3.
  if (accepted) {
    _finish_session_response(kind, answer);
    return;
  }
  // 4. Browser storage started a commit: the answer waits for its result.
  if (account_store_->uses_async_storage() && account_store_->operation_id() != operation_before) {
    // Keeps the id of the commit just started and the present economy generation. Both are
    // compared later, so that the answer is not applied to an identity that has changed meanwhile.
    parked_ = ParkedAnswer{kind, answer, account_store_->operation_id(), _economy_generation()};
    session_answer_parked_ = true;
    // The session is not yet durable, so the identity gate stays closed until the parked answer is
    // finished.
    canonical_identity_ready_ = false;
    request_state_changed.emit(request_state());
    return;
  }
  // 5.
  auth_action_completed.emit(action_of(kind), "The account session could not be saved.", false);
}

// Reached directly when the store accepted the answer at once, or later for a parked one. It
// installs the profile before it reports success, so a failed install ends without a "Signed in"
// message.
void OnlineClient::_finish_session_response(const std::string& kind, const Record& answer) {
  // 1.
  const Record* profile_field = get_object(answer, "profile");
  // A missing profile becomes an empty object, which _install_server_profile treats as a failed
  // install and defers.
  const Record profile = profile_field ? *profile_field : Record::object();
  // 2.
  if (kind == "account_session") {
    // A waiting restore keeps its own mode. If a login could not install its profile, the retry
    // through account_session still runs as Login, not as Refresh, and so passes the same flag to
    // the profile store.
    const RestoreMode mode = canonical_restore_pending_ ? canonical_restore_mode_ : RestoreMode::Refresh;
    if (_install_server_profile(profile, mode)) {
      auth_action_completed.emit("session", "Account session refreshed.", true);
      connection_status_changed.emit("ZOVADURIV ONLINE", false);
    }
    return;
  }
  // 3.
  if (!_install_server_profile(profile, kind == "account_login" ? RestoreMode::Login : RestoreMode::Adopt)) return;
  // 4.
  if (kind != "guest_session") {
    // Comes after the install, so the sales are acknowledged against the identity's profile. A
    // login is left out, as login_account sends no pending sales.
    if (kind != "account_login" && profile_)
      if (const Record* sales = get_array(answer, "gear_sales")) profile_->acknowledge_gear_sales(*sales, true);
    const std::string name = string_or(account_store_->account_metadata(), "username", "Wanderer");
    // A promotion is reported as "register", so listeners need not know which of the two requests
    // was made; "account_login" is reported as "login".
    auth_action_completed.emit(kind == "account_promote" ? "register" : action_of(kind), "Signed in as " + name + ".",
                               true);
  }
  // 5.
  queue_profile_sync();
  connection_status_changed.emit("ZOVADURIV ONLINE", false);
}

std::string_view OnlineClient::restore_mode_text(RestoreMode mode) {
  switch (mode) {
    case RestoreMode::Startup: return "startup";
    case RestoreMode::Refresh: return "refresh";
    case RestoreMode::Login: return "login";
    case RestoreMode::Adopt: return "adopt";
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new mode is left out.
  return "refresh";
}

// Opens the identity gate if the profile could be installed and otherwise schedules a retry. The
// gate is closed first and reopened after success, so it never stands open for a half-installed
// identity.
bool OnlineClient::_install_server_profile(const Record& profile, RestoreMode mode) {
  // 1.
  canonical_identity_ready_ = false;
  // 2. Without a profile store (a client with no game around it) there is nothing to install into.
  const bool installed = profile.is_object() && !profile.empty() &&
                         (!profile_ || profile_->install_online_identity(profile, mode == RestoreMode::Login));
  // An empty or non-object profile fails without asking the profile store, and so does a refusal
  // by the store itself. Without a store, any non-empty object is enough.
  if (!installed) {
    _defer_restore(mode);
    return false;
  }
  // 3. The profile store keeps the ids of the identity's inventory.
  // 4.
  canonical_identity_ready_ = true;
  canonical_restore_pending_ = false;
  // Back to Refresh, so that a finished Login or Startup mode does not leak into the next ordinary
  // session refresh.
  canonical_restore_mode_ = RestoreMode::Refresh;
  _on_economy_identity_installed(profile);
  // Only a login announces the profile here; the other modes install it without this signal.
  if (mode == RestoreMode::Login) economy_profile_received.emit(profile);
  return true;
}

// Keeps the mode of the failed attempt, closes the gate and restarts the retry delay in full, so
// repeated failures are spaced out.
void OnlineClient::_defer_restore(RestoreMode mode) {
  canonical_identity_ready_ = false;
  canonical_restore_pending_ = true;
  canonical_restore_mode_ = mode;
  canonical_restore_timer_ = CANONICAL_RESTORE_RETRY;
  // A queued upload is dropped because the local inventory does not yet belong to the connected
  // account; _finish_session_response queues a new one after a successful sign-in.
  profile_sync_pending_ = false;
  connection_status_changed.emit(
      "Account connected, but its inventory could not be saved. Uploads are paused; retrying safely.", true);
  auth_action_completed.emit("session", "Your account inventory still needs to be saved on this device.", false);
}

// Returns the device to a state without an account. Callers set pending_sign_out_ and
// signing_out_by_request_ beforehand, as both are read here. The profile leaves the online
// identity before the store forgets the session.
void OnlineClient::_clear_local_account_session() {
  // 1-2. Party state (cleared again, with its notification, by the store's wiring).
  party_->on_identity_changed(false);
  ++party_epoch_;
  current_party = Record::object();
  party_invitations = Record::array();
  party_state_changed.emit(Record::object(), Record::array());
  // 3.
  session_answer_parked_ = false;
  // A parked answer would otherwise bring back the session that is being cleared.
  parked_ = ParkedAnswer{};
  // Open for now, as no account needs restoring; it is closed again further down if clearing the
  // store leaves a save pending.
  canonical_identity_ready_ = true;
  canonical_restore_pending_ = false;
  canonical_restore_mode_ = RestoreMode::Refresh;
  profile_sync_pending_ = false;
  // 4. The economy owner returns to this device.
  if (profile_) profile_->leave_online_economy_identity();
  _on_economy_signed_out();
  // 5.
  account_store_->clear_session();
  // Read after clear_session, so that the id is that of the clearing itself;
  // _poll_session_persistence later asks for the result of exactly this operation.
  if (pending_sign_out_) sign_out_operation_ = account_store_->operation_id();
  // 6.
  if (account_store_->persistence_pending()) canonical_identity_ready_ = false;
  // The service refused the session (401): the device gets a new guest
  // identity by itself, as the status line promises. A sign-out the player
  // asked for waits for the player.
  if (!signing_out_by_request_) {
    guest_retry_pending_ = true;
    guest_retry_timer_ = CANONICAL_RESTORE_RETRY;
  } else {
    guest_retry_pending_ = false;
  }
}

// Tries for a guest identity until one exists. The flag stays up after an attempt, so a failed
// request is repeated after the next delay.
void OnlineClient::_update_guest_retry(double dt) {
  if (!guest_retry_pending_) return;
  if (has_online_identity()) {
    guest_retry_pending_ = false;
    return;
  }
  // The countdown stands still while the service cannot be used, so the remaining delay is still
  // served afterwards.
  if (!can_use_online()) return;
  guest_retry_timer_ -= dt;
  // When the time is up but a request is running, the timer stays at or below zero: 0.1 less a dt
  // of 0.25 gives -0.15, and the first idle call goes through without a new delay.
  if (guest_retry_timer_ > 0 || _busy() || !http_->is_idle()) return;
  // Rearmed before the attempt, because ensure_guest_identity can return without starting anything
  // and would otherwise be called on every update.
  guest_retry_timer_ = CANONICAL_RESTORE_RETRY;
  ensure_guest_identity();
}

// Fills gaps in the answer: a missing online flag means true, and a missing or out-of-range
// last_seen becomes the present time. The clock's milliseconds are divided by 1000, so
// 1700000000500 gives 1700000000.
Record OnlineClient::_presence_from_answer(const Record& answer) const {
  Record presence = Record::object();
  presence["online"] = get_bool(answer, "online").value_or(true);
  presence["last_seen"] = get_int(answer, "last_seen", 0, 9007199254740991LL).value_or(clock_.unix_ms() / 1000);
  return presence;
}

// ---------------------------------------------------------------- browser storage

void OnlineClient::_poll_session_persistence() {
  // A store that saves synchronously has its result at once, so nothing below, parked answers
  // included, applies to it.
  if (!account_store_->uses_async_storage()) return;
  // 1.
  account_store_->poll_persistence();
  // 2.
  if (account_store_->persistence_pending()) {
    canonical_identity_ready_ = false;
    // The failure is announced once per streak; the flag drops again as soon as nothing is
    // pending, so a later failure is reported anew.
    if (bool_or(account_store_->persistence_status(), "failed", false) && !storage_failure_reported_) {
      storage_failure_reported_ = true;
      connection_status_changed.emit(
          "Your account session could not be saved. Check device storage; saving will retry automatically.", true);
    }
    return;
  }
  // 3.
  storage_failure_reported_ = false;
  // 4.
  if (startup_wait_) {
    // Runs once, on the first poll with nothing pending, since only then is it known whether a
    // stored identity exists. A stored one is restored at once; otherwise a guest is requested,
    // unless a sign-out is still being settled.
    startup_wait_ = false;
    if (has_online_identity()) {
      canonical_restore_pending_ = true;
      canonical_restore_mode_ = RestoreMode::Startup;
      canonical_restore_timer_ = 0.0;
    } else if (!pending_sign_out_) {
      _defer([this] { ensure_guest_identity(); });
    }
  }
  // 5.
  if (pending_sign_out_) {
    pending_sign_out_ = false;
    canonical_identity_ready_ = !has_online_identity();
    // Signed out needs both: no identity now and a committed clearing. If another window has
    // stored a session meanwhile, the first test fails and the player is told to check the
    // account.
    const bool done = !has_online_identity() && account_store_->operation_result(sign_out_operation_) == "committed";
    if (done) {
      auth_action_completed.emit("logout", "Signed out on this device.", true);
    } else {
      auth_action_completed.emit("logout", "The saved session changed in another window. Please check your account.",
                                 false);
    }
  }
  // 6.
  if (!session_answer_parked_) {
    // With no answer parked, the gate is brought in line with the store: open without an identity,
    // and a startup restore if an identity is neither ready nor already waiting for one.
    if (!has_online_identity()) {
      canonical_identity_ready_ = true;
    } else if (!canonical_identity_ready_ && !canonical_restore_pending_) {
      canonical_restore_pending_ = true;
      canonical_restore_mode_ = RestoreMode::Startup;
      canonical_restore_timer_ = 0.0;
    }
    return;
  }
  // 7.
  const std::string result = account_store_->operation_result(parked_.operation);
  // The answer stays parked and is looked at again on the next poll.
  if (result == "pending") return;
  // Copied and cleared before the signal and the finishing step, so that both see a client with
  // nothing parked and a new answer can be parked meanwhile.
  const ParkedAnswer parked = parked_;
  parked_ = ParkedAnswer{};
  session_answer_parked_ = false;
  request_state_changed.emit(request_state());
  // A commit alone is not enough. If the answer was parked at generation 4 and the economy is now
  // at 5, its profile belongs to an earlier owner, so the player is asked to sign in again.
  if (result == "committed" && parked.owner_generation == _economy_generation()) {
    _finish_session_response(parked.kind, parked.response);
  } else {
    auth_action_completed.emit(action_of(parked.kind), "The saved session changed. Please sign in again.", false);
  }
}

}  // namespace vg
