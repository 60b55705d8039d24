// Account, session and presence: the guest session every device gets by
// itself, registration (or promotion of the guest), sign-in, password change,
// sign-out, the session refresh that restores the canonical identity, the
// heartbeat, and what happens when the account store's session changes.
#include <algorithm>

#include "loot/profile_store.h"
#include "online/online_client.h"

namespace vg {

namespace {

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string action_of(const std::string& kind) { return kind.rfind("account_", 0) == 0 ? kind.substr(8) : kind; }

}  // namespace

// ---------------------------------------------------------------- store wiring

void OnlineClient::_on_account_store_changed(bool signed_in, const Record& account) {
  // 1-2. Party state starts fresh for every identity (its channel arrives with parties).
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
  heartbeat_timer_ = identity ? 0.25 : 1.0;
  auto_sync_timer_ = identity ? 1.0 : 12.0;
  sync_not_before_msec_ = 0;
  // 5.
  auth_state_changed.emit(signed_in, account);
  request_state_changed.emit(request_state());
}

void OnlineClient::_on_external_session_changed(bool) {
  session_answer_parked_ = false;
  if (has_online_identity()) {
    canonical_restore_pending_ = true;
    canonical_restore_mode_ = "startup";
    canonical_restore_timer_ = 0.0;
  }
}

// ---------------------------------------------------------------- operations

void OnlineClient::ensure_guest_identity() {
  if (has_online_identity() || !can_use_online() || bool_or(request_state(), "busy", true)) return;
  if (!profile_) return;  // no device to name
  const std::string key = account_store_->guest_key();
  if (key.empty()) return;  // the stored key cannot be read right now; never make a second identity
  _start_request("guest_session", "POST", "/guest/session",
                 Record{{"device_id", profile_->device_id()},
                        {"guest_key", key},
                        {"name", "Wanderer-" + profile_->short_device_id()}});
}

void OnlineClient::register_account(const std::string& username, const std::string& password) {
  const bool promote = is_guest_identity();
  _start_request(promote ? "account_promote" : "account_register", "POST",
                 promote ? "/account/promote" : "/account/register",
                 Record{{"device_id", _device_id()},
                        {"username", trimmed(username)},
                        {"password", password},
                        {"pending_gear_sales", Record::array()}});
}

void OnlineClient::login_account(const std::string& username, const std::string& password) {
  _start_request("account_login", "POST", "/account/login",
                 Record{{"device_id", _device_id()}, {"username", trimmed(username)}, {"password", password}});
}

void OnlineClient::change_account_password(const std::string& current, const std::string& next) {
  if (!_require_account("auth", "password")) return;
  _start_request("account_password_change", "POST", "/account/password",
                 Record{{"current_password", current}, {"new_password", next}});
}

void OnlineClient::refresh_account_session() {
  if (!_require_account("auth", "session")) return;
  _start_request("account_session", "GET", "/account/session");
}

void OnlineClient::send_presence_heartbeat() {
  if (!_require_account("auth", "heartbeat")) return;
  _start_request("account_heartbeat", "POST", "/account/heartbeat", Record::object());
}

void OnlineClient::logout_account() {
  if (!can_use_online() || account_store_->persistence_pending()) {
    pending_sign_out_ = account_store_->uses_async_storage();
    _clear_local_account_session();
    if (!account_store_->uses_async_storage())
      auth_action_completed.emit("logout", "Signed out on this device. The server could not be reached.", true);
    return;
  }
  // The request's headers carry the token: they are made before anything is cleared.
  if (_start_request("account_logout", "POST", "/account/logout", Record::object())) {
    pending_sign_out_ = account_store_->uses_async_storage();
    _clear_local_account_session();
  }
}

// ---------------------------------------------------------------- answers

void OnlineClient::_accept_session_response(const std::string& kind, const Record& answer,
                                            std::int64_t storage_revision) {
  const bool accepted = kind == "account_session"
                            ? account_store_->refresh_from_session_response(answer, storage_revision)
                            : account_store_->store_auth_response(answer, storage_revision);
  if (accepted) {
    _finish_session_response(kind, answer);
    return;
  }
  auth_action_completed.emit(action_of(kind), "The account session could not be saved.", false);
}

void OnlineClient::_finish_session_response(const std::string& kind, const Record& answer) {
  const Record* profile_field = get_object(answer, "profile");
  const Record profile = profile_field ? *profile_field : Record::object();
  if (kind == "account_session") {
    const std::string mode = canonical_restore_pending_ ? canonical_restore_mode_ : "refresh";
    if (_install_server_profile(profile, mode)) {
      auth_action_completed.emit("session", "Account session refreshed.", true);
      connection_status_changed.emit("ZOVADURIV ONLINE", false);
    }
    return;
  }
  if (!_install_server_profile(profile, kind == "account_login" ? "login" : "adopt")) return;
  if (kind != "guest_session") {
    const std::string name = string_or(account_store_->account_metadata(), "username", "Wanderer");
    auth_action_completed.emit(kind == "account_promote" ? "register" : action_of(kind), "Signed in as " + name + ".",
                               true);
  }
  connection_status_changed.emit("ZOVADURIV ONLINE", false);
}

bool OnlineClient::_install_server_profile(const Record& profile, const std::string& mode) {
  canonical_identity_ready_ = false;
  // The merge into the local profile arrives with the economy requests; the
  // identity's inventory counts as installed once the service has sent one.
  if (!profile.is_object() || profile.empty()) {
    _defer_restore(mode);
    return false;
  }
  canonical_identity_ready_ = true;
  canonical_restore_pending_ = false;
  canonical_restore_mode_ = "refresh";
  _on_economy_identity_installed(profile);
  if (mode == "login") economy_profile_received.emit(profile);
  return true;
}

void OnlineClient::_defer_restore(const std::string& mode) {
  canonical_identity_ready_ = false;
  canonical_restore_pending_ = true;
  canonical_restore_mode_ = mode;
  canonical_restore_timer_ = CANONICAL_RESTORE_RETRY;
  profile_sync_pending_ = false;
  connection_status_changed.emit(
      "Account connected, but its inventory could not be saved. Uploads are paused; retrying safely.", true);
  auth_action_completed.emit("session", "Your account inventory still needs to be saved on this device.", false);
}

void OnlineClient::_clear_local_account_session() {
  // 1-2. Party state (cleared again, with its notification, by the store's wiring).
  ++party_epoch_;
  current_party = Record::object();
  party_invitations = Record::array();
  party_state_changed.emit(Record::object(), Record::array());
  // 3.
  session_answer_parked_ = false;
  canonical_identity_ready_ = true;
  canonical_restore_pending_ = false;
  canonical_restore_mode_ = "refresh";
  profile_sync_pending_ = false;
  // 4. The economy owner returns to this device with the economy requests.
  _on_economy_signed_out();
  // 5.
  account_store_->clear_session();
  if (pending_sign_out_) sign_out_operation_ = account_store_->operation_id();
  // 6.
  if (account_store_->persistence_pending()) canonical_identity_ready_ = false;
}

}  // namespace vg
